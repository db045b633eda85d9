// Which files of the application may go to the recycle bin: competition files
// and backups, never a folder of the application, the registry, a link or a
// folder of backups as a whole.

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/QtFileService.h"
#include "support/TempHome.h"

#include "HostTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace plyx {
namespace {

using test::TempHome;

// Runs QtFileService::moveToTrash against a temporary application folder, with an AccessRule that
// receives no grants. The fixture points HOME at its own directory before the service is built,
// then creates the competitions and backups folders. One test follows two files into the trash and
// reads them there; the other expects the same refusal for a table of paths and compares snapshots
// of the tree taken before and after.
const QString kOnlyAppFiles = QStringLiteral("Удалять можно только файлы приложения");

class RecycleBinRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(userHome.isValid());
        ASSERT_TRUE(QDir().mkpath(competitions()));
        // mkpath creates missing parents, so this also makes the backups folder itself. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(QDir().mkpath(backups() + QStringLiteral("/3f1c")));
    }

    QString competitions() const { return home.appFolder() + QStringLiteral("/Соревнования"); }
    QString backups() const { return home.appFolder() + QStringLiteral("/Резервные копии"); }
    // On Linux, trashed content sits in Trash/files under the user's data folder. Looking it up by
    // the original name works while no two trashed files share a name.
    static QString trashed(const QString& name)
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files/")
               + name;
    }

    QTemporaryDir userHome;
    // Members are built in declaration order: userHome must come first because its path is read
    // here, and it is also destroyed after this one.
    test::ScopedEnv homeEnv{"HOME", QFile::encodeName(userHome.path())};
    TempHome home;
    QtFileService files{std::make_shared<AccessRule>()};
};

TEST_F(RecycleBinRuleTest, FilesBeneathCompetitionsAndBackupsGoToTheBin)
{
    test::writeFile(competitions() + QStringLiteral("/3f1c.plyx"), "competition");
    test::writeFile(backups() + QStringLiteral("/3f1c/2024-05-01_15-00-00.plyx"), "backup");

    files.moveToTrash(competitions() + QStringLiteral("/3f1c.plyx"));
    files.moveToTrash(backups() + QStringLiteral("/3f1c/2024-05-01_15-00-00.plyx"));

    EXPECT_FALSE(QFileInfo::exists(competitions() + QStringLiteral("/3f1c.plyx")));
    EXPECT_FALSE(QFileInfo::exists(backups() + QStringLiteral("/3f1c/2024-05-01_15-00-00.plyx")));
    // Reading the content back tells a move to the trash from a plain deletion, which would also
    // satisfy the two checks above.
    EXPECT_EQ(test::readFile(trashed(QStringLiteral("3f1c.plyx"))), QByteArray("competition"));
    EXPECT_EQ(test::readFile(trashed(QStringLiteral("2024-05-01_15-00-00.plyx"))), QByteArray("backup"));
}

TEST_F(RecycleBinRuleTest, FoldersTheRegistryAndLinksInsideTheApplicationFolderAreRefused)
{
    test::writeFile(home.appFolder() + QStringLiteral("/Справочник.db"), "registry");
    test::writeFile(competitions() + QStringLiteral("/a.plyx"), "a");
    // This link and its target both lie beneath the competitions folder, so comparing locations is
    // not enough to refuse it; the link itself has to be recognised.
    test::makeLink(competitions() + QStringLiteral("/a.plyx"), competitions() + QStringLiteral("/link.plyx"));
    test::makeLink(competitions(), backups() + QStringLiteral("/3f1c/folder-link"));

    // The trailing-dot path names the competitions folder itself, yet as text it looks like
    // something beneath it, so a bare prefix comparison would let it pass.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"the application folder", home.appFolder()},
        {"the competitions folder", competitions()},
        {"the competitions folder with a trailing dot", competitions() + QStringLiteral("/.")},
        {"the backups folder", backups()},
        {"a folder of backups", backups() + QStringLiteral("/3f1c")},
        {"the registry beside the folders", home.appFolder() + QStringLiteral("/Справочник.db")},
        {"a link to a competition file", competitions() + QStringLiteral("/link.plyx")},
        {"a link to the competitions folder", backups() + QStringLiteral("/3f1c/folder-link")},
    };
    // Taken after the files and links are in place, so any difference at the end comes from the
    // refused calls.
    const auto before = test::snapshotTree(home.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            files.moveToTrash(c.path);
            ADD_FAILURE() << "moved to the trash: " << c.path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), kOnlyAppFiles);
        }
    }
    EXPECT_EQ(test::snapshotTree(home.path()), before);
}

} // namespace
} // namespace plyx
