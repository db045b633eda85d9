// The discipline screen around the start order card: its tabs, the lock of
// an official category and the way the shell builds it.

#include "DisciplineTestSupport.h"

#include "core/publication.h"
#include "ui/app/Screen.h"
#include "ui/app/ScreenFactory.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Opens the screen on one discipline with makeScreen() and checks that it follows the database,
// both in what it shows at first and in changes made while it is open. Such changes reach the
// widgets through queued work, so runQueued() comes between a write or a switch of category and
// the checks. The fixture supplies the men's category and its four crews, and cases add further
// categories. The last case goes through buildScreen() instead, as the shell does.
class DisciplineScreenTest : public DisciplineFixture {};

TEST_F(DisciplineScreenTest, OneTabPerCategoryRunningTheDisciplineEachWithItsOwnCards)
{
    // Created without a list of disciplines, this category still gets a slalom tab, while the next
    // one names sprint alone and gets none.
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    const CategoryId r6 = createCategory(db(), {u"R6"_s, u"open"_s, u"M"_s}, {u"sprint"_s});
    crew(women, u"Нева"_s, 21, u"w1"_s);
    makeScreen(u"slalom"_s);
    EXPECT_EQ(find<QLabel>(u"disciplineTitleLabel"_s)->text(), u"Слалом"_s);
    auto* tabs = find<QTabBar>(u"disciplineCategoryTabs"_s);
    ASSERT_EQ(tabs->count(), 2); // R6 мужчины runs no slalom
    EXPECT_EQ(tabs->tabText(0), u"R4 мужчины"_s);
    EXPECT_EQ(tabs->tabText(1), u"R4 женщины"_s);
    // The ids stand in the same order as the tabs, so a tab's index also finds its category.
    EXPECT_EQ(screen->categoryIds(), (std::vector<CategoryId>{men, women}));
    EXPECT_EQ(screen->currentCategory(), men);
    EXPECT_EQ(modelOf(table())->rowCount(), 4);

    tabs->setCurrentIndex(1);
    runQueued();
    EXPECT_EQ(screen->currentCategory(), women);
    ASSERT_EQ(modelOf(table())->rowCount(), 1);
    EXPECT_EQ(cellText(table(), modelOf(table())->rows()[0].crewId, ui::StartOrderModel::Column::Team), u"Нева"_s);

    // A category taking up the discipline appears as a tab; the selection stays.
    setCategoryDisciplines(db(), r6, {u"sprint"_s, u"slalom"_s});
    runQueued();
    // The new tab is added after the other two, and the open category stays the women's rather
    // than jumping back to the first.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), u"R6 мужчины"_s);
    EXPECT_EQ(screen->currentCategory(), women);

    find<QPushButton>(u"backButton"_s)->click();
    EXPECT_EQ(backCount, 1);
}

