// Start-up to a usable window: the main window built with the real host
// services, the folders checked, the registry opened, the theme applied and
// the competitions list read and drawn, with 50 competitions in the folder
// (offscreen).
//   BM_StartupToList  window shown until the list's cards are painted
//                     (target < 400 ms; the first, cold run is reported as
//                     the counter cold_ms)

#include "assets/fonts.h"
#include "host/HostServices.h"
#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "ui/screens/CompetitionsListScreen.h"

#include "data/StorageService.h"
#include "host/QtFileService.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <memory>

namespace {

using namespace plyx;

constexpr int kCompetitions = 50;

struct Home {
    Home()
    {
        qputenv("PLYXORA_HOME", QFile::encodeName(dir.path()));
        QtFileService files(nullptr);
        StorageService storage{FileSystemBridge(files)};
        storage.init();
        for (int i = 0; i < kCompetitions; ++i) {
            auto file = storage.createCompetition();
            file->db().run(QStringLiteral("UPDATE competition SET title = ?, date_start = ?, river = ? WHERE id = 1"),
                           {QStringLiteral("Кубок области по рафтингу, этап %1").arg(i + 1),
                            QStringLiteral("2024-%1-10").arg(i % 12 + 1, 2, 10, QChar(u'0')), QStringLiteral("Белая")});
            file->close();
        }
    }

    QTemporaryDir dir;
    QTemporaryDir settings;
};

// Builds and shows the window; returns once the list is on screen.
std::unique_ptr<ui::MainWindow> startWindow(QtHostServices& host, const QString& settingsFile)
{
    ui::AppRoot::Options options;
    options.settingsFile = settingsFile;
    auto window = std::make_unique<ui::MainWindow>(host.services(), options);
    host.setDialogParent(window.get());
    window->show();
    auto* list = qobject_cast<ui::CompetitionsListScreen*>(window->root()->screenWidget());
    if (!list || !QTest::qWaitFor([&] { return list->list().has_value(); }, 5000))
        return nullptr;
    if (list->list()->items.size() != kCompetitions)
        return nullptr;
    window->grab(); // everything laid out and painted once
    return window;
}

void BM_StartupToList(benchmark::State& state)
{
    Home home;
    const QString settingsFile = home.settings.filePath(QStringLiteral("settings.ini"));
    QElapsedTimer cold;
    cold.start();
    {
        QtHostServices host;
        if (!startWindow(host, settingsFile)) {
            state.SkipWithError("the list did not show the competitions");
            return;
        }
    }
    state.counters["cold_ms"] = static_cast<double>(cold.elapsed());
    for (auto _ : state) {
        QtHostServices host;
        auto window = startWindow(host, settingsFile);
        state.PauseTiming();
        if (!window) {
            state.SkipWithError("the list did not show the competitions");
            return;
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("plyx-bench"));
    QApplication::setApplicationName(QStringLiteral("plyxora-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
