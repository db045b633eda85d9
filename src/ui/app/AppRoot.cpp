/*
 * Runs the life of the main window: it opens the storage, shows one screen at a time and owns the
 * open competition until that is saved and released. Screens receive callbacks that lead to
 * navigate or adoptCompetition; nextScreen decides the move and showScreen carries it out. When
 * the move changes the file on screen, showScreen also stops or starts the backup timer and the
 * competition tasks. Leaving an open competition takes two steps, a closing page first and the
 * writing in finishClosing afterwards. Once m_windowClosing is set, navigation is refused.
 */
#include "ui/app/AppRoot.h"

#include "core/entities.h"
#include "core/publication.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "db/FileIdentity.h"
#include "host/DialogService.h"
#include "ui/app/ScreenFactory.h"
#include "ui/app/ToastStack.h"
#include "ui/app/TopBar.h"
#include "ui/screens/CompetitionLabels.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace plyx::ui {

// A periodic job with its own timer. The timer's callback keeps a raw pointer to the entry, so
// entries live behind unique_ptr and keep their address when m_tasks grows. The timer is declared
// last and so destroyed first, while the task it runs still exists.
struct AppRoot::TaskEntry {
    CompetitionTask task;
    std::chrono::milliseconds interval;
    std::unique_ptr<Timer> timer;
};

