#include "ui/liveMerge.h"

#include <QApplication>

#include "store/persist/appprofile.h"
#include "store/persist/livemerge.h"
#include "store/var.h"
#include "ui/hivewatch.h"
#include "ui/marluDlg.h"

CLiveMerger::CLiveMerger(CMarluDlg& dlg, const QString& strProfilePath) : QObject(&dlg), m_dlg(dlg)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CLiveMerger::OnTimer);
    connect(&dlg, &QDialog::finished, this, [this] {
        // The window's own save follows; nothing is merged after it ended.
        m_bEnded = true;
        m_timer.stop();
        delete m_pWatcher;
        m_pWatcher = nullptr;
    });
    if (strProfilePath.isEmpty()) return;
    QString registryKey;
#ifdef _WIN32
    if (strProfilePath.toStdString() == DefaultProfilePath())
        registryKey = QStringLiteral("Software\\Sorvane\\Marlu\\2.0\\variables-deafult");
#endif
    m_pWatcher = new CProfileWatcher(strProfilePath, registryKey, this);
    connect(m_pWatcher, &CProfileWatcher::Changed, this, &CLiveMerger::Request);
}

CLiveMerger::~CLiveMerger() = default;

void CLiveMerger::Request()
{
    if (m_bEnded) return;
    m_bPending = true;
    if (m_timer.isActive()) return;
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
    if (m_bEnded || !m_bPending) return;
    if (IsBusy()) {
        m_timer.start(WAIT_RETRY_MS);
        return;
    }
    m_bPending = false;
    m_sinceMerge.start();
    Merge();
}

void CLiveMerger::Merge()
{
    ++m_nMerges;
    if (MergeStoredVariables(theVariables).Any()) m_dlg.GetVarList().UpdateInPlace(theVariables);
}
