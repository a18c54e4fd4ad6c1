// A change notification on a registry key below HKEY_CURRENT_USER (Windows
// only): an event that is set when a value of the key is set or deleted, or
// a subkey made or deleted.  While the key does not exist, the nearest key
// above it that does is watched with its whole subtree, so that the key's
// making is told too.
#pragma once

#include <string>

typedef struct HKEY__* HKEY;

class CRegistryWatch {
public:
    explicit CRegistryWatch(std::string strKey);
    ~CRegistryWatch();
    CRegistryWatch(const CRegistryWatch&) = delete;
    CRegistryWatch& operator=(const CRegistryWatch&) = delete;

    bool IsOpen() const { return m_hKey != nullptr && m_hEvent != nullptr; }
    // The event (a HANDLE), auto-reset: set once for each armed notification.
    void* GetEvent() const { return m_hEvent; }
    // Arms the next notification, after the event was set; opens the key
    // itself if it was missing and has been made since.
    void Rearm();

private:
    void Open();
    void Close();

    std::string m_strKey;
    HKEY m_hKey = nullptr;
    bool m_bKeyItself = false; // false: an ancestor is watched, with its subtree
    void* m_hEvent = nullptr;
};
