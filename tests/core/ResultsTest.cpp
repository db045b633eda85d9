/*
 * Checks how runs become places and points, first on rows built in memory and then through a
 * competition database. The pure tests feed hand-made rows to rankRuns and rankSlalom and flatten
 * the answers into small comparable structs. The database tests write start lists, runs, penalties
 * and settings through the fixture's helpers, then read them back with disciplineResults, which
 * derives start shifts, effective statuses, the best slalom attempt and places at reading time.
 * Further tests cover a disqualification from the event spreading to later disciplines, edits made
 * from a displayed row, and the number of SQL statements a read costs. The database tests share
 * the category in cat and the crews in crews, so makeCrews has to run before a test indexes crews.
 */
#include "core/results.h"

#include "core/startlists.h"

#include "CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;
using test::rowOfCrew;

// Times are whole centiseconds. One second is 100 and one minute 6000, so 1 * kMin + 23 * kSec +
// 45 is 8345.
constexpr Cs kSec = kCsPerSecond;
constexpr Cs kMin = kCsPerMinute;
constexpr Cs kHour = kCsPerHour;

// The order sprint, parallel, slalom, long is also the order in which a disqualification from the
// event travels: a discipline is affected by those before it and affects those after it.
const QString kSprint = u"sprint"_s;
const QString kParallel = u"parallel"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;

// ---- Points and gates ------------------------------------------------------------------

TEST(ResultPoints, PointsForPlace)
{
    // One place and discipline with the points expected. The place is a plain int, so the table
    // can also hold zero and negative places.
    struct Case {
        int place;
        QString discipline;
        int points;
    };
    // Each place costs 5 % of the winner's points, so place 13 of the long race earns 400 * (1 -
    // 0.60) = 160. The same formula gives 0 at place 21 and would give -20 for a sprint place 25,
    // hence the rows that expect 0 past place 20. Places below 1 and disciplines without a points
    // base also earn 0 and raise no error.
    const std::vector<Case> cases = {
        {1, kSprint, 100},   {2, kSprint, 95},    {3, kSprint, 90},     {20, kSprint, 5},
        {21, kSprint, 0},    {25, kSprint, 0},    {0, kSprint, 0},     {-3, kSprint, 0},     {1, kParallel, 200},
        {2, kParallel, 190}, {20, kParallel, 10}, {1, kSlalom, 300},    {2, kSlalom, 285},
        {20, kSlalom, 15},   {21, kSlalom, 0},    {1, kLong, 400},      {13, kLong, 160},
        {20, kLong, 20},     {1, u"combined"_s, 0}, {1, u"rowing"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.discipline + u" "_s + QString::number(c.place)).toStdString());
        EXPECT_EQ(pointsForPlace(c.place, c.discipline), c.points);
    }
    // Every place of every discipline against the rule written as a fraction.
    const std::vector<std::pair<QString, double>> bases = {{kSprint, 100}, {kParallel, 200}, {kSlalom, 300},
                                                           {kLong, 400}};
    // Runs over places 1 to 20 only, where the fraction is still positive. The factor 0.05 has no
    // exact binary form, so the product is rounded with lround before it is compared with the
    // integer points; cutting it off could lose a point.
    for (const auto& [discipline, base] : bases)
        for (int place = 1; place <= 20; ++place)
            EXPECT_EQ(pointsForPlace(place, discipline), std::lround(base * (1.0 - 0.05 * (place - 1))))
                << discipline.toStdString() << " " << place;
}

