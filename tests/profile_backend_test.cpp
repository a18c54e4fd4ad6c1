// What every lasting profile backend must do, run against each of them: the
// hive file everywhere, the Windows registry on Windows.  A store is the
// place a backend keeps its values (a scratch file, a scratch registry key);
// a test writes through one backend, flushes, and reads back through a fresh
// one over the same store, as the next run of the program would.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "support/files.h"
#include "support/recorder.h"

#ifdef _WIN32
#include <atomic>
#include <thread>

#include "hive/registry_win32.h"
#include "store/persist/appprofile.h"
#endif

namespace {

using Bytes = std::vector<unsigned char>;

const std::string SETTINGS = "Software\\Sorvane\\Marlu\\2.0\\Settings";
const std::string VARIABLES = "Software\\Sorvane\\Marlu\\2.0\\variables-deafult";

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Where one kind of backend keeps its values, made empty for one test and
// removed after it.
class CBackendStore {
public:
    virtual ~CBackendStore() = default;
    // A backend over the store, loaded as a front end loads it.
    virtual std::unique_ptr<CProfileBackend> Open() = 0;
    // A backend over a store that cannot be written.
    virtual std::unique_ptr<CProfileBackend> OpenUnwritable() = 0;
    // How the flush failure names the store.
    virtual std::string Place() const = 0;
    // Whether the store lists a key's values in the order they were first
    // written (a hive file does; Wine's registry lists them sorted by name,
    // Windows' mostly as written, with no promise).
    virtual bool KeepsValueOrder() const = 0;
};

class CFileStore final : public CBackendStore {
public:
    CFileStore() : m_path((m_folder.Path() / "marlu32" / "registry.reg").string()) {}
    std::unique_ptr<CProfileBackend> Open() override { return Load(m_path); }
    std::unique_ptr<CProfileBackend> OpenUnwritable() override
    {
        // Its folder is a file.
        WriteFileBytes(m_folder.Path() / "blocked", "");
        return Load((m_folder.Path() / "blocked" / "registry.reg").string());
    }
    std::string Place() const override { return m_path; }
    bool KeepsValueOrder() const override { return true; }

private:
    static std::unique_ptr<CProfileBackend> Load(const std::string& path)
    {
        auto backend = std::make_unique<CFileProfileBackend>(path);
        backend->Load();
        return backend;
    }

    CScratchFolder m_folder;
    std::string m_path;
};

#ifdef _WIN32
// A key HKEY_CURRENT_USER\Software\MarluTests\<process>-<number> of its own,
// deleted with everything below it afterwards, and a flush mutex of its own,
// so that tests running at once share nothing.
class CRegistryStore final : public CBackendStore {
public:
    CRegistryStore()
    {
        static std::atomic<unsigned> s_nNext{0};
        m_strName = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(s_nNext++);
        m_strPath = "Software\\MarluTests\\" + m_strName;
        std::wstring path(m_strPath.begin(), m_strPath.end());
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &m_hRoot, nullptr),
                  ERROR_SUCCESS);
        // A volatile key, below which the backend's keys (which last) cannot be made.
        EXPECT_EQ(::RegCreateKeyExW(m_hRoot, L"volatile", 0, nullptr, REG_OPTION_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &m_hVolatile, nullptr),
                  ERROR_SUCCESS);
    }
    ~CRegistryStore() override
    {
        if (m_hVolatile != nullptr) ::RegCloseKey(m_hVolatile);
        if (m_hRoot != nullptr) ::RegCloseKey(m_hRoot);
        std::wstring path(m_strPath.begin(), m_strPath.end());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\MarluTests"); // once no test uses it
    }
    std::unique_ptr<CProfileBackend> Open() override
    {
        return std::make_unique<CRegistryProfileBackend>(m_hRoot, MutexName(), Place());
    }
    std::unique_ptr<CProfileBackend> OpenUnwritable() override
    {
        return std::make_unique<CRegistryProfileBackend>(m_hVolatile, MutexName(), Place());
    }
    std::string Place() const override { return "HKEY_CURRENT_USER\\" + m_strPath; }
    bool KeepsValueOrder() const override { return false; }

    HKEY Root() const { return m_hRoot; }
    std::string MutexName() const { return "Local\\MarluTests." + m_strName; }

private:
    std::string m_strName;
    std::string m_strPath;
    HKEY m_hRoot = nullptr;
    HKEY m_hVolatile = nullptr;
};
#endif

