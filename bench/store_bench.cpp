// Costs of the variable store.  At 10,000 and 100,000 variables: Save with
// the flush of the hive file, the read of the file with Load, each step of
// them on its own (the profile's reads of Load too), the analysis and the
// recomputation, for plain variables and for a chain of expressions.  At
// 1,000, 10,000 and 100,000 expression variables in three shapes (a chain, a
// wide fan-in and a random graph): BuildDependencies, RecomputeAll and
// TryDefineExpression, in rows named BM_<operation>/<shape>/vars:<count>.
//
// After the table of runs comes a summary, on the error stream so that the
// csv or json a script asks for stays clean: the Save and Load figures
// against the one-second goal, and for every benchmark run at two sizes ten
// times apart the ratio of the two times, which is at most 12 when the cost
// grows linearly.  It takes the best run of each benchmark, so that
// --benchmark_repetitions=5 steadies it on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/hivefile.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "store/appprofile.h"
#include "store/var.h"

namespace {

CSilentMessageLayer s_silent;

void ClearUserVariables()
{
    theVariables.RemoveAllUserVariables();
}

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
        variable->SetExpression(i == 0 ? std::string("start")
                                       : "v" + std::to_string(i - 1) + " + 1");
        theVariables.SetAt(name, variable);
    }
    if (bChain) theVariables.BuildDependencies();
}

void Fill(const benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    Fill(static_cast<int>(state.range(0)), state.range(1) != 0);
}

// The folder of the benchmarks' files, made at the first use; main removes it.
std::string& BenchFolder()
{
    static std::string s_folder;
    return s_folder;
}

std::string TempHive()
{
    std::string& folder = BenchFolder();
    if (folder.empty()) {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/marlu-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
    }
    return folder + "/registry.reg";
}

// Installs a file backend over path, loaded; the one it replaces is freed.
CFileProfileBackend& UseFileProfile(const std::string& path)
{
    CProfile& profile = AfxGetProfile();
    NameAppProfile();
    auto backend = std::make_unique<CFileProfileBackend>(path);
    CFileProfileBackend& installed = *backend;
    backend->Load();
    profile.SetBackend(std::move(backend));
    return installed;
}

void FlushOrFail(benchmark::State& state)
{
    std::string reason;
    if (!AfxGetProfile().Flush(reason)) state.SkipWithError(reason.c_str());
}

// The table saved to a file that holds nothing else.
void WriteSavedFile(const std::string& path)
{
    std::filesystem::remove(path);
    UseFileProfile(path);
    theVariables.Save();
    std::string reason;
    if (!AfxGetProfile().Flush(reason)) std::abort();
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Frees the profile an iteration before left, which the program never does
// before a Load or a Save.
void FreeProfile()
{
    AfxGetProfile().SetBackend(nullptr);
}

// What the program does at its end when it started without a file: Save
// into a fresh profile and flush it (creating the file).
void BM_SaveAndFlush(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        FreeProfile();
        state.ResumeTiming();
        UseFileProfile(path);
        theVariables.Save();
        FlushOrFail(state);
    }
    ClearUserVariables();
}

// What it does at its start: read and parse the file, then Load.
void BM_ReadAndLoad(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    for (auto _ : state) {
        state.PauseTiming();
        ClearUserVariables();
        FreeProfile();
        state.ResumeTiming();
        UseFileProfile(path); // reads and parses the file
        theVariables.Load();  // includes the analysis and the recomputation
    }
    ClearUserVariables();
}

// Its end after a start that read the file: every value is there already.
void BM_ResaveAndFlush(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    for (auto _ : state) {
        state.PauseTiming();
        UseFileProfile(path);
        state.ResumeTiming();
        theVariables.Save();
        FlushOrFail(state);
    }
    ClearUserVariables();
}

// Save and flush when another process changed the file since it was read:
// the flush reads and parses it again and does the writes on top.
void BM_SaveAndFlushOverAChangedFile(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    for (auto _ : state) {
        state.PauseTiming();
        UseFileProfile(path);
        std::ofstream(path, std::ios::app) << "; changed by another process\r\n";
        state.ResumeTiming();
        theVariables.Save();
        FlushOrFail(state);
    }
    ClearUserVariables();
}

