/*
 * Turns stored runs, start lists and penalties into ranked result rows, and writes edits and
 * disqualifications back as runs. Data for a category is read once into a shared context, rows are
 * built for one attempt in start order, ranked, and then put back in start order. Slalom builds
 * both attempts this way and then ranks each crew on its better one, while parallel results come
 * from their own module. A disqualification from the event is looked up in earlier disciplines at
 * read time and overrides only an "ok" status. It can also be written forward into later
 * disciplines that are not yet official.
 */
#include "core/results.h"

#include "core/parallel/parallel.h"
#include "core/sql_reader.h"
#include "core/startlists.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace plyx {
namespace {

// These ids are compared with text read from the database and bound into queries, so changing one
// stops it matching rows already stored.
const QString kSlalom = QStringLiteral("slalom");
const QString kParallel = QStringLiteral("parallel");
const QString kCombined = QStringLiteral("combined");
// Ranking treats the two disqualifications differently: dsq_event leaves the crew without a place
// and reaches later disciplines, while dsq_discipline stays in its own discipline and still gets a
// place after the crews with results, alongside dnf.
const QString kDsqEvent = QStringLiteral("dsq_event");
const QString kDsqDiscipline = QStringLiteral("dsq_discipline");
const QString kDnf = QStringLiteral("dnf");
const QString kOk = QStringLiteral("ok");

qsizetype disciplineRank(const QString& discipline)
{
    // Gives -1 for an id outside the vocabulary, which callers taking a discipline from outside
    // have to handle.
    return disciplineIds().indexOf(discipline);
}

// The run disciplines that come before `discipline` in vocabulary order.
QStringList disciplinesBefore(const QString& discipline)
{
    const QStringList& order = disciplineIds();
    const qsizetype index = order.indexOf(discipline);
    // Covers both the first discipline (index 0) and an unknown id (index -1). Both give an empty
    // list, and callers return early on it, so they never build an empty IN () clause.
    return index <= 0 ? QStringList() : order.mid(0, index);
}

int slalomGateCount(const Database& db)
{
    const std::optional<Row> row = db.get(QStringLiteral("SELECT slalom_gates FROM competition WHERE id = 1"));
    // Without a competition row the count is 0, and gateRow then sizes each row from the recorded
    // penalties alone.
    return row ? static_cast<int>(row->integer("slalom_gates")) : 0;
}

// A penalty without a time gives no result, so a crew that has only penalties is not ranked as if
// it had a very fast run. With a time of 9000 and a penalty of 500 the result is 9500.
OptCs sumResult(const OptCs& timeCs, Cs penaltyCs)
{
    if (!timeCs)
        return std::nullopt;
    return *timeCs + penaltyCs;
}

// "No result" sorts after every result.
bool lessOptional(const OptCs& a, const OptCs& b)
{
    if (a && b)
        return *a < *b;
    // Two missing results compare as equal (false both ways), which keeps this a valid strict
    // ordering for std::stable_sort.
    return a.has_value() && !b.has_value();
}

} // namespace

// ---- Points and gates ------------------------------------------------------------------

int pointsForPlace(int place, const QString& discipline)
{
    // Places outside 1 to 20 score nothing. This also keeps 21 − place positive in the formula
    // below.
    if (place < 1 || place > 20)
        return 0;
    // Stays 0 for a discipline not named here, and the formula then gives 20 / 40 = 0 points.
    int base = 0;
    if (discipline == QLatin1String("sprint"))
        base = 100;
    else if (discipline == kParallel)
        base = 200;
    else if (discipline == kSlalom)
        base = 300;
    else if (discipline == QLatin1String("long"))
        base = 400;
    // base × (21 − place) / 20, rounded half up, in integers.
    return (base * (21 - place) * 2 + 20) / 40;
}

// Spreads the sparse penalty list into one cell per gate, with 0 where nothing was recorded. The
// row grows past gateCount when a penalty stands on a later gate: with gateCount 3 and 50 seconds
// on gate 5 the row is 0, 0, 0, 0, 50. If a gate is listed twice, the last entry wins.
std::vector<int> gateRow(const std::vector<GatePenalty>& gates, int gateCount)
{
    // A gate the program cannot number never sizes the row (files holding one
    // are refused when opened; this holds for any database).
    const auto numbered = [](const GatePenalty& g) { return g.gate >= 1 && g.gate <= kMaxSlalomGates; };
    // The clamp turns a negative count into an empty row and caps a large one, so the cast to
    // size_t below cannot wrap.
    int length = std::clamp(gateCount, 0, kMaxSlalomGates);
    for (const GatePenalty& g : gates)
        if (numbered(g))
            length = std::max(length, g.gate);
    std::vector<int> row(static_cast<std::size_t>(length), 0);
    for (const GatePenalty& g : gates)
        if (numbered(g))
            row[static_cast<std::size_t>(g.gate - 1)] = g.seconds;
    return row;
}

