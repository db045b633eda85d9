// Typing into a field bound to the open competition: every keystroke writes
// the title (one UPDATE) and the screen that watches the file re-reads what
// it shows on the next event-loop turn, as the dashboard does: the title and
// the progress of every discipline of every category of a demo competition
// of 8 categories × 60 crews with all results.
//   BM_KeystrokeWriteAndRefresh  one key press until the refresh has run
//   BM_RefreshOnly               the coalesced refresh alone (target < 5 ms)

#include "core/demo.h"
#include "core/entities.h"
#include "core/publication.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "ui/Refresh.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace plyx;
using namespace plyx::ui;

// Stands in for a screen bound to the file: an edit writes the title to the database, the
// scheduler watching that database asks for a refresh, and the refresh reads everything back into
// the widgets.
class BoundScreen : public QWidget {
public:
    explicit BoundScreen(Database& db)
        : m_db(db)
    {
        auto* column = new QVBoxLayout(this);
        m_title = new QLineEdit(this);
        column->addWidget(m_title);
        m_progress = new QLabel(this);
        column->addWidget(m_progress);
        // textEdited fires for user input only, not for text set by the program, so the refresh
        // that syncs this field can't trigger another write.
        connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
            CompetitionChanges changes;
            changes.title = text;
            updateCompetition(m_db, changes, QStringLiteral("2024-05-01T08:00:00.000Z"));
        });
        // The widgets exist by now, which refreshNow needs: it runs refresh(), and that fills both
        // of them.
        m_refresh.watch(m_db);
        m_refresh.refreshNow();
    }

    QLineEdit* title() const { return m_title; }
    RefreshScheduler& scheduler() { return m_refresh; }
    // Duration of the latest refresh alone, read by the keystroke benchmark to split it from the
    // cost of the whole key press.
    qint64 lastRefreshNs = 0;

private:
    void refresh()
    {
        QElapsedTimer timer;
        timer.start();
        syncText(m_title, readCompetition(m_db).title);
        QStringList lines;
        for (const Category& category : listCategories(m_db))
            for (const QString& discipline : category.disciplines)
                lines << disciplineProgress(m_db, discipline, category.id);
        m_progress->setText(lines.join(u'\n'));
        lastRefreshNs = timer.nsecsElapsed();
    }

    Database& m_db;
    QLineEdit* m_title = nullptr;
    QLabel* m_progress = nullptr;
    // Declared last, so it is destroyed before the other members that its callback uses.
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

std::unique_ptr<Database> demoCompetition()
{
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(*db, DemoOptions{8, 60, 7, true});
    return db;
}

void BM_KeystrokeWriteAndRefresh(benchmark::State& state)
{
    // Declared before the screen, which holds a reference to it and so must be destroyed first.
    auto db = demoCompetition();
    BoundScreen screen(*db);
    screen.show();
    screen.title()->setFocus();
    double refreshMs = 0;
    std::int64_t keys = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(screen.title(), &press);
        QCoreApplication::sendEvent(screen.title(), &release);
        // Runs the refresh that the key's write has scheduled; without this turn the loop would
        // time the write alone.
        QCoreApplication::processEvents();
        // A refresh still pending would leave lastRefreshNs at an older value, so the benchmark
        // stops with an error.
        if (screen.scheduler().isPending()) {
            state.SkipWithError("the refresh did not run within the turn");
            return;
        }
        refreshMs += static_cast<double>(screen.lastRefreshNs) / 1e6;
        ++keys;
        // Keeps the title from growing without limit and making later keys dearer. clear() doesn't
        // emit textEdited, so the stored title stays until the next key replaces it with a single
        // "a".
        if (screen.title()->text().size() > 200) {
            state.PauseTiming();
            screen.title()->clear();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    // Mean refresh time per key; the check avoids dividing by zero when no key was completed.
    state.counters["refresh_ms"] = keys ? refreshMs / static_cast<double>(keys) : 0.0;
}
BENCHMARK(BM_KeystrokeWriteAndRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshOnly(benchmark::State& state)
{
    auto db = demoCompetition();
    BoundScreen screen(*db);
    // Calls the refresh directly, with no key event, no write and no wait for the event loop.
    for (auto _ : state)
        screen.scheduler().refreshNow();
}
BENCHMARK(BM_RefreshOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen in the environment wins; otherwise no display is needed. It must be set
    // before QApplication is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
