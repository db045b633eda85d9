// The combined standing screen as a secretary reads it at the end of the
// day: the sprint and the long race of R4 мужчины counted together, the
// marks standing in for a missing place (out of competition, disqualified
// from the event, only Н/ФИН) with the explanation of rule V.18.5, a crew
// that skipped the long race, the ranks earned with their journal, the lock
// of an official protocol, the tabs of the categories and the combined
// protocol saved to a folder.
//
// Six crews: Вятка №1, Ладога №2, Мста №3, Свирь №4, Онега №5 (out of
// competition), Кама №6.
//   sprint: Вятка 1:30,00 (1st, 100), Ладога 1:35,00 (2nd, 95), Мста
//           1:40,00 (3rd, 90), Свирь Н/ФИН (4th, 85), Онега 1:20,00 (out of
//           competition, no place), Кама disqualified from the event.
//   long:   Ладога 5:00,00 (1st, 400), Вятка 5:10,00 (2nd, 380), Свирь
//           Н/ФИН (3rd, 360); Мста does not take part.
//   combined: Ладога 95 + 400 = 495 (1), Вятка 100 + 380 = 480 (2),
//           Мста 90 (3); Свирь no finish anywhere: "—"; Онега "ВК";
//           Кама "ДИСКВ/С".

#include "ui/discipline/DisciplineTestSupport.h"

#include "core/publication.h"
#include "core/runs.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/combined/CombinedModel.h"
#include "ui/screens/combined/CombinedScreen.h"
#include "ui/screens/combined/CombinedStandingPanel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

class CombinedScreenTest : public DisciplineFixture {
protected:
    void SetUp() override
    {
        DisciplineFixture::SetUp();
        setCategoryDisciplines(db(), men, {u"sprint"_s, u"long"_s, u"combined"_s});
        crews.push_back(crew(men, u"Онега"_s, 5, u"a5"_s));
        crews.push_back(crew(men, u"Кама"_s, 6, u"a6"_s));
        setOutOfCompetition(db(), crews[4], true);
    }

    void run(CrewId crewId, const QString& discipline, OptCs timeCs, const QString& status = u"ok"_s)
    {
        RunWrite write;
        write.crewId = crewId;
        write.discipline = discipline;
        write.timeCs = timeCs;
        write.timeManual = true;
        write.status = status;
        saveRun(db(), write);
    }

    void raceSprint()
    {
        run(crews[0], u"sprint"_s, 9000);
        run(crews[1], u"sprint"_s, 9500);
        run(crews[2], u"sprint"_s, 10000);
        run(crews[3], u"sprint"_s, std::nullopt, u"dnf"_s);
        run(crews[4], u"sprint"_s, 8000);
        run(crews[5], u"sprint"_s, std::nullopt, u"dsq_event"_s);
    }

    void raceLong()
    {
        setParticipation(db(), crews[2], u"long"_s, false);
        run(crews[1], u"long"_s, 30000);
        run(crews[0], u"long"_s, 31000);
        run(crews[3], u"long"_s, std::nullopt, u"dnf"_s);
    }

    void makeCombined()
    {
        combined = host->add(new ui::CombinedScreen(*ctx, *file, [this] { ++backCount; }));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    ui::CombinedTable* table() const { return find<ui::CombinedTable>(u"combinedTable"_s); }
    ui::CombinedModel* model() const { return static_cast<ui::CombinedModel*>(table()->model()); }
    int rowOf(CrewId crewId) const
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return row;
        return -1;
    }
    QModelIndex at(CrewId crewId, int section) const { return model()->index(rowOf(crewId), section); }

    // Every cell of the row as shown, team first.
    QStringList rowTexts(int row) const
    {
        QStringList out;
        for (int c = 0; c < model()->columnCount(); ++c)
            out << model()->index(row, c).data().toString();
        return out;
    }