struct CBackendKind {
    const char* pszName;
    std::unique_ptr<CBackendStore> (*make)();
};

const CBackendKind BACKENDS[] = {
    {"File", [] { return std::unique_ptr<CBackendStore>(std::make_unique<CFileStore>()); }},
#ifdef _WIN32
    {"Registry", [] { return std::unique_ptr<CBackendStore>(std::make_unique<CRegistryStore>()); }},
#endif
};

class ProfileBackendTest : public ::testing::TestWithParam<CBackendKind> {
protected:
    void SetUp() override
    {
        SetResourceLanguage(ResLanguage::English);
        m_store = GetParam().make();
    }

    // The profile of the application over a fresh backend of the store.
    std::unique_ptr<CProfile> OpenProfile(std::unique_ptr<CProfileBackend> backend = nullptr)
    {
        auto profile = std::make_unique<CProfile>();
        profile->SetBackend(backend ? std::move(backend) : m_store->Open());
        profile->SetRegistryKey("Sorvane");
        profile->SetProfileName("Marlu\\2.0");
        return profile;
    }

    // The values of a key as a fresh backend reads them, in its order.
    std::vector<CRegistryValue> Stored(const std::string& key)
    {
        std::unique_ptr<CProfileBackend> backend = m_store->Open();
        std::vector<CRegistryValue> values;
        for (const std::string& name : backend->GetValueNames(key)) {
            CRegistryValue value{name, REG_NONE, {}};
            EXPECT_TRUE(backend->ReadValue(key, name, value.nType, value.data)) << name;
            values.push_back(std::move(value));
        }
        return values;
    }
    // The same, in the order expected: the store's own where it keeps the
    // order of writing, else sorted by name on both sides.
    void ExpectStored(const std::string& key, std::vector<CRegistryValue> expected)
    {
        std::vector<CRegistryValue> stored = Stored(key);
        if (!m_store->KeepsValueOrder()) {
            auto byName = [](const CRegistryValue& a, const CRegistryValue& b) {
                return a.strName < b.strName;
            };
            std::sort(stored.begin(), stored.end(), byName);
            std::sort(expected.begin(), expected.end(), byName);
        }
        EXPECT_EQ(stored, expected);
    }

    CRecordingMessageLayer m_messages;
    std::unique_ptr<CBackendStore> m_store;
};

// Names and texts in Japanese and with characters beyond the BMP, strings
// with the characters that need care in either store, every type the
// program or another program writes.
TEST_P(ProfileBackendTest, ValuesOfEveryTypeComeBackAsWrittenAfterAFlush)
{
    const CRegistryValue cases[] = {
        {"Base in", REG_DWORD, {0x10, 0, 0, 0}},
        {"Radius type", REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
        {"WindowPos", REG_SZ, BytesOf("0,1,-1,-1,10,20,600,400")},
        {"empty text", REG_SZ, {}},
        {"変数の名前", REG_SZ, BytesOf("半径 → 円周")},
        {"beyond the BMP \xf0\x9d\x9b\x91", REG_SZ, BytesOf("\xf0\x9f\x98\x80 \"quoted\" \\ back")},
        {"text with a NUL", REG_SZ, Bytes{'a', 0, 'b'}},
        {"two lines", REG_SZ, BytesOf("one\r\ntwo")},
        {"1.5", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xf8, 0x3f}},
        {"no bytes", REG_BINARY, {}},
        {"long", REG_BINARY, Bytes(3000, 0xa5)},
        {"expandable", REG_EXPAND_SZ, Bytes{'%', 'A', '%', 0}},
        {"list", REG_MULTI_SZ, Bytes{'a', 0, 0xc3, 0xa9, 0, 0}},
        {"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", REG_SZ, BytesOf("the default value")},
    };
    std::unique_ptr<CProfileBackend> backend = m_store->Open();
    for (const CRegistryValue& c : cases)
        EXPECT_TRUE(backend->WriteValue(SETTINGS, c.strName, c.nType, Bytes(c.data))) << c.strName;
    // Reads see the writes before the flush, and after it.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (const CRegistryValue& c : cases) {
            SCOPED_TRACE(c.strName);
            unsigned nType = REG_NONE;
            Bytes data;
            EXPECT_TRUE(backend->ReadValue(SETTINGS, c.strName, nType, data));
            EXPECT_EQ(nType, c.nType);
            EXPECT_EQ(data, c.data);
        }
        std::string reason = "stale";
        EXPECT_TRUE(backend->Flush(reason));
    }
    ExpectStored(SETTINGS, std::vector<CRegistryValue>(std::begin(cases), std::end(cases)));
}

