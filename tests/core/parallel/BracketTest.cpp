/*
 * Tests how a knockout bracket for a parallel sprint follows from the number of crews alone.
 * bracketSizes splits the crews into direct seeds and first-stage pairs, seedOrder lays out the
 * seeds so that neighbours meet, and buildBracket yields numbered heats whose slots name seeds or
 * the winners and losers of earlier heats. Small brackets are compared as literal text through
 * slotText, heatText and bracketText, while loops over the allowed crew counts check the
 * arithmetic and the links between heats. The last test covers the Russian texts for rounds and
 * slots.
 */
#include "core/parallel/bracket.h"

#include "host/Error.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plyx {
namespace {

// "s4" seed 4, "w1" winner of heat 1, "l3" loser of heat 3.
std::string slotText(const HeatSlot& slot)
{
    // The kind has to stay a char: added to a std::string below it concatenates, so the loser of
    // heat 3 gives "l3". A slot that is neither Seed nor WinnerOf is printed as a loser.
    const char kind = slot.kind == HeatSlot::Kind::Seed ? 's' : slot.kind == HeatSlot::Kind::WinnerOf ? 'w' : 'l';
    return kind + std::to_string(slot.value);
}

// One heat as "round slot slot [forSeed]", e.g. "stage1 s4 s6 >4".
std::string heatText(const BracketHeat& heat)
{
    std::string text = heat.round.toStdString() + ' ' + slotText(heat.sides[0]) + ' ' + slotText(heat.sides[1]);
    if (heat.forSeed)
        text += " >" + std::to_string(*heat.forSeed);
    return text;
}

// Lists a bracket in heat order. Index i holds heat i + 1, and that one-based number is what the w
// and l slots refer to.
std::vector<std::string> bracketText(int crews)
{
    std::vector<std::string> out;
    for (const BracketHeat& heat : buildBracket(crews))
        out.push_back(heatText(heat));
    return out;
}

// Returns the message of the Error thrown by bracketSizes, or an empty string if the count is
// accepted, so an unexpected success fails the comparison with the expected message.
QString failureOf(int crews)
{
    try {
        bracketSizes(crews);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

TEST(BracketSizesTest, SplitsCrewsIntoFirstStageAndDirectSeeds)
{
    struct Case {
        int crews;
        BracketSizes sizes;
    };
    // Sizes are direct, stage1, stage2. Each crew above the largest power of two adds one
    // first-stage pair: 12 crews give stage2 = 8, 12 - 8 = 4 pairs, hence stage1 = 8 and direct =
    // 12 - 8 = 4.
    const std::vector<Case> cases{
        {2, {2, 0, 2}},   {3, {1, 2, 2}},   {4, {4, 0, 4}},    {5, {3, 2, 4}},    {6, {2, 4, 4}},
        {7, {1, 6, 4}},   {8, {8, 0, 8}},   {9, {7, 2, 8}},    {12, {4, 8, 8}},   {15, {1, 14, 8}},
        {16, {16, 0, 16}}, {17, {15, 2, 16}}, {24, {8, 16, 16}}, {31, {1, 30, 16}}, {32, {32, 0, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crews);
        EXPECT_EQ(bracketSizes(c.crews), c.sizes);
    }
}

TEST(BracketSizesTest, EveryAllowedCountAddsUp)
{
    for (int n = kBracketMinCrews; n <= kBracketMaxCrews; ++n) {
        SCOPED_TRACE(n);
        const BracketSizes s = bracketSizes(n);
        EXPECT_EQ(s.direct + s.stage1, n);
        EXPECT_EQ(s.stage1 % 2, 0);
        // Each first-stage heat fills one place of the second stage, so 7 crews give 1 + 6 / 2 =
        // 4.
        EXPECT_EQ(s.direct + s.stage1 / 2, s.stage2);
        EXPECT_TRUE(s.stage2 <= n && n < 2 * s.stage2);
        // Clearing the lowest set bit leaves zero for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
        // With the range check above this leaves one possible stage2 for each n.
        EXPECT_EQ(s.stage2 & (s.stage2 - 1), 0) << "not a power of two";
    }
}

TEST(BracketSizesTest, RefusesTooFewAndTooManyCrews)
{
    const QString tooFew = QStringLiteral("Для параллельного спринта нужно минимум два экипажа");
    const QString tooMany =
        QStringLiteral("Сетка параллельного спринта в правилах — не больше чем на 32 экипажа: разделите зачёт");
    // 1 and 33 are the counts just outside the accepted range, so an off-by-one in either limit
    // shows here.
    const std::vector<std::pair<int, QString>> cases{
        {-1, tooFew}, {0, tooFew}, {1, tooFew}, {33, tooMany}, {64, tooMany}, {1000, tooMany},
    };
    for (const auto& [crews, message] : cases) {
        SCOPED_TRACE(crews);
        EXPECT_EQ(failureOf(crews), message);
        // Only the exception type is checked for buildBracket; the text is compared through
        // bracketSizes.
        EXPECT_THROW(buildBracket(crews), Error);
    }
}

TEST(BracketSeedOrderTest, FollowsTheTableOfEachSize)
{
    // Neighbours meet in the first round of that size: for 4 the pairs are 4-2 and 3-1. Up to 16,
    // each order comes from the one half its size by replacing x with x + half, x, so 4 2 3 1
    // becomes 8 4 6 2 7 3 5 1.
    const std::map<int, std::vector<int>> cases{
        {2, {2, 1}},
        {4, {4, 2, 3, 1}},
        {8, {8, 4, 6, 2, 7, 3, 5, 1}},
        {16, {16, 8, 12, 4, 14, 6, 10, 2, 15, 7, 11, 3, 13, 5, 9, 1}},
        {32, {16, 32, 8, 24, 14, 30, 4, 20, 12, 28, 6, 22, 10, 26, 2, 18,
              15, 31, 7, 23, 13, 29, 3, 19, 11, 27, 5, 21, 9, 25, 1, 17}},
    };
    for (const auto& [size, order] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(seedOrder(size), order);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Each seed from 1 to size must occur once, which also catches a repeated or dropped
        // number in the literals above.
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);
    }
    EXPECT_EQ(seedOrder(32), seedTable32());
}

TEST(BracketSeedOrderTest, ThirtyTwoIsNotTheDoublingOfSixteen)
{
    // What the doubling rule would give for 32; the fixed table differs.
    std::vector<int> doubled;
    for (const int x : seedOrder(16)) {
        doubled.push_back(x + 16);
        doubled.push_back(x);
    }
    EXPECT_EQ(std::vector<int>(doubled.begin(), doubled.begin() + 6), (std::vector<int>{32, 16, 24, 8, 28, 12}));
    EXPECT_NE(seedOrder(32), doubled);
}

TEST(BracketSeedOrderTest, RefusesSizesThatAreNotRounds)
{
    // 1 and 64 are powers of two outside the 2 to 32 range; 3, 6 and 12 are inside it but are not
    // powers of two.
    for (const int size : {-2, 0, 1, 3, 6, 12, 64})
        EXPECT_THROW(seedOrder(size), Error) << size;
}

TEST(BracketBuildTest, SmallAndTypicalBrackets)
{
    // First-stage heats follow the seed order, skipping direct seeds. For 12 crews the order of 8
    // is 8 4 6 2 7 3 5 1 and seeds 1 to 4 are direct, so the stage runs for 8, 6, 7 and 5. The
    // pair 8-4 then becomes "r8 w1 s4", because heat 1 decides who takes seed 8's place.
    const std::map<int, std::vector<std::string>> cases{
        {2, {"finalA s2 s1"}},
        {3, {"stage1 s2 s3 >2", "finalA w1 s1"}},
        {4, {"r4 s4 s2", "r4 s3 s1", "finalB l1 l2", "finalA w1 w2"}},
        {5, {"stage1 s4 s5 >4", "r4 w1 s2", "r4 s3 s1", "finalB l2 l3", "finalA w2 w3"}},
        {6,
         {"stage1 s4 s6 >4", "stage1 s3 s5 >3", "r4 w1 s2", "r4 w2 s1", "finalB l3 l4", "finalA w3 w4"}},
        {7,
         {"stage1 s4 s7 >4", "stage1 s2 s5 >2", "stage1 s3 s6 >3", "r4 w1 w2", "r4 w3 s1", "finalB l4 l5",
          "finalA w4 w5"}},
        {8,
         {"r8 s8 s4", "r8 s6 s2", "r8 s7 s3", "r8 s5 s1", "r4 w1 w2", "r4 w3 w4", "finalB l5 l6", "finalA w5 w6"}},
        {12,
         {"stage1 s8 s12 >8", "stage1 s6 s10 >6", "stage1 s7 s11 >7", "stage1 s5 s9 >5", "r8 w1 s4", "r8 w2 s2",
          "r8 w3 s3", "r8 w4 s1", "r4 w5 w6", "r4 w7 w8", "finalB l9 l10", "finalA w9 w10"}},
    };
    for (const auto& [crews, heats] : cases) {
        SCOPED_TRACE(crews);
        EXPECT_EQ(bracketText(crews), heats);
    }
}

TEST(BracketBuildTest, ThirtyTwoCrewsUseTheFixedTable)
{
    const std::vector<BracketHeat> heats = buildBracket(32);
    // The rounds take 16 + 8 + 4 + 2 heats and the two finals the last two, so r16 starts at index
    // 16, r8 at 24 and r4 at 28.
    ASSERT_EQ(heats.size(), 32u);
    EXPECT_EQ(heatText(heats[0]), "r32 s16 s32");
    EXPECT_EQ(heatText(heats[1]), "r32 s8 s24");
    EXPECT_EQ(heatText(heats[15]), "r32 s1 s17");
    EXPECT_EQ(heatText(heats[16]), "r16 w1 w2");
    EXPECT_EQ(heatText(heats[24]), "r8 w17 w18");
    EXPECT_EQ(heatText(heats[28]), "r4 w25 w26");
    EXPECT_EQ(heatText(heats[30]), "finalB l29 l30");
    EXPECT_EQ(heatText(heats[31]), "finalA w29 w30");
}

TEST(BracketBuildTest, EveryBracketIsAConsistentKnockout)
{
    for (int n = kBracketMinCrews; n <= kBracketMaxCrews; ++n) {
        SCOPED_TRACE(n);
        const BracketSizes sizes = bracketSizes(n);
        const std::vector<BracketHeat> heats = buildBracket(n);
        // A knockout needs n - 1 heats to leave one winner. Final B adds one more, but it needs
        // two semi-final losers and so does not exist for 2 or 3 crews.
        EXPECT_EQ(static_cast<int>(heats.size()), n <= 3 ? n - 1 : n);

        // Multisets keep duplicates, so a seed or a heat result used twice is noticed rather than
        // merged.
        std::multiset<int> seeds;
        std::multiset<int> winnersUsed;
        std::multiset<int> losersUsed;
        std::map<QString, int> perRound;
        for (std::size_t i = 0; i < heats.size(); ++i) {
            const BracketHeat& heat = heats[i];
            EXPECT_EQ(heat.heat, static_cast<int>(i) + 1);
            ++perRound[heat.round];
            EXPECT_EQ(heat.forSeed.has_value(), heat.round == RoundId::stage1);
            for (const HeatSlot& slot : heat.sides) {
                if (slot.kind == HeatSlot::Kind::Seed) {
                    seeds.insert(slot.value);
                } else {
                    // Heats must be resolvable in number order, so a slot may point only
                    // backwards.
                    EXPECT_LT(slot.value, heat.heat) << "refers to a later heat";
                    (slot.kind == HeatSlot::Kind::WinnerOf ? winnersUsed : losersUsed).insert(slot.value);
                }
            }
            if (heat.forSeed) {
                // The winner takes the place of the better of the two seeds.
                EXPECT_EQ(heat.sides[0], HeatSlot::seed(*heat.forSeed));
                // The better half of the first-stage seeds meets the worse half at a fixed
                // distance. With 12 crews it is 8 / 2 = 4, so seed 5 meets 9 and seed 8 meets 12.
                EXPECT_EQ(heat.sides[1], HeatSlot::seed(*heat.forSeed + sizes.stage1 / 2));
                EXPECT_GT(*heat.forSeed, sizes.direct);
            }
        }
        // Every seed races exactly once from its seed slot.
        std::multiset<int> allSeeds;
        for (int s = 1; s <= n; ++s)
            allSeeds.insert(s);
        EXPECT_EQ(seeds, allSeeds);
        // Every heat but final A sends its winner on exactly once; losers move
        // on only from the semi-finals.
        for (const BracketHeat& heat : heats) {
            // Both finals end the bracket, so neither winner may be used again.
            const bool last = heat.round == RoundId::finalA || heat.round == RoundId::finalB;
            EXPECT_EQ(winnersUsed.count(heat.heat), last ? 0u : 1u) << heat.heat;
            EXPECT_EQ(losersUsed.count(heat.heat), heat.round == RoundId::r4 ? 1u : 0u) << heat.heat;
        }
        // Looking up a round that the bracket lacks inserts a zero, which is what the checks for
        // absent rounds rely on.
        EXPECT_EQ(perRound[RoundId::stage1.toString()], sizes.stage1 / 2);
        EXPECT_EQ(perRound[RoundId::finalA.toString()], 1);
        EXPECT_EQ(perRound[RoundId::finalB.toString()], sizes.stage2 >= 4 ? 1 : 0);
        EXPECT_EQ(perRound[RoundId::r4.toString()], sizes.stage2 >= 4 ? 2 : 0);
        EXPECT_EQ(perRound[RoundId::r8.toString()], sizes.stage2 >= 8 ? 4 : 0);
        EXPECT_EQ(perRound[RoundId::r16.toString()], sizes.stage2 >= 16 ? 8 : 0);
        EXPECT_EQ(perRound[RoundId::r32.toString()], sizes.stage2 == 32 ? 16 : 0);
    }
}

TEST(BracketTextTest, NamesRoundsAndSources)
{
    const std::vector<std::pair<QStringView, QString>> rounds{
        {RoundId::stage1, QStringLiteral("Первый этап")}, {RoundId::r32, QStringLiteral("1/16 финала")},
        {RoundId::r16, QStringLiteral("1/8 финала")},     {RoundId::r8, QStringLiteral("1/4 финала")},
        {RoundId::r4, QStringLiteral("1/2 финала")},      {RoundId::finalB, QStringLiteral("Финал Б")},
        {RoundId::finalA, QStringLiteral("Финал А")},
    };
    ASSERT_EQ(roundLabels().size(), rounds.size());
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        EXPECT_EQ(roundLabels()[i].id, rounds[i].first);
        EXPECT_EQ(roundLabel(rounds[i].first), rounds[i].second);
    }
    // An unknown round id comes back unchanged instead of raising an error.
    EXPECT_EQ(roundLabel(u"r64"), QStringLiteral("r64"));
    // Rounds that give places, best first. The semi-final is absent because its losers race on in
    // final B.
    EXPECT_EQ(placeRounds(), (QStringList{QStringLiteral("finalA"), QStringLiteral("finalB"), QStringLiteral("r8"),
                                          QStringLiteral("r16"), QStringLiteral("r32"), QStringLiteral("stage1")}));

    EXPECT_EQ(heatSourceText(HeatSlot::winnerOf(3)), QStringLiteral("Победитель заезда 3"));
    EXPECT_EQ(heatSourceText(HeatSlot::loserOf(12)), QStringLiteral("Проигравший заезда 12"));
    // A seed slot depends on no earlier heat, so it has no source text.
    EXPECT_EQ(heatSourceText(HeatSlot::seed(1)), QString());
}

} // namespace
} // namespace plyx
