/*
 * Runs one registry table, described by a RegistryTabKind, from reading the records to deleting
 * and merging them. reload takes the records from its cache or from readRows into m_records, marks
 * the drop-down entries as due, and calls apply, which filters, sorts and hands the rows to the
 * model. Changing a filter or the sorting runs apply again without another read. Ticks, merging
 * and pending selection go by record id, because row positions change with each apply. A merge
 * deletes the record that was not kept. The subclass supplies reading, forms, deletion and merge
 * details.
 */
#include "ui/screens/registry/RegistryTab.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/Refresh.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/controls/FlowLayout.h"
#include "ui/screens/registry/MergeDialog.h"
#include "ui/screens/registry/RegistryTableView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

QString filterCaption(const RegistryFilter& filter, int year)
{
    // replace() changes the string in place, so it works on a copy; the caption in the kind keeps
    // its placeholder for the next change of year.
    QString caption = filter.caption;
    return caption.replace(u"{год}"_s, QString::number(year));
}

QPushButton* makeButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // With this, Enter presses the focused button as well as the space bar.
    button->setAutoDefault(true);
    return button;
}

// A drop-down that asks for its entries just before they are used: on the
// keyboard, the wheel or the popup.
class OfferingCombo final : public QComboBox {
public:
    OfferingCombo(std::function<void()> beforeUse, QWidget* parent)
        : QComboBox(parent)
        , m_beforeUse(std::move(beforeUse))
    {
    }

    void showPopup() override
    {
        // The entries must be there before the base class lays out the popup. When nothing is due,
        // offerValues returns at once, so calling it on every use costs little.
        m_beforeUse();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        m_beforeUse();
        QComboBox::focusInEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        m_beforeUse();
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // The wheel can turn a combo that never had the focus, so focusInEvent alone would not be
        // enough.
        m_beforeUse();
        QComboBox::wheelEvent(event);
    }

private:
    std::function<void()> m_beforeUse;
};

// The popup as wide as its longest entry, however narrow the closed box.
void fitPopup(QComboBox* combo)
{
    // The width is measured from the present entries, so this has to run again after they change.
    const QFontMetrics fm(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + 40);
}

} // namespace

