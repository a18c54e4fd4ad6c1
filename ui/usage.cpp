#include "ui/usage.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

std::string WindowUsageText()
{
    std::string text = "Usage: marlu32 [--help] [--version] [Qt options]\n"
                       "Opens the Marlu32 calculator window.  Type a line into the input box, or\n"
                       "build it with the keypad, and press Enter: the result replaces the line,\n"
                       "and the line with its result goes to the top of the history list.  The\n"
                       "language of the lines is the one of marlu32-cli.\n"
                       "\n"
                       "Options:\n"
                       "  --help         show this text\n"
                       "  --version      show the version\n"
                       "  Qt's own options, among them -platform NAME and -style STYLE.\n"
                       "\n"
                       "Keys:\n"
                       "  Enter, Ctrl+M  calculate the line in the input box\n"
                       "  F8, F6, F5     binary, decimal, hexadecimal input and output base\n"
                       "  Esc            empty the input box; the window stays open\n"
                       "  Alt+F4         close the window; the bases, its place and the variables\n"
                       "                 are kept for the next run\n"
                       "  Alt+Space      the window's menu (Minimize, Close, About)\n"
                       "  Shift+F10      the menu of the variable list or of the history list\n"
                       "\n";
#ifdef _WIN32
    text += "The window is in Japanese when the Windows display language is Japanese.\n"
            "The variables and the window's settings are kept in the registry, under\n"
            "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0.\n";
#else
    text += "The window is in Japanese when the language of the environment (the first\n"
            "of LC_ALL, LC_MESSAGES and LANG that is set) is Japanese.\n"
            "The variables and the window's settings are kept in\n"
            "$XDG_CONFIG_HOME/marlu32/registry.reg ($HOME/.config when it is unset).\n";
#endif
    text += "\nExit status: 0 when the variables were saved, 1 when they could not be\n"
            "and Cancel was chosen.\n";
    return text;
}

namespace {

#ifdef _WIN32
// Writes text to a console handle, or to another character device (NUL, or
// under Wine a Unix terminal).
bool WriteToCharacterDevice(HANDLE handle, const std::string& text)
{
    DWORD written = 0;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring wide(text.begin(), text.end()); // the text is ASCII
        return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                               nullptr) != 0;
    }
    return ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
           0;
}

// A window program has no console of its own: the text goes where its
// output was sent (a file or a pipe), else to the console of the program
// that started it, as a console program's would, else to the character
// device its output is (under Wine, the Unix terminal it was started from),
// else into a message box.
void ShowUsage(const std::string& text)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    bool bHandle = out != nullptr && out != INVALID_HANDLE_VALUE;
    DWORD type = bHandle ? ::GetFileType(out) : FILE_TYPE_UNKNOWN;
    DWORD written = 0;
    if ((type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) &&
        ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return;
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            bool bShown = WriteToCharacterDevice(console, text);
            ::CloseHandle(console);
            if (bShown) return;
        }
    }
    if (type == FILE_TYPE_CHAR && WriteToCharacterDevice(out, text)) return;
    const std::wstring wide(text.begin(), text.end());
    ::MessageBoxW(nullptr, wide.c_str(), L"Marlu32", MB_OK | MB_ICONINFORMATION);
}
#else
void ShowUsage(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
}
#endif

} // namespace

bool ShowUsageIfAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            ShowUsage(WindowUsageText());
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            ShowUsage("marlu32 " MARLU_VERSION "\n");
            return true;
        }
    }
    return false;
}
