// The reads a screen makes after every change, measured on a competition of
// realistic size: the demo of 8 categories × 60 crews with every discipline
// raced to the end. Targets: one category's sprint rows under 2 ms, its
// slalom best-of-two rows under 4 ms, its bracket under 4 ms, its combined
// standing under 10 ms and the dashboard of the whole competition (progress
// of every discipline of every category and every entry check) under 30 ms.

#include "core/checks.h"
#include "core/combined.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/startlists.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace plyx;

struct Demo {
    Database db;
    std::vector<Category> categories;
};

// Built once for all benchmarks: filling it takes far longer than any read.
const Demo& demo()
{
    static const std::unique_ptr<Demo> built = [] {
        auto d = std::make_unique<Demo>();
        ensureCurrent(d->db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(d->db, {8, 60, 2025, true});
        d->categories = listCategories(d->db);
        return d;
    }();
    return *built;
}

CategoryId firstCategory()
{
    return demo().categories.front().id;
}

void BM_SprintResults(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(disciplineResults(d.db, QStringLiteral("sprint"), firstCategory()));
}
BENCHMARK(BM_SprintResults)->Unit(benchmark::kMillisecond);

void BM_SlalomResults(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(disciplineResults(d.db, QStringLiteral("slalom"), firstCategory()));
}
BENCHMARK(BM_SlalomResults)->Unit(benchmark::kMillisecond);

void BM_ParallelView(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(parallelView(d.db, firstCategory()));
}
BENCHMARK(BM_ParallelView)->Unit(benchmark::kMillisecond);

void BM_CombinedStanding(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(combinedStanding(d.db, firstCategory()));
}
BENCHMARK(BM_CombinedStanding)->Unit(benchmark::kMillisecond);

// The parts every discipline's rows are made of, to show where the time of
// the combined standing goes: it reads the four disciplines, each of which
// reads the category's crews with their members.
void BM_ListCrews(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(listCrews(d.db, firstCategory()));
}
BENCHMARK(BM_ListCrews)->Unit(benchmark::kMillisecond);

void BM_LongResults(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(disciplineResults(d.db, QStringLiteral("long"), firstCategory()));
}
BENCHMARK(BM_LongResults)->Unit(benchmark::kMillisecond);

void BM_ParallelResults(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        benchmark::DoNotOptimize(disciplineResults(d.db, QStringLiteral("parallel"), firstCategory()));
}
BENCHMARK(BM_ParallelResults)->Unit(benchmark::kMillisecond);

// What the dashboard reads: the progress of every discipline of every
// category and every finding of the entry checks.
void BM_Dashboard(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state) {
        const std::vector<Category> categories = listCategories(d.db);
        int texts = 0;
        for (const Category& category : categories)
            for (const QString& discipline : category.disciplines)
                texts += int(disciplineProgress(d.db, discipline, category.id).size());

        const CompetitionInfo info = readCompetition(d.db);
        std::map<CategoryId, std::vector<CrewEntry>> entries;
        for (const Category& category : categories)
            for (const Crew& crew : listCrews(d.db, category.id))
                entries[category.id].push_back(crewEntry(crew));
        const auto crews = checkAllCrews(categories, entries, info.dateStart);
        const auto competition =
            checkCompetition(info.status, categorySummaries(d.db), panelSummary(d.db), territoryGaps(d.db));
        const auto dates = startDateIssues(d.db);
        benchmark::DoNotOptimize(texts);
        benchmark::DoNotOptimize(crews.size() + competition.size() + dates.size());
    }
}
BENCHMARK(BM_Dashboard)->Unit(benchmark::kMillisecond);

// Filling the demo itself, for the command-line tool's users.
void BM_FillDemo(benchmark::State& state)
{
    for (auto _ : state) {
        Database db;
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(db, {8, 60, 2025, true});
        benchmark::DoNotOptimize(db.exportImage());
    }
}
BENCHMARK(BM_FillDemo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
