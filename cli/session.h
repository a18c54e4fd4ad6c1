// One run of the terminal calculator: calculations and ":" commands on the
// one variable table.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class CCliSession {
public:
    explicit CCliSession(bool bEcho, std::FILE* out = stdout) : m_bEcho(bEcho), m_pOut(out) {}

    // A calculation with the meaning of the Calculate command, or a command
    // when the line starts with ":".  An empty line is skipped.  Returns false
    // when the line failed; its messages have been shown.
    bool RunLine(std::string_view line);
    // Whether a line was :quit: the run reads no further line.
    bool HasQuit() const { return m_bQuit; }

private:
    bool Calculate(std::string_view text);
    bool RunCommand(std::string_view line);
    bool Define(std::string_view arguments);
    bool Delete(std::string_view arguments);
    bool ListVariables(std::string_view arguments);
    bool SetBase(std::string_view arguments);
    bool Fail(const std::string& text);
    void Print(std::string_view text);

    bool m_bEcho;
    bool m_bQuit = false;
    std::FILE* m_pOut;
    std::string m_strLine; // output buffer, reused
};

// The escapes of a field of the :vars list (a name, a value, an expression
// text) and of a name in a message: a backslash, TAB, line feed and carriage
// return are written as \\, \t, \n and \r, and a space at the start or the
// end as \s, so that every line holds one variable, its fields are split at
// TABs and no blank of a name goes unseen.  Unescape reads them back; a
// backslash before any other character stands for itself.
void AppendEscaped(std::string& text, std::string_view field);
std::string Escape(std::string_view field);
std::string Unescape(std::string_view text);
