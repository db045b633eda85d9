#pragma once

// What the screen benchmarks start from: the demo competition of 8
// categories × 60 crews with every result, open through real storage in a
// throw-away home, and the context screens take. Storage timers never fire
// (autosave would otherwise land inside a measurement); error toasts are
// printed, so a benchmark that fails quietly shows why.

#include "IdleTimer.h"

#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/SaveWorker.h"
#include "data/StorageService.h"
#include "data/Timer.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "ui/app/AppContext.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <functional>
#include <memory>

namespace plyx::bench {

struct DemoScreenSetup {
    struct Options {
        // The drive the storage works on, made over the real folder; none:
        // the real folder itself.
        std::function<std::unique_ptr<FileService>(FileService& real)> drive;
        TimerFactory timers = [](TimerMode, std::function<void()>) { return std::make_unique<IdleTimer>(); };
        std::shared_ptr<SaveWorker> saveWorker; // none: saves inline
    };

    QTemporaryDir home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    std::unique_ptr<QtFileService> files;
    std::unique_ptr<FileService> drive;
    HostServices host;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<RegistryFile> registry;
    std::unique_ptr<CompetitionFile> file;
    std::unique_ptr<ui::AppContext> ctx;

    DemoScreenSetup()
        : DemoScreenSetup(Options{})
    {
    }

    explicit DemoScreenSetup(Options options)
    {
        qputenv("PLYXORA_HOME", QFile::encodeName(home.path()));
        files = std::make_unique<QtFileService>(rule);
        if (options.drive)
            drive = options.drive(*files);
        FileService& used = drive ? *drive : static_cast<FileService&>(*files);
        host.files = &used;
        StorageService::Options storageOptions;
        storageOptions.timers = std::move(options.timers);
        storageOptions.saveWorker = std::move(options.saveWorker);
        storage = std::make_unique<StorageService>(FileSystemBridge(used), std::move(storageOptions));
        storage->init();
        registry = storage->openRegistry();
        Database db;
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(db, DemoOptions{8, 60, 7, true});
        const QString fileName = readCompetition(db).uid + QStringLiteral(".plyx");
        // Put in place on the real folder: only the benchmark's own writes
        // go through the drive.
        FileSystemBridge(*files).writeFile(storage->competitionPath(fileName), db.exportImage());
        file = storage->openCompetition(fileName);
        ctx = std::make_unique<ui::AppContext>(
            ui::AppContext{*storage, *registry, host,
                           [](const QString& message, ui::ToastKind kind, std::optional<ui::ToastAction>) {
                               if (kind == ui::ToastKind::Error)
                                   qWarning("%s", qPrintable(message));
                           }});
    }
};

// The process's peak resident memory so far, as the counter "peak_rss_MB".
inline void reportPeakRss(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0; // kB on Linux
}

} // namespace plyx::bench