// The steps on their own.
void BM_Save(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        UseFileProfile(path);
        state.ResumeTiming();
        theVariables.Save();
    }
    ClearUserVariables();
}

void BM_Flush(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        UseFileProfile(path);
        theVariables.Save();
        state.ResumeTiming();
        FlushOrFail(state);
    }
    ClearUserVariables();
}

void BM_ParseText(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    std::string bytes = ReadBytes(path);
    std::string reason;
    for (auto _ : state) {
        CRegistryHive hive;
        if (!hive.ParseText(bytes, reason)) state.SkipWithError("the file does not parse");
        state.PauseTiming(); // not the freeing of the hive
        hive = CRegistryHive();
        state.ResumeTiming();
    }
    ClearUserVariables();
}

// A file that sets n values of one key and then deletes nine in ten of
// them with "name"=- lines, as a merge of an older export does.
void BM_ParseTextDeletions(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\"
                       "variables-deafult]\r\n";
    for (int i = 0; i < n; ++i)
        text += "\"var-" + std::to_string(i) + "\"=dword:00000001\r\n";
    for (int i = 0; i < n; ++i)
        if (i % 10 != 0) text += "\"var-" + std::to_string(i) + "\"=-\r\n";
    std::string reason;
    for (auto _ : state) {
        CRegistryHive hive;
        if (!hive.ParseText(text, reason)) state.SkipWithError("the file does not parse");
        state.PauseTiming();
        hive = CRegistryHive();
        state.ResumeTiming();
    }
}

void BM_ToText(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    CRegistryHive hive;
    std::string reason;
    hive.ParseText(ReadBytes(path), reason);
    for (auto _ : state) {
        std::string text = hive.ToText();
        benchmark::DoNotOptimize(text);
    }
    ClearUserVariables();
}

void BM_Load(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    UseFileProfile(path);
    for (auto _ : state) {
        state.PauseTiming();
        ClearUserVariables();
        state.ResumeTiming();
        theVariables.Load();
    }
    ClearUserVariables();
}

// The profile reads of Load alone, in its order, without the table.
void BM_ProfileReads(benchmark::State& state)
{
    Fill(state);
    std::string path = TempHive();
    WriteSavedFile(path);
    UseFileProfile(path);
    const CProfile& profile = AfxGetProfile();
    const std::string section = "variables-deafult";
    for (auto _ : state) {
        unsigned nCount = profile.GetProfileInt(section, "00-summary", 0);
        std::size_t nFound = profile.GetProfileEntryNames(section).size();
        for (unsigned i = 0; i < nCount; ++i) {
            std::string n = std::to_string(i);
            nFound += profile.GetProfileString(section, "name-var-" + n).size();
            nFound += profile.GetProfileInt(section, "type-var-" + n, 0);
            nFound += profile.GetProfileInt(section, "base-in-" + n, 10);
            nFound += profile.GetProfileInt(section, "base-out-" + n, 10);
            std::vector<unsigned char> data;
            nFound += profile.GetProfileBinary(section, "var-" + n, data);
        }
        benchmark::DoNotOptimize(nFound);
    }
    ClearUserVariables();
}

// The variable list's order after a name came and went, as Save and a
// refilled list ask for it.
void BM_SortedEntries(benchmark::State& state)
{
    Fill(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        state.PauseTiming();
        theVariables.Assign("one_more", 1.0);
        theVariables.Remove("one_more");
        state.ResumeTiming();
        benchmark::DoNotOptimize(theVariables.GetSortedEntries());
    }
    ClearUserVariables();
}

void BM_RecomputeAll(benchmark::State& state)
{
    Fill(state);
    for (auto _ : state)
        theVariables.RecomputeAll();
    ClearUserVariables();
}

