// The end of the desktop session: SIGTERM or SIGHUP raised in this process
// closes the window as its close button does (pending changes written, lock
// given back) and then asks the application to quit through a hook.

#include "db/Database.h"
#include "ui/app/MainWindow.h"
#include "StandInScreens.h"
#include "ui/app/SessionEnd.h"

#include "UiTestSupport.h"
#include "data/StorageTestSupport.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"

#include <QTemporaryDir>

#include <csignal>

namespace plyx::ui {
namespace {

using test::FaultyFileService;

// Raises real signals against a real main window and checks, through the file on disk and a quit
// counter, what SessionEnd does with them. The options replace clock, timers and ids, and the
// screen factory keeps the navigation it is given in lastNav. openEditedCompetition opens a
// competition through that navigation, so a window must have built a screen first, and leaves one
// change unwritten. The timers are moved by hand and no test moves them, so the write comes from
// closing the window.
class SessionEndTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        window.reset();
        test::flushDeferredDeletes();
    }

    AppRoot::Options options()
    {
        AppRoot::Options o;
        o.storage.clock = timers.clock();
        o.storage.timers = timers.factory();
        o.storage.newId = [this] { return test::testUuid(++idCounter); };
        o.storage.ownerId = QStringLiteral("owner-this-window");
        o.timers = timers.factory();
        o.settingsFile = settingsDir.filePath(QStringLiteral("settings.ini"));
        o.buildScreen = [this](const Screen& screen, AppContext&, const Navigation& nav, QWidget* parent) {
            lastNav = nav;
            if (screen.name != ScreenName::List)
                return test::standInScreen(screen, nav, parent);
            return new QWidget(parent);
        };
        return o;
    }

    // A window holding a new competition whose title was just changed and
    // not yet written.
    CompetitionFile& openEditedCompetition()
    {
        window = std::make_unique<MainWindow>(HostServices{&faulty, &dialogs, &shell}, options());
        window->show();
        auto owned = window->root()->context().storage.createCompetition();
        // Taken before ownership moves on: the move hands over the pointer and leaves the object
        // where it is, so the reference stays valid until the new owner destroys it.
        CompetitionFile& file = *owned;
        lastNav.competitionOpened(std::move(owned), false);
        file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));
        return file;
    }

    QString storedTitle(const QString& path) const
    {
        // Opens a separate database from the bytes on disk, so a change still held only in memory
        // does not show.
        return Database(test::readFile(path)).get(QStringLiteral("SELECT title FROM competition"))->text("title");
    }

    test::TempHome home;
    QTemporaryDir settingsDir;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService real{rule};
    FaultyFileService faulty{real};
    test::FakeDialogService dialogs;
    test::FakeShellService shell;
    test::ManualTimers timers{QDateTime(QDate(2024, 5, 1), QTime(9, 7))};
    int idCounter = 0;
    Navigation lastNav;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SessionEndTest, ASessionSignalWritesTheChangeGivesTheLockBackAndQuits)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompetitionFile& file = openEditedCompetition();
        // Copied now, since the file object may be gone once the window has closed.
        const QString path = file.path();
        // Without these two checks, the later ones could pass with nothing to save and no lock to
        // give back.
        ASSERT_TRUE(file.isSaveScheduled());
        ASSERT_TRUE(QFile::exists(path + QStringLiteral(".lock")));
        int quits = 0;
        {
            SessionEnd sessionEnd(window.get(), [&] { ++quits; });
            ASSERT_TRUE(sessionEnd.isListening());
            ASSERT_EQ(::raise(c.signal), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 2000));
            // A second signal while the first is handled changes nothing.
            ASSERT_EQ(::raise(c.signal), 0);
            // Keeps events running for a moment, so that a wrongly repeated quit would arrive
            // before the count is checked.
            QTest::qWait(50);
        }
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(storedTitle(path), QStringLiteral("Кубок"));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
        // Without this the next case would construct its window before the assignment destroyed
        // the old one.
        window.reset();
    }
}

TEST_F(SessionEndTest, AFailedSaveStillGivesTheLockBackAndQuits)
{
    CompetitionFile& file = openEditedCompetition();
    const QString path = file.path();
    // Added only once the competition exists, so creating it is unaffected; later writes to names
    // with this suffix fail.
    faulty.inject(FaultyFileService::Op::Write, [] {
        FaultyFileService::Fault fault;
        fault.pathSuffix = QStringLiteral(".plyx.tmp");
        fault.times = -1;
        return fault;
    }());
    int quits = 0;
    SessionEnd sessionEnd(window.get(), [&] { ++quits; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 2000));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
    EXPECT_NE(storedTitle(path), QStringLiteral("Кубок"));
}

TEST_F(SessionEndTest, ThePreviousHandlersComeBackWhenItGoes)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &before), 0);
    {
        SessionEnd sessionEnd(nullptr, [] {});
        struct sigaction installed = {};
        ::sigaction(SIGTERM, nullptr, &installed);
        EXPECT_NE(installed.sa_handler, SIG_IGN);
    }
    // The one call below reads what was left in place and puts back the state saved in before, so
    // later tests are not affected.
    struct sigaction after = {};
    ::sigaction(SIGTERM, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

} // namespace
} // namespace plyx::ui
