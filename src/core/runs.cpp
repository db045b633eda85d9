/*
 * Keeps crews' runs, penalties, gate penalties and earned ranks in the database, and maps a run's
 * stored fields to the outcome a user picks and back. Loading joins three tables into one record
 * per run. The two penalty writers reach the run row through ensureRun, which inserts a missing
 * row through saveRun, so their transactions nest. Values are checked before a transaction opens,
 * and bad ones raise Error with nothing written. The last two functions only calculate: they shift
 * planned starts after a delay and pick the time a run counts with.
 */
#include "core/runs.h"

#include "core/sql_reader.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace plyx {
namespace {

bool isKnownStatus(const QString& status)
{
    const std::vector<RunStatus>& statuses = runStatuses();
    return std::any_of(statuses.begin(), statuses.end(), [&](const RunStatus& s) { return s.id == status; });
}

OptCs optionalCs(const Row& row, const char* column)
{
    return row.optionalInt(column);
}

// An empty value passes, because a missing clock reading is legal. The upper bound is exclusive:
// kCsPerDay itself is refused, as it would be midnight of the next day.
void checkClock(const OptCs& cs, const QString& what)
{
    if (cs && (*cs < 0 || *cs >= kCsPerDay))
        throw Error(QStringLiteral("%1 вне суток: %2").arg(what).arg(*cs));
}

// Looks a run up by crew, discipline and attempt, the key under which saveRun keeps a single row.
// Nothing found is an ordinary answer here, not an error, and callers use it to decide whether a
// row must be made.
std::optional<RunId> findRunId(const Database& db, CrewId crewId, const QString& discipline, int attempt)
{
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT id FROM run WHERE crew_id = ? AND discipline = ? AND attempt = ?"),
               {crewId, discipline, attempt});
    if (!row)
        return std::nullopt;
    return row->integer("id");
}

} // namespace

// ---- Stored runs -------------------------------------------------------------------

namespace {

// Three statements whatever the number of runs: runs, penalties, gates.
std::vector<RunRecord> loadRunsWhere(const Database& db, const QString& discipline, CategoryId categoryId,
                                     std::optional<int> attempt)
{
    // The same filter text goes into all three statements, so each of them needs the run table
    // under the alias r. Numbered parameters let the text sit anywhere in a statement while the
    // bindings stay the same.
    const QString runFilter =
        QStringLiteral("r.discipline = ?1 AND r.crew_id IN (SELECT id FROM crew WHERE category_id = ?2)")
        + (attempt ? QStringLiteral(" AND r.attempt = ?3") : QString());
    const auto bindFilter = [&](SqlReader& reader) {
        reader.bind(1, discipline).bind(2, categoryId);
        // Without an attempt the text has no ?3, so there is no third parameter to bind.
        if (attempt)
            reader.bind(3, *attempt);
    };

    std::vector<RunRecord> runs;
    // Holds positions and not pointers, since push_back may move the records while the vector
    // grows.
    std::unordered_map<RunId, std::size_t> indexById;
    SqlReader runReader(db, QStringLiteral("SELECT r.id, r.crew_id, r.discipline, r.attempt, r.time_cs, r.start_cs, "
                                           "r.finish_cs, r.time_manual, r.status, r.forced_last, r.forced_last_reason "
                                           "FROM run r WHERE %1 ORDER BY r.attempt, r.id")
                                .arg(runFilter));
    bindFilter(runReader);
    while (runReader.next()) {
        RunRecord run;
        run.id = runReader.integer(0);
        run.crewId = runReader.integer(1);
        run.discipline = runReader.text(2);
        run.attempt = static_cast<int>(runReader.integer(3));
        run.timeCs = runReader.optionalInt(4);
        run.startCs = runReader.optionalInt(5);
        run.finishCs = runReader.optionalInt(6);
        run.timeManual = runReader.integer(7) != 0;
        run.status = runReader.text(8);
        run.forcedLast = runReader.integer(9) != 0;
        run.forcedLastReason = runReader.text(10);
        indexById.emplace(run.id, runs.size());
        runs.push_back(std::move(run));
    }
    // Without runs there is nothing to attach penalties to, so the other two statements are
    // skipped.
    if (runs.empty())
        return runs;

    // The order by rowid normally gives the penalties back in the order savePenalties inserted
    // them.
    SqlReader penaltyReader(db, QStringLiteral("SELECT p.run_id, p.code, p.count, p.seconds FROM run_penalty p "
                                               "JOIN run r ON r.id = p.run_id WHERE %1 ORDER BY p.rowid")
                                    .arg(runFilter));
    bindFilter(penaltyReader);
    while (penaltyReader.next()) {
        const auto it = indexById.find(penaltyReader.integer(0));
        // A penalty whose run was not among the rows read above is dropped, as there is no record
        // to hold it.
        if (it == indexById.end())
            continue;
        RunPenalty penalty;
        penalty.code = penaltyReader.text(1);
        penalty.count = static_cast<int>(penaltyReader.integer(2));
        // NULL leaves seconds unset, which stays distinct from a stored 0.
        if (const OptCs seconds = penaltyReader.optionalInt(3))
            penalty.seconds = static_cast<int>(*seconds);
        runs[it->second].penalties.push_back(std::move(penalty));
    }

    SqlReader gateReader(db, QStringLiteral("SELECT g.run_id, g.gate, g.seconds FROM gate_penalty g "
                                            "JOIN run r ON r.id = g.run_id WHERE %1 ORDER BY g.run_id, g.gate")
                                 .arg(runFilter));
    bindFilter(gateReader);
    while (gateReader.next()) {
        const auto it = indexById.find(gateReader.integer(0));
        if (it != indexById.end())
            runs[it->second].gates.push_back(
                {static_cast<int>(gateReader.integer(1)), static_cast<int>(gateReader.integer(2))});
    }
    return runs;
}

} // namespace

