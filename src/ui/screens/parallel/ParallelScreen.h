#pragma once

// The parallel sprint: back to the dashboard, the discipline's name, one tab
// per category running it and the cards of the selected category: the
// seeding, the heats, the publication and the result export. A category
// whose result protocol is official is locked: the lock message is shown and
// its heats do not edit.
//
// Object names: "parallelScreen", "backButton", "disciplineTitleLabel",
// "disciplineEmptyLabel", "disciplineCategoryTabs" (QTabBar),
// "disciplineLockLabel", "disciplinePage" (the scroll area of the cards).

#include "core/entities.h"
#include "ui/Refresh.h"

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class CategoryTabsFrame;
class HeatsPanel;
class PublicationPanel;
class ResultExportCard;
class SeedingPanel;

class ParallelScreen : public QWidget {
    Q_OBJECT
public:
    ParallelScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back, QWidget* parent = nullptr);

    const std::vector<CategoryId>& categoryIds() const;
    CategoryId currentCategory() const { return m_current; }
    void showCategory(CategoryId categoryId);
    bool isLocked() const { return m_locked; }
    SeedingPanel* seedingPanel() const { return m_seeding; }
    HeatsPanel* heatsPanel() const { return m_heats; }
    PublicationPanel* publicationPanel() const { return m_publication; }
    ResultExportCard* resultExportCard() const { return m_export; }

    void refresh();

private:
    void buildCards();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    std::function<void()> m_back;
    CategoryTabsFrame* m_frame = nullptr;
    QVBoxLayout* m_cards = nullptr;
    SeedingPanel* m_seeding = nullptr;
    HeatsPanel* m_heats = nullptr;
    PublicationPanel* m_publication = nullptr;
    ResultExportCard* m_export = nullptr;
    CategoryId m_current = 0;
    bool m_locked = false;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
