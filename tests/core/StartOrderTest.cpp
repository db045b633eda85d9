/*
 * Checks how a start order is made, stored and compared with the starts of other categories. The
 * first tests call the functions for shuffling, sorting, wording and warnings with literal input.
 * The fixture tests fill a database with crews and runs, call generateStartOrder and read the
 * result back through loadStartList, so they see what was stored. Scripted random values make a
 * draw traceable by hand. The last test joins both halves: windows and athlete starts built from
 * stored lists go into the warning functions that were tested on literals before.
 */
#include "core/startorder.h"

#include "core/results.h"
#include "core/runs.h"
#include "core/startlists.h"
#include "core/lineups.h"
#include "core/text.h"

#include "CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;
using test::makeAthlete;

const QString kSprint = u"sprint"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;

// Hands out the given values in turn, starting over at the end.
UniformRandom scripted(std::vector<double> values)
{
    // The counter sits behind a shared pointer because the lambda is not mutable and may be
    // copied: copies go on with one common sequence instead of starting again.
    auto next = std::make_shared<std::size_t>(0);
    // The values must not be empty, since the index is taken modulo their count. A single value,
    // as in scripted({0.0}), is repeated without end.
    return [values = std::move(values), next] { return values[(*next)++ % values.size()]; };
}

// ---- Shuffle and ordering ------------------------------------------------------------------

TEST(StartOrderShuffle, SwapsByTheScriptedRandomValues)
{
    struct Case {
        std::vector<double> random;
        std::vector<int> expected;
    };
    // Swaps run from the last index down to 1, with j the whole part of r * (i + 1). For 0.4 at i
    // = 2 that is 1.2, so j is 1.
    const std::vector<Case> cases = {
        // i = 3 → j 0, i = 2 → j 2, i = 1 → j 1.
        {{0.0, 0.99, 0.5}, {4, 2, 3, 1}},
        // i = 3 → j 2, i = 2 → j 1, i = 1 → j 0.
        {{0.5, 0.4, 0.0}, {4, 1, 2, 3}},
        {{0.0}, {2, 3, 4, 1}},
        // A source that reaches 1.0 keeps every element in place instead of
        // reaching past the end.
        {{1.0}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // A new source per case makes its script start at the first value.
        EXPECT_EQ(shuffle(std::vector<int>{1, 2, 3, 4}, scripted(c.random)), c.expected);
    }
    EXPECT_EQ(shuffle(std::vector<int>{}, scripted({0.3})), std::vector<int>{});
    EXPECT_EQ(shuffle(std::vector<int>{7}, scripted({0.3})), std::vector<int>{7});
}

TEST(StartOrderShuffle, SeededDrawIsReproducibleAndUniform)
{
    const std::vector<int> items = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two generators with one seed stay in step as long as both are called equally often, so a
    // round shuffles once with either of them.
    const UniformRandom first = seededRandom(7);
    const UniformRandom second = seededRandom(7);
    for (int round = 0; round < 5; ++round) {
        const std::vector<int> a = shuffle(items, first);
        EXPECT_EQ(a, shuffle(items, second));
        EXPECT_TRUE(std::is_permutation(a.begin(), a.end(), items.begin()));
    }

    // Every order of three crews equally likely; a biased swap (j drawn from
    // the whole list) moves some orders by over 200 here.
    const int trials = 12000;
    std::map<std::vector<int>, int> seen;
    // One generator serves the whole run. Calling seededRandom(42) inside the loop would repeat
    // the same first draw 12000 times and fill a single order.
    const UniformRandom random = seededRandom(42);
    for (int t = 0; t < trials; ++t)
        ++seen[shuffle(std::vector<int>{1, 2, 3}, random)];
    // An order that did not come up has no entry in the map, so the loop below could not notice
    // it; the size check does.
    ASSERT_EQ(seen.size(), 6u);
    // Each order should come up about 12000 / 6 = 2000 times. Three swaps over the whole list
    // would give 27 equal paths, so 5/27 or 4/27 per order, about 2222 or 1778, both outside the
    // 150 allowed.
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, trials / 6, 150) << order[0] << order[1] << order[2];
}

