// The parallel sprint screen on a demo competition of 8 categories × 60 crews
// with every result (32-crew brackets raced to the end), at 1360 × 800:
//   BM_SwitchParallelTabs    one category tab to the next: the seeding, the
//                            bracket drawings, 32 heat cards, publication and
//                            export built and painted; per switch (target < 200 ms)
//   BM_HeatFinishEnter       Enter on a typed finish of the final A: the
//                            write, the bracket resolved again, the drawings
//                            and cards updated and painted (target < 30 ms)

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
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/parallel/HeatCard.h"
#include "ui/screens/parallel/HeatsPanel.h"
#include "ui/screens/parallel/ParallelScreen.h"
#include "ui/screens/parallel/SeedingPanel.h"
#include "documents/bracket/BracketDrawing.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plyx;
using namespace plyx::ui;

using Setup = bench::DemoScreenSetup;

// Built on the first call and kept until the process ends. The benchmarks here share one
// competition file, so a finish written by BM_HeatFinishEnter is still in it for whatever runs
// afterwards.
Setup& setup()
{
    static Setup s;
    return s;
}

std::unique_ptr<ParallelScreen> makeScreen()
{
    auto screen = std::make_unique<ParallelScreen>(*setup().ctx, *setup().file, [] {});
    screen->resize(1360, 800);
    return screen;
}

// repaint() paints before it returns, where update() would only queue a paint. The pending events
// go first, so that the painted frame shows their effect and both costs fall inside the measured
// time.
void settle(QWidget* widget)
{
    QCoreApplication::processEvents();
    widget->repaint();
}

void BM_SwitchParallelTabs(benchmark::State& state)
{
    auto screen = makeScreen();
    screen->show();
    settle(screen.get());
    const std::vector<CategoryId> categories = screen->categoryIds();
    // Fewer than two categories would make every switch land on the same tab, and a smaller
    // bracket would give times that cannot be held against the target.
    if (categories.size() < 2 || !screen->heatsPanel() || screen->heatsPanel()->cards().size() < 32) {
        state.SkipWithError("no two categories with a 32-crew bracket");
        return;
    }
    std::size_t next = 1;
    std::int64_t switches = 0;
    for (auto _ : state) {
        screen->showCategory(categories[next]);
        settle(screen.get());
        // Wraps round the tabs: with 8 categories the order is 1, 2, … 7, 0, 1, so two switches in
        // a row never ask for the same category.
        next = (next + 1) % categories.size();
        ++switches;
        state.PauseTiming();
        // processEvents() called outside an event loop leaves deleteLater() objects waiting. They
        // are flushed here, off the clock, so that they don't pile up from one switch to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(switches);
}
BENCHMARK(BM_SwitchParallelTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeatFinishEnter(benchmark::State& state)
{
    auto screen = makeScreen();
    screen->show();
    settle(screen.get());
    HeatsPanel* heats = screen->heatsPanel();
    if (!heats || heats->cards().size() < 32) {
        state.SkipWithError("no 32-crew bracket");
        return;
    }
    // Relies on the cards being ordered with the final A last.
    HeatCard* finalA = heats->cards().back();
    ClockCsField* field = finalA->finishField(0);
    // The stored finish is needed as the base of the typed values, so an empty field ends the
    // benchmark before the optional is read.
    if (!field->isVisibleTo(screen.get()) || !field->value()) {
        state.SkipWithError("the final A has no finish");
        return;
    }
    const Cs base = *field->value();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->setFocus();
        field->selectAll();
        // Alternates base + 1 and base, so each Enter brings a value other than the one entered
        // before it; the same time twice might leave nothing to write. The text was selected just
        // above, so insert() replaces it instead of adding to it.
        field->insert(formatClockCs(base + (round++ % 2 == 0 ? 1 : 0)));
        state.ResumeTiming();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent() runs the field's handler before it returns, so whatever the handler does
        // directly is timed even before settle().
        QCoreApplication::sendEvent(field, &enter);
        settle(screen.get());
    }
}
BENCHMARK(BM_HeatFinishEnter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times a panel from construction to its first paint, without the rest of the screen. Panel must
// be constructible from the context, the file and a category id. The first category is used, so
// the file must hold at least one. Destruction is kept off the clock.
template <typename Panel>
void openPanel(benchmark::State& state)
{
    const CategoryId category = listCategories(setup().file->db()).front().id;
    for (auto _ : state) {
        auto panel = std::make_unique<Panel>(*setup().ctx, *setup().file, category);
        panel->resize(1300, 800);
        panel->show();
        settle(panel.get());
        state.PauseTiming();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_OpenHeatsPanel(benchmark::State& state)
{
    openPanel<HeatsPanel>(state);
}
BENCHMARK(BM_OpenHeatsPanel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSeedingPanel(benchmark::State& state)
{
    openPanel<SeedingPanel>(state);
}
BENCHMARK(BM_OpenSeedingPanel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The data side alone, with no widget: the bracket is read from the database and turned into
// drawings afresh in each iteration.
void BM_ReadBracket(benchmark::State& state)
{
    const Database& db = setup().file->db();
    const CategoryId category = listCategories(db).front().id;
    for (auto _ : state) {
        const std::optional<ParallelView> view = parallelView(db, category);
        if (!view) {
            state.SkipWithError("no bracket");
            return;
        }
        benchmark::DoNotOptimize(bracketDrawings(bracketHeatData(db, category, *view)));
    }
}
BENCHMARK(BM_ReadBracket)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The demo file is written once, outside every measurement.
    return plyx::bench::runScreenBenchmarks(argc, argv, [] { setup(); }, [] { setup().file->close(); });
}
