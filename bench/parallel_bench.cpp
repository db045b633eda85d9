/*
 * Times three queries over a parallel-sprint bracket: its view, its results and its stale heats.
 * Each benchmark first builds its own competition in memory, outside the timed loop, by playing
 * the bracket through the same calls that record real runs. The fill must go in order: sprint
 * times and participation first, then the bracket drawn from them, then the heats. The timed loops
 * call their query again and again on that one finished competition.
 */
#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "core/runs.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QUuid>

#include <memory>
#include <stdexcept>

namespace {

using namespace plyx;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

struct Competition {
    Database db;
    CategoryId category = 0;
};

// One R4 category of 60 crews (four rowers and a reserve each) that has run
// the sprint; the 32 of them in the parallel sprint (the bracket's limit)
// have raced every heat, some with penalties.
std::unique_ptr<Competition> makeCompetition()
{
    // Crews from index 32 on get a sprint time but are taken out of the parallel sprint, which
    // leaves 28 crews in the category without a place in the bracket.
    constexpr int kCrews = 60;
    constexpr int kSeeded = 32;
    auto c = std::make_unique<Competition>();
    Database& db = c->db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    initCompetition(db, newId(), QStringLiteral("2024-05-01T08:00:00.000Z"));
    c->category = createCategory(db, {QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M")});

    db.transaction([&] {
        for (int i = 0; i < kCrews; ++i) {
            Team team;
            team.id = newId();
            team.name = QStringLiteral("Команда %1").arg(i + 1);
            upsertTeam(db, team);
            const CrewId crew = addCrew(db, c->category, team.id, i + 1);
            for (int m = 0; m < 5; ++m) {
                Athlete a;
                a.id = newId();
                a.lastName = QStringLiteral("Фамилия%1").arg(i * 5 + m);
                a.firstName = QStringLiteral("Иван");
                a.sex = QStringLiteral("M");
                upsertAthlete(db, a);
                addCrewMember(db, crew, a.id, m == 4);
            }
            RunWrite sprint;
            sprint.crewId = crew;
            sprint.discipline = QStringLiteral("sprint");
            // 37 and 2000 share no factor, so the 60 times all differ and the sprint ranking has
            // no ties: crew index 54 gets 10998, index 55 wraps round to 9035.
            sprint.timeCs = 9000 + (i * 37) % 2000;
            saveRun(db, sprint);
            if (i >= kSeeded)
                setParticipation(db, crew, QStringLiteral("parallel"), false);
        }
        buildBracketFromSprint(db, c->category, QStringLiteral("10:00"), 5, QString());

        // Race heat after heat as they become ready.
        for (int round = 0;; ++round) {
            // The view is a snapshot, so it is read again each round to pick up heats that became
            // ready through the results just saved. A round that finds no ready heat ends the
            // loop.
            const std::optional<ParallelView> view = parallelView(db, c->category);
            bool raced = false;
            for (const HeatView& heat : view->heats) {
                if (heat.state != HeatState::Ready)
                    continue;
                // Heats start five minutes apart by number, so heat 3 starts at 10:15.
                const Cs start = 10 * kCsPerHour + heat.heat * 5 * kCsPerMinute;
                setHeatStart(db, c->category, heat.heat, start);
                for (std::size_t side = 0; side < 2; ++side) {
                    // Both sides are dereferenced unchecked, which relies on a ready heat having
                    // its two crews.
                    const CrewId crew = *heat.crews[side];
                    RunWrite run;
                    run.crewId = crew;
                    run.discipline = QStringLiteral("parallel");
                    run.attempt = heat.heat;
                    // The finish is built on the start just given to the heat. For crew 10 on side
                    // 1 of heat 3 it is 9000 + 551 + 1 = 9552 centiseconds later.
                    run.finishCs = start + 9000 + (crew * 53 + heat.heat * 7) % 1500 + static_cast<Cs>(side);
                    saveRun(db, run);
                    if ((crew + heat.heat) % 4 == 0)
                        savePenalties(db, crew, QStringLiteral("parallel"), heat.heat,
                                      {{QStringLiteral("water_touch"), 1, std::nullopt}});
                }
                raced = true;
            }
            if (!raced)
                break;
        }
        // A heat that never became ready would end the loop above unnoticed, so the whole bracket
        // is checked before anything is measured on it.
        const std::optional<ParallelView> view = parallelView(db, c->category);
        for (const HeatView& heat : view->heats)
            if (heat.state != HeatState::Done)
                throw std::runtime_error("bracket not fully raced");
    });
    return c;
}

void BM_ParallelView(benchmark::State& state)
{
    const std::unique_ptr<Competition> c = makeCompetition();
    for (auto _ : state) {
        std::optional<ParallelView> view = parallelView(c->db, c->category);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_ParallelView)->Unit(benchmark::kMillisecond);

void BM_ParallelResults(benchmark::State& state)
{
    const std::unique_ptr<Competition> c = makeCompetition();
    for (auto _ : state) {
        std::vector<ResultRow> rows = parallelResults(c->db, c->category);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ParallelResults)->Unit(benchmark::kMillisecond);

void BM_StaleHeats(benchmark::State& state)
{
    const std::unique_ptr<Competition> c = makeCompetition();
    for (auto _ : state) {
        std::vector<StaleHeat> stale = staleHeats(c->db, c->category);
        benchmark::DoNotOptimize(stale);
    }
}
BENCHMARK(BM_StaleHeats)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
