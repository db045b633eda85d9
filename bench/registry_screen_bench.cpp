// The registry screen over a registry of 100,000 athletes (built once,
// straight through SQL):
//   BM_ScreenShown          the screen made, every athlete read, filter
//                           lists built, sorted by name and painted (target < 300 ms)
//   BM_SearchKeystroke      a key in the search field ("ив" ⇄ "ива") until
//                           the table shows the matches (target < 50 ms)
//   BM_SearchFromAllAndBack the first letter over the whole registry, then
//                           clearing the field back to all of it; per key
//   BM_ChooseFilter         a club chosen, then "Все" again, over all
//                           100,000 rows; per choice (target < 100 ms)
//   BM_SortByCaption        a click on "Клуб" (ascending ⇄ descending); per click
// Every benchmark reports the peak resident set of the process so far
// (peak_rss_MB, target < 300 MB).

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/Registry.h"
#include "data/StorageService.h"
#include "db/Database.h"
#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/registry/AthletesTab.h"
#include "ui/screens/registry/RegistryScreen.h"
#include "ui/screens/registry/RegistryTableView.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>
#include <optional>
#include <random>

namespace {

using namespace plyx;
using namespace plyx::ui;
using namespace Qt::StringLiterals;

// PLYX_BENCH_ATHLETES sets a smaller registry, e.g. to count instructions
// under callgrind, where the fill of 100,000 would take minutes.
const int kAthletes = [] {
    // Gives 0 when the variable is unset or not a number, so those cases, like zero and negative
    // values, fall back to 100,000.
    const int wanted = qEnvironmentVariableIntValue("PLYX_BENCH_ATHLETES");
    return wanted > 0 ? wanted : 100000;
}();

// Three of the 59 surnames are hyphenated, so about one row in twenty has a hyphen in its name and
// search key.
const QStringList kLastNames = {
    u"Иванов"_s,   u"Смирнов"_s,  u"Кузнецов"_s, u"Попов"_s,     u"Васильев"_s, u"Петров"_s,   u"Соколов"_s,
    u"Михайлов"_s, u"Новиков"_s,  u"Фёдоров"_s,  u"Морозов"_s,   u"Волков"_s,   u"Алексеев"_s, u"Лебедев"_s,
    u"Семёнов"_s,  u"Егоров"_s,   u"Павлов"_s,   u"Козлов"_s,    u"Степанов"_s, u"Николаев"_s, u"Орлов"_s,
    u"Андреев"_s,  u"Макаров"_s,  u"Никитин"_s,  u"Захаров"_s,   u"Зайцев"_s,   u"Соловьёв"_s, u"Борисов"_s,
    u"Яковлев"_s,  u"Григорьев"_s, u"Романов"_s, u"Воробьёв"_s,  u"Сергеев"_s,  u"Кузьмин"_s,  u"Фролов"_s,
    u"Александров"_s, u"Дмитриев"_s, u"Королёв"_s, u"Гусев"_s,  u"Киселёв"_s,  u"Ильин"_s,    u"Максимов"_s,
    u"Поляков"_s,  u"Сорокин"_s,  u"Виноградов"_s, u"Ковалёв"_s, u"Белов"_s,    u"Медведев"_s, u"Антонов"_s,
    u"Тарасов"_s,  u"Жуков"_s,    u"Баранов"_s,  u"Филиппов"_s,  u"Комаров"_s,  u"Давыдов"_s,  u"Беляев"_s,
    u"Римский-Корсаков"_s, u"Петров-Водкин"_s, u"Мамин-Сибиряк"_s,
};
const QStringList kFirstNames = {
    u"Александр"_s, u"Алексей"_s, u"Андрей"_s, u"Артём"_s,  u"Владимир"_s, u"Дмитрий"_s, u"Евгений"_s,
    u"Иван"_s,      u"Игорь"_s,   u"Кирилл"_s, u"Максим"_s, u"Михаил"_s,   u"Никита"_s,  u"Николай"_s,
    u"Олег"_s,      u"Павел"_s,   u"Роман"_s,  u"Сергей"_s, u"Юрий"_s,     u"Ярослав"_s, u"Анна"_s,
    u"Екатерина"_s, u"Елена"_s,   u"Мария"_s,  u"Наталья"_s, u"Ольга"_s,   u"Светлана"_s, u"Татьяна"_s,
};
const QStringList kMiddleNames = {
    u"Александрович"_s, u"Алексеевич"_s, u"Андреевич"_s,  u"Викторович"_s, u"Владимирович"_s,
    u"Дмитриевич"_s,    u"Иванович"_s,   u"Михайлович"_s, u"Николаевич"_s, u"Петрович"_s,
    u"Сергеевич"_s,     u"Юрьевич"_s,    u"Олегович"_s,   u"Павлович"_s,   QString(),
};
// The empty entry leaves about one athlete in eleven without a district.
const QStringList kDistricts = {u"Бийск"_s,  u"Барнаул"_s, u"Горно-Алтайск"_s, u"Томск"_s, u"Новосибирск"_s,
                                u"Красноярск"_s, u"Иркутск"_s, u"Кемерово"_s, u"Пермь"_s, u"Уфа"_s, QString()};
// The repeats are weights: a uniform pick gives «Россия» in seven cases out of ten and each of the
// other three countries in one.
const QStringList kCountries = {u"Россия"_s, u"Россия"_s, u"Россия"_s, u"Россия"_s, u"Россия"_s,
                                u"Россия"_s, u"Россия"_s, u"Казахстан"_s, u"Беларусь"_s, u"Киргизия"_s};

// The registry and the objects a screen needs, built once for all benchmarks. Members are
// destroyed in reverse order of declaration, so the context goes first, then the registry and the
// storage, then the file service, and the temporary directory last. Keep that order when adding
// members: the later ones are built from the earlier ones.
struct Setup {
    QTemporaryDir home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    std::unique_ptr<QtFileService> files;
    HostServices host;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<RegistryFile> registry;
    std::unique_ptr<AppContext> ctx;

