#pragma once

// The results table of one category: one row per crew in start order with
// its start and finish by the clock, time, penalties, outcome, result, place,
// points and rank earned. Rows are replaced from the computed results on
// every refresh; while the crews and their order stay the same the cells
// change in place, so the open editor and the current cell survive. Edits go
// to the callback, which writes them and answers whether they were accepted.

#include "core/entities.h"
#include "core/times.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "ui/controls/CrewRows.h"
#include "ui/screens/discipline/StartOrderModel.h"

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace plyx::ui {

// What one row shows, made by the panel from a result row.
struct ResultsLine {
    CrewId crewId = 0;
    int startOrder = 0;
    std::optional<int> startNumber;
    QString teamName;
    bool outOfCompetition = false;
    QString lineupNote;
    OptCs startCs;           // own start, or the effective scheduled start
    bool startRequired = false;
    OptCs finishCs;
    bool finishRequired = false;
    QString timeText;
    QString timeError;       // a finish with no time
    QString timeWarning;     // over the time limit
    QString penaltyText;
    QString penaltyTip;
    QString status;          // effective
    bool forcedLast = false;
    QString forcedLastReason;
    QString resultText;
    std::optional<int> place;
    int points = 0;
    bool placeElsewhere = false; // slalom: "—", the place is in the best-attempt summary
    QString rankEarned;

    bool operator==(const ResultsLine&) const = default;
};

class ResultsModel : public CrewRowsModel<ResultsLine> {
    Q_OBJECT
public:
    enum class Column { Position, Number, Team, Lineup, Start, Finish, Time, Penalties, Status, Result, Place, Points, Rank };
    static constexpr int kColumnCount = 13;
    enum Role {
        CrewIdRole = Qt::UserRole,
        ToFillRole = Qt::UserRole + 1,       // a required start or finish without a time
        OutOfCompetitionRole = Qt::UserRole + 2,
        ValueRole = Qt::UserRole + 3,        // start/finish centiseconds (qint64) or none
        ReasonRole = Qt::UserRole + 4,       // status column: the forced-last reason
        ToneRole = Qt::UserRole + 5,         // "danger", "warning", "muted" or empty
        BoldRole = Qt::UserRole + 6,
    };
    // The crew, the column and the new value: a time as qint64 or an invalid
    // variant for none, an outcome id, a reason, a rank ("" for none).
    using EditCallback = std::function<bool(CrewId crewId, Column column, int role, const QVariant& value)>;

    explicit ResultsModel(QObject* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setOnEdit(EditCallback onEdit) { m_onEdit = std::move(onEdit); }
    static Column columnAt(int section) { return static_cast<Column>(section); }
    static int sectionOf(Column column) { return static_cast<int>(column); }
    static bool isEditableColumn(Column column);
    // "Штрафы" and "Состав" are buttons that open their dialogs.
    static bool isButtonColumn(Column column) { return column == Column::Penalties || column == Column::Lineup; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool m_locked = false;
    EditCallback m_onEdit;
};

// Editors of the cells (ClockCsField for start and finish, OutcomeSelect
// for the outcome, a drop-down of ranks) and the drawing of the crew name,
// the to-fill marks and the error and warning tones.
class ResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

// As tall as its rows; Enter in a time goes to the same column of the next row.
class ResultsTable : public StartOrderTable {
    Q_OBJECT
public:
    explicit ResultsTable(QWidget* parent = nullptr);
    // Drops the cell editor in use, if any, without writing it.
    void closeOpenEditor();

    // The menu of a cell: "Вставить столбец времени" on a start or finish.
    // Shown by a right click; null for the other columns.
    QMenu* contextMenuFor(const QModelIndex& index);

signals:
    // A click, Enter, F2 or Space on a button cell ("Штрафы", "Состав").
    void buttonCellPressed(const QModelIndex& index);
    // Ctrl+V on a cell (or in a time being typed, when the clipboard holds
    // more than one line), or the menu's paste: the panel reads the clipboard.
    void pasteRequested(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace plyx::ui
