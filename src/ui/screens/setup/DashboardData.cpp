#include "ui/screens/setup/DashboardData.h"

#include "core/dates.h"
#include "core/publication.h"
#include "core/startlists.h"
#include "core/vocabulary.h"
#include "data/db/Database.h"

#include <QStringList>

#include <map>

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

namespace {

std::vector<Issue> issuesFor(const Database& db, const CompetitionInfo& info, const std::vector<Category>& categories,
                             const std::map<CategoryId, std::vector<Crew>>& crews)
{
    std::vector<Issue> issues;
    const QString dateError = dateOrderError(info.dateStart, info.dateEnd);
    if (!dateError.isEmpty())
        issues.push_back(Issue{IssueLevel::Error, dateError, std::nullopt, std::nullopt});

    std::map<CategoryId, std::vector<CrewEntry>> entries;
    for (const Category& category : categories) {
        std::vector<CrewEntry>& list = entries[category.id];
        for (const Crew& crew : crews.at(category.id))
            list.push_back(crewEntry(crew));
    }
    for (Issue& issue : checkAllCrews(categories, entries, info.dateStart))
        issues.push_back(std::move(issue));

    std::map<CategoryId, QString> labels;
    for (const Category& category : categories)
        labels[category.id] = categoryLabel(category.key());
    for (const StartDateIssue& found : startDateIssues(db)) {
        const auto label = labels.find(found.categoryId);
        issues.push_back(Issue{IssueLevel::Warning,
                               QStringLiteral("%1, %2: %3")
                                   .arg(disciplineLabel(found.discipline),
                                        label == labels.end() ? QString() : label->second, found.message),
                               std::nullopt, std::nullopt});
    }

    for (Issue& issue : checkCompetition(info.status, categorySummaries(db), panelSummary(db), territoryGaps(db)))
        issues.push_back(std::move(issue));
    return issues;
}

std::map<CategoryId, std::vector<Crew>> crewsByCategory(const Database& db, const std::vector<Category>& categories)
{
    std::map<CategoryId, std::vector<Crew>> crews;
    for (const Category& category : categories)
        crews[category.id] = listCrews(db, category.id);
    return crews;
}

} // namespace

std::vector<Issue> dashboardIssues(const Database& db)
{
    const std::vector<Category> categories = listCategories(db);
    return issuesFor(db, readCompetition(db), categories, crewsByCategory(db, categories));
}

DashboardOverviewData readDashboardOverview(const Database& db)
{
    DashboardOverviewData data;
    const CompetitionInfo info = readCompetition(db);
    const std::vector<Category> categories = listCategories(db);
    for (const Discipline& discipline : disciplines()) {
        DisciplineOverview overview{discipline.id, discipline.label, {}};
        for (const Category& category : categories) {
            if (!category.disciplines.contains(discipline.id))
                continue;
            overview.categories.push_back({category.id, categoryLabel(category.key()),
                                           disciplineProgress(db, discipline.id, category.id)});
        }
        data.disciplines.push_back(std::move(overview));
    }
    const auto crews = crewsByCategory(db, categories);
    for (const auto& [id, list] : crews)
        data.crews += static_cast<int>(list.size());
    data.judges = static_cast<int>(listPanel(db).size());
    data.issues = issuesFor(db, info, categories, crews);
    return data;
}

} // namespace plyx::ui
