// The lock file that keeps a competition in one window: its exact format,
// what counts as no lock, when a lock is taken over, and the heartbeat that
// keeps it fresh.

#include "StorageTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/Locks.h"

namespace plyx {
namespace {

using namespace test;
using Op = FaultyFileService::Op;

// Calls the lock functions directly, with no competition open. "c.plyx" is only a name here: the
// tests write the lock beside it and never the file itself.
class LockFileTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        fs = std::make_unique<FileSystemBridge>(faulty);
        path = pathOf(QStringLiteral("c.plyx"));
        lock = lockPath(path);
    }

    // A lock by another window, written `ageMs` before now.
    void otherLock(qint64 ageMs)
    {
        // A larger age means an older lock. With the clock at 08:00:00.000, an age of 120 001
        // gives 07:57:59.999Z.
        const QString at = instantText(timers.now().addMSecs(-ageMs));
        // Written straight to disk and not through writeLock, so the checks do not lean on the
        // code they test.
        writeFile(lock, QStringLiteral(R"({"owner":"other-window","at":"%1"})").arg(at).toUtf8());
    }

    // Empty when there is no readable lock, so a test that writes current()-> relies on one being
    // there.
    std::optional<LockInfo> current() const { return readLock(*fs, lock); }

    std::unique_ptr<FileSystemBridge> fs;
    QString path;
    QString lock;
};

TEST_F(LockFileTest, LockIsCompactJsonWithOwnerThenInstant)
{
    EXPECT_EQ(lockPath(QStringLiteral("/a/b.plyx")), QStringLiteral("/a/b.plyx.lock"));
    writeLock(*fs, lock, QStringLiteral("окно-1"), timers.clock());
    // Compared byte by byte: no spaces, owner first, Cyrillic as plain UTF-8 and not as escapes,
    // milliseconds and a Z on the instant.
    EXPECT_EQ(readFile(lock), QStringLiteral(R"({"owner":"окно-1","at":"2024-05-01T08:00:00.000Z"})").toUtf8());
    EXPECT_EQ(current(), (LockInfo{QStringLiteral("окно-1"), QStringLiteral("2024-05-01T08:00:00.000Z")}));

    // The instant is written in UTC whatever zone the clock reads in: 03:00 on
    // 2 May in Novosibirsk, where the tests run, is 20:00 on 1 May in UTC.
    const QDateTime local(QDate(2024, 5, 2), QTime(3, 0));
    writeLock(*fs, lock, QStringLiteral("окно-2"), [local] { return local; });
    EXPECT_EQ(current(), (LockInfo{QStringLiteral("окно-2"), QStringLiteral("2024-05-01T20:00:00.000Z")}));
}

TEST_F(LockFileTest, AnythingButAnObjectWithTwoTextMembersIsNoLock)
{
    EXPECT_EQ(current(), std::nullopt); // missing
    // Besides wrong shapes and types, the list has bytes that are not valid UTF-8 inside a string,
    // and last an object whose closing brace is cut off.
    const QList<QByteArray> notLocks = {
        "",
        "{}",
        "Соревнование открыто",
        "[\"owner\",\"at\"]",
        R"({"owner":"x"})",
        R"({"at":"2024-05-01T08:00:00.000Z"})",
        R"({"owner":7,"at":"2024-05-01T08:00:00.000Z"})",
        R"({"owner":"x","at":null})",
        "{\"owner\":\"\xff\xfe\",\"at\":\"2024-05-01T08:00:00.000Z\"}",
        R"({"owner":"x","at":"2024-05-01T08:00:00.000Z")",
    };
    for (const QByteArray& bytes : notLocks) {
        SCOPED_TRACE(bytes.toStdString());
        writeFile(lock, bytes);
        EXPECT_EQ(current(), std::nullopt);
        // …and so it is simply overwritten.
        EXPECT_NO_THROW(acquireLock(*fs, path, QStringLiteral("me"), timers.clock()));
        // The lock is now a valid one of "me", so each round has to write its own bytes before it
        // reads.
        EXPECT_EQ(current()->owner, QStringLiteral("me"));
    }
    // Extra members do no harm.
    writeFile(lock, R"({"at":"2024-05-01T08:00:00.000Z","owner":"x","pid":5})");
    EXPECT_EQ(current(), (LockInfo{QStringLiteral("x"), QStringLiteral("2024-05-01T08:00:00.000Z")}));
}

