// The automatic save of an open file: one write a quiet moment after a burst
// of changes, saves that never overlap and always write the newest state, and
// failed writes that never touch the stored file.

#include "StorageTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/Locks.h"

#include <QTest>

#include <optional>
#include <stdexcept>

namespace plyx {
namespace {

using namespace test;
using Op = FaultyFileService::Op;

// Drives one open competition file on the fixture's hand-moved timers, so a quiet time passes only
// when a test calls timers.advance. Results are checked from two sides: what the file reports of
// itself, and what the bytes on disk hold. Save notifications go into states, and the rename calls
// recorded by faulty serve as the count of finished saves.
class DatabaseFileTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        file = storage->createCompetition();
        // savesAtStart is still 0 here, so saves() gives the raw count of renames so far. Keeping
        // that as the baseline makes saves() start at 0 in each test, however many writes creating
        // the file took.
        savesAtStart = saves();
        saveStates = file->subscribeSave([this](const SaveState& state) {
            states.push_back(state);
            if (state.status == SaveStatus::Saving)
                saveStartedAtMs.push_back(timers.elapsedMs());
        });
    }

    // Goes through file->db(), the connection the file listens to, so each call counts as a change
    // and starts the quiet time.
    void setTitle(const QString& title)
    {
        file->db().run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {title});
    }

    QByteArray stored() const { return readFile(file->path()); }
    // Opens the bytes on disk as a database of their own. The result is therefore what a save has
    // really written, not what file->db() holds in memory.
    QString storedTitle() const
    {
        const Database db(stored());
        return readCompetition(db).title;
    }

    // Completed saves since the file was created: renames of the temporary
    // file onto the stored one.
    int saves() const
    {
        int n = -savesAtStart;
        // A failed rename is left out, so a save that breaks at its last step does not raise the
        // count.
        for (const auto& call : faulty.calls())
            n += call.op == Op::Rename && call.target == file->path() && !call.failed;
        return n;
    }

    std::vector<SaveStatus> statuses() const
    {
        std::vector<SaveStatus> out;
        for (const SaveState& s : states)
            out.push_back(s.status);
        return out;
    }

    // Declared before saveStates, and members are destroyed in reverse order, so the subscription
    // goes before the file it came from.
    std::unique_ptr<CompetitionFile> file;
    int savesAtStart = 0;
    Subscription saveStates;
    // Kept in order of arrival, since several tests compare the whole sequence and not just the
    // last state.
    std::vector<SaveState> states;
    // Fake elapsed time at each change to Saving, which shows when a save began and not merely
    // that it happened.
    std::vector<qint64> saveStartedAtMs;
};

// ---- Automatic save --------------------------------------------------------------

TEST_F(DatabaseFileTest, ChangeIsSavedOnceAfterTheQuietTime)
{
    EXPECT_EQ(file->getSaveState(), SaveState{});
    EXPECT_EQ(file->getVersion(), 0u);
    int changes = 0;
    const Subscription sub = file->subscribe([&] { ++changes; });

    setTitle(QStringLiteral("Кубок Алтая"));
    EXPECT_EQ(file->getVersion(), 1u);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(file->isDirty());
    EXPECT_TRUE(file->isSaveScheduled());
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Dirty);

    // The quiet time is 300 ms. Stopping at 299 and then adding 1 checks the edge from both sides.
    timers.advance(299ms);
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(storedTitle(), QString());

    timers.advance(1ms);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(storedTitle(), QStringLiteral("Кубок Алтая"));
    EXPECT_FALSE(file->isDirty());
    // The fake clock stands still during the save, so the save time can be compared exactly with
    // the current time.
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Saved, timers.now()}));
    EXPECT_EQ(statuses(), (std::vector{SaveStatus::Dirty, SaveStatus::Saving, SaveStatus::Saved}));
    EXPECT_FALSE(QFile::exists(file->path() + QStringLiteral(".tmp")));
}

