/*
 * Gives tests scratch folders, whole-file reads and writes, sorted folder listings and a number
 * that tells files apart. A CScratchFolder makes its folder in the constructor and removes it in
 * the destructor, after AllowOwner has given back the owner's rights. What differs between Windows
 * and other systems sits in MakeTemporaryFolder, ProgramName and FileIdentity.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives the owner every right on folder and on each folder below it, so that
// a test that took some away does not keep its scratch folder from going.
void AllowOwner(const fs::path& folder)
{
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::recursive_directory_iterator it(folder, error), end;
    while (!error && it != end) {
        std::error_code ignored;
        // Rights are added before increment steps down into the folder, which could otherwise fail
        // to open; links are skipped because permissions would follow them out of the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        it.increment(error);
    }
}

#ifdef _WIN32
// Windows has no mkdtemp: a random name, made with CreateDirectory, which
// fails for a name that exists.
char* MakeTemporaryFolder(char* pattern)
{
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string_view text(pattern);
    std::size_t x = text.rfind("XXXXXX");
    if (x == std::string_view::npos) return nullptr;
    unsigned long long seed =
        GetTickCount64() ^ (static_cast<unsigned long long>(::getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The high bits are used because the low ones of such a generator repeat quickly;
            // sizeof counts the closing NUL, so the index runs from 0 to 35.
            pattern[x + i] = ALPHABET[(seed >> 33) % (sizeof ALPHABET - 1)];
        }
        if (CreateDirectoryA(pattern, nullptr)) return pattern;
        // Only a taken name is worth another try.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

// This program's file name without its folder and ".exe".
std::string ProgramName()
{
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(buffer).stem().string();
}
#else
char* MakeTemporaryFolder(char* pattern)
{
    return ::mkdtemp(pattern);
}

std::string ProgramName()
{
    return program_invocation_short_name;
}
#endif

} // namespace

CScratchFolder::CScratchFolder(const std::string& strPrefix) : m_owner(::getpid())
{
    std::string pattern = (fs::temp_directory_path() / (strPrefix + "-XXXXXX")).string();
    // The X's are overwritten in place, so pattern holds the real folder name afterwards.
    if (MakeTemporaryFolder(pattern.data()) == nullptr) {
        std::perror(("mkdtemp " + pattern).c_str());
        std::abort();
    }
    m_path = pattern;
}

CScratchFolder::~CScratchFolder()
{
    if (::getpid() != m_owner) return;
    AllowOwner(m_path);
    // With an error code, remove_all reports a failure instead of throwing out of the destructor.
    std::error_code error;
    fs::remove_all(m_path, error);
}

const std::string& ScratchFolder()
{
    static const CScratchFolder folder("marlu-" + ProgramName());
    static const std::string path = folder.Path().string();
    return path;
}

std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // An empty or unopened file makes this insertion fail, yet str() still returns an empty
    // string.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // ASSERT_TRUE returns from this void function only; the caller keeps running after a failure.
    ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an end iterator, hence an empty list.
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::uint64_t> FileIdentity(const fs::path& path)
{
#ifdef _WIN32
    // Access 0 asks for attributes only, and FILE_FLAG_BACKUP_SEMANTICS lets folders be opened
    // too.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    bool bRead = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!bRead) return std::nullopt;
    // High 1 and low 2 give 4294967298.
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
#endif
}
