// The two data-rewriting steps of the competition file history: second-attempt
// start times of the slalom (version 10) and the first-stage heat numbers of
// the parallel sprint (version 17), run on files built at the version before.

#include "data/CompetitionSchema.h"

#include "core/parallel/bracket.h"
#include "core/parallel/heat_migration.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace plyx {
namespace {

// The history cut at `version`: what a program of that version shipped.
MigrationList upTo(int version)
{
    // Keeps the order of the full list, so the steps run in the same sequence as in a real file
    // and simply stop after `version`.
    MigrationList list;
    for (const Migration& m : competitionMigrations())
        if (m.version <= version)
            list.push_back(m);
    return list;
}

// Brings an empty database up to `version` with the shortened history. Tests then insert old-style
// rows and call openCurrent, which runs the remaining steps over them. The check is an EXPECT
// because ASSERT works only in functions that return void; it catches a version the history does
// not reach.
std::unique_ptr<Database> fileAt(int version)
{
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, upTo(version));
    EXPECT_EQ(formatVersion(*db), version);
    return db;
}

void openCurrent(Database& db)
{
    // The full history on a file that already has some of it: just the steps above the file's
    // version are left to run.
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    EXPECT_EQ(formatVersion(db), kCompetitionFormatVersion);
}

// Each row as its values joined by "|", NULL written as "∅".
QStringList rows(const Database& db, const QString& sql, const Params& params = {})
{
    // Rows come in the order of the query, so a query that can give several rows needs an ORDER BY
    // to be comparable. Empty text and NULL look different: "103|" ends in an empty text, "103|∅"
    // in a NULL.
    QStringList out;
    for (const Row& row : db.all(sql, params)) {
        QStringList cells;
        for (const auto& [name, value] : row.cells())
            cells << (value.isNull() ? u"∅"_s : value.toText());
        out << cells.join(u'|');
    }
    return out;
}

// Category `category` with crews category×100 + 1 … category×100 + n (start numbers 1 … n).
void addCategory(Database& db, int category, int crews, const QString& boatClass = u"R4"_s)
{
    // Category and team go in before the crews that refer to them. Crew ids stay apart as long as
    // a category has fewer than 100 crews: category 1 with 33 crews ends at 133, category 2 starts
    // at 201.
    db.run(u"INSERT INTO category (id, boat_class, age_group, sex) VALUES (?, ?, 'open', 'M')"_s,
           {category, boatClass});
    // Every category uses the same team, so a second call for the same database finds it there and
    // must not fail.
    db.run(u"INSERT OR IGNORE INTO team (id, name) VALUES ('t1', 'Вега')"_s);
    for (int i = 1; i <= crews; ++i)
        db.run(u"INSERT INTO crew (id, category_id, team_id, start_number) VALUES (?, ?, 't1', ?)"_s,
               {category * 100 + i, category, i});
}

// ---- Version 10: second-attempt start times --------------------------------------------