    QStringList journal() const
    {
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"combined"_s, men))
            out << e.description;
        return out;
    }

    void clickCell(const QModelIndex& index, QPoint offset = {})
    {
        table()->scrollTo(index);
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table()->visualRect(index).center() + offset);
        runQueued();
    }

    // The rank drop-down of the crew opened by a click, and a choice made in it.
    void chooseRank(CrewId crewId, const QString& rank)
    {
        clickCell(at(crewId, model()->rankSection()));
        flushDeferredDeletes();
        QComboBox* select = nullptr;
        for (QComboBox* s : table()->findChildren<QComboBox*>(u"combinedRankSelect"_s))
            if (s->isVisible())
                select = s;
        ASSERT_NE(select, nullptr);
        const int index = select->findData(rank);
        ASSERT_GE(index, 0);
        select->hidePopup();
        select->setCurrentIndex(index);
        emit select->activated(index);
        runQueued();
    }

    ui::CombinedScreen* combined = nullptr;
};

TEST_F(CombinedScreenTest, StandingCountsHeldDisciplinesAndShowsTheMarks)
{
    raceSprint();
    makeCombined();
    auto* held = find<QLabel>(u"combinedHeldLabel"_s);
    EXPECT_EQ(held->text(), u"Проведено дисциплин: 1 из 2. Протокол предварительный до завершения всех дисциплин."_s);

    // The long race entered on another screen shows here at once.
    raceLong();
    runQueued();
    EXPECT_EQ(held->text(), u"Проведено дисциплин: 2 из 2."_s);

    // Header: the two-row captions.
    QStringList captions;
    QStringList groups;
    for (int c = 0; c < model()->columnCount(); ++c) {
        captions << model()->headerData(c, Qt::Horizontal).toString();
        groups << model()->groupOf(c);
    }
    EXPECT_EQ(captions, (QStringList{u"Команда"_s, u"Номер"_s, u"Место"_s, u"Очки"_s, u"Место"_s, u"Очки"_s,
                                     u"Общая сумма"_s, u"Место"_s, u"Выполнение разряда"_s}));
    EXPECT_EQ(groups, (QStringList{{}, {}, u"Спринт"_s, u"Спринт"_s, u"Длинная гонка"_s, u"Длинная гонка"_s, {}, {},
                                   {}}));

    // Team, number, sprint place and points, long place and points, total, place, rank.
    const QStringList expected[] = {
        {u"Ладога"_s, u"2"_s, u"2"_s, u"95"_s, u"1"_s, u"400"_s, u"495"_s, u"1"_s, u"—"_s},
        {u"Вятка"_s, u"1"_s, u"1"_s, u"100"_s, u"2"_s, u"380"_s, u"480"_s, u"2"_s, u"—"_s},
        {u"Мста"_s, u"3"_s, u"3"_s, u"90"_s, {}, {}, u"90"_s, u"3"_s, u"—"_s},
        {u"Свирь"_s, u"4"_s, u"4"_s, u"85"_s, u"3"_s, u"360"_s, {}, u"—"_s, u"—"_s},
        {u"Онега"_s, u"5"_s, {}, {}, {}, {}, {}, u"ВК"_s, u"—"_s},
        {u"Кама"_s, u"6"_s, {}, {}, {}, {}, {}, u"ДИСКВ/С"_s, u"—"_s},
    };
    ASSERT_EQ(model()->rowCount(), 6);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(rowTexts(row), expected[row]) << row;

    const int place = model()->placeSection();
    EXPECT_TRUE(at(crews[3], place).data(ui::CombinedModel::NoFinishRuleRole).toBool());
    EXPECT_FALSE(at(crews[4], place).data(ui::CombinedModel::NoFinishRuleRole).toBool());
    EXPECT_TRUE(at(crews[5], place).data(ui::CombinedModel::DisqualifiedRole).toBool());
    EXPECT_EQ(at(crews[5], place).data(Qt::ToolTipRole).toString(),
              u"Дисквалификация на соревнования с дисциплины «Спринт»"_s);
    EXPECT_EQ(at(crews[4], model()->teamSection()).data(Qt::ToolTipRole).toString(),
              u"Вне конкурса: экипаж проходит дистанцию без зачёта, мест и очков не получает"_s);
    EXPECT_EQ(find<QLabel>(u"combinedNote"_s)->text(),
              u"Места и очки считаются из результатов дисциплин; вручную здесь вводится только выполнение разряда."_s);

    // Only Свирь's place cell opens the explanation.
    auto* panel = combined->standingPanel();
    clickCell(at(crews[4], place));
    EXPECT_EQ(panel->noFinishRuleDialog(), nullptr);
    clickCell(at(crews[3], place), QPoint(0, 10));
    ui::ModalDialog* dialog = panel->noFinishRuleDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->title(), u"Почему нет места в многоборье"_s);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"noFinishRuleText"_s)->text(),
              u"По правилам, раздел V, п. 18.5, место в многоборье получает экипаж, финишировавший хотя бы в одной "
              u"дисциплине. Пока у экипажа записан только Н/ФИН и нет финиша, общего места нет. Очки за Н/ФИН "
              u"учитываются при подсчёте суммы."_s);
    dialog->findChild<QToolButton*>(u"modalCloseButton"_s)->click();
    runQueued();
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(CombinedScreenTest, RanksAreStoredAndJournalledOnceTheProtocolIsPublished)
{
    raceSprint();
    raceLong();
    makeCombined();

    // A draft keeps no journal.
    chooseRank(crews[1], u"КМС"_s);
    EXPECT_EQ(loadRanksEarned(db(), u"combined"_s, men).at(crews[1]), u"КМС"_s);
    EXPECT_EQ(at(crews[1], model()->rankSection()).data().toString(), u"КМС"_s);
    EXPECT_TRUE(journal().isEmpty());

    upsertPublication(db(), u"combined"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
    runQueued();
    chooseRank(crews[1], u"МС"_s);
    chooseRank(crews[0], u"I"_s);
    chooseRank(crews[1], QString());
    EXPECT_EQ(journal(), (QStringList{u"№2 Ладога: выполнение разряда «КМС» → «МС»"_s,
                                      u"№1 Вятка: выполнение разряда «—» → «I»"_s,
                                      u"№2 Ладога: выполнение разряда «МС» → «—»"_s}));
    EXPECT_EQ(loadRanksEarned(db(), u"combined"_s, men).count(crews[1]), 0u);

    // Official: the drop-downs no longer open.
    upsertPublication(db(), u"combined"_s, men, kResultProtocol, ProtocolStatus::Official, ctx->now());
    runQueued();
    EXPECT_FALSE(at(crews[0], model()->rankSection()).flags() & Qt::ItemIsEditable);
    clickCell(at(crews[0], model()->rankSection()));
    table()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(table(), Qt::Key_F2);
    runQueued();
    EXPECT_EQ(table()->findChild<QComboBox*>(u"combinedRankSelect"_s), nullptr);
    EXPECT_EQ(loadRanksEarned(db(), u"combined"_s, men).at(crews[0]), u"I"_s);
}

TEST_F(CombinedScreenTest, TabsFollowTheCategoriesHoldingTheCombinedStanding)
{
    // A category without the combined standing gets no tab; one without
    // crews says so.
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s}, {u"sprint"_s, u"combined"_s});
    createCategory(db(), {u"R6"_s, u"open"_s, u"M"_s}, {u"sprint"_s, u"slalom"_s});
    raceSprint();
    makeCombined();
    auto* tabs = find<QTabBar>(u"combinedCategoryTabs"_s);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), u"R4 мужчины"_s);
    EXPECT_EQ(tabs->tabText(1), u"R4 женщины"_s);
    EXPECT_EQ(combined->currentCategory(), men);
    EXPECT_TRUE(find<QLabel>(u"combinedEmptyLabel"_s)->isHidden());

    tabs->setCurrentIndex(1);
    runQueued();
    EXPECT_EQ(combined->currentCategory(), women);
    auto* empty = find<QLabel>(u"combinedEmptyLabel"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), u"В зачёте нет экипажей."_s);
    EXPECT_EQ(find<QLabel>(u"combinedHeldLabel"_s)->text(),
              u"Проведено дисциплин: 0 из 1. Протокол предварительный до завершения всех дисциплин."_s);
    EXPECT_EQ(find<QLabel>(u"publicationTitleLabel"_s)->text(), u"Публикация протокола многоборья"_s);

    find<QPushButton>(u"backButton"_s)->click();
    EXPECT_EQ(backCount, 1);

    // Without any category holding it, only the note stays.
    setCategoryDisciplines(db(), men, {u"sprint"_s, u"long"_s});
    setCategoryDisciplines(db(), women, {u"sprint"_s});
    runQueued();
    auto* none = find<QLabel>(u"combinedNoneLabel"_s);
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), u"Многоборье не проводится ни в одном зачёте."_s);
    EXPECT_FALSE(tabs->isVisible());
}

