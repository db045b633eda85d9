#pragma once

// The entry conditions of the rules turned into findings: crew sizes, the
// reserve, one crew per athlete in a boat class and age group, sex of the
// crew, age limits, category sizes, mandatory disciplines and the judges'
// panel. Pure functions over values read from the competition; they never
// write. Messages carry compact rule references such as "(II.2.1)".

#include "core/entities.h"
#include "core/vocabulary.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace plyx {

enum class IssueLevel {
    Error,   // blocks the change that would cause it
    Warning, // shown, never blocks
};

// Set on the finding that a man stands in a women's crew: the crews editor
// offers to move such a crew to the men's category.
inline const QString kMixedCrewCode = QStringLiteral("mixed-crew");

struct Issue {
    IssueLevel level = IssueLevel::Error;
    QString message;
    std::optional<QString> personId; // the athlete the finding is about
    std::optional<QString> code;     // only kMixedCrewCode

    bool operator==(const Issue&) const = default;
};

// All errors: exclusive positions held together with others, then single
// positions held by several judges. Names are shown as given.
std::vector<Issue> checkPanel(const std::vector<PanelMember>& panel);

// All warnings: no category, small categories, missing disciplines at federal
// levels, the panel, missing chief judge and chief secretary, territory gaps.
std::vector<Issue> checkCompetition(const QString& level, const std::vector<CategorySummary>& categories,
                                    const std::vector<PanelMember>& panel,
                                    const std::optional<TerritoryGaps>& gaps);

// The findings of one crew. The comparison entries are every crew of every
// category with the same boat class and age group, this crew included.
std::vector<Issue> checkCrew(const CategoryKey& category, const CrewEntry& crew,
                             const std::vector<CrewEntry>& comparison, const QString& startDate);

// The errors that appending the member would newly cause; faults the crew
// already has do not count.
std::vector<Issue> newErrorsOnAdd(const CategoryKey& category, const CrewEntry& crew,
                                  const CrewEntryMember& newMember, const std::vector<CrewEntry>& comparison,
                                  const QString& startDate);

// The errors of the line-up of one discipline (athlete ids) for a crew with
// the given members.
std::vector<Issue> checkLineup(const CategoryKey& category, const std::vector<CrewEntryMember>& members,
                               const QStringList& lineup);

// checkCrew over every crew of every category (in the given order), each
// message prefixed with "{category}, {crew}: ".
std::vector<Issue> checkAllCrews(const std::vector<Category>& categories,
                                 const std::map<CategoryId, std::vector<CrewEntry>>& entries,
                                 const QString& startDate);

// Nothing without a start date or when the age fits the group; otherwise the
// reason, without the athlete's name.
std::optional<QString> checkAge(const QString& birthDate, const QString& startDate, const QString& ageGroup);
// "от 15 лет", "12–15 лет"; empty for an unknown group.
QString ageRangeText(const QString& ageGroup);

// A man and a woman among the members, the reserve included.
bool isMixedCrew(const CrewEntry& crew);
bool sameClassAndAge(const CategoryKey& a, const CategoryKey& b);

} // namespace plyx
