// The dashboard as the secretary meets it: a new competition, then one being
// set up and run, its header, the progress pills, the counters and the
// findings in their order; and the wizard's steps.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "core/publication.h"
#include "core/startlists.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/setup/CompetitionDashboard.h"
#include "ui/screens/setup/DashboardData.h"
#include "ui/screens/setup/DashboardOverview.h"
#include "ui/screens/setup/NewCompetitionWizard.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Runs one table through both text functions, so the dates and the subtitle built from them are
// held to the same input. dashboardDates takes the two ISO dates as strings, while
// dashboardSubtitle reads the whole record.
TEST(DashboardTextTest, DatesAndPlaceLine)
{
    // The first six strings are input, the last two are what is expected. They differ where there
    // is nothing to show: dates stays empty, but subtitle falls back to a sentence saying that
    // dates and place are not given.
    struct Case {
        QString start, end, river, rapid, locality, region;
        QString dates, subtitle;
    };
    // An end without a start counts as no dates at all. A start alone, or a start equal to the
    // end, gives one date; two different days are joined by a dash with spaces. Empty place parts
    // drop out without leaving a comma, so river and rapid alone give "Шуя, Падун". The " · "
    // appears only when both dates and a place exist, which the last row checks by having no
    // dates.
    const Case cases[] = {
        {u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"Даты и место не указаны"_s},
        {u""_s, u"2026-07-14"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"Даты и место не указаны"_s},
        {u"2026-07-10"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"10.07.2026"_s, u"10.07.2026"_s},
        {u"2026-07-10"_s, u"2026-07-10"_s, u""_s, u""_s, u""_s, u""_s, u"10.07.2026"_s, u"10.07.2026"_s},
        {u"2026-07-10"_s, u"2026-07-14"_s, u"Белая"_s, u""_s, u"Каменномостский"_s, u"Республика Адыгея"_s,
         u"10.07.2026 – 14.07.2026"_s, u"10.07.2026 – 14.07.2026 · Белая, Каменномостский, Республика Адыгея"_s},
        {u""_s, u""_s, u"Шуя"_s, u"Падун"_s, u""_s, u""_s, u""_s, u"Шуя, Падун"_s},
    };
    for (const Case& c : cases) {
        // The expected subtitle labels a failure, since the rows have no names of their own.
        SCOPED_TRACE(c.subtitle.toStdString());
        CompetitionInfo info;
        info.dateStart = c.start;
        info.dateEnd = c.end;
        info.river = c.river;
        info.rapid = c.rapid;
        info.locality = c.locality;
        info.region = c.region;
        EXPECT_EQ(ui::dashboardDates(c.start, c.end), c.dates);
        EXPECT_EQ(ui::dashboardSubtitle(info), c.subtitle);
    }
}

// The progress text is the key to both the pill's wording and its tone. Only the preliminary
// protocol is shortened, to "Предварит."; the other three are shown as they are.
TEST(DashboardTextTest, PillTextsAndTones)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {u"Не начата"_s, u"Не начата"_s, u"notStarted"_s},
        {u"Начата"_s, u"Начата"_s, u"started"_s},
        {u"Предварительный протокол"_s, u"Предварит."_s, u"preliminary"_s},
        {u"Закрыта"_s, u"Закрыта"_s, u"closed"_s},
    };
    for (const auto& [progress, pill, tone] : cases) {
        EXPECT_EQ(ui::progressPillText(progress), pill);
        // The tone is compared by name. The same names turn up in the pill's pillTone property,
        // which the test of a running competition reads.
        EXPECT_EQ(ui::progressToneName(ui::progressTone(progress)), tone);
    }
}

