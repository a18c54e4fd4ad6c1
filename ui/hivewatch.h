// Tells when another program may have saved the profile: the hive file
// (its folder and the file itself, since a save renames a new file over
// it), or on Windows the registry key of the variables.  Notifications of
// the system, not polling; one change may be told more than once.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QFileSystemWatcher;
class CRegistryWatch;

class CProfileWatcher final : public QObject {
    Q_OBJECT
public:
    // Watches the hive file at strPath; on Windows, the registry key
    // strRegistryKey below HKEY_CURRENT_USER instead when it is not empty.
    CProfileWatcher(const QString& strPath, const QString& strRegistryKey,
                    QObject* pParent = nullptr);
    ~CProfileWatcher() override;

    // Whether anything is watched (the folder may not exist, the key may
    // not be opened).
    bool IsWatching() const;

signals:
    void Changed();

private:
    void OnFolderChanged();
    void WatchFile();
    // The file's identity and time: a change of the folder that leaves them
    // (a lock or temporary file beside it) is no save.
    QString Signature() const;

    QString m_strPath;
    QString m_strSignature;
    QFileSystemWatcher* m_pWatcher = nullptr;
#ifdef _WIN32
    std::unique_ptr<CRegistryWatch> m_registry;
#endif
};
