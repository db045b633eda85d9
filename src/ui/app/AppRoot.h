#pragma once

// The root of the window: starts the storage, owns the registry and the open
// competition, shows one screen at a time under the top bar, stacks the
// notifications, keeps the theme, and runs what lives as long as a
// competition stays open (its backups and the tasks other parts attach).
//
// Start-up happens in the constructor. When it fails (folders, registry) the
// root shows the fatal screen with the error text and nothing else; then
// there is no context (context() fails).
//
// Object names: "appRoot", "topBar" (TopBar), "screenArea", "closingScreen"
// with "closingLabel", "fatalScreen" with "fatalTitleLabel" and
// "fatalErrorLabel", "toastStack" (ToastStack).
//
// Single-threaded.

#include "data/Clock.h"
#include "data/StorageService.h"
#include "data/Timer.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/app/Screen.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plyx::ui {

class TopBar;
class ToastStack;

inline constexpr std::chrono::milliseconds kBackupInterval{600000};
inline const QString kThemeSettingKey = QStringLiteral("app-theme");

class AppRoot : public QWidget {
    Q_OBJECT
public:
    using ScreenBuilder = std::function<QWidget*(const Screen&, AppContext&, const Navigation&, QWidget* parent)>;
    // Runs on the open competition; what it throws is shown as an error toast.
    using CompetitionTask = std::function<void(CompetitionFile&)>;
    static constexpr std::chrono::milliseconds kAutoApprovalInterval{15000};

    struct Options {
        // Clock, ids and timers of the storage service and its files.
        StorageService::Options storage;
        // Timers of the toasts, the backups and the competition tasks.
        TimerFactory timers = qtTimers();
        // An INI file for the theme setting; empty: the user's settings store.
        QString settingsFile;
        // Empty: buildScreen() of ScreenFactory.h.
        ScreenBuilder buildScreen;
    };

    explicit AppRoot(HostServices host, QWidget* parent = nullptr);
    AppRoot(HostServices host, Options options, QWidget* parent = nullptr);
    ~AppRoot() override;

    // False when start-up failed and the fatal screen is shown.
    bool isStarted() const { return m_context.has_value(); }
    // The error text of a failed start-up; empty after a good one.
    const QString& startupError() const { return m_startupError; }
    // REQUIRES: isStarted(); fails with "AppContext не подключён" otherwise.
    AppContext& context();

    const Screen& screen() const { return m_screen; }
    QWidget* screenWidget() const { return m_screenWidget; }
    // The open competition: the file the current screen holds, or the one
    // being closed behind the `closing` screen. None otherwise.
    CompetitionFile* openCompetition() const { return m_file.get(); }
    TopBar* topBar() const { return m_topBar; }
    ToastStack* toastStack() const { return m_toasts; }

    // Shows a notification (see ToastStack); gives its id.
    int toast(const QString& message, ToastKind kind = ToastKind::Info,
              std::optional<ToastAction> action = std::nullopt);

    Theme theme() const { return m_theme; }
    // Applies the theme to the whole application and stores the choice.
    void setTheme(Theme theme);
    void toggleTheme();

    // Attaches a task to the lifetime of an open competition: it runs as soon
    // as a competition becomes open, then every `interval` while that same
    // competition stays open, across its screens. Attached while one is open,
    // it starts at once.
    void addCompetitionTask(CompetitionTask task, std::chrono::milliseconds interval);

    // The requests of the screens (also what the Navigation they receive
    // calls). A request the current screen may not make is ignored.
    void navigate(NavRequest request, const QString& disciplineId = {});
    // From the list: the root takes the file over.
    void adoptCompetition(std::unique_ptr<CompetitionFile> file, bool isNew);
    // "← К списку соревнований": on a competition screen the closing
    // procedure (`closing`, then `list` once the file is closed), on the
    // registry straight to the list.
    void backToList();

    // The window is about to close: writes both files and gives the
    // competition's lock back, ignoring failures. Afterwards nothing runs
    // any more; the root only waits to be destroyed.
    void prepareWindowClose();

signals:
    void screenChanged();

private:
    struct TaskEntry;

    void start();
    void showFatal(const QString& error);
    void showScreen(Screen next);
    QWidget* makeScreenWidget(const Screen& screen);
    Navigation navigationFor(unsigned generation);
    void startCompetitionTimers(CompetitionFile& file);
    void stopCompetitionTimers();
    void runTask(TaskEntry& entry);
    void runBackup();
    void approveDue(CompetitionFile& file);
    void retrySave();
    // "Сохранить копию…": the open competition as held in memory, under a new
    // uid, wherever the user chooses. False when cancelled or failed.
    bool saveCopy();
    void finishClosing();
    void closeTakenOver();
    // At window close: the changes of a taken-over file go to its backups.
    void keepTakenOverChanges();
    Theme storedTheme() const;
    void storeTheme(Theme theme) const;

    Options m_options;
    HostServices m_host;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<RegistryFile> m_registry;
    std::unique_ptr<CompetitionFile> m_file;
    std::optional<AppContext> m_context;
    QString m_startupError;

    Screen m_screen;
    Screen m_screenBeforeClosing;
    unsigned m_generation = 0; // counts screens shown; stale requests carry an old one
    bool m_windowClosing = false;
    // The open competition's version when a copy of it was last saved.
    std::optional<std::uint64_t> m_copiedVersion;
    Theme m_theme = Theme::Light;

    std::unique_ptr<Timer> m_backupTimer;
    std::vector<std::unique_ptr<TaskEntry>> m_tasks;

    TopBar* m_topBar = nullptr;
    QWidget* m_screenArea = nullptr;
    QWidget* m_screenWidget = nullptr;
    ToastStack* m_toasts = nullptr;
};

} // namespace plyx::ui
