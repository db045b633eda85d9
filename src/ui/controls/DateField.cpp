/*
 * Lets the user type a date as digits, puts in the dots and keeps the value in ISO form beside the
 * shown text. Each edit is masked, then parsed; the value changes only when the text is a full
 * valid date or empty. Until then the field is marked invalid, and leaving it brings back the text
 * of the last value.
 */
#include "ui/controls/DateField.h"

#include "core/dates.h"
#include "ui/Theme.h"
#include "ui/controls/KeyboardNavigation.h"

#include <QDate>
#include <QFocusEvent>
#include <QRegularExpression>

namespace plyx::ui {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Measures the cursor in digits rather than characters, because masking shifts the dots. Typing
// "311" with the cursor at 3 gives "31.1"; the third digit now ends at 4, and positionAfterDigits
// puts the cursor there.
int digitsBefore(const QString& text, int position)
{
    int count = 0;
    for (int i = 0; i < position && i < text.size(); ++i)
        count += isAsciiDigit(text[i]) ? 1 : 0;
    return count;
}

// The position just after the n-th digit of the masked text.
int positionAfterDigits(const QString& masked, int digits)
{
    if (digits <= 0)
        return 0;
    int seen = 0;
    for (int i = 0; i < masked.size(); ++i) {
        if (isAsciiDigit(masked[i]) && ++seen == digits)
            return i + 1;
    }
    return static_cast<int>(masked.size());
}

} // namespace

QString maskDate(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits.append(c);
            if (digits.size() == 8)
                break;
        }
    }
    // Empty groups are left out, so no dot trails: "31" stays "31", "3112" becomes "31.12" and
    // "31122024" becomes "31.12.2024".
    QStringList groups;
    for (const QString& group : {digits.mid(0, 2), digits.mid(2, 2), digits.mid(4, 4)}) {
        if (!group.isEmpty())
            groups.append(group);
    }
    return groups.join(QLatin1Char('.'));
}

std::optional<QString> parseDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    // The pattern checks only the shape; this refuses days such as 31.02 and years outside 1900 to
    // 2100.
    if (year < 1900 || year > 2100 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd"));
}

DateField::DateField(QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    setInputMethodHints(Qt::ImhPreferNumbers);
    setProperty("invalid", false);
    connect(this, &QLineEdit::textEdited, this, &DateField::onTextEdited);
}

void DateField::setValue(const QString& isoDate)
{
    if (isoDate == m_value)
        return;
    m_value = isoDate;
    // setText does not emit textEdited, so onTextEdited is not entered and valueEdited stays
    // reserved for the user's own changes.
    showValue();
    emit valueChanged(m_value);
}

void DateField::setAutoFocus(bool autoFocus)
{
    if (autoFocus)
        autoFocusOnShow(this);
}

void DateField::onTextEdited(const QString& text)
{
    const QString masked = maskDate(text);
    if (masked != text) {
        const int digits = digitsBefore(text, cursorPosition());
        setText(masked);
        setCursorPosition(positionAfterDigits(masked, digits));
    }
    // Text without a digit also masks to empty. That counts as clearing the date, not as an
    // invalid one.
    if (masked.isEmpty()) {
        setInvalid(false);
        if (!m_value.isEmpty()) {
            m_value.clear();
            emit valueEdited(m_value);
            emit valueChanged(m_value);
        }
        return;
    }
    const std::optional<QString> parsed = parseDate(masked);
    // An unfinished date such as "31.1" is invalid at once, but m_value keeps the last good date
    // for showValue to restore.
    setInvalid(!parsed);
    if (parsed && *parsed != m_value) {
        m_value = *parsed;
        emit valueEdited(m_value);
        emit valueChanged(m_value);
    }
}

void DateField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu is not leaving it.
    if (m_invalid && event->reason() != Qt::PopupFocusReason)
        showValue();
}

void DateField::setInvalid(bool invalid)
{
    if (invalid == m_invalid)
        return;
    m_invalid = invalid;
    // The style sheet sees the new property value only after a repolish.
    setProperty("invalid", invalid);
    repolish(this);
}

void DateField::showValue()
{
    setText(formatDate(m_value));
    setInvalid(false);
}

} // namespace plyx::ui
