// The file operations the storage layer builds its saves on: whole-file
// write and read, rename that replaces, listing, folders, removal, and the
// texts of their failures (the system's reason plus the path).

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/QtFileService.h"
#include "support/TempHome.h"

#include "HostTestUtil.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace plyx {
namespace {

using test::TempHome;

// Each test arranges files with the raw helpers, runs one service operation and checks the disk
// with the helpers again, so preparation and verification do not depend on the code under test.
// Everything except a link's target lies in the application folder, so no grants are needed and
// the failures seen here come from the file system. Failing calls go through failureOf(), which
// turns the Error into text for comparison.
class QtFileServiceTest : public ::testing::Test {
protected:
    // mkpath() creates the missing parents too, so the application folder itself comes into being
    // here. A failed assertion in SetUp() skips the test body.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir())); }

    QString dir() const { return home.appFolder() + QStringLiteral("/Соревнования"); }
    QString at(const QString& name) const { return dir() + QLatin1Char('/') + name; }

    // The Error text of `operation`, or a test failure when it succeeds.
    static QString failureOf(const std::function<void()>& operation)
    {
        // Only Error is caught. An exception of another type passes through and fails the test in
        // GoogleTest.
        try {
            operation();
        } catch (const Error& e) {
            return e.message();
        }
        // Not fatal, so the test goes on with an empty text; callers that only check for a
        // non-empty text then fail as well.
        ADD_FAILURE() << "expected an Error";
        return {};
    }

    TempHome home;
    QtFileService files{std::make_shared<AccessRule>()};
};

TEST_F(QtFileServiceTest, WhatIsWrittenIsReadBack)
{
    // All 256 byte values, zero and line ends included, so text conversion or stopping at a zero
    // byte would change the content.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(static_cast<char>(i));
    const struct {
        const char* name;
        QString file;
        QByteArray bytes;
    } cases[] = {
        {"empty", QStringLiteral("empty.plyx"), QByteArray()},
        {"every byte value", QStringLiteral("binary.plyx"), binary},
        {"several megabytes", QStringLiteral("big.plyx"), binary.repeated(20000)},
        {"Cyrillic name with blanks", QStringLiteral("Кубок России 2024.plyx"), QByteArray("кубок")},
    };
    // The largest case is 256 × 20000 = 5,120,000 bytes, well beyond what a single small buffer
    // holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.writeFile(at(c.file), c.bytes);
        // The raw read comes first: if writing and reading shared the same mistake, the service's
        // own round trip would still look right.
        EXPECT_EQ(test::readFile(at(c.file)), c.bytes);
        EXPECT_EQ(files.readFile(at(c.file)), c.bytes);
    }
}

TEST_F(QtFileServiceTest, WriteTruncatesALongerFile)
{
    // 10000 bytes are replaced by 5. Writing without truncation would leave 9995 bytes of the old
    // content behind "short".
    test::writeFile(at(QStringLiteral("a.plyx")), QByteArray(10000, 'x'));
    files.writeFile(at(QStringLiteral("a.plyx")), "short");
    EXPECT_EQ(test::readFile(at(QStringLiteral("a.plyx"))), QByteArray("short"));
}

TEST_F(QtFileServiceTest, RenameReplacesAnExistingFile)
{
    // The save sequence: new content in a temporary file, renamed over the old.
    const QString stored = at(QStringLiteral("a.plyx"));
    const QString temp = at(QStringLiteral("a.plyx.tmp"));
    test::writeFile(stored, "old content");
    files.writeFile(temp, "new content");

    // QFile::rename() refuses an existing target, so this is the behaviour that the service has to
    // provide beyond Qt's own call.
    files.rename(temp, stored);

    EXPECT_EQ(test::readFile(stored), QByteArray("new content"));
    EXPECT_FALSE(QFileInfo::exists(temp));
    // One entry is left, the stored file: neither the temporary file nor a copy of the old content
    // stays in the folder.
    EXPECT_EQ(files.readDirectory(dir()).size(), 1u);
}

