// The terminal calculator's lines: each line of the input (split at "\n") is
// run as a calculation or a ":" command, with the output thrown away.
#include <cstdint>
#include <string_view>

#include "cli/session.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzMessages();
    static std::FILE* s_pNull = std::fopen("/dev/null", "w");
    if (s_pNull == nullptr) FuzzFail("cannot open /dev/null");
    ResetStore();
    CCliSession session(size % 2 == 1, s_pNull);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        session.RunLine(line);
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