TEST(StartOrderShuffle, OutOfCompetitionLast)
{
    struct Case {
        std::vector<CrewId> order;
        std::set<CrewId> outside;
        std::vector<CrewId> expected;
    };
    // Both groups keep the order they had in the input. With all four crews outside the result is
    // still 5, 3, 9, 1 and not the sorted order of the set. An id that is not in the list, such as
    // 42, adds nothing.
    const std::vector<Case> cases = {
        {{5, 3, 9, 1}, {}, {5, 3, 9, 1}},
        {{5, 3, 9, 1}, {3}, {5, 9, 1, 3}},
        {{5, 3, 9, 1}, {9, 5}, {3, 1, 5, 9}},
        {{5, 3, 9, 1}, {1, 3, 5, 9}, {5, 3, 9, 1}},
        {{5, 3}, {42}, {5, 3}},
        {{}, {1}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outOfCompetitionLast(c.order, c.outside), c.expected);
}

TEST(StartOrderRating, SortDirectAndItsExactMirror)
{
    // The fields are crew id, points and last place. Crew 7 has a real last place of 999, the
    // number a missing place counts as, so it ties with 1 and 8 on 0 points and the id decides: 1,
    // 7, 8.
    const std::vector<RatingRow> rows = {
        {1, 0, std::nullopt}, {2, 95, 2},   {3, 95, std::nullopt}, {4, 190, 3}, {5, 190, 1},
        {6, 95, 2},           {7, 0, 999},  {8, 0, std::nullopt},  {9, 95, 1},
    };
    const auto ids = [](const std::vector<RatingRow>& sorted) {
        std::vector<CrewId> out;
        for (const RatingRow& r : sorted)
            out.push_back(r.crewId);
        return out;
    };
    // Points down, then last place up (none as 999), then the lower id.
    const std::vector<CrewId> direct = {5, 4, 9, 2, 6, 3, 1, 7, 8};
    EXPECT_EQ(ids(sortByRating(rows, u"direct"_s)), direct);

    // Reverse flips all three keys, the id included, so the expected list is the direct one read
    // backwards.
    std::vector<CrewId> mirrored(direct.rbegin(), direct.rend());
    EXPECT_EQ(ids(sortByRating(rows, u"reverse"_s)), mirrored);
    // Equal points and last place: direct puts the lower id first, reverse the higher.
    EXPECT_EQ(ids(sortByRating({{2, 95, 2}, {6, 95, 2}}, u"direct"_s)), (std::vector<CrewId>{2, 6}));
    EXPECT_EQ(ids(sortByRating({{2, 95, 2}, {6, 95, 2}}, u"reverse"_s)), (std::vector<CrewId>{6, 2}));
    // Reverse puts the crew without a last place before one with a place.
    EXPECT_EQ(ids(sortByRating({{2, 95, 5}, {6, 95, std::nullopt}}, u"reverse"_s)), (std::vector<CrewId>{6, 2}));
    // Anything but direct sorts in reverse.
    EXPECT_EQ(ids(sortByRating(rows, QString())), mirrored);
}

// ---- Warnings across categories ------------------------------------------------------------

TEST(StartOrderWarnings, MinutesWord)
{
    // The word depends on the last digit, with 1 and 2 to 4 as special cases, unless the last two
    // digits are 11 to 14. So 21 and 101 take the form of 1, and 122 that of 2, while 111 and 112
    // take that of 5.
    const std::vector<std::pair<int, QString>> cases = {
        {0, u"минут"_s},   {1, u"минуту"_s},   {2, u"минуты"_s},   {3, u"минуты"_s},   {4, u"минуты"_s},
        {5, u"минут"_s},   {10, u"минут"_s},   {11, u"минут"_s},   {12, u"минут"_s},   {14, u"минут"_s},
        {15, u"минут"_s},  {21, u"минуту"_s},  {22, u"минуты"_s},  {24, u"минуты"_s},  {25, u"минут"_s},
        {101, u"минуту"_s}, {111, u"минут"_s}, {112, u"минут"_s}, {122, u"минуты"_s},
    };
    for (const auto& [n, word] : cases)
        EXPECT_EQ(minutesWord(n), word) << n;
}

TEST(StartOrderWarnings, OverlappingWindows)
{
    struct Case {
        const char* name;
        StartWindow first;
        StartWindow second;
        // The text shows hours and minutes, whether or not the input has seconds, and names the
        // pair in list order even if the first window starts later.
        QStringList expected;
    };
    const QString day = u"2024-05-02"_s;
    // Windows that share just an end point do not overlap: 10:00–10:30 and a single start at 10:30
    // give no warning. Two single starts at the same time do, though both windows have zero
    // length; a plain test of start before end would miss them.
    const std::vector<Case> cases = {
        {"touching windows", {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day}, {2, u"B"_s, u"10:30:00"_s, u"11:00:00"_s, day},
         {}},
        {"one minute over",
         {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day},
         {2, u"B"_s, u"10:29:00"_s, u"11:00:00"_s, day},
         {u"Старты пересекаются: «A» идут 10:00–10:30, «B» — 10:29–11:00"_s}},
        {"single starts at one time",
         {1, u"A"_s, u"12:00:00"_s, u"12:00:00"_s, day},
         {2, u"B"_s, u"12:00:00"_s, u"12:00:00"_s, day},
         {u"Старты пересекаются: «A» идут 12:00–12:00, «B» — 12:00–12:00"_s}},
        {"single start at the end of a window", {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day},
         {2, u"B"_s, u"10:30:00"_s, u"10:30:00"_s, day}, {}},
        {"single start inside a window",
         {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day},
         {2, u"B"_s, u"10:15:00"_s, u"10:15:00"_s, day},
         {u"Старты пересекаются: «A» идут 10:00–10:30, «B» — 10:15–10:15"_s}},
        {"different days", {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day},
         {2, u"B"_s, u"10:00:00"_s, u"10:30:00"_s, u"2024-05-03"_s}, {}},
        {"no day meets every day",
         {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, QString()},
         {2, u"B"_s, u"10:10:00"_s, u"10:40:00"_s, u"2024-05-03"_s},
         {u"Старты пересекаются: «A» идут 10:00–10:30, «B» — 10:10–10:40"_s}},
        {"one category", {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day}, {1, u"A"_s, u"10:10:00"_s, u"10:40:00"_s, day},
         {}},
        {"unreadable time", {1, u"A"_s, u"10:00:00"_s, u"1O:30:00"_s, day}, {2, u"B"_s, u"10:10:00"_s, u"10:40:00"_s, day},
         {}},
        {"order of the pair follows the list",
         {2, u"B"_s, u"10:10"_s, u"10:40"_s, day},
         {1, u"A"_s, u"10:00:00"_s, u"10:30:00"_s, day},
         {u"Старты пересекаются: «B» идут 10:10–10:40, «A» — 10:00–10:30"_s}},
    };
    // The unreadable time is 1O:30:00, with the letter O in place of a zero. With a real zero the
    // two windows would overlap and give a warning, so the empty result shows that such a pair is
    // skipped.
    for (const Case& c : cases)
        EXPECT_EQ(overlappingWindows({c.first, c.second}), c.expected) << c.name;

    // Three windows: each overlapping pair gives its own warning.
    const std::vector<StartWindow> three = {{1, u"A"_s, u"10:00:00"_s, u"11:00:00"_s, day},
                                            {2, u"B"_s, u"10:30:00"_s, u"10:45:00"_s, day},
                                            {3, u"C"_s, u"11:00:00"_s, u"11:30:00"_s, day}};
    // Only A and B overlap. A and C touch at 11:00, and B has ended at 10:45 before C begins, so
    // three windows give one warning here.
    EXPECT_EQ(overlappingWindows(three),
              QStringList{u"Старты пересекаются: «A» идут 10:00–11:00, «B» — 10:30–10:45"_s});
}

TEST(StartOrderWarnings, CloseAthleteStarts)
{
    struct Case {
        const char* name;
        AthleteStart first;
        AthleteStart second;
        // Largest gap in minutes that still warns. Seconds count: 10:00:00 and 10:10:01 are 601 s
        // apart, more than 600, and give nothing although the gap would round to 10 minutes.
        int minutes;
        QStringList expected;
    };
    const QString day = u"2024-05-02"_s;
    const QString name = u"Иванов И.П."_s;
    // Name and label are the same in each start, so the athlete id tells people apart: ids a and b
    // give no warning despite the equal name.
    const auto start = [&](const QString& athlete, CategoryId category, const QString& time,
                           const QString& date) { return AthleteStart{athlete, name, category, u"К"_s, time, date}; };
    // The text gives the gap rounded to the nearest minute: 89 s becomes 1, 271 s becomes 5. The
    // gap has no sign, so the later start may come first in the list. An unreadable time, a shared
    // category or two different days drop the pair.
    const std::vector<Case> cases = {
        {"ten minutes apart", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:10:00"_s, day), 10,
         {u"Иванов И.П. стартует в двух зачётах с разницей 10 минут"_s}},
        {"one second over", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:10:01"_s, day), 10, {}},
        {"later one first", start(u"a"_s, 1, u"10:02:00"_s, day), start(u"a"_s, 2, u"10:00:00"_s, day), 10,
         {u"Иванов И.П. стартует в двух зачётах с разницей 2 минуты"_s}},
        {"same time", start(u"a"_s, 1, u"10:00"_s, day), start(u"a"_s, 2, u"10:00:00"_s, day), 10,
         {u"Иванов И.П. стартует в двух зачётах с разницей 0 минут"_s}},
        {"rounded down", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:01:29"_s, day), 10,
         {u"Иванов И.П. стартует в двух зачётах с разницей 1 минуту"_s}},
        {"rounded up", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:04:31"_s, day), 10,
         {u"Иванов И.П. стартует в двух зачётах с разницей 5 минут"_s}},
        {"no day meets every day", start(u"a"_s, 1, u"10:00:00"_s, QString()),
         start(u"a"_s, 2, u"10:05:00"_s, day), 10, {u"Иванов И.П. стартует в двух зачётах с разницей 5 минут"_s}},
        {"other day", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:05:00"_s, u"2024-05-03"_s), 10, {}},
        {"other athlete", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"b"_s, 2, u"10:05:00"_s, day), 10, {}},
        {"one category", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 1, u"10:05:00"_s, day), 10, {}},
        {"unreadable time", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:5"_s, day), 10, {}},
        {"narrower limit", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:06:00"_s, day), 5, {}},
        {"twenty-one minutes", start(u"a"_s, 1, u"10:00:00"_s, day), start(u"a"_s, 2, u"10:21:00"_s, day), 30,
         {u"Иванов И.П. стартует в двух зачётах с разницей 21 минуту"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closeAthleteStarts({c.first, c.second}, c.minutes), c.expected) << c.name;
}

// ---- Generation ------------------------------------------------------------------------------

class StartOrderGeneration : public CompetitionFixture {
protected:
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        cat = category(u"R4"_s, u"open"_s, u"M"_s);
        other = category(u"R6"_s, u"open"_s, u"M"_s);
        // Crew i gets the number i and sits at crews[i - 1], so the vector is in crew order.
        // Expected lists below rely on this where no other order applies.
        for (int i = 1; i <= 4; ++i)
            crews.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), i));
        // A crew in the second category shows whether its runs and lists affect the results for
        // cat.
        stranger = crew(other, team(u"Чужие"_s), 1);
    }

    // The defaults show up in the tests below as 14:00 for the first start and 2 minutes between
    // crews in the sprint and the slalom. An empty direction is accepted and sorts like reverse in
    // rating mode.
    StartOrderSettings settings(const QString& discipline, const QString& mode, const QString& direction = {})
    {
        StartOrderSettings s = startOrderDefaults(discipline);
        s.mode = mode;
        s.direction = direction;
        return s;
    }

    // Loads the list again on each call, so a test sees the database as generation left it. The
    // two helpers below do the same, and all three look at cat alone.
    std::vector<CrewId> listed(const QString& discipline) const
    {
        std::vector<CrewId> ids;
        for (const StartListEntry& e : loadStartList(db, discipline, cat))
            ids.push_back(e.crewId);
        return ids;
    }

    std::vector<int> positions(const QString& discipline) const
    {
        std::vector<int> out;
        for (const StartListEntry& e : loadStartList(db, discipline, cat))
            out.push_back(e.position);
        return out;
    }

    // A missing second time shows as a question mark, which keeps it apart from an empty one. An
    // expected QString() thus asks for a second time that is present but empty.
    QStringList times(const QString& discipline, StartAttempt which = StartAttempt::First) const
    {
        QStringList out;
        for (const StartListEntry& e : loadStartList(db, discipline, cat))
            out.append(which == StartAttempt::First ? e.startTime : e.startTime2.value_or(u"?"_s));
        return out;
    }

    // A bare time on the course: start 00:00:00,00 and the finish equal to it.
    void timed(CrewId crewId, const QString& discipline, int attempt, int seconds)
    {
        finishRun(crewId, discipline, static_cast<Cs>(seconds) * kCsPerSecond, attempt);
    }

    // Gives positions from 1 up, one common time and no second time. With the time left out, the
    // crews are listed but have no start yet.
    std::vector<StartListEntry> numbered(const std::vector<CrewId>& ids, const QString& time = {})
    {
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < ids.size(); ++i)
            entries.push_back({ids[i], static_cast<int>(i) + 1, time, std::nullopt});
        return entries;
    }

    CategoryId cat = 0;
    CategoryId other = 0;
    std::vector<CrewId> crews;
    CrewId stranger = 0;
};

