/*
 * Shows how far the protocol of one discipline and category has got and lets the user publish,
 * approve, retime or unlock it. The handlers write through functions on m_file.db() and leave the
 * redrawing to m_refresh, which watches the file. refresh() reads the stored record again and
 * derives the badges, texts and visible buttons from its status: a draft can be published, a
 * preliminary protocol approved, an official one unlocked. The three dialogs are created once,
 * while their content factories make the fields that the form checks and save handlers then read
 * through members.
 */
#include "ui/screens/discipline/PublicationPanel.h"

#include "core/publication.h"
#include "core/results.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/discipline/DisciplineFields.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

namespace {

// Discipline codes that missingResultsTooltip treats apart: the first is not checked for missing
// results, the second is checked attempt by attempt.
const QString kParallel = u"parallel"_s;
const QString kSlalom = u"slalom"_s;
// Shared by the check box on the panel and the one in the publish dialog, which set the same flag.
const QString kAutoApproveText = u"Утвердить автоматически после окончания срока протестов"_s;

QLabel* mutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", u"muted"_s);
    label->setWordWrap(true);
    return label;
}

// The parent may be null: dialog footer buttons are created without one and handed to the dialog
// through its Content.
QPushButton* button(const QString& text, const QString& name, QWidget* parent, bool primary = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (primary)
        b->setProperty("kind", u"primary"_s);
    return b;
}

// A style sheet rule that selects on a dynamic property is not applied again when the property
// changes, so the label is unpolished and polished by hand. The early return spares that work on
// refreshes that keep the tone.
void setTone(QLabel* pill, const QString& tone)
{
    if (pill->property("pillTone").toString() == tone)
        return;
    pill->setProperty("pillTone", tone);
    pill->style()->unpolish(pill);
    pill->style()->polish(pill);
}

// Any status but Official reads as preliminary, so a draft has to be handled before calling this,
// as refresh() does.
QString statusWithTime(ProtocolStatus status, const QString& at)
{
    return (status == ProtocolStatus::Official ? u"Официальный, %1"_s : u"Предварительный, %1"_s)
        .arg(formatClockTime(at));
}

