/*
 * Shows one crew as an editable card: start number, team, coach, out-of-competition mark, main
 * members, reserve and the problems found. The widgets are built once; after that each setData()
 * replaces the stored snapshot and apply() checks the crew again and updates the same widgets in
 * place, so focus and typing can survive a refresh. Edits go the other way: the handlers write to
 * the competition database and leave m_data alone, so the card catches up at the next setData().
 * Member rows are matched by athlete id, and focus is handed on whenever the widget holding it
 * disappears. A height estimate, worked out from the data alone, repeats the visibility rules of
 * apply().
 */
#include "ui/screens/crews/CrewCard.h"

#include "core/dates.h"
#include "core/territory.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/CommitNumberField.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/crews/AthleteForm.h"
#include "ui/screens/crews/AthletePicker.h"
#include "ui/screens/crews/CrewWidgets.h"
#include "ui/screens/crews/CrewsData.h"
#include "ui/screens/crews/TeamForm.h"
#include "ui/screens/CompetitionCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Heights of the fixed parts, shared by the layout and the estimate.
constexpr int kMarginX = 18;
constexpr int kMarginY = 14;
constexpr int kSpacing = 10;
constexpr int kHeadHeight = 38;
constexpr int kLineHeight = 24;
constexpr int kRowHeight = 38;
constexpr int kRowSpacing = 2;
// This height and the next two are used only by estimatedHeight(); build() does not impose them on
// the picker, the issue list or the banner.
constexpr int kPickerHeight = 36;
constexpr int kIssueHeight = 34;
constexpr int kBannerHeight = 64;

// Member table columns.
constexpr int kDateWidth = 150;
constexpr int kRankWidth = 64;
constexpr int kTerritoryWidth = 250;
constexpr int kTerritoryMinWidth = 170;
// Used both for painting the bar and for the row's left margin, so the bar and the name cannot
// overlap.
constexpr int kBarWidth = 4;

const QString kMale = u"M"_s;
const QString kFemale = u"F"_s;

QLabel* makeLabel(const QString& name, const QString& text, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Qt would otherwise guess the format from the content, and a name containing markup
    // characters could be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    if (!role.isEmpty())
        label->setProperty("plyxRole", role);
    return label;
}

