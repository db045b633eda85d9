/*
 * Drives parallelView and parallelResults over the database of the fixture and checks the knockout
 * bracket they derive from it. The tests store seeds, heat starts, runs, penalties and decisions,
 * then read a new view, because an existing view is a snapshot that later writes do not reach. A
 * run belongs to a heat through its attempt number, which equals the heat number. Results flow
 * from lane to heat winner, on to the crews of later heats, and at last to places and points.
 * Times are in hundredths of a second, so 9000 is 90 seconds.
 */
#include "core/parallel/ParallelFixture.h"

namespace plyx {
namespace {

using namespace test;

using ParallelViewTest = ParallelFixture;

// Checks both sides of each limit: 1 and 33 seeds give no view, 2 and 32 do. The same 33 crews
// exist throughout and only the seeding changes, so a difference between passes comes from n
// alone.
TEST_F(ParallelViewTest, ExistsOnlyForTwoToThirtyTwoSeeds)
{
    const std::vector<CrewId> crews = makeCrews(33);
    for (const int n : {0, 1, 2, 3, 31, 32, 33}) {
        SCOPED_TRACE(n);
        seedWith(std::vector<CrewId>(crews.begin(), crews.begin() + n));
        const std::optional<ParallelView> view = parallelView(db, cat);
        const bool expected = n >= 2 && n <= 32;
        ASSERT_EQ(view.has_value(), expected);
        if (view) {
            EXPECT_EQ(view->seeds.size(), static_cast<std::size_t>(n));
            EXPECT_EQ(view->sizes, bracketSizes(n));
            EXPECT_EQ(view->heats.size(), buildBracket(n).size());
            // A seeded crew has an entry in places before it has raced; the entry then simply
            // carries no place.
            EXPECT_EQ(view->places.size(), static_cast<std::size_t>(n));
        }
        // Without a bracket the rows are still there, unplaced, in seed order.
        const std::vector<ResultRow> rows = parallelResults(db, cat);
        // The rows cover the unseeded crews too. With n = 3, the crews at indexes 3 to 32 follow
        // the three seeds and get start orders 4 to 33.
        ASSERT_EQ(rows.size(), crews.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].crew.id, crews[i]);
            EXPECT_EQ(rows[i].startOrder, static_cast<int>(i) + 1);
            EXPECT_EQ(rows[i].place, std::nullopt);
        }
        EXPECT_TRUE(staleHeats(db, cat).empty());
    }
}

// The smallest bracket is a single final, with no final B. The better seed sits on side 1, not
// side 0, and many index pairs in the tests below depend on that.
TEST_F(ParallelViewTest, TwoCrewsRaceOneFinal)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    std::optional<ParallelView> view = parallelView(db, cat);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->heats.size(), 1u);
    const HeatView& heat = view->heats[0];
    EXPECT_EQ(heat.round, RoundId::finalA);
    EXPECT_EQ(heat.crews[0], c[1]);
    EXPECT_EQ(heat.crews[1], c[0]);
    EXPECT_EQ(heat.state, HeatState::Ready);
    // Both lanes are optional, so this must stop the test before the lines below dereference them.
    ASSERT_TRUE(heat.lanes[0] && heat.lanes[1]);
    EXPECT_EQ(heat.lanes[0]->seed, 2);
    EXPECT_EQ(heat.lanes[1]->seed, 1);
    EXPECT_FALSE(heat.lanes[0]->choosesLane);
    // Neither crew has an earlier heat to compare, so the better seed gets the choice of lane.
    EXPECT_TRUE(heat.lanes[1]->choosesLane);
    EXPECT_EQ(heat.sources[0], QString());

    race(1, c[1], 9000);
    race(1, c[0], 9100);
    // This assignment replaces the heats that the reference above points into, so the checks from
    // here on go through view again.
    view = parallelView(db, cat);
    EXPECT_EQ(view->heats[0].state, HeatState::Done);
    EXPECT_EQ(view->heats[0].winner, c[1]);
    // The flag decided marks a winner named by a stored decision; here 9000 against 9100 settles
    // the heat by itself.
    EXPECT_FALSE(view->heats[0].decided);
    ASSERT_EQ(view->places.size(), 2u);
    EXPECT_EQ(view->places[0], (ParallelPlace{c[1], 1, 200, QStringLiteral("finalA"), 1}));
    EXPECT_EQ(view->places[1], (ParallelPlace{c[0], 2, 190, QStringLiteral("finalA"), 1}));
}

