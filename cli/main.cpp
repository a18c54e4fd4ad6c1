// marlu32-cli: the terminal calculator.  Each argument, or each line of
// standard input, is one calculation or command; results go to stdout, every
// message the window would show in a box goes to stderr as "SOURCE:N: TEXT".
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include <editline/readline.h>

#include "cli/linereader.h"
#include "cli/options.h"
#include "cli/readahead.h"
#include "cli/session.h"
#include "engine/settings.h"
#include "platform/hivefile.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "store/var.h"

namespace {

// Set in the signal handler, read by both threads of piped input: a
// lock-free atomic, which a handler may store to.
std::atomic<int> s_nSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminatingSignal(int signal)
{
    int saved = errno;
    s_nSignal.store(signal, std::memory_order_relaxed);
    errno = saved;
}

// SIGINT, SIGTERM and SIGHUP end the run the normal way, so that the
// variables are saved: a blocked read returns (no SA_RESTART) and the loop
// stops before the next line.
void CatchTerminatingSignals()
{
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Messages are printed with the place of the line that caused them.
class CCliMessageLayer final : public CMessageLayer {
public:
    int Show(const CMessage& message) override
    {
        std::fflush(stdout); // keep a terminal's output in the order it happened
        // A message of several lines (one box in the window) is a line each.
        std::string_view text = message.strText;
        for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
             text.remove_prefix(end + 1))
            std::fprintf(stderr, "%s:%zu: %.*s\n", m_strSource.c_str(), m_nLine,
                         static_cast<int>(end), text.data());
        std::fprintf(stderr, "%s:%zu: %.*s\n", m_strSource.c_str(), m_nLine,
                     static_cast<int>(text.size()), text.data());
        return IDOK;
    }
    void Beep(unsigned) override {}

    std::string m_strSource = "arg";
    std::size_t m_nLine = 0;
};

// Piped input on two threads: the lines of pure arithmetic are evaluated on
// the reading thread, everything else here, in the order of the lines.
bool RunReadAhead(CCliSession& session, CCliMessageLayer& messages, CReadAhead& reader)
{
    bool bAllSucceeded = true;
    CReadAhead::CLine line;
    while (reader.Next(line)) {
        ++messages.m_nLine;
        bAllSucceeded &= session.RunLine(line.text, line.bArithmetic ? &line.value : nullptr);
    }
    return bAllSucceeded;
}

bool RunPipedInput(CCliSession& session, CCliMessageLayer& messages, bool bOneThread)
{
    if (!bOneThread) {
        if (auto reader = CReadAhead::Start(STDIN_FILENO, &s_nSignal))
            return RunReadAhead(session, messages, *reader);
    }
    bool bAllSucceeded = true;
    CLineReader reader(STDIN_FILENO, &s_nSignal);
    std::string_view line;
    while (reader.Next(line)) {
        ++messages.m_nLine;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // a CRLF file
        bAllSucceeded &= session.RunLine(line);
    }
    return bAllSucceeded;
}

// A terminal: a prompt, line editing and history; Ctrl-D ends.
bool RunInteractive(CCliSession& session, CCliMessageLayer& messages)
{
    bool bAllSucceeded = true;
    using_history();
    while (s_nSignal == 0) {
        char* line = readline("marlu> ");
        if (line == nullptr) break;
        ++messages.m_nLine;
        std::string_view text(line);
        if (!text.empty()) add_history(line);
        bAllSucceeded &= session.RunLine(text);
        std::fflush(stdout);
        std::free(line);
    }
    if (s_nSignal == 0) std::fputc('\n', stdout);
    return bAllSucceeded;
}

// Points the application profile at the hive of this run (the default file,
// the one given, or memory) and loads the variables from it.  Messages of
// the load are shown with the file as their place.
std::string LoadVariables(const CCliOptions& options, CCliMessageLayer& messages)
{
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
    messages.m_strSource = "marlu32-cli";
    messages.m_nLine = 0;
    if (options.bNoProfile) {
        profile.SetBackend(nullptr);
    } else {
        std::string path = options.strProfile.empty() ? DefaultHivePath() : options.strProfile;
        if (!path.empty()) messages.m_strSource = path;
        if (path.empty()) {
            MessageBoxText("neither XDG_CONFIG_HOME nor HOME names a folder for the variables; "
                           "they will not be saved",
                           MB_OK | MB_ICONEXCLAMATION);
            profile.SetBackend(nullptr);
        } else {
            auto backend = std::make_unique<CFileProfileBackend>(path);
            backend->Load();
            profile.SetBackend(std::move(backend));
        }
    }
    theVariables.Load();
    return messages.m_strSource;
}

// Saves the variables and makes them lasting; false, after saying why, when
// they could not be written.
bool SaveVariables(CCliMessageLayer& messages, const std::string& strPlace)
{
    messages.m_strSource = strPlace;
    messages.m_nLine = 0;
    bool bWritten = theVariables.Save();
    std::string reason; // the whole message, in the resource language
    if (!AfxGetProfile().Flush(&reason)) {
        MessageBoxText(reason, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!bWritten) MessageBoxText("some variables could not be stored", MB_OK | MB_ICONEXCLAMATION);
    bool bSaved = bWritten;
    return bSaved;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");

    std::string error;
    auto options = ParseCliOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "marlu32-cli: %s\n%s", error.c_str(), g_pszCliUsage);
        return 2;
    }
    if (options->bHelp) {
        std::fputs(g_pszCliUsage, stdout);
        return 0;
    }
    if (options->bVersion) {
        std::puts("marlu32-cli " MARLU_VERSION);
        return 0;
    }

    CatchTerminatingSignals();
    g_nBaseIn = options->nBaseIn;
    g_nBaseOut = options->nBaseOut;
    CCliMessageLayer messages;
    SetMessageLayer(&messages);
    bool bInteractive = options->expressions.empty() && isatty(STDIN_FILENO);
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    std::string strProfilePlace = LoadVariables(*options, messages);

    CCliSession session(options->bEcho);
    bool bAllSucceeded = true;
    if (!options->expressions.empty()) {
        messages.m_strSource = "arg";
        for (const std::string& expression : options->expressions) {
            if (s_nSignal != 0) break;
            ++messages.m_nLine;
            bAllSucceeded &= session.RunLine(expression);
        }
    } else {
        messages.m_strSource = "stdin";
        bAllSucceeded = bInteractive ? RunInteractive(session, messages)
                                     : RunPipedInput(session, messages, options->bOneThread);
    }
    std::fflush(stdout);
    bool bSaved = SaveVariables(messages, strProfilePlace);
    SetMessageLayer(nullptr);

    if (s_nSignal != 0) {
        // Die of the signal, as a shell expects, now that everything is saved.
        std::signal(s_nSignal, SIG_DFL);
        std::raise(s_nSignal);
    }
    return bAllSucceeded && bSaved ? 0 : 1;
}
