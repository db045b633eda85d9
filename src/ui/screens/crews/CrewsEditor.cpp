#include "ui/screens/crews/CrewsEditor.h"

#include "core/checks.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/CommitNumberField.h"
#include "ui/screens/crews/AthletePicker.h"
#include "ui/screens/crews/CrewCard.h"
#include "ui/screens/crews/CrewWidgets.h"
#include "ui/screens/crews/CrewsData.h"
#include "ui/screens/crews/RegistryChangedNotice.h"
#include "ui/screens/crews/TeamPicker.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Used both by the layout and by the running position in realizeVisible(), which must agree.
constexpr int kCardSpacing = 12;

void paintCardFrame(QWidget* widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& p = currentPalette();
    painter.setPen(QPen(p.border, 1));
    painter.setBrush(p.surface);
    // The inset keeps the whole 1 px border inside the widget instead of clipping its outer half.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// Holds the place of a card not built yet: about its height, an empty card
// frame, and its stop in the Tab order. Arriving there builds the card.
class CardStandIn final : public QWidget {
public:
    // The fixed height gives the scroll area a nearly right length before the cards exist.
    CardStandIn(CrewId id, int height, std::function<void(CrewId, bool)> onEnter, QWidget* parent)
        : QWidget(parent)
        , m_id(id)
        , m_onEnter(std::move(onEnter))
    {
        setObjectName(u"crewCardStandIn_%1"_s.arg(id));
        // Reached with Tab but not by a click, so clicking an empty frame builds nothing.
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(height);
    }

    void setEstimate(int height)
    {
        if (height != this->height())
            setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintCardFrame(this); }

    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        // Queued: the card is built outside the focus change.
        const bool backwards = event->reason() == Qt::BacktabFocusReason;
        QTimer::singleShot(0, this, [this, backwards] {
            if (const auto onEnter = m_onEnter)
                onEnter(m_id, backwards);
        });
    }

private:
    CrewId m_id;
    std::function<void(CrewId, bool)> m_onEnter;
};

// The card for a new crew, drawn as the crew cards are.
class NewCrewCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { paintCardFrame(this); }
};

} // namespace

