// A tour of the whole window in both themes, for a person to look at: run
// with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there.
// Without the variable the test is skipped.

#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ToastStack.h"
#include "ui/screens/CompetitionsListScreen.h"
#include "ui/screens/setup/CompetitionDashboard.h"
#include "ui/screens/setup/JudgesPanelEditor.h"
#include "ui/screens/setup/NewCompetitionWizard.h"
#include "ui/screens/setup/PositionsDialog.h"

#include "ScreenshotSupport.h"
#include "UiTestSupport.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/publication.h"
#include "data/CompetitionSchema.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "data/StorageService.h"
#include "host/AccessRule.h"
#include "host/QtFileService.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/FaultyFileService.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>

namespace plyx::ui {
namespace {

// One row per plain competition put in the folder beside the demo one. Titles and places are
// UTF-16 because they hold Cyrillic; status and dates are plain Latin-1. An empty start or end
// means that the competition has no such date.
struct Sample {
    const char16_t* title;
    const char* status;
    const char* start;
    const char* end;
    const char16_t* river;
    const char16_t* locality;
};

// Competitions as the secretary would keep them.
void fillFolder(HostServices host)
{
    // The storage goes through the same file service as the windows opened later, so the files
    // written here are the ones the list screen finds.
    StorageService storage{FileSystemBridge(*host.files)};
    storage.init();
    const Sample samples[] = {
        {u"Кубок России по рафтингу", "КР", "2024-07-10", "2024-07-14", u"Белая", u"Каменномостский"},
        {u"Кубок Карелии", "other", "2024-06-01", "2024-06-02", u"Шуя", u"Петрозаводск"},
        {u"Первенство Свердловской области среди юниоров", "other", "2024-05-18", "", u"Чусовая", u""},
        {u"", "other", "", "", u"", u""},
    };
    {
        // The demo competition is built in a local database and written out as a whole image,
        // while the plain samples below are made through the storage service. The schema has to be
        // brought up to date before there are tables to fill.
        Database db;
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(db, DemoOptions{8, 40, 7, true});
        // A very long title shows how the screens wrap or cut it. The tour finds this competition
        // by the first word of the title, so that word must stay and no sample may begin with it.
        db.run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"),
               {QStringLiteral("Чемпионат Северо-Западного федерального округа по рафтингу среди мужчин и "
                               "женщин, юниоров и юниорок")});
        // Protocols at every stage, so the overview shows each colour.
        const std::vector<Category> categories = listCategories(db);
        // Fixed times, two hours after the publication stamp below, keep the approval from
        // depending on the day the test is run.
        const QDateTime now(QDate(2025, 7, 21), QTime(12, 0), QTimeZone::utc());
        for (std::size_t i = 0; i < categories.size(); ++i) {
            for (const QString& discipline : {QStringLiteral("sprint"), QStringLiteral("slalom")}) {
                // The remainder of the index picks the stage: 0 is published and approved, 1 is
                // only published, 2 is left alone. Categories 0, 3 and 6 are thus approved, 1, 4
                // and 7 published, and 2 and 5 have no publication, the same for both disciplines.
                if (i % 3 == 2)
                    continue;
                PublishRequest request;
                request.discipline = discipline;
                request.categoryId = categories[i].id;
                request.at = QStringLiteral("2025-07-21T10:00:00.000Z");
                publishProtocol(db, request);
                if (i % 3 == 0)
                    approveProtocol(db, discipline, categories[i].id, now);
            }
        }
        // The file is named after the uid stored inside the competition, so the uid is read back
        // from the database just filled.
        test::writeFile(storage.competitionPath(readCompetition(db).uid + QStringLiteral(".plyx")), db.exportImage());
    }
    for (const Sample& s : samples) {
        auto file = storage.createCompetition();
        // The new file already holds its competition as row 1, so the sample is an update and not
        // an insert. An empty date is bound as a default Value instead of an empty string, while
        // an empty title, river or locality stays an empty string.
        file->db().run(QStringLiteral("UPDATE competition SET title = ?, status = ?, date_start = ?, date_end = ?, "
                                      "river = ?, locality = ? WHERE id = 1"),
                       {QString::fromUtf16(s.title), QString::fromLatin1(s.status),
                        *s.start ? Value(QString::fromLatin1(s.start)) : Value(),
                        *s.end ? Value(QString::fromLatin1(s.end)) : Value(), QString::fromUtf16(s.river),
                        QString::fromUtf16(s.locality)});
        file->close();
    }
}

// Writes the window as <name>-<theme>.png and checks its font. Failures are reported with EXPECT,
// so one bad picture does not end the tour. Pass settle as false when running the event loop would
// move the window on from the state to be pictured.
void save(QWidget* window, const QString& dir, const QString& name, const QString& theme, bool settle = true)
{
    if (settle)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + QStringLiteral(".png"))) << name.toStdString();
    test::expectInterfaceFont(window, name + u'-' + theme);
}