TEST_F(CombinedScreenTest, CombinedProtocolIsSavedAsPdf)
{
    raceSprint();
    makeCombined();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"многоборье.pdf"_s);
    dialogs.queueSaveAnswer(path);
    find<QPushButton>(u"resultProtocolButton"_s)->click();
    runQueued();
    EXPECT_TRUE(dialogs.saveQuestions().back().defaultPath.endsWith(
        u"Кубок Мсты — Многоборье R4 мужчины — результаты (черновик).pdf"_s))
        << dialogs.saveQuestions().back().defaultPath.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(5), QByteArray("%PDF-"));
    EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Протокол сохранён"_s, ui::ToastKind::Info}}));
}

// Reading the rule and choosing a rank without the mouse.
TEST_F(CombinedScreenTest, KeyboardReachesTheRuleAndTheRanks)
{
    raceSprint();
    raceLong();
    makeCombined();
    ASSERT_TRUE(focusByTab(table()));
    table()->setCurrentIndex(model()->index(0, 0));

    // Down to Свирь's row, right to its place, Enter opens the explanation.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(table(), Qt::Key_Down);
    for (int i = 0; i < model()->placeSection(); ++i)
        QTest::keyClick(table(), Qt::Key_Right);
    ASSERT_EQ(table()->currentIndex(), at(crews[3], model()->placeSection()));
    QTest::keyClick(table(), Qt::Key_Return);
    runQueued();
    ui::ModalDialog* dialog = combined->standingPanel()->noFinishRuleDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isOpen());
    QTest::keyClick(dialog, Qt::Key_Escape);
    runQueued();
    EXPECT_FALSE(dialog->isOpen());

    // Up to Ладога, right to the rank, F2 and the arrows choose "МСМК".
    ASSERT_TRUE(focusByTab(table()));
    table()->setCurrentIndex(at(crews[3], model()->placeSection()));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(table(), Qt::Key_Up);
    QTest::keyClick(table(), Qt::Key_Right);
    ASSERT_EQ(table()->currentIndex(), at(crews[1], model()->rankSection()));
    QTest::keyClick(table(), Qt::Key_F2);
    auto* select = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->objectName(), u"combinedRankSelect"_s);
    QTest::keyClick(select, Qt::Key_Down); // opens the list on "—"
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Down);
    QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Return);
    runQueued();
    EXPECT_EQ(loadRanksEarned(db(), u"combined"_s, men).at(crews[1]), u"МСМК"_s);
}