// The lane time is the finish minus the start of the heat. The planned time is used only when no
// start is stored, and a manual time takes precedence over both. Without a usable start, or with a
// finish before it, the lane has no time.
TEST_F(ParallelViewTest, LaneTimeComesFromTheHeatStartOrItsPlannedTime)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    // The fields from heatStart to manual are what is stored; time and entered are what the lane
    // must show.
    struct Case {
        const char* name;
        OptCs heatStart;
        QString planned;
        OptCs finish;
        OptCs storedTime;
        bool manual;
        OptCs time;
        bool entered;
    };
    const Cs finish = kTen + 9000;
    // The rows are chosen so that a wrong source gives a different number. If the planned 09:59:00
    // won over the start at kTen, the second row would give 15000 instead of 9000, as one minute
    // is 6000.
    const std::vector<Case> cases{
        {"clock start of the heat", kTen, QString(), finish, std::nullopt, false, 9000, true},
        {"clock start wins over the planned time", kTen, QStringLiteral("09:59:00"), finish, std::nullopt, false, 9000, true},
        {"planned time stands in for the start", std::nullopt, QStringLiteral("10:00:00"), finish, std::nullopt, false, 9000, true},
        {"planned time without seconds", std::nullopt, QStringLiteral("10:00"), finish, std::nullopt, false, 9000, true},
        {"neither: no time from the finish", std::nullopt, QString(), finish, std::nullopt, false, std::nullopt, false},
        {"unreadable planned time", std::nullopt, QStringLiteral("10:0"), finish, std::nullopt, false, std::nullopt, false},
        {"finish before the start", kTen, QString(), kTen - 1, std::nullopt, false, std::nullopt, false},
        {"a manual time is used as stored", kTen, QString(), finish, 8000, true, 8000, true},
        {"without a finish the stored time counts", kTen, QString(), std::nullopt, 7000, false, 7000, true},
        {"a stored time is ignored when a finish exists", kTen, QString(), finish, 7000, false, 9000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Start and planned time are both written on each pass, empty values included, so that no
        // case inherits them from the one before.
        setHeatStart(db, cat, 1, k.heatStart);
        setHeatPlannedTime(db, cat, 1, k.planned);
        RunWrite run;
        run.crewId = c[0];
        run.discipline = kParallelId;
        run.attempt = 1;
        // Counting from this start would turn the expected 9000 into 6000.
        run.startCs = kTen + 3000; // the run's own start is never used
        run.finishCs = k.finish;
        run.timeCs = k.storedTime;
        run.timeManual = k.manual;
        // Removes the run of the previous case first, so that its finish, time or manual flag
        // cannot show through in this one.
        deleteRun(db, c[0], kParallelId, 1);
        saveRun(db, run);
        const std::optional<ParallelView> view = parallelView(db, cat);
        const LaneView& lane = *view->heats[0].lanes[1];
        EXPECT_EQ(lane.crew, c[0]);
        EXPECT_EQ(lane.timeCs, k.time);
        EXPECT_EQ(lane.resultCs, k.time);
        EXPECT_EQ(lane.entered, k.entered);
        // The finish is shown as stored even when no time can be derived from it, as in the case
        // with neither start nor planned time.
        EXPECT_EQ(lane.finishCs, k.finish);
        // Only seed 1 gets a run here, so the heat never gets past Partial. A finish that yields
        // no time does not count as entered and leaves the heat Ready.
        EXPECT_EQ(view->heats[0].state, k.entered ? HeatState::Partial : HeatState::Ready);
    }
}

