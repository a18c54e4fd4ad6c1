// marlu32-cli: the terminal calculator.  Each argument, or each line of
// standard input, is one calculation; results go to stdout, every message the
// window would show in a box goes to stderr as "SOURCE:N: TEXT".
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/options.h"
#include "engine/expr.h"
#include "engine/settings.h"
#include "platform/msgbox.h"
#include "store/var.h"

namespace {

// Messages are printed with the place of the line that caused them.
class CCliMessageLayer final : public CMessageLayer {
public:
    int Show(const CMessage& message) override
    {
        std::fflush(stdout); // keep a terminal's output in the order it happened
        std::fprintf(stderr, "%s:%zu: %s\n", m_pszSource, m_nLine, message.strText.c_str());
        return IDOK;
    }
    void Beep(unsigned) override {}

    const char* m_pszSource = "arg";
    std::size_t m_nLine = 0;
};

// One calculation with the meaning of the Calculate command; false when the
// line failed.  An empty line is skipped.
bool Calculate(std::string_view text, bool bEcho, std::string& output)
{
    if (text.empty()) return true;
    const double* value = EvaluateExpression(text.data(), text.size());
    if (value == nullptr) return false;
    CVariable* result = theVariables.Lookup("_result");
    result->SetValue(*value);
    output.clear();
    if (bEcho) {
        output.append(text);
        output.append(" → ");
    }
    output.append(result->Format(DF_OUTPUT_BASE));
    output.push_back('\n');
    std::fwrite(output.data(), 1, output.size(), stdout);
    return true;
}

std::string_view WithoutLineEnd(const char* line, ssize_t length)
{
    auto size = static_cast<std::size_t>(length);
    if (size > 0 && line[size - 1] == '\n') --size;
    if (size > 0 && line[size - 1] == '\r') --size;
    return {line, size};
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

    g_nBaseIn = options->nBaseIn;
    g_nBaseOut = options->nBaseOut;
    CCliMessageLayer messages;
    SetMessageLayer(&messages);
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    bool bAllSucceeded = true;
    std::string output;
    if (!options->expressions.empty()) {
        messages.m_pszSource = "arg";
        for (const std::string& expression : options->expressions) {
            ++messages.m_nLine;
            bAllSucceeded &= Calculate(expression, options->bEcho, output);
        }
    } else {
        messages.m_pszSource = "stdin";
        char* line = nullptr;
        std::size_t capacity = 0;
        ssize_t length;
        while ((length = ::getline(&line, &capacity, stdin)) >= 0) {
            ++messages.m_nLine;
            bAllSucceeded &= Calculate(WithoutLineEnd(line, length), options->bEcho, output);
        }
        std::free(line);
    }
    std::fflush(stdout);
    SetMessageLayer(nullptr);
    return bAllSucceeded ? 0 : 1;
}
