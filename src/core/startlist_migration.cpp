/*
 * Recomputes the second-attempt times of stored slalom lists. Each start order with a second start
 * supplies a first time and an interval, startTimes turns them into a series as long as the
 * category's list, and the series is written back crew by crew in position order.
 */
#include "core/startlist_migration.h"

#include "core/startlists.h"
#include "db/Database.h"

namespace plyx {

void fillSlalomSecondStartTimes(Database& db)
{
    const Rows orders = db.all(QStringLiteral("SELECT category_id, second_start, interval_minutes FROM start_order "
                                              "WHERE discipline = 'slalom' AND second_start <> '' ORDER BY category_id"));
    for (const Row& order : orders) {
        const Rows entries =
            db.all(QStringLiteral("SELECT l.crew_id FROM start_list l JOIN crew c ON c.id = l.crew_id "
                                  "WHERE l.discipline = 'slalom' AND c.category_id = ? ORDER BY l.position, l.crew_id"),
                   {order.integer("category_id")});
        if (entries.empty())
            continue;
        const QStringList times = startTimes(order.text("second_start"), static_cast<double>(order.integer("interval_minutes")),
                                             static_cast<int>(entries.size()));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto index = static_cast<qsizetype>(k);
            // startTimes returns either one time per crew or nothing at all, so an unparseable
            // second start clears start_time2 for the whole category.
            db.run(QStringLiteral("UPDATE start_list SET start_time2 = ? WHERE discipline = 'slalom' AND crew_id = ?"),
                   {index < times.size() ? times[index] : QString(), entries[k].integer("crew_id")});
        }
    }
}

} // namespace plyx
