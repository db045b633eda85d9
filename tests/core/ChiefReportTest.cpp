/*
 * Checks how the chief judge's report is put together, from small pure helpers up to
 * buildChiefReport on a filled competition database. The pure tests pass hand-made athletes, crews
 * and judges to the counting, podium, judge and text helpers and compare whole results, order
 * included. The store tests write the hand-entered fields and the judge grades through the
 * database and read them back. The build tests enter categories, crews and runs first and call
 * buildChiefReport afterwards, because its result is a snapshot that has to be built again after a
 * later change.
 */
#include "core/chief_report.h"

#include "core/lineups.h"
#include "core/publication.h"
#include "core/runs.h"
#include "host/Error.h"

#include "CompetitionFixture.h"

#include <gtest/gtest.h>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;

// Discipline keys. The same key ties together a category's setup, a crew's run and a published
// protocol, so a test has to use it consistently in all three.
const QString kSprint = u"sprint"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;
const QString kCombined = u"combined"_s;

// ---- Participants and territories (pure) ------------------------------------------------

TEST(ChiefReportCounts, SportRanksFallIntoTheirColumnsBySex)
{
    // The six counts are, in order, people, МС with МСМК, КМС, first rank, the lower ranks
    // including the youth ones, and teams. An athlete with б/р or no rank raises only the first
    // number, so the rank columns may add up to less than the people.
    struct Case {
        QString rank;
        QString sex;
        ParticipantCounts expected; // of that sex
    };
    const std::vector<Case> cases = {
        {u"МСМК"_s, u"M"_s, {1, 1, 0, 0, 0, 0}}, {u"МС"_s, u"F"_s, {1, 1, 0, 0, 0, 0}},
        {u"КМС"_s, u"M"_s, {1, 0, 1, 0, 0, 0}},  {u"I"_s, u"F"_s, {1, 0, 0, 1, 0, 0}},
        {u"II"_s, u"M"_s, {1, 0, 0, 0, 1, 0}},   {u"III"_s, u"M"_s, {1, 0, 0, 0, 1, 0}},
        {u"1ю"_s, u"F"_s, {1, 0, 0, 0, 1, 0}},   {u"2ю"_s, u"F"_s, {1, 0, 0, 0, 1, 0}},
        {u"3ю"_s, u"M"_s, {1, 0, 0, 0, 1, 0}},   {u"б/р"_s, u"M"_s, {1, 0, 0, 0, 0, 0}},
        {QString(), u"F"_s, {1, 0, 0, 0, 0, 0}},
        // Anything but "M" counts with the women.
        {u"КМС"_s, QString(), {1, 0, 1, 0, 0, 0}},
    };
    // One athlete and no teams go in per case, so the column of the other sex has to stay all zero
    // and the total has to equal the athlete's own column.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank.toStdString() + " " + c.sex.toStdString());
        const ParticipantStats stats = countParticipants({{u"a"_s, c.sex, c.rank, {}}}, {});
        // An empty sex is not "M", so that case is looked up among the women.
        const bool man = c.sex == u"M"_s;
        EXPECT_EQ(man ? stats.men : stats.women, c.expected);
        EXPECT_EQ(man ? stats.women : stats.men, ParticipantCounts{});
        EXPECT_EQ(stats.total, c.expected);
    }
}

// Repeated athletes are recognised by id, while teams come from a separate list that holds one sex
// per team.
TEST(ChiefReportCounts, AthletesCountOnceAndTeamsByCategorySex)
{
    // Id "a" is listed twice, as happens with a member of two crews, yet gives one man and one
    // КМС. The five entries leave four people, two men and two women.
    const std::vector<ReportAthlete> athletes = {
        {u"a"_s, u"M"_s, u"КМС"_s, {}}, {u"b"_s, u"M"_s, u"I"_s, {}},  {u"a"_s, u"M"_s, u"КМС"_s, {}},
        {u"c"_s, u"F"_s, u"МС"_s, {}},  {u"d"_s, u"F"_s, u"б/р"_s, {}},
    };
    // The teams M, F, M put two in the men's last column, one in the women's and three in the
    // total, independent of the number of athletes.
    const ParticipantStats stats = countParticipants(athletes, {u"M"_s, u"F"_s, u"M"_s});
    EXPECT_EQ(stats.men, (ParticipantCounts{2, 0, 1, 1, 0, 2}));
    EXPECT_EQ(stats.women, (ParticipantCounts{2, 1, 0, 0, 0, 1}));
    EXPECT_EQ(stats.total, (ParticipantCounts{4, 1, 1, 1, 0, 3}));
}

