/*
 * Builds what the dashboard shows as plain strings, counts and lists, without touching a widget.
 * readDashboardOverview gathers the whole snapshot, running its reads one after another on the
 * given database, and takes its findings from dashboardIssues. The text helpers depend on their
 * arguments alone. Progress travels as its Russian text, which progressTone and progressPillText
 * recognise by exact comparison, so their literals have to match the wording disciplineProgress
 * returns.
 */
#include "ui/screens/setup/DashboardData.h"

#include "core/dates.h"
#include "core/findings.h"
#include "core/publication.h"
#include "core/vocabulary.h"
#include "db/Database.h"

#include <QStringList>

namespace plyx::ui {

QString dashboardDates(const QString& start, const QString& end)
{
    if (start.isEmpty())
        return {};
    if (end.isEmpty() || end == start)
        return formatDate(start);
    return formatDate(start) + QStringLiteral(" – ") + formatDate(end);
}

QString dashboardPlace(const CompetitionInfo& info)
{
    QStringList parts;
    for (const QString& part : {info.river, info.rapid, info.locality, info.region})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(", "));
}

QString dashboardSubtitle(const CompetitionInfo& info)
{
    QStringList parts;
    // An empty half is dropped together with its separator: without dates, a river alone gives
    // just the river's name.
    for (const QString& part : {dashboardDates(info.dateStart, info.dateEnd), dashboardPlace(info)})
        if (!part.isEmpty())
            parts << part;
    return parts.isEmpty() ? QStringLiteral("Даты и место не указаны") : parts.join(QStringLiteral(" · "));
}

ProgressTone progressTone(const QString& progress)
{
    if (progress == QStringLiteral("Начата"))
        return ProgressTone::Started;
    if (progress == QStringLiteral("Предварительный протокол"))
        return ProgressTone::Preliminary;
    if (progress == QStringLiteral("Закрыта"))
        return ProgressTone::Closed;
    // Unknown or empty text lands here too, so a wording changed elsewhere loses its tone without
    // an error.
    return ProgressTone::NotStarted;
}

QString progressToneName(ProgressTone tone)
{
    switch (tone) {
    case ProgressTone::Started:
        return QStringLiteral("started");
    case ProgressTone::Preliminary:
        return QStringLiteral("preliminary");
    case ProgressTone::Closed:
        return QStringLiteral("closed");
    case ProgressTone::NotStarted:
        break;
    }
    return QStringLiteral("notStarted");
}

QString progressPillText(const QString& progress)
{
    return progress == QStringLiteral("Предварительный протокол") ? QStringLiteral("Предварит.") : progress;
}

std::vector<Issue> dashboardIssues(const Database& db)
{
    std::vector<Issue> issues;
    for (Finding& finding : competitionFindings(db))
        issues.push_back(std::move(finding.issue));
    return issues;
}

DashboardOverviewData readDashboardOverview(const Database& db)
{
    DashboardOverviewData data;
    const std::vector<Category> categories = listCategories(db);
    for (const Discipline& discipline : disciplines()) {
        // A discipline that no category holds still gets its entry, with an empty list. Positions
        // therefore follow disciplines(), and DashboardOverview::refresh relies on that to match
        // entries to cards.
        DisciplineOverview overview{discipline.id, discipline.label, {}};
        for (const Category& category : categories) {
            if (!category.disciplines.contains(discipline.id))
                continue;
            overview.categories.push_back({category.id, categoryLabel(category.key()),
                                           disciplineProgress(db, discipline.id, category.id)});
        }
        data.disciplines.push_back(std::move(overview));
    }
    // Counts crews over all categories, including one that holds no discipline.
    for (const Category& category : categories)
        data.crews += crewCount(db, category.id);
    data.judges = static_cast<int>(listPanel(db).size());
    data.issues = dashboardIssues(db);
    return data;
}

} // namespace plyx::ui