TEST_P(ProfileBackendTest, TheProfileFunctionsReadWhatTheyWroteInAnotherRun)
{
    const double dValue = 1.5;
    {
        auto profile = OpenProfile();
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 16));
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Radius type", -1));
        EXPECT_TRUE(profile->WriteProfileString("variables-deafult", "name-var-0", "円周"));
        EXPECT_TRUE(profile->WriteProfileBinary("variables-deafult", "var-0", &dValue, 8));
        EXPECT_TRUE(profile->WriteProfileInt("variables-deafult", "00-summary", 1));
        EXPECT_TRUE(profile->Flush());
    }
    auto profile = OpenProfile();
    EXPECT_EQ(profile->GetProfileInt("settings", "BASE IN", 10), 16u);
    EXPECT_EQ(static_cast<int>(profile->GetProfileInt("Settings", "Radius type", 0)), -1);
    EXPECT_EQ(profile->GetProfileInt("Settings", "Base out", 10), 10u);
    EXPECT_EQ(profile->GetProfileString("variables-deafult", "name-var-0"), "円周");
    EXPECT_EQ(profile->GetProfileString("variables-deafult", "var-0", "dflt"), "dflt");
    Bytes data;
    EXPECT_TRUE(profile->GetProfileBinary("variables-deafult", "var-0", data));
    EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0, 0, 0xf8, 0x3f}));
    EXPECT_FALSE(profile->GetProfileBinary("Nowhere", "var-0", data));
    EXPECT_EQ(profile->GetProfileEntryCount("variables-deafult"), 3u);
}

TEST_P(ProfileBackendTest, ALaterWriteUnderAnotherCaseKeepsTheFirstName)
{
    std::unique_ptr<CProfileBackend> backend = m_store->Open();
    EXPECT_TRUE(backend->WriteValue(SETTINGS, "Base in", REG_DWORD, {16, 0, 0, 0}));
    std::string reason;
    EXPECT_TRUE(backend->Flush(reason));
    // Once on top of the flushed value, once on top of a pending one.
    EXPECT_TRUE(backend->WriteValue(SETTINGS, "BASE IN", REG_DWORD, {2, 0, 0, 0}));
    EXPECT_TRUE(backend->WriteValue(SETTINGS, "Name", REG_SZ, BytesOf("x")));
    EXPECT_TRUE(backend->WriteValue(SETTINGS, "NAME", REG_SZ, BytesOf("y")));
    EXPECT_EQ(backend->GetValueNames(SETTINGS), (std::vector<std::string>{"Base in", "Name"}));
    EXPECT_TRUE(backend->Flush(reason));
    ExpectStored(SETTINGS, {{"Base in", REG_DWORD, {2, 0, 0, 0}}, {"Name", REG_SZ, BytesOf("y")}});
}

