/*
 * Times registry searches, full listings and a save against one database of 100,000 generated
 * athletes. registry() creates and fills that database on its first call, which each benchmark
 * makes before its timed loop, so the fill is never measured. The random generator has a fixed
 * seed, so runs work on the same rows and their times can be compared. The save writes to the
 * shared database too; it is registered last and so by default runs after the reads.
 */
#include "core/text.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <random>

namespace {

using namespace Qt::StringLiterals;

constexpr int kAthletes = 100000;

// 77 surnames, 28 first names and 15 middle names make 32,340 combinations, so with 100,000 rows a
// full name occurs about three times on average. The ids tell such athletes apart.
const QStringList kLastNames = {
    u"Иванов"_s,   u"Смирнов"_s,  u"Кузнецов"_s, u"Попов"_s,     u"Васильев"_s, u"Петров"_s,   u"Соколов"_s,
    u"Михайлов"_s, u"Новиков"_s,  u"Фёдоров"_s,  u"Морозов"_s,   u"Волков"_s,   u"Алексеев"_s, u"Лебедев"_s,
    u"Семёнов"_s,  u"Егоров"_s,   u"Павлов"_s,   u"Козлов"_s,    u"Степанов"_s, u"Николаев"_s, u"Орлов"_s,
    u"Андреев"_s,  u"Макаров"_s,  u"Никитин"_s,  u"Захаров"_s,   u"Зайцев"_s,   u"Соловьёв"_s, u"Борисов"_s,
    u"Яковлев"_s,  u"Григорьев"_s, u"Романов"_s, u"Воробьёв"_s,  u"Сергеев"_s,  u"Кузьмин"_s,  u"Фролов"_s,
    u"Александров"_s, u"Дмитриев"_s, u"Королёв"_s, u"Гусев"_s,  u"Киселёв"_s,  u"Ильин"_s,    u"Максимов"_s,
    u"Поляков"_s,  u"Сорокин"_s,  u"Виноградов"_s, u"Ковалёв"_s, u"Белов"_s,    u"Медведев"_s, u"Антонов"_s,
    u"Тарасов"_s,  u"Жуков"_s,    u"Баранов"_s,  u"Филиппов"_s,  u"Комаров"_s,  u"Давыдов"_s,  u"Беляев"_s,
    u"Герасимов"_s, u"Богданов"_s, u"Осипов"_s,  u"Сидоров"_s,   u"Матвеев"_s,  u"Титов"_s,    u"Марков"_s,
    u"Миронов"_s,  u"Крылов"_s,   u"Куликов"_s,  u"Карпов"_s,    u"Власов"_s,   u"Мельников"_s, u"Денисов"_s,
    u"Гаврилов"_s, u"Тихонов"_s,  u"Казаков"_s,  u"Афанасьев"_s, u"Ершов"_s,    u"Шубин"_s,    u"Чернов"_s,
};
const QStringList kFirstNames = {
    u"Александр"_s, u"Алексей"_s, u"Андрей"_s, u"Артём"_s,  u"Владимир"_s, u"Дмитрий"_s, u"Евгений"_s,
    u"Иван"_s,      u"Игорь"_s,   u"Кирилл"_s, u"Максим"_s, u"Михаил"_s,   u"Никита"_s,  u"Николай"_s,
    u"Олег"_s,      u"Павел"_s,   u"Роман"_s,  u"Сергей"_s, u"Юрий"_s,     u"Ярослав"_s, u"Анна"_s,
    u"Екатерина"_s, u"Елена"_s,   u"Мария"_s,  u"Наталья"_s, u"Ольга"_s,   u"Светлана"_s, u"Татьяна"_s,
};
// The empty last entry leaves about one athlete in fifteen without a middle name.
const QStringList kMiddleNames = {
    u"Александрович"_s, u"Алексеевич"_s, u"Андреевич"_s,  u"Викторович"_s, u"Владимирович"_s,
    u"Дмитриевич"_s,    u"Иванович"_s,   u"Михайлович"_s, u"Николаевич"_s, u"Петрович"_s,
    u"Сергеевич"_s,     u"Юрьевич"_s,    u"Олегович"_s,   u"Павлович"_s,   QString(),
};
const QStringList kDistricts = {u"Бийск"_s, u"Барнаул"_s, u"Горно-Алтайск"_s, u"Томск"_s, u"Новосибирск"_s,
                                u"Красноярск"_s, u"Иркутск"_s, u"Кемерово"_s, u"Пермь"_s, u"Уфа"_s};

// A registry file of the given size, filled straight through SQL: going
// through the save path would only measure the fill.
plyx::Database& registry()
{
    // Filled once, by the initialiser of the static, and never deleted, so the database stays
    // valid until the process ends.
    static plyx::Database* db = [] {
        auto* d = new plyx::Database;
        // Brings the new database to the registry schema; the athlete table has to exist before
        // the first insert.
        plyx::ensureCurrent(*d, plyx::kKindRegistry, plyx::registryMigrations());
        // The standard fixes the output of mt19937 for a given seed. Each pick uses up one number,
        // so adding, removing or moving a draw changes the rows that follow and makes new times
        // hard to compare with old ones.
        std::mt19937 rng(20240501);
        auto pick = [&](const QStringList& list) { return list[static_cast<int>(rng() % list.size())]; };
        // One transaction for the whole fill; otherwise each of the 100,000 inserts would be
        // committed by itself.
        d->transaction([&] {
            for (int i = 0; i < kAthletes; ++i) {
                const QString last = pick(kLastNames);
                const QString first = pick(kFirstNames);
                const QString middle = pick(kMiddleNames);
                // Years run from 1960 to 2009. Days stop at 28, so the date exists in every month.
                // Months and days are padded to two digits: draws of 0, 2 and 6 give "1960-03-07".
                const QString birth = u"%1-%2-%3"_s.arg(1960 + static_cast<int>(rng() % 50))
                                          .arg(1 + static_cast<int>(rng() % 12), 2, 10, QChar(u'0'))
                                          .arg(1 + static_cast<int>(rng() % 28), 2, 10, QChar(u'0'));
                // Nothing but this statement fills the row, so the search key has to be computed
                // here from the full name. Sex depends on the row number alone: rows 0, 3, 6 and
                // so on are "F", whatever the name.
                d->run(u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, region, "
                       u"district, club, sport_rank, search_key, updated_at) "
                       u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"id-%1"_s.arg(i), last, first, middle, (i % 3 == 0) ? "F" : "M", birth,
                        u"Алтайский край"_s, pick(kDistricts), u"Клуб %1"_s.arg(rng() % 400), "КМС",
                        plyx::searchKey(plyx::fullName(last, first, middle)), "2024-05-01T08:00:00.000Z"});
            }
        });
        return d;
    }();
    return *db;
}

