/*
 * Checks the combined standing, which adds up a crew's points over several disciplines and ranks
 * the crews by the sum. The first part calls rankCombined on hand-made rows, so totals, ties and
 * exclusions are tested without a database. The second part saves runs for real crews, lets
 * combinedStanding derive places, points and statuses from them, and passes its rows to
 * combinedProtocolRows for the printed form. Runs have to be saved before the standing is read,
 * since the discipline counts only once it has a result.
 */
#include "core/combined.h"

#include "core/results.h"
#include "core/runs.h"

#include "CompetitionFixture.h"

#include <gtest/gtest.h>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;
using test::findRowOfCrew;
using test::rowOfCrew;

const QString kSprint = u"sprint"_s;
const QString kParallel = u"parallel"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;
const QString kCombined = u"combined"_s;

// ---- Ranking (pure) ------------------------------------------------------------------------

struct CellInput {
    // Must name a discipline from the case's held list for the points to count.
    QString discipline;
    std::optional<int> place;
    int points = 0;
    // Marks a crew that did not enter the discipline: its place then serves the tie-break alone
    // and brings no points.
    bool notEntered = false;
};

// The cases fill this struct by position, so moving or inserting a field changes what their values
// mean. The defaults describe a crew that can be ranked.
struct RowInput {
    CrewId id = 0;
    std::vector<CellInput> cells;
    bool finishedAny = true;
    // Names the first discipline whose points are lost; those of the disciplines held before it
    // are kept.
    std::optional<QString> disqualifiedFrom = std::nullopt;
    bool outOfCompetition = false;
};

// Place and total stay at their defaults, because rankCombined works them out. The crew id is
// written both to the row and to the crew inside it so that the two agree.
CombinedRow makeRow(const RowInput& input)
{
    CombinedRow row;
    row.crewId = input.id;
    row.crew.id = input.id;
    row.finishedAny = input.finishedAny;
    row.disqualifiedFrom = input.disqualifiedFrom;
    row.outOfCompetition = input.outOfCompetition;
    for (const CellInput& cell : input.cells)
        row.results[cell.discipline] = {cell.place, cell.points, cell.notEntered};
    return row;
}

struct RankCase {
    const char* name;
    // The order matters: it decides which disciplines come before a disqualification.
    QStringList held;
    std::vector<RowInput> rows;
    // Expected crew ids after ranking. The two lists below are read with the same index, so the
    // three must have equal length.
    std::vector<CrewId> order;
    std::vector<std::optional<int>> places; // in `order`
    std::vector<int> totals;                // in `order`
};