TEST_F(DatabaseFileTest, TenStatementsHundredMillisecondsApartGiveOneSaveAfterTheLast)
{
    // Changes fall at 0, 100, ... 900 ms, with no step after the tenth. Each one restarts the
    // quiet time, so the single save begins at 900 + 300 = 1200 ms. A quiet time counted from the
    // first change would have saved at 300 ms.
    for (int i = 1; i <= 10; ++i) {
        setTitle(QStringLiteral("Вариант %1").arg(i));
        if (i < 10)
            timers.advance(100ms);
    }
    EXPECT_EQ(timers.elapsedMs(), 900);
    EXPECT_EQ(saves(), 0);

    timers.advance(299ms);
    EXPECT_EQ(saves(), 0);
    timers.advance(1ms);
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(saveStartedAtMs, std::vector<qint64>{1200});
    EXPECT_EQ(storedTitle(), QStringLiteral("Вариант 10"));

    timers.advance(10s);
    EXPECT_EQ(saves(), 1);
    // The version counts changes, not saves: ten statements and one write give 10.
    EXPECT_EQ(file->getVersion(), 10u);
}

TEST_F(DatabaseFileTest, TransactionOfManyStatementsIsOneSave)
{
    int changes = 0;
    const Subscription sub = file->subscribe([&] { ++changes; });
    // Each of the 50 inserts raises the version and notifies listeners, even inside a transaction.
    // Only the save is shared, because they all fall within one quiet time.
    file->db().transaction([&] {
        for (int i = 0; i < 50; ++i)
            file->db().run(QStringLiteral("INSERT INTO change_log (at, description) VALUES ('x', ?)"), {i});
    });
    EXPECT_EQ(file->getVersion(), 50u);
    EXPECT_EQ(changes, 50);
    timers.advance(300ms);
    EXPECT_EQ(saves(), 1);
    const Database db(stored());
    EXPECT_EQ(db.get(QStringLiteral("SELECT COUNT(*) AS n FROM change_log"))->integer("n"), 50);
}

TEST_F(DatabaseFileTest, ChangeDuringASaveLeavesItDirtyAndCausesOneMoreSave)
{
    // Makes a change in the middle of a save, just before the temporary file is written. The
    // suffix check limits it to that write.
    hooked.beforeWrite = [this](const QString& path) {
        if (path.endsWith(QStringLiteral(".tmp")))
            setTitle(QStringLiteral("во время записи"));
    };
    setTitle(QStringLiteral("до записи"));
    timers.advance(300ms);

    // The image was taken before the change, so the change is still unsaved.
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(storedTitle(), QStringLiteral("до записи"));
    EXPECT_TRUE(file->isDirty());
    // The first save did finish, so its time is recorded, yet the status is Dirty and not Saved
    // because a newer change is waiting.
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Dirty, timers.now()}));
    EXPECT_TRUE(file->isSaveScheduled());

    // The change made at 300 ms started its own quiet time, so the second save comes at 600 ms.
    timers.advance(300ms);
    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(storedTitle(), QStringLiteral("во время записи"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saved);
    timers.advance(10s);
    EXPECT_EQ(saves(), 2);
}

TEST_F(DatabaseFileTest, FlushAskedForDuringASaveRunsRightAfterIt)
{
    hooked.beforeWrite = [this](const QString&) {
        setTitle(QStringLiteral("новее"));
        // Returns without writing, as the count of 0 on the next line shows. The outer flush runs
        // the queued save before it returns, so both saves are done without moving the timers.
        file->flush(); // nested: only queued
        EXPECT_EQ(saves(), 0);
    };
    setTitle(QStringLiteral("старое"));
    file->flush();

    EXPECT_EQ(saves(), 2);
    EXPECT_EQ(storedTitle(), QStringLiteral("новее"));
    EXPECT_FALSE(file->isDirty());
    EXPECT_FALSE(file->isSaveScheduled());
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saved);
    // The two saves ran one after the other, never inside each other.
    EXPECT_EQ(statuses(), (std::vector{SaveStatus::Dirty, SaveStatus::Saving, SaveStatus::Dirty, SaveStatus::Saving,
                                       SaveStatus::Saved}));
}

