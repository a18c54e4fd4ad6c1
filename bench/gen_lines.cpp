// Writes the input of a run of the terminal calculator to stdout:
//   marlu_gen_lines arith N         N lines of pure arithmetic
//   marlu_gen_lines assign N        N assignments v0 = 0 ... of plain values
//   marlu_gen_lines defs SHAPE N    "start = 1", then N :def lines of the
//                                   shape (bench/shapes.h) over start
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/corpus.h"
#include "bench/shapes.h"

int main(int argc, char** argv)
{
    std::string kind = argc > 1 ? argv[1] : "";
    bool bDefs = kind == "defs";
    shapes::Shape shape{};
    if (argc != (bDefs ? 4 : 3) || (bDefs && !shapes::ParseShape(argv[2], shape)) ||
        (!bDefs && kind != "arith" && kind != "assign")) {
        std::fprintf(stderr, "usage: marlu_gen_lines arith|assign N | defs SHAPE N\n");
        return 2;
    }
    int n = std::atoi(argv[argc - 1]);
    if (bDefs) {
        std::puts("start = 1");
        std::vector<std::string> texts = shapes::Texts(shape, "v", n, "start");
        for (int i = 0; i < n; ++i)
            std::printf(":def v%d %s\n", i, texts[static_cast<std::size_t>(i)].c_str());
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        if (kind == "assign")
            std::printf("v%d = %d.5\n", i, i);
        else
            std::puts(corpus::ArithmeticLine().c_str());
    }
    return 0;
}
