// The application root: start-up and its fatal screen, the navigation table
// walked through the real buttons, the top bar with its save indicator and
// theme switch, the notifications and their lifetimes, what runs while a
// competition is open, closing a competition and closing the window.
//
// Timers (autosave, heartbeat, toasts, backups, tasks) run on a virtual clock,
// so lifetimes are checked to the millisecond without waiting.

#include "core/entities.h"
#include "core/publication.h"
#include "core/vocabulary.h"
#include "data/Clock.h"
#include "data/Locks.h"
#include "db/Database.h"
#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "StandInScreens.h"
#include "ui/app/ToastStack.h"
#include "ui/app/TopBar.h"
#include "ui/screens/CompetitionsListScreen.h"

#include "UiTestSupport.h"
#include "data/StorageTestSupport.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <optional>
#include <stdexcept>

namespace plyx::ui {
namespace {

using namespace std::chrono_literals;
using test::FaultyFileService;

// Writes whose path ends with `suffix` fail (`times` of them; negative: all).
FaultyFileService::Fault failing(const QString& suffix, int times = -1)
{
    FaultyFileService::Fault fault;
    fault.pathSuffix = suffix;
    fault.times = times;
    return fault;
}

// Runs the application root on real files in a temporary home. Storage goes through `faulty`,
// which can make writes fail, and clocks and timers come from `timers`, so autosaves and toasts
// move only when a test advances it. A test first makes `root` or `window`; `lastNav` then holds
// the requests of the test page built last.
class AppRootTest : public ::testing::Test {
protected:
    // The root and window go first, while the services they point to still exist, and the deferred
    // deletes run next. The style sheet and palette belong to the one QApplication, so a dark
    // theme left there would reach the next test.
    void TearDown() override
    {
        root.reset();
        window.reset();
        test::flushDeferredDeletes();
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    // With `realScreens` false the page builder below replaces the application's screens and fills
    // `lastNav`. With true no builder is set, `lastNav` stays empty, and the test has to work
    // through the widgets themselves.
    AppRoot::Options options(bool realScreens = false)
    {
        AppRoot::Options o;
        o.storage.clock = timers.clock();
        o.storage.timers = timers.factory();
        // Ids count up from 1 within a test, which makes uids and the file names derived from them
        // predictable. The lambda holds `this`, so the root must not outlive the fixture.
        o.storage.newId = [this] { return test::testUuid(++idCounter); };
        o.storage.ownerId = QStringLiteral("owner-this-window");
        o.timers = timers.factory();
        o.settingsFile = settingsFile();
        if (!realScreens) {
            // The competitions list is someone else's screen: here a blank page
            // whose requests the test makes itself through the navigation.
            o.buildScreen = [this](const Screen& screen, AppContext&, const Navigation& nav, QWidget* parent) {
                // Overwritten each time a screen is built. A test that wants the requests of an
                // earlier screen must copy `lastNav` before it navigates on.
                lastNav = nav;
                if (screen.name != ScreenName::List)
                    return test::standInScreen(screen, nav, parent);
                auto* page = new QWidget(parent);
                page->setObjectName(QStringLiteral("standInList"));
                return page;
            };
        }
        return o;
    }

    // Hands out pointers to fixture members, so the root must be gone before they are. Files go
    // through `faulty`, not `real`; otherwise injected faults would have no effect.
    HostServices host() { return HostServices{&faulty, &dialogs, &shell}; }

    AppRoot& makeRoot(bool realScreens = false)
    {
        // The new root is built before the assignment destroys an old one. A test that needs
        // several in turn resets `root` itself, so that two never share the settings file and the
        // home.
        root = std::make_unique<AppRoot>(host(), options(realScreens));
        root->resize(1200, 700);
        // Toast visibility is checked with isVisible(), which is true only when the top-level
        // widget is shown too.
        root->show();
        return *root;
    }

    QString settingsFile() const { return settingsDir.filePath(QStringLiteral("settings.ini")); }
    void storeTheme(const QString& value)
    {
        // QSettings writes its changes out when it is destroyed at the end of this function, so
        // the value is in the file before a root made afterwards reads it.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("app-theme"), value);
    }
    QString storedTheme() const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("app-theme")).toString();
    }

    // A new competition handed over by the list, as after "Создать".
    CompetitionFile& openNew(bool isNew = true)
    {
        // Call this only while the list is shown: a request from a stale screen closes the file it
        // was given, and the returned reference would dangle. On success the root owns the file,
        // and the reference holds until the competition closes.
        auto file = root->context().storage.createCompetition();
        CompetitionFile* raw = file.get();
        lastNav.competitionOpened(std::move(file), isNew);
        return *raw;
    }

    template <typename W = QWidget>
    W* find(const QString& name) const
    {
        // Gives the first child with that name and type, or null. Names such as `backButton` occur
        // on several screens, and a replaced screen lives until its deferred delete runs, so flush
        // the deletes before looking for a name the old screen also had.
        return root->findChild<W*>(name);
    }

    void click(const QString& name)
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // click() works on a hidden button as well, so visibility is checked first; otherwise a
        // test could press something the user cannot reach. A failed ASSERT leaves only this
        // helper, and the test goes on.
        ASSERT_TRUE(button->isVisibleTo(root.get())) << name.toStdString();
        button->click();
    }

    QString shownName() const { return screenNameText(root->screen().name); }
    QString indicatorText() const { return root->topBar()->saveIndicator()->text(); }
    QString lockPath(const CompetitionFile& file) const { return file.path() + QStringLiteral(".lock"); }
    // Backups of the competition stored at `path`.
    int backupsOf(const QString& path) const
    {
        // The backup folder bears the competition's uid, which is also the base name of its file.
        // Taking a path instead of a CompetitionFile lets a test count backups after the
        // competition was closed.
        const QString uid = QFileInfo(path).completeBaseName();
        return static_cast<int>(test::filesIn(home.appFolder() + QStringLiteral("/Резервные копии/") + uid).size());
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        // Lists only toasts still in the stack, oldest first. Advancing the clock past a toast's
        // lifetime removes it, so a count is meaningful only if the clock has moved less than
        // that.
        for (const Toast& t : root->toastStack()->toasts())
            texts << t.message;
        return texts;
    }

