#pragma once

#include "core/entities.h"
#include "ui/screens/crews/CrewsData.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class CategoryTabs;
class CrewCard;
class RefreshScheduler;
class RegistryChangedNotice;
class TeamPicker;

// The teams and crews of the open competition ("Команды и экипажи"), a
// category at a time.
//
// Without categories only the muted line "Сначала отметьте зачёты на шаге
// «Зачёты и дисциплины»." shows. Otherwise, top to bottom: the
// RegistryChangedNotice; a tab per category (listCategories order) with its
// crew count as a badge, the first selected at first and whenever the
// selected one is gone; above a women's category whose men's counterpart
// holds mixed crews, the notice naming them with a link to that category;
// a CrewCard per crew of the category in listCrews order; "+ Добавить
// экипаж", which opens in its place the card "Новый экипаж" with a team
// picker (picking a team adds a crew without number and coach, closes the
// card and hands the keyboard to the new crew's member picker) and
// "Отмена".
//
// Cheap with 60 crews: cards are kept by crew id and updated in place on
// every refresh; only crews that come or go make or drop one. A card is
// built when it comes near the visible part of the screen (or gets the
// keyboard); until then a stand-in of about its height holds its place and
// its stop in the Tab order. Only the selected category has cards. While the
// editor is hidden it does not re-read the file; it catches up when shown.
//
// Object names: "crewsEditor" (this), "noCategoriesLabel",
// "registryChangedNotice" (see RegistryChangedNotice), "crewCategoryTabs"
// with a badge "crewCountBadge_{categoryId}" per tab, "mixedCrewsNotice",
// "crewCards" holding "crewCard_{crewId}" (see CrewCard) or, not built yet,
// "crewCardStandIn_{crewId}", "addCrewButton", "newCrewCard",
// "newCrewTitle", "newCrewTeamPicker", "newCrewCancelButton".
class CrewsEditor : public QWidget {
    Q_OBJECT
public:
    CrewsEditor(AppContext& ctx, CompetitionFile& file, QWidget* parent = nullptr);
    ~CrewsEditor() override;

    // Reads the file at once and updates everything in place (nothing while
    // hidden).
    void refresh();

    std::optional<CategoryId> selectedCategory() const { return m_selected; }
    void selectCategory(CategoryId id);

    // The crews of the selected category in their order.
    QList<CrewId> crewIds() const;
    // The card of a crew of the selected category, built now if it was not;
    // null for any other crew.
    CrewCard* card(CrewId id);
    // Whether the crew's card exists (rather than its stand-in).
    bool isCardBuilt(CrewId id) const;

    CategoryTabs* categoryTabs() const { return m_tabs; }
    RegistryChangedNotice* registryNotice() const { return m_notice; }
    QLabel* mixedNotice() const { return m_mixedNotice; }
    QPushButton* addCrewButton() const { return m_addButton; }
    TeamPicker* newCrewPicker() const { return m_newCrewPicker; }

    void openNewCrew();
    void closeNewCrew();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        CrewId id = 0;
        CrewCardData data;
        QPointer<CrewCard> card;
        QPointer<QWidget> standIn;
    };

    void syncTabs(const std::vector<Category>& categories, const std::vector<CategorySummary>& summaries);
    void syncMixedNotice(const std::vector<Category>& categories, const Category& selected,
                         const std::vector<CrewEntry>& comparison);
    void syncSlots(std::vector<CrewCardData> data);
    void clearSlots();
    Slot* slotOf(CrewId id);
    CrewCard* realize(Slot& slot);
    void realizeVisible();
    void scheduleRealize();
    void enterStandIn(CrewId id, bool backwards);
    void updateTabOrder();
    void watchAncestors();
    void ensureVisibleLater(QWidget* widget);
    void addCrewWithTeam(const Team& team);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    RefreshScheduler* m_refresh = nullptr;
    bool m_stale = true;
    bool m_realizePending = false;

    std::optional<CategoryId> m_selected;
    std::vector<CategoryId> m_tabIds; // the tabs as shown
    std::optional<CategoryId> m_mensCategory; // the link target of the mixed notice

    QLabel* m_emptyLabel = nullptr;
    QWidget* m_body = nullptr;
    RegistryChangedNotice* m_notice = nullptr;
    CategoryTabs* m_tabs = nullptr;
    QLabel* m_mixedNotice = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QPushButton* m_addButton = nullptr;
    QWidget* m_newCrew = nullptr;
    TeamPicker* m_newCrewPicker = nullptr;
    QPushButton* m_newCrewCancel = nullptr;

    std::vector<Slot> m_slots; // in listCrews order
    QList<QPointer<QWidget>> m_tabChain; // the Tab order last set
    QList<QPointer<QWidget>> m_watched;  // ancestors whose moves may bring stand-ins into view
};

} // namespace plyx::ui
