// The sprint's result workbook of a whole competition, as the publication
// screen saves it: the demo of 8 categories × 40 crews with every discipline
// raced to the end, one sheet per category. Target: under 300 ms. The data
// alone and the workbook alone are measured too, to tell which part grows.

#include "core/demo.h"
#include "core/entities.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "documents/spreadsheet/ResultWorkbook.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace plyx;

const QString kSprint = QStringLiteral("sprint");

struct Demo {
    Database db;
    std::vector<Category> categories;
};

// Built once: filling it takes far longer than any export.
const Demo& demo()
{
    static const std::unique_ptr<Demo> built = [] {
        auto d = std::make_unique<Demo>();
        ensureCurrent(d->db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(d->db, DemoOptions{8, 40, 2025, true});
        d->categories = listCategories(d->db);
        return d;
    }();
    return *built;
}

void BM_SprintWorkbookWholeDiscipline(benchmark::State& state)
{
    const Demo& d = demo();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray xlsx = resultWorkbook(d.db, kSprint, d.categories);
        bytes = std::size_t(xlsx.size());
        benchmark::DoNotOptimize(xlsx.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["sheets"] = double(d.categories.size());
}
BENCHMARK(BM_SprintWorkbookWholeDiscipline)->Unit(benchmark::kMillisecond);

void BM_SprintDocumentData(benchmark::State& state)
{
    const Demo& d = demo();
    for (auto _ : state)
        for (const Category& category : d.categories)
            benchmark::DoNotOptimize(buildResultDocumentData(d.db, kSprint, category));
}
BENCHMARK(BM_SprintDocumentData)->Unit(benchmark::kMillisecond);

void BM_SprintWorkbookFromData(benchmark::State& state)
{
    const Demo& d = demo();
    std::vector<ResultSheetSource> sheets;
    for (const Category& category : d.categories)
        sheets.push_back({categoryLabel(category.key()), buildResultDocumentData(d.db, kSprint, category)});
    for (auto _ : state)
        benchmark::DoNotOptimize(resultWorkbook(sheets).constData());
}
BENCHMARK(BM_SprintWorkbookFromData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
