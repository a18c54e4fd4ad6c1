// The hive's text reader and writer: whatever a file holds, the text written
// for what was read must read back whole and give the same text again.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "hive/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRegistryHive hive;
    std::string reason;
    hive.ParseText(std::string_view(reinterpret_cast<const char*>(data), size), reason);
    std::string text = hive.ToText();

    CRegistryHive again;
    if (!again.ParseText(text, reason)) FuzzFail("the written text does not read back whole");
    if (again.ToText() != text) FuzzFail("the written text reads back as another hive");
    return 0;
}