// Two-letter queries: a common prefix, a surname late in the alphabet (the
// index walk runs almost to the end before it fills the page), a given name
// spread over the whole file, and a pair nobody has (the whole index is read).
const QStringList kQueries = {u"ив"_s, u"як"_s, u"юр"_s, u"щю"_s};

void BM_SearchRegistryAthletes(benchmark::State& state)
{
    const plyx::Database& db = registry();
    const QString query = kQueries[static_cast<int>(state.range(0))];
    // Puts the query text next to the index in the report.
    state.SetLabel(query.toStdString());
    std::size_t found = 0;
    for (auto _ : state) {
        // Asks for 8 matches, the page that the notes on kQueries speak of.
        const auto result = plyx::searchRegistryAthletes(db, query, 8);
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    // The count from the last iteration. It tells a search that filled its page from one that ran
    // out of matches.
    state.counters["found"] = static_cast<double>(found);
}
// The arguments 0 to 3 are indexes into kQueries, so a query added there needs a wider range here.
BENCHMARK(BM_SearchRegistryAthletes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ListRegistryAthletesQuery(benchmark::State& state)
{
    const plyx::Database& db = registry();
    for (auto _ : state) {
        // The same prefix as the first search query, but with no limit given.
        const auto result = plyx::listRegistryAthletes(db, u"ив"_s);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_ListRegistryAthletesQuery)->Unit(benchmark::kMillisecond);

// The whole registry, as the registry screen reads it on first show.
void BM_ListWholeRegistry(benchmark::State& state)
{
    const plyx::Database& db = registry();
    for (auto _ : state) {
        const auto result = plyx::listRegistryAthletes(db);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_ListWholeRegistry)->Unit(benchmark::kMillisecond);

// The same as the screen's lines: wall time, since the rows are decoded on a
// second thread.
void BM_ListWholeRegistryLines(benchmark::State& state)
{
    const plyx::Database& db = registry();
    for (auto _ : state) {
        const auto result = plyx::listRegistryAthleteLines(db);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_ListWholeRegistryLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save reads the three spelling lists of the whole registry.
void BM_SaveRegistryAthlete(benchmark::State& state)
{
    plyx::Database& db = registry();
    plyx::Athlete a;
    // The id is fixed, so the iterations save the same record over and over instead of a new
    // athlete each time.
    a.id = u"bench-save"_s;
    a.lastName = u"Тестов"_s;
    a.firstName = u"Тест"_s;
    a.sex = u"M"_s;
    // District and club differ only in case from spellings the fill uses («Бийск», «Клуб 7»), so
    // the save meets values that are close to existing ones but not equal.
    a.district = u"бийск"_s;
    a.club = u"клуб 7"_s;
    for (auto _ : state)
        plyx::saveRegistryAthlete(db, a, u"2024-05-02T08:00:00.000Z"_s);
}
BENCHMARK(BM_SaveRegistryAthlete)->Unit(benchmark::kMillisecond);

} // namespace

// The stock main is enough: these benchmarks show no widgets and measure no text, so no Qt
// application object is created.
BENCHMARK_MAIN();
