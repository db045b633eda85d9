// The number cell of the entry tables: digits only, handed over on Enter or
// on leaving, and back to the stored value when the caller refuses.

#include "ui/controls/CommitNumberField.h"

#include "ui/controls/KeyboardNavigation.h"
#include "UiTestSupport.h"

namespace plyx::ui {
namespace {

using test::HostWindow;

class CommitNumberFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = host.add(new QWidget);
        auto* layout = new QVBoxLayout(form);
        field = new CommitNumberField;
        field->setObjectName(QStringLiteral("numberEdit"));
        layout->addWidget(field);
        next = new QLineEdit;
        next->setObjectName(QStringLiteral("nextEdit"));
        layout->addWidget(next);
        field->setValue(5);
        field->setOnCommit([this](const QString& text) {
            commits.append(text);
            return accept;
        });
        ASSERT_TRUE(host.show());
        ASSERT_TRUE(test::focusByTab(field));
    }

    // Declared before the window, which may still call back while it goes.
    QStringList commits;
    bool accept = true;
    HostWindow host;
    QWidget* form = nullptr;
    CommitNumberField* field = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(CommitNumberFieldTest, ShowsTheValueNarrowCentredAndBold)
{
    EXPECT_EQ(field->text(), QStringLiteral("5"));
    EXPECT_EQ(field->width(), 72);
    EXPECT_TRUE(field->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(field->font().bold());
    field->setValue(std::nullopt);
    EXPECT_EQ(field->text(), QString());
}

TEST_F(CommitNumberFieldTest, DropsAnythingButDigitsAsTyped)
{
    QTest::keyClicks(field, QStringLiteral("a7"));
    EXPECT_EQ(field->text(), QStringLiteral("7")); // Tab selected the 5
    QTest::keyClicks(field, QStringLiteral("-1 2,"));
    EXPECT_EQ(field->text(), QStringLiteral("712"));
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CommitNumberFieldTest, EnterCommitsOnceEvenWhenFocusMovesOn)
{
    advanceOnEnter(form);
    QTest::keyClicks(field, QStringLiteral("12"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(commits, QStringList{QStringLiteral("12")});
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("12")); // accepted: the caller will pass the new value
}

TEST_F(CommitNumberFieldTest, RefusedCommitBringsBackTheValue)
{
    accept = false;
    QTest::keyClicks(field, QStringLiteral("a7"));
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(commits, QStringList{QStringLiteral("7")});
    EXPECT_EQ(field->text(), QStringLiteral("5"));
}

TEST_F(CommitNumberFieldTest, LeavingCommitsWhatWasTyped)
{
    QTest::keyClicks(field, QStringLiteral("9"));
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_EQ(commits, QStringList{QStringLiteral("9")});

    // Emptying the field hands over the empty text.
    ASSERT_TRUE(test::focusByTab(field));
    QTest::keyClick(field, Qt::Key_Backspace);
    accept = false;
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(commits, (QStringList{QStringLiteral("9"), QString()}));
    EXPECT_EQ(field->text(), QStringLiteral("5")); // refused: the value again
}

TEST_F(CommitNumberFieldTest, TabbingThroughWithoutTypingCommitsNothing)
{
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(next->hasFocus());
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CommitNumberFieldTest, TextFollowsTheCallersValueButNotTheSameValue)
{
    QTest::keyClicks(field, QStringLiteral("42"));
    field->setValue(5); // a refresh with the stored value: typing stays
    EXPECT_EQ(field->text(), QStringLiteral("42"));
    field->setValue(8);
    EXPECT_EQ(field->text(), QStringLiteral("8"));
    // Nothing typed since the new value: leaving commits nothing.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CommitNumberFieldTest, AScreenGoingAwayCommitsNothing)
{
    auto* outside = host.add(new QLineEdit);
    outside->setObjectName(QStringLiteral("topBarEdit"));
    outside->show();
    QTest::keyClicks(field, QStringLiteral("9"));
    form->hide(); // the root replaces the screen
    EXPECT_TRUE(outside->hasFocus());
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CommitNumberFieldTest, AClosingWindowCommitsNothing)
{
    QTest::keyClicks(field, QStringLiteral("3"));
    host.get()->close();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(commits.isEmpty());
}

} // namespace
} // namespace plyx::ui
