// The start order card as the secretary uses it on race day: generating by
// draw and by rating with their confirmations, hand edits of positions and
// times, crews taken out of a discipline, the clash warnings and the saved
// start protocols.

#include "DisciplineTestSupport.h"

#include "core/lineups.h"
#include "core/publication.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/discipline/DisciplineFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::StartOrderModel::Column;

// Adds the shared steps of the tests below to the discipline fixture: pressing a button, choosing
// how the order is made and reading the warnings. The steps that change something drain the queued
// work before returning, so the next line of a test already sees the refreshed panel and the
// stored data.
class StartOrderPanelTest : public DisciplineFixture {
protected:
    // A question raised by the click is answered from the queue, so a test must queue its answer
    // before calling this. The assertions return from this helper only; the test goes on after a
    // failure here.
    void clickButton(const QString& name)
    {
        auto* button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        // Qt ignores click() on a disabled button, so without this check a locked button would
        // look like a step that simply changed nothing.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        runQueued();
    }

    // Finds the mode by its item data and not by its text, because the text can carry a reason in
    // brackets, as in «По рейтингу (рейтинга ещё нет)».
    void chooseMode(const QString& mode)
    {
        auto* select = find<QComboBox>(u"startModeSelect"_s);
        const int index = select->findData(mode);
        ASSERT_GE(index, 0) << mode.toStdString();
        select->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit select->activated(index);
        runQueued();
    }

    // Keeps the messages in the order of the list; the tests compare the whole list, so an extra
    // or reordered warning fails them.
    QStringList warnings() const
    {
        QStringList out;
        for (const Issue& issue : find<ui::IssueList>(u"startOrderWarnings"_s)->issues())
            out << issue.message;
        return out;
    }
};

// A draw has no order that can be known beforehand, so the test pins down positions, times and the
// set of crews, but not which crew starts when.
TEST_F(StartOrderPanelTest, ADrawAskedForAndConfirmedListsEveryCrewEveryTwoMinutes)
{
    makePanel(u"sprint"_s, men);
    // Before any order the crews stand in crew order, every start still to fill.
    ASSERT_EQ(modelOf(table())->rowCount(), 4);
    for (const CrewId crewId : crews)
        EXPECT_TRUE(cell(table(), crewId, Column::Start).data(ui::StartOrderModel::ToFillRole).toBool());

    // First the refusal: the question is asked, answered with the cancel button, and nothing may
    // reach the database.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    clickButton(u"generateStartOrderButton"_s);
    EXPECT_TRUE(stored(u"sprint"_s, men).empty());

    dialogs.queueMessageAnswer(u"Сформировать"_s);
    clickButton(u"generateStartOrderButton"_s);
    // One question from the cancelled click and one from the confirmed click; back() is the
    // second.
    ASSERT_EQ(dialogs.messageQuestions().size(), 2u);
    const auto& asked = dialogs.messageQuestions().back();
    EXPECT_EQ(asked.title, u"Сформировать порядок старта?"_s);
    EXPECT_EQ(asked.message,
              u"Порядок и время стартов будут сформированы заново по выбранным настройкам. Продолжить?"_s);
    EXPECT_EQ(asked.kind, MessageKind::Warning);
    EXPECT_EQ(asked.buttons.labels, (QStringList{u"Сформировать"_s, u"Отмена"_s}));

    const auto list = stored(u"sprint"_s, men);
    ASSERT_EQ(list.size(), 4u);
    // With no settings stored by the test, the start at index i falls at 14:00 plus 2 × i minutes,
    // so the fourth crew (i = 3) gets 14:06:00.
    const QString times[] = {u"14:00:00"_s, u"14:02:00"_s, u"14:04:00"_s, u"14:06:00"_s};
    std::set<CrewId> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Stored positions count from 1, the list index from 0.
        EXPECT_EQ(std::get<1>(list[i]), static_cast<int>(i) + 1);
        EXPECT_EQ(std::get<2>(list[i]), times[i]);
        seen.insert(std::get<0>(list[i]));
        // The table shows the stored list in its order.
        const QModelIndex start = modelOf(table())->index(static_cast<int>(i), 4);
        EXPECT_EQ(start.data().toString(), times[i]);
        EXPECT_EQ(modelOf(table())->rows()[i].crewId, std::get<0>(list[i]));
    }
    // Four entries that yield this set of four crews mean that nobody was drawn twice and nobody
    // was left out.
    EXPECT_EQ(seen, (std::set<CrewId>(crews.begin(), crews.end())));
    EXPECT_FALSE(find<QLabel>(u"startOrderEmptyLabel"_s)->isVisible());
    EXPECT_TRUE(find<QPushButton>(u"startProtocolButton"_s)->isEnabled());
    EXPECT_TRUE(errorToasts().empty());
}