void BM_BuildDependencies(benchmark::State& state)
{
    SetMessageLayer(&s_silent);
    Fill(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        theVariables.BuildDependencies();
    ClearUserVariables();
}

constexpr int SMALL = 10000;
constexpr int LARGE = 100000;

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {SMALL, LARGE})
        for (int chain : {0, 1})
            b->Args({n, chain});
    b->ArgNames({"vars", "chain"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveAndFlush)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ReadAndLoad)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ResaveAndFlush)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_SaveAndFlushOverAChangedFile)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Save)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Flush)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ParseText)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ParseTextDeletions)
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->ArgName("vars")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ToText)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Load)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ProfileReads)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_SortedEntries)->Arg(SMALL)->Arg(LARGE)->ArgName("vars")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecomputeAll)->Apply(Sizes);
BENCHMARK(BM_BuildDependencies)
    ->Args({SMALL, 1})
    ->Args({LARGE, 1})
    ->ArgNames({"vars", "chain"})
    ->Unit(benchmark::kMillisecond);

// The shapes of the graphs of expression variables.  Each has n expression
// variables v0 ... v(n-1) over the plain variable start:
//   - chain: v0 = start, v(i) = v(i-1) + 1;
//   - fan-in: v(i) = start + i for i < n-1, and v(n-1) the sum of all of
//     them on one line (one level: the line of 100,000 names is about 700 KB,
//     which the engine reads like any other);
//   - random graph: v0 = start, and v(i) adds 1 to 3 different variables of
//     lower number, drawn with a fixed seed, and 1.
enum class Shape { Chain, FanIn, Graph };

struct CShapeName {
    Shape shape;
    const char* pszName;
};
constexpr CShapeName SHAPES[] = {
    {Shape::Chain, "chain"},
    {Shape::FanIn, "fanin"},
    {Shape::Graph, "graph"},
};

std::string Numbered(int i)
{
    return "v" + std::to_string(i);
}

// The expression texts of a shape, v0 first.  The same for every run: the
// numbers come from the generator's own sequence, not from a distribution
// of the library.
std::vector<std::string> ShapeTexts(Shape shape, int n)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(n));
    std::mt19937 random(20240611);
    for (int i = 0; i < n; ++i) {
        if (shape == Shape::FanIn) {
            if (i < n - 1) {
                texts.push_back("start + " + std::to_string(i));
                continue;
            }
            std::string sum = "0";
            for (int j = 0; j < n - 1; ++j)
                sum += "+" + Numbered(j);
            texts.push_back(std::move(sum));
            continue;
        }
        if (i == 0) {
            texts.push_back("start");
            continue;
        }
        if (shape == Shape::Chain) {
            texts.push_back(Numbered(i - 1) + " + 1");
            continue;
        }
        std::size_t nInputs = std::min<std::size_t>(1 + random() % 3, static_cast<std::size_t>(i));
        std::vector<int> inputs;
        while (inputs.size() < nInputs) {
            int j = static_cast<int>(random() % static_cast<unsigned>(i));
            if (std::find(inputs.begin(), inputs.end(), j) == inputs.end()) inputs.push_back(j);
        }
        std::string text;
        for (int j : inputs)
            text += Numbered(j) + " + ";
        texts.push_back(text + "1");
    }
    return texts;
}

// The table holding start and the shape, analysed.
void FillShape(Shape shape, int n)
{
    SetMessageLayer(&s_silent);
    ClearUserVariables();
    theVariables.Assign("start", 1.0);
    std::vector<std::string> texts = ShapeTexts(shape, n);
    for (int i = 0; i < n; ++i) {
        auto* variable = new CVariable(false);
        variable->SetExpression(texts[static_cast<std::size_t>(i)]);
        theVariables.SetAt(Numbered(i), variable);
    }
    theVariables.BuildDependencies();
}

void BM_ShapeBuildDependencies(benchmark::State& state, Shape shape)
{
    FillShape(shape, static_cast<int>(state.range(0)));
    for (auto _ : state)
        theVariables.BuildDependencies();
    ClearUserVariables();
}

void BM_ShapeRecomputeAll(benchmark::State& state, Shape shape)
{
    FillShape(shape, static_cast<int>(state.range(0)));
    for (auto _ : state)
        theVariables.RecomputeAll();
    ClearUserVariables();
}

// The trial of the definition dialog: a new variable over the last one.
void BM_ShapeTryDefineExpression(benchmark::State& state, Shape shape)
{
    int n = static_cast<int>(state.range(0));
    FillShape(shape, n);
    std::string text = Numbered(n - 1) + " * 2";
    for (auto _ : state)
        if (!theVariables.TryDefineExpression("probe", text))
            state.SkipWithError("the trial failed");
    ClearUserVariables();
}

