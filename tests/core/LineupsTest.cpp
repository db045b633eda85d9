#include "core/lineups.h"

#include "CompetitionFixture.h"
#include "core/checks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;
using test::makeAthlete;

const QString kSprint = u"sprint"_s;
const QString kParallel = u"parallel"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;
const QString kCombined = u"combined"_s;

const QString kOutNotInLineup = u"Заменяемый гребец не в составе на дисциплину"_s;
const QString kAlreadyInLineup = u"Гребец уже в составе на дисциплину"_s;
const QString kNotEntered = u"Гребец не заявлен в составе экипажа: заменять можно только среди заявленных (II.2.3)"_s;

// An R4 men's crew of four main members and one reserve, and a second crew
// of the same category whose members are not entered in the first.
class LineupTest : public CompetitionFixture {
protected:
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        categoryId = category(u"R4"_s, u"open"_s, u"M"_s);
        a = athlete(u"Алексеев"_s);
        b = athlete(u"Борисов"_s);
        c = athlete(u"Волков"_s);
        d = athlete(u"Григорьев"_s);
        r = athlete(u"Дмитриев"_s);
        stranger = athlete(u"Чужой"_s);
        crewId = crew(categoryId, team(u"Бия"_s), 1);
        // The reserve is entered between main members: line-ups still list him last.
        addCrewMember(db, crewId, a, false);
        addCrewMember(db, crewId, b, false);
        addCrewMember(db, crewId, r, true);
        addCrewMember(db, crewId, c, false);
        addCrewMember(db, crewId, d, false);
        otherCrewId = crew(categoryId, team(u"Катунь"_s), 2, {stranger});
    }

    SubstitutionRequest request(const QString& discipline, const QString& outId, const QString& inId) const
    {
        SubstitutionRequest req;
        req.crewId = crewId;
        req.discipline = discipline;
        req.outId = outId;
        req.inId = inId;
        req.at = u"2024-05-02T09:30:00.000Z"_s;
        req.reason = u"травма"_s;
        return req;
    }

    Crew crewRecord(CrewId id) const
    {
        for (const Crew& crew : listCrews(db, categoryId))
            if (crew.id == id)
                return crew;
        ADD_FAILURE() << "crew " << id << " not found";
        return {};
    }

    std::int64_t storedRows(const QString& discipline) const
    {
        return count(u"SELECT COUNT(*) FROM discipline_lineup WHERE crew_id = ? AND discipline = ?"_s,
                     {crewId, discipline});
    }

    void publish(const QString& discipline, const QString& kind, const QString& status)
    {
        db.run(u"INSERT INTO publication (discipline, category_id, kind, status) VALUES (?, ?, ?, ?)"_s,
               {discipline, categoryId, kind, status});
    }

    CategoryId categoryId = 0;
    CrewId crewId = 0;
    CrewId otherCrewId = 0;
    QString a, b, c, d, r, stranger;
};

// ---- Reading and storing line-ups --------------------------------------------

TEST_F(LineupTest, WithoutStoredRowsEveryDisciplineUsesTheMainMembers)
{
    const QStringList main = {a, b, c, d};
    EXPECT_EQ(mainLineup(db, crewId), main);
    for (const QString& discipline : disciplineIds()) {
        SCOPED_TRACE(discipline.toStdString());
        EXPECT_EQ(disciplineLineup(db, crewId, discipline), main);
    }
    EXPECT_EQ(mainLineup(db, otherCrewId), QStringList{stranger});
}

TEST_F(LineupTest, StoredLineupIsReadInMemberOrderWithReservesLast)
{
    setDisciplineLineup(db, crewId, kSlalom, {r, d, a, c});
    EXPECT_EQ(disciplineLineup(db, crewId, kSlalom), (QStringList{a, c, d, r}));
    EXPECT_EQ(storedRows(kSlalom), 4);

    // A second call replaces the rows rather than adding to them.
    setDisciplineLineup(db, crewId, kSlalom, {b, c});
    EXPECT_EQ(disciplineLineup(db, crewId, kSlalom), (QStringList{b, c}));
    EXPECT_EQ(storedRows(kSlalom), 2);
    EXPECT_EQ(disciplineLineup(db, crewId, kSprint), (QStringList{a, b, c, d}));
}

