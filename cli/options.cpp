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
    "  --profile FILE keep the variables in the registry file FILE instead of\n"
    "                 the default place (see --help)\n"
    "  --no-profile   neither read nor write any stored variables\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "  --             end of options (for an expression such as -x)\n"
    "\n"
    "A line that starts with \":\" is a command; \":help\" lists them.\n";

// The rest of --help: what the manual page says about the variables' place,
// the language, the exit status and the ways to stop a run.
const char* const g_pszCliHelpDetails =
    "\n"
    "Variables:\n"
#ifdef _WIN32
    "  Kept in the registry of the user, under\n"
    "  HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult, shared\n"
    "  with the Marlu32 window.  --profile FILE keeps them in a registry file\n"
    "  (REGEDIT4) instead, one that regedit can import and export.\n"
#else
    "  Kept in $XDG_CONFIG_HOME/marlu32/registry.reg ($HOME/.config when\n"
    "  XDG_CONFIG_HOME is unset, empty or not absolute), a REGEDIT4 registry\n"
    "  file shared with the Marlu32 window; regedit on Windows can import it.\n"
#endif
    "  A save merges with what another Marlu32 program saved meanwhile; a run\n"
    "  that changes no variable leaves them as they are.\n"
    "\n"
    "Language:\n"
#ifdef _WIN32
    "  The messages are in Japanese when the Windows display language is\n"
    "  Japanese, in English otherwise.\n"
#else
    "  The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty\n"
    "  chooses the language of the messages: Japanese when it starts with \"ja\",\n"
    "  English otherwise.\n"
#endif
    "  Numbers are read and printed the same way in every locale.\n"
    "\n"
    "Exit status:\n"
    "  0  every line succeeded and the variables were saved\n"
    "  1  a line failed, the variables could not be saved, or the results could\n"
    "     not be written\n"
    "  2  the options were wrong\n"
    "\n"
#ifdef _WIN32
    "Ctrl+C, Ctrl+Break and closing the console window stop the calculator\n"
    "before the next line; it saves the variables, then ends.  A line that has\n"
    "not come whole (its line break, or the end of the input) is not calculated.\n"
    "At the prompt, Ctrl+C discards the line being typed, and Ctrl+Z then Enter\n"
    "ends the input.\n";
#else
    "SIGINT, SIGTERM and SIGHUP stop the calculator before the next line; it\n"
    "saves the variables, then ends by the same signal.  A line that has not\n"
    "come whole (its line break, or the end of the input) is not calculated.\n"
    "At the prompt of a terminal, Ctrl+C discards the line being typed and\n"
    "Ctrl+D ends the input.\n";
#endif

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
