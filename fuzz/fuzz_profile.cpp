// Loading the variables from a fuzzed profile and saving them.  The input is
// the text of a hive file, put on a memory backend; Load takes what it can,
// Save writes it to a fresh backend, and loading and saving that again must
// give the same profile.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "hive/profile.h"
#include "store/persist/appprofile.h"

namespace {

// Load from backend, then Save into a new memory backend; returns the new
// backend's text, and false when Save refused a value.
bool LoadAndSave(std::unique_ptr<CMemoryProfileBackend> backend, std::string& text)
{
    CProfile& profile = AfxGetProfile();
    ResetStore();
    profile.SetBackend(std::move(backend));
    theVariables.Load();
    auto fresh = std::make_unique<CMemoryProfileBackend>();
    CMemoryProfileBackend* target = fresh.get();
    profile.SetBackend(std::move(fresh));
    bool bSaved = theVariables.Save();
    text = target->GetHive().ToText();
    return bSaved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzMessages();
    NameAppProfile();

    auto backend = std::make_unique<CMemoryProfileBackend>();
    std::string reason;
    backend->GetHive().ParseText(std::string_view(reinterpret_cast<const char*>(data), size),
                                 reason);
    std::string first;
    if (!LoadAndSave(std::move(backend), first)) return 0;

    auto reloaded = std::make_unique<CMemoryProfileBackend>();
    if (!reloaded->GetHive().ParseText(first, reason))
        FuzzFail("the saved profile does not read back");
    std::string second;
    if (!LoadAndSave(std::move(reloaded), second)) FuzzFail("saving what was loaded failed");
    if (second != first) FuzzFail("loading and saving again changed the profile");
    return 0;
}
