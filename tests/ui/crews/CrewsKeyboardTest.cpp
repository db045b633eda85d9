// The crews editor from the keyboard: a crew is added, its team picked and
// its rowers entered without the mouse; with many crews the cards are built
// as they come into view, and Tab reaches the ones not built yet.

#include "ui/crews/CrewsTestSupport.h"

#include "ui/controls/CommitNumberField.h"
#include "ui/screens/crews/TeamPicker.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using CrewsKeyboardTest = test::CrewsFixture;

// Every step depends on where the last one left the focus: the Space key opens a team picker that
// must take focus, choosing a team must pass it to the new card, and each rower entered must leave
// it in the same picker.
TEST_F(CrewsKeyboardTest, ACrewIsEnteredWithTheKeyboardAlone)
{
    const QStringList surnames{u"Алексеев"_s, u"Борисов"_s, u"Волков"_s, u"Гусев"_s};
    // Ids run from r-0 to r-3 with birth dates 2000-01-01 to 2000-01-04; the single zero in the
    // pattern holds only while i + 1 stays below ten.
    for (int i = 0; i < surnames.size(); ++i)
        inRegistry(person(u"r-%1"_s.arg(i), surnames[i], u"Иван"_s, {}, u"M"_s, u"2000-01-0%1"_s.arg(i + 1)));
    // A second team makes the choice real: the typed "лад" fits Ладога and not Вега, and the saved
    // team is compared with ladoga at the end.
    team(u"t-vega"_s, u"Вега"_s);
    const Team ladoga = team(u"t-ladoga"_s, u"Ладога"_s);
    makeEditor();

    // The focus widget is looked up on each call, not kept, so the keys follow the focus as it
    // moves between pickers.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    const auto type = [](const QString& text) { test::typeText(QApplication::focusWidget(), text); };

    ASSERT_TRUE(test::focusByTab(editor->addCrewButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return editor->newCrewPicker()->hasFocus(); }, 1000));
    type(u"лад"_s);
    press(Qt::Key_Return);
    test::runQueued();
    ASSERT_EQ(editor->crewIds().size(), 1);
    const CrewId id = editor->crewIds()[0];
    CrewCard* shown = card(id);
    EXPECT_FALSE(find<QWidget>(u"newCrewCard"_s)->isVisible());
    EXPECT_TRUE(editor->addCrewButton()->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), shown->mainPicker());

    for (const QString& surname : surnames) {
        SCOPED_TRACE(surname.toStdString());
        ASSERT_EQ(QApplication::focusWidget(), shown->mainPicker());
        type(surname.left(4));
        press(Qt::Key_Return);
        test::runQueued();
    }
    // The main crew is full: its picker is gone and the reserve is next.
    EXPECT_FALSE(shown->mainPicker()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), shown->reservePicker());
    EXPECT_EQ(in<QLabel>(shown, u"mainHeading"_s)->text(), u"Основной состав: 4 из 4"_s);
    EXPECT_TRUE(toasts.empty());

    // The editor is closed and opened again before the saved crew is read, so the checks below
    // cover what outlives the editor.
    closeEditor();
    reopen();
    const std::optional<Crew> saved = crewInFile(id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->categoryId, men);
    EXPECT_EQ(saved->team, ladoga);
    EXPECT_EQ(saved->startNumber, std::nullopt);
    EXPECT_EQ(saved->representative, QString());
    // The members come back in the order they were typed, and false marks each as a main rower,
    // not a reserve.
    EXPECT_EQ(membersInFile(id), (std::vector<std::pair<QString, bool>>{
                                     {u"r-0"_s, false}, {u"r-1"_s, false}, {u"r-2"_s, false}, {u"r-3"_s, false}}));
}

TEST_F(CrewsKeyboardTest, CardsAreBuiltAsTheyComeIntoViewAndTabReachesThem)
{
    QList<CrewId> ids;
    for (int i = 0; i < 30; ++i) {
        const Team t = team(u"t-%1"_s.arg(i), u"Команда %1"_s.arg(i + 1));
        ids.append(crew(men, t, i + 1,
                        {{person(u"a-%1"_s.arg(i), u"Гребцов"_s, u"Гриша"_s, {}, u"M"_s, u"2000-01-01"_s), false}}));
    }
    // The editor sits in a real scroll area, since what is in view decides which cards get built;
    // the stretch below it takes up spare height.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    editor = new CrewsEditor(*ctx, *file);
    column->addWidget(editor);
    column->addStretch(1);
    scroll->setWidget(holder);
    host->add(scroll);
    host->get()->resize(1200, 700);
    ASSERT_TRUE(host->show());
    // The second round gives a turn to work that was queued during the first.
    test::runQueued();
    test::runQueued();

    const auto builtCount = [&] {
        int built = 0;
        for (const CrewId id : ids)
            built += editor->isCardBuilt(id) ? 1 : 0;
        return built;
    };
    EXPECT_EQ(editor->crewIds(), ids);
    EXPECT_TRUE(editor->isCardBuilt(ids.first()));
    EXPECT_FALSE(editor->isCardBuilt(ids.last()));
    EXPECT_NE(editor->findChild<QWidget*>(u"crewCardStandIn_%1"_s.arg(ids.last())), nullptr);
    const int builtAtFirst = builtCount();
    // Half of the 30 crews is a loose ceiling, as the exact count depends on card heights in a 700
    // pixel window.
    ASSERT_LT(builtAtFirst, 15);

    // Tab from the last card built goes on into the next crew's card.
    const int next = builtAtFirst;
    CrewCard* before = card(ids[next - 1]);
    ASSERT_TRUE(test::focusByTab(before->reservePicker()));
    QTest::keyClick(before->reservePicker(), Qt::Key_Tab);
    test::runQueued();
    test::runQueued();
    ASSERT_TRUE(editor->isCardBuilt(ids[next]));
    CrewCard* reached = card(ids[next]);
    EXPECT_EQ(QApplication::focusWidget(), reached->startNumberField());
    // Focus alone would not show that the page scrolled; a non-empty visible region does.
    EXPECT_FALSE(reached->startNumberField()->visibleRegion().isEmpty());
    QTest::keyClick(reached->startNumberField(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before->reservePicker());

    // Scrolling to the end builds the last cards.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test::runQueued();
    test::runQueued();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->isCardBuilt(ids.last()); }, 1000));
    // Jumping to the end must not build the cards passed over, so the total stays under 30.
    EXPECT_LT(builtCount(), 30);
}

} // namespace
} // namespace plyx::ui
