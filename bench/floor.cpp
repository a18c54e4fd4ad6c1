// The floor of the terminal calculator's throughput: reads standard input
// the way marlu32-cli does, converts the first number of each line with the
// lexer's own reader and prints it with the same formatter.  Nothing is
// parsed or evaluated, so no calculator can be faster than this.
//
//   marlu_floor            the formatter of the program (std::to_chars)
//   marlu_floor --printf   printf("%.15g") instead, the classic C loop
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/linereader.h"
#include "engine/numlit.h"
#include "store/var.h"

int main(int argc, char** argv)
{
    bool bPrintf = argc > 1 && std::strcmp(argv[1], "--printf") == 0;
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::atomic<int> stop{0};
    CLineReader reader(STDIN_FILENO, &stop);
    CVariable value(false);
    std::string output;
    std::string_view line;
    while (reader.Next(line)) {
        double number = 0.0;
        std::size_t start = 0;
        while (start < line.size() && !(line[start] >= '0' && line[start] <= '9')) ++start;
        ReadDecimalLiteralQuick(line.data() + start, line.data() + line.size(), number);
        if (bPrintf) {
            std::printf("%.15g\n", number);
            continue;
        }
        value.StoreValue(number);
        output.clear();
        value.AppendFormat(output, DF_DECIMAL);
        output += '\n';
        std::fwrite(output.data(), 1, output.size(), stdout);
    }
    std::fflush(stdout);
    return 0;
}
