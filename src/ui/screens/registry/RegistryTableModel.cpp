/*
 * Serves registry records to a Qt view as a table and turns each newly read list into small
 * changes the view can follow. setRows compares the new list with the rows held by id, then either
 * resets the model or removes, reorders and inserts rows in that order before announcing changed
 * values. Ticks live apart from the rows, as a list of ids, so they outlast a change of rows.
 * Neither ticking nor sorting is carried out here: a tick is passed to a callback and comes back
 * through setTicked, and the sort state only draws the header arrow.
 */
#include "ui/screens/registry/RegistryTableModel.h"

#include "core/dates.h"

#include <QHash>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Beyond this many rows coming and going one reset is cheaper than the
// views' bookkeeping of every removal and insertion.
constexpr std::size_t kMaxStepChanges = 200;

// Order counts: the same ids in another sequence give false, so setRows goes on to the path that
// moves rows.
bool sameIds(const std::vector<RegistryRow>& a, const std::vector<RegistryRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

RegistryTableModel::RegistryTableModel(std::vector<RegistryField> fields, QObject* parent)
    : QAbstractTableModel(parent)
    , m_fields(std::move(fields))
{
}

// Maps a view column to an index in m_fields, or -1 for the two outer columns. With 3 fields,
// columns 1 to 3 give 0 to 2, while 0 and 4 give -1.
int RegistryTableModel::fieldOf(int column) const
{
    const int field = column - 1;
    return field >= 0 && field < static_cast<int>(m_fields.size()) ? field : -1;
}

int RegistryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RegistryTableModel::columnCount(const QModelIndex& parent) const
{
    // The fields plus the tick column before them and the actions column after them.
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size()) + 2;
}

// Only the shown text is translated; the stored value stays as it is. The sex codes are Latin
// letters and their replacements Cyrillic, and an unknown code is shown unchanged.
QString RegistryTableModel::displayText(FieldFormat format, const QString& value)
{
    switch (format) {
    case FieldFormat::Date:
        return formatDate(value);
    case FieldFormat::Sex:
        if (value == u"M"_s)
            return u"М"_s;
        if (value == u"F"_s)
            return u"Ж"_s;
        return value;
    case FieldFormat::Text:
        break;
    }
    return value;
}

QVariant RegistryTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RegistryRow& r = m_rows[static_cast<std::size_t>(index.row())];
    if (index.column() == kTickColumn) {
        switch (role) {
        case kIdRole:
            return r.id;
        case Qt::CheckStateRole:
            return m_ticked.contains(r.id) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleTextRole:
            // The tick cell is read out as field 0 of its record, so that a screen reader tells
            // whose box it is.
            return r.values.value(0);
        default:
            return {};
        }
    }
    const int field = fieldOf(index.column());
    if (field < 0) {
        if (role == Qt::AccessibleTextRole)
            return u"Изменить, Удалить"_s;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return displayText(m_fields[static_cast<std::size_t>(field)].format, r.values.value(field));
    return {};
}

// Leaves m_ticked untouched and only reports the wish, so the box changes when setTicked is called
// with the new list. True means the request was taken, even with no callback set.
bool RegistryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != kTickColumn
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    if (m_onTickToggled)
        m_onTickToggled(m_rows[static_cast<std::size_t>(index.row())].id,
                        value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags RegistryTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kTickColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant RegistryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int field = fieldOf(section);
    if (role == Qt::DisplayRole) {
        if (field < 0)
            return QString();
        QString caption = m_fields[static_cast<std::size_t>(field)].caption;
        if (field == m_sortField)
            caption += m_sortDescending ? u" ▼"_s : u" ▲"_s;
        return caption;
    }
    if (role == Qt::ToolTipRole && field >= 0 && m_fields[static_cast<std::size_t>(field)].sortable)
        return u"Сортировать"_s;
    return {};
}

