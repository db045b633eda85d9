#pragma once

// Results of the run disciplines: the result rows of a category with places
// and points, computed from the stored runs on every read (nothing here is
// stored), the best of two slalom attempts, edits made on a result row, and
// the disqualification from the whole event with its carry-forward into the
// later disciplines.

#include "core/entities.h"
#include "core/penalties.h"
#include "core/runs.h"
#include "core/times.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// Where a crew stands in the parallel-sprint bracket.
struct ParallelRowInfo {
    std::optional<QString> round; // the round it went out in or the final it races
    std::optional<int> heat;      // the last heat it is in
};

// One crew taking part in a discipline, made fresh on every read.
struct ResultRow {
    Crew crew;
    int attempt = 1;              // the attempt the row shows
    std::optional<RunId> runId;   // none while the crew has no stored run
    int startOrder = 0;
    QString startTime;            // start-list text of the attempt
    OptCs scheduleStartCs;        // effective scheduled start
    OptCs plannedStartCs;         // startTime parsed
    OptCs startCs;                // own start by the clock
    OptCs finishCs;
    bool timeManual = false;
    OptCs timeCs;
    Cs penaltyCs = 0;
    OptCs resultCs;
    QString status = QStringLiteral("ok");       // effective status
    QString storedStatus = QStringLiteral("ok"); // as stored in the run ("ok" without one)
    bool forcedLast = false;
    QString forcedLastReason;
    std::optional<int> place;
    int points = 0;
    QString rankEarned;
    std::vector<RunPenalty> penalties;
    std::vector<int> gates;       // slalom: gateRow of the attempt
    // Slalom best-of-two rows only.
    std::vector<ResultRow> attempts;
    std::optional<int> bestAttempt;
    // Parallel sprint rows only.
    std::optional<ParallelRowInfo> parallel;
};

// ---- Points and gates ------------------------------------------------------------------

// Base × (1 − 0.05 × (place − 1)), rounded; 0 outside places 1 to 20. Bases:
// sprint 100, parallel 200, slalom 300, long 400, anything else 0.
int pointsForPlace(int place, const QString& discipline);

// Length max(gateCount, highest penalised gate); 0 at clean gates. Gate counts
// and numbers above kMaxSlalomGates are left out.
std::vector<int> gateRow(const std::vector<GatePenalty>& gates, int gateCount);

// ---- Ranking ------------------------------------------------------------------------------

// Fills resultCs, place and points and returns the rows in ranking order:
// regular finishers by result (equal results by start order, never sharing a
// place), forced-last finishers, dnf and discipline disqualifications by start
// order, out-of-competition finishers without a place, then everyone else.
std::vector<ResultRow> rankRuns(std::vector<ResultRow> rows, const QString& discipline);

// The rows of one attempt of the category, ranked, in start order.
std::vector<ResultRow> attemptResults(const Database& db, const QString& discipline, CategoryId categoryId,
                                      int attempt);

struct SlalomAttempt {
    OptCs timeCs;
    Cs penaltyCs = 0;
    QString status = QStringLiteral("ok");
    bool forcedLast = false;
};

struct SlalomEntry {
    CrewId crewId = 0;
    int startOrder = 0;
    bool outOfCompetition = false;
    std::array<SlalomAttempt, 2> attempts;
};

struct SlalomRanking {
    CrewId crewId = 0;
    OptCs resultCs;                 // the best attempt's result
    std::optional<int> bestAttempt; // 1 or 2
    bool forced = false;            // only a forced-last attempt has a result
    bool didNotFinish = false;
    std::optional<int> place;
    int points = 0;
};

// Best of two attempts; returned in ranking order.
std::vector<SlalomRanking> rankSlalom(const std::vector<SlalomEntry>& crews);

// One row per crew: its best attempt's row (attempt 1 without one) with the
// best-of-two result, place and points, both attempt rows in `attempts`; in
// start order.
std::vector<ResultRow> slalomResults(const Database& db, CategoryId categoryId);

// Placed rows by place, then out-of-competition rows with a result by result
// and start order, then all others by start order.
std::vector<ResultRow> slalomBestOrder(std::vector<ResultRow> rows);

// The one source of a discipline's rows: the slalom without an attempt gives
// the best-of-two rows, the parallel sprint without an attempt its bracket
// rows, anything else the rows of the attempt (1 when not given).
std::vector<ResultRow> disciplineResults(const Database& db, const QString& discipline, CategoryId categoryId,
                                         std::optional<int> attempt = std::nullopt);

// ---- Edits on a result row ----------------------------------------------------------------

// The fields one edit names; the others come from the row.
struct RunEdit {
    std::optional<OptCs> startCs;
    std::optional<OptCs> finishCs;
    std::optional<bool> timeManual;
    std::optional<QString> status;
    std::optional<bool> forcedLast;
    std::optional<QString> forcedLastReason;
    std::optional<OptCs> timeCs;
};

// Writes the edit through saveRun. The status kept from the row is the stored
// one, so that a disqualification shown from an earlier discipline is not
// written into this run.
RunId recordRunEdit(Database& db, const ResultRow& row, const RunEdit& change, const QString& discipline,
                    int attempt);

// ---- Disqualification from the event -------------------------------------------------------

struct EventDisqualification {
    QString discipline; // where it was recorded
    QString status;     // dsq_event

    bool operator==(const EventDisqualification&) const = default;
};

// The first discipline before `discipline` in which the crew's first run is
// disqualified from the event.
std::optional<EventDisqualification> eventDisqualification(const Database& db, CrewId crewId,
                                                           const QString& discipline, CategoryId categoryId);
// eventDisqualification for every crew of the category at once.
std::map<CrewId, EventDisqualification> eventDisqualifications(const Database& db, const QString& discipline,
                                                               CategoryId categoryId);
// A stored "ok" (or no run) becomes dsq_event after such a disqualification.
QString effectiveStatus(const Database& db, CrewId crewId, const QString& discipline, CategoryId categoryId,
                        const QString& status);

// The later run disciplines of the category whose result protocol is not official.
QStringList carryForwardTargets(const Database& db, const QString& discipline, CategoryId categoryId);
// Writes the status into the crew's runs of every target but the parallel
// sprint; for dsq_event also takes the crew off their start lists. Returns the
// targets, the parallel sprint included.
QStringList carryForwardDisqualification(Database& db, CrewId crewId, const QString& discipline,
                                         CategoryId categoryId, const QString& status);

} // namespace plyx
