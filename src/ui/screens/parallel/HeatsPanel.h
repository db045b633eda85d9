#pragma once

// The heats card of the parallel sprint for one category: the bracket
// drawings, the heats whose stored results no longer fit their crews with
// their reset, and every heat as a HeatCard grouped by round. Each edit is
// written at once, the bracket resolved again and shown in the same frame,
// and journalled once the result protocol has been published. While locked
// nothing but the planned times edits.
//
// Object names: "heatsPanel", "heatsEmptyLabel", "bracketToggle",
// "bracketFigures", "staleHeatsBlock", "staleHeatsLabel",
// "resetStaleHeatsButton", "roundHeading_{round}", "heatCard_{N}",
// "heatsNote", "penaltyDialog".

#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "ui/Refresh.h"
#include "ui/screens/parallel/HeatCard.h"

#include <QWidget>

#include <cstdint>
#include <functional>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class BracketFigures;
class PenaltyDialog;

class HeatsPanel : public QWidget {
    Q_OBJECT
public:
    HeatsPanel(AppContext& ctx, CompetitionFile& file, CategoryId categoryId, QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    // Shows another category; cards of heats with the same number and round
    // are reused, started afresh.
    void setCategory(CategoryId categoryId);
    CategoryId category() const { return m_categoryId; }
    void refresh();
    // The reset button's action, also for the keyboard and the tests.
    void resetStale();

    HeatCard* card(int heat) const;
    const std::vector<HeatCard*>& cards() const { return m_cards; }
    BracketFigures* figures() const { return m_figures; }
    // Created on first use; null before.
    PenaltyDialog* penaltyDialog() const { return m_penaltyDialog; }
    // Told the file's versions around every write of this card.
    void setOnWritten(std::function<void(std::uint64_t before, std::uint64_t after)> f) { m_onWritten = std::move(f); }

private:
    const HeatView* heatOf(int heat) const;
    const LaneView* laneOf(int heat, int side) const;
    QString crewText(CrewId crew) const;
    void journal(const QString& text);
    // Runs an edit; a failure is shown with the prefix. Re-reads at once either way.
    void write(const QString& failure, const std::function<void()>& edit);
    void rebuildCards(const std::vector<HeatView>& heats);
    void focusNextFinish(int heat, int side);
    void setOutcome(int heat, int side, const QString& outcomeId);
    void offerCarryForward(int heat, CrewId crew, const QString& label);
    void openPenalties(int heat, int side);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    CategoryId m_categoryId;
    bool m_locked = false;

    HeatActions m_actions;
    QLabel* m_empty = nullptr;
    QWidget* m_bracketSection = nullptr;
    QToolButton* m_toggle = nullptr;
    BracketFigures* m_figures = nullptr;
    QWidget* m_staleBlock = nullptr;
    QLabel* m_staleLabel = nullptr;
    QPushButton* m_resetStale = nullptr;
    QWidget* m_heatsBox = nullptr;
    QVBoxLayout* m_heatsLayout = nullptr;
    QLabel* m_note = nullptr;
    std::vector<QWidget*> m_groupWidgets; // headings and cards, in layout order
    std::vector<HeatCard*> m_cards;
    std::vector<std::pair<int, QString>> m_shape; // (heat, round) of the cards
    PenaltyDialog* m_penaltyDialog = nullptr;
    std::function<void(std::uint64_t, std::uint64_t)> m_onWritten;

    std::optional<ParallelView> m_view;
    std::map<CrewId, Crew> m_crews;
    std::set<CrewId> m_removed;
    std::vector<int> m_staleHeats;

    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
