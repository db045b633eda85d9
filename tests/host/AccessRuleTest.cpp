// The file services serve the application folder and the paths the user picked
// in a dialog, nothing else. These tests try the ways a path can look inside
// while pointing elsewhere (shared name prefixes, "..", links) and check that
// a refusal leaves the disk exactly as it was.

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/Paths.h"
#include "host/QtFileService.h"
#include "support/TempHome.h"

#include "HostTestUtil.h"

#include <QDir>
#include <QStandardPaths>

#include <functional>
#include <memory>

namespace plyx {
namespace {

using test::makeLink;
using test::snapshotTree;
using test::TempHome;

// expectRefused() compares the whole message, so this must match the service's wording exactly,
// including the space after the colon.
const QString kDenied = QStringLiteral("Доступ к файлу запрещён: ");

// Gives each test its own home folder, rule and service, which restart() can replace in the middle
// of a test. The helpers are public because the lambdas in the case table reach them through an
// AccessTest reference.
class AccessTest : public ::testing::Test {
public:
    // The disk, the rule and the service of one scenario.
    struct World {
        // The order of members matters. The service is built from the rule, so the rule must come
        // before it, and since members are destroyed in reverse, the home folder outlives both.
        TempHome home;
        std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
        QtFileService files{rule};
    };

    void SetUp() override { restart(); }

    // Throws the world away and builds an empty one. The old home goes first:
    // each TempHome restores the PLYXORA_HOME it found.
    void restart()
    {
        // Assigning the new world directly would construct it while the old one still exists. The
        // old TempHome would then be destroyed last and put its earlier PLYXORA_HOME back over the
        // new one.
        m_world.reset();
        m_world = std::make_unique<World>();
        // The application folder gets exactly one entry, which TheFolderItselfIsServed counts. The
        // folder and the file made next are its neighbours in the home folder and serve as
        // forbidden targets.
        ASSERT_TRUE(QDir().mkpath(app() + QStringLiteral("/Соревнования")));
        ASSERT_TRUE(QDir().mkpath(doc(QStringLiteral("outside"))));
        test::writeFile(doc(QStringLiteral("secret.txt")), "secret");
    }

    QString app() const { return m_world->home.appFolder(); }
    // Joins the strings without cleaning the result, so ".." parts reach the service just as a
    // case wrote them.
    QString doc(const QString& relative) const { return m_world->home.path() + QLatin1Char('/') + relative; }
    AccessRule& rule() { return *m_world->rule; }
    QtFileService& files() { return m_world->files; }

