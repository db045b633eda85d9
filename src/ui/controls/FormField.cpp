/*
 * Builds captioned fields, arranges them in a column grid and ties a save button to their content.
 * FormField wraps one control and judges whether it is filled; the grid asks it only whether it
 * needs a whole row. The button binding listens to the controls' change signals and on each change
 * runs requiredFieldsFilled over the form again, so no filled state is stored that could go stale.
 */
#include "ui/controls/FormField.h"

#include "ui/controls/DateField.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace plyx::ui {
namespace {

const QString kRequiredMark = QStringLiteral(" *");

// A FormField answers for itself, so a formWide property set on one has no effect; for other
// widgets an unset property reads as false. Layout items without a widget arrive here as null and
// count as narrow.
bool isWideWidget(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* field = qobject_cast<const FormField*>(widget))
        return field->isWide();
    return widget->property("formWide").toBool();
}

} // namespace

FormField::FormField(const QString& caption, QWidget* control, const QString& hint, bool wide, QWidget* parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_control(control)
    , m_wide(wide)
{
    setObjectName(QStringLiteral("formField"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Extra height goes above the caption: controls of a row line up.
    layout->addStretch(1);

    m_captionLabel = new QLabel(caption, this);
    m_captionLabel->setObjectName(QStringLiteral("formFieldCaption"));
    m_captionLabel->setProperty("plyxRole", QStringLiteral("caption"));
    m_captionLabel->setTextFormat(Qt::PlainText);
    m_captionLabel->setWordWrap(true);
    layout->addWidget(m_captionLabel);

    m_hintLabel = new QLabel(hint, this);
    m_hintLabel->setObjectName(QStringLiteral("formFieldHint"));
    m_hintLabel->setProperty("plyxRole", QStringLiteral("hint"));
    m_hintLabel->setTextFormat(Qt::PlainText);
    m_hintLabel->setWordWrap(true);
    m_hintLabel->setVisible(!hint.isEmpty());
    layout->addWidget(m_hintLabel);

    if (control) {
        control->setParent(this);
        layout->addWidget(control);
        m_captionLabel->setBuddy(control);
        // A name the control already has is kept. Otherwise a caption "Name *" gives "Name", since
        // the mark is not part of what the field is called.
        if (control->accessibleName().isEmpty()) {
            QString name = caption;
            if (name.endsWith(kRequiredMark))
                name.chop(kRequiredMark.size());
            control->setAccessibleName(name);
        }
    }
}

bool FormField::isRequired() const
{
    return m_caption.endsWith(kRequiredMark);
}

bool FormField::isFilled() const
{
    // This test must come before the QLineEdit one, because a DateField is a QLineEdit too: a
    // half-typed date has text but may have no value, and would otherwise count as filled.
    if (const auto* date = qobject_cast<const DateField*>(m_control))
        return !date->value().isEmpty();
    if (const auto* edit = qobject_cast<const QLineEdit*>(m_control))
        return !edit->text().trimmed().isEmpty();
    // An index of -1, Qt's mark for no selection, counts as unfilled even if the box shows text.
    if (const auto* combo = qobject_cast<const QComboBox*>(m_control))
        return combo->currentIndex() >= 0 && !combo->currentText().trimmed().isEmpty();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(m_control))
        return !plain->toPlainText().trimmed().isEmpty();
    if (const auto* rich = qobject_cast<const QTextEdit*>(m_control))
        return !rich->toPlainText().trimmed().isEmpty();
    return true;
}

void FormField::setHint(const QString& hint)
{
    m_hintLabel->setText(hint);
    m_hintLabel->setVisible(!hint.isEmpty());
}

FormGridLayout::FormGridLayout(QWidget* parent)
    : ItemListLayout(parent)
{
}

int FormGridLayout::columnsFor(int width, int spacing)
{
    // n columns need n * 260 + (n - 1) * spacing, so adding one spacing to the width makes it a
    // plain division. With spacing 16, a width of 536 gives 552 / 276 = 2 columns and 535 gives 1;
    // narrower widths still get one.
    return std::max(1, (width + spacing) / (kMinColumnWidth + spacing));
}

Qt::Orientations FormGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

QSize FormGridLayout::minimumSize() const
{
    return largestMinimum(kMinColumnWidth);
}

QSize FormGridLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Just wide enough for two columns: 2 * 260 + 16 = 536 plus the margins.
    const int width = 2 * kMinColumnWidth + m_hSpacing + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

int FormGridLayout::doLayout(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width(), m_hSpacing);
    // The division rounds down and the rest stays free at the right: 1000 wide gives 3 columns of
    // (1000 - 32) / 3 = 322, leaving 2 pixels.
    const int columnWidth = std::max(1, (area.width() - (columns - 1) * m_hSpacing) / columns);

    int y = area.y();
    bool anyRow = false;
    QList<QLayoutItem*> row;
    bool rowWide = false;

    // Word-wrapped captions and hints get taller as the column narrows, so the height is asked for
    // the real width where the item supports that. The result never falls below the item's
    // minimum.
    auto heightOf = [&](QLayoutItem* item, int width) {
        const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        return std::max(h, item->minimumSize().height());
    };
    // Closes the current row: measures it, places it when applying, and moves y below it. With an
    // empty row it does nothing, so callers may flush freely. The gap goes before each row except
    // the first, which leaves none after the last.
    auto flush = [&] {
        if (row.isEmpty())
            return;
        if (anyRow)
            y += m_vSpacing;
        int rowHeight = 0;
        for (QLayoutItem* item : row)
            rowHeight = std::max(rowHeight, heightOf(item, rowWide ? area.width() : columnWidth));
        if (apply) {
            int x = area.x();
            for (QLayoutItem* item : row) {
                const int width = rowWide ? area.width() : columnWidth;
                item->setGeometry(QRect(x, y, width, rowHeight));
                x += width + m_hSpacing;
            }
        }
        y += rowHeight;
        anyRow = true;
        row.clear();
        rowWide = false;
    };

    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        // A wide item first closes the row begun before it, even if columns are left over, then
        // forms a row alone. In two columns, narrow A, wide W, narrow B gives three rows: A, W, B.
        if (isWideWidget(item->widget())) {
            flush();
            row.append(item);
            rowWide = true;
            flush();
            continue;
        }
        row.append(item);
        if (row.size() == columns)
            flush();
    }
    flush();
    return y - area.y() + contentsMargins().top() + contentsMargins().bottom();
}

