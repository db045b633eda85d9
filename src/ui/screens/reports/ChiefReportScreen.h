#pragma once

// The chief judge's report on screen: the warnings to settle before
// printing, the parts typed by hand (each saved when its field is left with
// a changed text, and when the screen is left), the participants, the
// podiums, the judges' panel with each judge's grade (stored when chosen),
// and "Сохранить PDF". Recomputed after every change of the competition.
//
// Object names: "chiefReportScreen", "backButton", "saveReportPdfButton",
// "chiefReportPage"; the cards "reportIssuesCard" (IssueList
// "reportIssueList"), "reportFieldsCard" with "spectatorsField",
// "sportBaseField", "doctorConclusionField", "conclusionField",
// "doctorNameField", "responsibleNameField"; "reportParticipantsCard" with
// "participantsTable" and "territoriesLabel"; "reportResultsCard" with
// "noResultsLabel" and "podiumTable"; "reportJudgesCard" with
// "judgesTable" and one "gradeSelect" per judge (property judgeId).

#include "core/chief_report.h"
#include "ui/Refresh.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class IssueList;

class ChiefReportScreen : public QWidget {
    Q_OBJECT
public:
    ChiefReportScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back, QWidget* parent = nullptr);
    ~ChiefReportScreen() override;

    void refresh();
    // Writes every hand-entered field whose text differs from the stored value.
    void commitFields();
    // "Сохранить PDF".
    void savePdf();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildFieldsCard(QWidget* page, QVBoxLayout* column);
    void commitField(QObject* field);
    void showFields(const ChiefReportFields& stored);
    void showParticipants(const ChiefReportData& data);
    void showResults(const ChiefReportData& data);
    void showJudges(const ChiefReportData& data);
    void fitTables();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    std::function<void()> m_back;
    QScrollArea* m_page = nullptr;
    IssueList* m_issues = nullptr;
    QLineEdit* m_spectators = nullptr;
    QPlainTextEdit* m_sportBase = nullptr;
    QPlainTextEdit* m_doctorConclusion = nullptr;
    QPlainTextEdit* m_conclusion = nullptr;
    QLineEdit* m_doctorName = nullptr;
    QLineEdit* m_responsibleName = nullptr;
    QTableWidget* m_participants = nullptr;
    QLabel* m_territories = nullptr;
    QLabel* m_noResults = nullptr;
    QTableWidget* m_podiums = nullptr;
    QTableWidget* m_judges = nullptr;
    std::vector<QString> m_judgeIds; // the rows of the judges' table
    ChiefReportFields m_stored;      // as last read
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