std::vector<RunRecord> loadRuns(const Database& db, const QString& discipline, CategoryId categoryId, int attempt)
{
    return loadRunsWhere(db, discipline, categoryId, attempt);
}

std::vector<RunRecord> loadRunsOfAllAttempts(const Database& db, const QString& discipline, CategoryId categoryId)
{
    return loadRunsWhere(db, discipline, categoryId, std::nullopt);
}

// Inserts the run or updates the one already there. startCs, finishCs and timeManual are kept from
// the stored row when the caller leaves them unset. timeCs, status, forcedLast and its reason are
// overwritten on every call, so a caller changing one of these must pass the current values of the
// others.
RunId saveRun(Database& db, const RunWrite& run)
{
    if (!isKnownStatus(run.status))
        throw Error(QStringLiteral("Неизвестный статус попытки: %1").arg(run.status));
    if (run.attempt < 1)
        throw Error(QStringLiteral("Номер попытки должен быть положительным: %1").arg(run.attempt));
    if (run.timeCs && *run.timeCs < 0)
        throw Error(QStringLiteral("Время на дистанции не может быть отрицательным"));
    // The field is an optional inside an optional. Outer empty means leave the stored start alone;
    // outer set with an empty inside means erase it. Only the second form reaches the check, which
    // lets the empty value through.
    if (run.startCs)
        checkClock(*run.startCs, QStringLiteral("Время старта"));
    if (run.finishCs)
        checkClock(*run.finishCs, QStringLiteral("Время финиша"));

    // Reading the old row and writing the new one share a transaction, so the kept values cannot
    // be out of date by the time they are written.
    return db.transaction([&] {
        const std::optional<Row> existing = db.get(
            QStringLiteral("SELECT id, start_cs, finish_cs, time_manual FROM run "
                           "WHERE crew_id = ? AND discipline = ? AND attempt = ?"),
            {run.crewId, run.discipline, run.attempt});
        const OptCs startCs = run.startCs ? *run.startCs : (existing ? optionalCs(*existing, "start_cs") : OptCs());
        const OptCs finishCs =
            run.finishCs ? *run.finishCs : (existing ? optionalCs(*existing, "finish_cs") : OptCs());
        // A new run for which the caller says nothing gets false.
        const bool timeManual =
            run.timeManual ? *run.timeManual : (existing && existing->integer("time_manual") != 0);
        // The row is updated in place so that its id survives: run_penalty and gate_penalty refer
        // to the run by that id.
        if (existing) {
            const RunId id = existing->integer("id");
            db.run(QStringLiteral("UPDATE run SET time_cs = ?, start_cs = ?, finish_cs = ?, time_manual = ?, "
                                  "status = ?, forced_last = ?, forced_last_reason = ? WHERE id = ?"),
                   {run.timeCs, startCs, finishCs, timeManual, run.status, run.forcedLast, run.forcedLastReason, id});
            return id;
        }
        db.run(QStringLiteral("INSERT INTO run (crew_id, discipline, attempt, time_cs, start_cs, finish_cs, "
                              "time_manual, status, forced_last, forced_last_reason) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {run.crewId, run.discipline, run.attempt, run.timeCs, startCs, finishCs, timeManual, run.status,
                run.forcedLast, run.forcedLastReason});
        // Must directly follow the INSERT, as another insert on the connection would change the
        // value.
        return static_cast<RunId>(db.lastInsertId());
    });
}

