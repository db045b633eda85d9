#pragma once

// Every finding of the entry checks over a whole competition, each with the
// category and the crew it is about, in the order the dashboard lists them:
// the order of the competition's dates, every crew's findings, start dates
// outside the competition's days, the competition's own warnings. Pure reads.

#include "core/checks.h"
#include "core/entities.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace plyx {

class Database;

struct Finding {
    Issue issue;
    std::optional<CategoryId> categoryId; // set for crew findings and start dates
    std::optional<CrewId> crewId;         // set for crew findings

    bool operator==(const Finding&) const = default;
};

// checkCrew over every crew of every category (in the given order), each
// message prefixed with "{category}, {crew}: ". The comparison entries of a
// category are the entries of every category with the same boat class and
// age group, each carrying its category label.
std::vector<Finding> crewFindings(const std::vector<Category>& categories,
                                  const std::map<CategoryId, std::vector<CrewEntry>>& entries,
                                  const QString& startDate);

// The date order error, crewFindings over listCategories and their crews
// against the start date, each start date issue as a warning
// "{discipline}, {category}: {message}", then checkCompetition.
std::vector<Finding> competitionFindings(const Database& db);

} // namespace plyx
