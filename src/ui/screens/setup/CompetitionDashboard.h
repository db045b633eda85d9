#pragma once

// The home screen of an open competition: the header (template badge,
// title, dates and place) and five tabs — the overview and the four setup
// screens. A tab's screen is built the first time it is shown and kept, so
// switching back and forth keeps what the user was doing on each.
//
// Object names: "competitionDashboard", "dashboardBadgeLabel",
// "dashboardTitleLabel", "dashboardSubtitleLabel", "dashboardTabs"
// (QTabBar), "dashboardPages" (QStackedWidget), "dashboardPage_<tab>"
// (the scroll area of each tab; tabs: overview, info, categories, judges,
// crews).

#include "ui/Refresh.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;

class CompetitionDashboard : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Overview, Info, Categories, Judges, Crews };

    struct Callbacks {
        std::function<void(const QString& disciplineId)> openDiscipline;
        std::function<void()> openReports;
    };

    CompetitionDashboard(AppContext& ctx, CompetitionFile& file, Callbacks callbacks, QWidget* parent = nullptr);

    Tab currentTab() const;
    void showTab(Tab tab);
    // "overview", "info", "categories", "judges", "crews".
    static QString tabId(Tab tab);
    // The screen of a tab; null until it was first shown.
    QWidget* tabScreen(Tab tab) const;

    void refresh();

private:
    QWidget* buildTabScreen(Tab tab);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    Callbacks m_callbacks;
    QLabel* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<QScrollArea*> m_scrolls;
    std::vector<QWidget*> m_screens;
    QString m_fullTitle;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

// A setup screen in a card with the page's margins, as the dashboard and
// the wizard show them.
QWidget* setupCard(QWidget* screen, QWidget* parent);

} // namespace plyx::ui
