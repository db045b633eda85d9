#pragma once

// A made-up but plausible competition for demonstrations, manuals and
// measurements: categories with crews, teams, athletes, a judges' panel,
// start orders and start lists and, on request, the results of every
// discipline raced to the end. Everything is written through the ordinary
// operations of the program, so the file is what the program itself would
// have written. The same options always give the same file: the only source
// of chance is a generator seeded from the options, and every instant is
// derived from the competition's dates.

#include <QString>

#include <cstdint>

namespace plyx {

class Database;

inline constexpr int kDemoMaxCategories = 20; // every boat class × standard age group × sex
inline constexpr int kDemoMinCrews = 2;
inline constexpr int kDemoMaxCrews = 100;

struct DemoOptions {
    int categories = 4;
    int crews = 8; // per category
    std::uint32_t seed = 1;
    bool withResults = false;
};

// The special outcomes each category receives when it has at least
// kDemoSpecialsMinCrews crews: in the sprint one crew does not start, one does
// not finish and one finishes with a forced last place (capsize); the crew
// with the highest start number races out of competition.
inline constexpr int kDemoSpecialsMinCrews = 6;

// Fills a competition file that is at the current format version and holds
// no competition yet. Throws Error with a Russian message for options out of
// range (nothing is written then); a failure of a write leaves the database
// as it was, the whole filling being one transaction.
//
// Without results the parallel sprint has no seeding: it is seeded from the
// sprint places only. With results, crews placed below 32nd in the sprint do
// not take part in the parallel sprint, since a bracket holds at most 32.
void fillDemoCompetition(Database& db, const DemoOptions& options);

} // namespace plyx
