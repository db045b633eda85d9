#pragma once

// The results card of one category in the sprint, the slalom or the long
// race: one row per crew in start order with its start and finish, time,
// penalties, outcome, result, place, points and rank earned. The slalom shows
// one attempt at a time, chosen by tabs, and its places only in the
// best-attempt summary under the table. Places and points come
// from the computed results on every read. Every edit is written at once and
// journalled once the result protocol has been published; a disqualification
// from the event may be carried into the later disciplines. While locked
// nothing on it edits.
//
// Object names: "resultsPanel", "resultsTitleLabel", "resultsEmptyLabel",
// "resultsTable", "resultsLimitWarnings", "resultsNote", in the slalom
// "resultsAttemptTabs" (QTabBar) and "slalomSummary"; the substitutions
// history "resultsSubstitutionsToggle" (QToolButton) and
// "resultsSubstitutionsTable"; the dialogs "penaltyDialog", "lineupDialog"
// and "pastePreviewDialog".

#include "core/entities.h"
#include "core/results.h"
#include "ui/Refresh.h"
#include "ui/screens/discipline/ResultsModel.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTabBar;
class QTableWidget;
class QToolButton;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class LineupDialog;
class PastePreviewDialog;
class PenaltyDialog;
class ResultsTable;
class SlalomSummary;

class ResultsPanel : public QWidget {
    Q_OBJECT
public:
    ResultsPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                 QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void refresh();
    // The slalom attempt shown, 1 or 2; always 1 elsewhere.
    int attempt() const { return m_attempt; }
    void showAttempt(int attempt);

    ResultsModel* model() const { return m_model; }
    ResultsTable* table() const { return m_table; }
    // Created on first use; null before.
    PenaltyDialog* penaltyDialog() const { return m_penaltyDialog; }
    LineupDialog* lineupDialog() const { return m_lineupDialog; }
    PastePreviewDialog* pastePreviewDialog() const { return m_pasteDialog; }

    // Times pasted at a start or finish cell fill its column downward from
    // that row once the preview is confirmed. Refused while locked.
    void pasteTimes(const QModelIndex& at, const QString& text);
    // Null outside the slalom.
    SlalomSummary* slalomSummary() const { return m_summary; }

private:
    bool editCell(CrewId crewId, ResultsModel::Column column, int role, const QVariant& value);
    void chooseOutcome(const ResultRow& row, const QString& outcomeId);
    void offerCarryForward(const ResultRow& row, const QString& status, const QString& label);
    void journal(const ResultRow& row, const QString& change);
    void openButtonCell(const QModelIndex& index);
    void openPenalties(const ResultRow& row);
    void savePenaltyEntries(CrewId crewId, const std::vector<RunPenalty>& penalties);
    void saveSlalomPenalties(CrewId crewId, const std::vector<RunPenalty>& penalties, int gateCount,
                             const std::vector<int>& cells);
    void openLineup(const ResultRow& row);
    void applyLock();
    void refreshSubstitutions();
    void fitSubstitutionsHeight();
    void writePastedTimes(ResultsModel::Column column, const std::vector<std::pair<CrewId, OptCs>>& values);
    bool isSlalom() const;

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    CategoryId m_categoryId;
    bool m_locked = false;
    int m_attempt = 1;

    QTabBar* m_attemptTabs = nullptr;
    QLabel* m_empty = nullptr;
    ResultsModel* m_model = nullptr;
    ResultsTable* m_table = nullptr;
    QLabel* m_limitWarnings = nullptr;
    SlalomSummary* m_summary = nullptr;
    QToolButton* m_substitutionsToggle = nullptr;
    QTableWidget* m_substitutions = nullptr;
    std::vector<ResultRow> m_rows;
    PenaltyDialog* m_penaltyDialog = nullptr;
    LineupDialog* m_lineupDialog = nullptr;
    PastePreviewDialog* m_pasteDialog = nullptr;

    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
