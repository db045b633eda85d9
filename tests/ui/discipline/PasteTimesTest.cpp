// A column of times pasted into the results table from a spreadsheet: the
// pasted text read, the preview confirmed or cancelled, a bad line skipped,
// the menu and the cell editor leading to the same preview, and the lock of
// an official protocol.

#include "DisciplineTestSupport.h"

#include "core/publication.h"
#include "core/results.h"
#include "ui/screens/discipline/PasteTimes.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::ResultsModel::Column;

// Checks the way from clipboard text to stored times: parsePastedTime reads one cell,
// parsePastedTimes splits the text into cells, and the results panel lays them on the crews from
// the current row down, shows a preview and writes after confirmation. The first two are tested
// here as plain functions, the rest through the table with real key presses. Times are hundredths
// of a second since midnight, so 10:03:10,50 is 36190 seconds and a half, or 3619050. A reading
// without hours stays a bare course time: 03:10,50 is 19050.
TEST(PastedTimeTest, ReadsClockReadingsAndBareCourseTimes)
{
    const struct {
        QString text;
        OptCs cs;
    } cases[] = {
        {u"10:03:10"_s, 3619000},
        {u"10:03:10,50"_s, 3619050},
        {u"10:03:10.50"_s, 3619050},
        {u"10:03:10,5"_s, 3619050}, // tenths
        {u"9:03:10,07"_s, 3259007},
        {u" 23:59:59,99 "_s, 8639999},
        {u"03:10,50"_s, 19050}, // a bare time on the course
        {u"3:10.5"_s, 19050},
        {u"24:00:00"_s, std::nullopt},
        {u"10:60:00"_s, std::nullopt},
        {u"10:03:60"_s, std::nullopt},
        {u"03:61,00"_s, std::nullopt},
        {u"10:03"_s, std::nullopt}, // hours and minutes, or minutes and seconds: not guessed
        {u"100310"_s, std::nullopt},
        {u"10:03:10,123"_s, std::nullopt},
        {u"сход"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ui::parsePastedTime(c.text), c.cs);
    }
}

// A tab ends a piece just as a line break does. Blank pieces at the end are dropped, since
// spreadsheets close a copied column with a line break, but a blank one in the middle stays as an
// unreadable piece: without it the times below would move up to the wrong crews.
TEST(PastedTimeTest, SplitsAtLineBreaksAndTabsKeepingBlankCellsInside)
{
    using ui::PastedTime;
    const struct {
        QString text;
        std::vector<PastedTime> pieces;
    } cases[] = {
        {u"10:03:10\r\n10:05:00,5\r\n"_s, {{u"10:03:10"_s, 3619000}, {u"10:05:00,5"_s, 3630050}}},
        {u"10:03:10\t03:10,50\n"_s, {{u"10:03:10"_s, 3619000}, {u"03:10,50"_s, 19050}}},
        {u"10:03:10\n\nсход\n\n\n"_s, {{u"10:03:10"_s, 3619000}, {u""_s, std::nullopt}, {u"сход"_s, std::nullopt}}},
        {u"\n"_s, {}},
        {u""_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ui::parsePastedTimes(c.text), c.pieces);
    }
}

// Puts five crews with sprint start times and one finished run into the database before a test
// builds its view. Tests of the results card alone call makeResults; those that need the lock of
// an official protocol build the whole screen and take the panel from it. That one run is the
// baseline: a run count of 1 later means the paste wrote no new runs.
class PasteTimesTest : public DisciplineFixture {
protected:
    // Вятка 10:00, Ладога 10:02, Мста 10:04, Свирь 10:06, Шуя 10:08; Вятка
    // finished at 10:03:10,50.
    void SetUp() override
    {
        // The base set-up creates the category and the first four crews, so it must run before a
        // fifth is added.
        DisciplineFixture::SetUp();
        crews.push_back(crew(men, u"Шуя"_s, 5, u"a5"_s));
        std::vector<StartListEntry> entries;
        // Crew i starts at 10:00 plus 2i minutes, and there is no second start time.
        for (std::size_t i = 0; i < crews.size(); ++i)
            entries.push_back({crews[i], static_cast<int>(i) + 1, u"10:%1:00"_s.arg(2 * i, 2, 10, QLatin1Char('0')),
                               std::nullopt});
        saveStartList(db(), u"sprint"_s, men, entries);
        RunWrite run;
        run.crewId = crews[0];
        run.discipline = u"sprint"_s;
        // 10:03:10,50 as hundredths since midnight.
        run.finishCs = 3619050;
        saveRun(db(), run);
    }

