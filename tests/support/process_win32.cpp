// The process helper on Windows: CreateProcessW with the standard handles
// given explicitly (and only those inherited), TerminateProcess for a kill.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cwctype>
#include <fstream>

#include "support/files.h"
#include "support/process.h"

namespace {

// The first call measures and the second converts. As the length is passed explicitly, n counts no
// terminator.
std::wstring Wide(const std::string& text)
{
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// The program's path for CreateProcessW.  The build names its programs by
// the build machine's paths; under Wine a path from the root ("/work/...")
// lies on drive Z:, which Wine maps to the root.
std::wstring ProgramPath(const std::string& program)
{
    std::wstring path = Wide(program);
    // For example, "/work/t.exe" becomes "Z:\work\t.exe".
    if (path.starts_with(L"/")) path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// a space, a tab or a quote or is empty, with the backslashes before a quote
// doubled.
void AppendArgument(std::wstring& line, const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Backslashes are held back until the next character shows whether they need escaping.
    std::size_t nBackslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++nBackslashes;
            continue;
        }
        // A run before a quote is doubled, plus one to escape the quote itself: one backslash and
        // a quote become three backslashes and a quote. Before other characters a run is literal
        // and copied unchanged.
        if (c == L'"')
            line.append(nBackslashes * 2 + 1, L'\\');
        else
            line.append(nBackslashes, L'\\');
        nBackslashes = 0;
        line += c;
    }
    // A run at the end stands before the closing quote, so it is doubled too; otherwise the last
    // backslash would escape that quote and the argument would run on into the next.
    line.append(nBackslashes * 2, L'\\');
    line += L'"';
}

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args)
{
    // The program comes first, since the child's runtime takes argv[0] from the command line.
    std::wstring line;
    AppendArgument(line, program);
    for (const std::string& arg : args) {
        line += L' ';
        AppendArgument(line, Wide(arg));
    }
    return line;
}

bool SameName(std::wstring_view a, std::wstring_view b)
{
    // Sizes are compared first, because this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// The test's environment with env applied (names compare without case, as
// Windows compares them), sorted as CreateProcessW wants it.
std::wstring EnvironmentBlock(const CEnvironment& env)
{
    std::vector<std::wstring> entries;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings ended by an empty one, hence the step of
    // length plus one.
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        std::size_t equals = text.find(L'=', 1); // "=C:=C:\\..." names start with '='
        std::wstring_view name = text.substr(0, equals);
        bool bReplaced = std::any_of(env.begin(), env.end(), [&](const auto& entry) {
            return SameName(Wide(entry.first), name);
        });
        if (!bReplaced) entries.emplace_back(text);
    }
    FreeEnvironmentStringsW(strings);
    // Variables with an empty value were dropped above and are not added back, which removes them.
    for (const auto& [name, value] : env)
        if (!value.empty()) entries.push_back(Wide(name) + L"=" + Wide(value));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    // Each entry keeps its terminator and one more null ends the block: "A=1" and "B=2" become
    // A=1\0B=2\0\0.
    std::wstring block;
    for (const std::wstring& entry : entries)
        block += entry + L'\0';
    block += L'\0';
    return block;
}

// An inheritable copy of handle, for one child.
HANDLE Inheritable(HANDLE handle)
{
    // The caller's handle keeps its own inherit flag; only the copy is inheritable, and Spawn
    // closes it once the child has been started.
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return copy;
}

