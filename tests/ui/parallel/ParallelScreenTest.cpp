// The parallel sprint screen as a secretary runs it: the bracket built from
// the sprint, both finishes of each heat typed in, the bracket moving on, a
// tie decided on screen and undone, a crew off the event, the rebuild
// question, the reset of heats a correction made stale, the drawings' zoom
// and the lock of an official protocol. Seeds (sprint order) Вятка 1,
// Ладога 2, Мста 3, Свирь 4; a 4-crew knockout seeds its heats 4–2 and 3–1,
// so heat 1 is Свирь — Ладога, heat 2 Мста — Вятка, heat 3 the final B and
// heat 4 the final A, planned from 10:00 every 5 minutes.

#include "ParallelTestSupport.h"

#include "core/results.h"
#include "documents/protocols/PrintSettings.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/parallel/BracketFigures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Drives the screen by clicks and keystrokes, then checks the result twice: in the widgets,
// through cardText and inCard, and in storage, through loadHeats, loadRuns, storedView and
// storedCrews. Tests with a bracket start from seededScreen; those that read the journal publish a
// preliminary protocol first, because a draft writes no entries. Answers to message and save
// dialogs are queued before the action that asks for them. After a direct write to the database
// the queued events are run, so that the screen has caught up before it is read. Heat numbers
// count from 1, while crew rows inside a heat and positions in loadHeats count from 0.
class ParallelScreenTest : public ParallelFixture {
protected:
    // These four names stay tied to the crews, not to their seeds. The seeds match the order here
    // until a test corrects the sprint, as where Мста moves up to second seed but is still
    // crews[2].
    CrewId vyatka() const { return crews[0]; }
    CrewId ladoga() const { return crews[1]; }
    CrewId msta() const { return crews[2]; }
    CrewId svir() const { return crews[3]; }

    // The four crews seeded in sprint order and the bracket built from the screen.
    void seededScreen()
    {
        // The order matters: the sprint results must exist before the build button is clicked,
        // since without them the button is disabled and no bracket would appear.
        sprintInOrder(crews);
        makeParallel();
        click(find<QPushButton>(u"buildBracketButton"_s));
    }

    // Reads the displayed text of one column from top to bottom, so one comparison checks row
    // order, row count and content. The column is looked up through sectionOf, which keeps the
    // tests independent of where it stands in the table.
    std::vector<QString> seedingColumn(ui::SeedingModel* model, ui::SeedingModel::Column column) const
    {
        std::vector<QString> out;
        for (int row = 0; row < model->rowCount(); ++row)
            out.push_back(model->index(row, model->sectionOf(column)).data().toString());
        return out;
    }
};

// The expected counts follow from the largest power of two that does not exceed the number of
// crews. For 12 it is 8, so 12 − 8 = 4 heats take 8 crews in the first stage and 12 − 8 = 4 go
// straight to the second. For 5 it is 4: one heat, two crews in it, three straight through.
TEST(BracketSizeLineTest, CountsTheStagesAndFirstStageHeats)
{
    // The cases also cover the wording: the heat count changes its noun form between 1 and 4, and
    // the bracket with heats is dropped when the first stage is empty. 1 and 33 lie just outside
    // the sizes that get a line.
    const std::vector<std::pair<int, QString>> cases{
        {12, u"Экипажей 12: сразу во второй этап 4, в первом этапе 8 (4 заезда), во втором этапе 8."_s},
        {5, u"Экипажей 5: сразу во второй этап 3, в первом этапе 2 (1 заезд), во втором этапе 4."_s},
        {3, u"Экипажей 3: сразу во второй этап 1, в первом этапе 2 (1 заезд), во втором этапе 2."_s},
        {4, u"Экипажей 4: сразу во второй этап 4, в первом этапе 0, во втором этапе 4."_s},
        {32, u"Экипажей 32: сразу во второй этап 32, в первом этапе 0, во втором этапе 32."_s},
        {1, QString()},
        {33, QString()},
    };
    for (const auto& [crews, line] : cases)
        EXPECT_EQ(ui::bracketSizeLine(crews), line) << crews;
}

// With no sprint results, one cause has to show consistently across the screen: building and both
// start protocol buttons are off, and the panels say why.
TEST_F(ParallelScreenTest, BeforeTheSprintTheBracketCannotBeBuilt)
{
    makeParallel();
    auto* build = find<QPushButton>(u"buildBracketButton"_s);
    EXPECT_FALSE(build->isEnabled());
    // The tooltip and the warning label carry the same sentence; the label ends with a full stop
    // and the tooltip does not, so the two texts are compared separately.
    EXPECT_EQ(build->toolTip(), u"Сначала проведите спринт — сетка строится по его результатам (V.15.2)"_s);
    auto* block = find<QLabel>(u"seedingBlockWarning"_s);
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(block->text(), u"Сначала проведите спринт — сетка строится по его результатам (V.15.2)."_s);
    // The warning takes the place of the empty-seeding text, so the secretary does not see two
    // explanations at once.
    EXPECT_FALSE(find<QLabel>(u"seedingEmptyLabel"_s)->isVisible());
    EXPECT_FALSE(find<QPushButton>(u"startProtocolButton"_s)->isEnabled());
    EXPECT_FALSE(find<QPushButton>(u"disciplineStartProtocolButton"_s)->isEnabled());
    auto* empty = find<QLabel>(u"heatsEmptyLabel"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), u"Сетка ещё не построена: сформируйте её по результатам спринта выше."_s);
    EXPECT_TRUE(parallel->heatsPanel()->cards().empty());
}