    void makeResults()
    {
        // The panel stands alone here, without the screen around it.
        results = host->add(new ui::ResultsPanel(*ctx, *file, u"sprint"_s, men));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    QTableView* view() const { return find<QTableView>(u"resultsTable"_s); }
    // The cast relies on the table using the results model directly, with no proxy model between
    // them.
    ui::ResultsModel* model() const { return static_cast<ui::ResultsModel*>(view()->model()); }
    QModelIndex at(CrewId crewId, Column column) const
    {
        // The row is searched by crew, because places in the table may change. An unlisted crew
        // gives an invalid index, whose text is empty.
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return model()->index(row, ui::ResultsModel::sectionOf(column));
        return {};
    }
    QString shown(CrewId crewId, Column column) const { return at(crewId, column).data().toString(); }

    // Ctrl+V on the crew's cell, as the keyboard does.
    void pasteAt(CrewId crewId, Column column, const QString& clipboard)
    {
        QGuiApplication::clipboard()->setText(clipboard);
        view()->setFocus(Qt::TabFocusReason);
        // The current cell decides both where the paste begins and which column it fills.
        view()->setCurrentIndex(at(crewId, column));
        QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
        runQueued();
    }

    // The preview's rows: crew, before, after, skipped ("1") or not ("").
    std::vector<QStringList> preview() const
    {
        // A closed preview may still await deletion under the same object name; it is removed
        // first so that the lookup finds the current one.
        flushDeferredDeletes();
        auto* table = find<QTableWidget>(u"pastePreviewTable"_s);
        std::vector<QStringList> out;
        // No preview gives an empty list rather than a failure, so a comparison with expected rows
        // reports it.
        if (!table)
            return out;
        for (int r = 0; r < table->rowCount(); ++r)
            out.push_back({table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text(),
                           table->item(r, 2)->data(Qt::UserRole).toBool() ? u"1"_s : u""_s});
        return out;
    }
    void click(const QString& button)
    {
        // As in preview(), leftovers of an earlier dialog are cleared first, or the button found
        // by name might be a dead one.
        flushDeferredDeletes();
        auto* b = find<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        runQueued();
    }
    // The dialog object may not exist yet or may exist closed; both count as not open.
    bool previewOpen() const { return results->pastePreviewDialog() && results->pastePreviewDialog()->isOpen(); }

    std::optional<RunRecord> sprintRun(CrewId crewId) const
    {
        // No value means the crew has no stored run at all, which differs from a run with an empty
        // finish.
        for (const RunRecord& run : loadRuns(file->db(), u"sprint"_s, men))
            if (run.crewId == crewId)
                return run;
        return std::nullopt;
    }
    QStringList journal() const
    {
        // New entries come last, so tests compare the part after a remembered size.
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"sprint"_s, men))
            out << e.description;
        return out;
    }

    // Set by makeResults or taken from the screen, depending on the test.
    ui::ResultsPanel* results = nullptr;
};

