/*
 * Edits and shows the start order of one category in one discipline. build() creates the fields
 * that the discipline needs and wires them; a change by the user goes through storeSettings,
 * editCell or its own saver into the database, and refresh() reads the database back into the
 * fields and both tables. m_filling marks the time when refresh() sets widgets, so that their
 * signals are not taken for edits. m_locked blocks the writing paths, while both protocols can
 * still be saved. build() must run before the first refresh(), which uses its widgets. Generating
 * asks first, then reads the settings and writes a new order.
 */
#include "ui/screens/discipline/StartOrderPanel.h"

#include "core/dates.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/startorder.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "documents/protocols/StartProtocol.h"
#include "host/DialogService.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/controls/FlowLayout.h"
#include "ui/app/AppContext.h"
#include "ui/screens/discipline/StartProtocolSave.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/discipline/DisciplineFields.h"
#include "ui/screens/discipline/StartDayField.h"
#include "ui/screens/discipline/StartOrderModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <map>

namespace plyx::ui {

namespace {

const QString kSlalom = QStringLiteral("slalom");
const QString kLong = QStringLiteral("long");

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", QStringLiteral("caption"));
    return label;
}

// A caption above its field.
QWidget* labelled(const QString& text, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = caption(text, box);
    label->setBuddy(field);
    column->addWidget(label);
    // Reparenting puts the field inside the box, so hiding the box, as refresh() does for
    // direction, copy source and interval, takes the caption along.
    field->setParent(box);
    column->addWidget(field, 0, Qt::AlignLeft);
    return box;
}

QLabel* textLabel(const QString& name, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("plyxRole", role);
    label->setWordWrap(true);
    return label;
}

// Asks isVisibleTo and not isVisible, as the latter is false for all children while the panel
// itself is hidden. An unchanged state triggers no new layout.
void setShown(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

// An empty text hides the label, so the warnings take up no room while there is nothing to say.
void setLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
    setShown(label, !text.isEmpty());
}

} // namespace

StartOrderPanel::StartOrderPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline,
                                 CategoryId categoryId, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_discipline(discipline)
    , m_categoryId(categoryId)
{
    makeCard(this, QStringLiteral("startOrderPanel"));
    build();
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать порядок старта: %1").arg(errorText(error)));
    });
    // The error handler is in place before the file is watched. The direct refresh() that follows
    // fills the card for the first time.
    m_refresh.watch(m_file);
    refresh();
}

