// EvaluateExpression in process, per line and per byte, on the corpora that
// marlu_gen_lines writes (generated here with the same seed).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/corpus.h"
#include "engine/expr.h"
#include "platform/msgbox.h"
#include "store/var.h"

namespace {

CSilentMessageLayer s_silent;

const std::vector<std::string>& Corpus(bool bMixed)
{
    static std::vector<std::string> lines[2];
    auto& chosen = lines[bMixed ? 1 : 0];
    if (chosen.empty()) {
        corpus::s_random.seed(20261222);
        for (int i = 0; i < 20000; ++i) chosen.push_back(bMixed ? corpus::MixedLine() : corpus::ArithmeticLine());
    }
    return chosen;
}

template <double* (*Evaluate)(const char*, std::size_t)>
void BM_Evaluate(benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    const auto& lines = Corpus(state.range(0) != 0);
    std::size_t bytes = 0, i = 0;
    for (auto _ : state) {
        const std::string& line = lines[i];
        benchmark::DoNotOptimize(Evaluate(line.data(), line.size()));
        bytes += line.size();
        if (++i == lines.size()) i = 0;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(state.iterations());
    theVariables.RemoveAllUserVariables();
    SetMessageLayer(nullptr);
}

double* EvaluateLine(const char* text, std::size_t length) { return EvaluateExpression(text, length); }

// EvaluateExpression as the program calls it, and every line through the
// parser, which shows what the direct evaluator of pure arithmetic saves.
BENCHMARK(BM_Evaluate<EvaluateLine>)->Name("BM_EvaluateExpression")->Arg(0)->Arg(1)->ArgName("mixed");
BENCHMARK(BM_Evaluate<ParseAndEvaluate>)->Name("BM_ParseAndEvaluate")->Arg(0)->Arg(1)->ArgName("mixed");

} // namespace

BENCHMARK_MAIN();
