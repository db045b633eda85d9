#include "data/DatabaseFile.h"

#include "data/Locks.h"
#include "data/TempFiles.h"
#include "host/Error.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace plyx {

void writeAtomically(const FileSystemBridge& fs, const QString& path, const QByteArray& bytes, const QDateTime& now)
{
    const QString temporary = writeTemporary(fs, path, bytes, now);
    try {
        fs.rename(temporary, path);
    } catch (...) {
        // The stored file itself was never opened for writing.
        removeQuietly(fs, temporary);
        throw;
    }
}

// ---- DatabaseFile ------------------------------------------------------------

DatabaseFile::DatabaseFile(FileSystemBridge fs, QString path, std::unique_ptr<Database> db, Clock clock,
                           TimerFactory timers)
    : m_fs(fs)
    , m_path(std::move(path))
    , m_db(std::move(db))
    , m_clock(std::move(clock))
    , m_timers(std::move(timers))
{
    m_autosave = m_timers(TimerMode::SingleShot, [this] { onAutosaveTimer(); });
    m_retry = m_timers(TimerMode::SingleShot, [this] { onRetryTimer(); });
    m_dbSubscription = m_db->onChange([this] { onDatabaseChanged(); });
    m_listening = true;
}

DatabaseFile::~DatabaseFile()
{
    m_autosave->stop();
    m_retry->stop();
    // Owners close or flush their files; one dropped with changes pending
    // still gets its save rather than losing them without a word.
    if (m_dirty && !m_closed && !m_saving && m_db->isOpen()) {
        try {
            flush();
        } catch (...) {
            reportSaveError(std::current_exception());
        }
    }
    m_dbSubscription.unsubscribe();
}

Subscription DatabaseFile::subscribe(ChangeListener listener)
{
    return m_changeListeners.add(std::move(listener));
}

Subscription DatabaseFile::subscribeSave(SaveListener listener)
{
    return m_saveListeners.add(std::move(listener));
}

void DatabaseFile::onDatabaseChanged()
{
    ++m_version;
    m_dirty = true;
    // Scheduled before anyone else hears of the change, so that a listener
    // that throws cannot leave the change without a save.
    m_autosave->start(std::chrono::milliseconds(m_delayMs));
    // From saving or error the state stays: the running save decides, and an
    // error stays visible until a save succeeds.
    if (m_saveState.status == SaveStatus::Saved)
        setSaveState({SaveStatus::Dirty, m_saveState.lastSavedAt});
    m_changeListeners.notify();
}

void DatabaseFile::onAutosaveTimer()
{
    try {
        runSaves(false);
    } catch (...) {
        reportSaveError(std::current_exception());
    }
}

void DatabaseFile::onRetryTimer()
{
    try {
        runSaves(true);
    } catch (...) {
        // Already shown as the error state; a toast every few seconds while
        // a drive is away would only bury the rest.
    }
}

void DatabaseFile::flush()
{
    // Asked for by someone: the disk may well be back, so the next automatic
    // retry comes soon again.
    m_retry->stop();
    m_retryDelayMs = kFirstSaveRetryMs;
    runSaves(false);
}

void DatabaseFile::runSaves(bool quiet)
{
    if (m_closed)
        return;
    m_autosave->stop();
    if (m_saving) {
        // Saves never overlap: this one runs as soon as the current one ends,
        // and will export whatever the database holds by then.
        m_flushQueued = true;
        return;
    }
    m_saving = true;
    struct SavingGuard {
        bool& saving;
        ~SavingGuard() { saving = false; }
    } guard{m_saving};
    std::exception_ptr failure;
    try {
        saveStep(quiet);
    } catch (...) {
        failure = std::current_exception();
    }
    while (m_flushQueued) {
        m_flushQueued = false;
        try {
            saveStep(false);
        } catch (...) {
            // Whoever queued it has returned long ago; tell the owner instead.
            reportSaveError(std::current_exception());
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DatabaseFile::saveStep(bool quiet)
{
    if (!m_dirty)
        return;
    // Cleared before the export: a change from here on belongs to the next save.
    m_dirty = false;
    try {
        if (!quiet)
            setSaveState({SaveStatus::Saving, m_saveState.lastSavedAt});
        const QByteArray image = m_db->exportImage();
        writeAtomically(m_fs, m_path, image, m_clock());
    } catch (...) {
        m_dirty = true;
        setSaveState({SaveStatus::Error, m_saveState.lastSavedAt});
        // A save after a change that fails as well leaves the pending retry
        // where it is: the back-off counts the retries only.
        if (!m_retry->isActive()) {
            m_retry->start(std::chrono::milliseconds(m_retryDelayMs));
            m_retryDelayMs = std::min(m_retryDelayMs * 2, kMaxSaveRetryMs);
        }
        throw;
    }
    m_retry->stop();
    m_retryDelayMs = kFirstSaveRetryMs;
    setSaveState({m_dirty ? SaveStatus::Dirty : SaveStatus::Saved, m_clock()});
}

void DatabaseFile::setSaveState(SaveState state)
{
    if (state == m_saveState)
        return;
    m_saveState = std::move(state);
    const SaveState snapshot = m_saveState;
    m_saveListeners.notify(snapshot);
}

void DatabaseFile::reportSaveError(const std::exception_ptr& error) const
{
    if (onSaveError)
        onSaveError(error);
}

void DatabaseFile::close()
{
    if (m_closed)
        return;
    if (m_saving)
        throw Error(QStringLiteral("Файл «%1» ещё сохраняется").arg(m_path));
    flush();
    m_autosave->stop();
    m_retry->stop();
    m_dbSubscription.unsubscribe();
    m_listening = false;
    releaseLock();
    m_db->close();
    m_closed = true;
}

// ---- CompetitionFile ---------------------------------------------------------

CompetitionFile::~CompetitionFile()
{
    if (m_heartbeat)
        m_heartbeat->stop();
}

void CompetitionFile::startLock(const QString& owner, Clock clock)
{
    m_lockOwner = owner;
    m_lockClock = std::move(clock);
    if (!m_heartbeat)
        m_heartbeat = timers()(TimerMode::Repeating, [this] { onHeartbeat(); });
    m_heartbeat->start(std::chrono::milliseconds(kLockHeartbeatMs));
}

void CompetitionFile::onHeartbeat()
{
    if (!m_lockOwner)
        return;
    try {
        refreshLock(fs(), path(), *m_lockOwner, m_lockClock);
    } catch (const std::exception&) {
        // The next beat tries again; the lock only goes stale after four misses.
    }
}

void CompetitionFile::releaseLock()
{
    if (m_heartbeat)
        m_heartbeat->stop();
    if (!m_lockOwner)
        return;
    removeOwnLock(fs(), path(), *m_lockOwner);
    m_lockOwner.reset();
}

} // namespace plyx
