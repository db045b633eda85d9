#pragma once

#include <QString>

namespace plyx {
class DialogService;
}

namespace plyx::ui {

inline const QString kConfirmTitle = QStringLiteral("Плайксора");
inline const QString kConfirmCancelLabel = QStringLiteral("Отмена");

// Asks before a destructive or consequential action: the host's warning
// message titled "Плайксора" with the buttons `okLabel` and "Отмена". Yes
// exactly when the OK button was pressed; closing the dialog any other way
// is no. The message is shown as given (line breaks kept, rule references
// in their compact form). Blocks until answered.
bool confirmAction(DialogService& dialogs, const QString& message, const QString& okLabel = QStringLiteral("Да"));

} // namespace plyx::ui