// Minutes as typed: anything but a whole number counts as 0, and so does a negative one.
int typedMinutes(const QLineEdit* field)
{
    // For example, " 20 " gives 20, while "20m", "-5" and an empty field give 0, which the publish
    // form takes as not ready.
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

PublicationPanel::PublicationPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline,
                                   CategoryId categoryId, bool combined, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_discipline(discipline)
    , m_categoryId(categoryId)
    , m_combined(combined)
{
    makeCard(this, u"publicationPanel"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(10);
    auto* title = new QLabel(combined ? u"Публикация протокола многоборья"_s : u"Публикация протокола результатов"_s,
                             this);
    title->setObjectName(u"publicationTitleLabel"_s);
    title->setProperty("plyxRole", u"cardTitle"_s);
    column->addWidget(title);

    auto* badges = new QHBoxLayout;
    badges->setSpacing(8);
    m_statusBadge = new QLabel(this);
    m_statusBadge->setObjectName(u"publicationStatusBadge"_s);
    m_statusBadge->setProperty("plyxRole", u"pill"_s);
    m_missingBadge = new QLabel(this);
    m_missingBadge->setObjectName(u"publicationMissingBadge"_s);
    m_missingBadge->setProperty("plyxRole", u"pill"_s);
    m_missingBadge->setProperty("pillTone", u"started"_s);
    m_missingBadge->hide();
    badges->addWidget(m_statusBadge);
    badges->addWidget(m_missingBadge);
    badges->addStretch(1);
    column->addLayout(badges);

    m_stateText = mutedLabel({}, this);
    m_stateText->setObjectName(u"publicationStateText"_s);
    column->addWidget(m_stateText);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // All five actions exist from the start and refresh() shows those that fit the status. The two
    // primary ones, publish and approve, belong to different statuses and so do not appear
    // together.
    m_publish = button(u"Опубликовать предварительный"_s, u"publishButton"_s, this, true);
    m_changeTime = button(u"Изменить время"_s, u"changeTimeButton"_s, this);
    m_republish = button(u"Опубликовать заново"_s, u"republishButton"_s, this);
    m_approve = button(u"Утвердить официальный"_s, u"approveButton"_s, this, true);
    m_unlock = button(u"Разблокировать"_s, u"unlockButton"_s, this);
    for (QPushButton* b : {m_publish, m_changeTime, m_republish, m_approve, m_unlock})
        actions->addWidget(b);
    actions->addStretch(1);
    column->addLayout(actions);

    m_pendingText = mutedLabel({}, this);
    m_pendingText->setObjectName(u"publicationPendingText"_s);
    m_pendingText->hide();
    column->addWidget(m_pendingText);

    m_autoApprove = new QCheckBox(kAutoApproveText, this);
    m_autoApprove->setObjectName(u"autoApproveCheck"_s);
    column->addWidget(m_autoApprove);

    m_versionsToggle = new QToolButton(this);
    m_versionsToggle->setObjectName(u"publicationVersionsToggle"_s);
    m_versionsToggle->setCheckable(true);
    m_versionsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_versionsToggle->setArrowType(Qt::RightArrow);
    column->addWidget(m_versionsToggle, 0, Qt::AlignLeft);
    m_versions = new QWidget(this);
    m_versions->setObjectName(u"publicationVersionsList"_s);
    m_versionsLayout = new QVBoxLayout(m_versions);
    m_versionsLayout->setContentsMargins(18, 0, 0, 0);
    m_versionsLayout->setSpacing(4);
    m_versions->hide();
    column->addWidget(m_versions);

    m_journalToggle = new QToolButton(this);
    m_journalToggle->setObjectName(u"publicationJournalToggle"_s);
    m_journalToggle->setCheckable(true);
    m_journalToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_journalToggle->setArrowType(Qt::RightArrow);
    column->addWidget(m_journalToggle, 0, Qt::AlignLeft);
    m_journal = new QTableWidget(0, 3, this);
    m_journal->setObjectName(u"publicationJournalTable"_s);
    // The column order has to match the cells list in refreshJournal.
    m_journal->setHorizontalHeaderLabels({u"Когда"_s, u"Что изменилось"_s, u"Причина"_s});
    m_journal->verticalHeader()->hide();
    m_journal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_journal->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_journal->setWordWrap(true);
    m_journal->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_journal->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_journal->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_journal->setMinimumHeight(160);
    m_journal->hide();
    column->addWidget(m_journal);

    connect(m_publish, &QPushButton::clicked, this, &PublicationPanel::openPublishDialog);
    // Publishing again goes through the same dialog and publish(), with a freshly chosen time and
    // protest term.
    connect(m_republish, &QPushButton::clicked, this, &PublicationPanel::openPublishDialog);
    connect(m_approve, &QPushButton::clicked, this, &PublicationPanel::approve);
    connect(m_changeTime, &QPushButton::clicked, this, &PublicationPanel::openTimeDialog);
    connect(m_unlock, &QPushButton::clicked, this, &PublicationPanel::openUnlockDialog);
    // The signal toggled also fires when code changes the box, so refresh() blocks signals while
    // it sets the stored value.
    connect(m_autoApprove, &QCheckBox::toggled, this, [this](bool on) {
        try {
            // The context's clock is used if one is set, otherwise the system clock. The other
            // handlers and dialogs here choose the current time in the same way, so a replaced
            // clock governs the whole panel.
            toggleAutoApprove(m_file.db(), m_discipline, m_categoryId, on, m_ctx.clock ? m_ctx.clock() : systemClock());
        } catch (...) {
            // The box already shows the new state although the write failed, hence both the
            // message and the refresh below.
            m_ctx.error(errorText(std::current_exception()));
            m_refresh.requestRefresh(); // back to the stored state
        }
    });
    // The arrow and the list follow the toggled signal rather than a click, so unchecking the
    // button from refreshVersions collapses the list as well. The journal toggle works likewise.
    connect(m_versionsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_versionsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_versions->setVisible(open);
    });
    connect(m_journalToggle, &QToolButton::toggled, this, [this](bool open) {
        m_journalToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_journal->setVisible(open);
    });

    buildDialogs();

    // The handler is installed before watching starts, so that a failed read after a change in the
    // file can be reported. The direct refresh() then gives the widgets their first state.
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось прочитать соревнование: %1"_s.arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

// Sets up the three dialogs with their factories but opens none. The fields are made inside the
// factories, so their initial values come from the record and clock at that moment, not from when
// the panel was built.
void PublicationPanel::buildDialogs()
{
    auto makeDialog = [this](const QString& name, const QString& title) {
        auto* dialog = new ModalDialog(this);
        dialog->setObjectName(name);
        dialog->setTitle(title);
        dialog->setOnClose([dialog] { dialog->setOpen(false); });
        return dialog;
    };
    // The factories capture this lambda by value, because they run after buildDialogs has returned
    // and its locals are gone.
    auto cancelButton = [](ModalDialog* dialog) {
        auto* cancel = button(u"Отмена"_s, u"dialogCancelButton"_s, nullptr);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->setOpen(false); });
        return cancel;
    };

    m_publishDialog = makeDialog(u"publishDialog"_s, u"Опубликовать предварительный протокол"_s);
    m_publishDialog->setContentFactory([this, cancelButton] {
        const QDateTime now = m_ctx.clock ? m_ctx.clock() : systemClock();
        const std::optional<PublicationRecord> record = getPublication(m_file.db(), m_discipline, m_categoryId);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* form = new QFormLayout;
        m_publishTime = new ClockTimeField(body);
        m_publishTime->setObjectName(u"publishTimeField"_s);
        // Publishing again also starts from the current time and the discipline's default term,
        // not from the stored ones. Only the automatic approval flag is carried over from the
        // record.
        m_publishTime->setValue(now.toLocalTime().toString(u"HH:mm"_s));
        form->addRow(u"Время публикации"_s, m_publishTime);
        m_minutes = new QLineEdit(QString::number(defaultProtestMinutes(m_discipline)), body);
        // There is no validator on this field; updatePublishForm and publish() judge the text
        // through typedMinutes.
        m_minutes->setObjectName(u"protestMinutesField"_s);
        m_minutes->setInputMethodHints(Qt::ImhDigitsOnly);
        m_minutes->setFixedWidth(ClockTimeField::kWidth);
        form->addRow(u"Срок приёма протестов, минут"_s, m_minutes);
        column->addLayout(form);
        m_publishAuto = new QCheckBox(kAutoApproveText, body);
        m_publishAuto->setObjectName(u"publishAutoApproveCheck"_s);
        // Without a record the box starts unchecked.
        m_publishAuto->setChecked(record && record->autoApprove);
        column->addWidget(m_publishAuto);
        column->addWidget(mutedLabel(
            formatRuleReferences(u"Обычно 20 минут, для заезда параллельного спринта — 10 (V.19.5)."_s), body));
        column->addWidget(mutedLabel(u"Если соревнование будет закрыто в момент окончания срока, автоутверждение "
                                     u"сработает при следующем открытии файла."_s,
                                     body));
        m_publishSummary = new QLabel(body);
        m_publishSummary->setObjectName(u"publishSummaryLabel"_s);
        m_publishSummary->setWordWrap(true);
        column->addWidget(m_publishSummary);

        m_publishConfirm = button(u"Опубликовать"_s, u"publishConfirmButton"_s, nullptr, true);
        connect(m_publishConfirm, &QPushButton::clicked, this, &PublicationPanel::publish);
        connect(m_publishTime, &QLineEdit::textChanged, this, &PublicationPanel::updatePublishForm);
        connect(m_minutes, &QLineEdit::textChanged, this, &PublicationPanel::updatePublishForm);
        // The signals were connected after the fields got their values, so the button and summary
        // need this first call.
        updatePublishForm();
        // The focus is set from the event loop, once the factory has returned and its content can
        // be put into the dialog. The field is also the timer's context object, so the call is
        // dropped if the field is destroyed first.
        QTimer::singleShot(0, m_publishTime, [field = m_publishTime] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
        return ModalDialog::Content{body, {cancelButton(m_publishDialog), m_publishConfirm}, m_publishConfirm};
    });

    m_timeDialog = makeDialog(u"publicationTimeDialog"_s, u"Изменить время публикации"_s);
    m_timeDialog->setContentFactory([this, cancelButton] {
        const std::optional<PublicationRecord> record = getPublication(m_file.db(), m_discipline, m_categoryId);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(mutedLabel(u"Например, если протокол вывесили позже, чем нажата кнопка. Изменение попадёт "
                                     u"в журнал правок."_s,
                                     body));
        m_newTime = new ClockTimeField(body);
        m_newTime->setObjectName(u"publicationTimeField"_s);
        // This dialog starts from the stored publication time, unlike the publish dialog, which
        // starts from now. Without a record the field is empty.
        m_newTime->setValue(record ? formatClockTime(record->publishedAt) : QString());
        column->addWidget(m_newTime);
        m_timeSave = button(u"Сохранить"_s, u"publicationTimeSaveButton"_s, nullptr, true);
        // Set by hand for the initial text, as the connection below reacts to later edits only.
        m_timeSave->setEnabled(ClockTimeField::isValidTime(m_newTime->text()));
        connect(m_newTime, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (m_timeSave)
                m_timeSave->setEnabled(ClockTimeField::isValidTime(text));
        });
        connect(m_timeSave, &QPushButton::clicked, this, &PublicationPanel::saveTime);
        QTimer::singleShot(0, m_newTime, [field = m_newTime] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
        return ModalDialog::Content{body, {cancelButton(m_timeDialog), m_timeSave}, m_timeSave};
    });

    m_unlockDialog = makeDialog(u"unlockDialog"_s, u"Разблокировать протокол"_s);
    m_unlockDialog->setContentFactory([this, cancelButton] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* text = new QLabel(u"Укажите причину — она попадёт в журнал правок и будет сопровождать каждое "
                                u"изменение до повторного утверждения."_s,
                                body);
        text->setWordWrap(true);
        column->addWidget(text);
        m_reason = new QLineEdit(body);
        m_reason->setObjectName(u"unlockReasonField"_s);
        m_reason->setPlaceholderText(u"Например: Протест №2, Решение ГСК"_s);
        column->addWidget(m_reason);
        m_unlockConfirm = button(u"Разблокировать"_s, u"unlockConfirmButton"_s, nullptr, true);
        // The reason starts empty, so the button starts disabled. A reason made of spaces does not
        // enable it either.
        m_unlockConfirm->setEnabled(false);
        connect(m_reason, &QLineEdit::textChanged, this, [this](const QString& reason) {
            if (m_unlockConfirm)
                m_unlockConfirm->setEnabled(!reason.trimmed().isEmpty());
        });
        connect(m_unlockConfirm, &QPushButton::clicked, this, &PublicationPanel::unlock);
        QTimer::singleShot(0, m_reason, [field = m_reason] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
        return ModalDialog::Content{body, {cancelButton(m_unlockDialog), m_unlockConfirm}, m_unlockConfirm};
    });
}

// Keeps the confirm button and the summary in step with the two fields. Publishing needs a valid
// time and more than 0 minutes, whereas the summary depends on the time alone, so it stays visible
// while the minutes are being retyped.
void PublicationPanel::updatePublishForm()
{
    if (!m_publishTime || !m_minutes || !m_publishConfirm || !m_publishSummary)
        return;
    const QString time = m_publishTime->text();
    const bool validTime = ClockTimeField::isValidTime(time);
    const int minutes = typedMinutes(m_minutes);
    m_publishConfirm->setEnabled(validTime && minutes > 0);
    QString summary;
    if (validTime) {
        // The typed clock time is parsed against the current time, which gives the instant that
        // protestDeadline needs to work out the end of the term.
        const std::optional<QString> at = parseClockTime(time, m_ctx.clock ? m_ctx.clock() : systemClock());
        summary = u"Опубликовать предварительный протокол? Время публикации %1, протесты до %2."_s.arg(
            time, at ? formatClockTime(protestDeadline(*at, minutes)) : QString());
    }
    m_publishSummary->setText(summary);
    m_publishSummary->setVisible(validTime);
}

void PublicationPanel::openPublishDialog()
{
    m_publishDialog->setOpen(true);
}

// Reads and checks the fields again instead of relying on the button being enabled. The time is
// parsed against the clock at the moment of the click, which can be later than the one used for
// the summary.
void PublicationPanel::publish()
{
    if (!m_publishTime || !m_minutes || !m_publishAuto)
        return;
    const std::optional<QString> at
        = parseClockTime(m_publishTime->text(), m_ctx.clock ? m_ctx.clock() : systemClock());
    const int minutes = typedMinutes(m_minutes);
    if (!at || minutes <= 0)
        return;
    PublishRequest request;
    request.discipline = m_discipline;
    request.categoryId = m_categoryId;
    // A repeated publication is stored as preliminary too; the official status is reached through
    // approve().
    request.status = ProtocolStatus::Preliminary;
    request.at = *at;
    request.protestMinutes = minutes;
    request.autoApprove = m_publishAuto->isChecked();
    request.description = u"Опубликован предварительный протокол"_s;
    try {
        publishProtocol(m_file.db(), request);
    } catch (...) {
        // Returning here leaves the dialog open with what was typed, so the user can try again.
        // saveTime and unlock treat a failed write the same way.
        m_ctx.error(errorText(std::current_exception()));
        return;
    }
    m_publishDialog->setOpen(false);
}

// Nothing is written unless the user confirms. Whether a combined protocol still waits for its
// disciplines is not checked here: refresh() disables the button in that case.
void PublicationPanel::approve()
{
    if (!confirmAction(*m_ctx.host.dialogs,
                       u"Утвердить официальный протокол?\nПосле утверждения ввод результатов будет заблокирован."_s,
                       u"Утвердить"_s))
        return;
    try {
        approveProtocol(m_file.db(), m_discipline, m_categoryId, m_ctx.clock ? m_ctx.clock() : systemClock());
    } catch (...) {
        m_ctx.error(errorText(std::current_exception()));
    }
}

void PublicationPanel::openTimeDialog()
{
    m_timeDialog->setOpen(true);
}

void PublicationPanel::saveTime()
{
    if (!m_newTime || !ClockTimeField::isValidTime(m_newTime->text()))
        return;
    try {
        // The typed text is passed on together with the current time, while publish() parses its
        // time itself before building the request.
        changePublicationTime(m_file.db(), m_discipline, m_categoryId, m_newTime->text(),
                              m_ctx.clock ? m_ctx.clock() : systemClock());
    } catch (...) {
        m_ctx.error(errorText(std::current_exception()));
        return;
    }
    m_timeDialog->setOpen(false);
}

void PublicationPanel::openUnlockDialog()
{
    m_unlockDialog->setOpen(true);
}

// The blank check repeats the one on the button. Trimming serves that check alone; the reason is
// passed on as typed.
void PublicationPanel::unlock()
{
    if (!m_reason || m_reason->text().trimmed().isEmpty())
        return;
    try {
        unlockProtocol(m_file.db(), m_discipline, m_categoryId, m_reason->text(),
                       m_ctx.clock ? m_ctx.clock() : systemClock());
    } catch (...) {
        m_ctx.error(errorText(std::current_exception()));
        return;
    }
    // Clearing also disables the confirm button through textChanged.
    m_reason->clear();
    m_unlockDialog->setOpen(false);
}

// Returns the tooltip text and sets count to the number of crews named in it. The combined
// protocol and the parallel discipline give 0 and an empty text, which hides the badge. A result
// is missing when the status is "ok" but there is no time; a row with another status needs none.
QString PublicationPanel::missingResultsTooltip(int& count) const
{
    count = 0;
    if (m_combined || m_discipline == kParallel)
        return {};
    QStringList names;
    for (const ResultRow& row : disciplineResults(m_file.db(), m_discipline, m_categoryId)) {
        if (m_discipline == kSlalom) {
            // The slalom is checked by attempt but counted by crew: if attempts 1 and 2 both lack
            // a time, the crew is named once with both attempts in brackets and adds 1 to count.
            QStringList attempts;
            for (const ResultRow& attempt : row.attempts)
                if (attempt.status == u"ok"_s && !attempt.timeCs)
                    attempts << u"%1-я попытка"_s.arg(attempt.attempt);
            if (attempts.isEmpty())
                continue;
            names << u"%1 (%2)"_s.arg(crewLabel(row.crew), attempts.join(u", "_s));
        } else {
            if (row.status != u"ok"_s || row.timeCs)
                continue;
            names << crewLabel(row.crew);
        }
        ++count;
    }
    return names.isEmpty() ? QString() : u"Нет результата: %1"_s.arg(names.join(u", "_s));
}

// Rebuilds the visible state from the database, so it can be called at any time and as often as
// needed. A missing record is treated as a draft.
void PublicationPanel::refresh()
{
    const Database& db = m_file.db();
    const std::optional<PublicationRecord> record = getPublication(db, m_discipline, m_categoryId);
    const ProtocolStatus status = record ? record->status : ProtocolStatus::Draft;

    if (status == ProtocolStatus::Draft) {
        m_statusBadge->setText(u"Не опубликован"_s);
        setTone(m_statusBadge, u"started"_s);
    } else {
        // The record may be dereferenced here and in the published cases below: without one the
        // status is Draft.
        m_statusBadge->setText(statusWithTime(status, record->publishedAt));
        setTone(m_statusBadge, status == ProtocolStatus::Official ? u"closed"_s : u"preliminary"_s);
    }
    int missing = 0;
    const QString tooltip = missingResultsTooltip(missing);
    // The badge is independent of the status, so a published protocol with gaps shows it too.
    m_missingBadge->setVisible(missing > 0);
    m_missingBadge->setText(u"Не все результаты внесены: %1"_s.arg(missing));
    m_missingBadge->setToolTip(tooltip);

    switch (status) {
    case ProtocolStatus::Draft:
        m_stateText->setText(u"Черновик: в PDF на листе стоит красная пометка «ЧЕРНОВИК»."_s);
        break;
    case ProtocolStatus::Preliminary:
        m_stateText->setText(formatRuleReferences(
            u"Предварительный протокол опубликован в %1. Протесты принимаются до %2 (V.19.5)."_s.arg(
                formatClockTime(record->publishedAt),
                formatClockTime(protestDeadline(record->publishedAt, record->protestMinutes)))));
        break;
    case ProtocolStatus::Official:
        m_stateText->setText(
            u"Официальный протокол от %1. Изменения только по протесту."_s.arg(formatClockTime(record->publishedAt)));
        break;
    }

    const bool preliminary = status == ProtocolStatus::Preliminary;
    // The time can be changed in both published states. Publishing again is offered for a combined
    // protocol alone, and only while it is preliminary.
    m_publish->setVisible(status == ProtocolStatus::Draft);
    m_changeTime->setVisible(status != ProtocolStatus::Draft);
    m_republish->setVisible(preliminary && m_combined);
    m_approve->setVisible(preliminary);
    m_unlock->setVisible(status == ProtocolStatus::Official);
    m_autoApprove->setVisible(preliminary);
    {
        // Without the blocker, setting the stored value would emit toggled and write it back to
        // the database from inside a refresh. The braces end the blocking before the rest of the
        // method runs.
        const QSignalBlocker quiet(m_autoApprove);
        m_autoApprove->setChecked(record && record->autoApprove);
    }

    // The combined protocol waits for the official protocols of its disciplines.
    QString pending;
    if (m_combined && preliminary) {
        QStringList labels;
        for (const QString& d : pendingDisciplines(db, m_categoryId))
            labels << disciplineLabel(d).toLower();
        if (!labels.isEmpty())
            pending = u"Ожидается официальный протокол: %1"_s.arg(labels.join(u", "_s));
    }
    // An empty text means nothing to wait for, which is also the case for a protocol that is not
    // combined. Otherwise the same text explains the disabled button in its tooltip and in the
    // line below the buttons.
    m_approve->setEnabled(pending.isEmpty());
    m_approve->setToolTip(pending);
    m_pendingText->setText(pending);
    m_pendingText->setVisible(!pending.isEmpty());

    refreshVersions();
    refreshJournal();
}

// Compares the stored snapshot ids with those on screen and rebuilds the list if needed. The order
// from listSnapshots is taken as the version order: the entry before a snapshot is its previous
// version.
void PublicationPanel::refreshVersions()
{
    const std::vector<ProtocolSnapshot> snapshots = listSnapshots(m_file.db(), m_discipline, m_categoryId);
    std::vector<std::int64_t> ids;
    for (const ProtocolSnapshot& s : snapshots)
        ids.push_back(s.id);
    m_versionsToggle->setVisible(!snapshots.empty());
    m_versionsToggle->setText(u"Версии протокола (%1)"_s.arg(snapshots.size()));
    // The toggle is hidden when there are no versions, so an open list could not be collapsed by
    // the user; unchecking it hides the list.
    if (snapshots.empty() && m_versionsToggle->isChecked())
        m_versionsToggle->setChecked(false);
    // Snapshots never change, so the list is rebuilt only when one is added
    // or the open comparison moves.
    if (ids == m_shownSnapshots && m_versions->property("openComparison").toLongLong() == m_openComparison)
        return;
    m_shownSnapshots = ids;
    // The property holds the comparison the widgets were built for, m_openComparison the one now
    // wanted. A difference between them forces a rebuild although the ids are the same. An unset
    // property reads as 0, meaning none is open.
    m_versions->setProperty("openComparison", static_cast<qlonglong>(m_openComparison));
    // takeAt hands the item over to the caller and leaves its widget alive, so both are deleted
    // here.
    while (QLayoutItem* item = m_versionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const ProtocolSnapshot& snapshot = snapshots[i];
        auto* line = new QWidget(m_versions);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new QLabel(statusWithTime(snapshot.status, snapshot.publishedAt), line));
        // The first version has nothing before it to compare with. Button names count from 1, so
        // the first button, at i = 1, is compareVersionButton_2.
        if (i > 0) {
            auto* compare = button(u"Сравнить с предыдущей"_s, u"compareVersionButton_%1"_s.arg(i + 1), line);
            compare->setProperty("plyxRole", u"link"_s);
            // The id is copied for the lambda, since the snapshots are local to this call and gone
            // by the time of a click.
            const std::int64_t id = snapshot.id;
            connect(compare, &QPushButton::clicked, this, [this, id] {
                // A second click on the same version closes its comparison; a click on another one
                // moves it there, so at most one is open.
                m_openComparison = m_openComparison == id ? 0 : id;
                // The rebuild deletes the button whose click is being handled, so it has to wait
                // until the signal has returned to the event loop.
                QTimer::singleShot(0, this, [this] { refreshVersions(); });
            });
            row->addWidget(compare);
        }
        row->addStretch(1);
        m_versionsLayout->addWidget(line);
        // The changes go straight below the line of their version, and i > 0 keeps the index i - 1
        // valid.
        if (i > 0 && snapshot.id == m_openComparison) {
            auto* changes = new QWidget(m_versions);
            changes->setObjectName(u"versionChangesList"_s);
            auto* list = new QVBoxLayout(changes);
            list->setContentsMargins(18, 0, 0, 4);
            list->setSpacing(2);
            const std::vector<SnapshotRow>& previous = snapshots[i - 1].rows;
            const std::vector<SnapshotChange> diff = diffSnapshots(previous, snapshot.rows);
            if (diff.empty())
                list->addWidget(mutedLabel(u"Различий нет"_s, changes));
            for (const SnapshotChange& change : diff) {
                auto* text = new QLabel(describeSnapshotChange(change, previous, snapshot.rows), changes);
                text->setWordWrap(true);
                list->addWidget(text);
            }
            m_versionsLayout->addWidget(changes);
        }
    }
}