// Returns the id of an existing run without touching its fields. Otherwise a row with the defaults
// of RunWrite is stored, giving penalties a run to refer to before any time is known.
RunId ensureRun(Database& db, CrewId crewId, const QString& discipline, int attempt)
{
    return db.transaction([&] {
        if (const std::optional<RunId> id = findRunId(db, crewId, discipline, attempt))
            return *id;
        RunWrite empty;
        empty.crewId = crewId;
        empty.discipline = discipline;
        empty.attempt = attempt;
        return saveRun(db, empty);
    });
}

// Replaces the run's whole penalty list, so codes absent from the argument are removed. An empty
// list clears the penalties, and still creates the run if there was none, unlike
// saveGatePenalties.
void savePenalties(Database& db, CrewId crewId, const QString& discipline, int attempt,
                   const std::vector<RunPenalty>& penalties)
{
    std::set<QString> codes;
    for (const RunPenalty& p : penalties) {
        if (p.code.isEmpty())
            throw Error(QStringLiteral("У штрафа нет кода"));
        // insert reports false for a code already in the set, so a repeated code is refused and
        // not summed.
        if (!codes.insert(p.code).second)
            throw Error(QStringLiteral("Штраф «%1» указан дважды").arg(p.code));
        if (p.count < 0)
            throw Error(QStringLiteral("Число штрафов «%1» не может быть отрицательным").arg(p.code));
        if (p.seconds && *p.seconds < 0)
            throw Error(QStringLiteral("Секунды штрафа «%1» не могут быть отрицательными").arg(p.code));
    }
    db.transaction([&] {
        const RunId runId = ensureRun(db, crewId, discipline, attempt);
        db.run(QStringLiteral("DELETE FROM run_penalty WHERE run_id = ?"), {runId});
        for (const RunPenalty& p : penalties)
            db.run(QStringLiteral("INSERT INTO run_penalty (run_id, code, count, seconds) VALUES (?, ?, ?, ?)"),
                   {runId, p.code, p.count, p.seconds});
    });
}

// Takes one cell per gate, the first cell being gate 1, and replaces the stored gates of the run.
// Only penalised gates are stored: cells 0, 5, 0, 50 become gate 2 with 5 and gate 4 with 50.
void saveGatePenalties(Database& db, CrewId crewId, const QString& discipline, int attempt,
                       const std::vector<int>& cells)
{
    std::vector<GatePenalty> entries;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int gate = static_cast<int>(i) + 1;
        const int value = cells[i];
        // Tested before the gate limit, so clean cells beyond kMaxSlalomGates are accepted and
        // only a penalty out there is refused.
        if (value == 0)
            continue;
        if (gate > kMaxSlalomGates)
            throw Error(QStringLiteral("Ворот на трассе слалома не больше %1, а штраф указан на воротах %2")
                            .arg(kMaxSlalomGates)
                            .arg(gate));
        if (value != 5 && value != 50)
            throw Error(QStringLiteral("Штраф на воротах %1: %2 — бывает только 5 или 50 (V.16.18, V.16.19)")
                            .arg(gate)
                            .arg(value));
        entries.push_back({gate, value});
    }
    db.transaction([&] {
        // A clean row for a crew without a run must not create one. If the run exists, the code
        // goes on, because gates stored earlier still have to be deleted.
        if (entries.empty() && !findRunId(db, crewId, discipline, attempt))
            return;
        const RunId runId = ensureRun(db, crewId, discipline, attempt);
        db.run(QStringLiteral("DELETE FROM gate_penalty WHERE run_id = ?"), {runId});
        for (const GatePenalty& g : entries)
            db.run(QStringLiteral("INSERT INTO gate_penalty (run_id, gate, seconds) VALUES (?, ?, ?)"),
                   {runId, g.gate, g.seconds});
    });
}

// Deleting a run that does not exist matches no row and passes silently.
void deleteRun(Database& db, CrewId crewId, const QString& discipline, int attempt)
{
    db.run(QStringLiteral("DELETE FROM run WHERE crew_id = ? AND discipline = ? AND attempt = ?"),
           {crewId, discipline, attempt});
}