namespace {

QWidget* closingScreen(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("closingScreen"));
    auto* column = new QVBoxLayout(page);
    auto* label = new QLabel(QStringLiteral("Сохранение…"), page);
    label->setObjectName(QStringLiteral("closingLabel"));
    label->setProperty("plyxRole", QStringLiteral("muted"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 1);
    return page;
}

QWidget* fatalScreen(const QString& error, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("fatalScreen"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(48, 48, 48, 48);
    auto* row = new QHBoxLayout;
    auto* card = new QWidget(page);
    card->setProperty("plyxRole", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMaximumWidth(760);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Не удалось запустить приложение"), card);
    title->setObjectName(QStringLiteral("fatalTitleLabel"));
    title->setProperty("plyxRole", QStringLiteral("heading"));
    column->addWidget(title);
    auto* text = new QLabel(error, card);
    text->setObjectName(QStringLiteral("fatalErrorLabel"));
    text->setProperty("plyxRole", QStringLiteral("preformatted"));
    // An error text may contain angle brackets; plain format shows them literally instead of
    // letting QLabel detect rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    // Centred by stretches, not by alignment: an aligned card keeps its size
    // hint and cuts the wrapped error text.
    row->addStretch(1);
    // The large stretch gives the card nearly all the width until its maximum stops it. In a row
    // about 1020 wide its share would be 1000, is capped at 760, and the remaining 260 is split
    // evenly between the two sides.
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return page;
}

// A screen that could not be built must not leave the window blank.
QWidget* brokenScreen(const QString& error, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("brokenScreen"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 28);
    auto* label = new QLabel(QStringLiteral("Не удалось открыть экран: %1").arg(error), page);
    label->setProperty("plyxRole", QStringLiteral("danger"));
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

// Failures on the way out of a file are reported by the caller, if at all.
void releaseQuietly(CompetitionFile& file)
{
    try {
        file.releaseLock();
    } catch (...) {
    }
}

} // namespace

AppRoot::AppRoot(HostServices host, QWidget* parent)
    : AppRoot(host, Options{}, parent)
{
}

// Builds the frame first and starts the data last, because start() already shows a screen or the
// failure page and needs the top bar, the screen area, the toasts and the backup timer to exist. A
// builder passed in the options replaces the default buildScreen.
AppRoot::AppRoot(HostServices host, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_host(host)
{
    setObjectName(QStringLiteral("appRoot"));
    if (!m_options.buildScreen)
        m_options.buildScreen = buildScreen;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopBar(this);
    column->addWidget(m_topBar);
    m_screenArea = new QWidget(this);
    m_screenArea->setObjectName(QStringLiteral("screenArea"));
    auto* area = new QVBoxLayout(m_screenArea);
    area->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_screenArea, 1);
    m_toasts = new ToastStack(this, m_options.timers);

    connect(m_topBar, &TopBar::backToListClicked, this, &AppRoot::backToList);
    connect(m_topBar, &TopBar::themeToggled, this, &AppRoot::toggleTheme);
    m_topBar->saveIndicator()->setOnRetry([this] { retrySave(); });
    m_topBar->saveIndicator()->setOnSaveCopy([this] { saveCopy(); });
    m_backupTimer = m_options.timers(TimerMode::Repeating, [this] { runBackup(); });

    // The theme comes before start(), so the first screen, or the failure page, is created with
    // the colours already in place.
    setTheme(storedTheme());
    start();
}

AppRoot::~AppRoot()
{
    // Child widgets left to the QWidget base destructor would be deleted after this class's
    // members, the files among them. That is why the timers, the indicator and the screens are
    // detached or deleted here by hand. Deleting the screen area also takes a replaced screen that
    // still waits for deleteLater.
    stopCompetitionTimers();
    // Screens and the indicator hold the files; they go first.
    m_topBar->setFile(nullptr);
    delete m_screenArea;
    m_screenArea = nullptr;
    m_screenWidget = nullptr;
    // A file dropped with unsaved changes still saves them; no toast then.
    if (m_file)
        m_file->onSaveError = nullptr;
    if (m_registry)
        m_registry->onSaveError = nullptr;
}

void AppRoot::start()
{
    try {
        if (!m_host.files)
            throw Error(QStringLiteral("Файловая служба не подключена"));
        // Each step needs the one before it: the storage works through the file bridge, and the
        // registry is opened only from an initialised storage. A failure in any of them ends in
        // the same catch.
        m_storage = std::make_unique<StorageService>(FileSystemBridge(*m_host.files), m_options.storage);
        m_storage->init();
        m_registry = m_storage->openRegistry();
    } catch (...) {
        // The registry came from the storage, so it is dropped first. m_context has not been
        // filled yet and stays empty, which makes context() throw from then on.
        m_registry.reset();
        m_storage.reset();
        showFatal(errorText(std::current_exception()));
        return;
    }
    m_registry->onSaveError = [this](const std::exception_ptr& error) {
        toast(QStringLiteral("Не удалось сохранить справочник: %1").arg(errorText(error)), ToastKind::Error);
    };
    // The context refers to the storage and the registry, so it is built only once both exist.
    m_context.emplace(*m_storage, *m_registry, m_host,
                      [this](const QString& message, ToastKind kind, std::optional<ToastAction> action) {
                          toast(message, kind, std::move(action));
                      },
                      m_options.storage.clock ? m_options.storage.clock : Clock(systemClock));
    // Protocols whose protest period ran out become official while their
    // competition is open, also when it ran out while the file was closed.
    addCompetitionTask([this](CompetitionFile& file) { approveDue(file); }, kAutoApprovalInterval);
    // No file is on screen yet, so the approval task was only registered above; its first run
    // comes when showScreen brings in a competition.
    showScreen(Screen::list());
}

void AppRoot::approveDue(CompetitionFile& file)
{
    try {
        const Clock& clock = m_options.storage.clock;
        const std::vector<ApprovedProtocol> approved = approveDueProtocols(file.db(), clock ? clock() : systemClock());
        // Most runs may find nothing due; returning here keeps the periodic check from raising an
        // empty notification.
        if (approved.empty())
            return;
        QStringList items;
        for (const ApprovedProtocol& protocol : approved)
            items << protocol.disciplineLabel + u' ' + protocol.category;
        toast(QStringLiteral("Автоматически утверждены протоколы: %1").arg(items.join(QStringLiteral("; "))));
    } catch (...) {
        toast(QStringLiteral("Не удалось автоматически утвердить протокол: %1").arg(errorText(std::current_exception())),
              ToastKind::Error);
    }
}

void AppRoot::showFatal(const QString& error)
{
    m_startupError = error;
    m_topBar->hide();
    m_screenWidget = fatalScreen(error, m_screenArea);
    m_screenArea->layout()->addWidget(m_screenWidget);
}

AppContext& AppRoot::context()
{
    if (!m_context)
        missingAppContext();
    return *m_context;
}

int AppRoot::toast(const QString& message, ToastKind kind, std::optional<ToastAction> action)
{
    return m_toasts->show(message, kind, std::move(action));
}

// ---- Theme ---------------------------------------------------------------------

Theme AppRoot::storedTheme() const
{
    // An empty settingsFile selects the default QSettings store of the application; a given path
    // is read as an INI file. storeTheme makes the same choice, so both use one store.
    const auto settings = m_options.settingsFile.isEmpty()
                              ? std::make_unique<QSettings>()
                              : std::make_unique<QSettings>(m_options.settingsFile, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return Theme::Light;
    return themeFromSetting(settings->value(kThemeSettingKey).toString());
}

void AppRoot::storeTheme(Theme theme) const
{
    const auto settings = m_options.settingsFile.isEmpty()
                              ? std::make_unique<QSettings>()
                              : std::make_unique<QSettings>(m_options.settingsFile, QSettings::IniFormat);
    // A store that cannot be written only forgets the choice.
    settings->setValue(kThemeSettingKey, themeSettingValue(theme));
    settings->sync();
}

// Applies, shows and stores the theme in one go, also at startup with the value just read. The
// cast gives null when the application object is not a QApplication; then the style sheet is left
// alone, but the top bar and the stored value still follow.
void AppRoot::setTheme(Theme theme)
{
    m_theme = theme;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyTheme(*app, theme);
    m_topBar->setTheme(theme);
    storeTheme(theme);
}

void AppRoot::toggleTheme()
{
    setTheme(m_theme == Theme::Dark ? Theme::Light : Theme::Dark);
}

// ---- Screens ---------------------------------------------------------------------

Navigation AppRoot::navigationFor(unsigned generation)
{
    // Each callback carries the generation its screen was built with and works only while that is
    // still the current one. A screen built at generation 5 is ignored after showScreen has moved
    // on to 6, so a late click or a finished background request cannot navigate from a screen that
    // is gone. The QPointer covers the case where the root itself has been destroyed.
    QPointer<AppRoot> self(this);
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    const auto request = [self, current](NavRequest r) {
        return [self, current, r] {
            if (current())
                self->navigate(r);
        };
    };
    Navigation nav;
    // The callback owns the file it receives: it passes it on to adoptCompetition or, when the
    // screen is out of date, closes it here. The file is destroyed on return in the second case.
    nav.competitionOpened = [self, current](std::unique_ptr<CompetitionFile> file, bool isNew) {
        if (current()) {
            self->adoptCompetition(std::move(file), isNew);
        } else if (file) {
            // Nobody will show it: give the lock back rather than leave it to go stale.
            try {
                file->close();
            } catch (...) {
                releaseQuietly(*file);
            }
        }
    };
    nav.registryRequested = request(NavRequest::RegistryRequested);
    nav.wizardFinished = request(NavRequest::WizardFinished);
    nav.disciplineOpened = [self, current](const QString& id) {
        if (current())
            self->navigate(NavRequest::DisciplineOpened, id);
    };
    nav.reportsOpened = request(NavRequest::ReportsOpened);
    nav.chiefReportOpened = request(NavRequest::ChiefReportOpened);
    nav.judgeCertificatesOpened = request(NavRequest::JudgeCertificatesOpened);
    nav.back = request(NavRequest::Back);
    return nav;
}

QWidget* AppRoot::makeScreenWidget(const Screen& screen)
{
    // The closing page needs no context and no navigation, so it bypasses buildScreen, including
    // one supplied through the options.
    if (screen.name == ScreenName::Closing)
        return closingScreen(m_screenArea);
    try {
        // showScreen has already raised m_generation, so the callbacks handed out here belong to
        // the new screen. An exception from the builder, or from context(), becomes a page with
        // the error text, and the caller gets a widget either way.
        return m_options.buildScreen(screen, context(), navigationFor(m_generation), m_screenArea);
    } catch (...) {
        return brokenScreen(errorText(std::current_exception()), m_screenArea);
    }
}

void AppRoot::showScreen(Screen next)
{
    // Must be compared before m_screen is overwritten. Moving between two screens of the same
    // competition leaves the timers running, so their intervals are not restarted; going to the
    // list or to the closing page stops them.
    const bool fileChanged = next.file != m_screen.file;
    if (fileChanged)
        stopCompetitionTimers();
    m_screen = std::move(next);
    // From here on, requests from the previous screen are out of date, even though its widget
    // lives on until deleteLater takes effect.
    ++m_generation;

    // The old screen may be the sender of this request: it goes once the
    // event that led here is over.
    if (QWidget* old = std::exchange(m_screenWidget, nullptr)) {
        m_screenArea->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_screenWidget = makeScreenWidget(m_screen);
    m_screenArea->layout()->addWidget(m_screenWidget);
    m_screenWidget->show();

    m_topBar->setFile(m_screen.file);
    m_topBar->setBackVisible(holdsFile(m_screen.name) || m_screen.name == ScreenName::Registry);
    m_toasts->raise();

    // Comes last because starting the timers also runs the tasks at once, and a task may show a
    // toast or lead to another screen. The new screen has to be in place by then.
    if (fileChanged && m_screen.file)
        startCompetitionTimers(*m_screen.file);
    emit screenChanged();
}

void AppRoot::navigate(NavRequest request, const QString& disciplineId)
{
    // Requests that arrive while the window closes, or without a successful start, are dropped
    // silently.
    if (m_windowClosing || !isStarted())
        return;
    switch (request) {
    // Returning to the list may have to save and close a competition first, so it takes its own
    // path instead of the plain transition below.
    case NavRequest::BackToList:
        backToList();
        return;
    case NavRequest::CompetitionCreated:
    case NavRequest::CompetitionOpened:
        return; // they bring a file: adoptCompetition
    default:
        break;
    }
    // An empty result means the request is not possible from the current screen, and nothing
    // changes.
    if (auto next = nextScreen(m_screen, request, nullptr, disciplineId))
        showScreen(std::move(*next));
}

// Takes ownership of the file in every case: it is either kept in m_file and shown, or closed
// before this returns. isNew only selects which transition nextScreen is asked for.
void AppRoot::adoptCompetition(std::unique_ptr<CompetitionFile> file, bool isNew)
{
    if (!file)
        return;
    const auto next = m_windowClosing || !isStarted()
                          ? std::nullopt
                          : nextScreen(m_screen, isNew ? NavRequest::CompetitionCreated : NavRequest::CompetitionOpened,
                                       file.get());
    // One competition is held at a time. If one is already open, or no transition leads to the new
    // file, the newcomer is closed and the current one stays untouched.
    if (!next || m_file) {
        try {
            file->close();
        } catch (...) {
            releaseQuietly(*file);
        }
        return;
    }
    // Moving the unique_ptr does not move the file itself, so the pointer already stored in next
    // stays valid. m_copiedVersion belongs to the previous file and could match a version number
    // of this one by chance, hence the reset.
    m_file = std::move(file);
    m_copiedVersion.reset();
    m_file->onSaveError = [this](const std::exception_ptr& error) {
        toast(QStringLiteral("Не удалось сохранить соревнование: %1").arg(errorText(error)), ToastKind::Error);
    };
    showScreen(*next);
}

void AppRoot::backToList()
{
    if (m_windowClosing || !isStarted())
        return;
    const auto next = nextScreen(m_screen, NavRequest::BackToList);
    if (!next)
        return;
    // Any target other than the closing page needs no saving and is shown directly.
    if (next->name != ScreenName::Closing) {
        showScreen(*next);
        return;
    }
    // Kept before showScreen overwrites m_screen, so that a failed save or a cancelled question
    // can bring the user back to the same place.
    m_screenBeforeClosing = m_screen;
    showScreen(*next);
    // One turn of the event loop first, so "Сохранение…" is on screen while
    // the file is written.
    QTimer::singleShot(0, this, [this] { finishClosing(); });
}

void AppRoot::finishClosing()
{
    // The window may have begun to close, or the screen may have changed, between scheduling this
    // call and its run.
    if (m_windowClosing || m_screen.name != ScreenName::Closing)
        return;
    if (!m_file) {
        showScreen(Screen::list());
        return;
    }
    // Has to be checked before the backup and the normal close, since both of them treat the
    // stored file as this window's own.
    if (m_file->isTakenOver()) {
        closeTakenOver();
        return;
    }
    // Holds the first failure only. If the backup fails and the close succeeds, the backup error
    // is reported and the user still reaches the list; if both fail, the backup error is the one
    // shown.
    std::exception_ptr failure;
    try {
        m_storage->backupCompetition(*m_file);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed backup must not keep the file open and locked: close anyway.
    try {
        m_file->close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        toast(QStringLiteral("Ошибка при закрытии соревнования: %1").arg(errorText(failure)), ToastKind::Error);

    if (!m_file->isClosed() && m_file->isDirty()) {
        // The last changes are not on disk: dropping the file would lose them.
        // Back to where the user was; the indicator offers "Повторить".
        showScreen(m_screenBeforeClosing);
        return;
    }
    // The close failed but no change is pending, so nothing is lost by dropping the file; only the
    // lock still has to be given back.
    if (!m_file->isClosed())
        releaseQuietly(*m_file);
    m_file->onSaveError = nullptr;
    // The closing screen holds no file, so nothing refers to it any more.
    m_file.reset();
    showScreen(Screen::list());
}

void AppRoot::closeTakenOver()
{
    // The stored file and the lock are the other window's now: nothing of
    // them is written or removed, and no backup is made of their file.
    const bool unsaved = m_file->isDirty() && m_copiedVersion != m_file->getVersion();
    // An empty m_copiedVersion differs from every version, so without a copy the question is
    // always asked for a changed file. With a copy made at version 7, closing at 7 goes through
    // without a question, while one more edit leading to 8 asks again.
    if (unsaved) {
        const QString saveLabel = QStringLiteral("Сохранить копию…");
        const QString answer = m_host.dialogs->messageDialog(
            QStringLiteral("Это соревнование открыли в другом окне приложения, и изменения этого окна не записаны в "
                           "файл.\nСохранить их копией?"),
            QStringLiteral("Закрытие соревнования"), MessageKind::Warning,
            MessageButtons::yesNoCancel(saveLabel, QStringLiteral("Не сохранять"), QStringLiteral("Отмена")));
        const bool dropped = answer == QStringLiteral("Не сохранять");
        // Leaving needs an explicit refusal to save or a copy that was really written. Cancelling
        // the question, cancelling the file dialog and a failed copy all return to the previous
        // screen with the changes still in memory. saveCopy runs only when its button was chosen.
        if (!dropped && !(answer == saveLabel && saveCopy())) {
            showScreen(m_screenBeforeClosing);
            return;
        }
    }
    try {
        m_file->closeWithoutSaving();
    } catch (...) {
        toast(QStringLiteral("Ошибка при закрытии соревнования: %1").arg(errorText(std::current_exception())),
              ToastKind::Error);
    }
    m_file->onSaveError = nullptr;
    m_file.reset();
    showScreen(Screen::list());
}

// Returns true only after the copy has been written; a cancelled dialog and a failure both give
// false, which closeTakenOver takes as a reason to stay. The open file remains the current one and
// is not switched to the copy.
bool AppRoot::saveCopy()
{
    if (!m_file || !m_host.dialogs)
        return false;
    CompetitionListItem item;
    try {
        const CompetitionInfo info = readCompetition(m_file->db());
        item.title = info.title;
        item.dateStart = info.dateStart;
    } catch (...) {
        // The name is only a suggestion.
    }
    // A title such as "Кубок" gives "Кубок (копия)". A blank one, or one that could not be read,
    // gives "Соревнование (копия)".
    item.title = (item.title.trimmed().isEmpty() ? QStringLiteral("Соревнование") : item.title) +
                 QStringLiteral(" (копия)");
    const std::optional<QString> path = m_host.dialogs->saveDialog(
        QStringLiteral("Сохранить копию соревнования"),
        {FileFilter{QStringLiteral("Соревнование"), {QStringLiteral("plyx")}}}, suggestedCopyName(item));
    if (!path)
        return false;
    try {
        m_storage->saveCompetitionCopy(*m_file, *path);
    } catch (...) {
        toast(QStringLiteral("Не удалось сохранить копию: %1").arg(errorText(std::current_exception())),
              ToastKind::Error);
        return false;
    }
    // Recorded only after success, since closing later relies on it to skip the question or the
    // extra backup.
    m_copiedVersion = m_file->getVersion();
    toast(QStringLiteral("Копия сохранена"));
    return true;
}

void AppRoot::retrySave()
{
    if (!m_file)
        return;
    try {
        // On failure the file stays open with its changes, so the retry can be repeated.
        m_file->flush();
    } catch (...) {
        toast(QStringLiteral("Не удалось сохранить: проверьте, что диск доступен"), ToastKind::Error);
    }
}

// ---- While a competition is open ----------------------------------------------------

void AppRoot::addCompetitionTask(CompetitionTask task, std::chrono::milliseconds interval)
{
    auto entry = std::make_unique<TaskEntry>();
    entry->task = std::move(task);
    entry->interval = interval;
    TaskEntry* raw = entry.get();
    entry->timer = m_options.timers(TimerMode::Repeating, [this, raw] { runTask(*raw); });
    m_tasks.push_back(std::move(entry));
    // A task added while a competition is on screen starts right away, with a first run now
    // instead of after one interval. Otherwise startCompetitionTimers picks it up with the next
    // file.
    if (m_screen.file && !m_windowClosing) {
        raw->timer->start(raw->interval);
        runTask(*raw);
    }
}

void AppRoot::startCompetitionTimers(CompetitionFile& file)
{
    Q_UNUSED(file);
    m_backupTimer->start(kBackupInterval);
    // Timers first: a task that ends the competition's screen stops them all.
    for (const auto& entry : m_tasks)
        entry->timer->start(entry->interval);
    // The file is checked again before each run, because an earlier task may have led away from
    // the competition and left no file for the rest.
    for (const auto& entry : m_tasks) {
        if (!m_screen.file)
            break;
        runTask(*entry);
    }
}

void AppRoot::stopCompetitionTimers()
{
    if (m_backupTimer)
        m_backupTimer->stop();
    for (const auto& entry : m_tasks)
        entry->timer->stop();
}

// An exception from a task becomes a toast and does not reach the timer, so the task runs again at
// its next interval. The file is read from m_screen at the time of the run, not remembered from
// when the task was added.
void AppRoot::runTask(TaskEntry& entry)
{
    if (!m_screen.file)
        return;
    try {
        entry.task(*m_screen.file);
    } catch (...) {
        toast(errorText(std::current_exception()), ToastKind::Error);
    }
}

void AppRoot::runBackup()
{
    // A file another window took over is backed up by that window.
    if (!m_screen.file || m_screen.file->isTakenOver())
        return;
    try {
        // A failed backup is only reported; the competition stays open and the timer tries again
        // at the next interval.
        m_storage->backupCompetition(*m_screen.file);
    } catch (...) {
        toast(QStringLiteral("Не удалось сделать резервную копию: %1").arg(errorText(std::current_exception())),
              ToastKind::Error);
    }
}

// ---- Window close ---------------------------------------------------------------------

void AppRoot::prepareWindowClose()
{
    // A repeated call does nothing, so the saves and the lock release happen once.
    if (m_windowClosing)
        return;
    // Set before any saving: it also makes a finishClosing that is already scheduled return at
    // once, so the two ways of closing do not both work on the file.
    m_windowClosing = true;
    stopCompetitionTimers();
    // Each save is attempted; a failure here changes nothing about closing.
    if (m_registry) {
        try {
            m_registry->flush();
        } catch (...) {
        }
    }
    if (m_file) {
        // With the file taken over, neither the flush nor the lock release below may run, since
        // both now concern the other window.
        if (m_file->isTakenOver()) {
            keepTakenOverChanges();
            return;
        }
        try {
            m_file->flush();
        } catch (...) {
        }
        // The lock is given back even when the flush failed. The file object itself stays alive
        // here, because the screens still on display refer to it.
        releaseQuietly(*m_file);
    }
}

void AppRoot::keepTakenOverChanges()
{
    // Nobody can be asked any more, and the stored file is the other
    // window's: the changes go where the competition's backups are kept.
    if (!m_file->isDirty() || m_copiedVersion == m_file->getVersion())
        return;
    try {
        // The image comes from the database in memory, so it contains the changes that were not
        // written. The backup is named after the file without its last extension: "cup.final.plyx"
        // gives "cup.final".
        m_storage->writeBackup(QFileInfo(m_file->path()).completeBaseName(), m_file->db().exportImage(),
                               QStringLiteral(".plyx"));
    } catch (...) {
    }
}

} // namespace plyx::ui
