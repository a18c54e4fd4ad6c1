// The store driven as the front ends drive it, for the tests of the hive
// file's merges: a hive file opened as the program opens it at its start,
// short scripts of calculations, definitions and deletions, and the save
// at its end.
#pragma once

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/fixtures.h"

// Loads the hive file at path and the variables from it, as the program
// does at its start (the user variables of an earlier start are dropped).
void OpenHiveFile(const std::string& path);

// Save with the flush, as the program saves at its end; false when either
// failed.
bool SaveAndFlush();

// Runs lines separated by ";": "x = 1" is calculated (and the definitions
// recomputed, as Calculate does), "y := x * 2" defines an expression, "-x"
// deletes x, "-*" every user variable, "x in 16 out 2" sets the bases of x.
// False when a calculation or a definition failed, or a bases line names
// no variable.
bool RunStoreScript(const std::string& script);

// A test of programs that share one hive file, m_path in a scratch folder,
// under the profile the program names.
class HiveFileTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the file and the variables, as the program does at its start.
    void Open() const { OpenHiveFile(m_path.string()); }

    CScratchFolder m_temp;
    std::filesystem::path m_path;
};
