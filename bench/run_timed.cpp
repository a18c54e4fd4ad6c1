// Runs a program several times and prints what a user of it would feel: the
// median wall time of the runs and the largest peak resident memory.
//
//   marlu_run_timed [--runs R] [--budget S] [--timeout S] [--stdin FILE]
//                   [--stdout FILE] [--stderr FILE] [--remove FILE]
//                   -- PROGRAM [ARG ...]
//
// At most R runs (default 7), fewer once the runs took S seconds together
// (default 10; always at least one).  A run that takes longer than the
// time-out (default 60 s) is killed, and no more runs follow.  Standard
// input comes from FILE (else /dev/null); standard output goes to the
// --stdout FILE, standard error to the --stderr FILE (else both to /dev/null).  --remove FILE
// deletes FILE before each run (a run that starts without its hive).
// Prints one line: "ok MEDIAN-MS PEAK-KIB RUNS", "timeout SECONDS PEAK-KIB
// RUNS" or "failed EXIT-STATUS PEAK-KIB RUNS".
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void OnAlarm(int) {}

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: marlu_run_timed [--runs R] [--budget S] [--timeout S] "
                 "[--stdin FILE] [--stdout FILE] [--stderr FILE] [--remove FILE] -- PROGRAM "
                 "[ARG ...]\n");
    std::exit(2);
}

void Redirect(const std::string& path, int fd, int flags)
{
    int opened = ::open(path.c_str(), flags, 0644);
    if (opened < 0) _exit(127);
    ::dup2(opened, fd);
    ::close(opened);
}

} // namespace

int main(int argc, char** argv)
{
    int nRuns = 7;
    double budget = 10;
    double timeout = 60;
    std::string input = "/dev/null";
    std::string output = "/dev/null";
    std::string errors = "/dev/null";
    std::string remove;
    int i = 1;
    for (; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) Usage();
        std::string value = argv[++i];
        if (option == "--runs")
            nRuns = std::max(1, std::atoi(value.c_str()));
        else if (option == "--budget")
            budget = std::atof(value.c_str());
        else if (option == "--timeout")
            timeout = std::atof(value.c_str());
        else if (option == "--stdin")
            input = value;
        else if (option == "--stdout")
            output = value;
        else if (option == "--stderr")
            errors = value;
        else if (option == "--remove")
            remove = value;
        else
            Usage();
    }
    if (i >= argc) Usage();
    char** command = argv + i;

    struct sigaction action {};
    action.sa_handler = OnAlarm; // no SA_RESTART: the wait returns at the alarm
    sigaction(SIGALRM, &action, nullptr);

    std::vector<double> times;
    long peak = 0;
    double total = 0;
    for (int run = 0; run < nRuns && (run == 0 || total < budget); ++run) {
        if (!remove.empty()) ::unlink(remove.c_str());
        auto start = std::chrono::steady_clock::now();
        pid_t pid = ::fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            Redirect(input, STDIN_FILENO, O_RDONLY);
            Redirect(output, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
            Redirect(errors, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
            ::execvp(command[0], command);
            _exit(127);
        }
        itimerval alarm{};
        alarm.it_value.tv_sec = static_cast<time_t>(timeout);
        alarm.it_value.tv_usec =
            static_cast<suseconds_t>((timeout - static_cast<double>(alarm.it_value.tv_sec)) * 1e6);
        setitimer(ITIMER_REAL, &alarm, nullptr);
        int status = 0;
        rusage usage{};
        bool bTimedOut = false;
        while (::wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR) return 1;
            bTimedOut = true;
            ::kill(pid, SIGKILL);
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        peak = std::max(peak, usage.ru_maxrss);
        if (bTimedOut) {
            std::printf("timeout %g %ld %d\n", timeout, peak, run + 1);
            return 0;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("failed %d %ld %d\n",
                        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), peak,
                        run + 1);
            return 0;
        }
        times.push_back(elapsed.count() * 1000);
        total += elapsed.count();
    }
    std::sort(times.begin(), times.end());
    std::size_t n = times.size();
    double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("ok %.3f %ld %zu\n", median, peak, n);
    return 0;
}