// Gates are numbered from 1 in the input pairs and from 0 in the row: {2, 5} among four gates
// lands at index 1. Gates that aren't mentioned become 0. The gate count is a minimum length, not
// a limit: a penalty at gate 6 of 4 stretches the row to six entries, so a stored penalty isn't
// lost when the course has fewer gates.
TEST(ResultPoints, GateRow)
{
    EXPECT_EQ(gateRow({}, 0), std::vector<int>{});
    EXPECT_EQ(gateRow({}, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(gateRow({{2, 5}, {3, 50}}, 4), (std::vector<int>{0, 5, 50, 0}));
    EXPECT_EQ(gateRow({{6, 50}}, 4), (std::vector<int>{0, 0, 0, 0, 0, 50}));
}

// ---- Ranking one run (pure) -------------------------------------------------------------

ResultRow row(CrewId id, int startOrder, const QString& status, OptCs time, Cs penalty = 0, bool forced = false,
              bool outOfCompetition = false)
{
    // Leaves place, points and resultCs at their defaults, since computing them is the job of the
    // ranking. A row with time 8000 and penalty 1000 should come back with result 9000.
    ResultRow r;
    r.crew.id = id;
    r.crew.outOfCompetition = outOfCompetition;
    r.startOrder = startOrder;
    r.status = status;
    r.timeCs = time;
    r.penaltyCs = penalty;
    r.forcedLast = forced;
    return r;
}

// The part of a ranked row these tests care about. Comparing it instead of a whole ResultRow keeps
// the expected tables short and unaffected by the other row fields.
struct Placed {
    CrewId id;
    std::optional<int> place;
    int points;
    OptCs result;

    // Lets EXPECT_EQ compare whole vectors, so that a wrong order fails as well as a wrong value.
    bool operator==(const Placed&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as Placed. A missing place or result prints as "-".
void PrintTo(const Placed& p, std::ostream* os)
{
    *os << "{crew " << p.id << ", place " << (p.place ? std::to_string(*p.place) : "-") << ", " << p.points
        << " pts, result " << (p.result ? std::to_string(*p.result) : "-") << "}";
}

// Keeps the order of the ranked rows, because that order is part of what is tested.
std::vector<Placed> placed(const std::vector<ResultRow>& rows)
{
    std::vector<Placed> out;
    for (const ResultRow& r : rows)
        out.push_back({r.crew.id, r.place, r.points, r.resultCs});
    return out;
}

// The order expected from rankRuns is: regular finishers by result, forced-last finishers by start
// order, crews with dnf or dsq_discipline, out of competition crews with a result, then everybody
// else by start order. The first three groups get places that run on without a gap, the last two
// get none.
TEST(ResultRanking, FiveGroupsInOrder)
{
    struct Case {
        const char* name;
        std::vector<ResultRow> rows;
        std::vector<Placed> expected;
    };
    // In the first case crew 2 has 8000 + 1000 = 9000, the same as crew 1, and goes ahead because
    // it started first. In the case with every status, crew 12 is forced last but has no time, so
    // it falls to the final group instead of taking a place. Crews 3 and 8 have a time, yet their
    // dnf and dsq_discipline leave the result empty while still earning places 4 and 5. Crew 13 is
    // out of competition with a dnf, so it has neither a place nor a spot among the timed guests.
    const std::vector<Case> cases = {
        {"equal results never share a place: the earlier starter is ahead",
         {row(1, 2, u"ok"_s, 9000), row(2, 1, u"ok"_s, 8000, 1000), row(3, 3, u"ok"_s, 8999)},
         {{3, 1, 100, 8999}, {2, 2, 95, 9000}, {1, 3, 90, 9000}}},
        {"forced last: after every finisher even when fastest, before dnf",
         {row(1, 1, u"dnf"_s, std::nullopt), row(2, 2, u"ok"_s, 5000, 0, true), row(3, 3, u"ok"_s, 9000),
          row(4, 4, u"ok"_s, 9500)},
         {{3, 1, 100, 9000}, {4, 2, 95, 9500}, {2, 3, 90, 5000}, {1, 4, 85, std::nullopt}}},
        {"forced last crews among themselves by start order",
         {row(1, 5, u"ok"_s, 5000, 0, true), row(2, 3, u"ok"_s, 9000, 0, true), row(3, 4, u"ok"_s, 9999)},
         {{3, 1, 100, 9999}, {2, 2, 95, 9000}, {1, 3, 90, 5000}}},
        {"every status at once",
         {row(1, 1, u"ok"_s, 9000), row(2, 2, u"ok"_s, 8000, 0, true), row(3, 3, u"dnf"_s, 7000),
          row(4, 4, u"dns"_s, std::nullopt), row(5, 5, u"ok"_s, 8500, 1000), row(6, 6, u"ok"_s, 7000, 0, false, true),
          row(7, 7, u"dsq_run"_s, 6000), row(8, 8, u"dsq_discipline"_s, 6000), row(9, 9, u"dsq_event"_s, 6000),
          row(10, 10, u"ok"_s, std::nullopt), row(11, 11, u"weird"_s, 6000), row(12, 12, u"ok"_s, std::nullopt, 0, true),
          row(13, 13, u"dnf"_s, std::nullopt, 0, false, true), row(14, 0, u"ok"_s, 6500, 0, false, true)},
         {{1, 1, 100, 9000},
          {5, 2, 95, 9500},
          {2, 3, 90, 8000},
          {3, 4, 85, std::nullopt},
          {8, 5, 80, std::nullopt},
          {14, std::nullopt, 0, 6500},
          {6, std::nullopt, 0, 7000},
          {4, std::nullopt, 0, std::nullopt},
          {7, std::nullopt, 0, std::nullopt},
          {9, std::nullopt, 0, std::nullopt},
          {10, std::nullopt, 0, std::nullopt},
          {11, std::nullopt, 0, std::nullopt},
          {12, std::nullopt, 0, std::nullopt},
          {13, std::nullopt, 0, std::nullopt}}},
        {"out of competition crews with equal results by start order",
         {row(1, 2, u"ok"_s, 7000, 0, false, true), row(2, 1, u"ok"_s, 7000, 0, false, true)},
         {{2, std::nullopt, 0, 7000}, {1, std::nullopt, 0, 7000}}},
        {"no crews", {}, {}},
    };
    // All cases use the sprint scale, so places 1 to 4 are worth 100, 95, 90 and 85.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placed(rankRuns(c.rows, kSprint)), c.expected);
    }
}

// A status the ranking doesn't know must not count as a finish. Its time of 5000 would beat 9000,
// but the crew goes behind the finisher without place or result, and the status text passes
// through unchanged so that it can still be shown.
TEST(ResultRanking, UnknownStatusKeepsItsIdAndGetsNoPlace)
{
    const std::vector<ResultRow> ranked = rankRuns({row(1, 1, u"nc"_s, 5000), row(2, 2, u"ok"_s, 9000)}, kLong);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].crew.id, 2);
    EXPECT_EQ(ranked[0].points, 400);
    EXPECT_EQ(ranked[1].status, u"nc"_s);
    EXPECT_EQ(ranked[1].place, std::nullopt);
    EXPECT_EQ(ranked[1].resultCs, std::nullopt);
}

// Rows may be ranked again after they were already ranked once. Place, points and result from the
// earlier pass have to be cleared even when the crew gets nothing this time, otherwise a dns crew
// would keep its 100 points.
TEST(ResultRanking, StalePlacesOnInputAreRecomputed)
{
    ResultRow r = row(1, 1, u"dns"_s, 9000);
    r.place = 1;
    r.points = 100;
    r.resultCs = 9000;
    const std::vector<ResultRow> ranked = rankRuns({r}, kSprint);
    EXPECT_EQ(placed(ranked), (std::vector<Placed>{{1, std::nullopt, 0, std::nullopt}}));
}

// ---- Slalom best of two (pure) ------------------------------------------------------------

SlalomAttempt att(const QString& status, OptCs time, Cs penalty = 0, bool forced = false)
{
    // The struct is filled in its own member order, time and penalty before status, which differs
    // from the order of the parameters here.
    return {time, penalty, status, forced};
}

// An attempt that hasn't been run is an ok status without a time. That differs from dnf, which
// still earns a place after the finishers when the crew has no result at all.
SlalomAttempt none()
{
    return att(u"ok"_s, std::nullopt);
}

// Like Placed, with the number of the attempt that counted added. The number is 1 or 2, and empty
// when neither attempt gave a result.
struct SlalomPlaced {
    CrewId id;
    std::optional<int> place;
    int points;
    OptCs result;
    std::optional<int> best;

    bool operator==(const SlalomPlaced&) const = default;
};

// Overload for the slalom struct, found by the test framework in the same way as the one for
// Placed.
void PrintTo(const SlalomPlaced& p, std::ostream* os)
{
    *os << "{crew " << p.id << ", place " << (p.place ? std::to_string(*p.place) : "-") << ", " << p.points
        << " pts, result " << (p.result ? std::to_string(*p.result) : "-") << ", best "
        << (p.best ? std::to_string(*p.best) : "-") << "}";
}

// Reads a different type from placed(): rankSlalom returns its own ranking entries keyed by crew
// id, not whole result rows.
std::vector<SlalomPlaced> slalomPlaced(const std::vector<SlalomRanking>& ranking)
{
    std::vector<SlalomPlaced> out;
    for (const SlalomRanking& r : ranking)
        out.push_back({r.crewId, r.place, r.points, r.resultCs, r.bestAttempt});
    return out;
}

// A crew is ranked by its better attempt. Ties go to the better other attempt, then to the smaller
// penalty within the best attempt, then to the start order. Statuses that void the whole
// discipline have to be applied before the best attempt is chosen, or a fast clean run would
// survive them.
TEST(ResultSlalomRanking, BestOfTwoAttempts)
{
    // Short name for the tables. The same constant fits both optional types used there, the time
    // and the number of the best attempt.
    const std::nullopt_t no = std::nullopt;
    struct Case {
        const char* name;
        std::vector<SlalomEntry> crews;
        std::vector<SlalomPlaced> expected;
    };
    // In the tie case crews 1, 2 and 3 all have a best of 9500. Their other attempts are none,
    // 9900 and 9700, so the order is 3, 2, 1. In the penalty case 9000 + 500 and 9300 + 200 both
    // give 9500 and the other attempts are equal, so a penalty of 200 beats 500. In the
    // forced-last case crew 1 keeps 9900 from its regular attempt although the forced one shows
    // 5000: a forced result is used only when there is no regular one.
    const std::vector<Case> cases = {
        {"a void first attempt leaves the second as the best",
         {{1, 1, false, {att(u"dsq_run"_s, 8000), att(u"ok"_s, 9500)}},
          {2, 2, false, {att(u"ok"_s, 9000), att(u"ok"_s, 9900)}}},
         {{2, 1, 300, 9000, 1}, {1, 2, 285, 9500, 2}}},
        {"a disqualification for the discipline voids both: placed after the finishers",
         {{1, 1, false, {att(u"dsq_discipline"_s, no), att(u"ok"_s, 8000)}},
          {2, 2, false, {att(u"ok"_s, 9000), none()}},
          {3, 3, false, {att(u"dns"_s, no), att(u"dns"_s, no)}}},
         {{2, 1, 300, 9000, 1}, {1, 2, 285, no, no}, {3, no, 0, no, no}}},
        {"a disqualification from the event voids both: no place",
         {{1, 1, false, {att(u"ok"_s, 8000), att(u"dsq_event"_s, no)}},
          {2, 2, false, {att(u"ok"_s, 9000), none()}}},
         {{2, 1, 300, 9000, 1}, {1, no, 0, no, no}}},
        {"equal best results: the other attempt decides, none counting as worst",
         {{1, 1, false, {att(u"ok"_s, 9500), att(u"dnf"_s, no)}},
          {2, 2, false, {att(u"ok"_s, 9900), att(u"ok"_s, 9500)}},
          {3, 3, false, {att(u"ok"_s, 9500), att(u"ok"_s, 9700)}}},
         {{3, 1, 300, 9500, 1}, {2, 2, 285, 9500, 2}, {1, 3, 270, 9500, 1}}},
        {"equal best and other: the smaller penalty of the best attempt, then start order",
         {{1, 1, false, {att(u"ok"_s, 9000, 500), att(u"ok"_s, 9800)}},
          {2, 2, false, {att(u"ok"_s, 9300, 200), att(u"ok"_s, 9800)}},
          {3, 3, false, {att(u"ok"_s, 9300, 200), att(u"ok"_s, 9800)}}},
         {{2, 1, 300, 9500, 1}, {3, 2, 285, 9500, 1}, {1, 3, 270, 9500, 1}}},
        {"equal attempts: the first counts",
         {{1, 1, false, {att(u"ok"_s, 9000, 500), att(u"ok"_s, 9400, 100)}}},
         {{1, 1, 300, 9500, 1}}},
        {"a crew whose only result is forced last ranks after every regular result",
         {{1, 1, false, {att(u"ok"_s, 5000, 0, true), att(u"dnf"_s, no)}},
          {2, 2, false, {att(u"ok"_s, 9000), none()}},
          {3, 3, false, {att(u"dnf"_s, no), none()}}},
         {{2, 1, 300, 9000, 1}, {1, 2, 285, 5000, 1}, {3, 3, 270, no, no}}},
        {"a forced-last attempt does not beat a regular one",
         {{1, 1, false, {att(u"ok"_s, 9900), att(u"ok"_s, 5000, 0, true)}},
          {2, 2, false, {att(u"ok"_s, 9800), none()}}},
         {{2, 1, 300, 9800, 1}, {1, 2, 285, 9900, 1}}},
        {"out of competition: ordered by result, no place, places close up",
         {{1, 1, false, {att(u"ok"_s, 9900), none()}},
          {2, 2, true, {att(u"ok"_s, 8000), none()}},
          {3, 3, true, {att(u"ok"_s, 7000), none()}},
          {4, 4, false, {att(u"dnf"_s, no), att(u"dns"_s, no)}},
          {5, 5, true, {att(u"dnf"_s, no), none()}}},
         {{1, 1, 300, 9900, 1}, {4, 2, 285, no, no}, {3, no, 0, 7000, 1}, {2, no, 0, 8000, 1}, {5, no, 0, no, no}}},
        {"unknown statuses and nothing run: no place",
         {{1, 1, false, {att(u"nc"_s, 5000), att(u"nc"_s, 5000)}}, {2, 2, false, {none(), none()}}},
         {{1, no, 0, no, no}, {2, no, 0, no, no}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slalomPlaced(rankSlalom(c.crews)), c.expected);
    }
}

TEST(ResultSlalomRanking, PlaceTwentyEarnsFifteenAndTwentyOneNothing)
{
    // Every crew gets a different time, 9001 to 9022, so no tie rule interferes and index i holds
    // place i + 1.
    std::vector<SlalomEntry> crews;
    for (int i = 1; i <= 22; ++i)
        crews.push_back({i, i, false, {att(u"ok"_s, 9000 + i), none()}});
    const std::vector<SlalomRanking> ranking = rankSlalom(crews);
    ASSERT_EQ(ranking.size(), 22u);
    // Place 20 is worth 300 * 0.05 = 15. Places go on counting after the points run out, so the
    // next crew has place 21 with 0 points and not an empty place.
    EXPECT_EQ(ranking[19].place, 20);
    EXPECT_EQ(ranking[19].points, 15);
    EXPECT_EQ(ranking[20].place, 21);
    EXPECT_EQ(ranking[20].points, 0);
    EXPECT_EQ(ranking[0].points, 300);
}

// ---- Results from a competition file -------------------------------------------------------

class ResultsTest : public CompetitionFixture {
protected:
    // The category is made after the base set-up has run. The helpers below file start lists,
    // settings and, by default, crews under it.
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        cat = category(u"R4"_s, u"open"_s, u"M"_s);
    }

    // Start numbers go on from the crews already kept: three crews followed by thirty more get
    // numbers 1 to 3 and 4 to 33. A category id of 0 stands for the default category.
    std::vector<CrewId> makeCrews(int n, CategoryId categoryId = 0)
    {
        std::vector<CrewId> ids;
        const int first = static_cast<int>(crews.size()) + 1;
        for (int i = 0; i < n; ++i)
            ids.push_back(crew(categoryId ? categoryId : cat, team(u"Команда %1"_s.arg(first + i)), first + i));
        // Crews of another category are returned but not kept, so crews holds only those of cat
        // and can be passed to startList as it is.
        if (!categoryId)
            crews.insert(crews.end(), ids.begin(), ids.end());
        return ids;
    }

    // A start list in the given order, timed from `first` every two minutes.
    void startList(const QString& discipline, const std::vector<CrewId>& order, const QString& first = u"10:00"_s,
                   const QString& second = {})
    {
        // Positions count from 1. The times are read with value(), which gives an empty string
        // past the end of a list, so a call without a second start leaves the second times blank
        // and doesn't index out of range.
        const QStringList times = startTimes(first, 2, static_cast<int>(order.size()));
        const QStringList times2 = startTimes(second, 2, static_cast<int>(order.size()));
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < order.size(); ++i)
            entries.push_back({order[i], static_cast<int>(i) + 1, times.value(qsizetype(i)),
                               times2.value(qsizetype(i))});
        saveStartList(db, discipline, cat, entries);
    }

    void storeSettings(const QString& discipline, int interval, bool massStart = false)
    {
        // Starts from the defaults of the discipline, so a test changes the interval and the mass
        // start and nothing else.
        StartOrderSettings s = startOrderDefaults(discipline);
        s.intervalMinutes = interval;
        s.massStart = massStart;
        saveStartOrderSettings(db, discipline, cat, s);
    }

    RunId record(CrewId crewId, const QString& discipline, int attempt, OptCs start, OptCs finish,
                 const QString& status = u"ok"_s, bool forcedLast = false)
    {
        // Leaves timeCs unset: the time has to follow from the clock readings. With no start
        // given, disciplineResults measures from the scheduled start, including any shift.
        RunWrite w;
        w.crewId = crewId;
        w.discipline = discipline;
        w.attempt = attempt;
        w.startCs = start;
        w.finishCs = finish;
        w.status = status;
        w.forcedLast = forcedLast;
        return saveRun(db, w);
    }

    // A bare time on the course: start 00:00:00,00 and the finish equal to it.
    RunId timed(CrewId crewId, const QString& discipline, int attempt, Cs time)
    {
        // The fixture's function takes the time before the attempt, the reverse of this helper.
        return finishRun(crewId, discipline, time, attempt);
    }

    // Writes a run with an outcome and no clock readings. Inside the body, status means the
    // parameter and not this method.
    RunId status(CrewId crewId, const QString& discipline, int attempt, const QString& status)
    {
        return record(crewId, discipline, attempt, std::nullopt, std::nullopt, status);
    }

    // Crew ids in row order, for comparing the order of rows without their contents.
    std::vector<CrewId> order(const std::vector<ResultRow>& rows) const
    {
        std::vector<CrewId> ids;
        for (const ResultRow& r : rows)
            ids.push_back(r.crew.id);
        return ids;
    }

    // Reads the start list back and checks on the way that positions run 1, 2, 3 without gaps, so
    // each use also proves that removing a crew renumbered the rest. The check is an EXPECT
    // because the ASSERT macros can't be used in a function that returns a value.
    std::vector<CrewId> listed(const QString& discipline) const
    {
        std::vector<CrewId> ids;
        int expectedPosition = 1;
        for (const StartListEntry& e : loadStartList(db, discipline, cat)) {
            EXPECT_EQ(e.position, expectedPosition++);
            ids.push_back(e.crewId);
        }
        return ids;
    }

    // Filled in SetUp. The 0 doubles as the "use the default" mark in makeCrews, so it must not be
    // the id of a real category.
    CategoryId cat = 0;
    // Crews of cat in the order they were made, which is also the order of their start numbers.
    // Tests refer to crews by index here.
    std::vector<CrewId> crews;
};