TEST(ParallelMigrationTest, VersionTenFillsSecondAttemptTimesOfSlalomLists)
{
    struct Case {
        const char* name;
        QString order; // INSERT … start_order of category 1
        QStringList expected; // crew|start_time2 in position order
    };
    // Each arg() fills the lowest marker left, so the calls go interval, mass start, second start.
    const QString slalom = u"INSERT INTO start_order (discipline, category_id, mode, interval_minutes, mass_start, "
                           u"second_start) VALUES ('slalom', 1, 'draw', %1, %2, '%3')"_s;
    // Times go by rank in the list and not by the position number. Positions 2, 5 and 9 hold crews
    // 103, 101 and 102, so every 2 minutes from 10:00 gives 10:00, 10:02 and 10:04; counting the
    // gap would put crew 101 at 10:06. One minute after 23:59 wraps to 00:00. A start or interval
    // that cannot be used leaves the times empty and does not fail the migration.
    const std::vector<Case> cases{
        {"second start 10:00 every 2 minutes",
         slalom.arg(2).arg(0).arg(u"10:00"_s),
         {u"103|10:00:00"_s, u"101|10:02:00"_s, u"102|10:04:00"_s}},
        {"a mass start is not consulted",
         slalom.arg(3).arg(1).arg(u"9:30"_s),
         {u"103|09:30:00"_s, u"101|09:33:00"_s, u"102|09:36:00"_s}},
        {"interval 0", slalom.arg(0).arg(0).arg(u"10:00"_s), {u"103|10:00:00"_s, u"101|10:00:00"_s, u"102|10:00:00"_s}},
        {"past midnight", slalom.arg(1).arg(0).arg(u"23:59"_s), {u"103|23:59:00"_s, u"101|00:00:00"_s, u"102|00:01:00"_s}},
        {"unreadable second start", slalom.arg(2).arg(0).arg(u"25:00"_s), {u"103|"_s, u"101|"_s, u"102|"_s}},
        {"negative interval", slalom.arg(-2).arg(0).arg(u"10:00"_s), {u"103|"_s, u"101|"_s, u"102|"_s}},
        {"no second start", slalom.arg(2).arg(0).arg(QString()), {u"103|"_s, u"101|"_s, u"102|"_s}},
        {"second start on the sprint only",
         u"INSERT INTO start_order (discipline, category_id, mode, second_start) VALUES ('sprint', 1, 'draw', '10:00')"_s,
         {u"103|"_s, u"101|"_s, u"102|"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 9 is the last one before the step, so openCurrent below runs it over the rows
        // inserted here.
        auto db = fileAt(9);
        addCategory(*db, 1, 3);
        // This category gets no start_order row, so its slalom times have to stay empty.
        addCategory(*db, 2, 2, u"R6"_s);
        db->exec(c.order + u";"_s);
        // Positions with a gap, inserted out of order; another category's list
        // and the sprint list of the same crews stay as they are.
        db->exec(uR"(
INSERT INTO start_list (discipline, crew_id, position, start_time) VALUES
    ('slalom', 101, 5, '09:02:00'), ('slalom', 103, 2, '09:00:00'), ('slalom', 102, 9, '09:04:00'),
    ('slalom', 201, 1, '09:00:00'), ('slalom', 202, 2, '09:02:00'),
    ('sprint', 101, 1, '08:00:00');
)"_s);
        openCurrent(*db);
        EXPECT_EQ(rows(*db, u"SELECT l.crew_id, l.start_time2 FROM start_list l JOIN crew c ON c.id = l.crew_id "
                           u"WHERE l.discipline = 'slalom' AND c.category_id = 1 ORDER BY l.position"_s),
                  c.expected);
        // Everything the step must pass over: the sprint row of crew 101, which also has a slalom
        // row, and the two crews of category 2.
        EXPECT_EQ(rows(*db, u"SELECT crew_id, start_time, start_time2 FROM start_list "
                           u"WHERE discipline <> 'slalom' OR crew_id > 200 ORDER BY crew_id, discipline"_s),
                  (QStringList{u"101|08:00:00|"_s, u"201|09:00:00|"_s, u"202|09:02:00|"_s}));
        // First-attempt times are not touched.
        EXPECT_EQ(rows(*db, u"SELECT start_time FROM start_list WHERE discipline = 'slalom' AND crew_id < 200 "
                           u"ORDER BY position"_s),
                  (QStringList{u"09:00:00"_s, u"09:02:00"_s, u"09:04:00"_s}));
    }
}

// The count starts again in each category. Crew 201 is first of its own list and gets 12:00;
// ranked through both lists it would be third, at 12:10.
TEST(ParallelMigrationTest, VersionTenTimesEachCategoryByItsOwnSettings)
{
    auto db = fileAt(9);
    addCategory(*db, 1, 2);
    addCategory(*db, 2, 2, u"R6"_s);
    db->exec(uR"(
INSERT INTO start_order (discipline, category_id, mode, interval_minutes, second_start) VALUES
    ('slalom', 1, 'draw', 2, '10:00'), ('slalom', 2, 'draw', 5, '12:00');
INSERT INTO start_list (discipline, crew_id, position) VALUES
    ('slalom', 101, 1), ('slalom', 102, 2), ('slalom', 201, 1), ('slalom', 202, 2);
)"_s);
    openCurrent(*db);
    EXPECT_EQ(rows(*db, u"SELECT crew_id, start_time2 FROM start_list ORDER BY crew_id"_s),
              (QStringList{u"101|10:00:00"_s, u"102|10:02:00"_s, u"201|12:00:00"_s, u"202|12:05:00"_s}));
}

// ---- Version 17: first-stage heats into bracket order ------------------------------------

TEST(ParallelMigrationTest, FirstStageRenumberingByCrewCount)
{
    using Moves = std::vector<std::pair<int, int>>;
    // Pairs of old and new heat number, ordered by the new one. For 12 crews old heat 4 becomes 1,
    // 1 becomes 4, and 2 and 3 keep their numbers but are listed all the same. Counts that cannot
    // form a bracket, such as -1, 0 or 33, give no moves and no error.
    const std::map<int, Moves> cases{
        {-1, {}}, {0, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}},
        {6, {{2, 1}, {1, 2}}},
        {7, {{3, 1}, {1, 2}, {2, 3}}},
        {8, {}},
        {10, {{2, 1}, {1, 2}}},
        {12, {{4, 1}, {2, 2}, {3, 3}, {1, 4}}},
        {16, {}}, {32, {}}, {33, {}},
    };
    for (const auto& [crews, moves] : cases)
        EXPECT_EQ(firstStageRenumbering(crews), moves) << crews;
    // Wherever there are two or more first-stage heats, something moves, and
    // the moves are a permutation of the first-stage heat numbers.
    for (int n = 3; n <= 32; ++n) {
        // Two crews to a heat, so half the crews of the first stage.
        const int heats = bracketSizes(n).stage1 / 2;
        const Moves m = firstStageRenumbering(n);
        EXPECT_EQ(static_cast<int>(m.size()), heats >= 2 ? heats : 0) << n;
        std::vector<int> from, to;
        for (const auto& [a, b] : m) {
            from.push_back(a);
            to.push_back(b);
        }
        // Only the old numbers are sorted. The lists are then equal only if the new numbers are
        // the same set and already come in ascending order.
        std::sort(from.begin(), from.end());
        EXPECT_EQ(from, to) << n;
    }
}

// A version-16 parallel sprint of n crews in category 1: seeding by crew
// number, and for every heat k of the first stage (old numbering by seed)
// runs of its two crews with time k×1000 (+1 for the second crew), one penalty
// on the first crew's run, and a heat row; heat rows for all later heats.
struct OldBracket {
    int crews;
    // Built before the constructor's body runs, so the body can insert at once.
    std::unique_ptr<Database> db = fileAt(16);

    // Without heat rows the bracket has runs but an empty parallel_heat, and a test can add just
    // the rows it needs.
    explicit OldBracket(int n, bool heatRows = true)
        : crews(n)
    {
        addCategory(*db, 1, n);
        for (int i = 1; i <= n; ++i)
            db->run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('parallel', ?, ?)"_s, {100 + i, i});
        // The first `direct` seeds have no first-stage heat; the stage1 crews after them play in
        // pairs k seeds apart. With 12 crews direct is 4 and k is 4, so heat 1 is crew 105 against
        // crew 109 and heat 4 is crew 108 against crew 112.
        const BracketSizes s = bracketSizes(n);
        const int k = s.stage1 / 2;
        for (int heat = 1; heat <= k; ++heat) {
            const int a = 100 + s.direct + heat;
            const int b = a + k;
            // For the parallel sprint the attempt column holds the heat number. The run's id and
            // time are made from the old number and must not change, so afterwards they tell where
            // a run came from: id 30 is from old heat 3 whatever its attempt says.
            db->run(u"INSERT INTO run (id, crew_id, discipline, attempt, time_cs) VALUES (?, ?, 'parallel', ?, ?)"_s,
                    {heat * 10, a, heat, heat * 1000});
            db->run(u"INSERT INTO run (id, crew_id, discipline, attempt, time_cs) VALUES (?, ?, 'parallel', ?, ?)"_s,
                    {heat * 10 + 1, b, heat, heat * 1000 + 1});
            db->run(u"INSERT INTO run_penalty (run_id, code, count) VALUES (?, 'water_touch', ?)"_s, {heat * 10, heat});
        }
        // Each column carries the old number in its own form: heat 3 has 10:03:00, 300 and a
        // reason ending in 3. A column that moves when it should stay, or the reverse, is visible
        // at once. Later heats have no winner yet.
        if (heatRows)
            for (int heat = 1; heat <= static_cast<int>(buildBracket(n).size()); ++heat)
                db->run(u"INSERT INTO parallel_heat (category_id, heat, planned_time, start_cs, winner_crew_id, "
                        u"decision_reason) VALUES (1, ?, ?, ?, ?, ?)"_s,
                        Params{heat, u"10:%1:00"_s.arg(heat, 2, 10, QLatin1Char('0')), heat * 100,
                               heat <= k ? Value(100 + s.direct + heat) : Value(), u"Причина %1"_s.arg(heat)});
        // The sprint and its runs are not the bracket's.
        db->run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('sprint', 101, 1)"_s);
        // Id 9999 lies clear of the bracket's run ids. The run has attempt 1, so a step that
        // forgot to look at the discipline would renumber it.
        db->run(u"INSERT INTO run (id, crew_id, discipline, attempt, time_cs) VALUES (9999, 101, 'sprint', 1, 5)"_s);
    }

    QStringList runs() const
    {
        // Ordered by id and not by attempt, so each run keeps its place in the list and only its
        // heat number differs after the migration.
        return rows(*db, u"SELECT id, crew_id, discipline, attempt, time_cs FROM run ORDER BY id"_s);
    }
    QStringList penalties() const { return rows(*db, u"SELECT run_id, code, count FROM run_penalty ORDER BY run_id"_s); }
    QStringList heats() const
    {
        return rows(*db, u"SELECT heat, planned_time, start_cs, winner_crew_id, decision_reason FROM parallel_heat "
                         u"ORDER BY category_id, heat"_s);
    }
};

TEST(ParallelMigrationTest, VersionSeventeenRenumbersTwelveCrews)
{
    // Twelve is the smallest even count here with both kinds of heat: 1 and 4 trade places, 2 and
    // 3 stay.
    OldBracket old(12);
    openCurrent(*old.db);
    // Old heats 1, 2, 3, 4 (seeds 5 v 9, 6 v 10, 7 v 11, 8 v 12) become 4, 2, 3, 1.
    EXPECT_EQ(old.runs(), (QStringList{u"10|105|parallel|4|1000"_s, u"11|109|parallel|4|1001"_s,
                                        u"20|106|parallel|2|2000"_s, u"21|110|parallel|2|2001"_s,
                                        u"30|107|parallel|3|3000"_s, u"31|111|parallel|3|3001"_s,
                                        u"40|108|parallel|1|4000"_s, u"41|112|parallel|1|4001"_s,
                                        u"9999|101|sprint|1|5"_s}));
    // Penalties refer to the run's id, which does not change, so they follow their runs without
    // being touched.
    EXPECT_EQ(old.penalties(), (QStringList{u"10|water_touch|1"_s, u"20|water_touch|2"_s, u"30|water_touch|3"_s,
                                             u"40|water_touch|4"_s}));
    const QStringList heats = old.heats();
    // ASSERT, because heats[11] is read below.
    ASSERT_EQ(heats.size(), 12);
    // The planned time belongs to the heat number and stays, while start, winner and reason go
    // with the crews. New heat 1 keeps 10:01:00 and takes 400, crew 108 and the reason of old heat
    // 4. Heat 5 is past the first stage and keeps all it had.
    EXPECT_EQ(heats.mid(0, 5), (QStringList{u"1|10:01:00|400|108|Причина 4"_s, u"2|10:02:00|200|106|Причина 2"_s,
                                             u"3|10:03:00|300|107|Причина 3"_s, u"4|10:04:00|100|105|Причина 1"_s,
                                             u"5|10:05:00|500|∅|Причина 5"_s}));
    EXPECT_EQ(heats[11], u"12|10:12:00|1200|∅|Причина 12"_s);

    // The renumbered file reads as the bracket: heat 1 is seed 8 v seed 12.
    const std::vector<BracketHeat> bracket = buildBracket(12);
    // Matches the runs checked above: crews 108 and 112 now have attempt 1.
    EXPECT_EQ(bracket[0].sides[0], HeatSlot::seed(8));
    EXPECT_EQ(bracket[0].sides[1], HeatSlot::seed(12));
}

TEST(ParallelMigrationTest, VersionSeventeenSwapsSixCrewsAndFillsMissingHeatRows)
{
    // Six crews give two first-stage heats, 103 against 105 and 104 against 106, and they swap
    // numbers.
    OldBracket old(6, false);
    // Only old heat 1 has a row, with a decision.
    old.db->exec(u"INSERT INTO parallel_heat (category_id, heat, planned_time, start_cs, winner_crew_id, decision_reason) "
                 u"VALUES (1, 1, '10:00:00', 700, 103, 'Фотофиниш');"_s);
    openCurrent(*old.db);
    EXPECT_EQ(old.runs(), (QStringList{u"10|103|parallel|2|1000"_s, u"11|105|parallel|2|1001"_s,
                                        u"20|104|parallel|1|2000"_s, u"21|106|parallel|1|2001"_s,
                                        u"9999|101|sprint|1|5"_s}));
    // The decision moves to heat 2, which had no row, so one is made with an empty planned time.
    // Heat 1 keeps its row and its time, and since old heat 2 had nothing to bring, its start and
    // winner become NULL and its reason empty.
    EXPECT_EQ(old.heats(), (QStringList{u"1|10:00:00|∅|∅|"_s, u"2||700|103|Фотофиниш"_s}));
}

TEST(ParallelMigrationTest, VersionSeventeenLeavesBracketsWithoutTwoFirstStageHeats)
{
    // With these counts the first stage has one heat or none, so there is nothing to reorder.
    for (const int n : {2, 3, 4, 5, 8, 16, 32}) {
        SCOPED_TRACE(n);
        OldBracket old(n);
        // Taken through the same queries before the migration, so the comparison needs no expected
        // rows for each count.
        const QStringList runs = old.runs();
        const QStringList heats = old.heats();
        openCurrent(*old.db);
        EXPECT_EQ(old.runs(), runs);
        EXPECT_EQ(old.heats(), heats);
    }
}

TEST(ParallelMigrationTest, VersionSeventeenLooksOnlyAtSeededCategories)
{
    struct Case {
        const char* name;
        const char* discipline; // of the start-list rows
        int listed;             // crews listed
    };
    // Without seeding, or with more than 32 seeds, no bracket can be told. Twelve is chosen for
    // the sprint because twelve seeded crews do move: if the step counted sprint rows, run 1 would
    // go from heat 1 to heat 4.
    for (const Case& c : std::vector<Case>{{"no start list", "parallel", 0},
                                           {"a sprint list of twelve", "sprint", 12},
                                           {"a seeding of 33", "parallel", 33}}) {
        SCOPED_TRACE(c.name);
        auto db = fileAt(16);
        addCategory(*db, 1, 33);
        for (int i = 1; i <= c.listed; ++i)
            db->run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES (?, ?, ?)"_s,
                    {QString::fromLatin1(c.discipline), 100 + i, i});
        // Runs and decisions exist in every case, so an unwanted renumbering would have something
        // to change.
        db->exec(uR"(
INSERT INTO run (id, crew_id, discipline, attempt) VALUES (1, 101, 'parallel', 1), (2, 102, 'parallel', 2);
INSERT INTO parallel_heat (category_id, heat, winner_crew_id) VALUES (1, 1, 101), (1, 2, 102);
)"_s);
        openCurrent(*db);
        EXPECT_EQ(rows(*db, u"SELECT id, attempt FROM run ORDER BY id"_s), (QStringList{u"1|1"_s, u"2|2"_s}));
        EXPECT_EQ(rows(*db, u"SELECT heat, winner_crew_id FROM parallel_heat ORDER BY heat"_s),
                  (QStringList{u"1|101"_s, u"2|102"_s}));
    }
}