TEST_F(LineupTest, SettingALineupIsAllOrNothing)
{
    setDisciplineLineup(db, crewId, kSprint, {a, b, c, r});
    // The unknown athlete violates the foreign key after the old rows were deleted.
    EXPECT_THROW(setDisciplineLineup(db, crewId, kSprint, {a, b, u"no-such-athlete"_s}), Error);
    EXPECT_EQ(disciplineLineup(db, crewId, kSprint), (QStringList{a, b, c, r}));
}

TEST_F(LineupTest, AthletesWhoLeftTheCrewDropOutOfStoredLineups)
{
    setDisciplineLineup(db, crewId, kSprint, {a, b, c, r});
    removeCrewMember(db, crewId, b);
    const QStringList lineup = disciplineLineup(db, crewId, kSprint);
    EXPECT_EQ(lineup, (QStringList{a, c, r}));
    // The row is still stored; reading ignores it.
    EXPECT_EQ(storedRows(kSprint), 4);

    const Crew crew = crewRecord(crewId);
    std::vector<CrewEntryMember> members;
    for (const CrewMember& m : crew.members)
        members.push_back(crewEntryMember(m.athlete, m.isReserve));
    const std::vector<Issue> issues = checkLineup({u"R4"_s, u"open"_s, u"M"_s}, members, lineup);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, u"В составе на дисциплину 3 из 4 гребцов (II.2.4)"_s);

    // Every stored athlete gone: the stored line-up is empty, not the main members.
    setDisciplineLineup(db, crewId, kLong, {b});
    EXPECT_TRUE(disciplineLineup(db, crewId, kLong).isEmpty());
    // Without stored rows the main line-up follows the members as they are now.
    EXPECT_EQ(disciplineLineup(db, crewId, kSlalom), (QStringList{a, c, d}));
}

// ---- Substitutions ---------------------------------------------------------------

TEST_F(LineupTest, FirstSubstitutionStoresTheWholeLineupOfThatDisciplineOnly)
{
    db.run(u"INSERT INTO start_list (discipline, crew_id, position, start_time) VALUES (?, ?, 1, '10:00:00')"_s,
           {kSprint, crewId});
    db.run(u"INSERT INTO run (crew_id, discipline, attempt, time_cs) VALUES (?, ?, 1, 12345)"_s, {crewId, kSprint});

    substitute(db, request(kSprint, b, r));

    EXPECT_EQ(disciplineLineup(db, crewId, kSprint), (QStringList{a, c, d, r}));
    EXPECT_EQ(storedRows(kSprint), 4);
    for (const QString& other : {kParallel, kSlalom, kLong, kCombined}) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_EQ(disciplineLineup(db, crewId, other), (QStringList{a, b, c, d}));
        EXPECT_EQ(storedRows(other), 0);
    }

    const std::vector<LineupChange> changes = loadLineupChanges(db);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].crewId, crewId);
    EXPECT_EQ(changes[0].discipline, kSprint);
    EXPECT_EQ(changes[0].outId, b);
    EXPECT_EQ(changes[0].inId, r);
    EXPECT_EQ(changes[0].at, u"2024-05-02T09:30:00.000Z"_s);
    EXPECT_EQ(changes[0].reason, u"травма"_s);
    EXPECT_EQ(changes[0].approvedBy, QString());

    // Runs and start lists are left as they were.
    EXPECT_EQ(count(u"SELECT time_cs FROM run WHERE crew_id = ?"_s, {crewId}), 12345);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_list WHERE crew_id = ?"_s, {crewId}), 1);
}

TEST_F(LineupTest, SubstitutionInAnR6CrewStoresAllSix)
{
    const CategoryId r6 = category(u"R6"_s, u"open"_s, u"M"_s);
    QStringList ids;
    for (int i = 0; i < 6; ++i)
        ids.append(athlete(u"Шестой%1"_s.arg(i)));
    const QString reserve = athlete(u"Запасной"_s);
    const CrewId six = crew(r6, team(u"Шестёрка"_s), 7, ids);
    addCrewMember(db, six, reserve, true);

    SubstitutionRequest req = request(kLong, ids[0], reserve);
    req.crewId = six;
    substitute(db, req);

    QStringList expected = ids.mid(1);
    expected.append(reserve);
    EXPECT_EQ(disciplineLineup(db, six, kLong), expected);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM discipline_lineup WHERE crew_id = ? AND discipline = ?"_s, {six, kLong}),
              6);
}