// Writing creates the file or empties an existing one; reading needs it to exist. The caller
// closes the handle.
HANDLE OpenForChild(const std::string& path, bool bWrite)
{
    if (path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileW(Wide(path).c_str(), bWrite ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       bWrite ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE NullDevice(bool bWrite)
{
    return CreateFileW(L"NUL", bWrite ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Starts program with the three standard handles (which it inherits, and
// nothing else); the process handle, or null.  The handles given stay the
// caller's.
HANDLE Spawn(const std::string& program, const std::vector<std::string>& args,
             const CEnvironment& env, HANDLE in, HANDLE out, HANDLE err)
{
    HANDLE handles[3] = {Inheritable(in), Inheritable(out), Inheritable(err)};
    HANDLE process = nullptr;
    // If a copy could not be made, nothing is started and the result is null.
    if (std::none_of(std::begin(handles), std::end(handles),
                     [](HANDLE h) { return h == INVALID_HANDLE_VALUE; })) {
        SIZE_T size = 0;
        // This call is expected to fail; it is made for the size it stores.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<unsigned char> storage(size);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        InitializeProcThreadAttributeList(attributes, 1, 0, &size);
        // The list keeps a pointer to handles rather than a copy, so the array has to live until
        // the list is deleted.
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                  sizeof handles, nullptr, nullptr);
        STARTUPINFOEXW startup{};
        // cb gives the size of the extended structure, matching EXTENDED_STARTUPINFO_PRESENT
        // below; without both, the handle list would not be used.
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = handles[0];
        startup.StartupInfo.hStdOutput = handles[1];
        startup.StartupInfo.hStdError = handles[2];
        startup.lpAttributeList = attributes;
        std::wstring path = ProgramPath(program);
        // Kept in a variable because CreateProcessW needs a writable command line.
        std::wstring line = CommandLine(path, args);
        std::wstring block = EnvironmentBlock(env);
        PROCESS_INFORMATION info{};
        // Inheritance has to be TRUE for the handle list to work; the list then narrows it to the
        // three copies.
        if (CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                               CREATE_NO_WINDOW,
                           block.data(), nullptr, &startup.StartupInfo, &info)) {
            CloseHandle(info.hThread);
            process = info.hProcess;
        }
        DeleteProcThreadAttributeList(attributes);
    }
    // The parent's copies must go whether or not the start succeeded: a leftover copy of a pipe's
    // write end would keep its reader from seeing the end.
    for (HANDLE h : handles)
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return process;
}

// Takes ownership of the process handle and closes it, so the caller must not use it again. A null
// handle gives the unknown status. A program that ends with KILLED_EXIT_CODE counts as killed, and
// nCode then stays -1.
CExitStatus WaitFor(HANDLE process)
{
    CExitStatus status;
    DWORD code = 0;
    if (process != nullptr && WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &code)) {
        status.bKilled = code == KILLED_EXIT_CODE;
        if (!status.bKilled) status.nCode = static_cast<int>(code);
    }
    if (process != nullptr) CloseHandle(process);
    return status;
}

// Only makes a name and creates no file. The process id keeps test programs running side by side
// apart, and the counter separates calls within one.
std::string TempFile(const char* what)
{
    static int s_nCount = 0;
    return ScratchFolder() + "\\" + what + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++s_nCount);
}

void WriteWhole(const std::string& path, const std::string& text)
{
    // The path is widened because a narrow one would be read in the process's code page rather
    // than as UTF-8.
    std::ofstream file(Wide(path).c_str(), std::ios::binary);
    file << text;
}

// The descriptor still owns this handle: it is released through CloseFd, not CloseHandle.
HANDLE FdHandle(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// reader has three cases: a null pointer sends stdout to a file, a pointer to an empty function
// closes the read end before the start, and a pointer to a callable one hands it the read end.
CProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const CEnvironment& env,
                   const std::function<void(int readEnd)>* reader)
{
    std::string inPath = TempFile("in"), outPath = TempFile("out"), errPath = TempFile("err");
    WriteWhole(inPath, input);
    CProcessResult result;
    HANDLE in = OpenForChild(inPath, false), err = OpenForChild(errPath, true);
    int pipeEnds[2] = {-1, -1};
    HANDLE out = INVALID_HANDLE_VALUE;
    if (reader == nullptr) {
        out = OpenForChild(outPath, true);
    } else if (MakePipe(pipeEnds)) {
        out = FdHandle(pipeEnds[1]);
        // The -1 left behind turns the later CloseFd on this end into a no-op, so it is not closed
        // twice.
        if (!*reader) CloseFd(std::exchange(pipeEnds[0], -1));
    }
    HANDLE process = Spawn(program, args, env, in, out, err);
    for (HANDLE h : {in, err})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // In the pipe case out belongs to pipeEnds[1] and is closed with it on the next line. That has
    // to happen before the reader runs, or it would wait for an end that never comes.
    if (reader == nullptr && out != INVALID_HANDLE_VALUE) CloseHandle(out);
    CloseFd(pipeEnds[1]);
    // The reader closes the read end itself. When it is not called, for instance because the
    // program did not start, the end is closed here.
    if (reader != nullptr && *reader && pipeEnds[0] >= 0 && process != nullptr)
        (*reader)(pipeEnds[0]);
    else
        CloseFd(pipeEnds[0]);
    CExitStatus status = WaitFor(process);
    // A killed program gives -1 here, as nCode is not set for it.
    result.nExitCode = status.nCode;
    if (reader == nullptr) result.strOut = ReadFileBytes(outPath);
    result.strErr = ReadFileBytes(errPath);
    for (const std::string& path : {inPath, outPath, errPath})
        DeleteFileW(Wide(path).c_str());
    return result;
}

} // namespace

CProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const CEnvironment& env)
{
    return Run(program, args, input, env, nullptr);
}

