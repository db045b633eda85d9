/*
 * Shows the results of one category in one discipline as an editable table and writes the edits
 * back to the competition file. refresh() computes the rows into m_rows and turns them into
 * display lines for the model. Cell edits, penalty dialogs and pasted times return with a crew id,
 * which is looked up in m_rows again because the rows may have been replaced meanwhile. The
 * handlers that write test m_locked first, skip unchanged values, record the change, add a journal
 * entry for most kinds of edit and then refresh. In slalom, m_attempt decides which attempt is
 * both read and written.
 */
#include "ui/screens/discipline/ResultsPanel.h"

#include "core/lineups.h"
#include "core/penalties.h"
#include "core/publication.h"
#include "core/runs.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "data/Clock.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/LineupDialog.h"
#include "ui/screens/discipline/PasteTimes.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/SlalomSummary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

namespace plyx::ui {

namespace {

using Column = ResultsModel::Column;

// The one status after which chooseOutcome() asks whether to carry the outcome into other
// disciplines.
const QString kDsqEvent = QStringLiteral("dsq_event");

// A missing time becomes a dash, so both sides of the arrow in journal entries and the "before"
// text of the paste preview are never blank.
QString clockOrDash(OptCs cs)
{
    return cs ? formatClockCs(cs) : QStringLiteral("—");
}

QString rankOrDash(const QString& rank)
{
    return rank.isEmpty() ? QStringLiteral("—") : rank;
}

// isVisibleTo(parent) tells whether the widget would show if its parent did. Plain isVisible() is
// false for everything while the panel itself is hidden, so the comparison would be wrong then. An
// unchanged state is left alone.
void setShown(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

} // namespace

// The attempt tabs and the slalom summary are created for slalom alone, so code that touches
// m_attemptTabs or m_summary has to check isSlalom() first. The three dialogs are not made here
// but on first use, which is why they are tested for null elsewhere.
ResultsPanel::ResultsPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                           QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_discipline(discipline)
    , m_categoryId(categoryId)
{
    makeCard(this, QStringLiteral("resultsPanel"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(12);
    column->addWidget(cardTitle(QStringLiteral("Результаты"), QStringLiteral("resultsTitleLabel"), this));

    if (isSlalom()) {
        m_attemptTabs = new QTabBar(this);
        m_attemptTabs->setObjectName(QStringLiteral("resultsAttemptTabs"));
        m_attemptTabs->setDrawBase(false);
        m_attemptTabs->setExpanding(false);
        m_attemptTabs->setUsesScrollButtons(false); // two tabs always fit; arrows would hide the first
        m_attemptTabs->addTab(QStringLiteral("1-я попытка"));
        m_attemptTabs->addTab(QStringLiteral("2-я попытка"));
        // Connected after both tabs are added: adding the first tab to an empty bar already emits
        // currentChanged, and showAttempt() could then reach m_table and m_model before they
        // exist.
        connect(m_attemptTabs, &QTabBar::currentChanged, this, [this](int index) {
            // QTabBar reports -1 when no tab is current. Tabs count from 0 and attempts from 1, so
            // tab 1 is attempt 2.
            if (index >= 0)
                showAttempt(index + 1);
        });
        column->addWidget(m_attemptTabs, 0, Qt::AlignLeft);
    }

    m_empty = new QLabel(QStringLiteral("В зачёте нет экипажей."), this);
    m_empty->setObjectName(QStringLiteral("resultsEmptyLabel"));
    m_empty->setProperty("plyxRole", QStringLiteral("muted"));
    m_empty->hide();
    column->addWidget(m_empty);

    m_model = new ResultsModel(this);
    m_table = new ResultsTable(this);
    m_table->setObjectName(QStringLiteral("resultsTable"));
    m_table->setModel(m_model);
    QHeaderView* header = m_table->horizontalHeader();
    header->setMinimumSectionSize(44);
    // One width per Column value, in the order of the enum; a new column needs an entry at its own
    // position. Zero marks the column that takes the remaining room, here index 2, Team. The
    // twelve fixed widths add up to 1086 pixels.
    static const int widths[ResultsModel::kColumnCount] = {40, 56, 0, 76, 112, 112, 84, 120, 210, 90, 62, 52, 72};
    for (int i = 0; i < ResultsModel::kColumnCount; ++i) {
        if (widths[i] == 0)
            continue;
        header->setSectionResizeMode(i, QHeaderView::Fixed);
        header->resizeSection(i, widths[i]);
    }
    // The team name stays readable; a narrow window scrolls the table.
    for (int i = 0; i < ResultsModel::kColumnCount; ++i)
        if (widths[i] == 0)
            m_table->setStretchColumn(i, 140);
    column->addWidget(m_table);

    m_limitWarnings = new QLabel(this);
    m_limitWarnings->setObjectName(QStringLiteral("resultsLimitWarnings"));
    m_limitWarnings->setProperty("plyxRole", QStringLiteral("warning"));
    m_limitWarnings->setWordWrap(true);
    m_limitWarnings->hide();
    column->addWidget(m_limitWarnings);

    if (isSlalom()) {
        m_summary = new SlalomSummary(this);
        m_summary->hide();
        column->addWidget(m_summary);
    }

    m_substitutionsToggle = new QToolButton(this);
    m_substitutionsToggle->setObjectName(QStringLiteral("resultsSubstitutionsToggle"));
    m_substitutionsToggle->setCheckable(true);
    m_substitutionsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_substitutionsToggle->setArrowType(Qt::RightArrow);
    m_substitutionsToggle->hide();
    column->addWidget(m_substitutionsToggle, 0, Qt::AlignLeft);
    m_substitutions = new QTableWidget(0, 4, this);
    m_substitutions->setObjectName(QStringLiteral("resultsSubstitutionsTable"));
    m_substitutions->setHorizontalHeaderLabels(
        {QStringLiteral("Когда"), QStringLiteral("Экипаж"), QStringLiteral("Замена"), QStringLiteral("Основание")});
    m_substitutions->verticalHeader()->hide();
    m_substitutions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_substitutions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_substitutions->setWordWrap(true);
    // With both scroll bars off, rows beyond the widget's height could not be reached by a bar, so
    // each change of the rows has to be followed by fitSubstitutionsHeight().
    m_substitutions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_substitutions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QHeaderView* h = m_substitutions->horizontalHeader();
        h->setSectionResizeMode(0, QHeaderView::Fixed);
        h->resizeSection(0, 72);
        h->setSectionResizeMode(1, QHeaderView::Fixed);
        h->resizeSection(1, 200);
        h->setSectionResizeMode(2, QHeaderView::Stretch);
        h->setSectionResizeMode(3, QHeaderView::Stretch);
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_substitutions->hide();
    column->addWidget(m_substitutions);
    // Runs on a click and also when refreshSubstitutions() unchecks the button because the history
    // became empty, so the arrow and the table follow the checked state in both cases.
    connect(m_substitutionsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_substitutionsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_substitutions->setVisible(open);
        if (open)
            fitSubstitutionsHeight(); // rows measured while hidden may be off
    });

    auto* note = new QLabel(
        QStringLiteral("Время на дистанции считается как разница финиша и старта. Результат — время плюс штрафы; места "
                       "и очки по правилам ФРР. Если судьи передали только чистое время, поставьте старт 00:00:00, а "
                       "финиш равным этому времени. Если экипаж стартовал позже расписания, старт следующих сдвигается "
                       "на интервал от него (стартовый протокол не меняется)."),
        this);
    note->setObjectName(QStringLiteral("resultsNote"));
    note->setProperty("plyxRole", QStringLiteral("muted"));
    note->setWordWrap(true);
    column->addWidget(note);

    // The returned bool is the model's answer on whether the edit was accepted; see editCell() for
    // what counts as accepted.
    m_model->setOnEdit([this](CrewId crewId, Column c, int role, const QVariant& value) {
        return editCell(crewId, c, role, value);
    });
    connect(m_table, &ResultsTable::buttonCellPressed, this, &ResultsPanel::openButtonCell);
    connect(m_table, &ResultsTable::pasteRequested, this,
            [this](const QModelIndex& at) { pasteTimes(at, QGuiApplication::clipboard()->text()); });
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать результаты: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    // Comes last because refresh() uses the model, both tables, the labels and, in slalom, the
    // summary without checking that they exist.
    refresh();
}

bool ResultsPanel::isSlalom() const
{
    return m_discipline == QLatin1String("slalom");
}

// Called by the tab bar and usable from outside, and it keeps the two in step. For showAttempt(2)
// with the first tab current, setCurrentIndex(1) calls this method again; the inner call sets
// m_attempt to 2 and refreshes, and the outer one then finds the attempt already current and
// returns. The rows are read once.
void ResultsPanel::showAttempt(int attempt)
{
    if (!isSlalom() || (attempt != 1 && attempt != 2))
        return;
    if (m_attemptTabs->currentIndex() != attempt - 1)
        m_attemptTabs->setCurrentIndex(attempt - 1); // comes back here through currentChanged
    if (attempt == m_attempt)
        return;
    // An editor open on the other attempt would write into this one.
    m_table->closeOpenEditor();
    // Set before refresh(), which reads the rows of m_attempt. Later writes and journal entries
    // use the same field, so it must match the attempt on screen.
    m_attempt = attempt;
    refresh();
}

void ResultsPanel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    applyLock();
}

// Brings the model, the edit triggers and the open editors and dialogs in line with m_locked. It
// can be repeated without harm, and refresh() ends with it. Unlocking restores the triggers but
// reopens nothing.
void ResultsPanel::applyLock()
{
    m_model->setLocked(m_locked);
    m_table->setEditTriggers(m_locked ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    if (m_locked) {
        m_table->closeOpenEditor(); // it would still look editable
        // An open dialog would still edit.
        if (m_penaltyDialog && m_penaltyDialog->isOpen())
            m_penaltyDialog->setOpen(false);
        if (m_lineupDialog && m_lineupDialog->isOpen())
            m_lineupDialog->setOpen(false);
        if (m_pasteDialog && m_pasteDialog->isOpen())
            m_pasteDialog->setOpen(false);
    }
}

// Rebuilds m_rows and everything drawn from it. References and iterators into m_rows obtained
// before this call are invalid after it, so code that needs a row across a refresh copies it or
// keeps the crew id.
void ResultsPanel::refresh()
{
    const Database& db = m_file.db();
    const bool slalom = isSlalom();
    m_rows = disciplineResults(db, m_discipline, m_categoryId, m_attempt);
    // Empty when the discipline has no time limit; no row gets a limit warning then.
    const std::optional<int> limit = timeLimitMinutes(m_discipline);

    std::vector<ResultsLine> lines;
    lines.reserve(m_rows.size());
    QStringList warnings;
    for (const ResultRow& r : m_rows) {
        ResultsLine line;
        line.crewId = r.crew.id;
        line.startOrder = r.startOrder;
        line.startNumber = r.crew.startNumber;
        line.teamName = r.crew.team.name;
        line.outOfCompetition = r.crew.outOfCompetition;
        line.lineupNote = substitutionNote(db, r.crew, m_discipline);
        // The cell may show a scheduled start that is not stored as the crew's own. The edit and
        // paste code therefore compares new values with r.startCs and not with what the cell
        // shows.
        line.startCs = r.startCs ? r.startCs : r.scheduleStartCs;
        const bool ok = r.status == QLatin1String("ok");
        line.startRequired = ok;
        line.finishCs = r.finishCs;
        // Tests the time and not the finish, so a finish that yields no time still counts as to be
        // filled. With status "ok", a finish of 10:04:00 and no computed time, the row gets both
        // this mark and the error text below.
        line.finishRequired = ok && !r.timeCs;
        line.timeText = formatDuration(r.timeCs);
        if (r.finishCs && !r.timeCs)
            line.timeError = QStringLiteral("финиш раньше старта");
        // A crew already placed last by decision gets no warning, since the outcome the warning
        // asks for has been chosen. The same text goes to the cell and, with the crew's label in
        // front, to the list under the table.
        if (limit && exceedsTimeLimit(m_discipline, r.timeCs) && !r.forcedLast) {
            line.timeWarning = formatRuleReferences(
                QStringLiteral("Больше лимита %1 минут — по правилам это последнее место в гонке (V.10.6.1). Исход "
                               "выберите сами.")
                    .arg(*limit));
            warnings << crewLabel(r.crew) + QStringLiteral(": ") + line.timeWarning;
        }
        // In slalom the cell shows the penalty total of this attempt as a duration, while other
        // disciplines build the text from the separate penalties and the total.
        if (slalom) {
            line.penaltyText = formatDuration(r.penaltyCs);
            line.penaltyTip = QStringLiteral("Штрафы на воротах и прочие нарушения этой попытки");
        } else {
            line.penaltyText = penaltyButtonText(r.penalties, r.penaltyCs);
        }
        line.status = r.status;
        line.forcedLast = r.forcedLast;
        line.forcedLastReason = r.forcedLastReason;
        // Without a result the column shows the short form of the status instead of staying blank.
        line.resultText = r.resultCs ? formatDuration(r.resultCs) : runStatusShort(r.status);
        line.place = r.place;
        line.points = r.points;
        line.placeElsewhere = slalom;
        line.rankEarned = r.rankEarned;
        lines.push_back(std::move(line));
    }
    {
        // The keeper works by crew id, not by row number, since a crew may move to another row.
        // The inner block limits its life to the replacement: it is made before setRows() and
        // destroyed before spans and heights are set.
        SelectionKeeper keep(m_table, ResultsModel::CrewIdRole);
        m_model->setRows(std::move(lines));
    }
    const bool any = m_model->rowCount() > 0;
    setShown(m_empty, !any);
    setShown(m_table, any);
    if (slalom) {
        // One "—" across place and points: the places are in the summary.
        const int place = ResultsModel::sectionOf(Column::Place);
        // Points comes right after Place in Column, so a span of two columns starting at Place
        // covers exactly these two. A cell without a span reports 1, so rows that already have
        // theirs are skipped.
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_table->columnSpan(row, place) != 2)
                m_table->setSpan(row, place, 1, 2);
        // slalomResults() takes no attempt, so the summary is asked for in the same way whichever
        // tab is current. It is not read when the category has no crews.
        if (any)
            m_summary->setRows(slalomResults(db, m_categoryId));
        setShown(m_summary, any);
    }
    m_table->fitHeight();
    const QString warningText = warnings.join(QLatin1Char('\n'));
    if (m_limitWarnings->text() != warningText)
        m_limitWarnings->setText(warningText);
    setShown(m_limitWarnings, !warnings.isEmpty());
    refreshSubstitutions();
    // Repeated after each refresh, so a panel that is locked when the file changes stays without
    // edit triggers, open editors and open dialogs.
    applyLock();
}

// Fills the history of crew substitutions. The changes are loaded for the whole discipline and
// then narrowed to this category by the crews listed in it. Crews are not read at all when there
// are no changes.
void ResultsPanel::refreshSubstitutions()
{
    const Database& db = m_file.db();
    std::vector<LineupChange> changes = loadLineupChanges(db, m_discipline);
    std::map<CrewId, QString> labels;
    std::map<QString, QString> names;
    if (!changes.empty())
        for (const Crew& crew : listCrews(db, m_categoryId)) {
            labels.emplace(crew.id, crewLabel(crew));
            for (const CrewMember& member : crew.members)
                names.emplace(member.athlete.id, shortName(member.athlete));
        }
    // Drops changes of crews outside this category. It also guarantees that labels.at() below
    // finds each remaining crew and does not throw.
    std::erase_if(changes, [&](const LineupChange& c) { return !labels.contains(c.crewId); });
    const int count = static_cast<int>(changes.size());
    setShown(m_substitutionsToggle, count > 0);
    const QString title = QStringLiteral("История замен (%1)").arg(count);
    if (m_substitutionsToggle->text() != title)
        m_substitutionsToggle->setText(title);
    // Unchecking fires toggled(false), which hides the table. Without it an open history would
    // leave an empty table on the page under a hidden button.
    if (count == 0) {
        if (m_substitutionsToggle->isChecked())
            m_substitutionsToggle->setChecked(false);
        m_substitutions->setRowCount(0);
        return;
    }
    // Someone who has left the crew since: read from all athletes.
    const bool missing = std::any_of(changes.begin(), changes.end(), [&](const LineupChange& c) {
        return !names.contains(c.outId) || !names.contains(c.inId);
    });
    // All athletes are read only if some id is still unresolved. emplace() does not overwrite, so
    // names already taken from the crews stay as they are.
    if (missing)
        for (const Athlete& a : listAthletes(db))
            names.emplace(a.id, shortName(a));
    // An id found neither in the crews nor among all athletes is shown as it is, so the row still
    // appears.
    const auto name = [&](const QString& id) {
        const auto found = names.find(id);
        return found != names.end() ? found->second : id;
    };
    // Newest first; changes of one moment keep the order they were made in.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const LineupChange& a, const LineupChange& b) { return a.at > b.at; });
    // Items in rows that remain survive this call and are reused below; rows beyond the new count
    // are deleted with their items.
    m_substitutions->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const LineupChange& change = changes[static_cast<std::size_t>(row)];
        // Parsed for display alone; the sort above compares the stored values themselves. A value
        // that cannot be parsed is shown unchanged in the first column instead of a local HH:mm
        // time.
        const std::optional<QDateTime> at = parseInstant(change.at);
        QString basis = change.reason;
        if (!change.approvedBy.isEmpty())
            basis += QStringLiteral(" · разрешение %1").arg(change.approvedBy);
        const QStringList cells = {at ? at->toLocalTime().toString(QStringLiteral("HH:mm")) : change.at,
                                   labels.at(change.crewId),
                                   QStringLiteral("%1 → %2").arg(name(change.outId), name(change.inId)), basis};
        for (int c = 0; c < cells.size(); ++c) {
            // Null for a cell of a newly added row. The table takes ownership of an item passed to
            // setItem(), so nothing has to delete it here.
            QTableWidgetItem* item = m_substitutions->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_substitutions->setItem(row, c, item);
            }
            if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
    fitSubstitutionsHeight();
}

// Sets the height to the header, all rows and the frame on both sides. For a header of 24, three
// rows of 30 and a frame of 1 that is 24 + 90 + 2 = 116. The rows must be resized first, because
// the vertical header's length is the sum of their heights; it counts even though that header is
// hidden.
void ResultsPanel::fitSubstitutionsHeight()
{
    // As tall as its rows: the page scrolls, not the table.
    m_substitutions->resizeRowsToContents();
    const int height = m_substitutions->horizontalHeader()->sizeHint().height()
        + m_substitutions->verticalHeader()->length() + 2 * m_substitutions->frameWidth();
    if (m_substitutions->height() != height)
        m_substitutions->setFixedHeight(height);
}

// Puts the crew, and in slalom the attempt, in front of the change, so callers pass just what
// changed. They call it after the write: if the write throws, the entry is skipped. The time comes
// from the context's clock when one is set, otherwise from the system clock.
void ResultsPanel::journal(const ResultRow& row, const QString& change)
{
    QString text = crewLabel(row.crew) + QStringLiteral(": ");
    if (isSlalom())
        text += QStringLiteral("%1-я попытка, ").arg(m_attempt);
    logResultChange(m_file.db(), m_discipline, m_categoryId, text + change,
                    m_ctx.clock ? m_ctx.clock() : systemClock());
}

void ResultsPanel::openButtonCell(const QModelIndex& index)
{
    // Locked: the buttons are as disabled as every other control.
    if (m_locked || !index.isValid())
        return;
    const CrewId crewId = index.data(ResultsModel::CrewIdRole).toLongLong();
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const ResultRow& r) { return r.crew.id == crewId; });
    if (found == m_rows.end())
        return;
    // The model names two button columns, Penalties and Lineup, so whatever is not Penalties opens
    // the lineup. A third button column would need its own branch here.
    if (ResultsModel::columnAt(index.column()) == Column::Penalties)
        openPenalties(*found);
    else
        openLineup(*found);
}