TEST_P(ProfileBackendTest, WritesThatNoRegistryFileCouldHoldAreRefusedAndStoreNothing)
{
    std::unique_ptr<CProfileBackend> backend = m_store->Open();
    struct Case {
        const char* pszWhy;
        std::string strKey;
        std::string strName;
        unsigned nType;
        Bytes data;
    } cases[] = {
        {"a name of two lines", SETTINGS, "two\nlines", REG_SZ, BytesOf("x")},
        {"an empty key name", "Software\\\\Sorvane", "entry", REG_SZ, BytesOf("x")},
        {"a key path ending in a backslash", SETTINGS + "\\", "entry", REG_SZ, BytesOf("x")},
        {"text that is not UTF-8", SETTINGS, "entry", REG_SZ, Bytes{0xff}},
        {"a name that is not UTF-8", SETTINGS, "\xc3", REG_DWORD, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(backend->WriteValue(c.strKey, c.strName, c.nType, c.data)) << c.pszWhy;
    std::string reason;
    EXPECT_TRUE(backend->Flush(reason));
    EXPECT_TRUE(Stored(SETTINGS).empty());
    EXPECT_TRUE(Stored("Software\\Sorvane").empty());
}

TEST_P(ProfileBackendTest, AFlushThatFailsSaysWhyAndKeepsTheWrites)
{
    std::unique_ptr<CProfileBackend> backend = m_store->OpenUnwritable();
    EXPECT_TRUE(backend->WriteValue(SETTINGS, "Base in", REG_DWORD, {16, 0, 0, 0}));
    std::string reason;
    EXPECT_FALSE(backend->Flush(reason));
    EXPECT_NE(reason.find("The settings could not be saved to "), std::string::npos) << reason;
    EXPECT_GT(reason.size(), std::string("The settings could not be saved to : ").size());
    unsigned nType = REG_NONE;
    Bytes data;
    EXPECT_TRUE(backend->ReadValue(SETTINGS, "Base in", nType, data));
    EXPECT_EQ(data, (Bytes{16, 0, 0, 0}));
    reason.clear();
    EXPECT_FALSE(backend->Flush(reason)) << "the writes are still pending";
    EXPECT_FALSE(reason.empty());
}

// Two runs of the program that each read the profile and then save into it
// at about the same time: neither loses what the other wrote.
TEST_P(ProfileBackendTest, TwoBackendsFlushingOneAfterTheOtherKeepEachOthersValues)
{
    std::unique_ptr<CProfileBackend> first = m_store->Open();
    std::unique_ptr<CProfileBackend> second = m_store->Open();
    EXPECT_TRUE(first->WriteValue(SETTINGS, "Base in", REG_DWORD, {16, 0, 0, 0}));
    EXPECT_TRUE(second->WriteValue(SETTINGS, "Base out", REG_DWORD, {2, 0, 0, 0}));
    EXPECT_TRUE(second->WriteValue(VARIABLES, "name-var-0", REG_SZ, BytesOf("y")));
    std::string reason;
    EXPECT_TRUE(first->Flush(reason)) << reason;
    EXPECT_TRUE(second->Flush(reason)) << reason;
    ExpectStored(SETTINGS,
                 {{"Base in", REG_DWORD, {16, 0, 0, 0}}, {"Base out", REG_DWORD, {2, 0, 0, 0}}});
    ExpectStored(VARIABLES, {{"name-var-0", REG_SZ, BytesOf("y")}});
}

// A run reads the profile as it was when it began, whole, however other runs
// save meanwhile; its own flush brings in what they saved.
TEST_P(ProfileBackendTest, ReadsSeeWhatOthersFlushedOnlyAfterTheirOwnFlush)
{
    {
        std::unique_ptr<CProfileBackend> backend = m_store->Open();
        EXPECT_TRUE(backend->WriteValue(SETTINGS, "Base in", REG_DWORD, {10, 0, 0, 0}));
        std::string reason;
        ASSERT_TRUE(backend->Flush(reason));
    }
    std::unique_ptr<CProfileBackend> reader = m_store->Open();
    std::unique_ptr<CProfileBackend> writer = m_store->Open();
    auto baseIn = [&reader] {
        unsigned nType = REG_NONE;
        Bytes data;
        return reader->ReadValue(SETTINGS, "Base in", nType, data) ? data : Bytes();
    };
    EXPECT_EQ(baseIn(), (Bytes{10, 0, 0, 0}));
    EXPECT_TRUE(writer->WriteValue(SETTINGS, "Base in", REG_DWORD, {16, 0, 0, 0}));
    EXPECT_TRUE(writer->WriteValue(SETTINGS, "Base out", REG_DWORD, {2, 0, 0, 0}));
    std::string reason;
    ASSERT_TRUE(writer->Flush(reason));
    EXPECT_EQ(baseIn(), (Bytes{10, 0, 0, 0}));
    EXPECT_EQ(reader->GetValueNames(SETTINGS), (std::vector<std::string>{"Base in"}));
    EXPECT_TRUE(reader->WriteValue(SETTINGS, "Radius type", REG_DWORD, {0, 0, 0, 0}));
    ASSERT_TRUE(reader->Flush(reason));
    EXPECT_EQ(baseIn(), (Bytes{16, 0, 0, 0}));
    EXPECT_EQ(reader->GetValueCount(SETTINGS), 3u);
}

// A merge that keeps what the store holds, adds its own value and drops
// "Gone", counting its calls.
class CAddingMerge final : public CProfileMergeHook {
public:
    explicit CAddingMerge(std::string strName) : m_strName(std::move(strName)) {}
    std::vector<CRegistryValue> Merge(const std::vector<CRegistryValue>& fileValues) override
    {
        ++m_nMerged;
        m_given = fileValues;
        std::vector<CRegistryValue> merged = fileValues;
        std::erase_if(merged, [this](const CRegistryValue& value) {
            return value.strName == m_strName || value.strName == "Gone";
        });
        merged.push_back({m_strName, REG_SZ, BytesOf("by " + m_strName)});
        return merged;
    }
    void Flushed() override { ++m_nFlushed; }

    std::string m_strName;
    std::vector<CRegistryValue> m_given;
    int m_nMerged = 0;
    int m_nFlushed = 0;
};

TEST_P(ProfileBackendTest, AHookedKeyIsWrittenAsItsHookMergesWhatTheStoreHoldsAtTheFlush)
{
    {
        std::unique_ptr<CProfileBackend> backend = m_store->Open();
        EXPECT_TRUE(backend->WriteValue(VARIABLES, "Gone", REG_DWORD, {1, 0, 0, 0}));
        EXPECT_TRUE(backend->WriteValue(VARIABLES, "Other", REG_DWORD, {2, 0, 0, 0}));
        std::string reason;
        ASSERT_TRUE(backend->Flush(reason));
    }
    std::unique_ptr<CProfileBackend> first = m_store->Open();
    std::unique_ptr<CProfileBackend> second = m_store->Open();
    auto firstMerge = std::make_shared<CAddingMerge>("first");
    auto secondMerge = std::make_shared<CAddingMerge>("second");
    EXPECT_TRUE(first->SetMergeHook(VARIABLES, firstMerge));
    EXPECT_TRUE(second->SetMergeHook(VARIABLES, secondMerge));
    EXPECT_EQ(first->GetMergeHook(VARIABLES), firstMerge);
    // The writes are seen here but not stored as they are: the merge decides.
    EXPECT_TRUE(first->WriteValue(VARIABLES, "pending", REG_DWORD, {7, 0, 0, 0}));
    EXPECT_TRUE(second->WriteValue(VARIABLES, "pending", REG_DWORD, {8, 0, 0, 0}));
    unsigned nType = REG_NONE;
    Bytes data;
    EXPECT_TRUE(first->ReadValue(VARIABLES, "pending", nType, data));
    EXPECT_EQ(data, (Bytes{7, 0, 0, 0}));

    std::string reason;
    EXPECT_TRUE(first->Flush(reason)) << reason;
    EXPECT_TRUE(second->Flush(reason)) << reason;
    EXPECT_EQ(firstMerge->m_nFlushed, 1);
    EXPECT_EQ(secondMerge->m_nFlushed, 1);
    // The second merge saw what the first flush stored.
    std::vector<CRegistryValue> given = secondMerge->m_given;
    std::erase_if(given, [](const CRegistryValue& value) { return value.strName == "Other"; });
    EXPECT_EQ(given, (std::vector<CRegistryValue>{{"first", REG_SZ, BytesOf("by first")}}));
    ExpectStored(VARIABLES, {{"Other", REG_DWORD, {2, 0, 0, 0}},
                             {"first", REG_SZ, BytesOf("by first")},
                             {"second", REG_SZ, BytesOf("by second")}});

    // Nothing written since: a flush merges nothing.
    EXPECT_TRUE(first->Flush(reason));
    EXPECT_EQ(firstMerge->m_nMerged, 1);
}

// Where nothing is stored yet, the merge's values are what the first flush
// stores, merged once; one that holds nothing stores nothing.
TEST_P(ProfileBackendTest, AHookedKeyWrittenWhereNothingIsStoredGetsWhatItsHookMerges)
{
    std::unique_ptr<CProfileBackend> backend = m_store->Open();
    auto merge = std::make_shared<CAddingMerge>("mine");
    EXPECT_TRUE(backend->SetMergeHook(VARIABLES, merge));
    EXPECT_TRUE(backend->WriteValue(VARIABLES, "x", REG_DWORD, {1, 0, 0, 0}));
    std::string reason;
    EXPECT_TRUE(backend->Flush(reason)) << reason;
    ExpectStored(VARIABLES, {{"mine", REG_SZ, BytesOf("by mine")}});
    EXPECT_EQ(merge->m_nFlushed, 1);
    if (GetParam().pszName == std::string("File")) {
        EXPECT_EQ(merge->m_nMerged, 1);
    }
}

TEST_P(ProfileBackendTest, AFailedFlushOfAHookedKeyIsMergedAgainWhenTried)
{
    std::unique_ptr<CProfileBackend> backend = m_store->OpenUnwritable();
    auto merge = std::make_shared<CAddingMerge>("mine");
    EXPECT_TRUE(backend->SetMergeHook(VARIABLES, merge));
    EXPECT_TRUE(backend->WriteValue(VARIABLES, "x", REG_DWORD, {1, 0, 0, 0}));
    std::string reason;
    EXPECT_FALSE(backend->Flush(reason));
    EXPECT_FALSE(backend->Flush(reason));
    EXPECT_EQ(merge->m_nFlushed, 0);
    EXPECT_TRUE(Stored(VARIABLES).empty());
}

TEST_P(ProfileBackendTest, AKeyWhoseHookIsRemovedGetsItsWritesOnTop)
{
    std::unique_ptr<CProfileBackend> backend = m_store->Open();
    auto merge = std::make_shared<CAddingMerge>("mine");
    EXPECT_TRUE(backend->SetMergeHook(VARIABLES, merge));
    EXPECT_TRUE(backend->WriteValue(VARIABLES, "x", REG_DWORD, {1, 0, 0, 0}));
    EXPECT_TRUE(backend->SetMergeHook(VARIABLES, nullptr));
    EXPECT_EQ(backend->GetMergeHook(VARIABLES), nullptr);
    std::string reason;
    EXPECT_TRUE(backend->Flush(reason));
    EXPECT_EQ(merge->m_nMerged, 0);
    ExpectStored(VARIABLES, {{"x", REG_DWORD, {1, 0, 0, 0}}});
}

std::string BackendName(const ::testing::TestParamInfo<CBackendKind>& kind)
{
    return kind.param.pszName;
}

INSTANTIATE_TEST_SUITE_P(Backends, ProfileBackendTest, ::testing::ValuesIn(BACKENDS), BackendName);

#ifdef _WIN32
class RegistryBackendTest : public ::testing::Test {
protected:
    CRegistryStore m_store;
    CRecordingMessageLayer m_messages;
};

// Other Windows programs (and regedit) read the values: text is UTF-16 with
// its terminating NUL, numbers and bytes as they are.
TEST_F(RegistryBackendTest, TextIsStoredAsUtf16WithItsTerminatingNul)
{
    struct Case {
        const char* pszName;
        unsigned nType;
        Bytes data;
        std::wstring strWide; // what the registry holds, as UTF-16 units
        Bytes raw;            // for the other types
    } cases[] = {
        {"name-var-0", REG_SZ, BytesOf("円周"), std::wstring(L"\u5186\u5468", 3), {}},
        {"empty", REG_SZ, {}, std::wstring(1, L'\0'), {}},
        {"list", REG_MULTI_SZ, Bytes{'a', 0, 0}, std::wstring(L"a\0\0", 3), {}},
        {"count", REG_DWORD, {3, 0, 0, 0}, {}, {3, 0, 0, 0}},
        {"var-0", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xf8, 0x3f}, {}, {0, 0, 0, 0, 0, 0, 0xf8, 0x3f}},
    };
    auto backend = m_store.Open();
    for (const Case& c : cases)
        EXPECT_TRUE(backend->WriteValue(VARIABLES, c.pszName, c.nType, c.data));
    std::string reason;
    ASSERT_TRUE(backend->Flush(reason)) << reason;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Bytes raw(64);
        DWORD nBytes = static_cast<DWORD>(raw.size());
        DWORD nType = 0;
        std::wstring name(c.pszName, c.pszName + std::char_traits<char>::length(c.pszName));
        std::wstring key(VARIABLES.begin(), VARIABLES.end());
        ASSERT_EQ(::RegGetValueW(m_store.Root(), key.c_str(), name.c_str(),
                                 RRF_RT_ANY | RRF_NOEXPAND, &nType, raw.data(), &nBytes),
                  ERROR_SUCCESS);
        raw.resize(nBytes);
        EXPECT_EQ(nType, c.nType);
        if (c.nType == REG_DWORD || c.nType == REG_BINARY) {
            EXPECT_EQ(raw, c.raw);
        } else {
            ASSERT_EQ(raw.size(), c.strWide.size() * 2);
            EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2),
                      c.strWide);
        }
    }
}