// The search reaches fields nested at any depth. Visibility is judged relative to the form, so the
// answer is right even before the form itself is shown, while a required field hidden inside it
// does not block saving. A null form, or one without fields, counts as filled.
bool requiredFieldsFilled(const QWidget* form)
{
    if (!form)
        return true;
    const QList<FormField*> fields = form->findChildren<FormField*>();
    return std::all_of(fields.begin(), fields.end(), [form](const FormField* field) {
        return !field->isRequired() || !field->isVisibleTo(form) || field->isFilled();
    });
}

namespace {

// Owns the connections of one save button; replaced when bound again.
class SaveButtonBinding final : public QObject {
public:
    // The button is the parent, so the binding and its connections go away together with the
    // button.
    SaveButtonBinding(QWidget* form, QAbstractButton* button, std::function<bool()> extraValid)
        : QObject(button)
        , m_form(form)
        , m_button(button)
        , m_extraValid(std::move(extraValid))
    {
        setObjectName(QStringLiteral("saveButtonBinding"));
    }

    void update()
    {
        // extraValid runs only once the required fields are filled, so it may rely on that. It is
        // asked again only when a bound control changes or the button is bound again.
        const bool ok = requiredFieldsFilled(m_form) && (!m_extraValid || m_extraValid());
        m_button->setEnabled(ok);
    }

private:
    QWidget* m_form;
    QAbstractButton* m_button;
    std::function<bool()> m_extraValid;
};

} // namespace

void bindSaveButton(QWidget* form, QAbstractButton* saveButton, std::function<bool()> extraValid)
{
    if (!form || !saveButton)
        return;
    // Binding twice must not leave two bindings that set the button by different rules. Deleting
    // the old one also drops its connections, since it is their context object.
    delete saveButton->findChild<QObject*>(QStringLiteral("saveButtonBinding"), Qt::FindDirectChildrenOnly);
    auto* binding = new SaveButtonBinding(form, saveButton, std::move(extraValid));
    const auto update = [binding] { binding->update(); };
    // Optional fields are connected too, so extraValid can depend on them. Controls of other kinds
    // get no connection, in line with isFilled, which treats them as filled.
    for (FormField* field : form->findChildren<FormField*>()) {
        QWidget* control = field->control();
        // The filled state of a date follows its value rather than its text, so it needs this
        // signal besides the textChanged connection it gets below as a QLineEdit.
        if (auto* date = qobject_cast<DateField*>(control))
            QObject::connect(date, &DateField::valueChanged, binding, update);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QObject::connect(edit, &QLineEdit::textChanged, binding, update);
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            QObject::connect(combo, &QComboBox::currentTextChanged, binding, update);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            QObject::connect(plain, &QPlainTextEdit::textChanged, binding, update);
        else if (auto* rich = qobject_cast<QTextEdit*>(control))
            QObject::connect(rich, &QTextEdit::textChanged, binding, update);
    }
    // Sets the button's starting state, since no signal has fired yet.
    binding->update();
}

} // namespace plyx::ui
