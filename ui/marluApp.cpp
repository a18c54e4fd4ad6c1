#include "ui/marluApp.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <new>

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

int CMarluApp::Run(int argc, char** argv)
{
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
        return InitInstance() ? 0 : 1;
    } catch (const std::bad_alloc&) {
        CQtMessageLayer messages; // InitInstance's went with it
        SetMessageLayer(&messages);
        EndOutOfMemory();
    }
}

bool CMarluApp::InitInstance()
{
    CQtMessageLayer messages;
    SetMessageLayer(&messages);

    OpenAppProfile(DefaultProfilePath()); // without a home folder, in memory

    bool bSaved = false;
    bool bSavedAtSessionEnd = false;
    {
        CMarluDlg dlg;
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
