/*
 * Edits gate penalties in a row of read-only cells that hold 0, 5 or 50 and interpret key presses
 * themselves. A key goes from GateCell::keyPressEvent through gateCellKey, and the outcome reaches
 * GateEditor::applyKey by way of onKey; applyKey stores the value, updates the cell and texts,
 * reports the cells and then moves the focus. m_cells is the data and the cell widgets only show
 * it, so rebuildCells can discard and recreate them whenever the count or the whole state is set.
 * Penalties past the chosen count are kept and shown.
 */
#include "ui/screens/discipline/GateEditor.h"

#include "core/penalties.h"
#include "core/text.h"
#include "core/times.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {

namespace {

// Any value other than 5 or 50 counts as no penalty: 2 and 55 both become 0.
int cleanCell(int value)
{
    return value == 5 || value == 50 ? value : 0;
}

QLabel* mutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", u"muted"_s);
    label->setWordWrap(true);
    return label;
}

} // namespace

GateCell::GateCell(int index, QWidget* parent)
    : QLineEdit(parent)
    , m_index(index)
{
    // The index counts from 0 but names and labels from 1, so index 0 is "gateCell_1".
    setObjectName(u"gateCell_%1"_s.arg(index + 1));
    setAccessibleName(u"Ворота %1"_s.arg(index + 1));
    // Read-only keeps the line edit from inserting characters; the text comes from restyle alone.
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setFixedWidth(44);
    setFocusPolicy(Qt::StrongFocus);
    restyle();
}

// fiveTyped is left alone here: the editor calls this in the middle of a key press that has just
// set it.
void GateCell::setValue(int value)
{
    if (m_state.value == value && text() == gateCellText(value))
        return;
    m_state.value = value;
    restyle();
}

void GateCell::restyle()
{
    setText(gateCellText(m_state.value));
    // setText drops the selection, so a focused cell is selected again.
    if (hasFocus())
        selectAll();
    const ThemePalette& palette = currentPalette();
    QString style;
    if (m_state.value == 5) {
        style = u"QLineEdit { background: %1; color: %2; font-weight: bold; }"_s.arg(
            palette.warningBackground.name(), palette.warningText.name());
    } else if (m_state.value == 50) {
        QColor background = palette.danger;
        // Alpha 48 of 255 gives a light tint. The name below must be HexArgb, since the default
        // format leaves the alpha out.
        background.setAlpha(48);
        style = u"QLineEdit { background: %1; color: %2; font-weight: bold; }"_s.arg(
            background.name(QColor::HexArgb), palette.danger.name());
    }
    // An empty style removes the colours of an earlier penalty. Equal sheets are skipped because
    // setting one makes Qt restyle the widget.
    if (styleSheet() != style)
        setStyleSheet(style);
}

