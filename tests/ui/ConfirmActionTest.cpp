// Every destructive action asks first through the host's message dialog;
// only the OK button means yes.

#include "ui/controls/ConfirmAction.h"

#include "support/FakeDialogService.h"

#include <gtest/gtest.h>

namespace plyx::ui {
namespace {

using test::FakeDialogService;

TEST(ConfirmActionTest, AsksAWarningTitledPlyxoraWithTheActionAndCancel)
{
    FakeDialogService dialogs;
    // The answer is queued before the call because confirmAction needs it while it runs; the text
    // must be the label of the OK button to count as yes.
    dialogs.queueMessageAnswer(QStringLiteral("Удалить"));
    const QString message = QStringLiteral("Удалить экипаж №3?\nЕго результаты тоже будут удалены (II.2.4).");
    EXPECT_TRUE(confirmAction(dialogs, message, QStringLiteral("Удалить")));

    // Stops the test here if nothing was asked, since front() on an empty list is undefined.
    ASSERT_EQ(dialogs.messageQuestions().size(), 1u);
    const auto& asked = dialogs.messageQuestions().front();
    EXPECT_EQ(asked.message, message); // line break and compact reference kept
    EXPECT_EQ(asked.title, QStringLiteral("Плайксора"));
    EXPECT_EQ(asked.kind, MessageKind::Warning);
    EXPECT_EQ(asked.buttons, MessageButtons::okCancel(QStringLiteral("Удалить"), QStringLiteral("Отмена")));
}

TEST(ConfirmActionTest, OkLabelDefaultsToYes)
{
    FakeDialogService dialogs;
    dialogs.queueMessageAnswer(QStringLiteral("Да"));
    // The label argument is left out, so the default must both appear on the button and be
    // recognised as consent.
    EXPECT_TRUE(confirmAction(dialogs, QStringLiteral("Продолжить?")));
    EXPECT_EQ(dialogs.messageQuestions().front().buttons.labels,
              (QStringList{QStringLiteral("Да"), QStringLiteral("Отмена")}));
}

TEST(ConfirmActionTest, CancelOrClosingIsNo)
{
    FakeDialogService dialogs;
    dialogs.queueMessageAnswer(QStringLiteral("Отмена"));
    EXPECT_FALSE(confirmAction(dialogs, QStringLiteral("Опубликовать протокол?"), QStringLiteral("Опубликовать")));
    // Closed without a button: the dialog answers with the dismiss label.
    const MessageButtons buttons = MessageButtons::okCancel(QStringLiteral("Опубликовать"), QStringLiteral("Отмена"));
    // Taken from the button set instead of being spelled out, so the test follows whichever label
    // that set treats as dismissal.
    dialogs.queueMessageAnswer(buttons.dismissLabel());
    EXPECT_FALSE(confirmAction(dialogs, QStringLiteral("Опубликовать протокол?"), QStringLiteral("Опубликовать")));
    // Shows that both calls really asked. A confirmAction that returned false without opening a
    // dialog would pass the two checks above but leave answers queued.
    EXPECT_FALSE(dialogs.hasPendingAnswers());
}

} // namespace
} // namespace plyx::ui