// Puts a dashboard into the host window and reads it back through object names, so renaming a
// widget breaks these tests even if the screen looks the same. The tests call createCompetition
// first, because makeDashboard dereferences the file.
class DashboardTest : public SetupScreenFixture {
protected:
    // The two callbacks only record: card ids go to opened in click order, and the reports card
    // raises a counter. The host is shown here because Qt reports a widget as visible only when
    // its window is, and several tests check isVisible.
    ui::CompetitionDashboard* makeDashboard()
    {
        auto* dashboard = host->add(new ui::CompetitionDashboard(
            *ctx, *file,
            ui::CompetitionDashboard::Callbacks{[this](const QString& id) { opened << id; },
                                                [this] { ++reportsOpened; }}));
        EXPECT_TRUE(host->show());
        return dashboard;
    }

    // The categories and pills a discipline card shows, "категория=пилюля".
    QStringList cardRows(const QString& discipline) const
    {
        auto* card = find<QPushButton>(u"disciplineCard_"_s + discipline);
        QStringList rows;
        // Both labels must exist in each row, as their text is read directly. Callers compare the
        // whole list, so the order of the categories is tested along with the pills.
        for (QWidget* row : card->findChildren<QWidget*>(u"disciplineCardRow"_s))
            rows << row->findChild<QLabel*>(u"categoryLabel"_s)->text() + u'='
                        + row->findChild<QLabel*>(u"progressPill"_s)->text();
        return rows;
    }

    // The findings in the order the list holds them, each with its level in front: "E " for an
    // error, "W " for any other level.
    QStringList messages() const
    {
        QStringList out;
        for (const Issue& issue : find<ui::IssueList>(u"issueList"_s)->issues())
            out << (issue.level == IssueLevel::Error ? u"E "_s : u"W "_s) + issue.message;
        return out;
    }

    // Discipline ids in the order their cards were clicked; the reports card does not add to it.
    QStringList opened;
    int reportsOpened = 0;
};

// Nothing is filled in after creation, so each text seen here is the fallback for missing data.
TEST_F(DashboardTest, ANewCompetitionShowsNothingHeldAndTheThreeWarnings)
{
    createCompetition();
    auto* dashboard = makeDashboard();

    EXPECT_EQ(dashboard->currentTab(), ui::CompetitionDashboard::Tab::Overview);
    auto* tabs = find<QTabBar>(u"dashboardTabs"_s);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{u"Обзор"_s, u"Сведения"_s, u"Зачёты и дисциплины"_s, u"Судейская коллегия"_s,
                                   u"Команды и экипажи"_s}));

    EXPECT_EQ(find<QLabel>(u"dashboardTitleLabel"_s)->text(), u"Без названия"_s);
    EXPECT_EQ(find<QLabel>(u"dashboardSubtitleLabel"_s)->text(), u"Даты и место не указаны"_s);
    EXPECT_FALSE(find<QLabel>(u"dashboardBadgeLabel"_s)->isVisible());

    // A discipline with no category is still shown, but its card is disabled, has no rows and says
    // that it is not held.
    for (const QString& id : {u"sprint"_s, u"parallel"_s, u"slalom"_s, u"long"_s, u"combined"_s}) {
        SCOPED_TRACE(id.toStdString());
        auto* card = find<QPushButton>(u"disciplineCard_"_s + id);
        EXPECT_FALSE(card->isEnabled());
        EXPECT_TRUE(cardRows(id).isEmpty());
        const auto labels = card->findChildren<QLabel*>();
        // The label is searched for by its text among all labels of the card. The visibility check
        // matters: a hidden label with the right words would not count.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
            return l->isVisible() && l->text() == u"Не проводится"_s;
        }));
    }
    // Unlike the discipline cards, the reports card is enabled even when no discipline is held.
    EXPECT_TRUE(find<QPushButton>(u"reportsCard"_s)->isEnabled());
    EXPECT_EQ(find<QPushButton>(u"crewsCountButton"_s)->text(), u"Экипажей: 0"_s);
    EXPECT_EQ(find<QPushButton>(u"judgesCountButton"_s)->text(), u"Судей: 0"_s);
    // The whole list is compared, so an extra finding fails too. With no categories there is
    // nothing to hold against the minimum number of teams, and that warning is absent.
    EXPECT_EQ(messages(), (QStringList{u"W Не выбран ни один зачёт"_s, u"W Не назначен главный судья"_s,
                                       u"W Не назначен главный секретарь"_s}));
}