TEST_F(QtFileServiceTest, RenameToAFreeNameAndAcrossFolders)
{
    const QString backups = home.appFolder() + QStringLiteral("/Резервные копии");
    ASSERT_TRUE(QDir().mkpath(backups));
    test::writeFile(at(QStringLiteral("a.plyx")), "a");

    files.rename(at(QStringLiteral("a.plyx")), at(QStringLiteral("b.plyx")));
    EXPECT_EQ(test::readFile(at(QStringLiteral("b.plyx"))), QByteArray("a"));

    // The same call also moves between folders; the check on the old name below shows a move and
    // not a copy.
    files.rename(at(QStringLiteral("b.plyx")), backups + QStringLiteral("/b.plyx"));
    EXPECT_EQ(test::readFile(backups + QStringLiteral("/b.plyx")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("b.plyx"))));
}

TEST_F(QtFileServiceTest, FailedRenameLeavesBothEnds)
{
    const QString stored = at(QStringLiteral("a.plyx"));
    test::writeFile(stored, "keep");
    // The target exists and the source does not. An implementation that deleted the target first
    // to make room would lose "keep" here.
    const QString text = failureOf([&] { files.rename(at(QStringLiteral("missing.tmp")), stored); });
    EXPECT_TRUE(text.contains(QStringLiteral("missing.tmp"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
    EXPECT_EQ(test::readFile(stored), QByteArray("keep"));

    // A folder in the way is not replaced by a file.
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("folder"))));
    test::writeFile(at(QStringLiteral("folder/inner.txt")), "inner");
    // Only the presence of an error is checked, not its wording. The folder has a file in it, so
    // its loss would show in the last check.
    EXPECT_FALSE(failureOf([&] { files.rename(stored, at(QStringLiteral("folder"))); }).isEmpty());
    EXPECT_EQ(test::readFile(stored), QByteArray("keep"));
    EXPECT_EQ(test::readFile(at(QStringLiteral("folder/inner.txt"))), QByteArray("inner"));
}

TEST_F(QtFileServiceTest, ReadDirectoryDescribesEachEntryItself)
{
    // Created in a different order from the expected list, so the sorted result cannot be a matter
    // of luck.
    test::writeFile(at(QStringLiteral("b.plyx")), "b");
    test::writeFile(at(QStringLiteral("a.plyx.lock")), "{}");
    test::writeFile(at(QStringLiteral(".hidden")), "h");
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("Папка"))));
    test::makeLink(at(QStringLiteral("b.plyx")), at(QStringLiteral("link.plyx")));
    test::makeLink(at(QStringLiteral("Папка")), at(QStringLiteral("folder-link")));

    // After the name come isFile, isDirectory and isSymlink, and exactly one of them is true per
    // entry. A link is neither file nor folder, whatever it points to. The order follows character
    // codes: "." (U+002E), then "a", "b", "f", "l", then the Cyrillic "П" (U+041F).
    const std::vector<DirEntry> expected = {
        {QStringLiteral(".hidden"), true, false, false},
        {QStringLiteral("a.plyx.lock"), true, false, false},
        {QStringLiteral("b.plyx"), true, false, false},
        {QStringLiteral("folder-link"), false, false, true},
        {QStringLiteral("link.plyx"), false, false, true},
        {QStringLiteral("Папка"), false, true, false},
    };
    const std::vector<DirEntry> entries = files.readDirectory(dir());
    // Fatal, because the loop indexes both vectors with the same counter and would run past the
    // end of a shorter result.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(entries[i], expected[i]) << "got " << entries[i].name.toStdString() << " file="
                                           << entries[i].isFile << " dir=" << entries[i].isDirectory
                                           << " link=" << entries[i].isSymlink;
    }
    // An empty folder gives an empty list, so "." and ".." are not reported.
    EXPECT_TRUE(files.readDirectory(at(QStringLiteral("Папка"))).empty());
}