// The expected vectors are ordered, so one comparison covers both the counts and the sorting.
// Names are trimmed before they are grouped, and a name that is blank after that goes under
// kUnknownTerritory.
TEST(ChiefReportCounts, TerritoriesCountOnceSortedInRussianWithUnknownLast)
{
    struct Case {
        const char* name;
        std::vector<ReportAthlete> athletes;
        std::vector<TerritoryCount> expected;
    };
    // In the last case ids 2 and 4 give Бийск 2: the trailing space does not make a second
    // territory, and the repeat of id 2 adds nobody. Ids 1 and 3 are blank, so the unknown entry
    // gets 2 and still follows Яя.
    const std::vector<Case> cases = {
        {"no athletes", {}, {}},
        {"Ё sorts with Е, not before А as its code does",
         {{u"1"_s, {}, {}, u"Ярославль"_s}, {u"2"_s, {}, {}, u"Ёлкино"_s}, {u"3"_s, {}, {}, u"Алтай"_s},
          {u"4"_s, {}, {}, u"Жуково"_s}},
         {{u"Алтай"_s, 1}, {u"Ёлкино"_s, 1}, {u"Жуково"_s, 1}, {u"Ярославль"_s, 1}}},
        {"blank territories are unknown and go last; repeats count once",
         {{u"1"_s, {}, {}, u"  "_s}, {u"2"_s, {}, {}, u"Бийск "_s}, {u"3"_s, {}, {}, QString()},
          {u"2"_s, {}, {}, u"Бийск"_s}, {u"4"_s, {}, {}, u"Бийск"_s}, {u"5"_s, {}, {}, u"Яя"_s}},
         {{u"Бийск"_s, 2}, {u"Яя"_s, 1}, {kUnknownTerritory, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countTerritories(c.athletes), c.expected);
    }
}

// ---- Podiums, names, judges (pure) --------------------------------------------------------

TEST(ChiefReportPodium, KeepsPlacesOneToThreeGroupedAndShared)
{
    // Rows may come in any order. The expected value has one entry per occupied place, holding the
    // crews that share it, and a place nobody holds is left out.
    struct Case {
        const char* name;
        std::vector<PlacedCrew> rows;
        std::vector<PodiumPlace> expected;
    };
    const std::optional<int> none;
    // The places arrive already worked out: podiumPlaces filters and groups but does not renumber.
    // With places 1, 2, 2, 4 the last crew is not moved up to third. An empty place and place 0
    // both mean unplaced.
    const std::vector<Case> cases = {
        {"plain", {{1, u"A"_s}, {2, u"B"_s}, {3, u"C"_s}, {4, u"D"_s}},
         {{1, {u"A"_s}}, {2, {u"B"_s}}, {3, {u"C"_s}}}},
        {"shared second leaves no third, unplaced rows ignored",
         {{none, u"X"_s}, {2, u"B"_s}, {1, u"A"_s}, {2, u"C"_s}, {4, u"D"_s}},
         {{1, {u"A"_s}}, {2, {u"B"_s, u"C"_s}}}},
        {"shared first", {{1, u"A"_s}, {1, u"B"_s}, {3, u"C"_s}}, {{1, {u"A"_s, u"B"_s}}, {3, {u"C"_s}}}},
        {"nothing placed", {{none, u"X"_s}, {0, u"Y"_s}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(podiumPlaces(c.rows), c.expected);
    }
}

// A missing part is dropped together with its comma, and with neither part the parentheses go too.
// Roman ranks turn into digits, so II with 1999-12-31 gives "(2, 1999)", while youth ranks stay as
// written and б/р is left out.
TEST(ChiefReportPodium, PodiumNameShowsRankAndBirthYear)
{
    struct Case {
        QString rank;
        QString birthDate;
        QString expected;
    };
    const std::vector<Case> cases = {
        {u"КМС"_s, u"2005-03-01"_s, u"Иванов Пётр (КМС, 2005)"_s},
        {u"I"_s, QString(), u"Иванов Пётр (1)"_s},
        {u"II"_s, u"1999-12-31"_s, u"Иванов Пётр (2, 1999)"_s},
        {u"III"_s, QString(), u"Иванов Пётр (3)"_s},
        {u"2ю"_s, QString(), u"Иванов Пётр (2ю)"_s},
        {u"б/р"_s, u"2010-01-01"_s, u"Иванов Пётр (2010)"_s},
        {u"б/р"_s, QString(), u"Иванов Пётр"_s},
        {QString(), QString(), u"Иванов Пётр"_s},
    };
    for (const Case& c : cases) {
        Athlete a = test::makeAthlete(u"Иванов"_s, u"M"_s, c.birthDate, u"Пётр"_s);
        a.sportRank = c.rank;
        EXPECT_EQ(podiumName(a), c.expected) << c.rank.toStdString();
    }
}

// Builds a panel entry in memory, without the database. The last name doubles as the id, so a test
// can state the expected order by name. The certificate is filled by default, so only entries
// given a blank one raise the certificate issue.
PanelEntry panelEntry(const QString& lastName, const QStringList& positions, const QString& certificate = u"№1"_s)
{
    Judge judge = test::makeJudge(lastName);
    judge.id = lastName;
    judge.certificate = certificate;
    judge.judgeCategory = u"СС1К"_s;
    return {judge, positions, u"хорошо"_s};
}

// Three keys decide the order: board membership, then the rank of the judge's highest position,
// then the name. The technical delegate is outside the board and so follows the course chief, and
// the two gate judges tie on position and are split by name.
TEST(ChiefReportJudges, BoardFirstThenPositionRankThenName)
{
    const std::vector<PanelEntry> panel = {
        panelEntry(u"Яковлев"_s, {u"tech_delegate"_s}),                 // first in the table, not board
        panelEntry(u"Борисов"_s, {u"gate_judge"_s}),
        panelEntry(u"Ёлкин"_s, {u"gate_judge"_s}),
        panelEntry(u"Акимов"_s, {u"gate_judge"_s, u"course_chief"_s}), // board through its second position
        panelEntry(u"Зуев"_s, {u"chief_secretary"_s}),
        panelEntry(u"Петров"_s, {u"chief_judge"_s}),
    };
    const std::vector<JudgeReportRow> rows = judgeReportRows(panel);
    QStringList order;
    for (const JudgeReportRow& row : rows)
        order.append(row.id);
    // The last two names show that the sort follows the Russian alphabet: by character code Ё
    // would come ahead of Б.
    EXPECT_EQ(order, (QStringList{u"Петров"_s, u"Зуев"_s, u"Акимов"_s, u"Яковлев"_s, u"Борисов"_s, u"Ёлкин"_s}));

    // The gate judge position was given first, yet the text opens with the course chief: the
    // positions within one row are sorted by rank as well, then joined with a comma.
    const JudgeReportRow& akimov = rows[2];
    EXPECT_TRUE(akimov.board);
    EXPECT_EQ(akimov.position, u"Начальник дистанции, Судья на воротах (на буе)"_s);
    EXPECT_EQ(akimov.name, u"Акимов Анна"_s);
    EXPECT_EQ(akimov.category, u"СС1К"_s);
    EXPECT_EQ(akimov.certificate, u"№1"_s);
    EXPECT_EQ(akimov.grade, u"хорошо"_s);
    EXPECT_FALSE(rows[3].board);
}

// The messages keep a fixed order, the missing chief judge, the missing chief secretary, then the
// number of judges without a certificate, so whole lists can be compared.
TEST(ChiefReportJudges, PanelIssues)
{
    struct Case {
        const char* name;
        std::vector<PanelEntry> panel;
        QStringList expected;
    };
    // In the last case a certificate of spaces and a null one both count as blank, which gives 2.
    // The third judge has the default number and is not counted.
    const std::vector<Case> cases = {
        {"empty panel", {}, {u"Нет главного судьи"_s, u"Нет главного секретаря"_s}},
        {"complete panel",
         {panelEntry(u"А"_s, {u"chief_judge"_s}), panelEntry(u"Б"_s, {u"chief_secretary"_s})},
         {}},
        {"blank certificates counted, the secretary missing",
         {panelEntry(u"А"_s, {u"chief_judge"_s}, u"  "_s), panelEntry(u"Б"_s, {u"starter"_s}, QString()),
          panelEntry(u"В"_s, {u"starter"_s})},
         {u"Нет главного секретаря"_s, u"Судей без удостоверения: 2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panelIssues(c.panel), c.expected);
    }
}

// ---- Hand-entered fields ----------------------------------------------------------------

TEST(ChiefReportFieldsText, ParseSpectators)
{
    const std::optional<int> none;
    // The number must open the text, after optional spaces, and whatever follows it is ignored:
    // "12 человек" gives 12 but "около 50" gives nothing. Zero is a real count, distinct from no
    // value. A minus sign or a number too large for int gives nothing.
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {u"12 человек"_s, 12}, {u"  7"_s, 7},    {u"0"_s, 0},          {u"-3"_s, none},
        {QString(), none},      {u"   "_s, none}, {u"около 50"_s, none}, {u"99999999999"_s, none},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseSpectators(text), expected) << text.toStdString();
}

// Only a text that is blank after trimming is replaced; an entered one is kept word for word.
TEST(ChiefReportFieldsText, BlankSectionsTakeTheirDefaults)
{
    const ChiefReportDefaults& defaults = chiefReportDefaults();
    // The conclusion is left untouched here, so the test covers a field that was never set as well
    // as one holding only whitespace.
    ChiefReportFields fields;
    fields.sportBase = u" \n "_s;
    fields.doctorConclusion = u"Травма кисти у Иванова П."_s;
    fields.doctorName = QString();
    const ChiefReportFields shown = withReportDefaults(fields);
    EXPECT_EQ(shown.sportBase, defaults.sportBase.text);
    EXPECT_EQ(shown.doctorConclusion, u"Травма кисти у Иванова П."_s);
    EXPECT_EQ(shown.conclusion, defaults.conclusion.text);
    EXPECT_EQ(shown.doctorName, QString()); // names have no default: a blank line is signed by hand
}

// Adds nothing to the fixture; it gives these tests their own suite name while they use its
// database.
class ChiefReportStoreTest : public CompetitionFixture {};

TEST_F(ChiefReportStoreTest, ReadUpdateRoundTripWritesOnlyGivenColumns)
{
    // A new competition reads as empty fields. The default texts are not filled in at this level,
    // so a reader can still tell an empty section from an entered one.
    EXPECT_EQ(readChiefReport(db), ChiefReportFields{});

    ChiefReportChanges first;
    // The spectators have two levels of optional: the outer one says whether the column is written
    // at all, the inner one holds the number or nothing.
    first.spectators = std::optional<int>(120);
    first.sportBase = u"База «Катунь»"_s;
    first.doctorName = u"Врачова А.А."_s;
    updateChiefReport(db, first);

    // Gives only columns that the first update left alone. An update that wrote the whole row
    // would wipe the 120 spectators and the doctor's name.
    ChiefReportChanges second;
    second.conclusion = u"Всё хорошо"_s;
    second.responsibleName = u"Ответов Б.Б."_s;
    updateChiefReport(db, second);

    ChiefReportFields expected;
    expected.spectators = 120;
    expected.sportBase = u"База «Катунь»"_s;
    expected.conclusion = u"Всё хорошо"_s;
    expected.doctorName = u"Врачова А.А."_s;
    expected.responsibleName = u"Ответов Б.Б."_s;
    EXPECT_EQ(readChiefReport(db), expected);

    ChiefReportChanges clear;
    // An outer value holding an empty inner one clears the column. Assigning std::nullopt here
    // would mean "not given", and the 120 would stay.
    clear.spectators = std::optional<int>();
    updateChiefReport(db, clear);
    expected.spectators.reset();
    EXPECT_EQ(readChiefReport(db), expected);
}

TEST_F(ChiefReportStoreTest, NoChangesWriteNothingAndNegativeSpectatorsAreRefused)
{
    // Declared before the subscription and so destroyed after it, which keeps the reference
    // captured by the callback valid.
    int writes = 0;
    const Subscription subscription = db.onChange([&] { ++writes; });
    updateChiefReport(db, {});
    EXPECT_EQ(writes, 0);

    ChiefReportChanges negative;
    negative.spectators = std::optional<int>(-3);
    // A valid text next to the bad number: the refusal has to cover the whole update, so the base
    // must still be unset after the throw.
    negative.sportBase = u"не должно сохраниться"_s;
    EXPECT_THROW(updateChiefReport(db, negative), Error);
    EXPECT_EQ(readChiefReport(db), ChiefReportFields{});
}

TEST_F(ChiefReportStoreTest, UpdateRestoresAMissingRow)
{
    // With the row gone, a plain UPDATE would match nothing and lose the name without an error, so
    // updateChiefReport has to create the row again.
    db.run(u"DELETE FROM chief_report"_s);
    ChiefReportChanges changes;
    changes.doctorName = u"Врачова А.А."_s;
    updateChiefReport(db, changes);
    EXPECT_EQ(readChiefReport(db).doctorName, u"Врачова А.А."_s);
}

TEST_F(ChiefReportStoreTest, JudgeGradeIsStoredAndValidated)
{
    const Judge judge = test::makeJudge(u"Соколова"_s);
    upsertJudge(db, judge);
    // Holding a position is what brings the judge into listPanel. The grade is "отлично" until
    // another one is set.
    setJudgePositions(db, judge.id, {u"starter"_s});
    ASSERT_EQ(listPanel(db).front().grade, u"отлично"_s);

    setJudgeGrade(db, judge.id, u"удовлетворительно"_s);
    EXPECT_EQ(listPanel(db).front().grade, u"удовлетворительно"_s);
    // A later registry refresh of the judge leaves the grade alone.
    upsertJudge(db, judge);
    EXPECT_EQ(listPanel(db).front().grade, u"удовлетворительно"_s);

    // A word outside the accepted grades and an unknown judge id both throw, rather than storing
    // the word or quietly updating no row. The check after them shows that the stored grade is
    // untouched.
    EXPECT_THROW(setJudgeGrade(db, judge.id, u"прекрасно"_s), Error);
    EXPECT_THROW(setJudgeGrade(db, u"нет-такого"_s, u"хорошо"_s), Error);
    EXPECT_EQ(listPanel(db).front().grade, u"удовлетворительно"_s);
}

// ---- The whole report from a competition ---------------------------------------------------

class ChiefReportBuildTest : public CompetitionFixture {
protected:
    // The base SetUp has to run first, because the update below needs its database. With the
    // display set to region, the report groups territories by the region that person() fills in.
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        CompetitionChanges changes;
        changes.territoryDisplay = u"region"_s;
        updateCompetition(db, changes, test::kCreatedAt);
    }

    // The fixed first name and birth date are why the expected podium names read "Олег" and 2001.
    // A null region puts the athlete under the unknown territory.
    QString person(const QString& lastName, const QString& sex, const QString& rank, const QString& region)
    {
        Athlete a = test::makeAthlete(lastName, sex, u"2001-05-05"_s, u"Олег"_s);
        a.sportRank = rank;
        a.region = region;
        upsertAthlete(db, a);
        return a.id;
    }

    // The pointer leads into data.results, so it is good only until data is changed or reassigned.
    // A null result means that the category has no podium in the report.
    static const CategoryPodium* podiumOf(const ChiefReportData& data, const QString& category)
    {
        for (const CategoryPodium& podium : data.results)
            if (podium.category == category)
                return &podium;
        return nullptr;
    }
};

TEST_F(ChiefReportBuildTest, AthleteInTwoCrewsCountsOnceAndEachCrewIsATeam)
{
    const CategoryId men = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint});
    const CategoryId mixedAge = category(u"R4"_s, u"u20"_s, u"M"_s, {kSprint});
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s, {kSprint});
    const QString both = person(u"Дважды"_s, u"M"_s, u"КМС"_s, u"Алтайский край"_s);
    const QString other = person(u"Разрядов"_s, u"M"_s, u"II"_s, QString());
    const QString reserve = person(u"Запасов"_s, u"M"_s, u"б/р"_s, u"Республика Алтай"_s);
    const QString woman = person(u"Гребцова"_s, u"F"_s, u"МС"_s, u"Алтайский край"_s);

    const CrewId first = crew(men, team(u"Бийск"_s), 1, {both, other});
    // The flag marks a reserve. Reserves count as participants too: this one is the third man and
    // brings in a territory of his own.
    addCrewMember(db, first, reserve, true);
    crew(mixedAge, team(u"Бийск-2"_s), 1, {both});
    crew(women, team(u"Катунь"_s), 1, {woman});

    const ChiefReportData data = buildChiefReport(db);
    // Four memberships among the men come from three people: one КМС, one with rank II and the
    // reserve without a rank. The last column is 2, because both men's categories have a crew.
    EXPECT_EQ(data.participants.men, (ParticipantCounts{3, 0, 1, 0, 1, 2}));
    EXPECT_EQ(data.participants.women, (ParticipantCounts{1, 1, 0, 0, 0, 1}));
    EXPECT_EQ(data.participants.total, (ParticipantCounts{4, 1, 1, 0, 1, 3}));
    EXPECT_EQ(data.territories, (std::vector<TerritoryCount>{
                                    {u"Алтайский край"_s, 2}, {u"Республика Алтай"_s, 1}, {kUnknownTerritory, 1}}));
}

TEST_F(ChiefReportBuildTest, CombinedStandingGivesThePodiumWithASharedSecondPlace)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, kLong, kCombined});
    // Sprint places F A C D E B, long places F B A C D E: A and B both total 455.
    std::map<QString, CrewId> crews;
    for (const QString& name : {u"F"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}) {
        const QString rank = name == u"A"_s ? u"I"_s : u"б/р"_s;
        // The right side is evaluated before crews[name] inserts the key, so size() + 1 numbers
        // the crews from 1 to 6 in loop order.
        crews[name] = crew(cat, team(u"Команда "_s + name), static_cast<int>(crews.size()) + 1,
                           {person(u"Гребец"_s + name, u"M"_s, rank, u"Алтайский край"_s)});
    }
    const QStringList sprintOrder = {u"F"_s, u"A"_s, u"C"_s, u"D"_s, u"E"_s, u"B"_s};
    const QStringList longOrder = {u"F"_s, u"B"_s, u"A"_s, u"C"_s, u"D"_s, u"E"_s};
    // Each step down a list adds 100 to the time, so the lists are the finishing orders. Crew A
    // gets 95 for second in the sprint and 360 for third in the long race, crew B 75 for sixth and
    // 380 for second. The category has no slalom to break the tie at 455, so both are second and
    // nobody is third.
    for (int i = 0; i < 6; ++i) {
        finishRun(crews[sprintOrder[i]], kSprint, 10000 + i * 100);
        finishRun(crews[longOrder[i]], kLong, 50000 + i * 100);
    }

    ChiefReportData data = buildChiefReport(db);
    const CategoryPodium* podium = podiumOf(data, u"R4 мужчины"_s);
    ASSERT_NE(podium, nullptr);
    EXPECT_EQ(podium->source, u"многоборье"_s);
    EXPECT_EQ(podium->places,
              (std::vector<PodiumPlace>{{1, {u"ГребецF Олег (2001)"_s}},
                                        {2, {u"ГребецA Олег (1, 2001)"_s, u"ГребецB Олег (2001)"_s}}}));
    EXPECT_TRUE(data.issues.contains(u"R4 мужчины: протокол не утверждён, в отчёте предварительные результаты"_s));

    upsertPublication(db, kCombined, cat, kResultProtocol, ProtocolStatus::Official, test::kCreatedAt);
    // Reassigning data leaves podium pointing at the old results, so podium must not be used from
    // here on.
    data = buildChiefReport(db);
    EXPECT_FALSE(data.issues.contains(u"R4 мужчины: протокол не утверждён, в отчёте предварительные результаты"_s));
}

