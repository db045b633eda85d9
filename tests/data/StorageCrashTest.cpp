// A window killed at any moment of its work, saves included, leaves a stored
// file that opens, is intact, and holds a state it really reached: at least
// the last one it reported as saved, at most the one it was saving.
//
// A helper process changes and saves a competition in a loop and prints each
// saved value; the test kills it with SIGKILL at random moments, again and
// again, and examines the file after each kill.
//
// PLYX_CRASH_SEED repeats a run whose seed a failure printed; PLYX_CRASH_KILLS
// sets how many kills (CI keeps the default few, scripts/crash.sh runs long).

#include "StorageTestSupport.h"

#include "CompetitionFill.h"
#include "data/DatabaseFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <iostream>
#include <random>

namespace plyx {
namespace {

using namespace test;

struct Reported {
    qint64 last = -1; // the last value printed, -1 for none
    int count = 0;
};

Reported parseOutput(const QByteArray& output)
{
    Reported reported;
    for (const QByteArray& line : output.split('\n')) {
        bool ok = false;
        const qint64 value = line.trimmed().toLongLong(&ok);
        if (ok) {
            reported.last = value;
            ++reported.count;
        }
    }
    return reported;
}

TEST(StorageCrashTest, KilledAtRandomMomentsTheFileKeepsAStateTheProcessReached)
{
    TempHome home;
    QtFileService files(nullptr);
    StorageService storage{FileSystemBridge(files)};
    storage.init();
    QString name;
    {
        auto file = storage.createCompetition();
        fillCompetition(file->db(), {2, 12, 4}); // some bulk, so that writes take a while
        file->db().run(QStringLiteral("UPDATE competition SET title = '0' WHERE id = 1"));
        file->close();
        name = QFileInfo(file->path()).fileName();
    }
    const QString path = storage.competitionPath(name);

    bool seedGiven = false;
    const unsigned seed = qEnvironmentVariableIsSet("PLYX_CRASH_SEED")
                              ? static_cast<unsigned>(qEnvironmentVariable("PLYX_CRASH_SEED").toUInt(&seedGiven))
                              : std::random_device{}();
    if (qEnvironmentVariableIsSet("PLYX_CRASH_SEED")) {
        ASSERT_TRUE(seedGiven) << "PLYX_CRASH_SEED is not a number";
    }
    bool killsGiven = false;
    const int kills = qEnvironmentVariableIntValue("PLYX_CRASH_KILLS", &killsGiven);
    const int kKills = killsGiven && kills > 0 ? kills : 30;
    std::cout << "[          ] seed " << seed << " (PLYX_CRASH_SEED), " << kKills << " kills\n";
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 40);

    QElapsedTimer clock;
    clock.start();
    qint64 stored = 0;
    int savesSeen = 0;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        QProcess child;
        child.start(QStringLiteral(PLYX_CRASH_CHILD), {name});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it get into its loop, then pick a moment.
        QByteArray output;
        while (parseOutput(output).count == 0) {
            ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
            output += child.readAllStandardOutput();
        }
        QThread::msleep(static_cast<unsigned long>(pause(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        output += child.readAllStandardOutput();
        const Reported reported = parseOutput(output);
        savesSeen += reported.count;

        const QByteArray bytes = readFile(path);
        ASSERT_EQ(integrityCheck(bytes), QStringLiteral("ok"));
        Database db(bytes);
        ASSERT_NO_THROW(ensureCurrent(db, kKindCompetition, competitionMigrations()));
        const qint64 value = readCompetition(db).title.toLongLong();
        // Saved when reported; the one being saved may or may not have made it.
        EXPECT_GE(value, reported.last);
        EXPECT_LE(value, reported.last + 1);
        EXPECT_GE(value, stored);
        // The file is one whole state: the journal row of that same step is there.
        const auto lastLog = db.get(QStringLiteral("SELECT description FROM change_log ORDER BY id DESC LIMIT 1"));
        ASSERT_TRUE(lastLog.has_value());
        EXPECT_TRUE(lastLog->text("description").startsWith(QString::number(value) + u'ж'));
        stored = value;
    }
    std::cout << "[          ] " << kKills << " kills, " << savesSeen << " saves reported, " << clock.elapsed()
              << " ms\n";

    // The next window takes over the dead one's lock with force and finds the data.
    auto file = storage.openCompetition(name, true);
    EXPECT_EQ(readCompetition(file->db()).title, QString::number(stored));
    file->close();
}

} // namespace
} // namespace plyx
