// A Documents folder on a slow drive (cloud-synced, a tired flash stick):
// every write of a file takes 500 ms. Saves run on the save thread, as in
// the program. The competition is the demo of 8 categories × 60 crews with
// every result.
//   BM_Typing/slow_drive:1  a coach field of the crews editor typed in
//       bursts, with pauses in which autosaves start, while earlier saves are
//       still on the drive. Time: the mean key, from the press until the
//       shown editor is refreshed and painted (target < 16 ms). Counters: the
//       median, 95th percentile and worst key, the median and worst key in
//       CPU time of the window's thread (what the key costs when no other
//       process competes for the cores); max_stall_ms the longest
//       event-loop turn between keys (an autosave taking its image, a save's
//       outcome coming back); writes the slow writes done, lock_writes those
//       of them that renewed the lock. After the typing the saves are
//       drained and the file on disk must hold the last text, or the run
//       fails.
//   BM_Typing/slow_drive:0  the same on a drive at full speed, for comparison.
//   BM_AutosaveWindowThread  one autosave: the part on the window's thread
//       only, taking the image and handing it to the save thread (target
//       < 3 ms); the write itself waits outside the measurement.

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
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/crews/CrewCard.h"
#include "ui/screens/crews/CrewsEditor.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <time.h>

namespace {

using namespace plyx;
using namespace plyx::ui;
using bench::DemoScreenSetup;

constexpr auto kWriteTime = std::chrono::milliseconds(500);

// Every write of a file (a save's temporary file, the lock, a backup) takes
// half a second; reads, renames and the rest go straight through.
class SlowDrive final : public FileService {
public:
    explicit SlowDrive(FileService& inner)
        : m_inner(inner)
    {
    }

    // A full-speed drive still counts the writes, for comparison.
    void setSlow(bool slow) { m_slow = slow; }
    int writes() const { return m_writes.load(); }
    int lockWrites() const { return m_lockWrites.load(); }