RegistryTab::RegistryTab(AppContext& ctx, RegistryTabKind kind, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_kind(std::move(kind))
    , m_chosen(m_kind.filters.size())
    , m_offered(m_kind.filters.size())
    , m_offerDue(m_kind.filters.size(), 0)
{
    setObjectName(m_kind.objectName);
    // The year comes before the layout, which writes it into the captions. No records are read in
    // the constructor: readRows is virtual and the subclass does not exist yet, so the first
    // reload does it.
    m_year = currentYear();
    buildLayout();
}

RegistryTab::~RegistryTab() = default;

void RegistryTab::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(12);
    auto* filters = new QWidget(this);
    filters->setObjectName(m_kind.prefix + u"Filters"_s);
    filters->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* flow = new FlowLayout(filters);
    for (std::size_t i = 0; i < m_kind.filters.size(); ++i) {
        const RegistryFilter& shape = m_kind.filters[i];
        auto* field = new QWidget(filters);
        auto* fieldColumn = new QVBoxLayout(field);
        fieldColumn->setContentsMargins(0, 0, 0, 0);
        fieldColumn->setSpacing(4);
        auto* caption = new QLabel(filterCaption(shape, m_year), field);
        caption->setObjectName(shape.objectName + u"Caption"_s);
        caption->setProperty("plyxRole", u"caption"_s);
        caption->setTextFormat(Qt::PlainText);
        auto* combo = new OfferingCombo([this, i] { offerValues(i); }, field);
        combo->setObjectName(shape.objectName);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(shape.width);
        combo->setAccessibleName(caption->text());
        caption->setBuddy(combo);
        // The first entry carries an empty string as its data, the value that matches() takes as
        // no restriction.
        combo->addItem(u"Все"_s, QString());
        for (const auto& [label, value] : shape.options)
            combo->addItem(label, value);
        fitPopup(combo);
        fieldColumn->addWidget(caption);
        fieldColumn->addWidget(combo);
        flow->addWidget(field);
        const int index = static_cast<int>(i);
        // Connected after the entries are added, because the first addItem moves the current index
        // from -1 to 0 and that is not a choice by the user.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, index, combo](int) {
            chooseFilter(index, combo->currentData().toString());
        });
        m_filterCombos.push_back(combo);
        m_filterCaptions.push_back(caption);
    }
    m_resetButton = makeButton(u"Сбросить"_s, m_kind.prefix + u"ResetButton"_s);
    flow->addWidget(m_resetButton);
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        // The tab's own filters are cleared first, then the owner is told, so that it can clear
        // what lies outside the tab, such as the search text.
        resetFilters();
        if (const auto onReset = m_onReset)
            onReset();
    });
    filterRow->addWidget(filters, 1);

    m_mergeButton = makeButton(u"Объединить выбранных"_s, m_kind.prefix + u"MergeButton"_s);
    // The button stays off until updateMerge finds two ticked records in the table.
    m_mergeButton->setEnabled(false);
    connect(m_mergeButton, &QPushButton::clicked, this, [this] { openMerge(); });
    m_addButton = makeButton(m_kind.addText, m_kind.addButtonName);
    m_addButton->setProperty("kind", u"primary"_s);
    connect(m_addButton, &QPushButton::clicked, this, [this] { openAdd(); });
    filterRow->addWidget(m_mergeButton, 0, Qt::AlignBottom);
    filterRow->addWidget(m_addButton, 0, Qt::AlignBottom);
    column->addLayout(filterRow);

    m_countsLabel = new QLabel(this);
    m_countsLabel->setObjectName(m_kind.prefix + u"CountsLabel"_s);
    m_countsLabel->setProperty("plyxRole", u"muted"_s);
    m_countsLabel->setTextFormat(Qt::PlainText);
    m_countsLabel->setWordWrap(true);
    column->addWidget(m_countsLabel);

    m_model = new RegistryTableModel(m_kind.fields, this);
    m_model->setSortIndicator(m_sortField, m_sortDescending);
    m_model->setOnTickToggled([this](const QString& id, bool on) { toggleTick(id, on); });
    m_table = new RegistryTableView(this);
    m_table->setObjectName(m_kind.tableName);
    m_table->setRegistryModel(m_model);
    m_table->setOnSortRequested([this](int field) { sortBy(field); });
    m_table->setOnRowAction([this](RegistryTableView::RowAction action, const QString& id) {
        if (action == RegistryTableView::RowAction::Edit)
            openEdit(id);
        else
            deleteRecord(id);
    });
    column->addWidget(m_table, 1);

    m_mergeDialog = new MergeDialog(this);
    m_mergeDialog->setObjectName(m_kind.prefix + u"MergeDialog"_s);
    // The dialog does not close itself; closing it, forgetting the pair and giving the focus back
    // are done here.
    m_mergeDialog->setOnClose([this] {
        m_mergeDialog->setOpen(false);
        m_mergeIds.clear();
        returnFocus();
    });
    m_mergeDialog->setOnKeep([this](const QString& id) { keep(id); });
    // updateCounts uses the model, the table and the label, so it can run only after all three are
    // created.
    updateCounts();
}

void RegistryTab::setOnReset(std::function<void()> onReset)
{
    m_onReset = std::move(onReset);
}

int RegistryTab::currentYear() const
{
    // A clock supplied by the context takes precedence over the system time; the year is that of
    // local time, so it turns at local midnight.
    const QDateTime now = m_ctx.clock ? m_ctx.clock() : QDateTime::currentDateTime();
    return now.toLocalTime().date().year();
}

bool RegistryTab::matches(const RegistryFilter& filter, const QString& chosen, const QString& value, int year)
{
    // An empty choice lets every value through, including an empty one.
    if (chosen.isEmpty())
        return true;
    if (filter.match == RegistryFilter::Match::Equal)
        return value == chosen;
    // For any match other than Equal, the choice is the id of an age group and the value is a date
    // that starts with a four-digit year.
    const AgeGroup* group = ageGroupById(chosen);
    bool ok = false;
    const int birthYear = value.left(4).toInt(&ok);
    // An unknown group or a value without a readable year does not match. The length check is
    // needed because a short "98" would parse as the year 98.
    if (!group || value.size() < 4 || !ok)
        return false;
    // Only the years count, not the birthday: "2010-11-30" in 2025 gives 15 all year. A group from
    // 14 to 15 takes it, one from 16 does not; a group without a maximum is open upwards.
    const int age = year - birthYear;
    return age >= group->min && (!group->max || age <= *group->max);
}

