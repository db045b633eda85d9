#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

namespace plyx {

// The paths the user picked in an open or save dialog during this run: the
// only places outside the application folder that the file services accept.
// The dialog service grants, the file service asks. Grants last for the run.
//
// Thread safety: every member may be called from any thread.
class AccessRule {
public:
    // Grants exactly this file (or folder) path, whether or not it exists yet
    // (a save dialog names a file about to be written).
    void grantPath(const QString& path);

    // Grants a folder and everything beneath it (a folder picked in an open
    // dialog).
    void grantFolder(const QString& path);

    // Whether a resolved path (see resolvePath) was granted.
    bool isGranted(const QString& resolvedPath) const;

private:
    // Both the path as picked and its target when it is a link, so that the
    // link itself may be renamed or removed and its target written.
    static QStringList resolvedForms(const QString& path);

    mutable std::mutex m_mutex;
    QSet<QString> m_paths;   // guarded by m_mutex
    QStringList m_folders;   // guarded by m_mutex
};

} // namespace plyx
