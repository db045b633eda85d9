/*
 * Moves stored first-stage results from seed-based heat numbers to bracket numbers.
 * firstStageRenumbering works out the moves from the crew count alone; renumberFirstStageHeats
 * applies them per category, first to the runs and then to the heat rows. The moves permute the
 * same numbers, so both steps must keep a value from being overwritten before it has moved. A
 * second call would move the heats again.
 */
#include "core/parallel/heat_migration.h"

#include "core/parallel/bracket.h"
#include "db/Database.h"

#include <algorithm>
#include <map>

namespace plyx {

namespace {

// Moved attempts are parked above every real heat number first, so that no
// two runs of a crew share an attempt on the way.
constexpr int kParkOffset = 1000;

} // namespace

std::vector<std::pair<int, int>> firstStageRenumbering(int crews)
{
    // Returning early matters for counts that bracketSizes would reject: one odd category must not
    // stop the migration.
    if (crews < 3 || crews > kBracketMaxCrews)
        return {};
    const BracketSizes sizes = bracketSizes(crews);
    const int heats = sizes.stage1 / 2;
    if (heats < 2)
        return {};
    std::vector<std::pair<int, int>> moves;
    // The old number is the seed's offset past the direct seeds, the new one its turn in the
    // bracket. With 6 crews direct is 2 and the order is 4, 2, 3, 1, so seed 4 gives 2 → 1 and
    // seed 3 gives 1 → 2.
    for (const int seed : seedOrder(sizes.stage2))
        if (seed > sizes.direct && seed <= sizes.direct + heats)
            moves.emplace_back(seed - sizes.direct, static_cast<int>(moves.size()) + 1);
    if (std::all_of(moves.begin(), moves.end(), [](const auto& m) { return m.first == m.second; }))
        return {};
    return moves;
}

void renumberFirstStageHeats(Database& db)
{
    // The bracket size comes from the start list rows, so a category without any is left alone.
    const Rows categories = db.all(QStringLiteral("SELECT c.category_id, COUNT(*) AS n FROM start_list l "
                                                  "JOIN crew c ON c.id = l.crew_id WHERE l.discipline = 'parallel' "
                                                  "GROUP BY c.category_id ORDER BY c.category_id"));
    for (const Row& category : categories) {
        const std::vector<std::pair<int, int>> moves = firstStageRenumbering(static_cast<int>(category.integer("n")));
        if (moves.empty())
            continue;
        const std::int64_t categoryId = category.integer("category_id");
        const QString crewsOfCategory = QStringLiteral("crew_id IN (SELECT id FROM crew WHERE category_id = ?)");

        // With 2 → 1 and 1 → 2, direct updates would merge both heats into one number. Parking
        // gives 1001 and 1002, and the next statement takes 1000 off again. Later rounds match no
        // old number and stay put.
        for (const auto& [from, to] : moves)
            db.run(QStringLiteral("UPDATE run SET attempt = ? WHERE discipline = 'parallel' AND attempt = ? AND %1")
                       .arg(crewsOfCategory),
                   {to + kParkOffset, from, categoryId});
        db.run(QStringLiteral("UPDATE run SET attempt = attempt - ? WHERE discipline = 'parallel' AND attempt > ? AND %1")
                   .arg(crewsOfCategory),
               {kParkOffset, kParkOffset, categoryId});

        // Copied before the first write, since writing heat 1 destroys the values that heat 2 may
        // still need.
        std::map<int, Row> before;
        for (Row& row : db.all(QStringLiteral("SELECT heat, start_cs, winner_crew_id, decision_reason FROM parallel_heat "
                                              "WHERE category_id = ? AND heat <= ?"),
                               {categoryId, static_cast<int>(moves.size())}))
            before.emplace(static_cast<int>(row.integer("heat")), std::move(row));
        for (const auto& [from, to] : moves) {
            // A heat without an old row still writes empty values, or the target would keep the
            // start and decision of the heat that had its number before.
            const auto old = before.find(from);
            const Value start = old == before.end() ? Value() : old->second.value("start_cs");
            const Value winner = old == before.end() ? Value() : old->second.value("winner_crew_id");
            const QString reason = old == before.end() ? QString() : old->second.text("decision_reason");
            db.run(QStringLiteral("INSERT INTO parallel_heat (category_id, heat, start_cs, winner_crew_id, decision_reason) "
                                  "VALUES (?, ?, ?, ?, ?) ON CONFLICT (category_id, heat) DO UPDATE SET "
                                  "start_cs = excluded.start_cs, winner_crew_id = excluded.winner_crew_id, "
                                  "decision_reason = excluded.decision_reason"),
                   {categoryId, to, start, winner, reason});
        }
    }
}

} // namespace plyx