// A late start pushes the crews behind it back by the same delay until somebody starts on their
// own recorded time. Crew 0 leaves at 10:01 instead of 10:00, so crew 1 is due at 10:03 and crew 2
// at 10:05. Crew 3 has a recorded start at its planned 10:06, which ends the delay, so crew 4 is
// measured from 10:08.
TEST_F(ResultsTest, SprintRowsWithShiftedScheduledStarts)
{
    makeCrews(5);
    startList(kSprint, {crews[0], crews[1], crews[2], crews[3], crews[4]}); // 10:00 … 10:08
    storeSettings(kSprint, 2);
    const Cs t10 = 10 * kHour;
    record(crews[0], kSprint, 1, t10 + kMin, t10 + 3 * kMin);                // one minute late: 2:00
    record(crews[1], kSprint, 1, std::nullopt, t10 + 5 * kMin + 30 * kSec);  // shifted to 10:03: 2:30
    record(crews[2], kSprint, 1, std::nullopt, t10 + 7 * kMin);              // shifted to 10:05: 2:00
    record(crews[3], kSprint, 1, t10 + 6 * kMin, t10 + 8 * kMin + 50 * kSec); // on time: ends the shift
    record(crews[4], kSprint, 1, std::nullopt, t10 + 10 * kMin + 10 * kSec);  // 10:08 as planned: 2:10

    std::vector<ResultRow> rows = disciplineResults(db, kSprint, cat);
    ASSERT_EQ(order(rows), crews); // start order
    // The planned start stays as listed whatever happened on the water; only the scheduled start
    // takes the shift.
    const std::vector<OptCs> planned = {t10, t10 + 2 * kMin, t10 + 4 * kMin, t10 + 6 * kMin, t10 + 8 * kMin};
    // Crew 3 is due at 10:07 after the shift but starts at its planned 10:06,
    // which counts from its own start and ends the shift.
    const std::vector<OptCs> scheduled = {t10, t10 + 3 * kMin, t10 + 5 * kMin, t10 + 7 * kMin, t10 + 8 * kMin};
    const std::vector<OptCs> times = {2 * kMin, 2 * kMin + 30 * kSec, 2 * kMin, 2 * kMin + 50 * kSec,
                                      2 * kMin + 10 * kSec};
    // Crews 0 and 2 both need 2:00 and the earlier starter takes place 1. Then come crew 4 with
    // 2:10, crew 1 with 2:30 and crew 3 with 2:50. The rows themselves stay in start order, so
    // places are read across and not from the index.
    const std::vector<std::optional<int>> places = {1, 4, 2, 5, 3};
    const std::vector<int> points = {100, 85, 95, 80, 90};
    const QStringList starts = {u"10:00:00"_s, u"10:02:00"_s, u"10:04:00"_s, u"10:06:00"_s, u"10:08:00"_s};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].startOrder, static_cast<int>(i) + 1);
        EXPECT_EQ(rows[i].startTime, starts[qsizetype(i)]);
        EXPECT_EQ(rows[i].plannedStartCs, planned[i]);
        EXPECT_EQ(rows[i].scheduleStartCs, scheduled[i]);
        EXPECT_EQ(rows[i].timeCs, times[i]);
        EXPECT_EQ(rows[i].resultCs, times[i]);
        EXPECT_EQ(rows[i].place, places[i]);
        EXPECT_EQ(rows[i].points, points[i]);
        EXPECT_EQ(rows[i].status, u"ok"_s);
        EXPECT_TRUE(rows[i].runId.has_value());
    }

    // Without stored settings (or under a mass start) nobody's start is shifted.
    for (const bool massStart : {false, true}) {
        SCOPED_TRACE(massStart);
        if (massStart)
            storeSettings(kSprint, 2, true);
        else
            db.run(u"DELETE FROM start_order"_s);
        rows = disciplineResults(db, kSprint, cat);
        // Measured from the plan, crew 1 takes 10:05:30 - 10:02 = 3:30 instead of 2:30, and crew 2
        // takes 10:07 - 10:04 = 3:00 instead of 2:00.
        EXPECT_EQ(rows[1].scheduleStartCs, t10 + 2 * kMin);
        EXPECT_EQ(rows[1].timeCs, 3 * kMin + 30 * kSec);
        EXPECT_EQ(rows[2].timeCs, 3 * kMin);
        // Puts the ordinary interval settings back after each pass, undoing either the deletion or
        // the mass start.
        storeSettings(kSprint, 2);
    }
}