void RegistryTab::reload(const QString& search)
{
    // A search whose key is empty means the full list, the one result that is cached.
    const bool whole = searchKey(search).isEmpty();
    const bool cached = whole && m_wholeKnown;
    // The read goes into a local variable first: if readRows throws, the records, the search and
    // the cache stay as they were.
    std::vector<RegistryRow> records = cached ? m_whole : readRows(search);
    m_records = std::move(records);
    m_search = search;
    const int year = currentYear();
    // The year can change while the program runs; the captions and the ages in matches() then
    // follow it at the next reload.
    if (year != m_year) {
        m_year = year;
        for (std::size_t i = 0; i < m_kind.filters.size(); ++i) {
            m_filterCaptions[i]->setText(filterCaption(m_kind.filters[i], m_year));
            m_filterCombos[i]->setAccessibleName(m_filterCaptions[i]->text());
        }
    }
    // The full list is kept for later reloads without a search. Its drop-down entries are reset to
    // unknown and worked out when a drop-down needs them.
    if (whole && !cached) {
        m_whole = m_records;
        m_wholeOffered.assign(m_kind.filters.size(), std::nullopt);
        m_wholeKnown = true;
    }
    rebuildFilterOptions();
    apply();
}

void RegistryTab::forgetWhole()
{
    // clear() alone would keep the capacity, so shrink_to_fit asks for the memory back. m_records
    // is left alone, and the table stays filled until the next reload.
    m_whole.clear();
    m_whole.shrink_to_fit();
    m_wholeOffered.clear();
    // The flag has to fall together with m_wholeOffered: offerValues indexes that vector only
    // while the flag is set.
    m_wholeKnown = false;
}

QComboBox* RegistryTab::filterCombo(int filter)
{
    // Due entries are filled in before the combo is handed out, so the caller sees current ones.
    // The index must be a valid filter number; the access below does not check it.
    offerValues(static_cast<std::size_t>(filter));
    return m_filterCombos[static_cast<std::size_t>(filter)];
}

void RegistryTab::rebuildFilterOptions()
{
    for (std::size_t i = 0; i < m_kind.filters.size(); ++i) {
        if (!m_kind.filters[i].distinct)
            continue;
        // Collecting distinct values is put off until the drop-down is used; only one that has the
        // focus or an open popup is filled right away.
        m_offerDue[i] = 1;
        if (m_filterCombos[i]->hasFocus() || m_filterCombos[i]->view()->isVisible())
            offerValues(i);
    }
}

void RegistryTab::offerValues(std::size_t i)
{
    if (i >= m_offerDue.size() || !m_offerDue[i])
        return;
    // The flag is cleared first, so repeated key or wheel events do not collect the values again
    // until the next reload or release.
    m_offerDue[i] = 0;
    const RegistryFilter& filter = m_kind.filters[i];
    const bool whole = searchKey(m_search).isEmpty() && m_wholeKnown;
    QStringList offered;
    if (whole && m_wholeOffered[i]) {
        offered = *m_wholeOffered[i];
    } else {
        QStringList values;
        values.reserve(static_cast<qsizetype>(m_records.size()));
        // Values come from all records read, not from the filtered rows, so choosing a country
        // does not shorten the list of regions.
        for (const RegistryRow& row : m_records)
            values.append(row.values.value(filter.field));
        offered = m_collation.distinct(values);
        if (whole)
            m_wholeOffered[i] = offered;
    }
    // Unchanged entries leave the combo alone, so an open popup is not disturbed.
    if (offered == m_offered[i])
        return;
    m_offered[i] = std::move(offered);
    QComboBox* combo = m_filterCombos[i];
    // Without the blocker, clear() and addItem() would report index changes, and chooseFilter
    // would take them for a return to "Все".
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(u"Все"_s, QString());
    for (const QString& value : std::as_const(m_offered[i]))
        combo->addItem(value, value);
    // A chosen value the records no longer have stays chosen: the
    // filter is still in force and must show.
    const QString& chosen = m_chosen[i];
    if (!chosen.isEmpty() && !m_offered[i].contains(chosen))
        combo->addItem(chosen, chosen);
    // findData finds the choice in any case, as it was either offered or appended just above.
    combo->setCurrentIndex(chosen.isEmpty() ? 0 : combo->findData(chosen));
    fitPopup(combo);
}