// Points are given with the rows and not derived from places: second in the slalom carries 285 in
// one case and 95 in another, chosen to make the totals meet.
TEST(RankCombined, TotalsPlacesAndOrder)
{
    const std::optional<int> none;
    // A slalom place breaks a tie only if the slalom is held and both crews have a place: at 340
    // each, place 2 beats place 5. Otherwise the crews share a place and are listed by id. A
    // disqualification from the slalom keeps 100 + 200 from the two disciplines before it and
    // drops the 400 after it. Crews without a finish or out of competition keep a total, such as
    // 390, but get no place even when it is the highest.
    const std::vector<RankCase> cases = {
        {"equal totals share a place and the next is skipped",
         {kSprint},
         {{3, {{kSprint, 2, 95}}}, {1, {{kSprint, 1, 100}}}, {2, {{kSprint, 1, 100}}}, {4, {{kSprint, 4, 85}}}},
         {1, 2, 3, 4},
         {1, 1, 3, 4},
         {100, 100, 95, 85}},
        {"the better slalom place breaks a tie of totals",
         {kSprint, kSlalom},
         {{1, {{kSprint, 1, 100}, {kSlalom, 5, 240}}}, {2, {{kSprint, 10, 55}, {kSlalom, 2, 285}}},
          {3, {{kSprint, 2, 95}, {kSlalom, 6, 225}}}},
         {2, 1, 3},
         {1, 2, 3},
         {340, 340, 320}},
        {"equal slalom places still share",
         {kSprint, kSlalom},
         {{2, {{kSprint, 1, 100}, {kSlalom, 2, 285}}}, {1, {{kSprint, 1, 100}, {kSlalom, 2, 285}}},
          {3, {{kSprint, 3, 90}, {kSlalom, 4, 255}}}},
         {1, 2, 3},
         {1, 1, 3},
         {385, 385, 345}},
        {"a crew not entered in the slalom ranks after one with a slalom place",
         {kSprint, kSlalom},
         {{1, {{kSprint, 1, 100}, {kSlalom, 3, 0, true}}}, {2, {{kSprint, 20, 5}, {kSlalom, 2, 95}}}},
         {2, 1},
         {1, 2},
         {100, 100}},
        {"a held slalom without a place on one side does not decide",
         {kSprint, kSlalom},
         {{2, {{kSprint, 1, 100}, {kSlalom, 1, 0}}}, {1, {{kSprint, 1, 100}, {kSlalom, none, 0}}}},
         {1, 2},
         {1, 1},
         {100, 100}},
        {"slalom places count only while the slalom is held",
         {kSprint},
         {{2, {{kSprint, 1, 100}, {kSlalom, 1, 300}}}, {1, {{kSprint, 1, 100}, {kSlalom, 9, 180}}}},
         {1, 2},
         {1, 1},
         {100, 100}},
        {"disqualification keeps the points before it, unranked rows follow by crewId",
         {kSprint, kParallel, kSlalom, kLong},
         {{5,
           {{kSprint, 1, 100}, {kParallel, 1, 200}, {kSlalom, none, 0}, {kLong, 1, 400}},
           true,
           kSlalom},
          {4, {{kSprint, 2, 95}}, false},
          {3, {{kSprint, 3, 90}, {kSlalom, 1, 300}}, true, std::nullopt, true},
          {2, {{kSprint, 4, 85}}}},
         {2, 3, 4, 5},
         {1, none, none, none},
         {85, 390, 95, 300}},
        {"disqualification in the first discipline leaves nothing",
         {kSprint, kSlalom},
         {{1, {{kSprint, none, 0}, {kSlalom, 1, 300}}, true, kSprint}},
         {1},
         {none},
         {0}},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CombinedRow> rows;
        for (const RowInput& input : c.rows)
            rows.push_back(makeRow(input));
        const std::vector<CombinedRow> ranked = rankCombined(rows, c.held);
        // Stops the case on a size mismatch, before the loop indexes the expected lists.
        ASSERT_EQ(ranked.size(), c.order.size());
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ranked[i].crewId, c.order[i]);
            EXPECT_EQ(ranked[i].place, c.places[i]);
            EXPECT_EQ(ranked[i].total, c.totals[i]);
        }
    }
}

TEST(RankCombined, RecomputesStaleTotalsAndPlaces)
{
    // The row arrives with a total and a place that contradict its cells. The result has to come
    // from the cells alone: 95 points, and first place as the only crew.
    CombinedRow row = makeRow({7, {{kSprint, 2, 95}}});
    row.total = 1000;
    row.place = 9;
    const std::vector<CombinedRow> ranked = rankCombined({row}, {kSprint});
    EXPECT_EQ(ranked.front().total, 95);
    EXPECT_EQ(ranked.front().place, 1);
}

// ---- Standing from a competition file ---------------------------------------------------------

class CombinedStandingTest : public CompetitionFixture {
protected:
    // The tests differ in their disciplines alone, so boat class, age group and sex are fixed.
    CategoryId makeCategory(const QStringList& disciplines)
    {
        return category(u"R4"_s, u"open"_s, u"M"_s, disciplines);
    }