void RegisterShapes()
{
    struct {
        const char* pszOperation;
        void (*run)(benchmark::State&, Shape);
    } const operations[] = {
        {"BM_BuildDependencies", BM_ShapeBuildDependencies},
        {"BM_RecomputeAll", BM_ShapeRecomputeAll},
        {"BM_TryDefineExpression", BM_ShapeTryDefineExpression},
    };
    for (const auto& operation : operations)
        for (const CShapeName& shape : SHAPES) {
            std::string name = std::string(operation.pszOperation) + "/" + shape.pszName;
            benchmark::RegisterBenchmark(name.c_str(), operation.run, shape.shape)
                ->Arg(1000)
                ->Arg(SMALL)
                ->Arg(LARGE)
                ->ArgName("vars")
                ->Unit(benchmark::kMillisecond);
        }
}

// The library's own report (its table, or the format asked for), then the
// summary of the best time of each run on the error stream, beside the
// library's notes on the machine.
class CSummaryReporter final : public benchmark::BenchmarkReporter {
public:
    explicit CSummaryReporter(benchmark::BenchmarkReporter& display) : m_display(display) {}

    bool ReportContext(const Context& context) override { return m_display.ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_display.ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_report_aggregates_only only the aggregates
            // come, of which the median stands in for the best run.
            bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !bMedian) || run.error_occurred) continue;
            // "BM_Load" with "vars:10000/chain:1", or "BM_RecomputeAll/graph"
            // with "vars:1000": the row's family without BM_, and its size.
            const std::string& args = run.run_name.args;
            std::string family = run.run_name.function_name.substr(3);
            int nVars = 0;
            int nChain = 0;
            if (std::sscanf(args.c_str(), "vars:%d/chain:%d", &nVars, &nChain) == 2)
                family += nChain != 0 ? " chain" : " plain";
            else if (std::sscanf(args.c_str(), "vars:%d", &nVars) != 1 ||
                     args != "vars:" + std::to_string(nVars))
                continue;
            double ms = run.GetAdjustedRealTime() * Milliseconds(run.time_unit);
            auto key = std::make_pair(family, nVars);
            auto it = m_best.find(key);
            if (it == m_best.end() || ms < it->second) m_best[key] = ms;
        }
    }

    void Finalize() override
    {
        m_display.Finalize();
        std::fprintf(stderr, "\nGoal: Save with the flush, and the read with Load, of 100,000 "
                             "variables in 1 s or less each\n");
        for (const char* name : {"SaveAndFlush plain", "ReadAndLoad plain"})
            for (int nVars : {SMALL, LARGE}) {
                auto it = m_best.find(std::make_pair(std::string(name), nVars));
                if (it == m_best.end()) continue;
                std::fprintf(stderr, "  %-20s %6d variables %9.1f ms%s\n", name, nVars, it->second,
                             nVars == LARGE && it->second > 1000 ? "  OVER THE GOAL" : "");
            }
        std::fprintf(stderr, "\nGrowth with ten times the variables (linear: at most 12 times):\n");
        for (const auto& [key, ms] : m_best) {
            const auto& [family, nVars] = key;
            auto larger = m_best.find(std::make_pair(family, nVars * 10));
            if (larger == m_best.end() || ms <= 0) continue;
            double ratio = larger->second / ms;
            std::fprintf(stderr, "  %-36s %6d %9.2f ms %6d %9.2f ms  x%5.1f%s\n", family.c_str(),
                         nVars, ms, nVars * 10, larger->second, ratio,
                         ratio > 12 ? "  NOT LINEAR" : "");
        }
    }

private:
    static double Milliseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1;
        case benchmark::kSecond: return 1e3;
        }
        return 1;
    }

    benchmark::BenchmarkReporter& m_display;
    // (family, vars) -> best real time in ms; the families in name order,
    // each by its sizes
    std::map<std::pair<std::string, int>, double> m_best;
};

} // namespace

int main(int argc, char** argv)
{
    RegisterShapes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CSummaryReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!BenchFolder().empty()) std::filesystem::remove_all(BenchFolder());
    return 0;
}