// Sets up data that breaks several rules at once, checks the order of the findings, then changes
// the database under the open dashboard and checks that it follows.
TEST_F(DashboardTest, ACompetitionBeingRunShowsItsProgressAndFindingsInOrder)
{
    createCompetition();
    CompetitionChanges changes;
    changes.title = u"Первенство Республики Карелия по рафтингу среди юниоров и молодёжи"_s;
    changes.status = u"other"_s;
    changes.dateStart = u"2026-07-10"_s;
    // The end lies before the start on purpose: this gives the one error in the list below.
    changes.dateEnd = u"2026-07-01"_s;
    changes.river = u"Шуя"_s;
    updateCompetition(db(), changes, u"2026-05-01T09:00:00.000Z"_s);
    const CategoryId men = createCategory(db(), {u"R4"_s, u"open"_s, u"M"_s});
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    // The men run only the sprint, the women the sprint and the long race. The sprint card
    // therefore has two rows and the long card one.
    setCategoryDisciplines(db(), men, {u"sprint"_s});
    setCategoryDisciplines(db(), women, {u"sprint"_s, u"long"_s});
    StartOrderSettings settings = startOrderDefaults(u"sprint"_s);
    // 1 August is later than both competition dates, so it is outside them whichever way round
    // they are read. Only the men get settings, hence a single start date warning.
    settings.startDate = u"2026-08-01"_s;
    saveStartOrderSettings(db(), u"sprint"_s, men, settings);

    auto* dashboard = makeDashboard();
    // For this long title the full text is expected in accessibleName; the tests with short titles
    // read text() instead.
    EXPECT_EQ(find<QLabel>(u"dashboardTitleLabel"_s)->accessibleName(),
              u"Первенство Республики Карелия по рафтингу среди юниоров и молодёжи"_s);
    // Reversed dates are printed as entered, neither swapped nor hidden.
    EXPECT_EQ(find<QLabel>(u"dashboardSubtitleLabel"_s)->text(), u"10.07.2026 – 01.07.2026 · Шуя"_s);

    EXPECT_EQ(cardRows(u"sprint"_s), (QStringList{u"R4 мужчины=Не начата"_s, u"R4 женщины=Не начата"_s}));
    EXPECT_EQ(cardRows(u"long"_s), (QStringList{u"R4 женщины=Не начата"_s}));
    for (const QString& id : {u"parallel"_s, u"slalom"_s, u"combined"_s})
        EXPECT_FALSE(find<QPushButton>(u"disciplineCard_"_s + id)->isEnabled()) << id.toStdString();

    // The error on the dates comes first, then the start date, then the team minimum for each
    // category, then the two missing officials. The warning about no category being chosen is
    // gone, since two now exist.
    EXPECT_EQ(messages(),
              (QStringList{
                  u"E Дата окончания (01.07.2026) раньше даты начала (10.07.2026)"_s,
                  u"W Спринт, R4 мужчины: Дата старта 01.08.2026 вне дат соревнования (10.07.2026 – 01.07.2026)"_s,
                  u"W «R4 мужчины»: заявлено команд — 0, по правилам нужно не менее 3 (II.3.1)"_s,
                  u"W «R4 женщины»: заявлено команд — 0, по правилам нужно не менее 3 (II.3.1)"_s,
                  u"W Не назначен главный судья"_s,
                  u"W Не назначен главный секретарь"_s,
              }));

    // The women's sprint protocol goes out; a team enters two crews. The
    // overview follows in place: the same card widgets, new texts.
    auto* sprintCard = find<QPushButton>(u"disciplineCard_sprint"_s);
    PublishRequest request;
    request.discipline = u"sprint"_s;
    // Only the women's protocol is published, so the men's row on the same card must keep its old
    // pill.
    request.categoryId = women;
    request.at = u"2026-07-10T10:00:00.000Z"_s;
    publishProtocol(db(), request);
    Team team;
    team.id = u"team-1"_s;
    team.name = u"Сплав"_s;
    upsertTeam(db(), team);
    // Both crews belong to one team, yet the counter and the warning below read 2: they count
    // crews. Two is still under three, so the men's warning stays with a new number.
    addCrew(db(), men, team.id, 1);
    addCrew(db(), men, team.id, 2);
    // Queued work has to run before the widgets are read again.
    runQueued();

    // The same pointer shows that the card was updated in place, not replaced; it is clicked again
    // further down.
    EXPECT_EQ(find<QPushButton>(u"disciplineCard_sprint"_s), sprintCard);
    EXPECT_EQ(cardRows(u"sprint"_s), (QStringList{u"R4 мужчины=Не начата"_s, u"R4 женщины=Предварит."_s}));
    QLabel* pill = nullptr;
    // The women's pill is picked by its category label, so this check does not lean on the row
    // order. It stays null if no row matches, and the assertion then stops the test before it is
    // used.
    for (QWidget* row : sprintCard->findChildren<QWidget*>(u"disciplineCardRow"_s))
        if (row->findChild<QLabel*>(u"categoryLabel"_s)->text() == u"R4 женщины"_s)
            pill = row->findChild<QLabel*>(u"progressPill"_s);
    ASSERT_NE(pill, nullptr);
    // The pill shows the short word, so the full one has to be in the tooltip.
    EXPECT_EQ(pill->toolTip(), u"Предварительный протокол"_s);
    EXPECT_EQ(pill->property("pillTone").toString(), u"preliminary"_s);
    EXPECT_EQ(find<QPushButton>(u"crewsCountButton"_s)->text(), u"Экипажей: 2"_s);
    EXPECT_TRUE(messages().contains(u"W «R4 мужчины»: заявлено команд — 2, по правилам нужно не менее 3 (II.3.1)"_s));

    // Cards open their discipline, the last one the reports; the counters switch tabs.
    sprintCard->click();
    find<QPushButton>(u"disciplineCard_long"_s)->click();
    find<QPushButton>(u"reportsCard"_s)->click();
    // Two ids from three clicks: the reports card goes through its own callback.
    EXPECT_EQ(opened, (QStringList{u"sprint"_s, u"long"_s}));
    EXPECT_EQ(reportsOpened, 1);
    find<QPushButton>(u"judgesCountButton"_s)->click();
    EXPECT_EQ(dashboard->currentTab(), ui::CompetitionDashboard::Tab::Judges);
    EXPECT_NE(dashboard->tabScreen(ui::CompetitionDashboard::Tab::Judges), nullptr);
    // Back to the overview, where the counters are, before the second one is pressed.
    dashboard->showTab(ui::CompetitionDashboard::Tab::Overview);
    find<QPushButton>(u"crewsCountButton"_s)->click();
    EXPECT_EQ(dashboard->currentTab(), ui::CompetitionDashboard::Tab::Crews);
}

