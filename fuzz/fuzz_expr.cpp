// EvaluateExpression on arbitrary bytes.  The first byte chooses the input
// base (2, 10 or 16), the rest is the line.  A line either gives a value or
// fails with at least one message; nothing escapes the engine outside
// definition mode, the base is left alone, and formatting the result in
// every display form works.
#include <cstdint>

#include "engine/expr.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    CCountingMessageLayer& messages = FuzzMessages();
    ResetStore();
    static constexpr int BASES[] = {2, 10, 16};
    int nBase = BASES[data[0] % 3];
    g_nBaseIn = nBase;
    g_nBaseOut = BASES[(data[0] / 3) % 3];
    messages.m_nShown = 0;

    const char* text = reinterpret_cast<const char*>(data + 1);
    const double* value = EvaluateExpression(theVariables, text, size - 1);
    if (value == nullptr && messages.m_nShown == 0) FuzzFail("a line failed without a message");
    if (g_nBaseIn != nBase) FuzzFail("the evaluation changed the input base");
    if (value != nullptr) {
        CVariable* result = theVariables.Lookup("_result");
        result->SetValue(*value);
        for (int nFormat = DF_DECIMAL; nFormat <= DF_INPUT_BASE; ++nFormat)
            result->Format(nFormat);
        theVariables.RecomputeAll();
    }
    return 0;
}
