#include "platform/profile.h"

#include <utility>

namespace {

// This string is built during static initialisation, so FullKeyPath must not be called from the
// initialiser of a static object in another source file.
const std::string ROOT_PREFIX = "HKEY_CURRENT_USER\\";

} // namespace

std::vector<std::string> CMemoryProfileBackend::GetValueNames(const std::string& strKey) const
{
    return m_hive.GetValueNames(ROOT_PREFIX + strKey);
}

bool CMemoryProfileBackend::ReadValue(const std::string& strKey, const std::string& strName,
                                      unsigned& nType, std::vector<unsigned char>& data) const
{
    const CRegistryValue* value = m_hive.FindValue(ROOT_PREFIX + strKey, strName);
    if (value == nullptr) return false;
    nType = value->nType;
    data = value->data;
    return true;
}

bool CMemoryProfileBackend::WriteValue(const std::string& strKey, const std::string& strName,
                                       unsigned nType, std::vector<unsigned char> data)
{
    return m_hive.SetValue(ROOT_PREFIX + strKey, strName, nType, std::move(data));
}

// m_backend is never null, from here on and through SetBackend, so the other methods use it
// unchecked.
CProfile::CProfile() : m_backend(std::make_unique<CMemoryProfileBackend>()) {}

void CProfile::SetBackend(std::unique_ptr<CProfileBackend> backend)
{
    // The assignment destroys the old backend, so a reference taken earlier from GetBackend is
    // dead afterwards. The registry key and profile name stay and apply to the new backend.
    m_backend = backend ? std::move(backend) : std::make_unique<CMemoryProfileBackend>();
}

std::string CProfile::GetSectionKey(const std::string& strSection) const
{
    if (m_strRegistryKey.empty() || m_strProfileName.empty()) return {};
    std::string key = "Software\\" + m_strRegistryKey + '\\' + m_strProfileName;
    if (!strSection.empty()) key += '\\' + strSection;
    return key;
}

bool CProfile::Read(const std::string& strSection, const std::string& strEntry, unsigned nType,
                    std::vector<unsigned char>& data) const
{
    std::string key = GetSectionKey(strSection);
    unsigned nStoredType = REG_NONE;
    if (key.empty() || !m_backend->ReadValue(key, strEntry, nStoredType, data)) return false;
    // A value of another type counts as missing, but its bytes are already in data by now. Callers
    // must ignore data when this returns false.
    return nStoredType == nType;
}

bool CProfile::Write(const std::string& strSection, const std::string& strEntry, unsigned nType,
                     std::vector<unsigned char> data)
{
    std::string key = GetSectionKey(strSection);
    return !key.empty() && m_backend->WriteValue(key, strEntry, nType, std::move(data));
}

unsigned CProfile::GetProfileInt(const std::string& strSection, const std::string& strEntry,
                                 int nDefault) const
{
    std::vector<unsigned char> data;
    if (!Read(strSection, strEntry, REG_DWORD, data) || data.size() != 4)
        return static_cast<unsigned>(nDefault);
    // The bytes are little-endian: 2C 01 00 00 gives 44 + 256 = 300. The top byte is made unsigned
    // before its shift, because a byte of 0x80 or more would not fit a signed int when moved up by
    // 24 bits.
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<unsigned>(data[3]) << 24);
}

std::string CProfile::GetProfileString(const std::string& strSection, const std::string& strEntry,
                                       const std::string& strDefault) const
{
    std::vector<unsigned char> data;
    if (!Read(strSection, strEntry, REG_SZ, data)) return strDefault;
    return std::string(data.begin(), data.end());
}

bool CProfile::GetProfileBinary(const std::string& strSection, const std::string& strEntry,
                                std::vector<unsigned char>& data) const
{
    if (Read(strSection, strEntry, REG_BINARY, data)) return true;
    // Read may have left the bytes of a value of another type here.
    data.clear();
    return false;
}

std::vector<std::string> CProfile::GetProfileEntryNames(const std::string& strSection) const
{
    std::string key = GetSectionKey(strSection);
    if (key.empty()) return {};
    return m_backend->GetValueNames(key);
}

bool CProfile::WriteProfileInt(const std::string& strSection, const std::string& strEntry,
                               int nValue)
{
    // The shifts work on the unsigned form, so negative numbers keep their bit pattern: -2 is
    // stored as FE FF FF FF, and GetProfileInt returns 0xFFFFFFFE for it.
    auto dw = static_cast<unsigned>(nValue);
    return Write(strSection, strEntry, REG_DWORD,
                 {static_cast<unsigned char>(dw), static_cast<unsigned char>(dw >> 8),
                  static_cast<unsigned char>(dw >> 16), static_cast<unsigned char>(dw >> 24)});
}

bool CProfile::WriteProfileString(const std::string& strSection, const std::string& strEntry,
                                  const std::string& strValue)
{
    return Write(strSection, strEntry, REG_SZ,
                 std::vector<unsigned char>(strValue.begin(), strValue.end()));
}

bool CProfile::WriteProfileBinary(const std::string& strSection, const std::string& strEntry,
                                  const void* pData, std::size_t nBytes)
{
    const auto* bytes = static_cast<const unsigned char*>(pData);
    // With nBytes 0 the pointer is not used, so pData may be null for an empty block.
    return Write(strSection, strEntry, REG_BINARY,
                 nBytes == 0 ? std::vector<unsigned char>()
                             : std::vector<unsigned char>(bytes, bytes + nBytes));
}

bool CProfile::Flush(std::string* pstrReason)
{
    std::string reason;
    bool bOk = m_backend->Flush(reason);
    if (pstrReason != nullptr) *pstrReason = bOk ? std::string() : std::move(reason);
    return bOk;
}

// The profile is made at the first call, not at program start, so the initialisers of other static
// objects may use it. Nothing here flushes it when the program ends.
CProfile& AfxGetProfile()
{
    static CProfile s_profile;
    return s_profile;
}