// A run that starts at 00:00:00,00 holds a plain duration, not a time of day. Taken as a clock
// reading, it would look like a start ten hours early and disturb the schedule of the crews behind
// it.
TEST_F(ResultsTest, BareTimesAndFinishesBeforeTheStart)
{
    makeCrews(3);
    startList(kSprint, crews);
    storeSettings(kSprint, 2);
    timed(crews[0], kSprint, 1, 1 * kMin + 23 * kSec + 45);
    record(crews[1], kSprint, 1, std::nullopt, 10 * kHour + kMin); // finish before its 10:02 start
    // Here both readings are recorded and the finish is a minute before the start. The previous
    // crew shows the same with a scheduled start, so both sources of the start are covered.
    record(crews[2], kSprint, 1, 10 * kHour + 5 * kMin, 10 * kHour + 4 * kMin);

    const std::vector<ResultRow> rows = disciplineResults(db, kSprint, cat);
    EXPECT_EQ(rows[0].timeCs, 8345);
    EXPECT_EQ(rows[0].place, 1);
    EXPECT_EQ(rows[1].scheduleStartCs, 10 * kHour + 2 * kMin); // the bare time shifted nobody
    // A negative duration gives no time, no result and no place, but the finish stays visible and
    // the status stays ok, so the operator can see which reading to correct.
    for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows[i].finishCs.has_value());
        EXPECT_EQ(rows[i].timeCs, std::nullopt);
        EXPECT_EQ(rows[i].resultCs, std::nullopt);
        EXPECT_EQ(rows[i].place, std::nullopt);
        EXPECT_EQ(rows[i].points, 0);
        EXPECT_EQ(rows[i].status, u"ok"_s);
    }
}

// Rows come from the crews of the category that take part in the discipline, not from the start
// list or the runs. Five crews with one not participating leave four rows, and the crew made in
// the other category doesn't appear.
TEST_F(ResultsTest, CrewsOffTheListParticipationAndOutOfCompetition)
{
    makeCrews(5);
    startList(kSprint, {crews[3], crews[1]});
    setParticipation(db, crews[2], kSprint, false);
    setOutOfCompetition(db, crews[4], true);
    makeCrews(1, category(u"R6"_s, u"open"_s, u"M"_s)); // another category
    timed(crews[4], kSprint, 1, 5000);
    timed(crews[0], kSprint, 1, 9000);
    timed(crews[3], kSprint, 1, 9000);

    const std::vector<ResultRow> rows = disciplineResults(db, kSprint, cat);
    // Listed crews by position, then the others in crew order.
    EXPECT_EQ(order(rows), (std::vector<CrewId>{crews[3], crews[1], crews[0], crews[4]}));
    // Crews off the list continue its numbering: two are listed, so the others get 3 and 4. This
    // number also settles equal results, which is why it has to exist for them, though they have
    // no start time.
    EXPECT_EQ(rows[2].startOrder, 3);
    EXPECT_EQ(rows[3].startOrder, 4);
    EXPECT_EQ(rows[2].startTime, QString());
    EXPECT_EQ(rows[2].scheduleStartCs, std::nullopt);
    // Equal results: the earlier starter is first.
    EXPECT_EQ(rowOfCrew(rows, crews[3]).place, 1);
    EXPECT_EQ(rowOfCrew(rows, crews[0]).place, 2);
    // A listed crew without a run still has a row, but no run id and no place.
    EXPECT_EQ(rowOfCrew(rows, crews[1]).place, std::nullopt);
    EXPECT_FALSE(rowOfCrew(rows, crews[1]).runId.has_value());
    // Out of competition: the fastest, shown with its result, no place, no points.
    EXPECT_EQ(rowOfCrew(rows, crews[4]).resultCs, 5000);
    EXPECT_EQ(rowOfCrew(rows, crews[4]).place, std::nullopt);
    EXPECT_EQ(rowOfCrew(rows, crews[4]).points, 0);
}