// ---- Ranking ------------------------------------------------------------------------------

std::vector<ResultRow> rankRuns(std::vector<ResultRow> rows, const QString& discipline)
{
    // Sorting group per row: 1 has a regular result, 2 has a result but is forced last, 3 is dnf
    // or dsq_discipline, 4 is out of competition with a result, and 5 is everyone else, such as
    // crews with no time yet or with dsq_event. Groups 1 to 3 receive places.
    std::vector<int> group(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ResultRow& row = rows[i];
        // Result, place and points are recomputed from scratch, so whatever the incoming rows held
        // in these fields has no effect. Status, time and penalty must be final before the call.
        row.resultCs = row.status == kOk ? sumResult(row.timeCs, row.penaltyCs) : OptCs();
        row.place.reset();
        row.points = 0;
        const bool ooc = row.crew.outOfCompetition;
        if (row.resultCs && !ooc)
            group[i] = row.forcedLast ? 2 : 1;
        else if (!ooc && (row.status == kDnf || row.status == kDsqDiscipline))
            group[i] = 3;
        else if (ooc && row.resultCs)
            group[i] = 4;
        else
            group[i] = 5;
    }

    // Indexes are sorted instead of rows because group is a parallel array addressed by the
    // original index. Moving rows during the sort would break that pairing.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (group[a] != group[b])
            return group[a] < group[b];
        // Only groups 1 and 4 compare results, and both are assigned only when resultCs is set, so
        // the dereference holds. Crews forced last are ordered among themselves by start order,
        // whatever their times.
        if (group[a] == 1 || group[a] == 4) {
            if (*rows[a].resultCs != *rows[b].resultCs)
                return *rows[a].resultCs < *rows[b].resultCs;
        }
        return rows[a].startOrder < rows[b].startOrder;
    });

    std::vector<ResultRow> ranked;
    ranked.reserve(rows.size());
    int place = 0;
    for (std::size_t i : order) {
        ResultRow& row = rows[i];
        if (group[i] <= 3) {
            // Equal results do not share a place: start order decides and the count goes on. Two
            // crews on 6000 with start orders 4 and 7 take places 1 and 2, with the points of
            // those places.
            row.place = ++place;
            row.points = pointsForPlace(place, discipline);
        }
        // Each index occurs once in order, so no row is read after it has been moved out.
        ranked.push_back(std::move(row));
    }
    return ranked;
}

