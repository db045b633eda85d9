// Penalties and line-ups from the results table: the penalty dialog typed
// from the keyboard only, places and points following the new results, the
// journal of a published protocol, a substitution through the line-up dialog
// with its check, and both dialogs shut by an official protocol.

#include "DisciplineTestSupport.h"

#include "core/lineups.h"
#include "core/publication.h"
#include "core/results.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/discipline/LineupDialog.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::ResultsModel::Column;

// Fixture for driving the results panel the way an operator does. A test stores crews, a start
// list and runs in the database, builds the panel, then sends keys and clicks through the helpers
// below and compares the cells, the open dialog and the stored rows. The helpers run the queued
// work after each input, so the checks that follow see the settled state.
class PenaltyLineupTest : public DisciplineFixture {
protected:
    // Starts 10:00, 10:02, 10:04, 10:06; courses 3:00, 3:10, 3:20, 3:30.
    void listAndFinish()
    {
        // Start numbers follow the order of crews from 1, and each start is two minutes after the
        // last: i = 2 gives number 3 and "10:04:00", the width of 2 with a '0' fill keeping the
        // minutes two digits wide.
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < crews.size(); ++i)
            entries.push_back({crews[i], static_cast<int>(i) + 1, u"10:%1:00"_s.arg(2 * i, 2, 10, QLatin1Char('0')),
                               std::nullopt});
        saveStartList(db(), u"sprint"_s, men, entries);
        // Finishes are clock times in hundredths of a second since midnight, not durations:
        // 3618000 is 36180 s, or 10:03:00, which less the 10:00:00 start gives 3:00,00. Changing a
        // start above therefore changes the result unless the finish moves with it.
        const Cs finishes[] = {3618000, 3631000, 3644000, 3657000};
        for (std::size_t i = 0; i < crews.size(); ++i) {
            RunWrite run;
            run.crewId = crews[i];
            run.discipline = u"sprint"_s;
            run.finishCs = finishes[i];
            saveRun(db(), run);
        }
    }

    // The panel is tied to the sprint and the men's category, so data of other disciplines and
    // categories should stay out of it. The ASSERT ends this helper alone, not the calling test.
    void makeResults()
    {
        results = host->add(new ui::ResultsPanel(*ctx, *file, u"sprint"_s, men));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    QTableView* view() const { return find<QTableView>(u"resultsTable"_s); }
    // The cast is unchecked: it holds as long as the table shows the ResultsModel directly, with
    // no proxy model between them.
    ui::ResultsModel* model() const { return static_cast<ui::ResultsModel*>(view()->model()); }
    // Looks the row up by crew each time, because places change after an edit and a remembered row
    // number could then point at another crew.
    QModelIndex at(CrewId crewId, Column column) const
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return model()->index(row, ui::ResultsModel::sectionOf(column));
        // A crew that is not in the table gives an invalid index, and shown() then reads an empty
        // string from it.
        return {};
    }
    QString shown(CrewId crewId, Column column) const { return at(crewId, column).data().toString(); }

    // The key goes to whichever widget has the focus, as with a real keyboard, so a wrong focus
    // order shows up as a failed check. Some widget must have the focus when this is called.
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        runQueued();
    }
    void typeKeys(const QString& text)
    {
        // Each character is narrowed to a char, so the text has to be plain ASCII; the tests type
        // digits.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), static_cast<char>(c.unicode()));
        runQueued();
    }
    // Goes to the cell from the keyboard and presses the key there.
    void pressOnCell(CrewId crewId, Column column, Qt::Key key)
    {
        // The view needs the focus first, since press() sends the key to the focused widget and
        // not to the view as such.
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(at(crewId, column));
        press(key);
    }
    void clickCell(CrewId crewId, Column column)
    {
        // The click goes to the viewport because visualRect() is given in viewport coordinates;
        // sent to the view itself it would be off by the headers.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(at(crewId, column)).center());
        runQueued();
    }

    // Descriptions of the change log for the sprint and the men's category, in the order the log
    // returns them. New entries come last, which lets a test cut off the older ones with mid().
    QStringList journal() const
    {
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"sprint"_s, men))
            out << e.description;
        return out;
    }

    // A control of the open dialog; those of an earlier opening are gone first.
    template <typename W>
    W* control(const QString& name) const
    {
        // A widget handed to deleteLater() still exists under the same object name until its
        // deletion is processed, so without this the search could return a stale control.
        flushDeferredDeletes();
        return find<W>(name);
    }

    // An empty name stands both for no focused widget and for a focused widget without an object
    // name.
    QString focusedName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    // An athlete "Гребцов-{id} Иван Петрович", born 1990, added to the crew.
    void member(CrewId crewId, const QString& id, bool reserve, const QString& sex = u"M"_s)
    {
        // The id is part of the last name, so the expected texts on buttons and in cells tell
        // which athlete is meant.
        Athlete a;
        a.id = id;
        a.lastName = u"Гребцов-"_s + id;
        a.firstName = u"Иван"_s;
        a.middleName = u"Петрович"_s;
        a.sex = sex;
        a.birthDate = u"1990-01-01"_s;
        a.sportRank = u"КМС"_s;
        upsertAthlete(db(), a);
        addCrewMember(db(), crewId, id, reserve);
    }

    // Look the button up again after each click instead of keeping the pointer: a click may
    // replace the buttons, and the flush here then destroys the old ones.
    QPushButton* athlete(const QString& id) const
    {
        flushDeferredDeletes(); // buttons of the previous state
        return find<QPushButton>(u"lineupAthlete_"_s + id);
    }
    void clickAthlete(const QString& id)
    {
        QPushButton* button = athlete(id);
        // This ASSERT returns from the helper alone; the test goes on, with the failure recorded.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        runQueued();
    }
    // The ids of the athletes on the course in the dialog's working line-up.
    QStringList working() const { return results->lineupDialog()->workingLineup(); }

    // Null until makeResults() runs or a test assigns the panel of a whole screen; control() and
    // athlete() work without it, working() does not.
    ui::ResultsPanel* results = nullptr;
};