    Setup()
    {
        // Set before the file service and the storage are made, so that code reading the variable
        // from then on finds the temporary directory.
        qputenv("PLYXORA_HOME", QFile::encodeName(home.path()));
        files = std::make_unique<QtFileService>(rule);
        // A plain pointer; `files` stays the owner and has to outlive its use through `host`.
        host.files = files.get();
        StorageService::Options options;
        // The factory drops both the mode and the callback it is given, so no work scheduled
        // through these timers can run in the middle of a measurement.
        options.timers = [](TimerMode, std::function<void()>) { return std::make_unique<bench::IdleTimer>(); };
        storage = std::make_unique<StorageService>(FileSystemBridge(*files), std::move(options));
        storage->init();
        registry = storage->openRegistry();
        // Filled before the context exists, so every screen made from it starts with the complete
        // registry.
        fill(registry->db());
        // The toast callback does nothing: messages from the screens are discarded.
        ctx = std::make_unique<AppContext>(AppContext{*storage, *registry, host,
                                                      [](const QString&, ToastKind, std::optional<ToastAction>) {}});
    }

    // Going through the save path would only measure the fill.
    static void fill(Database& db)
    {
        // A fixed seed gives the same registry in every run. The number of draws varies from row
        // to row, since a missing birth date or club skips some, so a change to one draw shifts
        // all later rows.
        std::mt19937 rng(20240501);
        auto pick = [&](const QStringList& list) { return list[static_cast<int>(rng() % list.size())]; };
        const QStringList& regions = federalSubjects();
        const QStringList& ranks = sportRanks();
        // A single transaction, so the inserts are not committed one by one.
        db.transaction([&] {
            for (int i = 0; i < kAthletes; ++i) {
                const QString last = pick(kLastNames);
                const QString first = pick(kFirstNames);
                const QString middle = pick(kMiddleNames);
                // Stays unset for about one athlete in twenty, so the screen also has rows without
                // a birth date to sort and show. The others get a year from 1960 to 2014 and a day
                // up to 28, which is valid in every month.
                std::optional<QString> birth;
                if (rng() % 20 != 0)
                    birth = u"%1-%2-%3"_s.arg(1960 + static_cast<int>(rng() % 55))
                                .arg(1 + static_cast<int>(rng() % 12), 2, 10, QChar(u'0'))
                                .arg(1 + static_cast<int>(rng() % 28), 2, 10, QChar(u'0'));
                // About one athlete in ten has no club. The rest are spread over «Клуб 0» to «Клуб
                // 399», some 225 to a club in the full registry; BM_ChooseFilter picks one of
                // these names.
                const QString club = rng() % 10 == 0 ? QString() : u"Клуб %1"_s.arg(rng() % 400);
                db.run(u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, country, "
                       u"region, district, club, sport_rank, search_key, updated_at) "
                       u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"id-%1"_s.arg(i), last, first, middle, (i % 3 == 0) ? "F" : "M", birth, pick(kCountries),
                        pick(regions), pick(kDistricts), club, pick(ranks), searchKey(fullName(last, first, middle)),
                        "2024-05-01T08:00:00.000Z"});
            }
        });
    }
};

// Built by the first call, wherever that is. main passes no preparation step, so a benchmark has
// to reach this before its timed loop, or the fill is counted in its time.
Setup& setup()
{
    static Setup s;
    return s;
}

using bench::reportPeakRss;

std::unique_ptr<RegistryScreen> makeScreen()
{
    auto screen = std::make_unique<RegistryScreen>(*setup().ctx);
    screen->resize(1360, 760);
    return screen;
}