namespace {

// participatingCrews in two statements, with columns read by index: the crews
// of every refresh of every results screen pass through here.
std::vector<Crew> crewsTakingPart(const Database& db, CategoryId categoryId, const QString& discipline)
{
    // A crew takes part unless crew_discipline holds a row with participates = 0 for it, so a crew
    // with no row there is included. Crews without a start number come last, ordered by id.
    std::vector<Crew> crews;
    std::unordered_map<CrewId, std::size_t> indexById;
    SqlReader crewReader(db, QStringLiteral("SELECT c.id, c.category_id, c.start_number, c.representative, "
                                            "c.out_of_competition, t.id, t.name, t.country, t.region, t.district, "
                                            "t.club FROM crew c JOIN team t ON t.id = c.team_id "
                                            "WHERE c.category_id = ?1 AND NOT EXISTS (SELECT 1 FROM crew_discipline d "
                                            "WHERE d.crew_id = c.id AND d.discipline = ?2 AND d.participates = 0) "
                                            "ORDER BY c.start_number IS NULL, c.start_number, c.id"));
    crewReader.bind(1, categoryId).bind(2, discipline);
    while (crewReader.next()) {
        Crew crew;
        crew.id = crewReader.integer(0);
        crew.categoryId = crewReader.integer(1);
        if (const OptCs number = crewReader.optionalInt(2))
            crew.startNumber = static_cast<int>(*number);
        crew.representative = crewReader.text(3);
        crew.outOfCompetition = crewReader.integer(4) == 1;
        crew.team.id = crewReader.text(5);
        crew.team.name = crewReader.text(6);
        crew.team.country = crewReader.text(7);
        crew.team.region = crewReader.text(8);
        crew.team.district = crewReader.text(9);
        crew.team.club = crewReader.text(10);
        // Records the index the crew is about to get, so this must run before push_back. Indexes
        // stay valid as the vector grows, where pointers to its elements would not.
        indexById.emplace(crew.id, crews.size());
        crews.push_back(std::move(crew));
    }
    if (crews.empty())
        return crews;

    // Reads the members of the whole category in one pass. The order puts main members before
    // reserves, and that becomes the order of each crew's members list.
    SqlReader memberReader(db, QStringLiteral("SELECT m.crew_id, m.is_reserve, a.id, a.last_name, a.first_name, "
                                              "a.middle_name, a.sex, a.birth_date, a.country, a.region, a.district, "
                                              "a.club, a.sport_rank FROM crew_member m "
                                              "JOIN crew c ON c.id = m.crew_id JOIN athlete a ON a.id = m.athlete_id "
                                              "WHERE c.category_id = ? ORDER BY m.is_reserve, m.position, m.rowid"));
    memberReader.bind(1, categoryId);
    while (memberReader.next()) {
        const auto it = indexById.find(memberReader.integer(0));
        // The query does not filter by participation, so it also returns members of crews left out
        // above, and these are skipped.
        if (it == indexById.end())
            continue;
        Athlete a;
        a.id = memberReader.text(2);
        a.lastName = memberReader.text(3);
        a.firstName = memberReader.text(4);
        a.middleName = memberReader.text(5);
        a.sex = memberReader.text(6);
        a.birthDate = memberReader.text(7);
        a.country = memberReader.text(8);
        a.region = memberReader.text(9);
        a.district = memberReader.text(10);
        a.club = memberReader.text(11);
        a.sportRank = memberReader.text(12);
        crews[it->second].members.push_back({std::move(a), memberReader.integer(1) == 1});
    }
    return crews;
}

// What the rows of every attempt of a discipline share, read once.
struct AttemptContext {
    QString discipline;
    std::vector<Crew> crews; // taking part, in crew order
    std::unordered_map<CrewId, StartListEntry> entries;
    // Highest position in the start list, from which crews missing from the list are numbered
    // onwards.
    int lastPosition = 0;
    // Stays 0 for a mass start and when the category has no start order settings.
    Cs intervalCs = 0;
    std::map<CrewId, EventDisqualification> disqualified;
    std::map<CrewId, QString> ranks;
    int gateCount = 0;
};

AttemptContext loadAttemptContext(const Database& db, const QString& discipline, CategoryId categoryId)
{
    AttemptContext context;
    context.discipline = discipline;
    context.crews = crewsTakingPart(db, categoryId, discipline);
    // With no crews the other queries are skipped and the rest of the context keeps its defaults.
    // Callers check crews for empty before they use anything else.
    if (context.crews.empty())
        return context;
    for (StartListEntry& e : loadStartList(db, discipline, categoryId)) {
        context.lastPosition = std::max(context.lastPosition, e.position);
        context.entries.emplace(e.crewId, std::move(e));
    }
    const std::optional<StartOrderSettings> settings = loadStartOrderSettings(db, discipline, categoryId);
    context.intervalCs = settings && !settings->massStart ? Cs{settings->intervalMinutes} * kCsPerMinute : 0;
    context.disqualified = eventDisqualifications(db, discipline, categoryId);
    context.ranks = loadRanksEarned(db, discipline, categoryId);
    context.gateCount = discipline == kSlalom ? slalomGateCount(db) : 0;
    return context;
}

// The ranked rows of one attempt in start order; `runs` holds that attempt's runs.
std::vector<ResultRow> buildAttemptRows(const AttemptContext& context, int attempt, const std::vector<RunRecord>& runs)
{
    const bool slalom = context.discipline == kSlalom;
    const bool secondSlalom = slalom && attempt == 2;
    std::unordered_map<CrewId, const RunRecord*> runByCrew;
    // slalomResults passes the runs of both attempts together, so the filter is needed even though
    // attemptResults loads only one. The map points into runs, which must stay unchanged while the
    // rows are built.
    for (const RunRecord& run : runs)
        if (run.attempt == attempt)
            runByCrew.emplace(run.crewId, &run);

    // Rows in crew order first; crews without an entry follow the listed ones.
    int lastPosition = context.lastPosition;
    std::vector<ResultRow> rows(context.crews.size());
    for (std::size_t i = 0; i < context.crews.size(); ++i) {
        ResultRow& row = rows[i];
        row.crew = context.crews[i];
        row.attempt = attempt;
        if (const auto it = context.entries.find(row.crew.id); it != context.entries.end()) {
            row.startOrder = it->second.position;
            // The second slalom attempt uses only its own start time and is left empty when none
            // is set, rather than falling back to the first attempt's time.
            row.startTime = secondSlalom ? it->second.startTime2.value_or(QString()) : it->second.startTime;
        } else {
            // With a list ending at position 12, two unlisted crews get 13 and 14 in crew order.
            // Every row therefore has a start order that the sorts below can rely on.
            row.startOrder = ++lastPosition;
        }
        row.plannedStartCs = parseTimeOfDay(row.startTime);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ResultRow& a, const ResultRow& b) { return a.startOrder < b.startOrder; });

