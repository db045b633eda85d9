// The slalom on the results card: two attempts typed on their tabs with Enter
// walking down the column, the places only in the best-attempt summary, the
// attempt named in the journal, and the lock of an official protocol.

#include "DisciplineTestSupport.h"

#include "core/publication.h"
#include "core/results.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"
#include "ui/screens/discipline/SlalomSummary.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::ResultsModel::Column;
using SummaryColumn = ui::SlalomSummaryModel::Column;

// Drives the card through real key events and reads it back at three levels: cell text through
// shown(), stored rows through run(), and journal lines through journal(). A test calls
// listCrews() first, then openCard(), which sets the card pointer that model() and summary()
// dereference.
class SlalomResultsTest : public DisciplineFixture {
protected:
    // First attempts from 11:00:00, second ones from 14:00:00, two minutes apart.
    void listCrews()
    {
        // Crew i gets bib i + 1 and starts at minute 2i of both hours. The minute is padded to two
        // digits, so crews[3] becomes bib 4 with starts 11:06:00 and 14:06:00.
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < crews.size(); ++i) {
            const int minute = static_cast<int>(i) * 2;
            entries.push_back({crews[i], static_cast<int>(i) + 1, u"11:%1:00"_s.arg(minute, 2, 10, QLatin1Char('0')),
                               u"14:%1:00"_s.arg(minute, 2, 10, QLatin1Char('0'))});
        }
        saveStartList(db(), u"slalom"_s, men, entries);
    }

    // Returns void because a failed ASSERT_NE leaves the function with a plain return. Start
    // lists, runs and gate penalties saved before this call are what the tests expect to see in
    // the new card.
    void openCard()
    {
        makeScreen(u"slalom"_s);
        card = screen->resultsPanel();
        ASSERT_NE(card, nullptr);
    }

    QTableView* view() const { return find<QTableView>(u"resultsTable"_s); }
    ui::ResultsModel* model() const { return card->model(); }
    QTabBar* attemptTabs() const { return find<QTabBar>(u"resultsAttemptTabs"_s); }

    // Looks a crew up by id, so callers need not know its row. A crew that is not in the model
    // gives an invalid index.
    QModelIndex at(CrewId crewId, Column column) const
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return model()->index(row, ui::ResultsModel::sectionOf(column));
        return {};
    }
    // An invalid index has no data, so a crew without a row reads as an empty string, the same as
    // an empty cell.
    QString shown(CrewId crewId, Column column) const { return at(crewId, column).data().toString(); }

    void typeKeys(const QString& text)
    {
        // The focus widget is asked for again at each character: the first digit lands on the
        // table and opens the cell editor, and the following ones must go to that editor. The cast
        // to char suits the plain digits typed here.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), static_cast<char>(c.unicode()));
    }
    void press(Qt::Key key)
    {
        // Queued work runs before returning, so the caller's checks see the state after the key
        // has taken full effect.
        QTest::keyClick(QApplication::focusWidget(), key);
        runQueued();
    }

    // Types the finishes of the shown attempt from the first crew down,
    // Enter after each, as the secretary does from the paper.
    void typeFinishes(const QStringList& finishes)
    {
        // Focus has to be on the table before the first digit, since typeKeys() sends keys to
        // whatever holds it. The walk starts at crews[0], which must be in row 0 for the row check
        // below to hold.
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(at(crews[0], Column::Finish));
        for (int i = 0; i < finishes.size(); ++i) {
            // Proves that the previous Enter moved down exactly one row. Otherwise the next time
            // would be typed against another crew.
            ASSERT_EQ(view()->currentIndex().row(), i);
            typeKeys(finishes[i]);
            // The digits must have opened the clock editor, so that Enter commits a time and is
            // not handled by the table itself.
            ASSERT_NE(qobject_cast<ui::ClockCsField*>(QApplication::focusWidget()), nullptr);
            press(Qt::Key_Return);
        }
    }

    void chooseOutcome(CrewId crewId, const QString& outcomeId)
    {
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(at(crewId, Column::Status));
        press(Qt::Key_F2);
        // Editors closed earlier may still be waiting for deletion as children of the view. They
        // are destroyed first, and the visibility check below then picks the select that F2 has
        // just opened.
        flushDeferredDeletes();
        QComboBox* select = nullptr;
        for (QComboBox* s : view()->findChildren<QComboBox*>(u"outcomeSelect"_s))
            if (s->isVisible())
                select = s;
        ASSERT_NE(select, nullptr);
        // findData() returns -1 for an unknown outcome id, which the next check catches before the
        // index is used.
        const int index = select->findData(outcomeId);
        ASSERT_GE(index, 0);
        select->setCurrentIndex(index);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand to imitate picking the item.
        emit select->activated(index);
        runQueued();
    }

    // Reads the database rather than the model, so it shows what was really saved. An attempt with
    // no stored row for the crew gives nullopt.
    std::optional<RunRecord> run(CrewId crewId, int attempt) const
    {
        for (const RunRecord& r : loadRuns(file->db(), u"slalom"_s, men, attempt))
            if (r.crewId == crewId)
                return r;
        return std::nullopt;
    }

    // (place, team, attempt, result, points) of the summary, top to bottom.
    std::vector<std::array<QString, 5>> summary() const
    {
        // Columns are read by position, 0 to 4, and rows keep the model's order, so comparing the
        // result also checks the ranking order.
        std::vector<std::array<QString, 5>> out;
        const ui::SlalomSummaryModel* m = card->slalomSummary()->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            std::array<QString, 5> line;
            for (int c = 0; c < 5; ++c)
                line[static_cast<std::size_t>(c)] = m->index(row, c).data().toString();
            out.push_back(line);
        }
        return out;
    }

    // The tests rely on the newest entry being last: they take back() for the latest change and
    // mid() for those added since a remembered size.
    QStringList journal() const
    {
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"slalom"_s, men))
            out << e.description;
        return out;
    }

    // Null until openCard() has run. It is borrowed from the screen and is not deleted here.
    ui::ResultsPanel* card = nullptr;
};

