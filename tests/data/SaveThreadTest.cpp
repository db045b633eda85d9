// Saves on a worker thread: the window's thread only takes the image, the
// write waits on a drive that answers when the test lets it, and the save
// states the screens see come in the same order as with saves done inline.

#include "StorageTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/Locks.h"
#include "data/SaveWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace plyx {
namespace {

using namespace test;

// A drive on which the creation of a temporary file (the slow part of a
// save) waits until the test opens the gate, or five seconds at most (so that
// a write on the wrong thread fails the test instead of hanging it); every
// other call goes through. Which threads touched the lock is written down.
class GatedFiles final : public FileService {
public:
    explicit GatedFiles(FileService& inner) : m_inner(inner) {}

    // Only writes of temporary files whose name ends with `suffix` wait.
    void close(const QString& suffix = QStringLiteral(".plyx.tmp"))
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
        m_gated = suffix;
    }
    void failWrites(bool fail)
    {
        const std::lock_guard lock(m_mutex);
        m_fail = fail;
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Waits until a write stands at the closed gate.
    bool waitForWaiting()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_waiting > 0; });
    }
    // The threads that read or wrote the lock file since the last call.
    std::set<std::thread::id> takeLockThreads()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_lockThreads, {});
    }

    QString documentsFolder() override { return m_inner.documentsFolder(); }
    QString separator() override { return m_inner.separator(); }
    bool exists(const QString& path) override
    {
        touched(path);
        return m_inner.exists(path);
    }
    void createDirectory(const QString& path, bool recursive) override { m_inner.createDirectory(path, recursive); }
    QByteArray readFile(const QString& path) override
    {
        touched(path);
        return m_inner.readFile(path);
    }
    std::optional<qint64> fileSize(const QString& path) override { return m_inner.fileSize(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override
    {
        touched(path);
        m_inner.writeFile(path, bytes);
    }
    void createFile(const QString& path, const QByteArray& bytes) override
    {
        touched(path);
        {
            std::unique_lock lock(m_mutex);
            if (path.endsWith(m_gated)) {
                ++m_waiting;
                m_changed.notify_all();
                m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
                --m_waiting;
                if (m_fail)
                    throw Error(QStringLiteral("Нет места на диске"));
            }
        }
        m_inner.createFile(path, bytes);
    }
    void rename(const QString& from, const QString& to) override
    {
        touched(to);
        m_inner.rename(from, to);
    }
    void renameNew(const QString& from, const QString& to) override
    {
        touched(to);
        m_inner.renameNew(from, to);
    }
    void remove(const QString& path) override
    {
        touched(path);
        m_inner.remove(path);
    }
    void syncFolder(const QString& path) override { m_inner.syncFolder(path); }
    std::vector<DirEntry> readDirectory(const QString& path) override { return m_inner.readDirectory(path); }
    void moveToTrash(const QString& path) override { m_inner.moveToTrash(path); }

private:
    void touched(const QString& path)
    {
        // The lock itself and its temporary files.
        if (!path.contains(QStringLiteral(".plyx.lock")))
            return;
        const std::lock_guard lock(m_mutex);
        m_lockThreads.insert(std::this_thread::get_id());
    }

    FileService& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QString m_gated = QStringLiteral(".plyx.tmp"); // guarded by m_mutex
    std::set<std::thread::id> m_lockThreads;       // guarded by m_mutex
    bool m_open = true;                            // guarded by m_mutex
    bool m_fail = false;                           // guarded by m_mutex
    int m_waiting = 0;                             // guarded by m_mutex
};

QString storedTitle(const QString& path)
{
    Database db(readFile(path));
    return db.get(QStringLiteral("SELECT title FROM competition WHERE id = 1"))->text("title");
}

class SaveThreadTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        StorageService::Options options;
        options.clock = timers.clock();
        options.timers = timers.factory();
        options.newId = [this] { return testUuid(++idCounter); };
        options.ownerId = QStringLiteral("owner-threaded-window");
        options.saveWorker = threadSaveWorker();
        threaded = std::make_unique<StorageService>(FileSystemBridge(gated), std::move(options));
        threaded->init();
        file = threaded->createCompetition();
        watching = file->subscribeSave([this](const SaveState& s) {
            seen.push_back(s.status);
            shownTakenOver = shownTakenOver || s.takenOver;
        });
        file->onSaveError = [this](const std::exception_ptr& e) { errors.push_back(errorText(e)); };
    }

    void TearDown() override
    {
        gated.open();
        watching.unsubscribe();
        file.reset();
        threaded.reset();
    }

    void setTitle(const QString& title)
    {
        file->db().run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {title});
    }

    // Lets the window's thread take the outcomes the worker sent back.
    bool settle()
    {
        for (int i = 0; i < 1000 && (file->isSaving() || file->isRenewingLock()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !file->isSaving() && !file->isRenewingLock();
    }

    GatedFiles gated{real};
    std::unique_ptr<StorageService> threaded;
    std::unique_ptr<CompetitionFile> file;
    Subscription watching;
    std::vector<SaveStatus> seen;
    bool shownTakenOver = false; // a save state with takenOver reached the listeners
    std::vector<QString> errors;
};

TEST_F(SaveThreadTest, TheWindowGoesOnWhileTheDriveWritesAndSeesTheSameStates)
{
    setTitle(QStringLiteral("первое"));
    gated.close();
    QElapsedTimer clock;
    clock.start();
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    // The write stands at the gate, yet the window's thread is back at once.
    ASSERT_TRUE(gated.waitForWaiting());
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(file->isSaving());
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saving);
    EXPECT_EQ(storedTitle(file->path()), QString());

    // Typing on during the write: the change waits for the next save.
    setTitle(QStringLiteral("второе"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saving);
    gated.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(storedTitle(file->path()), QStringLiteral("первое"));
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Dirty, timers.now()}));
    EXPECT_TRUE(file->isSaveScheduled());

    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    ASSERT_TRUE(settle());
    EXPECT_EQ(storedTitle(file->path()), QStringLiteral("второе"));
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Saved, timers.now()}));
    EXPECT_EQ(seen, (std::vector{SaveStatus::Dirty, SaveStatus::Saving, SaveStatus::Dirty, SaveStatus::Saving,
                                 SaveStatus::Saved}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SaveThreadTest, FlushAndCloseWaitForTheWriteOnTheDrive)
{
    const struct {
        const char* label;
        bool close;
    } cases[] = {{"flush", false}, {"close", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        setTitle(QStringLiteral("в пути"));
        gated.close();
        timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
        ASSERT_TRUE(gated.waitForWaiting());
        setTitle(QString::fromLatin1(c.label));
        // Opens the gate a moment later, from elsewhere, as a slow drive would.
        std::thread drive([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gated.open();
        });
        if (c.close)
            file->close();
        else
            file->flush();
        drive.join();
        // Both writes are on disk when the call returns, the newest last.
        EXPECT_FALSE(file->isSaving());
        EXPECT_FALSE(file->isDirty());
        EXPECT_EQ(storedTitle(file->path()), QString::fromLatin1(c.label));
        EXPECT_EQ(file->isClosed(), c.close);
    }
    EXPECT_FALSE(QFile::exists(file->path() + QStringLiteral(".lock")));
}

TEST_F(SaveThreadTest, AFailedOrRefusedWriteIsToldOnTheWindowsThread)
{
    const QString lockMessage = QStringLiteral("Соревнование открыто в другом окне приложения: изменения этого окна в "
                                               "файл больше не записываются. Сохраните их копией.");
    setTitle(QStringLiteral("сохранено"));
    file->flush();
    const QDateTime savedAt = timers.now();

    // A full drive: the error state, a retry waiting, the owner told once.
    gated.failWrites(true);
    setTitle(QStringLiteral("не влезло"));
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    ASSERT_TRUE(settle());
    EXPECT_EQ(storedTitle(file->path()), QStringLiteral("сохранено"));
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Error, savedAt}));
    EXPECT_TRUE(file->isRetryScheduled());
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Нет места на диске")});

    // The drive is back, but another window has taken the competition over:
    // the retry finds it on the worker, and the file is left to them.
    gated.failWrites(false);
    auto other = makeService(QStringLiteral("owner-other-window"));
    other->init();
    auto theirs = other->openCompetition(QFileInfo(file->path()).fileName(), true);
    timers.advance(std::chrono::milliseconds(kFirstSaveRetryMs));
    ASSERT_TRUE(settle());
    EXPECT_EQ(storedTitle(file->path()), QStringLiteral("сохранено"));
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Error, savedAt, true}));
    EXPECT_FALSE(file->isRetryScheduled());
    EXPECT_EQ(errors.size(), 1u); // a retry tells nobody
    EXPECT_THROW(file->flush(), LockTakenOverError);
    EXPECT_EQ(LockTakenOverError().message(), lockMessage);
    theirs->releaseLock();
}

