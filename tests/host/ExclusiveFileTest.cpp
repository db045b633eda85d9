// Exclusive creation and renaming: the two steps that let two windows race
// for one name with exactly one winner.

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/QtFileService.h"
#include "support/TempHome.h"

#include "HostTestUtil.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace plyx {
namespace {

using test::TempHome;

// Works on real files below `home` and checks the disk with the test helpers and Qt, so a mistake
// in the service cannot hide behind the service's own reading. The access rule is fresh and
// nothing is granted to it: whatever succeeds here does so because at() puts the path in the
// application folder.
class ExclusiveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home.appFolder())); }

    QString at(const QString& name) const { return home.appFolder() + u'/' + name; }

    TempHome home;
    // Declared after `home`, so the temporary home is set up before the service is built and
    // outlives it.
    QtFileService files{std::make_shared<AccessRule>()};
};

TEST_F(ExclusiveFileTest, CreateFileMakesANewFileAndRefusesAnyExistingName)
{
    files.createFile(at(QStringLiteral("new.plyx.lock")), "fresh");
    EXPECT_EQ(test::readFile(at(QStringLiteral("new.plyx.lock"))), QByteArray("fresh"));

    test::writeFile(at(QStringLiteral("taken.lock")), "theirs");
    // QFileInfo::exists() follows links and reports this name as free. The case shows that the
    // name itself counts as taken.
    test::makeLink(at(QStringLiteral("nowhere")), at(QStringLiteral("dangling.lock")));
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("folder"))));
    // Taken after the setup, so it also holds "fresh" in new.plyx.lock, the service's own file,
    // which the last round tries to create again.
    const auto before = test::snapshotTree(home.path());
    for (const QString& name : {QStringLiteral("taken.lock"), QStringLiteral("dangling.lock"),
                               QStringLiteral("folder"), QStringLiteral("new.plyx.lock")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(files.createFile(at(name), "mine"), FileExistsError);
    }
    // Nothing written, and the dangling link's target was not created through it.
    EXPECT_EQ(test::snapshotTree(home.path()), before);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("nowhere"))));
}

TEST_F(ExclusiveFileTest, CreateFileOutsideTheApplicationFolderIsRefused)
{
    // Directly above the application folder, so the parent exists and a missing folder cannot be
    // the cause of the failure.
    const QString outside = home.path() + QStringLiteral("/elsewhere.lock");
    // Handlers are tried in order, so the clash type stands before the general Error. A clash here
    // would tell the caller that the name is taken although it is free.
    try {
        files.createFile(outside, "x");
        ADD_FAILURE() << "created outside";
    } catch (const FileExistsError&) {
        ADD_FAILURE() << "refused for the wrong reason";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Доступ к файлу запрещён: "))) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(ExclusiveFileTest, RenameNewMovesOnlyToAFreeName)
{
    test::writeFile(at(QStringLiteral("a.tmp")), "new lock");
    files.renameNew(at(QStringLiteral("a.tmp")), at(QStringLiteral("c.plyx.lock")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("a.tmp"))));
    EXPECT_EQ(test::readFile(at(QStringLiteral("c.plyx.lock"))), QByteArray("new lock"));

    // Unlike rename, an existing target is kept and the source stays too.
    test::writeFile(at(QStringLiteral("b.tmp")), "late lock");
    // c.plyx.lock exists since the first rename, so this call plays the second window, the one
    // that loses the race.
    EXPECT_THROW(files.renameNew(at(QStringLiteral("b.tmp")), at(QStringLiteral("c.plyx.lock"))), FileExistsError);
    EXPECT_EQ(test::readFile(at(QStringLiteral("c.plyx.lock"))), QByteArray("new lock"));
    EXPECT_EQ(test::readFile(at(QStringLiteral("b.tmp"))), QByteArray("late lock"));

    // A missing source is an ordinary failure, not a clash.
    try {
        // The target name is free, which leaves the missing source as the one reason to fail.
        files.renameNew(at(QStringLiteral("missing.tmp")), at(QStringLiteral("d.lock")));
        ADD_FAILURE() << "renamed a missing file";
    } catch (const FileExistsError&) {
        ADD_FAILURE() << "reported as a clash";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file or directory"))) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("d.lock"))));
}

} // namespace
} // namespace plyx