// Two crews drop out for different reasons, one out of competition and one disqualified from the
// event, which leaves two in the seeding. A third is then taken off by hand and put back, which
// must move it between the two models and change the stored participation.
TEST_F(ParallelScreenTest, SeedingListsTheCrewsLeftOutWithTheirReason)
{
    sprintInOrder(crews);
    setOutOfCompetition(db(), svir(), true);
    // The disqualification is recorded on a sprint run but holds for the whole event, so it must
    // keep Мста out of this discipline too. It is saved before the screen is made, so the first
    // load already has to take it into account.
    RunWrite dsq;
    dsq.crewId = msta();
    dsq.discipline = u"sprint"_s;
    dsq.status = u"dsq_event"_s;
    saveRun(db(), dsq);
    makeParallel();

    ui::SeedingModel* seeding = parallel->seedingPanel()->seedingModel();
    EXPECT_EQ(seedingColumn(seeding, ui::SeedingModel::Column::Team), (std::vector<QString>{u"Вятка"_s, u"Ладога"_s}));
    EXPECT_EQ(seedingColumn(seeding, ui::SeedingModel::Column::SprintPlace), (std::vector<QString>{u"1"_s, u"2"_s}));
    EXPECT_EQ(find<QLabel>(u"bracketSizeLabel"_s)->text(),
              u"Экипажей 2: сразу во второй этап 2, в первом этапе 0, во втором этапе 2."_s);
    ui::SeedingModel* out = parallel->seedingPanel()->leftOutModel();
    EXPECT_EQ(find<QLabel>(u"leftOutHeading"_s)->text(), u"Не участвуют (2)"_s);
    // The order is part of the check: the disqualified Мста stands above Свирь, who is out of
    // competition.
    EXPECT_EQ(seedingColumn(out, ui::SeedingModel::Column::Participation),
              (std::vector<QString>{u"в сетку не входят: снят на соревнования"_s, u"в сетку не входят: вне конкурса"_s}));

    // Unticking Ладога with the keyboard takes it off the discipline; ticking it back returns it.
    auto* table = find<QTableView>(u"seedingTable"_s);
    table->setFocus(Qt::TabFocusReason);
    // Space toggles the checkbox of the current cell, so the table needs both the focus and a
    // current index in the participation column. Row 1 is Ладога, second in the seeding list
    // checked above.
    table->setCurrentIndex(seeding->index(1, seeding->sectionOf(ui::SeedingModel::Column::Participation)));
    press(Qt::Key_Space);
    runQueued();
    // One crew is stored as not participating although three are listed as left out: the other two
    // are excluded by their status, not by an unticked box.
    EXPECT_EQ(nonParticipatingCrews(db(), men, kParallel).size(), 1u);
    EXPECT_EQ(seedingColumn(seeding, ui::SeedingModel::Column::Team), (std::vector<QString>{u"Вятка"_s}));
    EXPECT_EQ(find<QLabel>(u"leftOutHeading"_s)->text(), u"Не участвуют (3)"_s);
    EXPECT_FALSE(find<QPushButton>(u"buildBracketButton"_s)->isEnabled()); // one crew makes no bracket
    // Ладога now heads the left-out list, above the two crews excluded by status. The tick below
    // relies on this, as it addresses row 0.
    EXPECT_EQ(out->index(0, 0).data().toString(), u"2"_s);
    EXPECT_EQ(out->index(0, out->sectionOf(ui::SeedingModel::Column::Participation)).data(Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    // The way back goes through the model's setData instead of the keyboard; the true result shows
    // that the edit was accepted. The queued events must then run before both lists are read
    // again.
    EXPECT_TRUE(out->setData(out->index(0, out->sectionOf(ui::SeedingModel::Column::Participation)), Qt::Checked,
                             Qt::CheckStateRole));
    runQueued();
    EXPECT_TRUE(nonParticipatingCrews(db(), men, kParallel).empty());
    EXPECT_EQ(seedingColumn(seeding, ui::SeedingModel::Column::Team), (std::vector<QString>{u"Вятка"_s, u"Ладога"_s}));
}

// Follows one bracket from building to the winner without a common start being entered, so each
// time is counted from the heat's planned start. The caret is part of the check: several finishes
// are typed wherever Enter has left it.
TEST_F(ParallelScreenTest, FinishesTypedInMoveTheBracketOn)
{
    seededScreen();
    EXPECT_EQ(toasts.back(), (SetupToast{u"Сетка построена по результатам спринта"_s, ui::ToastKind::Info}));
    EXPECT_EQ(storedView().seeds, (std::vector<CrewId>{vyatka(), ladoga(), msta(), svir()}));
    EXPECT_EQ(find<QLabel>(u"bracketSizeLabel"_s)->text(),
              u"Экипажей 4: сразу во второй этап 4, в первом этапе 0, во втором этапе 4."_s);

    // The heats grouped by round, the finals waiting for their crews.
    EXPECT_EQ(find<QLabel>(u"roundHeading_r4"_s)->text(), roundLabel(u"r4"));
    EXPECT_EQ(cardText(1, u"heatCrew_0"_s), u"Свирь"_s);
    EXPECT_EQ(cardText(1, u"heatCrewNote_0"_s), u"посев 4"_s);
    // Priority goes to the better seed of the pair, here 2 against 4, although that crew stands in
    // the second row.
    EXPECT_EQ(cardText(1, u"heatCrewNote_1"_s), u"посев 2 · приоритет"_s);
    EXPECT_EQ(cardText(2, u"heatCrew_0"_s), u"Мста"_s);
    EXPECT_EQ(cardText(2, u"heatCrew_1"_s), u"Вятка"_s);
    // Heat 3, the final B, collects the losers and heat 4, the final A, the winners. Until a crew
    // is known, its place is described by the heat it will come from, and the table and start
    // field stay hidden.
    EXPECT_EQ(cardText(3, u"heatWaitingLabel"_s), u"Проигравший заезда 1 — Проигравший заезда 2"_s);
    EXPECT_EQ(cardText(4, u"heatWaitingLabel"_s), u"Победитель заезда 1 — Победитель заезда 2"_s);
    EXPECT_FALSE(inCard<QWidget>(3, u"heatTable"_s)->isVisible());
    EXPECT_FALSE(inCard<QWidget>(3, u"heatStartField"_s)->isVisible());
    EXPECT_EQ(inCard<QLineEdit>(1, u"heatPlannedField"_s)->text(), u"10:00"_s);
    EXPECT_EQ(inCard<QLineEdit>(2, u"heatPlannedField"_s)->text(), u"10:05"_s);
    EXPECT_TRUE(inCard<ui::ClockCsField>(1, u"heatFinish_0"_s)->isToFill());

    // Heat 1: Enter goes on to the other crew, then to the next heat.
    typeFinish(1, 0, u"10:01:35,00"_s);
    EXPECT_EQ(QApplication::focusWidget(), inCard<QWidget>(1, u"heatFinish_1"_s));
    EXPECT_EQ(cardText(1, u"heatStateLabel"_s), u"Внесён один экипаж"_s);
    // Typed without choosing a field: the keys reach Ладога because Enter has just moved the focus
    // there. If the focus order broke, the finish would land elsewhere and the checks below would
    // fail.
    typeKeys(u"10:01:30,00"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), inCard<QWidget>(2, u"heatFinish_0"_s));
    // The heat is planned for 10:00, so a finish at 10:01:35,00 gives 1:35,00 and one at
    // 10:01:30,00 gives 1:30,00. Ладога is faster by five seconds and goes through.
    EXPECT_EQ(cardText(1, u"heatTime_0"_s), u"1:35,00"_s);
    EXPECT_EQ(cardText(1, u"heatTime_1"_s), u"1:30,00"_s);
    EXPECT_EQ(cardText(1, u"heatResult_1"_s), u"1:30,00"_s);
    EXPECT_EQ(cardText(1, u"heatStateLabel"_s), u"Проходит: №2 Ладога"_s);
    EXPECT_EQ(cardText(1, u"heatCrew_1"_s), u"<b>Ладога</b>"_s); // the winner stands out
    EXPECT_EQ(cardText(1, u"heatCrew_0"_s), u"Свирь"_s);

    // The finals know one crew each now, on screen and in the file.
    EXPECT_EQ(storedCrews(4), (std::vector<std::optional<CrewId>>{ladoga(), std::nullopt}));
    EXPECT_EQ(storedCrews(3), (std::vector<std::optional<CrewId>>{svir(), std::nullopt}));
    EXPECT_EQ(cardText(4, u"heatWaitingLabel"_s), u"№2 Ладога — Победитель заезда 2"_s);

    // Heat 2 decided by the results: both finals open.
    typeKeys(u"10:06:50,00"_s);
    press(Qt::Key_Return);
    typeKeys(u"10:06:40,00"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(cardText(2, u"heatStateLabel"_s), u"Проходит: №1 Вятка"_s);
    EXPECT_EQ(storedCrews(4), (std::vector<std::optional<CrewId>>{ladoga(), vyatka()}));
    EXPECT_EQ(cardText(4, u"heatCrew_1"_s), u"Вятка"_s);
    EXPECT_TRUE(inCard<QWidget>(4, u"heatTable"_s)->isVisible());
    EXPECT_EQ(cardText(3, u"heatCrew_1"_s), u"Мста"_s);
    // The final B comes before the final A; after heat 2 the caret goes there.
    EXPECT_EQ(QApplication::focusWidget(), inCard<QWidget>(3, u"heatFinish_0"_s));

    // The final A: its winner is the winner of the event.
    typeFinish(4, 0, u"10:16:20,00"_s);
    typeFinish(4, 1, u"10:16:10,00"_s);
    EXPECT_EQ(cardText(4, u"heatStateLabel"_s), u"Победитель: №1 Вятка"_s);
    EXPECT_TRUE(errorToasts().empty());
    // A draft protocol is not journalled.
    EXPECT_TRUE(journalTexts().empty());
}

// Equal results leave a heat without a winner until the secretary names one. The decision has to
// reach both finals, and undoing it has to empty the same slots again.
TEST_F(ParallelScreenTest, TieIsDecidedOnScreenAndUndone)
{
    seededScreen();
    // Published so that the entries checked at the end are written to the journal.
    publish(ProtocolStatus::Preliminary);
    // Both crews of heat 2 get 10:06:40,00 − 10:05:00,00 = 1:40,00, so the times cannot separate
    // them.
    typeFinish(2, 0, u"10:06:40,00"_s);
    typeFinish(2, 1, u"10:06:40,00"_s);

    EXPECT_EQ(cardText(2, u"heatStateLabel"_s), u"Нужно решение: равный результат или нет результата у обоих"_s);
    ASSERT_TRUE(inCard<QWidget>(2, u"heatDecisionRow"_s)->isVisible());
    EXPECT_EQ(inCard<QLineEdit>(2, u"heatDecisionReason"_s)->text(), u"фотофиниш, V.10.5"_s);
    EXPECT_EQ(inCard<QPushButton>(2, u"heatDecide_0"_s)->text(), u"№3 Мста"_s);
    EXPECT_EQ(inCard<QPushButton>(2, u"heatDecide_1"_s)->text(), u"№1 Вятка"_s);
    // An undecided tie sends nobody on, so neither slot of the final A is filled.
    EXPECT_EQ(storedCrews(4), (std::vector<std::optional<CrewId>>{std::nullopt, std::nullopt}));

    click(inCard<QPushButton>(2, u"heatDecide_0"_s));
    EXPECT_EQ(cardText(2, u"heatStateLabel"_s), u"Проходит: №3 Мста (по решению секретаря)"_s);
    EXPECT_FALSE(inCard<QWidget>(2, u"heatDecisionRow"_s)->isVisible());
    EXPECT_EQ(cardText(2, u"heatDecidedReason"_s), u"Основание: фотофиниш, V.10.5"_s);
    // Position 1 in the loaded heats is heat 2. The named winner is kept on the heat itself, and
    // undoing the decision clears it there.
    EXPECT_EQ(loadHeats(db(), men).at(1).winnerCrewId, std::optional<CrewId>(msta()));
    // The decision moves both crews at once: Мста into the final A and Вятка into the final B,
    // each into the second slot because they come from heat 2.
    EXPECT_EQ(storedCrews(4), (std::vector<std::optional<CrewId>>{std::nullopt, msta()}));
    EXPECT_EQ(storedCrews(3), (std::vector<std::optional<CrewId>>{std::nullopt, vyatka()}));

    click(inCard<QPushButton>(2, u"heatUndoDecisionButton"_s));
    EXPECT_TRUE(inCard<QWidget>(2, u"heatDecisionRow"_s)->isVisible());
    EXPECT_FALSE(inCard<QWidget>(2, u"heatDecidedRow"_s)->isVisible());
    EXPECT_EQ(loadHeats(db(), men).at(1).winnerCrewId, std::nullopt);
    EXPECT_EQ(storedCrews(4), (std::vector<std::optional<CrewId>>{std::nullopt, std::nullopt}));

    // A typed basis goes into the decision and the journal.
    auto* reason = inCard<QLineEdit>(2, u"heatDecisionReason"_s);
    reason->setFocus(Qt::TabFocusReason);
    // The field is prefilled with the photo-finish basis; selecting it all makes the typed text
    // replace it instead of being added to it.
    reason->selectAll();
    typeKeys(u"photo"_s);
    click(inCard<QPushButton>(2, u"heatDecide_1"_s));
    EXPECT_EQ(cardText(2, u"heatDecidedReason"_s), u"Основание: photo"_s);

    const std::vector<QString> journal = journalTexts();
    // Stops the test here if the journal is too short, since stepping back five entries from the
    // end would then leave the vector.
    ASSERT_GE(journal.size(), 5u);
    // Compares the tail alone, so earlier entries do not matter. The undo has its own entry
    // between the two decisions instead of erasing the first one.
    EXPECT_EQ(std::vector<QString>(journal.end() - 5, journal.end()),
              (std::vector<QString>{u"Заезд 2, №3 Мста: финиш — → 10:06:40,00"_s,
                                    u"Заезд 2, №1 Вятка: финиш — → 10:06:40,00"_s,
                                    u"Заезд 2: по решению секретаря проходит №3 Мста (фотофиниш, V.10.5)"_s,
                                    u"Заезд 2: решение секретаря снято"_s,
                                    u"Заезд 2: по решению секретаря проходит №1 Вятка (photo)"_s}));
}

// The disqualification comes after the bracket is built, so Свирь keeps its place in heat 1 and is
// closed for entry there, while its opponent can still be entered.
TEST_F(ParallelScreenTest, CrewOffTheEventCannotBeEntered)
{
    seededScreen();
    RunWrite dsq;
    dsq.crewId = svir();
    dsq.discipline = u"sprint"_s;
    dsq.status = u"dsq_event"_s;
    saveRun(db(), dsq);
    runQueued();

    EXPECT_EQ(cardText(1, u"heatCrewNote_0"_s), u"посев 4 · снят на соревнования"_s);
    EXPECT_FALSE(inCard<QWidget>(1, u"heatPenalties_0"_s)->isEnabled());
    EXPECT_FALSE(inCard<QWidget>(1, u"heatOutcome_0"_s)->isEnabled());
    auto* finish = inCard<ui::ClockCsField>(1, u"heatFinish_0"_s);
    // The finish field is read-only, not disabled, and is no longer marked as waiting for a value.
    // The typing below shows that keys sent to it change neither its text nor the stored runs.
    EXPECT_TRUE(finish->isReadOnly());
    EXPECT_FALSE(finish->isToFill());
    // The other crew of the heat is entered as usual.
    EXPECT_TRUE(inCard<QWidget>(1, u"heatPenalties_1"_s)->isEnabled());
    EXPECT_FALSE(inCard<ui::ClockCsField>(1, u"heatFinish_1"_s)->isReadOnly());

    typeFinish(1, 0, u"10:01:00,00"_s);
    EXPECT_TRUE(loadRuns(db(), kParallel, men, 1).empty());
    EXPECT_EQ(finish->text(), QString());
    // The seeding card tells the bracket is behind the sprint.
    EXPECT_TRUE(find<QLabel>(u"seedingOutdatedWarning"_s)->isVisible());
}

// Changes a decided heat twice, first by a penalty and then by an outcome, and checks that the
// winner, the final A and the journal follow.
TEST_F(ParallelScreenTest, PenaltiesAndOutcomesOfAHeat)
{
    seededScreen();
    publish(ProtocolStatus::Preliminary);
    typeFinish(1, 0, u"10:01:35,00"_s); // Свирь 1:35,00
    typeFinish(1, 1, u"10:01:30,00"_s); // Ладога 1:30,00
    ASSERT_EQ(cardText(1, u"heatStateLabel"_s), u"Проходит: №2 Ладога"_s);

    // A missed buoy loses the heat whatever the time: Свирь goes through.
    click(inCard<QPushButton>(1, u"heatPenalties_1"_s));
    ui::PenaltyDialog* dialog = parallel->heatsPanel()->penaltyDialog();
    ASSERT_TRUE(dialog && dialog->isOpen());
    auto* buoy = dialog->findChild<QLineEdit*>(u"penaltyCount_buoy"_s);
    ASSERT_NE(buoy, nullptr);
    buoy->setFocus(Qt::TabFocusReason);
    buoy->selectAll();
    typeKeys(u"1"_s);
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog->isOpen());
    // One buoy costs 0:50,00, so Ладога's result becomes 1:30,00 + 0:50,00 = 2:20,00, against
    // 1:35,00 for Свирь.
    EXPECT_EQ(inCard<QPushButton>(1, u"heatPenalties_1"_s)->text(), u"1 шт.: 0:50,00"_s);
    EXPECT_EQ(cardText(1, u"heatResult_1"_s), u"2:20,00"_s);
    EXPECT_EQ(cardText(1, u"heatStateLabel"_s), u"Проходит: №4 Свирь"_s);
    // The first slot of the final A, filled by Ладога before the penalty, is handed over to Свирь.
    EXPECT_EQ(storedCrews(4), (std::vector<std::optional<CrewId>>{svir(), std::nullopt}));

    // A disqualification from the event: carrying it on is asked, here refused.
    auto* outcome = inCard<QComboBox>(1, u"heatOutcome_0"_s);
    // Queued first because the question is raised while the outcome change is being handled.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    outcome->setFocus(Qt::TabFocusReason);
    const int dsq = outcome->findData(u"dsq_event"_s);
    ASSERT_GE(dsq, 0);
    outcome->setCurrentIndex(dsq);
    // Setting the index from code does not make a combo box emit activated, which Qt keeps for a
    // choice by the user, so the signal is sent by hand.
    emit outcome->activated(dsq);
    runQueued();
    ASSERT_FALSE(dialogs.messageQuestions().empty());
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"«Дисквалификация на соревнования (ДИСКВ/С)» действует на всё соревнование.\nПоставить этот исход "
              u"экипажу «№4 Свирь» и в дисциплинах: Слалом, Длинная гонка?\nЭкипаж также будет убран из стартовых "
              u"протоколов этих дисциплин: дальше он не стартует."_s);
    // Refusing limits how far the outcome reaches, not the outcome itself: this run is
    // disqualified, but no slalom run is created for the crew.
    EXPECT_EQ(cardText(1, u"heatResult_0"_s), u"ДИСКВ/С"_s);
    EXPECT_EQ(loadRuns(db(), u"slalom"_s, men).size(), 0u);

    const std::vector<QString> journal = journalTexts();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(std::vector<QString>(journal.end() - 2, journal.end()),
              (std::vector<QString>{u"Заезд 1, №2 Ладога: штрафы: нет → Необъезд буя ×1"_s,
                                    u"Заезд 1, №4 Свирь: исход «Финишировал» → «Дисквалификация на соревнования "
                                    u"(ДИСКВ/С)»"_s}));
}

