#include "ui/liveMerge.h"

#include <QApplication>

#include <algorithm>
#include <utility>

#include "store/persist/appprofile.h"
#include "store/var.h"
#include "ui/hivewatch.h"
#include "ui/marluDlg.h"

namespace {

std::function<void()> s_readHook;

} // namespace

void CLiveMerger::SetReadHookForTest(std::function<void()> hook)
{
    s_readHook = std::move(hook);
}

CLiveMerger::CLiveMerger(CMarluDlg& dlg, const QString& strProfilePath) : QObject(&dlg), m_dlg(dlg)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CLiveMerger::OnTimer);
    // The window's own save follows; nothing is merged after it ended.
    connect(&dlg, &QDialog::finished, this, &CLiveMerger::End);
    if (strProfilePath.isEmpty()) return;
    QString registryKey;
#ifdef _WIN32
    if (strProfilePath.toStdString() == DefaultProfilePath())
        registryKey = QStringLiteral("Software\\Sorvane\\Marlu\\2.0\\variables-deafult");
#endif
    m_pWatcher = new CProfileWatcher(strProfilePath, registryKey, this);
    connect(m_pWatcher, &CProfileWatcher::Changed, this, &CLiveMerger::Request);
}

CLiveMerger::~CLiveMerger()
{
    // The thread tells this object when it is done; it must be done before
    // this object goes.  A read told to stop ends after the step it is in.
    End();
    if (m_reader.joinable()) m_reader.join();
}

void CLiveMerger::End()
{
    m_bEnded = true;
    m_timer.stop();
    delete m_pWatcher;
    m_pWatcher = nullptr;
    if (m_pRead == nullptr) return;
    m_pRead->bCancel = true;
    if (!m_reader.joinable()) m_pRead.reset();
}

void CLiveMerger::Request()
{
    if (m_bEnded) return;
    m_bPending = true;
    // A read under way is merged first; its merge asks again.
    if (m_timer.isActive() || m_reader.joinable()) return;
    int nWait = 0;
    if (m_sinceMerge.isValid())
        nWait = static_cast<int>(std::max<qint64>(0, MERGE_INTERVAL_MS - m_sinceMerge.elapsed()));
    m_timer.start(nWait);
}

bool CLiveMerger::IsBusy() const
{
    // A dialog or message box over the window, an open menu, or a window
    // not shown (still starting, or closing).
    QWidget* modal = QApplication::activeModalWidget();
    return (modal != nullptr && modal != &m_dlg) || QApplication::activePopupWidget() != nullptr ||
           !m_dlg.isVisible();
}

void CLiveMerger::OnTimer()
{
    if (m_bEnded || m_reader.joinable()) return;
    if (m_pRead == nullptr && !m_bPending) return;
    if (IsBusy()) {
        m_timer.start(WAIT_RETRY_MS);
        return;
    }
    if (m_pRead != nullptr) {
        // A read that waited for a dialog: merged, unless a newer save was
        // told meanwhile, which is read instead.
        if (!m_bPending) {
            Merge(std::move(m_pRead->result));
            return;
        }
        m_pRead.reset();
    }
    StartRead();
}

void CLiveMerger::StartRead()
{
    m_bPending = false;
    m_sinceMerge.start();
    std::optional<CStoredRead> request = CStoredRead::Prepare(theVariables);
    if (!request) {
        Merge(std::nullopt); // the profile is this process's alone
        return;
    }
    m_pRead = std::make_unique<CRead>(std::move(*request));
    m_reader = std::thread([this, read = m_pRead.get(), hook = s_readHook] {
        read->result = read->request.Run(&read->bCancel);
        if (hook) hook();
        QMetaObject::invokeMethod(this, &CLiveMerger::OnRead, Qt::QueuedConnection);
    });
}

void CLiveMerger::OnRead()
{
    m_reader.join();
    if (m_bEnded) {
        m_pRead.reset();
        return;
    }
    if (IsBusy()) { // a dialog opened while the file was read
        m_timer.start(WAIT_RETRY_MS);
        return;
    }
    Merge(std::move(m_pRead->result));
}

void CLiveMerger::Merge(std::optional<std::vector<CStoredVariable>> file)
{
    m_pRead.reset();
    ++m_nMerges;
    if (file && MergeStoredVariables(theVariables, std::move(*file)).Any())
        m_dlg.GetVarList().UpdateInPlace(theVariables);
    if (m_bPending) {
        m_bPending = false; // Request sets it again
        Request();
    }
}