TEST_F(LockFileTest, AnotherWindowsFreshLockRefusesAndIsLeftAlone)
{
    // 120 000 ms, the time of four heartbeats, is the last age that still counts as fresh; one
    // millisecond more is stale, as the next test shows.
    for (const qint64 age : {0LL, 90'000LL, 120'000LL}) {
        SCOPED_TRACE(age);
        otherLock(age);
        const QByteArray before = readFile(lock);
        EXPECT_THROW(acquireLock(*fs, path, QStringLiteral("me"), timers.clock()), FileLockedError);
        // Even the time must stay: a refused window that renewed the lock would keep it fresh for
        // an owner that may be gone.
        EXPECT_EQ(readFile(lock), before);
    }
    // EXPECT_THROW does not hand over the exception, so the text needs a try of its own. The lock
    // of the last round is still there and the clock has not moved, so it still refuses.
    try {
        acquireLock(*fs, path, QStringLiteral("me"), timers.clock());
        ADD_FAILURE() << "a fresh lock of another window was taken";
    } catch (const FileLockedError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Соревнование уже открыто в другом окне приложения"));
    }
}

TEST_F(LockFileTest, StaleForcedOwnAndUndatedLocksAreTaken)
{
    // Puts a lock in place, takes it, then checks owner and instant together: a takeover that kept
    // the old time would leave a lock about to go stale.
    const auto takes = [&](const char* what, auto&& prepare, bool force) {
        SCOPED_TRACE(what);
        prepare();
        EXPECT_NO_THROW(acquireLock(*fs, path, QStringLiteral("me"), timers.clock(), force));
        EXPECT_EQ(current(), (LockInfo{QStringLiteral("me"), instantText(timers.now())}));
    };
    takes("just stale", [&] { otherLock(120'001); }, false);
    takes("three minutes old", [&] { otherLock(180'000); }, false);
    // One second old, so only `force` gets past it.
    takes("forced", [&] { otherLock(1'000); }, true);
    // Fresh as well, but a window is not shut out by its own lock.
    takes("own", [&] { writeFile(lock, R"({"owner":"me","at":"2024-05-01T07:59:59.000Z"})"); }, false);
    // The text is no instant, so the lock has no age; it is taken, since it could otherwise never
    // go stale.
    takes("undated", [&] { writeFile(lock, R"({"owner":"other","at":"вчера"})"); }, false);
}

TEST_F(LockFileTest, RefreshAndRemoveLeaveAnotherOwnersLockAlone)
{
    otherLock(1'000);
    const QByteArray others = readFile(lock);
    // Both calls return quietly when the lock is another's; neither throws.
    refreshLock(*fs, path, QStringLiteral("me"), timers.clock());
    removeOwnLock(*fs, path, QStringLiteral("me"));
    EXPECT_EQ(readFile(lock), others);

    writeLock(*fs, lock, QStringLiteral("me"), timers.clock());
    timers.advance(5s);
    refreshLock(*fs, path, QStringLiteral("me"), timers.clock());
    EXPECT_EQ(current()->at, QStringLiteral("2024-05-01T08:00:05.000Z"));
    removeOwnLock(*fs, path, QStringLiteral("me"));
    EXPECT_FALSE(QFile::exists(lock));

    // No lock: refresh writes one, remove has nothing to do.
    EXPECT_NO_THROW(removeOwnLock(*fs, path, QStringLiteral("me")));
    refreshLock(*fs, path, QStringLiteral("me"), timers.clock());
    EXPECT_EQ(current()->owner, QStringLiteral("me"));
}

// ---- Heartbeat of an open competition ------------------------------------------------

class LockHeartbeatTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        // Creating the competition also takes its lock, at 08:00:00 on the test clock, and starts
        // the heartbeat.
        file = storage->createCompetition();
        lock = lockPath(file->path());
    }

    std::optional<LockInfo> current() const { return readLock(storage->fileSystem(), lock); }

    std::unique_ptr<CompetitionFile> file;
    QString lock;
};

TEST_F(LockHeartbeatTest, LockIsRenewedEveryThirtySeconds)
{
    EXPECT_EQ(current(), (LockInfo{storage->ownerId(), QStringLiteral("2024-05-01T08:00:00.000Z")}));
    EXPECT_EQ(file->lockOwner(), storage->ownerId());
    // One millisecond short of the beat; the next step completes the 30 seconds.
    timers.advance(29'999ms);
    EXPECT_EQ(current()->at, QStringLiteral("2024-05-01T08:00:00.000Z"));
    timers.advance(1ms);
    EXPECT_EQ(current()->at, QStringLiteral("2024-05-01T08:00:30.000Z"));
    // Two beats fall into this minute, at 08:01:00 and 08:01:30, and the later one is what
    // remains.
    timers.advance(60s);
    EXPECT_EQ(current()->at, QStringLiteral("2024-05-01T08:01:30.000Z"));
}

TEST_F(LockHeartbeatTest, AWindowThatLostItsLockStopsRenewingIt)
{
    // Puts the two heartbeats out of step: the first window beats at 08:00:30, the second, opened
    // at 08:00:10, at 08:00:40.
    timers.advance(10s);
    const auto other = makeService(QStringLiteral("owner-second-window"));
    other->init();
    const QString name = QFileInfo(file->path()).fileName();
    EXPECT_THROW(other->openCompetition(name), FileLockedError);
    auto taken = other->openCompetition(name, true);
    EXPECT_EQ(current(), (LockInfo{QStringLiteral("owner-second-window"), instantText(timers.now())}));

    // Both heartbeats run; only the new owner's writes the lock.
    const QDateTime takenAt = timers.now();
    // Takes the clock to 08:00:45, past one beat of each window. The lock must show 08:00:40, the
    // new owner's.
    timers.advance(35s);
    EXPECT_EQ(current()->owner, QStringLiteral("owner-second-window"));
    EXPECT_EQ(current()->at, instantText(takenAt.addSecs(30)));
    // The first window keeps working on its file, and closing it leaves the lock be.
    file->close();
    EXPECT_EQ(current()->owner, QStringLiteral("owner-second-window"));
    // Only the close of the window that owns the lock removes it.
    taken->close();
    EXPECT_EQ(current(), std::nullopt);
}

TEST_F(LockHeartbeatTest, AFailedBeatIsIgnoredAndTheNextOneRenews)
{
    FaultyFileService::Fault fault;
    // A lock is written to a temporary file first and then renamed, so this suffix hits the
    // heartbeat's write and no other.
    fault.pathSuffix = QStringLiteral(".lock.tmp");
    faulty.inject(Op::Write, fault);
    EXPECT_NO_THROW(timers.advance(30s));
    // The failure struck the temporary file, so the previous lock is still whole.
    EXPECT_EQ(current()->at, QStringLiteral("2024-05-01T08:00:00.000Z"));
    // The next beat comes at its usual time, 08:01:00, and the fault is used up by then.
    timers.advance(30s);
    EXPECT_EQ(current()->at, QStringLiteral("2024-05-01T08:01:00.000Z"));
}

TEST_F(LockHeartbeatTest, ReleasingStopsTheHeartbeatAndRemovesTheLock)
{
    file->releaseLock();
    EXPECT_FALSE(file->isHeartbeatActive());
    EXPECT_FALSE(QFile::exists(lock));
    // Time for ten beats. A beat still running would show, because refreshing a missing lock
    // writes a new one.
    timers.advance(5min);
    EXPECT_FALSE(QFile::exists(lock));
}

} // namespace
} // namespace plyx
