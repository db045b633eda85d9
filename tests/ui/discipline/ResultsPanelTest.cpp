// The results card as the secretary runs a race on it: finishes typed down
// the column with Enter, places and points following at once, a finish
// before the start, the time limit, outcomes with their reason, the journal
// of a published protocol, a disqualification from the event carried into
// the later disciplines, and the lock of an official protocol.

#include "DisciplineTestSupport.h"

#include "core/publication.h"
#include "core/results.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::ResultsModel::Column;

class ResultsPanelTest : public DisciplineFixture {
protected:
    // The sprint start list: the crews in the given order from 10:00:00,
    // `minutes` apart.
    void listCrews(const std::vector<CrewId>& order, int minutes = 2)
    {
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int total = static_cast<int>(i) * minutes;
            entries.push_back({order[i], static_cast<int>(i) + 1,
                               QStringLiteral("%1:%2:00").arg(10 + total / 60, 2, 10, QLatin1Char('0'))
                                   .arg(total % 60, 2, 10, QLatin1Char('0')),
                               std::nullopt});
        }
        saveStartList(db(), u"sprint"_s, men, entries);
    }

    void makeResults(const QString& discipline = u"sprint"_s)
    {
        results = host->add(new ui::ResultsPanel(*ctx, *file, discipline, men));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    QTableView* view() const { return find<QTableView>(u"resultsTable"_s); }
    ui::ResultsModel* model() const { return static_cast<ui::ResultsModel*>(view()->model()); }

    int rowOf(CrewId crewId) const
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return row;
        return -1;
    }
    QModelIndex at(CrewId crewId, Column column) const
    {
        return model()->index(rowOf(crewId), ui::ResultsModel::sectionOf(column));
    }
    QString shown(CrewId crewId, Column column) const { return at(crewId, column).data().toString(); }

    // Keys typed into the focused widget, as the keyboard does.
    void typeKeys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), static_cast<char>(c.unicode()));
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        runQueued();
    }

    // The drop-down of the open cell editor.
    QComboBox* openSelect(const QString& name) const
    {
        flushDeferredDeletes(); // editors closed before
        for (QComboBox* select : view()->findChildren<QComboBox*>(name))
            if (select->isVisible())
                return select;
        return nullptr;
    }

    // Chooses an outcome in the cell's drop-down as a click in its list does.
    void chooseOutcome(CrewId crewId, const QString& outcomeId)
    {
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(at(crewId, Column::Status));
        press(Qt::Key_F2);
        QComboBox* select = openSelect(u"outcomeSelect"_s);
        ASSERT_NE(select, nullptr);
        const int index = select->findData(outcomeId);
        ASSERT_GE(index, 0);
        select->setCurrentIndex(index);
        emit select->activated(index);
        runQueued();
    }

    std::optional<RunRecord> sprintRun(CrewId crewId) const
    {
        for (const RunRecord& run : loadRuns(file->db(), u"sprint"_s, men))
            if (run.crewId == crewId)
                return run;
        return std::nullopt;
    }

    QStringList journal() const
    {
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"sprint"_s, men))
            out << e.description;
        return out;
    }

    ui::ResultsPanel* results = nullptr;
};