void StartOrderPanel::build()
{
    const bool slalom = m_discipline == kSlalom;
    const bool longRace = m_discipline == kLong;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(12);

    column->addWidget(cardTitle(QStringLiteral("Порядок старта"), QStringLiteral("startOrderTitleLabel"), this));

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("startModeSelect"));
    m_mode->setMinimumWidth(300);
    // The visible label is paired with the mode id; handlers and refresh() work with the id, so
    // the label may get a reason appended without harm.
    for (const QString& mode : allowedStartModes(m_discipline))
        m_mode->addItem(startModeLabel(mode), mode);
    column->addWidget(labelled(QStringLiteral("Способ расстановки"), m_mode, this), 0, Qt::AlignLeft);

    m_ruleWarning = textLabel(QStringLiteral("startOrderRuleWarning"), QStringLiteral("warning"), this);
    m_ruleWarning->hide();
    column->addWidget(m_ruleWarning);

    // The fields of the order; on a narrow window they wrap onto a second line.
    auto* fields = new FlowLayout(nullptr, 16, 10);
    m_direction = new QComboBox(this);
    m_direction->setObjectName(QStringLiteral("startDirectionSelect"));
    m_direction->addItem(ratingDirectionLabel(RatingDirectionId::reverse), RatingDirectionId::reverse);
    m_direction->addItem(ratingDirectionLabel(RatingDirectionId::direct), RatingDirectionId::direct);
    m_directionBox = labelled(QStringLiteral("Направление"), m_direction, this);
    fields->addWidget(m_directionBox);

    m_copySource = new QComboBox(this);
    m_copySource->setObjectName(QStringLiteral("copySourceSelect"));
    m_copySource->setMinimumWidth(200);
    m_copyBox = labelled(QStringLiteral("Повторить порядок"), m_copySource, this);
    fields->addWidget(m_copyBox);

    m_startDay = new StartDayField(this);
    m_startDay->setObjectName(QStringLiteral("startDayField"));
    fields->addWidget(labelled(QStringLiteral("Дата старта"), m_startDay, this));

    m_firstStart = new ClockTimeField(this);
    m_firstStart->setObjectName(QStringLiteral("firstStartField"));
    fields->addWidget(labelled(slalom ? QStringLiteral("Первый старт 1-й попытки") : QStringLiteral("Первый старт"),
                               m_firstStart, this));

    // Outside slalom m_secondStart is not created; likewise the interval field in the long race
    // and the mass start box elsewhere. Code that touches these pointers tests them first.
    if (slalom) {
        m_secondStart = new ClockTimeField(this);
        m_secondStart->setObjectName(QStringLiteral("secondStartField"));
        m_secondStart->setAllowEmpty(true);
        auto* box = labelled(QStringLiteral("Первый старт 2-й попытки"), m_secondStart, this);
        const QString tip = QStringLiteral(
            "Время второй попытки сразу расставляется всем по порядку старта. Пусто — вторая попытка по готовности");
        box->setToolTip(tip);
        fields->addWidget(box);
    }

    if (!longRace) {
        m_interval = new CommitTextField(this);
        m_interval->setObjectName(QStringLiteral("intervalField"));
        m_interval->setFixedWidth(110);
        m_interval->setInputMethodHints(Qt::ImhDigitsOnly);
        m_interval->setMask(digitsOnly);
        m_intervalBox = labelled(QStringLiteral("Интервал, мин"), m_interval, this);
        fields->addWidget(m_intervalBox);
    }
    column->addLayout(fields);

    if (longRace) {
        m_massStart = new QCheckBox(QStringLiteral("Масс-старт: все стартуют одновременно"), this);
        m_massStart->setObjectName(QStringLiteral("massStartCheck"));
        column->addWidget(m_massStart);
        m_massStartHint = textLabel(QStringLiteral("massStartHint"), QStringLiteral("muted"), this);
        m_massStartHint->setText(
            QStringLiteral("Без масс-старта время старта можно поставить каждому экипажу вручную в таблице."));
        column->addWidget(m_massStartHint);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_generate = new QPushButton(QStringLiteral("Сформировать порядок"), this);
    m_generate->setObjectName(QStringLiteral("generateStartOrderButton"));
    m_generate->setProperty("kind", QStringLiteral("primary"));
    m_categoryPdf = new QPushButton(QStringLiteral("Стартовый протокол PDF"), this);
    m_categoryPdf->setObjectName(QStringLiteral("startProtocolButton"));
    m_disciplinePdf = new QPushButton(QStringLiteral("Вся дисциплина: старт"), this);
    m_disciplinePdf->setObjectName(QStringLiteral("disciplineStartProtocolButton"));
    for (QPushButton* button : {m_generate, m_categoryPdf, m_disciplinePdf}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_dateWarning = textLabel(QStringLiteral("startDateWarning"), QStringLiteral("warning"), this);
    m_dateWarning->hide();
    column->addWidget(m_dateWarning);

    m_warnings = new IssueList(this);
    m_warnings->setObjectName(QStringLiteral("startOrderWarnings"));
    column->addWidget(m_warnings);

    m_empty = textLabel(QStringLiteral("startOrderEmptyLabel"), QStringLiteral("muted"), this);
    m_empty->setText(QStringLiteral("В зачёте нет экипажей."));
    m_empty->hide();
    column->addWidget(m_empty);

    // Must run after setModel, since the header has no sections to size before that. The team
    // column takes the free width; for slalom the others add up to 70 + 70 + 90 + 150 + 150 = 530.
    auto sizeColumns = [](StartOrderTable* table, StartOrderModel* model) {
        QHeaderView* header = table->horizontalHeader();
        for (int i = 0; i < model->columnCount(); ++i) {
            const StartOrderModel::Column c = model->columnAt(i);
            if (c == StartOrderModel::Column::Team) {
                header->setSectionResizeMode(i, QHeaderView::Stretch);
                continue;
            }
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            const bool start = c == StartOrderModel::Column::Start || c == StartOrderModel::Column::Start2;
            header->resizeSection(i, start ? 150 : c == StartOrderModel::Column::Participation ? 90 : 70);
        }
    };

    m_listModel = new StartOrderModel(true, slalom, this);
    m_listModel->setStartHeader(slalom ? QStringLiteral("Старт 1-й попытки") : QStringLiteral("Старт"));
    m_table = new StartOrderTable(this);
    m_table->setObjectName(QStringLiteral("startOrderTable"));
    m_table->setModel(m_listModel);
    sizeColumns(m_table, m_listModel);
    column->addWidget(m_table);

    m_outHeading = new QLabel(this);
    m_outHeading->setObjectName(QStringLiteral("nonParticipatingHeading"));
    m_outHeading->setProperty("plyxRole", QStringLiteral("caption"));
    column->addWidget(m_outHeading);
    // Both tables share one model class; this one has no start columns, and ticking a crew here
    // puts it into the discipline.
    m_outModel = new StartOrderModel(false, false, this);
    m_outTable = new StartOrderTable(this);
    m_outTable->setObjectName(QStringLiteral("nonParticipatingTable"));
    m_outTable->setModel(m_outModel);
    sizeColumns(m_outTable, m_outModel);
    column->addWidget(m_outTable);
    m_outNote = textLabel(QStringLiteral("nonParticipatingNote"), QStringLiteral("muted"), this);
    m_outNote->setText(QStringLiteral("Такие экипажи не попадают в порядок старта, таблицу результатов и протоколы "
                                      "дисциплины; в многоборье их ячейки пустые."));
    column->addWidget(m_outNote);

    // ---- Actions ----
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        const QString mode = m_mode->itemData(index).toString();
        // Read apart from the defaults to tell a saved direction from a missing one. On a switch
        // to rating the direction is the saved one, else the discipline's default, else reverse,
        // so that it is not left empty.
        const std::optional<StartOrderSettings> stored = loadStartOrderSettings(m_file.db(), m_discipline, m_categoryId);
        // The box already shows the user's pick, so when storing fails refresh() puts the saved
        // mode back.
        if (!storeSettings([&](StartOrderSettings& s) {
                s.mode = mode;
                if (mode == StartModeId::rating) {
                    QString direction = stored ? stored->direction : QString();
                    if (direction.isEmpty())
                        direction = defaultStartOrder(m_discipline).direction;
                    s.direction = direction.isEmpty() ? RatingDirectionId::reverse : direction;
                }
            }))
            refresh();
    });
    // activated comes from the user's pick and not from setCurrentIndex, so refresh() can set this
    // box without causing a save.
    connect(m_direction, &QComboBox::activated, this, [this](int index) {
        const QString direction = m_direction->itemData(index).toString();
        storeSettings([&](StartOrderSettings& s) { s.direction = direction; });
    });
    connect(m_copySource, &QComboBox::activated, this, [this](int index) {
        const QString source = m_copySource->itemData(index).toString();
        storeSettings([&](StartOrderSettings& s) { s.sourceDiscipline = source; });
    });
    m_startDay->setOnChange([this](const QString& date) {
        storeSettings([&](StartOrderSettings& s) { s.startDate = date; });
    });
    m_firstStart->setOnChange([this](const QString& time) {
        storeSettings([&](StartOrderSettings& s) { s.firstStart = time; });
    });
    if (m_secondStart) {
        m_secondStart->setOnChange([this](const QString& time) {
            if (m_locked)
                return;
            try {
                // The time goes to saveSecondStart and not to the saveStartOrderSettings that
                // storeSettings calls, so the lock check and the error message are repeated in
                // this handler.
                StartOrderSettings settings = startOrderSettingsOrDefaults(m_file.db(), m_discipline, m_categoryId);
                settings.secondStart = time;
                saveSecondStart(m_file.db(), m_discipline, m_categoryId, settings);
            } catch (...) {
                m_ctx.error(QStringLiteral("Не удалось сохранить: %1").arg(errorText(std::current_exception())));
            }
        });
    }
    if (m_interval) {
        m_interval->setOnCommit([this](const QString& text) {
            // Refuses an empty text, anything digitsOnly would alter and a number too big for int,
            // such as 99999999999. Zero passes this check. The returned false tells the field that
            // the text was not taken.
            bool ok = false;
            const int minutes = text.toInt(&ok);
            if (text.isEmpty() || text != digitsOnly(text) || !ok)
                return false;
            return storeSettings([&](StartOrderSettings& s) { s.intervalMinutes = minutes; });
        });
    }
    if (m_massStart) {
        connect(m_massStart, &QCheckBox::toggled, this, [this](bool on) {
            // Unlike activated, toggled fires for setChecked too. Without this check a box set by
            // refresh() would come here, storeSettings would refuse because of m_filling, and
            // refresh() would be called from within itself.
            if (m_filling)
                return;
            if (!storeSettings([&](StartOrderSettings& s) { s.massStart = on; }))
                refresh();
        });
    }
    connect(m_generate, &QPushButton::clicked, this, &StartOrderPanel::generate);
    connect(m_categoryPdf, &QPushButton::clicked, this, &StartOrderPanel::saveCategoryProtocol);
    connect(m_disciplinePdf, &QPushButton::clicked, this, &StartOrderPanel::saveDisciplineProtocol);

    const auto onEdit = [this](CrewId crewId, StartOrderModel::Column column, const QString& value) {
        // The column travels as int and is cast back in editCell.
        return editCell(crewId, static_cast<int>(column), value);
    };
    m_listModel->setOnEdit(onEdit);
    m_outModel->setOnEdit(onEdit);
}

