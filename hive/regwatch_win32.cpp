#include "hive/regwatch_win32.h"

#include <windows.h>

#include "hive/registry_win32.h"

#include <utility>

CRegistryWatch::CRegistryWatch(std::string strKey) : m_strKey(std::move(strKey))
{
    m_hEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hEvent == nullptr) return;
    Open();
}

CRegistryWatch::~CRegistryWatch()
{
    Close();
    if (m_hEvent != nullptr) ::CloseHandle(m_hEvent);
}

void CRegistryWatch::Close()
{
    if (m_hKey != nullptr) ::RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

void CRegistryWatch::Open()
{
    Close();
    // The key, else the nearest key above it that exists.
    std::string path = m_strKey;
    m_bKeyItself = true;
    for (;;) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, WidenForRegistry(path).c_str(), 0, KEY_NOTIFY,
                            &key) == ERROR_SUCCESS) {
            m_hKey = key;
            break;
        }
        m_bKeyItself = false;
        std::size_t nSlash = path.rfind('\\');
        if (nSlash == std::string::npos) {
            if (path.empty()) return;
            path.clear(); // HKEY_CURRENT_USER itself
            continue;
        }
        path.erase(nSlash);
    }
    ::RegNotifyChangeKeyValue(m_hKey, m_bKeyItself ? FALSE : TRUE,
                              REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, m_hEvent, TRUE);
}

void CRegistryWatch::Rearm()
{
    if (m_hEvent == nullptr) return;
    // A missing key may have been made; a watched key may have been deleted.
    Open();
}
