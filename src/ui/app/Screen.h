#pragma once

// The one screen a window shows at a time, and which screen follows which.
//
// A screen that works on a competition holds its file; the open competition
// of the window is exactly the file held by the current screen. The root owns
// that file; a Screen only points at it.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

enum class ScreenName {
    List,
    Registry,
    Closing,
    Wizard,
    Dashboard,
    Reports,
    ChiefReport,
    JudgeCertificates,
    Discipline,
};

// "list", "registry", "closing", "wizard", "dashboard", "reports",
// "chief-report", "judge-certificates", "discipline".
QString screenNameText(ScreenName name);
// Screens that work on an open competition.
bool holdsFile(ScreenName name);

struct Screen {
    ScreenName name = ScreenName::List;
    CompetitionFile* file = nullptr; // set exactly when holdsFile(name)
    QString disciplineId;            // discipline only: "sprint", …, "combined"

    static Screen list() { return {ScreenName::List, nullptr, {}}; }
    static Screen registry() { return {ScreenName::Registry, nullptr, {}}; }
    static Screen closing() { return {ScreenName::Closing, nullptr, {}}; }
    static Screen withFile(ScreenName name, CompetitionFile& file, QString disciplineId = {})
    {
        return {name, &file, std::move(disciplineId)};
    }

    bool operator==(const Screen&) const = default;
};

// What a screen can ask for. Not every request is valid on every screen;
// nextScreen() says where each one leads.
enum class NavRequest {
    CompetitionCreated,      // list: a new file
    CompetitionOpened,       // list: an existing file
    RegistryRequested,       // list
    BackToList,              // top bar "← К списку соревнований"
    WizardFinished,          // wizard
    DisciplineOpened,        // dashboard, with a discipline id
    ReportsOpened,           // dashboard
    ChiefReportOpened,       // reports
    JudgeCertificatesOpened, // reports
    Back,                    // reports, chief-report, judge-certificates, discipline
};

// The navigation table. `file` is the file handed over by the list (created
// or opened); `disciplineId` goes with DisciplineOpened. None when the
// request has no meaning on `from` (the caller ignores it). BackToList from a
// screen holding a file leads to `closing`; the root then runs the closing
// procedure and shows `list`.
std::optional<Screen> nextScreen(const Screen& from, NavRequest request, CompetitionFile* file = nullptr,
                                 const QString& disciplineId = {});

// The requests handed to a screen; each replaces the current screen. The
// root fills all of them; a request the current screen may not make, or one
// from a screen that is no longer shown, is ignored.
struct Navigation {
    // From the list: takes over the created (isNew) or opened competition.
    std::function<void(std::unique_ptr<CompetitionFile> file, bool isNew)> competitionOpened;
    std::function<void()> registryRequested;
    std::function<void()> wizardFinished;
    std::function<void(const QString& disciplineId)> disciplineOpened;
    std::function<void()> reportsOpened;
    std::function<void()> chiefReportOpened;
    std::function<void()> judgeCertificatesOpened;
    std::function<void()> back;
};

} // namespace plyx::ui