    // The schedule is built from rows already sorted by start order, and its output is read back
    // by the same index, so rows must not be reordered until scheduleStartCs has been copied.
    std::vector<ScheduleItem> schedule(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto it = runByCrew.find(rows[i].crew.id);
        schedule[i] = {rows[i].plannedStartCs, it != runByCrew.end() ? it->second->startCs : OptCs()};
    }
    const std::vector<OptCs> effective = scheduleStarts(schedule, context.intervalCs);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        ResultRow& row = rows[i];
        row.scheduleStartCs = effective[i];
        const auto runIt = runByCrew.find(row.crew.id);
        const RunRecord* run = runIt != runByCrew.end() ? runIt->second : nullptr;
        if (run) {
            row.runId = run->id;
            row.startCs = run->startCs;
            row.finishCs = run->finishCs;
            row.timeManual = run->timeManual;
            row.storedStatus = run->status;
            row.forcedLast = run->forcedLast;
            row.forcedLastReason = run->forcedLastReason;
            row.penalties = run->penalties;
            row.penaltyCs = penaltyTotalCs(run->penalties) + gatePenaltiesTotalCs(run->gates);
        }
        // Needs scheduleStartCs from above, since the time is worked out from the run together
        // with the scheduled start. The run pointer is null for a crew without a run.
        row.timeCs = runTime(run, row.scheduleStartCs);
        row.status = row.storedStatus;
        // The derived disqualification goes into status only, while storedStatus keeps what the
        // run holds. recordRunEdit falls back on storedStatus, so editing such a row does not
        // write dsq_event into the database. A dnf or another stored status is not overridden.
        if (row.status == kOk && context.disqualified.contains(row.crew.id))
            row.status = kDsqEvent;
        if (const auto rankIt = context.ranks.find(row.crew.id); rankIt != context.ranks.end())
            row.rankEarned = rankIt->second;
        if (slalom)
            row.gates = gateRow(run ? run->gates : std::vector<GatePenalty>(), context.gateCount);
    }

    // rankRuns returns rows in ranking order, and the sort after it restores start order for
    // display while place and points stay on the rows.
    std::vector<ResultRow> ranked = rankRuns(std::move(rows), context.discipline);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ResultRow& a, const ResultRow& b) { return a.startOrder < b.startOrder; });
    return ranked;
}

} // namespace

std::vector<ResultRow> attemptResults(const Database& db, const QString& discipline, CategoryId categoryId,
                                      int attempt)
{
    const AttemptContext context = loadAttemptContext(db, discipline, categoryId);
    if (context.crews.empty())
        return {};
    return buildAttemptRows(context, attempt, loadRuns(db, discipline, categoryId, attempt));
}

