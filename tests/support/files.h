// Files and folders for tests: scratch folders that are removed with all they
// hold, whole files read and written as bytes, and the names in a folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder ($TMPDIR, else /tmp),
// named strPrefix-XXXXXX, removed with all it holds when the object goes
// (by the process that made it only, not by a forked child that exits).
class CScratchFolder {
public:
    explicit CScratchFolder(const std::string& strPrefix = "marlu-test");
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    pid_t m_owner;
};

// A scratch folder of this test program's own, made on first use and removed
// when the program ends.
const std::string& ScratchFolder();

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes bytes as the whole file, making its folders; a failure fails the test.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// What tells a file from another that replaced it under the same name (the
// inode on Linux, the file index on Windows); nothing when it cannot be read.
std::optional<std::uint64_t> FileIdentity(const std::filesystem::path& path);