TEST_F(SlalomResultsTest, TwoAttemptsTypedOnTheirTabsRankByTheBetterOne)
{
    listCrews();
    // Вятка touched a pole at gate 2 in the first attempt, Свирь missed gate 3.
    saveGatePenalties(db(), crews[0], u"slalom"_s, 1, {0, 5});
    // The lists hold seconds by gate, in gate order, and both go to attempt 1. That is why the
    // second tab later shows 0:00,00 for Вятка.
    saveGatePenalties(db(), crews[3], u"slalom"_s, 1, {0, 0, 50});
    openCard();

    QTabBar* tabs = attemptTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), u"1-я попытка"_s);
    EXPECT_EQ(tabs->tabText(1), u"2-я попытка"_s);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(card->attempt(), 1);
    EXPECT_EQ(shown(crews[0], Column::Start), u"11:00:00,00"_s);
    EXPECT_EQ(shown(crews[3], Column::Start), u"11:06:00,00"_s);
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"0:05,00"_s);
    EXPECT_EQ(at(crews[0], Column::Penalties).data(Qt::ToolTipRole).toString(),
              u"Штрафы на воротах и прочие нарушения этой попытки"_s);
    EXPECT_EQ(shown(crews[3], Column::Penalties), u"0:50,00"_s);

    // Вятка 2:00,00 + 5 s; Ладога 1:50,00; Мста 2:30,00; Свирь 2:10,00 + 50 s.
    typeFinishes({u"110200"_s, u"110350"_s, u"110630"_s, u"110810"_s});
    ASSERT_EQ(view()->currentIndex(), at(crews[3], Column::Finish)); // the last row keeps the cell
    const struct {
        QString time, result;
    } first[] = {{u"2:00,00"_s, u"2:05,00"_s}, {u"1:50,00"_s, u"1:50,00"_s}, {u"2:30,00"_s, u"2:30,00"_s},
                 {u"2:10,00"_s, u"3:00,00"_s}};
    // The array follows the order of crews. Time is finish minus start, and Result adds the
    // penalties: for Свирь 11:08:10 − 11:06:00 = 2:10,00, plus 50 s makes 3:00,00.
    for (std::size_t i = 0; i < crews.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown(crews[i], Column::Time), first[i].time);
        EXPECT_EQ(shown(crews[i], Column::Result), first[i].result);
    }
    // Finishes are stored in hundredths of a second since midnight: 11:03:50 is 39830 s, so
    // 3983000.
    EXPECT_EQ(run(crews[1], 1)->finishCs, OptCs((11 * 3600 + 3 * 60 + 50) * 100));
    // Typing on the first tab must not create a row for the second attempt.
    EXPECT_FALSE(run(crews[1], 2));

    // The second attempt: its own starts, nothing typed yet.
    tabs->setCurrentIndex(1);
    runQueued();
    EXPECT_EQ(card->attempt(), 2);
    EXPECT_EQ(shown(crews[0], Column::Start), u"14:00:00,00"_s);
    EXPECT_EQ(shown(crews[2], Column::Start), u"14:04:00,00"_s);
    EXPECT_EQ(shown(crews[0], Column::Finish), u""_s);
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"0:00,00"_s);
    // Вятка 1:58,00; Ладога 1:55,00; Мста 2:20,00 but did not finish; Свирь 2:05,00.
    typeFinishes({u"140158"_s, u"140355"_s, u"140620"_s, u"140805"_s});
    // Мста's finish is already typed when the outcome changes, so the Result cell must show the
    // outcome in place of 2:20,00. The two checks below show that only attempt 2 took it.
    chooseOutcome(crews[2], u"dnf"_s);
    EXPECT_EQ(run(crews[2], 2)->status, u"dnf"_s);
    EXPECT_EQ(run(crews[2], 1)->status, u"ok"_s);
    EXPECT_EQ(shown(crews[0], Column::Result), u"1:58,00"_s);
    EXPECT_EQ(shown(crews[2], Column::Result), u"Н/ФИН"_s);
    EXPECT_EQ(run(crews[0], 2)->finishCs, OptCs((14 * 3600 + 1 * 60 + 58) * 100));
    // The first attempt kept what was typed there.
    EXPECT_EQ(run(crews[0], 1)->finishCs, OptCs((11 * 3600 + 2 * 60) * 100));

    // No place on either tab: one muted "—" over place and points.
    for (const int attempt : {2, 1}) {
        SCOPED_TRACE(attempt);
        // The loop goes from the second tab to the first, which leaves attempt 1 on show for the
        // Result check after it.
        tabs->setCurrentIndex(attempt - 1);
        runQueued();
        for (const CrewId c : crews) {
            EXPECT_EQ(shown(c, Column::Place), u"—"_s);
            EXPECT_EQ(shown(c, Column::Points), u""_s);
            EXPECT_EQ(at(c, Column::Place).data(Qt::ToolTipRole).toString(),
                      u"Место считается по лучшей попытке: смотрите сводку под таблицей"_s);
            // The Place cell spans two columns and so covers Points, whose own text is empty.
            EXPECT_EQ(view()->columnSpan(at(c, Column::Place).row(), ui::ResultsModel::sectionOf(Column::Place)), 2);
        }
    }
    EXPECT_EQ(shown(crews[0], Column::Result), u"2:05,00"_s);

    // Ладога's 1:50,00 beats Вятка's better second 1:58,00; Свирь's second
    // 2:05,00 beats its penalised first; Мста keeps its first after a dnf.
    ASSERT_TRUE(card->slalomSummary()->isVisible());
    EXPECT_EQ(find<QLabel>(u"slalomSummaryTitle"_s)->text(), u"Зачёт по лучшей попытке"_s);
    using Line = std::array<QString, 5>;
    // Points follow the place in steps of 15 from 300, so the fourth crew gets 255.
    EXPECT_EQ(summary(), (std::vector<Line>{
                             {u"1"_s, u"Ладога"_s, u"1-я"_s, u"1:50,00"_s, u"300"_s},
                             {u"2"_s, u"Вятка"_s, u"2-я"_s, u"1:58,00"_s, u"285"_s},
                             {u"3"_s, u"Свирь"_s, u"2-я"_s, u"2:05,00"_s, u"270"_s},
                             {u"4"_s, u"Мста"_s, u"1-я"_s, u"2:30,00"_s, u"255"_s},
                         }));

    // Мста's second run, once the dnf is taken back, equals Ладога's best
    // 1:50,00: the other attempt decides (1:55,00 against 2:30,00).
    tabs->setCurrentIndex(1);
    runQueued();
    // The outcome goes back to ok first, so that the new finish counts: 14:05:50 − 14:04:00 =
    // 1:50,00.
    chooseOutcome(crews[2], u"ok"_s);
    view()->setCurrentIndex(at(crews[2], Column::Finish));
    typeKeys(u"140550"_s);
    press(Qt::Key_Return);
    // Equal best times still give separate places and points: Мста takes 285 and does not share
    // Ладога's 300. Вятка and Свирь each drop one place.
    EXPECT_EQ(summary(), (std::vector<Line>{
                             {u"1"_s, u"Ладога"_s, u"1-я"_s, u"1:50,00"_s, u"300"_s},
                             {u"2"_s, u"Мста"_s, u"2-я"_s, u"1:50,00"_s, u"285"_s},
                             {u"3"_s, u"Вятка"_s, u"2-я"_s, u"1:58,00"_s, u"270"_s},
                             {u"4"_s, u"Свирь"_s, u"2-я"_s, u"2:05,00"_s, u"255"_s},
                         }));
    EXPECT_TRUE(errorToasts().empty());
}

