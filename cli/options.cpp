#include "cli/options.h"

#include <cstring>

const char* const g_pszCliUsage =
    "usage: marlu32-cli [--base-in B] [--base-out B] [--echo]\n"
    "                   [--profile FILE | --no-profile] [EXPRESSION ...]\n"
    "\n"
    "Evaluates each EXPRESSION, or each line of standard input when none is\n"
    "given, and prints its result.  B is 2, 10 or 16 (default 10).\n"
    "\n"
    "  --base-in B    base of number literals without a prefix\n"
    "  --base-out B   base in which results are printed\n"
    "  --echo         print \"EXPRESSION → RESULT\" instead of the result alone\n"
    "  --profile FILE keep the variables in FILE instead of\n"
    "                 $XDG_CONFIG_HOME/marlu32/registry.reg\n"
    "  --no-profile   neither read nor write any stored variables\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "  --             end of options (for an expression such as -x)\n"
    "\n"
    "A line that starts with \":\" is a command; \":help\" lists them.\n";

namespace {

bool ParseBase(const std::string& text, int& base)
{
    if (text == "2") base = 2;
    else if (text == "10") base = 10;
    else if (text == "16") base = 16;
    else return false;
    return true;
}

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
                    error = "option " + name + " needs a value";
                    return std::nullopt;
                }
                value = argv[++i];
            }
            if (name == "--profile") {
                if (value.empty()) {
                    error = "option --profile needs a file name";
                    return std::nullopt;
                }
                options.strProfile = value;
                continue;
            }
            int& base = name == "--base-in" ? options.nBaseIn : options.nBaseOut;
            if (!ParseBase(value, base)) {
                error = "bad base '" + value + "' for " + name + " (use 2, 10 or 16)";
                return std::nullopt;
            }
        } else if (bHasValue) {
            error = "option " + name + " takes no value";
            return std::nullopt;
        } else if (name == "--no-profile") {
            options.bNoProfile = true;
        } else if (name == "--echo") {
            options.bEcho = true;
        } else if (name == "--one-thread") {
            // Piped input is read on one thread only; the option, which chose
            // that once, is still accepted for the scripts that pass it.
        } else if (name == "--help" || name == "-h") {
            options.bHelp = true;
        } else if (name == "--version") {
            options.bVersion = true;
        } else {
            error = "unknown option " + name;
            return std::nullopt;
        }
    }
    if (options.bNoProfile && !options.strProfile.empty()) {
        error = "--profile and --no-profile exclude each other";
        return std::nullopt;
    }
    return options;
}
