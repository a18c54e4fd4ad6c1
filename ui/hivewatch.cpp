#include "ui/hivewatch.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#ifdef _WIN32
#include <QWinEventNotifier>

#include "hive/regwatch_win32.h"
#endif

CProfileWatcher::CProfileWatcher(const QString& strPath, const QString& strRegistryKey,
                                 QObject* pParent)
    : QObject(pParent), m_strPath(strPath)
{
#ifdef _WIN32
    if (!strRegistryKey.isEmpty()) {
        m_registry = std::make_unique<CRegistryWatch>(strRegistryKey.toStdString());
        if (!m_registry->IsOpen()) return;
        auto* notifier = new QWinEventNotifier(m_registry->GetEvent(), this);
        connect(notifier, &QWinEventNotifier::activated, this, [this] {
            m_registry->Rearm();
            emit Changed();
        });
        return;
    }
#else
    (void)strRegistryKey;
#endif
    if (m_strPath.isEmpty()) return;
    m_pWatcher = new QFileSystemWatcher(this);
    WatchFile();
    m_strSignature = Signature();
    connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, this,
            &CProfileWatcher::OnFolderChanged);
    connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, &CProfileWatcher::OnFolderChanged);
}

CProfileWatcher::~CProfileWatcher() = default;

bool CProfileWatcher::IsWatching() const
{
#ifdef _WIN32
    if (m_registry) return m_registry->IsOpen();
#endif
    return m_pWatcher != nullptr && !m_pWatcher->directories().isEmpty();
}

void CProfileWatcher::WatchFile()
{
    // The folder where the file really lies (a save renames its new file
    // there, which a watch of the file alone loses), or while it is missing
    // the nearest folder above it that exists, which tells when the folder
    // is made.
    QFileInfo file(m_strPath);
    QString folder =
        file.exists() ? QFileInfo(file.canonicalFilePath()).absolutePath() : file.absolutePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) break;
        folder = parent;
    }
    folder = QFileInfo(folder).canonicalFilePath();
    if (!folder.isEmpty() && !m_pWatcher->directories().contains(folder))
        m_pWatcher->addPath(folder);
    if (file.exists() && !m_pWatcher->files().contains(m_strPath)) m_pWatcher->addPath(m_strPath);
}

QString CProfileWatcher::Signature() const
{
#ifndef _WIN32
    struct stat status {};
    if (::stat(m_strPath.toLocal8Bit().constData(), &status) != 0) return {};
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(status.st_dev)
        .arg(status.st_ino)
        .arg(status.st_size)
        .arg(status.st_mtim.tv_sec)
        .arg(status.st_mtim.tv_nsec);
#else
    QFileInfo info(m_strPath);
    if (!info.exists()) return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
#endif
}

void CProfileWatcher::OnFolderChanged()
{
    WatchFile(); // the file renamed over the old one is a new file
    QString signature = Signature();
    if (signature == m_strSignature) return;
    m_strSignature = signature;
    emit Changed();
}