// Follows one penalty entry from the focused cell through the dialog into the stored run, then
// back out to the results, places and points of all four crews.
TEST_F(PenaltyLineupTest, PenaltiesTypedFromTheKeyboardReRankTheCategory)
{
    listAndFinish();
    makeResults();
    // The starting point: no penalties and the fastest course, 3:00,00, so first place. The same
    // crew must drop to last below.
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"0:00,00"_s);
    EXPECT_EQ(shown(crews[0], Column::Place), u"1"_s);

    // Enter on Вятка's penalties: the first count takes the keyboard.
    pressOnCell(crews[0], Column::Penalties, Qt::Key_Return);
    ui::PenaltyDialog* dialog = results->penaltyDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), u"Штрафы: №1 Вятка"_s);
    EXPECT_EQ(focusedName(), u"penaltyCount_false_start"_s);
    // The sprint's rows: no blocking or holding there.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(u"penaltyCount_holding"_s), nullptr);
    EXPECT_NE(dialog->findChild<QLineEdit*>(u"penaltyCount_corridor"_s), nullptr);

    // One false start; twice "Прочее" at 15 seconds (Tab over four counts).
    typeKeys(u"1"_s);
    EXPECT_EQ(control<QLineEdit>(u"penaltyCount_false_start"_s)->text(), u"1"_s); // the 0 was replaced
    // The five Tabs also prove the tab order: four go to the counts in between and the fifth lands
    // on "other". A row added to the sprint's penalties would change this number.
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), u"penaltyCount_other"_s);
    typeKeys(u"2"_s);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), u"penaltySeconds_other"_s);
    typeKeys(u"15"_s);
    // A row's total is count times seconds: 1 × 50 = 50 s and 2 × 15 = 30 s, together 80 s, or
    // 1:20,00. A row with a zero count shows an empty total rather than 0:00,00.
    EXPECT_EQ(control<QLabel>(u"penaltyRowTotal_false_start"_s)->text(), u"1 × 50 с = 0:50,00"_s);
    EXPECT_EQ(control<QLabel>(u"penaltyRowTotal_other"_s)->text(), u"2 × 15 с = 0:30,00"_s);
    EXPECT_EQ(control<QLabel>(u"penaltyRowTotal_water_touch"_s)->text(), u""_s);
    EXPECT_EQ(control<QLabel>(u"penaltyTotalLabel"_s)->text(), u"1:20,00"_s);
    // The "given" property marks a row whose count is above zero.
    EXPECT_TRUE(control<QWidget>(u"penaltyRow_other"_s)->property("given").toBool());
    EXPECT_FALSE(control<QWidget>(u"penaltyRow_corridor"_s)->property("given").toBool());

    // Enter saves: 3:00,00 + 1:20,00 puts Вятка last.
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog->isOpen());
    // Rows left at zero are not stored. The seconds are kept just for "other", where they were
    // typed; the false start has none of its own. The use of front() relies on the runs coming
    // back with the first crew first.
    const std::vector<RunPenalty> stored = loadRuns(db(), u"sprint"_s, men).front().penalties;
    EXPECT_EQ(stored, (std::vector<RunPenalty>{{u"false_start"_s, 1, std::nullopt}, {u"other"_s, 2, 15}}));
    // Вятка's 4:20,00 falls behind 3:10,00, 3:20,00 and 3:30,00, so the other three each move up
    // one place without a change to their own results. Points go with the new places: 100, 95, 90,
    // 85.
    const struct {
        std::size_t crew;
        QString result, place, points;
    } expected[] = {
        {0, u"4:20,00"_s, u"4"_s, u"85"_s},
        {1, u"3:10,00"_s, u"1"_s, u"100"_s},
        {2, u"3:20,00"_s, u"2"_s, u"95"_s},
        {3, u"3:30,00"_s, u"3"_s, u"90"_s},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.crew);
        EXPECT_EQ(shown(crews[e.crew], Column::Result), e.result);
        EXPECT_EQ(shown(crews[e.crew], Column::Place), e.place);
        EXPECT_EQ(shown(crews[e.crew], Column::Points), e.points);
    }
    // The number of pieces is the sum of the counts, 1 + 2 = 3, not the number of penalty rows.
    // The time column stays the bare course time; the penalties go into the result.
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"3 шт.: 1:20,00"_s);
    EXPECT_EQ(shown(crews[0], Column::Time), u"3:00,00"_s);
    EXPECT_TRUE(journal().isEmpty()); // a draft keeps no journal
    EXPECT_TRUE(errorToasts().empty());
}