    // Declared first, so PLYXORA_HOME points to the temporary folder before the other members are
    // built and is put back after they are gone, even when a test has changed the variable in
    // between.
    test::TempHome home;
    QTemporaryDir settingsDir;
    // Shared with `real`, but not with `dialogs`, which is built without it here. A path answered
    // in a dialog is therefore granted by the test itself.
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService real{rule};
    FaultyFileService faulty{real};
    test::FakeDialogService dialogs;
    test::FakeShellService shell;
    // Local time, so "Сохранено в 09:07" does not depend on the machine's zone.
    test::ManualTimers timers{QDateTime(QDate(2024, 5, 1), QTime(9, 7))};
    int idCounter = 0;
    Navigation lastNav;
    std::unique_ptr<AppRoot> root;
    // Used in place of `root` by the tests that close the window. `root` is null there, so
    // openNew(), click() and toastTexts() cannot be called, and those tests spell out the same
    // steps on window->root().
    std::unique_ptr<MainWindow> window;
};

// ---- The navigation table ----------------------------------------------------

TEST(NavigationTableTest, EachRequestLeadsWhereTheTableSays)
{
    CompetitionFile* file = reinterpret_cast<CompetitionFile*>(0x1000); // compared, never used
    // A second, different address lets the checks tell a file carried over from the current screen
    // from one handed over with the request.
    CompetitionFile* handed = reinterpret_cast<CompetitionFile*>(0x2000);
    // Builds the starting screen. It carries a file only where holdsFile() says so, which keeps
    // the cases within states the application can be in.
    const auto on = [&](ScreenName name) { return Screen{name, holdsFile(name) ? file : nullptr, {}}; };
    struct Case {
        ScreenName from;
        NavRequest request;
        std::optional<ScreenName> to; // none: ignored
    };
    const Case cases[] = {
        {ScreenName::List, NavRequest::CompetitionCreated, ScreenName::Wizard},
        {ScreenName::List, NavRequest::CompetitionOpened, ScreenName::Dashboard},
        {ScreenName::List, NavRequest::RegistryRequested, ScreenName::Registry},
        {ScreenName::List, NavRequest::BackToList, std::nullopt},
        {ScreenName::Registry, NavRequest::BackToList, ScreenName::List},
        {ScreenName::Wizard, NavRequest::WizardFinished, ScreenName::Dashboard},
        {ScreenName::Dashboard, NavRequest::DisciplineOpened, ScreenName::Discipline},
        {ScreenName::Dashboard, NavRequest::ReportsOpened, ScreenName::Reports},
        {ScreenName::Reports, NavRequest::Back, ScreenName::Dashboard},
        {ScreenName::Reports, NavRequest::ChiefReportOpened, ScreenName::ChiefReport},
        {ScreenName::Reports, NavRequest::JudgeCertificatesOpened, ScreenName::JudgeCertificates},
        {ScreenName::ChiefReport, NavRequest::Back, ScreenName::Reports},
        {ScreenName::JudgeCertificates, NavRequest::Back, ScreenName::Reports},
        {ScreenName::Discipline, NavRequest::Back, ScreenName::Dashboard},
        // Every screen holding a file goes through closing.
        {ScreenName::Wizard, NavRequest::BackToList, ScreenName::Closing},
        {ScreenName::Dashboard, NavRequest::BackToList, ScreenName::Closing},
        {ScreenName::Reports, NavRequest::BackToList, ScreenName::Closing},
        {ScreenName::ChiefReport, NavRequest::BackToList, ScreenName::Closing},
        {ScreenName::JudgeCertificates, NavRequest::BackToList, ScreenName::Closing},
        {ScreenName::Discipline, NavRequest::BackToList, ScreenName::Closing},
        // Requests a screen cannot make.
        {ScreenName::Closing, NavRequest::BackToList, std::nullopt},
        {ScreenName::Dashboard, NavRequest::Back, std::nullopt},
        {ScreenName::Dashboard, NavRequest::CompetitionOpened, std::nullopt},
        {ScreenName::Wizard, NavRequest::ReportsOpened, std::nullopt},
        {ScreenName::Discipline, NavRequest::DisciplineOpened, std::nullopt},
        {ScreenName::Registry, NavRequest::RegistryRequested, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(screenNameText(c.from).toStdString() + " request " + std::to_string(static_cast<int>(c.request)));
        // The handed file and the discipline id go with every request, also where they make no
        // sense, so the checks below show that they are picked up only where they belong.
        const auto next = nextScreen(on(c.from), c.request, handed, QStringLiteral("slalom"));
        // Stops the test when only one side is empty, so that past the `continue` both optionals
        // hold a value and may be dereferenced.
        ASSERT_EQ(next.has_value(), c.to.has_value());
        if (!next)
            continue;
        EXPECT_EQ(next->name, *c.to);
        const bool fromList = c.from == ScreenName::List;
        // From the list the new screen takes the handed file, from elsewhere the current one, and
        // a screen that holds none must have null. List to Wizard expects 0x2000, Dashboard to
        // Reports 0x1000, Dashboard to Closing 0x1000.
        EXPECT_EQ(next->file, holdsFile(*c.to) ? (fromList ? handed : file) : nullptr);
        EXPECT_EQ(next->disciplineId, *c.to == ScreenName::Discipline ? QStringLiteral("slalom") : QString());
    }
    // The list cannot open a competition without its file.
    EXPECT_FALSE(nextScreen(Screen::list(), NavRequest::CompetitionOpened, nullptr));
    // An empty discipline id names no discipline, so the request is ignored although the dashboard
    // may make it.
    EXPECT_FALSE(nextScreen(on(ScreenName::Dashboard), NavRequest::DisciplineOpened, nullptr, QString()));
}

TEST_F(AppRootTest, TheFlowCanBeWalkedThroughTheButtons)
{
    makeRoot();
    EXPECT_EQ(shownName(), QStringLiteral("list"));
    EXPECT_FALSE(find(QStringLiteral("backToListButton"))->isVisibleTo(root.get()));
    EXPECT_FALSE(root->topBar()->saveIndicator()->isVisibleTo(root.get()));

    lastNav.registryRequested();
    EXPECT_EQ(shownName(), QStringLiteral("registry"));
    EXPECT_FALSE(root->topBar()->saveIndicator()->isVisibleTo(root.get())); // the registry has none
    click(QStringLiteral("backToListButton"));
    EXPECT_EQ(shownName(), QStringLiteral("list"));

    // A new competition starts in the wizard, which is why the first button in the steps below is
    // the one that finishes it.
    CompetitionFile& file = openNew(true);
    EXPECT_EQ(root->openCompetition(), &file);
    EXPECT_TRUE(root->topBar()->saveIndicator()->isVisibleTo(root.get()));
    EXPECT_TRUE(find(QStringLiteral("backToListButton"))->isVisibleTo(root.get()));

    // Each step: the button pressed, then the screen shown.
    const std::pair<const char*, const char*> steps[] = {
        {"finishWizardButton", "dashboard"},
        {"openDiscipline_slalomButton", "discipline"},
        {"backButton", "dashboard"},
        {"openReportsButton", "reports"},
        {"openChiefReportButton", "chief-report"},
        {"backButton", "reports"},
        {"openJudgeCertificatesButton", "judge-certificates"},
        {"backButton", "reports"},
        {"backButton", "dashboard"},
    };
    for (const auto& [button, screen] : steps) {
        SCOPED_TRACE(button);
        test::flushDeferredDeletes(); // the previous screen's buttons are gone
        click(QString::fromLatin1(button));
        EXPECT_EQ(shownName(), QString::fromLatin1(screen));
        // Moving between the screens of a competition must pass the same open file on, not reopen
        // it.
        EXPECT_EQ(root->screen().file, &file);
        if (root->screen().name == ScreenName::Discipline) {
            EXPECT_EQ(root->screen().disciplineId, QStringLiteral("slalom"));
        }
    }
}

TEST_F(AppRootTest, OpeningAnExistingCompetitionLeadsToTheDashboard)
{
    makeRoot();
    // Not new, so the wizard is skipped; apart from this flag the hand-over is the same as in the
    // walk above.
    openNew(false);
    EXPECT_EQ(shownName(), QStringLiteral("dashboard"));
}

TEST_F(AppRootTest, RequestsOfAScreenNoLongerShownAreIgnored)
{
    makeRoot();
    // Copied before openNew() builds the next screen and overwrites `lastNav`. The same goes for
    // `fromDashboard` below; these two copies are the stale requests under test.
    const Navigation fromList = lastNav;
    openNew(false);
    const Navigation fromDashboard = lastNav;
    fromDashboard.reportsOpened();
    ASSERT_EQ(shownName(), QStringLiteral("reports"));

    fromDashboard.disciplineOpened(QStringLiteral("sprint")); // the dashboard is gone
    EXPECT_EQ(shownName(), QStringLiteral("reports"));

    // A file handed over by a stale list is closed, not left locked.
    auto stray = root->context().storage.createCompetition();
    // Worked out before the move, which leaves `stray` empty. Checking that the lock exists now
    // gives its absence at the end a meaning.
    const QString lock = lockPath(*stray);
    ASSERT_TRUE(QFile::exists(lock));
    fromList.competitionOpened(std::move(stray), false);
    EXPECT_EQ(shownName(), QStringLiteral("reports"));
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(AppRootTest, TheRealCompetitionsListIsTheFirstScreenAndLeadsToTheWizard)
{
    makeRoot(true);
    // With the real screens there is no `lastNav`, so the test calls the list widget directly.
    auto* list = qobject_cast<CompetitionsListScreen*>(root->screenWidget());
    ASSERT_NE(list, nullptr);
    list->createCompetition(QStringLiteral("standard"));
    // The change of screen may need turns of the event loop, which the virtual clock does not
    // drive. qWaitFor() runs that loop for up to two real seconds and returns as soon as the
    // wizard is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::Wizard; }, 2000));
    ASSERT_NE(root->openCompetition(), nullptr);
}

TEST_F(AppRootTest, TheWizardLeadsToTheDashboardWhoseCardsOpenDisciplinesAndReports)
{
    makeRoot(true);
    auto* list = qobject_cast<CompetitionsListScreen*>(root->screenWidget());
    ASSERT_NE(list, nullptr);
    list->createCompetition(QStringLiteral("standard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::Wizard; }, 2000));
    EXPECT_NE(find(QStringLiteral("newCompetitionWizard")), nullptr);
    // Written to the open file while the wizard is still shown, so the category is already there
    // when the dashboard is built from the database.
    createCategory(root->openCompetition()->db(), {QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M")});

    click(QStringLiteral("wizardLaterButton"));
    ASSERT_EQ(shownName(), QStringLiteral("dashboard"));
    test::flushDeferredDeletes();
    EXPECT_NE(find(QStringLiteral("competitionDashboard")), nullptr);
    click(QStringLiteral("disciplineCard_combined"));
    EXPECT_EQ(shownName(), QStringLiteral("discipline"));
    EXPECT_EQ(root->screen().disciplineId, QStringLiteral("combined"));
    test::flushDeferredDeletes();
    click(QStringLiteral("backButton"));
    test::flushDeferredDeletes();
    click(QStringLiteral("reportsCard"));
    EXPECT_EQ(shownName(), QStringLiteral("reports"));
}

// ---- Theme -------------------------------------------------------------------

TEST_F(AppRootTest, OnlyAStoredDarkStartsDark)
{
    // Only the exact text "dark" gives the dark theme. The comparison minds the case, and an
    // unknown word or a missing key falls back to light.
    const std::pair<std::optional<QString>, Theme> cases[] = {
        {QStringLiteral("dark"), Theme::Dark},
        {QStringLiteral("light"), Theme::Light},
        {QStringLiteral("Dark"), Theme::Light},
        {QStringLiteral("чёрная"), Theme::Light},
        {std::nullopt, Theme::Light},
    };
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored.value_or(QStringLiteral("<missing>")).toStdString());
        // Clears what the previous round left, including anything the last root stored, so that
        // the case without a value really starts without one.
        QFile::remove(settingsFile());
        if (stored)
            storeTheme(*stored);
        makeRoot();
        EXPECT_EQ(root->theme(), expected);
        EXPECT_EQ(currentTheme(), expected);
        // Destroyed before the next round deletes the settings file and builds a root of its own.
        root.reset();
    }
}

TEST_F(AppRootTest, TheThemeSwitchFlipsTheThemeAndRemembersIt)
{
    makeRoot();
    auto* toggle = find<QToolButton>(QStringLiteral("themeSwitchButton"));
    ASSERT_NE(toggle, nullptr);
    struct Look {
        Theme theme;
        const char* text;
        const char* tooltip;
        const char* accessible;
        bool pressed;
        const char* stored;
    };
    // The icon shows the theme in use, while the tooltip and the accessible name give the one a
    // click leads to. The first row expects "light" in the settings before any click, so start-up
    // itself has to store the theme.
    const Look looks[] = {
        {Theme::Light, "☀️", "Тёмная тема", "Переключить на тёмную тему", false, "light"},
        {Theme::Dark, "🌙", "Светлая тема", "Переключить на светлую тему", true, "dark"},
        {Theme::Light, "☀️", "Тёмная тема", "Переключить на тёмную тему", false, "light"},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.stored);
        EXPECT_EQ(root->theme(), look.theme);
        EXPECT_EQ(currentTheme(), look.theme);
        EXPECT_EQ(toggle->text(), QString::fromUtf8(look.text));
        EXPECT_EQ(toggle->toolTip(), QString::fromUtf8(look.tooltip));
        EXPECT_EQ(toggle->accessibleName(), QString::fromUtf8(look.accessible));
        EXPECT_EQ(toggle->isChecked(), look.pressed);
        EXPECT_EQ(storedTheme(), QString::fromLatin1(look.stored));
        // Leads to the look in the next row; light, dark, light proves that the switch goes both
        // ways. The click after the last row is not checked.
        toggle->click();
    }
}

// ---- Save indicator and save failures ------------------------------------------

TEST_F(AppRootTest, TheSaveIndicatorFollowsTheAutosave)
{
    makeRoot();
    CompetitionFile& file = openNew(false);
    // No time is shown yet, as nothing has been autosaved since the competition was opened.
    EXPECT_EQ(indicatorText(), QStringLiteral("Сохранено"));
    // Moves the clock from 09:07 to 09:08, so the time expected below can only be that of the save
    // and not that of the opening.
    timers.advance(1min);
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));
    // The text changes with the database write itself, before the clock moves; the file is written
    // only once the autosave delay has passed.
    EXPECT_EQ(indicatorText(), QStringLiteral("Сохраняется…"));
    EXPECT_TRUE(find(QStringLiteral("saveDot"))->isVisibleTo(root.get()));
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    EXPECT_EQ(indicatorText(), QStringLiteral("Сохранено в 09:08"));
    EXPECT_FALSE(find(QStringLiteral("retrySaveButton"))->isVisibleTo(root.get()));
}

TEST_F(AppRootTest, AFailedSaveIsShownAndCanBeRetried)
{
    makeRoot();
    CompetitionFile& file = openNew(false);
    // Saves go to a temporary file first, hence the suffix. Two faults are enough for the autosave
    // and the first retry, and the second retry finds none left and succeeds.
    faulty.inject(FaultyFileService::Op::Write, failing(QStringLiteral(".plyx.tmp"), 2));
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));

    EXPECT_EQ(indicatorText(), QStringLiteral("Не сохранено"));
    EXPECT_FALSE(find(QStringLiteral("saveDot"))->isVisibleTo(root.get()));
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_TRUE(toastTexts()[0].startsWith(QStringLiteral("Не удалось сохранить соревнование: ")));
    EXPECT_TRUE(toastTexts()[0].contains(QStringLiteral("No space left on device")));

    click(QStringLiteral("retrySaveButton")); // the second fault
    ASSERT_EQ(toastTexts().size(), 2);
    // A failed retry has a message of its own, different from the autosave's, so the user can tell
    // that the click was answered.
    EXPECT_EQ(toastTexts()[1], QStringLiteral("Не удалось сохранить: проверьте, что диск доступен"));
    EXPECT_EQ(root->toastStack()->toasts()[1].kind, ToastKind::Error);

    click(QStringLiteral("retrySaveButton"));
    // Retrying saves at once, without another autosave delay, so the clock still reads 09:07.
    EXPECT_EQ(indicatorText(), QStringLiteral("Сохранено в 09:07"));
    // Success adds no toast, and both errors are still up because the clock has not moved since
    // they appeared.
    EXPECT_EQ(toastTexts().size(), 2);
    // Opens the bytes on disk as a separate database, so the check sees what was saved and not
    // what the open file holds in memory.
    EXPECT_EQ(Database(test::readFile(file.path())).get(QStringLiteral("SELECT title FROM competition"))->text("title"),
              QStringLiteral("Кубок"));
}