// Applies one change to a fresh copy of the stored settings, or of the defaults when none are
// stored, and saves the whole. Since each call starts from the database, changing one field does
// not overwrite the others with stale values from the widgets. False means nothing was saved:
// locked, filling, or failed with a message.
bool StartOrderPanel::storeSettings(const std::function<void(StartOrderSettings&)>& change)
{
    if (m_locked || m_filling)
        return false;
    try {
        StartOrderSettings settings = startOrderSettingsOrDefaults(m_file.db(), m_discipline, m_categoryId);
        change(settings);
        saveStartOrderSettings(m_file.db(), m_discipline, m_categoryId, settings);
        return true;
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить: %1").arg(errorText(std::current_exception())));
        return false;
    }
}

// The answer goes back through setData to the delegate, which restores the old text on false.
// Exceptions end here with a message, as they must not run through Qt's event handling.
bool StartOrderPanel::editCell(CrewId crewId, int column, const QString& value)
{
    if (m_locked)
        return false;
    Database& db = m_file.db();
    try {
        switch (static_cast<StartOrderModel::Column>(column)) {
        case StartOrderModel::Column::Position:
            return setStartPosition(db, m_discipline, m_categoryId, crewId, value);
        case StartOrderModel::Column::Start:
            return setStartTime(db, m_discipline, m_categoryId, crewId, value, StartAttempt::First);
        case StartOrderModel::Column::Start2:
            return setStartTime(db, m_discipline, m_categoryId, crewId, value, StartAttempt::Second);
        case StartOrderModel::Column::Participation:
            // Serves both tables: "1" puts the crew into the discipline, anything else takes it
            // out. A failure arrives as an exception, so reaching the next line counts as
            // accepted.
            setParticipation(db, crewId, m_discipline, value == QStringLiteral("1"));
            return true;
        // Number and team cells are not editable here.
        default:
            return false;
        }
    } catch (...) {
        m_ctx.error(errorText(std::current_exception()));
        return false;
    }
}

