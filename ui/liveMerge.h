// The main window follows what other programs save: a change of the profile
// told by CProfileWatcher is merged into the variable table
// (MergeStoredVariables) and shown in the variable list in place.
//
// A merge runs at once when the window is idle, at most one each half
// second (a burst of saves costs one merge when it ends, or every half
// second while it lasts), and waits while a modal dialog, a message box or
// a pop-up menu of the program is open, so that nothing changes under it.
// It shows no message and writes no history line.
//
// The hive file or the registry key is read and decoded on a thread of its
// own (CStoredRead), so that the window stays responsive however many
// variables it holds; only the merge into the table and the list's update
// run on the window's thread.  A save told while a read is under way is read
// once that read's merge is done, so the newest save is the last one merged.
// A read under way when the window ends is dropped, and neither delays the
// window's close nor its save.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "store/persist/livemerge.h"

class CMarluDlg;
class CProfileWatcher;

class CLiveMerger final : public QObject {
    Q_OBJECT
public:
    // Shortest time between two merges, and how often a merge that waits
    // for a dialog looks again.
    static constexpr int MERGE_INTERVAL_MS = 500;
    static constexpr int WAIT_RETRY_MS = 100;

    // Follows the profile of the program (DefaultProfilePath()); merges
    // into dlg's table and list until dlg has ended.
    CLiveMerger(CMarluDlg& dlg, const QString& strProfilePath);
    ~CLiveMerger() override;
    CLiveMerger(const CLiveMerger&) = delete;
    CLiveMerger& operator=(const CLiveMerger&) = delete;

    // A change was told: a merge is due.
    void Request();
    // How many merges ran, for tests.
    int GetMergeCount() const { return m_nMerges; }
    // Whether a read runs on its thread now, for tests.
    bool IsReading() const { return m_reader.joinable(); }
    // For tests: called on the reading thread after each read, before the
    // window is told.
    static void SetReadHookForTest(std::function<void()> hook);

private:
    // What the reading thread and the window's share: the read, set up on
    // the window's thread; its result, set by the thread before it tells
    // the window; and the window's wish that it stop.
    struct CRead {
        explicit CRead(CStoredRead read) : request(std::move(read)) {}
        CStoredRead request;
        std::atomic<bool> bCancel{false};
        std::optional<std::vector<CStoredVariable>> result;
    };

    void OnTimer();
    bool IsBusy() const;
    void StartRead();
    void OnRead();
    void Merge(std::optional<std::vector<CStoredVariable>> file);
    void End();

    CMarluDlg& m_dlg;
    CProfileWatcher* m_pWatcher = nullptr;
    QTimer m_timer;
    QElapsedTimer m_sinceMerge;     // invalid before the first merge
    std::unique_ptr<CRead> m_pRead; // the read under way or done, kept until merged
    std::thread m_reader;
    bool m_bPending = false; // a change told that no read has begun to take in
    bool m_bEnded = false;
    int m_nMerges = 0;
};
