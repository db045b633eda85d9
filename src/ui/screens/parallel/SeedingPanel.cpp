/*
 * Shows the seeding of the parallel bracket for one category with its start settings, builds the
 * bracket from the sprint and saves the start protocols. refresh() reads the file and fills the
 * fields, the warnings and two tables, one SeedingModel for the seeded crews and one for those
 * left out. Edits run the other way: a field or a box calls storeSettings() or setParticipating(),
 * which write to the file, and the tables change only when it is read again. m_readVersion
 * remembers the version last read so that an unchanged file is not read twice, and m_filling marks
 * the time when refresh() itself sets the fields.
 */
#include "ui/screens/parallel/SeedingPanel.h"

#include "core/dates.h"
#include "core/parallel/parallel.h"
#include "core/results.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "documents/protocols/PrintSettings.h"
#include "documents/protocols/StartProtocol.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/discipline/StartProtocolSave.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/discipline/DisciplineFields.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/discipline/StartDayField.h"
#include "ui/screens/discipline/StartOrderModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace plyx::ui {

namespace {

const QString kParallel = QStringLiteral("parallel");
const QString kSprintFirst = QStringLiteral("Сначала проведите спринт — сетка строится по его результатам (V.15.2)");

// Compares against the parent rather than the screen: isVisible() is false for every child of a
// hidden page, so it could not tell whether this widget itself was hidden. An unchanged state
// causes no new layout.
void setShown(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

// An empty text also hides the label, so callers switch a warning off by passing an empty string.
void setLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
    setShown(label, !text.isEmpty());
}

QLabel* textLabel(const QString& name, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("plyxRole", role);
    label->setWordWrap(true);
    return label;
}

// A caption above its field.
QWidget* labelled(const QString& text, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(text, box);
    label->setProperty("plyxRole", QStringLiteral("caption"));
    label->setBuddy(field);
    column->addWidget(label);
    field->setParent(box);
    // AlignLeft keeps the field at its own width; without it the column would stretch the field to
    // the width of the caption.
    column->addWidget(field, 0, Qt::AlignLeft);
    return box;
}

} // namespace

// Gives an empty string for a count outside the bracket's limits, which hides the label in
// refresh() and keeps bracketSizes() from being asked about a count it may refuse.
QString bracketSizeLine(int crews)
{
    if (crews < kBracketMinCrews || crews > kBracketMaxCrews)
        return {};
    const BracketSizes sizes = bracketSizes(crews);
    QString heats;
    // Two crews meet in each first-stage heat, so 4 crews give k = 2 and the text " (2 заезда)",
    // and 2 crews give " (1 заезд)". With no first stage the bracket is left out and only the zero
    // is printed.
    if (sizes.stage1 > 0) {
        const int k = sizes.stage1 / 2;
        heats = QStringLiteral(" (%1 %2)").arg(k).arg(k == 1 ? QStringLiteral("заезд") : QStringLiteral("заезда"));
    }
    return QStringLiteral("Экипажей %1: сразу во второй этап %2, в первом этапе %3%4, во втором этапе %5.")
        .arg(crews)
        .arg(sizes.direct)
        .arg(sizes.stage1)
        .arg(heats)
        .arg(sizes.stage2);
}

// ---- SeedingModel --------------------------------------------------------------------------

SeedingModel::SeedingModel(bool seeded, QObject* parent)
    : CrewRowsModel(parent)
{
    // The columns are fixed for the model's life. Crews outside the seeding have no seed and need
    // no sprint place, so their table has three columns instead of five; other code must find a
    // column through columnAt() or sectionOf(), not by a fixed number.
    if (seeded)
        m_columns = {Column::Seed, Column::Number, Column::Team, Column::SprintPlace, Column::Participation};
    else
        m_columns = {Column::Number, Column::Team, Column::Participation};
}

void SeedingModel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    // The lock changes what flags() answers, and views only learn of that through dataChanged.
    // Without rows the range would end at row -1, so nothing is sent.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Gives -1 for a column this model does not have, such as Seed in the table of left-out crews.
int SeedingModel::sectionOf(Column column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == column)
            return static_cast<int>(i);
    return -1;
}

int SeedingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SeedingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant SeedingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SeedingRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const Column column = columnAt(index.column());
    // Answered for every column, before the column is looked at, so that a selection can be
    // matched to its crew from whichever cell is asked.
    if (role == CrewIdRole)
        return QVariant::fromValue<qlonglong>(row.crewId);
    // A crew kept out for a reason shows that reason in the participation cell instead of a box.
    // The roles below test this flag so that text, box, tooltip and alignment agree.
    const bool reason = column == Column::Participation && !row.leftOutReason.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Column::Seed:
            return row.seed;
        case Column::Number:
            return row.startNumber ? QString::number(*row.startNumber) : QStringLiteral("—");
        case Column::Team:
            return row.outOfCompetition ? row.teamName + QStringLiteral("  ") + CrewNameCell::kMark : row.teamName;
        case Column::SprintPlace:
            return row.sprintPlace ? QString::number(*row.sprintPlace) : QStringLiteral("—");
        case Column::Participation:
            return reason ? QStringLiteral("в сетку не входят: ") + row.leftOutReason : QVariant();
        }
        return {};
    case Qt::CheckStateRole:
        // The empty value returned otherwise makes the view draw no box at all, which differs from
        // an unchecked one.
        if (column == Column::Participation && !reason)
            return row.participating ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        if (column == Column::Participation && !reason)
            return QStringLiteral("Участвует в дисциплине");
        if (column == Column::Team && row.outOfCompetition)
            return CrewNameCell::kToolTip;
        return {};
    case Qt::AccessibleTextRole:
        if (column == Column::Participation && !reason)
            return QStringLiteral("Участвует в дисциплине");
        return {};
    case Qt::ForegroundRole:
        // Tested before the muted colour, so the team name of a crew out of competition keeps the
        // danger colour even in a left-out row, while the other cells of that row are muted.
        if (column == Column::Team && row.outOfCompetition)
            return currentPalette().danger;
        if (!row.leftOutReason.isEmpty() || !row.participating)
            return currentPalette().muted;
        return {};
    case Qt::TextAlignmentRole:
        if (column == Column::Team || reason)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant SeedingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        // The participation box is drawn at the left of its cell: its header lines up with it.
        return QVariant::fromValue(columnAt(section) == Column::Team || columnAt(section) == Column::Participation
                                       ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (columnAt(section)) {
    case Column::Seed:
        return QStringLiteral("Посев");
    case Column::Number:
        return QStringLiteral("Ст. №");
    case Column::Team:
        return QStringLiteral("Команда");
    case Column::SprintPlace:
        return QStringLiteral("Место в спринте");
    case Column::Participation:
        return QStringLiteral("Участие");
    }
    return {};
}

Qt::ItemFlags SeedingModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const SeedingRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // A box can be ticked only if the crew has no left-out reason and the category is unlocked.
    // setData() relies on this same flag, so the rule is kept in one place.
    if (columnAt(index.column()) == Column::Participation && row.leftOutReason.isEmpty() && !m_locked)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool SeedingModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() also refuses an invalid index, so the row lookup below is reached only with a real
    // row.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable) || !m_onParticipation)
        return false;
    const CrewId crewId = m_rows[static_cast<std::size_t>(index.row())].crewId;
    // The row itself is not changed here. The callback writes to the file and the new state
    // arrives with the next setRows(), so a box never shows a choice that was not stored. The crew
    // id is copied out first because the callback may replace the rows.
    m_onParticipation(crewId, value.toInt() == Qt::Checked);
    return true;
}

// ---- SeedingPanel --------------------------------------------------------------------------