TEST(ParallelMigrationTest, VersionSeventeenKeepsOtherCategoriesApart)
{
    // Two categories of six: each swaps its own heats 1 and 2 only.
    auto db = fileAt(16);
    addCategory(*db, 1, 6);
    addCategory(*db, 2, 6, u"R6"_s);
    for (const int category : {1, 2}) {
        for (int i = 1; i <= 6; ++i)
            db->run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('parallel', ?, ?)"_s,
                    {category * 100 + i, i});
        // Crew 3 of each category runs in heat 1 and crew 4 in heat 2, the first sides of the two
        // heats of six crews. The run ids 11, 12, 21 and 22 name category and old heat.
        db->run(u"INSERT INTO run (id, crew_id, discipline, attempt) VALUES (?, ?, 'parallel', 1)"_s,
                {category * 10 + 1, category * 100 + 3});
        db->run(u"INSERT INTO run (id, crew_id, discipline, attempt) VALUES (?, ?, 'parallel', 2)"_s,
                {category * 10 + 2, category * 100 + 4});
        db->run(u"INSERT INTO parallel_heat (category_id, heat, decision_reason) VALUES (?, 1, ?)"_s,
                {category, u"Первый %1"_s.arg(category)});
    }
    // A crew of category 2 wrongly holding a run in category 1's heat numbering
    // still moves only with its own category.
    openCurrent(*db);
    EXPECT_EQ(rows(*db, u"SELECT id, crew_id, attempt FROM run ORDER BY id"_s),
              (QStringList{u"11|103|2"_s, u"12|104|1"_s, u"21|203|2"_s, u"22|204|1"_s}));
    // Only heat 1 had a row in each category, so each gets a new row for heat 2 with its own
    // reason, and heat 1 is left without one.
    EXPECT_EQ(rows(*db, u"SELECT category_id, heat, decision_reason FROM parallel_heat ORDER BY category_id, heat"_s),
              (QStringList{u"1|1|"_s, u"1|2|Первый 1"_s, u"2|1|"_s, u"2|2|Первый 2"_s}));
}

TEST(ParallelMigrationTest, CurrentFileRunsNeitherStep)
{
    // Already at the current version, so openCurrent has no step left to run.
    auto db = fileAt(kCompetitionFormatVersion);
    addCategory(*db, 1, 6);
    for (int i = 1; i <= 6; ++i)
        db->run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('parallel', ?, ?)"_s, {100 + i, i});
    // Six seeded crews and a run in heat 1 are what the version 17 step would act on: it would
    // turn this attempt into 2.
    db->run(u"INSERT INTO run (id, crew_id, discipline, attempt) VALUES (1, 104, 'parallel', 1)"_s);
    const QByteArray before = db->exportImage();
    openCurrent(*db);
    // The whole image is compared, so any write that changed the file would show, not just one to
    // these tables.
    EXPECT_EQ(db->exportImage(), before);
}

} // namespace
} // namespace plyx
