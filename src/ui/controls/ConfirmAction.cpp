/*
 * Puts a question to the dialog service and turns the returned button label into a bool by
 * comparing it with `okLabel`.
 */
#include "ui/controls/ConfirmAction.h"

#include "host/DialogService.h"

namespace plyx::ui {

bool confirmAction(DialogService& dialogs, const QString& message, const QString& okLabel)
{
    const QString answer = dialogs.messageDialog(message, kConfirmTitle, MessageKind::Warning,
                                                 MessageButtons::okCancel(okLabel, kConfirmCancelLabel));
    return answer == okLabel;
}

} // namespace plyx::ui
