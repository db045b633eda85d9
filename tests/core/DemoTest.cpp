/*
 * Generates demo competitions in memory and reads them back through the listing, result and check
 * functions. The four values of DemoOptions are the number of categories, the crews in each, the
 * seed and whether results are added. One crew of each category is out of competition, so the
 * expected counts start from crews - 1. A change in what the generator hands out, such as one more
 * special outcome, has to be followed in the numbers here.
 */
#include "core/demo.h"

#include "core/checks.h"
#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "core/results.h"
#include "core/startlists.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

// The schema must be current before the demo data is written. The caller owns the database, and
// one used as a temporary, as in *demo(options), lives until the end of the full expression.
std::unique_ptr<Database> demo(const DemoOptions& options)
{
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(*db, options);
    return db;
}

// Rows without a place are left out and the rest are sorted, so the order of the rows does not
// matter. Duplicates are kept: a tie gives 1, 2, 2, which differs from oneTo(3).
std::vector<int> places(const std::vector<ResultRow>& rows)
{
    std::vector<int> list;
    for (const ResultRow& row : rows)
        if (row.place)
            list.push_back(*row.place);
    std::sort(list.begin(), list.end());
    return list;
}

// oneTo(3) gives 1, 2, 3, and zero gives an empty list. Comparing it with places() finds gaps,
// ties and missing places at once.
std::vector<int> oneTo(int n)
{
    std::vector<int> list;
    for (int i = 1; i <= n; ++i)
        list.push_back(i);
    return list;
}

TEST(DemoTest, SameOptionsGiveTheSameFileAndAnotherSeedAnotherOne)
{
    const DemoOptions options{2, 7, 42, true};
    const QByteArray first = demo(options)->exportImage();
    // The images are compared whole, so a clock time or a random id that does not come from the
    // seed would fail here.
    EXPECT_EQ(first, demo(options)->exportImage());

    // Only the seed differs, so it alone must change both the image and the competition's uid.
    DemoOptions other = options;
    other.seed = 43;
    const auto db = demo(other);
    EXPECT_NE(first, db->exportImage());
    EXPECT_NE(readCompetition(*demo(options)).uid, readCompetition(*db).uid);
}

TEST(DemoTest, OptionsOutOfRangeAreRefusedWithoutWriting)
{
    // Each row has one count out of range and the other within it, so a refusal can only come from
    // that one limit.
    const std::vector<DemoOptions> cases{
        {0, 8, 1, false},
        {kDemoMaxCategories + 1, 8, 1, false},
        {2, kDemoMinCrews - 1, 1, false},
        {2, kDemoMaxCrews + 1, 1, false},
    };
    for (const DemoOptions& options : cases) {
        Database db;
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        EXPECT_THROW(fillDemoCompetition(db, options), Error) << options.categories << " × " << options.crews;
        // A refused call must leave no competition row behind. The database is new for each case,
        // so a row found here comes from this call.
        EXPECT_FALSE(db.get(u"SELECT 1 FROM competition"_s).has_value());
    }
}

// Every run discipline of every category has a start list holding exactly the
// crews that take part, numbered 1..n, timed, with the crew out of competition
// last. The parallel sprint is seeded only once the sprint has places.
TEST(DemoTest, EveryDisciplineHasAFullStartList)
{
    for (const bool withResults : {false, true}) {
        SCOPED_TRACE(withResults ? "with results" : "without results");
        const auto db = demo({3, 7, 5, withResults});
        const std::vector<Category> categories = listCategories(*db);
        ASSERT_EQ(categories.size(), 3u);
        for (const Category& category : categories) {
            EXPECT_EQ(category.disciplines, disciplineIds());
            EXPECT_EQ(crewCount(*db, category.id), 7);
            for (const QString& discipline : {u"sprint"_s, u"slalom"_s, u"long"_s}) {
                SCOPED_TRACE(discipline.toStdString());
                const std::vector<StartListEntry> list = loadStartList(*db, discipline, category.id);
                const std::vector<Crew> crews = participatingCrews(*db, category.id, discipline);
                // The sizes have to match before the entries are compared with the crews, so a
                // mismatch ends the test here.
                ASSERT_EQ(list.size(), crews.size());
                for (std::size_t i = 0; i < list.size(); ++i) {
                    EXPECT_EQ(list[i].position, int(i) + 1);
                    EXPECT_FALSE(list[i].startTime.isEmpty());
                    // Comparing two booleans checks both directions: slalom must have a second
                    // start time, and the other disciplines must not. A missing value counts as
                    // empty.
                    EXPECT_EQ(discipline == u"slalom"_s, !list[i].startTime2.value_or(QString()).isEmpty());
                }
                const auto outside = std::find_if(crews.begin(), crews.end(),
                                                  [](const Crew& crew) { return crew.outOfCompetition; });
                // Without a crew out of competition the iterator is the end, which must not be
                // dereferenced below.
                ASSERT_NE(outside, crews.end());
                EXPECT_EQ(list.back().crewId, outside->id);
                EXPECT_TRUE(loadStartOrderSettings(*db, discipline, category.id).has_value());
            }
            const std::vector<StartListEntry> seeding = loadStartList(*db, u"parallel"_s, category.id);
            if (withResults) {
                // 7 crews less the one out of competition.
                EXPECT_EQ(seeding.size(), 6u); // everyone in competition
                EXPECT_FALSE(seedingOutdated(*db, category.id));
            } else {
                EXPECT_TRUE(seeding.empty());
            }
        }
    }
}

