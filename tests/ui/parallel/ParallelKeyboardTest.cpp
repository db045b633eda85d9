// The parallel sprint run from the keyboard alone: Tab to the build button,
// Space to build, Tab to the first finish, then every finish typed with
// Enter carrying the caret on through the heats as the finals fill in.

#include "ParallelTestSupport.h"

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

class ParallelKeyboardTest : public ParallelFixture {
protected:
    // Presses Tab until the widget has the focus; false after 60 presses.
    bool tabTo(const QString& name)
    {
        for (int i = 0; i < 60; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->objectName() == name)
                return true;
            QTest::keyClick(focus ? focus : host->get(), Qt::Key_Tab);
            runQueued();
        }
        return false;
    }
};

TEST_F(ParallelKeyboardTest, WholeBracketRaced)
{
    sprintInOrder(crews);
    makeParallel();
    find<QWidget>(u"firstStartField"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(u"buildBracketButton"_s));
    press(Qt::Key_Space);
    ASSERT_TRUE(storedView().heats.size() == 4u);

    ASSERT_TRUE(tabTo(u"heatFinish_0"_s));
    // Heat 1 Свирь — Ладога, heat 2 Мста — Вятка, final B, final A; each line:
    // the finish typed and the heat whose field has the caret afterwards.
    const std::vector<std::pair<QString, int>> steps{
        {u"10:01:35,00"_s, 1}, {u"10:01:30,00"_s, 2}, // Ладога wins heat 1
        {u"10:06:50,00"_s, 2}, {u"10:06:40,00"_s, 3}, // Вятка wins heat 2
        {u"10:11:10,00"_s, 3}, {u"10:11:20,00"_s, 4}, // final B: Свирь 1:10 beats Мста 1:20
        {u"10:16:20,00"_s, 4}, {u"10:16:10,00"_s, 4}, // final A: Вятка 1:10 beats Ладога 1:20
    };
    for (const auto& [finish, next] : steps) {
        SCOPED_TRACE(finish.toStdString());
        typeKeys(finish);
        press(Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(heatCard(next)->isAncestorOf(focus));
    }

    std::vector<std::pair<CrewId, std::optional<int>>> places;
    for (const ParallelPlace& p : storedView().places)
        places.emplace_back(p.crewId, p.place);
    EXPECT_EQ(places, (std::vector<std::pair<CrewId, std::optional<int>>>{
                          {crews[0], 1}, {crews[1], 2}, {crews[3], 3}, {crews[2], 4}}));
    EXPECT_EQ(cardText(3, u"heatStateLabel"_s), u"Победитель: №4 Свирь"_s);
    EXPECT_EQ(cardText(4, u"heatStateLabel"_s), u"Победитель: №1 Вятка"_s);
    EXPECT_TRUE(errorToasts().empty());
}

} // namespace
} // namespace plyx::test