TEST_F(ResultsPanelTest, FinishesTypedDownTheColumnRankTheCrewsAtOnce)
{
    crews.push_back(crew(men, u"Шуя"_s, 5, u"a5"_s));
    listCrews(crews);
    makeResults();
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);

    // The scheduled starts stand in the start column; every finish is to fill.
    EXPECT_EQ(shown(crews[0], Column::Start), u"10:00:00,00"_s);
    EXPECT_EQ(shown(crews[4], Column::Start), u"10:08:00,00"_s);
    for (const CrewId c : crews)
        EXPECT_TRUE(at(c, Column::Finish).data(ui::ResultsModel::ToFillRole).toBool());

    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(at(crews[0], Column::Finish));
    // Вятка 3:10,50; Ладога 2:55,20; Мста 3:10,50 (as Вятка, started later);
    // Свирь 2:40,00; Шуя finishes a hundredth before its start.
    const QStringList finishes = {u"10031050"_s, u"10:04:55,20"_s, u"10.07.10.50"_s, u"10084000"_s, u"10075999"_s};
    for (int i = 0; i < finishes.size(); ++i) {
        ASSERT_EQ(view()->currentIndex().row(), i);
        typeKeys(finishes[i]);
        auto* field = qobject_cast<ui::ClockCsField*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->columnKey(), u"finish"_s);
        press(Qt::Key_Return);
        // Written and ranked before the next key.
        ASSERT_TRUE(sprintRun(crews[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(view()->currentIndex().column(), ui::ResultsModel::sectionOf(Column::Finish));

    struct Expected {
        QString finish, time, result, place, points;
    };
    const Expected expected[] = {
        {u"10:03:10,50"_s, u"3:10,50"_s, u"3:10,50"_s, u"3"_s, u"90"_s},
        {u"10:04:55,20"_s, u"2:55,20"_s, u"2:55,20"_s, u"2"_s, u"95"_s},
        {u"10:07:10,50"_s, u"3:10,50"_s, u"3:10,50"_s, u"4"_s, u"85"_s},
        {u"10:08:40,00"_s, u"2:40,00"_s, u"2:40,00"_s, u"1"_s, u"100"_s},
        {u"10:07:59,99"_s, u"финиш раньше старта"_s, u""_s, u""_s, u""_s},
    };
    for (std::size_t i = 0; i < crews.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown(crews[i], Column::Finish), expected[i].finish);
        EXPECT_EQ(shown(crews[i], Column::Time), expected[i].time);
        EXPECT_EQ(shown(crews[i], Column::Result), expected[i].result);
        EXPECT_EQ(shown(crews[i], Column::Place), expected[i].place);
        EXPECT_EQ(shown(crews[i], Column::Points), expected[i].points);
        EXPECT_FALSE(at(crews[i], Column::Finish).data(ui::ResultsModel::ToFillRole).toBool());
    }
    // The early finish is shown as an error, and kept as typed.
    EXPECT_EQ(at(crews[4], Column::Time).data(ui::ResultsModel::ToneRole).toString(), u"danger"_s);
    EXPECT_EQ(sprintRun(crews[4])->finishCs, OptCs(3647999));
    EXPECT_EQ(sprintRun(crews[4])->startCs, OptCs());
    // Nothing journalled before the protocol is published; the rows were
    // updated in place.
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(errorToasts().empty());
}

TEST_F(ResultsPanelTest, TwentyFinishesWithEnterWalkTheWholeColumn)
{
    for (int i = 5; i <= 20; ++i)
        crews.push_back(crew(men, u"Команда %1"_s.arg(i), i, u"a%1"_s.arg(i)));
    listCrews(crews, 1);
    makeResults();
    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(at(crews[0], Column::Finish));
    // Crew k (0-based) starts at 10:00 + k min and takes 5:00 − k s: the last
    // to start is the fastest.
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(view()->currentIndex().row(), k);
        const int seconds = 10 * 3600 + k * 60 + 300 - k;
        typeKeys(u"%1%2%3"_s.arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(seconds % 60, 2, 10, QLatin1Char('0')));
        press(Qt::Key_Return);
    }
    // Enter on the last row stays there.
    EXPECT_EQ(view()->currentIndex().row(), 19);
    const struct {
        int row;
        QString time, place, points;
    } expected[] = {
        {0, u"5:00,00"_s, u"20"_s, u"5"_s},
        {1, u"4:59,00"_s, u"19"_s, u"10"_s},
        {9, u"4:51,00"_s, u"11"_s, u"50"_s},
        {10, u"4:50,00"_s, u"10"_s, u"55"_s},
        {18, u"4:42,00"_s, u"2"_s, u"95"_s},
        {19, u"4:41,00"_s, u"1"_s, u"100"_s},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        const CrewId c = crews[static_cast<std::size_t>(e.row)];
        EXPECT_EQ(shown(c, Column::Time), e.time);
        EXPECT_EQ(shown(c, Column::Place), e.place);
        EXPECT_EQ(shown(c, Column::Points), e.points);
    }
    EXPECT_EQ(loadRuns(db(), u"sprint"_s, men).size(), 20u);
}