// Goes through three ways of opening the dialog on a preliminary protocol and shows which endings
// write: an unchanged save and Escape leave no entry, a changed save leaves exactly one.
TEST_F(PenaltyLineupTest, PenaltyEditsOfAPublishedProtocolAreJournalledOnlyWhenChanged)
{
    listAndFinish();
    // Two touches show as 0:20,00, so one counts 10 s. They are stored ahead of the publication to
    // give the dialog something to load.
    savePenalties(db(), crews[1], u"sprint"_s, 1, {{u"water_touch"_s, 2, std::nullopt}});
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    makeResults();
    EXPECT_EQ(shown(crews[1], Column::Penalties), u"2 шт.: 0:20,00"_s);
    // Taken after the setup, so entries the setup itself may have caused do not count in the
    // comparisons below.
    const qsizetype before = journal().size();

    // F2 opens with the stored counts; saving them unchanged writes nothing.
    pressOnCell(crews[1], Column::Penalties, Qt::Key_F2);
    ASSERT_TRUE(results->penaltyDialog()->isOpen());
    EXPECT_EQ(control<QLineEdit>(u"penaltyCount_water_touch"_s)->text(), u"2"_s);
    EXPECT_EQ(control<QLineEdit>(u"penaltyCount_false_start"_s)->text(), u"0"_s);
    EXPECT_EQ(control<QLabel>(u"penaltyTotalLabel"_s)->text(), u"0:20,00"_s);
    // Comparing the whole database image is stricter than counting journal entries: a rewritten
    // row or a changed timestamp would show here too.
    const QByteArray image = db().exportImage();
    press(Qt::Key_Return);
    EXPECT_FALSE(results->penaltyDialog()->isOpen());
    EXPECT_EQ(db().exportImage(), image);
    EXPECT_EQ(journal().size(), before);

    // Space: one more touch and a false start; a text that is no number reads as 0.
    pressOnCell(crews[1], Column::Penalties, Qt::Key_Space);
    ASSERT_TRUE(results->penaltyDialog()->isOpen());
    // The dialog opens on the false start count, and one Tab leads to the water touches, where the
    // 3 replaces the stored 2. The total is 50 + 3 × 10 = 80 s.
    typeKeys(u"1"_s);
    press(Qt::Key_Tab);
    typeKeys(u"3"_s);
    EXPECT_EQ(control<QLabel>(u"penaltyTotalLabel"_s)->text(), u"1:20,00"_s);
    press(Qt::Key_Return);
    // One save gives one entry that holds the whole old list and the whole new list, even though
    // two rows changed.
    EXPECT_EQ(journal().mid(before),
              (QStringList{u"№2 Ладога: штрафы: Касание воды веслом после команды «5 секунд» ×2 → Фальстарт ×1, "
                           u"Касание воды веслом после команды «5 секунд» ×3"_s}));
    // 3:10,00 + 1:20,00 = 4:30,00: last.
    EXPECT_EQ(shown(crews[1], Column::Result), u"4:30,00"_s);
    EXPECT_EQ(shown(crews[1], Column::Place), u"4"_s);

    // A click opens it too; Escape leaves without writing.
    clickCell(crews[2], Column::Penalties);
    ASSERT_TRUE(results->penaltyDialog()->isOpen());
    EXPECT_EQ(results->penaltyDialog()->title(), u"Штрафы: №3 Мста"_s);
    typeKeys(u"4"_s);
    press(Qt::Key_Escape);
    EXPECT_FALSE(results->penaltyDialog()->isOpen());
    // The typed 4 never reached the run, and the journal still has just the one entry from the
    // Space edit. Index 2 relies on the runs being returned in the order of crews.
    EXPECT_TRUE(loadRuns(db(), u"sprint"_s, men)[2].penalties.empty());
    EXPECT_EQ(journal().size(), before + 1);
}