// Clicks a button by object name as a user could: one that is missing, or hidden along with its
// page, gives false. True only tells that the click was sent, so callers check the screen where
// the outcome matters.
bool clickNamed(QWidget* root, const QString& name)
{
    auto* button = root->findChild<QAbstractButton*>(name);
    if (!button || !button->isVisible())
        return false;
    button->click();
    // A screen being left may still wait for deletion with its children findable. Removing it now
    // keeps the next lookup from meeting an old button of the same name, as with two backButton
    // clicks in a row. The button itself may be gone after this.
    test::flushDeferredDeletes();
    return true;
}

// A dialog is a window of its own: drawn over the window's picture.
void saveWithDialog(QWidget* window, QWidget* dialog, const QString& dir, const QString& name, const QString& theme)
{
    QCoreApplication::processEvents();
    QImage composed = window->grab().toImage();
    {
        // The painter lives in its own block because it must finish with the image before the
        // image is saved.
        QPainter painter(&composed);
        // A top-level dialog has its geometry in screen coordinates, so it is mapped into the
        // window's. With the window at (100, 100) and the dialog at (300, 250), it is drawn at
        // (200, 150).
        painter.drawPixmap(window->mapFromGlobal(dialog->geometry().topLeft()), dialog->grab());
    }
    EXPECT_TRUE(composed.save(dir + u'/' + name + u'-' + theme + QStringLiteral(".png"))) << name.toStdString();
    test::expectInterfaceFont(dialog, name + u'-' + theme);
}

// Gives null when another screen is showing. Ask again after each change of screen instead of
// keeping the pointer.
CompetitionDashboard* dashboardOf(AppRoot* root)
{
    return qobject_cast<CompetitionDashboard*>(root->screenWidget());
}

