// A backup appears under its name only whole: a write that fails leaves no
// file behind (none that would count towards the kept ones and push a good
// backup out), and a name another window took meanwhile is not replaced.

#include "StorageTestSupport.h"

#include "data/Backups.h"

namespace plyx {
namespace {

using namespace test;

class BackupWriteTest : public StorageFixture {
protected:
    QString folder() const { return backups(QStringLiteral("c")); }
    QStringList everything() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString backup() { return storage->writeBackup(QStringLiteral("c"), "whole image", QStringLiteral(".plyx")); }
};

TEST_F(BackupWriteTest, AFailedBackupLeavesNoFileAndPushesNoBackupOut)
{
    // Twenty earlier backups, the most kept; 15:00 in Novosibirsk is the fixture's 08:00 UTC.
    QStringList earlier;
    for (int i = 0; i < 20; ++i) {
        earlier.append(QStringLiteral("2024-04-%1_10-00-00.plyx").arg(i + 1, 2, 10, QChar(u'0')));
        writeFile(folder() + u'/' + earlier.back(), "older");
    }
    for (const int step : {0, 1}) {
        SCOPED_TRACE(step == 0 ? "write stops half-way" : "rename fails");
        if (step == 0)
            faulty.failNextWrite(5);
        else
            faulty.failNextRename();
        EXPECT_THROW(backup(), Error);
        EXPECT_EQ(everything(), earlier);
    }

    EXPECT_EQ(backup(), folder() + QStringLiteral("/2024-05-01_15-00-00.plyx"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2024-05-01_15-00-00.plyx")), QByteArray("whole image"));
    QStringList kept = earlier.mid(1);
    kept.append(QStringLiteral("2024-05-01_15-00-00.plyx"));
    EXPECT_EQ(everything(), kept);
}

TEST_F(BackupWriteTest, ANameTakenWhileWritingIsKeptAndTheNextCounterUsed)
{
    // Another window backs up the same competition in the same second.
    hooked.beforeWrite = [this](const QString&) {
        writeFile(folder() + QStringLiteral("/2024-05-01_15-00-00.plyx"), "other window's backup");
    };
    EXPECT_EQ(backup(), folder() + QStringLiteral("/2024-05-01_15-00-00_002.plyx"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2024-05-01_15-00-00.plyx")), QByteArray("other window's backup"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2024-05-01_15-00-00_002.plyx")), QByteArray("whole image"));
    EXPECT_EQ(everything(),
              (QStringList{QStringLiteral("2024-05-01_15-00-00.plyx"), QStringLiteral("2024-05-01_15-00-00_002.plyx")}));
}

} // namespace
} // namespace plyx
