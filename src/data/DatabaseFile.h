#pragma once

// An open data file: its path, its in-memory Database and the automatic save
// that writes the whole image back a moment after every change.
//
// Every statement run on db() counts as a change: the version counter moves,
// the file turns dirty and a save is scheduled kAutosaveDelayMs after the
// last change, so a burst of statements is written once. A save exports the
// image and replaces the stored file through a temporary file of its own
// (writeAtomically);
// a failed save leaves the stored file as it was, keeps the changes in memory
// and is tried again on the next change, on flush, and on its own after a
// back-off (kFirstSaveRetryMs, doubling up to kMaxSaveRetryMs), so that a
// drive pulled out and put back ends up with the newest state without a
// keystroke. These automatic retries keep the error state visible until one
// succeeds and report nothing further (the state already says it).
//
// A file can be taken over (a competition whose lock another window now
// holds): from then on nothing is written to it at all, the state stays Error
// with takenOver set, and the changes stay in memory, where they can still be
// saved as a copy elsewhere.
//
// The disk part of a save runs on a SaveWorker (see SaveWorker.h); the image
// is taken on the file's thread, and the outcome comes back to it. A save is
// "running" from the moment its image is taken until its outcome is back.
//
// Single-threaded: use from the thread that made it (timers fire there, and
// outcomes of a thread worker arrive there through its event loop).

#include "data/Clock.h"
#include "data/FileSystemBridge.h"
#include "data/ListenerSet.h"
#include "data/SaveWorker.h"
#include "data/Timer.h"
#include "db/Database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QObject;

namespace plyx {

inline constexpr int kAutosaveDelayMs = 300;
inline constexpr int kFirstSaveRetryMs = 1000;
inline constexpr int kMaxSaveRetryMs = 30000;

enum class SaveStatus { Saved, Dirty, Saving, Error };

struct SaveState {
    SaveStatus status = SaveStatus::Saved;
    std::optional<QDateTime> lastSavedAt; // none until the first save of this run
    // Another window holds the file now: nothing more is written to it, the
    // status stays Error and the changes live in memory only.
    bool takenOver = false;

    bool operator==(const SaveState&) const = default;
};

// Writes the bytes to a new temporary file beside `path` (see TempFiles.h;
// synced), then renames it over `path` (folder synced). On failure the file
// at `path` is untouched, the temporary file is removed when possible, and
// the error is rethrown. `now` dates the temporary file.
void writeAtomically(const FileSystemBridge& fs, const QString& path, const QByteArray& bytes, const QDateTime& now);

class DatabaseFile {
public:
    using ChangeListener = std::function<void()>;
    using SaveListener = std::function<void(const SaveState&)>;
    using SaveErrorHandler = std::function<void(const std::exception_ptr&)>;

    // Takes over `db`, which must already be identified and migrated: from
    // here on every statement on it is a change to be saved. Destroying a
    // file with unsaved changes saves them (a failure goes to onSaveError)
    // and waits for a save still running. No worker: saves run inline.
    DatabaseFile(FileSystemBridge fs, QString path, std::unique_ptr<Database> db, Clock clock = systemClock,
                 TimerFactory timers = qtTimers(), std::shared_ptr<SaveWorker> worker = nullptr);
    virtual ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    const QString& path() const { return m_path; }
    Database& db() { return *m_db; }
    const Database& db() const { return *m_db; }

    // Called after every change; screens re-read db() when it fires.
    Subscription subscribe(ChangeListener listener);
    // Counts every statement run on db() since the file was opened.
    std::uint64_t getVersion() const { return m_version; }

    // Called on every change of the save state.
    Subscription subscribeSave(SaveListener listener);
    const SaveState& getSaveState() const { return m_saveState; }
    // Changes not yet written.
    bool isDirty() const { return m_dirty; }
    // An automatic save is scheduled.
    bool isSaveScheduled() const { return m_autosave->isActive(); }
    int delayMs() const { return m_delayMs; }
    // An automatic retry of a failed save is waiting.
    bool isRetryScheduled() const { return m_retry->isActive(); }
    // A save has taken its image and its outcome is not back yet.
    bool isSaving() const { return m_saving; }

    // Writes everything changed so far, waiting for a save already running;
    // throws the error of a failed write (the state is then
    // SaveStatus::Error). Being asked for, it also starts the back-off of the
    // automatic retries over. Called from inside a save (a listener or a file
    // operation) it only queues one more save, which runs right after the
    // current one and reports a failure through onSaveError.
    void flush();

    // Stops the lock heartbeat and deletes the lock file when this window
    // owns it. Nothing for a file without a lock. Throws when the deletion
    // fails.
    virtual void releaseLock() {}

    // Whether another window took the file over (see SaveState::takenOver).
    bool isTakenOver() const { return m_saveState.takenOver; }

    // flush, stop listening to db, releaseLock, close db, in that order;
    // stops at the first failing step and throws its error, so a failed
    // final save leaves the file open, listened to and locked. Refused from
    // inside a save.
    void close();
    // Like close, but writes nothing: for a file another window took over,
    // whose unsaved changes the user chose to drop (or kept as a copy).
    // Refused while a save is running.
    void closeWithoutSaving();
    bool isClosed() const { return m_closed; }
    // Whether changes of db() still reach this file.
    bool isListening() const { return m_listening; }

