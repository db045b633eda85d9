/*
 * Checks the pure heat logic on in-memory values, with no database: who wins a heat, how results
 * carry crews through a bracket, which heats still take input, and which side chooses its lane.
 * Small builders make entries and seed lists, and helpers flatten outcomes and resolved heats into
 * short strings, so most tests are tables of inputs and expected text. Resolving takes three
 * matching parts: the bracket, the crews in seed order, and the inputs keyed by heat number. A
 * heat's crews can depend on earlier heats, so one entry may change the expected text of several
 * later ones.
 */
#include "core/parallel/heats.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plyx {
namespace {

// The value-initialised entry must mean "not entered"; the tests rely on that default rather than
// setting the flag.
HeatEntry notEntered()
{
    return {};
}
// The second field marks the side as entered; without it the time is ignored, as the stray-result
// case below shows.
HeatEntry result(Cs cs, bool autoLoss = false)
{
    return {cs, true, autoLoss};
}
// Entered without a result: dns, dnf, a disqualification.
HeatEntry noResult(bool autoLoss = false)
{
    // The missing time with the entered flag set is what separates a dnf from a blank side: two of
    // these need a decision, while one opposite a blank side is only partial.
    return {std::nullopt, true, autoLoss};
}

// Turns the side index into "0", "1" or "none", so that a failed comparison prints readable text
// and a missing winner compares like any other value.
std::string outcomeText(std::optional<int> side)
{
    return side ? std::to_string(*side) : "none";
}

// The rules apply in a fixed order. Both sides must be entered, then a result beats no result,
// then a lone auto loss loses, and only then does the smaller time win. So 9000 with a buoy loses
// to 9900 without one, yet beats a side that has no result.
TEST(HeatOutcomeTest, DecidesByEntryResultAutoLossAndTime)
{
    struct Case {
        const char* name;
        HeatEntry a;
        HeatEntry b;
        // Index of the winning side, 0 for a and 1 for b; nullopt covers both an unfinished heat
        // and a tie.
        std::optional<int> winner;
    };
    // Decisive cases are mostly repeated with the sides swapped, so an outcome that favours one
    // side by position cannot pass. The 9000 and 9001 rows show that a difference of one unit
    // already decides.
    const std::vector<Case> cases{
        {"nothing entered", notEntered(), notEntered(), std::nullopt},
        {"only one side entered", result(9000), notEntered(), std::nullopt},
        {"only the other side entered", notEntered(), result(9000), std::nullopt},
        {"one side entered without result", noResult(), notEntered(), std::nullopt},
        {"both without result", noResult(), noResult(), std::nullopt},
        {"result beats no result", result(9000), noResult(), 0},
        {"result beats no result, mirrored", noResult(), result(9000), 1},
        {"a slow result still beats no result", noResult(), result(89000), 1},
        {"result with buoy beats no result", result(9000, true), noResult(), 0},
        {"buoy loses to a slower crew", result(9000, true), result(9900), 1},
        {"buoy loses, mirrored", result(9900), result(9000, true), 0},
        {"both with buoy: faster wins", result(9000, true), result(9900, true), 0},
        {"both with buoy: faster wins, mirrored", result(9900, true), result(9000, true), 1},
        {"smaller result wins", result(9001), result(9000), 1},
        {"smaller result wins, mirrored", result(9000), result(9001), 0},
        {"equal results", result(9000), result(9000), std::nullopt},
        {"equal results, both with buoy", result(9000, true), result(9000, true), std::nullopt},
        {"a stray result on a side not entered counts for nothing", HeatEntry{9000, false, false}, result(9900),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomeText(heatOutcome(c.a, c.b)), outcomeText(c.winner));
    }
}

TEST(HeatStateTest, LabelsEveryState)
{
    const std::vector<std::tuple<HeatState, QString, QString>> cases{
        {HeatState::Waiting, QStringLiteral("waiting"), QStringLiteral("Ожидает участников")},
        {HeatState::Ready, QStringLiteral("ready"), QStringLiteral("Можно вводить")},
        {HeatState::Partial, QStringLiteral("partial"), QStringLiteral("Внесён один экипаж")},
        {HeatState::Decision, QStringLiteral("decision"),
         QStringLiteral("Нужно решение: равный результат или нет результата у обоих")},
        {HeatState::Done, QStringLiteral("done"), QString()},
    };
    // Ties the table to the full label list: a state added there without a row here fails the
    // test. It stops at once, since the loop would then check an incomplete set.
    ASSERT_EQ(heatStateLabels().size(), cases.size());
    for (const auto& [state, id, label] : cases) {
        EXPECT_EQ(heatStateId(state), id);
        EXPECT_EQ(heatStateLabel(state), label);
    }
}

// Crews 101, 102, … are seeds 1, 2, …
std::vector<CrewId> seedsOf(int n)
{
    // Index 0 holds seed 1, the order resolveHeats expects.
    std::vector<CrewId> seeds;
    for (int i = 1; i <= n; ++i)
        seeds.push_back(100 + i);
    return seeds;
}

// One heat as "state crew crew -> winner", with "?" for an unknown crew and a
// "!" after a winner picked by the secretary.
std::string resolvedText(const ResolvedHeat& heat)
{
    auto crew = [](const std::optional<CrewId>& id) { return id ? std::to_string(*id) : std::string("?"); };
    // Crews keep their side order from the bracket, which is why a two-crew heat reads "102 101",
    // with seed 2 first.
    std::string text = heatStateId(heat.state).toStdString() + ' ' + crew(heat.crews[0]) + ' ' + crew(heat.crews[1]);
    // No arrow is written without a winner, so a tie and a waiting heat differ only by the state
    // word and the crews.
    if (heat.winner)
        text += " -> " + crew(heat.winner) + (heat.decided ? "!" : "");
    return text;
}

// The same crew count builds both the bracket and the seed list, so every seed the bracket refers
// to exists here.
std::vector<std::string> resolvedTexts(int crews, const HeatInputs& inputs)
{
    std::vector<std::string> out;
    for (const ResolvedHeat& heat : resolveHeats(buildBracket(crews), seedsOf(crews), inputs))
        out.push_back(resolvedText(heat));
    return out;
}

// Each input maps a heat number to entries by crew id, followed by an optional decision. A
// decision counts only when both sides are entered, the results settle nothing, and the named crew
// is in the heat.
TEST(HeatResolveTest, WalksTheBracketFromTheEnteredResults)
{
    struct Case {
        const char* name;
        int crews;
        HeatInputs inputs;
        std::vector<std::string> heats;
    };
    // In the six-crew case, heat 1 sends 104 on to heat 3, where 8800 beats 102's 8900. Heat 4
    // goes to 101, so losers 102 and 105 meet in heat 5 and winners 104 and 101 in heat 6, where
    // 8400 beats 8450.
    const std::vector<Case> cases{
        {"two crews, nothing entered", 2, {}, {"ready 102 101"}},
        {"two crews, seed 2 faster", 2, {{1, {{{102, result(9000)}, {101, result(9100)}}, {}}}}, {"done 102 101 -> 102"}},
        {"three crews, first stage pending", 3, {}, {"ready 102 103", "waiting ? 101"}},
        {"three crews, one side of the first stage entered",
         3,
         {{1, {{{103, result(9000)}}, {}}}},
         {"partial 102 103", "waiting ? 101"}},
        {"three crews, seed 3 goes through",
         3,
         {{1, {{{102, result(9500)}, {103, result(9000)}}, {}}}},
         {"done 102 103 -> 103", "ready 103 101"}},
        {"six crews, complete",
         6,
         {{1, {{{104, result(9000)}, {106, result(9100)}}, {}}},
          {2, {{{103, result(9300)}, {105, result(9200)}}, {}}},
          {3, {{{104, result(8800)}, {102, result(8900)}}, {}}},
          {4, {{{105, result(8700)}, {101, result(8600)}}, {}}},
          {5, {{{102, result(8500)}, {105, noResult()}}, {}}},
          {6, {{{104, result(8400)}, {101, result(8450)}}, {}}}},
         {"done 104 106 -> 104", "done 103 105 -> 105", "done 104 102 -> 104", "done 105 101 -> 101",
          "done 102 105 -> 102", "done 104 101 -> 104"}},
        {"equal results need a decision; later heats wait",
         5,
         {{1, {{{104, result(9000)}, {105, result(9000)}}, {}}}},
         {"decision 104 105", "waiting ? 102", "ready 103 101", "waiting ? ?", "waiting ? ?"}},
        {"both dnf need a decision", 2, {{1, {{{102, noResult()}, {101, noResult()}}, {}}}}, {"decision 102 101"}},
        {"the secretary's decision settles a tie and the winner advances",
         5,
         {{1, {{{104, result(9000)}, {105, result(9000)}}, 105}}},
         {"done 104 105 -> 105!", "ready 105 102", "ready 103 101", "waiting ? ?", "waiting ? ?"}},
        {"a decision settles both dnf", 2, {{1, {{{102, noResult()}, {101, noResult()}}, 101}}}, {"done 102 101 -> 101!"}},
        {"a decision is ignored while a side is not entered",
         2,
         {{1, {{{102, result(9000)}}, 101}}},
         {"partial 102 101"}},
        {"a decision is ignored when the results decide",
         2,
         {{1, {{{102, result(9000)}, {101, result(9100)}}, 101}}},
         {"done 102 101 -> 102"}},
        {"a decision naming a crew outside the heat is ignored",
         2,
         {{1, {{{102, result(9000)}, {101, result(9000)}}, 555}}},
         {"decision 102 101"}},
        {"a disqualified crew loses once its opponent has a result",
         2,
         {{1, {{{102, noResult()}, {101, result(9900)}}, {}}}},
         {"done 102 101 -> 101"}},
        {"a disqualified crew alone makes the heat partial", 2, {{1, {{{102, noResult()}}, {}}}}, {"partial 102 101"}},
        {"entries of crews outside the heat change nothing",
         2,
         {{1, {{{103, result(1)}, {104, noResult()}}, {}}}},
         {"ready 102 101"}},
        {"a crew with a buoy penalty goes out against a slower crew",
         3,
         {{1, {{{102, result(9000, true)}, {103, result(9900)}}, {}}}},
         {"done 102 103 -> 103", "ready 103 101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolvedTexts(c.crews, c.inputs), c.heats);
    }
}

TEST(HeatResolveTest, KeepsTheBracketShapeAndMarksLosers)
{
    // Heat 1 is settled by time, 9000 against 9100, and heat 2 is a tie settled by the decision
    // for 102, so both ways of finding a loser are covered.
    const HeatInputs inputs{{1, {{{104, result(9000)}, {105, result(9100)}}, {}}},
                            {2, {{{104, result(9000)}, {102, result(9000)}}, 102}}};
    const std::vector<BracketHeat> bracket = buildBracket(5);
    const std::vector<ResolvedHeat> heats = resolveHeats(bracket, seedsOf(5), inputs);
    // Guards the indexing below, which pairs the two lists by position.
    ASSERT_EQ(heats.size(), bracket.size());
    // Compares only the bracket part of each resolved heat: resolving may add crews and outcomes
    // but must not alter the plan.
    for (std::size_t i = 0; i < heats.size(); ++i)
        EXPECT_EQ(static_cast<const BracketHeat&>(heats[i]), bracket[i]);
    EXPECT_EQ(heats[0].loser, std::optional<CrewId>(105));
    EXPECT_FALSE(heats[0].decided);
    EXPECT_EQ(heats[1].loser, std::optional<CrewId>(104));
    EXPECT_TRUE(heats[1].decided);
    // Final B now knows the loser of heat 2 and waits for the loser of heat 3.
    EXPECT_EQ(heats[3].crews[0], std::optional<CrewId>(104));
    // Heat 3 has both crews but no entries, so it has no loser to pass on yet.
    EXPECT_EQ(heats[3].crews[1], std::nullopt);
    EXPECT_EQ(heats[3].state, HeatState::Waiting);
    EXPECT_EQ(heats[3].loser, std::nullopt);
}

TEST(HeatResolveTest, MissingSeedsLeaveTheirHeatsWaiting)
{
    // Fewer seeds than the bracket was built for: nothing is invented.
    const std::vector<ResolvedHeat> heats = resolveHeats(buildBracket(4), {101, 102, 103}, {});
    // In a four-crew bracket heat 1 pairs seeds 4 and 2. Only three ids are given, so seed 4 stays
    // unknown and the heat cannot become ready.
    EXPECT_EQ(resolvedText(heats[0]), "waiting ? 102");
    EXPECT_EQ(resolvedText(heats[1]), "ready 103 101");
}

TEST(HeatResolveTest, OpenHeatsAreThoseThatTakeInputWithoutWinner)
{
    // Heat 2 needs the winner of the tied heat 1, and both finals need heat 2, so these three wait
    // and are not open.
    const HeatInputs inputs{{1, {{{104, result(9000)}, {105, result(9000)}}, {}}}, // decision
                            {3, {{{103, result(9000)}}, {}}}};                      // partial
    std::vector<int> open;
    for (const ResolvedHeat& heat : openHeats(resolveHeats(buildBracket(5), seedsOf(5), inputs)))
        open.push_back(heat.heat);
    EXPECT_EQ(open, (std::vector<int>{1, 3}));

    // With no entries, only the two first-stage heats know both crews; heats 3 to 6 depend on
    // their outcomes.
    const HeatInputs fresh{};
    open.clear();
    for (const ResolvedHeat& heat : openHeats(resolveHeats(buildBracket(6), seedsOf(6), fresh)))
        open.push_back(heat.heat);
    EXPECT_EQ(open, (std::vector<int>{1, 2}));

    // A heat with a winner no longer counts as open, so a finished bracket yields an empty list.
    const HeatInputs decided{{1, {{{102, result(1)}, {101, result(2)}}, {}}}};
    EXPECT_TRUE(openHeats(resolveHeats(buildBracket(2), seedsOf(2), decided)).empty());
}

// The smaller seed number chooses unless both previous results exist and differ; then the smaller
// time does. With seeds 1 and 2 and times 9100 and 9000, side 1 chooses despite its worse seed.
TEST(HeatLaneChoiceTest, BetterSeedUnlessPreviousResultsDiffer)
{
    struct Case {
        int seedA;
        int seedB;
        OptCs prevA;
        OptCs prevB;
        int side;
    };
    const std::vector<Case> cases{
        {1, 2, std::nullopt, std::nullopt, 0},
        {4, 2, std::nullopt, std::nullopt, 1},
        {4, 2, 9000, std::nullopt, 1},  // one previous result is not enough
        {4, 2, std::nullopt, 9000, 1},
        {4, 2, 9000, 9000, 1},          // equal previous results: seed decides
        {4, 2, 8999, 9000, 0},          // better previous result chooses
        {1, 2, 9100, 9000, 1},
        {7, 3, 9000, 8000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seedA << " vs " << c.seedB);
        EXPECT_EQ(laneChoice(c.seedA, c.seedB, c.prevA, c.prevB), c.side);
    }
}

} // namespace
} // namespace plyx