// Tells whether the category has anything entered in the discipline. A bare run row does not
// count: it needs a clock reading, a time, a manual mark, a status other than ok, a forced last
// place, a reason, or a penalty or gate row. An earned rank counts too, even without a run.
// Category and discipline are bound twice, once for each half of the query.
bool hasResultData(const Database& db, const QString& discipline, CategoryId categoryId)
{
    const std::optional<Row> row = db.get(
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM run r JOIN crew c ON c.id = r.crew_id "
            "WHERE c.category_id = ? AND r.discipline = ? AND (r.start_cs IS NOT NULL OR r.finish_cs IS NOT NULL "
            "OR r.time_cs IS NOT NULL OR r.time_manual <> 0 OR r.status <> 'ok' OR r.forced_last <> 0 "
            "OR r.forced_last_reason <> '' OR EXISTS (SELECT 1 FROM run_penalty p WHERE p.run_id = r.id) "
            "OR EXISTS (SELECT 1 FROM gate_penalty g WHERE g.run_id = r.id))) "
            "OR EXISTS (SELECT 1 FROM crew_discipline d JOIN crew c ON c.id = d.crew_id "
            "WHERE c.category_id = ? AND d.discipline = ? AND d.rank_earned <> '') AS found"),
        {categoryId, discipline, categoryId, discipline});
    return row && row->integer("found") != 0;
}

// ---- Ranks earned ------------------------------------------------------------------

void setRankEarned(Database& db, CrewId crewId, const QString& discipline, const QString& rank)
{
    if (!rank.isEmpty() && !sportRanks().contains(rank))
        throw Error(QStringLiteral("Неизвестный спортивный разряд: %1").arg(rank));
    db.transaction([&] {
        if (!rank.isEmpty()) {
            db.run(QStringLiteral("INSERT INTO crew_discipline (crew_id, discipline, rank_earned) VALUES (?, ?, ?) "
                                  "ON CONFLICT (crew_id, discipline) DO UPDATE SET rank_earned = excluded.rank_earned"),
                   {crewId, discipline, rank});
            return;
        }
        // The rank is blanked first because the DELETE below looks for an empty one. Only rows
        // with participates = 1 are then removed; a row with another value stays, since it still
        // records that setting.
        db.run(QStringLiteral("UPDATE crew_discipline SET rank_earned = '' WHERE crew_id = ? AND discipline = ?"),
               {crewId, discipline});
        db.run(QStringLiteral("DELETE FROM crew_discipline WHERE crew_id = ? AND discipline = ? "
                              "AND participates = 1 AND rank_earned = ''"),
               {crewId, discipline});
    });
}

// Crews without a rank are absent from the map, so a lookup must allow for a missing key.
std::map<CrewId, QString> loadRanksEarned(const Database& db, const QString& discipline, CategoryId categoryId)
{
    std::map<CrewId, QString> ranks;
    for (const Row& row : db.all(QStringLiteral("SELECT d.crew_id, d.rank_earned FROM crew_discipline d "
                                                "JOIN crew c ON c.id = d.crew_id "
                                                "WHERE c.category_id = ? AND d.discipline = ? AND d.rank_earned <> ''"),
                                 {categoryId, discipline}))
        ranks.emplace(row.integer("crew_id"), row.text("rank_earned"));
    return ranks;
}

// ---- Outcomes --------------------------------------------------------------------------

const std::vector<RunOutcome>& runOutcomes()
{
    static const std::vector<RunOutcome> outcomes = {
        {QStringLiteral("ok"), QStringLiteral("Финишировал"), QStringLiteral("ok"), false, {}},
        {QStringLiteral("last-capsize"), QStringLiteral("Финишировал, последнее место: переворот рафта"),
         QStringLiteral("ok"), true, QStringLiteral("Переворот рафта")},
        {QStringLiteral("last-incomplete"), QStringLiteral("Финишировал, последнее место: неполный состав"),
         QStringLiteral("ok"), true, QStringLiteral("Неполный состав")},
        {QStringLiteral("last-limit"), QStringLiteral("Финишировал, последнее место: превышен лимит времени"),
         QStringLiteral("ok"), true, QStringLiteral("Превышен лимит времени")},
        {kLastOtherOutcome, QStringLiteral("Финишировал, последнее место: другая причина"), QStringLiteral("ok"),
         true, {}},
        {QStringLiteral("dns"), QStringLiteral("Не стартовал (Н/СТ)"), QStringLiteral("dns"), false, {}},
        {QStringLiteral("dnf"), QStringLiteral("Не финишировал (Н/ФИН)"), QStringLiteral("dnf"), false, {}},
        {QStringLiteral("dsq_run"), QStringLiteral("Дисквалификация на попытку (ДИСКВ/П)"),
         QStringLiteral("dsq_run"), false, {}},
        {QStringLiteral("dsq_discipline"), QStringLiteral("Дисквалификация на дисциплину (ДИСКВ/ДИС)"),
         QStringLiteral("dsq_discipline"), false, {}},
        {QStringLiteral("dsq_event"), QStringLiteral("Дисквалификация на соревнования (ДИСКВ/С)"),
         QStringLiteral("dsq_event"), false, {}},
    };
    return outcomes;
}

