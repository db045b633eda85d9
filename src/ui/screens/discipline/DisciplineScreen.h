#pragma once

// The screen of one run discipline: back to the dashboard, the discipline's
// name, one tab per category running it and the cards of the selected
// category. A category whose result protocol is official is locked: the
// lock message is shown and nothing on its cards edits.
//
// Object names: "disciplineScreen", "backButton", "disciplineTitleLabel",
// "disciplineEmptyLabel", "disciplineCategoryTabs" (QTabBar),
// "disciplineLockLabel", "disciplinePage" (the scroll area of the cards).

#include "core/entities.h"
#include "ui/Refresh.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class CategoryTabsFrame;
class StartOrderPanel;
class ResultsPanel;
class PublicationPanel;
class ResultExportCard;

inline const QString kOfficialLockMessage = QStringLiteral(
    "Протокол зачёта утверждён как официальный: порядок старта и результаты заблокированы. Изменить их можно только "
    "после разблокировки протокола.");

class DisciplineScreen : public QWidget {
    Q_OBJECT
public:
    DisciplineScreen(AppContext& ctx, CompetitionFile& file, const QString& discipline, std::function<void()> back,
                     QWidget* parent = nullptr);

    // The categories shown as tabs, in tab order.
    const std::vector<CategoryId>& categoryIds() const;
    CategoryId currentCategory() const { return m_current; }
    void showCategory(CategoryId categoryId);
    bool isLocked() const { return m_locked; }
    StartOrderPanel* startOrderPanel() const { return m_startOrder; }
    // The results card; none for the disciplines whose card is not here yet.
    ResultsPanel* resultsPanel() const { return m_results; }
    PublicationPanel* publicationPanel() const { return m_publication; }
    ResultExportCard* resultExportCard() const { return m_export; }

    void refresh();

private:
    void buildCards();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    std::function<void()> m_back;
    CategoryTabsFrame* m_frame = nullptr;
    StartOrderPanel* m_startOrder = nullptr;
    ResultsPanel* m_results = nullptr;
    PublicationPanel* m_publication = nullptr;
    ResultExportCard* m_export = nullptr;
    CategoryId m_current = 0;
    bool m_locked = false;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
