#include "core/parallel/ParallelFixture.h"

#include "host/Error.h"

namespace plyx {
namespace {

using namespace test;

class ParallelSeedingTest : public ParallelFixture {
protected:
    std::vector<CrewId> storedSeeding()
    {
        std::vector<CrewId> seeds;
        for (const StartListEntry& e : loadStartList(db, kParallelId, cat)) {
            EXPECT_EQ(e.position, static_cast<int>(seeds.size()) + 1);
            EXPECT_EQ(e.startTime, QString());
            seeds.push_back(e.crewId);
        }
        return seeds;
    }

    QString buildFailure(const QString& firstStart = QStringLiteral("10:00"), int interval = 5)
    {
        try {
            buildBracketFromSprint(db, cat, firstStart, interval, QString());
        } catch (const Error& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(ParallelSeedingTest, DefaultsOfTheHeatsStartOrder)
{
    const StartOrderSettings d = parallelStartDefaults();
    EXPECT_EQ(d.mode, QStringLiteral("rating"));
    EXPECT_EQ(d.direction, QStringLiteral("direct"));
    EXPECT_EQ(d.sourceDiscipline, QStringLiteral("sprint"));
    EXPECT_EQ(d.firstStart, QStringLiteral("10:00"));
    EXPECT_EQ(d.intervalMinutes, 5);
    EXPECT_EQ(d.startDate, QString());
    EXPECT_FALSE(d.massStart);
    EXPECT_EQ(d.secondStart, QString());
}

TEST_F(ParallelSeedingTest, EmptyUntilSomeSprintCrewHasAPlace)
{
    const std::vector<CrewId> c = makeCrews(3);
    EXPECT_TRUE(bracketSeeds(db, cat).empty());
    sprint(c[0], std::nullopt, QStringLiteral("dns"));
    sprint(c[1], std::nullopt);
    EXPECT_TRUE(bracketSeeds(db, cat).empty());
    sprint(c[2], 9000);
    EXPECT_EQ(bracketSeeds(db, cat), (std::vector<CrewId>{c[2], c[0], c[1]}));
}

TEST_F(ParallelSeedingTest, OrdersBySprintPlaceThenStartOrderThenStartNumber)
{
    const std::vector<CrewId> c = makeCrews(9);
    // Sprint start list: c[8] first, then the others in number order; c[6]
    // and c[7] do not race the sprint.
    std::vector<StartListEntry> sprintList{{c[8], 1, QString(), QString()}};
    for (int i = 0; i < 6; ++i)
        sprintList.push_back({c[static_cast<std::size_t>(i)], i + 2, QString(), QString()});
    setParticipation(db, c[6], kSprintId, false);
    setParticipation(db, c[7], kSprintId, false);
    saveStartList(db, kSprintId, cat, sprintList);
    CrewChanges noNumber;
    noNumber.startNumber.emplace(); // take the number away
    updateCrew(db, c[7], noNumber);

    sprint(c[0], 9300);
    sprint(c[1], 9100);
    sprint(c[2], std::nullopt, QStringLiteral("dnf")); // placed after the finishers
    sprint(c[3], std::nullopt, QStringLiteral("dns")); // row without place
    sprint(c[8], std::nullopt, QStringLiteral("dsq_run")); // row without place, earlier in the start order
    sprint(c[4], 9200);
    sprint(c[5], 9000);
    setOutOfCompetition(db, c[5], true); // not a candidate

    // Places c[1], c[4], c[0], c[2]; no place c[8] (order 1), c[3] (order 5);
    // no sprint row: c[7] (no number, counts 0), c[6] (number 7).
    EXPECT_EQ(bracketSeeds(db, cat), (std::vector<CrewId>{c[1], c[4], c[0], c[2], c[8], c[3], c[7], c[6]}));
}

TEST_F(ParallelSeedingTest, LeavesOutNonParticipantsAndEventDisqualified)
{
    const std::vector<CrewId> c = makeCrews(5);
    for (std::size_t i = 0; i < c.size(); ++i)
        sprint(c[i], 9000 + 100 * static_cast<Cs>(i));
    setParticipation(db, c[1], kParallelId, false);
    sprint(c[2], 9200, QStringLiteral("dsq_event"));
    setOutOfCompetition(db, c[3], true);
    EXPECT_EQ(bracketSeeds(db, cat), (std::vector<CrewId>{c[0], c[4]}));
}

TEST_F(ParallelSeedingTest, BuildStoresSettingsSeedingAndHeatPlan)
{
    const std::vector<CrewId> c = makeCrews(6);
    for (std::size_t i = 0; i < c.size(); ++i)
        sprint(c[i], 9600 - 100 * static_cast<Cs>(i)); // the last crew is the fastest
    const std::vector<CrewId> expected{c[5], c[4], c[3], c[2], c[1], c[0]};
    EXPECT_EQ(buildBracketFromSprint(db, cat, QStringLiteral("11:30"), 4, QStringLiteral("2024-05-02")), expected);

    EXPECT_EQ(storedSeeding(), expected);
    StartOrderSettings settings = parallelStartDefaults();
    settings.firstStart = QStringLiteral("11:30");
    settings.intervalMinutes = 4;
    settings.startDate = QStringLiteral("2024-05-02");
    EXPECT_EQ(loadStartOrderSettings(db, kParallelId, cat), settings);

    QStringList planned;
    for (const HeatRecord& heat : loadHeats(db, cat)) {
        EXPECT_EQ(heat.heat, planned.size() + 1);
        planned << heat.plannedTime;
    }
    EXPECT_EQ(planned, (QStringList{QStringLiteral("11:30:00"), QStringLiteral("11:34:00"), QStringLiteral("11:38:00"),
                                    QStringLiteral("11:42:00"), QStringLiteral("11:46:00"), QStringLiteral("11:50:00")}));
    EXPECT_FALSE(seedingOutdated(db, cat));

    // An unreadable first start leaves the heats without planned times.
    buildBracketFromSprint(db, cat, QStringLiteral("утром"), 4, QString());
    for (const HeatRecord& heat : loadHeats(db, cat))
        EXPECT_EQ(heat.plannedTime, QString());
}

TEST_F(ParallelSeedingTest, BuildRefusesOneCrewAndThirtyThreeStoringNothing)
{
    const std::vector<CrewId> c = makeCrews(33);
    for (std::size_t i = 0; i < c.size(); ++i)
        sprint(c[i], 9000 + static_cast<Cs>(i));
    EXPECT_EQ(buildFailure(),
              QStringLiteral("Сетка параллельного спринта в правилах — не больше чем на 32 экипажа: разделите зачёт"));
    EXPECT_TRUE(loadStartList(db, kParallelId, cat).empty());
    EXPECT_EQ(loadStartOrderSettings(db, kParallelId, cat), std::nullopt);
    EXPECT_TRUE(loadHeats(db, cat).empty());

    for (std::size_t i = 1; i < c.size(); ++i)
        setParticipation(db, c[i], kParallelId, false);
    EXPECT_EQ(buildFailure(), QStringLiteral("Для параллельного спринта нужно минимум два экипажа"));
    EXPECT_TRUE(loadStartList(db, kParallelId, cat).empty());
    EXPECT_TRUE(loadHeats(db, cat).empty());

    setParticipation(db, c[1], kParallelId, true);
    EXPECT_EQ(buildFailure(), QString());
    EXPECT_EQ(storedSeeding(), (std::vector<CrewId>{c[0], c[1]}));
}

TEST_F(ParallelSeedingTest, RebuildKeepsHeatsThatKeepTheirNumbers)
{
    const std::vector<CrewId> c = makeCrews(5);
    for (std::size_t i = 0; i < c.size(); ++i)
        sprint(c[i], 9000 + 100 * static_cast<Cs>(i));
    buildBracketFromSprint(db, cat, QStringLiteral("10:00"), 5, QString());
    // Five crews: h1 stage1 seeds 4 v 5, h2 winner 1 v seed 2, h3 seed 3 v 1, h4 final B, h5 final A.
    race(1, c[3], 9000);
    race(1, c[4], 9100);
    race(3, c[2], 9000);
    race(3, c[0], 9000);
    setHeatDecision(db, cat, 3, c[0], QStringLiteral("Фотофиниш"));

    // Seed 5 leaves: four crews, four heats, different pairings.
    setParticipation(db, c[4], kParallelId, false);
    EXPECT_FALSE(seedingOutdated(db, cat)); // the seeding shrank with it
    buildBracketFromSprint(db, cat, QStringLiteral("12:00"), 5, QString());
    const std::vector<HeatRecord> heats = loadHeats(db, cat);
    ASSERT_EQ(heats.size(), 4u);
    EXPECT_EQ(heats[2], (HeatRecord{3, QStringLiteral("12:10:00"), kTen, c[0], QStringLiteral("Фотофиниш")}));
    EXPECT_EQ(runCount(1), 2);
    EXPECT_EQ(runCount(3), 2);
    // Heat 1 is now seed 4 v 2 and heat 3 final B: the old runs do not fit.
    EXPECT_EQ(staleHeats(db, cat), (std::vector<StaleHeat>{{1, {c[4]}}, {3, {c[2], c[0]}}}));
}

TEST_F(ParallelSeedingTest, OutdatedWhenTheSprintOrderChanges)
{
    const std::vector<CrewId> c = makeCrews(4);
    EXPECT_FALSE(seedingOutdated(db, cat)); // nothing stored
    for (std::size_t i = 0; i < c.size(); ++i)
        sprint(c[i], 9000 + 100 * static_cast<Cs>(i));
    buildBracketFromSprint(db, cat, QStringLiteral("10:00"), 5, QString());
    EXPECT_FALSE(seedingOutdated(db, cat));

    sprint(c[3], 8000); // a corrected sprint time changes the order
    EXPECT_TRUE(seedingOutdated(db, cat));
    buildBracketFromSprint(db, cat, QStringLiteral("10:00"), 5, QString());
    EXPECT_FALSE(seedingOutdated(db, cat));

    const CrewId late = crew(cat, team(QStringLiteral("Опоздавшие")), 5);
    EXPECT_TRUE(seedingOutdated(db, cat)); // a new crew would be seeded
    sprint(late, std::nullopt, QStringLiteral("dsq_event"));
    EXPECT_FALSE(seedingOutdated(db, cat)); // … unless it cannot be
}

} // namespace
} // namespace plyx