void StartOrderPanel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    applyLock();
}

void StartOrderPanel::applyLock()
{
    const bool editable = !m_locked;
    // Entries may be null for fields the discipline lacks. The two PDF buttons are not in the
    // list, so they stay usable under the lock.
    for (QWidget* w : std::initializer_list<QWidget*>{m_mode, m_direction, m_copySource, m_startDay, m_firstStart,
                                                      m_secondStart, m_interval, m_massStart, m_generate}) {
        if (w && w->isEnabled() != editable)
            w->setEnabled(editable);
    }
    // The edit triggers keep editors from opening, but a tick cell is handled in the delegate's
    // editorEvent without them, so the models have to refuse as well.
    m_listModel->setLocked(m_locked);
    m_outModel->setLocked(m_locked);
    // The unlocked set equals the one from the table's constructor; change both together.
    const auto triggers = m_locked ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;
    m_table->setEditTriggers(triggers);
    m_outTable->setEditTriggers(triggers);
}

void StartOrderPanel::refresh()
{
    const Database& db = m_file.db();
    const CompetitionInfo info = readCompetition(db);
    std::optional<Category> category;
    for (const Category& c : listCategories(db))
        if (c.id == m_categoryId)
            category = c;
    // When the category is no longer in the file the card keeps what it shows.
    if (!category)
        return;

    // Held while the widgets are being filled, so signals raised by setting them reach
    // storeSettings without effect.
    m_filling = true;
    const StartOrderSettings settings = startOrderSettingsOrDefaults(db, m_discipline, m_categoryId);
    const bool longRace = m_discipline == kLong;

    // Modes, the unavailable ones disabled with the reason after the label.
    const bool noRating = ratingSources(db, m_categoryId, m_discipline).isEmpty();
    // Other disciplines of this category that have a start list; without one there is nothing to
    // copy, and the copy mode is disabled below.
    QStringList otherLists;
    for (const QString& other : category->disciplines)
        if (other != m_discipline && !loadStartList(db, other, m_categoryId).empty())
            otherLists << other;
    if (auto* modes = qobject_cast<QStandardItemModel*>(m_mode->model())) {
        for (int i = 0; i < modes->rowCount(); ++i) {
            QStandardItem* item = modes->item(i);
            const QString mode = item->data(Qt::UserRole).toString();
            // The text is rebuilt from the plain label each time, so the reasons do not pile up
            // and vanish once the mode is available.
            QString text = startModeLabel(mode);
            bool enabled = true;
            if (mode == StartModeId::rating && noRating) {
                text += QStringLiteral(" (рейтинга ещё нет)");
                enabled = false;
            } else if (mode == StartModeId::copy && otherLists.isEmpty()) {
                text += QStringLiteral(" (порядка других дисциплин ещё нет)");
                enabled = false;
            }
            if (item->text() != text)
                item->setText(text);
            if (item->isEnabled() != enabled)
                item->setEnabled(enabled);
        }
    }
    // A stored mode that is not offered for this discipline gives -1 and leaves the box alone. A
    // disabled mode can still be selected from here, so the box shows what is stored.
    const int modeIndex = m_mode->findData(settings.mode);
    if (modeIndex >= 0 && modeIndex != m_mode->currentIndex())
        m_mode->setCurrentIndex(modeIndex);

    setLabelText(m_ruleWarning, startOrderDeviates(info.status, m_discipline, settings)
                                    ? formatRuleReferences(QStringLiteral(
                                          "По правилам порядок старта определяется текущим рейтингом (V.7.5). "
                                          "Выбранный способ — решение судейской коллегии."))
                                    : QString());

    setShown(m_directionBox, settings.mode == StartModeId::rating);
    // Anything but direct, including an empty value, is shown as reverse, so the index is valid.
    const int directionIndex = m_direction->findData(settings.direction == RatingDirectionId::direct
                                                         ? RatingDirectionId::direct
                                                         : RatingDirectionId::reverse);
    if (directionIndex != m_direction->currentIndex())
        m_direction->setCurrentIndex(directionIndex);

    setShown(m_copyBox, settings.mode == StartModeId::copy);
    QStringList copyItems{QStringLiteral("— выберите —")};
    for (const QString& other : otherLists)
        copyItems << disciplineLabel(other);
    // Labels are compared before the box is rebuilt, which would reset its current item. The
    // placeholder carries an empty id, so picking it clears the source.
    bool sameCopy = m_copySource->count() == copyItems.size();
    for (int i = 0; sameCopy && i < copyItems.size(); ++i)
        sameCopy = m_copySource->itemText(i) == copyItems[i];
    if (!sameCopy) {
        m_copySource->clear();
        m_copySource->addItem(copyItems.first(), QString());
        for (const QString& other : otherLists)
            m_copySource->addItem(disciplineLabel(other), other);
    }
    // A source that no longer has a list is not found: max(0, -1) gives 0, the placeholder, while
    // the stored source remains.
    const int copyIndex = std::max(0, m_copySource->findData(settings.sourceDiscipline));
    if (copyIndex != m_copySource->currentIndex())
        m_copySource->setCurrentIndex(copyIndex);

    m_startDay->setValue(settings.startDate, info.dateStart, info.dateEnd);
    m_firstStart->setValue(settings.firstStart);
    if (m_secondStart)
        m_secondStart->setValue(settings.secondStart);
    if (m_interval)
        m_interval->setValue(QString::number(settings.intervalMinutes));
    if (m_massStart && m_massStart->isChecked() != settings.massStart)
        m_massStart->setChecked(settings.massStart);

    const QString dateIssue = startDateIssue(settings.startDate, info.dateStart, info.dateEnd);
    setLabelText(m_dateWarning,
                 dateIssue.isEmpty() ? QString() : dateIssue + QStringLiteral(". Выберите день соревнования."));

    // The rows in start order, with the times of the stored list.
    const std::vector<ResultRow> results = disciplineResults(db, m_discipline, m_categoryId);
    // Crews come from the results and times from the start list; the map joins the two by crew id.
    // A crew without an entry keeps empty times, which the model marks as still to be filled.
    std::map<CrewId, StartListEntry> listed;
    for (const StartListEntry& entry : loadStartList(db, m_discipline, m_categoryId))
        listed[entry.crewId] = entry;
    std::vector<StartTimeEntry> firsts;
    std::vector<StartTimeEntry> seconds;
    std::vector<StartOrderRow> rows;
    rows.reserve(results.size());
    for (const ResultRow& r : results) {
        StartOrderRow row;
        row.crewId = r.crew.id;
        row.startOrder = r.startOrder;
        row.startNumber = r.crew.startNumber;
        row.teamName = r.crew.team.name;
        row.outOfCompetition = r.crew.outOfCompetition;
        if (const auto it = listed.find(r.crew.id); it != listed.end()) {
            row.startTime = it->second.startTime;
            row.startTime2 = it->second.startTime2.value_or(QString());
        }
        // Taken before the row is moved away below. The crew's label goes along so that the
        // messages can name it.
        firsts.push_back({row.crewId, clashCrewLabel(r.crew), row.startTime});
        seconds.push_back({row.crewId, clashCrewLabel(r.crew), row.startTime2});
        rows.push_back(std::move(row));
    }

    QStringList messages;
    // These two checks look at the whole discipline and not just this category.
    const StartWindows windows = startWindows(db, m_discipline);
    messages << overlappingWindows(windows.windows) << closeAthleteStarts(windows.athleteStarts, 10);
    // Whether equal first starts count as a clash depends on the discipline and the settings; if
    // not, clash stays false and no frame is drawn.
    if (checksFirstAttemptClashes(m_discipline, settings)) {
        const StartTimeClashes clashes = sameStartTimeClashes(firsts, kFirstAttemptLabel);
        messages << clashes.messages;
        for (StartOrderRow& row : rows)
            row.clash = std::find(clashes.crewIds.begin(), clashes.crewIds.end(), row.crewId) != clashes.crewIds.end();
    }
    // The second attempt is checked on its own list, so a crew's first time is not compared with
    // another's second.
    if (m_discipline == kSlalom) {
        const StartTimeClashes clashes = sameStartTimeClashes(seconds, kSecondAttemptLabel);
        messages << clashes.messages;
        for (StartOrderRow& row : rows)
            row.clash2 = std::find(clashes.crewIds.begin(), clashes.crewIds.end(), row.crewId) != clashes.crewIds.end();
    }
    std::vector<Issue> issues;
    for (const QString& message : messages)
        issues.push_back(Issue{IssueLevel::Warning, message, std::nullopt, std::nullopt});
    // Passed even when empty, so that old warnings do not stay.
    m_warnings->setIssues(issues);

    {
        // The keeper lives just for this block: made before the rows change and gone right after.
        // It is given the crew id role because row numbers shift when the order changes.
        SelectionKeeper keep(m_table, StartOrderModel::CrewIdRole);
        m_listModel->setManualPositions(settings.mode == StartModeId::manual);
        m_listModel->setRows(std::move(rows));
    }
    // Asked from the model, as rows has been moved from.
    const bool any = m_listModel->rowCount() > 0;
    setShown(m_empty, !any);
    setShown(m_table, any);
    // The height depends on the row count, so it is fitted after the rows are in.
    m_table->fitHeight();

    std::vector<StartOrderRow> outRows;
    for (const Crew& crew : nonParticipatingCrews(db, m_categoryId, m_discipline)) {
        // Order and times stay at their defaults; this table has no columns for them.
        StartOrderRow row;
        row.crewId = crew.id;
        row.startNumber = crew.startNumber;
        row.teamName = crew.team.name;
        row.outOfCompetition = crew.outOfCompetition;
        outRows.push_back(std::move(row));
    }
    {
        SelectionKeeper keep(m_outTable, StartOrderModel::CrewIdRole);
        m_outModel->setRows(std::move(outRows));
    }
    const int out = m_outModel->rowCount();
    const QString heading = QStringLiteral("Не участвуют (%1)").arg(out);
    if (m_outHeading->text() != heading)
        m_outHeading->setText(heading);
    setShown(m_outHeading, out > 0);
    setShown(m_outTable, out > 0);
    setShown(m_outNote, out > 0);
    m_outTable->fitHeight();

    // The buttons follow the rows and not the lock: both need at least one crew in this category.
    m_categoryPdf->setEnabled(any);
    m_disciplinePdf->setEnabled(any);
    if (m_massStartHint)
        setShown(m_massStartHint, !settings.massStart);
    // With a mass start everyone starts at once, so an interval has no meaning. The stored
    // intervalMinutes is kept all the same.
    if (m_intervalBox)
        setShown(m_intervalBox, !longRace && !settings.massStart);
    applyLock();
    m_filling = false;
}

