#pragma once

// The parallel sprint as the rest of the program reads it: the bracket view
// of a category (seeds, heats with their crews and lanes, places), its result
// rows ranked by the bracket, the edits of a crew's heat, heats whose stored
// runs no longer fit the bracket, and the seeding from the sprint.

#include "core/entities.h"
#include "core/parallel/bracket.h"
#include "core/parallel/heat_store.h"
#include "core/parallel/heats.h"
#include "core/penalties.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/startlists.h"
#include "core/times.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// The heats' start order while none is stored: first start 10:00, every 5
// minutes, no start date.
StartOrderSettings parallelStartDefaults();

// One crew's side of a heat.
struct LaneView {
    CrewId crew = 0;
    int seed = 0;
    OptCs finishCs;
    OptCs timeCs;
    std::vector<RunPenalty> penalties;
    Cs penaltyCs = 0;
    OptCs resultCs;
    QString status = QStringLiteral("ok");       // effective
    QString storedStatus = QStringLiteral("ok"); // as stored in the heat's run ("ok" without one)
    bool forcedLast = false;
    QString forcedLastReason;
    bool timeManual = false;
    bool entered = false;
    bool autoLoss = false;
    bool choosesLane = false;
    std::optional<RunId> runId;
};

struct HeatView : ResolvedHeat {
    QString plannedTime;
    OptCs startCs;
    QString decisionReason;
    std::array<std::optional<LaneView>, 2> lanes;
    std::array<QString, 2> sources; // where a crew not known yet comes from
};

struct ParallelView {
    BracketSizes sizes;
    std::vector<CrewId> seeds; // seed 1 first
    std::vector<HeatView> heats;
    std::vector<ParallelPlace> places;
};

// The bracket of the category; none while the seeding holds fewer than 2 or
// more than 32 crews.
std::optional<ParallelView> parallelView(const Database& db, CategoryId categoryId);

// One ResultRow per crew taking part in the parallel sprint, in start order
// (seed order), with places and points from the bracket.
std::vector<ResultRow> parallelResults(const Database& db, CategoryId categoryId);

// The fields one edit of a crew's heat names; the others come from the lane.
struct HeatEdit {
    std::optional<OptCs> finishCs;
    std::optional<QString> status;
    std::optional<bool> forcedLast;
    std::optional<QString> forcedLastReason;
};

// Writes the crew's run of the heat (attempt = heat) through saveRun. The
// run's own start is left alone; a status shown only because of an earlier
// disqualification is not written into the run.
RunId recordHeatEdit(Database& db, int heat, const LaneView& lane, const HeatEdit& change);

struct StaleHeat {
    int heat = 0;
    std::vector<CrewId> crews; // with a run or the decision here, but not in the heat

    bool operator==(const StaleHeat&) const = default;
};

// Heats of the bracket holding runs, or a decision, of crews that are no
// longer in them; in heat order.
std::vector<StaleHeat> staleHeats(const Database& db, CategoryId categoryId);
// Until no heat is stale: deletes every run of each stale heat and clears its
// clock start and decision (the planned time stays). Returns the cleared heat
// numbers, ascending.
std::vector<int> resetStaleHeats(Database& db, CategoryId categoryId);

// The seeding the sprint gives: crews taking part in the parallel sprint, in
// competition and not disqualified from the event, by sprint place, then by
// sprint start order, then by start number. Empty while no sprint crew has a
// place.
std::vector<CrewId> bracketSeeds(const Database& db, CategoryId categoryId);
// Stores the start-order settings, the seeding and the heat plan in one
// transaction; fails (storing nothing) when the seeding has fewer than 2 or
// more than 32 crews. Runs and decisions of heats that keep their numbers stay.
// Returns the seeds.
std::vector<CrewId> buildBracketFromSprint(Database& db, CategoryId categoryId, const QString& firstStart,
                                           int intervalMinutes, const QString& startDate);
// A seeding is stored and differs from bracketSeeds.
bool seedingOutdated(const Database& db, CategoryId categoryId);

} // namespace plyx