// Two passes: handling the first batch of events can post new ones, and the second call delivers
// those before the caller paints.
void flushEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Sends press and release straight to the widget, so the handlers have run when this returns. A
// line edit inserts the text of the event, which is why letters can go with Key_unknown; Backspace
// works by its key code and needs no text.
void typeKey(QWidget* widget, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

void BM_ScreenShown(benchmark::State& state)
{
    // Forces the fill now. Without this call the first makeScreen() inside the loop would build
    // the registry on the clock.
    setup();
    for (auto _ : state) {
        auto screen = makeScreen();
        screen->show();
        flushEvents();
        screen->repaint();
        state.PauseTiming();
        // Guards the measurement: a screen that had read only part of the registry by this point
        // would look faster than it is.
        if (screen->athletesTab()->recordCount() != kAthletes)
            state.SkipWithError("not every athlete was read");
        screen.reset();
        // The screen's children may have been handed to deleteLater(); they are freed here, while
        // the clock is stopped, so that memory doesn't grow with the iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // A peak never goes down, so the figure also covers the benchmarks that ran earlier in the
    // same process. Run one alone to see its own peak.
    reportPeakRss(state);
}
BENCHMARK(BM_ScreenShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchKeystroke(benchmark::State& state)
{
    auto screen = makeScreen();
    screen->show();
    QLineEdit* search = screen->searchEdit();
    search->setFocus();
    // The field holds «ив» before the clock starts, so the first timed key makes it «ива».
    typeKey(search, Qt::Key_unknown, u"и"_s);
    typeKey(search, Qt::Key_unknown, u"в"_s);
    flushEvents();
    // True when the next key is to add the letter. Taking turns with Backspace keeps the text at
    // two or three letters however many iterations run, so the times stay comparable.
    bool longer = true;
    for (auto _ : state) {
        if (longer)
            typeKey(search, Qt::Key_unknown, u"а"_s);
        else
            typeKey(search, Qt::Key_Backspace, {});
        flushEvents();
        screen->repaint();
        longer = !longer;
    }
    // The text left at the end, «ив» after an even number of keys and «ива» after an odd one.
    // Anything else in the report means the keys did not reach the field as intended.
    state.SetLabel(search->text().toStdString());
    reportPeakRss(state);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFromAllAndBack(benchmark::State& state)
{
    auto screen = makeScreen();
    screen->show();
    QLineEdit* search = screen->searchEdit();
    search->setFocus();
    flushEvents();
    // Each pass starts and ends with an empty field, so the letter is always searched in the whole
    // registry. The time shown for an iteration covers both keys, and the per_key counter halves
    // it: a pass of 80 ms is reported as 40 ms per key.
    for (auto _ : state) {
        typeKey(search, Qt::Key_unknown, u"и"_s);
        flushEvents();
        screen->repaint();
        typeKey(search, Qt::Key_Backspace, {});
        flushEvents();
        screen->repaint();
    }
    // Two keys an iteration; shown as a time ("12.3ms").
    state.counters["per_key"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reportPeakRss(state);
}
BENCHMARK(BM_SearchFromAllAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChooseFilter(benchmark::State& state)
{
    auto screen = makeScreen();
    screen->show();
    flushEvents();
    QComboBox* club = screen->athletesTab()->filterCombo(AthletesTab::ClubFilter);
    const int someClub = club->findText(u"Клуб 7"_s);
    // findText() returns -1 when there is no such entry. That can happen with a small
    // PLYX_BENCH_ATHLETES, where chance may give «Клуб 7» to nobody.
    if (someClub < 0) {
        state.SkipWithError("no club to choose");
        return;
    }
    for (auto _ : state) {
        // The combo box reports a change only when the index differs from the current one. Going
        // to the club and back to entry 0 makes both calls real changes in each pass.
        club->setCurrentIndex(someClub);
        flushEvents();
        screen->repaint();
        club->setCurrentIndex(0);
        flushEvents();
        screen->repaint();
    }
    // Two choices an iteration; shown as a time ("12.3ms").
    state.counters["per_choice"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reportPeakRss(state);
}
BENCHMARK(BM_ChooseFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByCaption(benchmark::State& state)
{
    auto screen = makeScreen();
    screen->show();
    flushEvents();
    AthletesTab* tab = screen->athletesTab();
    for (auto _ : state) {
        // Calls the sort directly instead of clicking the header. The same field is passed each
        // time, so the time shown is a mean over the two directions; the very first call starts
        // from the order the screen opened with.
        tab->sortBy(AthletesTab::ClubField);
        flushEvents();
        screen->repaint();
    }
    reportPeakRss(state);
}
BENCHMARK(BM_SortByCaption)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // No callbacks are passed: the registry is built by the first benchmark that calls setup(),
    // and its temporary directory is removed when the static object is destroyed at exit.
    return plyx::bench::runScreenBenchmarks(argc, argv);
}