QLabel* boldLabel(const QString& name, const QString& text, QWidget* parent)
{
    QLabel* label = makeLabel(name, text, {}, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The territory, or the muted note of its absence; the whole text as
// tooltip when the label cuts it.
void showTerritory(ElidedLabel* label, const QString& territory, const QString& none)
{
    // The role is set in both cases, because the same label may have shown the muted note before
    // and must lose that look once a territory appears. The tooltip is likewise cleared when the
    // text fits.
    const QString text = territory.isEmpty() ? none : territory;
    setLabel(label, text);
    setRole(label, territory.isEmpty() ? u"muted"_s : QString());
    label->setToolTip(label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width() ? text : QString());
}

// The coach's box: 230 px where there is room, narrower on a small screen
// rather than pushing the card out of it.
class CoachEdit final : public QLineEdit {
public:
    explicit CoachEdit(QWidget* parent)
        : QLineEdit(parent)
    {
        // With the Preferred policy the layout may shrink the box below its 230 px hint, but not
        // below 150, and the maximum stops it from growing past the hint.
        setMinimumWidth(150);
        setMaximumWidth(230);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Only the width is replaced; the height still comes from QLineEdit, so it follows the font
    // and the style.
    QSize sizeHint() const override { return {230, QLineEdit::sizeHint().height()}; }
};

} // namespace

// One member: a bar on the left edge (red for an error naming the athlete,
// amber for a warning), the name as a link, the birth date, the rank, the
// territory and "Убрать".
class MemberRow final : public QWidget {
public:
    // Creates the cells empty; showMember() must run before the row has anything to show. The id
    // is fixed for the life of the row, while everything else can be refreshed.
    MemberRow(const QString& athleteId, QWidget* parent)
        : QWidget(parent)
        , m_id(athleteId)
    {
        setObjectName(u"memberRow_"_s + athleteId);
        setFixedHeight(kRowHeight);
        auto* row = new QHBoxLayout(this);
        // The left margin is 4 + 8 = 12 px, which keeps the strip painted by paintEvent() free of
        // child widgets.
        row->setContentsMargins(kBarWidth + 8, 0, 0, 0);
        row->setSpacing(12);

        // The link and the note share a cell so that the note follows the name directly. The
        // stretch inside the cell takes the spare width, and the cell itself takes what the fixed
        // columns leave.
        auto* nameCell = new QWidget(this);
        auto* nameRow = new QHBoxLayout(nameCell);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(0);
        link = new NameLink(nameCell);
        link->setObjectName(u"memberLink_"_s + athleteId);
        womanNote = makeLabel(u"womanNote_"_s + athleteId, u" (жен.)"_s, u"muted"_s, nameCell);
        nameRow->addWidget(link, 0);
        nameRow->addWidget(womanNote, 0);
        nameRow->addStretch(1);
        row->addWidget(nameCell, 1);

        // Rows are separate widgets with separate layouts, so the columns line up between them
        // only because these widths are fixed.
        birthDate = makeLabel(u"birthDate_"_s + athleteId, {}, {}, this);
        birthDate->setFixedWidth(kDateWidth);
        rank = makeLabel(u"sportRank_"_s + athleteId, {}, {}, this);
        rank->setFixedWidth(kRankWidth);
        territory = new ElidedLabel(this);
        territory->setObjectName(u"territory_"_s + athleteId);
        territory->setFixedWidth(kTerritoryWidth);
        territory->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        remove = new QPushButton(u"Убрать"_s, this);
        remove->setObjectName(u"removeMemberButton_"_s + athleteId);
        // Outside a dialog Qt leaves this off, and Enter would then not press the focused button.
        remove->setAutoDefault(true);
        row->addWidget(birthDate);
        row->addWidget(rank);
        row->addWidget(territory);
        row->addWidget(remove);
    }

    // Runs on each refresh, for new and existing rows alike, so every property is set in both
    // directions and nothing is left over from the previous data. The marker is empty, "warning"
    // or "error".
    void showMember(const Athlete& athlete, bool womanInMensCategory, const QString& territoryText, const QString& marker)
    {
        const QString name = fullName(athlete);
        link->setLinkText(name);
        // The button has the same text in every row; the name tells a screen reader which athlete
        // it removes.
        remove->setAccessibleDescription(name);
        womanNote->setVisible(womanInMensCategory);
        if (athlete.birthDate.isEmpty()) {
            setLabel(birthDate, u"нет даты рождения"_s);
            setRole(birthDate, u"muted"_s);
        } else {
            setLabel(birthDate, formatDate(athlete.birthDate));
            setRole(birthDate, {});
        }
        setLabel(rank, athlete.sportRank);
        showTerritory(territory, territoryText, u"не указано"_s);
        // An unset property reads as an empty string, so a new row without a marker needs no
        // repaint. Qt does not repaint on a dynamic property change by itself, hence the update().
        if (property("marker").toString() != marker) {
            setProperty("marker", marker);
            update();
        }
    }

    const QString& id() const { return m_id; }

    // The child widgets are public because the card connects the two buttons and lists them in its
    // focus order, and the table moves the keyboard to them.
    NameLink* link = nullptr;
    QLabel* womanNote = nullptr;
    QLabel* birthDate = nullptr;
    QLabel* rank = nullptr;
    ElidedLabel* territory = nullptr;
    QPushButton* remove = nullptr;

protected:
    // The territory gets a fifth of the row, held between 170 and 250 px: a row of 800 px gives
    // 160, raised to 170; 1000 px gives 200; from 1250 px on it stays at 250.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // On a small screen the territory gives up some of its room to the
        // name; every row of a card has the same width, so columns stay
        // aligned.
        const int width = std::clamp(event->size().width() / 5, kTerritoryMinWidth, kTerritoryWidth);
        // Setting a fixed width invalidates the layout, so it is skipped when nothing changes. The
        // minimum is compared too, because the current width may match while the fixed constraint
        // is still the old one.
        if (territory->width() != width || territory->minimumWidth() != width)
            territory->setFixedWidth(width);
    }

    void paintEvent(QPaintEvent*) override
    {
        const QString marker = property("marker").toString();
        if (marker.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemePalette& p = currentPalette();
        // Any marker other than "error" is painted as a warning; the empty one has already
        // returned above.
        const QColor colour = marker == u"error"_s ? p.danger : p.warningText;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The bar keeps 4 px clear at the top and bottom, so in a 38 px row it is 30 px high.
        painter.drawRoundedRect(QRectF(0, 4, kBarWidth, height() - 8), 2, 2);
    }

private:
    QString m_id;
};

// The members of one table, a row per athlete kept by id, so a row with the
// keyboard survives a refresh and a removal hands the keyboard on.
class MembersTable final : public QWidget {
public:
    explicit MembersTable(QWidget* parent)
        : QWidget(parent)
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kRowSpacing);
    }

    struct Entry {
        Athlete athlete;
        QString marker;
    };

    // Updates the rows in place; rows of athletes gone are deleted.
    // onCreate wires a new row's buttons.
    void setEntries(const std::vector<Entry>& entries, const CrewCardData& data,
                    const std::function<void(MemberRow*)>& onCreate)
    {
        // The focused row is noted by index and by button before anything is removed; afterwards
        // the indexes have shifted and hiding the row has already moved the focus.
        QWidget* focused = QApplication::focusWidget();
        int focusedRow = -1;
        bool focusedRemove = false;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (focused && m_rows[i]->isAncestorOf(focused)) {
                focusedRow = static_cast<int>(i);
                focusedRemove = focused == m_rows[i]->remove;
            }
        }

        // Matching is by athlete id alone, so a corrected name or a new marker updates the
        // existing row instead of replacing it.
        std::set<QString> wanted;
        for (const Entry& e : entries)
            wanted.insert(e.athlete.id);
        bool lostFocus = false;
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (wanted.count((*it)->id())) {
                ++it;
                continue;
            }
            // Tested before the row is hidden. Deletion is deferred because the refresh may have
            // been started by a click on this very row, whose handler could still be running.
            lostFocus = lostFocus || (focused && (*it)->isAncestorOf(focused));
            (*it)->hide();
            (*it)->deleteLater();
            it = m_rows.erase(it);
        }

        // The note marks a woman only in a men's category; in a women's category it would stand on
        // every row and say nothing.
        const bool mensCategory = data.category.sex == kMale;
        std::vector<MemberRow*> ordered;
        for (const Entry& e : entries) {
            const auto at = std::find_if(m_rows.begin(), m_rows.end(),
                                         [&](const MemberRow* r) { return r->id() == e.athlete.id; });
            MemberRow* row = nullptr;
            if (at != m_rows.end()) {
                row = *at;
            } else {
                row = new MemberRow(e.athlete.id, this);
                onCreate(row);
            }
            // A member listed twice (a damaged file) shows once.
            if (std::find(ordered.begin(), ordered.end(), row) != ordered.end())
                continue;
            row->showMember(e.athlete, mensCategory && e.athlete.sex == kFemale,
                      territoryOf(e.athlete, data.territoryMode, data.competitionLevel), e.marker);
            ordered.push_back(row);
        }
        // After a plain removal the remaining rows already equal the wanted order, and the layout
        // is left alone. Only a new row or a changed order makes it take all rows out and put them
        // back in sequence.
        if (ordered != m_rows) {
            for (MemberRow* row : ordered)
                m_layout->removeWidget(row);
            for (MemberRow* row : ordered) {
                m_layout->addWidget(row);
                // A child created under a parent that is already on screen starts hidden, so new
                // rows are shown explicitly.
                row->setVisible(true);
            }
            m_rows = ordered;
        }
        // A hidden widget takes no space or spacing in the card's layout, so an empty table leaves
        // no gap under its heading.
        setVisible(!m_rows.empty());

        // The keyboard on a removed row goes to the row taking its place,
        // or to the picker once the table is empty.
        if (lostFocus && focusedRow >= 0) {
            if (!m_rows.empty()) {
                // With three rows, removing the focused first one (index 0) selects the row that
                // moved up to 0. Removing the focused last one gives min(2, 1) = 1, the new last
                // row. The keyboard lands on the same kind of button it was on.
                const int at = std::min(focusedRow, static_cast<int>(m_rows.size()) - 1);
                MemberRow* next = m_rows[static_cast<std::size_t>(at)];
                (focusedRemove ? static_cast<QWidget*>(next->remove) : static_cast<QWidget*>(next->link))
                    ->setFocus(Qt::OtherFocusReason);
            } else if (m_fallback) {
                m_fallback->setFocus(Qt::OtherFocusReason);
            }
        }
    }

    // Where the keyboard goes when the last row with it is removed.
    void setFallbackFocus(QWidget* widget) { m_fallback = widget; }

    const std::vector<MemberRow*>& rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }

private:
    QVBoxLayout* m_layout = nullptr;
    std::vector<MemberRow*> m_rows; // in display order
    // While this is null, a table that becomes empty does not redirect the focus.
    QWidget* m_fallback = nullptr;
};

// The order matters: build() reads m_data for the pickers, and apply() needs every widget that
// build() creates.
CrewCard::CrewCard(AppContext& ctx, CompetitionFile& file, const CrewCardData& data, QWidget* parent)
    : QFrame(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_data(data)
{
    setObjectName(u"crewCard_%1"_s.arg(data.crew.id));
    build();
    apply();
}

CrewCard::~CrewCard() = default;

namespace {

// Kept apart from the tail because apply() sets this sentence in bold.
QString bannerHead(const QString& categoryLabelText)
{
    return u"Смешанный экипаж — выступает в зачёте «%1»."_s.arg(categoryLabelText);
}

// Starts with a space, since both users append it directly to the first sentence.
const QString kBannerTail = u" Экипаж, в котором есть мужчины и женщины, выступает в мужском зачёте (правила, раздел II, "
                            u"п. 1.2). Его участницы не могут быть заявлены ещё и в женских экипажах того же класса и "
                            u"возраста (п. 1.3)."_s;

} // namespace

// The banner's wording as plain text, without the bold tags and the escaping that apply() adds.
QString CrewCard::mixedBannerText(const QString& categoryLabelText)
{
    return bannerHead(categoryLabelText) + kBannerTail;
}

// Runs once, from the constructor. Heights that estimatedHeight() relies on are fixed here with
// the shared constants, so a change to the rows or their order has to be repeated there.
void CrewCard::build()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    m_column->setSpacing(kSpacing);

    m_banner = new QLabel(this);
    m_banner->setObjectName(u"mixedCrewBanner"_s);
    // Needed for the bold first sentence; whatever is put into this label must therefore be
    // escaped, as apply() does.
    m_banner->setTextFormat(Qt::RichText);
    m_banner->setWordWrap(true);
    m_banner->setProperty("plyxRole", u"warning"_s);
    m_column->addWidget(m_banner);

    // Head row.
    auto* head = new QWidget(this);
    head->setFixedHeight(kHeadHeight);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(10);
    headRow->addWidget(makeLabel(u"startNumberCaption"_s, u"Старт. №"_s, u"muted"_s, head));
    m_startNumber = new CommitNumberField(head);
    m_startNumber->setObjectName(u"startNumberEdit"_s);
    m_startNumber->setAccessibleName(u"Старт. №"_s);
    // The handler answers whether the typed number was accepted; false means it was refused and
    // nothing was saved.
    m_startNumber->setOnCommit([this](const QString& text) { return commitStartNumber(text); });
    headRow->addWidget(m_startNumber);
    headRow->addSpacing(6);
    m_mixedMark = boldLabel(u"mixedMark"_s, u"СМЕШАННЫЙ"_s, head);
    headRow->addWidget(m_mixedMark);
    m_outMark = boldLabel(u"outOfCompetitionMark"_s, u"ВК"_s, head);
    m_outMark->setProperty("plyxRole", u"danger"_s);
    m_outMark->setToolTip(u"Вне конкурса: экипаж проходит дистанцию без зачёта"_s);
    headRow->addWidget(m_outMark);
    m_teamLink = new NameLink(head);
    m_teamLink->setObjectName(u"teamLink"_s);
    QFont teamFont = m_teamLink->font();
    teamFont.setBold(true);
    m_teamLink->setFont(teamFont);
    connect(m_teamLink, &QPushButton::clicked, this, [this] { editTeam(); });
    headRow->addWidget(m_teamLink, 0);
    m_territory = new ElidedLabel(head);
    m_territory->setObjectName(u"teamTerritoryLabel"_s);
    // The team's name is what the secretary looks for: it is shown whole
    // while it fits, and the territory takes what room is left.
    m_territory->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headRow->addWidget(m_territory, 1);
    headRow->addSpacing(8);
    headRow->addWidget(makeLabel(u"coachCaption"_s, u"Тренер"_s, u"muted"_s, head));
    m_coach = new CoachEdit(head);
    m_coach->setObjectName(u"coachEdit"_s);
    m_coach->setAccessibleName(u"Тренер"_s);
    // textEdited is sent only for the user's own typing, so apply() can fill the box without
    // writing the value back. Each keystroke is saved at once, which means no unsaved text is left
    // when the card goes away.
    connect(m_coach, &QLineEdit::textEdited, this, [this](const QString& text) {
        try {
            CrewChanges changes;
            changes.representative = text;
            updateCrew(m_file.db(), m_data.crew.id, changes);
        } catch (...) {
            // Qt does not support exceptions leaving a slot, so each handler that writes to the
            // database reports failures itself.
            m_ctx.error(u"Не удалось сохранить тренера: %1"_s.arg(errorText(std::current_exception())));
        }
    });
    headRow->addWidget(m_coach);
    m_delete = new QPushButton(u"Удалить экипаж"_s, head);
    m_delete->setObjectName(u"deleteCrewButton"_s);
    m_delete->setProperty("kind", u"danger"_s);
    m_delete->setAutoDefault(true);
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteCrew(); });
    headRow->addWidget(m_delete);
    m_column->addWidget(head);

    // Out of competition.
    m_outRow = new QWidget(this);
    auto* outRow = new QHBoxLayout(m_outRow);
    outRow->setContentsMargins(0, 0, 0, 0);
    outRow->setSpacing(12);
    m_outCheck = new QCheckBox(u"Вне конкурса (ВК)"_s, m_outRow);
    m_outCheck->setObjectName(u"outOfCompetitionCheck"_s);
    // clicked, unlike toggled, is not sent when code calls setChecked(), so a refresh cannot start
    // a write.
    connect(m_outCheck, &QCheckBox::clicked, this, [this](bool checked) {
        try {
            setOutOfCompetition(m_file.db(), m_data.crew.id, checked);
        } catch (...) {
            m_ctx.error(u"Не удалось сохранить отметку «вне конкурса»: %1"_s.arg(errorText(std::current_exception())));
            // The box has already flipped by the time the write fails, so it goes back to the last
            // stored state, with its change signals held.
            const QSignalBlocker block(m_outCheck);
            m_outCheck->setChecked(m_data.crew.outOfCompetition);
        }
    });
    outRow->addWidget(m_outCheck);
    auto* outHint = makeLabel(u"outOfCompetitionHint"_s, u"Экипаж проходит дистанцию без зачёта: мест и очков не получает."_s,
                              u"muted"_s, m_outRow);
    outRow->addWidget(outHint, 1);
    m_column->addWidget(m_outRow);

    // Main crew.
    m_mainHeading = makeLabel(u"mainHeading"_s, {}, u"caption"_s, this);
    m_mainHeading->setFixedHeight(kLineHeight);
    m_column->addWidget(m_mainHeading);
    m_mainTable = new MembersTable(this);
    m_mainTable->setObjectName(u"mainMembers"_s);
    m_column->addWidget(m_mainTable);
    // Read once: setData() does not rebuild the pickers and apply() passes them no new value, so
    // they keep the sex of the category the card was created with.
    const QString sex = m_data.category.sex;
    // The two pickers share addMember(); the flag in the callback decides whether the athlete
    // joins the main crew or the reserve.
    m_mainPicker = new AthletePicker(m_ctx, m_file, u"Добавить гребца: начните вводить фамилию"_s, sex,
                                     [this](const Athlete& athlete) { addMember(athlete, false); }, false, this);
    m_mainPicker->setObjectName(u"mainPicker"_s);
    m_column->addWidget(m_mainPicker);

    // Reserve.
    m_column->addWidget([this] {
        QLabel* heading = makeLabel(u"reserveHeading"_s, u"Запасной"_s, u"caption"_s, this);
        heading->setFixedHeight(kLineHeight);
        return heading;
    }());
    m_reserveTable = new MembersTable(this);
    m_reserveTable->setObjectName(u"reserveMembers"_s);
    m_column->addWidget(m_reserveTable);
    m_reservePicker = new AthletePicker(m_ctx, m_file, u"Добавить запасного"_s, sex,
                                        [this](const Athlete& athlete) { addMember(athlete, true); }, false, this);
    m_reservePicker->setObjectName(u"reservePicker"_s);
    m_column->addWidget(m_reservePicker);
    // This has to wait until both pickers exist. It also ties each table to its own picker, which
    // apply() shows again as soon as there is a free place.
    m_mainTable->setFallbackFocus(m_mainPicker);
    m_reserveTable->setFallbackFocus(m_reservePicker);

    m_issueList = new IssueList(this);
    m_issueList->setObjectName(u"crewIssues"_s);
    m_column->addWidget(m_issueList);
}