// The category is created here and given no crews; the fixture's crews belong to the men's
// category, so the panel has nothing to list.
TEST_F(StartOrderPanelTest, ACategoryWithoutCrewsSaysSoAndHasNoProtocolToSave)
{
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    makePanel(u"sprint"_s, women);
    EXPECT_TRUE(find<QLabel>(u"startOrderEmptyLabel"_s)->isVisible());
    EXPECT_EQ(find<QLabel>(u"startOrderEmptyLabel"_s)->text(), u"В зачёте нет экипажей."_s);
    EXPECT_FALSE(table()->isVisible());
    EXPECT_FALSE(find<QPushButton>(u"startProtocolButton"_s)->isEnabled());
    // The button for the whole discipline is off as well: the men do have crews, but this test
    // stores no start list for them either.
    EXPECT_FALSE(find<QPushButton>(u"disciplineStartProtocolButton"_s)->isEnabled());
}

// The rating comes from the sprint times, counted in hundredths: crew i gets 10000 + 1000 × i, so
// crews[3] has 13000, or 130 s, and is the weakest. The reverse direction must then give crews 3,
// 2, 1, 0 and the direct one 0, 1, 2, 3.
TEST_F(StartOrderPanelTest, ARatingOrderAfterTheSprintWithRecordedTimesAsksTheStrongerQuestion)
{
    // Sprint times 100, 110, 120, 130 s: Вятка 1st … Свирь 4th.
    for (std::size_t i = 0; i < crews.size(); ++i)
        recordTime(crews[i], u"sprint"_s, 10000 + 1000 * static_cast<Cs>(i));
    // A slalom time already recorded for Мста.
    recordTime(crews[2], u"slalom"_s, 9000);
    // The slalom time recorded above is what calls for the stronger question. The draw test has
    // nothing recorded in its category and gets the ordinary warning.
    makePanel(u"slalom"_s, men);

    chooseMode(u"rating"_s);
    // Choosing the mode stores the settings at once, before any generation. The assertion guards
    // the next line, which dereferences the optional.
    ASSERT_TRUE(loadStartOrderSettings(db(), u"slalom"_s, men));
    EXPECT_EQ(loadStartOrderSettings(db(), u"slalom"_s, men)->direction, u"reverse"_s);
    EXPECT_TRUE(find<QComboBox>(u"startDirectionSelect"_s)->isVisible());
    EXPECT_EQ(find<QComboBox>(u"startDirectionSelect"_s)->currentText(), u"Обратный (слабые первыми)"_s);

    const QString danger = u"В этом зачёте уже сохранены отметки времени или результаты. Новый порядок изменит "
                           u"стартовые номера и время старта, но не обновит результаты. Например, финиш может "
                           u"оказаться раньше нового старта. Продолжать?"_s;
    dialogs.queueMessageAnswer(u"Отмена"_s);
    clickButton(u"generateStartOrderButton"_s);
    // Cancelling the stronger question must leave the slalom without a start list, just as with
    // the ordinary one.
    EXPECT_TRUE(stored(u"slalom"_s, men).empty());

    dialogs.queueMessageAnswer(u"Всё равно сформировать"_s);
    clickButton(u"generateStartOrderButton"_s);
    const auto& asked = dialogs.messageQuestions().back();
    EXPECT_EQ(asked.message, danger);
    EXPECT_EQ(asked.kind, MessageKind::Error);
    EXPECT_EQ(asked.buttons.labels, (QStringList{u"Всё равно сформировать"_s, u"Отмена"_s}));
    // Weakest first.
    EXPECT_EQ(storedOrder(u"slalom"_s, men), (std::vector<CrewId>{crews[3], crews[2], crews[1], crews[0]}));

    // Direct: strongest first, regenerated.
    auto* direction = find<QComboBox>(u"startDirectionSelect"_s);
    // Row 1 of the list is the direct direction; the reverse one was current until now.
    direction->setCurrentIndex(1);
    emit direction->activated(1);
    runQueued();
    // The slalom time is still recorded, so the second generation asks the stronger question again
    // and needs an answer of its own.
    dialogs.queueMessageAnswer(u"Всё равно сформировать"_s);
    clickButton(u"generateStartOrderButton"_s);
    EXPECT_EQ(storedOrder(u"slalom"_s, men), (std::vector<CrewId>{crews[0], crews[1], crews[2], crews[3]}));
    EXPECT_EQ(find<QLabel>(u"startOrderTitleLabel"_s)->text(), u"Порядок старта"_s);
    // The slalom has two attempts, so the start column names the first one and the next column
    // holds the second.
    EXPECT_EQ(modelOf(table())->headerData(4, Qt::Horizontal).toString(), u"Старт 1-й попытки"_s);
    EXPECT_EQ(modelOf(table())->headerData(5, Qt::Horizontal).toString(), u"Старт 2-й попытки"_s);
}

