/*
 * Turns a category's stored seeding, heat records and runs into the parallel-sprint bracket, and
 * writes seedings, heat edits and resets back. BracketData loads the rows once and derives a
 * crew's lane in a heat on demand; compute feeds those lanes to resolveHeats, builds the heat
 * views and ranks the crews with parallelPlaces. parallelView, parallelResults and staleHeats all
 * read that one computation, so they agree on who is in a heat. On the seeding side, bracketSeeds
 * orders crews from the sprint, buildBracketFromSprint stores that order with a heat plan, and
 * seedingOutdated compares the stored order with a fresh one.
 */
#include "core/parallel/parallel.h"

#include "db/Database.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace plyx {

namespace {

// These strings go into queries and are compared with stored discipline and status values, so
// changing one stops it matching existing rows.
const QString kParallel = QStringLiteral("parallel");
const QString kSprint = QStringLiteral("sprint");
const QString kOk = QStringLiteral("ok");
const QString kDsqEvent = QStringLiteral("dsq_event");
const QString kDsqDiscipline = QStringLiteral("dsq_discipline");

using HeatKey = std::pair<CrewId, int>; // crew, heat

// The crew ids of the stored seeding, seed 1 first.
std::vector<CrewId> storedSeeds(const Database& db, CategoryId categoryId)
{
    // Only the order of the entries is kept: seedOf derives the seed number from the position in
    // this vector.
    std::vector<CrewId> seeds;
    for (const StartListEntry& entry : loadStartList(db, kParallel, categoryId))
        seeds.push_back(entry.crewId);
    return seeds;
}

// Every parallel-sprint run of the category's crews, with penalties.
std::map<HeatKey, RunRecord> loadHeatRuns(const Database& db, CategoryId categoryId)
{
    // A run's attempt column holds the heat number, which is why (crew, attempt) serves as the
    // (crew, heat) key.
    std::map<HeatKey, RunRecord> runs;
    // Points into the nodes of `runs`. A std::map does not move its nodes on insertion, so the
    // pointers stay valid while more runs are added.
    std::unordered_map<RunId, RunRecord*> byId;
    const Params params{categoryId, kParallel};
    for (const Row& row : db.all(QStringLiteral("SELECT r.id, r.crew_id, r.attempt, r.time_cs, r.start_cs, r.finish_cs, "
                                                "r.time_manual, r.status, r.forced_last, r.forced_last_reason "
                                                "FROM run r JOIN crew c ON c.id = r.crew_id "
                                                "WHERE c.category_id = ? AND r.discipline = ? ORDER BY r.id"),
                                 params)) {
        RunRecord run;
        run.id = row.integer("id");
        run.crewId = row.integer("crew_id");
        run.discipline = kParallel;
        run.attempt = static_cast<int>(row.integer("attempt"));
        run.timeCs = row.optionalInt("time_cs");
        run.startCs = row.optionalInt("start_cs");
        run.finishCs = row.optionalInt("finish_cs");
        run.timeManual = row.boolean("time_manual");
        run.status = row.text("status");
        run.forcedLast = row.boolean("forced_last");
        run.forcedLastReason = row.text("forced_last_reason");
        // Rows arrive by ascending id, so if a crew has two runs in one heat the lower id is kept.
        // The dropped run is not entered in byId either, and its penalties are skipped below.
        auto [it, inserted] = runs.emplace(HeatKey{run.crewId, run.attempt}, std::move(run));
        if (inserted)
            byId.emplace(it->second.id, &it->second);
    }
    if (runs.empty())
        return runs;
    for (const Row& row : db.all(QStringLiteral("SELECT p.run_id, p.code, p.count, p.seconds FROM run_penalty p "
                                                "JOIN run r ON r.id = p.run_id JOIN crew c ON c.id = r.crew_id "
                                                "WHERE c.category_id = ? AND r.discipline = ? ORDER BY p.rowid"),
                                 params)) {
        const auto it = byId.find(row.integer("run_id"));
        if (it == byId.end())
            continue;
        RunPenalty penalty;
        penalty.code = row.text("code");
        penalty.count = static_cast<int>(row.integer("count"));
        // A null leaves the penalty's seconds at their default, which keeps "no value stored"
        // apart from a stored number.
        if (const std::optional<std::int64_t> seconds = row.optionalInt("seconds"))
            penalty.seconds = static_cast<int>(*seconds);
        it->second->penalties.push_back(std::move(penalty));
    }
    return runs;
}

// These crews can still sit in heats; compute only bars them from taking a place. bracketSeeds
// leaves them out, so this matters for instance when a crew is flagged after the seeding was
// stored.
std::set<CrewId> outOfCompetitionCrews(const Database& db, CategoryId categoryId)
{
    std::set<CrewId> crews;
    for (const Row& row : db.all(QStringLiteral("SELECT id FROM crew WHERE category_id = ? AND out_of_competition = 1"),
                                 {categoryId}))
        crews.insert(row.integer("id"));
    return crews;
}

// Everything a read of the bracket needs, loaded once.
struct BracketData {
    std::vector<CrewId> seeds;
    std::map<int, HeatRecord> records;
    std::map<HeatKey, RunRecord> runs;
    std::map<CrewId, EventDisqualification> disqualified; // before the parallel sprint
    // Disqualifications recorded in a heat hold for the crew's later heats.
    std::map<CrewId, std::vector<std::pair<int, QString>>> heatDisqualifications;
    // Filled by lane() and never invalidated, so a BracketData shows the state at loading. After a
    // write, build a new one, as staleHeats does on each call.
    std::map<HeatKey, LaneView> lanes; // cache