TEST_F(AppRootTest, AFailedRegistrySaveIsReported)
{
    makeRoot();
    faulty.inject(FaultyFileService::Op::Write, failing(QStringLiteral(".db.tmp"), 1));
    // The table itself does not matter: any change to the registry database schedules its
    // autosave, and that save meets the single fault.
    root->context().registry.db().run(QStringLiteral("CREATE TABLE scratch (x)"));
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_TRUE(toastTexts()[0].startsWith(QStringLiteral("Не удалось сохранить справочник: ")));
}

// ---- While a competition is open --------------------------------------------------

TEST_F(AppRootTest, CompetitionTasksAndBackupsLiveAsLongAsTheOpenCompetition)
{
    makeRoot();
    std::vector<CompetitionFile*> runs;
    // Added while nothing is open, so the task has to be kept and started by the opening later on.
    root->addCompetitionTask([&](CompetitionFile& f) { runs.push_back(&f); }, 15s);
    EXPECT_TRUE(runs.empty()); // nothing open yet
    timers.advance(1min);
    EXPECT_TRUE(runs.empty());

    CompetitionFile& file = openNew(false);
    ASSERT_EQ(runs.size(), 1u); // at once
    EXPECT_EQ(runs[0], &file);
    // Counted after the opening, which makes a backup of its own, so that only timed backups add
    // to the number.
    const int backupsAtOpen = backupsOf(file.path());

    // Moving between the competition's screens restarts nothing.
    lastNav.disciplineOpened(QStringLiteral("sprint"));
    // These 10 s and the 5 s below add up to one task interval. If changing screens restarted the
    // timer, the second run would not come at 15 s.
    timers.advance(10s);
    lastNav.back();
    lastNav.reportsOpened();
    EXPECT_EQ(runs.size(), 1u);
    timers.advance(5s); // 15 s since opening
    EXPECT_EQ(runs.size(), 2u);
    // Ends exactly one backup interval after the opening, so the first timed backup falls due
    // within this step.
    timers.advance(kBackupInterval - 15s);
    EXPECT_EQ(runs.size(), 41u); // 600 s / 15 s + the first
    EXPECT_EQ(backupsOf(file.path()), backupsAtOpen + 1);

    click(QStringLiteral("backToListButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 2000));
    const auto before = runs.size();
    // Long enough for 80 more runs of the task (1200 s / 15 s) if its timer had outlived the
    // competition.
    timers.advance(2 * kBackupInterval);
    EXPECT_EQ(runs.size(), before);
}

TEST_F(AppRootTest, AFailingBackupOrTaskIsReported)
{
    makeRoot();
    root->addCompetitionTask([](CompetitionFile&) { throw Error(QStringLiteral("Нет публикаций")); }, 15s);
    openNew(false);
    // The task runs as soon as the competition opens, so its error is reported without moving the
    // clock, and with the bare message of the exception.
    ASSERT_EQ(toastTexts(), QStringList{QStringLiteral("Нет публикаций")});
    // A backup is written to a temporary file named after its dated ".plyx" name.
    faulty.inject(FaultyFileService::Op::Write, failing(QStringLiteral("-00.plyx.tmp"), -1));
    timers.advance(kBackupInterval);
    const QStringList texts = toastTexts();
    // The task keeps failing every 15 s, so its own toasts are in the list as well, and the
    // backup's message is searched for instead of expected at a fixed place.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("Не удалось сделать резервную копию: "));
    })) << texts.join(u'|').toStdString();
}