TEST_F(ParallelScreenTest, StartProtocolsAndThePrintOption)
{
    seededScreen();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One press of a protocol button: an empty answer stands for a cancelled save dialog,
    // otherwise it is the path to write to. The suggested name is checked in both cases.
    struct Case {
        QString button;
        std::optional<QString> answer;
        QString suggested;
    };
    // The first button names the category in the file name, the second says all categories because
    // it covers the whole discipline.
    const Case cases[] = {
        {u"startProtocolButton"_s, std::nullopt, u"Кубок Мсты — Параллельный спринт R4 мужчины — стартовый протокол.pdf"_s},
        {u"startProtocolButton"_s, dir.filePath(u"категория.pdf"_s),
         u"Кубок Мсты — Параллельный спринт R4 мужчины — стартовый протокол.pdf"_s},
        {u"disciplineStartProtocolButton"_s, dir.filePath(u"все.pdf"_s),
         u"Кубок Мсты — Параллельный спринт все зачёты — стартовый протокол.pdf"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // Building the bracket and the previous case both leave toasts behind; without clearing
        // them the exact comparison below would fail.
        toasts.clear();
        dialogs.queueSaveAnswer(c.answer);
        click(find<QPushButton>(c.button));
        // The end of the path alone is compared, so the folder offered in front of the name can
        // vary.
        EXPECT_TRUE(dialogs.saveQuestions().back().defaultPath.endsWith(c.suggested))
            << dialogs.saveQuestions().back().defaultPath.toStdString();
        // A cancelled dialog must pass silently, with no success toast and no error.
        if (!c.answer) {
            EXPECT_TRUE(toasts.empty());
            continue;
        }
        EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Стартовый протокол сохранён"_s, ui::ToastKind::Info}}));
        QFile pdf(*c.answer);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // A PDF file begins with these five bytes, so this tells a real document from an empty or
        // wrongly written file.
        EXPECT_TRUE(pdf.read(5) == QByteArrayLiteral("%PDF-"));
    }

    // The print option is the one setting every parallel-sprint print shares.
    setPrintParallelTables(false);
    auto* tables = find<QCheckBox>(u"printTablesCheck"_s);
    EXPECT_FALSE(tables->isChecked());
    tables->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(printParallelTables());
    setPrintParallelTables(false);
    EXPECT_FALSE(tables->isChecked());
}

// The question depends on entered results, not on the bracket being there: an untouched bracket is
// rebuilt at once, one with a finish in it is not.
TEST_F(ParallelScreenTest, RebuildingOverEnteredHeatsAsksFirst)
{
    seededScreen();
    // Nothing entered yet: no question.
    click(find<QPushButton>(u"buildBracketButton"_s));
    EXPECT_TRUE(dialogs.messageQuestions().empty());

    typeFinish(1, 1, u"10:01:30,00"_s);
    // The time is in hundredths of a second, so 6050 is 1:00,50. The run is changed behind the
    // screen, which has to notice it and show the outdated warning.
    recordTime(msta(), u"sprint"_s, 6050); // Мста now second in the sprint
    runQueued();
    EXPECT_EQ(find<QLabel>(u"seedingOutdatedWarning"_s)->text(),
              u"Результаты спринта или состав участников изменились после построения сетки. Нажмите «Сформировать "
              u"сетку», чтобы обновить посев."_s);

    dialogs.queueMessageAnswer(u"Отмена"_s);
    click(find<QPushButton>(u"buildBracketButton"_s));
    // A single question so far confirms that the earlier rebuild asked nothing. After the refusal
    // the stored seeds are still the old ones.
    ASSERT_EQ(dialogs.messageQuestions().size(), 1u);
    EXPECT_EQ(dialogs.messageQuestions()[0].message,
              u"Сетка будет построена заново, внесённые результаты заездов проверятся на совпадение участников. "
              u"Продолжить?"_s);
    EXPECT_EQ(storedView().seeds, (std::vector<CrewId>{vyatka(), ladoga(), msta(), svir()}));

    dialogs.queueMessageAnswer(u"Построить"_s);
    click(find<QPushButton>(u"buildBracketButton"_s));
    EXPECT_EQ(storedView().seeds, (std::vector<CrewId>{vyatka(), msta(), ladoga(), svir()}));
    EXPECT_FALSE(find<QLabel>(u"seedingOutdatedWarning"_s)->isVisible());
    // The second seed meets the fourth in heat 1, so Мста takes the place Ладога had there.
    EXPECT_EQ(cardText(1, u"heatCrew_1"_s), u"Мста"_s);
    EXPECT_EQ(seedingColumn(parallel->seedingPanel()->seedingModel(), ui::SeedingModel::Column::Team),
              (std::vector<QString>{u"Вятка"_s, u"Мста"_s, u"Ладога"_s, u"Свирь"_s}));
}

// A rebuild keeps the runs already entered even where the pairs change. Such heats are listed and
// cleared by a separate step, which asks before it deletes.
TEST_F(ParallelScreenTest, HeatsMadeStaleByACorrectionAreReset)
{
    seededScreen();
    typeFinish(1, 0, u"10:01:35,00"_s);
    typeFinish(1, 1, u"10:01:30,00"_s); // Ладога into the final A
    typeFinish(2, 0, u"10:06:50,00"_s);
    typeFinish(2, 1, u"10:06:40,00"_s); // Вятка into the final A
    // Puts a run of Ладога into the final A, so that the correction also reaches a heat of the
    // next round. Heat 3 gets no finish and is therefore absent from the list below.
    typeFinish(4, 0, u"10:16:00,00"_s);
    recordTime(msta(), u"sprint"_s, 6050);
    dialogs.queueMessageAnswer(u"Построить"_s);
    click(find<QPushButton>(u"buildBracketButton"_s));

    // Heat 1 is now Свирь — Мста, heat 2 Ладога — Вятка and the final A has no crew yet: the runs of
    // Ладога in heats 1 and 4 and of Мста in heat 2 are stale.
    auto* block = find<QWidget>(u"staleHeatsBlock"_s);
    ASSERT_TRUE(block->isVisible());
    EXPECT_EQ(find<QLabel>(u"staleHeatsLabel"_s)->text(),
              u"Исправление изменило участников заездов 1, 2, 4 — там внесены результаты других экипажей."_s);

    dialogs.queueMessageAnswer(u"Отмена"_s);
    click(find<QPushButton>(u"resetStaleHeatsButton"_s));
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"Будут сброшены результаты, старт по часам и решения секретаря в заездах: 1, 2, 4 (и в тех, чьи участники "
              u"от этого изменятся). Продолжить?"_s);
    // Refusing deletes nothing: heat 1 still holds the runs of both Свирь and Ладога.
    EXPECT_EQ(loadRuns(db(), kParallel, men, 1).size(), 2u);

    dialogs.queueMessageAnswer(u"Сбросить"_s);
    click(find<QPushButton>(u"resetStaleHeatsButton"_s));
    EXPECT_EQ(toasts.back(), (SetupToast{u"Сброшены заезды: 1, 2, 4"_s, ui::ToastKind::Info}));
    // The whole heat is cleared, including the run of Свирь, who still races in it, because its
    // opponent has changed.
    EXPECT_TRUE(loadRuns(db(), kParallel, men, 1).empty());
    EXPECT_TRUE(loadRuns(db(), kParallel, men, 2).empty());
    EXPECT_TRUE(loadRuns(db(), kParallel, men, 4).empty());
    EXPECT_FALSE(block->isVisible());
    EXPECT_EQ(inCard<QLineEdit>(1, u"heatFinish_0"_s)->text(), QString());
}

