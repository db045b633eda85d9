/*
 * Checks the texts and rows that result protocols are printed from, without laying out a page. The
 * first tests call the text functions directly with hand-made values. The others enter crews, runs
 * and penalties into the fixture's database, set a publication state with publish where they need
 * one, and then call build, which reads it back as a ResultDocumentData. Its kind tells which of
 * standard, slalom, parallel or combined holds the rows. The data is a picture of the database at
 * the time of build, so a later publish shows only after another build.
 */
#include "documents/ResultFixture.h"

#include "core/parallel/parallel.h"

#include <gtest/gtest.h>

namespace plyx::test {
namespace {

using namespace Qt::StringLiterals;

// Headers with just the status set, which is what the expected texts of placeCells differ by. The
// lambda lets the header be const although its field is assigned after construction.
const ProtocolHeader kPreliminary = [] {
    ProtocolHeader h;
    h.status = ProtocolStatusId::preliminary;
    return h;
}();
const ProtocolHeader kOfficial = [] {
    ProtocolHeader h;
    h.status = ProtocolStatusId::official;
    return h;
}();

// ---- Cell texts --------------------------------------------------------------------------------

TEST(PlaceCellsTest, StatusPlaceAndPublicationDecideTheTexts)
{
    // The inputs of placeCells and the two texts it must give. The braces below fill
    // PlaceCellSource by position as status text, place, points and out of competition, so a field
    // moved there would change what the cases mean.
    struct Case {
        const char* name;
        const ProtocolHeader* meta;
        PlaceCellSource row;
        PlaceCells expected;
    };
    // Before approval a crew that did not finish but has a place shows both, one under the other:
    // Н/ФИН above 3 and Н/ФИН above 90. Approval leaves the bare 3 and 90. Н/СТ comes without a
    // place and fills both cells in either state, while a disqualified crew that has a place
    // prints just the numbers.
    const Case cases[] = {
        {"placed", &kPreliminary, {u""_s, 2, 95, false}, {u"2"_s, u"95"_s}},
        {"dns", &kPreliminary, {u"Н/СТ"_s, std::nullopt, 0, false}, {u"Н/СТ"_s, u"Н/СТ"_s}},
        {"dns official", &kOfficial, {u"Н/СТ"_s, std::nullopt, 0, false}, {u"Н/СТ"_s, u"Н/СТ"_s}},
        {"dnf placed", &kPreliminary, {u"Н/ФИН"_s, 3, 90, false}, {u"Н/ФИН\n3"_s, u"Н/ФИН\n90"_s}},
        {"dnf unplaced", &kPreliminary, {u"Н/ФИН"_s, std::nullopt, 0, false}, {u"Н/ФИН"_s, u"Н/ФИН"_s}},
        {"dnf official", &kOfficial, {u"Н/ФИН"_s, 3, 90, false}, {u"3"_s, u"90"_s}},
        {"out of competition", &kPreliminary, {u""_s, std::nullopt, 0, true}, {u"ВК"_s, u""_s}},
        {"disqualified", &kPreliminary, {u"ДИСКВ/ДИС"_s, 4, 85, false}, {u"4"_s, u"85"_s}},
        {"not entered", &kPreliminary, {u""_s, std::nullopt, 0, false}, {u""_s, u""_s}},
    };
    // EXPECT lets the loop go on after a mismatch, and the name tells which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(placeCells(*c.meta, c.row), c.expected) << c.name;
}

// The arguments are time, penalty, result and short status, the last one empty where no status was
// entered.
TEST(TimeCellsTest, MissingValuesPrintEmptyOrTheStatus)
{
    // Times are in hundredths of a second: 92.5 s is 9250 and prints as 01:32,50. With the penalty
    // of 500 the result is 9750, which prints as 01:37,50.
    EXPECT_EQ(timeCells(seconds(92.5), seconds(5), seconds(97.5), {}),
              (TimeCells{u"01:32,50"_s, u"00:05,00"_s, u"01:37,50"_s}));
    // A penalty of zero is printed in full as long as there is a time beside it.
    EXPECT_EQ(timeCells(seconds(60), 0, seconds(60), {}), (TimeCells{u"01:00,00"_s, u"00:00,00"_s, u"01:00,00"_s}));
    // Without a time the penalty cell stays empty even though 50 s are given, and the status takes
    // the cell of the result.
    EXPECT_EQ(timeCells(std::nullopt, seconds(50), std::nullopt, u"Н/ФИН"_s), (TimeCells{{}, {}, u"Н/ФИН"_s}));
    EXPECT_EQ(timeCells(std::nullopt, 0, std::nullopt, {}), (TimeCells{}));
}

TEST(CombinedTextsTest, NoteFollowsTheStatus)
{
    EXPECT_EQ(combinedNote(ProtocolStatus::Draft, 1, 3), u"Черновик, проведено 1 из 3 дисциплин"_s);
    EXPECT_EQ(combinedNote(ProtocolStatus::Preliminary, 2, 4), u"Предварительный протокол, проведено 2 из 4 дисциплин"_s);
    // An official protocol has no note at all, so the answer is nullopt and not an empty string.
    EXPECT_EQ(combinedNote(ProtocolStatus::Official, 4, 4), std::nullopt);
}

// Some rows carry more than one reason to pin their order: place, out of competition,
// disqualification, then the dash of the no-finish rule. A row with none of them gives an empty
// text.
TEST(CombinedTextsTest, PlaceTextWithoutAPlaceNamesTheReason)
{
    CombinedDocumentRow placed;
    placed.place = 2;
    placed.outOfCompetition = true; // a place wins over everything
    CombinedDocumentRow outside;
    outside.outOfCompetition = true;
    // Has to lose against ВК, which proves that being out of competition is decided before a
    // disqualification.
    outside.disqualifiedFrom = u"sprint"_s;
    CombinedDocumentRow disqualified;
    disqualified.disqualifiedFrom = u"slalom"_s;
    // Would give the dash on its own; the disqualification in the slalom wins and gives ДИСКВ/С.
    disqualified.showNoFinishRule = true;
    CombinedDocumentRow noFinish;
    noFinish.showNoFinishRule = true;
    EXPECT_EQ(combinedPlaceText(placed), u"2"_s);
    EXPECT_EQ(combinedPlaceText(outside), u"ВК"_s);
    EXPECT_EQ(combinedPlaceText(disqualified), u"ДИСКВ/С"_s);
    EXPECT_EQ(combinedPlaceText(noFinish), u"—"_s);
    EXPECT_EQ(combinedPlaceText(CombinedDocumentRow{}), QString());
}

// ---- Sprint and long race ----------------------------------------------------------------------

class StandardDataTest : public ResultFixture {
protected:
    // Gives the category six crews with different outcomes in the sprint. The base SetUp has to be
    // called by hand, because GoogleTest calls just the override, and the helpers below work on
    // the base's db and cat.
    void SetUp() override
    {
        ResultFixture::SetUp();
        // Start numbers run against the results: slow starts as 1 and fast as 2, so a list sorted
        // by number would not pass for one sorted by place.
        slow = namedCrew(cat, u"Бийск"_s, 1);
        fast = namedCrew(cat, u"Алтай"_s, 2);
        dnf = namedCrew(cat, u"Катунь"_s, 3);
        outside = namedCrew(cat, u"Гости"_s, 4);
        absent = namedCrew(cat, u"Запас"_s, 5);
        // Gets no run below and stays entered, unlike absent, which is taken out of the sprint.
        // Both lack a time but are printed differently.
        waiting = namedCrew(cat, u"Опоздавшие"_s, 6);
        setOutOfCompetition(db, outside, true);
        setParticipation(db, absent, kSprintId, false);
        runOf(slow, kSprintId, seconds(100));
        runOf(fast, kSprintId, seconds(90));
        runOf(dnf, kSprintId, std::nullopt, u"dnf"_s);
        // The shortest time in the sprint, yet it takes no place, so fast still gets place 1 with
        // 90 s.
        runOf(outside, kSprintId, seconds(80));
        setRankEarned(db, fast, kSprintId, u"II"_s);
    }