    BracketData(const Database& db, CategoryId categoryId)
        : seeds(storedSeeds(db, categoryId))
        , runs(loadHeatRuns(db, categoryId))
        , disqualified(eventDisqualifications(db, kParallel, categoryId))
    {
        for (HeatRecord& record : loadHeats(db, categoryId))
            records.emplace(record.heat, std::move(record));
        // `runs` is ordered by crew and then heat, so each crew's list comes out in ascending heat
        // order. carriedStatus relies on this when it keeps the first discipline disqualification.
        for (const auto& [key, run] : runs)
            if (run.status == kDsqEvent || run.status == kDsqDiscipline)
                heatDisqualifications[key.first].emplace_back(key.second, run.status);
    }

    // Seeds count from 1, and 0 means the crew is not in the stored seeding.
    int seedOf(CrewId crew) const
    {
        const auto it = std::find(seeds.begin(), seeds.end(), crew);
        return it == seeds.end() ? 0 : static_cast<int>(it - seeds.begin()) + 1;
    }

    // The status a crew carries into `heat` from a disqualification before it.
    QString carriedStatus(CrewId crew, int heat) const
    {
        // Only heats with a strictly lower number count, and an event disqualification outranks a
        // discipline one. With dsq_discipline in heat 2 and dsq_event in heat 5, the crew carries
        // nothing into heat 2, dsq_discipline into heats 3 to 5 and dsq_event from heat 6 on.
        QString carried;
        if (const auto it = heatDisqualifications.find(crew); it != heatDisqualifications.end())
            for (const auto& [earlier, status] : it->second)
                if (earlier < heat && (status == kDsqEvent || carried.isEmpty()))
                    carried = status;
        // The disqualification from before the parallel sprint applies to any heat number, but
        // only when no earlier heat has supplied a status.
        if (carried.isEmpty() && disqualified.contains(crew))
            carried = kDsqEvent;
        return carried;
    }

