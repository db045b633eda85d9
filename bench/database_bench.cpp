/*
 * Measures how long a database takes to open from bytes, to take 200 updates and to export back to
 * bytes, first as one job and then phase by phase. Images and filled databases are built before
 * the timed loops, so only the calls inside the loops count. The open benchmarks construct a new
 * database per iteration, while the update and export ones keep a single database for the whole
 * run.
 */
#include "db/Database.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// A ~5 MB competition-sized image to open from bytes.
QByteArray makeImage()
{
    plyx::Database db;
    db.exec(QStringLiteral("CREATE TABLE run (id INTEGER PRIMARY KEY, crew_id INTEGER, start_cs INTEGER, "
                           "finish_cs INTEGER, note TEXT NOT NULL DEFAULT '')"));
    // The letter takes two bytes in UTF-8, so the notes alone come to 400 × 2 × 6000 = 4.8 MB.
    const QString note(400, QChar(u'ж'));
    db.transaction([&] {
        for (int i = 0; i < 6000; ++i)
            db.run(QStringLiteral("INSERT INTO run (crew_id, start_cs, finish_cs, note) VALUES (?, ?, ?, ?)"),
                   {i % 200, 3600000 + i * 100, 3660000 + i * 97, note});
    });
    return db.exportImage();
}

void BM_OpenUpdateExport(benchmark::State& state)
{
    const QByteArray image = makeImage();
    state.counters["image_MB"] = static_cast<double>(image.size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        plyx::Database db(image);
        // Ids step by 29 to spread the updates over the table: the last is 1 + 199 × 29 = 5772,
        // still within the 6000 rows, so each update finds its row.
        for (int i = 0; i < 200; ++i)
            db.run(QStringLiteral("UPDATE run SET finish_cs = ? WHERE id = ?"), {4000000 + i, 1 + i * 29});
        QByteArray out = db.exportImage();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_OpenUpdateExport)->Unit(benchmark::kMillisecond);

// The phases alone, to see where the time of the whole goes.
void BM_Open(benchmark::State& state)
{
    const QByteArray image = makeImage();
    for (auto _ : state) {
        plyx::Database db(image);
        benchmark::DoNotOptimize(db.get(QStringLiteral("SELECT count(*) AS n FROM run")));
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_Updates(benchmark::State& state)
{
    // The database outlives the iterations, so from the second one on the updates write values the
    // rows already hold.
    plyx::Database db(makeImage());
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i)
            db.run(QStringLiteral("UPDATE run SET finish_cs = ? WHERE id = ?"), {4000000 + i, 1 + i * 29});
    }
}
BENCHMARK(BM_Updates)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state)
{
    plyx::Database db(makeImage());
    for (auto _ : state) {
        QByteArray out = db.exportImage();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

// A file created in this run (opened empty, then filled) must export as fast.
void BM_ExportNewFile(benchmark::State& state)
{
    plyx::Database db;
    db.exec(QStringLiteral("CREATE TABLE run (id INTEGER PRIMARY KEY, note TEXT NOT NULL)"));
    db.transaction([&] {
        for (int i = 0; i < 6000; ++i)
            db.run(QStringLiteral("INSERT INTO run (note) VALUES (?)"), {QString(400, QChar(u'ж'))});
    });
    for (auto _ : state) {
        QByteArray out = db.exportImage();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ExportNewFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
