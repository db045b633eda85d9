#pragma once

// What the crews editor reads for one category: its crews and the entries
// they are checked against, and the texts built from them.

#include "core/checks.h"
#include "core/entities.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace plyx {
class Database;
}

namespace plyx::ui {

// The crews of every category sharing the boat class and age group of
// `key` (both sexes, this one included), read once.
struct ClassAndAgeCrews {
    std::map<CategoryId, std::vector<Crew>> crews;
    // crewEntry of each of those crews labelled with its category's label,
    // in category order; what checkCrew compares a crew against.
    std::shared_ptr<const std::vector<CrewEntry>> comparison;
};

ClassAndAgeCrews readClassAndAgeCrews(const Database& db, const std::vector<Category>& categories,
                                      const CategoryKey& key);

// The category of the same boat class and age group for men.
CategoryKey mensKey(const CategoryKey& key);

// The number of women among all members, the reserve included.
int womenCount(const CrewEntry& entry);

// What a crew card shows; the editor reads it afresh on every change.
struct CrewCardData {
    Category category;
    Crew crew;
    CrewEntry entry; // crewEntry of the crew, without category label
    // crewEntry of every crew of every category sharing the boat class and
    // age group (this one included), each labelled with its category;
    // shared by all cards of a category.
    std::shared_ptr<const std::vector<CrewEntry>> comparison;
    QString startDate; // the competition's
    QString territoryMode;
    QString competitionLevel;
    bool allowOutOfCompetition = true;
};

// "Соревнование уже началось: … заездах.\n\n" once the competition has
// started, empty before: put in front of every question of a crew card.
QString startedPrefix(bool started);

} // namespace plyx::ui
