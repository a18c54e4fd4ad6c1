#include "store/persist/appprofile.h"

#include <memory>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "store/var.h"

#ifdef _WIN32
#include "hive/registry_win32.h"
#endif

namespace {

#ifdef _WIN32
// The key of the profile, as NameAppProfile names it.
const char* const REGISTRY_PLACE = "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0";
// The mutex under which the program's processes flush into the registry, one
// at a time.
const char* const REGISTRY_MUTEX = "Local\\Sorvane.Marlu.2.0.Profile";
#endif

} // namespace

void NameAppProfile()
{
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
}

std::string DefaultProfilePath()
{
#ifdef _WIN32
    return REGISTRY_PLACE;
#else
    return DefaultHivePath();
#endif
}

void OpenAppProfile(const std::string& path, const std::function<void()>& fnLoaded)
{
    NameAppProfile();
#ifdef _WIN32
    if (path == REGISTRY_PLACE) {
        AfxGetProfile().SetBackend(
            std::make_unique<CRegistryProfileBackend>(REGISTRY_MUTEX, REGISTRY_PLACE));
        theVariables.Load(fnLoaded);
        return;
    }
#endif
    if (!path.empty()) {
        auto backend = std::make_unique<CFileProfileBackend>(path);
        backend->Load();
        AfxGetProfile().SetBackend(std::move(backend));
    }
    theVariables.Load(fnLoaded);
}
