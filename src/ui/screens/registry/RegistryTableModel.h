#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace plyx::ui {

// How a field is shown in its column.
enum class FieldFormat {
    Text, // as stored
    Date, // ISO date as DD.MM.YYYY
    Sex,  // "M" / "F" as "М" / "Ж"
};

// One data column of a registry table.
struct RegistryField {
    QString caption;
    FieldFormat format = FieldFormat::Text;
    bool sortable = false;
    // Either a fixed width, or a share of the room the fixed columns leave
    // (never narrower than minWidth).
    int fixedWidth = 0;
    int weight = 0;
    int minWidth = 0;
};

// A registry record as a table row: its id and the stored value of each
// field, the name field holding the full name.
struct RegistryRow {
    QString id;
    QStringList values;

    bool operator==(const RegistryRow&) const = default;
};

// The rows shown by a registry table: a tick box, one column per field and
// the row buttons, painted by a delegate. The owner filters and sorts; the
// model takes the result by difference, so the view keeps its current row,
// selection and scroll across a refresh:
//   - the same records in the same order: dataChanged for changed rows;
//   - a few records come or go, or the same records move: row removals,
//     insertions and a layout change that carries the view's persistent
//     indexes along;
//   - otherwise (another search, another filter) one reset.
// The ticks are the owner's: a click on a tick box asks it through the tick
// callback, and setTicked() shows what it decided.
class RegistryTableModel final : public QAbstractTableModel {
public:
    // The record id, under this role in the tick column.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kTickColumn = 0;

    enum class Update { InPlace, Reset };

    explicit RegistryTableModel(std::vector<RegistryField> fields, QObject* parent = nullptr);

    const std::vector<RegistryField>& fields() const { return m_fields; }
    static int columnOf(int field) { return field + 1; }
    // The field of a column; -1 for the tick and the buttons.
    int fieldOf(int column) const;
    int actionsColumn() const { return static_cast<int>(m_fields.size()) + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Update setRows(std::vector<RegistryRow> rows);
    const RegistryRow& row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // -1 when the record is not shown.
    int rowOf(const QString& id) const;

    // The field the rows are sorted by (-1: none) and its direction, shown
    // as " ▲" / " ▼" after its caption.
    void setSortIndicator(int field, bool descending);
    void setTicked(const QStringList& ids);
    const QStringList& ticked() const { return m_ticked; }
    void setOnTickToggled(std::function<void(const QString& id, bool ticked)> onToggled);

    // The text a field's value is shown as.
    static QString displayText(FieldFormat format, const QString& value);

private:
    void emitChangedRows(const std::vector<RegistryRow>& rows);

    std::vector<RegistryField> m_fields;
    std::vector<RegistryRow> m_rows;
    QStringList m_ticked;
    int m_sortField = -1;
    bool m_sortDescending = false;
    std::function<void(const QString&, bool)> m_onTickToggled;
};

} // namespace plyx::ui