void StartOrderPanel::generate()
{
    if (m_locked)
        return;
    Database& db = m_file.db();
    // Existing marks or results do not block generation; they make the question sharper and change
    // the button's text, which the answer is later compared with.
    const bool recorded = hasResultData(db, m_discipline, m_categoryId);
    const QString okLabel = recorded ? QStringLiteral("Всё равно сформировать") : QStringLiteral("Сформировать");
    const QString message = recorded
        ? QStringLiteral("В этом зачёте уже сохранены отметки времени или результаты. Новый порядок изменит стартовые "
                         "номера и время старта, но не обновит результаты. Например, финиш может оказаться раньше "
                         "нового старта. Продолжать?")
        : QStringLiteral("Порядок и время стартов будут сформированы заново по выбранным настройкам. Продолжить?");
    const QString answer = m_ctx.host.dialogs->messageDialog(
        message, QStringLiteral("Сформировать порядок старта?"), recorded ? MessageKind::Error : MessageKind::Warning,
        MessageButtons::okCancel(okLabel, QStringLiteral("Отмена")));
    // The confirming button is recognised by its label, so any other answer, such as cancelling,
    // stops here with nothing written.
    if (answer != okLabel)
        return;
    try {
        // Read after the dialog, so the order is made from what is stored at that moment.
        const StartOrderSettings settings = startOrderSettingsOrDefaults(db, m_discipline, m_categoryId);
        // Two kinds of failure are told apart: a refusal comes back as a text shown to the user as
        // it is, a technical fault as an exception.
        if (const std::optional<QString> refusal = generateStartOrder(db, m_discipline, m_categoryId, settings))
            m_ctx.error(*refusal);
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сформировать порядок: %1").arg(errorText(std::current_exception())));
    }
}

void StartOrderPanel::saveCategoryProtocol()
{
    saveProtocol(false);
}

void StartOrderPanel::saveDisciplineProtocol()
{
    saveProtocol(true);
}

// Shared by both buttons; the flag alone tells a protocol of this category from one of the whole
// discipline. There is no lock check, so a locked card can still save its protocols.
void StartOrderPanel::saveProtocol(bool wholeDiscipline)
{
    saveStartProtocol(m_ctx, m_file.db(),
                      {m_discipline, m_categoryId, wholeDiscipline, {}, QStringLiteral("Стартовые протоколы сохранены")});
}

} // namespace plyx::ui