// Builds the panel once per case and compares the list of modes: an unavailable mode stays listed
// but disabled, with its reason in the text. The long race offers no draw in either of its cases.
TEST_F(StartOrderPanelTest, ModesOfferedWithTheReasonsTheyCannotBeChosenYet)
{
    // The entries of enabled match those of texts by index, one pair for each row of the mode
    // list.
    struct Case {
        QString discipline;
        bool sprintRun;
        QStringList texts;
        std::vector<bool> enabled;
    };
    // The order of the cases matters: they share one database, and the last one writes a sprint
    // result and a start list. Placed earlier, it would give the other cases a rating and an order
    // to copy.
    const Case cases[] = {
        {u"sprint"_s, false,
         {u"Жеребьёвка"_s, u"По рейтингу (рейтинга ещё нет)"_s,
          u"Как в предыдущей дисциплине (порядка других дисциплин ещё нет)"_s, u"Вручную"_s},
         {true, false, false, true}},
        {u"long"_s, false,
         {u"По рейтингу (рейтинга ещё нет)"_s, u"Как в предыдущей дисциплине (порядка других дисциплин ещё нет)"_s,
          u"Вручную"_s},
         {false, false, true}},
        {u"long"_s, true, {u"По рейтингу"_s, u"Как в предыдущей дисциплине"_s, u"Вручную"_s}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discipline.toStdString() + (c.sprintRun ? " after the sprint" : ""));
        if (c.sprintRun) {
            // The recorded time gives a rating and the saved list gives an order to repeat, so one
            // crew is enough to open both modes.
            recordTime(crews[0], u"sprint"_s, 10000);
            saveStartList(db(), u"sprint"_s, men, {{crews[0], 1, u"10:00:00"_s, std::nullopt}});
        }
        makePanel(c.discipline, men);
        auto* select = find<QComboBox>(u"startModeSelect"_s);
        auto* items = qobject_cast<QStandardItemModel*>(select->model());
        // The item texts and enabled flags are read from a standard item model; with a model of
        // another type the cast gives null and the test stops here.
        ASSERT_NE(items, nullptr);
        QStringList texts;
        std::vector<bool> enabled;
        for (int i = 0; i < items->rowCount(); ++i) {
            texts << items->item(i)->text();
            enabled.push_back(items->item(i)->isEnabled());
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(enabled, c.enabled);
        // The long race has no interval and offers the mass start.
        const bool longRace = c.discipline == u"long"_s;
        // findChild returns null for a widget that does not exist, which lets the same line check
        // both presence and absence.
        EXPECT_EQ(panel->findChild<QWidget*>(u"intervalField"_s) != nullptr, !longRace);
        EXPECT_EQ(panel->findChild<QCheckBox*>(u"massStartCheck"_s) != nullptr, longRace);
        // The next case needs a panel built from its own data. Clearing the pointer keeps the
        // fixture from holding a destroyed panel.
        delete panel;
        panel = nullptr;
    }
}

TEST_F(StartOrderPanelTest, CopyingNeedsASourceAndThenRepeatsItsOrder)
{
    // crews[2] is left out on purpose, to show where a crew missing from the source list ends up.
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[3], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:02:00"_s, std::nullopt},
                   {crews[0], 3, u"10:04:00"_s, std::nullopt}});
    // A slalom order of one crew stands beforehand, so a refused generation can be told from one
    // that replaced it.
    saveStartList(db(), u"slalom"_s, men, {{crews[0], 1, u"12:00:00"_s, std::nullopt}});
    makePanel(u"slalom"_s, men);
    chooseMode(u"copy"_s);
    auto* source = find<QComboBox>(u"copySourceSelect"_s);
    EXPECT_TRUE(source->isVisible());
    // The placeholder and the sprint: the slalom has a stored list too, but is not offered as a
    // source for itself.
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->itemText(0), u"— выберите —"_s);
    EXPECT_EQ(source->itemText(1), u"Спринт"_s);

    dialogs.queueMessageAnswer(u"Сформировать"_s);
    clickButton(u"generateStartOrderButton"_s);
    EXPECT_EQ(errorToasts(), (std::vector<SetupToast>{{u"Выберите дисциплину, порядок которой нужно повторить"_s,
                                                        ui::ToastKind::Error}}));
    // With the placeholder still chosen, generation ends in the error toast and the old list of
    // one crew stays as it was.
    EXPECT_EQ(storedOrder(u"slalom"_s, men), (std::vector<CrewId>{crews[0]}));

    source->setCurrentIndex(1);
    emit source->activated(1);
    runQueued();
    EXPECT_EQ(loadStartOrderSettings(db(), u"slalom"_s, men)->sourceDiscipline, u"sprint"_s);
    dialogs.queueMessageAnswer(u"Сформировать"_s);
    clickButton(u"generateStartOrderButton"_s);
    // The sprint's order, then Мста, missing from it, in crew order.
    EXPECT_EQ(storedOrder(u"slalom"_s, men), (std::vector<CrewId>{crews[3], crews[1], crews[0], crews[2]}));
}