TEST_F(PasteTimesTest, APastedColumnOfFinishesIsPreviewedThenWrittenRankedAndJournalled)
{
    // The journal is kept from a preliminary protocol on; with a draft the entries checked below
    // would not exist.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    makeResults();
    const qsizetype journalBefore = journal().size();

    // Three cells copied from a spreadsheet, pasted on Ладога's finish.
    pasteAt(crews[1], Column::Finish, u"10:05:01,20\r\n10:07:00.5\r\n10:09:30\r\n"_s);
    ASSERT_TRUE(previewOpen());
    EXPECT_EQ(results->pastePreviewDialog()->title(), u"Вставка в столбец «Финиш»"_s);
    EXPECT_EQ(find<QLabel>(u"pastePreviewSummary"_s)->text(), u"Будет записано значений: 3."_s);
    // The three lines go to the three crews from the current one down. The preview shows times in
    // full form: 10:07:00.5 becomes 10:07:00,50.
    EXPECT_EQ(preview(), (std::vector<QStringList>{
                             {u"№2 Ладога"_s, u"—"_s, u"10:05:01,20"_s, u""_s},
                             {u"№3 Мста"_s, u"—"_s, u"10:07:00,50"_s, u""_s},
                             {u"№4 Свирь"_s, u"—"_s, u"10:09:30,00"_s, u""_s},
                         }));
    // Nothing is written before the answer.
    EXPECT_EQ(loadRuns(db(), u"sprint"_s, men).size(), 1u);

    click(u"pasteConfirmButton"_s);
    EXPECT_FALSE(previewOpen());
    // Each time is the finish minus the crew's own start: Мста's 10:07:00,50 minus 10:04:00 is
    // 3:00,50, the fastest. The first crew was not in the paste, yet its place 3 shows that the
    // whole category is ranked again.
    const struct {
        std::size_t crew;
        QString finish, time, place, points;
    } expected[] = {
        {0, u"10:03:10,50"_s, u"3:10,50"_s, u"3"_s, u"90"_s},
        {1, u"10:05:01,20"_s, u"3:01,20"_s, u"2"_s, u"95"_s},
        {2, u"10:07:00,50"_s, u"3:00,50"_s, u"1"_s, u"100"_s},
        {3, u"10:09:30,00"_s, u"3:30,00"_s, u"4"_s, u"85"_s},
        {4, u""_s, u""_s, u""_s, u""_s},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.crew);
        EXPECT_EQ(shown(crews[e.crew], Column::Finish), e.finish);
        EXPECT_EQ(shown(crews[e.crew], Column::Time), e.time);
        EXPECT_EQ(shown(crews[e.crew], Column::Place), e.place);
        EXPECT_EQ(shown(crews[e.crew], Column::Points), e.points);
    }
    EXPECT_EQ(sprintRun(crews[2])->finishCs, OptCs(3642050));
    // The crew below the pasted lines gets no empty run.
    EXPECT_FALSE(sprintRun(crews[4]));
    EXPECT_EQ(journal().mid(journalBefore), (QStringList{
                                                u"№2 Ладога: финиш — → 10:05:01,20"_s,
                                                u"№3 Мста: финиш — → 10:07:00,50"_s,
                                                u"№4 Свирь: финиш — → 10:09:30,00"_s,
                                            }));
    // The message is searched for among all toasts, so others may appear beside it.
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), SetupToast{u"Вставлено значений: 3"_s, ui::ToastKind::Info}),
              toasts.end());
    EXPECT_TRUE(errorToasts().empty());
}

TEST_F(PasteTimesTest, CancellingThePreviewChangesNothing)
{
    makeResults();
    // The exported image is compared byte for byte later, which catches a write to any table and
    // not just to the runs.
    const QByteArray image = db().exportImage();
    // The paste begins on a crew that already has a finish, so the preview has an old value to
    // show beside the new one.
    pasteAt(crews[0], Column::Finish, u"10:03:11\n10:05:00\n"_s);
    ASSERT_TRUE(previewOpen());
    // Вятка's finish is replaced, Ладога's added.
    EXPECT_EQ(preview(), (std::vector<QStringList>{
                             {u"№1 Вятка"_s, u"10:03:10,50"_s, u"10:03:11,00"_s, u""_s},
                             {u"№2 Ладога"_s, u"—"_s, u"10:05:00,00"_s, u""_s},
                         }));
    click(u"pasteCancelButton"_s);
    EXPECT_FALSE(previewOpen());
    EXPECT_EQ(db().exportImage(), image);
    EXPECT_EQ(shown(crews[0], Column::Finish), u"10:03:10,50"_s);
    EXPECT_EQ(shown(crews[1], Column::Finish), u""_s);
    // Cancelling is silent: neither a confirmation nor an error is shown.
    EXPECT_TRUE(toasts.empty());
}

TEST_F(PasteTimesTest, BadLinesAndLinesPastTheLastCrewAreMarkedAndSkipped)
{
    makeResults();
    // Starts from Мста down: a time, a word, a time equal to Шуя's schedule,
    // and one more than there are crews.
    pasteAt(crews[2], Column::Start, u"10:04:30\tсход\n10:08:00\n10:10:00,00\n"_s);
    ASSERT_TRUE(previewOpen());
    EXPECT_EQ(results->pastePreviewDialog()->title(), u"Вставка в столбец «Старт»"_s);
    // A bad line still uses up its crew. The word falls to Свирь and is skipped, and 10:08:00 goes
    // to Шуя, not one row up. The fourth piece finds no crew left and is listed without one. Where
    // no start is recorded, the old value shown is the scheduled one.
    EXPECT_EQ(preview(), (std::vector<QStringList>{
                             {u"№3 Мста"_s, u"10:04:00,00"_s, u"10:04:30,00"_s, u""_s},
                             {u"№4 Свирь"_s, u"10:06:00,00"_s, u"«сход» — не время, пропущено"_s, u"1"_s},
                             {u"№5 Шуя"_s, u"10:08:00,00"_s, u"10:08:00,00"_s, u""_s},
                             {u"—"_s, u""_s, u"«10:10:00,00» — ниже нет экипажа, пропущено"_s, u"1"_s},
                         }));
    EXPECT_EQ(find<QLabel>(u"pastePreviewSummary"_s)->text(),
              u"Будет записано значений: 2. Пропущено строк: 2 — они отмечены красным, их экипажи остаются как были."_s);

    click(u"pasteConfirmButton"_s);
    // 10:04:30 is 36270 seconds since midnight.
    EXPECT_EQ(sprintRun(crews[2])->startCs, OptCs(3627000));
    // A skipped line leaves no trace: no run is created, and the table goes on showing the
    // scheduled start.
    EXPECT_FALSE(sprintRun(crews[3]));
    // Шуя's own start is recorded even though it equals the schedule.
    EXPECT_EQ(sprintRun(crews[4])->startCs, OptCs(3648000));
    EXPECT_EQ(shown(crews[2], Column::Start), u"10:04:30,00"_s);
    EXPECT_EQ(shown(crews[3], Column::Start), u"10:06:00,00"_s);
    EXPECT_TRUE(journal().isEmpty()); // a draft keeps no journal
}

