// Runs a program as a user would from a shell: given arguments, standard
// input and extra environment; returns what it printed and its exit status.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct CProcessResult {
    std::string strOut;
    std::string strErr;
    int nExitCode = -1; // -1 when it did not exit normally
};

CProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = {},
                          const std::vector<std::pair<std::string, std::string>>& env = {});

// The same with the program's stdout the write end of a pipe: reader gets
// the read end while the program runs and must close it, when it likes
// (strOut stays empty).  Without a reader the read end is closed before the program
// starts, as for a reader that has already gone.
CProcessResult RunProgramIntoPipe(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input,
                                  const std::vector<std::pair<std::string, std::string>>& env,
                                  const std::function<void(int readEnd)>& reader = {});