    // Receives the error of a failed automatic save; without it the error is
    // dropped (the save state still shows it).
    SaveErrorHandler onSaveError;

protected:
    const FileSystemBridge& fs() const { return m_fs; }
    const TimerFactory& timers() const { return m_timers; }
    // Queues `job` on the save worker, behind everything queued before it.
    // `arrived` later runs on this file's thread, through its event loop,
    // while the file lives; whoever posts must wait for the returned future
    // before the file goes. With an inline worker the job has run when this
    // returns (the future is ready), and the caller takes the outcome at
    // once. The future carries what the job threw.
    std::shared_future<void> postToWorker(SaveWorker::Job job, std::function<void()> arrived);
    // Runs on the worker before every write of the stored file; throws
    // LockTakenOverError to stop it when the file is no longer this window's.
    // None: nothing to check.
    virtual std::function<void()> writeGuard() const { return {}; }
    // A write was stopped by LockTakenOverError; by default takeOver.
    virtual void lockLost() { takeOver(); }
    // From here on nothing is written: automatic saves and retries stop, a
    // flush with changes throws LockTakenOverError, the state shows it.
    void takeOver();
    // The save of a file dropped with changes pending (a failure goes to
    // onSaveError); derived files call it from their own destructor so that
    // their writeGuard still applies.
    void saveBeforeDestruction();

private:
    // Who started a save decides how its failure is told: an automatic save
    // through onSaveError, a retry not at all (the state shows it), a flush by
    // throwing. A retry also keeps the state at SaveStatus::Error meanwhile.
    enum class SaveKind { Automatic, Retry, Asked };

    void onDatabaseChanged();
    void onAutosaveTimer();
    void onRetryTimer();
    // Takes the image and hands the write to the worker; nothing when clean.
    void beginSave(SaveKind kind);
    // Takes the outcome of the running save; throws its failure for Asked.
    void finishSave();
    // Waits for the running save, if any, and takes its outcome.
    void awaitSave();
    void setSaveState(SaveState state);
    void detach();
    void reportSaveError(const std::exception_ptr& error) const;

    FileSystemBridge m_fs;
    QString m_path;
    std::unique_ptr<Database> m_db;
    Clock m_clock;
    TimerFactory m_timers;
    int m_delayMs = kAutosaveDelayMs;

    std::uint64_t m_version = 0;
    bool m_dirty = false;        // changes since the last export that was written
    bool m_saving = false;       // a save is running; further flushes are queued
    bool m_flushQueued = false;
    std::shared_ptr<SaveWorker> m_worker;
    // The running save, once handed to the worker.
    struct RunningSave {
        std::uint64_t id = 0;
        SaveKind kind = SaveKind::Automatic;
        std::shared_future<void> done;
    };
    std::optional<RunningSave> m_running;
    std::uint64_t m_lastSaveId = 0;
    // Receives the outcomes of a thread worker on this file's thread.
    std::unique_ptr<QObject> m_receiver;
    int m_retryDelayMs = kFirstSaveRetryMs; // the wait before the next automatic retry
    bool m_listening = false;
    bool m_closed = false;
    SaveState m_saveState;

    std::unique_ptr<Timer> m_autosave;
    std::unique_ptr<Timer> m_retry;
    Subscription m_dbSubscription;
    ListenerSet<> m_changeListeners;
    ListenerSet<SaveState> m_saveListeners;
};

// The open competition; it also holds the competition's lock.
class CompetitionFile final : public DatabaseFile {
public:
    using DatabaseFile::DatabaseFile;
    ~CompetitionFile() override;

    // Remembers the owner and renews the lock every kLockHeartbeatMs; a
    // failed renewal is ignored. The renewal reads and writes the lock on the
    // save worker, after the saves queued before it, and its outcome comes
    // back to this file's thread. Once the heartbeat or a save finds another
    // window's lock, the file is taken over: the heartbeat stops, the lock
    // and the stored file are left to that window, and every change stays in
    // memory (see DatabaseFile::isTakenOver).
    void startLock(const QString& owner, Clock clock);
    // Waits for a renewal still on the worker first, so that it cannot bring
    // the lock back after the removal.
    void releaseLock() override;

    const std::optional<QString>& lockOwner() const { return m_lockOwner; }
    bool isHeartbeatActive() const { return m_heartbeat && m_heartbeat->isActive(); }
    // A renewal was handed to the worker and its outcome is not back yet.
    bool isRenewingLock() const { return m_renewal.has_value(); }

private:
    void onHeartbeat();
    // Takes the outcome of the renewal on the worker.
    void finishRenewal();
    // Waits for a renewal on the worker, if any, dropping its outcome.
    void awaitRenewal();
    std::function<void()> writeGuard() const override;
    void lockLost() override;

    std::optional<QString> m_lockOwner;
    Clock m_lockClock;
    std::unique_ptr<Timer> m_heartbeat;
    struct Renewal {
        std::uint64_t id = 0;
        // Written by the worker before `done` is ready; read after.
        std::shared_ptr<bool> stillOurs;
        std::shared_future<void> done;
    };
    std::optional<Renewal> m_renewal;
    std::uint64_t m_lastRenewalId = 0;
};

// The registry, open for the whole run; never locked.
class RegistryFile final : public DatabaseFile {
public:
    using DatabaseFile::DatabaseFile;
};

} // namespace plyx