CrewsEditor::CrewsEditor(AppContext& ctx, CompetitionFile& file, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
{
    setObjectName(u"crewsEditor"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_emptyLabel = new QLabel(u"Сначала отметьте зачёты на шаге «Зачёты и дисциплины»."_s, this);
    m_emptyLabel->setObjectName(u"noCategoriesLabel"_s);
    m_emptyLabel->setProperty("plyxRole", u"muted"_s);
    m_emptyLabel->hide();
    column->addWidget(m_emptyLabel);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    column->addWidget(m_body);

    m_notice = new RegistryChangedNotice(ctx, file, m_body);
    body->addWidget(m_notice);

    m_tabs = new CategoryTabs(m_body);
    m_tabs->setObjectName(u"crewCategoryTabs"_s);
    // m_tabIds runs parallel to the tabs and turns the index into a category id.
    connect(m_tabs, &CategoryTabs::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_tabIds.size()))
            selectCategory(m_tabIds[static_cast<std::size_t>(index)]);
    });
    body->addWidget(m_tabs);

    m_mixedNotice = new QLabel(m_body);
    m_mixedNotice->setObjectName(u"mixedCrewsNotice"_s);
    m_mixedNotice->setProperty("plyxRole", u"warning"_s);
    m_mixedNotice->setTextFormat(Qt::RichText);
    m_mixedNotice->setWordWrap(true);
    m_mixedNotice->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_mixedNotice->hide();
    // The link's target is ignored; the category comes from m_mensCategory, which
    // syncMixedNotice() sets again on each refresh.
    connect(m_mixedNotice, &QLabel::linkActivated, this, [this] {
        if (m_mensCategory)
            selectCategory(*m_mensCategory);
    });
    body->addWidget(m_mixedNotice);

    m_cards = new QWidget(m_body);
    m_cards->setObjectName(u"crewCards"_s);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(kCardSpacing);
    m_cards->installEventFilter(this);
    body->addWidget(m_cards);

    m_addButton = new QPushButton(u"+ Добавить экипаж"_s, m_body);
    m_addButton->setObjectName(u"addCrewButton"_s);
    m_addButton->setAutoDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, [this] { openNewCrew(); });
    body->addWidget(m_addButton, 0, Qt::AlignLeft);

    m_newCrew = new NewCrewCard(m_body);
    m_newCrew->setObjectName(u"newCrewCard"_s);
    auto* newCrew = new QVBoxLayout(m_newCrew);
    newCrew->setContentsMargins(18, 14, 18, 14);
    newCrew->setSpacing(10);
    auto* title = new QLabel(u"Новый экипаж"_s, m_newCrew);
    title->setObjectName(u"newCrewTitle"_s);
    title->setProperty("plyxRole", u"cardTitle"_s);
    newCrew->addWidget(title);
    auto* pickRow = new QHBoxLayout;
    pickRow->setSpacing(10);
    m_newCrewPicker = new TeamPicker(ctx, file, [this](const Team& team) { addCrewWithTeam(team); }, true, m_newCrew);
    m_newCrewPicker->setObjectName(u"newCrewTeamPicker"_s);
    pickRow->addWidget(m_newCrewPicker, 1);
    m_newCrewCancel = new QPushButton(u"Отмена"_s, m_newCrew);
    m_newCrewCancel->setObjectName(u"newCrewCancelButton"_s);
    m_newCrewCancel->setAutoDefault(true);
    // The button is shown again by closeNewCrew() before it gets the keyboard, as a hidden widget
    // cannot hold it.
    connect(m_newCrewCancel, &QPushButton::clicked, this, [this] {
        closeNewCrew();
        m_addButton->setFocus(Qt::OtherFocusReason);
    });
    pickRow->addWidget(m_newCrewCancel);
    newCrew->addLayout(pickRow);
    m_newCrew->hide();
    body->addWidget(m_newCrew);

    m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    m_refresh->setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось прочитать экипажи: %1"_s.arg(errorText(error)));
    });
    m_refresh->watch(file);
    // The editor is not visible yet, so a refresh() run here only sets m_stale, and the first
    // reading happens in showEvent().
    m_refresh->refreshNow();
}

CrewsEditor::~CrewsEditor()
{
    // The filters sit on widgets this editor does not own; a null entry is an ancestor already
    // destroyed.
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
}

void CrewsEditor::refresh()
{
    // Nothing is read for a hidden editor, however often the file changes; one reading on the next
    // show covers all the changes.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    Database& db = m_file.db();
    const std::vector<Category> categories = listCategories(db);
    m_emptyLabel->setVisible(categories.empty());
    m_body->setVisible(!categories.empty());
    if (categories.empty()) {
        m_tabIds.clear();
        {
            const QSignalBlocker block(m_tabs);
            m_tabs->setTabs({});
        }
        // Without a category there is nothing to select, so the next category added is chosen by
        // the search below as the first one.
        m_selected.reset();
        clearSlots();
        return;
    }
    syncTabs(categories, categorySummaries(db));

    // The choice is kept by id, so it survives a change in the order of the categories.
    auto selected = std::find_if(categories.begin(), categories.end(),
                                 [&](const Category& c) { return m_selected && c.id == *m_selected; });
    if (selected == categories.end()) {
        selected = categories.begin();
        m_selected = selected->id;
        // The chosen category is gone: its cards and a half-finished new crew must not carry over
        // to the category that takes its place.
        clearSlots();
        closeNewCrew();
    }
    {
        // The tabs follow m_selected here. With B chosen in A, B and a new C put in front, the
        // tabs still hold index 1, which is now A; this moves them to 2.
        const QSignalBlocker block(m_tabs);
        const auto at = std::find(m_tabIds.begin(), m_tabIds.end(), selected->id);
        m_tabs->setCurrentIndex(static_cast<int>(at - m_tabIds.begin()));
    }

    const CompetitionInfo info = readCompetition(db);
    // Reads the neighbouring categories as well, since the checks and the notice need the crews of
    // both sexes.
    const ClassAndAgeCrews neighbours = readClassAndAgeCrews(db, categories, selected->key());
    syncMixedNotice(categories, *selected, *neighbours.comparison);

    std::vector<CrewCardData> data;
    const auto own = neighbours.crews.find(selected->id);
    if (own != neighbours.crews.end()) {
        for (const Crew& crew : own->second) {
            CrewCardData d;
            d.category = *selected;
            d.crew = crew;
            // Made without a label, unlike the entries of the comparison list.
            d.entry = crewEntry(crew);
            d.comparison = neighbours.comparison;
            d.startDate = info.dateStart;
            d.territoryMode = info.territoryDisplay;
            d.competitionLevel = info.status;
            d.allowOutOfCompetition = info.allowOutOfCompetition;
            data.push_back(std::move(d));
        }
    }
    syncSlots(std::move(data));
    updateTabOrder();
    scheduleRealize();
}