    // Builds the lane on first request and returns the cached one afterwards. The crew need not
    // belong to the heat, nor have a run there: without a run the lane keeps its defaults apart
    // from crew, seed and a carried status. The reference stays valid while other lanes are added,
    // since map nodes do not move.
    const LaneView& lane(CrewId crew, int heat)
    {
        const HeatKey key{crew, heat};
        if (const auto it = lanes.find(key); it != lanes.end())
            return it->second;
        LaneView lane;
        lane.crew = crew;
        lane.seed = seedOf(crew);
        const auto runIt = runs.find(key);
        const RunRecord* run = runIt == runs.end() ? nullptr : &runIt->second;
        if (run) {
            lane.runId = run->id;
            lane.finishCs = run->finishCs;
            lane.penalties = run->penalties;
            lane.penaltyCs = penaltyTotalCs(run->penalties);
            lane.storedStatus = run->status;
            lane.forcedLast = run->forcedLast;
            lane.forcedLastReason = run->forcedLastReason;
            lane.timeManual = run->timeManual;
            // A manual time, or a run without a finish, uses the stored time as it is. Otherwise
            // the time is worked out again from the heat's start, so changing that start changes
            // the times of both crews without touching their runs.
            if (run->timeManual || !run->finishCs) {
                lane.timeCs = run->timeCs;
            } else {
                // Both crews start together: the heat's clock start, else its planned time.
                const auto record = records.find(heat);
                const OptCs start = record == records.end() ? OptCs() : record->second.startCs;
                const OptCs planned =
                    record == records.end() ? OptCs() : parseTimeOfDay(record->second.plannedTime);
                lane.timeCs = elapsedCsWithFallback(start, run->finishCs, planned);
            }
        }
        lane.status = lane.storedStatus;
        // A carried status replaces only a stored ok; a status recorded in this heat stands.
        // storedStatus is left alone so that recordHeatEdit can tell what the run itself holds.
        if (lane.status == kOk) {
            const QString carried = carriedStatus(crew, heat);
            if (!carried.isEmpty())
                lane.status = carried;
        }
        // The result needs the effective status to be ok: a time of 9000 with penalties of 500
        // gives 9500, while a disqualified crew keeps its time but gets no result.
        if (lane.status == kOk && lane.timeCs)
            lane.resultCs = *lane.timeCs + lane.penaltyCs;
        // Because the effective status is tested, a carried disqualification makes the lane
        // entered even when the crew has no run in this heat. The heat can then be decided without
        // anyone typing something in.
        lane.entered = lane.status != kOk || lane.timeCs.has_value();
        lane.autoLoss = hasAutoLoss(lane.penalties) || lane.forcedLast;
        return lanes.emplace(key, std::move(lane)).first->second;
    }
};

// Besides the view, this keeps the lanes that were built, so parallelResults can fill its rows
// from the same values.
struct Computed {
    ParallelView view;
    std::map<HeatKey, LaneView> lanes;
};

// Returns none when the number of seeds is outside the bracket's limits. On success the lane cache
// has been moved out of `data`, while its seeds, runs, records and disqualifications remain for
// the caller.
std::optional<Computed> compute(const Database& db, CategoryId categoryId, BracketData& data)
{
    const int n = static_cast<int>(data.seeds.size());
    if (n < kBracketMinCrews || n > kBracketMaxCrews)
        return std::nullopt;

    Computed out;
    ParallelView& view = out.view;
    view.sizes = bracketSizes(n);
    view.seeds = data.seeds;
    const std::vector<BracketHeat> bracket = buildBracket(n);

    // Entries of every crew that has something in a heat; a crew without an
    // entry counts as not entered.
    HeatInputs inputs;
    // Who races in a heat is known only once resolveHeats has walked the earlier ones, so entries
    // are collected for any seeded crew with something recorded or carried there, whether or not
    // it turns out to be in the heat.
    for (const BracketHeat& heat : bracket) {
        HeatInput& input = inputs[heat.heat];
        if (const auto record = data.records.find(heat.heat); record != data.records.end())
            input.decision = record->second.winnerCrewId;
        for (const CrewId crew : data.seeds) {
            if (!data.runs.contains({crew, heat.heat}) && data.carriedStatus(crew, heat.heat).isEmpty())
                continue; // nothing entered
            const LaneView& lane = data.lane(crew, heat.heat);
            // A run with status ok and no time is not entered, but it is still passed on because
            // it may hold an automatic-loss penalty or a forced last place.
            if (lane.entered || lane.runId)
                input.entries.emplace(crew, HeatEntry{lane.resultCs, lane.entered, lane.autoLoss});
        }
    }
    const std::vector<ResolvedHeat> resolved = resolveHeats(bracket, data.seeds, inputs);

    // Three sources feed this set: the out-of-competition flag, disqualifications from before the
    // parallel sprint, and a dsq_event status seen in the lanes below. It must be complete before
    // parallelPlaces runs.
    std::set<CrewId> unplaceable = outOfCompetitionCrews(db, categoryId);
    for (const auto& [crew, _] : data.disqualified)
        unplaceable.insert(crew);

    std::map<CrewId, OptCs> latest; // each crew's result in its latest heat
    view.heats.reserve(resolved.size());
    for (const ResolvedHeat& heat : resolved) {
        HeatView hv;
        // Assigns only the ResolvedHeat part of the view; the fields HeatView adds are filled in
        // separately.
        static_cast<ResolvedHeat&>(hv) = heat;
        if (const auto record = data.records.find(heat.heat); record != data.records.end()) {
            hv.plannedTime = record->second.plannedTime;
            hv.startCs = record->second.startCs;
            hv.decisionReason = record->second.decisionReason;
        }
        for (std::size_t side = 0; side < 2; ++side) {
            if (heat.crews[side]) {
                hv.lanes[side] = data.lane(*heat.crews[side], heat.heat);
                // Only an event disqualification bars a crew from a place. One with dsq_discipline
                // loses its result but can still be ranked.
                if (hv.lanes[side]->status == kDsqEvent)
                    unplaceable.insert(*heat.crews[side]);
            } else {
                hv.sources[side] = heatSourceText(heat.sides[side]);
            }
        }
        // The lane choice waits until both crews are known. `latest` still holds results from
        // earlier heats at this point, which works because resolveHeats returns the heats in
        // number order.
        if (hv.lanes[0] && hv.lanes[1]) {
            auto previous = [&](CrewId crew) {
                const auto it = latest.find(crew);
                return it == latest.end() ? OptCs() : it->second;
            };
            const int side = laneChoice(hv.lanes[0]->seed, hv.lanes[1]->seed, previous(hv.lanes[0]->crew),
                                        previous(hv.lanes[1]->crew));
            hv.lanes[static_cast<std::size_t>(side)]->choosesLane = true;
        }
        // This has to follow the lane choice, or a heat would be judged by its own results. A heat
        // without a result stores none over an older one, so laneChoice then goes by seed.
        for (const std::optional<LaneView>& lane : hv.lanes)
            if (lane)
                latest[lane->crew] = lane->resultCs;
        view.heats.push_back(std::move(hv));
    }

    view.places = parallelPlaces(
        resolved, data.seeds, [&data](CrewId crew, int heat) { return data.lane(crew, heat).resultCs; },
        unplaceable);
    // Comes after parallelPlaces because the lookup passed to it reads through this cache.
    out.lanes = std::move(data.lanes);
    return out;
}

} // namespace