// The banner says the crew competes in the men's category, so a mixed crew found in any other
// category does not get it.
bool CrewCard::isMixedInMensCategory() const
{
    return m_data.category.sex == kMale && isMixedCrew(m_data.entry);
}

// References and iterators into the old m_data become invalid here. A handler that waits for a
// dialog can be overtaken by this call, so it has to copy what it needs beforehand.
void CrewCard::setData(const CrewCardData& data)
{
    m_data = data;
    apply();
}

// The check comes first, because its issues supply both the row markers and the list at the
// bottom. Focus is read before any widget is hidden and repaired at the very end, when it is known
// what is still visible.
void CrewCard::apply()
{
    const Crew& crew = m_data.crew;
    const CategoryKey key = m_data.category.key();
    // Stands in when there is no comparison list, so the check still runs, with no other crews to
    // compare against.
    static const std::vector<CrewEntry> noEntries;
    m_issues = checkCrew(key, m_data.entry, m_data.comparison ? *m_data.comparison : noEntries, m_data.startDate);

    // Hiding a focused widget makes Qt move the focus elsewhere, so it would be too late to ask
    // after the pickers have been updated.
    QWidget* focused = QApplication::focusWidget();
    const bool mainPickerFocused = focused == m_mainPicker;
    const bool reservePickerFocused = focused == m_reservePicker;

    const bool mixed = isMixedInMensCategory();
    m_banner->setVisible(mixed);
    if (mixed) {
        // Both parts are escaped because the label is rich text. They go into a single arg() call,
        // which substitutes them in one pass, so a "%2" inside a category name would stay as it
        // is.
        setLabel(m_banner, u"<b>%1</b>%2"_s.arg(bannerHead(categoryLabel(key)).toHtmlEscaped(), kBannerTail.toHtmlEscaped()));
    }
    // paintEvent() draws the frame from m_amber; a repaint is requested only when the colour
    // really changes.
    if (mixed != m_amber) {
        m_amber = mixed;
        update();
    }

    m_startNumber->setValue(crew.startNumber);
    m_mixedMark->setVisible(mixed);
    m_outMark->setVisible(crew.outOfCompetition);
    m_teamLink->setLinkText(crew.team.name);
    m_teamLink->setDanger(crew.outOfCompetition);
    const QString territory = territoryOf(crew.team, m_data.territoryMode, m_data.competitionLevel);
    showTerritory(m_territory, territory, u"территория не указана"_s);
    // A long name is read from its start unless it is being typed.
    if (syncText(m_coach, crew.representative) && !m_coach->hasFocus())
        m_coach->setCursorPosition(0);
    // The button text is the same on every card; the description tells assistive technology which
    // crew it would delete.
    m_delete->setAccessibleDescription(crewLabel(crew));

    // A crew that already carries the mark keeps the row even where the competition does not allow
    // it; otherwise the mark could not be taken off.
    m_outRow->setVisible(m_data.allowOutOfCompetition || crew.outOfCompetition);
    if (m_outCheck->isChecked() != crew.outOfCompetition) {
        const QSignalBlocker block(m_outCheck);
        m_outCheck->setChecked(crew.outOfCompetition);
    }

    // Each athlete's mark: red for an error naming them, else amber.
    std::map<QString, QString> markers;
    for (const Issue& issue : m_issues) {
        // An issue without a person concerns the crew as a whole and appears only in the list
        // below.
        if (!issue.personId)
            continue;
        QString& marker = markers[*issue.personId];
        // An error overwrites what is there, while anything milder only fills an empty marker, so
        // the order of issues does not matter: warning, error, warning ends as "error".
        if (issue.level == IssueLevel::Error)
            marker = u"error"_s;
        else if (marker.isEmpty())
            marker = u"warning"_s;
    }
    std::vector<MembersTable::Entry> main;
    std::vector<MembersTable::Entry> reserve;
    for (const CrewMember& member : crew.members) {
        const auto it = markers.find(member.athlete.id);
        MembersTable::Entry entry{member.athlete, it == markers.end() ? QString() : it->second};
        (member.isReserve ? reserve : main).push_back(std::move(entry));
    }
    // Called by setEntries() once for each new row, never for a reused one, which would otherwise
    // react twice to a click. The id is captured by value, and the handlers look the member up
    // again in the current data.
    const auto wireRow = [this](MemberRow* row) {
        const QString id = row->id();
        connect(row->link, &QPushButton::clicked, this, [this, id] { editAthlete(id); });
        connect(row->remove, &QPushButton::clicked, this, [this, id] { removeMember(id); });
    };
    // With a crew size of 4 and two main members the heading reads "2 из 4" and the picker is
    // shown; at 4 of 4 it disappears. Reserves do not count here.
    const int size = crewSize(key.boatClass);
    const int mainCount = static_cast<int>(main.size());
    setLabel(m_mainHeading, u"Основной состав: %1 из %2"_s.arg(mainCount).arg(size));
    // Pickers first: a removed row may hand the keyboard to its picker.
    m_mainPicker->setVisible(mainCount < size);
    // There is one reserve place, so the first reserve takes this picker away.
    m_reservePicker->setVisible(reserve.empty());
    m_mainTable->setEntries(main, m_data, wireRow);
    m_reserveTable->setEntries(reserve, m_data, wireRow);
    m_issueList->setIssues(m_issues);

    // A full crew takes its picker away; the keyboard goes on to the reserve.
    if (mainPickerFocused && !m_mainPicker->isVisible()) {
        // If the reserve is filled as well, the coach's box takes the keyboard, since nothing in
        // the card hides it.
        if (m_reservePicker->isVisible())
            m_reservePicker->setFocus(Qt::OtherFocusReason);
        else
            m_coach->setFocus(Qt::OtherFocusReason);
    } else if (reservePickerFocused && !m_reservePicker->isVisible()) {
        m_coach->setFocus(Qt::OtherFocusReason);
    }
}