// Takes a swap through selection, undoing, the question about unsaved work and saving, then shows
// with a second crew that a changed line-up is not enough to save: it must pass the check as well.
TEST_F(PenaltyLineupTest, ASubstitutionIsSwappedCheckedAndSaved)
{
    // Вятка: a1 and three more main members, reserve r1. Ладога: only three
    // main members and reserve r2, so no line-up of it passes the check.
    member(crews[0], u"b1"_s, false);
    member(crews[0], u"c1"_s, false);
    member(crews[0], u"d1"_s, false);
    member(crews[0], u"r1"_s, true);
    member(crews[1], u"b2"_s, false);
    member(crews[1], u"c2"_s, false);
    member(crews[1], u"r2"_s, true);
    listAndFinish();
    makeResults();
    EXPECT_EQ(shown(crews[0], Column::Lineup), u""_s);

    clickCell(crews[0], Column::Lineup);
    ui::LineupDialog* dialog = results->lineupDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), u"Состав на спринт — №1 Вятка"_s);
    EXPECT_EQ(control<QLabel>(u"lineupHintLabel"_s)->text(),
              u"R4, нужно 4 гребца. Нажмите на гребца слева и на запасного справа, чтобы поменять их местами."_s);
    EXPECT_EQ(control<QLabel>(u"lineupInTitle"_s)->text(), u"На дистанции (4)"_s);
    EXPECT_EQ(athlete(u"r1"_s)->text(), u"Гребцов-r1 Иван Петрович (1990, КМС) ← запасной"_s);
    EXPECT_EQ(athlete(u"b1"_s)->text(), u"Гребцов-b1 Иван Петрович (1990, КМС)"_s);
    // This pointer is used across many clicks below, unlike the athlete buttons: the save button
    // stays the same widget while the dialog is open.
    auto* save = control<QPushButton>(u"lineupSaveButton"_s);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(control<QLineEdit>(u"lineupReasonField"_s)->text(), u"Заявка тренера"_s);

    // A second click on the same athlete deselects it: nothing swaps.
    clickAthlete(u"a1"_s);
    EXPECT_TRUE(athlete(u"a1"_s)->property("selected").toBool());
    clickAthlete(u"a1"_s);
    EXPECT_FALSE(athlete(u"a1"_s)->property("selected").toBool());
    // With a1 deselected, r1 is the one athlete selected, so nothing moves yet. That selection
    // stays and is half of the next swap.
    clickAthlete(u"r1"_s);
    EXPECT_EQ(working(), (QStringList{u"a1"_s, u"b1"_s, u"c1"_s, u"d1"_s}));
    // With one selected on each side the reserve takes a1's place.
    clickAthlete(u"b1"_s);
    // The click on b1 completes the pair with r1, and r1 takes b1's slot, the second, while the
    // others keep theirs.
    EXPECT_EQ(working(), (QStringList{u"a1"_s, u"r1"_s, u"c1"_s, u"d1"_s}));
    EXPECT_TRUE(save->isEnabled());
    // The reserve mark shows while a reserve is off the course, so r1 loses it now; b1 gets none,
    // being a main member who merely sits out.
    EXPECT_EQ(athlete(u"b1"_s)->text(), u"Гребцов-b1 Иван Петрович (1990, КМС)"_s);
    EXPECT_EQ(athlete(u"r1"_s)->text(), u"Гребцов-r1 Иван Петрович (1990, КМС)"_s);
    // Swapped back: no pair, nothing to save.
    clickAthlete(u"r1"_s);
    clickAthlete(u"b1"_s);
    // The swap back restores the slots exactly, and with no difference from the starting line-up
    // the save button goes off again.
    EXPECT_EQ(working(), (QStringList{u"a1"_s, u"b1"_s, u"c1"_s, u"d1"_s}));
    EXPECT_FALSE(save->isEnabled());
    // This is the swap that gets saved: a1 out, r1 in, so the working order becomes r1, b1, c1,
    // d1.
    clickAthlete(u"a1"_s);
    clickAthlete(u"r1"_s);
    EXPECT_TRUE(save->isEnabled());

    // Escape with an unsaved swap asks first; "Отмена" keeps the dialog.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    runQueued();
    ASSERT_EQ(dialogs.messageQuestions().size(), 1u);
    EXPECT_EQ(dialogs.messageQuestions().back().message, u"Замена не сохранена. Закрыть без сохранения?"_s);
    EXPECT_EQ(dialogs.messageQuestions().back().buttons.labels, (QStringList{u"Закрыть"_s, u"Отмена"_s}));
    EXPECT_TRUE(dialog->isOpen());

    // The board box is what later fills approvedBy with "ГСК"; the other box extends the change to
    // the remaining disciplines, which the check of "long" below confirms.
    control<QCheckBox>(u"lineupBoardCheck"_s)->setChecked(true);
    control<QCheckBox>(u"lineupAllRemainingCheck"_s)->setChecked(true);
    EXPECT_EQ(control<QLabel>(u"lineupRemainingLabel"_s)->text(),
              u"Замена применится к: параллельный спринт, слалом, длинная гонка, многоборье"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    runQueued();
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_NE(std::find(toasts.begin(), toasts.end(),
                        SetupToast{u"Состав на дисциплину сохранён"_s, ui::ToastKind::Info}),
              toasts.end());
    // The stored line-up does not keep the slots of the dialog: r1 replaced a1 in the first slot
    // but comes back last. Compare it as a set of athletes, not as seats.
    EXPECT_EQ(disciplineLineup(db(), crews[0], u"sprint"_s), (QStringList{u"b1"_s, u"c1"_s, u"d1"_s, u"r1"_s}));
    EXPECT_EQ(disciplineLineup(db(), crews[0], u"long"_s), (QStringList{u"b1"_s, u"c1"_s, u"d1"_s, u"r1"_s}));
    // The change is recorded per discipline, so the sprint holds one entry although several
    // disciplines were changed by the same save.
    const std::vector<LineupChange> changes = loadLineupChanges(db(), u"sprint"_s);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].outId, u"a1"_s);
    EXPECT_EQ(changes[0].inId, u"r1"_s);
    EXPECT_EQ(changes[0].reason, u"Заявка тренера"_s);
    EXPECT_EQ(changes[0].approvedBy, u"ГСК"_s);
    EXPECT_EQ(shown(crews[0], Column::Lineup), u"замена: Гребцов-a1 И.П. → Гребцов-r1 И.П."_s);

    // Ладога is one short: a swap makes a pair, yet the check keeps it unsaved.
    pressOnCell(crews[1], Column::Lineup, Qt::Key_Return);
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(control<QLabel>(u"lineupInTitle"_s)->text(), u"На дистанции (3)"_s);
    clickAthlete(u"a2"_s);
    clickAthlete(u"r2"_s);
    EXPECT_EQ(working(), (QStringList{u"r2"_s, u"b2"_s, u"c2"_s}));
    auto* issues = control<ui::IssueList>(u"lineupIssues"_s);
    // The swap leaves three athletes on the course where an R4 needs four, and that one issue
    // keeps the save button off in spite of the change.
    ASSERT_EQ(issues->issues().size(), 1u);
    EXPECT_EQ(issues->issues()[0].message, u"В составе на дисциплину 3 из 4 гребцов (II.2.4)"_s);
    EXPECT_FALSE(control<QPushButton>(u"lineupSaveButton"_s)->isEnabled());
    // The cancel button asks about the unsaved swap just as Escape does; this time the answer lets
    // the dialog close.
    dialogs.queueMessageAnswer(u"Закрыть"_s);
    QTest::mouseClick(control<QPushButton>(u"lineupCancelButton"_s), Qt::LeftButton);
    runQueued();
    EXPECT_FALSE(dialog->isOpen());
    // Still the one change of Вятка: Ладога's swap was dropped.
    EXPECT_EQ(loadLineupChanges(db(), u"sprint"_s).size(), 1u);
    EXPECT_TRUE(errorToasts().empty());
}

