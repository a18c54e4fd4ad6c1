// The saving process of the crash and concurrency tests: the program's own way
// of saving (the store's Save, then a flush of the hive file), over and over,
// until the test kills it or the rounds are done.
//
//   marlu_hive_saver generations FILE
//       Loads FILE and saves generation after generation of the variables
//       that FillGeneration describes, starting one past the generation the
//       file holds (0 when it holds none).  Writes "ready" once loaded and
//       the number of each generation once its flush succeeded, a line each,
//       then goes on until it is killed.
//   marlu_hive_saver rounds FILE ID ROUNDS
//       Waits for the end of its standard input, then for each round r from 0
//       to ROUNDS - 1 loads FILE again (the file and the variables, as a
//       fresh start would), sets its own variables p<ID>_0 to p<ID>_4 to
//       RoundValue(r, j), saves and flushes.  The values of the other savers
//       only grow, so each one it loads must be there and at least the one
//       it loaded before.  Exits 0 when every flush succeeded and no value
//       went back.
//
// With MARLU_SAVER_KILL_AT=k in the environment, the saver writes
// "kill <step number>" and kills itself (SIGKILL; TerminateProcess on
// Windows) right before the
// system call number k (from 0) of its flush, as the hive's fault hook sees
// the calls.  It then makes one flush only and writes "done" when that
// flush had fewer calls.
//
// Exit status: 0 done, 1 a flush failed (its reason on stderr), 2 usage, 3 a
// value of another saver went back or is gone (which, on stderr).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "saver_tables.h"
#include "store/var.h"
#include "support/process.h"

namespace {

long s_nKillAt = -1; // the call to stop before; -1 for none
long s_nCalls = 0;

// Writes one line to stdout at once, so that a kill right after it does
// not lose it.
void Say(const std::string& line)
{
    std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

int KillBeforeCall(HiveStep step)
{
    if (s_nCalls++ == s_nKillAt) {
        Say("kill " + std::to_string(static_cast<int>(step)));
        KillThisProcess();
    }
    return 0;
}

// Points the application profile at a file backend over path and loads the
// file and the variables.
CFileProfileBackend& Open(const std::string& path)
{
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
    auto backend = std::make_unique<CFileProfileBackend>(path);
    CFileProfileBackend& file = *backend;
    backend->Load();
    profile.SetBackend(std::move(backend));
    theVariables.Load();
    return file;
}

bool SaveAndFlush()
{
    theVariables.Save();
    std::string reason;
    if (AfxGetProfile().Flush(reason)) return true;
    std::fprintf(stderr, "%s\n", reason.c_str());
    return false;
}

int RunGenerations(const std::string& path)
{
    Open(path);
    const CVariable* first = theVariables.Lookup("g00");
    double held = first != nullptr ? first->GetValue() : -1.0;
    long g = held >= 0.0 && held < 1e9 ? static_cast<long>(held) + 1 : 0;
    Say("ready");
    if (s_nKillAt >= 0) SetHiveFaultHook(KillBeforeCall);
    for (;; ++g) {
        FillGeneration(g);
        if (!SaveAndFlush()) return 1;
        Say(std::to_string(g));
        if (s_nKillAt >= 0) {
            Say("done");
            return 0;
        }
    }
}

int RunRounds(const std::string& path, const std::string& id, long nRounds)
{
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    CFileProfileBackend& file = Open(path);
    const std::string own = "p" + id + "_";
    std::map<std::string, double> seen; // the other savers' values last loaded
    for (long r = 0; r < nRounds; ++r) {
        if (r > 0) {
            file.Load();
            theVariables.RemoveAllUserVariables();
            theVariables.Load();
        }
        for (const auto& [name, variable] : theVariables.GetSortedEntries()) {
            if (variable->IsReserved() || name.starts_with(own)) continue;
            auto [it, bNew] = seen.emplace(name, variable->GetValue());
            if (!bNew && variable->GetValue() < it->second) {
                std::fprintf(stderr, "round %ld: %s went back from %g to %g\n", r, name.c_str(),
                             it->second, variable->GetValue());
                return 3;
            }
            it->second = variable->GetValue();
        }
        for (const auto& [name, value] : seen)
            if (theVariables.Lookup(name) == nullptr) {
                std::fprintf(stderr, "round %ld: %s is gone\n", r, name.c_str());
                return 3;
            }
        for (int j = 0; j < ROUND_VARIABLES; ++j)
            theVariables.Assign("p" + id + "_" + std::to_string(j), RoundValue(r, j));
        if (!SaveAndFlush()) return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    SetResourceLanguage(ResLanguage::English);
    if (const char* killAt = std::getenv("MARLU_SAVER_KILL_AT")) s_nKillAt = std::atol(killAt);
    if (argc == 3 && std::strcmp(argv[1], "generations") == 0) return RunGenerations(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "rounds") == 0)
        return RunRounds(argv[2], argv[3], std::atol(argv[4]));
    std::fprintf(stderr, "usage: marlu_hive_saver generations FILE | rounds FILE ID ROUNDS\n");
    return 2;
}
