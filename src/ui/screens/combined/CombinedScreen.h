#pragma once

// The screen of the combined standing: back to the dashboard, the heading,
// one tab per category holding the combined standing and, for the selected
// one, the standing card, the publication card of the combined protocol and
// its export card. Switching tabs starts the cards afresh.
//
// Object names: "combinedScreen", "backButton", "combinedTitleLabel",
// "combinedNoneLabel", "combinedCategoryTabs" (QTabBar), "combinedPage"
// (the scroll area of the cards).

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
class CombinedStandingPanel;
class PublicationPanel;
class ResultExportCard;

class CombinedScreen : public QWidget {
    Q_OBJECT
public:
    CombinedScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back, QWidget* parent = nullptr);

    // The categories shown as tabs, in tab order.
    const std::vector<CategoryId>& categoryIds() const;
    CategoryId currentCategory() const { return m_current; }
    void showCategory(CategoryId categoryId);
    CombinedStandingPanel* standingPanel() const { return m_standing; }
    PublicationPanel* publicationPanel() const { return m_publication; }
    ResultExportCard* resultExportCard() const { return m_export; }

    void refresh();

private:
    void buildCards();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    std::function<void()> m_back;
    CategoryTabsFrame* m_frame = nullptr;
    CombinedStandingPanel* m_standing = nullptr;
    PublicationPanel* m_publication = nullptr;
    ResultExportCard* m_export = nullptr;
    CategoryId m_current = 0;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
