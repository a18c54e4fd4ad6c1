#include "ui/marluApp.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/gui/guilang.h"
#include "platform/gui/resimage.h"
#include "platform/msgbox.h"
#include "platform/resload.h"
#include "res/images.h"
#include "res/resource.h"
#include "store/persist/appprofile.h"
#include "store/var.h"
#include "ui/liveMerge.h"
#include "ui/marluDlg.h"
#include "ui/msglayer.h"
#ifndef _WIN32
#include "ui/typeahead.h"
#endif

namespace {

#ifdef __GLIBC__
// A thread's heap grows by 128 KiB at a time (glibc's default top pad), each
// step a system call under the process's memory lock; the hundred megabytes
// the variables of a large hive take cost the load's thread about 15 ms more
// than on the main thread that way.  During the load it grows in larger steps
// (what is not touched is not resident); afterwards what the load freed goes
// back to the system.
constexpr int LOAD_TOP_PAD = 64 << 20;
constexpr int DEFAULT_TOP_PAD = 128 << 10;
#endif

#ifndef _WIN32
int s_signalPipe[2] = {-1, -1};

extern "C" void OnTerminatingSignal(int signal)
{
    unsigned char byte = static_cast<unsigned char>(signal);
    ssize_t ignored = ::write(s_signalPipe[1], &byte, 1);
    (void)ignored;
}

// SIGTERM, SIGHUP and SIGINT reach the event loop through a pipe and close
// the window as a real close request does.
void CatchTerminatingSignals(CMarluDlg& dlg)
{
    if (::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, &dlg);
    QObject::connect(notifier, &QSocketNotifier::activated, &dlg, [&dlg] {
        unsigned char byte;
        while (::read(s_signalPipe[0], &byte, 1) == 1) {
        }
        dlg.OnSysCommand(SC_CLOSE);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}
#endif

// Out of memory anywhere (loading, a calculation, saving): a box says so and
// the program ends at once with status 1, saving nothing, so the file stays
// as it was.  What throws inside the event loop reaches notify.
[[noreturn]] void EndOutOfMemory()
{
    MessageBoxText(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONEXCLAMATION);
    std::_Exit(1);
}

class CMarluApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            EndOutOfMemory();
        }
    }
};

} // namespace

// What the load shows, kept for WaitForTable and Join: messages and beeps in
// their order.
class CProfileLoader::CHeldMessages final : public CMessageLayer {
public:
    int Show(const CMessage& message) override
    {
        std::lock_guard lock(m_mutex);
        m_held.push_back({message, false, 0});
        return IDOK;
    }
    void Beep(unsigned nType) override
    {
        std::lock_guard lock(m_mutex);
        m_held.push_back({CMessage(), true, nType});
    }
    void ShowThrough(CMessageLayer& layer)
    {
        std::vector<CHeld> held;
        {
            std::lock_guard lock(m_mutex);
            held.swap(m_held);
        }
        for (const CHeld& entry : held) {
            if (entry.bBeep)
                layer.Beep(entry.nBeepType);
            else
                layer.Show(entry.message);
        }
    }

private:
    struct CHeld {
        CMessage message;
        bool bBeep;
        unsigned nBeepType;
    };
    std::mutex m_mutex;
    std::vector<CHeld> m_held;
};

CProfileLoader::CProfileLoader(std::string strPath) : m_pHeld(std::make_unique<CHeldMessages>())
{
    // Read once here, before the thread can: the language the load's
    // messages are in.
    GetResourceLanguage();
    m_pPrevious = SetMessageLayer(m_pHeld.get());
    try {
        m_thread = std::thread([this, path = strPath] { Load(path); });
    } catch (const std::system_error&) {
        Load(strPath); // no thread to be had: the load comes first, as it is
    }
}

