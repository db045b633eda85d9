// A window whose competition another window took over (forced open, or a
// lock gone stale while this one slept) writes nothing more to the file: it
// keeps its changes in memory, says so in its save state, and can still put
// them into a copy of their own.

#include "StorageTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/Locks.h"

namespace plyx {
namespace {

using namespace test;

QString titleIn(Database& db)
{
    return db.get(QStringLiteral("SELECT title FROM competition WHERE id = 1"))->text("title");
}

QString storedTitle(const QString& path)
{
    Database db(readFile(path));
    return titleIn(db);
}

void setTitle(DatabaseFile& file, const QString& title)
{
    file.db().run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {title});
}

class LockTakeoverTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        other = makeService(QStringLiteral("owner-other-window"));
        other->init();
    }

    void TearDown() override { finish(); }

    // This window creates a competition and saves it.
    void start()
    {
        mine = storage->createCompetition();
        setTitle(*mine, QStringLiteral("Кубок"));
        mine->flush();
        name = QFileInfo(mine->path()).fileName();
    }

    void finish()
    {
        if (theirs)
            theirs->releaseLock();
        theirs.reset();
        if (mine)
            mine->onSaveError = nullptr;
        mine.reset();
    }

    // The other window forces the competition open and saves its own edit.
    void otherWindowTakesOver()
    {
        theirs = other->openCompetition(name, true);
        setTitle(*theirs, QStringLiteral("Кубок города"));
        theirs->flush();
    }

    std::unique_ptr<CompetitionFile> mine;
    std::unique_ptr<StorageService> other;
    std::unique_ptr<CompetitionFile> theirs;
    QString name;
};

TEST_F(LockTakeoverTest, TheWindowThatLostTheLockWritesNothingMore)
{
    enum class Notice { Save, Heartbeat };
    const struct {
        const char* label;
        Notice notice;
    } cases[] = {
        // The edit comes first and its autosave finds the other window's lock.
        {"noticed by the autosave", Notice::Save},
        // The heartbeat finds it before any edit.
        {"noticed by the heartbeat", Notice::Heartbeat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start();
        const QDateTime savedAt = timers.now();
        std::vector<QString> reported;
        mine->onSaveError = [&](const std::exception_ptr& e) { reported.push_back(errorText(e)); };

        otherWindowTakesOver();
        if (c.notice == Notice::Heartbeat) {
            timers.advance(std::chrono::milliseconds(kLockHeartbeatMs));
            EXPECT_EQ(mine->getSaveState(), (SaveState{SaveStatus::Error, savedAt, true}));
            EXPECT_FALSE(mine->isHeartbeatActive());
        }

        setTitle(*mine, QStringLiteral("Кубок области"));
        timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));

        EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок города"));
        EXPECT_EQ(titleIn(mine->db()), QStringLiteral("Кубок области"));
        EXPECT_TRUE(mine->isDirty());
        EXPECT_EQ(mine->getSaveState(), (SaveState{SaveStatus::Error, savedAt, true}));
        EXPECT_FALSE(mine->isHeartbeatActive());
        EXPECT_FALSE(mine->isRetryScheduled());
        EXPECT_EQ(mine->lockOwner(), std::nullopt);
        // Told once at most (by the save that found it), never again.
        EXPECT_LE(reported.size(), 1u);

        // Neither the heartbeats nor the back-off of a failed save come back
        // to write the lock or the file.
        setTitle(*mine, QStringLiteral("Кубок края"));
        timers.advance(std::chrono::milliseconds(kLockStaleMs));
        EXPECT_EQ(readLock(storage->fileSystem(), lockOf(name))->owner, QStringLiteral("owner-other-window"));
        EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок города"));
        EXPECT_LE(reported.size(), 1u);
        EXPECT_THROW(mine->flush(), LockTakenOverError);
        EXPECT_THROW(mine->close(), LockTakenOverError);
        EXPECT_FALSE(mine->isClosed());

        // The other window goes on saving as if nothing happened.
        setTitle(*theirs, QStringLiteral("Кубок республики"));
        theirs->flush();
        EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок республики"));

        // Leaving without saving leaves their lock and their file alone.
        mine->closeWithoutSaving();
        EXPECT_TRUE(mine->isClosed());
        EXPECT_EQ(readLock(storage->fileSystem(), lockOf(name))->owner, QStringLiteral("owner-other-window"));
        EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок республики"));
        finish();
    }
}

TEST_F(LockTakeoverTest, AFileDroppedAfterATakeoverItHasNotSeenYetIsNotWritten)
{
    start();
    // The destructor's last save must look at the lock as every other save does.
    otherWindowTakesOver();
    setTitle(*mine, QStringLiteral("Кубок области"));
    mine.reset();
    EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок города"));
}

TEST_F(LockTakeoverTest, TheChangesKeptInMemoryGoIntoACopyWithANewUid)
{
    start();
    otherWindowTakesOver();
    setTitle(*mine, QStringLiteral("Кубок области"));
    mine->db().run(QStringLiteral("UPDATE competition SET river = 'Умба' WHERE id = 1"));
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    ASSERT_TRUE(mine->isTakenOver());

    const QString copy = home.path() + QStringLiteral("/Копия кубка.plyx");
    rule->grantPath(copy); // as the save dialog does
    // Id 1 went to this competition, so the copy gets id 2.
    storage->saveCompetitionCopy(*mine, copy);

    // The original and its lock are untouched, the window keeps its state.
    EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок города"));
    EXPECT_EQ(readLock(storage->fileSystem(), lockOf(name))->owner, QStringLiteral("owner-other-window"));
    EXPECT_EQ(titleIn(mine->db()), QStringLiteral("Кубок области"));

    // The copy is a competition file of its own: imported, it sits beside
    // the original instead of replacing it, and opens with this window's edits.
    auto registry = storage->openRegistry();
    const ImportResult imported = storage->importCompetition(copy, *registry);
    EXPECT_EQ(imported.fileName, QStringLiteral("00000000-0000-4000-8000-000000000002.plyx"));
    auto reopened = storage->openCompetition(imported.fileName);
    const CompetitionInfo info = readCompetition(reopened->db());
    EXPECT_EQ(info.uid, QStringLiteral("00000000-0000-4000-8000-000000000002"));
    EXPECT_EQ(info.title, QStringLiteral("Кубок области (копия)"));
    EXPECT_EQ(info.river, QStringLiteral("Умба"));
    EXPECT_EQ(storedTitle(pathOf(name)), QStringLiteral("Кубок города"));
    reopened->close();
}

} // namespace
} // namespace plyx