// Compares time plus penalties, after an automatic loss has been considered. A buoy penalty or the
// forced last flag loses to a crew without one whatever the times; if both crews have an automatic
// loss, the results decide again.
TEST_F(ParallelViewTest, PenaltiesBuoyAndForcedLastDecideHeats)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    struct Case {
        const char* name;
        std::vector<RunPenalty> penalties2; // seed 2, side 0
        Cs time2;
        bool forced2;
        std::vector<RunPenalty> penalties1; // seed 1, side 1
        Cs time1;
        std::optional<int> winnerSide;
    };
    const RunPenalty buoy{QStringLiteral("buoy"), 1, std::nullopt};
    const RunPenalty water{QStringLiteral("water_touch"), 1, std::nullopt};
    // One water_touch adds 1000. In the first row 9000 becomes 10000 and loses to 9500; in the
    // last row 8000 becomes 9000 and ties with 9000, so nobody wins.
    const std::vector<Case> cases{
        {"penalty seconds count", {water}, 9000, false, {}, 9500, 1},
        {"buoy loses to a slower crew", {buoy}, 4000, false, {}, 9500, 1},
        {"both with buoy: the faster wins", {buoy}, 9000, false, {buoy}, 9500, 0},
        {"forced last loses to a slower crew", {}, 4000, true, {}, 9500, 1},
        {"equal results", {water}, 8000, false, {}, 9000, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        race(1, c[1], k.time2, QStringLiteral("ok"), k.forced2);
        // Attempt 1 stands for heat 1. The list is written even when it is empty, so a case does
        // not keep the penalties of the one before it.
        savePenalties(db, c[1], kParallelId, 1, k.penalties2);
        race(1, c[0], k.time1);
        savePenalties(db, c[0], kParallelId, 1, k.penalties1);
        // A copy is needed: the view is a temporary that is gone at the end of this statement, and
        // a reference into it would dangle.
        const HeatView heat = parallelView(db, cat)->heats[0];
        EXPECT_EQ(heat.lanes[0]->penaltyCs, penaltyTotalCs(k.penalties2));
        EXPECT_EQ(heat.lanes[0]->resultCs, k.time2 + penaltyTotalCs(k.penalties2));
        // The two reasons for an automatic loss end up in one flag on the lane.
        EXPECT_EQ(heat.lanes[0]->autoLoss, k.forced2 || hasAutoLoss(k.penalties2));
        EXPECT_EQ(heat.lanes[0]->penalties, k.penalties2);
        if (k.winnerSide) {
            EXPECT_EQ(heat.state, HeatState::Done);
            EXPECT_EQ(heat.winner, heat.crews[static_cast<std::size_t>(*k.winnerSide)]);
        } else {
            // An empty winnerSide means that the results cannot separate the crews, so the heat
            // waits for a decision.
            EXPECT_EQ(heat.state, HeatState::Decision);
        }
    }
}