    // Filled in SetUp. GoogleTest makes a new fixture object for each test, so no id carries over
    // from one test to the next.
    CrewId slow = 0, fast = 0, dnf = 0, outside = 0, absent = 0, waiting = 0;
};

TEST_F(StandardDataTest, PreliminaryListsEveryCrewInPrintOrder)
{
    publish(kSprintId, ProtocolStatus::Preliminary);
    const ResultDocumentData data = build(kSprintId);
    ASSERT_EQ(data.kind(), ResultDocumentKind::Standard);
    EXPECT_FALSE(data.official);
    EXPECT_EQ(data.meta.kind, u"Протокол результатов"_s);
    EXPECT_EQ(data.meta.status, ProtocolStatusId::preliminary);
    // publish stores the same timestamp for a preliminary protocol, but the signatures leave it
    // out until the protocol is official.
    EXPECT_FALSE(data.signatures.publishedAt);

    const std::vector<ProtocolResultRow>& rows = data.standard()->rows;
    // Placed by place, the finisher out of competition, the rest by start
    // order, the crew not taking part last.
    EXPECT_EQ(crewOrder(rows), (std::vector<CrewId>{fast, slow, dnf, outside, waiting, absent}));
    // Positions number the printed rows from 1 without gaps, also the rows that have no place.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].position, static_cast<int>(i) + 1);

    const ProtocolResultRow& first = rowOfCrew(rows, fast);
    EXPECT_EQ(first.team, u"Алтай"_s);
    EXPECT_EQ(first.number, 2);
    EXPECT_EQ(first.territory, u"Алтайский край"_s);
    EXPECT_FALSE(first.roster.isEmpty());
    EXPECT_EQ(first.timeCs, seconds(90));
    EXPECT_EQ(first.resultCs, seconds(90));
    EXPECT_EQ(first.place, 1);
    EXPECT_EQ(first.points, 100);
    EXPECT_EQ(first.rank, u"II"_s);
    EXPECT_TRUE(first.statusShort.isEmpty());

    const ProtocolResultRow& notFinished = rowOfCrew(rows, dnf);
    EXPECT_EQ(notFinished.statusShort, u"Н/ФИН"_s);
    EXPECT_EQ(notFinished.timeCs, std::nullopt);
    // Not finishing still earns the place behind the two finishers. Place 3 brings 90 points, and
    // before approval both cells carry the status above the number.
    EXPECT_EQ(notFinished.place, 3);
    EXPECT_EQ(placeCells(data.meta, placeSource(notFinished)), (PlaceCells{u"Н/ФИН\n3"_s, u"Н/ФИН\n90"_s}));

    const ProtocolResultRow& guest = rowOfCrew(rows, outside);
    EXPECT_TRUE(guest.outOfCompetition);
    // The 80 s stay in the row; being out of competition changes the place text, not the result.
    EXPECT_EQ(guest.resultCs, seconds(80));
    EXPECT_EQ(placeCells(data.meta, placeSource(guest)).place, u"ВК"_s);

    EXPECT_TRUE(rowOfCrew(rows, waiting).statusShort.isEmpty()) << "a run not entered yet prints nothing";

    const ProtocolResultRow& notTakingPart = rowOfCrew(rows, absent);
    // No run with this status was entered: taking the crew out of the sprint is enough to give
    // Н/СТ.
    EXPECT_EQ(notTakingPart.statusShort, u"Н/СТ"_s);
    EXPECT_EQ(notTakingPart.timeCs, std::nullopt);
    EXPECT_EQ(notTakingPart.place, std::nullopt);
    EXPECT_EQ(notTakingPart.points, 0);
}

TEST_F(StandardDataTest, OfficialDropsCrewsOutsideTheCompetitionAndPrintsThePublication)
{
    publish(kSprintId, ProtocolStatus::Official);
    const ResultDocumentData data = build(kSprintId);
    EXPECT_TRUE(data.official);
    EXPECT_EQ(data.meta.status, ProtocolStatusId::official);
    EXPECT_EQ(data.signatures.publishedAt, u"05.07.2024 14:05"_s); // 07:05 UTC in Novosibirsk
    const std::vector<ProtocolResultRow>& rows = data.standard()->rows;
    // The crew out of competition and the one not taking part are gone. The crew without a run
    // stays, since it is still entered in the sprint.
    EXPECT_EQ(crewOrder(rows), (std::vector<CrewId>{fast, slow, dnf, waiting}));
    EXPECT_EQ(placeCells(data.meta, placeSource(rowOfCrew(rows, dnf))), (PlaceCells{u"3"_s, u"90"_s}));
}

// There is no publish call here. A missing publication record counts as a draft, and the draft
// keeps the six crews that a preliminary protocol lists.
TEST_F(StandardDataTest, WithoutARecordTheProtocolIsADraft)
{
    const ResultDocumentData data = build(kSprintId);
    EXPECT_EQ(data.status, ProtocolStatus::Draft);
    EXPECT_EQ(data.meta.status, ProtocolStatusId::draft);
    EXPECT_EQ(data.standard()->rows.size(), 6u);
}

// Uses the fixture directly, as no crews are needed. An empty category still gives the standard
// shape with an empty row list, not a missing one.
TEST_F(ResultFixture, DisciplineWithoutCrewsGivesNoRows)
{
    const ResultDocumentData data = build(kLongId);
    ASSERT_EQ(data.kind(), ResultDocumentKind::Standard);
    EXPECT_TRUE(data.standard()->rows.empty());
}

// ---- Slalom ------------------------------------------------------------------------------------

class SlalomDataTest : public ResultFixture {
protected:
    // The first crew finishes both attempts, the second finishes one and does not start in the
    // other. The competition is set to ten gates.
    void SetUp() override
    {
        ResultFixture::SetUp();
        CompetitionChanges changes;
        changes.slalomGates = 10;
        updateCompetition(db, changes, kCreatedAt);
        first = namedCrew(cat, u"Алтай"_s, 1);
        second = namedCrew(cat, u"Бийск"_s, 2);
        runOf(first, kSlalomId, seconds(120), u"ok"_s, 1);
        runOf(first, kSlalomId, seconds(110), u"ok"_s, 2);
        // Twelve values against ten set gates. The index is the gate number less one, so gate 2
        // costs 5 s and gate 12 costs 50 s, 55 s together on attempt 2.
        saveGatePenalties(db, first, kSlalomId, 2, {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50});
        runOf(second, kSlalomId, std::nullopt, u"dns"_s, 1);
        runOf(second, kSlalomId, seconds(150), u"ok"_s, 2);
    }

