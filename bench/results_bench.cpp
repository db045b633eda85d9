/*
 * Times how long the result tables of one category take to compute, once for sprint and once for
 * slalom. Both benchmarks build their own filled database through makeCompetition and then call
 * disciplineResults repeatedly on it, so only the reading and ranking side is measured. The test
 * data follows from the crew index by fixed remainders, which repeats the same mix of times,
 * statuses and penalties from run to run; only the ids are random. The competition must outlive
 * the loop, since each pass reads its database again.
 */
#include "core/entities.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/startlists.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QUuid>

#include <memory>

namespace {

using namespace plyx;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A competition with one R4 category of 60 crews (four rowers and a reserve
// each) that has run the sprint and both slalom attempts in full.
struct Competition {
    Database db;
    CategoryId category = 0;
};

// Fills the database in dependency order: schema, competition row, category, then crews with their
// athletes, start lists and finally the runs that refer to those crews.
std::unique_ptr<Competition> makeCompetition(int crews)
{
    auto c = std::make_unique<Competition>();
    Database& db = c->db;
    // The schema has to be in place before initCompetition and the later calls write into it.
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    initCompetition(db, newId(), QStringLiteral("2024-05-01T08:00:00.000Z"));
    CompetitionChanges changes;
    changes.slalomGates = 10;
    updateCompetition(db, changes, QStringLiteral("2024-05-01T08:00:00.000Z"));
    c->category = createCategory(db, {QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M")});

    // One transaction spans all the rows, so the fill isn't split into a commit per crew, athlete
    // or run.
    db.transaction([&] {
        std::vector<CrewId> ids;
        for (int i = 0; i < crews; ++i) {
            Team team;
            team.id = newId();
            team.name = QStringLiteral("Команда %1").arg(i + 1);
            team.region = QStringLiteral("Алтайский край");
            upsertTeam(db, team);
            const CrewId crew = addCrew(db, c->category, team.id, i + 1);
            // Five members per crew, the one with m == 4 flagged as the reserve. The name number i
            // * 5 + m never repeats: crew 0 gets 0 to 4, crew 1 gets 5 to 9.
            for (int m = 0; m < 5; ++m) {
                Athlete a;
                a.id = newId();
                a.lastName = QStringLiteral("Фамилия%1").arg(i * 5 + m);
                a.firstName = QStringLiteral("Иван");
                a.sex = QStringLiteral("M");
                a.birthDate = QStringLiteral("1995-03-04");
                upsertAthlete(db, a);
                addCrewMember(db, crew, a.id, m == 4);
            }
            // Kept in creation order, so index i means the same crew in the start lists and the
            // runs below.
            ids.push_back(crew);
        }

        for (const QString& discipline : {QStringLiteral("sprint"), QStringLiteral("slalom")}) {
            StartOrderSettings s = startOrderDefaults(discipline);
            s.firstStart = QStringLiteral("10:00");
            s.secondStart = QStringLiteral("14:00");
            saveStartOrderSettings(db, discipline, c->category, s);
            // The loop below reads first[i] and second[i] for every crew, so both lists need at
            // least `crews` entries.
            const QStringList first = startTimes(s.firstStart, s.intervalMinutes, crews);
            const QStringList second = startTimes(s.secondStart, s.intervalMinutes, crews);
            std::vector<StartListEntry> entries;
            for (int i = 0; i < crews; ++i)
                entries.push_back({ids[std::size_t(i)], i + 1, first[i], second[i]});
            saveStartList(db, discipline, c->category, entries);
        }

        for (int i = 0; i < crews; ++i) {
            const CrewId crew = ids[std::size_t(i)];
            // Starts are two minutes apart from 10:00: crew index 3 is planned at 10:06.
            const Cs planned = 10 * kCsPerHour + i * 2 * kCsPerMinute;
            for (const auto& [discipline, attempt] :
                 std::vector<std::pair<QString, int>>{{QStringLiteral("sprint"), 1},
                                                      {QStringLiteral("slalom"), 1},
                                                      {QStringLiteral("slalom"), 2}}) {
                // Four hours on from 10:00 gives 14:00, the second start set for the lists above.
                const Cs start = attempt == 2 ? planned + 4 * kCsPerHour : planned;
                RunWrite w;
                w.crewId = crew;
                w.discipline = discipline;
                w.attempt = attempt;
                // Only crews 0, 7, 14 and so on store a start of their own, 3000 later than
                // planned; the others leave it empty.
                w.startCs = i % 7 == 0 ? OptCs(start + 3000) : OptCs();
                // Counted from the planned start, not from the stored one. The remainder spreads
                // the finishes without random numbers: index 10 adds 370, index 55 adds 2035 %
                // 2000 = 35.
                w.finishCs = OptCs(start + 9000 + (i * 37) % 2000);
                // With 60 crews this marks indexes 5, 28 and 51 as dnf in all three runs; their
                // finish times are stored all the same.
                w.status = i % 23 == 5 ? QStringLiteral("dnf") : QStringLiteral("ok");
                saveRun(db, w);
                if (i % 3 == 0)
                    savePenalties(db, crew, discipline, attempt, {{QStringLiteral("water_touch"), 1, std::nullopt}});
                // The 50 appears for every fifth crew only, so the slalom rows differ in penalties
                // as well as in time.
                if (discipline == QStringLiteral("slalom"))
                    saveGatePenalties(db, crew, discipline, attempt, {0, 5, 0, i % 5 == 0 ? 50 : 0, 5});
            }
            if (i < 3)
                setRankEarned(db, crew, QStringLiteral("sprint"), QStringLiteral("I"));
        }
    });
    return c;
}

void BM_SprintResults(benchmark::State& state)
{
    // Built ahead of the loop, so filling the database isn't part of the measured time.
    const std::unique_ptr<Competition> c = makeCompetition(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<ResultRow> rows = disciplineResults(c->db, QStringLiteral("sprint"), c->category);
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SprintResults)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_SlalomResults(benchmark::State& state)
{
    const std::unique_ptr<Competition> c = makeCompetition(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<ResultRow> rows = disciplineResults(c->db, QStringLiteral("slalom"), c->category);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SlalomResults)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