void CrewsEditor::syncTabs(const std::vector<Category>& categories, const std::vector<CategorySummary>& summaries)
{
    std::vector<CategoryId> ids;
    for (const Category& c : categories)
        ids.push_back(c.id);
    // The tabs and their badges are made anew just when the set or order of categories changes;
    // otherwise the loop below updates texts in place.
    if (ids != m_tabIds) {
        QList<CategoryTabs::TabEntry> entries;
        for (const Category& c : categories)
            entries.append({categoryLabel(c.key()), u"crewCountBadge_%1"_s.arg(c.id)});
        const QSignalBlocker block(m_tabs);
        m_tabs->setTabs(entries);
        m_tabIds = ids;
    }
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const int index = static_cast<int>(i);
        const QString label = categoryLabel(categories[i].key());
        m_tabs->setTabText(index, label);
        // Summaries come in the same order as the categories.
        const int count = i < summaries.size() ? summaries[i].crewCount : 0;
        m_tabs->setBadgeText(index, QString::number(count));
        m_tabs->setTabToolTip(index, u"%1: экипажей — %2"_s.arg(label).arg(count));
    }
}

void CrewsEditor::syncMixedNotice(const std::vector<Category>& categories, const Category& selected,
                                  const std::vector<CrewEntry>& comparison)
{
    // Cleared first, so the link cannot lead to a men's category that no longer exists or belongs
    // to another choice.
    m_mensCategory.reset();
    std::vector<std::pair<QString, int>> mixed;
    QString mensLabel;
    if (selected.sex == u"F"_s) {
        const CategoryKey men = mensKey(selected.key());
        const auto mens = std::find_if(categories.begin(), categories.end(),
                                       [&](const Category& c) { return c.key() == men; });
        if (mens != categories.end()) {
            mensLabel = categoryLabel(men);
            m_mensCategory = mens->id;
            for (const CrewEntry& entry : comparison) {
                // The entries carry a label and no id. The comparison works because
                // readClassAndAgeCrews() labels them with the same categoryLabel().
                if (entry.category == mensLabel && isMixedCrew(entry))
                    mixed.emplace_back(entry.label, womenCount(entry));
            }
        }
    }
    m_mixedNotice->setVisible(!mixed.empty());
    if (mixed.empty())
        return;
    QStringList items;
    for (const auto& [label, women] : mixed)
        items.append(u"«%1» (женщин в составе: %2)"_s.arg(label.toHtmlEscaped()).arg(women));
    // Both values go in with one arg() call, so a percent sign followed by a digit in a team name
    // is not taken for a placeholder. The label is escaped because the notice is rich text.
    const QString html =
        u"<b>Смешанные экипажи выступают в зачёте «%1»:</b> %2. Их участницы не могут быть заявлены ещё и в "
        u"экипажах этого зачёта (правила, раздел II, пп. 1.2 и 1.3). <a href=\"#mens\">Открыть зачёт «%1»</a>"_s.arg(
            mensLabel.toHtmlEscaped(), items.join(u", "_s));
    if (m_mixedNotice->text() != html)
        m_mixedNotice->setText(html);
}