TEST_F(SlalomResultsTest, EditsOfAPublishedProtocolNameTheAttempt)
{
    listCrews();
    openCard();
    upsertPublication(db(), u"slalom"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    runQueued();
    // Counted after the publication and its queued work, so that mid(before) holds nothing but the
    // edits made below.
    const qsizetype before = journal().size();

    typeFinishes({u"110200"_s});
    attemptTabs()->setCurrentIndex(1);
    runQueued();
    typeFinishes({u"140158"_s});
    view()->setCurrentIndex(at(crews[0], Column::Start));
    typeKeys(u"140010"_s);
    press(Qt::Key_Return);

    // One entry per edit, oldest first. A dash stands for the value that was empty before, while
    // the start edit shows the listed time it replaced.
    EXPECT_EQ(journal().mid(before), (QStringList{
                                         u"№1 Вятка: 1-я попытка, финиш — → 11:02:00,00"_s,
                                         u"№1 Вятка: 2-я попытка, финиш — → 14:01:58,00"_s,
                                         u"№1 Вятка: 2-я попытка, старт 14:00:00,00 → 14:00:10,00"_s,
                                     }));
    // Moving the start ten seconds later shortens the run: 14:01:58 − 14:00:10 = 1:48,00.
    EXPECT_EQ(shown(crews[0], Column::Time), u"1:48,00"_s);

    // The penalty dialog names the attempt and saves into it.
    view()->setCurrentIndex(at(crews[0], Column::Penalties));
    // On the Penalties cell Enter opens the dialog, not an editor inside the cell.
    press(Qt::Key_Return);
    ui::PenaltyDialog* dialog = card->penaltyDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), u"Штрафы: №1 Вятка — 2-я попытка"_s);
    // The gate editor comes first; the other penalties follow it.
    QLineEdit* falseStarts = dialog->findChild<QLineEdit*>(u"penaltyCount_false_start"_s);
    ASSERT_NE(falseStarts, nullptr);
    // Focus is moved to this field explicitly, because typeKeys() writes to the focused widget and
    // the gate editor stands before it.
    falseStarts->setFocus(Qt::TabFocusReason);
    typeKeys(u"1"_s); // one false start
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(journal().back(), u"№1 Вятка: 2-я попытка, штрафы: нет → Фальстарт ×1"_s);
    // One false start costs 50 s, so the result is 1:48,00 + 0:50,00 = 2:38,00. The first attempt,
    // checked below, stays at 2:00,00 without penalties.
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"0:50,00"_s);
    EXPECT_EQ(shown(crews[0], Column::Result), u"2:38,00"_s);
    attemptTabs()->setCurrentIndex(0);
    runQueued();
    EXPECT_EQ(shown(crews[0], Column::Penalties), u"0:00,00"_s);
    EXPECT_EQ(shown(crews[0], Column::Result), u"2:00,00"_s);
}