TEST_F(LineupTest, SubstitutingBackRestoresTheMainLineupAndKeepsBothChanges)
{
    substitute(db, request(kSlalom, c, r));
    substitute(db, request(kSlalom, r, c));

    EXPECT_EQ(disciplineLineup(db, crewId, kSlalom), (QStringList{a, b, c, d}));
    const std::vector<LineupChange> changes = loadLineupChanges(db, kSlalom);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ((SubstitutionPair{changes[0].outId, changes[0].inId}), (SubstitutionPair{c, r}));
    EXPECT_EQ((SubstitutionPair{changes[1].outId, changes[1].inId}), (SubstitutionPair{r, c}));
    EXPECT_LT(changes[0].id, changes[1].id);
}

TEST_F(LineupTest, AMainMemberSubstitutedOutMayComeBackForAnother)
{
    substitute(db, request(kSprint, a, r));
    substitute(db, request(kSprint, d, a));
    EXPECT_EQ(disciplineLineup(db, crewId, kSprint), (QStringList{a, b, c, r}));
}

TEST_F(LineupTest, RefusedSubstitutionsChangeNothing)
{
    // One earlier substitution, so refusals are also checked against a stored line-up.
    substitute(db, request(kSprint, a, r));

    struct Case {
        const char* name;
        QString discipline;
        QString outId;
        QString inId;
        QString message;
    };
    const std::vector<Case> cases = {
        {"outgoing athlete is the reserve", kParallel, r, a, kOutNotInLineup},
        {"outgoing athlete already went out", kSprint, a, d, kOutNotInLineup},
        {"outgoing athlete from another crew", kParallel, stranger, r, kOutNotInLineup},
        {"outgoing check comes first", kParallel, stranger, stranger, kOutNotInLineup},
        {"incoming main member already races", kParallel, a, b, kAlreadyInLineup},
        {"incoming reserve already came in", kSprint, b, r, kAlreadyInLineup},
        {"an athlete replacing himself", kParallel, c, c, kAlreadyInLineup},
        {"incoming athlete of another crew", kParallel, a, stranger, kNotEntered},
        {"incoming athlete unknown", kSprint, b, u"no-such-athlete"_s, kNotEntered},
        {"empty incoming id", kSprint, b, u""_s, kNotEntered},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QStringList before = disciplineLineup(db, crewId, k.discipline);
        try {
            substitute(db, request(k.discipline, k.outId, k.inId));
            ADD_FAILURE() << "substitution was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), k.message);
        }
        EXPECT_EQ(disciplineLineup(db, crewId, k.discipline), before);
    }
    EXPECT_EQ(storedRows(kParallel), 0);
    EXPECT_EQ(loadLineupChanges(db).size(), 1u);
}

TEST_F(LineupTest, AthleteRemovedFromTheCrewCannotComeIn)
{
    removeCrewMember(db, crewId, r);
    try {
        substitute(db, request(kSprint, a, r));
        FAIL() << "substitution was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), kNotEntered);
    }
}

TEST_F(LineupTest, ChangesLoadInOrderAndByDiscipline)
{
    substitute(db, request(kSlalom, a, r));
    substitute(db, request(kSprint, b, r));
    SubstitutionRequest other = request(kSlalom, stranger, a);
    other.crewId = otherCrewId;
    addCrewMember(db, otherCrewId, a, true);
    substitute(db, other);

    const auto pairs = [](const std::vector<LineupChange>& changes) {
        std::vector<SubstitutionPair> result;
        for (const LineupChange& ch : changes)
            result.push_back({ch.outId, ch.inId});
        return result;
    };
    EXPECT_EQ(pairs(loadLineupChanges(db)),
              (std::vector<SubstitutionPair>{{a, r}, {b, r}, {stranger, a}}));
    EXPECT_EQ(pairs(loadLineupChanges(db, kSlalom)), (std::vector<SubstitutionPair>{{a, r}, {stranger, a}}));
    EXPECT_EQ(pairs(loadLineupChanges(db, kSprint)), (std::vector<SubstitutionPair>{{b, r}}));
    EXPECT_TRUE(loadLineupChanges(db, kLong).empty());
    EXPECT_EQ(loadLineupChanges(db, kSlalom)[1].crewId, otherCrewId);
}