// Gives the keyboard order from top to bottom, each table followed by its picker. Hidden widgets
// are included. The list holds pointers to rows that a later setEntries() may delete, so it must
// be fetched again after each refresh.
QList<QWidget*> CrewCard::focusOrder() const
{
    QList<QWidget*> order{m_startNumber, m_teamLink, m_coach, m_delete, m_outCheck};
    for (const MembersTable* table : {m_mainTable, m_reserveTable}) {
        for (const MemberRow* row : table->rows()) {
            order.append(row->link);
            order.append(row->remove);
        }
        order.append(table == m_mainTable ? static_cast<QWidget*>(m_mainPicker) : m_reservePicker);
    }
    return order;
}

// Needs no widgets, only the data. Every condition below mirrors a setVisible() in apply() or
// setEntries(); if one side changes, the other must follow or the estimate drifts away from the
// real height.
int CrewCard::estimatedHeight(const CrewCardData& data)
{
    const int size = crewSize(data.category.boatClass);
    int mainCount = 0;
    int reserveCount = 0;
    for (const CrewMember& m : data.crew.members)
        ++(m.isReserve ? reserveCount : mainCount);
    int h = 2 * kMarginY + kHeadHeight;
    // Counts the visible parts, starting with the head row that is always there; the spacing at
    // the end depends on it.
    int parts = 1;
    const auto add = [&](int height) {
        h += height;
        ++parts;
    };
    if (data.category.sex == kMale && isMixedCrew(data.entry))
        add(kBannerHeight);
    if (data.allowOutOfCompetition || data.crew.outOfCompetition)
        add(kLineHeight);
    add(kLineHeight);
    // Rows have a gap only between them: three members need 3 * 38 + 2 * 2 = 118 px. The guard
    // also keeps an empty table from adding a negative gap.
    if (mainCount > 0)
        add(mainCount * kRowHeight + (mainCount - 1) * kRowSpacing);
    if (mainCount < size)
        add(kPickerHeight);
    add(kLineHeight);
    if (reserveCount > 0)
        add(reserveCount * kRowHeight + (reserveCount - 1) * kRowSpacing);
    else
        add(kPickerHeight);
    // The findings are not known yet; an incomplete crew has at least one.
    if (mainCount < size)
        add(kIssueHeight);
    // For a crew of two, complete, with no reserve, banner or out-of-competition row: 28 + 38 for
    // margins and head, 24 + 78 for the main crew, 24 + 36 for the reserve heading and picker, 228
    // in all. Five parts have four gaps, which makes 268.
    return h + (parts - 1) * kSpacing;
}

void CrewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& p = currentPalette();
    // The outline is centred on its path, so the rectangle is drawn in by half the pen, 1 px for
    // the amber frame and 0.5 px for the normal one; otherwise its outer half would be clipped.
    const qreal pen = m_amber ? 2.0 : 1.0;
    painter.setPen(QPen(m_amber ? p.warningText : p.border, pen));
    painter.setBrush(p.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 10, 10);
}

// Returns true when the text stands, either saved or equal to the present number, and false when
// it was refused or could not be written. Empty text is valid and means no number.
bool CrewCard::commitStartNumber(const QString& text)
{
    const Crew& crew = m_data.crew;
    std::optional<int> number;
    if (!text.isEmpty()) {
        // "007" becomes 7, while "0" and "-3" convert but fail the range test that follows.
        bool ok = false;
        const int value = text.toInt(&ok);
        // Zero, or more digits than a number holds, is no start number.
        if (!ok || value <= 0)
            return false;
        number = value;
    }
    // Compared as a number, not as text: "007" for a crew that has 7 counts as unchanged and
    // causes no query or write.
    if (number == crew.startNumber)
        return true;
    try {
        // Numbers have to be unique within a category, not across the competition. Clearing the
        // number skips the test, since any count of crews may be without one.
        if (number && startNumberTaken(m_file.db(), m_data.category.id, *number, crew.id)) {
            m_ctx.error(u"Стартовый номер %1 уже занят в этом зачёте"_s.arg(*number));
            return false;
        }
        CrewChanges changes;
        changes.startNumber = number;
        updateCrew(m_file.db(), crew.id, changes);
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить стартовый номер: %1"_s.arg(errorText(std::current_exception())));
        return false;
    }
    return true;
}

