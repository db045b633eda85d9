/*
 * Implements the editing widgets of a results table and the painting of a team name. The time
 * field keeps the last value it was given apart from the typed text, so it can tell a change from
 * a mere redisplay and can restore itself. The outcome widget pairs a drop-down with a reason
 * field that shows for one outcome only. Both report user changes through callbacks and leave
 * storing to their owner, who hands the stored state back through setValue() or setRun().
 */
#include "ui/screens/discipline/ResultFields.h"

#include "core/runs.h"
#include "ui/Theme.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace plyx::ui {

// ---- ClockCsField ------------------------------------------------------------------------

ClockCsField::ClockCsField(QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("ЧЧ:ММ:СС,сс"));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setFixedWidth(kWidth);
    // textEdited comes from the user's typing only, not from setText(), so code that sets the text
    // has to refresh the mark itself.
    connect(this, &QLineEdit::textEdited, this, [this] { updateMark(); });
}

// The value is stored in any case, but the text is left alone while the field has focus or holds
// an unsaved edit. A refresh therefore cannot wipe out what is being typed.
void ClockCsField::setValue(OptCs value)
{
    m_value = value;
    const QString shown = formatClockCs(value);
    if (!hasFocus() && !isModified() && text() != shown) {
        setText(shown);
        updateMark();
    }
}

void ClockCsField::setHint(OptCs hint)
{
    setPlaceholderText(hint ? formatClockCs(hint) : QStringLiteral("ЧЧ:ММ:СС,сс"));
}

// The outer optional tells whether the text is acceptable, the inner one whether it holds a time.
// Clearing a field that held 10:00:00,00 gives a present but empty time, which commit() passes on
// as a change.
std::optional<OptCs> ClockCsField::parsed() const
{
    const QString t = text().trimmed();
    if (t.isEmpty())
        return OptCs{};
    const OptCs cs = parseClockCs(t);
    if (!cs)
        return std::nullopt;
    return cs;
}

// An unreadable text does not count as missing, so the "invalid" and "toFill" marks are never set
// together.
bool ClockCsField::isToFill() const
{
    const std::optional<OptCs> p = parsed();
    return m_required && p && !p->has_value();
}

bool ClockCsField::commit()
{
    const std::optional<OptCs> p = parsed();
    if (!p)
        return false;
    if (*p != m_value && m_onChange) {
        // The callback may destroy this field, and m_onChange with it. The copy keeps the running
        // function alive, and the guarded pointer shows whether the field still exists.
        QPointer<ClockCsField> self(this);
        const auto onChange = m_onChange;
        onChange(*p);
        if (!self)
            return true;
    }
    return true;
}

void ClockCsField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPointer<ClockCsField> self(this);
        if (commit() && self)
            emit entered();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ClockCsField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup, such as the field's own context menu, takes focus only for a while, so the typed
    // text is neither handed over nor reset.
    if (event->reason() == Qt::PopupFocusReason || !isVisible())
        return;
    if (!commit())
        setText(formatClockCs(m_value));
    updateMark();
}

void ClockCsField::updateMark()
{
    const bool invalid = isShownInvalid();
    const bool toFill = isToFill();
    // Repolishing is done only when a mark changes. On a new field both properties are unset and
    // read as false.
    if (property("invalid").toBool() == invalid && property("toFill").toBool() == toFill)
        return;
    setProperty("invalid", invalid);
    setProperty("toFill", toFill);
    repolish(this);
}

// ---- ChoiceSelect ------------------------------------------------------------------------

void ChoiceSelect::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // With Ctrl or Alt held, these keys keep their usual QComboBox behaviour.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            showPopup();
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void ChoiceSelect::wheelEvent(QWheelEvent* event)
{
    // Scrolling the page over a drop-down must not change a result.
    event->ignore();
}

// ---- OutcomeSelect -----------------------------------------------------------------------