// Opens the penalty dialog for one crew. Nothing is written here; the dialog hands its values to
// savePenaltyEntries() or, in slalom, to saveSlalomPenalties().
void ResultsPanel::openPenalties(const ResultRow& row)
{
    if (!m_penaltyDialog)
        m_penaltyDialog = new PenaltyDialog(this);
    // The callbacks run later, when a refresh may have replaced m_rows and left the row reference
    // dangling. They capture the id and look the crew up again.
    const CrewId crewId = row.crew.id;
    QString label = crewLabel(row.crew);
    if (isSlalom()) {
        label += QStringLiteral(" — %1-я попытка").arg(m_attempt);
        int gateCount = 0;
        // The number of gates belongs to the competition and not to the row, so it is read fresh
        // at each opening. If that fails, the error is shown and the dialog stays closed.
        try {
            gateCount = readCompetition(m_file.db()).slalomGates;
        } catch (...) {
            m_ctx.error(errorText(std::current_exception()));
            return;
        }
        m_penaltyDialog->openForSlalom(label, row.penalties, gateCount, row.gates,
                                       [this, crewId](const std::vector<RunPenalty>& penalties, int count,
                                                      const std::vector<int>& cells) {
                                           saveSlalomPenalties(crewId, penalties, count, cells);
                                       });
        return;
    }
    m_penaltyDialog->openFor(label, m_discipline, row.penalties,
                             [this, crewId](const std::vector<RunPenalty>& penalties) {
                                 savePenaltyEntries(crewId, penalties);
                             });
}

