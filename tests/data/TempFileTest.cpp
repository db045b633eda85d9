// Every write has a temporary file of its own: a name no other writer uses,
// still ending in ".tmp", created without replacing anything; leftovers of a
// crashed window are cleared at the next start once they are old enough.

#include "StorageTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/TempFiles.h"

namespace plyx {
namespace {

using namespace test;

// Built in UTC, so the milliseconds in the expected names don't depend on the machine's time zone.
const QDateTime kAt = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()); // 1714550400000 ms

// Both names are made for the same target and instant, which leaves only the random part to keep
// two writers apart.
TEST(TempFileNameTest, NamesCarryTheirCreationAndARandomPartBeforeTheTargetName)
{
    const QString first = temporaryPath(QStringLiteral("/d/Плайксора/Справочник.db"), kAt);
    const QString second = temporaryPath(QStringLiteral("/d/Плайксора/Справочник.db"), kAt);
    for (const QString& name : {first, second}) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("/d/Плайксора/.1714550400000-"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".Справочник.db.tmp"))) << name.toStdString();
        // The start and the end are fixed above, so an equal total length leaves exactly eight
        // characters for the random part.
        EXPECT_EQ(name.size(), QStringLiteral("/d/Плайксора/.1714550400000-01234567.Справочник.db.tmp").size());
    }
    EXPECT_NE(first, second);
    // The folder ends at the last backslash here, so the dot and the time go before "a.plyx" and
    // not before the whole path.
    EXPECT_TRUE(temporaryPath(QStringLiteral("C:\\Док\\a.plyx"), kAt).startsWith(QStringLiteral("C:\\Док\\.17145")));
}

// The reverse of temporaryPath: reads the creation time back from a file name. A name that doesn't
// fit exactly gives no date, and start-up cleaning leaves undated files alone.
TEST(TempFileNameTest, OnlyOurOwnTemporaryNamesAreDated)
{
    EXPECT_EQ(temporaryCreatedAt(QStringLiteral(".1714550400000-0a1b2c3d.c.plyx.tmp")), kAt);
    // Temporary files of locks follow the same pattern; 1714550399999 is one millisecond before
    // kAt.
    EXPECT_EQ(temporaryCreatedAt(QStringLiteral(".1714550399999-ffffffff.c.plyx.lock.tmp")), kAt.addMSecs(-1));
    // After the plain name, each entry breaks the pattern in one place: no ".tmp", no leading dot,
    // capital hex digits, six digits for eight, no time, no target name, a letter in the time.
    for (const char* name : {"c.plyx.tmp", ".1714550400000-0a1b2c3d.c.plyx", "1714550400000-0a1b2c3d.c.plyx.tmp",
                             ".1714550400000-0A1B2C3D.c.plyx.tmp", ".1714550400000-0a1b2c.c.plyx.tmp",
                             ".-0a1b2c3d.c.plyx.tmp", ".1714550400000-0a1b2c3d.tmp", ".x714550400000-0a1b2c3d.c.tmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(temporaryCreatedAt(QString::fromUtf8(name)), std::nullopt);
    }
}

class TempFileTest : public StorageFixture {
protected:
    // The names start with a dot, which hides them on Unix, so without QDir::Hidden the list would
    // miss them. Sorting gives a stable order to compare.
    QStringList temporaries(const QString& folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(TempFileTest, ASaveNeverTouchesAnotherWritersTemporaryFile)
{
    const QString path = pathOf(QStringLiteral("c.plyx"));
    // Another writer's half-filled file under the name every writer once shared.
    writeFile(path + QStringLiteral(".tmp"), "half of another image");
    QString usedTemporary;
    // The hook notes the path while it is being written; after the save the temporary name is gone
    // and couldn't be looked up.
    hooked.beforeWrite = [&](const QString& written) { usedTemporary = written; };

    writeAtomically(FileSystemBridge(hooked), path, "whole image", timers.now());

    EXPECT_EQ(readFile(path), QByteArray("whole image"));
    EXPECT_EQ(readFile(path + QStringLiteral(".tmp")), QByteArray("half of another image"));
    EXPECT_TRUE(usedTemporary.startsWith(competitions() + QStringLiteral("/.1714550400000-")))
        << usedTemporary.toStdString();
    EXPECT_TRUE(usedTemporary.endsWith(QStringLiteral(".c.plyx.tmp"))) << usedTemporary.toStdString();
    // The file was renamed onto the target, so nothing remains under its temporary name.
    EXPECT_FALSE(QFile::exists(usedTemporary));
}

TEST_F(TempFileTest, AFailedSaveRemovesItsOwnTemporaryFileOnly)
{
    const QString path = pathOf(place(QStringLiteral("c.plyx"), "stored image"));
    // Has the same time and target as the names this save will make and differs only in the random
    // part, so removing files by pattern would be caught.
    writeFile(pathOf(QStringLiteral(".1714550400000-0a1b2c3d.c.plyx.tmp")), "another window's");
    // The two stages that can fail: writing the 9 bytes of "new image", stopped half-way, and
    // renaming the complete file.
    for (const bool failRename : {false, true}) {
        SCOPED_TRACE(failRename ? "rename fails" : "write stops half-way");
        if (failRename)
            faulty.failNextRename();
        else
            faulty.failNextWrite(4);
        EXPECT_THROW(writeAtomically(FileSystemBridge(hooked), path, "new image", timers.now()), Error);
        // The target changes only by the rename, so in both cases the old content stays whole.
        EXPECT_EQ(readFile(path), QByteArray("stored image"));
        EXPECT_EQ(temporaries(competitions()), QStringList{QStringLiteral(".1714550400000-0a1b2c3d.c.plyx.tmp")});
    }
}

TEST_F(TempFileTest, StartUpRemovesTemporaryFilesOlderThanTheStalenessLimit)
{
    // The fixture's clock stands at 08:00:00 UTC (1714550400000); the limit is two minutes.
    const QString root = home.appFolder();
    const QString backupsOfC = backups(QStringLiteral("c"));
    // Covers the application folder, the competitions and one backup folder. The age comes from
    // the name, not from the file's own time: 1714540000000 lies 10400 s, nearly three hours,
    // before the clock, though the file is written just now.
    const struct {
        QString path;
        bool kept;
    } files[] = {
        {competitions() + QStringLiteral("/.1714550279999-00000001.c.plyx.tmp"), false}, // 2 min 0.001 s old
        {competitions() + QStringLiteral("/.1714550280000-00000002.c.plyx.tmp"), true},  // exactly 2 min
        {competitions() + QStringLiteral("/.1714550399000-00000003.c.plyx.lock.tmp"), true},
        {competitions() + QStringLiteral("/c.plyx.tmp"), true}, // not one of ours: no age to judge
        {competitions() + QStringLiteral("/c.plyx"), true},
        {root + QStringLiteral("/.1714540000000-00000004.Справочник.db.tmp"), false},
        {backupsOfC + QStringLiteral("/.1714540000000-00000005.2024-05-01_14-58-00.plyx.tmp"), false},
        {backupsOfC + QStringLiteral("/2024-05-01_14-00-00.plyx"), true},
    };
    for (const auto& file : files)
        writeFile(file.path, "x");

    // init() does the cleaning, so the files have to be in place before it runs.
    makeService(QStringLiteral("owner-next-start"))->init();

    for (const auto& file : files) {
        SCOPED_TRACE(file.path.toStdString());
        EXPECT_EQ(QFile::exists(file.path), file.kept);
    }
}

} // namespace
} // namespace plyx
