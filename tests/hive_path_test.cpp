// The hive file where paths are long or not ASCII, and, on Windows, while
// another program holds the file open.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// The UTF-8 text of a path, as the program takes paths.
std::string Utf8(const fs::path& path)
{
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path FromUtf8(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

class HivePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CProfile& profile = AfxGetProfile();
        profile.SetBackend(nullptr);
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
    }
    void TearDown() override { AfxGetProfile().SetBackend(nullptr); }

    // A fresh backend over path, loaded.
    static std::unique_ptr<CFileProfileBackend> Load(const std::string& path)
    {
        auto backend = std::make_unique<CFileProfileBackend>(path);
        backend->Load();
        return backend;
    }
    // Writes "Count" = n to the file at path and flushes; true when it did.
    static bool WriteCount(const std::string& path, unsigned n, std::string& reason)
    {
        auto backend = Load(path);
        std::vector<unsigned char> data = {static_cast<unsigned char>(n), 0, 0, 0};
        backend->WriteValue("HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings", "Count",
                            REG_DWORD, data);
        return backend->Flush(reason);
    }
    // "Count" as a fresh load of the file at path reads it; -1 without one.
    static int ReadCount(const std::string& path)
    {
        auto backend = Load(path);
        unsigned nType = 0;
        std::vector<unsigned char> data;
        if (!backend->ReadValue("HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings",
                                "Count", nType, data) ||
            nType != REG_DWORD || data.size() != 4)
            return -1;
        return data[0];
    }

    CScratchFolder m_temp;
};

// Flushes make the missing folders and replace the file, and loads read it
// back, whatever the path: past Windows' 260 characters of MAX_PATH, in
// Japanese, with spaces.
TEST_F(HivePathTest, AFlushAndALoadReachTheFileByAnyPath)
{
    std::string deep;
    for (int i = 0; i < 12; ++i)
        deep += "/folder-with-a-rather-long-name-" + std::to_string(i);
    const struct {
        const char* pszWhy;
        std::string strFolder; // below the scratch folder
    } cases[] = {
        {"a path longer than MAX_PATH", deep},
        {"Japanese names", "/変数/マルー32"},
        {"spaces", "/Application Data/marlu 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        fs::path folder = m_temp.Path();
        for (const fs::path& part : FromUtf8(c.strFolder.substr(1)))
            folder /= part;
        std::string path = Utf8(folder / "registry.reg");
        EXPECT_GT(path.size(), c.strFolder.size());
        std::string reason;
        ASSERT_TRUE(WriteCount(path, 7, reason)) << reason;
        EXPECT_EQ(ReadCount(path), 7);
        ASSERT_TRUE(WriteCount(path, 8, reason)) << reason; // now over the file
        EXPECT_EQ(ReadCount(path), 8);
        std::error_code error;
        EXPECT_TRUE(fs::is_regular_file(folder / "registry.reg", error)) << error.message();
    }
}

#ifdef _WIN32
// Another program (a virus scanner, an indexer, an editor) with the file open
// without FILE_SHARE_DELETE blocks the rename over it.  A flush waits a
// little for it and replaces the file once it lets go; one that holds on
// fails the flush, which says so and leaves the file as it was.
TEST_F(HivePathTest, AFlushWaitsBrieflyForAProgramThatHoldsTheFileOpen)
{
    std::string path = Utf8(m_temp.Path() / "registry.reg");
    std::wstring widePath = (m_temp.Path() / "registry.reg").wstring();
    std::string reason;
    ASSERT_TRUE(WriteCount(path, 1, reason)) << reason;
    auto Hold = [&] {
        return CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };

    HANDLE held = Hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseHandle(held);
    });
    bool bFlushed = WriteCount(path, 2, reason);
    release.join();
    EXPECT_TRUE(bFlushed) << reason;
    EXPECT_EQ(ReadCount(path), 2);

    held = Hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto start = std::chrono::steady_clock::now();
    bFlushed = WriteCount(path, 3, reason);
    auto waited = std::chrono::steady_clock::now() - start;
    CloseHandle(held);
    EXPECT_FALSE(bFlushed);
    EXPECT_TRUE(reason.ends_with("cannot replace " + path + ": Permission denied")) << reason;
    EXPECT_LT(waited, std::chrono::seconds(5)); // a bounded wait, not a hang
    EXPECT_EQ(ReadCount(path), 2);
    EXPECT_EQ(FolderNames(m_temp.Path()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}
#endif

} // namespace