    CrewId first = 0, second = 0;
};

TEST_F(SlalomDataTest, GatesWidenToTheHighestPenalisedGate)
{
    const ResultDocumentData data = build(kSlalomId);
    ASSERT_EQ(data.kind(), ResultDocumentKind::Slalom);
    // The larger of the gates set for the competition (10) and the highest gate with a penalty
    // (12). The loop then checks that attempts without a penalty have the same width, so that the
    // columns line up.
    EXPECT_EQ(data.slalom()->gates, 12);
    for (const SlalomProtocolRow& row : data.slalom()->rows)
        for (const AttemptCells& attempt : row.attempts)
            EXPECT_EQ(attempt.gates.size(), 12u);
}

TEST_F(SlalomDataTest, AttemptsCarryTheirTimesGatesAndTheBestMark)
{
    const ResultDocumentData data = build(kSlalomId);
    const std::vector<SlalomProtocolRow>& rows = data.slalom()->rows;
    // Attempt 2 of the first crew: 110 s + 55 s of gates = 165 s, worse than attempt 1.
    EXPECT_EQ(crewOrder(rows), (std::vector<CrewId>{first, second}));
    const SlalomProtocolRow& a = rowOfCrew(rows, first);
    EXPECT_EQ(a.place, 1);
    EXPECT_EQ(a.bestCs, seconds(120));
    EXPECT_TRUE(a.attempts[0].best);
    EXPECT_FALSE(a.attempts[1].best);
    EXPECT_EQ(a.attempts[1].timeCs, seconds(110));
    EXPECT_EQ(a.attempts[1].penaltyCs, seconds(55));
    EXPECT_EQ(a.attempts[1].resultCs, seconds(165));
    // The optionals start empty, and a gate saved with 0 comes back as empty, not as 0. Just gate
    // 2 at index 1 and gate 12 at index 11 hold a value.
    std::vector<std::optional<int>> gates(12);
    gates[1] = 5;
    gates[11] = 50;
    EXPECT_EQ(a.attempts[1].gates, gates);
    EXPECT_EQ(a.attempts[0].gates, std::vector<std::optional<int>>(12));

    const SlalomProtocolRow& b = rowOfCrew(rows, second);
    EXPECT_EQ(b.attempts[0].statusShort, u"Н/СТ"_s);
    EXPECT_EQ(b.attempts[0].timeCs, std::nullopt);
    EXPECT_TRUE(b.attempts[1].best);
    EXPECT_EQ(b.bestCs, seconds(150));
    // The status of one attempt does not reach the row while the other attempt has a result that
    // counts.
    EXPECT_TRUE(b.statusShort.isEmpty());
}

TEST_F(SlalomDataTest, CrewNotTakingPartIsListedLastUntilOfficial)
{
    const CrewId absent = namedCrew(cat, u"Запас"_s, 3);
    setParticipation(db, absent, kSlalomId, false);
    // Kept in a variable because last refers into it. The publish further down does not change
    // this data.
    const ResultDocumentData draft = build(kSlalomId);
    const SlalomProtocolRow& last = draft.slalom()->rows.back();
    EXPECT_EQ(last.crewId, absent);
    EXPECT_EQ(last.position, 3);
    EXPECT_EQ(last.statusShort, u"Н/СТ"_s);
    // The crew has no runs, so its attempts take the status from its absence, and their gate lists
    // still have the common width of 12.
    EXPECT_EQ(last.attempts[1].statusShort, u"Н/СТ"_s);
    EXPECT_EQ(last.attempts[1].gates.size(), 12u);

    publish(kSlalomId, ProtocolStatus::Official);
    EXPECT_EQ(crewOrder(build(kSlalomId).slalom()->rows), (std::vector<CrewId>{first, second}));
}

// ---- Parallel sprint ---------------------------------------------------------------------------

TEST_F(ResultFixture, ParallelWithABracketCarriesPlacesHeatsAndTheBracket)
{
    const std::vector<CrewId> crews = makeCrews(4);
    seedWith(crews);
    raceAll({{crews[0], seconds(60)}, {crews[1], seconds(70)}, {crews[2], seconds(65)}, {crews[3], seconds(80)}});
    // Heat 1 is seed 4 (top lane, 80 s) against seed 2 (bottom, 70 s); the
    // loser gets a corridor penalty of 10 s there.
    savePenalties(db, crews[3], kParallelId, 1, {{u"corridor"_s, 1, std::nullopt}});

    const ResultDocumentData data = build(kParallelId);
    ASSERT_EQ(data.kind(), ResultDocumentKind::Parallel);
    const ParallelResultData& parallel = *data.parallel();
    // The order of crews is the seed order, so crews[3] is seed 4 and crews[1] is seed 2.
    EXPECT_EQ(parallel.bracket.seeds, crews);
    ASSERT_EQ(parallel.heats.size(), 4u);
    ASSERT_EQ(parallel.bracket.heats.size(), 4u);
    ASSERT_EQ(parallel.places.size(), 4u);
    for (std::size_t i = 0; i < parallel.places.size(); ++i)
        EXPECT_EQ(parallel.places[i].place, static_cast<int>(i) + 1) << "places in place order";

    const HeatRow& heat = parallel.heats.front();
    EXPECT_FALSE(heat.top.winner);
    EXPECT_TRUE(heat.bottom.winner);
    EXPECT_EQ(heat.bottom.result, u"01:10,00"_s);
    // 80 s and the 10 s penalty give 90 s, with the penalty repeated on a second line. As it falls
    // on the loser, 90 against 70 leaves the winner as it was.
    EXPECT_EQ(heat.top.result, u"01:30,00\n(штраф 00:10,00)"_s);
}

TEST_F(ResultFixture, ParallelLaneWithoutResultShowsTheEnteredStatus)
{
    const std::vector<CrewId> crews = makeCrews(2);
    seedWith(crews);
    // The heat number is read from the view, not assumed. Both lanes then get an entry, one with a
    // time and one with a status alone.
    const int heat = parallelView(db, cat)->heats.front().heat;
    race(heat, crews[0], seconds(60));
    race(heat, crews[1], std::nullopt, u"dnf"_s);
    const ResultDocumentData data = build(kParallelId);
    const HeatRow& row = data.parallel()->heats.front();
    const HeatView& view = data.parallel()->bracket.heats.front();
    // Seeding decides which crew is on top, so the lane is looked up in the bracket. This relies
    // on the two heat lists having the same order and on lanes[0] being the top lane.
    const HeatLane& dnfLane = view.lanes[0]->crew == crews[1] ? row.top : row.bottom;
    EXPECT_EQ(dnfLane.result, u"Н/ФИН"_s);
}

// A single crew has nobody to race against, so no bracket comes about and the protocol falls back
// to a plain list of rows.
TEST_F(ResultFixture, ParallelWithoutABracketIsStandard)
{
    const CrewId only = makeCrews(1).front();
    seedWith({only});
    const ResultDocumentData data = build(kParallelId);
    ASSERT_EQ(data.kind(), ResultDocumentKind::Standard);
    EXPECT_EQ(crewOrder(data.standard()->rows), std::vector<CrewId>{only});
}

// ---- Combined ----------------------------------------------------------------------------------

class CombinedDataTest : public ResultFixture {
protected:
    // Runs go into the sprint and the slalom alone, which makes two of the four disciplines held.
    // The guest is out of competition and also taken out of the slalom, so its row lacks a place
    // and a cell.
    void SetUp() override
    {
        ResultFixture::SetUp();
        a = namedCrew(cat, u"Алтай"_s, 1);
        b = namedCrew(cat, u"Бийск"_s, 2);
        guest = namedCrew(cat, u"Гости"_s, 3);
        setOutOfCompetition(db, guest, true);
        runOf(a, kSprintId, seconds(90));
        runOf(b, kSprintId, std::nullopt, u"dnf"_s);
        runOf(guest, kSprintId, seconds(80));
        runOf(a, kSlalomId, seconds(120), u"ok"_s, 1);
        runOf(b, kSlalomId, seconds(130), u"ok"_s, 1);
        setParticipation(db, guest, kSlalomId, false);
    }