TEST_F(StartOrderGeneration, DrawShufflesTakingPartCrewsAndTimesThem)
{
    const CrewId away = crew(cat, team(u"Не едет"_s), 5);
    setParticipation(db, away, kSprint, false);
    setOutOfCompetition(db, crews[3], true);

    // All zeros: [1 2 3 4] → [4 2 3 1] → [3 2 4 1] → [2 3 4 1]; then the crew
    // out of competition (4) goes last.
    const std::optional<QString> failure =
        generateStartOrder(db, kSprint, cat, settings(kSprint, u"draw"_s), scripted({0.0}));
    // A result of nullopt means success; otherwise it holds the message for the user. The
    // assertion stops the test here, since the checks below need the written list.
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_EQ(listed(kSprint), (std::vector<CrewId>{crews[1], crews[2], crews[0], crews[3]}));
    EXPECT_EQ(positions(kSprint), (std::vector<int>{1, 2, 3, 4}));
    // Times are given out after the move to the end, so the crew out of competition still gets
    // position 4 and a start at 14:06.
    EXPECT_EQ(times(kSprint), (QStringList{u"14:00:00"_s, u"14:02:00"_s, u"14:04:00"_s, u"14:06:00"_s}));

    // The other category's list is not touched by a new draw here.
    saveStartList(db, kSprint, other, numbered({stranger}, u"09:00:00"_s));
    StartOrderSettings s = settings(kSprint, u"draw"_s);
    s.firstStart = u"10:30"_s;
    s.intervalMinutes = 5;
    ASSERT_EQ(generateStartOrder(db, kSprint, cat, s, scripted({0.99})), std::nullopt);
    // With 0.99 j equals i at each step, 3.96 → 3, 2.97 → 2 and 1.98 → 1, so nothing moves. The
    // result 1 2 3 4 shows that the shuffle starts from the crew order and not from the stored 2 3
    // 1 4.
    EXPECT_EQ(listed(kSprint), (std::vector<CrewId>{crews[0], crews[1], crews[2], crews[3]}));
    EXPECT_EQ(times(kSprint), (QStringList{u"10:30:00"_s, u"10:35:00"_s, u"10:40:00"_s, u"10:45:00"_s}));
    ASSERT_EQ(loadStartList(db, kSprint, other).size(), 1u);
    EXPECT_EQ(loadStartList(db, kSprint, other)[0].startTime, u"09:00:00"_s);
}

