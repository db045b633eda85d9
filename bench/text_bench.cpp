/*
 * Measures how fast searchKey processes a large batch of Russian full names. The names are
 * generated once before timing, by cycling through short word lists at different rates, so the
 * input is varied yet identical in every run. The benchmark then walks the whole batch in each
 * iteration and reports throughput per name.
 */
#include "core/text.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

// 100,000 full names as they arrive from forms and imports: mixed case, "ё",
// doubled and no-break spaces here and there.
std::vector<QString> russianFullNames(int count)
{
    const QStringList lastNames = {
        u"Иванов"_s, u"Смирнова"_s, u"Кузнецов"_s, u"Попова"_s, u"Васильев"_s, u"Петрова"_s,
        u"Соколов"_s, u"Михайлова"_s, u"Новиков"_s, u"Фёдорова"_s, u"Морозов"_s, u"Волкова"_s,
        u"Алексеев"_s, u"Лебедева"_s, u"Семёнов"_s, u"Егорова"_s, u"Павлов"_s, u"Козлова"_s,
        u"Степанов"_s, u"Николаева"_s, u"Орлов"_s, u"Андреева"_s, u"Макаров"_s, u"Ёлкина"_s,
    };
    const QStringList firstNames = {
        u"Александр"_s, u"Анна"_s, u"Сергей"_s, u"Мария"_s, u"Дмитрий"_s, u"Елена"_s, u"Пётр"_s,
        u"Ольга"_s, u"Андрей"_s, u"Наталья"_s, u"Алексей"_s, u"Татьяна"_s, u"Артём"_s, u"Алёна"_s,
    };
    // The empty last entry gives names without a patronymic, which end in a separator.
    const QStringList middleNames = {
        u"Александрович"_s, u"Сергеевна"_s, u"Иванович"_s, u"Петровна"_s, u"Фёдорович"_s,
        u"Дмитриевна"_s, u"Алексеевич"_s, u"Андреевна"_s, u"Семёнович"_s, u""_s,
    };
    // The plain space is listed twice, so it comes up in two of five cases.
    const QStringList separators = {u" "_s, u"  "_s, u"\u00a0"_s, u" "_s, u" \t"_s};

    std::vector<QString> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QString last = lastNames[i % lastNames.size()];
        // Upper case for every seventh name makes the key function meet capitals beyond the
        // initial letters.
        if (i % 7 == 0)
            last = last.toUpper();
        // The divisors 3, 5 and 7 make the parts advance at different speeds, so they don't move
        // in lockstep. For i = 11: two leading spaces, "Волкова", two spaces, "Мария", a no-break
        // space, "Сергеевна".
        QString name = (i % 11 == 0 ? u"  "_s : QString()) + last + separators[i % separators.size()]
                       + firstNames[(i / 3) % firstNames.size()] + separators[(i / 5) % separators.size()]
                       + middleNames[(i / 7) % middleNames.size()];
        names.push_back(std::move(name));
    }
    return names;
}

void BM_SearchKeyFullNames(benchmark::State& state)
{
    const auto names = russianFullNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const QString& name : names) {
            QString key = plyx::searchKey(name);
            benchmark::DoNotOptimize(key);
        }
    }
    // One iteration handles the whole batch, so the time shown is for 100,000 names, while the
    // item rate is per name.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchKeyFullNames)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
