// The combined standing and the chief judge's report on a demo competition of
// 8 categories × 60 crews with every result:
//   BM_CombinedStandingShown  the combined standing screen made and painted
//                             with the standing of a 60-crew category (target < 150 ms)
//   BM_ChiefReportShown       the chief judge's report screen made and
//                             painted (target < 300 ms)
//   BM_CombinedStandingData   combinedStanding of one category alone
//   BM_ChiefReportData        buildChiefReport alone

#include "core/chief_report.h"
#include "core/combined.h"
#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/StorageService.h"
#include "db/FileIdentity.h"
#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/combined/CombinedScreen.h"
#include "ui/screens/reports/ChiefReportScreen.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plyx;
using namespace plyx::ui;

struct Setup : bench::DemoScreenSetup {
    CategoryId firstCategory = listCategories(file->db()).front().id;
};

Setup& setup()
{
    static Setup s;
    return s;
}

template <typename MakeScreen>
void shown(benchmark::State& state, MakeScreen make)
{
    for (auto _ : state) {
        std::unique_ptr<QWidget> screen = make();
        screen->resize(1360, 760);
        screen->show();
        QCoreApplication::processEvents();
        screen->repaint();
        state.PauseTiming();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_CombinedStandingShown(benchmark::State& state)
{
    if (combinedStanding(setup().file->db(), setup().firstCategory).size() != 60) {
        state.SkipWithError("the first category does not hold 60 crews in the combined standing");
        return;
    }
    shown(state, [] { return std::make_unique<CombinedScreen>(*setup().ctx, *setup().file, std::function<void()>{}); });
}
BENCHMARK(BM_CombinedStandingShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChiefReportShown(benchmark::State& state)
{
    shown(state,
          [] { return std::make_unique<ChiefReportScreen>(*setup().ctx, *setup().file, std::function<void()>{}); });
}
BENCHMARK(BM_ChiefReportShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CombinedStandingData(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(combinedStanding(setup().file->db(), setup().firstCategory).size());
}
BENCHMARK(BM_CombinedStandingData)->Unit(benchmark::kMillisecond);

void BM_ChiefReportData(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildChiefReport(setup().file->db()).issues.size());
}
BENCHMARK(BM_ChiefReportData)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The demo file is written once, outside every measurement.
    return plyx::bench::runScreenBenchmarks(argc, argv, [] { setup(); }, [] { setup().file->close(); });
}