    // Crews get the start numbers 1 to n and one athlete each, so crews[0] is number 1 and the
    // index is always one less than the number.
    std::vector<CrewId> makeCrews(CategoryId cat, int n)
    {
        std::vector<CrewId> ids;
        for (int i = 1; i <= n; ++i)
            ids.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), i, {athlete(u"Гребцов%1"_s.arg(i))}));
        return ids;
    }

    // Saves a run that has a status but no times, for a crew that did not finish or was
    // disqualified.
    void outcome(CrewId crewId, const QString& discipline, const QString& status)
    {
        RunWrite w;
        w.crewId = crewId;
        w.discipline = discipline;
        w.status = status;
        saveRun(db, w);
    }
};

TEST_F(CombinedStandingTest, DisciplinesOfTheCategoryAndThoseHeld)
{
    // Listed out of order and with the combined itself, to show that combinedDisciplines sorts the
    // disciplines and leaves the combined out. An unknown category gives an empty list rather than
    // an error.
    const CategoryId cat = makeCategory({kCombined, kSlalom, kSprint});
    EXPECT_EQ(combinedDisciplines(db, cat), (QStringList{kSprint, kSlalom}));
    EXPECT_TRUE(combinedDisciplines(db, 999).isEmpty());

    const std::vector<CrewId> crews = makeCrews(cat, 2);
    EXPECT_TRUE(heldDisciplines(db, cat).isEmpty());
    // A clock start alone is neither a result nor a place.
    RunWrite started;
    started.crewId = crews[0];
    started.discipline = kSlalom;
    started.startCs = Cs{100};
    saveRun(db, started);
    EXPECT_TRUE(heldDisciplines(db, cat).isEmpty());

    // The first finish is what makes a discipline held. Until then it adds no cell to any row, so
    // an event still to come does not affect the standing.
    finishRun(crews[0], kSprint, 9000);
    EXPECT_EQ(heldDisciplines(db, cat), QStringList{kSprint});

    // Only the sprint counts: the slalom gives nobody a place or points yet.
    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].crewId, crews[0]);
    EXPECT_EQ(rows[0].place, 1);
    EXPECT_EQ(rows[0].total, 100);
    EXPECT_EQ(rows[0].results.size(), 1u);
    EXPECT_FALSE(rows[0].results.contains(kSlalom));
    EXPECT_EQ(rows[1].place, std::nullopt);
    EXPECT_FALSE(rows[1].finishedAny);
    EXPECT_FALSE(rows[1].showNoFinishRule); // no dnf anywhere: simply not finished yet
}

TEST_F(CombinedStandingTest, CrewNotEnteredInTheSlalomGetsAnEmptyCellAndTheTieBreakPlace)
{
    const CategoryId cat = makeCategory({kSprint, kSlalom, kCombined});
    const std::vector<CrewId> crews = makeCrews(cat, 3);
    // The third crew is taken out of the slalom but still races the sprint, where its third place
    // gives 90 points.
    setParticipation(db, crews[2], kSlalom, false);
    for (std::size_t i = 0; i < crews.size(); ++i)
        finishRun(crews[i], kSprint, 9000 + Cs(i) * 100);
    finishRun(crews[0], kSlalom, 20000);
    finishRun(crews[1], kSlalom, 21000);

    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    const CombinedRow& absent = rowOfCrew(rows, crews[2]);
    EXPECT_EQ(absent.results.at(kSlalom), (CombinedCell{3, 0, true})); // two placed + 1
    EXPECT_FALSE(absent.statuses.contains(kSlalom));
    EXPECT_EQ(absent.statuses.at(kSprint), u"ok"_s);
    // The slalom adds nothing, so the total is the sprint's 90. The other two have 100 + 300 and
    // 95 + 285.
    EXPECT_EQ(absent.total, 90);
    EXPECT_EQ(absent.place, 3);

    const std::vector<CombinedProtocolRow> protocol = combinedProtocolRows(db, rows, combinedDisciplines(db, cat));
    const CombinedProtocolRow* absentRow = findRowOfCrew(protocol, crews[2]);
    ASSERT_NE(absentRow, nullptr);
    ASSERT_EQ(absentRow->cells.size(), 2u);
    EXPECT_EQ(absentRow->cells[0], (CombinedProtocolCell{kSprint, 3, 90}));
    // The printed cell stays empty: the place 3 kept in the standing exists for the tie-break and
    // is not a result to show.
    EXPECT_EQ(absentRow->cells[1], (CombinedProtocolCell{kSlalom, std::nullopt, std::nullopt}));
}