TEST_F(QtFileServiceTest, CreateDirectory)
{
    const QString deep = home.appFolder() + QStringLiteral("/Резервные копии/uid-1");
    // Two levels are missing, the backup folder and uid-1 in it. With `false` the parent is not
    // created, so the call must fail and leave nothing behind.
    const QString text = failureOf([&] { files.createDirectory(deep, false); });
    EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(deep));

    files.createDirectory(deep, true);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // Both modes accept a folder that is already there.
    files.createDirectory(deep, true);
    files.createDirectory(deep, false);

    test::writeFile(at(QStringLiteral("file")), "x");
    // An existing folder is accepted but a plain file of that name is not, even in the mode that
    // creates parents, and its content must survive.
    EXPECT_FALSE(failureOf([&] { files.createDirectory(at(QStringLiteral("file")), true); }).isEmpty());
    EXPECT_EQ(test::readFile(at(QStringLiteral("file"))), QByteArray("x"));
}

TEST_F(QtFileServiceTest, ExistsAndRemove)
{
    const QString file = at(QStringLiteral("a.plyx.lock"));
    test::writeFile(file, "{}");
    EXPECT_TRUE(files.exists(file));
    // exists() answers for folders as well as for files.
    EXPECT_TRUE(files.exists(dir()));

    files.remove(file);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(files.exists(file));

    // Removing a missing file is an error and not a silent success, so a caller that does not mind
    // its absence has to handle the Error.
    const QString text = failureOf([&] { files.remove(file); });
    // The message shows the path with the platform's separators, so the expected path is converted
    // before comparing.
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(file))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No such file or directory"))) << text.toStdString();
}

TEST_F(QtFileServiceTest, RemoveTakesTheLinkNotItsTarget)
{
    // A link inside the folder may point anywhere; removing it must not
    // delete what it points to.
    const QString outside = home.path() + QStringLiteral("/important.txt");
    test::writeFile(outside, "keep me");
    test::makeLink(outside, at(QStringLiteral("link.plyx")));

    files.remove(at(QStringLiteral("link.plyx")));

    // isSymLink() looks at the entry itself, while exists() would follow the link and report on
    // its target.
    EXPECT_FALSE(QFileInfo(at(QStringLiteral("link.plyx"))).isSymLink());
    EXPECT_EQ(test::readFile(outside), QByteArray("keep me"));
}

TEST_F(QtFileServiceTest, RemoveRefusesFolders)
{
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("folder"))));
    // The folder is empty, so the refusal is due to its being a folder and not to its contents.
    EXPECT_FALSE(failureOf([&] { files.remove(at(QStringLiteral("folder"))); }).isEmpty());
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("folder"))).isDir());
}

TEST_F(QtFileServiceTest, FailuresNameThePathAndTheSystemReason)
{
    // The operations are stored as callables and run in the loop below, each under its own trace
    // name. The file "f" of the last case is therefore created only when that case runs.
    const struct {
        const char* name;
        std::function<void()> operation;
        QString path;
        QString reason;
    } cases[] = {
        {"read a missing file", [&] { files.readFile(at(QStringLiteral("нет.plyx"))); },
         at(QStringLiteral("нет.plyx")), QStringLiteral("No such file or directory")},
        {"write into a missing folder", [&] { files.writeFile(at(QStringLiteral("нет/a.plyx")), "x"); },
         at(QStringLiteral("нет/a.plyx")), QStringLiteral("No such file or directory")},
        {"read a folder", [&] { files.readFile(dir()); }, dir(), QString()},
        {"list a missing folder", [&] { files.readDirectory(at(QStringLiteral("нет"))); },
         at(QStringLiteral("нет")), QStringLiteral("No such file or directory")},
        {"list a file", [&] { test::writeFile(at(QStringLiteral("f")), "x"); files.readDirectory(at(QStringLiteral("f"))); },
         at(QStringLiteral("f")), QStringLiteral("Not a directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = failureOf(c.operation);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(c.path))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        // "Доступ" begins the message of the access rule. These paths are inside the application
        // folder, so the failure must be the file system's and not a refusal by the rule.
        EXPECT_FALSE(text.startsWith(QStringLiteral("Доступ"))) << text.toStdString();
    }
}

TEST_F(QtFileServiceTest, DocumentsFolderAndSeparator)
{
    // The temporary home acts as the user's Documents folder; the service returns it in cleaned
    // form, so the expected value is cleaned too.
    EXPECT_EQ(files.documentsFolder(), QDir::cleanPath(home.path()));
    EXPECT_EQ(files.separator(), QStringLiteral("/"));
}

} // namespace
} // namespace plyx