void CrewCard::deleteCrew()
{
    // The card may be destroyed while the dialog is open or as a result of the deletion; the
    // pointer then turns null and the error branch leaves the members alone.
    QPointer<CrewCard> self(this);
    // A copy, because setData() may replace m_data while the question is on screen; the crew
    // deleted is the one that was named.
    const Crew crew = m_data.crew;
    try {
        // Inside the try block because asking whether the competition has started reads the
        // database and may fail too.
        const QString question =
            startedPrefix(competitionStarted(m_file.db())) + u"Удалить экипаж «%1»?"_s.arg(crewLabel(crew));
        if (!confirmAction(*m_ctx.host.dialogs, question, u"Удалить"_s))
            return;
        // Without the namespace the name would resolve to this member function, which hides the
        // free one.
        plyx::deleteCrew(m_file.db(), crew.id);
    } catch (...) {
        if (self)
            m_ctx.error(u"Не удалось удалить экипаж: %1"_s.arg(errorText(std::current_exception())));
    }
}

void CrewCard::removeMember(const QString& athleteId)
{
    // If the data no longer holds the athlete, the click is dropped without a message.
    const auto it = std::find_if(m_data.crew.members.begin(), m_data.crew.members.end(),
                                 [&](const CrewMember& m) { return m.athlete.id == athleteId; });
    if (it == m_data.crew.members.end())
        return;
    // The name and the crew id are copied before the dialog, since a refresh during it would
    // invalidate the iterator.
    const QString name = fullName(it->athlete);
    const CrewId crewId = m_data.crew.id;
    try {
        const QString question =
            startedPrefix(competitionStarted(m_file.db())) + u"Убрать %1 из экипажа?"_s.arg(name);
        if (!confirmAction(*m_ctx.host.dialogs, question, u"Убрать"_s))
            return;
        removeCrewMember(m_file.db(), crewId, athleteId);
    } catch (...) {
        m_ctx.error(u"Не удалось убрать участника: %1"_s.arg(errorText(std::current_exception())));
    }
}

void CrewCard::addMember(const Athlete& athlete, bool reserve)
{
    // The crew and its neighbours as they are now: the picker has just
    // written the athlete, and the card may be a refresh behind.
    QPointer<CrewCard> self(this);
    try {
        Database& db = m_file.db();
        // The card's own data supplies only the two ids; the rules are then checked against what
        // the database holds now. If the category or the crew has gone in the meantime, the
        // request ends silently.
        const std::vector<Category> categories = listCategories(db);
        const auto category = std::find_if(categories.begin(), categories.end(),
                                           [&](const Category& c) { return c.id == m_data.category.id; });
        if (category == categories.end())
            return;
        const std::vector<Crew> crews = listCrews(db, category->id);
        const auto crew =
            std::find_if(crews.begin(), crews.end(), [&](const Crew& c) { return c.id == m_data.crew.id; });
        if (crew == crews.end())
            return;
        const ClassAndAgeCrews neighbours = readClassAndAgeCrews(db, categories, category->key());
        const QString startDate = readCompetition(db).dateStart;
        // The check gets the crew as it stands and the newcomer separately, together with the
        // crews to compare with. Nothing has been written yet, so a refusal leaves the crew
        // unchanged.
        const std::vector<Issue> errors =
            newErrorsOnAdd(category->key(), crewEntry(*crew), crewEntryMember(athlete, reserve),
                           *neighbours.comparison, startDate);
        const QString prefix = startedPrefix(competitionStarted(db));

        // The move is offered only when mixing is the sole obstacle. If another error comes with
        // it, moving would not solve it, and the first error is reported instead.
        if (errors.size() == 1 && errors.front().code == kMixedCrewCode) {
            moveToMensCategory(*crew, *category, athlete, reserve, prefix);
            return;
        }
        if (!errors.empty()) {
            m_ctx.error(errors.front().message);
            return;
        }
        // An addition is normally made without a question; it is confirmed only when there is a
        // prefix to show. Removal and deletion always ask.
        if (!prefix.isEmpty()) {
            const QString question = prefix + u"Добавить %1 в состав экипажа?"_s.arg(fullName(athlete));
            if (!confirmAction(*m_ctx.host.dialogs, question, u"Добавить"_s))
                return;
        }
        addCrewMember(db, crew->id, athlete.id, reserve);
    } catch (...) {
        m_ctx.error(u"Не удалось добавить участника: %1"_s.arg(errorText(std::current_exception())));
    }
}

