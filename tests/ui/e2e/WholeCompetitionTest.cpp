// A whole competition run through the main window, as a secretary runs it:
// the wizard (details, two categories, a panel of judges), eight crews in
// each category from the registry and with new athletes, start orders, the
// sprint, the slalom with both attempts and a gate, the long race, the
// parallel-sprint bracket with a tie decided on screen, the protocols
// published and made official by the clock, the combined standing, every
// document saved, the window closed and the competition opened again. The
// women's category gets its crews and a sprint start order; its races are
// left for another day, so its protocols stay drafts.
//
// Men's crew k (start number k, team k) is given times that put it k-th in
// the sprint; the other disciplines shuffle the top three (places in finish
// order, points by crew 1..8):
//   sprint    1..8 in number order                     100 95 90 85 80 75 70 65
//   parallel  1, 2 (after the tie), 3, 4, then 5..8     200 190 180 170 160 150 140 130
//   slalom    1 (2nd attempt), 3, 2, 4..8              300 270 285 255 240 225 210 195
//   long      2, 1, 3, 4..8                             380 400 360 340 320 300 280 260
// Combined: 980, 955, 915, 850, 800, 750, 700, 650 — places 1..8 in number order.
//
// Time is virtual: the window's timers and clock are the test's, so the
// protest periods run out without waiting.

#include "Secretary.h"