// ---- Pairs from the dialog ----------------------------------------------------------

TEST(LineupPairs, WorkingLineupAgainstStartingLineup)
{
    const QStringList start = {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    struct Case {
        const char* name;
        QStringList working;
        std::vector<SubstitutionPair> pairs;
    };
    const std::vector<Case> cases = {
        {"nothing swapped", start, {}},
        {"one swap in place", {u"A"_s, u"R"_s, u"C"_s, u"D"_s}, {{u"B"_s, u"R"_s}}},
        // A→R, B→X, R→A: only B's swap is left.
        {"one athlete swapped out and back", {u"A"_s, u"X"_s, u"C"_s, u"D"_s}, {{u"B"_s, u"X"_s}}},
        {"two swaps pair in starting and working order",
         {u"Y"_s, u"B"_s, u"X"_s, u"D"_s},
         {{u"A"_s, u"Y"_s}, {u"C"_s, u"X"_s}}},
        // A→R, then B→A: A is back, only B went out.
        {"swapped-out athlete brought back for another", {u"R"_s, u"A"_s, u"C"_s, u"D"_s}, {{u"B"_s, u"R"_s}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(substitutionPairs(start, k.working), k.pairs);
    }
}

// ---- Remaining disciplines ---------------------------------------------------------------

TEST_F(LineupTest, RemainingDisciplinesFollowTheOrderAndSkipOfficialProtocols)
{
    EXPECT_EQ(remainingDisciplines(db, kSprint, categoryId), (QStringList{kParallel, kSlalom, kLong, kCombined}));
    EXPECT_EQ(remainingDisciplines(db, kSlalom, categoryId), (QStringList{kLong, kCombined}));
    EXPECT_EQ(remainingDisciplines(db, kLong, categoryId), (QStringList{kCombined}));
    EXPECT_TRUE(remainingDisciplines(db, kCombined, categoryId).isEmpty());
    EXPECT_TRUE(remainingDisciplines(db, u"rowing"_s, categoryId).isEmpty());

    publish(kParallel, u"result"_s, u"official"_s);
    publish(kSlalom, u"result"_s, u"preliminary"_s);
    publish(kLong, u"result"_s, u"draft"_s);
    publish(kLong, u"start"_s, u"official"_s); // a start protocol does not count
    publish(kCombined, u"result"_s, u"official"_s);
    EXPECT_EQ(remainingDisciplines(db, kSprint, categoryId), (QStringList{kSlalom, kLong}));

    // Another category's official protocols do not matter; disciplines it does not run are left out.
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s, {kCombined, kSlalom, kSprint});
    EXPECT_EQ(remainingDisciplines(db, kSprint, women), (QStringList{kSlalom, kCombined}));
    const CategoryId noCombined = category(u"R6"_s, u"open"_s, u"M"_s, {kSprint, kLong});
    EXPECT_EQ(remainingDisciplines(db, kSprint, noCombined), (QStringList{kLong}));
}

// ---- Saving the dialog --------------------------------------------------------------------

TEST_F(LineupTest, SavingWithoutTheOptionChangesOnlyThisDiscipline)
{
    const QString before = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    saveSubstitutions(db, crewId, kParallel, {{b, r}}, u"  болезнь \n"_s, false, false);
    const QString after = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    EXPECT_EQ(disciplineLineup(db, crewId, kParallel), (QStringList{a, c, d, r}));
    for (const QString& other : {kSprint, kSlalom, kLong, kCombined})
        EXPECT_EQ(disciplineLineup(db, crewId, other), (QStringList{a, b, c, d})) << other.toStdString();

    const std::vector<LineupChange> changes = loadLineupChanges(db);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].reason, u"болезнь"_s);
    EXPECT_EQ(changes[0].approvedBy, QString());
    // The current instant, as ISO 8601 UTC text with milliseconds.
    EXPECT_TRUE(QDateTime::fromString(changes[0].at, Qt::ISODateWithMs).isValid()) << changes[0].at.toStdString();
    EXPECT_TRUE(changes[0].at.endsWith(u'Z'));
    EXPECT_EQ(changes[0].at.size(), 24);
    EXPECT_GE(changes[0].at, before);
    EXPECT_LE(changes[0].at, after);
}