// The warning follows the chosen mode alone: it appears with the rating and goes with the draw,
// though no order is generated in between.
TEST_F(StartOrderPanelTest, AFederalSprintByRatingCarriesTheRuleWarningUntilDrawIsBack)
{
    CompetitionChanges level;
    level.status = u"ЧР"_s;
    updateCompetition(db(), level, ctx->now());
    recordTime(crews[0], u"long"_s, 10000); // a rating exists
    makePanel(u"sprint"_s, men);
    auto* warning = find<QLabel>(u"startOrderRuleWarning"_s);
    EXPECT_FALSE(warning->isVisible());

    chooseMode(u"rating"_s);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), u"По правилам порядок старта определяется текущим рейтингом (правила, раздел V, "
                               u"п. 7.5). Выбранный способ — решение судейской коллегии."_s);
    chooseMode(u"draw"_s);
    EXPECT_FALSE(warning->isVisible());
}

// Manual numbers need not be consecutive, only free: the second of two listed crews may take 7,
// but not the 1 that the first one holds.
TEST_F(StartOrderPanelTest, ManualPositionsTakeFreeNumbersAndRefuseTakenOnes)
{
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:02:00"_s, std::nullopt}});
    makePanel(u"sprint"_s, men);
    // Outside the manual mode the position is not typed into.
    EXPECT_FALSE(cell(table(), crews[1], Column::Position).flags() & Qt::ItemIsEditable);
    // typeIntoCell gives back the text the editor showed, or nullopt when no editor opened, as
    // here.
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[1], Column::Position), u"5"_s), std::nullopt);

    chooseMode(u"manual"_s);
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[1], Column::Position), u"7"_s), u"7"_s);
    // Switching to the manual mode kept the stored list, and the edit changed only the position;
    // the start time stays 10:02:00.
    EXPECT_EQ(stored(u"sprint"_s, men),
              (std::vector<std::tuple<CrewId, int, QString>>{{crews[0], 1, u"10:00:00"_s},
                                                             {crews[1], 7, u"10:02:00"_s}}));
    EXPECT_EQ(cellText(table(), crews[1], Column::Position), u"7"_s);

    // The returned text is what stood in the editor, not what was accepted. The refusal shows in
    // the toast and in the stored 7 below.
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[1], Column::Position), u"1"_s), u"1"_s);
    EXPECT_EQ(errorToasts(), (std::vector<SetupToast>{{u"Порядковый номер 1 уже занят"_s, ui::ToastKind::Error}}));
    EXPECT_EQ(std::get<1>(stored(u"sprint"_s, men)[1]), 7);
    EXPECT_EQ(cellText(table(), crews[1], Column::Position), u"7"_s);
}

TEST_F(StartOrderPanelTest, StartTimesTypedThroughTheMaskAndEqualTimesMarkedOnBothCrews)
{
    // Three states side by side: two crews with a time, crews[2] with a position but an empty
    // time, and crews[3] not in the list at all.
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"14:00:00"_s, std::nullopt},
                   {crews[1], 2, u"14:02:00"_s, std::nullopt},
                   {crews[2], 3, QString(), std::nullopt}});
    makePanel(u"sprint"_s, men);
    EXPECT_TRUE(cell(table(), crews[2], Column::Start).data(ui::StartOrderModel::ToFillRole).toBool());
    EXPECT_FALSE(cell(table(), crews[1], Column::Start).data(ui::StartOrderModel::ToFillRole).toBool());

    // Typed as digits, shown with the colon, stored with seconds.
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[2], Column::Start), u"0930"_s), u"09:30"_s);
    EXPECT_EQ(std::get<2>(stored(u"sprint"_s, men)[2]), u"09:30:00"_s);
    EXPECT_FALSE(cell(table(), crews[2], Column::Start).data(ui::StartOrderModel::ToFillRole).toBool());

    // An unreadable time is refused and the cell shows the stored one again.
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[1], Column::Start), u"93"_s), u"93"_s);
    // Two digits do not make a time: the editor held 93, but the database keeps 14:02:00.
    EXPECT_EQ(std::get<2>(stored(u"sprint"_s, men)[1]), u"14:02:00"_s);
    EXPECT_EQ(cellText(table(), crews[1], Column::Start), u"14:02:00"_s);
    // The times are now 14:00, 14:02 and 09:30, all different, and crews[3], which has none,
    // raises no warning.
    EXPECT_TRUE(warnings().isEmpty());

    // Ладога at Вятка's time: both marked, one warning naming both. Enter
    // went on to the next row's start.
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[1], Column::Start), u"140000"_s), u"14:00:00"_s);
    EXPECT_EQ(table()->currentIndex(), cell(table(), crews[2], Column::Start));
    // crews[2] at 09:30 is the control: a clash marks only the crews that share the time.
    const std::pair<CrewId, bool> marks[] = {{crews[0], true}, {crews[1], true}, {crews[2], false}};
    for (const auto& [crewId, marked] : marks)
        EXPECT_EQ(cell(table(), crewId, Column::Start).data(ui::StartOrderModel::ClashRole).toBool(), marked) << crewId;
    EXPECT_EQ(warnings(), (QStringList{u"Время старта 14:00:00 совпадает у экипажей «Вятка №1», «Ладога №2» "
                                       u"(1-я попытка)"_s}));
}