TEST_F(AppRootTest, ProtocolsWhoseProtestPeriodRanOutAreApprovedWhileTheCompetitionIsOpen)
{
    makeRoot();
    // Not opened through openNew(), because the protocols have to be published before the root
    // sees the file; the check made on opening is part of the test.
    auto file = root->context().storage.createCompetition();
    Database& db = file->db();
    const CategoryKey men{QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M")};
    const CategoryKey women{QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("F")};
    const CategoryId menId = createCategory(db, men);
    const CategoryId womenId = createCategory(db, women);
    const QDateTime now = timers.clock()();
    // With the clock at 09:07, the men's protocol dates from 08:37 and its 20 minutes ended at
    // 08:57. The women's dates from 08:52 and runs out at 09:12.
    auto publish = [&](CategoryId id, int minutesAgo, bool autoApprove) {
        PublishRequest request;
        request.discipline = QStringLiteral("sprint");
        request.categoryId = id;
        request.at = instantText(now.addSecs(-60 * minutesAgo));
        request.protestMinutes = 20;
        request.autoApprove = autoApprove;
        request.description = QStringLiteral("Опубликован предварительный протокол");
        publishProtocol(db, request);
    };
    publish(menId, 30, true);   // ran out while the file was closed
    publish(womenId, 15, true); // runs out in five minutes
    // Taken before the move; the root owns the file from the next line on.
    CompetitionFile* raw = file.get();
    lastNav.competitionOpened(std::move(file), false);

    const QString sprint = disciplineLabel(QStringLiteral("sprint"));
    // The exact list shows that opening approved the men's protocol and reported nothing about the
    // women's.
    ASSERT_EQ(toastTexts(), QStringList{QStringLiteral("Автоматически утверждены протоколы: %1 %2")
                                            .arg(sprint, categoryLabel(men))});
    EXPECT_EQ(resultStatus(raw->db(), QStringLiteral("sprint"), menId), ProtocolStatus::Official);
    EXPECT_EQ(resultStatus(raw->db(), QStringLiteral("sprint"), womenId), ProtocolStatus::Preliminary);

    // Brings the clock to 09:11:45, one check before the deadline; the next 15 s land on 09:12:00
    // exactly.
    timers.advance(4min + 45s);
    EXPECT_EQ(resultStatus(raw->db(), QStringLiteral("sprint"), womenId), ProtocolStatus::Preliminary);
    timers.advance(15s); // the first check at or after the deadline
    EXPECT_EQ(resultStatus(raw->db(), QStringLiteral("sprint"), womenId), ProtocolStatus::Official);
    // Only the last toast is looked at: the one about the men's protocol came almost five minutes
    // earlier and has run out.
    EXPECT_EQ(toastTexts().back(),
              QStringLiteral("Автоматически утверждены протоколы: %1 %2").arg(sprint, categoryLabel(women)));
}

// ---- Closing a competition -----------------------------------------------------------

TEST_F(AppRootTest, ClosingShowsSavingThenTheListAndGivesTheLockBack)
{
    makeRoot();
    CompetitionFile& file = openNew(false);
    // Copied now, because `file` refers to an object that closing destroys, and the path is needed
    // after that.
    const QString path = file.path();
    const int backups = backupsOf(file.path());
    // The clock is not advanced after this edit, so the autosave never fires and closing itself
    // has to write the change.
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));

    click(QStringLiteral("backToListButton"));
    // Checked before the event loop runs: the click only brings up the closing screen, and the way
    // back to the list comes later, in the wait below.
    EXPECT_EQ(shownName(), QStringLiteral("closing"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("closingLabel"))->text(), QStringLiteral("Сохранение…"));
    EXPECT_FALSE(find(QStringLiteral("backToListButton"))->isVisibleTo(root.get()));
    EXPECT_FALSE(root->topBar()->saveIndicator()->isVisibleTo(root.get()));
    EXPECT_TRUE(find(QStringLiteral("themeSwitchButton"))->isVisibleTo(root.get()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 2000));
    EXPECT_EQ(root->openCompetition(), nullptr);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
    EXPECT_EQ(Database(test::readFile(path)).get(QStringLiteral("SELECT title FROM competition"))->text("title"),
              QStringLiteral("Кубок"));
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files).size(), 1); // no leftover temp file
    EXPECT_TRUE(toastTexts().isEmpty());
    // Going back to the list makes a backup, unlike closing the window.
    EXPECT_EQ(backupsOf(path), backups + 1);
}

