/*
 * Ranks a category's crews by the points they collected across its disciplines and flattens the
 * standing for protocols. heldRows loads the result rows and drops disciplines without any
 * outcome; combinedStanding turns them into one row per crew and passes these to rankCombined,
 * which needs no database and sets totals, places and order. Earned ranks and the no-finish flag
 * are added after ranking, since the flag looks at the place. combinedProtocolRows then takes the
 * finished rows in the order given.
 */
#include "core/combined.h"

#include "core/lineups.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/times.h"
#include "db/Database.h"

#include <algorithm>
#include <unordered_map>

namespace plyx {
namespace {

const QString kCombined = QStringLiteral("combined");
const QString kSlalom = QStringLiteral("slalom");
const QString kDsqEvent = QStringLiteral("dsq_event");
const QString kDnf = QStringLiteral("dnf");
const QString kDsqDiscipline = QStringLiteral("dsq_discipline");

// The result rows of one combined discipline, indexed by crew.
struct DisciplineRows {
    QString discipline;
    std::vector<ResultRow> rows;
    // Holds positions in rows rather than pointers, so the index stays correct when the struct is
    // moved or copied.
    std::unordered_map<CrewId, std::size_t> byCrew;
    int placed = 0;
};

// The rows of every held discipline, in discipline order.
std::vector<DisciplineRows> heldRows(const Database& db, CategoryId categoryId)
{
    std::vector<DisciplineRows> held;
    for (const QString& discipline : combinedDisciplines(db, categoryId)) {
        DisciplineRows d{discipline, disciplineResults(db, discipline, categoryId), {}, 0};
        // One row with a result or a place is enough; a discipline whose rows carry only statuses
        // is left out.
        const bool isHeld = std::any_of(d.rows.begin(), d.rows.end(), [](const ResultRow& r) {
            return r.resultCs.has_value() || r.place.has_value();
        });
        if (!isHeld)
            continue;
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            d.byCrew.emplace(d.rows[i].crew.id, i);
            if (d.rows[i].place)
                ++d.placed;
        }
        held.push_back(std::move(d));
    }
    return held;
}

// Negative when a is better by the slalom, positive when b is, 0 when the
// slalom does not tell them apart.
int slalomTieBreak(const CombinedRow& a, const CombinedRow& b, bool slalomHeld)
{
    if (!slalomHeld)
        return 0;
    const auto ia = a.results.find(kSlalom);
    const auto ib = b.results.find(kSlalom);
    // If either crew lacks a slalom place the tie stands. A crew that did not enter does have one
    // here: with 5 crews placed it holds 6, and so loses the tie to the crew in 5th.
    if (ia == a.results.end() || ib == b.results.end() || !ia->second.place || !ib->second.place)
        return 0;
    return *ia->second.place - *ib->second.place;
}

} // namespace

QStringList combinedDisciplines(const Database& db, CategoryId categoryId)
{
    QStringList present;
    for (const Row& row :
         db.all(QStringLiteral("SELECT discipline FROM category_discipline WHERE category_id = ?"), {categoryId}))
        present.append(row.text("discipline"));
    // The query sets no order, so walking disciplineRunOrder supplies it and also drops ids that
    // are not in that list, such as the combined standing itself.
    QStringList result;
    for (const QString& discipline : disciplineRunOrder())
        if (present.contains(discipline))
            result.append(discipline);
    return result;
}

QStringList heldDisciplines(const Database& db, CategoryId categoryId)
{
    QStringList held;
    for (const DisciplineRows& d : heldRows(db, categoryId))
        held.append(d.discipline);
    return held;
}

std::vector<CombinedRow> rankCombined(std::vector<CombinedRow> rows, const QStringList& held)
{
    for (CombinedRow& row : rows) {
        // Total and place are computed afresh, so whatever the caller left in them has no effect.
        row.total = 0;
        row.place.reset();
        for (const QString& discipline : disciplineRunOrder()) {
            // The loop stops before adding the discipline of the disqualification, so earlier
            // points stay and later ones are lost. With 100 in sprint, 80 in parallel and a
            // disqualification from parallel, the total is 100.
            if (row.disqualifiedFrom && *row.disqualifiedFrom == discipline)
                break;
            if (!held.contains(discipline))
                continue;
            if (const auto it = row.results.find(discipline); it != row.results.end())
                row.total += it->second.points;
        }
    }

    const auto isRanked = [](const CombinedRow& r) {
        return r.finishedAny && !r.disqualifiedFrom && !r.outOfCompetition;
    };
    // Ranked rows are moved to the front, so an unranked crew with a high total can neither stand
    // among them nor use up a place.
    const auto firstUnranked = std::stable_partition(rows.begin(), rows.end(), isRanked);
    const bool slalomHeld = held.contains(kSlalom);
    std::sort(rows.begin(), firstUnranked, [&](const CombinedRow& a, const CombinedRow& b) {
        if (a.total != b.total)
            return a.total > b.total;
        if (const int slalom = slalomTieBreak(a, b, slalomHeld); slalom != 0)
            return slalom < 0;
        // std::sort does not keep the order of equal rows; the crew id makes it the same on every
        // read without affecting the place.
        return a.crewId < b.crewId;
    });
    std::sort(firstUnranked, rows.end(),
              [](const CombinedRow& a, const CombinedRow& b) { return a.crewId < b.crewId; });

    for (auto it = rows.begin(); it != firstUnranked; ++it) {
        const int position = static_cast<int>(it - rows.begin()) + 1;
        if (it != rows.begin()) {
            const CombinedRow& previous = *(it - 1);
            // Uses the same two criteria as the sort, leaving out the crew id. Copying the
            // previous place carries a tie through any number of rows, while position keeps
            // counting: totals 300, 250, 250, 200 with no slalom difference give 1, 2, 2, 4.
            if (previous.total == it->total && slalomTieBreak(previous, *it, slalomHeld) == 0) {
                it->place = previous.place;
                continue;
            }
        }
        it->place = position;
    }
    return rows;
}