// Updates the table in place: existing items are reused and written only when their text differs,
// so a refresh with no new entries leaves the table's items untouched.
void PublicationPanel::refreshJournal()
{
    const std::vector<ChangeLogEntry> entries = listChangeLog(m_file.db(), m_discipline, m_categoryId);
    const int count = static_cast<int>(entries.size());
    m_journalToggle->setVisible(count > 0);
    m_journalToggle->setText(u"Журнал правок (%1)"_s.arg(count));
    // As with the versions, an open table is collapsed when its toggle disappears.
    if (count == 0 && m_journalToggle->isChecked())
        m_journalToggle->setChecked(false);
    m_journal->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        // With 3 entries, row 0 takes index 3 - 1 - 0 = 2 and row 2 takes index 0.
        const ChangeLogEntry& entry = entries[static_cast<std::size_t>(count - 1 - row)]; // newest first
        const std::optional<QDateTime> at = parseInstant(entry.at);
        // A time that cannot be parsed is shown as stored, so the entry still appears.
        const QStringList cells = {at ? at->toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s) : entry.at,
                                   entry.description, entry.reason};
        for (int c = 0; c < cells.size(); ++c) {
            // Rows added by setRowCount have no items yet, so they are created on first use;
            // setItem gives them to the table.
            QTableWidgetItem* item = m_journal->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_journal->setItem(row, c, item);
            }
            if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
    // Descriptions and reasons wrap, so row heights are fitted after all texts are in place.
    m_journal->resizeRowsToContents();
}

} // namespace plyx::ui