// An unknown id gives the first outcome, a plain finish, and not an error.
const RunOutcome& outcomeById(const QString& id)
{
    const std::vector<RunOutcome>& outcomes = runOutcomes();
    const auto it = std::find_if(outcomes.begin(), outcomes.end(), [&](const RunOutcome& o) { return o.id == id; });
    return it == outcomes.end() ? outcomes.front() : *it;
}

// Finds the outcome to show for stored fields. A status other than ok decides alone, and
// forcedLast is then ignored: dnf with forcedLast set still gives the dnf outcome. A forced last
// place is told apart by its reason, compared by searchKey, and a reason matching no fixed one
// gives kLastOtherOutcome.
const RunOutcome& outcomeOf(const QString& status, bool forcedLast, const QString& reason)
{
    const std::vector<RunOutcome>& outcomes = runOutcomes();
    if (status != RunStatusId::ok || !forcedLast) {
        const auto it = std::find_if(outcomes.begin(), outcomes.end(),
                                     [&](const RunOutcome& o) { return !o.forcedLast && o.status == status; });
        return it == outcomes.end() ? outcomes.front() : *it;
    }
    const QString key = searchKey(reason);
    for (const RunOutcome& o : outcomes)
        if (o.forcedLast && !o.reason.isEmpty() && searchKey(o.reason) == key)
            return o;
    return outcomeById(kLastOtherOutcome);
}

// The reverse of outcomeOf: gives the fields to store for a chosen outcome. storedReason matters
// only for kLastOtherOutcome, whose own reason is empty; for the others the reason comes from the
// table.
OutcomeFields applyOutcome(const RunOutcome& outcome, const QString& storedReason)
{
    OutcomeFields fields{outcome.status, outcome.forcedLast, outcome.reason};
    if (outcome.id != kLastOtherOutcome)
        return fields;
    const QString key = searchKey(storedReason);
    for (const RunOutcome& o : runOutcomes())
        if (!o.reason.isEmpty() && searchKey(o.reason) == key)
            return fields; // a fixed reason would turn the choice back into that outcome
    fields.forcedLastReason = storedReason;
    return fields;
}

// ---- Scheduled starts and time on the course -------------------------------------------

std::vector<OptCs> scheduleStarts(const std::vector<ScheduleItem>& crews, Cs intervalCs)
{
    std::vector<OptCs> effective;
    effective.reserve(crews.size());
    OptCs carried;
    for (const ScheduleItem& crew : crews) {
        OptCs e = crew.plannedCs;
        // Taking the later of the two means a gap in the plan absorbs the delay, and a crew is not
        // moved ahead of its planned start.
        if (e && carried && intervalCs > 0)
            e = std::max(*e, *carried + intervalCs);
        // A start of exactly 0 is how a bare time on the course is entered.
        const bool ownCounts = crew.ownStartCs && *crew.ownStartCs != 0;
        // A real start replaces the estimate, and is carried on only if later than planned.
        // Without one, the shifted start is carried, but only if it differs from the plan.
        if (ownCounts)
            carried = (crew.plannedCs && *crew.ownStartCs > *crew.plannedCs) ? crew.ownStartCs : OptCs();
        else
            carried = (e && e != crew.plannedCs) ? e : OptCs();
        effective.push_back(e);
    }
    return effective;
}

OptCs runTime(const RunRecord* run, OptCs scheduledStartCs)
{
    if (!run)
        return std::nullopt;
    // A manual time wins even when both clock readings exist. Without a finish nothing can be
    // calculated, so the stored time is used, which may be empty.
    if (run->timeManual || !run->finishCs)
        return run->timeCs;
    // Here the stored timeCs is ignored and the time comes from the clock readings, with the
    // scheduled start handed over as the fallback.
    return elapsedCsWithFallback(run->startCs, run->finishCs, scheduledStartCs);
}

} // namespace plyx
