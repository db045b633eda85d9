// Gate numbers and gate counts the program cannot produce never size a gate
// row, whatever a database holds, and are never written.

#include "CompetitionFixture.h"

#include "core/penalties.h"
#include "core/results.h"
#include "core/runs.h"
#include "host/Error.h"

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

TEST(StoredGateBounds, AGateRowIsNeverLongerThanTheLongestCourse)
{
    // The row reaches to the gate count, cut to 15, or to the highest gate with a penalty if that
    // is larger; gate n sits at index n - 1. Gates outside 1 to 15 are dropped first, so {8640000,
    // 50} and {2, 5} with a count of 0 give {0, 5}.
    const struct {
        const char* label;
        std::vector<GatePenalty> gates;
        int gateCount;
        std::vector<int> row;
    } cases[] = {
        {"a penalty on gate 8 640 000 is left out", {{8640000, 50}}, 3, {0, 0, 0}},
        {"the others stay", {{8640000, 50}, {2, 5}}, 0, {0, 5}},
        {"gate 0 and below are left out", {{0, 5}, {-3, 50}}, 2, {0, 0}},
        {"a gate count of two billion", {}, 2000000000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a negative gate count", {{1, 5}}, -7, {5}},
        {"the last gate of the longest course", {{15, 50}}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}},
        {"one gate past it", {{16, 5}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(gateRow(c.gates, c.gateCount), c.row);
    }
}

class StoredBoundsTest : public test::CompetitionFixture {};

TEST_F(StoredBoundsTest, AStoredGateCountOutsideTheChoicesReadsAsNone)
{
    // Where gateRow cuts a large count to 15, reading the competition turns 16 into 0.
    const struct {
        Value stored;
        int read;
    } cases[] = {{Value(15), 15}, {Value(16), 0}, {Value(8640000), 0}, {Value(-1), 0}, {Value(0), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toText().toStdString());
        db.run(u"UPDATE competition SET slalom_gates = ? WHERE id = 1"_s, {c.stored});
        EXPECT_EQ(readCompetition(db).slalomGates, c.read);
    }
}

TEST_F(StoredBoundsTest, NoPenaltyIsWrittenPastTheLastPossibleGate)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const CrewId crewId = crew(cat, team(u"Бирюса"_s), 1);
    // One cell more than the longest course has gates, so index 15 is the first impossible one.
    std::vector<int> cells(16, 0);
    cells[14] = 5; // gate 15
    cells[15] = 50; // gate 16
    // One bad cell refuses the whole call: gate 15 is possible, yet its penalty is not stored
    // either.
    EXPECT_THROW(saveGatePenalties(db, crewId, u"slalom"_s, 1, cells), Error);
    EXPECT_EQ(count(u"SELECT count(*) FROM gate_penalty"_s), 0);

    cells[15] = 0; // a clean 16th cell says nothing
    saveGatePenalties(db, crewId, u"slalom"_s, 1, cells);
    // Index 14 comes back as gate 15, and the cells with 0 leave no entries.
    EXPECT_EQ(loadRuns(db, u"slalom"_s, cat, 1).at(0).gates, (std::vector<GatePenalty>{{15, 5}}));
}

} // namespace
} // namespace plyx