TEST_F(ChiefReportBuildTest, SourcesOfThePlacesAndTheirIssues)
{
    // Three situations side by side: a single discipline supplies the places itself, two
    // disciplines without a combined standing supply none, and a discipline without finishes has
    // nothing to show yet.
    const CategoryId sprintOnly = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint});
    const CategoryId twoNoCombined = category(u"R4"_s, u"open"_s, u"F"_s, {kSprint, kSlalom});
    const CategoryId notRunYet = category(u"R6"_s, u"open"_s, u"M"_s, {kSlalom});

    const QString main = person(u"Основной"_s, u"M"_s, u"МС"_s, {});
    const QString reserve = person(u"Запасной"_s, u"M"_s, u"КМС"_s, {});
    const CrewId winner = crew(sprintOnly, team(u"Победа"_s), 1, {main});
    addCrewMember(db, winner, reserve, true);
    const CrewId second = crew(sprintOnly, team(u"Вторые"_s), 2, {person(u"Вторых"_s, u"M"_s, u"I"_s, {})});
    // The podium prints who raced: the reserve came in for the sprint.
    setDisciplineLineup(db, winner, kSprint, {reserve});
    finishRun(winner, kSprint, 9000);
    finishRun(second, kSprint, 9500);
    const CrewId woman = crew(twoNoCombined, team(u"Женщины"_s), 1, {person(u"Гребцова"_s, u"F"_s, u"I"_s, {})});
    finishRun(woman, kSprint, 9000);
    crew(notRunYet, team(u"Ждущие"_s), 1, {person(u"Ждущий"_s, u"M"_s, u"I"_s, {})});
    // The men's R4 sprint is the one official protocol here, so that category raises no issue
    // while the R6 one does.
    upsertPublication(db, kSprint, sprintOnly, kResultProtocol, ProtocolStatus::Official, test::kCreatedAt);

    const ChiefReportData data = buildChiefReport(db);
    ASSERT_EQ(data.results.size(), 1u); // no places yet in the slalom, none taken without a combined standing
    EXPECT_EQ(data.results[0].category, u"R4 мужчины"_s);
    EXPECT_EQ(data.results[0].source, disciplineLabel(kSprint));
    EXPECT_EQ(data.results[0].places, (std::vector<PodiumPlace>{{1, {u"Запасной Олег (КМС, 2001)"_s}},
                                                                {2, {u"Вторых Олег (1, 2001)"_s}}}));
    // Category issues come first, then those of the panel, which is empty because this test enters
    // no judges.
    EXPECT_EQ(data.issues, (QStringList{u"R4 женщины: нет многоборья — результаты в отчёт не попали"_s,
                                        u"R6 мужчины: протокол не утверждён, в отчёте предварительные результаты"_s,
                                        u"Нет главного судьи"_s, u"Нет главного секретаря"_s}));
}