// Checks the lock from both sides: a dialog already open is closed by it, and none can be opened
// afterwards.
TEST_F(PenaltyLineupTest, AnOfficialProtocolShutsBothDialogs)
{
    member(crews[0], u"r1"_s, true);
    listAndFinish();
    makeScreen(u"sprint"_s);
    // The panel of the full screen is used here in place of makeResults(); assigning it to the
    // fixture's member keeps the helpers working on it.
    results = screen->resultsPanel();
    ASSERT_NE(results, nullptr);

    // A dialog left open when the protocol turns official closes unsaved.
    pressOnCell(crews[0], Column::Penalties, Qt::Key_Return);
    ASSERT_TRUE(results->penaltyDialog()->isOpen());
    typeKeys(u"2"_s);
    // The status is written straight to the database, not through the panel, and the panel has to
    // notice it once the queued work runs.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official, ctx->now());
    runQueued();
    ASSERT_TRUE(results->isLocked());
    EXPECT_FALSE(results->penaltyDialog()->isOpen());
    // Taken after the publication is stored, so that write is not mistaken for one made by the
    // clicks and keys below.
    const QByteArray image = db().exportImage();

    // Neither a click nor Enter, F2 or Space opens a dialog now.
    for (const Column column : {Column::Penalties, Column::Lineup}) {
        SCOPED_TRACE(static_cast<int>(column));
        clickCell(crews[0], column);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_F2, Qt::Key_Space})
            pressOnCell(crews[0], column, key);
        EXPECT_FALSE(results->penaltyDialog()->isOpen());
        // The line-up dialog may not exist at all here, since this test never opens it; the
        // penalty dialog does exist from the opening above.
        EXPECT_TRUE(results->lineupDialog() == nullptr || !results->lineupDialog()->isOpen());
    }
    EXPECT_EQ(db().exportImage(), image);
    EXPECT_TRUE(loadRuns(db(), u"sprint"_s, men).front().penalties.empty());
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"0:00,00"_s);
}