TEST_F(PasteTimesTest, AWriteRefusedHalfwayLeavesTheWholeColumnUnwritten)
{
    // Preliminary, so that journal entries of a half-written column would be noticed as well.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    makeResults();
    // The third crew's run cannot be written: the first two must not stay either.
    db().run(u"CREATE TEMP TRIGGER refuse_svir BEFORE INSERT ON run WHEN NEW.crew_id = %1 "
             "BEGIN SELECT RAISE(ABORT, 'диск переполнен'); END"_s.arg(crews[3]));
    const qsizetype journalBefore = journal().size();
    // The paste covers crews 2, 3 and 4, so two runs are accepted before the trigger stops the
    // third.
    pasteAt(crews[1], Column::Finish, u"10:05:00\n10:07:00\n10:09:00\n"_s);
    ASSERT_TRUE(previewOpen());
    click(u"pasteConfirmButton"_s);
    ASSERT_EQ(errorToasts().size(), 1u);
    EXPECT_TRUE(errorToasts()[0].message.startsWith(u"Не удалось вставить время: "_s))
        << errorToasts()[0].message.toStdString();
    // SQLite's ABORT takes back just the failing statement and leaves earlier ones in the
    // transaction. The count stays at 1 because the column is undone as a whole; otherwise it
    // would be 3.
    EXPECT_EQ(loadRuns(db(), u"sprint"_s, men).size(), 1u);
    EXPECT_EQ(journal().size(), journalBefore);
    // The table must not keep showing times that were taken back.
    EXPECT_EQ(shown(crews[1], Column::Finish), u""_s);
    EXPECT_EQ(shown(crews[2], Column::Finish), u""_s);
}