    // Runs `operation`, which must be refused, and checks nothing changed.
    void expectRefused(const std::function<void()>& operation, const QString& shownPath)
    {
        // Taken over the whole home folder, not just the application folder, so that a stray write
        // to a neighbour shows up too.
        const auto before = snapshotTree(m_world->home.path());
        try {
            operation();
            // This records a failure without throwing, so the comparison of the disk below still
            // runs and also reports what the call changed.
            ADD_FAILURE() << "not refused: " << shownPath.toStdString();
        } catch (const Error& e) {
            // The message has to show the path as the caller gave it, with its dots and links
            // unresolved; a refused Плайксора/../a.plyx is expected back in that form.
            EXPECT_EQ(e.message(), kDenied + QDir::toNativeSeparators(shownPath));
        }
        EXPECT_EQ(snapshotTree(m_world->home.path()), before) << "a refused call touched the disk";
    }

private:
    std::unique_ptr<World> m_world;
};

// One path to try and the expected verdict. Preparation is a function and not a ready path because
// the home folder is new for every case, so links and grants can be made only once it exists.
struct WriteCase {
    const char* name;
    // Prepares links and grants; returns the path to write, relative to home.
    std::function<QString(AccessTest&)> arrange;
    bool allowed;
    // Where the bytes must land when allowed, relative to home.
    QString landsAt;
};

TEST_F(AccessTest, WritesAreJudgedByWhereThePathReallyLeads)
{
    // Wraps a fixed path as a preparation step that ignores the fixture. The string is captured by
    // value, as the function is called long after this lambda returns.
    const auto plain = [](const char* relative) {
        return [p = QString::fromUtf8(relative)](AccessTest&) { return p; };
    };
    // Refused cases leave the last field empty, because no bytes may land anywhere.
    const std::vector<WriteCase> cases = {
        {"file in a subfolder", plain("Плайксора/Соревнования/a.plyx"), true,
         QStringLiteral("Плайксора/Соревнования/a.plyx")},
        {"new file in the folder itself", plain("Плайксора/Справочник.db"), true,
         QStringLiteral("Плайксора/Справочник.db")},
        {"dot-dot that stays inside", plain("Плайксора/Соревнования/../b.plyx"), true,
         QStringLiteral("Плайксора/b.plyx")},
        {"sibling folder sharing the name prefix", plain("Плайксора2/a.plyx"), false, {}},
        {"file sharing the name prefix", plain("Плайксора.plyx"), false, {}},
        {"the Documents folder", plain("a.plyx"), false, {}},
        {"dot-dot out of the folder", plain("Плайксора/../a.plyx"), false, {}},
        {"dot-dot out of a subfolder", plain("Плайксора/Соревнования/../../outside/a.plyx"), false, {}},
        {"dot-dot through a missing folder", plain("Плайксора/нет/../../a.plyx"), false, {}},
        {"through a folder link pointing out",
         [](AccessTest& t) {
             // The path begins with the application folder as text, but the link leads out of it.
             // Comparing the text alone would let this through.
             makeLink(t.doc(QStringLiteral("outside")), t.app() + QStringLiteral("/escape"));
             return QStringLiteral("Плайксора/escape/a.plyx");
         },
         false, {}},
        {"file link pointing out",
         [](AccessTest& t) {
             makeLink(t.doc(QStringLiteral("secret.txt")), t.app() + QStringLiteral("/secret.plyx"));
             return QStringLiteral("Плайксора/secret.plyx");
         },
         false, {}},
        {"dangling link pointing out",
         [](AccessTest& t) {
             // The target does not exist yet, and writing through the link would create it
             // outside. A link therefore has to be followed even when nothing is at its end.
             makeLink(t.doc(QStringLiteral("outside/new.txt")), t.app() + QStringLiteral("/new.plyx"));
             return QStringLiteral("Плайксора/new.plyx");
         },
         false, {}},
        {"relative link climbing out",
         [](AccessTest& t) {
             // A relative target counts from the folder holding the link: the first ".." leads to
             // the application folder, the second to the home folder, and the result is the
             // forbidden neighbour.
             makeLink(QStringLiteral("../../outside"), t.app() + QStringLiteral("/Соревнования/up"));
             return QStringLiteral("Плайксора/Соревнования/up/a.plyx");
         },
         false, {}},
        {"link into the folder from outside",
         [](AccessTest& t) {
             // The reverse situation: the path looks foreign, yet it leads into the application
             // folder, so it is allowed.
             makeLink(t.app() + QStringLiteral("/Соревнования"), t.doc(QStringLiteral("shortcut")));
             return QStringLiteral("shortcut/c.plyx");
         },
         true, QStringLiteral("Плайксора/Соревнования/c.plyx")},
        {"file picked in a save dialog",
         [](AccessTest& t) {
             t.rule().grantPath(t.doc(QStringLiteral("outside/protocol.pdf")));
             return QStringLiteral("outside/protocol.pdf");
         },
         true, QStringLiteral("outside/protocol.pdf")},
        {"neighbour of a picked file",
         [](AccessTest& t) {
             t.rule().grantPath(t.doc(QStringLiteral("outside/protocol.pdf")));
             return QStringLiteral("outside/other.pdf");
         },
         false, {}},
        {"beneath a picked file's name",
         [](AccessTest& t) {
             // The granted path is an existing folder, but grantPath() covers that one path and
             // not what lies beneath it. The next case makes the same folder available with
             // grantFolder().
             t.rule().grantPath(t.doc(QStringLiteral("outside")));
             return QStringLiteral("outside/a.pdf");
         },
         false, {}},
        {"inside a folder picked in an open dialog",
         [](AccessTest& t) {
             // The folder "deeper" does not exist; the ".." after it cancels it, and the file
             // lands directly in the granted folder.
             t.rule().grantFolder(t.doc(QStringLiteral("outside")));
             return QStringLiteral("outside/deeper/../a.pdf");
         },
         true, QStringLiteral("outside/a.pdf")},
    };

    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart(); // every case starts from a clean disk and an empty rule

        // Has to come after restart(), since the links and grants belong to the world that was
        // just built.
        const QString path = doc(c.arrange(*this));
        if (c.allowed) {
            ASSERT_NO_THROW(files().writeFile(path, "payload"));
            // Read without the service, so that the check shows where the bytes really are; the
            // next line then reads through the service by the original path.
            EXPECT_EQ(test::readFile(doc(c.landsAt)), QByteArray("payload"));
            EXPECT_EQ(files().readFile(path), QByteArray("payload"));
        } else {
            expectRefused([&] { files().writeFile(path, "payload"); }, path);
            // Many of these files do not exist, and expectRefused() still wants the access
            // message, so the verdict has to come before any attempt to open the file.
            expectRefused([&] { files().readFile(path); }, path);
        }
    }
}

TEST_F(AccessTest, TheFolderItselfIsServed)
{
    EXPECT_TRUE(files().exists(app()));
    EXPECT_TRUE(files().exists(app() + QLatin1Char('/')));
    // The single entry is the subfolder that restart() creates.
    EXPECT_EQ(files().readDirectory(app()).size(), 1u);
}

TEST_F(AccessTest, TheFolderMayNotExistYet)
{
    // Start-up creates the application folder through the service itself.
    ASSERT_TRUE(QDir(app()).removeRecursively());
    // A missing folder inside the permitted area gives a plain false, not a refusal.
    EXPECT_FALSE(files().exists(app()));
    // Three levels are absent here, the application folder among them, so the rule must judge a
    // path whose parents do not exist yet.
    files().createDirectory(app() + QStringLiteral("/Резервные копии/Справочник"), true);
    EXPECT_TRUE(QFileInfo(app() + QStringLiteral("/Резервные копии/Справочник")).isDir());
}

TEST_F(AccessTest, EveryOperationChecksEveryPath)
{
    const QString out = doc(QStringLiteral("secret.txt"));
    const QString outDir = doc(QStringLiteral("outside"));
    const QString in = app() + QStringLiteral("/Соревнования/a.plyx");
    // This path is permitted and the file exists, so when a rename is refused the cause can only
    // be the other path.
    test::writeFile(in, "inside");

    expectRefused([&] { files().exists(out); }, out);
    expectRefused([&] { files().createDirectory(outDir + QStringLiteral("/new"), true); }, outDir + QStringLiteral("/new"));
    expectRefused([&] { files().createDirectory(outDir + QStringLiteral("/new"), false); }, outDir + QStringLiteral("/new"));
    expectRefused([&] { files().readFile(out); }, out);
    expectRefused([&] { files().writeFile(out, "x"); }, out);
    // Source and destination are each tried as the forbidden one, and both times the message must
    // name the outside path.
    expectRefused([&] { files().rename(in, out); }, out);
    expectRefused([&] { files().rename(out, in); }, out);
    expectRefused([&] { files().remove(out); }, out);
    expectRefused([&] { files().readDirectory(outDir); }, outDir);
}

TEST_F(AccessTest, GrantsComeFromTheSharedRuleAtCallTime)
{
    const QString target = doc(QStringLiteral("outside/report.pdf"));
    // The same service object is refused first and succeeds after the grant, so a refusal must not
    // be remembered.
    expectRefused([&] { files().writeFile(target, "pdf"); }, target);
    rule().grantPath(target);
    files().writeFile(target, "pdf");
    EXPECT_EQ(test::readFile(target), QByteArray("pdf"));
}

// Compares path strings without creating anything on disk. A shared beginning is not enough:
// Плайксора2 is not inside Плайксора. The root folder and a folder written with a trailing slash
// are covered as well.
TEST(PathsTest, ContainmentIsByWholeComponents)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/d/Плайксора", "/d/Плайксора", true},
        {"/d/Плайксора/a", "/d/Плайксора", true},
        {"/d/Плайксора/a/b.plyx", "/d/Плайксора", true},
        {"/d/Плайксора2", "/d/Плайксора", false},
        {"/d/Плайксора2/a", "/d/Плайксора", false},
        {"/d/Плайксор", "/d/Плайксора", false},
        {"/d", "/d/Плайксора", false},
        {"/anything", "/", true},
        {"/d/x", "/d/", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSameOrInside(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside)
            << c.path << " in " << c.folder;
    }
}