OutcomeSelect::OutcomeSelect(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_select = new ChoiceSelect(this);
    m_select->setObjectName(QStringLiteral("outcomeSelect"));
    for (const RunOutcome& outcome : runOutcomes())
        m_select->addItem(outcome.label, outcome.id);
    m_select->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_select->setMinimumContentsLength(8);
    row->addWidget(m_select, 1);
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("outcomeReasonField"));
    m_reason->setPlaceholderText(QStringLiteral("причина последнего места"));
    m_reason->hide();
    row->addWidget(m_reason, 1);
    // Focus given to the whole widget lands on the drop-down, so the keyboard works at once.
    setFocusProxy(m_select);

    // activated is sent for a user's choice and not for setCurrentIndex(), so setRun() does not
    // call the outcome callback.
    connect(m_select, &QComboBox::activated, this, [this](int index) {
        const QString id = m_select->itemData(index).toString();
        showReason(id == kLastOtherOutcome);
        if (m_onOutcome)
            m_onOutcome(id);
    });
    connect(m_reason, &QLineEdit::editingFinished, this, &OutcomeSelect::commitReason);
}

void OutcomeSelect::setRun(const QString& status, bool forcedLast, const QString& reason)
{
    const RunOutcome& outcome = outcomeOf(status, forcedLast, reason);
    const int index = m_select->findData(outcome.id);
    if (index >= 0 && index != m_select->currentIndex()) {
        const QSignalBlocker block(m_select);
        m_select->setCurrentIndex(index);
    }
    showReason(outcome.id == kLastOtherOutcome);
    // Updated even while the user is typing, so that commitReason() compares with the latest
    // stored reason.
    m_storedReason = reason;
    if (!m_reason->hasFocus() && m_reason->text() != reason)
        m_reason->setText(outcome.id == kLastOtherOutcome ? reason : QString());
}

QString OutcomeSelect::outcomeId() const
{
    return m_select->currentData().toString();
}

void OutcomeSelect::commitReason()
{
    if (!m_reason->isVisibleTo(this))
        return;
    const QString typed = m_reason->text().trimmed();
    if (typed == m_storedReason || !m_onReason)
        return;
    // Stored before the callback runs: leaving the field and closing the editor can both call this
    // method, and the second call then finds nothing changed.
    m_storedReason = typed;
    m_onReason(typed);
}

void OutcomeSelect::showReason(bool shown)
{
    // isVisibleTo() looks at the field's own hidden flag, so it answers correctly even before the
    // whole widget is on screen.
    if (m_reason->isVisibleTo(this) != shown)
        m_reason->setVisible(shown);
}

// ---- CrewNameCell ------------------------------------------------------------------------

void CrewNameCell::paint(QPainter* painter, const QRect& area, const QFont& font, const QColor& textColor,
                         const QString& name, bool outOfCompetition)
{
    painter->save();
    QFont bold = font;
    bold.setBold(true);
    const int markWidth = outOfCompetition ? QFontMetrics(bold).horizontalAdvance(kMark) : 0;
    const int gap = outOfCompetition ? 6 : 0;
    const QFontMetrics metrics(font);
    // Room for the mark is set aside before the name is shortened. With an area of 200 pixels and
    // a mark of 20, the name gets 200 - 20 - 6 = 174; without the mark it gets all 200.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, area.width() - markWidth - gap);
    painter->setPen(outOfCompetition ? currentPalette().danger : textColor);
    painter->setFont(font);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (outOfCompetition) {
        // Measured from the shortened text, so the mark follows right after a short name instead
        // of standing at the cell's edge.
        const int x = area.left() + metrics.horizontalAdvance(shown) + gap;
        painter->setFont(bold);
        painter->drawText(QRect(x, area.top(), markWidth + 2, area.height()), Qt::AlignLeft | Qt::AlignVCenter, kMark);
    }
    painter->restore();
}

} // namespace plyx::ui