// A 1024 px window shows every discipline's page without scrolling it
// sideways: the start order fields wrap, the wide tables scroll by themselves.
TEST_F(DisciplineScreenTest, EveryDisciplinePageFitsANarrowWindow)
{
    for (const QString& discipline : {u"sprint"_s, u"slalom"_s, u"long"_s}) {
        SCOPED_TRACE(discipline.toStdString());
        makeScreen(discipline);
        host->get()->resize(1024, 640);
        runQueued();
        auto* page = find<QScrollArea>(u"disciplinePage"_s);
        ASSERT_NE(page, nullptr);
        // A scroll bar maximum of 0 means the content is no wider than the viewport.
        EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
        auto* second = host->get()->findChild<QWidget*>(u"secondStartField"_s);
        // Only slalom has a second attempt, so for sprint and long the field must be missing, not
        // just hidden.
        EXPECT_EQ(second != nullptr, discipline == u"slalom"_s);
        if (second) {
            // The field's bottom right corner is mapped into viewport coordinates, so the check
            // fails if the field is cut off on the right or lies below the visible height.
            EXPECT_TRUE(page->viewport()->rect().contains(
                second->mapTo(page->viewport(), second->rect().bottomRight())))
                << "the second attempt's first start is cut off";
        }
        // The old screen goes before the next one is made, so that lookups by name under the host
        // cannot return widgets of the previous discipline.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(DisciplineScreenTest, ADisciplineNoCategoryRunsSaysSo)
{
    // Leaves the fixture's only category with sprint, so no category runs the long discipline
    // opened next.
    setCategoryDisciplines(db(), men, {u"sprint"_s});
    makeScreen(u"long"_s);
    auto* empty = find<QLabel>(u"disciplineEmptyLabel"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), u"Эта дисциплина не проводится ни в одном зачёте."_s);
    EXPECT_FALSE(find<QTabBar>(u"disciplineCategoryTabs"_s)->isVisible());
    // With no category to show there is no start order panel, so code that asks for it must expect
    // null.
    EXPECT_EQ(screen->startOrderPanel(), nullptr);
}

TEST_F(DisciplineScreenTest, ApprovalLocksTheOpenCategoryAtOnceAndOnlyIt)
{
    // A second category running the same discipline is needed to show that the lock belongs to a
    // category and not to the whole screen.
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    makeScreen(u"sprint"_s);
    auto* lock = find<QLabel>(u"disciplineLockLabel"_s);
    EXPECT_FALSE(lock->isVisible());
    EXPECT_TRUE(find<QWidget>(u"generateStartOrderButton"_s)->isEnabled());

    // Approved while the screen is open (as the automatic approval does).
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official,
                      u"2026-06-10T12:00:00.000Z"_s);
    runQueued();
    EXPECT_TRUE(screen->isLocked());
    EXPECT_TRUE(lock->isVisible());
    EXPECT_FALSE(find<QWidget>(u"generateStartOrderButton"_s)->isEnabled());

    // Switching to the women's category lifts the lock on the same widgets, though the men's
    // protocol remains official.
    screen->showCategory(women);
    runQueued();
    EXPECT_FALSE(screen->isLocked());
    EXPECT_FALSE(lock->isVisible());
    EXPECT_TRUE(find<QWidget>(u"generateStartOrderButton"_s)->isEnabled());

    // A preliminary protocol does not lock.
    upsertPublication(db(), u"sprint"_s, women, kResultProtocol, ProtocolStatus::Preliminary,
                      u"2026-06-10T12:00:00.000Z"_s);
    runQueued();
    // The women's category is the open one here, so its own preliminary protocol is what is being
    // tested.
    EXPECT_FALSE(screen->isLocked());
}

TEST_F(DisciplineScreenTest, TheShellBuildsTheRunDisciplinesHereAndKeepsThePlaceholderForTheOthers)
{
    int back = 0;
    ui::Navigation nav;
    nav.back = [&back] { ++back; };
    const std::pair<QString, bool> cases[] = {
        {u"sprint"_s, true}, {u"slalom"_s, true}, {u"long"_s, true}, {u"parallel"_s, false}, {u"combined"_s, false},
    };
    for (const auto& [discipline, ours] : cases) {
        SCOPED_TRACE(discipline.toStdString());
        // The unique_ptr deletes each built screen at the end of its round, while nav and the
        // counter its back action refers to still exist.
        std::unique_ptr<QWidget> built(
            ui::buildScreen(ui::Screen::withFile(ui::ScreenName::Discipline, *file, discipline), *ctx, nav, nullptr));
        ASSERT_NE(built, nullptr);
        // qobject_cast gives null for any other widget class, which tells a placeholder from the
        // real screen.
        EXPECT_EQ(qobject_cast<ui::DisciplineScreen*>(built.get()) != nullptr, ours);
        auto* backButton = built->findChild<QPushButton*>(u"backButton"_s);
        ASSERT_NE(backButton, nullptr);
        backButton->click();
    }
    // Each of the five screens is clicked once, so placeholders must call nav.back as well.
    EXPECT_EQ(back, 5);
}

} // namespace
} // namespace plyx::test