void CrewsEditor::syncSlots(std::vector<CrewCardData> data)
{
    // Where the keyboard is, to hand it on when its card goes.
    QWidget* focused = QApplication::focusWidget();
    int focusedSlot = -1;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        QWidget* holder = m_slots[i].card ? static_cast<QWidget*>(m_slots[i].card) : m_slots[i].standIn.data();
        if (focused && holder && (holder == focused || holder->isAncestorOf(focused)))
            focusedSlot = static_cast<int>(i);
    }

    std::set<CrewId> wanted;
    for (const CrewCardData& d : data)
        wanted.insert(d.crew.id);
    // The crews that stay, in their old order; compared with the new order further down.
    std::vector<CrewId> before;
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (wanted.count(it->id)) {
            before.push_back(it->id);
            ++it;
            continue;
        }
        for (QWidget* w : {static_cast<QWidget*>(it->card.data()), it->standIn.data()}) {
            if (w) {
                // Hidden at once but deleted later, because this can run inside a handler of the
                // very card that goes.
                w->hide();
                w->deleteLater();
            }
        }
        it = m_slots.erase(it);
    }

    std::vector<Slot> next;
    next.reserve(data.size());
    std::vector<CrewId> after;
    for (CrewCardData& d : data) {
        after.push_back(d.crew.id);
        const auto at = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.id == d.crew.id; });
        Slot slot;
        if (at != m_slots.end()) {
            // The widget moves along with its slot, so an edit in progress keeps its field and
            // cursor.
            slot = std::move(*at);
            slot.data = std::move(d);
            if (slot.card)
                slot.card->setData(slot.data);
            else if (slot.standIn)
                static_cast<CardStandIn*>(slot.standIn.data())->setEstimate(CrewCard::estimatedHeight(slot.data));
        } else {
            slot.id = d.crew.id;
            slot.data = std::move(d);
            slot.standIn = new CardStandIn(
                slot.id, CrewCard::estimatedHeight(slot.data),
                [this](CrewId id, bool backwards) { enterStandIn(id, backwards); }, m_cards);
        }
        next.push_back(std::move(slot));
    }
    m_slots = std::move(next);

    // Lay the cards out in order; widgets are only moved, never made anew.
    std::vector<CrewId> laidOut;
    for (int i = 0; i < m_cardsLayout->count(); ++i) {
        QWidget* w = m_cardsLayout->itemAt(i)->widget();
        for (const Slot& s : m_slots) {
            if (w && (w == s.card || w == s.standIn))
                laidOut.push_back(s.id);
        }
    }
    // Old 1, 2, 3 and new 2, 1, 3 count as reordered, and so does an added crew. A removed one
    // does not: the survivors 1, 3 equal the new list.
    const bool reordered = before != after && !before.empty();
    // The count catches a removed crew: its hidden widget is still in the layout, so the ids match
    // while the layout has one item too many.
    if (laidOut != after || m_cardsLayout->count() != static_cast<int>(m_slots.size())) {
        while (m_cardsLayout->count() > 0)
            delete m_cardsLayout->takeAt(0);
        for (const Slot& s : m_slots) {
            QWidget* w = s.card ? static_cast<QWidget*>(s.card) : s.standIn.data();
            m_cardsLayout->addWidget(w);
            w->show();
        }
    }
    m_cards->setVisible(!m_slots.empty());

    QWidget* nowFocused = QApplication::focusWidget();
    // Requires that a card held the keyboard before, so a refresh never takes it from a widget
    // elsewhere.
    const bool lost = focusedSlot >= 0 && (!nowFocused || !nowFocused->isVisible() || !isAncestorOf(nowFocused));
    if (lost) {
        // The card with the keyboard left the category: the card now in its
        // place takes it, or the button for a new crew.
        if (!m_slots.empty()) {
            // With the last of three cards gone, focusedSlot is 2 and the size 2, so the index
            // becomes 1, the new last card.
            Slot& slot = m_slots[static_cast<std::size_t>(std::min<int>(focusedSlot, static_cast<int>(m_slots.size()) - 1))];
            CrewCard* card = slot.card ? slot.card.data() : realize(slot);
            card->startNumberField()->setFocus(Qt::OtherFocusReason);
            ensureVisibleLater(card->startNumberField());
        } else {
            m_addButton->setFocus(Qt::OtherFocusReason);
        }
    } else if (reordered && nowFocused && m_cards->isAncestorOf(nowFocused)) {
        // A new start number moves its card; the keyboard goes with it and
        // the screen follows.
        ensureVisibleLater(nowFocused);
    }
}

