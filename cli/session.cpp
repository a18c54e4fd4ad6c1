#include "cli/session.h"

#include <algorithm>

#include "cli/output.h"
#include "engine/settings.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "store/calculate.h"
#include "store/checkdef.h"
#include "store/var.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// text without the spaces at its end.
std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Splits off the first blank-separated word; text keeps what follows the
// blanks after it.
std::string_view NextWord(std::string_view& text)
{
    // Leading blanks go first, so an empty word comes back only when nothing but blanks was left;
    // callers use that to detect a missing argument.
    text = TrimLeft(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    std::string_view word = text.substr(0, end);
    text = TrimLeft(text.substr(end));
    return word;
}

} // namespace

void AppendEscaped(std::string& text, std::string_view field)
{
    // Spaces at either end would be lost to the eye and to a reader that
    // trims: they are written \s, those inside stay as they are.
    std::size_t nLeading = std::min(field.find_first_not_of(' '), field.size());
    std::size_t nTrailing = field.size() - nLeading - TrimSpaces(field.substr(nLeading)).size();
    for (std::size_t i = 0; i < nLeading; ++i)
        text += "\\s";
    field = field.substr(nLeading, field.size() - nLeading - nTrailing);
    for (;;) {
        std::size_t special = field.find_first_of("\\\t\n\r");
        text.append(field.substr(0, special));
        if (special == std::string_view::npos) break;
        char c = field[special];
        text += '\\';
        text += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
        field.remove_prefix(special + 1);
    }
    for (std::size_t i = 0; i < nTrailing; ++i)
        text += "\\s";
}

std::string Escape(std::string_view field)
{
    std::string text;
    AppendEscaped(text, field);
    return text;
}

std::string Unescape(std::string_view text)
{
    std::string field;
    field.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            char meant = next == 't'    ? '\t'
                         : next == 'n'  ? '\n'
                         : next == 'r'  ? '\r'
                         : next == 's'  ? ' '
                         : next == '\\' ? '\\'
                                        : 0;
            if (meant != 0) {
                field += meant;
                ++i;
                continue;
            }
        }
        field += c;
    }
    return field;
}

bool CCliSession::RunLine(std::string_view line)
{
    // This test must come before front(), which is undefined on an empty view.
    if (line.empty()) return true;
    if (line.front() == ':') return RunCommand(line.substr(1));
    return Calculate(line);
}

bool CCliSession::Calculate(std::string_view text)
{
    const CVariable* result = CalculateLine(text);
    if (result == nullptr) return false;
    // Clearing keeps the buffer's capacity, so later lines seldom allocate.
    m_strLine.clear();
    if (m_bEcho) {
        m_strLine.append(text);
        m_strLine.append(HISTORY_SEPARATOR);
    }
    AppendResultForHistory(m_strLine, *result);
    m_strLine.push_back('\n');
    Print(m_strLine);
    return true;
}

bool CCliSession::RunCommand(std::string_view line)
{
    std::string_view arguments = line;
    std::string_view command = NextWord(arguments);
    if (command == "def") return Define(arguments);
    if (command == "del") {
        // The name is all of the line after the one blank that ends the
        // command: blanks that belong to it are kept.
        std::string_view name = TrimLeft(line).substr(command.size());
        if (!name.empty()) name.remove_prefix(1);
        return Delete(name);
    }
    if (command == "delall" && TrimRight(arguments).empty()) {
        theVariables.RemoveAllUserVariables();
        return true;
    }
    if (command == "vars") return ListVariables(arguments);
    if (command == "base") return SetBase(arguments);
    if (command == "help" && TrimRight(arguments).empty()) {
        Print(LoadString(IDS_CLI_COMMAND_HELP));
        return true;
    }
    if (command == "quit" && TrimRight(arguments).empty()) {
        m_bQuit = true;
        return true;
    }
    return Fail(FormatText(LoadString(IDS_CLI_UNKNOWN_COMMAND), {TrimRight(line)}));
}

// The checks of the definition dialog, in its order, and a name no
// expression could read refused too; then the commit.  The expression is the
// rest of the line and may be empty.
bool CCliSession::Define(std::string_view arguments)
{
    // For "x  1 + 2 " the name becomes x and the expression 1 + 2, with its inner blanks kept.
    std::string_view text = arguments;
    std::string name(NextWord(text));
    std::string expression(TrimRight(text));
    if (CheckDefinition(theVariables, name, expression, true) != DefinitionField::NONE)
        return false;
    // A refusal here cannot follow a successful trial; its message was shown.
    return theVariables.DefineExpression(name, expression);
}

// The name is the rest of the line, blanks at its ends included, so that any
// name a profile brought in can be deleted too; it is written as :vars lists
// it (or as it is).
bool CCliSession::Delete(std::string_view text)
{
    std::string name = Unescape(text);
    if (name.empty()) return Fail(LoadString(IDS_CLI_USAGE_DEL));
    const CVariable* variable = theVariables.Lookup(name);
    if (variable == nullptr)
        return Fail(FormatText(LoadString(IDS_CLI_NO_VARIABLE), {Escape(name)}));
    if (variable->IsReserved()) {
        AfxMessageBox(IDS_RESERVED_UNDELETABLE, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    theVariables.Remove(name);
    return true;
}

bool CCliSession::ListVariables(std::string_view arguments)
{
    std::string_view rest = arguments;
    std::string_view form = NextWord(rest);
    int nFormat;
    if (form.empty() || form == "dec") nFormat = DF_DECIMAL;
    else if (form == "hex") nFormat = DF_HEX;
    else if (form == "bin") nFormat = DF_BINARY;
    else if (form == "expr") nFormat = DF_EXPRESSION;
    else
        return Fail(LoadString(IDS_CLI_USAGE_VARS));
    if (!TrimRight(rest).empty()) return Fail(LoadString(IDS_CLI_USAGE_VARS));

    for (const auto& [name, variable] : theVariables.GetSortedEntries()) {
        m_strLine.clear();
        AppendEscaped(m_strLine, name);
        m_strLine += '\t';
        m_strLine += std::to_string(variable->GetKind());
        m_strLine += '\t';
        AppendEscaped(m_strLine, variable->Format(nFormat));
        m_strLine += '\n';
        Print(m_strLine);
    }
    return true;
}

bool CCliSession::SetBase(std::string_view arguments)
{
    std::string_view rest = arguments;
    std::string_view which = NextWord(rest);
    std::string_view base = NextWord(rest);
    int nBase = base == "2" ? 2 : base == "10" ? 10 : base == "16" ? 16 : 0;
    if ((which != "in" && which != "out") || nBase == 0 || !TrimRight(rest).empty())
        return Fail(LoadString(IDS_CLI_USAGE_BASE));
    (which == "in" ? g_nBaseIn : g_nBaseOut) = nBase;
    return true;
}

// Returns false so that a handler can show its message and fail in one statement.
bool CCliSession::Fail(const std::string& text)
{
    MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CCliSession::Print(std::string_view text) { WriteOutput(m_pOut, text); }