// Four substitutions are stored and two must appear: the slalom one belongs to another discipline
// and Онега's to another category.
TEST_F(PenaltyLineupTest, TheSubstitutionsHistoryListsTheCategorysChangesNewestFirst)
{
    member(crews[0], u"b1"_s, false);
    member(crews[0], u"c1"_s, false);
    member(crews[0], u"d1"_s, false);
    member(crews[0], u"r1"_s, true);
    member(crews[1], u"r2"_s, true);
    member(crews[1], u"s2"_s, true);
    // A crew of another category: its change is not listed here.
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    const CrewId other = crew(women, u"Онега"_s, 9, u"w1"_s);
    member(other, u"w2"_s, true, u"F"_s);
    listAndFinish();
    const auto swap = [&](CrewId c, const QString& discipline, const QString& out, const QString& in,
                          const QString& at, const QString& reason, const QString& approvedBy) {
        substitute(db(), SubstitutionRequest{c, discipline, out, in, at, reason, approvedBy});
    };
    swap(crews[0], u"sprint"_s, u"a1"_s, u"r1"_s, u"2026-06-10T03:05:00.000Z"_s, u"Заявка тренера"_s, {});
    swap(crews[1], u"sprint"_s, u"a2"_s, u"r2"_s, u"2026-06-10T04:40:00.000Z"_s, u"Травма"_s, kBoardApproval);
    swap(crews[1], u"slalom"_s, u"a2"_s, u"s2"_s, u"2026-06-10T05:00:00.000Z"_s, u"Болезнь"_s, {});
    swap(other, u"sprint"_s, u"w1"_s, u"w2"_s, u"2026-06-10T05:10:00.000Z"_s, u"Заявка тренера"_s, {});
    // a2 has left Ладога since: the history still names him.
    removeCrewMember(db(), crews[1], u"a2"_s);
    makeResults();

    // Closed at first; a click opens it. Times are local (UTC+7 here).
    auto* toggle = find<QToolButton>(u"resultsSubstitutionsToggle"_s);
    auto* history = find<QTableWidget>(u"resultsSubstitutionsTable"_s);
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(toggle->isVisible());
    // The count is shown even while the list is closed.
    EXPECT_EQ(toggle->text(), u"История замен (2)"_s);
    EXPECT_FALSE(history->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    runQueued();
    EXPECT_TRUE(history->isVisible());
    // Reads the table afresh on each call, as its contents change during the test. Each cell needs
    // an item, or the text() call has nothing to read.
    const auto rows = [&] {
        std::vector<QStringList> out;
        for (int r = 0; r < history->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < history->columnCount(); ++c)
                cells << history->item(r, c)->text();
            out.push_back(cells);
        }
        return out;
    };
    EXPECT_EQ(history->horizontalHeaderItem(0)->text(), u"Когда"_s);
    EXPECT_EQ(history->horizontalHeaderItem(3)->text(), u"Основание"_s);
    // 04:40 UTC shows as 11:40 and 03:05 as 10:05, the later one on top although it was stored
    // second. The board's approval is added to the reason after a dot; a change without it shows
    // the bare reason.
    EXPECT_EQ(rows(), (std::vector<QStringList>{
                          {u"11:40"_s, u"№2 Ладога"_s, u"Гребцов-a2 И.П. → Гребцов-r2 И.П."_s,
                           u"Травма · разрешение ГСК"_s},
                          {u"10:05"_s, u"№1 Вятка"_s, u"Гребцов-a1 И.П. → Гребцов-r1 И.П."_s, u"Заявка тренера"_s},
                      }));

    // A substitution saved in the line-up dialog joins the open list at once, on top.
    clickCell(crews[0], Column::Lineup);
    ASSERT_TRUE(results->lineupDialog()->isOpen());
    // After the first change the course holds b1, c1, d1 and r1, so a1 is off it and can come back
    // in, here in place of b1.
    clickAthlete(u"b1"_s);
    clickAthlete(u"a1"_s);
    auto* reason = control<QLineEdit>(u"lineupReasonField"_s);
    reason->setText(u"Решение ГСК"_s);
    QTest::mouseClick(control<QPushButton>(u"lineupSaveButton"_s), Qt::LeftButton);
    runQueued();
    ASSERT_FALSE(results->lineupDialog()->isOpen());
    EXPECT_EQ(toggle->text(), u"История замен (3)"_s);
    EXPECT_TRUE(history->isVisible());
    const std::vector<QStringList> after = rows();
    ASSERT_EQ(after.size(), 3u);
    // The time cell is left out because this entry was made during the test run; the next check
    // covers just its HH:MM shape.
    EXPECT_EQ(after[0].mid(1), (QStringList{u"№1 Вятка"_s, u"Гребцов-b1 И.П. → Гребцов-a1 И.П."_s, u"Решение ГСК"_s}));
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d$"_s).match(after[0][0]).hasMatch()) << after[0][0].toStdString();
    // The former top entry has moved down to second, so the new one was inserted above it.
    EXPECT_EQ(after[1][1], u"№2 Ладога"_s);
    EXPECT_TRUE(errorToasts().empty());
}

// With nothing to list, the toggle itself is hidden, not shown with a count of 0. Both widgets
// still exist, which the lookups below depend on.
TEST_F(PenaltyLineupTest, WithoutSubstitutionsThereIsNoHistory)
{
    listAndFinish();
    // A change in another discipline of the category does not count here.
    member(crews[0], u"r1"_s, true);
    substitute(db(), SubstitutionRequest{crews[0], u"long"_s, u"a1"_s, u"r1"_s, u"2026-06-10T03:05:00.000Z"_s,
                                         u"Заявка тренера"_s, {}});
    makeResults();
    EXPECT_FALSE(find<QToolButton>(u"resultsSubstitutionsToggle"_s)->isVisible());
    EXPECT_FALSE(find<QTableWidget>(u"resultsSubstitutionsTable"_s)->isVisible());
}

} // namespace
} // namespace plyx::test
