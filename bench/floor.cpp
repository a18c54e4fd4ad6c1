// The floor of the terminal calculator's throughput: reads standard input
// the way marlu32-cli does, converts the first number of each line with the
// lexer's own reader and prints it with the same formatter.  Nothing is
// parsed or evaluated, so no calculator can be faster than this.
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/linereader.h"
#include "engine/numlit.h"
#include "store/var.h"

int main()
{
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    volatile std::sig_atomic_t stop = 0;
    CLineReader reader(STDIN_FILENO, &stop);
    CVariable value(false);
    std::string output;
    std::string_view line;
    while (reader.Next(line)) {
        double number = 0.0;
        std::size_t start = 0;
        while (start < line.size() && !(line[start] >= '0' && line[start] <= '9')) ++start;
        ReadDecimalLiteral(line.data() + start, line.data() + line.size(), number);
        value.m_dValue = number;
        output = value.Format(DF_DECIMAL);
        output += '\n';
        std::fwrite(output.data(), 1, output.size(), stdout);
    }
    std::fflush(stdout);
    return 0;
}
