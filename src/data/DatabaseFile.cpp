#include "data/DatabaseFile.h"

#include "data/Locks.h"
#include "data/TempFiles.h"
#include "host/Error.h"

#include <QObject>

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
                           TimerFactory timers, std::shared_ptr<SaveWorker> worker)
    : m_fs(fs)
    , m_path(std::move(path))
    , m_db(std::move(db))
    , m_clock(std::move(clock))
    , m_timers(std::move(timers))
    , m_worker(worker ? std::move(worker) : inlineSaveWorker())
    , m_receiver(std::make_unique<QObject>())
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
    saveBeforeDestruction();
    // A save still running writes into this file's path and reports to its
    // receiver: it must end first.
    if (m_running)
        m_running->done.wait();
    m_dbSubscription.unsubscribe();
}

void DatabaseFile::saveBeforeDestruction()
{
    // Owners close or flush their files; one dropped with changes pending
    // still gets its save rather than losing them without a word.
    if (m_dirty && !m_closed && !(m_saving && !m_running) && !isTakenOver() && m_db->isOpen()) {
        try {
            flush();
        } catch (...) {
            reportSaveError(std::current_exception());
        }
    }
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
    // Taken over: the state already says so, and a toast after every
    // keystroke would say nothing new.
    if (isTakenOver() || m_closed)
        return;
    if (m_saving) {
        // Saves never overlap: this one runs as soon as the current one ends,
        // and will export whatever the database holds by then.
        m_flushQueued = true;
        return;
    }
    beginSave(SaveKind::Automatic);
}

void DatabaseFile::onRetryTimer()
{
    // A save running now decides the state; its failure starts the next wait.
    if (isTakenOver() || m_closed || m_saving)
        return;
    beginSave(SaveKind::Retry);
}

void DatabaseFile::flush()
{
    if (m_closed)
        return;
    // Asked for by someone: the disk may well be back, so the next automatic
    // retry comes soon again.
    m_retry->stop();
    m_retryDelayMs = kFirstSaveRetryMs;
    m_autosave->stop();
    if (m_saving && !m_running) {
        // From inside a save (the image being taken or written inline).
        m_flushQueued = true;
        return;
    }
    awaitSave();
    if (!m_dirty)
        return;
    if (isTakenOver())
        throw LockTakenOverError();
    beginSave(SaveKind::Asked);
    awaitSave();
}

void DatabaseFile::awaitSave()
{
    // Saves queued behind the awaited one start as it finishes; wait for them
    // too, so that what was asked for is on disk on return.
    while (m_running) {
        m_running->done.wait();
        finishSave();
    }
}

std::shared_future<void> DatabaseFile::postToWorker(SaveWorker::Job job, std::function<void()> arrived)
{
    // Runs on the worker; the receiver lives as long as this file, which
    // waits for what it posted before it goes.
    QObject* receiver = m_receiver.get();
    auto posted = [receiver, arrived = std::move(arrived)] {
        QMetaObject::invokeMethod(receiver, arrived, Qt::QueuedConnection);
    };
    return m_worker->post(std::move(job), std::move(posted));
}

void DatabaseFile::beginSave(SaveKind kind)
{
    if (!m_dirty)
        return;
    m_saving = true;
    // Cleared before the export: a change from here on belongs to the next save.
    m_dirty = false;
    const std::uint64_t id = ++m_lastSaveId;
    std::shared_future<void> done;
    try {
        if (kind != SaveKind::Retry)
            setSaveState({SaveStatus::Saving, m_saveState.lastSavedAt});
        const QByteArray image = m_db->exportImage();
        SaveWorker::Job job = [fs = m_fs, path = m_path, image, now = m_clock(), guard = writeGuard()] {
            // Read before anything is written: a window whose file another
            // one took over must not put its older state over theirs.
            if (guard)
                guard();
            writeAtomically(fs, path, image, now);
        };
        done = postToWorker(std::move(job), [this, id] {
            if (m_running && m_running->id == id)
                finishSave();
        });
    } catch (...) {
        std::promise<void> failed;
        failed.set_exception(std::current_exception());
        done = failed.get_future().share();
    }
    m_running = RunningSave{id, kind, done};
    // An inline worker has written already.
    if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        finishSave();
}