// Asks, then moves the crew to the matching men's category and adds the athlete there. It has no
// try block of its own: exceptions reach the one in addMember(), which reports them.
void CrewCard::moveToMensCategory(const Crew& crew, const Category& category, const Athlete& athlete, bool reserve,
                                  const QString& prefix)
{
    Database& db = m_file.db();
    const CategoryKey men = mensKey(category.key());
    const QString menLabel = categoryLabel(men);
    // Decides only the wording of the question. The category is looked up again inside the
    // transaction and created there if needed.
    const bool exists = findCategory(db, men).has_value();
    const QString question =
        prefix + u"Экипаж со смешанным составом выступает в мужском зачёте (II.1.2).\n"_s
        + (exists ? u"Перенести «%1» в зачёт «%2»?"_s.arg(crewLabel(crew), menLabel)
                  : u"Зачёта «%1» в соревновании нет. Создать его и перенести туда экипаж?"_s.arg(menLabel));
    if (!confirmAction(*m_ctx.host.dialogs, question, u"Перенести"_s))
        return;
    std::optional<int> numberAfter;
    // The steps belong together: a crew moved without its new athlete, or a new category left
    // empty, would be a half-done result. The number is handed out through numberAfter for the
    // message below.
    db.transaction([&] {
        const CategoryId target = findOrCreateCategory(db, men, category.disciplines);
        numberAfter = moveCrew(db, crew.id, target);
        addCrewMember(db, crew.id, athlete.id, reserve);
    });
    QString message = u"Экипаж перенесён в зачёт «%1»."_s.arg(menLabel);
    // crew still holds the state before the move. A crew that had number 12 and comes back without
    // one gets the reminder; a crew that had none lost nothing.
    if (crew.startNumber && !numberAfter)
        message += u" Проверьте стартовый номер"_s;
    m_ctx.info(message);
}

// The form is created on first use and kept for later openings. It is a child of the card, so the
// callbacks that capture this do not outlive it.
void CrewCard::editTeam()
{
    if (!m_teamForm) {
        m_teamForm = new TeamForm(m_ctx.registry.db(), this);
        m_teamForm->setObjectName(u"editTeamForm"_s);
        m_teamForm->setTitle(u"Изменить команду"_s);
        m_teamForm->setOnClose([this] {
            m_teamForm->setOpen(false);
            returnFocus();
        });
        // When saving fails the form stays open, so what was typed is not lost; it closes only
        // after a successful write.
        m_teamForm->setOnSave([this](const Team& team) {
            try {
                upsertTeam(m_file.db(), team);
            } catch (...) {
                m_ctx.error(u"Не удалось сохранить команду: %1"_s.arg(errorText(std::current_exception())));
                return;
            }
            m_teamForm->setOpen(false);
            returnFocus();
        });
    }
    // Must come before the form opens, because the form may take the focus that is to be
    // remembered.
    rememberFocus();
    // Loaded at each opening, so edits abandoned last time do not reappear.
    m_teamForm->setTeam(m_data.crew.team);
    m_teamForm->setOpen(true);
}

// Works like editTeam(), with one form shared by all members and filled for the athlete whose link
// was clicked. An id no longer in the crew is ignored.
void CrewCard::editAthlete(const QString& athleteId)
{
    const auto it = std::find_if(m_data.crew.members.begin(), m_data.crew.members.end(),
                                 [&](const CrewMember& m) { return m.athlete.id == athleteId; });
    if (it == m_data.crew.members.end())
        return;
    if (!m_athleteForm) {
        m_athleteForm = new AthleteForm(m_ctx.registry.db(), this);
        m_athleteForm->setObjectName(u"editAthleteForm"_s);
        m_athleteForm->setTitle(u"Изменить данные"_s);
        m_athleteForm->setOnClose([this] {
            m_athleteForm->setOpen(false);
            returnFocus();
        });
        // Saving is given both databases, the competition's and the registry's, whereas a team is
        // written to the competition alone.
        m_athleteForm->setOnSave([this](const Athlete& athlete) {
            try {
                saveCompetitionAthlete(m_file.db(), m_ctx.registry.db(), athlete, m_ctx.now());
            } catch (...) {
                m_ctx.error(u"Не удалось сохранить спортсмена: %1"_s.arg(errorText(std::current_exception())));
                return;
            }
            m_athleteForm->setOpen(false);
            returnFocus();
        });
    }
    rememberFocus();
    m_athleteForm->setAthlete(it->athlete);
    m_athleteForm->setOpen(true);
}

// Only a widget inside this card is remembered; if the focus is elsewhere or nowhere, the team
// link is used.
void CrewCard::rememberFocus()
{
    QWidget* focused = QApplication::focusWidget();
    m_returnFocus = focused && isAncestorOf(focused) ? focused : m_teamLink;
}

void CrewCard::returnFocus()
{
    // The remembered widget may be gone or hidden by now, for example the row of a member removed
    // in the meantime; the team link then takes its place.
    QWidget* target = m_returnFocus && m_returnFocus->isVisible() ? m_returnFocus.data() : m_teamLink;
    // setFocus() takes effect only in an active window, so the card's window is activated first.
    window()->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace plyx::ui