// With three seeds, seeds 3 and 2 meet in heat 1 and the winner goes on to seed 1 in heat 2. Until
// a decision names a winner, that place in heat 2 stays empty.
TEST_F(ParallelViewTest, SecretaryDecidesTiesAndBothWithoutResult)
{
    const std::vector<CrewId> c = makeCrews(3);
    seedWith(c);
    struct Case {
        const char* name;
        OptCs time2;
        QString status2;
        OptCs time3;
        QString status3;
    };
    // Statuses without a result are not ranked against each other: dns against dsq_run needs a
    // decision just as two equal times do.
    const std::vector<Case> cases{
        {"equal results", 9000, QStringLiteral("ok"), 9000, QStringLiteral("ok")},
        {"both dnf", std::nullopt, QStringLiteral("dnf"), std::nullopt, QStringLiteral("dnf")},
        {"dns against dsq_run", std::nullopt, QStringLiteral("dns"), std::nullopt, QStringLiteral("dsq_run")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A decision left over from the previous case would settle the heat at once and hide the
        // Decision state checked below.
        setHeatDecision(db, cat, 1, std::nullopt, QString());
        race(1, c[1], k.time2, k.status2);
        race(1, c[2], k.time3, k.status3);
        std::optional<ParallelView> view = parallelView(db, cat);
        EXPECT_EQ(view->heats[0].state, HeatState::Decision);
        EXPECT_EQ(view->heats[1].state, HeatState::Waiting);
        // While the crew is unknown, the source text tells which heat it will come from.
        EXPECT_EQ(view->heats[1].sources[0], QStringLiteral("Победитель заезда 1"));
        EXPECT_FALSE(view->heats[1].lanes[0]);

        setHeatDecision(db, cat, 1, c[2], QStringLiteral("Фотофиниш"));
        view = parallelView(db, cat);
        EXPECT_EQ(view->heats[0].state, HeatState::Done);
        EXPECT_TRUE(view->heats[0].decided);
        EXPECT_EQ(view->heats[0].winner, c[2]);
        EXPECT_EQ(view->heats[0].decisionReason, QStringLiteral("Фотофиниш"));
        EXPECT_EQ(view->heats[1].crews[0], c[2]);
        EXPECT_EQ(view->heats[1].state, HeatState::Ready);
        // Three crews leave no final B to race, so the loser of heat 1 is third as soon as the
        // decision is stored, before the final has been run.
        EXPECT_EQ(rowOfCrew(view->places, c[1]).place, 3);

        setHeatDecision(db, cat, 1, std::nullopt, QString());
        view = parallelView(db, cat);
        EXPECT_EQ(view->heats[0].state, HeatState::Decision);
        // Withdrawing the decision takes the place away again, because places are worked out from
        // the current state of the heats.
        EXPECT_EQ(rowOfCrew(view->places, c[1]).place, std::nullopt);
    }
}

// A stored decision counts only while the results leave the heat open and the named crew is in
// that heat. In other cases the view passes over it but the stored row stays as it is.
TEST_F(ParallelViewTest, DecisionIsIgnoredOnceResultsDecideOrForACrewOutsideTheHeat)
{
    const std::vector<CrewId> c = makeCrews(3);
    seedWith(c);
    race(1, c[1], 9000);
    race(1, c[2], 9000);
    setHeatDecision(db, cat, 1, c[2], QStringLiteral("Фотофиниш"));
    // 8900 against 9000 breaks the tie in favour of c[1], although the decision still names c[2].
    race(1, c[1], 8900); // the corrected time decides the heat
    std::optional<ParallelView> view = parallelView(db, cat);
    EXPECT_EQ(view->heats[0].winner, c[1]);
    EXPECT_FALSE(view->heats[0].decided);
    EXPECT_EQ(loadHeats(db, cat).front().winnerCrewId, c[2]); // still stored

    race(1, c[1], 9000);
    // The tie is back, but c[0] is seed 1 and waits in heat 2. Naming it for heat 1 leaves that
    // heat undecided.
    setHeatDecision(db, cat, 1, c[0], QStringLiteral("Ошибка"));
    view = parallelView(db, cat);
    EXPECT_EQ(view->heats[0].state, HeatState::Decision);
    EXPECT_EQ(view->heats[0].winner, std::nullopt);
}

// A dns, dnf or disqualification counts as entered but has no result. The heat therefore waits for
// the other crew, and then a time of any length wins.
TEST_F(ParallelViewTest, ResultBeatsAnEnteredCrewWithoutResult)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    for (const QString& status : {QStringLiteral("dns"), QStringLiteral("dnf"), QStringLiteral("dsq_run"),
                                  QStringLiteral("dsq_discipline"), QStringLiteral("dsq_event")}) {
        SCOPED_TRACE(status.toStdString());
        race(1, c[0], std::nullopt, status);
        // From the second status on, this also removes the 60000 left by the previous pass;
        // otherwise the heat would be Done already and not Partial.
        race(1, c[1], std::nullopt);
        std::optional<ParallelView> view = parallelView(db, cat);
        EXPECT_EQ(view->heats[0].state, HeatState::Partial);
        EXPECT_TRUE(view->heats[0].lanes[1]->entered);
        EXPECT_EQ(view->heats[0].lanes[1]->status, status);
        race(1, c[1], 60000); // slow, but with a result
        view = parallelView(db, cat);
        EXPECT_EQ(view->heats[0].winner, c[1]);
    }
}