TEST(PathsTest, ResolvesLinksDotsAndMissingTails)
{
    TempHome home;
    // The temporary folder may itself lie behind a link, as on some systems. The expected values
    // start from the resolved root, or they would differ from what resolvePath() returns.
    const QString root = QDir(home.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/real/sub")));
    makeLink(root + QStringLiteral("/real"), root + QStringLiteral("/alias"));
    makeLink(QStringLiteral("sub"), root + QStringLiteral("/real/rel"));
    makeLink(root + QStringLiteral("/real/sub/gone.txt"), root + QStringLiteral("/dangling"));

    struct Case {
        QString path;
        // Matters just for a link in the final position. Links earlier in the path are resolved
        // either way: /alias/rel with Keep becomes /real/rel.
        LastLink last;
        QString expected;
    };
    // The longest case goes through real/sub back up to the root, then through alias into real/sub
    // again, and two more steps up end at the root.
    const std::vector<Case> cases = {
        {root + QStringLiteral("/real/./sub/../sub"), LastLink::Follow, root + QStringLiteral("/real/sub")},
        {root + QStringLiteral("/alias/sub"), LastLink::Follow, root + QStringLiteral("/real/sub")},
        {root + QStringLiteral("/alias/rel/x.txt"), LastLink::Follow, root + QStringLiteral("/real/sub/x.txt")},
        {root + QStringLiteral("/alias/../real"), LastLink::Follow, root + QStringLiteral("/real")},
        {root + QStringLiteral("/real/sub/../../alias/sub/../.."), LastLink::Follow, root},
        {root + QStringLiteral("/missing/a/../b"), LastLink::Follow, root + QStringLiteral("/missing/b")},
        {root + QStringLiteral("/dangling"), LastLink::Follow, root + QStringLiteral("/real/sub/gone.txt")},
        {root + QStringLiteral("/dangling"), LastLink::Keep, root + QStringLiteral("/dangling")},
        {root + QStringLiteral("/alias"), LastLink::Keep, root + QStringLiteral("/alias")},
        {root + QStringLiteral("/alias/rel"), LastLink::Keep, root + QStringLiteral("/real/rel")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvePath(c.path, c.last), c.expected) << c.path.toStdString();
}

TEST(PathsTest, ALinkLoopIsAnErrorNotAHang)
{
    TempHome home;
    const QString root = home.path();
    // The first argument is the target, so "a" points to "b" and "b" back to "a". The first link
    // is created before its target exists.
    makeLink(root + QStringLiteral("/b"), root + QStringLiteral("/a"));
    makeLink(root + QStringLiteral("/a"), root + QStringLiteral("/b"));
    try {
        resolvePath(root + QStringLiteral("/a/file"));
        // FAIL() returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "a link loop resolved";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("symbolic links"))) << e.message().toStdString();
    }
}

// The first value contains "..", and the expected folder has it removed. An empty value counts as
// not set and gives the platform's documents folder. Separate scopes end the first override before
// the second begins.
TEST(PathsTest, DocumentsFolderComesFromTheEnvironmentWhenSet)
{
    {
        test::ScopedEnv env("PLYXORA_HOME", "/srv/plyx/../docs");
        EXPECT_EQ(documentsFolder(), QStringLiteral("/srv/docs"));
        EXPECT_EQ(appFolder(), QStringLiteral("/srv/docs/Плайксора"));
    }
    {
        test::ScopedEnv env("PLYXORA_HOME", "");
        EXPECT_EQ(documentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
}

} // namespace
} // namespace plyx
