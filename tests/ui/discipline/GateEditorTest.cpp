// The slalom gate row of the penalty dialog, typed as a secretary types it
// from the gate judges' sheets: 5, 5 then 0, the arrows and Backspace; the
// attempt's penalty and the best-attempt summary follow, and the gate count
// is one number for the whole course.

#include "DisciplineTestSupport.h"

#include "core/publication.h"
#include "core/results.h"
#include "ui/screens/discipline/GateEditor.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"
#include "ui/screens/discipline/SlalomSummary.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::ResultsModel::Column;

// Drives the penalty dialog of the slalom results card with real key presses and checks three
// things after them: what the dialog shows, what the database holds and what the journal says. A
// test first writes start times, runs or a gate count straight to the database, then calls
// openCard, and openPenalties opens the dialog on one crew. Keys go to whichever widget has the
// focus, so the order of presses matters and a lost focus shows up as a wrong cell. Helpers that
// look inside the dialog need openPenalties to have run before them.
class GateEditorTest : public DisciplineFixture {
protected:
    // First attempts from 11:00:00, two minutes apart.
    void listCrews()
    {
        // Crew i starts its first attempt at 11:00 plus 2i minutes and its second at 14:00 plus
        // 2i: the fourth crew gets 11:06:00 and 14:06:00. The minute is padded to two digits with
        // a zero.
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < crews.size(); ++i) {
            const int minute = static_cast<int>(i) * 2;
            entries.push_back({crews[i], static_cast<int>(i) + 1, u"11:%1:00"_s.arg(minute, 2, 10, QLatin1Char('0')),
                               u"14:%1:00"_s.arg(minute, 2, 10, QLatin1Char('0'))});
        }
        saveStartList(db(), u"slalom"_s, men, entries);
    }

    void setGateCount(int count)
    {
        // Writes the count straight to the competition, past the dialog, for tests where choosing
        // it is not the subject.
        CompetitionChanges changes;
        changes.slalomGates = count;
        updateCompetition(db(), changes, ctx->now());
    }

    void finish(CrewId crewId, Cs finishCs)
    {
        // The time is a clock reading in hundredths of a second since midnight, not a duration;
        // the result is this minus the crew's start.
        RunWrite run;
        run.crewId = crewId;
        run.discipline = u"slalom"_s;
        run.finishCs = finishCs;
        saveRun(db(), run);
    }

    void openCard()
    {
        makeScreen(u"slalom"_s);
        card = screen->resultsPanel();
        // A failed assertion in a helper leaves the helper, not the test that called it.
        ASSERT_NE(card, nullptr);
    }

    QTableView* view() const { return find<QTableView>(u"resultsTable"_s); }
    QModelIndex at(CrewId crewId, Column column) const
    {
        // Rows are found by crew and not by number, so a change in the table's order does not
        // break a test. A crew that is not listed gives an invalid index, whose text reads as
        // empty.
        ui::ResultsModel* model = card->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return model->index(row, ui::ResultsModel::sectionOf(column));
        return {};
    }
    QString shown(CrewId crewId, Column column) const { return at(crewId, column).data().toString(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The focus is asked for at each press, and queued work runs afterwards, so a key that
        // moves the focus has taken effect before the next one is sent.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        runQueued();
    }
    // Gate keys by name: digits, "→", "←", "⌫".
    void typeGates(const QString& keys)
    {
        for (const QChar c : keys) {
            if (c == u'→')
                press(Qt::Key_Right);
            else if (c == u'←')
                press(Qt::Key_Left);
            else if (c == u'⌫')
                press(Qt::Key_Backspace);
            else
                QTest::keyClick(QApplication::focusWidget(), static_cast<char>(c.unicode()));
        }
    }

    ui::PenaltyDialog* openPenalties(CrewId crewId)
    {
        // Opens the dialog from the keyboard: focus on the table, the crew's penalties cell made
        // current, then Enter. The result is null when the dialog did not open, so callers assert
        // it before going on.
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(at(crewId, Column::Penalties));
        press(Qt::Key_Return);
        flushDeferredDeletes(); // the content of an earlier opening
        ui::PenaltyDialog* dialog = card->penaltyDialog();
        return dialog && dialog->isOpen() ? dialog : nullptr;
    }

    template <typename W>
    W* inDialog(const QString& name) const
    {
        // Searching inside the dialog alone keeps a widget of the same name elsewhere on the
        // screen from being found. The result is null when the dialog has no such child.
        return card->penaltyDialog()->findChild<W*>(name);
    }

    // The texts of the shown gate cells, gate 1 first.
    QStringList cellTexts() const
    {
        QStringList out;
        ui::GateEditor* editor = card->penaltyDialog()->gateEditor();
        // The row ends at the first gate without a cell, so the length of the list is the number
        // of cells shown; with no gate count chosen it is zero.
        for (int gate = 1; editor->cell(gate); ++gate)
            out << editor->cell(gate)->text();
        return out;
    }
    QString focusedName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    void chooseCount(const QString& text)
    {
        // The choice is made as a user's would be. Setting the index from code does not send the
        // activated signal, which Qt keeps for user choices, so it is emitted by hand.
        auto* select = inDialog<QComboBox>(u"gateCountSelect"_s);
        ASSERT_NE(select, nullptr);
        const int index = select->findText(text);
        ASSERT_GE(index, 0);
        select->setCurrentIndex(index);
        emit select->activated(index);
        runQueued();
    }

    QStringList journal() const
    {
        // Entries come in the order they were written, so a test notes the size first and later
        // reads the new ones with mid().
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"slalom"_s, men))
            out << e.description;
        return out;
    }

    std::vector<GatePenalty> storedGates(CrewId crewId) const
    {
        // Attempt 1 is the one read. An empty result means either no stored run or a run without
        // gate penalties.
        for (const RunRecord& r : loadRuns(file->db(), u"slalom"_s, men, 1))
            if (r.crewId == crewId)
                return r.gates;
        return {};
    }

    // Borrowed from the screen in openCard; the fixture's TearDown deletes the screen, so this
    // pointer is not deleted here.
    ui::ResultsPanel* card = nullptr;
};

