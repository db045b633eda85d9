#pragma once

// Runs: one crew's attempt in one discipline with its clock readings,
// penalties, slalom gate penalties and outcome. Storage of runs and of the
// ranks the crews earned, the outcomes offered for a run, the scheduled
// starts shifted by late starters, and a run's time on the course.

#include "core/entities.h"
#include "core/penalties.h"
#include "core/times.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace plyx {

class Database;

using RunId = std::int64_t;

// ---- Stored runs -------------------------------------------------------------------

struct RunRecord {
    RunId id = 0;
    CrewId crewId = 0;
    QString discipline;
    int attempt = 1;      // slalom 1 or 2; parallel sprint: the heat number
    OptCs timeCs;         // authoritative only when manual or without a finish
    OptCs startCs;        // own start by the clock; absent: the scheduled start applies
    OptCs finishCs;
    bool timeManual = false;
    QString status = QStringLiteral("ok");
    bool forcedLast = false;
    QString forcedLastReason;
    std::vector<RunPenalty> penalties; // in insertion order
    std::vector<GatePenalty> gates;    // by gate number

    bool operator==(const RunRecord&) const = default;
};

// What saveRun writes. Every column is written except the clock readings and
// the manual flag, which keep their stored values unless given.
struct RunWrite {
    CrewId crewId = 0;
    QString discipline;
    int attempt = 1;
    OptCs timeCs;
    std::optional<OptCs> startCs;
    std::optional<OptCs> finishCs;
    std::optional<bool> timeManual;
    QString status = QStringLiteral("ok");
    bool forcedLast = false;
    QString forcedLastReason;
};

// The runs of one attempt for the category's crews, in row-id order.
std::vector<RunRecord> loadRuns(const Database& db, const QString& discipline, CategoryId categoryId,
                                int attempt = 1);
// loadRuns of every attempt at once, ordered by attempt and then row id.
std::vector<RunRecord> loadRunsOfAllAttempts(const Database& db, const QString& discipline, CategoryId categoryId);
// Insert or update in one transaction; returns the row id. Refuses an unknown
// status, an attempt below 1, a negative time and a clock reading outside the day.
RunId saveRun(Database& db, const RunWrite& run);
// The existing run's id, or a new empty run's.
RunId ensureRun(Database& db, CrewId crewId, const QString& discipline, int attempt);
// Replaces the run's penalty entries. Refuses a repeated code, a negative
// count and negative seconds; unknown codes are kept with their seconds.
void savePenalties(Database& db, CrewId crewId, const QString& discipline, int attempt,
                   const std::vector<RunPenalty>& penalties);
// Replaces the run's gate penalties from cells (gate 1 first; 5, 50 or 0 for
// a clean gate). Any other value fails and nothing is written. Clearing every
// cell of a crew without a run creates nothing.
void saveGatePenalties(Database& db, CrewId crewId, const QString& discipline, int attempt,
                       const std::vector<int>& cells);
void deleteRun(Database& db, CrewId crewId, const QString& discipline, int attempt);

// Some run of the discipline for a crew of the category carries anything, or a
// crew of the category has earned a rank in it.
bool hasResultData(const Database& db, const QString& discipline, CategoryId categoryId);

// ---- Ranks earned ------------------------------------------------------------------

// An empty rank clears it; a row left carrying nothing is deleted.
void setRankEarned(Database& db, CrewId crewId, const QString& discipline, const QString& rank);
// Crew → non-empty rank earned.
std::map<CrewId, QString> loadRanksEarned(const Database& db, const QString& discipline, CategoryId categoryId);

// ---- Outcomes --------------------------------------------------------------------------

struct RunOutcome {
    QString id;
    QString label;
    QString status;
    bool forcedLast = false;
    QString reason; // fixed reason; empty for last-other (typed) and non-forced outcomes
};

inline const QString kLastOtherOutcome = QStringLiteral("last-other");

// The choices offered for a run, in display order.
const std::vector<RunOutcome>& runOutcomes();
// The outcome a stored run shows.
const RunOutcome& outcomeOf(const QString& status, bool forcedLast, const QString& reason);
// The outcome, or "ok" for an unknown id.
const RunOutcome& outcomeById(const QString& id);

struct OutcomeFields {
    QString status;
    bool forcedLast = false;
    QString forcedLastReason;

    bool operator==(const OutcomeFields&) const = default;
};

// The run fields for a chosen outcome, given the stored reason.
OutcomeFields applyOutcome(const RunOutcome& outcome, const QString& storedReason);

// ---- Scheduled starts and time on the course -------------------------------------------

struct ScheduleItem {
    OptCs plannedCs;  // the start-list time parsed
    OptCs ownStartCs; // the recorded own start
};

// The effective scheduled start of each crew, walking them in start order: a
// late starter pushes the following crews to at least its start plus one
// interval until a crew starts on time or early.
std::vector<OptCs> scheduleStarts(const std::vector<ScheduleItem>& crews, Cs intervalCs);

// Time on the course: the stored time of a manual run or a run without a
// finish, else finish minus the own start (or the scheduled start without one);
// none without a run, without a start, or when the finish is before the start.
OptCs runTime(const RunRecord* run, OptCs scheduledStartCs);

} // namespace plyx