TEST_F(StartOrderGeneration, RatingSourcesAndTable)
{
    const CrewId e = crew(cat, team(u"Команда 5"_s), 5);
    // Sprint: e is fastest but out of competition; then 0, 1, 2; 3 has no run.
    setOutOfCompetition(db, e, true);
    timed(e, kSprint, 1, 50);
    timed(crews[0], kSprint, 1, 60);
    timed(crews[1], kSprint, 1, 70);
    timed(crews[2], kSprint, 1, 80);
    // Slalom: 2 first, 0 second.
    timed(crews[2], kSlalom, 1, 90);
    timed(crews[0], kSlalom, 1, 100);
    // Neither a second attempt alone nor another category's run is a source.
    timed(crews[3], u"parallel"_s, 2, 100);
    timed(stranger, kLong, 1, 100);

    // Sources come in discipline order and leave out the discipline being planned. For the sprint
    // just the slalom remains; the second category has run the long race alone, so planning that
    // race leaves it no source.
    EXPECT_EQ(ratingSources(db, cat, kLong), (QStringList{kSprint, kSlalom}));
    EXPECT_EQ(ratingSources(db, cat, kSprint), QStringList{kSlalom});
    EXPECT_EQ(ratingSources(db, other, kSprint), QStringList{kLong});
    EXPECT_EQ(ratingSources(db, other, kLong), QStringList{});

    // Slalom places pay three times the sprint's here: 300 and 285 against 100 and 95. crews[0]
    // gets 100 + 285 = 385, crews[2] gets 90 + 300 = 390. crews[1] has points from the sprint but
    // no place in the slalom, the last source, so its last place is empty.
    const std::vector<RatingRow> expected = {
        {crews[0], 100 + 285, 2},
        {crews[1], 95, std::nullopt},
        {crews[2], 90 + 300, 1},
        {crews[3], 0, std::nullopt},
        {e, 0, std::nullopt},
    };
    EXPECT_EQ(ratingTable(db, cat, {kSprint, kSlalom}), expected);
    // The last place comes from the last source in discipline order, not in the given order.
    EXPECT_EQ(ratingTable(db, cat, {kSlalom, kSprint}), expected);
    // Crew e has the best sprint time, yet takes neither a place nor points, so crews[0] counts as
    // first with 100.
    const std::vector<RatingRow> sprintOnly = {
        {crews[0], 100, 1}, {crews[1], 95, 2}, {crews[2], 90, 3}, {crews[3], 0, std::nullopt}, {e, 0, std::nullopt},
    };
    EXPECT_EQ(ratingTable(db, cat, {kSprint}), sprintOnly);
}

