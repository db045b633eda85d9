/*
 * Tests how raced heats become final places, points and last rounds. RacedBracket builds a
 * bracket, fills in times, entries and decisions, and resolves the heats in its constructor;
 * places then passes the resolved heats, the seeds and a result lookup to parallelPlaces. Expected
 * values are written by seed number, which crewOfSeed maps to crew ids and placesText maps back.
 * The cases cover ties, crews without results, unfinished rounds and crews that may not be placed.
 */
#include "core/parallel/heats.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace plyx {
namespace {

// Crew 100 + s holds seed s.
CrewId crewOfSeed(int seed)
{
    return 100 + seed;
}

// Replaces the whole entry of one seed in one heat, leaving its times in the other heats as they
// were.
struct Override {
    int heat;
    int seed;
    HeatEntry entry;
};

// A bracket raced with one time per crew in every heat it reaches (times[0] is
// seed 1's), then the given entries and decisions on top.
struct RacedBracket {
    std::vector<CrewId> seeds;
    std::vector<ResolvedHeat> heats;
    HeatInputs inputs;

    // Order matters here: general times first, then the overrides that replace them, then
    // decisions, and resolving last. Changing inputs after construction would alter resultIn but
    // not the stored heats.
    RacedBracket(const std::vector<OptCs>& times, const std::vector<Override>& overrides = {},
                 const std::map<int, int>& decisions = {})
    {
        const int n = static_cast<int>(times.size());
        for (int s = 1; s <= n; ++s)
            seeds.push_back(crewOfSeed(s));
        const std::vector<BracketHeat> bracket = buildBracket(n);
        // Who reaches which heat is not known yet, so each timed crew gets an entry in every heat,
        // even those it never races. A crew with an empty time gets none, which is how a bracket
        // that has not been raced is made.
        for (const BracketHeat& heat : bracket)
            for (int s = 1; s <= n; ++s)
                if (const OptCs t = times[static_cast<std::size_t>(s - 1)])
                    inputs[heat.heat].entries[crewOfSeed(s)] = HeatEntry{t, true, false};
        for (const Override& o : overrides)
            inputs[o.heat].entries[crewOfSeed(o.seed)] = o.entry;
        for (const auto& [heat, seed] : decisions)
            inputs[heat].decision = crewOfSeed(seed);
        heats = resolveHeats(bracket, seeds, inputs);
    }

    // A missing heat, a missing entry and an entry without a result all give an empty value, so
    // the caller cannot tell them apart.
    OptCs resultIn(CrewId crew, int heat) const
    {
        const auto h = inputs.find(heat);
        if (h == inputs.end())
            return std::nullopt;
        const auto e = h->second.entries.find(crew);
        return e == h->second.entries.end() ? OptCs() : e->second.resultCs;
    }