void RegistryTab::apply()
{
    // Collecting the filters in force once spares each record a look at the empty ones; with none
    // in force, all_of over an empty range lets every record pass.
    std::vector<std::size_t> active;
    for (std::size_t f = 0; f < m_chosen.size(); ++f) {
        if (!m_chosen[f].isEmpty())
            active.push_back(f);
    }
    // Pointers avoid copying records that get filtered out. They point into m_records, which must
    // not change before the rows are copied below.
    std::vector<const RegistryRow*> shown;
    shown.reserve(m_records.size());
    for (const RegistryRow& row : m_records) {
        const bool passes = std::all_of(active.begin(), active.end(), [&](std::size_t f) {
            const RegistryFilter& filter = m_kind.filters[f];
            return matches(filter, m_chosen[f], row.values.value(filter.field), m_year);
        });
        if (passes)
            shown.push_back(&row);
    }

    QStringList keys;
    keys.reserve(static_cast<qsizetype>(shown.size()));
    for (const RegistryRow* row : shown)
        keys.append(row->values.value(m_sortField));
    // The result holds positions in shown: the keys "Б", "А" in ascending order give {1, 0}, so
    // the second record is copied first.
    const std::vector<int> order = m_collation.order(keys, m_sortDescending, m_kind.emptyLast);
    std::vector<RegistryRow> rows;
    rows.reserve(shown.size());
    for (const int i : order)
        rows.push_back(*shown[static_cast<std::size_t>(i)]);

    // Saved before setRows, because a model reset drops the current index. An update that is not a
    // reset needs no restoring.
    const ViewSelection saved = saveSelection(m_table, RegistryTableModel::kIdRole);
    if (m_model->setRows(std::move(rows)) == RegistryTableModel::Update::Reset) {
        // Another set of rows: the current record stays current when it is
        // among them, otherwise the list starts from its top.
        const QString currentId = saved.currentId.toString();
        if (!currentId.isEmpty() && m_model->rowOf(currentId) >= 0) {
            restoreSelection(m_table, saved, RegistryTableModel::kIdRole);
            m_table->scrollTo(m_table->currentIndex());
        } else {
            m_table->scrollToTop();
            // A table with the keyboard focus gets a current row again, in the saved column, or in
            // column 1 when that was 0 or unset; otherwise arrow keys would have no starting
            // point.
            if (m_table->hasFocus() && m_model->rowCount() > 0)
                m_table->setCurrentIndex(m_model->index(0, saved.currentColumn > 0 ? saved.currentColumn : 1));
        }
    }
    if (!m_showWhenListed.isEmpty()) {
        // A record that is not listed yet, for instance because a filter hides it, stays pending
        // and is selected by the first apply that lists it.
        const int row = m_model->rowOf(m_showWhenListed);
        if (row >= 0) {
            m_table->setCurrentIndex(m_model->index(row, 1));
            m_table->scrollTo(m_table->currentIndex());
            m_showWhenListed.clear();
        }
    }
    // Both calls look at the model's rows, so they come after setRows.
    updateCounts();
    updateMerge();
}

void RegistryTab::updateCounts()
{
    // The second number counts the records the search returned, before the filters: 40 found and
    // 12 passing gives "Показано: 12 из 40."
    QString text = u"Показано: %1 из %2."_s.arg(m_model->rowCount()).arg(m_records.size());
    if (!m_kind.countsHint.isEmpty())
        text += u' ' + m_kind.countsHint;
    m_countsLabel->setText(text);
    // The text for an empty registry appears only when nothing was read without a search; if a
    // search or a filter left nothing, the user is told to change it.
    const bool noneAtAll = m_records.empty() && m_search.trimmed().isEmpty();
    m_table->setEmptyText(noneAtAll ? m_kind.emptyText : u"Никого не найдено — измените поиск или фильтры."_s);
}