TEST_F(CombinedStandingTest, OnlyDnfGivesNoPlaceButATotalAndTheNoFinishRule)
{
    const CategoryId cat = makeCategory({kSprint, kLong, kCombined});
    const std::vector<CrewId> crews = makeCrews(cat, 3);
    // The first crew finishes both races, the second neither, and the third only the sprint, which
    // separates a missing finish in one discipline from no finish at all.
    finishRun(crews[0], kSprint, 9000);
    finishRun(crews[0], kLong, 90000);
    outcome(crews[1], kSprint, u"dnf"_s);
    outcome(crews[1], kLong, u"dsq_discipline"_s);
    finishRun(crews[2], kSprint, 9500);
    outcome(crews[2], kLong, u"dnf"_s);

    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    const CombinedRow& noFinish = rowOfCrew(rows, crews[1]);
    // Sprint: Н/ФИН after two finishers, place 3, 90 points; long: disqualified
    // from the discipline, placed like Н/ФИН and ahead of the later starter, place 2, 380.
    EXPECT_EQ(noFinish.total, 470);
    EXPECT_EQ(noFinish.place, std::nullopt);
    EXPECT_TRUE(noFinish.showNoFinishRule);
    // Listed last in spite of its 470 points: without a single finish the total does not bring a
    // place.
    EXPECT_EQ(rows.back().crewId, crews[1]);

    // One finish is enough for a place, whatever the other discipline says.
    const CombinedRow& oneFinish = rowOfCrew(rows, crews[2]);
    EXPECT_EQ(oneFinish.place, 2);
    EXPECT_FALSE(oneFinish.showNoFinishRule);
    EXPECT_EQ(oneFinish.statuses.at(kLong), u"dnf"_s);
}

TEST_F(CombinedStandingTest, EventDisqualificationCutsThePointsFromThatDisciplineOn)
{
    const CategoryId cat = makeCategory({kSprint, kSlalom, kLong, kCombined});
    const std::vector<CrewId> crews = makeCrews(cat, 3);
    // Each crew gets a finish in the long race, the disqualified one included, so the test shows
    // that a saved later result does not bring points back.
    for (std::size_t i = 0; i < crews.size(); ++i) {
        finishRun(crews[i], kSprint, 9000 + Cs(i) * 100);
        finishRun(crews[i], kLong, 90000 + Cs(i) * 100);
    }
    outcome(crews[0], kSlalom, u"dsq_event"_s);
    finishRun(crews[1], kSlalom, 20000);
    finishRun(crews[2], kSlalom, 21000);

    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    const CombinedRow& dsq = rowOfCrew(rows, crews[0]);
    EXPECT_EQ(dsq.disqualifiedFrom, kSlalom);
    EXPECT_EQ(dsq.statuses.at(kLong), u"dsq_event"_s); // carried forward
    EXPECT_EQ(dsq.total, 100); // the sprint win alone
    EXPECT_EQ(dsq.place, std::nullopt);
    // The missing place comes from the disqualification and not from a lack of finishes, so the
    // no-finish rule does not apply.
    EXPECT_FALSE(dsq.showNoFinishRule);
    // A disqualified crew goes below the ranked ones, and the other two take places 1 and 2
    // without a gap.
    EXPECT_EQ(rows.back().crewId, crews[0]);
    EXPECT_EQ(rowOfCrew(rows, crews[1]).place, 1);
    EXPECT_EQ(rowOfCrew(rows, crews[2]).place, 2);
}

