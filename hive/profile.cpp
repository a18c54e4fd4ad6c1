#include "hive/profile.h"

#include <utility>

namespace {

const std::string ROOT_PREFIX = "HKEY_CURRENT_USER\\";

} // namespace

std::string FullKeyPath(const std::string& strKey)
{
    return ROOT_PREFIX + strKey;
}

const std::vector<CRegistryValue>& HiveValues(const CRegistryHive& hive, const std::string& strKey,
                                              std::vector<CRegistryValue>& held)
{
    const CRegistryKey* key = hive.FindKey(FullKeyPath(strKey));
    if (key != nullptr) return key->GetValues();
    held.clear();
    return held;
}

bool ReadHiveValue(const CRegistryHive& hive, const std::string& strKey, const std::string& strName,
                   unsigned& nType, std::vector<unsigned char>& data)
{
    const CRegistryValue* value = hive.FindValue(FullKeyPath(strKey), strName);
    if (value == nullptr) return false;
    nType = value->nType;
    data.assign(value->data.begin(), value->data.end());
    return true;
}

std::vector<std::string> CHiveProfileBackend::GetValueNames(const std::string& strKey) const
{
    return m_hive.GetValueNames(FullKeyPath(strKey));
}

std::size_t CHiveProfileBackend::GetValueCount(const std::string& strKey) const
{
    return m_hive.GetValueCount(FullKeyPath(strKey));
}

bool CHiveProfileBackend::ReadValue(const std::string& strKey, const std::string& strName,
                                      unsigned& nType, std::vector<unsigned char>& data) const
{
    return ReadHiveValue(m_hive, strKey, strName, nType, data);
}

bool CMemoryProfileBackend::WriteValue(const std::string& strKey, const std::string& strName,
                                       unsigned nType, std::vector<unsigned char> data)
{
    return m_hive.SetValue(FullKeyPath(strKey), strName, nType, std::move(data));
}

bool CMemoryProfileBackend::WriteValues(const std::string& strKey,
                                        std::vector<CRegistryValue> values)
{
    return m_hive.SetValues(FullKeyPath(strKey), std::move(values)) == 0;
}

void CHiveProfileBackend::ReserveValues(const std::string& strKey, std::size_t nValues)
{
    m_hive.ReserveValues(FullKeyPath(strKey), nValues);
}

CProfile::CProfile() : m_backend(std::make_unique<CMemoryProfileBackend>()) {}

void CProfile::SetBackend(std::unique_ptr<CProfileBackend> backend)
{
    m_backend = backend ? std::move(backend) : std::make_unique<CMemoryProfileBackend>();
}

std::string CProfile::GetSectionKey(const std::string& strSection) const
{
    std::string key;
    if (!m_strRegistryKey.empty() && !m_strProfileName.empty()) {
        key.append("Software\\").append(m_strRegistryKey).append(1, '\\').append(m_strProfileName);
        if (!strSection.empty()) key.append(1, '\\').append(strSection);
    }
    return key;
}

bool CProfile::Read(const std::string& strSection, const std::string& strEntry, unsigned nType,
                    std::vector<unsigned char>& data) const
{
    std::string key = GetSectionKey(strSection);
    unsigned nStoredType = REG_NONE;
    if (key.empty() || !m_backend->ReadValue(key, strEntry, nStoredType, data)) return false;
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
    data.clear();
    return false;
}

std::vector<std::string> CProfile::GetProfileEntryNames(const std::string& strSection) const
{
    std::string key = GetSectionKey(strSection);
    if (key.empty()) return {};
    return m_backend->GetValueNames(key);
}

std::size_t CProfile::GetProfileEntryCount(const std::string& strSection) const
{
    std::string key = GetSectionKey(strSection);
    return key.empty() ? 0 : m_backend->GetValueCount(key);
}

const std::vector<CRegistryValue>&
CProfile::GetProfileEntries(const std::string& strSection, std::vector<CRegistryValue>& held) const
{
    std::string key = GetSectionKey(strSection);
    if (key.empty()) {
        held.clear();
        return held;
    }
    return m_backend->GetValues(key, held);
}

void CProfile::ReserveEntries(const std::string& strSection, std::size_t nEntries)
{
    std::string key = GetSectionKey(strSection);
    if (!key.empty()) m_backend->ReserveValues(key, nEntries);
}

bool CProfile::WriteProfileInt(const std::string& strSection, const std::string& strEntry,
                               int nValue)
{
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
    return Write(strSection, strEntry, REG_BINARY,
                 nBytes == 0 ? std::vector<unsigned char>()
                             : std::vector<unsigned char>(bytes, bytes + nBytes));
}

bool CProfile::WriteProfileValues(const std::string& strSection, std::vector<CRegistryValue> values)
{
    if (values.empty()) return true;
    std::string key = GetSectionKey(strSection);
    return !key.empty() && m_backend->WriteValues(key, std::move(values));
}

bool CProfile::Flush(std::string& strReason)
{
    std::string reason;
    bool bOk = m_backend->Flush(reason);
    strReason = bOk ? std::string() : std::move(reason);
    return bOk;
}

bool CProfile::Flush()
{
    std::string reason;
    return Flush(reason);
}

CProfile& AfxGetProfile()
{
    static CProfile s_profile;
    return s_profile;
}