// The rules' entry checks find nothing wrong with the made-up people: full
// crews of the right sex and age, one crew per athlete, a complete panel and
// every territory filled in.
TEST(DemoTest, EntryChecksFindNothing)
{
    const auto db = demo({kDemoMaxCategories, 3, 9, false});
    const CompetitionInfo info = readCompetition(*db);
    const std::vector<Category> categories = listCategories(*db);
    // Entries of all categories are collected first and checked in one call, so the rule of one
    // crew per athlete can be applied across categories.
    std::map<CategoryId, std::vector<CrewEntry>> entries;
    for (const Category& category : categories)
        for (const Crew& crew : listCrews(*db, category.id))
            entries[category.id].push_back(crewEntry(crew));

    // Each issue becomes a failure with its own message, so one run lists them all.
    for (const Issue& issue : checkAllCrews(categories, entries, info.dateStart))
        ADD_FAILURE() << issue.message.toStdString();
    for (const Issue& issue :
         checkCompetition(info.status, categorySummaries(*db), panelSummary(*db), territoryGaps(*db)))
        ADD_FAILURE() << issue.message.toStdString();
    EXPECT_TRUE(startDateIssues(*db).empty());

    const QStringList& regions = federalSubjects();
    for (const Team& team : listTeams(*db))
        EXPECT_TRUE(regions.contains(team.region)) << team.region.toStdString();
    for (const Athlete& athlete : listAthletes(*db)) {
        EXPECT_TRUE(sportRanks().contains(athlete.sportRank));
        // Surnames of women must end in "а" and those of men must not. The equality fails in
        // either direction.
        EXPECT_EQ(athlete.lastName.endsWith(u"а"_s), athlete.sex == u"F"_s) << athlete.lastName.toStdString();
    }
}

struct ResultsCase {
    int crews;
    int seeded; // crews in the parallel-sprint bracket
};

// Each discipline ranks its crews 1..k without gaps; in the sprint one crew
// did not start (no place), one did not finish (last place), one was placed
// last for a capsize (just before it) and the crew out of competition has a
// result but no place. The bracket is raced to the end and holds at most 32.
TEST(DemoTest, ResultsRankEveryCrewWithTheSpecialOutcomes)
{
    // With 7 crews, 6 compete and all are seeded. With 40, 39 compete and the bracket takes 32 of
    // them.
    for (const ResultsCase& c : {ResultsCase{7, 6}, ResultsCase{40, 32}}) {
        SCOPED_TRACE(c.crews);
        const auto db = demo({1, c.crews, 11, true});
        const CategoryId category = listCategories(*db).front().id;
        const int competing = c.crews - 1;

        const std::vector<ResultRow> sprint = disciplineResults(*db, u"sprint"_s, category);
        // The crew that did not start has no place, so 6 competing crews fill places 1 to 5.
        EXPECT_EQ(places(sprint), oneTo(competing - 1));
        std::map<QString, int> outcomes;
        for (const ResultRow& row : sprint) {
            // The crew out of competition is handled first, because the place rules below do not
            // apply to it. For 7 crews the one that did not finish is 5th and the capsized one
            // 4th, which leaves places 1 to 3 to the others.
            if (row.crew.outOfCompetition) {
                EXPECT_TRUE(row.resultCs.has_value());
                EXPECT_FALSE(row.place.has_value());
            } else if (row.status == u"dns"_s) {
                EXPECT_FALSE(row.place.has_value());
            } else if (row.status == u"dnf"_s) {
                EXPECT_EQ(row.place, competing - 1);
            } else if (row.forcedLast) {
                EXPECT_EQ(row.place, competing - 2);
                EXPECT_EQ(row.forcedLastReason, u"Переворот рафта"_s);
            }
            // Each row is counted under one key: out of competition goes before a forced last
            // place, and that before the status.
            ++outcomes[row.crew.outOfCompetition ? u"out"_s : row.forcedLast ? u"last"_s : row.status];
        }
        // These counts also prove that each special branch above was reached exactly once. The
        // rest are ok: 3 of 7 crews, or 36 of 40. An unexpected status would add a key and fail.
        EXPECT_EQ(outcomes, (std::map<QString, int>{
                                {u"out"_s, 1}, {u"dns"_s, 1}, {u"dnf"_s, 1}, {u"last"_s, 1}, {u"ok"_s, c.crews - 4}}));

        // Slalom and the long race have no crew without a place among those competing, so the
        // places run up to 6 or 39.
        EXPECT_EQ(places(disciplineResults(*db, u"slalom"_s, category)), oneTo(competing));
        EXPECT_EQ(places(disciplineResults(*db, u"long"_s, category)), oneTo(competing));

        const std::optional<ParallelView> view = parallelView(*db, category);
        // The view is dereferenced below, so its absence must end the test here.
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(int(view->seeds.size()), c.seeded);
        for (const HeatView& heat : view->heats)
            EXPECT_EQ(heat.state, HeatState::Done) << heat.heat;
        EXPECT_EQ(places(disciplineResults(*db, u"parallel"_s, category)), oneTo(c.seeded));
        // The crew out of competition takes part but is not seeded, hence one more than the
        // bracket: 7 for the small case and 33 for the large one.
        EXPECT_EQ(int(participatingCrews(*db, category, u"parallel"_s).size()), c.seeded + 1);
        EXPECT_TRUE(staleHeats(*db, category).empty());
    }
}

} // namespace
} // namespace plyx