StartOrderSettings parallelStartDefaults()
{
    StartOrderSettings settings;
    // buildBracketFromSprint starts from these defaults and replaces the first start, interval and
    // date, so mode, direction and source discipline are stored with the values set here.
    settings.mode = StartModeId::rating;
    settings.direction = RatingDirectionId::direct;
    settings.sourceDiscipline = kSprint;
    settings.firstStart = QStringLiteral("10:00");
    settings.intervalMinutes = 5;
    return settings;
}

std::optional<ParallelView> parallelView(const Database& db, CategoryId categoryId)
{
    BracketData data(db, categoryId);
    std::optional<Computed> computed = compute(db, categoryId, data);
    if (!computed)
        return std::nullopt;
    return std::move(computed->view);
}

// Starts from the participating crews rather than the bracket, so a crew without a seed still gets
// a row, as does everyone when no bracket can be built. Place, points and the lane of the crew's
// last heat are laid over that row where they exist.
std::vector<ResultRow> parallelResults(const Database& db, CategoryId categoryId)
{
    std::vector<Crew> crews = participatingCrews(db, categoryId, kParallel);
    if (crews.empty())
        return {};
    BracketData data(db, categoryId);
    const std::optional<Computed> computed = compute(db, categoryId, data);
    // Holds pointers into `computed`, which is const and outlives the map. Without a bracket the
    // map stays empty, so the code below that dereferences `computed` is not reached.
    std::map<CrewId, const ParallelPlace*> placeOf;
    if (computed)
        for (const ParallelPlace& place : computed->view.places)
            placeOf.emplace(place.crewId, &place);
    const std::map<CrewId, QString> ranks = loadRanksEarned(db, kParallel, categoryId);

    std::vector<ResultRow> rows;
    rows.reserve(crews.size());
    // Crews without a seed are numbered after the seeded ones, in the order participatingCrews
    // gives them: with 8 seeds they get 9, 10 and so on.
    int nextOrder = static_cast<int>(data.seeds.size());
    for (Crew& crew : crews) {
        ResultRow row;
        const int seed = data.seedOf(crew.id);
        row.startOrder = seed > 0 ? seed : ++nextOrder;
        row.parallel = ParallelRowInfo{};
        if (const auto it = placeOf.find(crew.id); it != placeOf.end()) {
            const ParallelPlace& place = *it->second;
            row.place = place.place;
            row.points = place.points;
            row.parallel = ParallelRowInfo{place.round, place.heat};
            // The row shows the crew's last heat, the one parallelPlaces reported, and not its
            // best one. A crew that is in no heat has no lane to copy.
            const auto laneIt = place.heat ? computed->lanes.find({crew.id, *place.heat}) : computed->lanes.end();
            if (laneIt != computed->lanes.end()) {
                const LaneView& lane = laneIt->second;
                row.attempt = *place.heat;
                row.runId = lane.runId;
                row.finishCs = lane.finishCs;
                row.timeManual = lane.timeManual;
                row.timeCs = lane.timeCs;
                row.penaltyCs = lane.penaltyCs;
                row.resultCs = lane.resultCs;
                row.penalties = lane.penalties;
                row.forcedLast = lane.forcedLast;
                row.forcedLastReason = lane.forcedLastReason;
                row.status = lane.status;
                row.storedStatus = lane.storedStatus;
            }
        }
        // Lanes already carry this disqualification, so the check matters for crews whose row took
        // no lane, such as those without a seed.
        if (row.status == kOk && data.disqualified.contains(crew.id))
            row.status = kDsqEvent;
        if (const auto rank = ranks.find(crew.id); rank != ranks.end())
            row.rankEarned = rank->second;
        // The crew is moved out last because its id is needed for the lookups above.
        row.crew = std::move(crew);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ResultRow& a, const ResultRow& b) { return a.startOrder < b.startOrder; });
    return rows;
}