void GateCell::keyPressEvent(QKeyEvent* event)
{
    const GateKey key = gateKeyFromQt(event->key(), event->modifiers());
    // Without shownCount the cell treats itself as the last one in the row.
    const int shown = shownCount ? shownCount() : m_index + 1;
    const GateKeyOutcome outcome = gateCellKey(m_state, key, m_index, shown);
    // The base is QWidget, not QLineEdit: its handler ignores the key, which lets it travel on to
    // the parent.
    if (!outcome.consumed) {
        // Tab, Enter, Escape: the dialog's keys.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Only fiveTyped is taken over here. The new value waits for the editor to return it through
    // setValue, so that m_cells and the cell change together.
    m_state.fiveTyped = outcome.state.fiveTyped;
    if (onKey)
        onKey(m_index, outcome); // may replace this cell's value from the editor
}

void GateCell::focusInEvent(QFocusEvent* event)
{
    m_state = gateCellFocusChanged(m_state);
    QLineEdit::focusInEvent(event);
    selectAll();
}

void GateCell::focusOutEvent(QFocusEvent* event)
{
    m_state = gateCellFocusChanged(m_state);
    QLineEdit::focusOutEvent(event);
}

GateEditor::GateEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"gateEditor"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(8);
    countRow->addWidget(new QLabel(u"Ворот на дистанции"_s, this));
    m_countSelect = new QComboBox(this);
    m_countSelect->setObjectName(u"gateCountSelect"_s);
    m_countSelect->setAccessibleName(u"Ворот на дистанции"_s);
    countRow->addWidget(m_countSelect);
    countRow->addWidget(mutedLabel(u"одно число для всей дистанции и всех экипажей"_s, this), 1);
    layout->addLayout(countRow);
    // activated comes only from a user's choice, so refilling the list in rebuildCells does not
    // lead back here. m_cells is not cut to the new count: going from 20 to 18 keeps a penalty on
    // gate 19 in view. The callback runs last, when the editor already shows the new count.
    connect(m_countSelect, &QComboBox::activated, this, [this](int index) {
        const int count = m_countSelect->itemData(index).toInt();
        if (count == m_count)
            return;
        m_count = count;
        rebuildCells();
        if (m_onCount)
            m_onCount(count);
    });

    m_advice = mutedLabel(QString(), this);
    m_advice->setObjectName(u"gateCountAdvice"_s);
    layout->addWidget(m_advice);

    m_emptyWarning = new QLabel(u"Выберите количество ворот — появится строка для штрафов по воротам."_s, this);
    m_emptyWarning->setObjectName(u"gateEmptyWarning"_s);
    m_emptyWarning->setProperty("plyxRole", u"warning"_s);
    m_emptyWarning->setWordWrap(true);
    layout->addWidget(m_emptyWarning);

    m_table = new QWidget(this);
    m_grid = new QGridLayout(m_table);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(4);
    layout->addWidget(m_table);

    auto* help = new QLabel(this);
    help->setProperty("plyxRole", u"muted"_s);
    help->setWordWrap(true);
    help->setTextFormat(Qt::RichText);
    help->setText(u"В ячейке: <b>0</b> — чисто, <b>5</b> — касание вехи, <b>5</b> и сразу <b>0</b> — 50, "
                  u"непрохождение ворот. Стрелки — по воротам, Backspace — очистить."_s);
    layout->addWidget(help);

    m_beyondWarning = new QLabel(this);
    m_beyondWarning->setObjectName(u"gateBeyondWarning"_s);
    m_beyondWarning->setProperty("plyxRole", u"warning"_s);
    m_beyondWarning->setWordWrap(true);
    layout->addWidget(m_beyondWarning);

    rebuildCells();
}

// Replaces the whole state without calling either callback. A negative count becomes 0, which
// means that nothing is chosen.
void GateEditor::setState(int gateCount, const std::vector<int>& cells)
{
    m_count = std::max(0, gateCount);
    m_cells.clear();
    for (const int value : cells)
        m_cells.push_back(cleanCell(value));
    rebuildCells();
}

void GateEditor::setCallbacks(CountCallback onCount, CellsCallback onCells)
{
    m_onCount = std::move(onCount);
    m_onCells = std::move(onCells);
}

// The row reaches the chosen count or the last gate with a penalty, whichever is further: count 18
// with a 5 on gate 20 shows 20 cells, while trailing zeros add none.
int GateEditor::shownGates() const
{
    int highest = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i] != 0)
            highest = static_cast<int>(i) + 1;
    return std::max(m_count, highest);
}

// Gates count from 1. Numbers outside the row, 0 included, give null, which applyKey relies on for
// keys that do not move.
GateCell* GateEditor::cell(int gate) const
{
    if (gate < 1 || gate > static_cast<int>(m_cellWidgets.size()))
        return nullptr;
    return m_cellWidgets[static_cast<std::size_t>(gate - 1)];
}

