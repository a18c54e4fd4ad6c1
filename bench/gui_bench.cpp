// The window's costs, offscreen and in process: opening the window (loading
// the variables from a memory hive, building the dialog, showing it) and one
// Calculate, with 0, 10,000 and 100,000 variables in the list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/gui/dlgbuild.h"
#include "platform/msgbox.h"
#include "res/images.h"
#include "res/resource.h"
#include "store/persist/appprofile.h"
#include "store/persist/livemerge.h"
#include "store/persist/stored.h"
#include "store/var.h"
#include "ui/liveMerge.h"
#include "ui/marluDlg.h"

namespace {

void StoreVariables(int n)
{
    theVariables.RemoveAllUserVariables();
    for (int i = 0; i < n; ++i) theVariables.Assign("v" + std::to_string(i), i * 0.25);
    CProfile& profile = AfxGetProfile();
    profile.SetBackend(nullptr);
    NameAppProfile();
    theVariables.Save();
    theVariables.RemoveAllUserVariables();
}

void BM_OpenWindow(benchmark::State& state)
{
    StoreVariables(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        theVariables.Load();
        CMarluDlg dlg;
        dlg.show();
        QApplication::processEvents();
        state.PauseTiming();
        dlg.hide();
        theVariables.RemoveAllUserVariables();
        state.ResumeTiming();
    }
}

// One Calculate that assigns a variable the list already shows (the common
// case: the rows stay, their values are shown anew), or that makes a new one
// each time (the rows are made and sorted again).
void Calculate(benchmark::State& state, bool bNewName)
{
    StoreVariables(static_cast<int>(state.range(0)));
    theVariables.Load();
    CMarluDlg dlg;
    dlg.show();
    auto* input = qobject_cast<QLineEdit*>(FindControl(&dlg, IDC_INPUT));
    input->setText("x = 0");
    dlg.OnCommand(IDOK);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        ++i;
        input->setText(bNewName ? QString("x%1 = %1").arg(i) : QString("x = %1").arg(i));
        dlg.OnCommand(IDOK);
        QApplication::processEvents(); // the list's repaint
    }
    theVariables.RemoveAllUserVariables();
}

void BM_Calculate(benchmark::State& state) { Calculate(state, false); }
void BM_CalculateNewName(benchmark::State& state) { Calculate(state, true); }

// Another program's save of n plain variables v0, v1, ... (vi = i / 4, but
// the one numbered nChanged, which holds value) into the hive file at path.
void SaveOtherProgram(const std::string& path, int n, int nChanged, double value)
{
    CFileProfileBackend other(path);
    other.Load();
    std::vector<CRegistryValue> values;
    values.push_back({"00-summary", REG_DWORD, DwordBytes(static_cast<unsigned>(n))});
    for (int i = 0; i < n; ++i) {
        CStoredVariable stored;
        stored.strName = "v" + std::to_string(i);
        double d = i == nChanged ? value : i * 0.25;
        stored.data.resize(8);
        std::memcpy(stored.data.data(), &d, 8);
        VisitStored(static_cast<unsigned>(i), stored, AppendTo(values));
    }
    other.WriteValues("Software\\Sorvane\\Marlu\\2.0\\variables-deafult", std::move(values));
    std::string reason;
    other.Flush(reason);
}

// Another program's save of n variables, one of them changed, taken into
// the open window all on one thread: the file read again, the merge, the
// recomputation and the list changed in place (the window itself reads the
// file on a thread of its own: BM_LiveMergeBlocks).
void BM_MergeOtherSave(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string folder = QDir::tempPath().toStdString() + "/marlu-merge-bench-" +
                               std::to_string(QCoreApplication::applicationPid());
    const std::string path = folder + "/registry.reg";
    std::filesystem::remove_all(folder);
    theVariables.RemoveAllUserVariables();
    NameAppProfile();
    auto save = [&](int nChanged, double value) { SaveOtherProgram(path, n, nChanged, value); };
    save(-1, 0);
    auto backend = std::make_unique<CFileProfileBackend>(path);
    backend->Load();
    AfxGetProfile().SetBackend(std::move(backend));
    theVariables.Load();
    {
        CMarluDlg dlg;
        dlg.show();
        QApplication::processEvents();
        int i = 0;
        for (auto _ : state) {
            state.PauseTiming();
            save(n / 2, ++i);
            state.ResumeTiming();
            if (MergeStoredVariables(theVariables).Any())
                dlg.GetVarList().UpdateInPlace(theVariables);
            QApplication::processEvents(); // the list's repaint
        }
    }
    theVariables.RemoveAllUserVariables();
    AfxGetProfile().SetBackend(nullptr);
    std::filesystem::remove_all(folder);
}

// The same save taken in by the window as it runs: the longest time one
// turn of the event loop took from the save's end until the merge was done
// (the file is read on a thread of its own; the merge, the recomputation and
// the list's update block the loop).
void BM_LiveMergeBlocks(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string folder = QDir::tempPath().toStdString() + "/marlu-live-bench-" +
                               std::to_string(QCoreApplication::applicationPid());
    const std::string path = folder + "/registry.reg";
    std::filesystem::remove_all(folder);
    theVariables.RemoveAllUserVariables();
    NameAppProfile();
    SaveOtherProgram(path, n, -1, 0);
    auto backend = std::make_unique<CFileProfileBackend>(path);
    backend->Load();
    AfxGetProfile().SetBackend(std::move(backend));
    theVariables.Load();
    {
        CMarluDlg dlg;
        auto* merger = new CLiveMerger(dlg, QString::fromStdString(path));
        dlg.show();
        QApplication::processEvents();
        int i = 0;
        for (auto _ : state) {
            SaveOtherProgram(path, n, n / 2, ++i);
            const int nMerges = merger->GetMergeCount();
            QElapsedTimer clock;
            clock.start();
            qint64 nLast = 0;
            qint64 nLongest = 0;
            while (merger->GetMergeCount() == nMerges && clock.elapsed() < 10000) {
                QApplication::processEvents();
                const qint64 nNow = clock.nsecsElapsed();
                nLongest = std::max(nLongest, nNow - nLast);
                nLast = nNow;
            }
            if (merger->GetMergeCount() == nMerges) state.SkipWithError("no merge");
            state.SetIterationTime(static_cast<double>(nLongest) / 1e9);
        }
    }
    theVariables.RemoveAllUserVariables();
    AfxGetProfile().SetBackend(nullptr);
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_LiveMergeBlocks)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeOtherSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calculate)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateNewName)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitImageResources();
    CSilentMessageLayer messages;
    SetMessageLayer(&messages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetMessageLayer(nullptr);
    return 0;
}