void ResultsPanel::savePenaltyEntries(CrewId crewId, const std::vector<RunPenalty>& penalties)
{
    // The protocol may have been made official while the dialog was open.
    if (m_locked)
        return;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const ResultRow& r) { return r.crew.id == crewId; });
    if (found == m_rows.end())
        return;
    const ResultRow row = *found;
    const QString before = describePenalties(row.penalties);
    const QString after = describePenalties(penalties);
    // Equality is judged by the description, the same text that goes to the journal. Lists that
    // read the same are treated as unchanged, so nothing is written.
    if (before == after)
        return;
    try {
        savePenalties(m_file.db(), crewId, m_discipline, m_attempt, penalties);
        journal(row, QStringLiteral("штрафы: %1 → %2").arg(before, after));
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить штрафы: %1").arg(errorText(std::current_exception())));
    }
    // Also reached after a failed write, so the table shows what the file holds and not what was
    // entered.
    m_refresh.refreshNow();
}

// Saves three things from one dialog: the gate count of the competition, this crew's gate cells
// and its other penalties. Each is compared with the current state and written only if it differs.
// The journal gets separate entries for the cells and the penalties and none for the gate count.
void ResultsPanel::saveSlalomPenalties(CrewId crewId, const std::vector<RunPenalty>& penalties, int gateCount,
                                       const std::vector<int>& cells)
{
    if (m_locked)
        return;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const ResultRow& r) { return r.crew.id == crewId; });
    if (found == m_rows.end())
        return;
    const ResultRow row = *found;
    try {
        // One count for the whole course: every crew's row follows it.
        if (gateCount != readCompetition(m_file.db()).slalomGates) {
            CompetitionChanges changes;
            changes.slalomGates = gateCount;
            updateCompetition(m_file.db(), changes, m_ctx.now());
        }
        // An empty description means that no cell changed; it serves as the test and as the
        // journal text.
        const QString gateChanges = describeGateChanges(row.gates, cells);
        if (!gateChanges.isEmpty()) {
            saveGatePenalties(m_file.db(), crewId, m_discipline, m_attempt, cells);
            journal(row, gateChanges);
        }
        const QString before = describePenalties(row.penalties);
        const QString after = describePenalties(penalties);
        if (before != after) {
            savePenalties(m_file.db(), crewId, m_discipline, m_attempt, penalties);
            journal(row, QStringLiteral("штрафы: %1 → %2").arg(before, after));
        }
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить штрафы: %1").arg(errorText(std::current_exception())));
    }
    m_refresh.refreshNow();
}

