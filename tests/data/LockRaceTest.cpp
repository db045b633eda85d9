// Two windows racing for one competition's lock: a lock is never seen half
// written, a lock that appears while this window writes its own is not
// overwritten, and of two windows replacing a stale lock at once only the
// one whose lock ends up on disk goes on.

#include "StorageTestSupport.h"

#include "data/Locks.h"
#include "host/Error.h"

namespace plyx {
namespace {

using namespace test;

const QByteArray kStaleOther = R"({"owner":"other-window","at":"2024-05-01T07:55:00.000Z"})";
const QByteArray kFreshOther = R"({"owner":"other-window","at":"2024-05-01T08:00:00.000Z"})";

// Passes everything on to `inner`, but runs `afterRename` once a rename has
// landed: the moment another window's own rename may follow ours.
class AfterRenameFiles final : public FileService {
public:
    explicit AfterRenameFiles(FileService& inner) : m_inner(inner) {}

    std::function<void(const QString& to)> afterRename;

    QString documentsFolder() override { return m_inner.documentsFolder(); }
    QString separator() override { return m_inner.separator(); }
    bool exists(const QString& path) override { return m_inner.exists(path); }
    void createDirectory(const QString& path, bool recursive) override { m_inner.createDirectory(path, recursive); }
    QByteArray readFile(const QString& path) override { return m_inner.readFile(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override { m_inner.writeFile(path, bytes); }
    void createFile(const QString& path, const QByteArray& bytes) override { m_inner.createFile(path, bytes); }
    void rename(const QString& from, const QString& to) override
    {
        m_inner.rename(from, to);
        if (afterRename)
            std::exchange(afterRename, {})(to);
    }
    void renameNew(const QString& from, const QString& to) override
    {
        m_inner.renameNew(from, to);
        if (afterRename)
            std::exchange(afterRename, {})(to);
    }
    void remove(const QString& path) override { m_inner.remove(path); }
    void syncFolder(const QString& path) override { m_inner.syncFolder(path); }
    std::vector<DirEntry> readDirectory(const QString& path) override { return m_inner.readDirectory(path); }
    void moveToTrash(const QString& path) override { m_inner.moveToTrash(path); }

private:
    FileService& m_inner;
};

class LockRaceTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        path = pathOf(QStringLiteral("c.plyx"));
        lock = lockPath(path);
    }

    QStringList temporaries() const
    {
        return QDir(competitions()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    FileSystemBridge fs{hooked};
    QString path;
    QString lock;
};

TEST_F(LockRaceTest, ALockWriteCutShortLeavesThePreviousLockWhole)
{
    // Without a temporary file the lock would hold `{"owner"` now, which every
    // other window reads as no lock at all.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "replacing a stale lock" : "creating a missing lock");
        if (present) {
            writeFile(lock, kStaleOther);
        } else {
            QFile::remove(lock);
        }
        faulty.failNextWrite(8);
        EXPECT_THROW(acquireLock(fs, path, QStringLiteral("this-window"), timers.clock()), Error);
        EXPECT_EQ(QFile::exists(lock), present);
        if (present) {
            EXPECT_EQ(readFile(lock), kStaleOther);
        }
        EXPECT_EQ(temporaries(), QStringList());
    }
}

TEST_F(LockRaceTest, ALockCreatedWhileThisWindowWritesItsOwnIsKept)
{
    // Both windows found no lock; the other one publishes first.
    hooked.beforeWrite = [this](const QString&) { writeFile(lock, kFreshOther); };
    EXPECT_THROW(acquireLock(fs, path, QStringLiteral("this-window"), timers.clock()), FileLockedError);
    EXPECT_EQ(readFile(lock), kFreshOther);
    EXPECT_EQ(temporaries(), QStringList());

    // Taking over on purpose still replaces it.
    QFile::remove(lock);
    hooked.beforeWrite = [this](const QString&) { writeFile(lock, kFreshOther); };
    acquireLock(fs, path, QStringLiteral("this-window"), timers.clock(), true);
    EXPECT_EQ(readFile(lock), QByteArray(R"({"owner":"this-window","at":"2024-05-01T08:00:00.000Z"})"));
}

TEST_F(LockRaceTest, OfTwoWindowsTakingAStaleLockTheOneOverwrittenBacksOff)
{
    AfterRenameFiles racing(hooked);
    const FileSystemBridge racingFs(racing);
    writeFile(lock, kStaleOther);
    racing.afterRename = [this](const QString& to) {
        if (to == lock)
            writeFile(lock, R"({"owner":"third-window","at":"2024-05-01T08:00:00.000Z"})");
    };
    EXPECT_THROW(acquireLock(racingFs, path, QStringLiteral("this-window"), timers.clock()), FileLockedError);
    EXPECT_EQ(readLock(fs, lock)->owner, QStringLiteral("third-window"));

    // Without a rival the same takeover succeeds.
    writeFile(lock, kStaleOther);
    acquireLock(racingFs, path, QStringLiteral("this-window"), timers.clock());
    EXPECT_EQ(readLock(fs, lock)->owner, QStringLiteral("this-window"));
}

TEST_F(LockRaceTest, AHeartbeatRecreatesAMissingLockButNeverOverAnotherWindows)
{
    refreshLock(fs, path, QStringLiteral("this-window"), timers.clock());
    EXPECT_EQ(readFile(lock), QByteArray(R"({"owner":"this-window","at":"2024-05-01T08:00:00.000Z"})"));

    QFile::remove(lock);
    hooked.beforeWrite = [this](const QString&) { writeFile(lock, kFreshOther); };
    EXPECT_NO_THROW(refreshLock(fs, path, QStringLiteral("this-window"), timers.clock()));
    EXPECT_EQ(readFile(lock), kFreshOther);
    EXPECT_EQ(temporaries(), QStringList());
}

} // namespace
} // namespace plyx
