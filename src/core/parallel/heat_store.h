#pragma once

// The stored facts of parallel-sprint heats, one row per category and heat:
// the planned time, the common clock start of both crews and the secretary's
// decision. The crews of a heat are never stored.

#include "core/entities.h"
#include "core/times.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace plyx {

class Database;

struct HeatRecord {
    int heat = 0;
    QString plannedTime;                // HH:MM:SS or empty
    OptCs startCs;                      // common start by the clock
    std::optional<CrewId> winnerCrewId; // the secretary's decision
    QString decisionReason;             // empty without a decision

    bool operator==(const HeatRecord&) const = default;
};

// (heat, planned time) pairs.
using HeatPlan = std::vector<std::pair<int, QString>>;

// In heat order.
std::vector<HeatRecord> loadHeats(const Database& db, CategoryId categoryId);
// Inserts an empty row when the heat has none.
void ensureHeat(Database& db, CategoryId categoryId, int heat);
// Drops the rows of heats outside the plan and sets the planned times of the
// others; starts and decisions of kept heats stay.
void saveHeatPlan(Database& db, CategoryId categoryId, const HeatPlan& plan);
void setHeatPlannedTime(Database& db, CategoryId categoryId, int heat, const QString& text);
void setHeatStart(Database& db, CategoryId categoryId, int heat, OptCs startCs);
// Stores the winner; the reason is kept only with a winner.
void setHeatDecision(Database& db, CategoryId categoryId, int heat, std::optional<CrewId> crewId,
                     const QString& reason);

} // namespace plyx
