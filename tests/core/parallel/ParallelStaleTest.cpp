#include "core/parallel/ParallelFixture.h"

namespace plyx {
namespace {

using namespace test;

class ParallelStaleTest : public ParallelFixture {};

TEST_F(ParallelStaleTest, CorrectedFirstStageMakesTheReachedHeatStale)
{
    const std::vector<CrewId> c = makeCrews(3);
    seedWith(c);
    // h1 seed 2 v seed 3, h2 final A winner of 1 v seed 1.
    setHeatPlannedTime(db, cat, 2, QStringLiteral("10:05:00"));
    race(1, c[1], 9000);
    race(1, c[2], 9100);
    race(2, c[1], 9000);
    race(2, c[0], 9000);
    setHeatDecision(db, cat, 2, c[1], QStringLiteral("Фотофиниш"));
    EXPECT_TRUE(staleHeats(db, cat).empty());

    race(1, c[1], 9200); // seed 3 goes through instead
    EXPECT_EQ(staleHeats(db, cat), (std::vector<StaleHeat>{{2, {c[1]}}}));
    // The old decision names a crew no longer in the heat: it is ignored.
    const std::optional<ParallelView> view = parallelView(db, cat);
    EXPECT_EQ(view->heats[1].crews[0], c[2]);
    EXPECT_EQ(view->heats[1].state, HeatState::Partial);

    EXPECT_EQ(resetStaleHeats(db, cat), (std::vector<int>{2}));
    EXPECT_EQ(runCount(1), 2);
    EXPECT_EQ(runCount(2), 0);
    EXPECT_EQ(loadHeats(db, cat).at(1), (HeatRecord{2, QStringLiteral("10:05:00"), std::nullopt, std::nullopt, QString()}));
    EXPECT_TRUE(staleHeats(db, cat).empty());
    EXPECT_TRUE(resetStaleHeats(db, cat).empty());
}

TEST_F(ParallelStaleTest, ResetRepeatsUntilNoLaterHeatIsStale)
{
    const std::vector<CrewId> c = makeCrews(6);
    seedWith(c);
    // h1 seed 4 v 6, h2 3 v 5, h3 winner 1 v seed 2, h4 winner 2 v seed 1, h5 final B, h6 final A.
    race(1, c[3], 9300);
    race(1, c[5], 9100); // seed 6 through
    race(2, c[2], 9400);
    race(2, c[4], 9200); // seed 5 through
    race(3, c[5], 9500);
    race(3, c[1], 9000); // seed 2 beats seed 6
    race(4, c[4], 9600);
    race(4, c[0], 9000); // seed 1 beats seed 5
    race(5, c[5], 9000);
    race(5, c[4], 9100);
    race(6, c[1], 9000);
    race(6, c[0], 9100);
    EXPECT_TRUE(staleHeats(db, cat).empty());

    // Seed 4 now wins heat 1, and its time in heat 3 is entered too: heat 3 is
    // still decided (seed 2 wins) but holds seed 6's run; final B holds seed 6
    // where seed 4 now belongs.
    race(1, c[5], 9900);
    race(3, c[3], 9800);
    EXPECT_EQ(staleHeats(db, cat), (std::vector<StaleHeat>{{3, {c[5]}}, {5, {c[5]}}}));
    // Clearing heat 3 leaves final A without its crews: it is cleared as well.
    EXPECT_EQ(resetStaleHeats(db, cat), (std::vector<int>{3, 5, 6}));
    for (const auto& [heat, runs] : std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 0}, {4, 2}, {5, 0}, {6, 0}})
        EXPECT_EQ(runCount(heat), runs) << heat;
    EXPECT_TRUE(staleHeats(db, cat).empty());
}

TEST_F(ParallelStaleTest, DecisionForACrewOutsideTheHeatIsReported)
{
    const std::vector<CrewId> c = makeCrews(4);
    seedWith(c);
    race(2, c[2], 9000);
    setHeatDecision(db, cat, 2, c[1], QStringLiteral("Ошибка"));
    // A decision for a crew that also has a stray run is listed once.
    race(1, c[1], 9000);
    race(1, c[2], 9000);
    setHeatDecision(db, cat, 1, c[2], QStringLiteral("Ошибка"));
    EXPECT_EQ(staleHeats(db, cat), (std::vector<StaleHeat>{{1, {c[2]}}, {2, {c[1]}}}));
    EXPECT_EQ(resetStaleHeats(db, cat), (std::vector<int>{1, 2}));
    EXPECT_EQ(runCount(1), 0);
    EXPECT_EQ(runCount(2), 0);
    for (const HeatRecord& heat : loadHeats(db, cat))
        EXPECT_EQ(heat.winnerCrewId, std::nullopt);
}

TEST_F(ParallelStaleTest, RunsOfAnotherCategoryAreLeftAlone)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    const CategoryId other = category(QStringLiteral("R6"), QStringLiteral("open"), QStringLiteral("M"));
    const CrewId stranger = crew(other, team(QStringLiteral("Чужие")), 1);
    race(1, c[0], 9000);
    race(1, c[1], 9000);
    RunWrite run;
    run.crewId = stranger;
    run.discipline = kParallelId;
    run.timeCs = 9000;
    saveRun(db, run);
    setHeatDecision(db, cat, 1, c[1], QStringLiteral("Фотофиниш"));
    EXPECT_TRUE(staleHeats(db, cat).empty());
    EXPECT_TRUE(resetStaleHeats(db, cat).empty());
    EXPECT_EQ(runCount(1), 3);
}

} // namespace
} // namespace plyx
