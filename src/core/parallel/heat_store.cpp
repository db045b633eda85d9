/*
 * Reads and writes the per-heat rows of parallel_heat, keyed by category and heat. The
 * single-field setters first make sure the row exists and then update it, both in one transaction.
 * saveHeatPlan instead brings the whole set of rows into line with a plan. Nothing here checks a
 * heat number or a winner against the bracket.
 */
#include "core/parallel/heat_store.h"

#include "db/Database.h"

#include <set>

namespace plyx {

std::vector<HeatRecord> loadHeats(const Database& db, CategoryId categoryId)
{
    std::vector<HeatRecord> heats;
    for (const Row& row : db.all(QStringLiteral("SELECT heat, planned_time, start_cs, winner_crew_id, decision_reason "
                                                "FROM parallel_heat WHERE category_id = ? ORDER BY heat"),
                                 {categoryId})) {
        HeatRecord record;
        record.heat = static_cast<int>(row.integer("heat"));
        record.plannedTime = row.text("planned_time");
        // Start and winner stay optional, so a missing start is not mistaken for a start at 0.
        record.startCs = row.optionalInt("start_cs");
        record.winnerCrewId = row.optionalInt("winner_crew_id");
        record.decisionReason = row.text("decision_reason");
        heats.push_back(std::move(record));
    }
    return heats;
}

void ensureHeat(Database& db, CategoryId categoryId, int heat)
{
    // An existing row is left untouched, so the setters can call this without losing its other
    // fields.
    db.run(QStringLiteral("INSERT INTO parallel_heat (category_id, heat) VALUES (?, ?) "
                          "ON CONFLICT (category_id, heat) DO NOTHING"),
           {categoryId, heat});
}

// With rows 1, 2, 3 and a plan of 1, 2, 4, row 3 is deleted with its start and decision, row 4 is
// inserted, and rows 1 and 2 change their planned time alone. An empty plan deletes every row of
// the category. If a heat is listed twice, the later time wins.
void saveHeatPlan(Database& db, CategoryId categoryId, const HeatPlan& plan)
{
    db.transaction([&] {
        std::set<int> planned;
        for (const auto& entry : plan)
            planned.insert(entry.first);
        for (const Row& row :
             db.all(QStringLiteral("SELECT heat FROM parallel_heat WHERE category_id = ?"), {categoryId})) {
            const int heat = static_cast<int>(row.integer("heat"));
            if (!planned.contains(heat))
                db.run(QStringLiteral("DELETE FROM parallel_heat WHERE category_id = ? AND heat = ?"),
                       {categoryId, heat});
        }
        for (const auto& [heat, time] : plan)
            db.run(QStringLiteral("INSERT INTO parallel_heat (category_id, heat, planned_time) VALUES (?, ?, ?) "
                                  "ON CONFLICT (category_id, heat) DO UPDATE SET planned_time = excluded.planned_time"),
                   {categoryId, heat, time});
    });
}

void setHeatPlannedTime(Database& db, CategoryId categoryId, int heat, const QString& text)
{
    db.transaction([&] {
        // Without the row the UPDATE would match nothing and the time would be lost silently.
        ensureHeat(db, categoryId, heat);
        db.run(QStringLiteral("UPDATE parallel_heat SET planned_time = ? WHERE category_id = ? AND heat = ?"),
               {text, categoryId, heat});
    });
}

void setHeatStart(Database& db, CategoryId categoryId, int heat, OptCs startCs)
{
    db.transaction([&] {
        ensureHeat(db, categoryId, heat);
        Params params;
        params.reserve(3);
        // An empty startCs clears the stored start; the row and its other fields remain.
        params.push_back(startCs ? Value(*startCs) : Value());
        params.push_back(categoryId);
        params.push_back(heat);
        db.run(QStringLiteral("UPDATE parallel_heat SET start_cs = ? WHERE category_id = ? AND heat = ?"), params);
    });
}

void setHeatDecision(Database& db, CategoryId categoryId, int heat, std::optional<CrewId> crewId,
                     const QString& reason)
{
    db.transaction([&] {
        ensureHeat(db, categoryId, heat);
        // Passing no crew withdraws the decision and blanks the reason, whatever text was given.
        db.run(QStringLiteral("UPDATE parallel_heat SET winner_crew_id = ?, decision_reason = ? "
                              "WHERE category_id = ? AND heat = ?"),
               {crewId, crewId ? reason : QString(), categoryId, heat});
    });
}

} // namespace plyx