SeedingPanel::SeedingPanel(AppContext& ctx, CompetitionFile& file, CategoryId categoryId, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_categoryId(categoryId)
{
    makeCard(this, QStringLiteral("seedingPanel"));
    // The widgets must exist before the first refresh(), which writes to nearly all of them
    // without null checks.
    makeWidgets();
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать посев: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    // The print choice is shared through PrintSettings, so the box follows a change made
    // elsewhere. Ticking it here comes back through this signal with an equal state, and the
    // comparison ends the round trip.
    connect(&PrintSettings::instance(), &PrintSettings::parallelTablesChanged, this, [this](bool on) {
        if (m_printTables->isChecked() != on)
            m_printTables->setChecked(on);
    });
    refresh();
}

void SeedingPanel::makeWidgets()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(12);
    column->addWidget(cardTitle(QStringLiteral("Посев и сетка"), QStringLiteral("seedingTitleLabel"), this));

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    m_startDay = new StartDayField(this);
    m_startDay->setObjectName(QStringLiteral("startDayField"));
    fields->addWidget(labelled(QStringLiteral("Дата старта"), m_startDay, this));
    m_firstStart = new ClockTimeField(this);
    m_firstStart->setObjectName(QStringLiteral("firstStartField"));
    fields->addWidget(labelled(QStringLiteral("Первый старт"), m_firstStart, this));
    m_interval = new CommitTextField(this);
    m_interval->setObjectName(QStringLiteral("intervalField"));
    m_interval->setFixedWidth(110);
    m_interval->setInputMethodHints(Qt::ImhDigitsOnly);
    fields->addWidget(labelled(QStringLiteral("Интервал между заездами, мин"), m_interval, this));
    fields->addStretch(1);
    column->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_build = new QPushButton(QStringLiteral("Сформировать сетку по результатам спринта"), this);
    m_build->setObjectName(QStringLiteral("buildBracketButton"));
    m_build->setProperty("kind", QStringLiteral("primary"));
    m_categoryPdf = new QPushButton(QStringLiteral("Стартовый протокол PDF"), this);
    m_categoryPdf->setObjectName(QStringLiteral("startProtocolButton"));
    m_disciplinePdf = new QPushButton(QStringLiteral("Вся дисциплина: старт"), this);
    m_disciplinePdf->setObjectName(QStringLiteral("disciplineStartProtocolButton"));
    for (QPushButton* button : {m_build, m_categoryPdf, m_disciplinePdf}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_printTables = new QCheckBox(QStringLiteral("Печатать таблицы посева и заездов"), this);
    m_printTables->setObjectName(QStringLiteral("printTablesCheck"));
    m_printTables->setChecked(printParallelTables());
    column->addWidget(m_printTables);

    m_blockWarning = textLabel(QStringLiteral("seedingBlockWarning"), QStringLiteral("warning"), this);
    m_dateWarning = textLabel(QStringLiteral("startDateWarning"), QStringLiteral("warning"), this);
    m_outdated = textLabel(QStringLiteral("seedingOutdatedWarning"), QStringLiteral("warning"), this);
    m_sizes = textLabel(QStringLiteral("bracketSizeLabel"), QStringLiteral("muted"), this);
    m_empty = textLabel(QStringLiteral("seedingEmptyLabel"), QStringLiteral("muted"), this);
    m_empty->setText(QStringLiteral("В зачёте нет экипажей."));
    for (QLabel* label : {m_blockWarning, m_dateWarning, m_outdated, m_sizes, m_empty}) {
        // The labels start hidden; refresh() shows each one once it has a text to give.
        label->hide();
        column->addWidget(label);
    }

    // Team takes the spare width and the rest are fixed. With five columns the sprint place gets
    // 150 and the others 90; with three, participation gets 320 because it may hold a reason in
    // words, and the number stays at 90.
    const auto sizeColumns = [](StartOrderTable* table, SeedingModel* model) {
        QHeaderView* header = table->horizontalHeader();
        for (int i = 0; i < model->columnCount(); ++i) {
            const SeedingModel::Column c = model->columnAt(i);
            if (c == SeedingModel::Column::Team) {
                header->setSectionResizeMode(i, QHeaderView::Stretch);
                continue;
            }
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            const bool wide = c == SeedingModel::Column::SprintPlace
                || (c == SeedingModel::Column::Participation && model->columnCount() == 3);
            header->resizeSection(i, wide ? (model->columnCount() == 3 ? 320 : 150) : 90);
        }
    };
    m_seedModel = new SeedingModel(true, this);
    m_seedTable = new StartOrderTable(this);
    m_seedTable->setObjectName(QStringLiteral("seedingTable"));
    m_seedTable->setModel(m_seedModel);
    // No text editor opens in a cell. The participation box still works, as Qt's delegate handles
    // a click on a checkable cell without needing an edit trigger.
    m_seedTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sizeColumns(m_seedTable, m_seedModel);
    column->addWidget(m_seedTable);

    m_outHeading = new QLabel(this);
    m_outHeading->setObjectName(QStringLiteral("leftOutHeading"));
    m_outHeading->setProperty("plyxRole", QStringLiteral("caption"));
    column->addWidget(m_outHeading);
    m_outModel = new SeedingModel(false, this);
    m_outTable = new StartOrderTable(this);
    m_outTable->setObjectName(QStringLiteral("leftOutTable"));
    m_outTable->setModel(m_outModel);
    m_outTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sizeColumns(m_outTable, m_outModel);
    column->addWidget(m_outTable);
    m_outNote = textLabel(QStringLiteral("leftOutNote"), QStringLiteral("muted"), this);
    m_outNote->setText(QStringLiteral(
        "Такие экипажи не попадают в сетку и протоколы дисциплины; в многоборье их ячейки пустые."));
    column->addWidget(m_outNote);

    // ---- Actions ----
    m_startDay->setOnChange([this](const QString& date) {
        storeSettings([&](StartOrderSettings& s) { s.startDate = date; });
    });
    m_firstStart->setOnChange([this](const QString& time) {
        if (!storeSettings([&](StartOrderSettings& s) { s.firstStart = time; }))
            refresh();
    });
    m_interval->setMask(digitsOnly);
    m_interval->setOnCommit([this](const QString& text) {
        // Only whole minutes are stored; anything else goes back to the stored value.
        bool ok = false;
        const int minutes = text.toInt(&ok);
        // toInt() alone would accept a sign or spaces around the number, so text that the mask
        // would alter is refused as well. A number too large for an int clears ok and is refused
        // too.
        if (!ok || text.isEmpty() || digitsOnly(text) != text)
            return false;
        return storeSettings([&](StartOrderSettings& s) { s.intervalMinutes = minutes; });
    });
    connect(m_build, &QPushButton::clicked, this, &SeedingPanel::build);
    connect(m_categoryPdf, &QPushButton::clicked, this, &SeedingPanel::saveCategoryProtocol);
    connect(m_disciplinePdf, &QPushButton::clicked, this, &SeedingPanel::saveDisciplineProtocol);
    connect(m_printTables, &QCheckBox::toggled, this, [this](bool on) {
        // Neither a change made by refresh() nor one that merely repeats the shared setting is
        // written back.
        if (!m_filling && on != printParallelTables())
            setPrintParallelTables(on);
    });
    // Both tables use the same action: unticking a crew in the seeding and ticking one among those
    // not taking part differ only in the value passed.
    const auto onParticipation = [this](CrewId crewId, bool participating) { setParticipating(crewId, participating); };
    m_seedModel->setOnParticipation(onParticipation);
    m_outModel->setOnParticipation(onParticipation);
}

StartOrderSettings SeedingPanel::settings() const
{
    // A category with nothing stored yet gets the defaults of the parallel sprint. They are not
    // written until the first edit saves them along with the changed field.
    return loadStartOrderSettings(m_file.db(), kParallel, m_categoryId).value_or(parallelStartDefaults());
}

// Loads the stored settings, lets the caller change its one field and saves the whole set, so the
// other fields keep their stored values. Returns false when locked, while refresh() is filling the
// fields, or when the write fails; only a failure is reported to the user.
bool SeedingPanel::storeSettings(const std::function<void(StartOrderSettings&)>& change)
{
    if (m_locked || m_filling)
        return false;
    try {
        StartOrderSettings s = settings();
        change(s);
        saveStartOrderSettings(m_file.db(), kParallel, m_categoryId, s);
        return true;
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить: %1").arg(errorText(std::current_exception())));
        return false;
    }
}

void SeedingPanel::setParticipating(CrewId crewId, bool participating)
{
    if (m_locked)
        return;
    try {
        setParticipation(m_file.db(), crewId, kParallel, participating);
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить участие: %1").arg(errorText(std::current_exception())));
    }
    m_refresh.refreshNow();
}

void SeedingPanel::setCategory(CategoryId categoryId)
{
    if (categoryId == m_categoryId)
        return;
    m_categoryId = categoryId;
    // The file's version is the same for every category, so without this reset refresh() would
    // take the new category as already read and keep showing the old one.
    m_readVersion = 0;
    m_refresh.refreshNow();
}

// Called around a write by the heats card. If the panel had read version 7 and the write led to 8,
// it now counts 8 as read and the next refresh() returns early. If it had last read 6, some other
// change is still unread, so the mark stays at 6 and a full read follows.
void SeedingPanel::heatsWritten(std::uint64_t before, std::uint64_t after)
{
    if (m_readVersion == before)
        m_readVersion = after;
}

void SeedingPanel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    // Locking may come without a new file version, yet refresh() is what passes the lock to the
    // fields, the build button and both models, so a full read is forced.
    m_readVersion = 0;
    m_refresh.refreshNow();
}