TEST_F(LineupTest, SavingForAllRemainingDisciplines)
{
    publish(kLong, u"result"_s, u"official"_s);
    // In the slalom B is already out, so the B→R pair is skipped there.
    substitute(db, request(kSlalom, b, r));
    // An earlier discipline is never touched.
    saveSubstitutions(db, crewId, kParallel, {{b, r}}, u"травма"_s, true, true);

    EXPECT_EQ(disciplineLineup(db, crewId, kSprint), (QStringList{a, b, c, d}));
    EXPECT_EQ(disciplineLineup(db, crewId, kParallel), (QStringList{a, c, d, r}));
    EXPECT_EQ(disciplineLineup(db, crewId, kSlalom), (QStringList{a, c, d, r}));
    EXPECT_EQ(disciplineLineup(db, crewId, kLong), (QStringList{a, b, c, d}));
    EXPECT_EQ(disciplineLineup(db, crewId, kCombined), (QStringList{a, c, d, r}));

    const std::vector<LineupChange> changes = loadLineupChanges(db);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1].discipline, kParallel);
    EXPECT_EQ(changes[2].discipline, kCombined);
    for (std::size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].approvedBy, u"ГСК"_s);
        EXPECT_EQ(changes[i].reason, u"травма"_s);
        EXPECT_EQ(changes[i].at, changes[1].at);
    }
}

TEST_F(LineupTest, AllRemainingSkipsADisciplineWhereTheIncomingAthleteAlreadyRaces)
{
    // In the long race R already replaced C; the A→R pair cannot apply there.
    substitute(db, request(kLong, c, r));
    saveSubstitutions(db, crewId, kSprint, {{a, r}}, {}, false, true);

    for (const QString& changed : {kSprint, kParallel, kSlalom, kCombined})
        EXPECT_EQ(disciplineLineup(db, crewId, changed), (QStringList{b, c, d, r})) << changed.toStdString();
    EXPECT_EQ(disciplineLineup(db, crewId, kLong), (QStringList{a, b, d, r}));
    EXPECT_EQ(loadLineupChanges(db, kLong).size(), 1u);
    EXPECT_EQ(loadLineupChanges(db).size(), 5u);
}

TEST_F(LineupTest, ARefusedPairStopsTheRestAndKeepsTheEarlierOnes)
{
    try {
        saveSubstitutions(db, crewId, kSprint, {{a, r}, {b, stranger}, {c, r}}, u"x"_s, false, true);
        FAIL() << "saving was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), kNotEntered);
    }
    EXPECT_EQ(disciplineLineup(db, crewId, kSprint), (QStringList{b, c, d, r}));
    // The option is applied after this discipline, so nothing else changed.
    EXPECT_EQ(disciplineLineup(db, crewId, kParallel), (QStringList{a, b, c, d}));
    EXPECT_EQ(loadLineupChanges(db).size(), 1u);
}

TEST_F(LineupTest, SavingNoPairsWritesNothing)
{
    saveSubstitutions(db, crewId, kSprint, {}, u"x"_s, true, true);
    EXPECT_TRUE(loadLineupChanges(db).empty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM discipline_lineup"_s), 0);
}

// ---- Roster texts ------------------------------------------------------------------------

TEST(LineupRoster, EachAthleteWithTheDetailsThatAreKnown)
{
    struct Case {
        const char* name;
        QString sex;
        QString birthDate;
        QString rank;
        bool reserve;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"male reserve, rank II", u"M"_s, u"2005-03-07"_s, u"II"_s, true,
         u"Орлов Иван Петрович (07.03.05, м, 2, запасной)"_s},
        {"no birth date, no rank", u"M"_s, u""_s, u""_s, false, u"Орлов Иван Петрович (м)"_s},
        {"woman, rank I", u"F"_s, u"1999-12-31"_s, u"I"_s, false, u"Орлов Иван Петрович (31.12.99, ж, 1)"_s},
        {"rank III", u"M"_s, u""_s, u"III"_s, false, u"Орлов Иван Петрович (м, 3)"_s},
        {"title kept", u"F"_s, u"2010-01-02"_s, u"КМС"_s, true, u"Орлов Иван Петрович (02.01.10, ж, КМС, запасной)"_s},
        {"youth rank kept", u"M"_s, u""_s, u"1ю"_s, false, u"Орлов Иван Петрович (м, 1ю)"_s},
        {"no rank written as such", u"M"_s, u""_s, u"б/р"_s, false, u"Орлов Иван Петрович (м, б/р)"_s},
        {"unreadable birth date left out", u"M"_s, u"2005"_s, u""_s, false, u"Орлов Иван Петрович (м)"_s},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Athlete athlete = makeAthlete(u"Орлов"_s, k.sex, k.birthDate);
        athlete.sportRank = k.rank;
        EXPECT_EQ(rosterText({{athlete, k.reserve}}), k.expected);
    }
}