// The preset passed to createCompetition is what brings up the badge; without an argument, as in
// the first test, it stays hidden.
TEST_F(DashboardTest, AFestivalShowsItsBadgeAndTheTitleFollowsEdits)
{
    createCompetition(u"gornaya-voda"_s);
    makeDashboard();
    auto* badge = find<QLabel>(u"dashboardBadgeLabel"_s);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), u"Горная вода"_s);

    CompetitionChanges changes;
    changes.title = u"Горная вода — 2026"_s;
    changes.dateStart = u"2026-06-12"_s;
    updateCompetition(db(), changes, u"2026-05-01T09:00:00.000Z"_s);
    // The title and subtitle are edited with the dashboard already open, and are read only after
    // the queued work has run.
    runQueued();
    EXPECT_EQ(find<QLabel>(u"dashboardTitleLabel"_s)->text(), u"Горная вода — 2026"_s);
    EXPECT_EQ(find<QLabel>(u"dashboardSubtitleLabel"_s)->text(), u"12.06.2026"_s);
}

// ---- Wizard ----------------------------------------------------------------------

class WizardTest : public SetupScreenFixture {
protected:
    // The callback counts how often the wizard reports that it is over, whichever button led
    // there.
    ui::NewCompetitionWizard* makeWizard()
    {
        auto* wizard = host->add(new ui::NewCompetitionWizard(*ctx, *file, [this] { ++finished; }));
        EXPECT_TRUE(host->show());
        return wizard;
    }