QStringList RegistryTab::mergePair() const
{
    QStringList pair;
    // A tick on a record that is not in the table remains but does not count. With two ticks and
    // one hidden by a filter the pair has one id; lifting the filter completes it again.
    for (const QString& id : m_ticked) {
        if (m_model->rowOf(id) >= 0)
            pair.append(id);
    }
    return pair;
}

void RegistryTab::updateMerge()
{
    m_mergeButton->setEnabled(mergePair().size() == 2);
    if (!m_mergeDialog->isOpen())
        return;
    std::vector<MergeCandidate> candidates;
    for (const QString& id : std::as_const(m_mergeIds)) {
        const int row = m_model->rowOf(id);
        // One missing record is enough to end the loop, since the dialog needs both.
        if (row < 0)
            break;
        const RegistryRow& r = m_model->row(row);
        candidates.push_back({id, r.values.value(0), mergeDetails(r)});
    }
    // If a filter, a search or a deletion took one of the two out of the table, the dialog closes
    // instead of offering a choice between stale records.
    if (candidates.size() < 2) {
        m_mergeDialog->setOpen(false);
        m_mergeIds.clear();
        returnFocus();
        return;
    }
    m_mergeDialog->setCandidates(std::move(candidates));
}

void RegistryTab::startAfresh()
{
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        m_chosen[i].clear();
        // The choices are cleared directly, so the combos are moved without signals; otherwise
        // each could start an apply.
        const QSignalBlocker block(m_filterCombos[i]);
        m_filterCombos[i]->setCurrentIndex(0);
    }
    m_sortField = 0;
    m_sortDescending = false;
    // Nothing is filtered or sorted anew here. The table catches up at the next apply, so callers
    // follow with release() or a reload.
    m_model->setSortIndicator(m_sortField, m_sortDescending);
    m_ticked.clear();
    m_model->setTicked(m_ticked);
    closeForms();
    m_mergeDialog->setOpen(false);
    m_mergeIds.clear();
    m_showWhenListed.clear();
    // With no current row, the next apply has nothing to restore and starts from the top.
    m_table->setCurrentIndex({});
}

void RegistryTab::release()
{
    // Dropping the cache together with m_records leaves the hidden tab without records, and the
    // next reload has to read them.
    forgetWhole();
    m_records.clear();
    m_records.shrink_to_fit();
    m_model->setRows({});
    for (std::size_t i = 0; i < m_offered.size(); ++i) {
        // Only entries collected from records are marked for refilling; a filter with fixed
        // options keeps them.
        if (m_kind.filters[i].distinct) {
            m_offered[i].clear();
            m_offerDue[i] = 1;
        }
    }
    updateCounts();
    updateMerge();
}

void RegistryTab::resetFilters()
{
    bool changed = false;
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        // Remembered before clearing, so that resetting several filters costs one apply, and
        // resetting none costs nothing.
        changed = changed || !m_chosen[i].isEmpty();
        m_chosen[i].clear();
        const QSignalBlocker block(m_filterCombos[i]);
        m_filterCombos[i]->setCurrentIndex(0);
    }
    if (changed)
        apply();
}

void RegistryTab::chooseFilter(int filter, const QString& value)
{
    const auto i = static_cast<std::size_t>(filter);
    // This ends the call for a choice already in force, so the same value does not filter the
    // table twice.
    if (i >= m_chosen.size() || m_chosen[i] == value)
        return;
    m_chosen[i] = value;
    QComboBox* combo = m_filterCombos[i];
    // After a choice by the user the combo already shows the value. When the call comes from code
    // the combo is moved here, without signals, and a value it does not list is added so that the
    // filter in force is visible.
    if (combo->currentData().toString() != value) {
        const QSignalBlocker block(combo);
        int index = value.isEmpty() ? 0 : combo->findData(value);
        if (index < 0) {
            combo->addItem(value, value);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    }
    apply();
}

void RegistryTab::sortBy(int field)
{
    // A field number out of range or a column that cannot be sorted leaves the order as it is.
    if (field < 0 || field >= static_cast<int>(m_kind.fields.size())
        || !m_kind.fields[static_cast<std::size_t>(field)].sortable)
        return;
    // Asking for the current field again flips the direction; another field starts ascending.
    if (field == m_sortField) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortField = field;
        m_sortDescending = false;
    }
    m_model->setSortIndicator(m_sortField, m_sortDescending);
    apply();
}

