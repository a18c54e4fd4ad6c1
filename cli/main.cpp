// marlu32-cli: the terminal calculator.  Each argument, or each line of
// standard input, is one calculation or command; results go to stdout, every
// message the window would show in a box goes to stderr as "SOURCE:N: TEXT".
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "cli/linereader.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/terminal.h"
#ifdef _WIN32
#include "cli/console_win32.h"
#endif
#include "engine/settings.h"
#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "store/persist/appprofile.h"
#include "store/var.h"

namespace {

// Set in the signal handler and read by the loops that read the input: a
// lock-free atomic, which a handler may store to.
std::atomic<int> s_nSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifndef _WIN32
extern "C" void OnTerminatingSignal(int signal)
{
    int saved = errno;
    s_nSignal.store(signal, std::memory_order_relaxed);
    CTerminalReader::WakeFromSignal(); // a terminal's wait for a key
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
    // A reader that goes away makes a write fail with EPIPE, which ends the
    // run like the end of the input (cli/output.h).
    std::signal(SIGPIPE, SIG_IGN);
}

// A standard descriptor that the caller closed is held open on /dev/null,
// so that no file opened later (the hive, a pipe) takes its number and gets
// the results or the messages.  Standard output is opened for reading only:
// each write to it fails, and the run reports that as a write error.
void HoldStandardDescriptors()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}
#endif

// Whether fd is a terminal (on Windows, a console).
bool IsTerminal(int fd)
{
#ifdef _WIN32
    return IsConsole(fd);
#else
    return isatty(fd) != 0;
#endif
}

// The first failed write to stdout, on stderr; false then.
bool ReportOutputError()
{
    if (GetOutputError() == 0) return true;
    WriteMessage(FormatText(LoadString(IDS_CLI_WRITE_ERROR), {std::strerror(GetOutputError())}) +
                 "\n");
    return false;
}

// Text that the run prints before it starts (the usage, the version).
int PrintAndExit(const std::string& text)
{
    WriteOutput(stdout, text);
    FlushOutput();
    return ReportOutputError() ? 0 : 1;
}