TEST_F(GateEditorTest, GatesTypedWithTheKeyboardOnlyAddToTheAttempt)
{
    listCrews();
    setGateCount(10);
    // The crew started at 11:00:00 and finishes at 11:02:00, which is 3972000 hundredths since
    // midnight.
    finish(crews[0], (11 * 3600 + 2 * 60) * 100); // 2:00,00 on the course
    openCard();
    // A draft keeps no journal, so the protocol is made preliminary before the journal is
    // measured.
    upsertPublication(db(), u"slalom"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    runQueued();
    const qsizetype before = journal().size();
    EXPECT_EQ(shown(crews[0], Column::Result), u"2:00,00"_s);

    ui::PenaltyDialog* dialog = openPenalties(crews[0]);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->gateEditor(), nullptr);
    EXPECT_EQ(focusedName(), u"gateCell_1"_s);
    // A course of ten gates opens as ten zeros, although none of them is stored.
    EXPECT_EQ(cellTexts(), QStringList(10, u"0"_s));
    EXPECT_EQ(inDialog<QLabel>(u"gateTotalLabel"_s)->text(), u"0:00,00"_s);

    // Gate 1 touched, gate 2 missed, gate 3 touched; gate 4 touched and
    // cleared again; back on gate 3 a lone 0 clears and a 5 sets it again;
    // a 7 and a Ctrl+5 change nothing.
    typeGates(u"5→50→5→5⌫←05"_s);
    typeGates(u"7"_s);
    press(Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(focusedName(), u"gateCell_3"_s);
    // Comparing the whole row shows that the ignored keys left the neighbouring gates alone as
    // well.
    EXPECT_EQ(cellTexts(), (QStringList{u"5"_s, u"50"_s, u"5"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                        u"0"_s}));

    // The arrows stop at both ends of the row.
    typeGates(u"→→→→→→→→→50"_s);
    EXPECT_EQ(focusedName(), u"gateCell_10"_s);
    EXPECT_EQ(dialog->gateEditor()->cells().back(), 50);
    typeGates(u"←←←←←←←←←←←"_s);
    EXPECT_EQ(focusedName(), u"gateCell_1"_s);
    EXPECT_EQ(dialog->gateEditor()->cells(), (std::vector<int>{5, 50, 5, 0, 0, 0, 0, 0, 0, 50}));
    // 5 + 50 + 5 + 50 is 110 seconds, shown as 1:50,00. With no other penalties yet, the gate
    // total and the attempt's total agree.
    EXPECT_EQ(inDialog<QLabel>(u"gateTotalLabel"_s)->text(), u"1:50,00"_s);
    EXPECT_EQ(inDialog<QLabel>(u"penaltyTotalLabel"_s)->text(), u"1:50,00"_s);

    // One false start on top of the gates.
    QLineEdit* falseStarts = inDialog<QLineEdit>(u"penaltyCount_false_start"_s);
    ASSERT_NE(falseStarts, nullptr);
    falseStarts->setFocus(Qt::TabFocusReason);
    // The old content is selected so that the 1 replaces it instead of being added to it.
    falseStarts->selectAll();
    QTest::keyClick(falseStarts, '1');
    // A false start costs 50 seconds here: 110 + 50 is 160, or 2:40,00. The total follows the
    // typing, before anything is saved.
    EXPECT_EQ(inDialog<QLabel>(u"penaltyTotalLabel"_s)->text(), u"2:40,00"_s);
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog->isOpen());

    // Gates with a zero are left out of storage; the four others are kept as pairs of gate number
    // and seconds.
    EXPECT_EQ(storedGates(crews[0]), (std::vector<GatePenalty>{{1, 5}, {2, 50}, {3, 5}, {10, 50}}));
    // One save gives two journal entries, one for the gates and one for the other penalties, and
    // gate 4, touched and cleared before saving, is in neither.
    EXPECT_EQ(journal().mid(before),
              (QStringList{u"№1 Вятка: 1-я попытка, ворота 1: 0 → 5, ворота 2: 0 → 50, ворота 3: 0 → 5, "
                           u"ворота 10: 0 → 50"_s,
                           u"№1 Вятка: 1-я попытка, штрафы: нет → Фальстарт ×1"_s}));
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"2:40,00"_s);
    // 2:00,00 on the course plus 2:40,00 of penalties.
    EXPECT_EQ(shown(crews[0], Column::Result), u"4:40,00"_s);
    const ui::SlalomSummaryModel* summary = card->slalomSummary()->model();
    ASSERT_GE(summary->rowCount(), 1);
    EXPECT_EQ(summary->index(0, 1).data().toString(), u"Вятка"_s);
    // The other crews have no finish, so this first attempt is also the crew's best and heads the
    // summary.
    EXPECT_EQ(summary->index(0, 3).data().toString(), u"4:40,00"_s);

    // Reopened: the stored row comes back; Backspace on gate 2 and Cancel keep it.
    dialog = openPenalties(crews[0]);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(cellTexts(), (QStringList{u"5"_s, u"50"_s, u"5"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                        u"50"_s}));
    typeGates(u"→⌫"_s);
    // Clearing gate 2 takes 50 off the 160 seconds; the false start is still counted, so 110
    // remain.
    EXPECT_EQ(inDialog<QLabel>(u"penaltyTotalLabel"_s)->text(), u"1:50,00"_s);
    QTest::mouseClick(inDialog<QPushButton>(u"penaltyCancelButton"_s), Qt::LeftButton);
    runQueued();
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(storedGates(crews[0]), (std::vector<GatePenalty>{{1, 5}, {2, 50}, {3, 5}, {10, 50}}));
    // The two entries of the first save are still the only new ones: Cancel adds none.
    EXPECT_EQ(journal().size(), before + 2);
    EXPECT_TRUE(errorToasts().empty());
}