TEST_F(ResultsPanelTest, StartsTypedClearedAndRefusedFromTheKeyboard)
{
    listCrews(crews);
    makeResults();
    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(at(crews[0], Column::Start));

    // Typed digits are a clock time; Enter goes on to the next crew's start.
    typeKeys(u"100130"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(sprintRun(crews[0])->startCs, OptCs(36090 * 100));
    EXPECT_EQ(shown(crews[0], Column::Start), u"10:01:30,00"_s);
    EXPECT_EQ(view()->currentIndex(), at(crews[1], Column::Start));

    // A text that is not a time: Enter does nothing, Escape brings the value back.
    typeKeys(u"9:05"_s);
    auto* field = qobject_cast<ui::ClockCsField*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->property("invalid").toBool());
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_FALSE(sprintRun(crews[1]));
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(crews[1], Column::Start), u"10:02:00,00"_s);
    EXPECT_FALSE(sprintRun(crews[1]));

    // Clearing Вятка's own start brings the scheduled start back.
    view()->setCurrentIndex(at(crews[0], Column::Start));
    press(Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);
    EXPECT_EQ(sprintRun(crews[0])->startCs, OptCs());
    EXPECT_EQ(shown(crews[0], Column::Start), u"10:00:00,00"_s);
}

TEST_F(ResultsPanelTest, ALateStartShiftsTheFollowingCrewsUntilOneStartsOnTime)
{
    // A two-minute interval is stored: only then do late starts shift others.
    StartOrderSettings settings = startOrderDefaults(u"sprint"_s);
    settings.firstStart = u"10:00"_s;
    settings.intervalMinutes = 2;
    saveStartOrderSettings(db(), u"sprint"_s, men, settings);
    listCrews(crews); // 10:00, 10:02, 10:04, 10:06
    makeResults();
    view()->setFocus(Qt::TabFocusReason);

    const auto starts = [&] {
        QStringList out;
        for (const CrewId c : crews)
            out << shown(c, Column::Start);
        return out;
    };
    // Ладога leaves a minute late: Мста can go no earlier than 10:05, Свирь 10:07.
    view()->setCurrentIndex(at(crews[1], Column::Start));
    typeKeys(u"100300"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(starts(), (QStringList{u"10:00:00,00"_s, u"10:03:00,00"_s, u"10:05:00,00"_s, u"10:07:00,00"_s}));
    // Свирь's time runs from its shifted start.
    view()->setCurrentIndex(at(crews[3], Column::Finish));
    typeKeys(u"101000"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(shown(crews[3], Column::Time), u"3:00,00"_s);
    // The start list itself keeps its times.
    EXPECT_EQ(stored(u"sprint"_s, men)[2], std::make_tuple(crews[2], 3, u"10:04:00"_s));
    EXPECT_EQ(stored(u"sprint"_s, men)[3], std::make_tuple(crews[3], 4, u"10:06:00"_s));

    // Мста starts on its planned time after all: the shift ends there.
    view()->setCurrentIndex(at(crews[2], Column::Start));
    typeKeys(u"100400"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(starts(), (QStringList{u"10:00:00,00"_s, u"10:03:00,00"_s, u"10:04:00,00"_s, u"10:06:00,00"_s}));
    EXPECT_EQ(shown(crews[3], Column::Time), u"4:00,00"_s);

    // A bare time on the course (start 00:00:00) shifts nobody.
    view()->setCurrentIndex(at(crews[0], Column::Start));
    typeKeys(u"000000"_s);
    press(Qt::Key_Return);
    view()->setCurrentIndex(at(crews[0], Column::Finish));
    typeKeys(u"000123"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(shown(crews[0], Column::Time), u"1:23,00"_s);
    EXPECT_EQ(starts(), (QStringList{u"00:00:00,00"_s, u"10:03:00,00"_s, u"10:04:00,00"_s, u"10:06:00,00"_s}));
}

TEST_F(ResultsPanelTest, OverTheTimeLimitWarnsUntilTheForcedLastPlaceIsChosen)
{
    listCrews(crews);
    RunWrite run;
    run.discipline = u"sprint"_s;
    // Вятка exactly 10:00,00; Ладога one hundredth over; Мста 2:00,00.
    run.crewId = crews[0];
    run.finishCs = 10 * 360000 + 10 * 6000;
    saveRun(db(), run);
    run.crewId = crews[1];
    run.finishCs = 10 * 360000 + 12 * 6000 + 1;
    saveRun(db(), run);
    run.crewId = crews[2];
    run.finishCs = 10 * 360000 + 6 * 6000;
    saveRun(db(), run);
    makeResults();

    auto* warnings = find<QLabel>(u"resultsLimitWarnings"_s);
    EXPECT_TRUE(warnings->isVisible());
    EXPECT_EQ(warnings->text(), u"№2 Ладога: Больше лимита 10 минут — по правилам это последнее место в гонке "
                                u"(правила, раздел V, п. 10.6.1). Исход выберите сами."_s);
    EXPECT_EQ(at(crews[1], Column::Time).data(ui::ResultsModel::ToneRole).toString(), u"warning"_s);
    EXPECT_EQ(at(crews[0], Column::Time).data(ui::ResultsModel::ToneRole).toString(), u"muted"_s);
    // The rules leave the outcome to the secretary: still placed by time.
    EXPECT_EQ(shown(crews[1], Column::Place), u"3"_s);

    chooseOutcome(crews[1], u"last-limit"_s);
    EXPECT_FALSE(warnings->isVisible());
    EXPECT_EQ(shown(crews[1], Column::Status), u"Финишировал, последнее место: превышен лимит времени"_s);
    EXPECT_EQ(shown(crews[1], Column::Place), u"3"_s);
    EXPECT_EQ(shown(crews[1], Column::Result), u"10:00,01"_s);
    EXPECT_EQ(sprintRun(crews[1])->forcedLastReason, u"Превышен лимит времени"_s);
}

TEST_F(ResultsPanelTest, AnotherReasonIsTypedBesideTheOutcome)
{
    listCrews(crews);
    makeResults();
    chooseOutcome(crews[0], u"last-capsize"_s);
    EXPECT_EQ(sprintRun(crews[0])->forcedLastReason, u"Переворот рафта"_s);

    chooseOutcome(crews[0], u"last-other"_s);
    QComboBox* select = openSelect(u"outcomeSelect"_s);
    ASSERT_NE(select, nullptr);
    auto* reason = view()->findChild<QLineEdit*>(u"outcomeReasonField"_s);
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), u""_s);
    EXPECT_EQ(reason->placeholderText(), u"причина последнего места"_s);
    EXPECT_EQ(select->currentData().toString(), u"last-other"_s);
    EXPECT_EQ(sprintRun(crews[0])->forcedLastReason, u""_s);
    EXPECT_TRUE(sprintRun(crews[0])->forcedLast);

    reason->setFocus(Qt::TabFocusReason);
    for (const QChar c : u"Сломано весло"_s) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(reason, &key);
    }
    press(Qt::Key_Return);
    EXPECT_EQ(sprintRun(crews[0])->forcedLastReason, u"Сломано весло"_s);
    EXPECT_EQ(shown(crews[0], Column::Status), u"Финишировал, последнее место: другая причина: Сломано весло"_s);
}

TEST_F(ResultsPanelTest, EditsOfAPublishedProtocolAreJournalled)
{
    listCrews(crews);
    makeResults();
    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(at(crews[0], Column::Finish));
    typeKeys(u"10031050"_s);
    press(Qt::Key_Return);
    EXPECT_TRUE(journal().isEmpty()); // a draft keeps no journal

    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    runQueued();
    const qsizetype before = journal().size();
    view()->setCurrentIndex(at(crews[0], Column::Finish));
    typeKeys(u"10031100"_s);
    press(Qt::Key_Return);
    view()->setCurrentIndex(at(crews[0], Column::Start));
    typeKeys(u"10001000"_s);
    press(Qt::Key_Return);
    chooseOutcome(crews[1], u"dns"_s);
    view()->setCurrentIndex(at(crews[0], Column::Rank));
    press(Qt::Key_F2);
    QComboBox* rank = openSelect(u"rankSelect"_s);
    ASSERT_NE(rank, nullptr);
    const int kms = rank->findData(u"КМС"_s);
    ASSERT_GE(kms, 0);
    emit rank->activated(kms);
    runQueued();

    EXPECT_EQ(journal().mid(before), (QStringList{
                                         u"№1 Вятка: финиш 10:03:10,50 → 10:03:11,00"_s,
                                         u"№1 Вятка: старт 10:00:00,00 → 10:00:10,00"_s,
                                         u"№2 Ладога: исход «Финишировал» → «Не стартовал (Н/СТ)»"_s,
                                         u"№1 Вятка: выполнение разряда «—» → «КМС»"_s,
                                     }));
    EXPECT_EQ(shown(crews[0], Column::Time), u"3:01,00"_s);
    EXPECT_EQ(shown(crews[1], Column::Result), u"Н/СТ"_s);
    EXPECT_EQ(shown(crews[0], Column::Rank), u"КМС"_s);
    EXPECT_EQ(loadRanksEarned(db(), u"sprint"_s, men).at(crews[0]), u"КМС"_s);
}

TEST_F(ResultsPanelTest, ADisqualificationFromTheEventIsCarriedForwardOnlyWhenConfirmed)
{
    listCrews(crews);
    for (const QString& later : {u"slalom"_s, u"long"_s}) {
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < crews.size(); ++i)
            entries.push_back({crews[i], static_cast<int>(i) + 1, u"12:0%1:00"_s.arg(i), std::nullopt});
        saveStartList(db(), later, men, entries);
    }
    makeResults();

    // No: only the sprint run changes; the later lists keep the crew.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    chooseOutcome(crews[0], u"dsq_event"_s);
    ASSERT_EQ(dialogs.messageQuestions().size(), 1u);
    const auto& asked = dialogs.messageQuestions().back();
    EXPECT_EQ(asked.title, u"Плайксора"_s);
    EXPECT_EQ(asked.message, u"«Дисквалификация на соревнования (ДИСКВ/С)» действует на всё соревнование.\n"
                             u"Поставить этот исход экипажу «№1 Вятка» и в дисциплинах: Параллельный спринт, "
                             u"Слалом, Длинная гонка?\n"
                             u"Экипаж также будет убран из стартовых протоколов этих дисциплин: дальше он не "
                             u"стартует."_s);
    EXPECT_EQ(asked.buttons.labels, (QStringList{u"Поставить"_s, u"Отмена"_s}));
    EXPECT_EQ(sprintRun(crews[0])->status, u"dsq_event"_s);
    EXPECT_EQ(shown(crews[0], Column::Result), u"ДИСКВ/С"_s);
    EXPECT_EQ(storedOrder(u"slalom"_s, men).size(), 4u);
    EXPECT_EQ(storedOrder(u"long"_s, men).size(), 4u);
    EXPECT_TRUE(loadRuns(db(), u"long"_s, men).empty());

    // Yes for Ладога: its later runs are disqualified and it leaves their lists.
    dialogs.queueMessageAnswer(u"Поставить"_s);
    chooseOutcome(crews[1], u"dsq_event"_s);
    ASSERT_EQ(dialogs.messageQuestions().size(), 2u);
    EXPECT_EQ(storedOrder(u"slalom"_s, men), (std::vector<CrewId>{crews[0], crews[2], crews[3]}));
    EXPECT_EQ(storedOrder(u"long"_s, men), (std::vector<CrewId>{crews[0], crews[2], crews[3]}));
    const std::vector<RunRecord> longRuns = loadRuns(db(), u"long"_s, men);
    ASSERT_EQ(longRuns.size(), 1u);
    EXPECT_EQ(longRuns[0].crewId, crews[1]);
    EXPECT_EQ(longRuns[0].status, u"dsq_event"_s);
    EXPECT_EQ(loadRuns(db(), u"slalom"_s, men, 2).size(), 1u);
    EXPECT_NE(std::find(toasts.begin(), toasts.end(),
                        SetupToast{u"Исход перенесён: Параллельный спринт, Слалом, Длинная гонка"_s,
                                   ui::ToastKind::Info}),
              toasts.end());
    EXPECT_TRUE(errorToasts().empty());
}

