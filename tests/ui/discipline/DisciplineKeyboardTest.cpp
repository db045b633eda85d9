// The start order of a category set up and corrected with the keyboard
// alone: mode, day, first start, interval, generation, then a start time, a
// position and a crew taken out, typed into the table.

#include "DisciplineTestSupport.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::StartOrderModel::Column;

class DisciplineKeyboardTest : public DisciplineFixture {
protected:
    QWidget* focused() const { return QApplication::focusWidget(); }

    void press(Qt::Key key)
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        runQueued();
    }

    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(focused(), static_cast<char>(c.unicode()));
        runQueued();
    }

    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
};

TEST_F(DisciplineKeyboardTest, TheWholeStartOrderFromTheKeyboard)
{
    makeScreen(u"sprint"_s);
    auto* mode = find<QComboBox>(u"startModeSelect"_s);
    ASSERT_TRUE(focusByTab(mode));

    // Down skips the modes that cannot be chosen yet.
    press(Qt::Key_Down);
    EXPECT_EQ(mode->currentText(), u"Вручную"_s);
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->mode, u"manual"_s);

    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), u"startDaySelect"_s);
    press(Qt::Key_Down);
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->startDate, u"2026-06-10"_s);

    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), u"firstStartField"_s);
    type(u"1030"_s);
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->firstStart, u"10:30"_s);

    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), u"intervalField"_s);
    type(u"3"_s);
    press(Qt::Key_Tab);
    EXPECT_EQ(loadStartOrderSettings(db(), u"sprint"_s, men)->intervalMinutes, 3);

    ASSERT_EQ(focusedName(), u"generateStartOrderButton"_s);
    dialogs.queueMessageAnswer(u"Сформировать"_s);
    press(Qt::Key_Space);
    EXPECT_EQ(stored(u"sprint"_s, men),
              (std::vector<std::tuple<CrewId, int, QString>>{{crews[0], 1, u"10:30:00"_s},
                                                             {crews[1], 2, u"10:33:00"_s},
                                                             {crews[2], 3, u"10:36:00"_s},
                                                             {crews[3], 4, u"10:39:00"_s}}));

    // On through the protocol buttons into the table.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QTableView* view = table();
    ASSERT_EQ(focused(), view);
    view->setCurrentIndex(view->model()->index(0, 0));
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Right);
    press(Qt::Key_Down);
    ASSERT_EQ(view->currentIndex(), cell(view, crews[1], Column::Start));
    type(u"1100"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(std::get<2>(stored(u"sprint"_s, men)[1]), u"11:00:00"_s);
    // Enter went on to the next crew's start, ready for the next time.
    EXPECT_EQ(view->currentIndex(), cell(view, crews[2], Column::Start));

    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Left);
    ASSERT_EQ(view->currentIndex(), cell(view, crews[2], Column::Position));
    type(u"9"_s);
    press(Qt::Key_Return);
    EXPECT_EQ(std::get<1>(stored(u"sprint"_s, men).back()), 9);

    // Up to Ладога's participation and out of the discipline with Space.
    view->setCurrentIndex(cell(view, crews[1], Column::Participation));
    press(Qt::Key_Space);
    EXPECT_FALSE(participates(db(), crews[1], u"sprint"_s));
    EXPECT_EQ(focused(), view); // the keyboard stays in the table
    EXPECT_TRUE(errorToasts().empty());
}

} // namespace
} // namespace plyx::test