void CProfileLoader::Load(const std::string& strPath)
{
#ifdef __GLIBC__
    ::mallopt(M_TOP_PAD, LOAD_TOP_PAD);
#endif
#ifndef _WIN32
    // Qt's start sets the process's locale meanwhile; the load keeps one of
    // its own (nothing it reads or writes depends on it).
    locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (locale != locale_t{}) ::uselocale(locale);
#endif
    auto loaded = [this] {
        std::lock_guard lock(m_mutex);
        m_bTableLoaded = true;
        m_loaded.notify_all();
    };
    try {
        OpenAppProfile(strPath, loaded);
    } catch (...) {
        m_failure = std::current_exception();
    }
#ifndef _WIN32
    if (locale != locale_t{}) {
        ::uselocale(LC_GLOBAL_LOCALE);
        ::freelocale(locale);
    }
#endif
#ifdef __GLIBC__
    ::mallopt(M_TOP_PAD, DEFAULT_TOP_PAD);
#endif
    {
        std::lock_guard lock(m_mutex);
        m_bEnded = true;
        m_loaded.notify_all();
    }
#ifdef __GLIBC__
    ::malloc_trim(0); // while the window starts
#endif
}

void CProfileLoader::WaitForTable(CMessageLayer* pShown)
{
    if (m_bJoined) return;
    bool bEnded = false;
    {
        std::unique_lock lock(m_mutex);
        m_loaded.wait(lock, [this] { return m_bTableLoaded || m_bEnded; });
        bEnded = m_bEnded;
    }
    if (bEnded) {
        Join(pShown);
        return;
    }
    // The held layer stays in force for what the load still shows.
    if (pShown != nullptr) m_pHeld->ShowThrough(*pShown);
}

CProfileLoader::~CProfileLoader()
{
    if (m_thread.joinable()) m_thread.join();
    if (!m_bJoined) SetMessageLayer(m_pPrevious);
}

void CProfileLoader::Join(CMessageLayer* pShown)
{
    if (!m_bJoined) {
        {
            std::unique_lock lock(m_mutex);
            m_loaded.wait(lock, [this] { return m_bEnded; });
        }
        m_bJoined = true;
        SetMessageLayer(pShown);
        if (pShown != nullptr) m_pHeld->ShowThrough(*pShown);
        if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
            std::rethrow_exception(failure);
        return;
    }
    SetMessageLayer(pShown);
}

int CMarluApp::Run(int argc, char** argv)
{
    // The hive is read while Qt starts.
    CProfileLoader loader(DefaultProfilePath());
    CMarluApplication app(argc, argv);
#ifndef _WIN32
    // Windows itself hands keys typed ahead of a dialog to the new focus.
    CTypeAheadFilter typeAhead;
    app.installNativeEventFilter(&typeAhead);
#endif
    QGuiApplication::setDesktopFileName("com.sorvane.marlu32");
    InstallResourceLanguage();
    InitImageResources();
    try {
        return InitInstance(loader) ? 0 : 1;
    } catch (const std::bad_alloc&) {
        CQtMessageLayer messages; // InitInstance's went with it
        try {
            loader.Join(&messages); // what the load showed comes first
        } catch (const std::bad_alloc&) {
        }
        EndOutOfMemory();
    }
}

bool CMarluApp::InitInstance(CProfileLoader& loader)
{
    CQtMessageLayer messages;

    bool bSaved = false;
    bool bSavedAtSessionEnd = false;
    {
        // The dialog is built while the variables load; it waits for them
        // (and their messages) before it reads the table or the profile.
        CMarluDlg dlg(nullptr,
                      {[&] { loader.WaitForTable(&messages); }, [&] { loader.Join(&messages); }});
        loader.Join(&messages);
#ifndef _WIN32
        CatchTerminatingSignals(dlg);
#endif
        // What other programs save comes into the open window.
        new CLiveMerger(dlg, QString::fromStdString(DefaultProfilePath()));
        // The end of the desktop session is a real close request too.
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, &dlg, [&](QSessionManager&) {
            dlg.OnSysCommand(SC_CLOSE);
#ifdef _WIN32
            // Windows ends the process once WM_ENDSESSION
            // is answered, before exec() could return.
            bSaved = SaveVariables();
            bSavedAtSessionEnd = true;
#endif
        });
        dlg.exec();
        if (!bSavedAtSessionEnd) bSaved = SaveVariables();
    }
    SetMessageLayer(nullptr);
    return bSaved;
}

bool CMarluApp::SaveVariables()
{
    for (;;) {
        theVariables.Save();
        std::string reason;
        if (AfxGetProfile().Flush(reason)) return true;
        if (MessageBoxText(reason, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) return false;
    }
}