void ResultsPanel::openLineup(const ResultRow& row)
{
    if (!m_lineupDialog)
        m_lineupDialog = new LineupDialog(m_ctx, m_file, m_discipline, m_categoryId, this);
    // The row's crew may lack its members; the category's list has them.
    Crew crew = row.crew;
    // If the crew is no longer in the category's list, the copy taken from the row is used as it
    // is.
    for (const Crew& c : listCrews(m_file.db(), m_categoryId))
        if (c.id == crew.id)
            crew = c;
    // The lock is passed as a function, so the dialog can ask for its state at any moment after
    // opening instead of relying on the state at opening.
    m_lineupDialog->openFor(crew, [this] { return !m_locked; }, [this] { m_refresh.refreshNow(); });
}

// Maps the lines of the text to consecutive crews, starting at the given cell, and shows a
// preview. Nothing is written here: the preview's callback passes the collected values to
// writePastedTimes().
void ResultsPanel::pasteTimes(const QModelIndex& at, const QString& text)
{
    if (m_locked) {
        m_ctx.error(kOfficialLockMessage);
        return;
    }
    // An invalid index is treated as Position, a column that takes no times, so the check below
    // rejects it with the same message as a wrong cell.
    const Column column = at.isValid() ? ResultsModel::columnAt(at.column()) : Column::Position;
    if (column != Column::Start && column != Column::Finish) {
        m_ctx.error(QStringLiteral("Выберите ячейку старта или финиша, с которой начать вставку."));
        return;
    }
    const std::vector<PastedTime> pasted = parsePastedTimes(text);
    const bool anyTime = std::any_of(pasted.begin(), pasted.end(), [](const PastedTime& p) { return p.cs.has_value(); });
    if (!anyTime) {
        m_ctx.error(QStringLiteral("В буфере обмена нет времени: нужны строки вида ЧЧ:ММ:СС, ЧЧ:ММ:СС,сс или ММ:СС,сс."));
        return;
    }
    // An editor still open on the column would write over the pasted value.
    m_table->closeOpenEditor();

    const bool start = column == Column::Start;
    std::vector<PastePreviewDialog::Line> lines;
    std::vector<std::pair<CrewId, OptCs>> values;
    lines.reserve(pasted.size());
    // With 5 crews and 4 lines pasted at row 3, the first two lines go to rows 3 and 4. The other
    // two would fall on rows 5 and 6, so they are listed as skipped.
    const int first = at.row();
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        const PastedTime& piece = pasted[i];
        const std::size_t rowIndex = static_cast<std::size_t>(first) + i;
        PastePreviewDialog::Line line;
        if (rowIndex >= m_rows.size()) {
            line.after = QStringLiteral("«%1» — ниже нет экипажа, пропущено").arg(piece.text);
            line.skipped = true;
            lines.push_back(std::move(line));
            continue;
        }
        // A table row number is used as an index into m_rows. This holds because refresh() builds
        // the model's lines from m_rows one for one and in the same order.
        const ResultRow& row = m_rows[rowIndex];
        const OptCs shownBefore = start ? (row.startCs ? row.startCs : row.scheduleStartCs) : row.finishCs;
        line.crew = crewLabel(row.crew);
        line.before = clockOrDash(shownBefore);
        // A blank or unreadable line still uses up its crew. The lines after it therefore stay
        // beside the right crews, and this crew keeps its value.
        if (!piece.cs) {
            line.after = piece.text.isEmpty() ? QStringLiteral("пустая строка — пропущено")
                                              : QStringLiteral("«%1» — не время, пропущено").arg(piece.text);
            line.skipped = true;
        } else {
            line.after = formatClockCs(piece.cs);
            // Compared with the stored time, not the shown one. If a crew has no own start and is
            // scheduled for 10:00:00, pasting 10:00:00 counts as a write although before and after
            // look the same: it becomes the crew's own start.
            if (piece.cs != (start ? row.startCs : row.finishCs))
                values.emplace_back(row.crew.id, piece.cs);
        }
        lines.push_back(std::move(line));
    }
    if (!m_pasteDialog)
        m_pasteDialog = new PastePreviewDialog(this);
    // The callback holds its own copy of crew ids and times, so it stays valid if the rows are
    // replaced while the preview is open.
    const int writes = static_cast<int>(values.size());
    m_pasteDialog->openFor(start ? QStringLiteral("Старт") : QStringLiteral("Финиш"), std::move(lines), writes,
                           [this, column, values] { writePastedTimes(column, values); });
}

