// The dashboard on a demo competition of 8 categories × 60 crews with every
// result, a 19-judge panel's worth of positions and every finding computed:
//   BM_OverviewBuiltAndShown   the dashboard made and its overview painted (target < 100 ms)
//   BM_TitleKeystroke          a key in the title field, every tab visited
//                              before: the write and the refresh (target < 16 ms)
//   BM_SwitchTabs              overview → details → categories → judges →
//                              overview, every screen already built; per switch (target < 50 ms)
//   BM_FirstVisitOfEveryTab    the same round on a fresh dashboard, each tab
//                              built on its first visit; per switch
//   BM_OverviewData            readDashboardOverview alone

#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "data/FileSystemBridge.h"
#include "data/StorageService.h"
#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/setup/CompetitionDashboard.h"
#include "ui/screens/setup/DashboardData.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plyx;
using namespace plyx::ui;

using Setup = bench::DemoScreenSetup;

// One demo file serves all the benchmarks, so titles typed by one are still in the file for the
// next. The first call has to come after the QApplication is made, which main() ensures.
Setup& setup()
{
    static Setup s;
    return s;
}

// The fixed size makes every benchmark lay out and paint the same area. The caller still has to
// show the dashboard.
std::unique_ptr<CompetitionDashboard> makeDashboard()
{
    auto dashboard = std::make_unique<CompetitionDashboard>(*setup().ctx, *setup().file,
                                                            CompetitionDashboard::Callbacks{});
    dashboard->resize(1360, 760);
    return dashboard;
}

void BM_OverviewBuiltAndShown(benchmark::State& state)
{
    for (auto _ : state) {
        auto dashboard = makeDashboard();
        dashboard->show();
        // Events posted by show() are handled here; repaint() then paints at once, so the painting
        // falls inside the timed part.
        QCoreApplication::processEvents();
        dashboard->repaint();
        state.PauseTiming();
        dashboard.reset();
        // processEvents() does not run deferred deletions outside an event loop, so they are sent
        // by hand. Otherwise objects released with deleteLater() would pile up from one iteration
        // to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OverviewBuiltAndShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TitleKeystroke(benchmark::State& state)
{
    auto dashboard = makeDashboard();
    dashboard->show();
    // Every tab visited before, as in a working session: their screens exist.
    for (const auto tab : {CompetitionDashboard::Tab::Overview, CompetitionDashboard::Tab::Categories,
                           CompetitionDashboard::Tab::Judges, CompetitionDashboard::Tab::Crews,
                           CompetitionDashboard::Tab::Info}) {
        dashboard->showTab(tab);
        QCoreApplication::processEvents();
    }
    // Looked up by object name: if the field is renamed, the benchmark reports an error.
    auto* title = dashboard->findChild<QLineEdit*>(QStringLiteral("titleEdit"));
    if (!title) {
        state.SkipWithError("no title field");
        return;
    }
    title->setFocus();
    for (auto _ : state) {
        // The events go straight to the field, past the platform's input. The inserted letter
        // comes from the text argument, so each press adds one Cyrillic character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("а"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("а"));
        QCoreApplication::sendEvent(title, &press);
        QCoreApplication::sendEvent(title, &release);
        QCoreApplication::processEvents();
        dashboard->repaint();
        // Keeps the cost of a key from growing with the number of iterations. The key that brings
        // the title to 121 characters is still timed; clearing it and the refresh that follows are
        // not.
        if (title->text().size() > 120) {
            state.PauseTiming();
            title->clear();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TitleKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ends on the overview, so a repeated round starts with a real change of tab and no step shows the
// tab already open.
constexpr CompetitionDashboard::Tab kRound[] = {
    CompetitionDashboard::Tab::Info, CompetitionDashboard::Tab::Categories, CompetitionDashboard::Tab::Judges,
    CompetitionDashboard::Tab::Overview};

void BM_SwitchTabs(benchmark::State& state)
{
    auto dashboard = makeDashboard();
    dashboard->show();
    // An untimed round builds these screens first and leaves the overview open, where each timed
    // round begins.
    for (const auto tab : kRound)
        dashboard->showTab(tab);
    QCoreApplication::processEvents();
    std::int64_t switches = 0;
    for (auto _ : state) {
        for (const auto tab : kRound) {
            dashboard->showTab(tab);
            QCoreApplication::processEvents();
            dashboard->repaint();
            ++switches;
        }
    }
    state.SetItemsProcessed(switches);
    // The rate divides the value by the elapsed seconds and the inversion turns it over, which
    // gives milliseconds per switch. For 400 switches in 2 s: 400 / 1000 = 0.4, 0.4 / 2 = 0.2, and
    // 1 / 0.2 = 5 ms. The benchmark's own time covers a round of four switches.
    state.counters["ms_per_switch"] = benchmark::Counter(static_cast<double>(switches) / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwitchTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstVisitOfEveryTab(benchmark::State& state)
{
    std::int64_t switches = 0;
    for (auto _ : state) {
        // Making and showing the fresh dashboard is left out of the time, so the round measures
        // only the switches. Its last step goes back to the overview.
        state.PauseTiming();
        auto dashboard = makeDashboard();
        dashboard->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const auto tab : kRound) {
            dashboard->showTab(tab);
            QCoreApplication::processEvents();
            dashboard->repaint();
            ++switches;
        }
        state.PauseTiming();
        dashboard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Paused time does not count towards the rate, so making and destroying the dashboards does
    // not raise the time per switch.
    state.counters["ms_per_switch"] = benchmark::Counter(static_cast<double>(switches) / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstVisitOfEveryTab)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverviewData(benchmark::State& state)
{
    // Only the number of issues is kept, but the whole overview is read in each iteration, with no
    // widget involved.
    for (auto _ : state)
        benchmark::DoNotOptimize(readDashboardOverview(setup().file->db()).issues.size());
}
BENCHMARK(BM_OverviewData)->Unit(benchmark::kMillisecond);

} // namespace

// Both callbacks run while the QApplication exists. The static setup is destroyed only at process
// exit, after the application object, so the file is closed explicitly before that.
int main(int argc, char** argv)
{
    // The demo file is written once, outside every measurement.
    return plyx::bench::runScreenBenchmarks(argc, argv, [] { setup(); }, [] { setup().file->close(); });
}