#include "core/chief_report.h"
#include "core/combined.h"
#include "core/entities.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/startlists.h"
#include "data/Registry.h"
#include "data/SaveWorker.h"
#include "data/StorageTestSupport.h"
#include "support/FakeShellService.h"
#include "support/TempHome.h"
#include "ui/app/MainWindow.h"
#include "ui/controls/CommitNumberField.h"
#include "ui/screens/CompetitionsListScreen.h"
#include "ui/screens/combined/CombinedModel.h"
#include "ui/screens/crews/AthleteForm.h"
#include "ui/screens/crews/AthletePicker.h"
#include "ui/screens/crews/CrewCard.h"
#include "ui/screens/crews/CrewWidgets.h"
#include "ui/screens/crews/CrewsEditor.h"
#include "ui/screens/crews/TeamForm.h"
#include "ui/screens/crews/TeamPicker.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"
#include "ui/screens/discipline/SlalomSummary.h"
#include "ui/screens/discipline/StartOrderModel.h"
#include "ui/screens/parallel/HeatCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace plyx::test {
namespace {

using ResultColumn = ui::ResultsModel::Column;

const QStringList kTeams{u"Вега"_s, u"Ладога"_s, u"Мста"_s, u"Нева"_s,
                         u"Онега"_s, u"Свирь"_s, u"Тверца"_s, u"Шуя"_s};
// Four rowers a crew; no two share the first four letters, so four typed
// letters find one athlete. The last of each category is new to the registry.
const QStringList kMen{u"Абрамов"_s,  u"Белов"_s,      u"Воронин"_s,   u"Гаврилов"_s, u"Данилов"_s,  u"Егоров"_s,
                       u"Жуков"_s,    u"Зайцев"_s,     u"Ильин"_s,     u"Карпов"_s,   u"Лебедев"_s,  u"Макаров"_s,
                       u"Никитин"_s,  u"Орлов"_s,      u"Павлов"_s,    u"Романов"_s,  u"Сорокин"_s,  u"Титов"_s,
                       u"Ушаков"_s,   u"Фомин"_s,      u"Харитонов"_s, u"Цветков"_s,  u"Чернов"_s,   u"Шилов"_s,
                       u"Щукин"_s,    u"Юдин"_s,       u"Яковлев"_s,   u"Алексеев"_s, u"Баранов"_s,  u"Виноградов"_s,
                       u"Горбунов"_s, u"Новиков"_s};
const QStringList kWomen{u"Андреева"_s,  u"Борисова"_s, u"Васильева"_s, u"Григорьева"_s, u"Денисова"_s,
                         u"Ефимова"_s,   u"Жарова"_s,   u"Захарова"_s,  u"Исаева"_s,     u"Кузнецова"_s,
                         u"Лаврова"_s,   u"Медведева"_s, u"Назарова"_s, u"Осипова"_s,    u"Петрова"_s,
                         u"Русакова"_s,  u"Сидорова"_s, u"Тарасова"_s,  u"Уварова"_s,    u"Федорова"_s,
                         u"Хохлова"_s,   u"Цыганова"_s, u"Чеканова"_s,  u"Шарова"_s,     u"Щербакова"_s,
                         u"Юрьева"_s,    u"Ястребова"_s, u"Анисимова"_s, u"Белкина"_s,   u"Власова"_s,
                         u"Голубева"_s,  u"Новикова"_s};
// The panel: surname, position, judge category.
struct PanelSeat {
    QString surname, position, category;
};
const PanelSeat kPanel[] = {{u"Кравцов"_s, u"chief_judge"_s, u"ССВК"_s},
                            {u"Левченко"_s, u"chief_secretary"_s, u"СС1К"_s},
                            {u"Мартынов"_s, u"course_chief"_s, u"СС2К"_s}};

constexpr Cs kSecond = 100;

// "HHMMSS" of a clock reading in whole seconds, as typed into a finish.
QString clockDigits(Cs cs)
{
    const qint64 s = cs / kSecond;
    return u"%1%2%3"_s.arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The secretary's steps on the screens of this program.
class CompetitionSecretary : public Secretary {
public:
    using Secretary::Secretary;

    // ---- Setting up -----------------------------------------------------------

    void createCompetitionInWizard()
    {
        auto* list = qobject_cast<ui::CompetitionsListScreen*>(root().screenWidget());
        ASSERT_NE(list, nullptr);
        list->createCompetition(u"standard"_s);
        ASSERT_TRUE(QTest::qWaitFor([this] { return root().screen().name == ui::ScreenName::Wizard; }, 5000));

        // Step 1: the details.
        retype(find(u"titleEdit"_s), u"Кубок Шуи"_s);
        retype(find(u"dateStartEdit"_s), u"10062026"_s);
        retype(find(u"dateEndEdit"_s), u"11062026"_s);
        retype(find(u"riverEdit"_s), u"Шуя"_s);
        click(u"wizardNextButton"_s);
        // Step 2: two categories, every discipline of the template.
        click(u"categoryCheck_R4_open_M"_s);
        click(u"categoryCheck_R4_open_F"_s);
        click(u"wizardNextButton"_s);
        // Step 3: the panel from the registry.
        for (const PanelSeat& seat : kPanel) {
            SCOPED_TRACE(seat.surname.toStdString());
            ASSERT_TRUE(focusByTab(find(u"judgePicker"_s)));
            type(seat.surname.left(4));
            press(Qt::Key_Return);
            const auto dialogHasKeyboard = [] {
                return focused() && focused()->objectName().startsWith(u"positionCheck_"_s);
            };
            ASSERT_TRUE(QTest::qWaitFor(dialogHasKeyboard, 2000));
            click(u"positionCheck_"_s + seat.position);
            click(u"positionsSaveButton"_s);
        }
        click(u"wizardNextButton"_s);
        ASSERT_NE(find<ui::CrewsEditor>(u"crewsEditor"_s), nullptr);
    }

    // Eight crews in the category shown (0 men, 1 women): team k, start
    // number base + k, four rowers found by their first letters; the
    // eighth crew's last rower is new and typed into the athlete form.
    void enterCrews(int categoryTab, int numberBase, const QStringList& surnames, const QString& newFirstName,
                    bool teamsExist)
    {
        auto* editor = find<ui::CrewsEditor>(u"crewsEditor"_s);
        ASSERT_NE(editor, nullptr);
        QTest::mouseClick(editor->categoryTabs(), Qt::LeftButton, {},
                          editor->categoryTabs()->tabRect(categoryTab).center());
        runQueued();
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(kTeams[k].toStdString());
            const QList<CrewId> before = editor->crewIds();
            editor->addCrewButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->newCrewPicker()->hasFocus(); }, 2000));
            typeText(editor->newCrewPicker(), kTeams[k]);
            if (teamsExist) {
                press(Qt::Key_Return);
            } else {
                press(Qt::Key_Up); // the create entry is the last one
                press(Qt::Key_Return);
                ui::TeamForm* form = editor->newCrewPicker()->newTeamForm();
                ASSERT_NE(form, nullptr);
                ASSERT_TRUE(form->isOpen());
                click(u"teamFormSaveButton"_s, form);
            }
            ASSERT_EQ(editor->crewIds().size(), before.size() + 1);
            const CrewId id = editor->crewIds().back();
            ui::CrewCard* card = editor->card(id);
            ASSERT_NE(card, nullptr);
            for (int m = 0; m < 4; ++m) {
                const QString surname = surnames[k * 4 + m];
                ASSERT_TRUE(focusByTab(card->mainPicker()));
                typeText(card->mainPicker(), k == 7 && m == 3 ? surname + u' ' + newFirstName : surname.left(4));
                ASSERT_TRUE(card->mainPicker()->isListShown()) << surname.toStdString();
                if (k == 7 && m == 3) {
                    QTest::keyClick(card->mainPicker(), Qt::Key_Up);
                    QTest::keyClick(card->mainPicker(), Qt::Key_Return);
                    ui::AthleteForm* form = card->mainPicker()->newAthleteForm();
                    ASSERT_NE(form, nullptr);
                    ASSERT_TRUE(form->isOpen());
                    flushDeferredDeletes();
                    retype(form->findChild<QLineEdit*>(u"birthDateEdit"_s), u"15052001"_s);
                    click(u"athleteFormSaveButton"_s, form);
                    ASSERT_FALSE(form->isOpen());
                } else {
                    QTest::keyClick(card->mainPicker(), Qt::Key_Return);
                }
                runQueued();
            }
            retype(card->startNumberField(), QString::number(numberBase + k + 1));
            QTest::keyClick(card->startNumberField(), Qt::Key_Return);
            runQueued();
            EXPECT_EQ(card->findChild<QLabel*>(u"mainHeading"_s)->text(), u"Основной состав: 4 из 4"_s);
        }
    }

    void finishWizard()
    {
        click(u"wizardFinishButton"_s);
        ASSERT_EQ(shownScreen(), u"dashboard"_s);
    }

    // ---- A discipline ----------------------------------------------------------

    void openDiscipline(const QString& discipline)
    {
        if (shownScreen() != u"dashboard"_s)
            click(u"backButton"_s);
        ASSERT_EQ(shownScreen(), u"dashboard"_s);
        click(u"disciplineCard_"_s + discipline);
        ASSERT_EQ(shownScreen(), u"discipline"_s);
        ASSERT_EQ(root().screen().disciplineId, discipline);
    }

    void showCategoryTab(const QString& tabsName, int index, const QString& label)
    {
        auto* tabs = find<QTabBar>(tabsName);
        ASSERT_NE(tabs, nullptr);
        ASSERT_GT(tabs->count(), index);
        EXPECT_EQ(tabs->tabText(index), label);
        tabs->setCurrentIndex(index);
        runQueued();
        flushDeferredDeletes();
    }

    // The start order of the shown category made with the settings the
    // discipline offers; the secretary confirms the question.
    void generateStartOrder()
    {
        dialogs().queueMessageAnswer(u"Сформировать"_s);
        click(u"generateStartOrderButton"_s);
        auto* table = find<QTableView>(u"startOrderTable"_s);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->model()->rowCount(), 8);
    }

    // The start numbers as the start order table lists them.
    QStringList startOrderShown() const
    {
        auto* table = find<QTableView>(u"startOrderTable"_s);
        const auto* model = table ? static_cast<const ui::StartOrderModel*>(table->model()) : nullptr;
        QStringList out;
        if (model)
            for (const ui::StartOrderRow& row : model->rows())
                out << QString::number(row.startNumber.value_or(0));
        return out;
    }

    ui::ResultsModel* results() const
    {
        auto* screen = qobject_cast<ui::DisciplineScreen*>(root().screenWidget());
        EXPECT_NE(screen, nullptr);
        return screen && screen->resultsPanel() ? screen->resultsPanel()->model() : nullptr;
    }

    int rowOf(int startNumber) const
    {
        const auto& rows = results()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].startNumber == startNumber)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row for №" << startNumber;
        return -1;
    }

    // Types each crew's finish: its shown start plus the time on the course.
    void typeFinishes(const std::map<int, Cs>& timeByNumber)
    {
        auto* view = find<QTableView>(u"resultsTable"_s);
        ASSERT_NE(view, nullptr);
        for (const auto& [number, time] : timeByNumber) {
            SCOPED_TRACE(number);
            const int row = rowOf(number);
            ASSERT_GE(row, 0);
            const QModelIndex start = results()->index(row, ui::ResultsModel::sectionOf(ResultColumn::Start));
            const QVariant startCs = start.data(ui::ResultsModel::ValueRole);
            ASSERT_TRUE(startCs.isValid()) << "no start shown";
            view->setFocus(Qt::TabFocusReason);
            view->setCurrentIndex(results()->index(row, ui::ResultsModel::sectionOf(ResultColumn::Finish)));
            for (const QChar c : clockDigits(startCs.toLongLong() + time))
                QTest::keyClick(focused(), static_cast<char>(c.unicode()));
            press(Qt::Key_Return);
        }
    }

    QString shown(int startNumber, ResultColumn column) const
    {
        return results()->index(rowOf(startNumber), ui::ResultsModel::sectionOf(column)).data().toString();
    }

    // (place, points) of crews 1..8 as the results table shows them.
    QStringList placesShown() const
    {
        QStringList out;
        for (int n = 1; n <= 8; ++n)
            out << shown(n, ResultColumn::Place) + u'/' + shown(n, ResultColumn::Points);
        return out;
    }

    // (place, team, attempt, result, points) lines of the slalom summary.
    QStringList slalomSummary() const
    {
        auto* screen = qobject_cast<ui::DisciplineScreen*>(root().screenWidget());
        const ui::SlalomSummaryModel* m = screen->resultsPanel()->slalomSummary()->model();
        QStringList out;
        for (int row = 0; row < m->rowCount(); ++row) {
            QStringList line;
            for (int c = 0; c < ui::SlalomSummaryModel::kColumnCount; ++c)
                line << m->index(row, c).data().toString();
            out << line.join(u' ');
        }
        return out;
    }

    void showAttempt(int attempt)
    {
        auto* tabs = find<QTabBar>(u"resultsAttemptTabs"_s);
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(attempt - 1);
        runQueued();
    }

    // The second slalom attempts start from this time, in the same order.
    void typeSecondStart(const QString& digits)
    {
        auto* field = find<QLineEdit>(u"secondStartField"_s);
        retype(field, digits);
        press(Qt::Key_Return);
    }

    // A touched gate for the crew in the shown attempt, typed into the gate row.
    void touchGate(int startNumber, int gate, int gateCount)
    {
        auto* view = find<QTableView>(u"resultsTable"_s);
        ASSERT_NE(view, nullptr);
        view->setFocus(Qt::TabFocusReason);
        const int penalties = ui::ResultsModel::sectionOf(ResultColumn::Penalties);
        view->setCurrentIndex(results()->index(rowOf(startNumber), penalties));
        press(Qt::Key_Return);
        flushDeferredDeletes();
        auto* screen = qobject_cast<ui::DisciplineScreen*>(root().screenWidget());
        ui::PenaltyDialog* dialog = screen->resultsPanel()->penaltyDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isOpen());
        auto* count = dialog->findChild<QComboBox*>(u"gateCountSelect"_s);
        ASSERT_NE(count, nullptr);
        const int index = count->findText(QString::number(gateCount));
        ASSERT_GE(index, 0);
        count->setCurrentIndex(index);
        emit count->activated(index);
        runQueued();
        auto* cell = dialog->findChild<QLineEdit*>(u"gateCell_%1"_s.arg(gate));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(focusByTab(cell));
        QTest::keyClick(cell, Qt::Key_5);
        EXPECT_EQ(dialog->findChild<QLabel*>(u"penaltyTotalLabel"_s)->text(), u"0:05,00"_s);
        click(u"penaltySaveButton"_s, dialog);
        EXPECT_FALSE(dialog->isOpen());
    }

    // ---- The parallel sprint ------------------------------------------------------

    ui::HeatCard* heatCard(int heat) const { return find<ui::HeatCard>(u"heatCard_%1"_s.arg(heat)); }

    QString heatText(int heat, const QString& name) const
    {
        ui::HeatCard* card = heatCard(heat);
        auto* label = card ? card->findChild<QLabel*>(name) : nullptr;
        EXPECT_NE(label, nullptr) << heat << ' ' << name.toStdString();
        return label ? label->text() : QString();
    }

    // Both finishes of a heat planned at `planned` (seconds since midnight):
    // the clock readings of the two sides, the common start being the plan.
    void typeHeat(int heat, int planned, int side0Seconds, int side1Seconds)
    {
        SCOPED_TRACE(heat);
        const int times[] = {side0Seconds, side1Seconds};
        for (int side = 0; side < 2; ++side) {
            ui::HeatCard* card = heatCard(heat);
            ASSERT_NE(card, nullptr);
            auto* field = card->findChild<ui::ClockCsField*>(u"heatFinish_%1"_s.arg(side));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->isEnabled());
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            for (const QChar c : clockDigits(static_cast<Cs>(planned + times[side]) * kSecond))
                QTest::keyClick(field, static_cast<char>(c.unicode()));
            QTest::keyClick(field, Qt::Key_Return);
            runQueued();
        }
    }


    // ---- The combined standing ----------------------------------------------------

    // "number place total" of each line of the combined table, top to bottom.
    QStringList combinedShown() const
    {
        auto* table = find<QTableView>(u"combinedTable"_s);
        const auto* model = table ? static_cast<const ui::CombinedModel*>(table->model()) : nullptr;
        if (!model)
            return {};
        QStringList out;
        for (const ui::CombinedLine& line : model->rows())
            out << u"№%1 %2 %3"_s.arg(line.number.value_or(0)).arg(line.place, line.total);
        return out;
    }

    // ---- Publication and documents ------------------------------------------------

    // The preliminary protocol published now, approved by itself when the
    // protest period is over.
    void publishWithAutoApproval(const QString& expectedMinutes)
    {
        click(u"publishButton"_s);
        QWidget* dialog = find(u"publishDialog"_s);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(u"protestMinutesField"_s)->text(), expectedMinutes);
        auto* automatic = dialog->findChild<QCheckBox*>(u"publishAutoApproveCheck"_s);
        if (!automatic->isChecked())
            automatic->click();
        click(u"publishConfirmButton"_s, dialog);
        EXPECT_EQ(find<QLabel>(u"publicationStatusBadge"_s)->text().section(u',', 0, 0), u"Предварительный"_s);
    }

    // Saves through the named button into `path`; gives the first bytes written.
    QByteArray saveDocument(const QString& button, const QString& path)
    {
        dialogs().queueSaveAnswer(path);
        click(button);
        QFile saved(path);
        if (!saved.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << button.toStdString() << " wrote nothing at " << path.toStdString();
            return {};
        }
        return saved.read(5);
    }
};

class WholeCompetitionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(saves.isValid()); }

    void TearDown() override
    {
        window.reset();
        flushDeferredDeletes();
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    ui::AppRoot::Options options()
    {
        ui::AppRoot::Options o;
        o.storage.clock = timers.clock();
        o.storage.timers = timers.factory();
        o.storage.ownerId = u"owner-e2e"_s;
        // As the application runs: the disk part of saves on a thread of its own.
        o.storage.saveWorker = threadSaveWorker();
        o.timers = timers.factory();
        o.settingsFile = saves.filePath(u"settings.ini"_s);
        return o;
    }

    void openWindow()
    {
        window = std::make_unique<ui::MainWindow>(HostServices{&files, &dialogs, &shell}, options());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(window->root()->isStarted());
    }

    // What the registry holds before the competition: every rower but the
    // two new ones, and the three judges.
    void fillRegistry()
    {
        Database& reg = window->root()->context().registry.db();
        const QString now = instantText(timers.now());
        const auto add = [&](const QStringList& surnames, const QString& first, const QString& sex) {
            for (int i = 0; i < surnames.size() - 1; ++i) {
                Athlete a;
                a.id = u"%1-%2"_s.arg(sex).arg(i);
                a.lastName = surnames[i];
                a.firstName = first;
                a.sex = sex;
                a.birthDate = u"2000-01-%1"_s.arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
                a.sportRank = u"КМС"_s;
                saveRegistryAthlete(reg, a, now);
            }
        };
        add(kMen, u"Иван"_s, u"M"_s);
        add(kWomen, u"Анна"_s, u"F"_s);
        int i = 0;
        for (const PanelSeat& seat : kPanel) {
            Judge j;
            j.id = u"judge-%1"_s.arg(++i);
            j.lastName = seat.surname;
            j.firstName = u"Пётр"_s;
            j.region = u"Республика Карелия"_s;
            j.judgeCategory = seat.category;
            saveRegistryJudge(reg, j, now);
        }
    }

    // Virtual time passes beyond a 20-minute protest period; the window's
    // 15-second approval pass runs on the way.
    void letProtestsRunOut()
    {
        timers.advance(21min);
        runQueued();
    }

    CompetitionFile& file() const { return *window->root()->openCompetition(); }

    TempHome home;
    QTemporaryDir saves;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService files{rule};
    FakeDialogService dialogs{rule};
    FakeShellService shell;
    // Race day, local time.
    ManualTimers timers{QDateTime(QDate(2026, 6, 10), QTime(8, 0))};
    std::unique_ptr<ui::MainWindow> window;
    CompetitionSecretary secretary{[this] { return window->root(); }, dialogs};
};

