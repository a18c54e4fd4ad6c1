// On Windows, the program's own headers after <windows.h>: the message box
// and registry names are Windows' own, with the values the program's
// stand-ins have, and the program's LoadString and message layer still
// answer beside Windows' LoadString macro and MessageBeep.
#include <windows.h>
// the program's headers after <windows.h>, as a Windows-only file has them
#include "hive/hive.h"
#include "hive/registry_win32.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "support/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

static_assert(MB_OK == 0x0 && MB_OKCANCEL == 0x1 && MB_RETRYCANCEL == 0x5 && MB_TYPEMASK == 0xF);
static_assert(MB_ICONEXCLAMATION == 0x30 && MB_ICONINFORMATION == 0x40 && MB_ICONMASK == 0xF0);
static_assert(IDOK == 1 && IDCANCEL == 2 && IDRETRY == 4);
static_assert(REG_NONE == 0 && REG_SZ == 1 && REG_EXPAND_SZ == 2 && REG_BINARY == 3 &&
              REG_DWORD == 4 && REG_MULTI_SZ == 7 && REG_QWORD == 11);

TEST(WindowsNames, TheProgramsStringsAndMessagesWorkBesideWindowsOwn)
{
    SetResourceLanguage(ResLanguage::English);
    EXPECT_EQ(LoadString(AFX_IDS_APP_TITLE), "Marlu32");
    CRecordingMessageLayer layer;
    layer.m_answers = {IDCANCEL};
    EXPECT_EQ(AfxMessageBox(IDS_CONFIRM_DELETE_ALL, MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(layer.m_messages.size(), 1u);
    EXPECT_EQ(layer.m_messages[0].nType, static_cast<unsigned>(MB_OKCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(layer.m_messages[0].strCaption, "Marlu32");
}

// A scratch key HKEY_CURRENT_USER\Software\MarluTests\<process>-w<number>,
// deleted afterwards, with a backend's flush mutex of its own.
class RegistryKeyRead : public ::testing::Test {
protected:
    static constexpr const char* KEY = "variables";

    RegistryKeyRead()
    {
        static std::atomic<unsigned> s_nNext{0};
        std::string name =
            std::to_string(::GetCurrentProcessId()) + "-w" + std::to_string(s_nNext++);
        m_strPath = "Software\\MarluTests\\" + name;
        m_strMutex = "Local\\MarluTests." + name;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(m_strPath).c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &m_hRoot, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegCreateKeyExW(m_hRoot, Wide(KEY).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &m_hKey, nullptr),
                  ERROR_SUCCESS);
    }
    ~RegistryKeyRead() override
    {
        ::RegCloseKey(m_hKey);
        ::RegCloseKey(m_hRoot);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(m_strPath).c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\MarluTests"); // once no test uses it
    }

    static std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

    std::unique_ptr<CRegistryProfileBackend> Open() const
    {
        return std::make_unique<CRegistryProfileBackend>(m_hRoot, m_strMutex, "the test key");
    }

    void Set(const std::wstring& name, DWORD nType, const void* data, std::size_t nBytes)
    {
        ASSERT_EQ(::RegSetValueExW(m_hKey, name.c_str(), 0, nType, static_cast<const BYTE*>(data),
                                   static_cast<DWORD>(nBytes)),
                  ERROR_SUCCESS);
    }
    void SetDword(const std::wstring& name, DWORD nValue) { Set(name, REG_DWORD, &nValue, 4); }

    // The key's values, each as name, type and the bytes the registry holds,
    // read one by one.
    std::vector<std::wstring> ReadInTurn() const
    {
        std::vector<std::wstring> values;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            BYTE data[512];
            DWORD nName = 256, nData = sizeof data, nType = 0;
            if (::RegEnumValueW(m_hKey, i, name, &nName, nullptr, &nType, data, &nData) !=
                ERROR_SUCCESS)
                break;
            std::wstring line(name, nName);
            line += L"|" + std::to_wstring(nType) + L"|";
            for (DWORD b = 0; b < nData; ++b)
                line += std::to_wstring(data[b]) + L",";
            values.push_back(line);
        }
        return values;
    }

    // Fills the key with nVariables variables of every type, as large as to be
    // read by several threads.
    void Fill(unsigned nVariables)
    {
        for (unsigned i = 0; i < nVariables; ++i) {
            std::wstring n = std::to_wstring(i);
            std::wstring text = L"v\u00e9\u65e5" + n; // beyond ASCII
            Set(L"name-var-" + n, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            SetDword(L"base-in-" + n, i % 3 == 0 ? 16 : 10);
            double value = i * 0.5;
            Set(L"var-" + n, REG_BINARY, &value, i % 7 == 0 ? 0 : sizeof value);
            const wchar_t multi[] = L"a\0b\0";
            if (i % 5 == 0) Set(L"multi-" + n, REG_MULTI_SZ, multi, sizeof multi);
            if (i % 5 == 1) Set(L"unterminated-" + n, REG_SZ, L"xyz", 3 * sizeof(wchar_t));
        }
        SetDword(L"00-summary", nVariables);
    }

    std::string m_strPath;
    std::string m_strMutex;
    HKEY m_hRoot = nullptr;
    HKEY m_hKey = nullptr;
};

// A merge that keeps what the key holds and adds one value of its own, and
// remembers what it was given.
class CAddingMerge final : public CProfileMergeHook {
public:
    std::vector<CRegistryValue> Merge(const std::vector<CRegistryValue>& fileValues) override
    {
        m_given = fileValues;
        std::vector<CRegistryValue> values = fileValues;
        values.push_back({"mine", REG_DWORD, {7, 0, 0, 0}});
        return values;
    }
    void Flushed() override {}

    std::vector<CRegistryValue> m_given;
};

TEST_F(RegistryKeyRead, AKeyOfManyValuesReadsAsReadOneByOne)
{
    Fill(1500); // about 5,000 values
    std::vector<std::wstring> expected = ReadInTurn();
    ASSERT_GT(expected.size(), 5000u);

    std::vector<CRegistryValue> values;
    std::string reason;
    auto backend = Open();
    ASSERT_TRUE(backend->ReadKeyValues(KEY, values, reason)) << reason;
    ASSERT_EQ(values.size(), expected.size());
    // Through the backend's reads, written back as they read: the registry
    // holds the same bytes.
    auto copy = std::make_unique<CRegistryProfileBackend>(m_hRoot, m_strMutex, "the test key");
    std::vector<std::string> names = backend->GetValueNames(KEY);
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].strName, names[i]);
        unsigned nType = 0;
        std::vector<unsigned char> data;
        ASSERT_TRUE(backend->ReadValue(KEY, names[i], nType, data)) << names[i];
        EXPECT_EQ(nType, values[i].nType) << names[i];
        EXPECT_EQ(data, values[i].data) << names[i];
    }
    EXPECT_TRUE(copy->WriteValues(KEY, values));
    ASSERT_TRUE(copy->Flush(reason)) << reason;
    // Unterminated text gains its terminator, as Windows programs write it.
    std::vector<std::wstring> after = ReadInTurn();
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (expected[i].rfind(L"unterminated-", 0) != 0) {
            EXPECT_EQ(after[i], expected[i]);
        }
    }
}