// After this syncSlots() finds no slot with the keyboard, so changing the category does not pull
// the focus into a card.
void CrewsEditor::clearSlots()
{
    for (Slot& s : m_slots) {
        for (QWidget* w : {static_cast<QWidget*>(s.card.data()), s.standIn.data()}) {
            if (w) {
                w->hide();
                w->deleteLater();
            }
        }
    }
    m_slots.clear();
    while (m_cardsLayout->count() > 0)
        delete m_cardsLayout->takeAt(0);
}

// The pointer is good until m_slots is changed; realize() leaves the vector itself alone.
CrewsEditor::Slot* CrewsEditor::slotOf(CrewId id)
{
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.id == id; });
    return it == m_slots.end() ? nullptr : &*it;
}

CrewCard* CrewsEditor::realize(Slot& slot)
{
    if (slot.card)
        return slot.card;
    auto* card = new CrewCard(m_ctx, m_file, slot.data, m_cards);
    if (slot.standIn) {
        QWidget* standIn = slot.standIn;
        // replaceWidget() keeps the position and returns the layout item of the old widget, which
        // the caller owns.
        delete m_cardsLayout->replaceWidget(standIn, card);
        standIn->hide();
        standIn->deleteLater();
    } else {
        m_cardsLayout->addWidget(card);
    }
    card->show();
    slot.card = card;
    return card;
}

QList<CrewId> CrewsEditor::crewIds() const
{
    QList<CrewId> ids;
    for (const Slot& s : m_slots)
        ids.append(s.id);
    return ids;
}

// Builds the card on demand, even far out of view; null when the crew is not in the chosen
// category.
CrewCard* CrewsEditor::card(CrewId id)
{
    Slot* slot = slotOf(id);
    if (!slot)
        return nullptr;
    if (slot->card)
        return slot->card;
    CrewCard* made = realize(*slot);
    updateTabOrder();
    return made;
}

bool CrewsEditor::isCardBuilt(CrewId id) const
{
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.id == id; });
    return it != m_slots.end() && it->card;
}

void CrewsEditor::scheduleRealize()
{
    // A burst of move and resize events ends in a single pass.
    if (m_realizePending)
        return;
    m_realizePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, so the resizing that new cards cause can schedule another one
        // with their real heights.
        m_realizePending = false;
        realizeVisible();
    });
}

void CrewsEditor::realizeVisible()
{
    if (!isVisible() || m_slots.empty())
        return;
    // In the coordinates of m_cards and clipped by its ancestors, so this is the part of the list
    // scrolled into view.
    const QRect visible = m_cards->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return;
    // A screen's worth ahead on both sides, so scrolling finds cards ready.
    const int ahead = std::max(visible.height(), 600);
    const int top = visible.top() - ahead;
    const int bottom = visible.bottom() + ahead;
    // Positions from the heights, not from the widgets' geometry: stand-ins
    // just added have none until the layout has run.
    int y = 0;
    bool made = false;
    for (Slot& slot : m_slots) {
        if (y > bottom)
            break;
        int height = 0;
        if (slot.card) {
            // A card the layout has not sized yet reports a default height, so its size hint
            // stands in.
            height = slot.card->height() > 0 && slot.card->testAttribute(Qt::WA_Resized)
                         ? slot.card->height()
                         : slot.card->sizeHint().height();
        } else if (slot.standIn) {
            height = slot.standIn->height();
            if (y + height >= top) {
                // The real height replaces the estimate, so the positions of the slots below
                // follow the card.
                height = realize(slot)->sizeHint().height();
                made = true;
            }
        }
        y += height + kCardSpacing;
    }
    if (made)
        updateTabOrder();
}

void CrewsEditor::enterStandIn(CrewId id, bool backwards)
{
    Slot* slot = slotOf(id);
    // The call comes after a trip through the event loop: the crew may be gone, its card built or
    // the focus moved on by then, and the keyboard must not be pulled back.
    if (!slot || slot->card || !slot->standIn || !slot->standIn->hasFocus())
        return;
    CrewCard* card = realize(*slot);
    updateTabOrder();
    const QList<QWidget*> order = card->focusOrder();
    QWidget* target = nullptr;
    if (backwards) {
        // Shift+Tab comes from below, so it enters the card at its last usable field, while Tab
        // enters at the first.
        for (auto it = order.rbegin(); it != order.rend() && !target; ++it) {
            if ((*it)->isVisibleTo(card) && (*it)->isEnabled())
                target = *it;
        }
    } else {
        for (QWidget* w : order) {
            if (w->isVisibleTo(card) && w->isEnabled()) {
                target = w;
                break;
            }
        }
    }
    if (target) {
        target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        ensureVisibleLater(target);
    }
}

