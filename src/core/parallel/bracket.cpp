/*
 * Turns a crew count into the full list of numbered heats, ending with final A. buildBracket
 * leads: bracketSizes splits the crews, seedOrder lays out the seeds, and heats are appended round
 * by round. No real crew appears here: a slot names a seed, or the winner or loser of an earlier
 * heat by its number.
 */
#include "core/parallel/bracket.h"

#include "host/Error.h"

#include <bit>

namespace plyx {

BracketSizes bracketSizes(int crews)
{
    if (crews < kBracketMinCrews)
        throw Error(QStringLiteral("Для параллельного спринта нужно минимум два экипажа"));
    if (crews > kBracketMaxCrews)
        throw Error(QStringLiteral("Сетка параллельного спринта в правилах — не больше чем на 32 экипажа: разделите зачёт"));
    // The second stage is the largest power of two that fits. With 20 crews p is 16, so 2 * 16 -
    // 20 = 12 seeds go straight through and 8 crews race 4 heats for the other 4 places.
    const int p = static_cast<int>(std::bit_floor(static_cast<unsigned>(crews)));
    if (p == crews)
        return {crews, 0, crews};
    const int direct = 2 * p - crews;
    return {direct, crews - direct, p};
}

const std::vector<int>& seedTable32()
{
    // Pairs are x with x + 16, as the loop in seedOrder would make them, but in another sequence
    // (14 and 30 come third, not 12 and 28), so the loop can't replace the table.
    static const std::vector<int> table{16, 32, 8,  24, 14, 30, 4, 20, 12, 28, 6, 22, 10, 26, 2, 18,
                                        15, 31, 7,  23, 13, 29, 3, 19, 11, 27, 5, 21, 9,  25, 1, 17};
    return table;
}

std::vector<int> seedOrder(int size)
{
    if (size == 32)
        return seedTable32();
    if (size != 2 && size != 4 && size != 8 && size != 16)
        throw Error(QStringLiteral("Размер круга сетки должен быть 2, 4, 8, 16 или 32, а не %1").arg(size));
    // Each pass turns x into the pair x + m / 2, x: {2, 1} becomes {4, 2, 3, 1}, then {8, 4, 6, 2,
    // 7, 3, 5, 1}. Seeds 1 and 2 stay in opposite halves and can't meet before the finals.
    std::vector<int> order{2, 1};
    for (int m = 4; m <= size; m *= 2) {
        std::vector<int> next;
        next.reserve(order.size() * 2);
        for (const int x : order) {
            next.push_back(x + m / 2);
            next.push_back(x);
        }
        order = std::move(next);
    }
    return order;
}

const std::vector<RoundLabel>& roundLabels()
{
    static const std::vector<RoundLabel> labels{
        {RoundId::stage1.toString(), QStringLiteral("Первый этап")},
        {RoundId::r32.toString(), QStringLiteral("1/16 финала")},
        {RoundId::r16.toString(), QStringLiteral("1/8 финала")},
        {RoundId::r8.toString(), QStringLiteral("1/4 финала")},
        {RoundId::r4.toString(), QStringLiteral("1/2 финала")},
        {RoundId::finalB.toString(), QStringLiteral("Финал Б")},
        {RoundId::finalA.toString(), QStringLiteral("Финал А")},
    };
    return labels;
}

QString roundLabel(QStringView round)
{
    for (const RoundLabel& entry : roundLabels())
        if (entry.id == round)
            return entry.label;
    return round.toString();
}

const QStringList& placeRounds()
{
    // r4 is left out because its winners and losers all race on in a final, so no crew ends there.
    static const QStringList rounds{RoundId::finalA.toString(), RoundId::finalB.toString(),
                                    RoundId::r8.toString(),     RoundId::r16.toString(),
                                    RoundId::r32.toString(),    RoundId::stage1.toString()};
    return rounds;
}

bool isFinalRound(QStringView round)
{
    return round == RoundId::finalA || round == RoundId::finalB;
}

namespace {

// Takes the number of crews still in, not of heats; the default serves 4.
QString knockoutRound(std::size_t entries)
{
    switch (entries) {
    case 32: return RoundId::r32.toString();
    case 16: return RoundId::r16.toString();
    case 8: return RoundId::r8.toString();
    default: return RoundId::r4.toString();
    }
}

} // namespace

std::vector<BracketHeat> buildBracket(int crews)
{
    const BracketSizes sizes = bracketSizes(crews);
    const int k = sizes.stage1 / 2;
    const std::vector<int> order = seedOrder(sizes.stage2);

    std::vector<BracketHeat> heats;
    auto add = [&heats](QStringView round, HeatSlot a, HeatSlot b, std::optional<int> forSeed = std::nullopt) {
        const int number = static_cast<int>(heats.size()) + 1;
        heats.push_back({number, round.toString(), {a, b}, forSeed});
        return number;
    };

    // First stage, in the order its winners appear in the second stage.
    std::vector<HeatSlot> entries;
    entries.reserve(order.size());
    for (const int x : order) {
        // With 20 crews (direct 12, k 4) seeds 13 to 16 meet 17 to 20. The order reaches 16 first
        // and 14 next, so heat 1 is 16 against 20 and heat 2 is 14 against 18. A power of two
        // gives k = 0 and no first stage.
        if (x > sizes.direct && x <= sizes.direct + k) {
            const int heat = add(RoundId::stage1, HeatSlot::seed(x), HeatSlot::seed(x + k), x);
            entries.push_back(HeatSlot::winnerOf(heat));
        } else {
            entries.push_back(HeatSlot::seed(x));
        }
    }

    while (entries.size() > 2) {
        const QString round = knockoutRound(entries.size());
        std::vector<int> made;
        for (std::size_t i = 0; i + 1 < entries.size(); i += 2)
            made.push_back(add(round, entries[i], entries[i + 1]));
        if (round == RoundId::r4) {
            // Final B is added first, so final A has the last number: with 4 crews they are heats
            // 3 and 4.
            add(RoundId::finalB, HeatSlot::loserOf(made[0]), HeatSlot::loserOf(made[1]));
            add(RoundId::finalA, HeatSlot::winnerOf(made[0]), HeatSlot::winnerOf(made[1]));
            return heats;
        }
        entries.clear();
        for (const int heat : made)
            entries.push_back(HeatSlot::winnerOf(heat));
    }
    // Reached with 2 or 3 crews: there are no semifinal losers, hence no final B.
    add(RoundId::finalA, entries[0], entries[1]);
    return heats;
}

QString heatSourceText(const HeatSlot& slot)
{
    switch (slot.kind) {
    case HeatSlot::Kind::WinnerOf: return QStringLiteral("Победитель заезда %1").arg(slot.value);
    case HeatSlot::Kind::LoserOf: return QStringLiteral("Проигравший заезда %1").arg(slot.value);
    case HeatSlot::Kind::Seed: break;
    }
    return {};
}

} // namespace plyx