TEST_F(AppRootTest, AFailedBackupWhileClosingIsReportedAndTheFileStillCloses)
{
    makeRoot();
    CompetitionFile& file = openNew(false);
    // Worked out while `file` is still alive; after closing, the reference must not be used.
    const QString lock = lockPath(file);
    timers.advance(1min); // a backup name of its own, not a numbered twin of the one made at opening
    // The suffix hits the dated backup names only. The competition's temporary file is named after
    // its uid, so the file itself can still be saved and closed.
    faulty.inject(FaultyFileService::Op::Write, failing(QStringLiteral("-00.plyx.tmp"), -1));
    click(QStringLiteral("backToListButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 2000));
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_TRUE(toastTexts()[0].startsWith(QStringLiteral("Ошибка при закрытии соревнования: ")));
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_EQ(root->openCompetition(), nullptr);
}

TEST_F(AppRootTest, ClosingThatCannotSaveKeepsTheCompetitionOpen)
{
    makeRoot();
    CompetitionFile& file = openNew(false);
    // Leaves the dashboard, so that the test can tell a return to the screen the user left from a
    // return to the competition's first screen.
    lastNav.reportsOpened();
    const QString lock = lockPath(file);
    faulty.inject(FaultyFileService::Op::Write, failing(QStringLiteral(".plyx.tmp"), -1));
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));

    click(QStringLiteral("backToListButton"));
    // Waits for the closing screen to go, not for a particular successor, as which screen follows
    // is what the test is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name != ScreenName::Closing; }, 2000));
    EXPECT_EQ(shownName(), QStringLiteral("reports"));
    EXPECT_EQ(root->openCompetition(), &file);
    // The lock has to stay along with the open file: the changes are still only in memory, and
    // another window must go on seeing the competition as taken.
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_EQ(indicatorText(), QStringLiteral("Не сохранено"));
    ASSERT_FALSE(toastTexts().isEmpty());
    EXPECT_TRUE(toastTexts().back().startsWith(QStringLiteral("Ошибка при закрытии соревнования: ")));

    // With the fault gone the same button closes the competition for good, so the failed attempt
    // has left nothing behind that blocks a second one.
    faulty.clearFaults();
    click(QStringLiteral("backToListButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 2000));
    EXPECT_FALSE(QFile::exists(lock));
}

// ---- Closing the window ----------------------------------------------------------------

TEST_F(AppRootTest, ClosingTheWindowWritesPendingChangesAndRemovesTheLock)
{
    window = std::make_unique<MainWindow>(host(), options());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Плайксора"));
    EXPECT_EQ(window->size(), QSize(1360, 720));
    window->show();
    AppRoot* r = window->root();
    // Done by hand because openNew() works on `root`. `lastNav` is filled here too, since the
    // window's root gets the same page builder from options().
    auto owned = r->context().storage.createCompetition();
    CompetitionFile& file = *owned;
    lastNav.competitionOpened(std::move(owned), false);
    const QString path = file.path();
    const QString registryPath = home.appFolder() + QStringLiteral("/Справочник.db");
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));
    r->context().registry.db().run(QStringLiteral("CREATE TABLE scratch (x)"));
    // Makes sure that the edit is still waiting for its autosave; otherwise the checks after
    // close() would pass without close() writing anything.
    ASSERT_TRUE(file.isSaveScheduled());
    const int backups = backupsOf(file.path());

    EXPECT_TRUE(window->close());
    EXPECT_EQ(Database(test::readFile(path)).get(QStringLiteral("SELECT title FROM competition"))->text("title"),
              QStringLiteral("Кубок"));
    // The registry has its own pending save, which closing the window must write as well.
    EXPECT_TRUE(Database(test::readFile(registryPath))
                    .get(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'scratch'"))
                    .has_value());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
    EXPECT_EQ(backupsOf(file.path()), backups); // no backup on this path
}

TEST_F(AppRootTest, AFailedSaveDoesNotHoldTheWindowOpen)
{
    window = std::make_unique<MainWindow>(host(), options());
    window->show();
    auto owned = window->root()->context().storage.createCompetition();
    CompetitionFile& file = *owned;
    lastNav.competitionOpened(std::move(owned), false);
    // Injected only now, because creating the competition has to write files. The fault has no
    // limit, so the save made on closing fails too.
    faulty.inject(FaultyFileService::Op::Write, failing(QString()));
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));
    // close() returns false when the window refuses to close. A failing disk must not trap the
    // user, so the window goes even though the new title is not saved.
    EXPECT_TRUE(window->close());
    // The lock goes although the save failed; left behind, it would make the competition look open
    // in a window that no longer exists.
    EXPECT_FALSE(QFile::exists(lockPath(file)));
}

