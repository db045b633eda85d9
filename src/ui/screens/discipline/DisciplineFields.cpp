/*
 * Two line edits that keep unfinished typing away from their owners. CommitTextField holds the
 * stored value in m_value beside the visible text and reports only through commit(), while
 * ClockTimeField reports each acceptable text as it is typed and marks the others through
 * updateMark. Both listen to textEdited, which setText does not emit, so a mask or a value set
 * from code cannot loop back into the edit handlers.
 */
#include "ui/screens/discipline/DisciplineFields.h"

#include "core/times.h"
#include "ui/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>

namespace plyx::ui {

// Compares with '0' to '9' because digits of other scripts must not pass: "1a-2" gives "12".
QString digitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

// ---- CommitTextField ------------------------------------------------------------------

CommitTextField::CommitTextField(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &CommitTextField::onTextEdited);
}

// With focus in the field only m_value changes; focusOutEvent brings the text in line later if
// nothing was typed.
void CommitTextField::setValue(const QString& value)
{
    m_value = value;
    if (!hasFocus() && text() != value) {
        setText(value);
        m_edited = false;
    }
}

// m_edited is cleared first, so a focus loss caused by the callback does not commit again. The
// callback runs from a copy and the field is watched by a QPointer, since the callback may destroy
// the field. Accepting does not change m_value: the owner has to pass the new value to setValue.
void CommitTextField::commit()
{
    m_edited = false;
    if (text() == m_value || !m_onCommit)
        return;
    QPointer<CommitTextField> self(this);
    const CommitCallback onCommit = m_onCommit;
    const bool accepted = onCommit(text());
    if (self && !accepted)
        setText(m_value);
}

void CommitTextField::onTextEdited(const QString& text)
{
    m_edited = true;
    if (!m_mask)
        return;
    const QString masked = m_mask(text);
    if (masked != text) {
        // Typing goes on at the end of what the mask made of the text.
        const int fromEnd = text.size() - cursorPosition();
        setText(masked);
        // The cursor keeps its distance from the end: with a digits mask "12a|3" has one character
        // after it and becomes "12|3". The lower bound of 0 covers a mask that drops more than
        // stood before the cursor.
        setCursorPosition(std::max(0, static_cast<int>(masked.size()) - fromEnd));
    }
}

void CommitTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CommitTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A field hidden with its screen must not write anything on the way out.
    const bool goingAway = !isVisible() || window()->isHidden();
    // A popup such as the context menu takes the focus only for a while, so it neither commits nor
    // resets the text.
    if (m_edited && event->reason() != Qt::PopupFocusReason && !goingAway)
        commit();
    else if (!goingAway && text() != m_value && event->reason() != Qt::PopupFocusReason)
        setText(m_value);
}

// ---- ClockTimeField ----------------------------------------------------------------------

ClockTimeField::ClockTimeField(QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("ЧЧ:ММ"));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setFixedWidth(kWidth);
    connect(this, &QLineEdit::textEdited, this, &ClockTimeField::onTextEdited);
}

bool ClockTimeField::isValidTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    return pattern.match(text).hasMatch();
}

// A value that arrives while the field has focus is dropped, not kept for later.
void ClockTimeField::setValue(const QString& value)
{
    if (hasFocus() || text() == value)
        return;
    setText(value);
    m_left = false;
    updateMark();
}

// "09:3" is not marked while being typed but is after leaving; "09:75" is marked at its fifth
// character. An empty text is not marked, even where it is not allowed.
bool ClockTimeField::isShownInvalid() const
{
    const QString t = text();
    const bool valid = isValidTime(t) || t.isEmpty();
    return !valid && (t.size() == 5 || m_left);
}

void ClockTimeField::onTextEdited(const QString& typed)
{
    const QString masked = maskTimeOfDayInput(typed);
    if (masked != typed)
        setText(masked);
    m_left = false;
    updateMark();
    if (m_onChange && (isValidTime(masked) || (m_allowEmpty && masked.isEmpty())))
        m_onChange(masked);
}

void ClockTimeField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_left = false;
    updateMark();
}

void ClockTimeField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_left = true;
    updateMark();
}

// A style sheet does not re-evaluate property selectors by itself, hence the repolish, done only
// when the mark flips.
void ClockTimeField::updateMark()
{
    const bool invalid = isShownInvalid();
    if (property("invalid").toBool() == invalid)
        return;
    setProperty("invalid", invalid);
    setToolTip(invalid ? kClockTimeHint : QString());
    repolish(this);
}

} // namespace plyx::ui
