/*
 * Makes Enter move through the fields of a container, and gives a widget focus when it first
 * appears. Both work through event filters that are children of the widget they watch, so they
 * need no cleanup by the caller. The Enter filter stays installed, while the focus filter removes
 * itself after one use.
 */
#include "ui/controls/KeyboardNavigation.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace plyx::ui {
namespace {

const char* const kAdvanceFilterName = "advanceOnEnterFilter";

// The editable part of a combo box or spin box is a QLineEdit of its own;
// the field is the outer control.
QWidget* fieldOf(QWidget* widget)
{
    QWidget* field = widget;
    // Climbs all the way up instead of stopping at the first match, so the outermost combo or spin
    // box wins.
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up))
            field = up;
    }
    return field;
}

bool isField(QWidget* widget)
{
    // Skips the inner line edit of a combo or spin box, which would otherwise count as a second
    // stop for the same field.
    if (fieldOf(widget) != widget)
        return false;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return widget->isEnabled() && widget->isVisible();
    if (qobject_cast<QComboBox*>(widget))
        return widget->isEnabled() && widget->isVisible();
    return false;
}

QList<QWidget*> fieldsInTabOrder(QWidget* container)
{
    QList<QWidget*> fields;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // container, and widgets outside it are passed over.
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
        if (container->isAncestorOf(w) && isField(w) && !fields.contains(w))
            fields.append(w);
    }
    return fields;
}

class AdvanceOnEnterFilter final : public QObject {
public:
    explicit AdvanceOnEnterFilter(QWidget* container)
        : QObject(container)
        , m_container(container)
    {
        setObjectName(QString::fromLatin1(kAdvanceFilterName));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Key presses reach the container only after the focused control has ignored them, so a
        // control that uses Enter itself, such as a multi-line editor, keeps it.
        if (watched != m_container || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the number pad carries KeypadModifier and must still count; Shift+Enter or
        // Ctrl+Enter is left to others.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget* focused = fieldOf(QApplication::focusWidget());
        if (!focused || !m_container->isAncestorOf(focused))
            return false;
        // Qt buttons outside dialogs ignore Enter; users expect it to press them.
        if (qobject_cast<QPushButton*>(focused) || qobject_cast<QToolButton*>(focused)) {
            auto* button = static_cast<QAbstractButton*>(focused);
            if (button->isEnabled())
                button->click();
            // The key is used up even when the button is disabled, so it does not trigger
            // something further up.
            return true;
        }
        const QList<QWidget*> fields = fieldsInTabOrder(m_container);
        const qsizetype at = fields.indexOf(focused);
        // On the last field, or on a widget that is not a field, Enter goes on to its normal
        // handling, for example a dialog's default button.
        if (at < 0 || at + 1 >= fields.size())
            return false;
        fields[at + 1]->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QWidget* m_container;
};

class AutoFocusFilter final : public QObject {
public:
    explicit AutoFocusFilter(QWidget* widget)
        : QObject(widget)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            static_cast<QWidget*>(watched)->setFocus(Qt::OtherFocusReason);
            // Works once, so later shows leave the focus where the user put it. The filter is
            // still running here, hence deleteLater instead of delete.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void advanceOnEnter(QWidget* container)
{
    // The filter is found by its object name, so calling this again for the same container adds
    // nothing.
    if (!container || container->findChild<QObject*>(QString::fromLatin1(kAdvanceFilterName), Qt::FindDirectChildrenOnly))
        return;
    container->installEventFilter(new AdvanceOnEnterFilter(container));
}

void autoFocusOnShow(QWidget* widget)
{
    if (!widget)
        return;
    // A widget already on screen may get no further Show event, so it takes the focus at once.
    if (widget->isVisible()) {
        widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    widget->installEventFilter(new AutoFocusFilter(widget));
}

} // namespace plyx::ui
