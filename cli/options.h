// Command line of the terminal calculator.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CCliOptions {
    int nBaseIn = 10;
    int nBaseOut = 10;
    bool bEcho = false;
    bool bHelp = false;
    bool bVersion = false;
    bool bNoProfile = false;  // an in-memory hive: nothing read or written
    std::string strProfile;   // hive file; empty: the default path
    std::vector<std::string> expressions; // empty: read standard input
};

// Parses argv[1..]; on a usage error returns nullopt and sets error, in the
// resource language.  An
// argument that starts with "-" and a letter or a second "-" is an option; any
// other argument (such as "-5*3") is an expression.  "--" ends the options.
std::optional<CCliOptions> ParseCliOptions(int argc, const char* const* argv, std::string& error);

// The usage, printed on a usage error, and the rest of --help are the string
// resources IDS_CLI_USAGE and IDS_CLI_HELP_DETAILS.
