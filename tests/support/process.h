// Runs a program as a user would from a shell: given arguments, standard
// input and extra environment; returns what it printed and its exit status.
#pragma once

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