// An official protocol freezes results, starts and the bracket, while the schedule can still be
// moved.
TEST_F(ParallelScreenTest, OfficialProtocolLocksTheHeatsButNotThePlannedTimes)
{
    seededScreen();
    typeFinish(1, 0, u"10:01:35,00"_s);
    publish(ProtocolStatus::Official);

    EXPECT_TRUE(find<QLabel>(u"disciplineLockLabel"_s)->isVisible());
    EXPECT_TRUE(parallel->isLocked());
    EXPECT_FALSE(find<QPushButton>(u"buildBracketButton"_s)->isEnabled());
    // Heat 1 has a finish and heat 2 has none; the lock must not depend on whether anything was
    // entered.
    for (const int heat : {1, 2}) {
        SCOPED_TRACE(heat);
        EXPECT_FALSE(inCard<QWidget>(heat, u"heatFinish_0"_s)->isEnabled());
        EXPECT_FALSE(inCard<QWidget>(heat, u"heatOutcome_1"_s)->isEnabled());
        EXPECT_FALSE(inCard<QWidget>(heat, u"heatStartField"_s)->isEnabled());
        EXPECT_TRUE(inCard<QWidget>(heat, u"heatPlannedField"_s)->isEnabled());
    }
    auto* planned = inCard<QLineEdit>(2, u"heatPlannedField"_s);
    planned->setFocus(Qt::TabFocusReason);
    planned->selectAll();
    // Four digits without a colon are accepted and stored as 11:30:00. Leaving the field with Tab
    // is what submits the value here.
    typeKeys(u"1130"_s);
    press(Qt::Key_Tab);
    EXPECT_EQ(loadHeats(db(), men).at(1).plannedTime, u"11:30:00"_s);
    EXPECT_EQ(loadRuns(db(), kParallel, men, 1).size(), 1u);
}