TEST_F(AppRootTest, ClosingTheWindowAfterAFailedCloseWritesOnceTheFaultClears)
{
    window = std::make_unique<MainWindow>(host(), options());
    window->show();
    AppRoot* r = window->root();
    auto owned = r->context().storage.createCompetition();
    CompetitionFile& file = *owned;
    lastNav.competitionOpened(std::move(owned), false);
    const QString path = file.path();
    faulty.inject(FaultyFileService::Op::Write, failing(QStringLiteral(".plyx.tmp"), -1));
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок' WHERE id = 1"));

    auto* back = r->findChild<QAbstractButton*>(QStringLiteral("backToListButton"));
    ASSERT_NE(back, nullptr);
    back->click();
    // Ends on whichever screen follows the failed close. The two checks after it confirm the
    // starting point of the test: still open and still locked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->screen().name != ScreenName::Closing; }, 2000));
    ASSERT_EQ(r->openCompetition(), &file);
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".lock")));

    faulty.clearFaults();
    // The clock has not moved since the edit, so no autosave can have written it. Closing the
    // window must try again after the failed close and not take the change for dealt with.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Database(test::readFile(path)).get(QStringLiteral("SELECT title FROM competition"))->text("title"),
              QStringLiteral("Кубок"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
}

// ---- Another window takes the competition over ------------------------------------------

// A second window in the same process: its own storage service and owner id.
class OtherWindow {
public:
    // Both windows share the file service and the virtual clock, so they see the same disk and
    // advancing the time moves the timers of both.
    OtherWindow(FileService& files, test::ManualTimers& timers)
    {
        StorageService::Options o;
        o.clock = timers.clock();
        o.timers = timers.factory();
        // One fixed number, well away from the first window's ids, which count up from 1.
        o.newId = [] { return test::testUuid(900); };
        // The lock file names its owner by this id. It must differ from the first window's, or
        // neither could tell that the lock has changed hands.
        o.ownerId = QStringLiteral("owner-other-window");
        storage = std::make_unique<StorageService>(FileSystemBridge(files), std::move(o));
        storage->init();
    }

    // Forces the competition open and saves a title of its own.
    void takeOver(const QString& path, const QString& title)
    {
        // The `true` opens the competition in spite of the first window's lock and puts this
        // window's lock in its place.
        file = storage->openCompetition(QFileInfo(path).fileName(), true);
        file->db().run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {title});
        // Writes the title at once. Without it the change would wait for the shared clock, and the
        // file on disk would still hold the old one.
        file->flush();
    }

    std::unique_ptr<StorageService> storage;
    // Declared after `storage`, so it is destroyed before the service that opened it.
    std::unique_ptr<CompetitionFile> file;
};

QString storedTitle(const QString& path)
{
    // Reads the file from disk, so the answer is what was last saved, whatever the two windows
    // hold in memory.
    return Database(test::readFile(path)).get(QStringLiteral("SELECT title FROM competition"))->text("title");
}

