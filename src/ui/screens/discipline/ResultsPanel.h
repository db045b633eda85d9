#pragma once

// The results card of one category in the sprint or the long race: one row
// per crew in start order with its start and finish, time, penalties,
// outcome, result, place, points and rank earned. Places and points come
// from the computed results on every read. Every edit is written at once and
// journalled once the result protocol has been published; a disqualification
// from the event may be carried into the later disciplines. While locked
// nothing on it edits.
//
// Object names: "resultsPanel", "resultsTitleLabel", "resultsEmptyLabel",
// "resultsTable", "resultsLimitWarnings", "resultsNote"; the dialogs
// "penaltyDialog" and "lineupDialog".

#include "core/entities.h"
#include "core/results.h"
#include "ui/Refresh.h"
#include "ui/screens/discipline/ResultsModel.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class LineupDialog;
class PenaltyDialog;
class ResultsTable;

class ResultsPanel : public QWidget {
    Q_OBJECT
public:
    ResultsPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                 QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void refresh();

    ResultsModel* model() const { return m_model; }
    ResultsTable* table() const { return m_table; }
    // Created on first use; null before.
    PenaltyDialog* penaltyDialog() const { return m_penaltyDialog; }
    LineupDialog* lineupDialog() const { return m_lineupDialog; }

private:
    bool editCell(CrewId crewId, ResultsModel::Column column, int role, const QVariant& value);
    void chooseOutcome(const ResultRow& row, const QString& outcomeId);
    void offerCarryForward(const ResultRow& row, const QString& status, const QString& label);
    void journal(const ResultRow& row, const QString& change);
    void openButtonCell(const QModelIndex& index);
    void openPenalties(const ResultRow& row);
    void savePenaltyEntries(CrewId crewId, const std::vector<RunPenalty>& penalties);
    void openLineup(const ResultRow& row);
    void applyLock();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    CategoryId m_categoryId;
    bool m_locked = false;

    QLabel* m_empty = nullptr;
    ResultsModel* m_model = nullptr;
    ResultsTable* m_table = nullptr;
    QLabel* m_limitWarnings = nullptr;
    std::vector<ResultRow> m_rows;
    PenaltyDialog* m_penaltyDialog = nullptr;
    LineupDialog* m_lineupDialog = nullptr;

    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
