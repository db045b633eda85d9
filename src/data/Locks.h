#pragma once

// The lock file beside a competition open in some window: "{file}.lock",
// UTF-8 JSON {"owner":"…","at":"…"} naming the window's owner id and the
// instant the lock was last written. The window renews it every 30 seconds;
// a lock not renewed for 2 minutes is stale (its window crashed) and may be
// taken over without asking. There is no operating-system lock behind it:
// windows only read and write this file.

#include "data/Clock.h"
#include "host/Error.h"

#include <QString>

#include <optional>

namespace plyx {

class FileSystemBridge;

inline constexpr int kLockHeartbeatMs = 30000;
inline constexpr int kLockStaleMs = 120000;

// Another live window holds the competition.
class FileLockedError : public Error {
public:
    FileLockedError();
};

// Another window took the competition over while this one had it open: the
// file is theirs now and this window writes nothing more to it.
class LockTakenOverError : public Error {
public:
    LockTakenOverError();
};

struct LockInfo {
    QString owner;
    QString at;

    bool operator==(const LockInfo&) const = default;
};

QString lockPath(const QString& path);

// The lock at `lockFile`; none when the file is missing, unreadable, not
// JSON, or lacks either text member.
std::optional<LockInfo> readLock(const FileSystemBridge& fs, const QString& lockFile);
// Writes the lock with `owner` and the current instant, replacing any lock,
// through a temporary file and a rename. Throws on failure, leaving the lock
// file as it was.
void writeLock(const FileSystemBridge& fs, const QString& lockFile, const QString& owner, const Clock& clock);
// Like writeLock, but only when no lock file exists: FileExistsError when
// one appeared, which is then left as it is.
void createLock(const FileSystemBridge& fs, const QString& lockFile, const QString& owner, const Clock& clock);

// Takes the lock of the file at `path` for `owner`. Throws FileLockedError,
// writing nothing, when another owner's lock is at most kLockStaleMs old and
// `force` is off; takes a missing, own, stale, unreadable or undated lock.
// A missing lock is created exclusively (FileLockedError when another window
// created it meanwhile, unless `force`), and the lock is read back after
// writing: FileLockedError when another owner's lock replaced it meanwhile.
void acquireLock(const FileSystemBridge& fs, const QString& path, const QString& owner, const Clock& clock,
                 bool force = false);
// Renews the lock unless another owner holds it now; recreates a missing one
// unless another window does so first. False when another owner holds it.
bool refreshLock(const FileSystemBridge& fs, const QString& path, const QString& owner, const Clock& clock);
// Deletes the lock file unless another owner holds it now, and syncs its
// folder so that the removal survives a crash.
void removeOwnLock(const FileSystemBridge& fs, const QString& path, const QString& owner);

} // namespace plyx