// Writes the confirmed values in one transaction, with the journal entries inside it beside the
// times they describe. Each value is checked again against the current rows, because the table may
// have changed since the preview.
void ResultsPanel::writePastedTimes(Column column, const std::vector<std::pair<CrewId, OptCs>>& values)
{
    // The protocol may have been made official while the preview was open.
    if (m_locked) {
        m_ctx.error(kOfficialLockMessage);
        return;
    }
    Database& db = m_file.db();
    const bool start = column == Column::Start;
    int written = 0;
    try {
        db.transaction([&] {
            for (const auto& [crewId, typed] : values) {
                const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                                [&](const ResultRow& r) { return r.crew.id == crewId; });
                if (found == m_rows.end())
                    continue; // left the table meanwhile
                const ResultRow& row = *found;
                RunEdit change;
                if (start) {
                    // The crew may have received this very time while the preview was open. It is
                    // then neither written nor counted, so the final message can name fewer values
                    // than the preview did.
                    if (typed == row.startCs)
                        continue;
                    change.startCs = typed;
                    recordRunEdit(db, row, change, m_discipline, m_attempt);
                    journal(row, QStringLiteral("старт %1 → %2")
                                     .arg(clockOrDash(row.startCs ? row.startCs : row.scheduleStartCs),
                                          clockOrDash(typed)));
                } else {
                    if (typed == row.finishCs)
                        continue;
                    change.finishCs = typed;
                    recordRunEdit(db, row, change, m_discipline, m_attempt);
                    journal(row, QStringLiteral("финиш %1 → %2").arg(clockOrDash(row.finishCs), clockOrDash(typed)));
                }
                ++written;
            }
        });
    } catch (...) {
        // The whole paste is reported as failed. The return after the refresh keeps the message
        // with the number of inserted values from following the error.
        m_ctx.error(QStringLiteral("Не удалось вставить время: %1").arg(errorText(std::current_exception())));
        m_refresh.refreshNow();
        return;
    }
    m_refresh.refreshNow();
    if (written > 0)
        m_ctx.info(QStringLiteral("Вставлено значений: %1").arg(written));
}