RunId recordHeatEdit(Database& db, int heat, const LaneView& lane, const HeatEdit& change)
{
    RunWrite write;
    write.crewId = lane.crew;
    write.discipline = kParallel;
    write.attempt = heat;
    // The field is an optional inside an optional. An empty outer one means the edit does not name
    // the finish and the lane's value is kept; an empty inner one means the finish is to be
    // removed.
    const OptCs finish = change.finishCs ? *change.finishCs : lane.finishCs;
    write.finishCs = finish;
    // Falls back to the stored status, not the effective one; otherwise editing a finish would
    // write a carried disqualification into this heat's run, where it would outlive the one it
    // came from.
    write.status = change.status.value_or(lane.storedStatus);
    write.forcedLast = change.forcedLast.value_or(lane.forcedLast);
    write.forcedLastReason = change.forcedLastReason.value_or(lane.forcedLastReason);
    // Without a finish the time is written as none, so removing a finish also removes the time
    // that belonged to it.
    write.timeCs = finish ? lane.timeCs : OptCs();
    return saveRun(db, write);
}

std::vector<StaleHeat> staleHeats(const Database& db, CategoryId categoryId)
{
    BracketData data(db, categoryId);
    const std::optional<Computed> computed = compute(db, categoryId, data);
    if (!computed)
        return {};
    // Runs of each heat in run-id order.
    std::map<int, std::vector<const RunRecord*>> runsOfHeat;
    // data.runs is ordered by crew, so the runs are regrouped by heat and then sorted by id to
    // list the crews in the order their runs were created.
    for (const auto& [key, run] : data.runs)
        runsOfHeat[key.second].push_back(&run);
    for (auto& [heat, list] : runsOfHeat)
        std::sort(list.begin(), list.end(), [](const RunRecord* a, const RunRecord* b) { return a->id < b->id; });

    std::vector<StaleHeat> stale;
    for (const HeatView& heat : computed->view.heats) {
        // An empty side equals no crew. A run stored in a heat whose crews are not known yet
        // therefore counts as stale, which is what lets a reset spread to later heats.
        auto inHeat = [&heat](CrewId crew) { return heat.crews[0] == crew || heat.crews[1] == crew; };
        StaleHeat entry{heat.heat, {}};
        if (const auto it = runsOfHeat.find(heat.heat); it != runsOfHeat.end())
            for (const RunRecord* run : it->second)
                if (!inHeat(run->crewId))
                    entry.crews.push_back(run->crewId);
        if (const auto record = data.records.find(heat.heat); record != data.records.end()) {
            const std::optional<CrewId> decision = record->second.winnerCrewId;
            // The decision's crew is added only if a run has not already listed it, so it is not
            // named twice.
            if (decision && !inHeat(*decision)
                && std::find(entry.crews.begin(), entry.crews.end(), *decision) == entry.crews.end())
                entry.crews.push_back(*decision);
        }
        if (!entry.crews.empty())
            stale.push_back(std::move(entry));
    }
    return stale;
}

