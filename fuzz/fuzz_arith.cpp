// The direct evaluator of pure arithmetic against the parser, on arbitrary
// bytes: when it takes a line, its value must be the parser's to the bit,
// and the parser must accept the line without a message.
#include <cstdint>
#include <cstring>

#include "engine/arith.h"
#include "engine/expr.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCountingMessageLayer& messages = FuzzMessages();
    ResetStore();
    const char* text = reinterpret_cast<const char*>(data);
    double shortcut = 0.0;
    if (!TryEvaluateArithmetic(text, text + size, g_nBaseIn, shortcut)) return 0;
    messages.m_nShown = 0;
    const double* parsed = ParseAndEvaluate(theVariables, text, size, g_nBaseIn);
    if (parsed == nullptr || messages.m_nShown != 0)
        FuzzFail("the direct evaluator took a line that the parser refuses");
    std::uint64_t a, b;
    std::memcpy(&a, &shortcut, sizeof a);
    std::memcpy(&b, parsed, sizeof b);
    if (a != b) FuzzFail("the direct evaluator and the parser give different values");
    return 0;
}