CProcessResult RunProgramIntoPipe(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input, const CEnvironment& env,
                                  const std::function<void(int readEnd)>& reader)
{
    return Run(program, args, input, env, &reader);
}

bool MakePipe(int ends[2])
{
    // Binary mode passes bytes through unchanged; ReadSome deals with line ends itself.
    if (_pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) != 0) return false;
    // Not every C runtime honours _O_NOINHERIT (Wine's does not): a child
    // that inherited the write end would never see the end of its input.
    for (int i = 0; i < 2; ++i)
        SetHandleInformation(FdHandle(ends[i]), HANDLE_FLAG_INHERIT, 0);
    return true;
}

void CloseFd(int fd)
{
    if (fd >= 0) _close(fd);
}

struct CChildProcess::CSystem {
    HANDLE process = nullptr;
};

CChildProcess::CChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const CEnvironment& env, int inFd, const std::string& errPath)
    : m_pSystem(new CSystem)
{
    int out[2];
    // Without a pipe, process stays null and m_outFd -1, so Started is false.
    if (!MakePipe(out)) return;
    HANDLE in = inFd >= 0 ? FdHandle(inFd) : NullDevice(false);
    HANDLE err = errPath.empty() ? NullDevice(true) : OpenForChild(errPath, true);
    m_pSystem->process = Spawn(program, args, env, in, FdHandle(out[1]), err);
    // Only a handle opened here is closed; one taken from inFd remains the caller's.
    if (inFd < 0 && in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    // With the parent's write end gone, reads report the end once the child and whatever inherited
    // its stdout have closed theirs.
    CloseFd(out[1]);
    m_outFd = out[0];
}

CChildProcess::~CChildProcess()
{
    // Kill reads the remaining output through m_outFd, so it has to run before the descriptor is
    // closed.
    if (m_pSystem->process != nullptr && !m_status) Kill();
    CloseFd(m_outFd);
    delete m_pSystem;
}

bool CChildProcess::Started() const
{
    return m_pSystem->process != nullptr && m_outFd >= 0;
}

CExitStatus CChildProcess::Kill()
{
    // Skipped when a status is already kept; Wait then simply returns it.
    if (m_pSystem->process != nullptr && !m_status)
        TerminateProcess(m_pSystem->process, KILLED_EXIT_CODE);
    return Wait();
}

CExitStatus CChildProcess::Wait()
{
    if (!m_status) {
        // The pipe is emptied before the wait, since a child stuck writing to a full pipe would
        // never end.
        while (ReadSome()) {
        }
        // WaitFor closes the handle, so null is left in its place and neither the destructor nor
        // Kill can touch it again.
        m_status = WaitFor(std::exchange(m_pSystem->process, nullptr));
    }
    return *m_status;
}

bool CChildProcess::ReadSome()
{
    char buffer[4096];
    int n = m_outFd >= 0 ? _read(m_outFd, buffer, sizeof buffer) : 0;
    if (n <= 0) return false;
    // A program's text output ends its lines with "\r\n" on Windows; they are
    // read as lines ending in "\n", as on Linux.
    std::size_t from = m_strOut.empty() ? 0 : m_strOut.size() - 1;
    m_strOut.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; (at = m_strOut.find("\r\n", from)) != std::string::npos; from = at)
        m_strOut.erase(at, 1);
    return true;
}

void KillThisProcess()
{
    TerminateProcess(GetCurrentProcess(), KILLED_EXIT_CODE);
    _exit(static_cast<int>(KILLED_EXIT_CODE)); // not reached
}

std::string ThisProgram()
{
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // n is the length without the terminator, or 0 on failure, which makes the result empty.
    path.resize(n);
    int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

void SetEnvVar(const char* pszName, const std::optional<std::string>& value)
{
    // An empty value removes the variable: Windows keeps no empty ones.
    _putenv_s(pszName, value ? value->c_str() : "");
}

bool RunningUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