// Participation is toggled from the keyboard in both directions. Unticking also drops the crew
// from the stored start list, so ticking it again cannot bring back its old second place.
TEST_F(StartOrderPanelTest, ACrewTakenOutOfTheDisciplineMovesToItsOwnTableAndBack)
{
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:02:00"_s, std::nullopt},
                   {crews[2], 3, u"10:04:00"_s, std::nullopt}, {crews[3], 4, u"10:06:00"_s, std::nullopt}});
    makePanel(u"sprint"_s, men);
    EXPECT_FALSE(find<QLabel>(u"nonParticipatingHeading"_s)->isVisible());
    const QModelIndex tick = cell(table(), crews[1], Column::Participation);
    EXPECT_EQ(tick.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(tick.data(Qt::AccessibleTextRole).toString(), u"Участвует в дисциплине"_s);

    // Space on the participation cell unticks it.
    table()->setFocus(Qt::TabFocusReason);
    // Space acts on the current cell of the view that has the focus, so both must be set before
    // the key is sent.
    table()->setCurrentIndex(tick);
    QTest::keyClick(table(), Qt::Key_Space);
    runQueued();
    EXPECT_FALSE(participates(db(), crews[1], u"sprint"_s));
    // The other three keep their order among themselves.
    EXPECT_EQ(storedOrder(u"sprint"_s, men), (std::vector<CrewId>{crews[0], crews[2], crews[3]}));
    EXPECT_EQ(modelOf(table())->rowCount(), 3);
    EXPECT_EQ(find<QLabel>(u"nonParticipatingHeading"_s)->text(), u"Не участвуют (1)"_s);
    EXPECT_TRUE(find<QLabel>(u"nonParticipatingNote"_s)->isVisible());
    // The second table has a model of the same kind, so the same cell helpers and columns work on
    // it.
    QTableView* out = table(u"nonParticipatingTable"_s);
    ASSERT_EQ(modelOf(out)->rowCount(), 1);
    EXPECT_EQ(cellText(out, crews[1], Column::Team), u"Ладога"_s);
    EXPECT_EQ(cellText(out, crews[1], Column::Number), u"2"_s);
    EXPECT_EQ(cell(out, crews[1], Column::Participation).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Ticked again: back in the discipline, at the end until the next generation.
    out->setFocus(Qt::TabFocusReason);
    out->setCurrentIndex(cell(out, crews[1], Column::Participation));
    QTest::keyClick(out, Qt::Key_Space);
    runQueued();
    EXPECT_TRUE(participates(db(), crews[1], u"sprint"_s));
    EXPECT_EQ(modelOf(table())->rowCount(), 4);
    EXPECT_EQ(modelOf(table())->rows().back().crewId, crews[1]);
    EXPECT_FALSE(find<QLabel>(u"nonParticipatingHeading"_s)->isVisible());
}

// The R4 starts run from 10:00 to 10:30 and the only R6 start is at 10:05, so a range of a single
// moment still counts as an overlap. The athlete a1 starts at 10:00 in one crew and at 10:05 in
// the other, hence the 5 minutes.
TEST_F(StartOrderPanelTest, OverlappingCategoriesAndAnAthleteStartingTwiceAreListed)
{
    const CategoryId r6 = createCategory(db(), {u"R6"_s, u"open"_s, u"M"_s});
    const CrewId six = crew(r6, u"Онега"_s, 11, u"b1"_s);
    // Вятка's athlete also rows in the R6 crew.
    addCrewMember(db(), six, u"a1"_s, false);
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:30:00"_s, std::nullopt}});
    // Saved under the other category: the panel of the men's R4 must look beyond its own list to
    // find both problems.
    saveStartList(db(), u"sprint"_s, r6, {{six, 1, u"10:05:00"_s, std::nullopt}});
    makePanel(u"sprint"_s, men);
    EXPECT_EQ(warnings(), (QStringList{
                              u"Старты пересекаются: «R4 мужчины» идут 10:00–10:30, «R6 мужчины» — 10:05–10:05"_s,
                              u"Гребцов-a1 И.П. стартует в двух зачётах с разницей 5 минут"_s,
                          }));
}

// Covers the settings fields one after another on one panel, so each stored value carries on into
// the next step.
TEST_F(StartOrderPanelTest, StartDayFirstStartAndIntervalAreStoredAsTyped)
{
    makePanel(u"sprint"_s, men);
    auto* day = find<QComboBox>(u"startDaySelect"_s);
    QStringList days;
    for (int i = 0; i < day->count(); ++i)
        days << day->itemText(i);
    EXPECT_EQ(days, (QStringList{u"— выберите день —"_s, u"10.06.2026, ср"_s, u"11.06.2026, чт"_s}));
    // Row 0 is the placeholder, so row 2 is the second day, shown as 11.06.2026 and stored as
    // 2026-06-11.
    day->setCurrentIndex(2);
    emit day->activated(2);
    runQueued();
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->startDate, u"2026-06-11"_s);

    auto* first = find<ui::ClockTimeField>(u"firstStartField"_s);
    EXPECT_EQ(first->text(), u"14:00"_s);
    ASSERT_TRUE(focusByTab(first));
    first->selectAll();
    // Three digits make 09:3, which is not yet a time, so the stored start stays at 14:00. The
    // fourth digit completes 09:35 and stores it without Enter.
    typeText(first, u"093"_s);
    EXPECT_EQ(first->text(), u"09:3"_s);
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->firstStart, u"14:00"_s);
    typeText(first, u"5"_s);
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->firstStart, u"09:35"_s);

    // An hour past 23 is shown invalid once complete and never stored.
    first->selectAll();
    typeText(first, u"2500"_s);
    EXPECT_EQ(first->text(), u"25:00"_s);
    EXPECT_TRUE(first->property("invalid").toBool());
    EXPECT_EQ(first->toolTip(), u"Время нужно указать как ЧЧ:ММ, например 09:34"_s);
    // The last valid start survives the invalid entry.
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->firstStart, u"09:35"_s);

    auto* interval = find<ui::CommitTextField>(u"intervalField"_s);
    ASSERT_TRUE(focusByTab(interval));
    interval->selectAll();
    // The field drops the letter as it is typed, leaving 3.
    typeText(interval, u"3x"_s);
    EXPECT_EQ(interval->text(), u"3"_s);
    QTest::keyClick(interval, Qt::Key_Return);
    runQueued();
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->intervalMinutes, 3);

    // A stored day outside the competition stays listed, marked, with the warning.
    StartOrderSettings settings = *loadStartOrderSettings(db(), u"sprint"_s, men);
    // This change goes straight to the database and not through the panel. The same list widget
    // must pick it up once the queued work has run.
    settings.startDate = u"2026-06-14"_s;
    saveStartOrderSettings(db(), u"sprint"_s, men, settings);
    runQueued();
    EXPECT_EQ(day->currentText(), u"14.06.2026, вс — вне дат соревнования"_s);
    EXPECT_TRUE(find<QLabel>(u"startDateWarning"_s)->isVisible());
    EXPECT_TRUE(find<QLabel>(u"startDateWarning"_s)->text().endsWith(u". Выберите день соревнования."_s));
}