TEST(LineupRoster, AthletesJoinedInTheGivenOrder)
{
    Athlete first = makeAthlete(u"Орлов"_s, u"M"_s, u"2004-06-01"_s);
    first.sportRank = u"МС"_s;
    Athlete second = makeAthlete(u"Соколова"_s, u"F"_s, {}, u"Мария"_s);
    second.middleName.clear();
    second.sportRank.clear();
    EXPECT_EQ(rosterText({{first, false}, {second, true}}),
              u"Орлов Иван Петрович (01.06.04, м, МС), Соколова Мария (ж, запасной)"_s);
    EXPECT_EQ(rosterText({{second, false}, {first, false}}),
              u"Соколова Мария (ж), Орлов Иван Петрович (01.06.04, м, МС)"_s);
    EXPECT_EQ(rosterText({}), QString());
}

TEST_F(LineupTest, DisciplineRosterPrintsTheLineupWithoutReserveMarks)
{
    Athlete reserve = listAthletes(db)[4];
    ASSERT_EQ(reserve.id, r);
    reserve.birthDate = u"2005-03-07"_s;
    reserve.sportRank = u"II"_s;
    upsertAthlete(db, reserve);
    substitute(db, request(kSprint, b, r));

    const Crew crew = crewRecord(crewId);
    const QString rest = u"Волков Иван Петрович (м, б/р), Григорьев Иван Петрович (м, б/р), "_s;
    EXPECT_EQ(disciplineRoster(db, crew, kSprint),
              u"Алексеев Иван Петрович (м, б/р), "_s + rest + u"Дмитриев Иван Петрович (07.03.05, м, 2)"_s);
    EXPECT_EQ(disciplineRoster(db, crew, kSlalom),
              u"Алексеев Иван Петрович (м, б/р), Борисов Иван Петрович (м, б/р), "_s + rest.chopped(2));

    std::vector<QString> ids;
    for (const Athlete& athlete : lineupAthletes(db, crew, kSprint))
        ids.push_back(athlete.id);
    EXPECT_EQ(ids, (std::vector<QString>{a, c, d, r}));
}

TEST_F(LineupTest, SubstitutionNoteNamesWhoWentOutAndWhoCameIn)
{
    EXPECT_EQ(substitutionNote(db, crewRecord(crewId), kSprint), QString());

    substitute(db, request(kSprint, b, r));
    EXPECT_EQ(substitutionNote(db, crewRecord(crewId), kSprint), u"замена: Борисов И.П. → Дмитриев И.П."_s);
    EXPECT_EQ(substitutionNote(db, crewRecord(crewId), kSlalom), QString());

    // A main member replacing another is no newcomer; only the reserve came in.
    substitute(db, request(kSprint, a, b));
    EXPECT_EQ(substitutionNote(db, crewRecord(crewId), kSprint), u"замена: Алексеев И.П. → Дмитриев И.П."_s);

    // Two out, two in, each side in member order.
    const QString second = athlete(u"Ефимов"_s);
    addCrewMember(db, crewId, second, true);
    substitute(db, request(kLong, d, second));
    substitute(db, request(kLong, a, r));
    EXPECT_EQ(substitutionNote(db, crewRecord(crewId), kLong),
              u"замена: Алексеев И.П., Григорьев И.П. → Дмитриев И.П., Ефимов И.П."_s);

    // Substituted back: nothing missing, no note.
    substitute(db, request(kSprint, r, a));
    EXPECT_EQ(substitutionNote(db, crewRecord(crewId), kSprint), QString());
}

} // namespace
} // namespace plyx