TEST_F(DatabaseFileTest, FlushWritesAtOnceAndOnlyWhenSomethingChanged)
{
    // With no change pending, flush neither writes nor notifies save listeners.
    file->flush();
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(states.empty());

    setTitle(QStringLiteral("сразу"));
    file->flush();
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(storedTitle(), QStringLiteral("сразу"));
    // The change had scheduled an automatic save. The flush takes its place, so letting the time
    // run on brings no second write.
    EXPECT_FALSE(file->isSaveScheduled());
    timers.advance(1s);
    EXPECT_EQ(saves(), 1);
}

TEST_F(DatabaseFileTest, UnsubscribedListenersHearNothingMore)
{
    int changes = 0;
    int saveEvents = 0;
    Subscription change = file->subscribe([&] { ++changes; });
    Subscription save = file->subscribeSave([&](const SaveState&) { ++saveEvents; });
    setTitle(QStringLiteral("1"));
    EXPECT_EQ(changes, 1);
    // The one event is the move to Dirty. Unsubscribing while the save is still pending means
    // Saving and Saved go unheard.
    EXPECT_EQ(saveEvents, 1);
    change.unsubscribe();
    save.unsubscribe();
    timers.advance(300ms);
    setTitle(QStringLiteral("2"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(saveEvents, 1);
}

TEST_F(DatabaseFileTest, ListenerThatThrowsDoesNotCostTheSave)
{
    const Subscription sub = file->subscribe([] { throw std::runtime_error("screen failed"); });
    // The listener's exception comes out of the statement that made the change. The save must be
    // scheduled all the same, or the change would stay in memory only.
    EXPECT_THROW(setTitle(QStringLiteral("всё равно сохранить")), std::runtime_error);
    EXPECT_TRUE(file->isSaveScheduled());
    timers.advance(300ms);
    EXPECT_EQ(storedTitle(), QStringLiteral("всё равно сохранить"));
}

TEST_F(DatabaseFileTest, FileDroppedWithPendingChangesStillSavesThem)
{
    // Copied first, because the file object is gone after the reset.
    const QString path = file->path();
    setTitle(QStringLiteral("забыли закрыть"));
    // Destroying the object writes the pending change at once; the timers are never advanced here.
    file.reset();
    const Database db(readFile(path));
    EXPECT_EQ(readCompetition(db).title, QStringLiteral("забыли закрыть"));
}

TEST_F(DatabaseFileTest, QtTimerSavesAfterTheQuietTime)
{
    // The same file again, on the event loop's timers and the real clock.
    auto db = std::make_unique<Database>(stored());
    DatabaseFile real(FileSystemBridge(faulty), file->path(), std::move(db));
    real.db().run(QStringLiteral("UPDATE competition SET title = 'по таймеру' WHERE id = 1"));
    EXPECT_EQ(real.getSaveState().status, SaveStatus::Dirty);
    EXPECT_TRUE(real.isSaveScheduled());
    // qWaitFor runs the event loop, without which a Qt timer could not fire. The 5000 ms is only
    // an upper limit, and the wait ends as soon as the status is Saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.getSaveState().status == SaveStatus::Saved; }, 5000));
    EXPECT_EQ(storedTitle(), QStringLiteral("по таймеру"));
    ASSERT_TRUE(real.getSaveState().lastSavedAt.has_value());
    EXPECT_LE(real.getSaveState().lastSavedAt->secsTo(QDateTime::currentDateTimeUtc()), 5);
}

// ---- Failed saves ------------------------------------------------------------------

struct SaveFault {
    const char* name;
    // Called right before the save that should fail, so the earlier good save goes through
    // untouched.
    std::function<void(FaultyFileService&)> arm;
    // Text the reported error must contain, so that the cause reaches the user and is not replaced
    // by a general message.
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const SaveFault& fault, std::ostream* os)
{
    *os << fault.name;
}

class DatabaseFileFaultTest : public DatabaseFileTest, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(DatabaseFileFaultTest, FailedSaveKeepsTheStoredFileAndTriesAgainOnTheNextChange)
{
    std::vector<QString> reported;
    file->onSaveError = [&](const std::exception_ptr& error) { reported.push_back(errorText(error)); };
    setTitle(QStringLiteral("хорошее"));
    file->flush();
    // The clock has not moved since the flush, so this is the time of the good save. The error
    // state later must still carry it.
    const QDateTime goodSave = timers.now();
    const QByteArray before = stored();

    setTitle(QStringLiteral("несохранённое"));
    GetParam().arm(faulty);
    timers.advance(300ms);

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].contains(QString::fromUtf8(GetParam().reason))) << reported[0].toStdString();
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Error, goodSave}));
    EXPECT_TRUE(file->isDirty());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(integrityCheck(stored()), QStringLiteral("ok"));
    EXPECT_EQ(storedTitle(), QStringLiteral("хорошее"));
    EXPECT_FALSE(QFile::exists(file->path() + QStringLiteral(".tmp")));
    // The change is still in memory.
    EXPECT_EQ(readCompetition(file->db()).title, QStringLiteral("несохранённое"));

    // A change does not hide the error, but brings the next attempt.
    setTitle(QStringLiteral("новейшее"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);
    EXPECT_TRUE(file->isSaveScheduled());
    timers.advance(300ms);
    // Still one report: the fault hit a single operation, and the second attempt succeeded.
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Saved, timers.now()}));
    EXPECT_EQ(storedTitle(), QStringLiteral("новейшее"));
}

