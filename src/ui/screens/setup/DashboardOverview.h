#pragma once

// The dashboard's first tab: a card per discipline with the progress of
// every category that holds it (disabled "Не проводится" when none does),
// the "Справки" card, the crews and judges counters and the findings of the
// rule checks. Re-reads the file after every change and updates in place.
//
// Object names: "dashboardOverview", "disciplineCard_<id>" (QPushButton),
// "disciplineCardRow" (a category's row, with "categoryLabel" and
// "progressPill"), "reportsCard", "crewsCountButton", "judgesCountButton",
// "issuesCard", "issueList" (IssueList).

#include "ui/Refresh.h"
#include "ui/screens/setup/DashboardData.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

class IssueList;
struct AppContext;

// A card that is a button: the whole surface opens what it names, from the
// mouse or with Space/Enter.
class DisciplineCard : public QPushButton {
    Q_OBJECT
public:
    explicit DisciplineCard(const QString& title, QWidget* parent = nullptr);

    // The categories and their progress; empty: the discipline is not held.
    void setRows(const std::vector<CategoryProgress>& rows);
    // Only a muted line under the title (the "Справки" card).
    void setNote(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_note = nullptr;
    std::vector<QWidget*> m_rows;
};

class DashboardOverview : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString& disciplineId)> openDiscipline;
        std::function<void()> openReports;
        std::function<void()> showCrews;
        std::function<void()> showJudges;
    };
    static constexpr int kMinCardWidth = 300;

    DashboardOverview(AppContext& ctx, CompetitionFile& file, Callbacks callbacks, QWidget* parent = nullptr);

    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCards();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    Callbacks m_callbacks;
    QGridLayout* m_grid = nullptr;
    std::vector<DisciplineCard*> m_cards; // disciplines, then the reports card
    int m_columns = 0;
    QPushButton* m_crews = nullptr;
    QPushButton* m_judges = nullptr;
    IssueList* m_issues = nullptr;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
