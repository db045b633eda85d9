#pragma once

// Backups: whole copies of a file, one folder per competition (named by its
// uid) and one for the registry, each keeping the newest 20.
//
// A backup is named by the local time it was taken, "YYYY-MM-DD_HH-MM-SS"
// followed by the file's extension. A second backup within the same second
// gets a counter, "YYYY-MM-DD_HH-MM-SS_002.plyx", "…_003.plyx": "." sorts
// before "_", and the counter has a fixed width, so names still sort as text
// in the order they were taken, which is what the pruning relies on.

#include "data/Clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plyx {

class FileSystemBridge;

inline constexpr int kBackupsKept = 20;

// The instant as local time, "YYYY-MM-DD_HH-MM-SS".
QString backupTimestamp(const QDateTime& instant);

// The file name without a trailing ".plyx".
QString stripExtension(const QString& fileName);

// The name for a backup taken at `timestamp`, given the names already in the
// folder: the plain time stamp, or the next counter after the highest one
// already used within that second.
QString backupFileName(const QStringList& existing, const QString& timestamp, const QString& extension);

// Writes `bytes` as a new backup into `folder` (created when missing) through
// a temporary file, synced, and a rename that never replaces a file, then
// deletes all but the newest kBackupsKept files with that extension. Returns
// the backup's path. Throws when the folder, the write or a deletion fails;
// a failed write leaves no file behind, a failed deletion leaves the new
// backup in place.
QString writeBackup(const FileSystemBridge& fs, const QString& folder, const QByteArray& bytes,
                    const QString& extension, const QDateTime& now);

} // namespace plyx