TEST_F(StartOrderPanelTest, SlalomSecondAttemptsFollowTheirFirstStartAndTheLongRaceItsMassStart)
{
    // No crew has a second start yet, and the list order differs from the crew order, which shows
    // that the second starts follow the list.
    saveStartList(db(), u"slalom"_s, men,
                  {{crews[2], 1, u"10:00:00"_s, std::nullopt}, {crews[0], 2, u"10:02:00"_s, std::nullopt},
                   {crews[1], 3, u"10:04:00"_s, std::nullopt}});
    makePanel(u"slalom"_s, men);
    auto* second = find<ui::ClockTimeField>(u"secondStartField"_s);
    EXPECT_EQ(second->text(), QString());
    ASSERT_TRUE(focusByTab(second));
    // 12:00 goes to the first crew and the others keep their distance from it: 10:02 is two
    // minutes after 10:00, so that crew gets 12:02, and the third gets 12:04.
    typeText(second, u"1200"_s);
    runQueued();
    QStringList seconds;
    // A missing second start would show as a question mark and fail the comparison, which an empty
    // string in its place would not make as plain.
    for (const StartListEntry& e : loadStartList(db(), u"slalom"_s, men))
        seconds << e.startTime2.value_or(u"?"_s);
    EXPECT_EQ(seconds, (QStringList{u"12:00:00"_s, u"12:02:00"_s, u"12:04:00"_s}));
    EXPECT_EQ(cellText(table(), crews[0], Column::Start2), u"12:02:00"_s);

    // Two second attempts at one time: marked in their own column only.
    ASSERT_TRUE(setStartTime(db(), u"slalom"_s, men, crews[1], u"12:02"_s, StartAttempt::Second));
    runQueued();
    EXPECT_TRUE(cell(table(), crews[1], Column::Start2).data(ui::StartOrderModel::ClashRole).toBool());
    EXPECT_FALSE(cell(table(), crews[1], Column::Start).data(ui::StartOrderModel::ClashRole).toBool());
    // crews[1] moved from 12:04 to 12:02, where crews[0] already stood. Their first starts, 10:04
    // and 10:02, still differ.
    EXPECT_EQ(warnings(), (QStringList{u"Время старта 12:02:00 совпадает у экипажей «Вятка №1», «Ладога №2» "
                                       u"(2-я попытка)"_s}));

    // Cleared: the second attempt goes by readiness.
    second->selectAll();
    QTest::keyClick(second, Qt::Key_Backspace);
    runQueued();
    // An absent optional does not equal a string, so this also demands that clearing the field
    // stores an empty text and not a missing value.
    for (const StartListEntry& e : loadStartList(db(), u"slalom"_s, men))
        EXPECT_EQ(e.startTime2, QString());
    // The slalom panel goes before the long race panel takes its place in the fixture.
    delete panel;
    panel = nullptr;

    makePanel(u"long"_s, men);
    auto* mass = find<QCheckBox>(u"massStartCheck"_s);
    EXPECT_TRUE(find<QLabel>(u"massStartHint"_s)->isVisible());
    mass->click();
    runQueued();
    // Ticking the box is enough to store the setting, and the hint shown before it disappears.
    EXPECT_TRUE(loadStartOrderSettings(db(), u"long"_s, men)->massStart);
    EXPECT_FALSE(find<QLabel>(u"massStartHint"_s)->isVisible());
}