void SeedingPanel::refresh()
{
    // A heat entered on the card below leaves the seeding as it was.
    if (m_readVersion != 0 && m_readVersion == m_file.getVersion())
        return;
    m_readVersion = m_file.getVersion();
    const Database& db = m_file.db();
    const CompetitionInfo info = readCompetition(db);
    // From here to the end of the method the setters below may fire the change handlers of their
    // fields; the flag keeps storeSettings() from saving those values as if the user had typed
    // them.
    m_filling = true;
    const StartOrderSettings s = settings();

    const std::optional<ParallelView> view = parallelView(db, m_categoryId);
    const std::vector<CrewId> fresh = bracketSeeds(db, m_categoryId);
    // Once a bracket exists, its own seeds are shown, even if the sprint has changed since. Before
    // that the table previews fresh, the order a build would start from now. The block reason
    // below depends on fresh alone, because it is about the next build.
    const std::vector<CrewId> shown = view ? view->seeds : fresh;
    m_hasView = view.has_value();

    // Why the bracket cannot be built now.
    m_blockReason.clear();
    if (fresh.empty()) {
        m_blockReason = kSprintFirst;
    } else {
        try {
            // Called only to see whether it throws: the sizes are dropped, and the error text
            // becomes the reason why this number of crews cannot be built.
            bracketSizes(static_cast<int>(fresh.size()));
        } catch (...) {
            m_blockReason = errorText(std::current_exception());
        }
    }

    m_startDay->setValue(s.startDate, info.dateStart, info.dateEnd);
    m_firstStart->setValue(s.firstStart);
    m_interval->setValue(QString::number(s.intervalMinutes));
    if (m_printTables->isChecked() != printParallelTables())
        m_printTables->setChecked(printParallelTables());

    m_build->setEnabled(m_blockReason.isEmpty() && !m_locked);
    m_build->setToolTip(m_blockReason);
    // The protocols need a bracket that has been built but no permission to edit, so a locked
    // category can still be printed.
    m_categoryPdf->setEnabled(m_hasView);
    m_disciplinePdf->setEnabled(m_hasView);
    for (QWidget* w : std::initializer_list<QWidget*>{m_startDay, m_firstStart, m_interval})
        if (w->isEnabled() == m_locked)
            w->setEnabled(!m_locked);

    // The reason is kept without a full stop because it also serves as the button's tooltip; the
    // label adds it.
    setLabelText(m_blockWarning, m_blockReason.isEmpty() ? QString() : m_blockReason + QStringLiteral("."));
    const QString dateIssue = startDateIssue(s.startDate, info.dateStart, info.dateEnd);
    setLabelText(m_dateWarning,
                 dateIssue.isEmpty() ? QString() : dateIssue + QStringLiteral(". Выберите день соревнования."));
    setLabelText(m_outdated, seedingOutdated(db, m_categoryId)
                                 ? QStringLiteral("Результаты спринта или состав участников изменились после построения "
                                                  "сетки. Нажмите «Сформировать сетку», чтобы обновить посев.")
                                 : QString());
    setLabelText(m_sizes, bracketSizeLine(static_cast<int>(shown.size())));

    // The seeding with the sprint places, then the crews outside it.
    std::map<CrewId, std::optional<int>> sprintPlace;
    // The place is optional even for a crew with a sprint result. Such a crew and one without any
    // result both end up with an empty place, shown as a dash.
    for (const ResultRow& row : disciplineResults(db, QStringLiteral("sprint"), m_categoryId))
        sprintPlace[row.crew.id] = row.place;
    std::map<CrewId, Crew> crews;
    for (Crew& crew : listCrews(db, m_categoryId))
        crews.emplace(crew.id, std::move(crew));
    // A seed whose crew is no longer listed still gets a row, with an empty name and dashes, so
    // the rows after it keep their seed numbers.
    const auto rowOf = [&](CrewId id) {
        SeedingRow row;
        row.crewId = id;
        if (const auto found = crews.find(id); found != crews.end()) {
            row.startNumber = found->second.startNumber;
            row.teamName = found->second.team.name;
            row.outOfCompetition = found->second.outOfCompetition;
        }
        if (const auto place = sprintPlace.find(id); place != sprintPlace.end())
            row.sprintPlace = place->second;
        return row;
    };
    std::vector<SeedingRow> seeded;
    std::set<CrewId> inSeeding;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SeedingRow row = rowOf(shown[i]);
        // Seeds count from 1 in the order of the list: crews 12 and 5 in that order get seeds 1
        // and 2.
        row.seed = static_cast<int>(i) + 1;
        seeded.push_back(std::move(row));
        inSeeding.insert(shown[i]);
    }
    // Asked now because the rows are moved into the model below, after which the vector's size
    // says nothing.
    const bool emptySeeding = seeded.empty();
    m_seedModel->setLocked(m_locked);
    {
        // The inner block ends the keeper's life right after the rows are replaced, before the
        // table is resized.
        SelectionKeeper keep(m_seedTable, SeedingModel::CrewIdRole);
        m_seedModel->setRows(std::move(seeded));
    }
    setLabelText(m_empty, emptySeeding && m_blockReason.isEmpty() ? QStringLiteral("В зачёте нет экипажей.") : QString());
    setShown(m_seedTable, !emptySeeding);
    m_seedTable->fitHeight();

    std::vector<SeedingRow> out;
    std::set<CrewId> notTaking;
    // These crews get no left-out reason, so their box stays and can be ticked to bring them back.
    for (const Crew& crew : nonParticipatingCrews(db, m_categoryId, kParallel)) {
        SeedingRow row = rowOf(crew.id);
        row.participating = false;
        out.push_back(std::move(row));
        notTaking.insert(crew.id);
    }
    const std::map<CrewId, EventDisqualification> removed = eventDisqualifications(db, kParallel, m_categoryId);
    for (const auto& [id, crew] : crews) {
        // A crew already in a built seeding stays in the upper table, even if it has been
        // disqualified since, and no crew is listed twice.
        if (notTaking.contains(id) || inSeeding.contains(id))
            continue;
        QString reason;
        // Being out of competition is named first when both reasons apply. A crew with neither
        // reason is listed in neither table.
        if (crew.outOfCompetition)
            reason = QStringLiteral("вне конкурса");
        else if (removed.contains(id))
            reason = QStringLiteral("снят на соревнования");
        if (reason.isEmpty())
            continue;
        SeedingRow row = rowOf(id);
        row.leftOutReason = reason;
        out.push_back(std::move(row));
    }
    const int outCount = static_cast<int>(out.size());
    m_outModel->setLocked(m_locked);
    {
        SelectionKeeper keep(m_outTable, SeedingModel::CrewIdRole);
        m_outModel->setRows(std::move(out));
    }
    const QString heading = QStringLiteral("Не участвуют (%1)").arg(outCount);
    if (m_outHeading->text() != heading)
        m_outHeading->setText(heading);
    setShown(m_outHeading, outCount > 0);
    setShown(m_outTable, outCount > 0);
    setShown(m_outNote, outCount > 0);
    m_outTable->fitHeight();
    m_filling = false;
}

