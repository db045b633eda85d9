// The parallel sprint as the rest of the competition reads it: its share of
// the combined standing, its published snapshot and its progress.

#include "core/combined.h"
#include "core/parallel/ParallelFixture.h"
#include "core/parallel/heat_store.h"
#include "core/publication.h"

namespace plyx {
namespace {

using namespace test;
using namespace Qt::StringLiterals;

// The fixture already supplies the sprint and parallel ids. No runs are stored for these, so they
// stand for disciplines not yet held and for the combined view.
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;
const QString kCombined = u"combined"_s;

using ParallelStandingTest = ParallelFixture;

// Totals add sprint and bracket points, so the bracket can overturn the sprint order: c[1] wins
// the sprint but ends with 100 + 190 = 290, behind c[0] with 95 + 200 = 295.
TEST_F(ParallelStandingTest, CombinedStandingCountsTheBracketPlaces)
{
    const std::vector<CrewId> c = makeCrews(4);
    // The seeding must be stored before raceAll, which reads the bracket view to find heats that
    // are ready.
    seedWith(c);
    // Sprint: c1 9000 (100), c0 9200 (95), c2 9500 (90), c3 9800 (85).
    sprint(c[0], 9200);
    sprint(c[1], 9000);
    sprint(c[2], 9500);
    sprint(c[3], 9800);
    // Heat 1 seed 4 against seed 2, heat 2 seed 3 against seed 1; final B
    // seed 4 against seed 3, final A seed 2 against seed 1.
    raceAll({{c[0], 6000}, {c[1], 7000}, {c[2], 6500}, {c[3], 8000}});

    // Only disciplines with runs count as held. In the bracket, c[1] beats c[3] and c[0] beats
    // c[2]; c[2] then takes final B with 6500 against 8000, and c[0] final A with 6000 against
    // 7000.
    EXPECT_EQ(heldDisciplines(db, cat), (QStringList{kSprintId, kParallelId}));
    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    ASSERT_EQ(rows.size(), 4u);
    struct Want {
        CrewId crew;
        int parallelPlace, parallelPoints, total;
    };
    // For the same place the bracket gives twice the sprint points: third place is worth 180 here
    // and 90 there, hence 270 for c[2].
    const Want want[] = {
        {c[0], 1, 200, 295}, // wins final A
        {c[1], 2, 190, 290},
        {c[2], 3, 180, 270}, // wins final B
        {c[3], 4, 170, 255},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].crewId, want[i].crew);
        EXPECT_EQ(rows[i].results.at(kParallelId), (CombinedCell{want[i].parallelPlace, want[i].parallelPoints, false}));
        EXPECT_EQ(rows[i].total, want[i].total);
        EXPECT_EQ(rows[i].place, static_cast<int>(i) + 1);
    }

    // Unlike the held list, the protocol has a cell for each discipline of the category, and those
    // without runs stay empty rather than scoring zero.
    const std::vector<CombinedProtocolRow> protocol = combinedProtocolRows(db, rows, combinedDisciplines(db, cat));
    const CombinedProtocolRow& winner = rowOfCrew(protocol, c[0]);
    EXPECT_EQ(winner.total, 295);
    EXPECT_EQ(winner.cells, (std::vector<CombinedProtocolCell>{{kSprintId, 2, 95},
                                                                {kParallelId, 1, 200},
                                                                {kSlalom, std::nullopt, std::nullopt},
                                                                {kLong, std::nullopt, std::nullopt}}));
}

TEST_F(ParallelStandingTest, PublishedSnapshotListsTheCrewsInSeedOrder)
{
    const std::vector<CrewId> c = makeCrews(2);
    // Start number 2 becomes seed 1, so rows listed in crew order would fail the checks below.
    seedWith({c[1], c[0]}); // seeds against crew order
    race(1, c[1], 6000);
    race(1, c[0], 7000);
    // Publishing comes after the races because the snapshot is expected to hold their times and
    // places.
    publishProtocol(db, {kParallelId, cat, ProtocolStatus::Preliminary, u"2024-05-01T10:00:00.000Z"_s, 20, false,
                         u"Опубликован предварительный протокол"_s});

    const std::vector<ProtocolSnapshot> snapshots = listSnapshots(db, kParallelId, cat);
    ASSERT_EQ(snapshots.size(), 1u);
    const std::vector<SnapshotRow>& rows = snapshots[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].crewId(), c[1]);
    EXPECT_EQ(rows[1].crewId(), c[0]);
    EXPECT_EQ(rows[0].label(), u"№2 Команда 2"_s);
    struct Want {
        const char16_t* key;
        Value first, second;
    };
    // The runs store a clock finish, 10:00 plus 6000, so timeCs has to come out as finish minus
    // heat start. The start time is empty because the seeding stores none.
    const Want want[] = {
        {u"timeCs", 6000, 7000},  {u"penaltyCs", 0, 0},      {u"resultCs", 6000, 7000},
        {u"status", u"ok", u"ok"}, {u"place", 1, 2},          {u"points", 200, 190},
        {u"startTime", u"", u""},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(QString::fromUtf16(w.key).toStdString());
        ASSERT_NE(rows[0].find(w.key), nullptr);
        EXPECT_EQ(rows[0].find(w.key)->value, w.first);
        EXPECT_EQ(rows[1].find(w.key)->value, w.second);
    }
}

TEST_F(ParallelStandingTest, ProgressOfACategoryWhoseOnlyEntryIsADecidedHeat)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    // A stored seeding alone does not count as a start.
    EXPECT_EQ(disciplineProgress(db, kParallelId, cat), u"Не начата"_s);
    // Both crews entered without a result; the secretary names the winner.
    race(1, c[0], std::nullopt, u"dnf"_s);
    race(1, c[1], std::nullopt, u"dnf"_s);
    setHeatDecision(db, cat, 1, c[1], u"Решение судейской коллегии"_s);
    // Confirms that the decision took effect; otherwise the progress checks would not be about a
    // decided heat.
    ASSERT_EQ(parallelView(db, cat)->heats.front().winner, c[1]);

    // Runs without any time are enough to start the discipline, and through it the combined event,
    // while the sprint stays untouched.
    EXPECT_EQ(disciplineProgress(db, kParallelId, cat), u"Начата"_s);
    EXPECT_EQ(disciplineProgress(db, kCombined, cat), u"Начата"_s);
    EXPECT_EQ(disciplineProgress(db, kSprintId, cat), u"Не начата"_s);
}

} // namespace
} // namespace plyx