// A change made elsewhere refreshes the table while a cell is being edited. The open editor must
// keep both its focus and its half-typed text.
TEST_F(StartOrderPanelTest, ATimeBeingTypedSurvivesARefreshFromAnotherEdit)
{
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:02:00"_s, std::nullopt}});
    makePanel(u"sprint"_s, men);
    // The last argument leaves the editor open: the three digits stand as 10:4 and nothing is
    // committed yet.
    EXPECT_EQ(typeIntoCell(table(), cell(table(), crews[1], Column::Start), u"104"_s, false), u"10:4"_s);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);

    ASSERT_TRUE(setStartTime(db(), u"sprint"_s, men, crews[0], u"09:58"_s, StartAttempt::First));
    runQueued();
    EXPECT_EQ(cellText(table(), crews[0], Column::Start), u"09:58:00"_s);
    // Comparing the pointer proves that this is the same editor; one that was closed and reopened
    // would have lost the typing.
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), u"10:4"_s);
    // The digit continues the earlier ones to 10:45, so the stored time shows that nothing typed
    // before the refresh was lost.
    typeText(editor, u"5"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    runQueued();
    EXPECT_EQ(std::get<2>(stored(u"sprint"_s, men)[1]), u"10:45:00"_s);
}

TEST_F(StartOrderPanelTest, StartProtocolsAreWrittenAsPdfThroughTheSaveDialog)
{
    // A second category with a crew gives the protocol of the whole discipline more to print than
    // that of the men alone.
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    crew(women, u"Нева"_s, 21, u"w1"_s);
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:02:00"_s, std::nullopt}});
    makePanel(u"sprint"_s, men);
    // The temporary directory is removed with its contents when the test ends, so the saved files
    // leave nothing behind.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString one = dir.filePath(u"категория.pdf"_s);
    const QString all = dir.filePath(u"все.pdf"_s);

    // An empty answer stands for a dialog closed without choosing a file, and an empty notice
    // means that no toast may appear.
    struct Case {
        QString button;
        std::optional<QString> answer;
        QString suggested;
        std::optional<QString> notice;
    };
    const Case cases[] = {
        {u"startProtocolButton"_s, std::nullopt, u"Кубок Мсты — Спринт R4 мужчины — стартовый протокол.pdf"_s, std::nullopt},
        {u"startProtocolButton"_s, one, u"Кубок Мсты — Спринт R4 мужчины — стартовый протокол.pdf"_s,
         u"Стартовый протокол сохранён"_s},
        {u"disciplineStartProtocolButton"_s, all, u"Кубок Мсты — Спринт все зачёты — стартовый протокол.pdf"_s,
         u"Стартовые протоколы сохранены"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // Toasts pile up from case to case, so they are cleared for the exact comparison below.
        toasts.clear();
        dialogs.queueSaveAnswer(c.answer);
        clickButton(c.button);
        // Only the end of the path is compared, since the suggested name may come with a folder in
        // front.
        EXPECT_TRUE(dialogs.saveQuestions().back().defaultPath.endsWith(c.suggested))
            << dialogs.saveQuestions().back().defaultPath.toStdString();
        if (!c.notice) {
            EXPECT_TRUE(toasts.empty());
            continue;
        }
        EXPECT_EQ(toasts, (std::vector<SetupToast>{{*c.notice, ui::ToastKind::Info}}));
        QFile pdf(*c.answer);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        // The first five bytes mark a PDF file, so a file that is merely created, empty or
        // otherwise, does not pass.
        EXPECT_TRUE(pdf.read(5) == QByteArrayLiteral("%PDF-"));
    }
    EXPECT_GT(QFile(all).size(), QFile(one).size()); // two categories against one
}

// The lock is tried at three levels: the controls are disabled, the cells accept neither typing
// nor direct model writes, and calling the generation itself changes nothing.
TEST_F(StartOrderPanelTest, AnOfficialProtocolLocksEveryControlThatEdits)
{
    saveStartList(db(), u"sprint"_s, men,
                  {{crews[0], 1, u"10:00:00"_s, std::nullopt}, {crews[1], 2, u"10:02:00"_s, std::nullopt}});
    // Puts one crew in the second table, so that its tick can be tested under the lock too.
    setParticipation(db(), crews[3], u"sprint"_s, false);
    // Positions can be typed only in the manual mode. In another mode the position cell would
    // refuse the edit anyway and say nothing about the lock.
    StartOrderSettings manual = startOrderDefaults(u"sprint"_s);
    manual.mode = u"manual"_s;
    saveStartOrderSettings(db(), u"sprint"_s, men, manual);
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official,
                      u"2026-06-10T12:00:00.000Z"_s);
    // The whole screen is built here and not just the panel, since the test reads the lock state
    // from the screen.
    makeScreen(u"sprint"_s);
    ASSERT_TRUE(screen->isLocked());
    auto* lock = find<QLabel>(u"disciplineLockLabel"_s);
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(lock->text(), ui::kOfficialLockMessage);

    for (const char* name : {"startModeSelect", "startDaySelect", "firstStartField", "intervalField",
                             "generateStartOrderButton"}) {
        SCOPED_TRACE(name);
        QWidget* control = find<QWidget>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isEnabled());
    }
    // Saving the start protocols does not edit: it stays.
    EXPECT_TRUE(find<QPushButton>(u"startProtocolButton"_s)->isEnabled());

    const auto before = stored(u"sprint"_s, men);
    struct Cell {
        QTableView* view;
        Column column;
        QString typed;
    };
    const Cell cells[] = {
        {table(), Column::Position, u"5"_s},
        {table(), Column::Start, u"1100"_s},
        {table(), Column::Participation, u" "_s},
        {table(u"nonParticipatingTable"_s), Column::Participation, u" "_s},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(static_cast<int>(c.column));
        // crews[0] is listed in the main table, while crews[3] is found only among those not
        // taking part.
        const CrewId crewId = c.view == table() ? crews[0] : crews[3];
        const QModelIndex index = cell(c.view, crewId, c.column);
        ASSERT_TRUE(index.isValid());
        EXPECT_FALSE(index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
        EXPECT_EQ(typeIntoCell(c.view, index, c.typed), std::nullopt);
        // Writing to the model directly goes around the view and its item flags, so the model has
        // to refuse by itself. Both check states are tried because one of them would only repeat
        // the current state.
        EXPECT_FALSE(modelOf(c.view)->setData(index, u"11:00"_s, Qt::EditRole));
        EXPECT_FALSE(modelOf(c.view)->setData(index, Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_FALSE(modelOf(c.view)->setData(index, Qt::Checked, Qt::CheckStateRole));
    }
    // Called directly, because the disabled button would never let the click through.
    screen->startOrderPanel()->generate(); // asks nothing: no answer is queued
    EXPECT_EQ(stored(u"sprint"_s, men), before);
    EXPECT_FALSE(participates(db(), crews[3], u"sprint"_s));
    EXPECT_TRUE(participates(db(), crews[0], u"sprint"_s));
}

} // namespace
} // namespace plyx::test