std::vector<int> resetStaleHeats(Database& db, CategoryId categoryId)
{
    return db.transaction([&] {
        std::set<int> cleared;
        // Clearing a heat can take away its winner, which empties a side of a later heat and makes
        // the runs there stale, so the list is computed again after each pass. The loop ends
        // because a cleared heat holds neither runs nor a decision and cannot become stale again.
        for (std::vector<StaleHeat> stale = staleHeats(db, categoryId); !stale.empty();
             stale = staleHeats(db, categoryId)) {
            for (const StaleHeat& heat : stale) {
                // Removes the runs of both current and former crews of the heat. The subquery
                // keeps other categories, which use the same heat numbers, untouched.
                db.run(QStringLiteral("DELETE FROM run WHERE discipline = ? AND attempt = ? "
                                      "AND crew_id IN (SELECT id FROM crew WHERE category_id = ?)"),
                       {kParallel, heat.heat, categoryId});
                db.run(QStringLiteral("UPDATE parallel_heat SET start_cs = NULL, winner_crew_id = NULL, "
                                      "decision_reason = '' WHERE category_id = ? AND heat = ?"),
                       {categoryId, heat.heat});
                cleared.insert(heat.heat);
            }
        }
        return std::vector<int>(cleared.begin(), cleared.end());
    });
}