TEST_F(WholeCompetitionTest, ACompetitionRunsFromTheWizardToItsDocumentsAndSurvivesReopening)
{
    openWindow();
    fillRegistry();

    // ---- The evening before: the wizard ---------------------------------------
    secretary.createCompetitionInWizard();
    ASSERT_FALSE(HasFatalFailure());
    secretary.enterCrews(0, 0, kMen, u"Никита"_s, false);
    ASSERT_FALSE(HasFatalFailure());
    secretary.enterCrews(1, 10, kWomen, u"Нина"_s, true);
    ASSERT_FALSE(HasFatalFailure());
    secretary.finishWizard();
    ASSERT_FALSE(HasFatalFailure());

    const CompetitionInfo info = readCompetition(file().db());
    EXPECT_EQ(info.title, u"Кубок Шуи"_s);
    EXPECT_EQ(info.dateStart, u"2026-06-10"_s);
    EXPECT_EQ(info.dateEnd, u"2026-06-11"_s);
    const std::vector<Category> categories = listCategories(file().db());
    ASSERT_EQ(categories.size(), 2u);
    const CategoryId men = categories[0].id;
    const CategoryId women = categories[1].id;
    EXPECT_EQ(categoryLabel(categories[0].key()), u"R4 мужчины"_s);
    EXPECT_EQ(listCrews(file().db(), men).size(), 8u);
    EXPECT_EQ(listCrews(file().db(), women).size(), 8u);
    QStringList panel;
    for (const PanelEntry& entry : listPanel(file().db()))
        panel << entry.judge.lastName + u':' + entry.positions.join(u',');
    EXPECT_EQ(panel, (QStringList{u"Кравцов:chief_judge"_s, u"Левченко:chief_secretary"_s,
                                  u"Мартынов:course_chief"_s}));

    // ---- The sprint ---------------------------------------------------------------
    secretary.openDiscipline(u"sprint"_s);
    ASSERT_FALSE(HasFatalFailure());
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 1, u"R4 женщины"_s);
    secretary.generateStartOrder();
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    secretary.generateStartOrder();
    ASSERT_FALSE(HasFatalFailure());
    // Crew k: 1:00 + k − 1 seconds.
    std::map<int, Cs> sprint;
    for (int n = 1; n <= 8; ++n)
        sprint[n] = (60 + n - 1) * kSecond;
    secretary.typeFinishes(sprint);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.shown(3, ResultColumn::Time), u"1:02,00"_s);
    EXPECT_EQ(secretary.placesShown(), (QStringList{u"1/100"_s, u"2/95"_s, u"3/90"_s, u"4/85"_s, u"5/80"_s, u"6/75"_s,
                                                    u"7/70"_s, u"8/65"_s}));

    // ---- The slalom: both attempts, a touched gate -----------------------------
    secretary.openDiscipline(u"slalom"_s);
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    secretary.generateStartOrder();
    // By the sprint's points, the weakest first.
    EXPECT_EQ(secretary.startOrderShown(),
              (QStringList{u"8"_s, u"7"_s, u"6"_s, u"5"_s, u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
    secretary.typeSecondStart(u"1500"_s);
    ASSERT_FALSE(HasFatalFailure());
    // Crew k: 2:00 + 2(k − 1) seconds; crew 1 touches gate 2 (5 s).
    std::map<int, Cs> firstAttempt;
    for (int n = 1; n <= 8; ++n)
        firstAttempt[n] = (120 + 2 * (n - 1)) * kSecond;
    secretary.typeFinishes(firstAttempt);
    secretary.touchGate(1, 2, 8);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.shown(1, ResultColumn::Result), u"2:05,00"_s);
    // Second attempts: crews 1 and 3 improve to 1:58 and 1:59, the rest are slower.
    secretary.showAttempt(2);
    std::map<int, Cs> secondAttempt;
    for (int n = 1; n <= 8; ++n)
        secondAttempt[n] = (180 + n) * kSecond;
    secondAttempt[1] = 118 * kSecond;
    secondAttempt[3] = 119 * kSecond;
    secretary.typeFinishes(secondAttempt);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.slalomSummary(),
              (QStringList{u"1 Вега 2-я 1:58,00 300"_s, u"2 Мста 2-я 1:59,00 285"_s, u"3 Ладога 1-я 2:02,00 270"_s,
                           u"4 Нева 1-я 2:06,00 255"_s, u"5 Онега 1-я 2:08,00 240"_s, u"6 Свирь 1-я 2:10,00 225"_s,
                           u"7 Тверца 1-я 2:12,00 210"_s, u"8 Шуя 1-я 2:14,00 195"_s}));

    // ---- The long race -------------------------------------------------------------
    secretary.openDiscipline(u"long"_s);
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    secretary.click(u"massStartCheck"_s);
    secretary.retype(secretary.find(u"firstStartField"_s), u"1600"_s);
    secretary.press(Qt::Key_Return);
    secretary.generateStartOrder();
    // By the points of the sprint and the slalom, the strongest first:
    // 400 (№1), 375 (№3), 365 (№2), 340, 320, 300, 280, 260.
    EXPECT_EQ(secretary.startOrderShown(),
              (QStringList{u"1"_s, u"3"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}));
    // Crew 2 19:30, crew 1 20:00, crew k ≥ 3 20:00 + 10(k − 1) seconds.
    std::map<int, Cs> longRace;
    for (int n = 1; n <= 8; ++n)
        longRace[n] = (1200 + (n >= 3 ? 10 * (n - 1) : 0)) * kSecond;
    longRace[2] = 1170 * kSecond;
    secretary.typeFinishes(longRace);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.shown(2, ResultColumn::Result), u"19:30,00"_s);
    EXPECT_EQ(secretary.placesShown(), (QStringList{u"2/380"_s, u"1/400"_s, u"3/360"_s, u"4/340"_s, u"5/320"_s,
                                                    u"6/300"_s, u"7/280"_s, u"8/260"_s}));

    // ---- The parallel sprint: seeds by the sprint, 8 crews -------------------------
    // Heats: 1 (seed 8 – 4), 2 (6 – 2), 3 (7 – 3), 4 (5 – 1), 5 and 6 the
    // semi-finals, 7 the final B, 8 the final A; planned 10:00 every 5 min.
    secretary.openDiscipline(u"parallel"_s);
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    secretary.click(u"buildBracketButton"_s);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.find<QLabel>(u"bracketSizeLabel"_s)->text(),
              u"Экипажей 8: сразу во второй этап 8, в первом этапе 0, во втором этапе 8."_s);
    EXPECT_EQ(secretary.heatText(1, u"heatCrew_0"_s), u"Шуя"_s);
    EXPECT_EQ(secretary.heatText(1, u"heatCrew_1"_s), u"Нева"_s);
    const int ten = 10 * 3600;
    const auto planned = [ten](int heat) { return ten + (heat - 1) * 300; };
    // The better seed wins each quarter-final by 1:30; the losers take 1:40, 1:38, 1:39, 1:37.
    secretary.typeHeat(1, planned(1), 100, 90);
    secretary.typeHeat(2, planned(2), 98, 90);
    secretary.typeHeat(3, planned(3), 99, 90);
    secretary.typeHeat(4, planned(4), 97, 90);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.heatText(4, u"heatStateLabel"_s), u"Проходит: №1 Вега"_s);
    // Semi-final 5: Нева and Ладога both 1:30 — the judges' photo finish gives it to Ладога.
    secretary.typeHeat(5, planned(5), 90, 90);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.heatText(5, u"heatStateLabel"_s),
              u"Нужно решение: равный результат или нет результата у обоих"_s);
    EXPECT_EQ(secretary.heatCard(5)->findChild<QPushButton*>(u"heatDecide_1"_s)->text(), u"№2 Ладога"_s);
    secretary.click(u"heatDecide_1"_s, secretary.heatCard(5));
    EXPECT_EQ(secretary.heatText(5, u"heatStateLabel"_s), u"Проходит: №2 Ладога (по решению секретаря)"_s);
    secretary.typeHeat(6, planned(6), 95, 90); // Мста – Вега
    secretary.typeHeat(7, planned(7), 96, 92); // final B: Нева – Мста
    secretary.typeHeat(8, planned(8), 91, 89); // final A: Ладога – Вега
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(secretary.heatText(7, u"heatStateLabel"_s), u"Победитель: №3 Мста"_s);
    EXPECT_EQ(secretary.heatText(8, u"heatStateLabel"_s), u"Победитель: №1 Вега"_s);

    // Places from the final A down; the quarter-final losers by their times.
    const auto parallelPlaces = [&] {
        QStringList out;
        for (const ResultRow& row : disciplineResults(file().db(), u"parallel"_s, men))
            out << u"№%1:%2"_s.arg(row.crew.startNumber.value_or(0)).arg(row.place.value_or(0));
        return out;
    };
    EXPECT_EQ(parallelPlaces(), (QStringList{u"№1:1"_s, u"№2:2"_s, u"№3:3"_s, u"№4:4"_s, u"№5:5"_s, u"№6:6"_s,
                                             u"№7:7"_s, u"№8:8"_s}));

    // ---- Publication: the four men's protocols, official when protests close -------
    const QStringList run{u"sprint"_s, u"parallel"_s, u"slalom"_s, u"long"_s};
    for (const QString& discipline : run) {
        SCOPED_TRACE(discipline.toStdString());
        secretary.openDiscipline(discipline);
        secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
        secretary.publishWithAutoApproval(discipline == u"parallel"_s ? u"10"_s : u"20"_s);
        ASSERT_FALSE(HasFatalFailure());
    }
    // The long race, published last, stays open for edits while protests run.
    EXPECT_FALSE(qobject_cast<ui::DisciplineScreen*>(window->root()->screenWidget())->isLocked());
    letProtestsRunOut();
    for (const QString& discipline : run) {
        SCOPED_TRACE(discipline.toStdString());
        const std::optional<PublicationRecord> record = getPublication(file().db(), discipline, men);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->status, ProtocolStatus::Official);
    }
    // The long race on screen is locked now, without being reopened.
    EXPECT_TRUE(qobject_cast<ui::DisciplineScreen*>(window->root()->screenWidget())->isLocked());
    EXPECT_TRUE(secretary.find<QLabel>(u"disciplineLockLabel"_s)->isVisible());
    EXPECT_EQ(secretary.find<QLabel>(u"publicationStatusBadge"_s)->text().section(u',', 0, 0), u"Официальный"_s);

    // ---- The combined standing -----------------------------------------------------
    secretary.openDiscipline(u"combined"_s);
    secretary.showCategoryTab(u"combinedCategoryTabs"_s, 0, u"R4 мужчины"_s);
    const QStringList combined{u"№1 1 980"_s, u"№2 2 955"_s, u"№3 3 915"_s, u"№4 4 850"_s,
                               u"№5 5 800"_s, u"№6 6 750"_s, u"№7 7 700"_s, u"№8 8 650"_s};
    EXPECT_EQ(secretary.combinedShown(), combined);
    secretary.publishWithAutoApproval(u"20"_s);
    ASSERT_FALSE(HasFatalFailure());
    letProtestsRunOut();
    EXPECT_EQ(getPublication(file().db(), u"combined"_s, men)->status, ProtocolStatus::Official);

    // ---- Every protocol saved ----------------------------------------------------
    const auto savedAs = [&](const QString& name) { return saves.filePath(name); };
    EXPECT_EQ(secretary.saveDocument(u"resultProtocolButton"_s, savedAs(u"многоборье.pdf"_s)), "%PDF-");
    EXPECT_EQ(secretary.saveDocument(u"resultExcelButton"_s, savedAs(u"многоборье.xlsx"_s)).left(2), "PK");
    for (const QString& discipline : run) {
        SCOPED_TRACE(discipline.toStdString());
        secretary.openDiscipline(discipline);
        secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
        EXPECT_EQ(secretary.saveDocument(u"startProtocolButton"_s, savedAs(discipline + u"-старт.pdf"_s)), "%PDF-");
        EXPECT_EQ(secretary.saveDocument(u"resultProtocolButton"_s, savedAs(discipline + u".pdf"_s)), "%PDF-");
        EXPECT_EQ(secretary.saveDocument(u"resultExcelButton"_s, savedAs(discipline + u".xlsx"_s)).left(2), "PK");
    }
    // The whole long race in one document: the women's draft is asked about first.
    dialogs.queueMessageAnswer(u"Сохранить"_s);
    EXPECT_EQ(secretary.saveDocument(u"disciplineResultProtocolButton"_s, savedAs(u"long-все.pdf"_s)), "%PDF-");
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"В документе есть незавершённые зачёты: R4 женщины — черновик. Сохранить всё равно?"_s);

    // ---- The chief judge's report and the judges' certificates -------------------
    secretary.click(u"backButton"_s);
    secretary.click(u"reportsCard"_s);
    ASSERT_EQ(secretary.shownScreen(), u"reports"_s);
    secretary.click(u"openChiefReportButton"_s);
    ASSERT_EQ(secretary.shownScreen(), u"chief-report"_s);
    auto* podiums = secretary.find<QTableWidget>(u"podiumTable"_s);
    ASSERT_NE(podiums, nullptr);
    ASSERT_GE(podiums->rowCount(), 1);
    EXPECT_EQ(podiums->item(0, 0)->text(), u"R4 мужчины"_s);
    const auto crewOf = [](const QStringList& surnames) {
        QStringList names;
        for (const QString& surname : surnames)
            names << surname + u" Иван (КМС, 2000)"_s;
        return names.join(u", "_s);
    };
    EXPECT_EQ(podiums->item(0, 1)->text(), crewOf(kMen.mid(0, 4)));
    EXPECT_EQ(podiums->item(0, 2)->text(), crewOf(kMen.mid(4, 4)));
    EXPECT_EQ(podiums->item(0, 3)->text(), crewOf(kMen.mid(8, 4)));
    secretary.retype(secretary.find(u"spectatorsField"_s), u"250"_s);
    secretary.retype(secretary.find(u"doctorNameField"_s), u"Лекарев А. Б."_s);
    EXPECT_EQ(secretary.saveDocument(u"saveReportPdfButton"_s, savedAs(u"отчёт.pdf"_s)), "%PDF-");
    secretary.click(u"backButton"_s);
    secretary.click(u"openJudgeCertificatesButton"_s);
    ASSERT_EQ(secretary.shownScreen(), u"judge-certificates"_s);
    EXPECT_EQ(secretary.find<QTableView>(u"certificatesTable"_s)->model()->rowCount(), 3);
    EXPECT_EQ(secretary.saveDocument(u"saveWordButton"_s, savedAs(u"справки.docx"_s)).left(2), "PK");
    EXPECT_FALSE(dialogs.hasPendingAnswers());

    // ---- The window closed, the competition opened again -------------------------
    ASSERT_TRUE(window->close());
    window.reset();
    flushDeferredDeletes();
    openWindow();
    auto* list = qobject_cast<ui::CompetitionsListScreen*>(window->root()->screenWidget());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isLoading(); }, 5000));
    EXPECT_EQ(secretary.find<QLabel>(u"cardTitle"_s)->text(), u"Кубок Шуи"_s);
    secretary.click(u"openButton"_s);
    ASSERT_TRUE(QTest::qWaitFor([this] { return secretary.shownScreen() == u"dashboard"_s; }, 5000));

    // On screen: the sprint's places, locked; the slalom's summary; the standing.
    secretary.openDiscipline(u"sprint"_s);
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    EXPECT_TRUE(qobject_cast<ui::DisciplineScreen*>(window->root()->screenWidget())->isLocked());
    EXPECT_EQ(secretary.placesShown(), (QStringList{u"1/100"_s, u"2/95"_s, u"3/90"_s, u"4/85"_s, u"5/80"_s,
                                                    u"6/75"_s, u"7/70"_s, u"8/65"_s}));
    secretary.openDiscipline(u"slalom"_s);
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    EXPECT_EQ(secretary.shown(1, ResultColumn::Penalties), u"0:05,00"_s);
    EXPECT_EQ(secretary.slalomSummary().first(), u"1 Вега 2-я 1:58,00 300"_s);
    secretary.openDiscipline(u"parallel"_s);
    secretary.showCategoryTab(u"disciplineCategoryTabs"_s, 0, u"R4 мужчины"_s);
    EXPECT_EQ(secretary.heatText(5, u"heatStateLabel"_s), u"Проходит: №2 Ладога (по решению секретаря)"_s);
    EXPECT_EQ(secretary.heatText(8, u"heatStateLabel"_s), u"Победитель: №1 Вега"_s);
    secretary.openDiscipline(u"combined"_s);
    secretary.showCategoryTab(u"combinedCategoryTabs"_s, 0, u"R4 мужчины"_s);
    EXPECT_EQ(secretary.combinedShown(), combined);

    // Through the core: the publication, the places, the crews and the report.
    for (const QString& discipline : run + QStringList{u"combined"_s}) {
        SCOPED_TRACE(discipline.toStdString());
        const std::optional<PublicationRecord> record = getPublication(file().db(), discipline, men);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->status, ProtocolStatus::Official);
        EXPECT_EQ(getPublication(file().db(), discipline, women), std::nullopt);
    }
    EXPECT_EQ(parallelPlaces(), (QStringList{u"№1:1"_s, u"№2:2"_s, u"№3:3"_s, u"№4:4"_s, u"№5:5"_s, u"№6:6"_s,
                                             u"№7:7"_s, u"№8:8"_s}));
    QStringList standing;
    for (const CombinedRow& row : combinedStanding(file().db(), men))
        standing << u"№%1:%2:%3"_s.arg(row.crew.startNumber.value_or(0)).arg(row.place.value_or(0)).arg(row.total);
    EXPECT_EQ(standing, (QStringList{u"№1:1:980"_s, u"№2:2:955"_s, u"№3:3:915"_s, u"№4:4:850"_s, u"№5:5:800"_s,
                                     u"№6:6:750"_s, u"№7:7:700"_s, u"№8:8:650"_s}));
    for (const CategoryId category : {men, women}) {
        const std::vector<Crew> crews = listCrews(file().db(), category);
        ASSERT_EQ(crews.size(), 8u);
        QStringList last;
        for (const CrewMember& m : crews.back().members)
            last << m.athlete.lastName;
        EXPECT_EQ(last, (category == men ? kMen : kWomen).mid(28, 4));
        EXPECT_EQ(crews.back().members.back().athlete.birthDate, u"2001-05-15"_s);
        EXPECT_EQ(crews.back().members.back().athlete.sex, category == men ? u"M"_s : u"F"_s);
    }
    const ChiefReportFields report = readChiefReport(file().db());
    EXPECT_EQ(report.spectators, std::optional<int>(250));
    EXPECT_EQ(report.doctorName, u"Лекарев А. Б."_s);
    EXPECT_FALSE(dialogs.hasPendingAnswers());
}

} // namespace
} // namespace plyx::test
