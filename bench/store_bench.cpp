// Costs of the variable store at 10,000 and 100,000 variables: Load, Save and
// flush of the hive file, the analysis and the recomputation, for plain
// variables and for a chain of expressions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/hivefile.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "store/var.h"

namespace {

class CSilentLayer final : public CMessageLayer {
public:
    int Show(const CMessage&) override { return IDOK; }
    void Beep(unsigned) override {}
};
CSilentLayer s_silent;

void ClearUserVariables() { theVariables.RemoveAllUserVariables(); }

// n plain variables, or a chain v0 = start, v(i) = v(i-1) + 1.
void Fill(int n, bool bChain)
{
    ClearUserVariables();
    theVariables.Assign("start", 1.0);
    for (int i = 0; i < n; ++i) {
        std::string name = "v" + std::to_string(i);
        if (!bChain) {
            theVariables.Assign(name, i * 0.5);
            continue;
        }
        auto* variable = new CVariable(false);
        variable->SetExpression(i == 0 ? std::string("start") : "v" + std::to_string(i - 1) + " + 1");
        theVariables.SetAt(name, variable);
    }
    if (bChain) theVariables.BuildDependencies();
}

std::string TempHive()
{
    static std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/marlu-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return folder + "/registry.reg";
}

void UseFileProfile(const std::string& path)
{
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
    auto backend = std::make_unique<CFileProfileBackend>(path);
    backend->Load();
    profile.SetBackend(std::move(backend));
}

void BM_SaveAndFlush(benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    Fill(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::string path = TempHive();
    for (auto _ : state) {
        std::filesystem::remove(path);
        UseFileProfile(path);
        theVariables.Save();
        std::string reason;
        if (!AfxGetProfile().Flush(&reason)) state.SkipWithError(reason.c_str());
    }
    ClearUserVariables();
}

void BM_ReadAndLoad(benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    std::string path = TempHive();
    std::filesystem::remove(path);
    Fill(static_cast<int>(state.range(0)), state.range(1) != 0);
    UseFileProfile(path);
    theVariables.Save();
    std::string reason;
    AfxGetProfile().Flush(&reason);
    for (auto _ : state) {
        state.PauseTiming();
        ClearUserVariables();
        state.ResumeTiming();
        UseFileProfile(path); // reads and parses the file
        theVariables.Load();  // includes the analysis and the recomputation
    }
    ClearUserVariables();
}

void BM_RecomputeAll(benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    Fill(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) theVariables.RecomputeAll();
    ClearUserVariables();
}

void BM_BuildDependencies(benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    Fill(static_cast<int>(state.range(0)), true);
    for (auto _ : state) theVariables.BuildDependencies();
    ClearUserVariables();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {10000, 100000})
        for (int chain : {0, 1}) b->Args({n, chain});
    b->ArgNames({"vars", "chain"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveAndFlush)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ReadAndLoad)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_RecomputeAll)->Apply(Sizes);
BENCHMARK(BM_BuildDependencies)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
