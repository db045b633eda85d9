// The discipline screen on a demo competition of 8 categories × 60 crews with
// every result, at 1360 × 720:
//   BM_SprintFinishEnter     Enter on a typed finish in a 60-crew sprint
//                            table: the write, the re-ranking and every place
//                            painted (target < 16 ms); the other cards follow
//                            on the next pass of the event loop, not measured
//   BM_SprintFinishEnterSettled  the same until every card of the screen has
//                            re-read and the whole screen is painted
//   BM_OpenSlalomScreen      the slalom screen made and shown on a 60-crew
//                            category, its cards built and painted (target < 150 ms)
//   BM_OpenSlalomResults     the slalom results card alone made and painted
//   BM_SwitchCategoryTabs    sprint screen, one category tab to the next,
//                            every card rebuilt and painted; per switch (target < 100 ms)
//   BM_PasteSixtyFinishes    60 finish times pasted: the preview, the write of
//                            all of them and the refresh (target < 100 ms)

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
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/PasteTimes.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plyx;
using namespace plyx::ui;
using Column = ResultsModel::Column;

using Setup = bench::DemoScreenSetup;

Setup& setup()
{
    static Setup s;
    return s;
}

std::unique_ptr<DisciplineScreen> makeScreen(const QString& discipline)
{
    auto screen = std::make_unique<DisciplineScreen>(*setup().ctx, *setup().file, discipline, [] {});
    screen->resize(1360, 720);
    return screen;
}

// Events posted while the loop handles others wait for its next pass (a write
// in one pass requests the refreshes of the other cards for the next), so a
// few passes run before the screen is painted.
void settle(QWidget* widget)
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    widget->repaint();
}

QString clockText(Cs cs)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(cs / 360000, 2, 10, QLatin1Char('0'))
        .arg(cs / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

// Types the finish of one crew after another into the sprint table and
// presses Enter. Settled: the time until every card has re-read and the
// screen is painted. Otherwise the time until the results table's rows were
// last updated (the write and the re-ranking happen in the event loop pass
// after Enter) plus painting the table: the places on screen.
void finishEnter(benchmark::State& state, bool settled)
{
    auto screen = makeScreen(QStringLiteral("sprint"));
    screen->show();
    settle(screen.get());
    ResultsPanel* results = screen->resultsPanel();
    ResultsTable* table = results ? results->table() : nullptr;
    if (!table || table->model()->rowCount() < 60) {
        state.SkipWithError("no 60-crew sprint table");
        return;
    }
    QElapsedTimer clock;
    qint64 lastRowUpdate = -1;
    QObject::connect(results->model(), &QAbstractItemModel::dataChanged, results,
                     [&] { lastRowUpdate = clock.nsecsElapsed(); });
    const int finish = ResultsModel::sectionOf(Column::Finish);
    int row = 0;
    static int round = 0; // runs follow one another on the same file
    for (auto _ : state) {
        // The finish typed as the secretary does: the digits into the cell's editor.
        const QModelIndex cell = table->model()->index(row, finish);
        const OptCs old = cell.data(ResultsModel::ValueRole).isValid()
            ? OptCs(cell.data(ResultsModel::ValueRole).toLongLong())
            : OptCs();
        const Cs typed = (old ? *old : Cs(36000000 / 10)) + (round % 2 == 0 ? 137 : -137);
        table->setFocus();
        table->setCurrentIndex(cell);
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &f2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) {
            state.SkipWithError("no editor");
            return;
        }
        editor->selectAll();
        editor->insert(clockText(typed));
        settle(screen.get()); // the editor opened and the digits shown before Enter
        lastRowUpdate = -1;
        clock.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        settle(screen.get());
        const qint64 settledAt = clock.nsecsElapsed();
        if (lastRowUpdate < 0) {
            state.SkipWithError("the table did not change");
            return;
        }
        double seconds = static_cast<double>(settledAt) / 1e9;
        if (!settled) {
            QElapsedTimer paint;
            paint.start();
            table->viewport()->repaint();
            seconds = static_cast<double>(lastRowUpdate + paint.nsecsElapsed()) / 1e9;
        }
        state.SetIterationTime(seconds);
        if (++row == 60) {
            row = 0;
            ++round;
        }
    }
}