void DatabaseFile::finishSave()
{
    const RunningSave save = *m_running;
    m_running.reset();
    std::exception_ptr failure;
    try {
        save.done.get();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // A listener that throws here must not leave the file saving for good.
        struct SavingReset {
            bool& saving;
            ~SavingReset() { saving = false; }
        } reset{m_saving};
        if (!failure) {
            m_retry->stop();
            m_retryDelayMs = kFirstSaveRetryMs;
            setSaveState({m_dirty ? SaveStatus::Dirty : SaveStatus::Saved, m_clock()});
        } else {
            m_dirty = true;
            bool takenOver = false;
            try {
                std::rethrow_exception(failure);
            } catch (const LockTakenOverError&) {
                takenOver = true;
            } catch (...) {
            }
            if (takenOver) {
                lockLost();
            } else {
                setSaveState({SaveStatus::Error, m_saveState.lastSavedAt});
                // A save after a change that fails as well leaves the pending
                // retry where it is: the back-off counts the retries only.
                if (!m_retry->isActive()) {
                    m_retry->start(std::chrono::milliseconds(m_retryDelayMs));
                    m_retryDelayMs = std::min(m_retryDelayMs * 2, kMaxSaveRetryMs);
                }
            }
        }
    }
    if (m_flushQueued && !m_closed && !isTakenOver()) {
        m_flushQueued = false;
        // Whoever queued it has returned long ago; a failure goes to the owner.
        beginSave(SaveKind::Automatic);
    }
    m_flushQueued = false;
    if (failure) {
        if (save.kind == SaveKind::Asked)
            std::rethrow_exception(failure);
        if (save.kind == SaveKind::Automatic)
            reportSaveError(failure);
    }
}

void DatabaseFile::takeOver()
{
    if (isTakenOver())
        return;
    m_autosave->stop();
    m_retry->stop();
    setSaveState({SaveStatus::Error, m_saveState.lastSavedAt, true});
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
    if (m_saving && !m_running)
        throw Error(QStringLiteral("Файл «%1» ещё сохраняется").arg(m_path));
    flush();
    detach();
}

void DatabaseFile::closeWithoutSaving()
{
    if (m_closed)
        return;
    if (m_saving && !m_running)
        throw Error(QStringLiteral("Файл «%1» ещё сохраняется").arg(m_path));
    // A save already handed over ends before the file is let go; its outcome
    // no longer matters.
    if (m_running) {
        m_running->done.wait();
        m_running.reset();
        m_saving = false;
    }
    detach();
}

void DatabaseFile::detach()
{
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
    // Here, not in the base: only while this part lives does the save look
    // at the lock first.
    saveBeforeDestruction();
    // A renewal on the worker reports to this file.
    awaitRenewal();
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
    // A renewal still waiting on a slow drive will do for this beat too.
    if (!m_lockOwner || m_renewal)
        return;
    const std::uint64_t id = ++m_lastRenewalId;
    auto stillOurs = std::make_shared<bool>(true);
    std::shared_future<void> done;
    try {
        // The instant is taken here: the worker must not call a clock that
        // belongs to this thread.
        SaveWorker::Job job = [fs = fs(), path = path(), owner = *m_lockOwner, now = m_lockClock(), stillOurs] {
            *stillOurs = refreshLock(fs, path, owner, [now] { return now; });
        };
        done = postToWorker(std::move(job), [this, id] {
            if (m_renewal && m_renewal->id == id)
                finishRenewal();
        });
    } catch (const std::exception&) {
        return; // the next beat tries again
    }
    m_renewal = Renewal{id, std::move(stillOurs), std::move(done)};
    // An inline worker has renewed already.
    if (m_renewal->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        finishRenewal();
}

void CompetitionFile::finishRenewal()
{
    const Renewal renewal = std::move(*m_renewal);
    m_renewal.reset();
    bool stillOurs = true;
    try {
        renewal.done.get();
        stillOurs = *renewal.stillOurs;
    } catch (const std::exception&) {
        // The next beat tries again; the lock only goes stale after four misses.
    }
    // Released, or already found lost by a save, since the renewal was queued:
    // nothing is left to decide.
    if (!stillOurs && m_lockOwner)
        lockLost();
}

void CompetitionFile::awaitRenewal()
{
    if (!m_renewal)
        return;
    m_renewal->done.wait();
    m_renewal.reset();
}

std::function<void()> CompetitionFile::writeGuard() const
{
    if (!m_lockOwner)
        return {};
    // An unreadable lock proves nothing either way; the write then goes on
    // (and most likely fails on the same disk).
    return [fs = fs(), path = path(), owner = *m_lockOwner] {
        const auto lock = readLock(fs, lockPath(path));
        if (lock && lock->owner != owner)
            throw LockTakenOverError();
    };
}

void CompetitionFile::lockLost()
{
    if (m_heartbeat)
        m_heartbeat->stop();
    // The lock is the other window's now: never renewed nor removed from here.
    m_lockOwner.reset();
    takeOver();
}

void CompetitionFile::releaseLock()
{
    if (m_heartbeat)
        m_heartbeat->stop();
    // Whatever it found, the removal below looks at the lock again.
    awaitRenewal();
    if (!m_lockOwner)
        return;
    removeOwnLock(fs(), path(), *m_lockOwner);
    m_lockOwner.reset();
}

} // namespace plyx