TEST_F(CombinedStandingTest, OutOfCompetitionIsNeverRanked)
{
    const CategoryId cat = makeCategory({kSprint, kCombined});
    const std::vector<CrewId> crews = makeCrews(cat, 2);
    // The mark is set on the faster crew, so a standing that ignored it would put this crew first
    // and fail the checks below.
    setOutOfCompetition(db, crews[0], true);
    finishRun(crews[0], kSprint, 8000); // fastest of all
    finishRun(crews[1], kSprint, 9000);

    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].crewId, crews[1]);
    // The crew out of competition takes up no place, so the slower crew is first and not second.
    EXPECT_EQ(rows[0].place, 1);
    EXPECT_TRUE(rows[1].outOfCompetition);
    EXPECT_TRUE(rows[1].finishedAny);
    EXPECT_EQ(rows[1].place, std::nullopt);
    // This crew has finished, so its empty place is explained by its being out of competition and
    // the no-finish rule stays off.
    EXPECT_FALSE(rows[1].showNoFinishRule);
}

TEST_F(CombinedStandingTest, EmptyCategoryGivesAnEmptyStanding)
{
    // The category exists but has no crews; both calls have to return empty lists and not fail.
    const CategoryId cat = makeCategory({kSprint, kCombined});
    EXPECT_TRUE(combinedStanding(db, cat).empty());
    EXPECT_TRUE(combinedProtocolRows(db, {}, combinedDisciplines(db, cat)).empty());
}

TEST_F(CombinedStandingTest, ProtocolRowsCarryCrewFieldsRankAndPerDisciplineCells)
{
    const CategoryId cat = makeCategory({kSprint, kSlalom, kLong, kCombined});
    const std::vector<CrewId> crews = makeCrews(cat, 2);
    finishRun(crews[0], kSprint, 9500);
    finishRun(crews[1], kSprint, 9000);
    finishRun(crews[0], kSlalom, 20000);
    // The rank is stored under the combined key and so belongs to the whole event, not to one of
    // its disciplines.
    setRankEarned(db, crews[1], kCombined, u"II"_s);
    // Added directly and without a number, since the crews from makeCrews are numbered. With no
    // runs it has no place and comes after the two ranked crews.
    addCrew(db, cat, team(u"Без номера"_s), std::nullopt);

    const std::vector<CombinedRow> rows = combinedStanding(db, cat);
    EXPECT_EQ(rowOfCrew(rows, crews[1]).rankEarned, u"II"_s);
    const std::vector<CombinedProtocolRow> protocol = combinedProtocolRows(db, rows, combinedDisciplines(db, cat));
    // One protocol row per standing row, unranked crews included; the indexing below relies on
    // this.
    ASSERT_EQ(protocol.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(protocol[i].crewId, rows[i].crewId); // same order

    // Slalom points outweigh the sprint: crew 1 leads.
    const CombinedProtocolRow& first = protocol[0];
    EXPECT_EQ(first.crewId, crews[0]);
    EXPECT_EQ(first.label, u"№1 Команда 1"_s);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.team, u"Команда 1"_s);
    EXPECT_TRUE(first.roster.startsWith(u"Гребцов1 Иван Петрович"_s)) << first.roster.toStdString();
    EXPECT_EQ(first.total, 395); // 95 + 300
    EXPECT_EQ(first.place, 1);
    // A discipline that is not held still gets a cell, with neither place nor points, so the rows
    // have the same columns.
    const std::vector<CombinedProtocolCell> cells = {
        {kSprint, 2, 95},
        {kSlalom, 1, 300},
        {kLong, std::nullopt, std::nullopt}, // not held
    };
    EXPECT_EQ(first.cells, cells);

    const CombinedProtocolRow& second = protocol[1];
    EXPECT_EQ(second.rank, u"II"_s);
    // Entered in the slalom but without a result there: no place, no points earned.
    EXPECT_EQ(second.cells[1], (CombinedProtocolCell{kSlalom, std::nullopt, 0}));

    const CombinedProtocolRow& unnumbered = protocol[2];
    EXPECT_EQ(unnumbered.number, std::nullopt);
    // Without a number the label is the team name alone, with no "№" in front.
    EXPECT_EQ(unnumbered.label, u"Без номера"_s);
    EXPECT_EQ(unnumbered.place, std::nullopt);
}

} // namespace
} // namespace plyx