TEST_F(PasteTimesTest, NothingToPasteOrNotATimeColumnIsSaidAndNothingOpens)
{
    makeResults();
    // The first case has the right column but no readable line, the second has good times but the
    // wrong column, so the two messages are told apart by their cause.
    const struct {
        Column column;
        QString clipboard;
        QString error;
    } cases[] = {
        {Column::Finish, u"сход\nН/СТ\n"_s,
         u"В буфере обмена нет времени: нужны строки вида ЧЧ:ММ:СС, ЧЧ:ММ:СС,сс или ММ:СС,сс."_s},
        {Column::Team, u"10:05:00\n10:07:00\n"_s, u"Выберите ячейку старта или финиша, с которой начать вставку."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // Toasts pile up over a test; they are cleared so that the exact comparison sees those of
        // this case.
        toasts.clear();
        pasteAt(crews[1], c.column, c.clipboard);
        EXPECT_FALSE(previewOpen());
        EXPECT_EQ(errorToasts(), (std::vector<SetupToast>{{c.error, ui::ToastKind::Error}}));
    }
    EXPECT_EQ(loadRuns(db(), u"sprint"_s, men).size(), 1u);
}

TEST_F(PasteTimesTest, TheCellMenuAndAnOpenTimeFieldPasteTheColumnToo)
{
    makeResults();
    QGuiApplication::clipboard()->setText(u"10:02:05\n10:04:05\n"_s);

    // A right click on Ладога's start offers the paste.
    const QRect cell = view()->visualRect(at(crews[1], Column::Start));
    // The event is built by hand and sent to the viewport, which is where a table receives mouse
    // input; the position is given in viewport and in screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), view()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view()->viewport(), &event);
    runQueued();
    // The menu is found as the active popup, after queued work has had the chance to show it.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    auto* action = menu->findChild<QAction*>(u"pasteTimesAction"_s);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), u"Вставить столбец времени"_s);
    action->trigger();
    // Triggering the action from code does not close the menu as a click would, so it is closed
    // before the preview is looked for.
    menu->close();
    runQueued();
    ASSERT_TRUE(previewOpen());
    EXPECT_EQ(results->pastePreviewDialog()->title(), u"Вставка в столбец «Старт»"_s);
    EXPECT_EQ(preview().size(), 2u);
    EXPECT_EQ(preview()[0][0], u"№2 Ладога"_s);
    click(u"pasteCancelButton"_s);

    // No menu on a column that is not a time.
    EXPECT_EQ(static_cast<ui::ResultsTable*>(view())->contextMenuFor(at(crews[1], Column::Team)), nullptr);

    // Ctrl+V while typing a finish: two lines are a column, the preview opens
    // and the half-typed time is dropped.
    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(at(crews[2], Column::Finish));
    // The key opens the cell editor with a 1 in it, so the paste below arrives at the editor and
    // not at the table.
    QTest::keyClick(view(), Qt::Key_1);
    ASSERT_NE(qobject_cast<ui::ClockCsField*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    runQueued();
    ASSERT_TRUE(previewOpen());
    EXPECT_EQ(results->pastePreviewDialog()->title(), u"Вставка в столбец «Финиш»"_s);
    // The old value is still a dash: the typed 1 was not stored on the way to the preview.
    EXPECT_EQ(preview()[0], (QStringList{u"№3 Мста"_s, u"—"_s, u"10:02:05,00"_s, u""_s}));
    click(u"pasteCancelButton"_s);
    // The closed editor may still await deletion, so it is flushed before the test looks for one.
    flushDeferredDeletes();
    EXPECT_EQ(view()->findChild<ui::ClockCsField*>(), nullptr);
    EXPECT_FALSE(sprintRun(crews[2]));

    // One line is one time: it goes into the field as typed.
    QGuiApplication::clipboard()->setText(u"10:07:30\n"_s);
    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(at(crews[2], Column::Finish));
    QTest::keyClick(view(), Qt::Key_F2);
    auto* field = qobject_cast<ui::ClockCsField*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    // The closing line break does not make a second piece, so this text counts as one time and
    // stays in the field until Enter.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    runQueued();
    EXPECT_FALSE(previewOpen());
    QTest::keyClick(field, Qt::Key_Return);
    runQueued();
    // 10:07:30 is 36450 seconds since midnight.
    EXPECT_EQ(sprintRun(crews[2])->finishCs, OptCs(3645000));
}

TEST_F(PasteTimesTest, AnOfficialProtocolRefusesThePasteWithTheLockMessage)
{
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official, ctx->now());
    // The lock is checked on the panel as the screen builds it, with the protocol already
    // official.
    makeScreen(u"sprint"_s);
    results = screen->resultsPanel();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(results->isLocked());
    const QByteArray image = db().exportImage();

    pasteAt(crews[1], Column::Finish, u"10:05:00\n10:07:00\n"_s);
    EXPECT_FALSE(previewOpen());
    // The refusal comes before any preview, and the clipboard's content, good here, plays no part
    // in it.
    EXPECT_EQ(errorToasts(), (std::vector<SetupToast>{{ui::kOfficialLockMessage, ui::ToastKind::Error}}));
    // The menu's paste is refused the same way.
    QMenu* menu = static_cast<ui::ResultsTable*>(view())->contextMenuFor(at(crews[1], Column::Start));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(u"pasteTimesAction"_s)->trigger();
    delete menu;
    runQueued();
    EXPECT_FALSE(previewOpen());
    // Toasts were not cleared in between, so the two are the one from the keyboard and the one
    // from the menu.
    EXPECT_EQ(errorToasts().size(), 2u);
    EXPECT_EQ(db().exportImage(), image);
}

TEST_F(PasteTimesTest, APreviewLeftOpenWhenTheProtocolTurnsOfficialClosesUnwritten)
{
    makeScreen(u"sprint"_s);
    results = screen->resultsPanel();
    ASSERT_NE(results, nullptr);
    pasteAt(crews[1], Column::Finish, u"10:05:00\n10:07:00\n"_s);
    ASSERT_TRUE(previewOpen());
    // The status changes in the database while the preview waits for an answer; the queued work
    // below lets the screen learn of it.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official, ctx->now());
    runQueued();
    ASSERT_TRUE(results->isLocked());
    // The preview must go with the lock: left open, its confirm button would still offer to write
    // into an official protocol.
    EXPECT_FALSE(previewOpen());
    EXPECT_EQ(loadRuns(db(), u"sprint"_s, men).size(), 1u);
}

} // namespace
} // namespace plyx::test
