// A failed save is tried again on its own, with a growing wait, until the
// disk takes it: the error stays shown meanwhile, and the write that finally
// succeeds carries the newest state.

#include "StorageTestSupport.h"

#include "data/DatabaseFile.h"
#include "host/Error.h"

#include <QDir>

namespace plyx {
namespace {

using namespace test;
using Op = FaultyFileService::Op;

class SaveRetryTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        file = storage->createCompetition();
        file->onSaveError = [this](const std::exception_ptr&) { ++reported; };
        saveStates = file->subscribeSave([this](const SaveState& state) { statuses.push_back(state.status); });
        start = timers.now();
        startMs = timers.elapsedMs();
        attemptsAtStart = writeAttempts();
    }

    void setTitle(const QString& title)
    {
        file->db().run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {title});
    }

    QString storedTitle() const { return readCompetition(Database(readFile(file->path()))).title; }

    // Attempts to write the competition's temporary file since the test
    // began, failed or not.
    int writeAttempts() const
    {
        int n = -attemptsAtStart;
        for (const auto& call : faulty.calls())
            n += call.op == Op::Write && call.path.endsWith(QStringLiteral(".plyx.tmp"));
        return n;
    }

    void failAllWrites()
    {
        FaultyFileService::Fault fault;
        fault.pathSuffix = QStringLiteral(".plyx.tmp");
        fault.times = -1;
        faulty.inject(Op::Write, fault);
    }

    // Moves the virtual clock to `ms` after the start of the test.
    void advanceTo(qint64 ms) { timers.advance(std::chrono::milliseconds(ms - (timers.elapsedMs() - startMs))); }

    std::unique_ptr<CompetitionFile> file;
    Subscription saveStates;
    std::vector<SaveStatus> statuses;
    QDateTime start;
    qint64 startMs = 0;
    int reported = 0;
    int attemptsAtStart = 0;
};

TEST_F(SaveRetryTest, RetriesWaitOneSecondDoublingToThirtyWhileTheErrorStays)
{
    failAllWrites();
    setTitle(QStringLiteral("Кубок"));
    advanceTo(300); // the automatic save fails
    ASSERT_EQ(writeAttempts(), 1);
    ASSERT_EQ(file->getSaveState().status, SaveStatus::Error);
    EXPECT_TRUE(file->isRetryScheduled());

    // Waits of 1, 2, 4, 8, 16, 30 and 30 s after each failure.
    const qint64 retryAt[] = {1300, 3300, 7300, 15300, 31300, 61300, 91300};
    int attempts = 1;
    for (const qint64 at : retryAt) {
        advanceTo(at - 1);
        EXPECT_EQ(writeAttempts(), attempts) << "before " << at << " ms";
        advanceTo(at);
        EXPECT_EQ(writeAttempts(), ++attempts) << "at " << at << " ms";
        EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Error, std::nullopt})) << "at " << at << " ms";
        EXPECT_TRUE(file->isDirty());
        EXPECT_TRUE(file->isRetryScheduled());
    }
    // The retries neither flicker the indicator through "saving" nor repeat the report.
    EXPECT_EQ(statuses, (std::vector<SaveStatus>{SaveStatus::Dirty, SaveStatus::Saving, SaveStatus::Error}));
    EXPECT_EQ(reported, 1);
}

TEST_F(SaveRetryTest, AFolderThatComesBackGetsTheNewestStateWithoutAKeystroke)
{
    setTitle(QStringLiteral("до"));
    file->flush();
    const QString parked = home.path() + QStringLiteral("/parked");
    ASSERT_TRUE(QDir().rename(competitions(), parked)); // the drive is pulled

    setTitle(QStringLiteral("первое"));
    advanceTo(300);  // fails; retry at 1.3 s
    advanceTo(1300); // fails; retry at 3.3 s
    ASSERT_EQ(file->getSaveState().status, SaveStatus::Error);
    setTitle(QStringLiteral("второе"));
    advanceTo(1600); // the save after the change fails too, and is reported
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);

    ASSERT_TRUE(QDir().rename(parked, competitions())); // and put back
    advanceTo(3299);
    EXPECT_EQ(storedTitle(), QStringLiteral("до"));
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);

    advanceTo(3300);
    EXPECT_EQ(storedTitle(), QStringLiteral("второе"));
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Saved, start.addMSecs(3300)}));
    EXPECT_FALSE(file->isDirty());
    EXPECT_FALSE(file->isRetryScheduled());
    EXPECT_EQ(statuses.back(), SaveStatus::Saved);
    EXPECT_EQ(statuses[statuses.size() - 2], SaveStatus::Error); // straight from the error to saved

    const int attempts = writeAttempts();
    advanceTo(120000);
    EXPECT_EQ(writeAttempts(), attempts); // nothing left to retry
    EXPECT_EQ(reported, 2);
}

TEST_F(SaveRetryTest, RetryNowStartsTheBackOffOver)
{
    failAllWrites();
    setTitle(QStringLiteral("Кубок"));
    advanceTo(300);
    advanceTo(7300); // retries at 1.3, 3.3 and 7.3 s; the next would wait 16 s
    ASSERT_EQ(writeAttempts(), 4);

    advanceTo(8000);
    EXPECT_THROW(file->flush(), Error); // "Повторить"
    EXPECT_EQ(writeAttempts(), 5);
    EXPECT_EQ(reported, 1); // the caller of flush hears of it

    const qint64 retryAt[] = {9000, 11000, 15000};
    int attempts = 5;
    for (const qint64 at : retryAt) {
        advanceTo(at - 1);
        EXPECT_EQ(writeAttempts(), attempts) << "before " << at << " ms";
        advanceTo(at);
        EXPECT_EQ(writeAttempts(), ++attempts) << "at " << at << " ms";
    }
    advanceTo(15300); // the old 16 s wait is gone
    EXPECT_EQ(writeAttempts(), attempts);

    faulty.clearFaults();
    file->flush();
    EXPECT_EQ(storedTitle(), QStringLiteral("Кубок"));
    EXPECT_EQ(file->getSaveState(), (SaveState{SaveStatus::Saved, start.addMSecs(15300)}));
    EXPECT_FALSE(file->isRetryScheduled());
}

} // namespace
} // namespace plyx
