#include "cli/options.h"

#include <cstring>

#include "platform/resload.h"
#include "res/resource.h"

namespace {

// Compares the exact text, so "010" or "0x10" is refused rather than converted. base is written
// only on a match.
bool ParseBase(const std::string& text, int& base)
{
    if (text == "2") base = 2;
    else if (text == "10") base = 10;
    else if (text == "16") base = 16;
    else return false;
    return true;
}

// The character after the dash decides: "-x" and "--echo" are options, while "-5*3", "-(2)" and a
// lone "-" are expressions. Reading arg[1] stays inside the string, because a dash is followed at
// least by the terminating zero.
bool IsOption(const char* arg)
{
    if (arg[0] != '-') return false;
    char next = arg[1];
    return next == '-' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
}

} // namespace

std::optional<CCliOptions> ParseCliOptions(int argc, const char* const* argv, std::string& error)
{
    CCliOptions options;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (bOptionsEnded || !IsOption(arg)) {
            options.expressions.emplace_back(arg);
            continue;
        }
        std::string name = arg, value;
        bool bHasValue = false;
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            bHasValue = true;
        }
        if (name == "--") {
            bOptionsEnded = true;
        } else if (name == "--base-in" || name == "--base-out" || name == "--profile") {
            if (!bHasValue) {
                if (i + 1 >= argc) {
                    error = FormatText(LoadString(IDS_CLI_OPTION_NEEDS_VALUE), {name});
                    return std::nullopt;
                }
                value = argv[++i];
            }
            if (name == "--profile") {
                if (value.empty()) {
                    error = LoadString(IDS_CLI_PROFILE_NEEDS_FILE);
                    return std::nullopt;
                }
                options.strProfile = value;
                continue;
            }
            int& base = name == "--base-in" ? options.nBaseIn : options.nBaseOut;
            if (!ParseBase(value, base)) {
                error = FormatText(LoadString(IDS_CLI_BAD_BASE), {value, name});
                return std::nullopt;
            }
        } else if (bHasValue) {
            error = FormatText(LoadString(IDS_CLI_OPTION_TAKES_NO_VALUE), {name});
            return std::nullopt;
        } else if (name == "--no-profile") {
            options.bNoProfile = true;
        } else if (name == "--echo") {
            options.bEcho = true;
        } else if (name == "--help" || name == "-h") {
            options.bHelp = true;
        } else if (name == "--version") {
            options.bVersion = true;
        } else {
            error = FormatText(LoadString(IDS_CLI_UNKNOWN_OPTION), {name});
            return std::nullopt;
        }
    }
    if (options.bNoProfile && !options.strProfile.empty()) {
        error = LoadString(IDS_CLI_PROFILE_EXCLUSIVE);
        return std::nullopt;
    }
    return options;
}