// On a narrow window the table scrolls sideways by itself: the cards
// around it keep their place and every row stays in view.
TEST_F(CombinedScreenTest, ANarrowWindowScrollsOnlyTheTableSideways)
{
    raceSprint();
    raceLong();
    makeCombined();
    auto* page = find<QScrollArea>(u"combinedPage"_s);
    ASSERT_NE(page, nullptr);
    const int rows = model()->rowCount();
    ASSERT_EQ(rows, 6);

    host->get()->resize(760, 700);
    runQueued();
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(table()->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(table()->horizontalScrollBar()->isVisible());
    EXPECT_GE(table()->viewport()->height(), rows * ui::CombinedTable::kRowHeight);
    EXPECT_EQ(table()->columnWidth(model()->teamSection()), 180);

    // End takes the cursor to the rank column, and the table follows it.
    ASSERT_TRUE(focusByTab(table()));
    table()->setCurrentIndex(model()->index(0, 0));
    QTest::keyClick(table(), Qt::Key_End);
    ASSERT_EQ(table()->currentIndex().column(), model()->rankSection());
    EXPECT_TRUE(table()->viewport()->rect().contains(table()->visualRect(table()->currentIndex())));
    EXPECT_GT(table()->horizontalScrollBar()->value(), 0);

    // Wide again: the team name takes the room, nothing scrolls.
    host->get()->resize(1600, 700);
    runQueued();
    EXPECT_EQ(table()->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(table()->horizontalScrollBar()->isVisible());
    EXPECT_GT(table()->columnWidth(model()->teamSection()), 180);
    EXPECT_EQ(table()->viewport()->height(), rows * ui::CombinedTable::kRowHeight);
}

} // namespace
} // namespace plyx::test