// The dns crew takes no place, so the dnf crew stands directly behind twelve finishers at place 13
// and earns 400 * 0.40 = 160 points without having a result.
TEST_F(ResultsTest, LongRaceDnfAfterTwelveFinishers)
{
    makeCrews(14);
    startList(kLong, crews);
    for (int i = 0; i < 12; ++i)
        timed(crews[std::size_t(i)], kLong, 1, 60 * kMin + i * kSec);
    status(crews[12], kLong, 1, u"dns"_s);
    status(crews[13], kLong, 1, u"dnf"_s);
    const std::vector<ResultRow> rows = disciplineResults(db, kLong, cat);
    EXPECT_EQ(rowOfCrew(rows, crews[13]).place, 13);
    EXPECT_EQ(rowOfCrew(rows, crews[13]).points, 160);
    EXPECT_EQ(rowOfCrew(rows, crews[13]).resultCs, std::nullopt);
    EXPECT_EQ(rowOfCrew(rows, crews[12]).place, std::nullopt);
    EXPECT_EQ(rowOfCrew(rows, crews[12]).points, 0);
    EXPECT_EQ(rowOfCrew(rows, crews[0]).points, 400);
}

TEST_F(ResultsTest, PenaltiesRanksAndGatesInTheRows)
{
    makeCrews(2);
    // The lambda is called on the spot to build a change set in which only the gate count is
    // given.
    updateCompetition(db, [] {
        CompetitionChanges c;
        c.slalomGates = 8;
        return c;
    }(), test::kCreatedAt);
    timed(crews[0], kSlalom, 1, 90 * kSec);
    // Each entry is a code, a count and stored seconds. For a known code the stored seconds don't
    // count; for an unknown one they are the only source, multiplied by the count.
    savePenalties(db, crews[0], kSlalom, 1, {{u"false_start"_s, 1, 99}, {u"from_elsewhere"_s, 2, 3}});
    // Ten gates are written for a course of eight. The row returned for this crew keeps all ten,
    // while the crew without gate penalties gets eight zeros.
    saveGatePenalties(db, crews[0], kSlalom, 1, {0, 5, 0, 0, 0, 0, 0, 0, 0, 50});
    timed(crews[1], kSlalom, 1, 150 * kSec);
    setRankEarned(db, crews[1], kSlalom, u"II"_s);

    // Asks for attempt 1 alone, so that penalties and gates are those of this attempt and its own
    // ranking applies.
    const std::vector<ResultRow> rows = disciplineResults(db, kSlalom, cat, 1);
    const ResultRow& first = rowOfCrew(rows, crews[0]);
    // 50 s false start (the stored 99 ignored) + 2 × 3 s of the unknown code + 55 s at the gates.
    EXPECT_EQ(first.penaltyCs, (50 + 6 + 55) * kSec);
    EXPECT_EQ(first.resultCs, (90 + 111) * kSec);
    EXPECT_EQ(first.gates, (std::vector<int>{0, 5, 0, 0, 0, 0, 0, 0, 0, 50}));
    EXPECT_EQ(first.penalties.size(), 2u);
    // With penalties the crew has 201 s against 150 s, so it loses the lead its bare 90 s would
    // give.
    EXPECT_EQ(first.place, 2);
    EXPECT_EQ(rowOfCrew(rows, crews[1]).gates, std::vector<int>(8, 0));
    EXPECT_EQ(rowOfCrew(rows, crews[1]).rankEarned, u"II"_s);
    EXPECT_EQ(first.rankEarned, QString());
    // The sprint has no gate row.
    EXPECT_TRUE(disciplineResults(db, kSprint, cat).front().gates.empty());
}

// Without an attempt number, disciplineResults returns one summary row for each crew, ranked by
// the better attempt, with both attempts nested inside. Results of 95 s and 100 s take places 1
// and 2. The crews with dsq_discipline and dnf follow in start order as 3 and 4, and the remaining
// two have no place.
TEST_F(ResultsTest, SlalomBestOfTwoRows)
{
    makeCrews(6);
    startList(kSlalom, crews, u"10:00"_s, u"12:00"_s);
    // 0: first void, second clean → best is 2.
    status(crews[0], kSlalom, 1, u"dsq_run"_s);
    timed(crews[0], kSlalom, 2, 100 * kSec);
    // 1: disqualified for the discipline in attempt 1 → no result, placed like dnf.
    status(crews[1], kSlalom, 1, u"dsq_discipline"_s);
    timed(crews[1], kSlalom, 2, 80 * kSec);
    // 2: disqualified from the event in attempt 2 → no result, no place.
    timed(crews[2], kSlalom, 1, 85 * kSec);
    status(crews[2], kSlalom, 2, u"dsq_event"_s);
    // 3: two clean attempts, the first better.
    timed(crews[3], kSlalom, 1, 95 * kSec);
    timed(crews[3], kSlalom, 2, 99 * kSec);
    // 4: dnf and nothing else.
    status(crews[4], kSlalom, 1, u"dnf"_s);
    // 5: nothing run.

    const std::vector<ResultRow> rows = disciplineResults(db, kSlalom, cat);
    ASSERT_EQ(order(rows), crews);

    // The summary row takes its attempt number and result from the best attempt, here the second.
    // The start time is the exception and stays with the first attempt, so the rows keep following
    // the first start list.
    const ResultRow& r0 = rows[0];
    EXPECT_EQ(r0.bestAttempt, 2);
    EXPECT_EQ(r0.attempt, 2);
    EXPECT_EQ(r0.resultCs, 100 * kSec);
    EXPECT_EQ(r0.place, 2);
    EXPECT_EQ(r0.points, 285);
    EXPECT_EQ(r0.startTime, u"10:00:00"_s); // the first attempt's start time
    EXPECT_EQ(r0.scheduleStartCs, 10 * kHour);
    ASSERT_EQ(r0.attempts.size(), 2u);
    EXPECT_EQ(r0.attempts[0].status, u"dsq_run"_s);
    EXPECT_EQ(r0.attempts[1].startTime, u"12:00:00"_s);
    EXPECT_EQ(r0.attempts[1].resultCs, 100 * kSec);

    const ResultRow& r1 = rows[1];
    EXPECT_EQ(r1.bestAttempt, std::nullopt);
    EXPECT_EQ(r1.resultCs, std::nullopt);
    EXPECT_EQ(r1.place, 3);
    EXPECT_EQ(r1.points, 270);
    EXPECT_EQ(r1.status, u"dsq_discipline"_s);
    // The second attempt was stored as ok with 80 s. A disqualification for the discipline covers
    // both attempts in the summary, so neither nested row may show a result.
    for (const ResultRow& a : r1.attempts) {
        EXPECT_EQ(a.status, u"dsq_discipline"_s);
        EXPECT_EQ(a.resultCs, std::nullopt);
        EXPECT_EQ(a.place, std::nullopt);
    }

    const ResultRow& r2 = rows[2];
    EXPECT_EQ(r2.resultCs, std::nullopt);
    EXPECT_EQ(r2.place, std::nullopt);
    EXPECT_EQ(r2.points, 0);
    EXPECT_EQ(r2.status, u"dsq_event"_s);
    // The same spreading works backwards: the status was stored on attempt 2 and voids the 85 s of
    // attempt 1 as well.
    for (const ResultRow& a : r2.attempts) {
        EXPECT_EQ(a.status, u"dsq_event"_s);
        EXPECT_EQ(a.resultCs, std::nullopt);
        EXPECT_EQ(a.points, 0);
    }

    EXPECT_EQ(rows[3].place, 1);
    EXPECT_EQ(rows[3].bestAttempt, 1);
    EXPECT_EQ(rows[3].resultCs, 95 * kSec);
    EXPECT_EQ(rows[4].status, u"dnf"_s);
    EXPECT_EQ(rows[4].place, 4);
    // A crew that hasn't run shows ok, so the status alone doesn't tell a finisher from a crew
    // still to start; the empty result and place do.
    EXPECT_EQ(rows[5].status, u"ok"_s);
    EXPECT_EQ(rows[5].place, std::nullopt);

    // One attempt at a time: the attempt's own ranking, without the summary.
    const std::vector<ResultRow> second = disciplineResults(db, kSlalom, cat, 2);
    // A single attempt is ranked on what is stored for it, so the disqualification in attempt 1
    // doesn't reach it and 80 s beats 99 s and 100 s.
    EXPECT_TRUE(second.front().attempts.empty());
    EXPECT_EQ(rowOfCrew(second, crews[1]).place, 1); // 80 s, though void in the summary
    EXPECT_EQ(rowOfCrew(second, crews[1]).attempt, 2);

    // The summary order: by place, then the rest by start order.
    EXPECT_EQ(order(slalomBestOrder(rows)),
              (std::vector<CrewId>{crews[3], crews[0], crews[1], crews[4], crews[2], crews[5]}));
}

