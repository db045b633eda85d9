// Storage timings on a finished competition: 8 categories × 60 crews with
// every run entered.
//   BM_OpenCompetition  lock, read, identify, back up (target < 30 ms)
//   BM_Autosave         one change saved: serialise, temp write with fsync,
//                       rename, folder sync (target < 20 ms)
//   BM_WriteAtomicallyOnly  the file-system part of BM_Autosave
//   BM_ListCompetitions 100 such files (target < 1 s)

#include "core/entities.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/StorageService.h"
#include "host/QtFileService.h"
#include "tests/data/CompetitionFill.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plyx;

// A throw-away Documents folder with the storage service over the real files.
struct Home {
    Home()
    {
        qputenv("PLYXORA_HOME", QFile::encodeName(dir.path()));
        storage.init();
    }

    QString createFull()
    {
        auto file = storage.createCompetition();
        test::fillCompetition(file->db(), {8, 60, 30});
        file->close();
        return file->path().section(u'/', -1);
    }

    QTemporaryDir dir;
    QtFileService files{nullptr};
    StorageService storage{FileSystemBridge(files)};
};

void BM_OpenCompetition(benchmark::State& state)
{
    Home home;
    const QString name = home.createFull();
    state.counters["file_MB"] =
        static_cast<double>(QFile(home.storage.competitionPath(name)).size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        auto file = home.storage.openCompetition(name);
        state.PauseTiming();
        file->close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCompetition)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Autosave(benchmark::State& state)
{
    Home home;
    auto file = home.storage.openCompetition(home.createFull());
    qint64 n = 0;
    for (auto _ : state) {
        file->db().run(QStringLiteral("UPDATE run SET finish_cs = ? WHERE id = 777"), {++n});
        file->flush();
    }
    file->close();
}
BENCHMARK(BM_Autosave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file-system share of an autosave: the same image written through the
// temporary file with both syncs, without serialising.
void BM_WriteAtomicallyOnly(benchmark::State& state)
{
    Home home;
    const QString path = home.storage.competitionPath(home.createFull());
    const QByteArray image = home.storage.fileSystem().readFile(path);
    for (auto _ : state)
        writeAtomically(home.storage.fileSystem(), path, image, QDateTime::currentDateTimeUtc());
}
BENCHMARK(BM_WriteAtomicallyOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ListCompetitions(benchmark::State& state)
{
    Home home;
    const QString name = home.createFull();
    const QByteArray image = home.storage.fileSystem().readFile(home.storage.competitionPath(name));
    for (int i = 1; i < 100; ++i)
        home.storage.fileSystem().writeFile(home.storage.competitionPath(QStringLiteral("copy-%1.plyx").arg(i)), image);
    for (auto _ : state) {
        const CompetitionList list = home.storage.listCompetitions();
        if (list.items.size() != 100)
            state.SkipWithError("not every file was listed");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ListCompetitions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The autosave and heartbeat timers need an event dispatcher.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