// On a 1024 px window the results table is wider than its card: it scrolls
// sideways by itself, and the start list above keeps every column in view.
TEST_F(ResultsPanelTest, ANarrowWindowScrollsTheResultsTableNotThePage)
{
    listCrews(crews);
    makeScreen(u"sprint"_s);
    host->get()->resize(1024, 640);
    runQueued();
    auto* page = find<QScrollArea>(u"disciplinePage"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(view()->viewport()->height(), model()->rowCount() * view()->verticalHeader()->defaultSectionSize());

    QTableView* start = table();
    const int last = start->model()->columnCount() - 1;
    EXPECT_LE(start->columnViewportPosition(last) + start->columnWidth(last), start->viewport()->width());

    // The last column is reached from the keyboard and scrolled into view.
    view()->setFocus(Qt::TabFocusReason);
    view()->setCurrentIndex(model()->index(0, 0));
    QTest::keyClick(view(), Qt::Key_End);
    ASSERT_EQ(view()->currentIndex().column(), model()->columnCount() - 1);
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->visualRect(view()->currentIndex())));
}

TEST_F(ResultsPanelTest, AnOfficialProtocolLocksEveryEditableCell)
{
    listCrews(crews);
    RunWrite run;
    run.crewId = crews[0];
    run.discipline = u"sprint"_s;
    run.finishCs = 10 * 360000 + 3 * 6000;
    saveRun(db(), run);
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official, ctx->now());
    makeScreen(u"sprint"_s);
    ASSERT_TRUE(screen->isLocked());
    ui::ResultsPanel* card = screen->resultsPanel();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isLocked());
    const QByteArray image = db().exportImage();

    for (const Column column : {Column::Start, Column::Finish, Column::Status, Column::Rank}) {
        SCOPED_TRACE(static_cast<int>(column));
        const QModelIndex index = at(crews[0], column);
        EXPECT_FALSE(index.flags() & Qt::ItemIsEditable);
        // Neither typing, F2 nor a double click opens an editor.
        view()->setFocus(Qt::TabFocusReason);
        view()->setCurrentIndex(index);
        QTest::keyClick(view(), Qt::Key_1);
        press(Qt::Key_F2);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(index).center());
        runQueued();
        EXPECT_EQ(QApplication::focusWidget(), view());
        EXPECT_EQ(view()->findChild<ui::ClockCsField*>(), nullptr);
        EXPECT_EQ(view()->findChild<ui::OutcomeSelect*>(), nullptr);
        EXPECT_EQ(view()->findChild<QComboBox*>(u"rankSelect"_s), nullptr);
        // Even a write handed to the model is refused.
        EXPECT_FALSE(model()->setData(index, column == Column::Status ? QVariant(u"dns"_s) : QVariant(qint64(1))));
    }
    EXPECT_EQ(db().exportImage(), image);
    EXPECT_EQ(shown(crews[0], Column::Finish), u"10:03:00,00"_s);

    // Unlocked again (the protocol back to preliminary), the cells edit.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    runQueued();
    EXPECT_FALSE(card->isLocked());
    EXPECT_TRUE(at(crews[0], Column::Finish).flags() & Qt::ItemIsEditable);
}

} // namespace
} // namespace plyx::test