// Writes one cell edit coming from the model. True means accepted, which includes a value equal to
// the stored one, where nothing is written. False means the panel is locked, the crew is gone, the
// column takes no edits or the write failed.
bool ResultsPanel::editCell(CrewId crewId, Column column, int role, const QVariant& value)
{
    if (m_locked)
        return false;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const ResultRow& r) { return r.crew.id == crewId; });
    if (found == m_rows.end())
        return false;
    const ResultRow row = *found; // the refresh below replaces m_rows
    Database& db = m_file.db();
    try {
        switch (column) {
        case Column::Start: {
            // An invalid variant means that the cell was cleared. Zero is a real time, midnight,
            // so it must not be used for "none".
            const OptCs typed = value.isValid() ? OptCs(value.toLongLong()) : OptCs();
            if (typed == row.startCs)
                return true;
            RunEdit change;
            change.startCs = typed;
            recordRunEdit(db, row, change, m_discipline, m_attempt);
            // Clearing the crew's own start brings the scheduled one back into the cell, and the
            // journal says so. With a schedule of 10:00:00 and an own start of 10:02:00, clearing
            // is logged as a change from 10:02:00 to 10:00:00.
            journal(row, QStringLiteral("старт %1 → %2")
                             .arg(clockOrDash(row.startCs ? row.startCs : row.scheduleStartCs),
                                  clockOrDash(typed ? typed : row.scheduleStartCs)));
            break;
        }
        case Column::Finish: {
            const OptCs typed = value.isValid() ? OptCs(value.toLongLong()) : OptCs();
            if (typed == row.finishCs)
                return true;
            RunEdit change;
            change.finishCs = typed;
            recordRunEdit(db, row, change, m_discipline, m_attempt);
            journal(row, QStringLiteral("финиш %1 → %2").arg(clockOrDash(row.finishCs), clockOrDash(typed)));
            break;
        }
        case Column::Status:
            // The outcome column carries two kinds of edit, told apart by the role: the text of
            // the reason, which is stored without a journal entry, and the id of a chosen outcome.
            if (role == ResultsModel::ReasonRole) {
                RunEdit change;
                change.forcedLastReason = value.toString();
                recordRunEdit(db, row, change, m_discipline, m_attempt);
                break;
            }
            // May stay in a confirmation question for a while, during which m_rows can be
            // replaced; the copy made above keeps the row valid until it returns.
            chooseOutcome(row, value.toString());
            break;
        case Column::Rank: {
            const QString rank = value.toString();
            if (rank == row.rankEarned)
                return true;
            setRankEarned(db, crewId, m_discipline, rank);
            journal(row, QStringLiteral("выполнение разряда «%1» → «%2»").arg(rankOrDash(row.rankEarned), rankOrDash(rank)));
            break;
        }
        default:
            return false;
        }
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить результат: %1").arg(errorText(std::current_exception())));
        // Brings the cell back to the stored value after a failed write.
        m_refresh.refreshNow();
        return false;
    }
    // Places and points follow in the same frame.
    m_refresh.refreshNow();
    return true;
}