std::vector<CrewId> bracketSeeds(const Database& db, CategoryId categoryId)
{
    const std::vector<ResultRow> sprint = disciplineResults(db, kSprint, categoryId);
    // Without a single sprint place there is nothing to seed by, and ordering by start order alone
    // would look like a real seeding.
    if (std::none_of(sprint.begin(), sprint.end(), [](const ResultRow& row) { return row.place.has_value(); }))
        return {};
    std::unordered_map<CrewId, const ResultRow*> sprintRow;
    for (const ResultRow& row : sprint)
        sprintRow.emplace(row.crew.id, &row);
    const std::map<CrewId, EventDisqualification> disqualified = eventDisqualifications(db, kParallel, categoryId);

    struct Candidate {
        CrewId crew;
        int group; // 0 placed in the sprint, 1 sprint row without place, 2 no sprint row
        // Its meaning depends on the group: sprint place, sprint start order or start number. Keys
        // are compared only within one group.
        int key;
    };
    std::vector<Candidate> candidates;
    for (const Crew& crew : participatingCrews(db, categoryId, kParallel)) {
        if (crew.outOfCompetition || disqualified.contains(crew.id))
            continue;
        const auto it = sprintRow.find(crew.id);
        // A missing start number becomes 0 and so sorts ahead of the numbered crews in this last
        // group.
        if (it == sprintRow.end())
            candidates.push_back({crew.id, 2, crew.startNumber.value_or(0)});
        else if (it->second->place)
            candidates.push_back({crew.id, 0, *it->second->place});
        else
            candidates.push_back({crew.id, 1, it->second->startOrder});
    }
    // Group decides first: a crew placed 9th in the sprint comes before an unplaced one with start
    // order 1. Equal keys, such as a shared sprint place, keep the order of participatingCrews.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.group != b.group ? a.group < b.group : a.key < b.key;
    });
    std::vector<CrewId> seeds;
    seeds.reserve(candidates.size());
    for (const Candidate& c : candidates)
        seeds.push_back(c.crew);
    return seeds;
}

std::vector<CrewId> buildBracketFromSprint(Database& db, CategoryId categoryId, const QString& firstStart,
                                           int intervalMinutes, const QString& startDate)
{
    const std::vector<CrewId> seeds = bracketSeeds(db, categoryId);
    // The bracket and the times are worked out before the transaction opens, so a failure here
    // leaves the stored data as it was.
    const std::vector<BracketHeat> heats = buildBracket(static_cast<int>(seeds.size()));
    const QStringList times = startTimes(firstStart, intervalMinutes, static_cast<int>(heats.size()));

    StartOrderSettings settings = parallelStartDefaults();
    settings.firstStart = firstStart;
    settings.intervalMinutes = intervalMinutes;
    settings.startDate = startDate;

    std::vector<StartListEntry> entries;
    entries.reserve(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i)
        entries.push_back({seeds[i], static_cast<int>(i) + 1, QString(), QString()});

    HeatPlan plan;
    for (const BracketHeat& heat : heats) {
        // Heat numbers start at 1 and list positions at 0, so heat 3 takes times[2]. A heat beyond
        // the end of the list gets an empty planned time.
        const auto k = static_cast<qsizetype>(heat.heat - 1);
        plan.emplace_back(heat.heat, k < times.size() ? times[k] : QString());
    }

    // Settings, seeding and plan describe the same bracket, so they are saved together; a new
    // seeding beside an old plan would not match its heats.
    db.transaction([&] {
        saveStartOrderSettings(db, kParallel, categoryId, settings);
        saveStartList(db, kParallel, categoryId, entries);
        saveHeatPlan(db, categoryId, plan);
    });
    return seeds;
}

bool seedingOutdated(const Database& db, CategoryId categoryId)
{
    const std::vector<CrewId> stored = storedSeeds(db, categoryId);
    // The order counts, so two crews swapping sprint places is enough to make the seeding
    // outdated. With nothing stored the answer is false and the sprint is not read.
    return !stored.empty() && stored != bracketSeeds(db, categoryId);
}

} // namespace plyx
