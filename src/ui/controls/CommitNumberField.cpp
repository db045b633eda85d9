#include "ui/controls/CommitNumberField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace plyx::ui {

CommitNumberField::CommitNumberField(QWidget* parent)
    : QLineEdit(parent)
{
    setProperty("plyxRole", QStringLiteral("commitNumber"));
    setFixedWidth(kWidth);
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    connect(this, &QLineEdit::textEdited, this, &CommitNumberField::onTextEdited);
}

void CommitNumberField::setValue(std::optional<int> value)
{
    if (value == m_value)
        return;
    m_value = value;
    showValue();
}

void CommitNumberField::setOnCommit(CommitCallback onCommit)
{
    m_onCommit = std::move(onCommit);
}

void CommitNumberField::commit()
{
    m_edited = false;
    if (!m_onCommit)
        return;
    QPointer<CommitNumberField> self(this);
    const CommitCallback onCommit = m_onCommit; // the callback may replace it
    const bool accepted = onCommit(text());
    if (self && !accepted)
        showValue();
}

void CommitNumberField::onTextEdited(const QString& text)
{
    QString digits;
    int cursor = cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
        else if (i < cursorPosition())
            --cursor;
    }
    if (digits != text) {
        setText(digits);
        setCursorPosition(cursor);
    }
    m_edited = true;
}

void CommitNumberField::showValue()
{
    setText(m_value ? QString::number(*m_value) : QString());
    m_edited = false;
}

void CommitNumberField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPointer<CommitNumberField> self(this);
        commit();
        if (self)
            event->ignore(); // travels on to the form's Enter handling
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CommitNumberField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
        break; // coming back to the field the user was in
    case Qt::MouseFocusReason:
        // The press that follows would drop a selection made now.
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
        break;
    default:
        selectAll();
        break;
    }
}

void CommitNumberField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Hidden: the screen is going away (replaced or destroyed with its
    // window); its callbacks must not run on it now.
    // The window's own flag is set before its children hear of the hiding.
    const bool goingAway = !isVisible() || window()->isHidden() || !isVisibleTo(window());
    if (m_edited && event->reason() != Qt::PopupFocusReason && !goingAway)
        commit();
}

} // namespace plyx::ui
