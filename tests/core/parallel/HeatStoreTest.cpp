/*
 * Tests the database storage of heats per category: planned time, start, and a decided winner with
 * its reason. ensureHeat and the single-field setters create a missing row and otherwise touch
 * only their own data, while saveHeatPlan replaces the set of heats as a whole. Each test writes
 * through these functions and compares what loadHeats returns.
 */
#include "core/parallel/ParallelFixture.h"

namespace plyx {
namespace {

using namespace test;

// GoogleTest makes a new fixture object for each test, so the tests do not depend on their order.
class HeatStoreTest : public ParallelFixture {};

TEST_F(HeatStoreTest, EnsureInsertsOnceAndLoadsInHeatOrder)
{
    EXPECT_TRUE(loadHeats(db, cat).empty());
    ensureHeat(db, cat, 3);
    ensureHeat(db, cat, 1);
    // The repeated call must not add a second row or raise an error. Heats went in as 3, 1 and
    // have to load as 1, 3.
    ensureHeat(db, cat, 3);
    const std::vector<HeatRecord> heats = loadHeats(db, cat);
    ASSERT_EQ(heats.size(), 2u);
    EXPECT_EQ(heats[0], (HeatRecord{1, QString(), std::nullopt, std::nullopt, QString()}));
    EXPECT_EQ(heats[1].heat, 3);
    // Another category's heats are not this one's.
    const CategoryId other = category(QStringLiteral("R6"), QStringLiteral("open"), QStringLiteral("F"));
    ensureHeat(db, other, 2);
    EXPECT_EQ(loadHeats(db, cat).size(), 2u);
    EXPECT_EQ(loadHeats(db, other).size(), 1u);
}

TEST_F(HeatStoreTest, SingleFieldSettersLeaveTheOtherFields)
{
    const std::vector<CrewId> crews = makeCrews(2);
    setHeatPlannedTime(db, cat, 1, QStringLiteral("10:05:00"));
    setHeatStart(db, cat, 1, kTen);
    setHeatDecision(db, cat, 1, crews[1], QStringLiteral("Фотофиниш"));
    EXPECT_EQ(loadHeats(db, cat).front(),
              (HeatRecord{1, QStringLiteral("10:05:00"), kTen, crews[1], QStringLiteral("Фотофиниш")}));

    // An empty value clears only its own field; the winner and reason set above must survive.
    setHeatStart(db, cat, 1, std::nullopt);
    setHeatPlannedTime(db, cat, 1, QString());
    EXPECT_EQ(loadHeats(db, cat).front(), (HeatRecord{1, QString(), std::nullopt, crews[1], QStringLiteral("Фотофиниш")}));

    // Clearing the winner clears the reason; a reason alone is not kept.
    setHeatDecision(db, cat, 1, std::nullopt, QStringLiteral("Фотофиниш"));
    EXPECT_EQ(loadHeats(db, cat).front(), (HeatRecord{1, QString(), std::nullopt, std::nullopt, QString()}));

    // Each setter creates the row it needs.
    setHeatDecision(db, cat, 4, crews[0], QStringLiteral("Решение судьи"));
    setHeatStart(db, cat, 5, 123);
    const std::vector<HeatRecord> heats = loadHeats(db, cat);
    // Heat 1 still counts although its fields are all cleared: the setters empty a row but do not
    // remove it.
    ASSERT_EQ(heats.size(), 3u);
    EXPECT_EQ(heats[1], (HeatRecord{4, QString(), std::nullopt, crews[0], QStringLiteral("Решение судьи")}));
    EXPECT_EQ(heats[2], (HeatRecord{5, QString(), 123, std::nullopt, QString()}));
}

TEST_F(HeatStoreTest, PlanReplacesHeatsButKeepsStartsAndDecisions)
{
    const std::vector<CrewId> crews = makeCrews(2);
    saveHeatPlan(db, cat, {{1, QStringLiteral("10:00:00")}, {2, QStringLiteral("10:05:00")}, {3, QStringLiteral("10:10:00")}});
    setHeatStart(db, cat, 2, kTen);
    setHeatDecision(db, cat, 2, crews[0], QStringLiteral("Решение"));
    setHeatStart(db, cat, 3, kTen);

    // Heat 3 is left out, so it goes even though it has a start. Heat 2 stays with an empty
    // planned time and keeps its start and decision.
    saveHeatPlan(db, cat, {{1, QStringLiteral("11:00:00")}, {2, QString()}});
    const std::vector<HeatRecord> heats = loadHeats(db, cat);
    ASSERT_EQ(heats.size(), 2u);
    EXPECT_EQ(heats[0], (HeatRecord{1, QStringLiteral("11:00:00"), std::nullopt, std::nullopt, QString()}));
    EXPECT_EQ(heats[1], (HeatRecord{2, QString(), kTen, crews[0], QStringLiteral("Решение")}));

    // An empty plan removes the remaining heats, including one with a start and a decision.
    saveHeatPlan(db, cat, {});
    EXPECT_TRUE(loadHeats(db, cat).empty());
}

TEST_F(HeatStoreTest, DeletingTheDecidedWinnerClearsTheDecision)
{
    const std::vector<CrewId> crews = makeCrews(2);
    setHeatDecision(db, cat, 1, crews[0], QStringLiteral("Решение"));
    // The heat row has to outlive the crew: front() below needs it, and only the reference to the
    // winner is emptied.
    deleteCrew(db, crews[0]);
    EXPECT_EQ(loadHeats(db, cat).front().winnerCrewId, std::nullopt);
}

} // namespace
} // namespace plyx