void RegistryTab::toggleTick(const QString& id, bool ticked)
{
    if (ticked) {
        if (m_ticked.contains(id))
            return;
        m_ticked.append(id);
        // At most two ticks are kept and the oldest goes first: ticking A, B and then C leaves B
        // and C.
        while (m_ticked.size() > 2)
            m_ticked.removeFirst();
    } else {
        m_ticked.removeAll(id);
    }
    // The model gets the whole list back, so a tick dropped above also disappears from its row.
    m_model->setTicked(m_ticked);
    updateMerge();
}

void RegistryTab::openAdd()
{
    // The focus is noted before the form opens and takes it.
    rememberFocus();
    openAddForm();
}

void RegistryTab::openEdit(const QString& id)
{
    rememberFocus();
    openEditForm(id);
}

void RegistryTab::deleteRecord(const QString& id)
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return;
    rememberFocus();
    // The name is copied before the question is shown, so the text does not depend on the row
    // staying in the model.
    const QString name = m_model->row(row).values.value(0);
    const bool yes = confirmAction(*m_ctx.host.dialogs,
                                   u"Удалить «%1» из справочника?\nПрошедшие соревнования не изменятся."_s.arg(name),
                                   u"Удалить"_s);
    if (yes) {
        try {
            deleteFromRegistry(id);
            // The tick is removed only after the deletion went through; if it throws, the record
            // and its tick both stay.
            m_ticked.removeAll(id);
            m_model->setTicked(m_ticked);
        } catch (...) {
            m_ctx.error(u"Не удалось удалить запись: %1"_s.arg(errorText(std::current_exception())));
        }
    }
    // The focus goes back after a yes, a no and a failure alike.
    returnFocus();
}

void RegistryTab::openMerge()
{
    const QStringList pair = mergePair();
    if (pair.size() != 2)
        return;
    rememberFocus();
    // The ids are fixed on opening, so ticks changed later do not alter what the dialog is about.
    m_mergeIds = pair;
    // The dialog is opened first because updateMerge fills in the candidates only while it is
    // open.
    m_mergeDialog->setOpen(true);
    updateMerge();
}

void RegistryTab::keep(const QString& keptId)
{
    // An id that is not part of the pair, or a call after the pair was cleared, deletes nothing.
    if (!m_mergeIds.contains(keptId) || m_mergeIds.size() != 2)
        return;
    // With the pair A, B and B kept, the record to delete is A. The kept record is not changed, so
    // nothing is copied into it from the other.
    const QString other = m_mergeIds.first() == keptId ? m_mergeIds.last() : m_mergeIds.first();
    try {
        deleteFromRegistry(other);
    } catch (...) {
        m_ctx.error(u"Не удалось объединить записи: %1"_s.arg(errorText(std::current_exception())));
        // On failure the dialog stays open with its pair and the ticks are untouched, so the
        // choice can be made again.
        return;
    }
    // Only the kept record remains ticked; the other id no longer stands for a record.
    m_ticked = {keptId};
    m_model->setTicked(m_ticked);
    m_mergeIds.clear();
    m_mergeDialog->setOpen(false);
    returnFocus();
}

void RegistryTab::showWhenListed(const QString& id)
{
    // Nothing happens until the next apply that lists the id; a later call replaces the one
    // waiting, and startAfresh drops it.
    m_showWhenListed = id;
}

void RegistryTab::rememberFocus()
{
    QWidget* focused = QApplication::focusWidget();
    // If the focus is outside this tab, the table is remembered instead.
    m_returnFocus = focused && isAncestorOf(focused) ? focused : static_cast<QWidget*>(m_table);
}

void RegistryTab::returnFocus()
{
    // The remembered widget may have been destroyed or hidden in the meantime; the table then
    // takes its place.
    QWidget* target = m_returnFocus && m_returnFocus->isVisible() ? m_returnFocus.data() : m_table;
    // If the tab itself is hidden, the focus is left where it is.
    if (!target->isVisible())
        return;
    // The window is activated first, as the focus may have been in another window, and setFocus
    // shows its effect only in the active one.
    window()->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace plyx::ui
