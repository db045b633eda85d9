#pragma once

// The slalom standing of one category under its results table: every crew
// with the attempt that counts, its result, place and points. Places come
// only from here; the attempt tables show none. Read-only, refreshed with
// the card.
//
// Object names: "slalomSummary", "slalomSummaryTitle", "slalomSummaryTable".

#include "core/results.h"
#include "ui/controls/CrewRows.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <optional>
#include <vector>

namespace plyx::ui {

class StartOrderTable;

// What one summary row shows.
struct SlalomSummaryLine {
    CrewId crewId = 0;
    QString place;  // the place, "ВК" or empty
    QString teamName;
    bool outOfCompetition = false;
    QString attempt; // "1-я", "2-я" or empty
    QString result;
    QString points;

    bool operator==(const SlalomSummaryLine&) const = default;
};

// Best-of-two rows in the order of the standing.
std::vector<SlalomSummaryLine> slalomSummaryLines(const std::vector<ResultRow>& bestOrder);

class SlalomSummaryModel : public CrewRowsModel<SlalomSummaryLine> {
    Q_OBJECT
public:
    enum class Column { Place, Team, Attempt, Result, Points };
    static constexpr int kColumnCount = 5;
    static constexpr int CrewIdRole = Qt::UserRole;
    static constexpr int OutOfCompetitionRole = Qt::UserRole + 1;

    using CrewRowsModel::CrewRowsModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
};

class SlalomSummary : public QWidget {
    Q_OBJECT
public:
    explicit SlalomSummary(QWidget* parent = nullptr);
    void setRows(const std::vector<ResultRow>& bestOfTwo);
    SlalomSummaryModel* model() const { return m_model; }

private:
    SlalomSummaryModel* m_model = nullptr;
    StartOrderTable* m_table = nullptr;
};

} // namespace plyx::ui
