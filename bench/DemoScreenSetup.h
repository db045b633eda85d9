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
#include "data/StorageService.h"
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

#include <memory>

namespace plyx::bench {

struct DemoScreenSetup {
    QTemporaryDir home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    std::unique_ptr<QtFileService> files;
    HostServices host;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<RegistryFile> registry;
    std::unique_ptr<CompetitionFile> file;
    std::unique_ptr<ui::AppContext> ctx;

    DemoScreenSetup()
    {
        qputenv("PLYXORA_HOME", QFile::encodeName(home.path()));
        files = std::make_unique<QtFileService>(rule);
        host.files = files.get();
        StorageService::Options options;
        options.timers = [](TimerMode, std::function<void()>) { return std::make_unique<IdleTimer>(); };
        storage = std::make_unique<StorageService>(FileSystemBridge(*files), std::move(options));
        storage->init();
        registry = storage->openRegistry();
        Database db;
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(db, DemoOptions{8, 60, 7, true});
        const QString fileName = readCompetition(db).uid + QStringLiteral(".plyx");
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
