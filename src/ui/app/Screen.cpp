/*
 * Works out where a navigation request leads: from the current screen and the request comes the
 * next screen, or nothing when the two don't fit. No state is changed, so the caller has to show
 * the result. The file pointer enters at the list, is carried from screen to screen inside the
 * competition, and is dropped on the way to closing.
 */
#include "ui/app/Screen.h"

namespace plyx::ui {

QString screenNameText(ScreenName name)
{
    switch (name) {
    case ScreenName::List:
        return QStringLiteral("list");
    case ScreenName::Registry:
        return QStringLiteral("registry");
    case ScreenName::Closing:
        return QStringLiteral("closing");
    case ScreenName::Wizard:
        return QStringLiteral("wizard");
    case ScreenName::Dashboard:
        return QStringLiteral("dashboard");
    case ScreenName::Reports:
        return QStringLiteral("reports");
    case ScreenName::ChiefReport:
        return QStringLiteral("chief-report");
    case ScreenName::JudgeCertificates:
        return QStringLiteral("judge-certificates");
    case ScreenName::Discipline:
        return QStringLiteral("discipline");
    }
    return {};
}

bool holdsFile(ScreenName name)
{
    switch (name) {
    case ScreenName::List:
    case ScreenName::Registry:
    case ScreenName::Closing:
        return false;
    // A name not listed above counts as holding a file, so a new screen without one must be added
    // there, or BackToList would send it to closing.
    default:
        return true;
    }
}

std::optional<Screen> nextScreen(const Screen& from, NavRequest request, CompetitionFile* file,
                                 const QString& disciplineId)
{
    // A step inside the same competition: the file stays, the discipline id does not unless given.
    // Back from "sprint" gives the dashboard with an empty id.
    const auto same = [&](ScreenName to, QString id = {}) -> std::optional<Screen> {
        return Screen{to, from.file, std::move(id)};
    };
    switch (request) {
    case NavRequest::CompetitionCreated:
    case NavRequest::CompetitionOpened:
        // The file is dereferenced below, so a request without one is refused here.
        if (from.name != ScreenName::List || !file)
            return std::nullopt;
        return Screen::withFile(request == NavRequest::CompetitionCreated ? ScreenName::Wizard : ScreenName::Dashboard,
                                *file);
    case NavRequest::RegistryRequested:
        if (from.name != ScreenName::List)
            return std::nullopt;
        return Screen::registry();
    case NavRequest::BackToList:
        if (from.name == ScreenName::Registry)
            return Screen::list();
        if (holdsFile(from.name))
            return Screen::closing();
        // Left are the list and closing; a repeated request during closing thus changes nothing.
        return std::nullopt;
    case NavRequest::WizardFinished:
        if (from.name != ScreenName::Wizard)
            return std::nullopt;
        return same(ScreenName::Dashboard);
    case NavRequest::DisciplineOpened:
        if (from.name != ScreenName::Dashboard || disciplineId.isEmpty())
            return std::nullopt;
        return same(ScreenName::Discipline, disciplineId);
    case NavRequest::ReportsOpened:
        if (from.name != ScreenName::Dashboard)
            return std::nullopt;
        return same(ScreenName::Reports);
    case NavRequest::ChiefReportOpened:
        if (from.name != ScreenName::Reports)
            return std::nullopt;
        return same(ScreenName::ChiefReport);
    case NavRequest::JudgeCertificatesOpened:
        if (from.name != ScreenName::Reports)
            return std::nullopt;
        return same(ScreenName::JudgeCertificates);
    case NavRequest::Back:
        // Back climbs a fixed level and keeps no history: chief report to reports, then reports to
        // dashboard, where it ends.
        switch (from.name) {
        case ScreenName::Reports:
        case ScreenName::Discipline:
            return same(ScreenName::Dashboard);
        case ScreenName::ChiefReport:
        case ScreenName::JudgeCertificates:
            return same(ScreenName::Reports);
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace plyx::ui
