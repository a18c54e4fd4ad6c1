#include "cli/readahead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

#include "cli/linereader.h"
#include "cli/output.h"
#include "engine/arith.h"

namespace {

// A batch is handed over once it holds this much, or before a read that
// would wait.  The first batches are smaller, so that the main thread starts
// soon; each one doubles the lines of the next up to the most.
constexpr std::size_t BATCH_BYTES = 1 << 18;
constexpr std::size_t FIRST_BATCH_LINES = 256;
constexpr std::size_t BATCH_LINES = 8192;
// Batches read ahead at most: the input held beyond the one being read and
// the one being calculated.
constexpr std::size_t MAX_AHEAD = 4;

} // namespace

std::unique_ptr<CReadAhead> CReadAhead::Start(int fd, const std::atomic<int>* pnStop)
{
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return nullptr;
    std::unique_ptr<CReadAhead> reader(new CReadAhead(fd, pnStop, wake[0], wake[1]));
    try {
        reader->m_thread = std::thread([raw = reader.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        return nullptr; // the destructor closes the pipe; there is no thread to wait for
    }
    return reader;
}

CReadAhead::CReadAhead(int fd, const std::atomic<int>* pnStop, int wakeRead, int wakeWrite)
    : m_fd(fd), m_pnStop(pnStop), m_wakeRead(wakeRead), m_wakeWrite(wakeWrite)
{
}

CReadAhead::~CReadAhead()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_bClosed = true;
        }
        m_space.notify_all();
        char byte = 0;
        while (::write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

bool CReadAhead::Next(CLine& line)
{
    for (;;) {
        if (*m_pnStop != 0) return false;
        if (m_pTaking != nullptr && m_nNext < m_pTaking->entries.size()) {
            const CEntry& entry = m_pTaking->entries[m_nNext++];
            line.text = std::string_view(m_pTaking->text).substr(entry.nBegin, entry.nLength);
            line.bArithmetic = entry.bArithmetic;
            line.value = entry.value;
            return true;
        }
        std::unique_lock lock(m_mutex);
        if (m_pTaking != nullptr) m_free.push_back(std::move(m_pTaking));
        m_nNext = 0;
        if (m_full.empty() && !m_bEnded) {
            lock.unlock();
            // The answers so far, before waiting for more input; when they
            // cannot be written, the input ends here.
            if (!FlushOutput()) return false;
            lock.lock();
            // A signal may reach either thread; this one looks at the stop
            // flag every so often, the reading thread wakes from poll.
            while (m_full.empty() && !m_bEnded && *m_pnStop == 0)
                m_ready.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (m_full.empty()) return false; // ended or stopped
        m_pTaking = std::move(m_full.front());
        m_full.pop_front();
        lock.unlock();
        m_space.notify_one();
    }
}

void CReadAhead::Run()
{
    CLineReader reader(m_fd, m_pnStop, &CReadAhead::BeforeRead, this);
    std::string_view line;
    std::size_t nBatchLines = FIRST_BATCH_LINES;
    while (reader.Next(line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // a CRLF file
        CBatch& batch = *m_pFilling;
        CEntry entry{batch.text.size(), line.size(), false, 0.0};
        batch.text.append(line);
        entry.bArithmetic =
            EvaluateDecimalArithmetic(line.data(), line.data() + line.size(), entry.value);
        batch.entries.push_back(entry);
        if (batch.text.size() >= BATCH_BYTES || batch.entries.size() >= nBatchLines) {
            if (!Publish()) break;
            nBatchLines = std::min(2 * nBatchLines, BATCH_LINES);
        }
    }
    Publish();
    {
        std::lock_guard lock(m_mutex);
        m_bEnded = true;
    }
    m_ready.notify_one();
}

bool CReadAhead::Publish()
{
    std::unique_lock lock(m_mutex);
    while (m_full.size() >= MAX_AHEAD && !m_bClosed)
        m_space.wait(lock);
    if (m_bClosed) return false;
    if (m_pFilling->entries.empty()) return true;
    m_full.push_back(std::move(m_pFilling));
    if (m_free.empty()) {
        m_pFilling = std::make_unique<CBatch>();
    } else {
        m_pFilling = std::move(m_free.back());
        m_free.pop_back();
        m_pFilling->text.clear();
        m_pFilling->entries.clear();
    }
    lock.unlock();
    m_ready.notify_one();
    return true;
}

// Before a read: when it would wait, what is read so far goes to the main
// thread first, and the input is waited for here, where the main thread can
// end the wait.  A file, or a pipe that holds more, is read on at once.
bool CReadAhead::BeforeRead(void* self)
{
    auto* reader = static_cast<CReadAhead*>(self);
    pollfd fds[2] = {{reader->m_fd, POLLIN, 0}, {reader->m_wakeRead, POLLIN, 0}};
    if (::poll(fds, 2, 0) > 0 && fds[1].revents == 0 && fds[0].revents != 0) return true;
    if (!reader->Publish()) return false;
    for (;;) {
        if (*reader->m_pnStop != 0) return false;
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true; // the read says what is wrong
        if (fds[1].revents != 0) return false;
        if (fds[0].revents != 0) return true;
    }
}