TEST_F(RegistryKeyRead, AFlushMergesWhatAnotherWriterSetAfterTheRead)
{
    Fill(1000);
    // Long enough for the key's last write time to tell any later write.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    struct CCase {
        const char* pszWhat;
        bool bOtherWrites;
    };
    for (const CCase& c : {CCase{"no other writer", false}, CCase{"another writer", true}}) {
        SCOPED_TRACE(c.pszWhat);
        auto backend = Open();
        auto hook = std::make_shared<CAddingMerge>();
        ASSERT_TRUE(backend->SetMergeHook(KEY, hook));
        ASSERT_FALSE(backend->GetValueNames(KEY).empty()); // the read
        if (c.bOtherWrites) {
            SetDword(L"base-in-5", 2); // same count of values
            SetDword(L"other", 1);
            ::RegDeleteValueW(m_hKey, L"base-in-6");
        }
        std::vector<std::wstring> before = ReadInTurn();
        ASSERT_TRUE(backend->WriteValue(KEY, "mine", REG_DWORD, {7, 0, 0, 0}));
        std::string reason;
        ASSERT_TRUE(backend->Flush(reason)) << reason;

        // The merge is given what the registry holds at the flush.
        ASSERT_EQ(hook->m_given.size(), before.size());
        auto given = [&](const std::string& name) -> std::vector<unsigned char> {
            for (const CRegistryValue& value : hook->m_given)
                if (value.strName == name) return std::vector<unsigned char>(value.data);
            return {};
        };
        EXPECT_EQ(given("other").empty(), !c.bOtherWrites);
        EXPECT_EQ(given("base-in-5"),
                  (std::vector<unsigned char>{static_cast<unsigned char>(c.bOtherWrites ? 2 : 10),
                                              0, 0, 0}));
        EXPECT_EQ(given("base-in-6").empty(), c.bOtherWrites);
        std::vector<std::wstring> after = ReadInTurn();
        auto has = [&](const std::wstring& line) {
            return std::find(after.begin(), after.end(), line) != after.end();
        };
        EXPECT_TRUE(has(L"mine|4|7,0,0,0,"));
        EXPECT_EQ(has(L"other|4|1,0,0,0,"), c.bOtherWrites);
        EXPECT_EQ(has(L"base-in-5|4|2,0,0,0,"), c.bOtherWrites);
        EXPECT_EQ(has(L"base-in-6|4|16,0,0,0,"), !c.bOtherWrites);
        after.erase(std::remove(after.begin(), after.end(), L"mine|4|7,0,0,0,"), after.end());
        before.erase(std::remove(before.begin(), before.end(), L"mine|4|7,0,0,0,"), before.end());
        EXPECT_EQ(after, before);
        ::RegDeleteValueW(m_hKey, L"mine");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

} // namespace