// A disqualification from the whole event, stored on a sprint run, shows in the heats without
// being written to them. The crew keeps seed 1, so the pairs do not shift, but it loses each heat
// and ends without place or points.
TEST_F(ParallelViewTest, EventDisqualifiedInTheSprintStaysSeededAndLosesUnplaced)
{
    const std::vector<CrewId> c = makeCrews(4);
    seedWith(c);
    sprint(c[0], std::nullopt, QStringLiteral("dsq_event"));
    // h1 r4 seed 4 v 2, h2 r4 seed 3 v 1, h3 final B, h4 final A.
    std::optional<ParallelView> view = parallelView(db, cat);
    EXPECT_EQ(view->seeds, c);
    EXPECT_EQ(view->heats[1].lanes[1]->status, QStringLiteral("dsq_event"));
    // The field status is what applies to the crew, storedStatus what its own heat run says. No
    // run exists for this heat, so the latter is ok.
    EXPECT_EQ(view->heats[1].lanes[1]->storedStatus, QStringLiteral("ok"));
    // The disqualified crew counts as entered without a run, so only the opponent is still
    // awaited.
    EXPECT_EQ(view->heats[1].state, HeatState::Partial);

    race(1, c[1], 9000);
    race(1, c[3], 9100);
    race(2, c[2], 9500);
    view = parallelView(db, cat);
    EXPECT_EQ(view->heats[1].winner, c[2]);
    // It reaches final B and shows the disqualification there too.
    EXPECT_EQ(view->heats[2].crews[1], c[0]);
    EXPECT_EQ(view->heats[2].lanes[1]->status, QStringLiteral("dsq_event"));
    EXPECT_EQ(view->heats[2].state, HeatState::Partial);
    race(3, c[3], 9900);
    race(4, c[1], 9000);
    race(4, c[2], 9100);
    view = parallelView(db, cat);
    EXPECT_EQ(view->heats[2].winner, c[3]);
    EXPECT_EQ(rowOfCrew(view->places, c[1]).place, 1);
    EXPECT_EQ(rowOfCrew(view->places, c[2]).place, 2);
    EXPECT_EQ(rowOfCrew(view->places, c[3]).place, 3);
    // The entry still names final B and heat 3, the last heat the crew reached, but with 0 points.
    EXPECT_EQ(rowOfCrew(view->places, c[0]), (ParallelPlace{c[0], std::nullopt, 0, QStringLiteral("finalB"), 3}));

    const ResultRow row = rowOfCrew(parallelResults(db, cat), c[0]);
    EXPECT_EQ(row.status, QStringLiteral("dsq_event"));
    EXPECT_EQ(row.place, std::nullopt);
    EXPECT_EQ(row.points, 0);
}

// A disqualification stored in heat 2 carries over to final B in heat 3. The two statuses differ
// only in the final standing: dsq_discipline still takes place 4, dsq_event takes none.
TEST_F(ParallelViewTest, DisqualificationInAHeatHoldsForTheCrewsLaterHeats)
{
    const std::vector<CrewId> c = makeCrews(4);
    seedWith(c);
    struct Case {
        QString status;
        std::optional<int> place; // of seed 1 after losing final B
    };
    for (const Case& k : {Case{QStringLiteral("dsq_discipline"), 4}, Case{QStringLiteral("dsq_event"), std::nullopt}}) {
        SCOPED_TRACE(k.status.toStdString());
        race(1, c[1], 9000);
        race(1, c[3], 9100);
        race(2, c[0], std::nullopt, k.status);
        race(2, c[2], 9500);
        // The previous pass left a time for c[3] in heat 3, and with it the heat would not be
        // Partial below.
        deleteRun(db, c[3], kParallelId, 3);
        std::optional<ParallelView> view = parallelView(db, cat);
        // This reference points into view, so its checks must come before view is assigned again.
        const LaneView& inFinalB = *view->heats[2].lanes[1];
        EXPECT_EQ(inFinalB.crew, c[0]);
        EXPECT_EQ(inFinalB.status, k.status);
        EXPECT_EQ(inFinalB.storedStatus, QStringLiteral("ok"));
        EXPECT_TRUE(inFinalB.entered);
        EXPECT_EQ(view->heats[2].state, HeatState::Partial);
        // Even a time entered for it there does not make it a finisher.
        race(3, c[0], 8000);
        // 9900 wins against 8000, because the disqualified time is no result.
        race(3, c[3], 9900);
        race(4, c[1], 9000);
        race(4, c[2], 9100);
        view = parallelView(db, cat);
        EXPECT_EQ(view->heats[2].winner, c[3]);
        EXPECT_EQ(rowOfCrew(view->places, c[3]).place, 3);
        EXPECT_EQ(rowOfCrew(view->places, c[0]).place, k.place);
        // Clears the time in heat 3, so that in the next pass the crew counts as entered there
        // through the disqualification alone.
        deleteRun(db, c[0], kParallelId, 3);
    }
}