void SeedingPanel::build()
{
    // The reason is the one found by the last refresh(). The test is repeated here because the
    // method can be called without going through the disabled button.
    if (m_locked || !m_blockReason.isEmpty())
        return;
    Database& db = m_file.db();
    try {
        bool entered = false;
        // Without a bracket there is nothing to lose and no question is asked. Otherwise one
        // entered lane in any heat is enough; lanes without a crew entry are empty optionals and
        // are skipped.
        if (const std::optional<ParallelView> view = parallelView(db, m_categoryId))
            for (const HeatView& heat : view->heats)
                for (const std::optional<LaneView>& lane : heat.lanes)
                    entered = entered || (lane && lane->entered);
        if (entered
            && !confirmAction(*m_ctx.host.dialogs,
                              QStringLiteral("Сетка будет построена заново, внесённые результаты заездов проверятся на "
                                             "совпадение участников. Продолжить?"),
                              QStringLiteral("Построить")))
            return;
        // The build takes the stored settings, not the text in the fields, so a value still being
        // typed has no effect until it is committed.
        const StartOrderSettings s = settings();
        buildBracketFromSprint(db, m_categoryId, s.firstStart, s.intervalMinutes, s.startDate);
        m_ctx.info(QStringLiteral("Сетка построена по результатам спринта"));
    } catch (...) {
        m_ctx.error(errorText(std::current_exception()));
    }
    m_refresh.refreshNow();
}

void SeedingPanel::saveCategoryProtocol()
{
    saveProtocol(false);
}

void SeedingPanel::saveDisciplineProtocol()
{
    saveProtocol(true);
}

// Both buttons end here and differ only in the flag for the whole discipline; the current category
// is passed either way. The choice to print the tables is read at the moment of saving, so the
// latest setting applies.
void SeedingPanel::saveProtocol(bool wholeDiscipline)
{
    saveStartProtocol(m_ctx, m_file.db(),
                      {kParallel, m_categoryId, wholeDiscipline, PrintOptions{printParallelTables()},
                       QStringLiteral("Стартовый протокол сохранён")});
}

} // namespace plyx::ui
