#include <windows.h>

#include "hive/registry_win32.h"
#include "platform/resload.h"
#include "res/resource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "platform/resload.h"
#include "platform/utf.h"
#include "res/resource.h"

namespace {

// How long a flush waits for another process's flush.
constexpr DWORD MUTEX_WAIT_MS = 10000;

} // namespace

std::wstring WidenForRegistry(std::string_view text)
{
    if (text.empty()) return {};
    int nChars =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(nChars > 0 ? nChars : 0), L'\0');
    if (nChars > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              nChars);
    return wide;
}

namespace {

std::string Narrow(const wchar_t* text, std::size_t nChars)
{
    std::string out;
    Utf16LeToUtf8(std::string_view(reinterpret_cast<const char*>(text), nChars * sizeof(wchar_t)),
                  out);
    return out;
}

bool IsStringType(unsigned nType)
{
    return nType == REG_SZ || nType == REG_EXPAND_SZ || nType == REG_MULTI_SZ;
}

// The bytes RegSetValueExW stores for the hive's form of a value.
std::vector<unsigned char> ToRegistryData(unsigned nType, const std::vector<unsigned char>& data)
{
    if (!IsStringType(nType)) return data;
    std::wstring wide =
        WidenForRegistry(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (nType == REG_SZ) wide.push_back(L'\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(wide.data());
    return std::vector<unsigned char>(bytes, bytes + wide.size() * sizeof(wchar_t));
}

// The hive's form of the bytes RegQueryValueExW gave.
std::vector<unsigned char> FromRegistryData(unsigned nType, const unsigned char* bytes,
                                            std::size_t nBytes)
{
    if (!IsStringType(nType)) return std::vector<unsigned char>(bytes, bytes + nBytes);
    std::size_t nChars = nBytes / sizeof(wchar_t);
    std::wstring wide(nChars, L'\0');
    if (nChars > 0) std::memcpy(wide.data(), bytes, nChars * sizeof(wchar_t));
    if (nType == REG_SZ && !wide.empty() && wide.back() == L'\0') wide.pop_back();
    std::string text = Narrow(wide.data(), wide.size());
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The system's text for a registry error, with its number.
std::string ErrorText(long code)
{
    wchar_t* buffer = nullptr;
    DWORD nChars = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (buffer != nullptr) {
        text = Narrow(buffer, nChars);
        ::LocalFree(buffer);
    }
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "error";
    return text + " (" + std::to_string(code) + ")";
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Holds the flush mutex for the life of the object.
class CMutexLock {
public:
    explicit CMutexLock(const std::string& strName)
        : m_hMutex(::CreateMutexW(nullptr, FALSE, WidenForRegistry(strName).c_str()))
    {
        if (m_hMutex == nullptr) {
            m_strReason =
                FormatText(LoadString(IDS_REG_CANNOT_MAKE_MUTEX),
                           {Quoted(strName), ErrorText(static_cast<long>(::GetLastError()))});
            return;
        }
        switch (::WaitForSingleObject(m_hMutex, MUTEX_WAIT_MS)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED: // its holder died: what it left is the registry's now
            m_bHeld = true;
            break;
        case WAIT_TIMEOUT: m_strReason = LoadString(IDS_REG_STAYS_LOCKED); break;
        default:
            m_strReason =
                FormatText(LoadString(IDS_REG_CANNOT_WAIT_MUTEX),
                           {Quoted(strName), ErrorText(static_cast<long>(::GetLastError()))});
            break;
        }
    }
    ~CMutexLock()
    {
        if (m_bHeld) ::ReleaseMutex(m_hMutex);
        if (m_hMutex != nullptr) ::CloseHandle(m_hMutex);
    }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    bool IsHeld() const { return m_bHeld; }
    const std::string& GetReason() const { return m_strReason; }

private:
    HANDLE m_hMutex;
    bool m_bHeld = false;
    std::string m_strReason;
};

// Closes a key handle at the end of a scope.
class CKeyHandle {
public:
    CKeyHandle() = default;
    ~CKeyHandle()
    {
        if (m_hKey != nullptr) ::RegCloseKey(m_hKey);
    }
    CKeyHandle(const CKeyHandle&) = delete;
    CKeyHandle& operator=(const CKeyHandle&) = delete;
    HKEY* operator&() { return &m_hKey; }
    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

// A key's value count and last write time, as RegQueryInfoKeyW gives them,
// and the room its longest name and data need.
struct CKeyInfo {
    DWORD nValues = 0;
    DWORD nMaxName = 0;
    DWORD nMaxData = 0;
    std::uint64_t nLastWrite = 0; // in 100 ns since 1601, as a FILETIME
};

long QueryKeyInfo(HKEY hKey, CKeyInfo& info)
{
    FILETIME lastWrite{};
    long code =
        ::RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &info.nValues, &info.nMaxName, &info.nMaxData, nullptr, &lastWrite);
    info.nLastWrite = (std::uint64_t{lastWrite.dwHighDateTime} << 32) | lastWrite.dwLowDateTime;
    return code;
}

std::uint64_t SystemTimeNow()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// Windows stamps a key's last write with a clock that advances in ticks of
// up to about 16 ms: two writes within one tick get the same stamp.  A stamp
// this much older than the moment a read began tells every later write.
constexpr std::uint64_t STAMP_SETTLED = 320000; // 32 ms (two ticks) in 100 ns

// Keys with at least this many values are read by several threads at once:
// each registry call waits for its answer (under Wine a round trip to the
// wineserver, some tens of microseconds), and the answers to calls from
// several threads overlap.
constexpr DWORD PARALLEL_VALUES = 2048;
constexpr unsigned READ_THREADS = 4;

// Reads the values numbered nFirst up to nEnd of an open key into their places
// in values; the code of a failure otherwise (ERROR_NO_MORE_ITEMS when the key
// holds fewer values than it did).
long EnumValueRange(HKEY hKey, DWORD nFirst, DWORD nEnd, const CKeyInfo& info,
                    std::vector<CRegistryValue>& values)
{
    std::wstring name(info.nMaxName + 1, L'\0');
    std::vector<unsigned char> data(info.nMaxData);
    for (DWORD i = nFirst; i < nEnd;) {
        DWORD nNameChars = static_cast<DWORD>(name.size());
        DWORD nBytes = static_cast<DWORD>(data.size());
        DWORD nType = REG_NONE;
        long code = ::RegEnumValueW(hKey, i, name.data(), &nNameChars, nullptr, &nType,
                                    data.empty() ? nullptr : data.data(), &nBytes);
        if (code == ERROR_MORE_DATA) {
            // Another process made a value larger meanwhile: room, and again.
            name.resize(std::max<std::size_t>(name.size() * 2, 16384));
            data.resize(std::max<std::size_t>(data.size() * 2, nBytes));
            continue;
        }
        if (code != ERROR_SUCCESS) return code;
        values[i] = {Narrow(name.data(), nNameChars), static_cast<unsigned>(nType),
                     FromRegistryData(nType, data.data(), nBytes)};
        ++i;
    }
    return ERROR_SUCCESS;
}

// The values numbered below info.nValues, read by READ_THREADS threads, each
// a run of them; false when that could not be done (the caller reads them in
// turn then), with code set when a call failed otherwise than by the key
// having shrunk.
bool EnumValuesInParallel(HKEY hKey, const CKeyInfo& info, std::vector<CRegistryValue>& values,
                          long& code)
{
    values.assign(info.nValues, CRegistryValue{});
    std::vector<long> codes(READ_THREADS, ERROR_SUCCESS);
    std::vector<std::thread> threads;
    bool bStarted = true;
    try {
        for (unsigned t = 0; t < READ_THREADS; ++t) {
            DWORD nFirst = static_cast<DWORD>(std::uint64_t{info.nValues} * t / READ_THREADS);
            DWORD nEnd = static_cast<DWORD>(std::uint64_t{info.nValues} * (t + 1) / READ_THREADS);
            threads.emplace_back([&, t, nFirst, nEnd] {
                try {
                    codes[t] = EnumValueRange(hKey, nFirst, nEnd, info, values);
                } catch (const std::bad_alloc&) { // not out of the thread
                    codes[t] = ERROR_NOT_ENOUGH_MEMORY;
                }
            });
        }
    } catch (const std::system_error&) {
        bStarted = false; // no thread for a run: the caller reads in turn
    }
    for (std::thread& thread : threads)
        thread.join();
    code = ERROR_SUCCESS;
    if (!bStarted) return false;
    for (long threadCode : codes) {
        if (threadCode == ERROR_SUCCESS) continue;
        if (threadCode != ERROR_NO_MORE_ITEMS) code = threadCode;
        return false;
    }
    return true;
}

// Reads every value of an open key into values, in RegEnumValueW order; a
// failure's code otherwise.  nSettledStamp is the key's last write time when
// that tells whether the key was written after the read (see STAMP_SETTLED),
// else 0.
long EnumValues(HKEY hKey, std::vector<CRegistryValue>& values, std::uint64_t& nSettledStamp)
{
    values.clear();
    nSettledStamp = 0;
    std::uint64_t nBegun = SystemTimeNow();
    CKeyInfo info;
    long code = QueryKeyInfo(hKey, info);
    if (code != ERROR_SUCCESS) return code;
    if (info.nValues >= PARALLEL_VALUES) {
        if (EnumValuesInParallel(hKey, info, values, code)) {
            // Nothing written meanwhile: the runs make the whole key.
            CKeyInfo after;
            code = QueryKeyInfo(hKey, after);
            if (code != ERROR_SUCCESS) return code;
            if (after.nValues == info.nValues && after.nLastWrite == info.nLastWrite) {
                if (info.nLastWrite + STAMP_SETTLED <= nBegun) nSettledStamp = info.nLastWrite;
                return ERROR_SUCCESS;
            }
        } else if (code != ERROR_SUCCESS) {
            return code;
        }
        values.clear(); // written meanwhile: once more, in turn
        code = QueryKeyInfo(hKey, info);
        if (code != ERROR_SUCCESS) return code;
    }
    values.reserve(info.nValues);
    std::wstring name(info.nMaxName + 1, L'\0');
    std::vector<unsigned char> data(info.nMaxData);
    for (DWORD i = 0;; ++i) {
        DWORD nNameChars = static_cast<DWORD>(name.size());
        DWORD nBytes = static_cast<DWORD>(data.size());
        DWORD nType = REG_NONE;
        code = ::RegEnumValueW(hKey, i, name.data(), &nNameChars, nullptr, &nType,
                               data.empty() ? nullptr : data.data(), &nBytes);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code == ERROR_MORE_DATA) {
            // Another process made a value larger meanwhile: room, and again.
            name.resize(std::max<std::size_t>(name.size() * 2, 16384));
            data.resize(std::max<std::size_t>(data.size() * 2, nBytes));
            --i;
            continue;
        }
        if (code != ERROR_SUCCESS) return code;
        values.push_back({Narrow(name.data(), nNameChars), static_cast<unsigned>(nType),
                          FromRegistryData(nType, data.data(), nBytes)});
    }
    CKeyInfo after;
    if (QueryKeyInfo(hKey, after) == ERROR_SUCCESS && after.nLastWrite == info.nLastWrite &&
        after.nValues == values.size() && info.nLastWrite + STAMP_SETTLED <= nBegun)
        nSettledStamp = info.nLastWrite;
    return ERROR_SUCCESS;
}

// Whether the key at strKey below hRoot holds nValues values and was last
// written at nStamp, so that what a read with that settled stamp saw is what
// it holds.
bool IsKeyAsRead(HKEY hRoot, const std::string& strKey, std::size_t nValues, std::uint64_t nStamp)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(hRoot, WidenForRegistry(strKey).c_str(), 0, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return false;
    CKeyInfo info;
    bool bSame = QueryKeyInfo(hKey, info) == ERROR_SUCCESS && info.nValues == nValues &&
                 info.nLastWrite == nStamp;
    ::RegCloseKey(hKey);
    return bSame;
}

} // namespace

CRegistryProfileBackend::CRegistryProfileBackend(HKEY hRoot, std::string strMutexName,
                                                 std::string strPlace)
    : m_hRoot(hRoot), m_strMutexName(std::move(strMutexName)), m_strPlace(std::move(strPlace))
{
}

CRegistryProfileBackend::CRegistryProfileBackend(std::string strMutexName, std::string strPlace)
    : CRegistryProfileBackend(HKEY_CURRENT_USER, std::move(strMutexName), std::move(strPlace))
{
}

CRegistryProfileBackend::~CRegistryProfileBackend() = default;

bool CRegistryProfileBackend::ReadKeyValues(const std::string& strKey,
                                            std::vector<CRegistryValue>& values,
                                            std::string& strReason) const
{
    std::uint64_t nSettledStamp = 0;
    return ReadKeyValues(strKey, values, nSettledStamp, strReason);
}

bool CRegistryProfileBackend::ReadKeyValues(const std::string& strKey,
                                            std::vector<CRegistryValue>& values,
                                            std::uint64_t& nSettledStamp,
                                            std::string& strReason) const
{
    values.clear();
    nSettledStamp = 0;
    CKeyHandle key;
    long code =
        ::RegOpenKeyExW(m_hRoot, WidenForRegistry(strKey).c_str(), 0, KEY_QUERY_VALUE, &key);
    if (code == ERROR_FILE_NOT_FOUND) return true;
    if (code != ERROR_SUCCESS) {
        strReason = FormatText(LoadString(IDS_REG_CANNOT_OPEN), {Quoted(strKey), ErrorText(code)});
        return false;
    }
    code = EnumValues(key.Get(), values, nSettledStamp);
    if (code == ERROR_SUCCESS) return true;
    strReason = FormatText(LoadString(IDS_REG_CANNOT_READ), {Quoted(strKey), ErrorText(code)});
    return false;
}

const CRegistryKey* CRegistryProfileBackend::ReadKey(const std::string& strKey) const
{
    std::string path = FullKeyPath(strKey);
    std::string folded = FoldName(path);
    if (std::find_if(m_read.begin(), m_read.end(), [&](const CReadKey& read) {
            return read.strFolded == folded;
        }) == m_read.end()) {
        std::vector<CRegistryValue> values;
        std::string reason;
        std::uint64_t nSettledStamp = 0;
        {
            // Not between the writes of another process's flush.
            CMutexLock lock(m_strMutexName);
            // A key that cannot be read holds nothing.
            if (!ReadKeyValues(strKey, values, nSettledStamp, reason)) nSettledStamp = 0;
        }
        // Values no regedit file could hold (a name that is not UTF-16) stay out.
        std::size_t nValues = values.size();
        if (m_snapshot.SetValues(path, std::move(values)) != 0 && nValues != 0) nSettledStamp = 0;
        m_read.push_back({std::move(folded), nSettledStamp});
    }
    return m_snapshot.FindKey(path);
}

bool CRegistryProfileBackend::ReadHeldValues(const std::string& strKey,
                                             std::vector<CRegistryValue>& values,
                                             std::string& strReason) const
{
    std::string path = FullKeyPath(strKey);
    std::string folded = FoldName(path);
    auto read = std::find_if(m_read.begin(), m_read.end(),
                             [&](const CReadKey& key) { return key.strFolded == folded; });
    if (read != m_read.end() && read->nSettledStamp != 0) {
        const CRegistryKey* key = m_snapshot.FindKey(path);
        if (key != nullptr &&
            IsKeyAsRead(m_hRoot, strKey, key->GetValues().size(), read->nSettledStamp)) {
            values = key->GetValues();
            return true;
        }
    }
    return ReadKeyValues(strKey, values, strReason);
}

bool CRegistryProfileBackend::ReadValue(const std::string& strKey, const std::string& strName,
                                        unsigned& nType, std::vector<unsigned char>& data) const
{
    if (ReadHiveValue(m_pending, strKey, strName, nType, data)) return true;
    const CRegistryKey* key = ReadKey(strKey);
    const CRegistryValue* value = key != nullptr ? key->FindValue(strName) : nullptr;
    if (value == nullptr) return false;
    nType = value->nType;
    data.assign(value->data.begin(), value->data.end());
    return true;
}

std::vector<std::string> CRegistryProfileBackend::GetValueNames(const std::string& strKey) const
{
    std::vector<std::string> names;
    const CRegistryKey* key = ReadKey(strKey);
    if (key != nullptr) {
        names.reserve(key->GetValues().size());
        for (const CRegistryValue& value : key->GetValues())
            names.push_back(value.strName);
    }
    // Names written here and not flushed yet follow, in their order.
    for (std::string& name : m_pending.GetValueNames(FullKeyPath(strKey)))
        if (key == nullptr || key->FindValue(name) == nullptr) names.push_back(std::move(name));
    return names;
}

void CRegistryProfileBackend::NoteWritten(const std::string& strKey)
{
    std::string folded = FoldName(strKey);
    if (!m_written.empty() && m_written.back().strFolded == folded) return;
    for (const CPendingKey& key : m_written)
        if (key.strFolded == folded) return;
    m_written.push_back({strKey, std::move(folded)});
}

bool CRegistryProfileBackend::WriteValue(const std::string& strKey, const std::string& strName,
                                         unsigned nType, std::vector<unsigned char> data)
{
    if (!m_pending.SetValue(FullKeyPath(strKey), strName, nType, std::move(data))) return false;
    NoteWritten(strKey);
    return true;
}

bool CRegistryProfileBackend::WriteValues(const std::string& strKey,
                                          std::vector<CRegistryValue> values)
{
    std::size_t nValues = values.size();
    std::size_t nRefused = m_pending.SetValues(FullKeyPath(strKey), std::move(values));
    if (nRefused < nValues) NoteWritten(strKey);
    return nRefused == 0;
}

void CRegistryProfileBackend::ReserveValues(const std::string& strKey, std::size_t nValues)
{
    m_pending.ReserveValues(FullKeyPath(strKey), nValues);
}

const CRegistryProfileBackend::CHookedKey*
CRegistryProfileBackend::HookFor(const std::string& strFolded) const
{
    for (const CHookedKey& hooked : m_hooked)
        if (hooked.strFolded == strFolded) return &hooked;
    return nullptr;
}

bool CRegistryProfileBackend::SetMergeHook(const std::string& strKey,
                                           std::shared_ptr<CProfileMergeHook> hook)
{
    std::string folded = FoldName(strKey);
    std::erase_if(m_hooked, [&](const CHookedKey& hooked) { return hooked.strFolded == folded; });
    if (hook != nullptr) m_hooked.push_back({strKey, std::move(folded), std::move(hook)});
    return true;
}

std::shared_ptr<CProfileMergeHook>
CRegistryProfileBackend::GetMergeHook(const std::string& strKey) const
{
    const CHookedKey* hooked = HookFor(FoldName(strKey));
    return hooked != nullptr ? hooked->hook : nullptr;
}

bool CRegistryProfileBackend::WriteKey(const std::string& strKey,
                                       const std::vector<CRegistryValue>& values, bool bExact,
                                       const std::vector<CRegistryValue>* pHeld,
                                       std::string& strDetail)
{
    CKeyHandle key;
    long code = ::RegCreateKeyExW(m_hRoot, WidenForRegistry(strKey).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                                  &key, nullptr);
    if (code != ERROR_SUCCESS) {
        strDetail =
            FormatText(LoadString(IDS_REG_CANNOT_CREATE), {Quoted(strKey), ErrorText(code)});
        return false;
    }
    std::vector<CRegistryValue> read;
    if (pHeld == nullptr) {
        std::uint64_t nSettledStamp = 0;
        code = EnumValues(key.Get(), read, nSettledStamp);
        if (code != ERROR_SUCCESS) {
            strDetail =
                FormatText(LoadString(IDS_REG_CANNOT_READ), {Quoted(strKey), ErrorText(code)});
            return false;
        }
    }
    const std::vector<CRegistryValue>& held = pHeld != nullptr ? *pHeld : read;
    // What the key holds, by folded name, so that a value written as it is
    // held is not written again.
    std::vector<std::pair<std::string, const CRegistryValue*>> index;
    index.reserve(held.size());
    for (const CRegistryValue& value : held)
        index.emplace_back(FoldName(value.strName), &value);
    std::sort(index.begin(), index.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto find = [&](const std::string& folded) -> const CRegistryValue* {
        auto it = std::lower_bound(
            index.begin(), index.end(), folded,
            [](const auto& entry, const std::string& name) { return entry.first < name; });
        return it != index.end() && it->first == folded ? it->second : nullptr;
    };
    std::unordered_set<std::string> kept;
    for (const CRegistryValue& value : values) {
        std::string folded = FoldName(value.strName);
        const CRegistryValue* old = find(folded);
        if (bExact) kept.insert(folded);
        if (old != nullptr && old->nType == value.nType && old->data == value.data) continue;
        std::vector<unsigned char> data = ToRegistryData(value.nType, std::vector<unsigned char>(value.data));
        // An existing value keeps the case of its name, as in the hive.
        std::wstring name = WidenForRegistry(old != nullptr ? old->strName : value.strName);
        code =
            ::RegSetValueExW(key.Get(), name.c_str(), 0, value.nType,
                             data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
        if (code != ERROR_SUCCESS) {
            strDetail = FormatText(LoadString(IDS_REG_CANNOT_SET),
                                   {Quoted(value.strName), Quoted(strKey), ErrorText(code)});
            return false;
        }
    }
    if (bExact) {
        for (const CRegistryValue& value : held) {
            if (kept.count(FoldName(value.strName)) != 0) continue;
            code = ::RegDeleteValueW(key.Get(), WidenForRegistry(value.strName).c_str());
            if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) {
                strDetail = FormatText(LoadString(IDS_REG_CANNOT_DELETE),
                                       {Quoted(value.strName), Quoted(strKey), ErrorText(code)});
                return false;
            }
        }
    }
    code = ::RegFlushKey(key.Get());
    if (code != ERROR_SUCCESS) {
        strDetail = FormatText(LoadString(IDS_REG_CANNOT_FLUSH), {Quoted(strKey), ErrorText(code)});
        return false;
    }
    return true;
}

bool CRegistryProfileBackend::FlushLocked(std::string& strDetail, std::vector<std::string>& flushed)
{
    for (const CPendingKey& pending : m_written) {
        const CHookedKey* hooked = HookFor(pending.strFolded);
        if (hooked == nullptr) {
            const CRegistryKey* key = m_pending.FindKey(FullKeyPath(pending.strKey));
            if (key != nullptr &&
                !WriteKey(pending.strKey, key->GetValues(), false, nullptr, strDetail))
                return false;
            continue;
        }
        std::vector<CRegistryValue> held;
        if (!ReadHeldValues(hooked->strKey, held, strDetail)) return false;
        std::vector<CRegistryValue> values;
        if (hooked->hook->MergeChanges(held, held, values) &&
            !WriteKey(hooked->strKey, values, true, &held, strDetail))
            return false;
        flushed.push_back(pending.strFolded);
    }
    return true;
}

bool CRegistryProfileBackend::Flush(std::string& strReason)
{
    if (m_written.empty()) return true;
    std::string detail;
    std::vector<std::string> flushed; // the hooked keys merged
    bool bFlushed = false;
    {
        CMutexLock lock(m_strMutexName);
        if (lock.IsHeld())
            bFlushed = FlushLocked(detail, flushed);
        else
            detail = lock.GetReason();
    }
    if (!bFlushed) {
        strReason = FormatText(LoadString(IDS_PROFILE_NOT_SAVED), {m_strPlace, detail});
        return false;
    }
    for (const std::string& folded : flushed)
        if (const CHookedKey* hooked = HookFor(folded)) hooked->hook->Flushed();
    m_pending = CRegistryHive();
    m_written.clear();
    // Reads start afresh on what the flush left.
    m_snapshot = CRegistryHive();
    m_read.clear();
    return true;
}