TEST(AppScreenshotTest, WindowTourInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));

    test::TempHome home;
    QTemporaryDir settings;
    auto rule = std::make_shared<AccessRule>();
    QtFileService files(rule);
    test::FaultyFileService faulty(files);
    test::FakeDialogService dialogs;
    test::FakeShellService shell;
    // The host holds plain pointers to these services, so they are declared outside the loops and
    // outlive every window.
    const HostServices host{&faulty, &dialogs, &shell};
    // Runs once for both themes: the second pass also lists the competition that the first one
    // made in the wizard, which is why the demo is looked up by title and not by position.
    fillFolder(host);

    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        const QString name = themeSettingValue(theme);
        AppRoot::Options options;
        options.settingsFile = settings.filePath(QStringLiteral("settings.ini"));
        MainWindow window(host, options);
        AppRoot* root = window.root();
        root->setTheme(theme);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        auto* list = qobject_cast<CompetitionsListScreen*>(root->screenWidget());
        ASSERT_NE(list, nullptr);
        // The list is empty of a value until loading ends, and the wait runs the event loop that
        // lets it finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->list().has_value(); }, 3000));
        save(&window, dir, QStringLiteral("app-list"), name);

        // The demo championship: 8 categories with results and a 19-judge panel.
        const auto demo = std::find_if(list->list()->items.begin(), list->list()->items.end(),
                                       [](const auto& item) { return item.title.startsWith(u"Чемпионат"); });
        ASSERT_NE(demo, list->list()->items.end());
        // Opening replaces the list screen, so neither the list pointer nor the iterator into its
        // items is used after this step.
        list->openCompetition(demo->fileName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::Dashboard; }, 3000));
        CompetitionDashboard* dashboard = dashboardOf(root);
        ASSERT_NE(dashboard, nullptr);
        save(&window, dir, QStringLiteral("app-dashboard-overview"), name);

        for (const auto tab : {CompetitionDashboard::Tab::Info, CompetitionDashboard::Tab::Categories,
                               CompetitionDashboard::Tab::Judges, CompetitionDashboard::Tab::Crews}) {
            dashboard->showTab(tab);
            save(&window, dir, QStringLiteral("app-dashboard-") + CompetitionDashboard::tabId(tab), name);
        }
        // The whole details form and panel at once, as on a tall screen.
        window.resize(1360, 1500);
        for (const auto tab : {CompetitionDashboard::Tab::Info, CompetitionDashboard::Tab::Judges}) {
            dashboard->showTab(tab);
            save(&window, dir, QStringLiteral("app-dashboard-tall-") + CompetitionDashboard::tabId(tab), name);
        }
        window.resize(1024, 640);
        dashboard->showTab(CompetitionDashboard::Tab::Overview);
        save(&window, dir, QStringLiteral("app-dashboard-narrow"), name);
        // Back to the usual size, so that the remaining pictures match the first ones.
        window.resize(MainWindow::kInitialWidth, MainWindow::kInitialHeight);

        // The positions of the chief secretary.
        dashboard->showTab(CompetitionDashboard::Tab::Judges);
        QCoreApplication::processEvents();
        auto* panel = dashboard->findChild<JudgesPanelEditor*>();
        ASSERT_NE(panel, nullptr);
        const std::vector<PanelEntry> entries = listPanel(root->openCompetition()->db());
        ASSERT_GE(entries.size(), 2u);
        panel->editPositions(entries[1].judge);
        ASSERT_NE(panel->positionsDialog(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->positionsDialog()));
        saveWithDialog(&window, panel->positionsDialog(), dir, QStringLiteral("app-positions-dialog"), name);
        panel->positionsDialog()->setOpen(false);
        test::flushDeferredDeletes();

        // A failing save: the indicator turns red and offers a retry.
        dashboard->showTab(CompetitionDashboard::Tab::Overview);
        // Only writes to paths ending in .plyx.tmp fail. The lambda is called on the spot, just to
        // build the fault with its suffix set.
        faulty.inject(test::FaultyFileService::Op::Write, [] {
            test::FaultyFileService::Fault fault;
            fault.pathSuffix = QStringLiteral(".plyx.tmp");
            return fault;
        }());
        // The value is of no interest; any change gives the competition something to save, and
        // that save then meets the fault.
        root->openCompetition()->db().run(QStringLiteral("UPDATE competition SET organizer = 'x' WHERE id = 1"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return root->openCompetition()->getSaveState().status == SaveStatus::Error; }, 3000));
        save(&window, dir, QStringLiteral("app-save-error"), name);
        // The fault goes first, otherwise the flush would run into it again and the error would
        // stay for the later pictures.
        faulty.clearFaults();
        root->openCompetition()->flush();

        // Three looks in one stack: the default kind, an error of two lines, and one with an
        // action button whose callback does nothing.
        root->toast(QStringLiteral("Протокол сохранён"));
        root->toast(QStringLiteral("Экипаж №3 заявлен дважды (II.2.6)\nИсправьте состав"), ToastKind::Error);
        root->toast(QStringLiteral("Соревнование удалено в корзину"), ToastKind::Info,
                    ToastAction{QStringLiteral("Открыть папку"), [] {}});
        save(&window, dir, QStringLiteral("app-toasts"), name);
        root->toastStack()->hide(); // the later pictures are of the screens alone

        ASSERT_TRUE(clickNamed(root, QStringLiteral("reportsCard")));
        ASSERT_TRUE(clickNamed(root, QStringLiteral("openChiefReportButton")));
        save(&window, dir, QStringLiteral("app-chief-report"), name);
        // The first click leaves the chief report for the reports screen, the second leaves that
        // for the dashboard, where the discipline card is.
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backButton")));
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backButton")));
        ASSERT_TRUE(clickNamed(root, QStringLiteral("disciplineCard_parallel")));
        save(&window, dir, QStringLiteral("app-discipline"), name);
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backButton")));

        ASSERT_TRUE(clickNamed(root, QStringLiteral("backToListButton")));
        // Checked at once, without a wait: the closing screen lasts only until the event loop runs
        // on to the list.
        ASSERT_EQ(root->screen().name, ScreenName::Closing);
        save(&window, dir, QStringLiteral("app-closing"), name, false); // before the file is closed
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 3000));

        // A new competition: the wizard's four steps, then its empty dashboard.
        auto* again = qobject_cast<CompetitionsListScreen*>(root->screenWidget());
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return again->list().has_value(); }, 3000));
        again->createCompetition(QStringLiteral("standard"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::Wizard; }, 3000));
        for (int step = 1; step <= NewCompetitionWizard::kSteps; ++step) {
            // Each step is reached by its own numbered button, counted from 1, so no fields need
            // filling on the way.
            ASSERT_TRUE(clickNamed(root, QStringLiteral("wizardStepButton_%1").arg(step)));
            save(&window, dir, QStringLiteral("app-wizard-%1").arg(step), name);
        }
        ASSERT_TRUE(clickNamed(root, QStringLiteral("wizardFinishButton")));
        ASSERT_EQ(root->screen().name, ScreenName::Dashboard);
        save(&window, dir, QStringLiteral("app-dashboard-empty"), name);
        // The dashboard is looked up anew, since the earlier pointer belonged to the demo
        // competition's screen.
        dashboardOf(root)->showTab(CompetitionDashboard::Tab::Categories);
        save(&window, dir, QStringLiteral("app-dashboard-empty-categories"), name);
        dashboardOf(root)->showTab(CompetitionDashboard::Tab::Judges);
        save(&window, dir, QStringLiteral("app-dashboard-empty-judges"), name);
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backToListButton")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 3000));

        window.close();
    }

    // The fatal screen: the Documents folder is a file.
    const QString blocker = home.path() + QStringLiteral("/blocked");
    test::writeFile(blocker, "x");
    // A regular file cannot hold folders, so storage set up under this path fails. The variable is
    // changed before the windows are built.
    qputenv("PLYXORA_HOME", QFile::encodeName(blocker));
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        QTemporaryDir settings;
        AppRoot::Options options;
        options.settingsFile = settings.filePath(QStringLiteral("settings.ini"));
        MainWindow window(host, options);
        window.root()->setTheme(theme);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        save(&window, dir, QStringLiteral("app-fatal"), themeSettingValue(theme));
    }
    // The environment, style sheet and palette belong to the whole process, so they are put back
    // for the tests that run after this one.
    qputenv("PLYXORA_HOME", QFile::encodeName(home.path()));
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

} // namespace
} // namespace plyx::ui