    CrewId a = 0, b = 0, guest = 0;
};

TEST_F(CombinedDataTest, RowsFollowTheStandingWithCellsOfHeldDisciplines)
{
    // The combined protocol has its own publication record. The disciplines stay unpublished and
    // still count as held, because runs were entered in them.
    publish(kCombinedId, ProtocolStatus::Preliminary);
    const ResultDocumentData data = build(kCombinedId);
    ASSERT_EQ(data.kind(), ResultDocumentKind::Combined);
    EXPECT_EQ(data.meta.kind, u"ПРОТОКОЛ РЕЗУЛЬТАТОВ"_s);
    EXPECT_EQ(data.meta.startDate, std::nullopt);
    const CombinedResultData& combined = *data.combined();
    EXPECT_EQ(combined.disciplines, (QStringList{kSprintId, kParallelId, kSlalomId, kLongId}));
    EXPECT_EQ(combined.heldCount, 2);
    EXPECT_EQ(data.meta.note, u"Предварительный протокол, проведено 2 из 4 дисциплин"_s);

    EXPECT_EQ(crewOrder(combined.rows), (std::vector<CrewId>{a, b, guest}));
    const CombinedDocumentRow& first = rowOfCrew(combined.rows, a);
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(first.place, 1);
    // First place brings 100 points in the sprint and 300 in the slalom.
    EXPECT_EQ(first.total, 100 + 300);
    // cell gives a null pointer where there is nothing to print, so it is checked before it is
    // read. Null has two causes in this test: the discipline was not held, or the crew did not
    // enter it.
    ASSERT_NE(first.cell(kSprintId), nullptr);
    EXPECT_EQ(*first.cell(kSprintId), (CombinedDocumentCell{1, 100, QString()}));
    EXPECT_EQ(first.cell(kParallelId), nullptr) << "not held";

    const CombinedDocumentRow& second = rowOfCrew(combined.rows, b);
    EXPECT_EQ(second.cell(kSprintId)->statusShort, u"Н/ФИН"_s);
    EXPECT_EQ(second.cell(kSprintId)->place, 2);

    const CombinedDocumentRow& outside = rowOfCrew(combined.rows, guest);
    EXPECT_TRUE(outside.outOfCompetition);
    EXPECT_EQ(outside.place, std::nullopt);
    EXPECT_EQ(outside.total, std::nullopt) << "no total without a place";
    EXPECT_EQ(outside.cell(kSlalomId), nullptr) << "not entered in the slalom";
    EXPECT_EQ(combinedPlaceText(outside), u"ВК"_s);
}

// Unlike the official protocol of one discipline, the combined one still lists the crew out of
// competition after approval.
TEST_F(CombinedDataTest, OfficialKeepsCrewsOutOfCompetitionAndHasNoNote)
{
    publish(kCombinedId, ProtocolStatus::Official);
    const ResultDocumentData data = build(kCombinedId);
    EXPECT_TRUE(data.official);
    EXPECT_TRUE(data.meta.note.isEmpty());
    EXPECT_EQ(crewOrder(data.combined()->rows), (std::vector<CrewId>{a, b, guest}));
    EXPECT_TRUE(data.signatures.publishedAt.has_value());
}

} // namespace
} // namespace plyx::test