// Ranks each crew on one counted attempt. A regular attempt is preferred to a forced-last one even
// if slower: with a regular 9500 and a forced 9000, attempt 1 counts and 9000 serves only as the
// tie-breaker. The output is in ranking order and keyed by crewId, not in input order.
std::vector<SlalomRanking> rankSlalom(const std::vector<SlalomEntry>& crews)
{
    struct Ranked {
        SlalomRanking ranking;
        std::size_t index = 0;
        // The groups are 0 for a regular result, 1 for a result only from forced attempts, 2 for
        // did not finish, 3 for out of competition with a result, and 4 for the rest. Places go to
        // 0 through 2.
        int group = 0;       // 0 (a) … 4 (e)
        OptCs otherResult;   // the attempt that did not count
        Cs bestPenaltyCs = 0;
        int startOrder = 0;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(crews.size());
    for (std::size_t i = 0; i < crews.size(); ++i) {
        const SlalomEntry& crew = crews[i];
        Ranked r;
        r.index = i;
        r.startOrder = crew.startOrder;
        r.ranking.crewId = crew.crewId;

        bool anyEvent = false;
        bool anyDiscipline = false;
        bool anyDnf = false;
        for (const SlalomAttempt& a : crew.attempts) {
            anyEvent = anyEvent || a.status == kDsqEvent;
            anyDiscipline = anyDiscipline || a.status == kDsqDiscipline;
            anyDnf = anyDnf || a.status == kDnf;
        }
        std::array<OptCs, 2> results;
        // A disqualification in either attempt voids both, so the results stay empty and the crew
        // lands in group 2 or 4. A dnf voids only its own attempt, and the other can still count.
        if (!anyEvent && !anyDiscipline)
            for (std::size_t k = 0; k < 2; ++k)
                if (crew.attempts[k].status == kOk)
                    results[k] = sumResult(crew.attempts[k].timeCs, crew.attempts[k].penaltyCs);

        // Best among regular attempts, else among all with a result; the
        // first attempt wins a tie.
        const auto pick = [&](bool regularOnly) -> std::optional<std::size_t> {
            std::optional<std::size_t> best;
            for (std::size_t k = 0; k < 2; ++k) {
                // The strict comparison below keeps the earlier attempt when both results are
                // equal.
                if (!results[k] || (regularOnly && crew.attempts[k].forcedLast))
                    continue;
                if (!best || *results[k] < *results[*best])
                    best = k;
            }
            return best;
        };
        std::optional<std::size_t> best = pick(true);
        // Set before the second pick, because the flag means that no regular attempt had a result.
        // It is reset to false further down when no attempt has one.
        r.ranking.forced = !best.has_value();
        if (!best)
            best = pick(false);

        if (best) {
            r.ranking.bestAttempt = static_cast<int>(*best) + 1;
            r.ranking.resultCs = results[*best];
            // With two attempts, 1 − index is the other one. It may be empty, for example when
            // that attempt was a dnf.
            r.otherResult = results[1 - *best];
            r.bestPenaltyCs = crew.attempts[*best].penaltyCs;
            if (crew.outOfCompetition)
                r.group = 3;
            else
                r.group = r.ranking.forced ? 1 : 0;
        } else {
            r.ranking.forced = false;
            // A dsq_discipline counts here as not finishing and keeps a place in group 2, whereas
            // any dsq_event rules that out and sends the crew to group 4. So does having no result
            // and no marked status at all.
            r.ranking.didNotFinish = !anyEvent && (anyDiscipline || anyDnf);
            r.group = (r.ranking.didNotFinish && !crew.outOfCompetition) ? 2 : 4;
        }
        ranked.push_back(std::move(r));
    }

    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.group != b.group)
            return a.group < b.group;
        // Ties on the best result are settled by the other attempt, then by the lower penalty in
        // the counted attempt, then by start order. If two crews both have 9000 and their other
        // results are 9500 and none, the one with 9500 goes first. Groups 1, 2 and 4 use start
        // order alone.
        if (a.group == 0 || a.group == 3) {
            if (*a.ranking.resultCs != *b.ranking.resultCs)
                return *a.ranking.resultCs < *b.ranking.resultCs;
            if (a.otherResult != b.otherResult)
                return lessOptional(a.otherResult, b.otherResult);
            if (a.bestPenaltyCs != b.bestPenaltyCs)
                return a.bestPenaltyCs < b.bestPenaltyCs;
        }
        return a.startOrder < b.startOrder;
    });

    std::vector<SlalomRanking> result;
    result.reserve(ranked.size());
    int place = 0;
    for (Ranked& r : ranked) {
        if (r.group <= 2) {
            r.ranking.place = ++place;
            r.ranking.points = pointsForPlace(place, kSlalom);
        }
        result.push_back(std::move(r.ranking));
    }
    return result;
}

