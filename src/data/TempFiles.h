#pragma once

// Temporary files. Every write that publishes a file by a rename first
// creates its own temporary file beside the target, exclusively, named
//
//     .{creation, ms since the epoch}-{8 random hex digits}.{target name}.tmp
//
// so that two writers of one file (two windows saving the registry) never
// share one, listings that look for ".plyx" or ".db" skip it, and a
// leftover of a crashed process can be told by its age. Clashes of the
// random part are caught by the exclusive create and retried.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace plyx {

class FileSystemBridge;

// A fresh temporary name beside `path` for a write started at `now`.
QString temporaryPath(const QString& path, const QDateTime& now);

// When the temporary file named `fileName` was made; none for any other name.
std::optional<QDateTime> temporaryCreatedAt(const QString& fileName);

// Creates a new temporary file beside `path` holding `bytes`, synced, and
// gives its path. On failure nothing of it is left (when it can be removed)
// and the error is rethrown.
QString writeTemporary(const FileSystemBridge& fs, const QString& path, const QByteArray& bytes,
                       const QDateTime& now);

// Removes the file when it is there; failures are ignored (cleanup after an
// error that is being reported anyway).
void removeQuietly(const FileSystemBridge& fs, const QString& path);

// Deletes the temporary files in `folder` made more than `staleMs` before
// `now`: their writer has died (a live one renames within moments). Skips
// what it cannot list or delete; gives the number deleted.
int removeStaleTemporaries(const FileSystemBridge& fs, const QString& folder, const QDateTime& now, qint64 staleMs);

} // namespace plyx
