/*
 * Builds the button presets of a message dialog, pairing each set with its labels in display
 * order.
 */
#include "host/DialogService.h"

namespace plyx {

MessageButtons MessageButtons::yesNo()
{
    return {Set::YesNo, {QStringLiteral("Да"), QStringLiteral("Нет")}};
}

MessageButtons MessageButtons::ok(const QString& okLabel)
{
    return {Set::Ok, {okLabel}};
}

MessageButtons MessageButtons::okCancel(const QString& okLabel, const QString& cancelLabel)
{
    return {Set::OkCancel, {okLabel, cancelLabel}};
}

MessageButtons MessageButtons::yesNoCancel(const QString& yesLabel, const QString& noLabel,
                                           const QString& cancelLabel)
{
    // Cancel must stay last, because dismissLabel() takes the last label as the answer.
    return {Set::YesNoCancel, {yesLabel, noLabel, cancelLabel}};
}

} // namespace plyx
