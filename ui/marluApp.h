// The application object: loads the variables, runs the main dialog, saves.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CMarluDlg;
class CMessageLayer;

// Opens the program's profile and loads the variables (OpenAppProfile) on a
// thread of its own, so that the hive is read while Qt starts and the main
// dialog is built.  Until WaitForTable nothing else may read or change the
// table, the profile, the process-wide settings or the message layer; from
// then until Join the table may be read, while the load prepares the merge
// of a later save from it.  The load's messages are held back meanwhile
// (each answered OK, the only answer a load asks for) and shown by
// WaitForTable and Join, in their order, on the thread that waits.
class CProfileLoader {
public:
    explicit CProfileLoader(std::string strPath);
    // Waits for the load's thread; the messages of a load that was not
    // joined are dropped.
    ~CProfileLoader();
    CProfileLoader(const CProfileLoader&) = delete;
    CProfileLoader& operator=(const CProfileLoader&) = delete;

    // Waits until the table holds the loaded variables and shows the
    // messages held so far through pShown.  A load that failed before is
    // joined (Join).
    void WaitForTable(CMessageLayer* pShown);
    // Waits for the load, installs pShown as the message layer and shows
    // the held messages and beeps through it; then throws again what the
    // load threw (out of memory).  A second call only installs pShown.
    void Join(CMessageLayer* pShown);

private:
    class CHeldMessages;
    void Load(const std::string& strPath);

    std::unique_ptr<CHeldMessages> m_pHeld;
    CMessageLayer* m_pPrevious = nullptr; // the layer in force before the load
    std::exception_ptr m_failure;
    std::mutex m_mutex;
    std::condition_variable m_loaded;
    bool m_bTableLoaded = false; // under m_mutex: the table may be read
    bool m_bEnded = false;       // under m_mutex: the load has returned
    std::thread m_thread;
    bool m_bJoined = false;
};

class CMarluApp {
public:
    // Runs the program; returns the exit status.
    int Run(int argc, char** argv);
    // Runs the main dialog over the variables that loader loads, then saves.
    bool InitInstance(CProfileLoader& loader);
    // Saves the variables and flushes the hive, offering to try again while
    // that fails; false when the user gave up.
    bool SaveVariables();
};
