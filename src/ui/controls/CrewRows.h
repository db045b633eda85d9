#pragma once

// Table models whose rows are keyed by crew and replaced on every refresh.

#include <QAbstractTableModel>

#include <cstddef>
#include <utility>
#include <vector>

namespace plyx::ui {

template <typename Row>
class CrewRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const std::vector<Row>& rows() const { return m_rows; }

    // Another set of crews (by crewId, in order) resets the model; the same
    // crews are updated row by row, each row that differs announced, so the
    // view keeps its selection, current cell, editor and scroll.
    void setRows(std::vector<Row> next)
    {
        bool sameCrews = next.size() == m_rows.size();
        for (std::size_t i = 0; sameCrews && i < next.size(); ++i)
            sameCrews = next[i].crewId == m_rows[i].crewId;
        if (!sameCrews) {
            beginResetModel();
            m_rows = std::move(next);
            endResetModel();
            return;
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i] == m_rows[i])
                continue;
            m_rows[i] = std::move(next[i]);
            const int row = static_cast<int>(i);
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
    }

protected:
    std::vector<Row> m_rows;
};

} // namespace plyx::ui