TEST_F(ChiefReportBuildTest, PanelFieldsAndDefaults)
{
    Judge chief = test::makeJudge(u"Соколова"_s);
    chief.certificate = u"Приказ №5"_s;
    upsertJudge(db, chief);
    setJudgePositions(db, chief.id, {u"chief_judge"_s});
    // Left without a certificate, this judge is the one counted in the issue checked below.
    Judge secretary = test::makeJudge(u"Орлов"_s, u"Пётр"_s);
    upsertJudge(db, secretary);
    setJudgePositions(db, secretary.id, {u"chief_secretary"_s});
    // Has no certificate either but holds no position, so the report leaves this judge out and the
    // count stays at 1, not 2.
    Judge offPanel = test::makeJudge(u"Вне"_s);
    upsertJudge(db, offPanel);

    ChiefReportChanges changes;
    changes.conclusion = u"Замечаний нет"_s;
    updateChiefReport(db, changes);

    const ChiefReportData data = buildChiefReport(db);
    ASSERT_TRUE(data.chiefJudge);
    EXPECT_EQ(data.chiefJudge->judge.id, chief.id);
    ASSERT_TRUE(data.chiefSecretary);
    EXPECT_EQ(data.chiefSecretary->judge.id, secretary.id);
    ASSERT_EQ(data.judges.size(), 2u);
    EXPECT_EQ(data.judges[0].id, chief.id);
    EXPECT_EQ(data.judges[0].position, u"Главный судья"_s);
    EXPECT_EQ(data.issues, QStringList{u"Судей без удостоверения: 1"_s});
    EXPECT_EQ(data.report.conclusion, u"Замечаний нет"_s);
    // The built report carries the fields with defaults already applied: the entered conclusion
    // stays and the blank base takes its standard text.
    EXPECT_EQ(data.report.sportBase, chiefReportDefaults().sportBase.text);
    EXPECT_EQ(data.info.uid, u"11111111-2222-3333-4444-555555555555"_s);
}

} // namespace
} // namespace plyx