// The crew is part of the bracket and can reach a final, but is passed over when places are given.
// Those behind it move up: seed 3 wins final B and becomes second with 190 points, seed 4 third.
TEST_F(ParallelViewTest, OutOfCompetitionCrewRacesButTakesNoPlace)
{
    const std::vector<CrewId> c = makeCrews(4);
    seedWith(c);
    setOutOfCompetition(db, c[1], true);
    raceAll({{c[0], 9000}, {c[1], 9100}, {c[2], 9200}, {c[3], 9300}});
    const std::optional<ParallelView> view = parallelView(db, cat);
    EXPECT_EQ(view->heats[3].winner, c[0]); // final A: seed 1 beats seed 2
    EXPECT_EQ(rowOfCrew(view->places, c[0]).place, 1);
    EXPECT_EQ(rowOfCrew(view->places, c[1]).place, std::nullopt);
    EXPECT_EQ(rowOfCrew(view->places, c[2]).place, 2);
    EXPECT_EQ(rowOfCrew(view->places, c[2]).points, 190);
    EXPECT_EQ(rowOfCrew(view->places, c[3]).place, 3);
}

// The lane choice goes to the crew with the better result in its previous heat. If one of the two
// has not raced yet, or the results are equal, it goes to the better seed.
TEST_F(ParallelViewTest, SourcesAndLaneChoice)
{
    const std::vector<CrewId> c = makeCrews(6);
    seedWith(c);
    std::optional<ParallelView> view = parallelView(db, cat);
    // h3 r4 winner of 1 v seed 2, h5 final B losers of 3 and 4.
    EXPECT_EQ(heatOf(*view, 3).sources[0], QStringLiteral("Победитель заезда 1"));
    // A seeded side has no source heat, so its text is empty and its crew is known before the
    // first race.
    EXPECT_EQ(heatOf(*view, 3).sources[1], QString());
    EXPECT_EQ(heatOf(*view, 3).lanes[1]->crew, c[1]);
    EXPECT_EQ(heatOf(*view, 5).sources[0], QStringLiteral("Проигравший заезда 3"));
    EXPECT_EQ(heatOf(*view, 5).sources[1], QStringLiteral("Проигравший заезда 4"));
    EXPECT_EQ(heatOf(*view, 6).sources[1], QStringLiteral("Победитель заезда 4"));

    race(1, c[3], 9300);
    race(1, c[5], 9100); // seed 6 goes through
    race(2, c[2], 9400);
    race(2, c[4], 9200); // seed 5 goes through
    race(3, c[5], 9000);
    race(3, c[1], 9500); // seed 2 loses to seed 6
    race(4, c[4], 9200);
    race(4, c[0], 9700); // seed 1 loses to seed 5
    view = parallelView(db, cat);
    // Heat 3: only seed 6 raced before; the better seed chooses.
    EXPECT_FALSE(heatOf(*view, 3).lanes[0]->choosesLane);
    EXPECT_TRUE(heatOf(*view, 3).lanes[1]->choosesLane);
    // Final B: seed 2 (9500 before) chooses over seed 1 (9700 before).
    EXPECT_EQ(heatOf(*view, 5).lanes[0]->crew, c[1]);
    EXPECT_TRUE(heatOf(*view, 5).lanes[0]->choosesLane);
    EXPECT_FALSE(heatOf(*view, 5).lanes[1]->choosesLane);
    // Final A: seed 6 (9000 before) chooses over seed 5 (9200 before).
    EXPECT_EQ(heatOf(*view, 6).lanes[0]->crew, c[5]);
    EXPECT_TRUE(heatOf(*view, 6).lanes[0]->choosesLane);
    // Equal previous results: the seed decides.
    race(3, c[5], 9200);
    race(3, c[1], 9500);
    view = parallelView(db, cat);
    // Both previous results are now 9200, so seed 5 chooses over seed 6. The 9100 of seed 6 in
    // heat 1 does not count: the latest heat is compared, not the best one.
    EXPECT_FALSE(heatOf(*view, 6).lanes[0]->choosesLane);
    EXPECT_TRUE(heatOf(*view, 6).lanes[1]->choosesLane);
}