std::vector<CombinedRow> combinedStanding(const Database& db, CategoryId categoryId)
{
    const std::vector<DisciplineRows> held = heldRows(db, categoryId);
    QStringList heldIds;
    for (const DisciplineRows& d : held)
        heldIds.append(d.discipline);

    std::vector<CombinedRow> rows;
    // The crew list drives the loop rather than the results, so a crew without any result row
    // still appears in the standing.
    for (const Crew& crew : listCrews(db, categoryId)) {
        CombinedRow row;
        row.crewId = crew.id;
        row.crew = crew;
        row.outOfCompetition = crew.outOfCompetition;
        for (const DisciplineRows& d : held) {
            const auto it = d.byCrew.find(crew.id);
            if (it == d.byCrew.end()) {
                // No status is recorded for a crew that did not enter, so this cell cannot set off
                // the no-finish flag below.
                row.results.emplace(d.discipline, CombinedCell{d.placed + 1, 0, true});
                continue;
            }
            const ResultRow& r = d.rows[it->second];
            row.results.emplace(d.discipline, CombinedCell{r.place, r.points, false});
            row.statuses.emplace(d.discipline, r.status);
            // held is in run order and only the first match is kept, so rankCombined cuts the
            // total at the earliest disqualification.
            if (!row.disqualifiedFrom && r.status == kDsqEvent)
                row.disqualifiedFrom = d.discipline;
            // Only a measured result counts as a finish; a place alone does not.
            if (r.resultCs)
                row.finishedAny = true;
        }
        rows.push_back(std::move(row));
    }

    rows = rankCombined(std::move(rows), heldIds);

    const std::map<CrewId, QString> ranks = loadRanksEarned(db, kCombined, categoryId);
    for (CombinedRow& row : rows) {
        if (const auto it = ranks.find(row.crewId); it != ranks.end())
            row.rankEarned = it->second;
        // A single unfinished or disqualified discipline is enough. A crew with no result rows has
        // no statuses, so its flag stays false.
        const bool noFinishStatus = std::any_of(row.statuses.begin(), row.statuses.end(), [](const auto& entry) {
            return entry.second == kDnf || entry.second == kDsqDiscipline;
        });
        row.showNoFinishRule = !row.place && !row.finishedAny && !row.outOfCompetition && !row.disqualifiedFrom &&
                               noFinishStatus;
    }
    return rows;
}

std::vector<CombinedProtocolRow> combinedProtocolRows(const Database& db, const std::vector<CombinedRow>& rows,
                                                      const QStringList& disciplines)
{
    std::vector<CombinedProtocolRow> result;
    result.reserve(rows.size());
    for (const CombinedRow& row : rows) {
        CombinedProtocolRow out;
        out.crewId = row.crewId;
        out.label = crewLabel(row.crew);
        out.number = row.crew.startNumber;
        out.team = row.crew.team.name;
        out.roster = disciplineRoster(db, row.crew, kCombined);
        out.total = row.total;
        out.place = row.place;
        out.rank = row.rankEarned;
        for (const QString& discipline : disciplines) {
            CombinedProtocolCell cell{discipline, std::nullopt, std::nullopt};
            // The place given to a crew that did not enter exists only for the tie-break, so it is
            // kept out of the protocol. The blank cell is still added below, which keeps the cells
            // in step with the discipline columns.
            if (const auto it = row.results.find(discipline); it != row.results.end() && !it->second.notEntered) {
                cell.place = it->second.place;
                cell.points = it->second.points;
            }
            out.cells.push_back(std::move(cell));
        }
        result.push_back(std::move(out));
    }
    return result;
}

} // namespace plyx
