// Writes the benchmark corpora to stdout:
//   gen_lines arith N | gen_lines mixed N
#include <cstdio>
#include <cstdlib>

#include "bench/corpus.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_lines arith|mixed N\n");
        return 2;
    }
    std::string kind = argv[1];
    long n = std::strtol(argv[2], nullptr, 10);
    for (long i = 0; i < n; ++i) {
        std::string line = kind == "mixed" ? corpus::MixedLine() : corpus::ArithmeticLine();
        std::puts(line.c_str());
    }
    return 0;
}
