// The main window follows what other programs save: a change of the profile
// told by CProfileWatcher is merged into the variable table
// (MergeStoredVariables) and shown in the variable list in place.
//
// A merge runs at once when the window is idle, at most one each half
// second (a burst of saves costs one merge when it ends, or every half
// second while it lasts), and waits while a modal dialog, a message box or
// a pop-up menu of the program is open, so that nothing changes under it.
// It shows no message and writes no history line.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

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

    // A change was told: a merge is due.
    void Request();
    // How many merges ran, for tests.
    int GetMergeCount() const { return m_nMerges; }

private:
    void OnTimer();
    bool IsBusy() const;
    void Merge();

    CMarluDlg& m_dlg;
    CProfileWatcher* m_pWatcher = nullptr;
    QTimer m_timer;
    QElapsedTimer m_sinceMerge; // invalid before the first merge
    bool m_bPending = false;
    bool m_bEnded = false;
    int m_nMerges = 0;
};