void BM_SprintFinishEnter(benchmark::State& state)
{
    finishEnter(state, false);
}
BENCHMARK(BM_SprintFinishEnter)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SprintFinishEnterSettled(benchmark::State& state)
{
    finishEnter(state, true);
}
BENCHMARK(BM_SprintFinishEnterSettled)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_OpenSlalomScreen(benchmark::State& state)
{
    for (auto _ : state) {
        auto screen = makeScreen(QStringLiteral("slalom"));
        screen->show();
        settle(screen.get());
        state.PauseTiming();
        if (!screen->resultsPanel() || screen->resultsPanel()->table()->model()->rowCount() < 60)
            state.SkipWithError("no 60-crew slalom table");
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSlalomScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSlalomResults(benchmark::State& state)
{
    const CategoryId category = listCategories(setup().file->db()).front().id;
    for (auto _ : state) {
        auto panel = std::make_unique<ResultsPanel>(*setup().ctx, *setup().file, QStringLiteral("slalom"), category);
        panel->resize(1300, 4000);
        panel->show();
        settle(panel.get());
        state.PauseTiming();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSlalomResults)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchCategoryTabs(benchmark::State& state)
{
    auto screen = makeScreen(QStringLiteral("sprint"));
    screen->show();
    settle(screen.get());
    const std::vector<CategoryId> categories = screen->categoryIds();
    if (categories.size() < 2) {
        state.SkipWithError("fewer than two categories");
        return;
    }
    std::size_t next = 1;
    std::int64_t switches = 0;
    for (auto _ : state) {
        screen->showCategory(categories[next]);
        settle(screen.get());
        next = (next + 1) % categories.size();
        ++switches;
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(switches);
}
BENCHMARK(BM_SwitchCategoryTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteSixtyFinishes(benchmark::State& state)
{
    auto screen = makeScreen(QStringLiteral("sprint"));
    screen->show();
    settle(screen.get());
    ResultsPanel* results = screen->resultsPanel();
    ResultsTable* table = results ? results->table() : nullptr;
    if (!table || table->model()->rowCount() < 60) {
        state.SkipWithError("no 60-crew sprint table");
        return;
    }
    const int finish = ResultsModel::sectionOf(Column::Finish);
    // Two columns taken in turn, so that every paste changes all 60.
    QString texts[2];
    for (int k = 0; k < 2; ++k) {
        QStringList lines;
        for (int row = 0; row < 60; ++row) {
            const QVariant start = table->model()->index(row, ResultsModel::sectionOf(Column::Start))
                                       .data(ResultsModel::ValueRole);
            const Cs base = start.isValid() ? start.toLongLong() : 36000000 / 10;
            lines << clockText(base + 18000 + row * 37 + k * 11);
        }
        texts[k] = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    // Runs of the benchmark follow one another on the same file.
    static int k = 0;
    for (auto _ : state) {
        results->pasteTimes(table->model()->index(0, finish), texts[k]);
        QCoreApplication::processEvents();
        PastePreviewDialog* preview = results->pastePreviewDialog();
        auto* confirm = preview ? preview->findChild<QPushButton*>(QStringLiteral("pasteConfirmButton")) : nullptr;
        if (!confirm || !confirm->isEnabled()) {
            state.SkipWithError("no preview to confirm");
            return;
        }
        confirm->click();
        settle(screen.get());
        k = 1 - k;
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteSixtyFinishes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The demo file is written once, outside every measurement.
    return plyx::bench::runScreenBenchmarks(argc, argv, [] { setup(); }, [] { setup().file->close(); });
}
