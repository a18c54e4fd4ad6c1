#include "store/appprofile.h"

#include <memory>

#include "platform/hivefile.h"
#include "platform/profile.h"
#include "store/var.h"

void NameAppProfile()
{
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
}

void OpenAppProfile(const std::string& path)
{
    NameAppProfile();
    if (!path.empty()) {
        auto backend = std::make_unique<CFileProfileBackend>(path);
        backend->Load();
        AfxGetProfile().SetBackend(std::move(backend));
    }
    theVariables.Load();
}
