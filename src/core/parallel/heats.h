#pragma once

// Deciding parallel-sprint heats and ranking the crews of a bracket. Who races
// in a heat is never stored: it follows from the seeding and the outcomes of
// the earlier heats, every time the bracket is resolved. All functions here
// are pure.

#include "core/entities.h"
#include "core/parallel/bracket.h"
#include "core/times.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace plyx {

// One crew's side of a heat as far as the outcome is concerned.
struct HeatEntry {
    OptCs resultCs;        // time + penalties; none without status ok and a time
    bool entered = false;  // a status other than ok, or a time
    bool autoLoss = false; // an automatic-loss penalty, or a forced last place

    bool operator==(const HeatEntry&) const = default;
};

// The side (0 or 1) that wins, or none when the results do not decide it.
std::optional<int> heatOutcome(const HeatEntry& a, const HeatEntry& b);

enum class HeatState { Waiting, Ready, Partial, Decision, Done };

QString heatStateId(HeatState state);
// The label shown for a heat; empty for a heat that is done (the screen shows
// its winner instead).
QString heatStateLabel(HeatState state);
// Every state with an id and a label, in lifecycle order.
struct HeatStateLabel {
    HeatState state;
    QString id;
    QString label;
};
const std::vector<HeatStateLabel>& heatStateLabels();

// What is recorded for one heat: each crew's entry and the secretary's decision.
struct HeatInput {
    std::map<CrewId, HeatEntry> entries;
    std::optional<CrewId> decision;
};
using HeatInputs = std::map<int, HeatInput>; // by heat number

struct ResolvedHeat : BracketHeat {
    std::array<std::optional<CrewId>, 2> crews;
    std::optional<CrewId> winner;
    std::optional<CrewId> loser;
    bool decided = false; // the winner comes from the secretary's decision
    HeatState state = HeatState::Waiting;
};

// Walks the heats in number order and fills in their crews and outcomes.
// seeds[0] is seed 1. A stored decision counts only while both sides are
// entered, the results leave the heat undecided and it names one of the two.
std::vector<ResolvedHeat> resolveHeats(const std::vector<BracketHeat>& heats, const std::vector<CrewId>& seeds,
                                       const HeatInputs& inputs);

// Heats that can take input but have no winner yet: ready, partial, decision.
std::vector<ResolvedHeat> openHeats(const std::vector<ResolvedHeat>& heats);

// The side (0 or 1) that chooses the start lane: the better seed, unless both
// previous results are known and differ, then the better previous result.
int laneChoice(int seedA, int seedB, OptCs previousA = std::nullopt, OptCs previousB = std::nullopt);

struct ParallelPlace {
    CrewId crewId = 0;
    std::optional<int> place;
    int points = 0;
    std::optional<QString> round; // where the crew went out, or the final it races
    std::optional<int> heat;      // the last heat the crew is in

    bool operator==(const ParallelPlace&) const = default;
};

// A crew's result in a heat (none without one).
using HeatResultLookup = std::function<OptCs(CrewId crew, int heat)>;

// Places and points of the seeded crews, by place (crews without one last),
// then by seed. Crews in `unplaceable` (disqualified from the event, out of
// competition) keep their round and heat but take no place; the crews behind
// them close up.
std::vector<ParallelPlace> parallelPlaces(const std::vector<ResolvedHeat>& heats, const std::vector<CrewId>& seeds,
                                          const HeatResultLookup& resultIn,
                                          const std::set<CrewId>& unplaceable = {});

} // namespace plyx