TEST_F(GateEditorTest, TheGateCountIsOneToFifteenForTheWholeCourse)
{
    listCrews();
    // Свирь has a missed gate 8 stored before any count was chosen.
    saveGatePenalties(db(), crews[3], u"slalom"_s, 1, {0, 0, 0, 0, 0, 0, 0, 50});
    openCard();

    ui::PenaltyDialog* dialog = openPenalties(crews[0]);
    ASSERT_NE(dialog, nullptr);
    auto* select = inDialog<QComboBox>(u"gateCountSelect"_s);
    ASSERT_NE(select, nullptr);
    // The prompt and the numbers 1 to 15.
    ASSERT_EQ(select->count(), 16);
    EXPECT_EQ(select->itemText(0), u"— выберите —"_s);
    EXPECT_EQ(select->itemText(1), u"1"_s);
    EXPECT_EQ(select->itemText(15), u"15"_s);
    EXPECT_EQ(select->findText(u"20"_s), -1);
    EXPECT_TRUE(inDialog<QLabel>(u"gateEmptyWarning"_s)->isVisible());
    // With no count chosen, a crew without stored gates has no cells at all, not a row of some
    // default length.
    EXPECT_EQ(dialog->gateEditor()->cell(1), nullptr);

    // Counts outside 8–14 are advised against but accepted.
    const QString advice =
        u"По правилам ФРР на дистанции 8–14 ворот (правила, раздел V, п. 16.9). Для местных соревнований можно оставить."_s;
    const struct {
        QString count;
        QString advice;
    } cases[] = {{u"15"_s, advice}, {u"8"_s, QString()}, {u"14"_s, QString()}, {u"1"_s, advice}, {u"6"_s, advice}};
    // The counts are chosen one after another in the same open dialog, so the last of them, 6, is
    // the one saved below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        chooseCount(c.count);
        auto* adviceLabel = inDialog<QLabel>(u"gateCountAdvice"_s);
        EXPECT_EQ(adviceLabel->isVisible(), !c.advice.isEmpty());
        EXPECT_EQ(adviceLabel->text(), c.advice);
        // Cells of the previous count may still await deletion; they are removed before the new
        // row is counted.
        flushDeferredDeletes();
        EXPECT_EQ(cellTexts().size(), c.count.toInt());
    }
    EXPECT_EQ(select->count(), 15); // "— выберите —" went with the choice
    EXPECT_FALSE(inDialog<QLabel>(u"gateEmptyWarning"_s)->isVisible());
    QTest::mouseClick(inDialog<QPushButton>(u"penaltySaveButton"_s), Qt::LeftButton);
    runQueued();
    EXPECT_FALSE(dialog->isOpen());
    // The count chosen in one crew's dialog is stored with the competition, while the crew itself
    // gets no gates, since none were typed.
    EXPECT_EQ(readCompetition(db()).slalomGates, 6);
    EXPECT_TRUE(storedGates(crews[0]).empty());

    // Another crew's row follows the course; Свирь's gate 8 lies beyond it.
    dialog = openPenalties(crews[3]);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(inDialog<QComboBox>(u"gateCountSelect"_s)->currentText(), u"6"_s);
    // The row is longer than the course: it stretches to gate 8 so that the stored 50 can be seen
    // and removed.
    EXPECT_EQ(cellTexts(), (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"50"_s}));
    auto* beyond = inDialog<QLabel>(u"gateBeyondWarning"_s);
    EXPECT_TRUE(beyond->isVisible());
    EXPECT_EQ(beyond->text(),
              u"Есть штрафы на воротах за пределами дистанции из 6 ворот: уберите их или выберите больше ворот."_s);
    // Seven steps go from gate 1 to gate 8, and Backspace clears it. The warning goes at once,
    // without waiting for the save.
    typeGates(u"→→→→→→→⌫"_s);
    EXPECT_EQ(focusedName(), u"gateCell_8"_s);
    EXPECT_FALSE(beyond->isVisible());
    EXPECT_EQ(inDialog<QLabel>(u"penaltyTotalLabel"_s)->text(), u"0:00,00"_s);
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_TRUE(storedGates(crews[3]).empty());
    // The total is shown as a zero time, not as an empty cell.
    EXPECT_EQ(shown(crews[3], Column::Penalties), u"0:00,00"_s);
    EXPECT_TRUE(errorToasts().empty());
}

} // namespace
} // namespace plyx::test
