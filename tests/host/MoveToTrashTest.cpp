// Deleting a competition moves its file to the recycle bin, and only files of
// the application may go there: a path is judged by its canonical form, so
// "..", links and look-alike folder names cannot reach other files.
//
// The trash is the freedesktop one under the user's data folder. Each test
// points HOME at a throw-away folder, so the real trash is never touched and
// the test can look inside the one it used.

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/QtFileService.h"
#include "support/TempHome.h"

#include "HostTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace plyx {
namespace {

using test::TempHome;

const QString kOnlyAppFiles = QStringLiteral("Удалять можно только файлы приложения");

class MoveToTrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(userHome.isValid());
        ASSERT_TRUE(QDir().mkpath(competitions()));
    }

    QString competitions() const { return home.appFolder() + QStringLiteral("/Соревнования"); }
    QString doc(const QString& relative) const { return home.path() + QLatin1Char('/') + relative; }
    static QString trashFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    }

    QString failureOf(const QString& path)
    {
        try {
            files.moveToTrash(path);
        } catch (const Error& e) {
            return e.message();
        }
        ADD_FAILURE() << "moved to the trash: " << path.toStdString();
        return {};
    }

    // The user's data folder is deliberately missing at first: Qt must not
    // need it to exist.
    QTemporaryDir userHome;
    test::ScopedEnv homeEnv{"HOME", QFile::encodeName(userHome.path())};
    TempHome home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService files{rule};
};

TEST_F(MoveToTrashTest, AFileOfTheApplicationEndsUpInTheTrash)
{
    const QString path = competitions() + QStringLiteral("/3f1c.plyx");
    test::writeFile(path, "competition bytes");
    const QString canonical = QFileInfo(path).canonicalFilePath();

    files.moveToTrash(path);

    EXPECT_FALSE(QFileInfo::exists(path));
    // Trash layout: files/<name> with info/<name>.trashinfo naming where it was.
    const QString trashed = trashFolder() + QStringLiteral("/files/3f1c.plyx");
    EXPECT_EQ(test::readFile(trashed), QByteArray("competition bytes"));
    const QByteArray info = test::readFile(trashFolder() + QStringLiteral("/info/3f1c.plyx.trashinfo"));
    QString recorded;
    for (const QByteArray& line : info.split('\n')) {
        if (line.startsWith("Path="))
            recorded = QUrl::fromPercentEncoding(line.mid(5)); // the format allows escaping
    }
    EXPECT_EQ(recorded, canonical) << info.toStdString();
    // Nothing may land in the working folder instead (Qt's fallback when it
    // cannot set up the trash).
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("files/3f1c.plyx")));

    QFile::remove(trashed);
    QFile::remove(trashFolder() + QStringLiteral("/info/3f1c.plyx.trashinfo"));
}

TEST_F(MoveToTrashTest, APathThroughDotDotThatStaysInsideIsTrashed)
{
    const QString path = competitions() + QStringLiteral("/a.plyx");
    test::writeFile(path, "a");
    files.moveToTrash(competitions() + QStringLiteral("/../Соревнования/./a.plyx"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(test::readFile(trashFolder() + QStringLiteral("/files/a.plyx")), QByteArray("a"));
}

TEST_F(MoveToTrashTest, FilesElsewhereAreRefusedAndStay)
{
    test::writeFile(doc(QStringLiteral("other.plyx")), "other");
    test::writeFile(doc(QStringLiteral("Плайксора2/x.plyx")), "x");
    test::writeFile(doc(QStringLiteral("Плайксора.plyx")), "y");
    test::makeLink(doc(QStringLiteral("other.plyx")), competitions() + QStringLiteral("/link.plyx"));
    // A path picked in a dialog may be written, never trashed.
    rule->grantPath(doc(QStringLiteral("other.plyx")));

    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"elsewhere in Documents", doc(QStringLiteral("other.plyx"))},
        {"sibling folder sharing the name prefix", doc(QStringLiteral("Плайксора2/x.plyx"))},
        {"file sharing the name prefix", doc(QStringLiteral("Плайксора.plyx"))},
        {"dot-dot out of the folder", competitions() + QStringLiteral("/../../other.plyx")},
        {"link inside pointing out", competitions() + QStringLiteral("/link.plyx")},
        {"the Documents folder", home.path()},
    };
    const auto before = test::snapshotTree(home.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.path), kOnlyAppFiles);
    }
    EXPECT_EQ(test::snapshotTree(home.path()), before);
    EXPECT_FALSE(QFileInfo::exists(trashFolder() + QStringLiteral("/files")));
}

TEST_F(MoveToTrashTest, AMissingFileGivesTheFileSystemError)
{
    const QString missing = competitions() + QStringLiteral("/нет.plyx");
    const QString text = failureOf(missing);
    EXPECT_NE(text, kOnlyAppFiles);
    EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
    EXPECT_TRUE(text.contains(missing)) << text.toStdString();

    // Outside the folder too: canonical resolution fails before the check.
    const QString text2 = failureOf(doc(QStringLiteral("нет.plyx")));
    EXPECT_NE(text2, kOnlyAppFiles);
    EXPECT_TRUE(text2.contains(QStringLiteral("No such file or directory"))) << text2.toStdString();
}

TEST_F(MoveToTrashTest, AMissingApplicationFolderGivesItsFileSystemError)
{
    ASSERT_TRUE(QDir(home.appFolder()).removeRecursively());
    test::writeFile(doc(QStringLiteral("other.plyx")), "other");
    const QString text = failureOf(doc(QStringLiteral("other.plyx")));
    EXPECT_TRUE(text.contains(home.appFolder())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
    EXPECT_EQ(test::readFile(doc(QStringLiteral("other.plyx"))), QByteArray("other"));
}

TEST_F(MoveToTrashTest, ASystemRefusalKeepsTheFileInPlace)
{
    // A plain file where the trash folder should be: no trash can be set up.
    QDir().mkpath(QFileInfo(trashFolder()).absolutePath());
    test::writeFile(trashFolder(), "not a folder");
    // Qt may try the working folder instead; give it an empty one to watch.
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));

    const QString path = competitions() + QStringLiteral("/a.plyx");
    test::writeFile(path, "a");
    const QString text = failureOf(path);

    QDir::setCurrent(previous);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error during a `trash` operation: "))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("Error during a `trash` operation: ").size());
    EXPECT_EQ(test::readFile(path), QByteArray("a"));
    EXPECT_TRUE(test::snapshotTree(work.path()).isEmpty()) << "left behind in the working folder";
}

} // namespace
} // namespace plyx
