// The registry reached as the secretary reaches it: from the competitions
// list through "Справочник", and left through the top bar's way back. What
// the screen writes is in the registry file on disk once the window closes.

#include "core/entities.h"
#include "data/DatabaseFile.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "host/AccessRule.h"
#include "host/QtFileService.h"
#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "ui/screens/CompetitionsListScreen.h"
#include "ui/screens/registry/AthletesTab.h"
#include "ui/screens/registry/MergeDialog.h"
#include "ui/screens/registry/RegistryScreen.h"
#include "ui/screens/registry/RegistryTableModel.h"
#include "ui/screens/registry/RegistryTableView.h"

#include "ui/UiTestSupport.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

TEST(RegistryFromShellTest, TheListOpensTheRealRegistryAndTheTopBarLeadsBack)
{
    test::TempHome home;
    QTemporaryDir settings;
    auto rule = std::make_shared<AccessRule>();
    QtFileService files(rule);
    test::FakeDialogService dialogs(rule);
    test::FakeShellService shell;
    AppRoot::Options options;
    options.settingsFile = settings.filePath(u"settings.ini"_s);
    // The window is given bare pointers to the three services. They are declared before it, so
    // they are destroyed after it and outlive each use it makes of them.
    auto window = std::make_unique<MainWindow>(HostServices{&files, &dialogs, &shell}, options);
    AppRoot* root = window->root();
    window->show();
    window->activateWindow();
    // A widget has keyboard focus only while its window is active, so the focus check on the
    // search field further down depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NE(qobject_cast<CompetitionsListScreen*>(root->screenWidget()), nullptr);

    // Two records of one man, as an import might leave them.
    Database& registry = root->context().registry.db();
    // The records differ only in id and club, so the club tells later which one survived. They are
    // saved before the registry is opened, and the screen is expected to count both from the
    // start.
    for (const auto& [id, club] : {std::pair{u"a-1"_s, u"Вымпел"_s}, std::pair{u"a-2"_s, QString()}}) {
        Athlete a;
        a.id = id;
        a.lastName = u"Зайцев"_s;
        a.firstName = u"Олег"_s;
        a.sex = u"M"_s;
        a.club = club;
        saveRegistryAthlete(registry, a, u"2026-05-01T09:00:00.000Z"_s);
    }

    auto* registryButton = root->findChild<QAbstractButton*>(u"registryButton"_s);
    ASSERT_NE(registryButton, nullptr);
    QTest::mouseClick(registryButton, Qt::LeftButton);
    test::flushDeferredDeletes();

    ASSERT_EQ(root->screen().name, ScreenName::Registry);
    auto* screen = qobject_cast<RegistryScreen*>(root->screenWidget());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(root->findChild<QLabel*>(u"registryHeading"_s)->text(), u"Справочник"_s);
    // Focus may arrive only after further events, so it is polled for up to a second instead of
    // being read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->searchEdit()->hasFocus(); }, 1000));
    AthletesTab* athletes = screen->athletesTab();
    EXPECT_EQ(athletes->countsLabel()->text(),
              u"Показано: 2 из 2. Отметьте две записи одного человека, чтобы объединить их."_s);

    // Merge the two, keeping the one with the club.
    for (const QString& id : {u"a-1"_s, u"a-2"_s}) {
        // The row is looked up by id for each click, so the test does not depend on how two equal
        // names are ordered. visualRect answers in viewport coordinates, hence the click goes to
        // the viewport and not to the table itself.
        RegistryTableView* table = athletes->table();
        const QRect tick = table->visualRect(table->model()->index(athletes->model()->rowOf(id), 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, tick.center());
    }
    QTest::mouseClick(athletes->mergeButton(), Qt::LeftButton);
    ASSERT_TRUE(athletes->mergeDialog()->isOpen());
    // The button's object name ends in the id of the record to keep, so this click keeps a-1, the
    // one with the club, and drops a-2.
    auto* keep = athletes->mergeDialog()->findChild<QAbstractButton*>(u"mergeKeepButton_a-1"_s);
    ASSERT_NE(keep, nullptr);
    QTest::mouseClick(keep, Qt::LeftButton);
    test::runQueued();
    EXPECT_EQ(athletes->countsLabel()->text(),
              u"Показано: 1 из 1. Отметьте две записи одного человека, чтобы объединить их."_s);

    auto* back = root->findChild<QAbstractButton*>(u"backToListButton"_s);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    test::flushDeferredDeletes();
    EXPECT_EQ(root->screen().name, ScreenName::List);
    EXPECT_NE(qobject_cast<CompetitionsListScreen*>(root->screenWidget()), nullptr);
    // findChild searches the whole tree, so a screen still waiting for its deferred deletion would
    // be found here. The flush after the click has to come first.
    EXPECT_EQ(root->findChild<RegistryScreen*>(), nullptr);

    EXPECT_TRUE(window->close());
    // The database is built from the file's bytes, apart from the window's own registry object, so
    // the rows below show what was written and not what is held in memory.
    const Database onDisk(test::readFile(home.appFolder() + u"/Справочник.db"_s));
    const auto ids = onDisk.all(u"SELECT id, club FROM athlete ORDER BY id"_s);
    // Checked with ASSERT because the lines below index the first row, which must exist.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].text("id"), u"a-1"_s);
    EXPECT_EQ(ids[0].text("club"), u"Вымпел"_s);
}

} // namespace
} // namespace plyx::ui