// When neither attempt gives a result, dnf outweighs dns whichever attempt it is in, because
// having started earns a place and not starting doesn't.
TEST_F(ResultsTest, SlalomDnfInOneAttemptWithoutResultShowsDnf)
{
    makeCrews(2);
    status(crews[0], kSlalom, 1, u"dns"_s);
    status(crews[0], kSlalom, 2, u"dnf"_s);
    setOutOfCompetition(db, crews[1], true);
    timed(crews[1], kSlalom, 2, 70 * kSec);
    const std::vector<ResultRow> rows = disciplineResults(db, kSlalom, cat);
    EXPECT_EQ(rowOfCrew(rows, crews[0]).status, u"dnf"_s);
    // The dnf crew is first since nobody in competition finished. The guest with 70 s takes no
    // place and so doesn't push it down.
    EXPECT_EQ(rowOfCrew(rows, crews[0]).place, 1);
    EXPECT_EQ(rowOfCrew(rows, crews[1]).place, std::nullopt);
    EXPECT_EQ(rowOfCrew(rows, crews[1]).resultCs, 70 * kSec);
    EXPECT_EQ(rowOfCrew(rows, crews[1]).bestAttempt, 2);
    EXPECT_EQ(order(slalomBestOrder(rows)), (std::vector<CrewId>{crews[0], crews[1]}));
}

// A disqualification from the event in one discipline is looked up from the later ones at reading
// time. It replaces an ok status only, and the discipline it was given in isn't counted as its own
// source. Crew 2 shows the limits: its dnf in the sprint doesn't travel.
TEST_F(ResultsTest, EventDisqualificationReachesLaterDisciplines)
{
    makeCrews(3);
    startList(kSlalom, crews);
    startList(kLong, crews);
    status(crews[1], kSprint, 1, u"dsq_event"_s);
    status(crews[2], kSprint, 1, u"dnf"_s);
    status(crews[2], kSlalom, 1, u"dns"_s);

    EXPECT_EQ(eventDisqualification(db, crews[1], kSlalom, cat),
              (EventDisqualification{kSprint, u"dsq_event"_s}));
    EXPECT_FALSE(eventDisqualification(db, crews[1], kSprint, cat).has_value());
    EXPECT_FALSE(eventDisqualification(db, crews[0], kLong, cat).has_value());
    // The stored status is passed in and comes back unless it is ok: dnf in the long race stays
    // dnf although the sprint disqualified the crew.
    EXPECT_EQ(effectiveStatus(db, crews[1], kLong, cat, u"ok"_s), u"dsq_event"_s);
    EXPECT_EQ(effectiveStatus(db, crews[1], kLong, cat, u"dnf"_s), u"dnf"_s);
    EXPECT_EQ(effectiveStatus(db, crews[1], kSprint, cat, u"ok"_s), u"ok"_s);
    EXPECT_EQ(effectiveStatus(db, crews[0], kLong, cat, u"ok"_s), u"ok"_s);

    // Shown in the slalom without any run written there.
    const std::vector<ResultRow> slalom = disciplineResults(db, kSlalom, cat);
    const ResultRow& r = rowOfCrew(slalom, crews[1]);
    EXPECT_EQ(r.status, u"dsq_event"_s);
    EXPECT_EQ(r.place, std::nullopt);
    EXPECT_EQ(r.attempts[0].status, u"dsq_event"_s);
    EXPECT_EQ(r.attempts[1].status, u"dsq_event"_s);
    // The row carries both statuses, the one shown and the one stored. Edits rely on the
    // difference, so that an inherited status isn't written back.
    EXPECT_EQ(r.attempts[0].storedStatus, u"ok"_s);
    // Reading has to leave the database alone: the slalom shows the disqualification while no run
    // exists there.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run WHERE crew_id = ? AND discipline <> 'sprint'"_s, {crews[1]}), 0);
    // A stored status other than ok stays.
    EXPECT_EQ(rowOfCrew(disciplineResults(db, kSlalom, cat, 1), crews[2]).status, u"dns"_s);
    // The later discipline gets it too, the earlier one keeps its own.
    EXPECT_EQ(rowOfCrew(disciplineResults(db, kLong, cat), crews[1]).status, u"dsq_event"_s);
    EXPECT_EQ(rowOfCrew(disciplineResults(db, kSprint, cat), crews[2]).status, u"dnf"_s);
}

// Only attempt or heat 1 of an earlier discipline is looked at, so both statuses stored for crew 0
// under number 2 have no effect on the long race.
TEST_F(ResultsTest, EventDisqualificationReadsOnlyTheFirstRunAndTheEarliestDiscipline)
{
    makeCrews(2);
    status(crews[0], kParallel, 2, u"dsq_event"_s); // heat 2: not read
    status(crews[0], kSlalom, 2, u"dsq_event"_s);   // second attempt: not read
    EXPECT_FALSE(eventDisqualification(db, crews[0], kLong, cat).has_value());
    EXPECT_EQ(rowOfCrew(disciplineResults(db, kLong, cat), crews[0]).status, u"ok"_s);

    // The slalom status is written first on purpose. The source reported must be the parallel,
    // which is earlier in the programme, so the order of writing plays no part.
    status(crews[1], kSlalom, 1, u"dsq_event"_s);
    status(crews[1], kParallel, 1, u"dsq_event"_s);
    EXPECT_EQ(eventDisqualification(db, crews[1], kLong, cat)->discipline, kParallel);
    // The version for a whole category has to agree with the one for a single crew. Crews without
    // a disqualification are absent from the map, not present with an empty value.
    EXPECT_EQ(eventDisqualifications(db, kLong, cat),
              (std::map<CrewId, EventDisqualification>{{crews[1], {kParallel, u"dsq_event"_s}}}));
    // Another category's crew is not found through this one.
    EXPECT_FALSE(eventDisqualification(db, crews[1], kLong, cat + 1000).has_value());
}

// The targets are the disciplines of the category that come after the given one, in programme
// order. The last discipline has none, and an unknown category gives an empty list instead of an
// error.
TEST_F(ResultsTest, CarryForwardTargets)
{
    EXPECT_EQ(carryForwardTargets(db, kSprint, cat), (QStringList{kParallel, kSlalom, kLong}));
    EXPECT_EQ(carryForwardTargets(db, kParallel, cat), (QStringList{kSlalom, kLong}));
    EXPECT_EQ(carryForwardTargets(db, kLong, cat), QStringList());
    EXPECT_EQ(carryForwardTargets(db, kSprint, cat + 1000), QStringList());

    // Parallel and slalom drop out because the category no longer holds them. The combined event
    // is in the category but has no runs of its own to mark, so it isn't a target either.
    setCategoryDisciplines(db, cat, {kSprint, kLong, u"combined"_s});
    EXPECT_EQ(carryForwardTargets(db, kSprint, cat), (QStringList{kLong}));
    setCategoryDisciplines(db, cat, disciplineIds());
    // Only the official result protocol closes a discipline. The slalom has one and drops out; an
    // official start protocol for the long race and a preliminary result for the parallel don't
    // stop the carrying.
    db.run(u"INSERT INTO publication (discipline, category_id, kind, status) VALUES "
           u"('slalom', ?, 'result', 'official'), ('long', ?, 'start', 'official'), "
           u"('parallel', ?, 'result', 'preliminary')"_s,
           {cat, cat, cat});
    EXPECT_EQ(carryForwardTargets(db, kSprint, cat), (QStringList{kParallel, kLong}));
}