TEST_F(StartOrderGeneration, RatingOrdersByDirectionWithOutOfCompetitionLast)
{
    const CrewId e = crew(cat, team(u"Команда 5"_s), 5);
    const CrewId f = crew(cat, team(u"Команда 6"_s), 6);
    setOutOfCompetition(db, e, true);
    timed(e, kSprint, 1, 50);
    timed(crews[0], kSprint, 1, 60);
    timed(crews[1], kSprint, 1, 70);
    timed(crews[2], kSprint, 1, 80);
    timed(crews[2], kSlalom, 1, 90);
    timed(crews[0], kSlalom, 1, 100);
    // Points: 2 → 390, 0 → 385, 1 → 95; 3, e and f have none.

    struct Case {
        QString direction;
        std::vector<CrewId> expected;
    };
    // Crew e stays last in both directions, so the move to the end has to come after sorting.
    // crews[3] and f tie with no points and no place, and the id decides: crews[3] goes first in
    // direct order, f in reverse.
    const std::vector<Case> cases = {
        {u"direct"_s, {crews[2], crews[0], crews[1], crews[3], f, e}},
        {u"reverse"_s, {f, crews[3], crews[1], crews[0], crews[2], e}},
        {QString(), {f, crews[3], crews[1], crews[0], crews[2], e}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.toStdString());
        ASSERT_EQ(generateStartOrder(db, kLong, cat, settings(kLong, u"rating"_s, c.direction)), std::nullopt);
        EXPECT_EQ(listed(kLong), c.expected);
        // The long race without a mass start leaves the times to the secretary.
        EXPECT_EQ(times(kLong), QStringList(6, QString()));
    }

    // Only crews taking part in the discipline are listed.
    setParticipation(db, crews[0], kLong, false);
    ASSERT_EQ(generateStartOrder(db, kLong, cat, settings(kLong, u"rating"_s, u"direct"_s)), std::nullopt);
    EXPECT_EQ(listed(kLong), (std::vector<CrewId>{crews[2], crews[1], crews[3], f, e}));
    EXPECT_EQ(positions(kLong), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(StartOrderGeneration, CopyRepeatsTheSourceOrder)
{
    const CrewId away = crew(cat, team(u"Не едет"_s), 5);
    setParticipation(db, away, kSlalom, false);
    setOutOfCompetition(db, crews[0], true);
    // Sprint list: 2, away, 0, 3; crew 1 missing from it.
    saveStartList(db, kSprint, cat, numbered({crews[2], away, crews[0], crews[3]}, u"10:00:00"_s));

    // The sprint list gives crews[2], away, crews[0], crews[3]. The crew away is not in the slalom
    // and drops out, crews[1] is added at the end, and crews[0], out of competition, moves behind
    // it.
    StartOrderSettings s = settings(kSlalom, u"copy"_s);
    s.sourceDiscipline = kSprint;
    ASSERT_EQ(generateStartOrder(db, kSlalom, cat, s), std::nullopt);
    EXPECT_EQ(listed(kSlalom), (std::vector<CrewId>{crews[2], crews[3], crews[1], crews[0]}));
    // Copying takes over the order and not the times: the source has 10:00 for each crew, while
    // the new list starts at 14:00 with 2 minutes between crews.
    EXPECT_EQ(times(kSlalom), (QStringList{u"14:00:00"_s, u"14:02:00"_s, u"14:04:00"_s, u"14:06:00"_s}));

    // A source without a list gives the crew order.
    s.sourceDiscipline = kLong;
    ASSERT_EQ(generateStartOrder(db, kSlalom, cat, s), std::nullopt);
    // The crew order 1 2 3 4 with the first crew out of competition gives 2 3 4 1. The slalom list
    // stored by the previous call has no influence.
    EXPECT_EQ(listed(kSlalom), (std::vector<CrewId>{crews[1], crews[2], crews[3], crews[0]}));
}

TEST_F(StartOrderGeneration, ManualRenumbersTheCurrentSequence)
{
    // Gaps in the positions; crew 3 out of competition sits first.
    setOutOfCompetition(db, crews[3], true);
    saveStartList(db, kSprint, cat,
                  {{crews[3], 2, u"09:00:00"_s, std::nullopt},
                   {crews[2], 5, u"09:01:00"_s, std::nullopt},
                   {crews[0], 7, QString(), std::nullopt},
                   {crews[1], 9, u"09:03:00"_s, std::nullopt}});
    // Created before the crew with number 6 but without a number of its own, so creation order
    // alone would put it too early.
    const CrewId late = crew(cat, team(u"Поздняя заявка"_s), std::nullopt);
    const CrewId numbered6 = crew(cat, team(u"Шестой"_s), 6);

    StartOrderSettings s = settings(kSprint, u"manual"_s);
    s.firstStart = u"11:00"_s;
    s.intervalMinutes = 1;
    // Manual mode takes the list stored for this same discipline as its source and then writes
    // over it.
    ASSERT_EQ(generateStartOrder(db, kSprint, cat, s), std::nullopt);
    // New crews come after the listed ones in crew order (numbered first),
    // the crew out of competition after everyone.
    EXPECT_EQ(listed(kSprint), (std::vector<CrewId>{crews[2], crews[0], crews[1], numbered6, late, crews[3]}));
    EXPECT_EQ(positions(kSprint), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Old times are replaced, the empty one of crews[0] included: the new ones run from 11:00 in
    // steps of one minute.
    EXPECT_EQ(times(kSprint),
              (QStringList{u"11:00:00"_s, u"11:01:00"_s, u"11:02:00"_s, u"11:03:00"_s, u"11:04:00"_s, u"11:05:00"_s}));
}

TEST_F(StartOrderGeneration, FailuresLeaveTheListAsItWas)
{
    // Runs that are no rating source for the sprint: the sprint's own, a
    // second attempt and another category's.
    timed(crews[0], kSprint, 1, 60);
    timed(crews[1], kSlalom, 2, 60);
    timed(stranger, kLong, 1, 60);
    // The gap between positions 1 and 3 matters: a rewrite would number the crews from 1 without
    // gaps and so be noticed.
    const std::vector<StartListEntry> before = {{crews[1], 1, u"08:00:00"_s, std::nullopt},
                                                {crews[0], 3, u"08:05:00"_s, std::nullopt}};
    saveStartList(db, kSprint, cat, before);
    // The cases compare with the list as loaded and not with the literal one, so a change that
    // saving or loading makes to an entry does not count as a difference.
    const std::vector<StartListEntry> stored = loadStartList(db, kSprint, cat);

    const auto withFirstStart = [&](const QString& first) {
        StartOrderSettings s = settings(kSprint, u"draw"_s);
        s.firstStart = first;
        return s;
    };
    struct Case {
        const char* name;
        QString discipline;
        StartOrderSettings settings;
        QString message;
    };
    // A long race without a mass start accepts an empty first start, because it gets no times. A
    // mass start needs the time for the whole list, so the same empty value must fail.
    StartOrderSettings massLong = settings(kLong, u"manual"_s);
    massLong.massStart = true;
    massLong.firstStart = QString();
    // The first start needs two digits, a colon and two digits within the range of a clock, so
    // 9:30, 14:0, 25:00 and 14:00:30 fail alike. The warnings are less strict and read both 10:10
    // and 10:10:00.
    const std::vector<Case> cases = {
        {"no rating yet", kSprint, settings(kSprint, u"rating"_s, u"direct"_s),
         u"Рейтинга ещё нет: сначала проведите хотя бы одну дисциплину"_s},
        {"nothing to copy", kSprint, settings(kSprint, u"copy"_s),
         u"Выберите дисциплину, порядок которой нужно повторить"_s},
        {"digits only", kSprint, withFirstStart(u"1400"_s), u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {"one hour digit", kSprint, withFirstStart(u"9:30"_s), u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {"one minute digit", kSprint, withFirstStart(u"14:0"_s), u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {"empty", kSprint, withFirstStart(QString()), u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {"hour out of range", kSprint, withFirstStart(u"25:00"_s), u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {"with seconds", kSprint, withFirstStart(u"14:00:30"_s), u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {"mass start without a time", kLong, massLong, u"Время первого старта нужно указать как ЧЧ:ММ"_s},
    };
    saveStartList(db, kLong, cat, before);
    // Nothing resets the lists between cases, so a case that wrote its list would also make later
    // ones for that discipline fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(generateStartOrder(db, c.discipline, cat, c.settings), std::optional<QString>(c.message));
        EXPECT_EQ(loadStartList(db, c.discipline, cat), stored);
    }
    // Generation never writes the settings.
    EXPECT_EQ(loadStartOrderSettings(db, kSprint, cat), std::nullopt);
}

TEST_F(StartOrderGeneration, LongRaceTimesFollowTheMassStart)
{
    StartOrderSettings s = settings(kLong, u"manual"_s);
    s.firstStart = QString();
    // No list is stored for the long race at this point, so manual mode has nothing to keep and
    // uses the crew order.
    ASSERT_EQ(generateStartOrder(db, kLong, cat, s), std::nullopt);
    EXPECT_EQ(times(kLong), QStringList(4, QString()));

    s.massStart = true;
    s.firstStart = u"09:30"_s;
    ASSERT_EQ(generateStartOrder(db, kLong, cat, s), std::nullopt);
    EXPECT_EQ(listed(kLong), crews);
    // A mass start gives one time to the whole list; the interval is not added.
    EXPECT_EQ(times(kLong), QStringList(4, u"09:30:00"_s));
}

TEST_F(StartOrderGeneration, SecondAttemptTimes)
{
    StartOrderSettings s = settings(kSlalom, u"manual"_s);
    s.intervalMinutes = 3;
    // The second attempt has its own first time but shares the order and the interval: 16:00,
    // 16:03, 16:06, 16:09.
    s.secondStart = u"16:00"_s;
    ASSERT_EQ(generateStartOrder(db, kSlalom, cat, s), std::nullopt);
    EXPECT_EQ(times(kSlalom), (QStringList{u"14:00:00"_s, u"14:03:00"_s, u"14:06:00"_s, u"14:09:00"_s}));
    EXPECT_EQ(times(kSlalom, StartAttempt::Second),
              (QStringList{u"16:00:00"_s, u"16:03:00"_s, u"16:06:00"_s, u"16:09:00"_s}));

    // Without a second start every second attempt is cleared.
    s.secondStart = QString();
    ASSERT_EQ(generateStartOrder(db, kSlalom, cat, s), std::nullopt);
    // The previous call stored 16:00 to 16:09, so the empty values show that old times are removed
    // and not just left unset.
    EXPECT_EQ(times(kSlalom, StartAttempt::Second), QStringList(4, QString()));

    // Other disciplines keep each crew's stored second time.
    std::vector<StartListEntry> sprint = numbered({crews[3], crews[2], crews[1], crews[0]}, u"10:00:00"_s);
    sprint[0].startTime2 = u"12:00:00"_s;
    saveStartList(db, kSprint, cat, sprint);
    ASSERT_EQ(generateStartOrder(db, kSprint, cat, settings(kSprint, u"manual"_s)), std::nullopt);
    EXPECT_EQ(listed(kSprint), (std::vector<CrewId>{crews[3], crews[2], crews[1], crews[0]}));
    EXPECT_EQ(times(kSprint, StartAttempt::Second), (QStringList{u"12:00:00"_s, QString(), QString(), QString()}));
}

// ---- Start windows from the stored lists ------------------------------------------------------

TEST_F(StartOrderGeneration, StartWindowsAndTheirWarnings)
{
    // The last argument limits this category to the slalom, so the sprint list stored for it below
    // must not give a window.
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s, {kSlalom});
    const CategoryId quiet = category(u"R6"_s, u"open"_s, u"F"_s);

    const Athlete ivanov = makeAthlete(u"Иванов"_s, u"M"_s);
    const Athlete petrov = makeAthlete(u"Петров"_s, u"M"_s);
    const Athlete reserve = makeAthlete(u"Запасов"_s, u"M"_s);
    for (const Athlete& a : {ivanov, petrov, reserve})
        upsertAthlete(db, a);
    // The last argument marks a reserve. Ivanov is a regular member both here and in the crew
    // stranger, which gives him starts in two categories.
    addCrewMember(db, crews[0], ivanov.id, false);
    addCrewMember(db, crews[0], petrov.id, false);
    addCrewMember(db, crews[0], reserve.id, true);
    addCrewMember(db, stranger, ivanov.id, false);
    const CrewId woman = crew(women, team(u"Дамы"_s), 1, {athlete(u"Смирнова"_s, u"F"_s)});
    const CrewId silent = crew(quiet, team(u"Тихие"_s), 1, {athlete(u"Тихонов"_s)});

    // Positions run against the times: the window has to go from the earliest to the latest time,
    // 10:00 to 10:20, and not from the first position to the last. The empty time of crews[2] is
    // left out.
    saveStartList(db, kSprint, cat,
                  {{crews[1], 1, u"10:20:00"_s, std::nullopt},
                   {crews[0], 2, u"10:00:00"_s, std::nullopt},
                   {crews[2], 3, QString(), std::nullopt}});
    saveStartList(db, kSprint, other, numbered({stranger}, u"10:10:00"_s));
    // A category that does not run the sprint, and one without any time.
    saveStartList(db, kSprint, women, numbered({woman}, u"10:05:00"_s));
    saveStartList(db, kSprint, quiet, numbered({silent}));
    // A date is saved for cat alone. The window of the other category thus has an empty day, which
    // the warnings match with any day.
    StartOrderSettings dated = startOrderDefaults(kSprint);
    dated.startDate = u"2024-05-02"_s;
    saveStartOrderSettings(db, kSprint, cat, dated);

    const QString menLabel = categoryLabel({u"R4"_s, u"open"_s, u"M"_s});
    const QString sixLabel = categoryLabel({u"R6"_s, u"open"_s, u"M"_s});
    const StartWindows found = startWindows(db, kSprint);
    const std::vector<StartWindow> windows = {
        {cat, menLabel, u"10:00:00"_s, u"10:20:00"_s, u"2024-05-02"_s},
        {other, sixLabel, u"10:10:00"_s, u"10:10:00"_s, QString()},
    };
    EXPECT_EQ(found.windows, windows);
    // The reserve is not in the sprint line-up; crews without a time give no starts.
    const std::vector<AthleteStart> starts = {
        {ivanov.id, shortName(ivanov), cat, menLabel, u"10:00:00"_s, u"2024-05-02"_s},
        {petrov.id, shortName(petrov), cat, menLabel, u"10:00:00"_s, u"2024-05-02"_s},
        {ivanov.id, shortName(ivanov), other, sixLabel, u"10:10:00"_s, QString()},
    };
    // crews[1] stretches the window to 10:20 but gives no athlete start, as no member was added to
    // it.
    EXPECT_EQ(found.athleteStarts, starts);

    EXPECT_EQ(overlappingWindows(found.windows),
              QStringList{u"Старты пересекаются: «%1» идут 10:00–10:20, «%2» — 10:10–10:10"_s.arg(menLabel, sixLabel)});
    // No limit is passed, so the default applies, and a gap of exactly 10 minutes has to lie
    // within it.
    EXPECT_EQ(closeAthleteStarts(found.athleteStarts),
              QStringList{u"%1 стартует в двух зачётах с разницей 10 минут"_s.arg(shortName(ivanov))});

    // A substitution in the other category takes Ivanov out of its start there.
    const QString kuznetsov = athlete(u"Кузнецов"_s);
    addCrewMember(db, stranger, kuznetsov, true);
    // The line-up set for the sprint takes the place of the regular members there. Ivanov is left
    // with his 10:00 start in crews[0], so no pair remains to warn about.
    setDisciplineLineup(db, stranger, kSprint, {kuznetsov});
    EXPECT_EQ(closeAthleteStarts(startWindows(db, kSprint).athleteStarts), QStringList{});
    EXPECT_TRUE(startWindows(db, kLong).windows.empty());
}

} // namespace
} // namespace plyx