    // Gives each step as "text:state", such as "1. Сведения:current". Button names count from 1,
    // while currentStep counts from 0, so wizardStepButton_4 leads to step 3.
    QStringList stepStates() const
    {
        QStringList states;
        for (int i = 1; i <= 4; ++i) {
            auto* button = find<QPushButton>(u"wizardStepButton_%1"_s.arg(i));
            states << button->text() + u':' + button->property("stepState").toString();
        }
        return states;
    }

    int finished = 0;
};

// Moves by Next, Back and the step buttons, and checks which buttons each position offers.
TEST_F(WizardTest, StepsAreNumberedMarkedAndReachableInAnyOrder)
{
    createCompetition();
    auto* wizard = makeWizard();
    EXPECT_EQ(find<QLabel>(u"wizardHeadingLabel"_s)->text(), u"Новое соревнование"_s);
    EXPECT_EQ(stepStates(), (QStringList{u"1. Сведения:current"_s, u"2. Зачёты и дисциплины:todo"_s,
                                         u"3. Судейская коллегия:todo"_s, u"4. Команды и экипажи:todo"_s}));
    auto* back = find<QPushButton>(u"wizardBackButton"_s);
    auto* later = find<QPushButton>(u"wizardLaterButton"_s);
    auto* next = find<QPushButton>(u"wizardNextButton"_s);
    auto* done = find<QPushButton>(u"wizardFinishButton"_s);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(later->isVisible());
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(done->isVisible());

    next->click();
    EXPECT_EQ(wizard->currentStep(), 1);
    EXPECT_TRUE(back->isEnabled());
    find<QPushButton>(u"wizardStepButton_4"_s)->click();
    EXPECT_EQ(wizard->currentStep(), 3);
    // Step 3 was jumped over and never opened, yet it is marked done: the mark depends on standing
    // before the current step, not on a visit or on filled fields.
    EXPECT_EQ(stepStates(), (QStringList{u"1. Сведения:done"_s, u"2. Зачёты и дисциплины:done"_s,
                                         u"3. Судейская коллегия:done"_s, u"4. Команды и экипажи:current"_s}));
    // On the last step the finish button takes the place of both Next and the button for filling
    // in later.
    EXPECT_FALSE(later->isVisible());
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(done->isVisible());
    back->click();
    EXPECT_EQ(wizard->currentStep(), 2);
    find<QPushButton>(u"wizardStepButton_1"_s)->click();
    EXPECT_EQ(wizard->currentStep(), 0);
    // Moving between steps, even to the last one and back, must not end the wizard.
    EXPECT_EQ(finished, 0);

    find<QPushButton>(u"wizardStepButton_4"_s)->click();
    done->click();
    EXPECT_EQ(finished, 1);
}

// Leaving at once must end the wizard without writing to the competition.
TEST_F(WizardTest, FillLaterOnTheFirstStepLeavesTheCompetitionAsCreated)
{
    createCompetition();
    const CompetitionInfo before = readCompetition(db());
    makeWizard();
    find<QPushButton>(u"wizardLaterButton"_s)->click();
    EXPECT_EQ(finished, 1);
    // The widgets go first, then the file is opened anew, so the comparison reads what was stored
    // and not what a screen still held.
    host.reset();
    reopen();
    const CompetitionInfo after = readCompetition(db());
    EXPECT_EQ(after.title, before.title);
    // An equal time stamp also rules out a write that left the title alone but marked the record
    // as changed.
    EXPECT_EQ(after.updatedAt, before.updatedAt);
    EXPECT_TRUE(listCategories(db()).empty());
}

} // namespace
} // namespace plyx::test