// What another program stored: a string without its NUL, a name in
// Japanese, read as the hive holds such values.
TEST_F(RegistryBackendTest, ValuesStoredByOtherProgramsReadAsTheHiveHoldsThem)
{
    HKEY hKey = nullptr;
    std::wstring key(VARIABLES.begin(), VARIABLES.end());
    ASSERT_EQ(::RegCreateKeyExW(m_store.Root(), key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &hKey, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = {L'a', L'b'};
    ASSERT_EQ(::RegSetValueExW(hKey, L"no nul", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               sizeof text),
              ERROR_SUCCESS);
    const wchar_t name[] = L"\u5909\u6570"; // 変数
    const wchar_t value[] = L"x";
    ASSERT_EQ(
        ::RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
        ERROR_SUCCESS);
    ::RegCloseKey(hKey);
    auto backend = m_store.Open();
    unsigned nType = REG_NONE;
    Bytes data;
    EXPECT_TRUE(backend->ReadValue(VARIABLES, "no nul", nType, data));
    EXPECT_EQ(data, BytesOf("ab"));
    EXPECT_TRUE(backend->ReadValue(VARIABLES, "変数", nType, data));
    EXPECT_EQ(data, BytesOf("x"));
    std::vector<std::string> names = backend->GetValueNames(VARIABLES);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"no nul", "変数"}));
}