// Turns the chosen outcome into the three stored fields: status, forced last and its reason. The
// outcome before the change is taken from the effective status, which may differ from the stored
// one, so both are compared.
void ResultsPanel::chooseOutcome(const ResultRow& row, const QString& outcomeId)
{
    const RunOutcome& before = outcomeOf(row.status, row.forcedLast, row.forcedLastReason);
    const RunOutcome& chosen = outcomeById(outcomeId);
    const OutcomeFields fields = applyOutcome(chosen, row.forcedLastReason);
    const OutcomeFields stored{row.storedStatus, row.forcedLast, row.forcedLastReason};
    // Returns only if neither the stored fields nor the visible outcome would change. Choosing the
    // outcome already shown still writes when the stored status differs from the effective one;
    // the journal then gets no entry, since its label stays the same.
    if (fields == stored && before.id == chosen.id)
        return;
    RunEdit change;
    change.status = fields.status;
    change.forcedLast = fields.forcedLast;
    change.forcedLastReason = fields.forcedLastReason;
    recordRunEdit(m_file.db(), row, change, m_discipline, m_attempt);
    if (before.id != chosen.id)
        journal(row, QStringLiteral("исход «%1» → «%2»").arg(before.label, chosen.label));
    // Asked after this discipline's own outcome has been recorded, so declining the question does
    // not undo it.
    if (fields.status == kDsqEvent)
        offerCarryForward(row, fields.status, chosen.label);
}