TEST_F(SlalomResultsTest, AnOfficialProtocolLocksBothAttempts)
{
    listCrews();
    // No attempt is set on the record, and it lands in the first one, as the summary at the end
    // shows. It is written before the protocol becomes official, so there is a real value to
    // protect.
    RunWrite first;
    first.crewId = crews[0];
    first.discipline = u"slalom"_s;
    first.finishCs = (11 * 3600 + 2 * 60) * 100;
    saveRun(db(), first);
    upsertPublication(db(), u"slalom"_s, men, kResultProtocol, ProtocolStatus::Official, ctx->now());
    openCard();
    ASSERT_TRUE(screen->isLocked());
    EXPECT_TRUE(card->isLocked());
    // A byte image of the whole database, taken once the card is open. Comparing it at the end
    // catches any write, including one that no cell would show.
    const QByteArray image = db().exportImage();

    for (const int attempt : {1, 2}) {
        SCOPED_TRACE(attempt);
        // Either attempt can still be looked at.
        attemptTabs()->setCurrentIndex(attempt - 1);
        runQueued();
        EXPECT_EQ(card->attempt(), attempt);
        for (const Column column : {Column::Start, Column::Finish, Column::Status, Column::Rank}) {
            SCOPED_TRACE(static_cast<int>(column));
            const QModelIndex index = at(crews[0], column);
            EXPECT_FALSE(index.flags() & Qt::ItemIsEditable);
            view()->setFocus(Qt::TabFocusReason);
            view()->setCurrentIndex(index);
            // A digit and F2 are the two ways the other tests open an editor. Here focus must stay
            // on the table and no clock field may appear.
            QTest::keyClick(view(), Qt::Key_1);
            press(Qt::Key_F2);
            EXPECT_EQ(QApplication::focusWidget(), view());
            EXPECT_EQ(view()->findChild<ui::ClockCsField*>(), nullptr);
            // Calls the model directly, past the view, to show that the model refuses the edit
            // itself. Status is given an outcome id, the other columns a number.
            EXPECT_FALSE(model()->setData(index, column == Column::Status ? QVariant(u"dns"_s) : QVariant(qint64(1))));
        }
        // The penalties button opens nothing.
        view()->setCurrentIndex(at(crews[0], Column::Penalties));
        press(Qt::Key_Return);
        // Both outcomes are accepted: the dialog was never created, or it exists but is closed.
        EXPECT_TRUE(card->penaltyDialog() == nullptr || !card->penaltyDialog()->isOpen());
    }
    EXPECT_EQ(db().exportImage(), image);
    // The lock does not stop the ranking: the one stored run, 11:02:00 − 11:00:00 = 2:00,00, still
    // puts Вятка first with 300 points.
    EXPECT_EQ(summary().front(), (std::array<QString, 5>{u"1"_s, u"Вятка"_s, u"1-я"_s, u"2:00,00"_s, u"300"_s}));
}

} // namespace
} // namespace plyx::test