// Messages are printed with the place of the line that caused them, and
// the name of the variable whose expression they are about.
class CCliMessageLayer final : public CMessageLayer {
public:
    int Show(const CMessage& message) override
    {
        FlushOutput(); // keep a terminal's output in the order it happened
        // A message of several lines (one box in the window) is a line each,
        // each with the place and the variable it is about.
        std::string prefix = m_strSource + ':' + std::to_string(m_nLine) + ": ";
        if (!message.strSubject.empty()) { // the variable whose expression it is about
            AppendEscaped(prefix, message.strSubject);
            prefix += ": ";
        }
        m_strText.clear();
        std::string_view text = message.strText;
        for (;;) {
            std::size_t end = text.find('\n');
            m_strText += prefix;
            m_strText += text.substr(0, end);
            m_strText += '\n';
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        WriteMessage(m_strText);
        return IDOK;
    }
    void Beep(unsigned) override {}

    std::string m_strSource = "arg";
    std::size_t m_nLine = 0;

private:
    std::string m_strText;
};

// Piped input: read in large blocks, each line calculated as it comes.
bool RunPipedInput(CCliSession& session, CCliMessageLayer& messages)
{
    bool bAllSucceeded = true;
    CLineReader reader(STDIN_FILENO, &s_nSignal);
    std::string_view line;
    while (reader.Next(line)) {
        ++messages.m_nLine;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // a CRLF file
        bAllSucceeded &= session.RunLine(line);
        if (GetOutputError() != 0 || session.HasQuit()) break;
    }
    if (reader.DroppedUnfinishedLine()) { // not run: it may have gone on
        ++messages.m_nLine;
        MessageBoxText(LoadString(IDS_CLI_LINE_UNFINISHED), MB_OK | MB_ICONEXCLAMATION);
    }
    return bAllSucceeded;
}

// A terminal: a prompt, line editing and history.  Ctrl-C discards the line
// being typed and shows a new prompt, as a shell does; Ctrl-D (or :quit)
// ends.  SIGTERM and SIGHUP end the run as for piped input.
bool RunInteractive(CCliSession& session, CCliMessageLayer& messages)
{
    bool bAllSucceeded = true;
    CTerminalReader reader(&s_nSignal);
    std::string line;
    while (s_nSignal == 0 && !session.HasQuit()) {
        CTerminalReader::Result result = reader.Next("marlu> ", line);
        if (result == CTerminalReader::Result::Interrupted) {
            WriteOutput(stdout, "^C\n");
        } else if (result == CTerminalReader::Result::Ended) {
            if (s_nSignal == 0) WriteOutput(stdout, "\n"); // after the prompt of Ctrl-D
            break;
        } else {
            ++messages.m_nLine;
            bAllSucceeded &= session.RunLine(line);
        }
        if (!FlushOutput()) break;
    }
    return bAllSucceeded;
}

// Points the application profile at the hive of this run (the default file,
// the one given, or memory) and loads the variables from it.  Messages of
// the load are shown with the file as their place.
std::string LoadVariables(const CCliOptions& options, CCliMessageLayer& messages)
{
    messages.m_strSource = "marlu32-cli";
    messages.m_nLine = 0;
    std::string path;
    if (!options.bNoProfile) {
        path = options.strProfile.empty() ? DefaultProfilePath() : options.strProfile;
        if (!path.empty()) messages.m_strSource = path;
        if (path.empty()) {
            MessageBoxText(LoadString(IDS_CLI_NO_PROFILE_FOLDER), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    if (path.empty()) AfxGetProfile().SetBackend(nullptr); // in memory
    OpenAppProfile(path);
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
    if (!AfxGetProfile().Flush(reason)) {
        MessageBoxText(reason, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!bWritten) MessageBoxText(LoadString(IDS_CLI_NOT_ALL_STORED), MB_OK | MB_ICONEXCLAMATION);
    bool bSaved = bWritten;
    return bSaved;
}

int RunCli(int argc, char** argv)
{
#ifdef _WIN32
    // No locale: the console is read and written in Unicode, and nothing
    // else may follow the user's.
    UseBinaryStandardStreams();
    std::vector<std::string> arguments = GetUtf8Arguments();
    std::vector<char*> utf8Argv;
    for (std::string& argument : arguments)
        utf8Argv.push_back(argument.data());
    utf8Argv.push_back(nullptr);
    if (!arguments.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = utf8Argv.data();
    }
#else
    HoldStandardDescriptors();
    std::setlocale(LC_ALL, "");
#endif

    std::string error;
    auto options = ParseCliOptions(argc, argv, error);
    if (!options) {
        WriteMessage("marlu32-cli: " + error + "\n" + LoadString(IDS_CLI_USAGE));
        return 2;
    }
    if (options->bHelp)
        return PrintAndExit(LoadString(IDS_CLI_USAGE) + LoadString(IDS_CLI_HELP_DETAILS));
    if (options->bVersion) return PrintAndExit("marlu32-cli " MARLU_VERSION "\n");

#ifdef _WIN32
    CatchConsoleEvents(&s_nSignal);
#else
    CatchTerminatingSignals();
#endif
    SetEngineMessagesFollowLanguage(true); // the window's are Japanese in every language
    g_nBaseIn = options->nBaseIn;
    g_nBaseOut = options->nBaseOut;
    CCliMessageLayer messages;
    SetMessageLayer(&messages);
    bool bInteractive = options->expressions.empty() && IsTerminal(STDIN_FILENO);
    if (!IsTerminal(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    std::string strProfilePlace = LoadVariables(*options, messages);

    CCliSession session(options->bEcho);
    bool bAllSucceeded = true;
    if (!options->expressions.empty()) {
        messages.m_strSource = "arg";
        for (const std::string& expression : options->expressions) {
            if (s_nSignal != 0 || GetOutputError() != 0 || session.HasQuit()) break;
            ++messages.m_nLine;
            bAllSucceeded &= session.RunLine(expression);
        }
    } else {
        messages.m_strSource = "stdin";
        bAllSucceeded =
            bInteractive ? RunInteractive(session, messages) : RunPipedInput(session, messages);
    }
    FlushOutput();
    bool bSaved = SaveVariables(messages, strProfilePlace);
    SetMessageLayer(nullptr);
    bool bWritten = ReportOutputError();

    if (s_nSignal != 0) {
#ifdef _WIN32
        EndAfterConsoleEvent();
#else
        // Die of the signal, as a shell expects, now that everything is saved.
        std::signal(s_nSignal, SIG_DFL);
        std::raise(s_nSignal);
#endif
    }
    return bAllSucceeded && bSaved && bWritten ? 0 : 1;
}

} // namespace

// Out of memory anywhere (loading, a calculation, saving): the run stops
// with a message and saves nothing, so the file stays as it was.
int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Blocks of 128 KiB and more (the file's text, the load's lists) are
    // mapped apart and go back to the system when freed.  Left to itself,
    // glibc raises that threshold after the first such block is freed, so
    // the next ones land in the heap, where a freed one leaves a hole that
    // stays resident: with 100,000 variables the run's peak is 2.2 MiB
    // (5%) lower this way, at no cost in time.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    try {
        return RunCli(argc, argv);
    } catch (const std::bad_alloc&) {
        SetMessageLayer(nullptr); // the run's own went with it
        FlushOutput();
        WriteMessage("marlu32-cli: " + LoadString(IDS_OUT_OF_MEMORY) + "\n");
        return 1;
    }
}
