#pragma once

// The slalom gate row of the penalty dialog: the course's gate count (one
// number for the whole competition) and one cell per gate typed with the
// keys 5 and 0 (5 then 0 gives 50), the arrows and Backspace. The editor only
// holds the working state; the dialog saves it.
//
// Object names: "gateEditor", "gateCountSelect", "gateCountAdvice",
// "gateEmptyWarning", "gateCell_{N}", "gateTotalLabel", "gateBeyondWarning".

#include "core/gate_cell.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;

namespace plyx::ui {

// One gate: read-only text that reacts to the gate keys only.
class GateCell : public QLineEdit {
    Q_OBJECT
public:
    GateCell(int index, QWidget* parent = nullptr);

    int index() const { return m_index; }
    int value() const { return m_state.value; }
    void setValue(int value);

    // The key's outcome: the new value and where the focus goes.
    std::function<void(int index, const GateKeyOutcome& outcome)> onKey;
    // How many cells the row shows: the arrows stop at its ends.
    std::function<int()> shownCount;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restyle();

    int m_index = 0;
    GateCellState m_state;
};

class GateEditor : public QWidget {
    Q_OBJECT
public:
    using CountCallback = std::function<void(int count)>;
    using CellsCallback = std::function<void(const std::vector<int>& cells)>;

    explicit GateEditor(QWidget* parent = nullptr);

    // Cells other than 5 and 50 read as clean.
    void setState(int gateCount, const std::vector<int>& cells);
    void setCallbacks(CountCallback onCount, CellsCallback onCells);

    int gateCount() const { return m_count; }
    const std::vector<int>& cells() const { return m_cells; }
    // max(count, the highest gate holding a penalty).
    int shownGates() const;
    GateCell* cell(int gate) const; // 1-based; null when not shown

private:
    void rebuildCells();
    void updateTexts();
    void applyKey(int index, const GateKeyOutcome& outcome);

    int m_count = 0;
    std::vector<int> m_cells;
    CountCallback m_onCount;
    CellsCallback m_onCells;

    QComboBox* m_countSelect = nullptr;
    QLabel* m_advice = nullptr;
    QLabel* m_emptyWarning = nullptr;
    QWidget* m_table = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<GateCell*> m_cellWidgets;
    QLabel* m_total = nullptr;
    QLabel* m_beyondWarning = nullptr;
};

} // namespace plyx::ui
