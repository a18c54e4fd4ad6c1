// One step of the variable store, measured on its own in a process of its
// own: the table is built first, then the step runs REPEAT times (1 when not
// given) inside MeasuredStep, and the fastest time in milliseconds is
// printed.  Under callgrind, --toggle-collect=MeasuredStep counts the
// instructions of the step alone.
//
//   marlu_store_step STEP SHAPE N FILE [REPEAT]
//
// SHAPE and N give the table (bench/shapes.h: N variables v0 ... over the
// plain variable start, and a plain variable x that none reads).  STEP:
//   save         Save and the flush into FILE, made anew (as a run that
//                started without a file ends); REPEAT is ignored
//   load         the read of FILE (written by save) with Load, the analysis
//                and the recomputation, as a run starts; REPEAT is ignored
//   analyse      BuildDependencies
//   recompute    RecomputeEverything: the full recomputation, as after a load
//   trial        TryDefineExpression of a new variable over the last one
//   define       DefineExpression of a new variable over the last one
//   line-unread  the calculation of a line that no definition reads
//   line-all     the calculation of a line that every definition reads
// Every step but save and load starts from a table that has calculated one
// line since its analysis, as a user's table has: the other steps then do the
// work that a line, a trial or a definition does in a running program.
// Exit status 1, with the reason on stderr, when the step failed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bench/shapes.h"
#include "hive/profile.h"
#include "platform/msgbox.h"
#include "store/calculate.h"
#include "store/persist/appprofile.h"
#include "store/var.h"

extern "C" __attribute__((noinline)) void MeasuredStep(const std::function<void()>& step)
{
    step();
}

namespace {

[[noreturn]] void Fail(const std::string& reason)
{
    std::fprintf(stderr, "marlu_store_step: %s\n", reason.c_str());
    std::exit(1);
}

double TimeStep(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    MeasuredStep(step);
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

void FillTable(shapes::Shape shape, int n)
{
    theVariables.Assign("start", 1.0);
    theVariables.Assign("x", 0.0);
    shapes::Add(shape, "v", n, "start");
    if (shape != shapes::Shape::Plain) shapes::Analyse();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: marlu_store_step STEP SHAPE N FILE [REPEAT]\n");
        return 2;
    }
    std::string_view step = argv[1];
    shapes::Shape shape{};
    if (!shapes::ParseShape(argv[2], shape)) Fail("no shape " + std::string(argv[2]));
    int n = std::atoi(argv[3]);
    std::string path = argv[4];
    int nRepeat = argc == 6 ? std::max(1, std::atoi(argv[5])) : 1;
    if (n < 1) Fail("N must be at least 1");
    // Save and Load tell on stderr why a file was refused; the other steps
    // show nothing.
    CSilentMessageLayer silent;
    if (step != "save" && step != "load") SetMessageLayer(&silent);

    double best = 0;
    if (step == "save") {
        std::filesystem::remove(path);
        OpenAppProfile(path);
        FillTable(shape, n);
        bool bWritten = false;
        std::string reason;
        bool bFlushed = false;
        best = TimeStep([&] {
            bWritten = theVariables.Save();
            bFlushed = AfxGetProfile().Flush(reason);
        });
        if (!bFlushed) Fail("the flush failed: " + reason);
        if (!bWritten) Fail("some variables could not be stored");
    } else if (step == "load") {
        if (!std::filesystem::exists(path)) Fail(path + " does not exist");
        best = TimeStep([&] { OpenAppProfile(path); });
        // start, x and the n variables, beside _result, pi and e
        if (theVariables.GetCount() < static_cast<std::size_t>(n) + 2)
            Fail("Load found fewer variables than were saved");
    } else {
        FillTable(shape, n);
        if (CalculateLine("x = 1") == nullptr) Fail("the first line failed");
        std::string last = shapes::Numbered("v", n - 1);
        std::function<void(int)> run;
        if (step == "analyse") {
            run = [](int) { theVariables.BuildDependencies(); };
        } else if (step == "recompute") {
            run = [](int) { theVariables.RecomputeEverything(); };
        } else if (step == "trial") {
            run = [&](int) {
                if (!theVariables.TryDefineExpression("probe", last + " * 2"))
                    Fail("the trial failed");
            };
        } else if (step == "define") {
            run = [&](int i) {
                if (!theVariables.DefineExpression("probe" + std::to_string(i), last + " * 2"))
                    Fail("the definition failed");
            };
        } else if (step == "line-unread" || step == "line-all") {
            std::string variable = step == "line-all" ? "start" : "x";
            run = [variable](int i) {
                if (CalculateLine(variable + " = " + std::to_string(2 + i % 2)) == nullptr)
                    Fail("the line failed");
            };
        } else {
            Fail("no step " + std::string(step));
        }
        for (int i = 0; i < nRepeat; ++i) {
            double ms = TimeStep([&] { run(i); });
            if (i == 0 || ms < best) best = ms;
        }
    }
    std::printf("%.4f\n", best);
    SetMessageLayer(nullptr);
    return 0;
}