int RegistryTableModel::rowOf(const QString& id) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Reset tells the caller that views have lost their selection and persistent indexes; InPlace
// means that those of the rows that stay were kept.
RegistryTableModel::Update RegistryTableModel::setRows(std::vector<RegistryRow> rows)
{
    if (sameIds(m_rows, rows)) {
        emitChangedRows(rows);
        return Update::InPlace;
    }

    // Counts alone can tell that too many rows come or go (a first read, a
    // filter over the whole registry): no need to match ids.
    const std::size_t apart = rows.size() > m_rows.size() ? rows.size() - m_rows.size() : m_rows.size() - rows.size();
    if (m_rows.empty() || rows.empty() || apart > kMaxStepChanges) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return Update::Reset;
    }

    // Ids are expected to be unique, since a repeated one would keep only its last position here.
    QHash<QString, int> newRow;
    newRow.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        newRow.insert(rows[i].id, static_cast<int>(i));

    std::vector<int> removed;           // old rows, ascending
    std::vector<int> survivorNewRows;   // new rows of the old rows that stay, in old order
    bool ordered = true;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto found = newRow.constFind(m_rows[i].id);
        if (found == newRow.cend()) {
            removed.push_back(static_cast<int>(i));
            continue;
        }
        // Survivors are in order as long as their new positions rise. Going from A B C to C A, A
        // maps to 1 and C to 0, so a move is needed.
        if (!survivorNewRows.empty() && *found < survivorNewRows.back())
            ordered = false;
        survivorNewRows.push_back(*found);
    }
    const std::size_t added = rows.size() - survivorNewRows.size();
    // Equal sizes can hide a large exchange: 150 rows gone and 150 new ones pass the earlier test
    // but make 300 changes here.
    if (removed.size() + added > kMaxStepChanges) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return Update::Reset;
    }

    // Removals, from the end, a run of neighbouring rows at a time.
    for (std::size_t end = removed.size(); end > 0;) {
        // Working backwards keeps the smaller row numbers in removed valid. For {2, 3, 7}, row 7
        // goes first, then rows 2 to 3 as one run.
        std::size_t begin = end - 1;
        while (begin > 0 && removed[begin - 1] == removed[begin] - 1)
            --begin;
        const int first = removed[begin];
        const int last = removed[end - 1];
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }

    // The rows that stay, moved into their new order.
    if (!ordered) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // order[k] is the present row that goes to k, and movedTo is its inverse. New positions
        // {4, 0, 2} give order {1, 2, 0} and movedTo {2, 0, 1}.
        std::vector<int> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return survivorNewRows[static_cast<std::size_t>(a)] < survivorNewRows[static_cast<std::size_t>(b)];
        });
        std::vector<int> movedTo(m_rows.size());
        std::vector<RegistryRow> moved;
        moved.reserve(m_rows.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            movedTo[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
            moved.push_back(std::move(m_rows[static_cast<std::size_t>(order[k])]));
        }
        m_rows = std::move(moved);
        // Persistent indexes still carry the old row numbers here; remapping them before
        // layoutChanged makes the selection and current row follow their records.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to.append(index.isValid() ? this->index(movedTo[static_cast<std::size_t>(index.row())], index.column())
                                      : QModelIndex());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // What stays is now in the new order: every gap is a run of new rows.
    for (std::size_t at = 0; at < rows.size();) {
        if (at < m_rows.size() && m_rows[at].id == rows[at].id) {
            ++at;
            continue;
        }
        // The run grows until the next surviving row or the end of the list. With A C held and A X
        // Y C wanted, at is 1 and end stops at 3, so X and Y go in together and C lands on row 3.
        std::size_t end = at + 1;
        while (end < rows.size() && (at >= m_rows.size() || rows[end].id != m_rows[at].id))
            ++end;
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(end - 1));
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at),
                      rows.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        at = end;
    }

    // Rows that stayed may carry new values; the inserted ones already match.
    emitChangedRows(rows);
    return Update::InPlace;
}

// Needs m_rows to hold the same ids in the same order as rows, because it compares and copies by
// position.
void RegistryTableModel::emitChangedRows(const std::vector<RegistryRow>& rows)
{
    const int lastColumn = columnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        if (m_rows[i] == rows[i]) {
            ++i;
            continue;
        }
        // Neighbouring changed rows share one signal, and their values are stored before it is
        // sent.
        std::size_t end = i;
        while (end < rows.size() && !(m_rows[end] == rows[end])) {
            m_rows[end] = rows[end];
            ++end;
        }
        emit dataChanged(index(static_cast<int>(i), 0), index(static_cast<int>(end - 1), lastColumn));
        i = end;
    }
}

void RegistryTableModel::setSortIndicator(int field, bool descending)
{
    if (field == m_sortField && descending == m_sortDescending)
        return;
    m_sortField = field;
    m_sortDescending = descending;
    // All sections are announced because the arrow may leave one column and appear in another.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void RegistryTableModel::setTicked(const QStringList& ids)
{
    if (ids == m_ticked)
        return;
    // Collects the ids whose state differs: from {A, B} to {B, C} that is C and A. A mere change
    // of ticking order repaints nothing.
    QStringList changed;
    for (const QString& id : ids) {
        if (!m_ticked.contains(id))
            changed.append(id);
    }
    for (const QString& id : std::as_const(m_ticked)) {
        if (!ids.contains(id))
            changed.append(id);
    }
    // Must precede the signals, as views answer them by asking data() for the check state.
    m_ticked = ids;
    for (const QString& id : std::as_const(changed)) {
        const int r = rowOf(id);
        // A ticked record that is not among the rows stays ticked and has no cell to repaint.
        if (r >= 0)
            emit dataChanged(index(r, kTickColumn), index(r, kTickColumn), {Qt::CheckStateRole});
    }
}

void RegistryTableModel::setOnTickToggled(std::function<void(const QString& id, bool ticked)> onToggled)
{
    m_onTickToggled = std::move(onToggled);
}

} // namespace plyx::ui