void GateEditor::rebuildCells()
{
    // The drop-down: "— выберите —" only while nothing is chosen.
    {
        const QSignalBlocker block(m_countSelect);
        m_countSelect->clear();
        if (m_count == 0)
            m_countSelect->addItem(u"— выберите —"_s, 0);
        for (const int option : gateCountOptions())
            m_countSelect->addItem(QString::number(option), option);
        // The placeholder carries 0 as its data, so a count of 0 finds it. A count that is not
        // among the options leaves the box without a selection.
        m_countSelect->setCurrentIndex(m_countSelect->findData(m_count));
    }

    // takeAt hands over the item but not its widget, so both are disposed of here. The widgets go
    // by deleteLater because a callback started by a cell's own key press may call setState, and
    // that cell must outlive its handler.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Deletion waits for the event loop, so the old cells are hidden now.
    for (GateCell* c : m_cellWidgets)
        c->hide();
    m_cellWidgets.clear();
    // The old total label is already due for deletion; updateTexts must not find it when no new
    // row is made.
    m_total = nullptr;

    const int n = shownGates();
    if (n > 0) {
        auto* header = new QLabel(u"Ворота"_s, m_table);
        header->setProperty("plyxRole", u"caption"_s);
        m_grid->addWidget(header, 0, 0);
        m_grid->addWidget(new QLabel(u"Штраф"_s, m_table), 1, 0);
        QWidget* previous = nullptr;
        // Column 0 holds the captions and gate i + 1 stands in column i + 1. With 18 gates the
        // total is in column 19, and column 20 takes the spare width so the cells stay together.
        for (int i = 0; i < n; ++i) {
            auto* number = new QLabel(QString::number(i + 1), m_table);
            number->setProperty("plyxRole", u"caption"_s);
            number->setAlignment(Qt::AlignCenter);
            m_grid->addWidget(number, 0, i + 1);
            auto* c = new GateCell(i, m_table);
            // m_cells may be shorter than the row; gates past its end show 0 without making it
            // longer.
            c->setValue(i < static_cast<int>(m_cells.size()) ? m_cells[static_cast<std::size_t>(i)] : 0);
            // Asked at each key press, because the row is still growing while this loop runs.
            c->shownCount = [this] { return static_cast<int>(m_cellWidgets.size()); };
            c->onKey = [this](int index, const GateKeyOutcome& outcome) { applyKey(index, outcome); };
            m_grid->addWidget(c, 1, i + 1);
            if (previous)
                QWidget::setTabOrder(previous, c);
            previous = c;
            m_cellWidgets.push_back(c);
        }
        auto* totalHeader = new QLabel(u"Итого"_s, m_table);
        totalHeader->setProperty("plyxRole", u"caption"_s);
        m_grid->addWidget(totalHeader, 0, n + 1);
        m_total = new QLabel(m_table);
        m_total->setObjectName(u"gateTotalLabel"_s);
        QFont bold = m_total->font();
        bold.setBold(true);
        m_total->setFont(bold);
        m_grid->addWidget(m_total, 1, n + 1);
        m_grid->setColumnStretch(n + 2, 1);
    }
    m_table->setVisible(n > 0);
    m_emptyWarning->setVisible(n == 0);
    updateTexts();
}

void GateEditor::updateTexts()
{
    const QString advice = gateCountAdvice(m_count);
    m_advice->setText(formatRuleReferences(advice));
    m_advice->setVisible(!advice.isEmpty());
    // The sum is given the whole of m_cells, penalties beyond the course included.
    if (m_total)
        m_total->setText(formatDuration(gateCellsTotalCs(m_cells)));
    // With no count chosen there is no course length to exceed, so the warning needs a count above
    // 0.
    const bool beyond = m_count > 0 && shownGates() > m_count;
    m_beyondWarning->setText(
        beyond ? u"Есть штрафы на воротах за пределами дистанции из %1 ворот: уберите их или выберите больше ворот."_s.arg(
                     m_count)
               : QString());
    m_beyondWarning->setVisible(beyond);
}

void GateEditor::applyKey(int index, const GateKeyOutcome& outcome)
{
    const auto at = static_cast<std::size_t>(index);
    const int before = at < m_cells.size() ? m_cells[at] : 0;
    // A key that leaves the value as it was reports nothing but can still move the focus.
    if (outcome.state.value != before) {
        // Grows just far enough: with two stored cells, a penalty on gate 5 makes five, the gap
        // filled with 0.
        if (at >= m_cells.size())
            m_cells.resize(at + 1, 0);
        m_cells[at] = outcome.state.value;
        if (GateCell* c = cell(index + 1))
            c->setValue(outcome.state.value);
        // The row is not rebuilt, so clearing a penalty beyond the course leaves its cell, and the
        // focus, in place until the next rebuild.
        updateTexts();
        if (m_onCells)
            m_onCells(m_cells);
    }
    // The target counts from 1: from index 4, which is gate 5, Next gives 6 and Previous gives 4.
    // Past either end cell() returns null and the focus stays.
    const int target = outcome.move == GateMove::Next ? index + 2 : outcome.move == GateMove::Previous ? index : 0;
    // Looked up after the callback, which may have replaced the cells.
    if (GateCell* next = cell(target))
        next->setFocus(Qt::TabFocusReason);
}

} // namespace plyx::ui
