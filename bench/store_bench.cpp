// What one calculated line costs beside the defined expressions, in
// process, through the Calculate command of both front ends (CalculateLine).
// The line is "x = 1" or "x = 2", in turn.  Rows:
//   BM_Line/defs:0                 no definitions at all
//   BM_Line/unread/defs:10000      10,000 definitions, none of which reads x
//   BM_Line/readers:K/defs:10000   10,000 definitions, K of which read x
//   BM_Line/readers:K/alone        only those K definitions
// The definitions that do not read x are a random graph over y; those that
// read it a chain from x, so that all but the first read it through others.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/shapes.h"
#include "platform/msgbox.h"
#include "store/calculate.h"
#include "store/var.h"

namespace {

constexpr int DEFINITIONS = 10000;

CSilentMessageLayer s_silent;

void Fill(int nOthers, int nReaders)
{
    SetMessageLayer(&s_silent);
    theVariables.RemoveAllUserVariables();
    theVariables.Assign("x", 0.0);
    theVariables.Assign("y", 1.0);
    shapes::Add(shapes::Shape::Graph, "g", nOthers, "y");
    shapes::Add(shapes::Shape::Chain, "r", nReaders, "x");
    shapes::Analyse();
}

void BM_Line(benchmark::State& state, int nOthers, int nReaders)
{
    Fill(nOthers, nReaders);
    const std::string lines[2] = {"x = 1", "x = 2"};
    int i = 0;
    for (auto _ : state) {
        if (CalculateLine(lines[i]) == nullptr) state.SkipWithError("the line failed");
        i ^= 1;
    }
    theVariables.RemoveAllUserVariables();
}

void Register(const std::string& name, int nOthers, int nReaders)
{
    benchmark::RegisterBenchmark(name.c_str(), BM_Line, nOthers, nReaders)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    Register("BM_Line/defs:0", 0, 0);
    Register("BM_Line/unread/defs:10000", DEFINITIONS, 0);
    for (int k : {10, 100, 1000}) {
        std::string readers = "BM_Line/readers:" + std::to_string(k);
        Register(readers + "/defs:10000", DEFINITIONS - k, k);
        Register(readers + "/alone", 0, k);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