    std::vector<ParallelPlace> places(const std::set<CrewId>& unplaceable = {}) const
    {
        // The lookup captures this and is made anew on each call, so it stays correct when a
        // RacedBracket is copied into a test case; a stored one would still point at the source
        // object.
        return parallelPlaces(
            heats, seeds, [this](CrewId crew, int heat) { return resultIn(crew, heat); }, unplaceable);
    }
};

// "seed:place" for every crew in returned order; "-" for no place.
std::string placesText(const std::vector<ParallelPlace>& places)
{
    std::string out;
    for (const ParallelPlace& p : places) {
        if (!out.empty())
            out += ' ';
        // Subtracting 100 undoes crewOfSeed, so both must change together.
        out += std::to_string(p.crewId - 100) + ':' + (p.place ? std::to_string(*p.place) : "-");
    }
    return out;
}

std::vector<OptCs> timesBySeed(std::initializer_list<Cs> times)
{
    return std::vector<OptCs>(times.begin(), times.end());
}

// Better seeds are faster: every heat goes to the better seed.
std::vector<OptCs> favouritesWin(int n)
{
    // Seed 1 gets 9010 and seed 32 gets 9320, lower being faster. Overrides of 9500 and more are
    // therefore slower than all of these times.
    std::vector<OptCs> times;
    for (int s = 1; s <= n; ++s)
        times.push_back(9000 + 10 * s);
    return times;
}

HeatEntry res(Cs cs)
{
    return {cs, true, false};
}
// An entry that counts as raced but has no time, so the opponent with a time wins. An empty
// HeatEntry{} differs: it leaves the heat not raced.
HeatEntry dnf()
{
    return {std::nullopt, true, false};
}

TEST(HeatPlacesTest, PlacesFollowTheRoundsOfTheBracket)
{
    struct Case {
        const char* name;
        RacedBracket bracket;
        std::string places;
    };
    // In the six-crew case seeds 6 and 5 win their first-stage heats and semi-finals. Seed 2
    // (9500) beats seed 1 (9600) in final B for third place, and the first-stage losers follow by
    // time: seed 4 (9300), then seed 3 (9400). Crews without a place are listed last, by seed.
    const std::vector<Case> cases{
        {"two crews", RacedBracket(timesBySeed({9100, 9000})), "2:1 1:2"},
        {"three crews: the first-stage loser is third", RacedBracket(timesBySeed({9000, 9100, 9200})),
         "1:1 2:2 3:3"},
        {"three crews, seed 3 upsets seed 2 and seed 1", RacedBracket(timesBySeed({9200, 9100, 9000})),
         "3:1 1:2 2:3"},
        {"six crews, worse seeds faster", RacedBracket(timesBySeed({9600, 9500, 9400, 9300, 9200, 9100})),
         "6:1 5:2 2:3 1:4 4:5 3:6"},
        {"eight crews, favourites", RacedBracket(favouritesWin(8)), "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8"},
        {"twelve crews, favourites: first-stage losers 9 to 12", RacedBracket(favouritesWin(12)),
         "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:10 11:11 12:12"},
        {"thirty-two crews, favourites", RacedBracket(favouritesWin(32)),
         "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:10 11:11 12:12 13:13 14:14 15:15 16:16 17:17 18:18 19:19 "
         "20:20 21:21 22:22 23:23 24:24 25:25 26:26 27:27 28:28 29:29 30:30 31:31 32:32"},
        {"losers of a round ordered by their result in that round",
         // Twelve crews; in the quarter-finals the losers' own times decide 5 to 8.
         RacedBracket(favouritesWin(12), {{5, 4, res(9990)}, {6, 2, res(9950)}, {7, 3, res(9970)}, {8, 1, res(9960)}}),
         // The stage-1 winners (seeds 5 to 8) go through; seed 2 lost fastest.
         "5:1 6:2 7:3 8:4 2:5 1:6 3:7 4:8 9:9 10:10 11:11 12:12"},
        {"first-stage losers with equal results and without results go by seed",
         RacedBracket(favouritesWin(12), {{1, 12, dnf()}, {2, 10, res(9500)}, {3, 11, dnf()}, {4, 9, res(9500)}}),
         "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:10 11:11 12:12"},
        {"a loser without a result goes after those with one",
         RacedBracket(favouritesWin(12), {{4, 9, dnf()}}),
         "1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 10:9 11:10 12:11 9:12"},
        {"a final gives places only when it is done",
         RacedBracket(favouritesWin(6), {{6, 1, res(9000)}, {6, 2, res(9000)}}),
         "3:3 4:4 5:5 6:6 1:- 2:-"},
        {"a round gives places only when all its heats are done",
         // Heat 5 (r8) tied: its winner is unknown, so no quarter-final places and
         // neither final can run; the first stage still places 9 to 12.
         RacedBracket(favouritesWin(12), {{5, 8, res(9500)}, {5, 4, res(9500)}}),
         "9:9 10:10 11:11 12:12 1:- 2:- 3:- 4:- 5:- 6:- 7:- 8:-"},
        {"the secretary's decision completes the round",
         RacedBracket(favouritesWin(12), {{5, 8, res(9500)}, {5, 4, res(9500)}}, {{5, 8}}),
         "1:1 2:2 3:3 8:4 5:5 6:6 7:7 4:8 9:9 10:10 11:11 12:12"},
        {"nothing raced: no places", RacedBracket(std::vector<OptCs>(5)), "1:- 2:- 3:- 4:- 5:-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text fixes the order of the returned list as well as the places.
        EXPECT_EQ(placesText(c.bracket.places()), c.places);
    }
}

TEST(HeatPlacesTest, RoundsHeatsAndPoints)
{
    const RacedBracket bracket(timesBySeed({9600, 9500, 9400, 9300, 9200, 9100}));
    const std::vector<ParallelPlace> places = bracket.places();
    // crew, place, points, round, last heat
    const std::vector<std::tuple<int, int, int, QString, int>> expected{
        {6, 1, 200, QStringLiteral("finalA"), 6}, {5, 2, 190, QStringLiteral("finalA"), 6},
        {2, 3, 180, QStringLiteral("finalB"), 5}, {1, 4, 170, QStringLiteral("finalB"), 5},
        {4, 5, 160, QStringLiteral("stage1"), 1}, {3, 6, 150, QStringLiteral("stage1"), 2},
    };
    ASSERT_EQ(places.size(), expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& [seed, place, points, round, heat] = expected[i];
        SCOPED_TRACE(seed);
        EXPECT_EQ(places[i].crewId, crewOfSeed(seed));
        EXPECT_EQ(places[i].place, place);
        EXPECT_EQ(places[i].points, points);
        EXPECT_EQ(places[i].round, round);
        EXPECT_EQ(places[i].heat, heat);
    }
}

TEST(HeatPlacesTest, RoundIsKnownBeforePlaces)
{
    // Six crews; only the first stage and the first semi-final are raced.
    std::vector<OptCs> times = timesBySeed({9600, 9500, 9400, 9300, 9200, 9100});
    // Blanks the entries of both crews in heat 4, the second semi-final. Each final then has one
    // known crew, from heat 3, and cannot be completed although its times are already entered.
    RacedBracket bracket(times, {{4, 5, HeatEntry{}}, {4, 1, HeatEntry{}}});
    std::map<CrewId, ParallelPlace> byCrew;
    for (const ParallelPlace& p : bracket.places())
        byCrew[p.crewId] = p;
    // Seed 2 lost heat 3 and is known to race final B; seed 6 is in final A.
    EXPECT_EQ(byCrew[crewOfSeed(2)].round, QStringLiteral("finalB"));
    // The heat is the next one the crew is due in, not heat 3, which it has lost.
    EXPECT_EQ(byCrew[crewOfSeed(2)].heat, 5);
    EXPECT_EQ(byCrew[crewOfSeed(6)].round, QStringLiteral("finalA"));
    // Seed 6 has a time entered for final A, but without a known opponent the final gives no
    // place.
    EXPECT_EQ(byCrew[crewOfSeed(6)].place, std::nullopt);
    // Crews still in the semi-final that is not raced: no round yet.
    EXPECT_EQ(byCrew[crewOfSeed(5)].round, std::nullopt);
    // While the semi-final is open, the crew is reported with that heat but without a round, since
    // it may still end in either final.
    EXPECT_EQ(byCrew[crewOfSeed(5)].heat, 4);
    EXPECT_EQ(byCrew[crewOfSeed(1)].round, std::nullopt);
    // First-stage losers are placed after the four places of the finals.
    EXPECT_EQ(byCrew[crewOfSeed(4)].place, 5);
    EXPECT_EQ(byCrew[crewOfSeed(3)].place, 6);
}

TEST(HeatPlacesTest, UnplaceableCrewsTakeNoPlaceAndTheOthersCloseUp)
{
    const RacedBracket six(timesBySeed({9600, 9500, 9400, 9300, 9200, 9100}));
    const RacedBracket twelve(favouritesWin(12));
    struct Case {
        const char* name;
        // Points at the brackets above, which must outlive the cases; several cases share one
        // bracket and differ only in the excluded seeds.
        const RacedBracket* bracket;
        std::set<int> seeds;
        std::string places;
    };
    // Heat results stay as raced and only the numbering closes up. Without seed 5, the final A
    // loser, the final B winner moves from 3 to 2. Excluded crews come last by seed, so 3 precedes
    // 6 although 6 won the final.
    const std::vector<Case> cases{
        {"final B winner", &six, {2}, "6:1 5:2 1:3 4:4 3:5 2:-"},
        {"final A loser", &six, {5}, "6:1 2:2 1:3 4:4 3:5 5:-"},
        {"first-stage loser", &six, {4}, "6:1 5:2 2:3 1:4 3:5 4:-"},
        {"two crews", &six, {6, 3}, "5:1 2:2 1:3 4:4 3:- 6:-"},
        {"quarter-final loser", &twelve, {5}, "1:1 2:2 3:3 4:4 6:5 7:6 8:7 9:8 10:9 11:10 12:11 5:-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<CrewId> unplaceable;
        for (const int s : c.seeds)
            unplaceable.insert(crewOfSeed(s));
        const std::vector<ParallelPlace> places = c.bracket->places(unplaceable);
        EXPECT_EQ(placesText(places), c.places);
        for (const ParallelPlace& p : places)
            if (unplaceable.contains(p.crewId)) {
                // No place means no points, even for a crew that won its final.
                EXPECT_EQ(p.points, 0);
                EXPECT_TRUE(p.round.has_value()); // still shown where it went out
            }
    }
}

} // namespace
} // namespace plyx