// Rows stay in seed order and not in order of place, so c[2] comes first although it finished
// second. The seeding differs from the order of creation to keep the two apart.
TEST_F(ParallelViewTest, ResultRowsComeFromEachCrewsLastHeat)
{
    const std::vector<CrewId> c = makeCrews(8);
    // Six seeded crews, one taking part without a seed, one not taking part.
    seedWith({c[2], c[0], c[1], c[3], c[4], c[5]});
    // A crew that does not take part gets no row at all, whereas c[6], which takes part unseeded,
    // gets the last one.
    setParticipation(db, c[7], kParallelId, false);
    setRankEarned(db, c[0], kParallelId, QStringLiteral("КМС"));
    raceAll({{c[2], 9000}, {c[0], 9100}, {c[1], 9200}, {c[3], 9300}, {c[4], 9400}, {c[5], 9500}});
    // Added after all heats are raced and only to heat 6, so the way to the final is unchanged.
    // There 9000 + 2000 = 11000 loses to 9100.
    savePenalties(db, c[2], kParallelId, 6, {{QStringLiteral("water_touch"), 2, std::nullopt}});

    const std::vector<ResultRow> rows = parallelResults(db, cat);
    // crew, start order, place, points, round, last heat
    const std::vector<std::tuple<CrewId, int, std::optional<int>, int, std::optional<QString>, std::optional<int>>> expected{
        {c[2], 1, 2, 190, QStringLiteral("finalA"), 6},
        {c[0], 2, 1, 200, QStringLiteral("finalA"), 6},
        {c[1], 3, 3, 180, QStringLiteral("finalB"), 5},
        {c[3], 4, 4, 170, QStringLiteral("finalB"), 5},
        {c[4], 5, 5, 160, QStringLiteral("stage1"), 2},
        {c[5], 6, 6, 150, QStringLiteral("stage1"), 1},
        {c[6], 7, std::nullopt, 0, std::nullopt, std::nullopt},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [crew, order, place, points, round, heat] = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].crew.id, crew);
        EXPECT_EQ(rows[i].startOrder, order);
        EXPECT_EQ(rows[i].place, place);
        EXPECT_EQ(rows[i].points, points);
        // The parallel part is set for the unseeded crew as well; only its round and heat are
        // empty.
        ASSERT_TRUE(rows[i].parallel);
        EXPECT_EQ(rows[i].parallel->round, round);
        EXPECT_EQ(rows[i].parallel->heat, heat);
        EXPECT_EQ(rows[i].startTime, QString());
    }
    // Final A: seed 1 (c[2]) was faster than seed 2 (c[0]) but lost by two penalties of 10 s.
    const ResultRow& first = rows[0];
    EXPECT_EQ(first.finishCs, kTen + 9000);
    EXPECT_EQ(first.timeCs, 9000);
    EXPECT_EQ(first.penaltyCs, 2000);
    EXPECT_EQ(first.resultCs, 11000);
    // The attempt of the row is the number of the heat it was taken from.
    EXPECT_EQ(first.attempt, 6);
    EXPECT_TRUE(first.runId.has_value());
    EXPECT_EQ(first.status, QStringLiteral("ok"));
    EXPECT_EQ(rows[1].rankEarned, QStringLiteral("КМС"));
    EXPECT_EQ(rows[6].timeCs, std::nullopt);
    EXPECT_EQ(rows[6].runId, std::nullopt);

    // The one source of discipline rows gives the bracket's rows.
    const std::vector<ResultRow> viaDiscipline = disciplineResults(db, kParallelId, cat);
    ASSERT_EQ(viaDiscipline.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(viaDiscipline[i].crew.id, rows[i].crew.id);
        EXPECT_EQ(viaDiscipline[i].place, rows[i].place);
    }
}