// The program keeps its profile in HKEY_CURRENT_USER (here redirected to the
// test's key) unless it is given a file.
TEST_F(RegistryBackendTest, TheProgramsProfileIsTheRegistryUnlessAFileIsNamed)
{
    ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, m_store.Root()), ERROR_SUCCESS);
    struct CRestore {
        ~CRestore()
        {
            ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
            AfxGetProfile().SetBackend(nullptr);
        }
    } restore;
    EXPECT_EQ(DefaultProfilePath(), "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0");
    OpenAppProfile(DefaultProfilePath());
    EXPECT_NE(dynamic_cast<CRegistryProfileBackend*>(&AfxGetProfile().GetBackend()), nullptr);
    EXPECT_TRUE(AfxGetProfile().WriteProfileInt("Settings", "Base in", 16));
    std::string reason;
    EXPECT_TRUE(AfxGetProfile().Flush(reason)) << reason;
    DWORD nValue = 0;
    DWORD nBytes = sizeof nValue;
    EXPECT_EQ(::RegGetValueW(m_store.Root(), L"Software\\Sorvane\\Marlu\\2.0\\Settings", L"Base in",
                             RRF_RT_REG_DWORD, nullptr, &nValue, &nBytes),
              ERROR_SUCCESS);
    EXPECT_EQ(nValue, 16u);

    CScratchFolder folder;
    const std::string path = (folder.Path() / "registry.reg").string();
    OpenAppProfile(path);
    EXPECT_NE(dynamic_cast<CFileProfileBackend*>(&AfxGetProfile().GetBackend()), nullptr);
    EXPECT_EQ(AfxGetProfile().GetProfileInt("Settings", "Base in", 10), 10u);
}

// A run that died while it flushed leaves the mutex abandoned: the next
// flush takes it over instead of waiting or failing.
TEST_F(RegistryBackendTest, AnAbandonedFlushMutexIsTakenOver)
{
    const std::string name = m_store.MutexName();
    std::wstring mutexName(name.begin(), name.end());
    HANDLE hMutex = nullptr;
    std::thread holder([&] {
        hMutex = ::CreateMutexW(nullptr, TRUE, mutexName.c_str()); // ends without releasing it
    });
    holder.join();
    ASSERT_NE(hMutex, nullptr);
    auto backend = m_store.Open();
    EXPECT_TRUE(backend->WriteValue(SETTINGS, "Base in", REG_DWORD, {16, 0, 0, 0}));
    std::string reason;
    EXPECT_TRUE(backend->Flush(reason)) << reason;
    EXPECT_TRUE(backend->Flush(reason));
    ::CloseHandle(hMutex);
    unsigned nType = REG_NONE;
    Bytes data;
    EXPECT_TRUE(m_store.Open()->ReadValue(SETTINGS, "Base in", nType, data));
    EXPECT_EQ(data, (Bytes{16, 0, 0, 0}));
}
#endif

} // namespace