TEST_F(SaveThreadTest, TheHeartbeatTouchesTheLockOnlyOnTheWorkerAndATakeoverItFindsIsShown)
{
    const std::thread::id window = std::this_thread::get_id();
    const QString name = QFileInfo(file->path()).fileName();
    setTitle(QStringLiteral("до продления"));
    file->flush();
    gated.takeLockThreads();

    // The drive holds the renewed lock's write: the window's thread is back
    // at once, and typing goes on meanwhile.
    gated.close(QStringLiteral(".plyx.lock.tmp"));
    timers.advance(std::chrono::milliseconds(kLockHeartbeatMs));
    ASSERT_TRUE(gated.waitForWaiting());
    EXPECT_TRUE(file->isRenewingLock());
    setTitle(QStringLiteral("во время продления"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Dirty);
    gated.open();
    ASSERT_TRUE(settle());
    const auto renewed = readLock(FileSystemBridge(real), lockOf(name));
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->owner, QStringLiteral("owner-threaded-window"));
    EXPECT_EQ(renewed->at, QStringLiteral("2024-05-01T08:00:30.000Z"));
    std::set<std::thread::id> lockThreads = gated.takeLockThreads();
    EXPECT_EQ(lockThreads.size(), 1u);
    EXPECT_EQ(lockThreads.count(window), 0u);
    EXPECT_TRUE(file->isHeartbeatActive());
    file->flush();
    const QDateTime secondSave = timers.now();
    EXPECT_FALSE(shownTakenOver);

    // Another window forces the competition open. The next beat finds its
    // lock on the worker; this thread hears of it and shows it.
    auto other = makeService(QStringLiteral("owner-other-window"));
    other->init();
    auto theirs = other->openCompetition(name, true);
    gated.takeLockThreads();
    timers.advance(std::chrono::milliseconds(kLockHeartbeatMs));
    ASSERT_TRUE(settle());
    lockThreads = gated.takeLockThreads();
    EXPECT_EQ(lockThreads.count(window), 0u);
    EXPECT_FALSE(lockThreads.empty());
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Error, secondSave, true}));
    EXPECT_TRUE(shownTakenOver);
    EXPECT_FALSE(file->isHeartbeatActive());
    EXPECT_EQ(file->lockOwner(), std::nullopt);
    EXPECT_EQ(readLock(FileSystemBridge(real), lockOf(name))->owner, QStringLiteral("owner-other-window"));
    theirs->releaseLock();
}

TEST_F(SaveThreadTest, ClosingWhileTheLockIsRenewedOnTheDriveLeavesNoLock)
{
    const QString name = QFileInfo(file->path()).fileName();
    gated.close(QStringLiteral(".plyx.lock.tmp"));
    timers.advance(std::chrono::milliseconds(kLockHeartbeatMs));
    ASSERT_TRUE(gated.waitForWaiting());
    std::thread drive([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gated.open();
    });
    file->close();
    drive.join();
    // Everything queued on the worker has run once both owners are gone: a
    // renewal that outlived the removal would have put the lock back.
    file.reset();
    threaded.reset();
    EXPECT_FALSE(QFile::exists(lockOf(name)));
    EXPECT_TRUE(QFile::exists(pathOf(name)));
}

} // namespace
} // namespace plyx
