// The parts of the process helper common to both systems: the lines read
// from a child, and the child roles of a test program.
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// These two variables carry the role and its joined arguments from StartChild to CChildDispatch in
// the new process.
constexpr const char* CHILD_ROLE_VARIABLE = "MARLU_TEST_CHILD";
constexpr const char* CHILD_ARGS_VARIABLE = "MARLU_TEST_CHILD_ARGS";
constexpr char ARG_SEPARATOR = '\x1f'; // the unit separator, in no argument

// The map is a local static, built on first use, because CChildRole objects in other source files
// may register before this file's own statics are initialised.
std::map<std::string, CChildBody>& Roles()
{
    static std::map<std::string, CChildBody> roles;
    return roles;
}

// Undoes the joining in StartChild: "a", separator, "b" gives {"a", "b"}, and a separator at the
// end gives a last empty argument. Empty text gives no arguments.
std::vector<std::string> SplitArgs(const std::string& joined)
{
    std::vector<std::string> args;
    if (joined.empty()) return args;
    std::size_t start = 0;
    for (std::size_t end; (end = joined.find(ARG_SEPARATOR, start)) != std::string::npos;
         start = end + 1)
        args.push_back(joined.substr(start, end - start));
    args.push_back(joined.substr(start));
    return args;
}

// In a child, runs its role when the test program starts, before any test.
class CChildDispatch final : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        const char* role = std::getenv(CHILD_ROLE_VARIABLE);
        // Without a role this is the parent or an ordinary run, and the tests go ahead.
        if (role == nullptr || *role == '\0') return;
        auto it = Roles().find(role);
        // Stays the exit code when the role is not registered.
        int code = 125;
        if (it == Roles().end()) {
            std::fprintf(stderr, "no child role %s in this program\n", role);
        } else {
            const char* args = std::getenv(CHILD_ARGS_VARIABLE);
            code = it->second(SplitArgs(args != nullptr ? args : ""));
        }
        // _Exit does not flush C streams, so output still buffered here would be lost to the
        // parent.
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

// The initialiser runs for its side effect of adding the listener during static initialisation;
// googletest owns the listener after Append.
const bool s_bDispatching = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CChildDispatch);
    return true;
}();

} // namespace

CChildRole::CChildRole(const char* pszName, CChildBody body)
{
    // A second registration under the same name replaces the first.
    Roles()[pszName] = body;
}

std::unique_ptr<CChildProcess> StartChild(const std::string& role,
                                          const std::vector<std::string>& args, int inFd,
                                          const std::string& errPath)
{
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i)
        joined += (i > 0 ? std::string(1, ARG_SEPARATOR) : "") + args[i];
    // The filter keeps the tests from running should the role not end it.
    return std::make_unique<CChildProcess>(
        ThisProgram(), std::vector<std::string>{"--gtest_filter=-*"},
        CEnvironment{{CHILD_ROLE_VARIABLE, role}, {CHILD_ARGS_VARIABLE, joined}}, inFd, errPath);
}

// Matches whole lines only: "ready" is not found in "not ready\n", since it must stand at the
// start of the output or after a newline. Output read earlier is searched first, so a line already
// seen returns true without reading.
bool CChildProcess::ReadUntil(const std::string& line)
{
    std::string wanted = line + "\n";
    while (!m_strOut.starts_with(wanted) && m_strOut.find("\n" + wanted) == std::string::npos)
        if (!ReadSome()) return false;
    return true;
}

// Text after the last newline is left out: "a\nb" gives just "a" until the rest of the second line
// arrives.
std::vector<std::string> CChildProcess::Lines() const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = m_strOut.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(m_strOut.substr(start, end - start));
    return lines;
}

std::string CExitStatus::Describe() const
{
    if (bKilled) return "killed";
    if (nCode >= 0) return "exit " + std::to_string(nCode);
    return "unknown";
}