TEST_F(AppRootTest, AWindowWhoseCompetitionWasTakenOverKeepsItsChangesAndOffersACopy)
{
    makeRoot();
    CompetitionFile& file = openNew(false);
    // Also decides where a cancelled close returns to; the loop at the end expects "reports".
    lastNav.reportsOpened();
    const QString path = file.path();
    OtherWindow other(faulty, timers);
    other.takeOver(path, QStringLiteral("Кубок города"));

    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок области' WHERE id = 1"));
    // The first window learns of the takeover here, when its autosave finds the lock in other
    // hands. It must give up the write, or it would replace the other window's title.
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    EXPECT_EQ(storedTitle(path), QStringLiteral("Кубок города"));
    EXPECT_EQ(indicatorText(), QStringLiteral("Не сохранено: открыто в другом окне"));
    EXPECT_TRUE(find(QStringLiteral("saveCopyButton"))->isVisibleTo(root.get()));
    // Trying again could not succeed while the other window holds the lock, so the copy button
    // takes the place of the retry button.
    EXPECT_FALSE(find(QStringLiteral("retrySaveButton"))->isVisibleTo(root.get()));
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_EQ(toastTexts()[0], QStringLiteral("Не удалось сохранить соревнование: Соревнование открыто в другом окне "
                                              "приложения: изменения этого окна в файл больше не записываются. "
                                              "Сохраните их копией."));
    // Later edits are not reported again.
    file.db().run(QStringLiteral("UPDATE competition SET river = 'Умба' WHERE id = 1"));
    timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
    // The first toast is still showing, so a count of one means that the second refused save added
    // none.
    EXPECT_EQ(toastTexts().size(), 1);

    const QString copy = home.path() + QStringLiteral("/Кубок области (копия).plyx");
    // Stands for the permission that choosing a path in a dialog brings; `dialogs` does not share
    // the rule here. Both this and the queued answer must come before the click.
    rule->grantPath(copy);
    dialogs.queueSaveAnswer(copy);
    click(QStringLiteral("saveCopyButton"));
    ASSERT_EQ(dialogs.saveQuestions().size(), 1u);
    EXPECT_EQ(dialogs.saveQuestions()[0].title, QStringLiteral("Сохранить копию соревнования"));
    // The suggested name comes from the title in this window, "Кубок области", and not from the
    // "Кубок города" now on disk.
    EXPECT_EQ(dialogs.saveQuestions()[0].defaultPath, QStringLiteral("Кубок области (копия).plyx"));
    EXPECT_EQ(toastTexts().back(), QStringLiteral("Копия сохранена"));
    const auto copied = Database(test::readFile(copy)).get(QStringLiteral("SELECT uid, title, river FROM competition"));
    ASSERT_TRUE(copied.has_value());
    // The copy gets the next id from the counter, so it is a competition of its own and does not
    // share the original's backups folder.
    EXPECT_EQ(copied->text("uid"), QStringLiteral("00000000-0000-4000-8000-000000000002"));
    EXPECT_EQ(copied->text("title"), QStringLiteral("Кубок области (копия)"));
    // Set after the takeover was noticed and never written to the original, so it can only have
    // come from memory.
    EXPECT_EQ(copied->text("river"), QStringLiteral("Умба"));

    // Leaving: after the copy nothing is asked; an edit after it is asked about.
    const struct {
        const char* label;
        bool editAfterCopy;
        std::optional<QString> answer;
        bool closes;
    } cases[] = {
        {"edit after the copy, cancelled", true, QStringLiteral("Отмена"), false},
        {"edit after the copy, dropped", true, QStringLiteral("Не сохранять"), true},
    };
    // The order matters: the cancelled round keeps the competition open for the next one, and the
    // dropped round destroys it, so `file` must not be used after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.editAfterCopy)
            file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок края' WHERE id = 1"));
        if (c.answer)
            dialogs.queueMessageAnswer(*c.answer);
        click(QStringLiteral("backToListButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name != ScreenName::Closing; }, 2000));
        // An answer left in the queue would mean that the question was never asked.
        EXPECT_FALSE(dialogs.hasPendingAnswers());
        EXPECT_EQ(shownName(), c.closes ? QStringLiteral("list") : QStringLiteral("reports"));
        EXPECT_EQ(root->openCompetition() == nullptr, c.closes);
        EXPECT_EQ(storedTitle(path), QStringLiteral("Кубок города"));
        // The lock belongs to the other window now, so leaving the competition must neither delete
        // it nor write it anew.
        EXPECT_EQ(readLock(FileSystemBridge(faulty), path + QStringLiteral(".lock"))->owner,
                  QStringLiteral("owner-other-window"));
    }
    ASSERT_EQ(dialogs.messageQuestions().size(), 2u);
    EXPECT_EQ(dialogs.messageQuestions()[0].buttons.labels,
              (QStringList{QStringLiteral("Сохранить копию…"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}));
    // Closed while its storage service, the files and the timers still exist, which also gives the
    // other window's lock back.
    other.file->close();
}

TEST_F(AppRootTest, ClosingTheWindowPutsTheChangesOfATakenOverCompetitionAmongItsBackups)
{
    window = std::make_unique<MainWindow>(host(), options());
    window->show();
    auto owned = window->root()->context().storage.createCompetition();
    CompetitionFile& file = *owned;
    lastNav.competitionOpened(std::move(owned), false);
    const QString path = file.path();
    OtherWindow other(faulty, timers);
    other.takeOver(path, QStringLiteral("Кубок города"));
    // Unlike in the test before, there is no edit waiting here, so it is the lock's heartbeat and
    // not a refused save that notices the takeover.
    timers.advance(std::chrono::milliseconds(kLockHeartbeatMs)); // the heartbeat finds it
    ASSERT_TRUE(file.isTakenOver());
    file.db().run(QStringLiteral("UPDATE competition SET title = 'Кубок области' WHERE id = 1"));
    const QString backupsDir = home.appFolder() + QStringLiteral("/Резервные копии/") + QFileInfo(path).completeBaseName();
    // Opening has already left backups in this folder, so the names are noted first and the new
    // one is found by taking them away.
    const QStringList before = test::filesIn(backupsDir);

    EXPECT_TRUE(window->close());
    EXPECT_EQ(storedTitle(path), QStringLiteral("Кубок города"));
    QStringList added = test::filesIn(backupsDir);
    for (const QString& name : before)
        added.removeAll(name);
    // Closing the window makes no backup as a rule; here one is due, because the competition's own
    // file can no longer take the changes.
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(storedTitle(backupsDir + u'/' + added[0]), QStringLiteral("Кубок области"));
    EXPECT_EQ(readLock(FileSystemBridge(faulty), path + QStringLiteral(".lock"))->owner,
              QStringLiteral("owner-other-window"));
    other.file->close();
}

// ---- Toasts ------------------------------------------------------------------------------

TEST_F(AppRootTest, ToastsLiveForTheirKindsTimeAndStack)
{
    makeRoot();
    int actionRuns = 0;
    const int info = root->toast(QStringLiteral("Сохранено в файл"));
    const int error = root->toast(QStringLiteral("Ошибка"), ToastKind::Error);
    const int action = root->toast(QStringLiteral("Удалено"), ToastKind::Info,
                                   ToastAction{QStringLiteral("Вернуть"), [&] { ++actionRuns; }});
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments. Ids start at 1 and follow the order of the calls.
    EXPECT_EQ((std::vector<int>{info, error, action}), (std::vector<int>{1, 2, 3}));

    // Newest at the bottom, right-aligned 20 px from the corner.
    QWidget* first = root->toastStack()->widgetOf(info);
    QWidget* last = root->toastStack()->widgetOf(action);
    ASSERT_TRUE(first && last);
    EXPECT_TRUE(last->isVisible());
    EXPECT_LT(first->mapTo(root.get(), QPoint()).y(), last->mapTo(root.get(), QPoint()).y());
    const QRect stack = root->toastStack()->geometry();
    // QRect::right() is the last column inside the rectangle, one less than the edge. In a root
    // 1200 wide it is 1179, and the added 1 gives 1180, 20 short of the border. bottom() works the
    // same way.
    EXPECT_EQ(stack.right() + 1, root->width() - 20);
    EXPECT_EQ(stack.bottom() + 1, root->height() - 20);

    // A click on the action runs it and leaves the toast.
    auto* button = last->findChild<QPushButton*>(QStringLiteral("toastActionButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(actionRuns, 1);

    struct Step {
        std::chrono::milliseconds at;
        std::vector<int> left;
    };
    // Times count from the moment the toasts were shown. Each pair of steps checks the last
    // millisecond of a lifetime and the one after it: 4 s for info, 8 s for an error and 12 s for
    // a toast with an action, although that one is of the info kind too.
    const Step steps[] = {
        {3999ms, {info, error, action}}, {4000ms, {error, action}}, {7999ms, {error, action}},
        {8000ms, {action}},              {11999ms, {action}},       {12000ms, {}},
    };
    std::chrono::milliseconds now{0};
    for (const Step& step : steps) {
        // The steps hold absolute times while advance() takes a difference, so the clock moves by
        // 3999 ms, 1 ms, 3999 ms, 1 ms and so on.
        timers.advance(step.at - now);
        now = step.at;
        std::vector<int> ids;
        for (const Toast& t : root->toastStack()->toasts())
            ids.push_back(t.id);
        EXPECT_EQ(ids, step.left) << "at " << step.at.count() << " ms";
    }
    EXPECT_FALSE(root->toastStack()->isVisible());
    // Numbering goes on after the stack has emptied. If ids were used again, a late reference to
    // an old toast could hit a new one.
    EXPECT_EQ(root->toast(QStringLiteral("Ещё")), 4);
}

TEST_F(AppRootTest, ToastMessagesSpellOutRuleReferencesAndKeepLineBreaks)
{
    makeRoot();
    const int id = root->toast(QStringLiteral("Экипаж снят (II.2.4)\nПроверьте состав"), ToastKind::Error);
    auto* label = root->toastStack()->widgetOf(id)->findChild<QLabel*>(QStringLiteral("toastMessageLabel"));
    ASSERT_NE(label, nullptr);
    // The reference "II.2.4" becomes section II, item 2.4, while the line break after it stays as
    // it was.
    EXPECT_EQ(label->text(), QStringLiteral("Экипаж снят (правила, раздел II, п. 2.4)\nПроверьте состав"));
    EXPECT_EQ(root->toastStack()->widgetOf(id)->property("toastKind").toString(), QStringLiteral("error"));

    // 300 letters without a space offer no place to wrap, so only the width limit can hold the
    // toast back.
    const int wide = root->toast(QString(300, u'ж'));
    EXPECT_LE(root->toastStack()->widgetOf(wide)->width(), ToastStack::kMaxWidth);
}

TEST_F(AppRootTest, ToastMarkupIsShownAsTyped)
{
    makeRoot();
    const int id = root->toast(QStringLiteral("<b>x</b> & <i>y</i>"));
    auto* label = root->toastStack()->widgetOf(id)->findChild<QLabel*>(QStringLiteral("toastMessageLabel"));
    ASSERT_NE(label, nullptr);
    // text() returns the string as it was set in either mode, so it alone would not show that the
    // tags are displayed. The default mode of QLabel guesses, and would render this text as bold
    // and italic.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>x</b> & <i>y</i>"));
}

TEST_F(AppRootTest, ScreensReachTheToastsThroughTheContext)
{
    makeRoot();
    // Screens are given the context and not the root, so both calls have to arrive in the same
    // stack with the right kind.
    root->context().error(QStringLiteral("Нет связи"));
    root->context().info(QStringLiteral("Готово"));
    ASSERT_EQ(root->toastStack()->toasts().size(), 2u);
    EXPECT_EQ(root->toastStack()->toasts()[0].kind, ToastKind::Error);
    EXPECT_EQ(root->toastStack()->toasts()[1].kind, ToastKind::Info);
}

// ---- Start-up failure -------------------------------------------------------------------

TEST_F(AppRootTest, AnUnusableDocumentsFolderShowsTheFatalScreen)
{
    // A Documents "folder" that is a file: nothing can be created below it.
    const QString blocker = home.path() + QStringLiteral("/Документы");
    test::writeFile(blocker, "not a folder");
    // Must be set before makeRoot(), since start-up looks up the folder. `home` puts the earlier
    // value back when the fixture goes.
    qputenv("PLYXORA_HOME", QFile::encodeName(blocker));
    makeRoot();

    EXPECT_FALSE(root->isStarted());
    EXPECT_EQ(find<QLabel>(QStringLiteral("fatalTitleLabel"))->text(),
              QStringLiteral("Не удалось запустить приложение"));
    const QString error = find<QLabel>(QStringLiteral("fatalErrorLabel"))->text();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(error, root->startupError());
    // The message has to name the path that failed, as that is what lets the user find the cause.
    EXPECT_TRUE(error.contains(blocker)) << error.toStdString();
    EXPECT_FALSE(root->topBar()->isVisibleTo(root.get()));
    // Start-up stopped before the first screen, so the page builder was never asked for the list.
    EXPECT_EQ(find(QStringLiteral("standInList")), nullptr);

    // Caught by hand because the text is checked as well as the type. Asking for the context after
    // a failed start must throw instead of returning a reference to nothing.
    try {
        root->context();
        FAIL() << "a root without a context handed one out";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "AppContext не подключён");
    }
}

} // namespace
} // namespace plyx::ui