void CrewsEditor::updateTabOrder()
{
    // The order on screen from top to bottom. Hidden widgets stay in the chain, so showing one
    // later needs no rebuild.
    QList<QWidget*> chain{m_tabs, m_mixedNotice};
    for (const Slot& s : m_slots) {
        if (s.card)
            chain.append(s.card->focusOrder());
        else if (s.standIn)
            chain.append(s.standIn);
    }
    chain.append({m_addButton, m_newCrewPicker, m_newCrewCancel});
    // Many refreshes change nothing here, and relinking is then skipped.
    bool same = chain.size() == m_tabChain.size();
    for (qsizetype i = 0; same && i < chain.size(); ++i)
        same = chain[i] == m_tabChain[i];
    if (same)
        return;
    // Links neighbours from front to back; each call relies on the previous one having placed its
    // first widget.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    m_tabChain.clear();
    for (QWidget* w : chain)
        m_tabChain.append(w);
}

void CrewsEditor::selectCategory(CategoryId id)
{
    // Also ends the round trip when a tab reports the category that is already chosen.
    if (m_selected == id)
        return;
    m_selected = id;
    clearSlots();
    closeNewCrew();
    m_refresh->refreshNow();
}

void CrewsEditor::openNewCrew()
{
    m_addButton->hide();
    // The card is shown before its picker gets the keyboard, and the button is hidden meanwhile,
    // so one of the two is in view.
    m_newCrew->show();
    m_newCrewPicker->setFocus(Qt::OtherFocusReason);
    ensureVisibleLater(m_newCrew);
}

void CrewsEditor::closeNewCrew()
{
    m_newCrewPicker->clear();
    m_newCrew->hide();
    m_addButton->show();
}

void CrewsEditor::addCrewWithTeam(const Team& team)
{
    if (!m_selected)
        return;
    CrewId id = 0;
    try {
        id = addCrew(m_file.db(), *m_selected, team.id, std::nullopt, {});
    } catch (...) {
        m_ctx.error(u"Не удалось добавить экипаж: %1"_s.arg(errorText(std::current_exception())));
        // The new-crew card stays open after a failure, so the user can try again or cancel.
        return;
    }
    closeNewCrew();
    // Has to come before card(id), which finds the new crew only once refresh() has made a slot
    // for it.
    m_refresh->refreshNow();
    // The crew's members come next.
    if (CrewCard* made = card(id)) {
        made->mainPicker()->setFocus(Qt::OtherFocusReason);
        ensureVisibleLater(made->mainPicker());
    }
}

void CrewsEditor::ensureVisibleLater(QWidget* widget)
{
    // The widget may be deleted before the timer fires; the guarded pointer is null then.
    QPointer<QWidget> target(widget);
    // After the layout has placed it.
    QTimer::singleShot(0, this, [this, target] {
        if (!target)
            return;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                // Scrolls the nearest scroll area, with 40 px kept free above and below.
                scroll->ensureWidgetVisible(target, 0, 40);
                return;
            }
        }
    });
}

void CrewsEditor::watchAncestors()
{
    // The editor may have been put under another parent since the last show, so the old filters go
    // before the present chain is followed up to the window.
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

void CrewsEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchAncestors();
    // The editor already counts as visible here, so refresh() does its reading instead of marking
    // itself stale again.
    if (m_stale)
        m_refresh->refreshNow();
    scheduleRealize();
}

bool CrewsEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Scrolling moves an ancestor; resizing changes what is in view.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // m_cards is tested apart because it lies below the editor and is not in m_watched.
        if (watched == m_cards || m_watched.contains(qobject_cast<QWidget*>(watched)))
            scheduleRealize();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace plyx::ui