// A start taken from the clock replaces the planned one in the times of that heat. Until it is
// entered, the planned start is shown as the placeholder.
TEST_F(ParallelScreenTest, CommonStartIsStoredAndCountsTheTimes)
{
    seededScreen();
    publish(ProtocolStatus::Preliminary);
    auto* start = inCard<ui::ClockCsField>(1, u"heatStartField"_s);
    EXPECT_EQ(start->placeholderText(), u"10:00:00,00"_s);
    start->setFocus(Qt::TabFocusReason);
    typeKeys(u"10:00:05,00"_s);
    press(Qt::Key_Return);
    typeFinish(1, 0, u"10:01:35,00"_s);
    // Clock times are stored in hundredths of a second from midnight: 10:00:05,00 is 36005
    // seconds, hence 3600500.
    EXPECT_EQ(loadHeats(db(), men).at(0).startCs, std::optional<Cs>(3600500));
    // 10:01:35,00 − 10:00:05,00 = 1:30,00; counted from the planned 10:00 it would have been
    // 1:35,00.
    EXPECT_EQ(cardText(1, u"heatTime_0"_s), u"1:30,00"_s);
    const std::vector<QString> journal = journalTexts();
    ASSERT_GE(journal.size(), 2u);
    // The start is the last entry but one, since the finish typed after it adds its own.
    EXPECT_EQ(journal[journal.size() - 2], u"Заезд 1: старт — → 10:00:05,00"_s);
}

