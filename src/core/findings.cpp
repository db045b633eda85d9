/*
 * Gathers the separate results of the entry checks into one flat list, tagging each with the ids
 * of the category and crew it concerns. competitionFindings does all the database reading: it
 * loads categories and crews into a map keyed by category id and passes that to crewFindings,
 * which works on memory alone. The result is never sorted, so the order of the push_back steps is
 * the order the caller sees.
 */
#include "core/findings.h"

#include "core/dates.h"
#include "core/startlists.h"
#include "core/vocabulary.h"

namespace plyx {

std::vector<Finding> crewFindings(const std::vector<Category>& categories,
                                  const std::map<CategoryId, std::vector<CrewEntry>>& entries,
                                  const QString& startDate)
{
    // An id without entries yields a reference to a static empty vector; a local one would be gone
    // by the time the caller loops over it.
    const auto entriesOf = [&](CategoryId id) -> const std::vector<CrewEntry>& {
        static const std::vector<CrewEntry> none;
        const auto it = entries.find(id);
        return it == entries.end() ? none : it->second;
    };

    std::vector<Finding> findings;
    for (const Category& category : categories) {
        const CategoryKey key = category.key();
        std::vector<CrewEntry> comparison;
        for (const Category& other : categories) {
            if (!sameClassAndAge(key, other.key()))
                continue;
            const QString otherLabel = categoryLabel(other.key());
            // Each entry is copied because the label is set on it while the caller's map is const.
            // The category matches itself too, so a crew under check is among its own comparison
            // entries.
            for (CrewEntry entry : entriesOf(other.id)) {
                entry.category = otherLabel;
                comparison.push_back(std::move(entry));
            }
        }
        const QString label = categoryLabel(key);
        for (const CrewEntry& entry : entriesOf(category.id)) {
            for (Issue issue : checkCrew(key, entry, comparison, startDate)) {
                // The three-argument arg() fills all places in one pass, so a "%1" inside a crew
                // label or message stays literal text.
                issue.message = QStringLiteral("%1, %2: %3").arg(label, entry.label, issue.message);
                findings.push_back({std::move(issue), category.id, entry.id});
            }
        }
    }
    return findings;
}

std::vector<Finding> competitionFindings(const Database& db)
{
    const CompetitionInfo info = readCompetition(db);
    const std::vector<Category> categories = listCategories(db);

    std::vector<Finding> findings;
    const QString dateError = dateOrderError(info.dateStart, info.dateEnd);
    if (!dateError.isEmpty())
        findings.push_back({Issue{IssueLevel::Error, dateError, std::nullopt, std::nullopt}, std::nullopt, std::nullopt});

    std::map<CategoryId, std::vector<CrewEntry>> entries;
    std::map<CategoryId, QString> labels;
    for (const Category& category : categories) {
        // Start date issues carry only a category id, so the labels are kept for them here.
        labels[category.id] = categoryLabel(category.key());
        // The subscript creates the list even for a category without crews.
        std::vector<CrewEntry>& list = entries[category.id];
        for (const Crew& crew : listCrews(db, category.id))
            list.push_back(crewEntry(crew));
    }
    for (Finding& finding : crewFindings(categories, entries, info.dateStart))
        findings.push_back(std::move(finding));

    for (const StartDateIssue& found : startDateIssues(db)) {
        const auto label = labels.find(found.categoryId);
        const QString message = QStringLiteral("%1, %2: %3")
                                    .arg(disciplineLabel(found.discipline),
                                         label == labels.end() ? QString() : label->second, found.message);
        findings.push_back(
            {Issue{IssueLevel::Warning, message, std::nullopt, std::nullopt}, found.categoryId, std::nullopt});
    }

    for (Issue& issue : checkCompetition(info.status, categorySummaries(db), panelSummary(db), territoryGaps(db)))
        findings.push_back({std::move(issue), std::nullopt, std::nullopt});
    return findings;
}

} // namespace plyx
