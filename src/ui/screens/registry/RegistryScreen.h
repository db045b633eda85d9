#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;

namespace plyx::ui {

struct AppContext;
class AthletesTab;
class JudgesTab;
class RefreshScheduler;
class RegistryTab;

// The registry screen ("Справочник"): the heading with the search field,
// the note that past competitions do not change, and the two tabs
// "Спортсмены" and "Судьи". It works on the registry alone and follows it:
// every change of the registry file (this window's or a write by anyone
// holding it) re-reads the shown tab once per event-loop turn, in place.
//
// The search text is the screen's and narrows both tabs; every keystroke
// re-reads the shown tab (a search reads at most 1000 records). Switching
// tabs starts the other tab afresh: no filters, sorted by name, nothing
// ticked. The hidden tab holds no records.
//
// Object names: "registryScreen" (this), "registryHeading",
// "registrySearchEdit", "registryNoteLabel", "registryTabBar",
// "registryTabs" (the stack of the two tabs); the tabs: see AthletesTab
// and JudgesTab.
class RegistryScreen : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Athletes, Judges };

    explicit RegistryScreen(AppContext& ctx, QWidget* parent = nullptr);
    ~RegistryScreen() override;

    // Re-reads the shown tab at once.
    void refresh();

    void showTab(Tab tab);
    Tab currentTab() const { return m_tab; }
    RegistryTab* shownTab() const;

    QLineEdit* searchEdit() const { return m_search; }
    QTabBar* tabBar() const { return m_tabBar; }
    AthletesTab* athletesTab() const { return m_athletes; }
    JudgesTab* judgesTab() const { return m_judges; }
    RefreshScheduler* scheduler() const { return m_refresh; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    Tab m_tab = Tab::Athletes;
    QLineEdit* m_search = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    AthletesTab* m_athletes = nullptr;
    JudgesTab* m_judges = nullptr;
    RefreshScheduler* m_refresh = nullptr;
};

} // namespace plyx::ui