// The enlarged drawing is opened in two ways and closed in two, by Escape and by its button. Each
// time the window must be gone, not merely hidden, so zoomWindow returns null.
TEST_F(ParallelScreenTest, DrawingsOpenLargerAndClose)
{
    seededScreen();
    ui::BracketFigures* figures = parallel->heatsPanel()->figures();
    EXPECT_FALSE(figures->stage1()->isVisible()); // 4 crews race no first stage
    ASSERT_TRUE(figures->stage2()->isVisible());
    EXPECT_TRUE(figures->stage2()->isValidDrawing());
    EXPECT_EQ(figures->stage2()->toolTip(), u"Увеличить"_s);

    QTest::mouseClick(figures->stage2(), Qt::LeftButton);
    runQueued();
    ui::ModalDialog* zoom = figures->zoomWindow();
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->title(), u"Второй этап"_s);
    auto* large = zoom->body()->findChild<ui::SvgPicture*>(u"bracketZoomDrawing"_s);
    ASSERT_NE(large, nullptr);
    EXPECT_GT(large->width(), figures->stage2()->width());
    QTest::keyClick(zoom, Qt::Key_Escape);
    runQueued();
    EXPECT_EQ(figures->zoomWindow(), nullptr);

    figures->zoom(2);
    // The window is fetched again because the earlier pointer belongs to the one already closed.
    click(figures->zoomWindow()->footer()->findChild<QPushButton*>(u"bracketZoomCloseButton"_s));
    EXPECT_EQ(figures->zoomWindow(), nullptr);

    // Folding the section hides the drawings.
    click(find<QAbstractButton>(u"bracketToggle"_s));
    EXPECT_FALSE(figures->isVisible());
}

// Tabs follow the disciplines of a category: the second one has sprint and slalom but no parallel
// sprint, so one tab is left. The category is set up before the screen is made, so the first load
// has to filter it.
TEST_F(ParallelScreenTest, EachCategoryHasItsOwnTab)
{
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    crew(women, u"Онега"_s, 11, u"w1"_s);
    setCategoryDisciplines(db(), women, {u"sprint"_s, u"slalom"_s});
    sprintInOrder(crews);
    makeParallel();
    // The category without the parallel sprint has no tab.
    EXPECT_EQ(find<QTabBar>(u"disciplineCategoryTabs"_s)->count(), 1);
    click(find<QPushButton>(u"backButton"_s));
    // One click on the back button must notify the owner of the screen exactly once.
    EXPECT_EQ(backCount, 1);
}

} // namespace
} // namespace plyx::test
