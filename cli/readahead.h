// Piped input read ahead on a thread of its own.  That thread splits the
// input into lines as CLineReader does and evaluates each line of pure
// arithmetic there (EvaluateDecimalArithmetic), so that reading and most of
// the evaluating overlap the main thread's work: the calculations, the
// variables, the formatting and the output.  The main thread takes the lines
// in their order, in batches of at most a block of input; before it waits
// for the reading thread it flushes stdout, so a program that talks to the
// calculator over pipes gets each answer before it sends the next line.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CReadAhead {
public:
    struct CLine {
        std::string_view text; // without its "\n" and one "\r" before it
        bool bArithmetic;      // pure arithmetic, whose value in input base 10 is value
        double value;
    };

    // Null when the thread cannot be had; the caller then reads on its own.
    // Reading stops early when *pnStop becomes non-zero.
    static std::unique_ptr<CReadAhead> Start(int fd, const std::atomic<int>* pnStop);
    ~CReadAhead(); // stops the reading thread and waits for it
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // The next line, valid until the next call; false at the end of the
    // input, on a read error, on a write error of stdout or when stopped.
    bool Next(CLine& line);

private:
    struct CEntry {
        std::size_t nBegin, nLength; // in the batch's text
        bool bArithmetic;
        double value;
    };
    struct CBatch {
        std::string text;
        std::vector<CEntry> entries;
    };

    CReadAhead(int fd, const std::atomic<int>* pnStop, int wakeRead, int wakeWrite);
    void Run();     // the reading thread
    bool Publish(); // hands the filled batch over; false once closed
    static bool BeforeRead(void* self);

    const int m_fd;
    const std::atomic<int>* const m_pnStop;
    const int m_wakeRead, m_wakeWrite; // a pipe that wakes the reading thread

    std::mutex m_mutex;
    std::condition_variable m_ready; // a batch is there, or the input ended
    std::condition_variable m_space; // a batch may be added
    std::deque<std::unique_ptr<CBatch>> m_full;
    std::vector<std::unique_ptr<CBatch>> m_free;
    bool m_bEnded = false;  // the reading thread handed over its last batch
    bool m_bClosed = false; // the main thread wants no more

    // Each thread's own, in cache lines of their own: the main thread moves
    // on a line at a time while the reading thread fills the next batch.
    alignas(64) std::unique_ptr<CBatch> m_pFilling = std::make_unique<CBatch>(); // reading thread
    alignas(64) std::unique_ptr<CBatch> m_pTaking;                               // main thread
    std::size_t m_nNext = 0;                                                     // in m_pTaking
    alignas(64) std::thread m_thread;
};