// Here the disqualification is written into the later disciplines, unlike the lookup at reading
// time. A run that exists gets the new status and loses its forced-last mark, missing runs are
// created, and the crew leaves the start lists of the slalom and the long race.
TEST_F(ResultsTest, CarryingAnEventDisqualificationForward)
{
    makeCrews(4);
    startList(kParallel, crews);
    startList(kSlalom, crews, u"10:00"_s, u"12:00"_s);
    startList(kLong, crews);
    const CrewId out = crews[1];
    // An existing slalom run keeps its time, clock readings and penalties.
    RunWrite w;
    w.crewId = out;
    w.discipline = kSlalom;
    w.attempt = 1;
    w.startCs = OptCs(10 * kHour);
    w.finishCs = OptCs(10 * kHour + 9000);
    // Differs on purpose from finish minus start, which is 9000. If carrying forward worked the
    // time out again, 4242 would be lost and the check below would fail.
    w.timeCs = 4242;
    w.forcedLast = true;
    w.forcedLastReason = u"Переворот рафта"_s;
    saveRun(db, w);
    savePenalties(db, out, kSlalom, 1, {{u"corridor"_s, 1, std::nullopt}});
    status(out, kSprint, 1, u"dsq_event"_s);

    const QStringList targets = carryForwardDisqualification(db, out, kSprint, cat, u"dsq_event"_s);
    // The parallel is reported as a target although no run is written for it and its start list
    // stays complete.
    EXPECT_EQ(targets, (QStringList{kParallel, kSlalom, kLong}));

    // Looks at stored runs and not at result rows. A row would show dsq_event from the sprint
    // anyway and so couldn't prove that anything was written.
    const auto storedRun = [&](const QString& discipline, int attempt) -> std::optional<RunRecord> {
        for (const RunRecord& r : loadRuns(db, discipline, cat, attempt))
            if (r.crewId == out)
                return r;
        return std::nullopt;
    };
    // Both slalom attempts are expected, the second one newly created, and the single run of the
    // long race.
    for (const auto& [discipline, attempt] :
         std::vector<std::pair<QString, int>>{{kSlalom, 1}, {kSlalom, 2}, {kLong, 1}}) {
        SCOPED_TRACE((discipline + QString::number(attempt)).toStdString());
        const std::optional<RunRecord> r = storedRun(discipline, attempt);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, u"dsq_event"_s);
        EXPECT_FALSE(r->forcedLast);
        EXPECT_EQ(r->forcedLastReason, QString());
    }
    const RunRecord kept = *storedRun(kSlalom, 1);
    EXPECT_EQ(kept.timeCs, 4242);
    EXPECT_EQ(kept.startCs, 10 * kHour);
    EXPECT_EQ(kept.finishCs, 10 * kHour + 9000);
    EXPECT_EQ(kept.penalties.size(), 1u);
    EXPECT_FALSE(storedRun(kParallel, 1).has_value()); // the bracket reads it itself

    // Gone from the later start lists, the rest renumbered with their times.
    EXPECT_EQ(listed(kSlalom), (std::vector<CrewId>{crews[0], crews[2], crews[3]}));
    EXPECT_EQ(listed(kLong), (std::vector<CrewId>{crews[0], crews[2], crews[3]}));
    // The crew after the removed one moves from position 3 to 2 but keeps 10:04, its time under
    // the old numbering. Times aren't worked out again, so a gap stays where the crew was.
    EXPECT_EQ(loadStartList(db, kSlalom, cat)[1].startTime, u"10:04:00"_s);
    EXPECT_EQ(loadStartList(db, kSlalom, cat)[1].startTime2, u"12:04:00"_s);
    EXPECT_EQ(listed(kParallel), crews);

    const std::vector<ResultRow> slalom = disciplineResults(db, kSlalom, cat);
    EXPECT_EQ(rowOfCrew(slalom, out).status, u"dsq_event"_s);
    EXPECT_EQ(rowOfCrew(slalom, out).place, std::nullopt);
    EXPECT_EQ(rowOfCrew(slalom, out).startOrder, 4); // off the list: after the listed crews
}

TEST_F(ResultsTest, CarryForwardSkipsOfficialProtocolsAndOtherStatusesKeepTheList)
{
    makeCrews(2);
    startList(kSlalom, crews);
    startList(kLong, crews);
    db.run(u"INSERT INTO publication (discipline, category_id, kind, status) VALUES ('long', ?, 'result', 'official')"_s,
           {cat});
    // An official result protocol protects the whole discipline: the long race gets no run, and
    // the crew stays on its start list.
    EXPECT_EQ(carryForwardDisqualification(db, crews[0], kSprint, cat, u"dsq_event"_s),
              (QStringList{kParallel, kSlalom}));
    EXPECT_EQ(listed(kLong), crews);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run WHERE discipline = 'long'"_s), 0);
    EXPECT_EQ(listed(kSlalom), (std::vector<CrewId>{crews[1]}));

    // A status other than dsq_event is written but the crew stays listed.
    carryForwardDisqualification(db, crews[1], kParallel, cat, u"dsq_discipline"_s);
    // Two rows, one for each slalom attempt.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run WHERE crew_id = ? AND discipline = 'slalom' "
                    u"AND status = 'dsq_discipline'"_s,
                    {crews[1]}),
              2);
    EXPECT_EQ(listed(kSlalom), (std::vector<CrewId>{crews[1]}));

    // A bad status fails as a whole.
    EXPECT_THROW(carryForwardDisqualification(db, crews[1], kSprint, cat, u"banned"_s), Error);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run WHERE status = 'banned'"_s), 0);
    EXPECT_EQ(listed(kSlalom), (std::vector<CrewId>{crews[1]}));
}

// An edit is applied to the row the operator sees. A field left unset in RunEdit keeps the stored
// value, while a field set to an empty OptCs clears it; the difference decides what happens to the
// time.
TEST_F(ResultsTest, RecordingEditsOnARow)
{
    makeCrews(2);
    startList(kSprint, crews);
    storeSettings(kSprint, 2);
    // Reads the results anew on each call, so every edit starts from the current row. The row is
    // returned by value, because the vector it comes from is gone when the lambda returns.
    const auto rowOf = [&](CrewId id) { return rowOfCrew(disciplineResults(db, kSprint, cat), id); };

    // A finish typed against the scheduled start.
    RunEdit finish;
    // Only a finish of 10:02 is given. The time of 2:00 comes from the scheduled 10:00, and that
    // start must not be stored as if it had been recorded.
    finish.finishCs = OptCs(10 * kHour + 2 * kMin);
    recordRunEdit(db, rowOf(crews[0]), finish, kSprint, 1);
    ResultRow r = rowOf(crews[0]);
    EXPECT_EQ(r.timeCs, 2 * kMin);
    EXPECT_EQ(r.startCs, std::nullopt);
    EXPECT_EQ(r.place, 1);

    // An outcome keeps the clock readings.
    const OutcomeFields fields = applyOutcome(outcomeById(u"last-capsize"_s), r.forcedLastReason);
    // Sets the three outcome fields together, so that status, mark and reason can't contradict
    // each other. The clock fields stay unset, and the finish of 10:02 survives.
    RunEdit outcome;
    outcome.status = fields.status;
    outcome.forcedLast = fields.forcedLast;
    outcome.forcedLastReason = fields.forcedLastReason;
    recordRunEdit(db, r, outcome, kSprint, 1);
    r = rowOf(crews[0]);
    EXPECT_TRUE(r.forcedLast);
    EXPECT_EQ(r.forcedLastReason, u"Переворот рафта"_s);
    EXPECT_EQ(r.finishCs, 10 * kHour + 2 * kMin);
    // outcomeOf turns the stored fields back into the outcome chosen, so a form can preselect it.
    EXPECT_EQ(outcomeOf(r.status, r.forcedLast, r.forcedLastReason).id, u"last-capsize"_s);

    // Clearing the finish of a run that is not manual clears its time.
    RunEdit clear;
    clear.finishCs = OptCs();
    recordRunEdit(db, r, clear, kSprint, 1);
    // Checked in the stored run and in the row, since a time left in storage could come back as a
    // result without any finish.
    EXPECT_EQ(loadRuns(db, kSprint, cat).front().timeCs, std::nullopt);
    EXPECT_EQ(rowOf(crews[0]).timeCs, std::nullopt);

    // A manual run keeps its stored time when the finish is cleared.
    RunWrite manual;
    // With timeManual set, the stored 7777 was entered by hand and doesn't depend on the clock
    // readings, so removing the finish leaves it in place.
    manual.crewId = crews[1];
    manual.discipline = kSprint;
    manual.timeCs = 7777;
    manual.finishCs = OptCs(11 * kHour);
    manual.timeManual = true;
    saveRun(db, manual);
    recordRunEdit(db, rowOf(crews[1]), clear, kSprint, 1);
    EXPECT_EQ(rowOf(crews[1]).timeCs, 7777);
    RunEdit typed;
    // A typed time replaces the stored one directly, with no clock reading involved.
    typed.timeCs = OptCs(6666);
    recordRunEdit(db, rowOf(crews[1]), typed, kSprint, 1);
    EXPECT_EQ(rowOf(crews[1]).timeCs, 6666);
}