    QString documentsFolder() override { return m_inner.documentsFolder(); }
    QString separator() override { return m_inner.separator(); }
    bool exists(const QString& path) override { return m_inner.exists(path); }
    void createDirectory(const QString& path, bool recursive) override { m_inner.createDirectory(path, recursive); }
    QByteArray readFile(const QString& path) override { return m_inner.readFile(path); }
    std::optional<qint64> fileSize(const QString& path) override { return m_inner.fileSize(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override
    {
        slowly(path);
        m_inner.writeFile(path, bytes);
    }
    void createFile(const QString& path, const QByteArray& bytes) override
    {
        slowly(path);
        m_inner.createFile(path, bytes);
    }
    void rename(const QString& from, const QString& to) override { m_inner.rename(from, to); }
    void renameNew(const QString& from, const QString& to) override { m_inner.renameNew(from, to); }
    void remove(const QString& path) override { m_inner.remove(path); }
    void syncFolder(const QString& path) override { m_inner.syncFolder(path); }
    std::vector<DirEntry> readDirectory(const QString& path) override { return m_inner.readDirectory(path); }
    void moveToTrash(const QString& path) override { m_inner.moveToTrash(path); }

private:
    void slowly(const QString& path)
    {
        ++m_writes;
        if (path.contains(QStringLiteral(".plyx.lock")))
            ++m_lockWrites;
        if (m_slow)
            std::this_thread::sleep_for(kWriteTime);
    }

    FileService& m_inner;
    bool m_slow = true;
    std::atomic<int> m_writes{0};
    std::atomic<int> m_lockWrites{0};
};

// A timer the benchmark fires by hand: the autosave runs exactly where the
// measurement wants it.
class HandTimer final : public Timer {
public:
    HandTimer(TimerMode mode, std::function<void()> timeout)
        : m_mode(mode)
        , m_timeout(std::move(timeout))
    {
    }
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    TimerMode mode() const { return m_mode; }
    void fire()
    {
        m_active = m_mode == TimerMode::Repeating;
        m_timeout();
    }

private:
    TimerMode m_mode;
    std::function<void()> m_timeout;
    bool m_active = false;
};

// The demo competition on a slow or a full-speed drive, opened through
// storage with the given timers and the save thread.
struct Home : DemoScreenSetup {
    SlowDrive* slow = nullptr;

    Home(bool slowDrive, TimerFactory timers)
        : DemoScreenSetup(options(slowDrive, std::move(timers), slow))
    {
    }

    ~Home()
    {
        ctx.reset();
        if (file)
            file->close();
        if (registry)
            registry->close();
    }

private:
    static Options options(bool slowDrive, TimerFactory timers, SlowDrive*& slow)
    {
        Options o;
        o.drive = [slowDrive, &slow](FileService& real) -> std::unique_ptr<FileService> {
            auto drive = std::make_unique<SlowDrive>(real);
            drive->setSlow(slowDrive);
            slow = drive.get();
            return drive;
        };
        o.timers = std::move(timers);
        o.saveWorker = threadSaveWorker();
        return o;
    }
};

// CPU time of the calling thread: unlike the wall clock, not inflated when
// other processes share the cores.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the event loop for `span`, giving the longest single turn.
double pumpFor(std::chrono::milliseconds span)
{
    QElapsedTimer clock;
    clock.start();
    double worstMs = 0;
    while (clock.elapsed() < span.count()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        worstMs = std::max(worstMs, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return worstMs;
}

void BM_Typing(benchmark::State& state)
{
    const bool slowDrive = state.range(0) != 0;
    Home home(slowDrive, qtTimers());
    // The editor as the dashboard holds it: in a scrolled page of a 1360 × 760
    // window.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* editor = new CrewsEditor(*home.ctx, *home.file);
    column->addWidget(editor);
    column->addStretch(1);
    scroll.setWidget(holder);
    scroll.resize(1360, 760);
    scroll.show();
    pumpFor(std::chrono::milliseconds(50));
    const QList<CrewId> ids = editor->crewIds();
    CrewCard* card = ids.isEmpty() ? nullptr : editor->card(ids.front());
    if (!card) {
        state.SkipWithError("no crew card");
        return;
    }
    const CrewId crewId = card->data().crew.id;
    const CategoryId categoryId = card->data().crew.categoryId;
    QLineEdit* coach = card->coachEdit();
    coach->setFocus();
    const int writesBefore = home.slow->writes();
    const int lockWritesBefore = home.slow->lockWrites();

    // Bursts of 8 keys 80 ms apart, then a pause long enough for the
    // autosave to start, short enough that the next burst meets it on the
    // drive; for longer than a lock heartbeat, so that a renewal of the lock
    // on the slow drive falls among the keys too.
    constexpr int kBursts = 32;
    constexpr int kKeysPerBurst = 8;
    const QString letters = QStringLiteral("Тренерова");
    for (auto _ : state) {
        std::vector<double> keyMs;
        std::vector<double> keyCpuMs;
        double worstStallMs = 0;
        int keys = 0;
        for (int burst = 0; burst < kBursts; ++burst) {
            // Every third burst starts a new name over the old one, so that
            // the field holds what a coach's name is like.
            if (burst % 3 == 0) {
                QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
                QCoreApplication::sendEvent(coach, &selectAll);
            }
            for (int k = 0; k < kKeysPerBurst; ++k) {
                const QString text(letters.at(keys % letters.size()));
                QElapsedTimer clock;
                clock.start();
                const double cpuBefore = threadCpuMs();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
                QCoreApplication::sendEvent(coach, &press);
                QCoreApplication::sendEvent(coach, &release);
                QCoreApplication::processEvents();
                scroll.repaint();
                keyMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                keyCpuMs.push_back(threadCpuMs() - cpuBefore);
                ++keys;
                worstStallMs = std::max(worstStallMs, pumpFor(std::chrono::milliseconds(80)));
            }
            worstStallMs = std::max(worstStallMs, pumpFor(std::chrono::milliseconds(450)));
        }
        double totalMs = 0;
        for (const double ms : keyMs)
            totalMs += ms;
        state.SetIterationTime(totalMs / keys / 1000.0);
        std::sort(keyMs.begin(), keyMs.end());
        state.counters["median_key_ms"] = keyMs[keyMs.size() / 2];
        state.counters["p95_key_ms"] = keyMs[keyMs.size() * 95 / 100];
        state.counters["max_key_ms"] = keyMs.back();
        std::sort(keyCpuMs.begin(), keyCpuMs.end());
        state.counters["median_key_cpu_ms"] = keyCpuMs[keyCpuMs.size() / 2];
        state.counters["max_key_cpu_ms"] = keyCpuMs.back();
        state.counters["max_stall_ms"] = worstStallMs;
    }

    // The typing stops: every save on its way ends, and the last text is on disk.
    QElapsedTimer drain;
    drain.start();
    while ((home.file->isSaving() || home.file->isSaveScheduled() || home.file->isDirty()) && drain.elapsed() < 30000)
        pumpFor(std::chrono::milliseconds(20));
    if (slowDrive) {
        state.counters["writes"] = home.slow->writes() - writesBefore;
        state.counters["lock_writes"] = home.slow->lockWrites() - lockWritesBefore;
    }
    state.counters["drain_ms"] = static_cast<double>(drain.elapsed());
    if (home.file->getSaveState().status != SaveStatus::Saved) {
        state.SkipWithError("the saves did not drain to Saved");
        return;
    }
    Database stored(home.files->readFile(home.file->path()));
    QString storedCoach;
    for (const Crew& crew : listCrews(stored, categoryId)) {
        if (crew.id == crewId)
            storedCoach = crew.representative;
    }
    if (coach->text().isEmpty() || storedCoach != coach->text())
        state.SkipWithError("the file on disk does not hold the last text typed");
}
// 0: the same typing on the drive at full speed, for comparison.
BENCHMARK(BM_Typing)
    ->ArgName("slow_drive")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_AutosaveWindowThread(benchmark::State& state)
{
    std::vector<HandTimer*> timers;
    Home home(false, [&timers](TimerMode mode, std::function<void()> timeout) -> std::unique_ptr<Timer> {
        auto timer = std::make_unique<HandTimer>(mode, std::move(timeout));
        timers.push_back(timer.get());
        return timer;
    });
    // After a change the only single-shot timer running is the autosave.
    HandTimer* autosave = nullptr;
    qint64 n = 0;
    const auto change
        = [&] { home.file->db().run(QStringLiteral("UPDATE run SET finish_cs = ? WHERE id = 777"), {++n}); };
    change();
    for (HandTimer* timer : timers) {
        if (timer->mode() == TimerMode::SingleShot && timer->isActive())
            autosave = timer;
    }
    if (!autosave || !home.file->isSaveScheduled()) {
        state.SkipWithError("no autosave was scheduled");
        return;
    }
    state.counters["file_MB"]
        = static_cast<double>(home.files->fileSize(home.file->path()).value_or(0)) / (1024.0 * 1024.0);
    for (auto _ : state) {
        autosave->fire();
        state.PauseTiming();
        if (!home.file->isSaving()) {
            state.SkipWithError("the autosave did not start");
            return;
        }
        while (home.file->isSaving())
            pumpFor(std::chrono::milliseconds(1));
        if (home.file->getSaveState().status != SaveStatus::Saved) {
            state.SkipWithError("the save failed");
            return;
        }
        change();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveWindowThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return plyx::bench::runScreenBenchmarks(argc, argv);
}