TEST_P(DatabaseFileFaultTest, ExplicitFlushReportsTheFailureAndARetrySucceeds)
{
    setTitle(QStringLiteral("первое"));
    file->flush();
    const QByteArray before = stored();
    setTitle(QStringLiteral("второе"));
    GetParam().arm(faulty);
    bool autoReported = false;
    file->onSaveError = [&](const std::exception_ptr&) { autoReported = true; };

    EXPECT_THROW(file->flush(), Error);
    EXPECT_FALSE(autoReported); // the caller of flush hears of it, not onSaveError
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);
    EXPECT_EQ(stored(), before);
    // A failed flush does not plan a retry of its own. The file stays dirty, so the next flush
    // writes without needing a new change.
    EXPECT_FALSE(file->isSaveScheduled());

    file->flush();
    EXPECT_EQ(storedTitle(), QStringLiteral("второе"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saved);
}

// The last lambda turns each name into part of the test name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    DatabaseFileFaults, DatabaseFileFaultTest,
    ::testing::Values(
        SaveFault{"DiskFullMidWrite", [](FaultyFileService& f) { f.failNextWrite(4096); }, "No space left on device"},
        SaveFault{"WriteRefused", [](FaultyFileService& f) { f.failNextWrite(); }, "No space left on device"},
        SaveFault{"RenameFails", [](FaultyFileService& f) { f.failNextRename(); }, "Input/output error"}),
    [](const ::testing::TestParamInfo<SaveFault>& info) { return std::string(info.param.name); });

TEST_F(DatabaseFileTest, SaveIntoAVanishedFolderFailsUntilTheFolderIsBack)
{
    setTitle(QStringLiteral("до"));
    file->flush();
    const QByteArray before = stored();
    const QString parked = home.path() + QStringLiteral("/parked");
    // Moving the folder away makes the save fail on the real file system, with no injected fault.
    ASSERT_TRUE(QDir().rename(competitions(), parked));

    setTitle(QStringLiteral("после"));
    timers.advance(300ms);
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);
    EXPECT_TRUE(file->isDirty());

    ASSERT_TRUE(QDir().rename(parked, competitions()));
    EXPECT_EQ(stored(), before);
    file->flush();
    EXPECT_EQ(storedTitle(), QStringLiteral("после"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saved);
}

// ---- Closing -----------------------------------------------------------------------