// The long race row shows a dsq_event that belongs to the sprint. Saving that status along with
// the edit would leave the crew disqualified here even after the sprint decision is withdrawn.
TEST_F(ResultsTest, EditingARowShowingAnEarlierDisqualificationDoesNotStoreIt)
{
    makeCrews(1);
    status(crews[0], kSprint, 1, u"dsq_event"_s);
    const ResultRow before = rowOfCrew(disciplineResults(db, kLong, cat), crews[0]);
    ASSERT_EQ(before.status, u"dsq_event"_s);
    RunEdit finish;
    // A start of 0 makes this a bare time of 90 minutes, so no start list is needed.
    finish.startCs = OptCs(0);
    finish.finishCs = OptCs(90 * kMin);
    recordRunEdit(db, before, finish, kLong, 1);
    EXPECT_EQ(loadRuns(db, kLong, cat).front().status, u"ok"_s);

    // When the earlier disqualification is lifted, the result counts again.
    status(crews[0], kSprint, 1, u"ok"_s);
    const ResultRow after = rowOfCrew(disciplineResults(db, kLong, cat), crews[0]);
    EXPECT_EQ(after.status, u"ok"_s);
    EXPECT_EQ(after.resultCs, 90 * kMin);
    EXPECT_EQ(after.place, 1);
}

// The results read crews by their own route, and they must match what was entered, down to members
// and team. Rows follow the start number with missing numbers last: 2, 7, none, although the crews
// were made in another order.
TEST_F(ResultsTest, RowsCarryTheCrewsAsTheEntitiesReadThem)
{
    const QString teamId = team(u"Вега"_s);
    const CrewId first = crew(cat, teamId, 7, {athlete(u"Петров"_s), athlete(u"Сидоров"_s, u"M"_s, u"2001-02-03"_s)});
    addCrewMember(db, first, athlete(u"Запасной"_s), true);
    // Every text field gets its own value, so the comparison of the whole athlete at the end would
    // catch two swapped or forgotten columns.
    Athlete full = test::makeAthlete(u"Ёлкин"_s, u"M"_s, u"1999-12-31"_s);
    full.region = u"Республика Алтай"_s;
    full.district = u"Горно-Алтайск"_s;
    full.club = u"Катунь"_s;
    full.sportRank = u"КМС"_s;
    full.country = u"Казахстан"_s;
    upsertAthlete(db, full);
    const CrewId second = crew(cat, team(u"Бия"_s), std::nullopt, {full.id});
    updateCrew(db, second, {std::nullopt, std::nullopt, u"Тренеров А.А."_s});
    setOutOfCompetition(db, second, true);
    const CrewId third = crew(cat, teamId, 2);
    const CrewId away = crew(cat, teamId, 3);
    setParticipation(db, away, kSprint, false);

    const std::vector<ResultRow> rows = disciplineResults(db, kSprint, cat);
    ASSERT_EQ(order(rows), (std::vector<CrewId>{third, first, second}));
    struct Want {
        // Optional, because a crew may have no start number yet; such a crew is the last row here.
        std::optional<int> number;
        QString team, representative;
        bool outOfCompetition;
        QStringList members; // last names, reserve marked with *
    };
    const Want want[] = {
        {2, u"Вега"_s, {}, false, {}},
        {7, u"Вега"_s, {}, false, {u"Петров"_s, u"Сидоров"_s, u"*Запасной"_s}},
        {std::nullopt, u"Бия"_s, u"Тренеров А.А."_s, true, {u"Ёлкин"_s}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const Crew& got = rows[i].crew;
        EXPECT_EQ(got.categoryId, cat);
        EXPECT_EQ(got.startNumber, want[i].number);
        EXPECT_EQ(got.team.name, want[i].team);
        EXPECT_EQ(got.team.region, u"Алтайский край"_s);
        EXPECT_EQ(got.team.district, u"Бийск"_s);
        EXPECT_EQ(got.representative, want[i].representative);
        EXPECT_EQ(got.outOfCompetition, want[i].outOfCompetition);
        // Builds one list in reading order, so the check covers who is in the crew, their order
        // and which of them is the reserve.
        QStringList members;
        for (const CrewMember& m : got.members)
            members.push_back((m.isReserve ? u"*"_s : QString()) + m.athlete.lastName);
        EXPECT_EQ(members, want[i].members);
    }
    EXPECT_EQ(rows[0].crew.team.id, teamId);
    EXPECT_EQ(rows[1].crew.team.id, teamId);
    EXPECT_EQ(rows[1].crew.members[1].athlete.birthDate, u"2001-02-03"_s);
    EXPECT_EQ(rows[2].crew.members.front().athlete, full);
}

// The slalom is asked separately because it goes through the best-of-two summary. An unknown
// category behaves like an empty one and doesn't throw.
TEST_F(ResultsTest, NoCrewsNoRows)
{
    EXPECT_TRUE(disciplineResults(db, kSprint, cat).empty());
    EXPECT_TRUE(disciplineResults(db, kSlalom, cat).empty());
    EXPECT_TRUE(disciplineResults(db, kSprint, cat + 1000).empty());
}

// Results are read on every screen refresh: the number of statements must not
// grow with the number of crews.
TEST_F(ResultsTest, StatementCountDoesNotGrowWithTheCrews)
{
    // Counts the SQL statements started while one result list is read. SQLite calls the lambda for
    // each of them and hands back the pointer to n as its context.
    const auto statements = [&](const QString& discipline) {
        int n = 0;
        sqlite3_trace_v2(
            db.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* counter, void*, void*) {
                ++*static_cast<int*>(counter);
                return 0;
            },
            &n);
        (void)disciplineResults(db, discipline, cat);
        // The trace has to be removed before the lambda returns, since SQLite would otherwise go
        // on writing through a pointer to a dead local variable.
        sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        return n;
    };
    // Adds n crews and writes data for all crews so far, so the second call leaves 33 in total.
    // Penalties, both slalom attempts and gate penalties are included because each could tempt the
    // reader into a query for every crew.
    const auto fill = [&](int n) {
        makeCrews(n);
        startList(kSprint, crews);
        startList(kSlalom, crews);
        for (std::size_t i = 0; i < crews.size(); ++i) {
            timed(crews[i], kSprint, 1, 9000 + Cs(i));
            savePenalties(db, crews[i], kSprint, 1, {{u"corridor"_s, 1, std::nullopt}});
            timed(crews[i], kSlalom, 1, 9000 + Cs(i));
            timed(crews[i], kSlalom, 2, 9100 + Cs(i));
            saveGatePenalties(db, crews[i], kSlalom, 2, {5, 50});
        }
    };
    fill(3);
    // Counts for 3 crews serve as the measure. One extra query for each crew would add 30
    // statements after the second fill, so the equality checks catch it.
    const int sprintSmall = statements(kSprint);
    const int slalomSmall = statements(kSlalom);
    fill(30);
    EXPECT_EQ(statements(kSprint), sprintSmall);
    EXPECT_EQ(statements(kSlalom), slalomSmall);
    // Equal counts alone would also pass with a large fixed number of queries; the upper limits
    // guard against that.
    EXPECT_LE(sprintSmall, 15);
    EXPECT_LE(slalomSmall, 30);
}

} // namespace
} // namespace plyx