// recordHeatEdit changes the fields set in the edit and keeps the rest of the run. The edits build
// on one another, so their order matters.
TEST_F(ParallelViewTest, RecordHeatEditWritesTheRunOfTheHeat)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    setHeatStart(db, cat, 1, kTen);
    // Reads the view anew on each call, so an edit is given the lane as the previous edit left it.
    auto lane = [&](std::size_t side) { return *parallelView(db, cat)->heats[0].lanes[side]; };
    auto stored = [&](CrewId crew) {
        // The last argument selects attempt 1, which is heat 1; the other crew of the heat is then
        // filtered out.
        std::vector<RunRecord> runs = loadRuns(db, kParallelId, cat, 1);
        std::erase_if(runs, [crew](const RunRecord& r) { return r.crewId != crew; });
        return runs;
    };

    HeatEdit finish;
    finish.finishCs = kTen + 9000;
    const RunId id = recordHeatEdit(db, 1, lane(1), finish);
    std::vector<RunRecord> runs = stored(c[0]);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, id);
    EXPECT_EQ(runs[0].crewId, c[0]);
    EXPECT_EQ(runs[0].attempt, 1);
    EXPECT_EQ(runs[0].finishCs, kTen + 9000);
    EXPECT_EQ(lane(1).timeCs, 9000);

    // A run's own start stays untouched by heat edits.
    RunWrite own;
    own.crewId = c[0];
    own.discipline = kParallelId;
    own.startCs = kTen + 100;
    own.timeCs = 9000;
    // The finish is not set here, and the checks below still expect the one entered before.
    saveRun(db, own);
    HeatEdit outcome;
    outcome.forcedLast = true;
    outcome.forcedLastReason = QStringLiteral("Переворот рафта");
    recordHeatEdit(db, 1, lane(1), outcome);
    runs = stored(c[0]);
    EXPECT_EQ(runs[0].startCs, kTen + 100);
    EXPECT_EQ(runs[0].finishCs, kTen + 9000);
    EXPECT_TRUE(runs[0].forcedLast);
    EXPECT_EQ(runs[0].forcedLastReason, QStringLiteral("Переворот рафта"));
    EXPECT_EQ(runs[0].timeCs, 9000);

    // Clearing the finish clears the time.
    HeatEdit clear;
    // Assigning an empty value asks for the finish to be cleared. Leaving the field unset, as the
    // edit before this one did, keeps it.
    clear.finishCs = OptCs();
    clear.status = QStringLiteral("dnf");
    recordHeatEdit(db, 1, lane(1), clear);
    runs = stored(c[0]);
    EXPECT_EQ(runs[0].finishCs, std::nullopt);
    EXPECT_EQ(runs[0].timeCs, std::nullopt);
    EXPECT_EQ(runs[0].status, QStringLiteral("dnf"));
    // This edit says nothing about forcedLast, so the earlier value survives.
    EXPECT_TRUE(runs[0].forcedLast);
}

// The lane passed to recordHeatEdit shows dsq_event from the sprint. Only the finish may reach the
// heat run; if the shown status were saved with it, the crew would stay disqualified after the
// sprint is corrected.
TEST_F(ParallelViewTest, RecordHeatEditDoesNotStoreADisqualificationShownFromTheSprint)
{
    const std::vector<CrewId> c = makeCrews(2);
    seedWith(c);
    sprint(c[0], std::nullopt, QStringLiteral("dsq_event"));
    setHeatStart(db, cat, 1, kTen);
    const LaneView lane = *parallelView(db, cat)->heats[0].lanes[1];
    ASSERT_EQ(lane.status, QStringLiteral("dsq_event"));
    HeatEdit finish;
    finish.finishCs = kTen + 9000;
    recordHeatEdit(db, 1, lane, finish);
    EXPECT_EQ(loadRuns(db, kParallelId, cat, 1).at(0).status, QStringLiteral("ok"));
    // Lifting the sprint disqualification leaves a clean heat run.
    sprint(c[0], 9000);
    EXPECT_EQ(parallelView(db, cat)->heats[0].lanes[1]->status, QStringLiteral("ok"));
    EXPECT_EQ(parallelView(db, cat)->heats[0].lanes[1]->resultCs, 9000);
}

// The start list holds the crews of several categories under one discipline, so seeds must be
// picked by category. Without that, the other crew at position 2 would turn up among these three
// seeds.
TEST_F(ParallelViewTest, SeedsSkipStartListRowsOfOtherCategories)
{
    const std::vector<CrewId> c = makeCrews(3);
    const CategoryId other = category(QStringLiteral("R6"), QStringLiteral("open"), QStringLiteral("M"));
    const CrewId stranger = crew(other, team(QStringLiteral("Чужие")), 1);
    seedWith(c);
    db.run(QStringLiteral("INSERT INTO start_list (discipline, crew_id, position) VALUES ('parallel', ?, 2)"), {stranger});
    const std::optional<ParallelView> view = parallelView(db, cat);
    EXPECT_EQ(view->seeds, c);
    EXPECT_FALSE(parallelView(db, other)); // a one-crew seeding has no bracket
}

} // namespace
} // namespace plyx