// Gives one row per crew in the first attempt's start order, carrying the place and points from
// rankSlalom and both attempt rows in its attempts field. The places that each attempt earned on
// its own remain on those attempt rows unless the crew is disqualified.
std::vector<ResultRow> slalomResults(const Database& db, CategoryId categoryId)
{
    const AttemptContext context = loadAttemptContext(db, kSlalom, categoryId);
    if (context.crews.empty())
        return {};
    const std::vector<RunRecord> runs = loadRunsOfAllAttempts(db, kSlalom, categoryId);
    std::vector<ResultRow> first = buildAttemptRows(context, 1, runs);
    std::vector<ResultRow> second = buildAttemptRows(context, 2, runs);
    // The pointers refer into second, so that vector must not grow or be reordered while they are
    // in use. Both row sets come from the same crews, so the lookups with at() find every crew.
    std::unordered_map<CrewId, ResultRow*> secondByCrew;
    for (ResultRow& row : second)
        secondByCrew.emplace(row.crew.id, &row);

    std::vector<SlalomEntry> entries;
    entries.reserve(first.size());
    for (const ResultRow& row : first) {
        const ResultRow& other = *secondByCrew.at(row.crew.id);
        SlalomEntry e;
        e.crewId = row.crew.id;
        e.startOrder = row.startOrder;
        e.outOfCompetition = row.crew.outOfCompetition;
        e.attempts[0] = {row.timeCs, row.penaltyCs, row.status, row.forcedLast};
        e.attempts[1] = {other.timeCs, other.penaltyCs, other.status, other.forcedLast};
        entries.push_back(std::move(e));
    }
    std::unordered_map<CrewId, SlalomRanking> rankings;
    for (SlalomRanking& r : rankSlalom(entries))
        rankings.emplace(r.crewId, std::move(r));

    std::vector<ResultRow> rows;
    rows.reserve(first.size());
    for (ResultRow& one : first) {
        ResultRow& two = *secondByCrew.at(one.crew.id);
        const SlalomRanking& ranking = rankings.at(one.crew.id);

        // A disqualification in one attempt is shown on both, and dsq_event takes precedence over
        // dsq_discipline if the two differ.
        QString voidStatus;
        if (one.status == kDsqEvent || two.status == kDsqEvent)
            voidStatus = kDsqEvent;
        else if (one.status == kDsqDiscipline || two.status == kDsqDiscipline)
            voidStatus = kDsqDiscipline;
        const bool anyDnf = one.status == kDnf || two.status == kDnf;
        // The first attempt's start data is copied out now because one is moved into attempts just
        // below.
        const QString firstStartTime = one.startTime;
        const OptCs firstPlanned = one.plannedStartCs;
        const OptCs firstScheduled = one.scheduleStartCs;
        const int firstOrder = one.startOrder;

        std::vector<ResultRow> attempts;
        attempts.reserve(2);
        attempts.push_back(std::move(one));
        attempts.push_back(std::move(two));
        if (!voidStatus.isEmpty()) {
            for (ResultRow& a : attempts) {
                a.status = voidStatus;
                a.resultCs.reset();
                a.place.reset();
                a.points = 0;
            }
        }

        // Without a counted attempt the first attempt's row serves as the base for the crew's row.
        const std::size_t chosen = ranking.bestAttempt ? static_cast<std::size_t>(*ranking.bestAttempt - 1) : 0;
        ResultRow row = attempts[chosen];
        // The chosen row may be the second attempt, whose start times differ, so the crew's row
        // always gets back the start data of the first.
        row.startTime = firstStartTime;
        row.plannedStartCs = firstPlanned;
        row.scheduleStartCs = firstScheduled;
        row.startOrder = firstOrder;
        row.resultCs = ranking.resultCs;
        row.place = ranking.place;
        row.points = ranking.points;
        row.bestAttempt = ranking.bestAttempt;
        // Needed when the base row is an attempt without a time and the dnf is in the other one:
        // attempt 1 "ok" with no time and attempt 2 dnf would otherwise read as "ok".
        if (!ranking.resultCs && voidStatus.isEmpty() && anyDnf)
            row.status = kDnf;
        row.attempts = std::move(attempts);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reorders finished rows without recomputing anything: crews with a place by place, then
// out-of-competition crews by result, then the rest by start order. It needs rows whose place and
// resultCs are already set, as slalomResults returns them.
std::vector<ResultRow> slalomBestOrder(std::vector<ResultRow> rows)
{
    const auto tier = [](const ResultRow& r) {
        if (r.place)
            return 0;
        if (r.crew.outOfCompetition && r.resultCs)
            return 1;
        return 2;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow& a, const ResultRow& b) {
        const int ta = tier(a);
        const int tb = tier(b);
        if (ta != tb)
            return ta < tb;
        if (ta == 0)
            return *a.place < *b.place;
        if (ta == 1 && *a.resultCs != *b.resultCs)
            return *a.resultCs < *b.resultCs;
        return a.startOrder < b.startOrder;
    });
    return rows;
}

std::vector<ResultRow> disciplineResults(const Database& db, const QString& discipline, CategoryId categoryId,
                                         std::optional<int> attempt)
{
    // Leaving attempt out asks for the discipline's overall result, which differs from a single
    // attempt only for slalom and parallel. Any explicit attempt goes straight to attemptResults,
    // and other disciplines default to attempt 1.
    if (!attempt && discipline == kSlalom)
        return slalomResults(db, categoryId);
    if (!attempt && discipline == kParallel)
        return parallelResults(db, categoryId);
    return attemptResults(db, discipline, categoryId, attempt.value_or(1));
}

// ---- Edits on a result row ----------------------------------------------------------------

RunId recordRunEdit(Database& db, const ResultRow& row, const RunEdit& change, const QString& discipline,
                    int attempt)
{
    RunWrite write;
    write.crewId = row.crew.id;
    write.discipline = discipline;
    write.attempt = attempt;
    // The change is an optional around an optional: an absent outer value keeps the row's start,
    // while a present but empty one clears it. The finish and the time follow the same scheme.
    write.startCs = change.startCs ? *change.startCs : row.startCs;
    write.finishCs = change.finishCs ? *change.finishCs : row.finishCs;
    write.timeManual = change.timeManual.value_or(row.timeManual);
    write.status = change.status.value_or(row.storedStatus);
    write.forcedLast = change.forcedLast.value_or(row.forcedLast);
    write.forcedLastReason = change.forcedLastReason.value_or(row.forcedLastReason);
    // An explicit time wins. Otherwise clearing the finish also clears the time, unless the time
    // is manual, since a manual time does not depend on the finish. The flag tested already
    // includes this edit, so switching manual off and clearing the finish together drops the time.
    if (change.timeCs)
        write.timeCs = *change.timeCs;
    else if (change.finishCs && !*change.finishCs && !*write.timeManual)
        write.timeCs = std::nullopt;
    else
        write.timeCs = row.timeCs;
    return saveRun(db, write);
}

// ---- Disqualification from the event -------------------------------------------------------

std::map<CrewId, EventDisqualification> eventDisqualifications(const Database& db, const QString& discipline,
                                                               CategoryId categoryId)
{
    // Maps each disqualified crew to the earliest discipline that holds its dsq_event. Only
    // attempt 1 is consulted, which suffices for slalom runs written by
    // carryForwardDisqualification because it marks both attempts.
    std::map<CrewId, EventDisqualification> found;
    const QStringList earlier = disciplinesBefore(discipline);
    if (earlier.isEmpty())
        return found;
    QStringList marks;
    // The values must follow the order of the placeholders: category, status, then one per earlier
    // discipline. Only question marks are spliced into the SQL text, and the ids themselves are
    // bound.
    Params params{categoryId, kDsqEvent};
    for (const QString& d : earlier) {
        marks.append(QStringLiteral("?"));
        params.emplace_back(d);
    }
    const Rows rows = db.all(QStringLiteral("SELECT r.crew_id, r.discipline FROM run r JOIN crew c ON c.id = r.crew_id "
                                            "WHERE c.category_id = ? AND r.attempt = 1 AND r.status = ? "
                                            "AND r.discipline IN (%1)")
                                 .arg(marks.join(QStringLiteral(", "))),
                             params);
    for (const Row& row : rows) {
        const CrewId crewId = row.integer("crew_id");
        const QString d = row.text("discipline");
        const auto it = found.find(crewId);
        // Rows arrive in no set order, so the rank comparison, not the row order, decides which
        // discipline is kept.
        if (it == found.end() || disciplineRank(d) < disciplineRank(it->second.discipline))
            found[crewId] = {d, kDsqEvent};
    }
    return found;
}

// Applies the rule of eventDisqualifications to a single crew without loading the whole category.
// The two must stay in step, or a crew's status would differ between the result rows and
// effectiveStatus.
std::optional<EventDisqualification> eventDisqualification(const Database& db, CrewId crewId,
                                                           const QString& discipline, CategoryId categoryId)
{
    const QStringList earlier = disciplinesBefore(discipline);
    if (earlier.isEmpty())
        return std::nullopt;
    QStringList marks;
    Params params{crewId, categoryId, kDsqEvent};
    for (const QString& d : earlier) {
        marks.append(QStringLiteral("?"));
        params.emplace_back(d);
    }
    std::optional<EventDisqualification> first;
    for (const Row& row : db.all(QStringLiteral("SELECT r.discipline FROM run r JOIN crew c ON c.id = r.crew_id "
                                                "WHERE r.crew_id = ? AND c.category_id = ? AND r.attempt = 1 "
                                                "AND r.status = ? AND r.discipline IN (%1)")
                                     .arg(marks.join(QStringLiteral(", "))),
                                 params)) {
        const QString d = row.text("discipline");
        if (!first || disciplineRank(d) < disciplineRank(first->discipline))
            first = EventDisqualification{d, kDsqEvent};
    }
    return first;
}

QString effectiveStatus(const Database& db, CrewId crewId, const QString& discipline, CategoryId categoryId,
                        const QString& status)
{
    // Any status other than "ok" stands as given, so the database is queried only when an earlier
    // disqualification could change the answer.
    if (status != kOk)
        return status;
    return eventDisqualification(db, crewId, discipline, categoryId) ? kDsqEvent : status;
}

QStringList carryForwardTargets(const Database& db, const QString& discipline, CategoryId categoryId)
{
    QStringList runs;
    for (const Row& row :
         db.all(QStringLiteral("SELECT discipline FROM category_discipline WHERE category_id = ?"), {categoryId}))
        runs.append(row.text("discipline"));
    QStringList official;
    for (const Row& row : db.all(QStringLiteral("SELECT discipline FROM publication WHERE category_id = ? "
                                                "AND kind = 'result' AND status = 'official'"),
                                 {categoryId}))
        official.append(row.text("discipline"));

    const qsizetype from = disciplineRank(discipline);
    QStringList targets;
    // An unknown discipline has rank -1, and without this check the loop would start at 0 and
    // treat every discipline as a later one.
    if (from < 0)
        return targets;
    const QStringList& order = disciplineIds();
    for (qsizetype i = from + 1; i < order.size(); ++i) {
        const QString& d = order[i];
        // A target must be held in the category and not yet official, so published official
        // results are left unchanged. The combined standing has no runs of its own to mark.
        if (d != kCombined && runs.contains(d) && !official.contains(d))
            targets.append(d);
    }
    return targets;
}

QStringList carryForwardDisqualification(Database& db, CrewId crewId, const QString& discipline,
                                         CategoryId categoryId, const QString& status)
{
    // Everything runs in one transaction, including the reading of the targets, so the marked runs
    // and the renumbered start lists belong to one change.
    return db.transaction([&] {
        const QStringList targets = carryForwardTargets(db, discipline, categoryId);
        for (const QString& target : targets) {
            if (target == kParallel)
                continue; // the bracket reads the disqualification itself
            // Slalom gets the status on both attempts, creating a run where the crew had none.
            const int attempts = target == kSlalom ? 2 : 1;
            for (int attempt = 1; attempt <= attempts; ++attempt) {
                const std::optional<Row> existing =
                    db.get(QStringLiteral("SELECT time_cs FROM run WHERE crew_id = ? AND discipline = ? AND attempt = ?"),
                           {crewId, target, attempt});
                RunWrite write;
                write.crewId = crewId;
                write.discipline = target;
                write.attempt = attempt;
                // The stored time is read and passed on so that marking the run does not blank it.
                write.timeCs = existing ? existing->optionalInt("time_cs") : OptCs();
                write.status = status;
                saveRun(db, write);
            }
            // Only a disqualification from the event takes the crew off later start lists. With
            // any other status the runs are marked and the lists stay as they are.
            if (status != kDsqEvent)
                continue;
            std::vector<StartListEntry> entries = loadStartList(db, target, categoryId);
            std::erase_if(entries, [&](const StartListEntry& e) { return e.crewId == crewId; });
            // Closes the gap left by the removed crew: positions 1, 2, 3 without the second become
            // 1, 2. Only position is rewritten, so the remaining crews keep their start times.
            int position = 0;
            for (StartListEntry& e : entries)
                e.position = ++position;
            saveStartList(db, target, categoryId, entries);
        }
        // The returned list includes the parallel sprint when it is a target, even though no run
        // was written for it.
        return targets;
    });
}

} // namespace plyx