// Offers to set the same outcome in the other disciplines that carryForwardTargets() names, and
// asks nothing if there are none. It has no error handling of its own: a throw reaches the handler
// in editCell(), which reports it and refreshes.
void ResultsPanel::offerCarryForward(const ResultRow& row, const QString& status, const QString& label)
{
    Database& db = m_file.db();
    const QStringList targets = carryForwardTargets(db, m_discipline, m_categoryId);
    if (targets.isEmpty())
        return;
    QStringList names;
    for (const QString& target : targets)
        names << disciplineLabel(target);
    const QString joined = names.join(QStringLiteral(", "));
    const QString question = QStringLiteral("«%1» действует на всё соревнование.\nПоставить этот исход экипажу «%2» и в "
                                            "дисциплинах: %3?\nЭкипаж также будет убран из стартовых протоколов этих "
                                            "дисциплин: дальше он не стартует.")
                                 .arg(label, crewLabel(row.crew), joined);
    if (!confirmAction(*m_ctx.host.dialogs, question, QStringLiteral("Поставить")))
        return;
    carryForwardDisqualification(db, row.crew.id, m_discipline, m_categoryId, status);
    // One entry, logged under the discipline where the outcome was chosen, names all the
    // disciplines it was carried to. The table itself is refreshed by editCell() after the return.
    journal(row, QStringLiteral("исход «%1» перенесён в дисциплины: %2").arg(label, joined));
    m_ctx.info(QStringLiteral("Исход перенесён: %1").arg(joined));
}

} // namespace plyx::ui
