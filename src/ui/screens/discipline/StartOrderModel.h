#pragma once

// The two crew tables of the start order card: the crews in start order
// (position, start number, team, participation, start times) and the crews
// that do not take part. Rows are replaced from the data on every refresh;
// when the crews and their order stay the same the cells change in place, so
// an open editor and the current cell survive. Edits go to the callback,
// which writes them and answers whether they were accepted.

#include "core/entities.h"
#include "ui/controls/CrewRows.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

namespace plyx::ui {

struct StartOrderRow {
    CrewId crewId = 0;
    int startOrder = 0;
    std::optional<int> startNumber;
    QString teamName;
    bool outOfCompetition = false;
    QString startTime;
    QString startTime2;
    bool clash = false;
    bool clash2 = false;

    bool operator==(const StartOrderRow&) const = default;
};

class StartOrderModel : public CrewRowsModel<StartOrderRow> {
    Q_OBJECT
public:
    enum class Column { Position, Number, Team, Participation, Start, Start2 };
    enum Role {
        CrewIdRole = Qt::UserRole,      // on every column
        ClashRole = Qt::UserRole + 1,   // start cells in a same-time clash
        ToFillRole = Qt::UserRole + 2,  // empty start cells
        OutOfCompetitionRole = Qt::UserRole + 3,
    };
    // The crew, the column and the typed text (or "1"/"0" for participation).
    using EditCallback = std::function<bool(CrewId crewId, Column column, const QString& value)>;

    // Listed: the start list with the given start columns; otherwise the
    // crews that do not take part (number, team, participation).
    StartOrderModel(bool listed, bool secondAttempt, QObject* parent = nullptr);

    void setManualPositions(bool manual);
    void setLocked(bool locked);
    void setStartHeader(const QString& header);
    void setOnEdit(EditCallback onEdit) { m_onEdit = std::move(onEdit); }
    Column columnAt(int section) const { return m_columns.at(static_cast<std::size_t>(section)); }
    int sectionOf(Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool m_listed;
    std::vector<Column> m_columns;
    bool m_manual = false;
    bool m_locked = false;
    QString m_startHeader = QStringLiteral("Старт");
    EditCallback m_onEdit;
};

// Editors of the position and start cells (digits only; start times masked
// as typed) and the drawing of the crew name (danger colour and a bold "ВК"
// for a crew out of competition) and of the clash and to-fill marks.
class StartOrderDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The table of a card: as tall as its rows (the page scrolls up and down,
// not the table); Enter in a cell editor writes it and goes to the same cell
// of the next row. On a window narrower than its columns the table scrolls
// sideways by itself, so the cards around it stay in place.
class StartOrderTable : public QTableView {
    Q_OBJECT
public:
    explicit StartOrderTable(QWidget* parent = nullptr);
    void fitHeight();
    // Every row, and the sideways scroll bar when the columns overflow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The column that takes the room the others leave; when there is none
    // it keeps `minimum` and the table scrolls.
    void setStretchColumn(int section, int minimum);
    // Again after the columns changed.
    void fitStretchColumn();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The columns' widths, the stretching one at its least.
    int columnsWidth() const;
    bool overflows() const;

    int m_stretchSection = -1;
    int m_stretchMinimum = 0;
};

} // namespace plyx::ui