TEST_F(DatabaseFileTest, CloseSavesThenStopsListeningThenUnlocksThenCloses)
{
    setTitle(QStringLiteral("последнее"));
    // Marks where close begins, so calls made by the setup are not counted.
    const auto callsBefore = faulty.calls().size();
    file->close();

    EXPECT_TRUE(file->isClosed());
    EXPECT_FALSE(file->isListening());
    EXPECT_FALSE(file->db().isOpen());
    EXPECT_FALSE(file->isHeartbeatActive());
    EXPECT_FALSE(QFile::exists(lockOf(QFileInfo(file->path()).fileName())));
    EXPECT_EQ(storedTitle(), QStringLiteral("последнее"));

    std::vector<Op> ops;
    const auto calls = faulty.calls();
    for (auto i = callsBefore; i < calls.size(); ++i)
        if (calls[i].op == Op::Write || calls[i].op == Op::Rename || calls[i].op == Op::Remove)
            ops.push_back(calls[i].op);
    // Write and Rename are the save, and Remove is the lock file. Unlocking before the save would
    // let someone else open the file while it is still being written.
    EXPECT_EQ(ops, (std::vector{Op::Write, Op::Rename, Op::Remove}));
    EXPECT_EQ(timers.activeTimers(), 0);
}

TEST_F(DatabaseFileTest, CloseStopsAtAFailedSave)
{
    const QString lock = lockOf(QFileInfo(file->path()).fileName());
    setTitle(QStringLiteral("не записано"));
    faulty.failNextWrite();

    EXPECT_THROW(file->close(), Error);
    EXPECT_FALSE(file->isClosed());
    EXPECT_TRUE(file->db().isOpen());
    EXPECT_TRUE(file->isListening());
    EXPECT_TRUE(file->isHeartbeatActive());
    // The lock must still be ours after the failed close, since the file stays open with unsaved
    // changes.
    EXPECT_EQ(readLock(storage->fileSystem(), lock)->owner, storage->ownerId());
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);

    // Still listening: a further change counts and is saved with the rest.
    const auto version = file->getVersion();
    file->db().run(QStringLiteral("UPDATE competition SET river = 'Катунь' WHERE id = 1"));
    EXPECT_EQ(file->getVersion(), version + 1);

    file->close();
    EXPECT_TRUE(file->isClosed());
    EXPECT_FALSE(QFile::exists(lock));
    const Database db(stored());
    EXPECT_EQ(readCompetition(db).title, QStringLiteral("не записано"));
    EXPECT_EQ(readCompetition(db).river, QStringLiteral("Катунь"));
}

TEST_F(DatabaseFileTest, CloseDuringASaveIsRefusedAndTheFileStaysUsable)
{
    bool refused = false;
    hooked.beforeWrite = [&](const QString&) {
        // Caught inside the hook, so the refusal does not pass through the save in progress and
        // make it fail too.
        try {
            file->close();
        } catch (const Error&) {
            refused = true;
        }
    };
    setTitle(QStringLiteral("сохраняется"));
    file->flush();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(file->isClosed());
    EXPECT_TRUE(file->db().isOpen());
    EXPECT_EQ(storedTitle(), QStringLiteral("сохраняется"));
    file->close();
    EXPECT_TRUE(file->isClosed());
}

TEST_F(DatabaseFileTest, CloseStopsAtAFailedUnlock)
{
    const QString lock = lockOf(QFileInfo(file->path()).fileName());
    setTitle(QStringLiteral("записано"));
    FaultyFileService::Fault fault;
    fault.reason = QStringLiteral("Permission denied");
    // Limits the fault to removing the lock, so the save before it succeeds.
    fault.pathSuffix = QStringLiteral(".lock");
    faulty.inject(Op::Remove, fault);

    EXPECT_THROW(file->close(), Error);
    EXPECT_EQ(storedTitle(), QStringLiteral("записано"));
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_TRUE(file->db().isOpen());
    EXPECT_FALSE(file->isClosed());

    // The second attempt meets no fault, removes the lock and only then closes the database.
    file->close();
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_FALSE(file->db().isOpen());
}

} // namespace
} // namespace plyx
