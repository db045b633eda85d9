/*
 * Runs the entity functions against a database and compares what they read back, and in places the
 * raw rows, with expected values. Cases on the shared fixtures work on its `db` and build their
 * data in the order the references need: category and team, then crew, then the members, runs and
 * start lists that point at it. Plain cases open their own database or need none. Direct SQL sets
 * up or inspects what the structs do not show, such as NULL against empty text, rows removed by a
 * cascade, or a judge's grade. Exact error texts are compared too, so changing a message means
 * changing its test.
 */
#include "core/entities.h"

#include "CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;
using test::makeAthlete;
using test::makeJudge;

// Adds two ways to flatten a crew list, so that order can be compared as one vector. GoogleTest
// builds a new fixture object for each test, so tests must not count on rows left by an earlier
// one.
class EntitiesTest : public CompetitionFixture {
protected:
    // Reads the crews again on each call and keeps their listed order. A crew without a number
    // stays in the result as an empty optional, so the vector has one entry per crew: numbers 3,
    // none, 1, none come back as 1, 3, none, none.
    std::vector<std::optional<int>> numbers(CategoryId categoryId) const
    {
        std::vector<std::optional<int>> result;
        for (const Crew& c : listCrews(db, categoryId))
            result.push_back(c.startNumber);
        return result;
    }

    // Takes a list already read rather than a category, so the same helper serves listCrews,
    // participatingCrews and nonParticipatingCrews.
    std::vector<CrewId> ids(const std::vector<Crew>& crews) const
    {
        std::vector<CrewId> result;
        for (const Crew& c : crews)
            result.push_back(c.id);
        return result;
    }
};

// ---- Competition record ----------------------------------------------------

TEST(EntitiesCompetition, InitWritesTheRowForEachTemplate)
{
    // `requested` goes into initCompetition and `storedTemplate` is what must be read back. The
    // two differ where the request names no known template: "no-such-template" is stored as
    // "standard" instead of raising an error.
    struct Case {
        QString requested;
        QString storedTemplate;
        QString status;
    };
    const std::vector<Case> cases = {
        {u"standard"_s, u"standard"_s, u"other"_s},
        {u"gornaya-voda"_s, u"gornaya-voda"_s, u"other"_s},
        {u"no-such-template"_s, u"standard"_s, u"other"_s},
        {u""_s, u"standard"_s, u"other"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.toStdString());
        // A new database per case, so the row read back can come from this case's initCompetition
        // alone.
        Database db;
        // The migrations have to run first, because initCompetition writes into a table they
        // create.
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        initCompetition(db, u"uid-1"_s, u"2024-05-01T08:00:00.000Z"_s, c.requested);
        const CompetitionInfo info = readCompetition(db);
        EXPECT_EQ(info.uid, u"uid-1"_s);
        EXPECT_EQ(info.templateId, c.storedTemplate);
        EXPECT_EQ(info.status, c.status);
        EXPECT_TRUE(info.allowOutOfCompetition);
        EXPECT_EQ(info.rulesEdition, u"minsport-349-2022"_s);
        EXPECT_EQ(info.createdAt, u"2024-05-01T08:00:00.000Z"_s);
        // One timestamp fills both columns at the start, so a later difference between them means
        // the record was updated.
        EXPECT_EQ(info.updatedAt, info.createdAt);
        EXPECT_EQ(info.territoryDisplay, u"auto"_s);
        // A null QString compares equal to an empty one, so this check accepts either; where NULL
        // itself matters, the tests ask with SQL.
        EXPECT_EQ(info.title, QString());
        EXPECT_EQ(info.dateStart, QString());
        EXPECT_EQ(info.slalomGates, 0);
    }
}

// The schema is in place but initCompetition was not called, so the table exists and is empty.
// readCompetition must raise an error here rather than hand back a default record.
TEST(EntitiesCompetition, ReadingAFileWithoutTheRowFails)
{
    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    try {
        readCompetition(db);
        // FAIL records the failure and returns from the test body, so the handler below deals with
        // errors from readCompetition and not with this failure.
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"В файле нет сведений о соревновании"_s);
    }
}

// Works in two passes: a wide change first, then one of two fields, which shows that fields left
// unset keep the values of the first pass.
TEST_F(EntitiesTest, UpdateCompetitionWritesExactlyTheGivenColumns)
{
    // The text values below all differ from one another, so two columns swapped in the UPDATE
    // would show up as a mismatch.
    CompetitionChanges first;
    first.title = u"Кубок Катуни"_s;
    first.status = u"ЧР"_s;
    first.dateStart = u"2024-07-05"_s;
    first.dateEnd = u"2024-07-07"_s;
    first.river = u"Катунь"_s;
    first.rapid = u"Тельдекпень"_s;
    first.locality = u"Чемал"_s;
    first.region = u"Республика Алтай"_s;
    first.organizer = u"ФРР"_s;
    first.territoryDisplay = u"district"_s;
    first.allowOutOfCompetition = false;
    first.ekpNumber = u"12345"_s;
    first.ekpStatus = u"включено"_s;
    // One column holds several lines here; the line break has to come back unchanged.
    first.organizations = u"Минспорт\nФРР"_s;
    first.websites = u"raft.ru"_s;
    first.sportCode = u"0840005411Я"_s;
    first.slalomGates = 12;
    updateCompetition(db, first, u"2024-05-02T10:00:00.000Z"_s);

    CompetitionInfo info = readCompetition(db);
    EXPECT_EQ(info.title, u"Кубок Катуни"_s);
    EXPECT_EQ(info.status, u"ЧР"_s);
    EXPECT_EQ(info.dateStart, u"2024-07-05"_s);
    EXPECT_EQ(info.dateEnd, u"2024-07-07"_s);
    EXPECT_EQ(info.river, u"Катунь"_s);
    EXPECT_EQ(info.rapid, u"Тельдекпень"_s);
    EXPECT_EQ(info.locality, u"Чемал"_s);
    EXPECT_EQ(info.region, u"Республика Алтай"_s);
    EXPECT_EQ(info.organizer, u"ФРР"_s);
    EXPECT_EQ(info.territoryDisplay, u"district"_s);
    EXPECT_FALSE(info.allowOutOfCompetition);
    EXPECT_EQ(info.ekpNumber, u"12345"_s);
    EXPECT_EQ(info.ekpStatus, u"включено"_s);
    EXPECT_EQ(info.organizations, u"Минспорт\nФРР"_s);
    EXPECT_EQ(info.websites, u"raft.ru"_s);
    EXPECT_EQ(info.sportCode, u"0840005411Я"_s);
    EXPECT_EQ(info.slalomGates, 12);
    // updatedAt takes the timestamp passed to the call, while createdAt keeps the value from the
    // fixture.
    EXPECT_EQ(info.updatedAt, u"2024-05-02T10:00:00.000Z"_s);
    EXPECT_EQ(info.createdAt, test::kCreatedAt);

    // A single change leaves the rest alone; an emptied date becomes NULL.
    CompetitionChanges second;
    // Assigning QString() still counts as giving the field, which is not the same as leaving it
    // untouched: dateEnd is cleared, while title and dateStart survive.
    second.dateEnd = QString();
    second.allowOutOfCompetition = true;
    updateCompetition(db, second, u"2024-05-03T10:00:00.000Z"_s);
    info = readCompetition(db);
    EXPECT_EQ(info.title, u"Кубок Катуни"_s);
    EXPECT_EQ(info.dateStart, u"2024-07-05"_s);
    EXPECT_EQ(info.dateEnd, QString());
    EXPECT_TRUE(info.allowOutOfCompetition);
    // Asked in SQL because the comparison above cannot tell a NULL date from an empty string.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM competition WHERE date_end IS NULL AND allow_nc = 1"_s), 1);
    EXPECT_EQ(info.updatedAt, u"2024-05-03T10:00:00.000Z"_s);
}

// An empty change set must not even refresh updatedAt. Two signs are checked: no change
// notification, and a timestamp still at the fixture's value rather than the 2030 one passed in.
TEST_F(EntitiesTest, UpdateCompetitionWithoutChangesWritesNothing)
{
    int notified = 0;
    // Subscribed after the fixture's setup, so the writes that created the competition are not in
    // the count.
    const Subscription subscription = db.onChange([&] { ++notified; });
    updateCompetition(db, {}, u"2030-01-01T00:00:00.000Z"_s);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(readCompetition(db).updatedAt, test::kCreatedAt);
}

// The title carries a quote, a bracket and an SQL statement. It comes back whole only if
// updateCompetition treats it as a value and not as part of the statement.
TEST_F(EntitiesTest, UpdateCompetitionStoresUserTextVerbatim)
{
    CompetitionChanges changes;
    changes.title = u"Кубок'); DROP TABLE crew; --"_s;
    updateCompetition(db, changes, u"2024-05-02T10:00:00.000Z"_s);
    EXPECT_EQ(readCompetition(db).title, u"Кубок'); DROP TABLE crew; --"_s);
    // Zero rows also means the table is still there, since SQLite rejects a query on a missing
    // table.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew"_s), 0);
}

// Goes through three calls on one database: a known template is stored, an unknown one falls back
// to "standard" as in initCompetition, and after the first category the change is refused.
TEST_F(EntitiesTest, ChangeTemplateOnlyWithoutCategories)
{
    changeTemplate(db, u"gornaya-voda"_s, u"2024-05-02T10:00:00.000Z"_s);
    CompetitionInfo info = readCompetition(db);
    EXPECT_EQ(info.templateId, u"gornaya-voda"_s);
    EXPECT_EQ(info.updatedAt, u"2024-05-02T10:00:00.000Z"_s);

    changeTemplate(db, u"unknown"_s, u"2024-05-03T10:00:00.000Z"_s);
    EXPECT_EQ(readCompetition(db).templateId, u"standard"_s);

    // One category is enough to block the change, even without crews in it.
    category(u"R4"_s, u"open"_s, u"M"_s);
    try {
        changeTemplate(db, u"gornaya-voda"_s, u"2024-05-04T10:00:00.000Z"_s);
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Шаблон нельзя сменить: в соревновании уже есть зачёты"_s);
    }
    // The refused call must leave no trace: the template and the timestamp are those of the call
    // on 05-03, not of the one on 05-04.
    info = readCompetition(db);
    EXPECT_EQ(info.templateId, u"standard"_s);
    EXPECT_EQ(info.updatedAt, u"2024-05-03T10:00:00.000Z"_s);
}

// changeTemplate swaps the template id and keeps the other settings. The status and the flag are
// set to values other than those initCompetition writes ("other" and true), so reapplying the
// defaults would be noticed.
TEST_F(EntitiesTest, ChangeTemplateDoesNotApplyTheTemplateDefaults)
{
    CompetitionChanges changes;
    changes.status = u"ЧР"_s;
    changes.allowOutOfCompetition = false;
    updateCompetition(db, changes, test::kCreatedAt);
    changeTemplate(db, u"gornaya-voda"_s, test::kCreatedAt);
    const CompetitionInfo info = readCompetition(db);
    EXPECT_EQ(info.status, u"ЧР"_s);
    EXPECT_FALSE(info.allowOutOfCompetition);
}

// ---- Categories ------------------------------------------------------------

TEST(EntitiesCategoryOrder, KeyFollowsClassThenAgeThenSex)
{
    // The key adds up class, age group and sex: R4 gives 0 and R6 gives 100, the age groups go up
    // in tens, and F adds 1. R6 u20 F is 100 + 30 + 1 = 131. The two festival groups both sit ten
    // below R6 open: gv14 M is 90 and gv18 F is 91. Age therefore does not separate them, which
    // leaves their order to a tie-break.
    struct Case {
        CategoryKey key;
        int expected;
    };
    const std::vector<Case> cases = {
        {{u"R4"_s, u"open"_s, u"M"_s}, 0},   {{u"R4"_s, u"open"_s, u"F"_s}, 1},
        {{u"R4"_s, u"u26"_s, u"M"_s}, 10},   {{u"R4"_s, u"u16"_s, u"F"_s}, 41},
        {{u"R6"_s, u"open"_s, u"M"_s}, 100}, {{u"R6"_s, u"u20"_s, u"F"_s}, 131},
        {{u"R6"_s, u"gv14"_s, u"M"_s}, 90},  {{u"R6"_s, u"gv18"_s, u"F"_s}, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.key.boatClass + u' ' + c.key.ageGroup + u' ' + c.key.sex).toStdString());
        EXPECT_EQ(categoryOrderKey(c.key), c.expected);
    }
}

// The categories are created out of order on purpose. Their keys are 141, 0, 1 and 30 in creation
// order, so the list must start with the second one created and end with the first.
TEST_F(EntitiesTest, ListCategoriesSortsByOrderKey)
{
    const CategoryId r6u16f = category(u"R6"_s, u"u16"_s, u"F"_s);
    const CategoryId r4openM = category(u"R4"_s, u"open"_s, u"M"_s);
    const CategoryId r4openF = category(u"R4"_s, u"open"_s, u"F"_s);
    const CategoryId r4u20m = category(u"R4"_s, u"u20"_s, u"M"_s);
    std::vector<CategoryId> order;
    for (const Category& c : listCategories(db))
        order.push_back(c.id);
    EXPECT_EQ(order, (std::vector<CategoryId>{r4openM, r4openF, r4u20m, r6u16f}));
}

// The order in which disciplines are passed in is not kept: lists come back in the fixed
// discipline order, both on creation and after a later change. QStringList comparison depends on
// order, so these checks cover it.
TEST_F(EntitiesTest, CategoryListsDisciplinesInDisciplineOrder)
{
    const CategoryId id = category(u"R4"_s, u"open"_s, u"M"_s, {u"combined"_s, u"sprint"_s, u"long"_s});
    const std::vector<Category> categories = listCategories(db);
    // Stops the test here if the list is empty, because the lines below index into it.
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].id, id);
    EXPECT_EQ(categories[0].boatClass, u"R4"_s);
    EXPECT_EQ(categories[0].ageGroup, u"open"_s);
    EXPECT_EQ(categories[0].sex, u"M"_s);
    EXPECT_EQ(categories[0].disciplines, (QStringList{u"sprint"_s, u"long"_s, u"combined"_s}));

    // The new list replaces the old one rather than adding to it, so sprint, long and combined are
    // gone afterwards.
    setCategoryDisciplines(db, id, {u"slalom"_s, u"parallel"_s});
    EXPECT_EQ(listCategories(db)[0].disciplines, (QStringList{u"parallel"_s, u"slalom"_s}));
    // findCategory is a separate entry point and has to give the same discipline order as
    // listCategories.
    const std::optional<Category> found = findCategory(db, {u"R4"_s, u"open"_s, u"M"_s});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->disciplines, (QStringList{u"parallel"_s, u"slalom"_s}));
}

TEST_F(EntitiesTest, NewCategoryHoldsAllFiveDisciplinesByDefault)
{
    category(u"R6"_s, u"u24"_s, u"F"_s);
    EXPECT_EQ(listCategories(db)[0].disciplines, disciplineIds());
}

// The duplicate surfaces as SqliteError, so it is the file's own constraint that refuses it. The
// count of one shows that the first category survives the failed attempt.
TEST_F(EntitiesTest, CategoryWithTheSameKeyIsRefusedByTheFile)
{
    category(u"R4"_s, u"open"_s, u"M"_s);
    EXPECT_THROW(category(u"R4"_s, u"open"_s, u"M"_s), SqliteError);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM category"_s), 1);
}

// Creation is all or nothing. Both tables are checked, because a category left without
// disciplines, or a sprint row left without its neighbour, would be half an insert.
TEST_F(EntitiesTest, FailedCategoryInsertLeavesNoCategoryBehind)
{
    // The second discipline breaks the CHECK: the category row must go too.
    EXPECT_THROW(category(u"R4"_s, u"open"_s, u"M"_s, {u"sprint"_s, u"marathon"_s}), SqliteError);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM category"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM category_discipline"_s), 0);
}

// The discipline list matters only when the category is created. The second call passes the full
// list, yet the category found keeps just sprint.
TEST_F(EntitiesTest, FindOrCreateCategoryReusesAnExistingOne)
{
    EXPECT_FALSE(findCategory(db, {u"R4"_s, u"u20"_s, u"M"_s}));
    const CategoryId created = findOrCreateCategory(db, {u"R4"_s, u"u20"_s, u"M"_s}, {u"sprint"_s});
    EXPECT_EQ(findOrCreateCategory(db, {u"R4"_s, u"u20"_s, u"M"_s}, disciplineIds()), created);
    const std::optional<Category> found = findCategory(db, {u"R4"_s, u"u20"_s, u"M"_s});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, created);
    EXPECT_EQ(found->disciplines, QStringList{u"sprint"_s});
    // Differs from the existing key in sex alone and must not match it.
    EXPECT_FALSE(findCategory(db, {u"R4"_s, u"u20"_s, u"F"_s}));
}

// Builds two categories with the same team and start number, then deletes one, so that each count
// tells the doomed rows from the kept ones.
TEST_F(EntitiesTest, DeletingACategoryRemovesItsCrewsAndMembers)
{
    const CategoryId doomed = category(u"R4"_s, u"open"_s, u"M"_s);
    const CategoryId kept = category(u"R4"_s, u"open"_s, u"F"_s);
    const QString t = team(u"Вега"_s);
    const QString a = athlete(u"Иванов"_s);
    const QString b = athlete(u"Петрова"_s, u"F"_s);
    const CrewId gone = crew(doomed, t, 1, {a});
    crew(kept, t, 1, {b});
    // The run hangs on the crew and the start order on the category, so the deletion has to reach
    // rows at both depths: category to crew to run, and category to start_order.
    db.run(u"INSERT INTO run (crew_id, discipline, attempt, time_cs) VALUES (?, 'sprint', 1, 9000)"_s, {gone});
    db.run(u"INSERT INTO start_order (discipline, category_id, mode) VALUES ('sprint', ?, 'draw')"_s, {doomed});

    deleteCategory(db, doomed);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM category"_s), 1);
    // These five rows belong to the kept category, which was created with the default disciplines;
    // the doomed one had five of its own.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM category_discipline"_s), 5);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew"_s), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_member WHERE athlete_id = ?"_s, {a}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_member WHERE athlete_id = ?"_s, {b}), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_order"_s), 0);
    // The copies of people stay in the file.
    EXPECT_EQ(listAthletes(db).size(), 2u);
}

// The women's category is created first but listed second, since its order key is 101 against 0
// for the men. That is why the indexes below are the reverse of the creation order.
TEST_F(EntitiesTest, CategorySummariesCountCrews)
{
    const CategoryId women = category(u"R6"_s, u"open"_s, u"F"_s, {u"sprint"_s});
    const CategoryId men = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString t = team(u"Вега"_s);
    crew(women, t, 1);
    crew(women, t, 2);
    EXPECT_EQ(crewCount(db, women), 2);
    EXPECT_EQ(crewCount(db, men), 0);

    const std::vector<CategorySummary> summaries = categorySummaries(db);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].key, (CategoryKey{u"R4"_s, u"open"_s, u"M"_s}));
    EXPECT_EQ(summaries[0].disciplines, disciplineIds());
    // A category without crews must still appear in the summaries, with a zero. A query that
    // merely joined to the crews would drop it.
    EXPECT_EQ(summaries[0].crewCount, 0);
    EXPECT_EQ(summaries[1].key, (CategoryKey{u"R6"_s, u"open"_s, u"F"_s}));
    EXPECT_EQ(summaries[1].disciplines, QStringList{u"sprint"_s});
    EXPECT_EQ(summaries[1].crewCount, 2);
}

// Overriding templateId() puts these tests in a festival competition while they keep the inherited
// helpers. The cases written for EntitiesTest are not run again for this class, because GoogleTest
// ties a case to the fixture it names.
class EntitiesGornayaVodaTest : public EntitiesTest {
protected:
    QString templateId() const override { return u"gornaya-voda"_s; }
};

// Shows which of the two limits is reported first. In the first case both the class R4 and the
// group u20 lie outside the template, and the message names the age group; the class is named in
// the third case, where the age group fits.
TEST_F(EntitiesGornayaVodaTest, TemplateLimitsTheCategories)
{
    struct Case {
        CategoryKey key;
        QString message;
    };
    const std::vector<Case> cases = {
        {{u"R4"_s, u"u20"_s, u"M"_s},
         u"Возрастная группа «до 20 лет» не входит в шаблон «Фестиваль «Горная вода»»"_s},
        {{u"R6"_s, u"open"_s, u"F"_s},
         u"Возрастная группа «мужчины, женщины» не входит в шаблон «Фестиваль «Горная вода»»"_s},
        {{u"R4"_s, u"gv18"_s, u"M"_s}, u"Класс судов R4 не входит в шаблон «Фестиваль «Горная вода»»"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        try {
            createCategory(db, c.key);
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining cases still run.
            ADD_FAILURE() << "expected an error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // None of the refused categories may have been written before its error was raised.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM category"_s), 0);
}

// On the order key the two men's categories tie at 90 and the two women's at 91. Within a tie the
// creation order decides, so gv18 comes before gv14 here because it was added first and not
// because of the ages.
TEST_F(EntitiesGornayaVodaTest, MenComeBeforeWomenInCreationOrder)
{
    const CategoryId gv18f = category(u"R6"_s, u"gv18"_s, u"F"_s);
    const CategoryId gv18m = category(u"R6"_s, u"gv18"_s, u"M"_s);
    const CategoryId gv14f = category(u"R6"_s, u"gv14"_s, u"F"_s);
    const CategoryId gv14m = category(u"R6"_s, u"gv14"_s, u"M"_s);
    std::vector<CategoryId> order;
    for (const Category& c : listCategories(db))
        order.push_back(c.id);
    EXPECT_EQ(order, (std::vector<CategoryId>{gv18m, gv14m, gv18f, gv14f}));
}

// R6 is a class the standard template accepts, so the age group alone causes this refusal.
TEST_F(EntitiesTest, StandardTemplateRefusesFestivalAgeGroups)
{
    try {
        category(u"R6"_s, u"gv14"_s, u"M"_s);
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Возрастная группа «14–17 лет» не входит в шаблон «Стандартное соревнование»"_s);
    }
}

// ---- People and teams ------------------------------------------------------

TEST_F(EntitiesTest, UpsertAthleteInsertsThenOverwrites)
{
    Athlete first = makeAthlete(u"Иванов"_s, u"M"_s, u"2000-03-04"_s);
    first.region = u"Москва"_s;
    first.club = u"Вега"_s;
    first.sportRank = u"КМС"_s;
    Athlete second = makeAthlete(u"Петрова"_s, u"F"_s);
    upsertAthlete(db, first);
    upsertAthlete(db, second);
    EXPECT_EQ(listAthletes(db), (std::vector<Athlete>{first, second}));
    // The second athlete was made without a birth date, which must be stored as NULL. The count
    // rises to two once the first athlete's date has been emptied as well.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM athlete WHERE birth_date IS NULL"_s), 1);

    first.lastName = u"Иванов-Сидоров"_s;
    first.birthDate = QString();
    first.country = u"Казахстан"_s;
    first.district = u"Бийск"_s;
    first.sportRank = u"МС"_s;
    // Same id as before, so the list stays at two athletes although the last name has changed.
    upsertAthlete(db, first);
    // Overwriting keeps the table order.
    EXPECT_EQ(listAthletes(db), (std::vector<Athlete>{first, second}));
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM athlete WHERE birth_date IS NULL"_s), 2);
}

TEST_F(EntitiesTest, NewAthleteGetsTheFixedDefaults)
{
    const Athlete a = makeAthlete(u"Сидоров"_s, u"M"_s);
    upsertAthlete(db, a);
    // Copied on purpose: front() refers into the list returned by the call, and a reference kept
    // here would dangle once that list is gone.
    const Athlete stored = listAthletes(db).front();
    EXPECT_EQ(stored.country, u"Россия"_s);
    EXPECT_EQ(stored.sportRank, u"б/р"_s);
}

// A judge's grade is not part of the Judge struct, so the struct comparison cannot show whether an
// overwrite resets it. The grade is therefore set and counted through SQL.
TEST_F(EntitiesTest, UpsertJudgeLeavesTheGradeAlone)
{
    Judge j = makeJudge(u"Смирнова"_s);
    j.judgeCategory = u"ССВК"_s;
    j.certificate = u"приказ № 5"_s;
    upsertJudge(db, j);
    EXPECT_EQ(listJudges(db), std::vector<Judge>{j});
    db.run(u"UPDATE judge SET grade = 'хорошо' WHERE id = ?"_s, {j.id});

    j.lastName = u"Смирнова-Ким"_s;
    j.judgeCategory = u"СС1К"_s;
    j.certificate = QString();
    j.region = u"Москва"_s;
    upsertJudge(db, j);
    EXPECT_EQ(listJudges(db), std::vector<Judge>{j});
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM judge WHERE grade = 'хорошо'"_s), 1);
}

// The list keeps the order of insertion: "Вега" stays ahead of "Алтай", which a sort by name would
// turn round. Overwriting the first team must not move it to the end either.
TEST_F(EntitiesTest, UpsertTeamInsertsThenOverwrites)
{
    Team a;
    a.id = test::newId();
    a.name = u"Вега"_s;
    a.club = u"СК Вега"_s;
    Team b;
    b.id = test::newId();
    b.name = u"Алтай"_s;
    upsertTeam(db, a);
    upsertTeam(db, b);
    a.name = u"Вега-2"_s;
    a.country = u"Беларусь"_s;
    a.region = u"Минская область"_s;
    a.district = u"Минск"_s;
    upsertTeam(db, a);
    EXPECT_EQ(listTeams(db), (std::vector<Team>{a, b}));
}

// ---- Crews -----------------------------------------------------------------

TEST_F(EntitiesTest, CrewsWithNumbersComeFirstThenTheRestById)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString t = team(u"Вега"_s);
    const CrewId c1 = crew(cat, t, 3);
    const CrewId c2 = crew(cat, t, std::nullopt);
    const CrewId c3 = crew(cat, t, 1);
    const CrewId c4 = crew(cat, t, std::nullopt);
    EXPECT_EQ(ids(listCrews(db, cat)), (std::vector<CrewId>{c3, c1, c2, c4}));
    EXPECT_EQ(numbers(cat), (std::vector<std::optional<int>>{1, 3, std::nullopt, std::nullopt}));
}

// Covers the nested data of a crew. Members come back with the reserves last, whatever the order
// they were added in.
TEST_F(EntitiesTest, ListCrewsCarriesTeamAndMembersInOrder)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const CategoryId other = category(u"R6"_s, u"open"_s, u"M"_s);
    Team vega;
    vega.id = test::newId();
    vega.name = u"Вега"_s;
    vega.region = u"Москва"_s;
    upsertTeam(db, vega);
    const Athlete reserve = makeAthlete(u"Запасной"_s, u"M"_s);
    const Athlete first = makeAthlete(u"Первый"_s, u"M"_s);
    const Athlete second = makeAthlete(u"Второй"_s, u"F"_s);
    // The reserve is added to the crew first and so gets the lowest position; being listed last
    // then has to come from the reserve flag.
    for (const Athlete& a : {reserve, first, second})
        upsertAthlete(db, a);
    const CrewId id = addCrew(db, cat, vega.id, 7, u"Тренеров"_s);
    addCrewMember(db, id, reserve.id, true);
    addCrewMember(db, id, first.id, false);
    addCrewMember(db, id, second.id, false);
    // A crew in another category with the same team, number and athlete. None of it may leak into
    // the list read below.
    crew(other, vega.id, 7, {first.id});

    const std::vector<Crew> crews = listCrews(db, cat);
    ASSERT_EQ(crews.size(), 1u);
    // Refers to the list already read, which later writes do not change; the checks on
    // outOfCompetition below therefore read the crews again.
    const Crew& c = crews[0];
    EXPECT_EQ(c.id, id);
    EXPECT_EQ(c.categoryId, cat);
    EXPECT_EQ(c.startNumber, 7);
    EXPECT_EQ(c.representative, u"Тренеров"_s);
    EXPECT_FALSE(c.outOfCompetition);
    EXPECT_EQ(c.team, vega);
    ASSERT_EQ(c.members.size(), 3u);
    EXPECT_EQ(c.members[0].athlete, first);
    EXPECT_FALSE(c.members[0].isReserve);
    EXPECT_EQ(c.members[1].athlete, second);
    EXPECT_FALSE(c.members[1].isReserve);
    EXPECT_EQ(c.members[2].athlete, reserve);
    EXPECT_TRUE(c.members[2].isReserve);

    setOutOfCompetition(db, id, true);
    EXPECT_TRUE(listCrews(db, cat)[0].outOfCompetition);
    setOutOfCompetition(db, id, false);
    EXPECT_FALSE(listCrews(db, cat)[0].outOfCompetition);
}

// Each step gives other fields and checks that the values left by earlier steps survive.
TEST_F(EntitiesTest, UpdateCrewWritesOnlyTheGivenChanges)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString vega = team(u"Вега"_s);
    const QString altai = team(u"Алтай"_s);
    const CrewId id = addCrew(db, cat, vega, 4, u"Тренеров"_s);

    CrewChanges coach;
    coach.representative = u"Новиков"_s;
    updateCrew(db, id, coach);
    Crew c = listCrews(db, cat)[0];
    EXPECT_EQ(c.representative, u"Новиков"_s);
    EXPECT_EQ(c.startNumber, 4);
    EXPECT_EQ(c.team.id, vega);

    CrewChanges moveTeam;
    moveTeam.teamId = altai;
    // The start number has three states in a change set: not given leaves it alone, given as an
    // empty optional clears it, and given with a value writes it. Hence the explicit
    // std::optional<int>{}: plain std::nullopt would mean "not given", and the crew would keep
    // number 4.
    moveTeam.startNumber = std::optional<int>{};
    updateCrew(db, id, moveTeam);
    c = listCrews(db, cat)[0];
    EXPECT_EQ(c.team.name, u"Алтай"_s);
    EXPECT_EQ(c.startNumber, std::nullopt);
    EXPECT_EQ(c.representative, u"Новиков"_s);

    CrewChanges renumber;
    renumber.startNumber = 9;
    updateCrew(db, id, renumber);
    EXPECT_EQ(listCrews(db, cat)[0].startNumber, 9);

    int notified = 0;
    const Subscription subscription = db.onChange([&] { ++notified; });
    // As with the competition record, an empty change set must cause no write and so no
    // notification.
    updateCrew(db, id, {});
    EXPECT_EQ(notified, 0);
}

TEST_F(EntitiesTest, StartNumbersAreUniqueWithinACategoryOnly)
{
    const CategoryId men = category(u"R4"_s, u"open"_s, u"M"_s);
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s);
    const QString t = team(u"Вега"_s);
    const CrewId five = crew(men, t, 5);
    // Two crews without a number may share a category, because a UNIQUE constraint in SQLite
    // treats NULLs as different from one another.
    crew(men, t, std::nullopt);
    crew(men, t, std::nullopt);

    EXPECT_TRUE(startNumberTaken(db, men, 5));
    // The last argument leaves one crew out of the search, so a crew being edited does not clash
    // with its own number.
    EXPECT_FALSE(startNumberTaken(db, men, 5, five));
    EXPECT_FALSE(startNumberTaken(db, men, 6));
    EXPECT_FALSE(startNumberTaken(db, women, 5));
    EXPECT_NO_THROW(crew(women, t, 5));
    // The database refuses the duplicate by itself, even when the caller has not asked
    // startNumberTaken first.
    EXPECT_THROW(crew(men, t, 5), SqliteError);
}

// The expected value is checked twice for each move, as the result of moveCrew and as the stored
// number, so the two cannot drift apart.
TEST_F(EntitiesTest, MoveCrewKeepsItsNumberOnlyWhenFree)
{
    const CategoryId from = category(u"R4"_s, u"u20"_s, u"F"_s);
    const CategoryId takenThere = category(u"R4"_s, u"u20"_s, u"M"_s);
    const CategoryId freeThere = category(u"R6"_s, u"u20"_s, u"M"_s);
    const QString t = team(u"Вега"_s);
    // Number 5 is taken in one target, while the other holds only a 4. Both targets contain a
    // crew, so it is the number that matters and not whether the category is empty.
    crew(takenThere, t, 5);
    crew(freeThere, t, 4);

    struct Case {
        const char* name;
        CategoryId target;
        std::optional<int> number;
        std::optional<int> expected;
    };
    // In the last case the crew moves to where it already is. It holds number 5 there itself and
    // must not lose it as "taken".
    const std::vector<Case> cases = {
        {"number taken in the target", takenThere, 5, std::nullopt},
        {"number free in the target", freeThere, 5, 5},
        {"no number", freeThere, std::nullopt, std::nullopt},
        {"same category", from, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = athlete(u"Гребцова"_s, u"F"_s);
        const CrewId moved = crew(from, t, c.number, {a});
        EXPECT_EQ(moveCrew(db, moved, c.target), c.expected);
        const std::optional<Row> row = db.get(u"SELECT category_id, start_number FROM crew WHERE id = ?"_s, {moved});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->integer("category_id"), c.target);
        EXPECT_EQ(row->optionalInt("start_number"), c.expected);
        // The crew keeps its id and its member through the move; a crew recreated in the target
        // would have to bring the member along.
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_member WHERE crew_id = ?"_s, {moved}), 1);
        // Clears the way for the next case, since a crew moved with number 5 would otherwise go on
        // holding it in the target.
        deleteCrew(db, moved);
    }
}

// Regular members and reserves draw positions from one counter per crew, and the listing then puts
// the reserves after the others.
TEST_F(EntitiesTest, MemberPositionsShareOneSequence)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const CrewId id = crew(cat, team(u"Вега"_s), 1);
    const QString a = athlete(u"Первый"_s);
    const QString b = athlete(u"Второй"_s);
    const QString r = athlete(u"Запасной"_s);
    const QString d = athlete(u"Четвёртый"_s);
    addCrewMember(db, id, a, false);
    addCrewMember(db, id, b, false);
    addCrewMember(db, id, r, true);
    // The count helper serves here to read a single integer, the position itself, and not a number
    // of rows.
    const auto position = [&](const QString& athleteId) {
        return count(u"SELECT position FROM crew_member WHERE crew_id = ? AND athlete_id = ?"_s, {id, athleteId});
    };
    EXPECT_EQ(position(a), 1);
    EXPECT_EQ(position(b), 2);
    EXPECT_EQ(position(r), 3);

    removeCrewMember(db, id, b);
    addCrewMember(db, id, d, false);
    // The new position is the highest one plus one. Counting the two remaining members would give
    // 3, which the reserve already has. The gap at 2 is left open.
    EXPECT_EQ(position(d), 4);
    std::vector<QString> order;
    // The list is kept in a variable because the loop refers to members inside it; looping
    // straight over a temporary would leave that reference dangling in C++ before C++23.
    const std::vector<Crew> crews = listCrews(db, cat);
    for (const CrewMember& m : crews[0].members)
        order.push_back(m.athlete.id);
    EXPECT_EQ(order, (std::vector<QString>{a, d, r}));
    // Positions count per crew.
    const CrewId other = crew(cat, team(u"Алтай"_s), 2);
    addCrewMember(db, other, b, false);
    EXPECT_EQ(count(u"SELECT position FROM crew_member WHERE crew_id = ?"_s, {other}), 1);
}

TEST_F(EntitiesTest, RemovingAMemberKeepsTheAthleteCopy)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString a = athlete(u"Иванов"_s);
    const CrewId id = crew(cat, team(u"Вега"_s), 1, {a});
    removeCrewMember(db, id, a);
    EXPECT_TRUE(listCrews(db, cat)[0].members.empty());
    EXPECT_EQ(listAthletes(db).size(), 1u);
}

// Gives the crew one row in each table that refers to it, so that a missing cascade shows up as a
// leftover row or as a foreign key error.
TEST_F(EntitiesTest, DeletingACrewCascadesButKeepsTheTeam)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString t = team(u"Вега"_s);
    const QString a = athlete(u"Иванов"_s);
    const CrewId id = crew(cat, t, 1, {a});
    db.run(u"INSERT INTO run (crew_id, discipline, attempt) VALUES (?, 'sprint', 1)"_s, {id});
    db.run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('sprint', ?, 1)"_s, {id});
    db.run(u"INSERT INTO discipline_lineup (crew_id, discipline, athlete_id) VALUES (?, 'sprint', ?)"_s, {id, a});
    // Leaving a discipline is what creates the crew_discipline row that the cascade then has to
    // remove.
    setParticipation(db, id, u"long"_s, false);
    db.run(u"INSERT INTO parallel_heat (category_id, heat, winner_crew_id) VALUES (?, 1, ?)"_s, {cat, id});

    // A team with crews cannot go.
    EXPECT_THROW(db.run(u"DELETE FROM team WHERE id = ?"_s, {t}), SqliteError);
    deleteCrew(db, id);
    // Table names cannot be bound as parameters, so they are joined into the query from this fixed
    // list.
    for (const QString& table : {u"crew"_s, u"crew_member"_s, u"run"_s, u"start_list"_s, u"discipline_lineup"_s,
                                u"crew_discipline"_s}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM "_s + table), 0);
    }
    // A heat belongs to the category and not to the winner: the row stays and only the reference
    // is set to NULL.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM parallel_heat WHERE winner_crew_id IS NULL"_s), 1);
    EXPECT_EQ(listTeams(db).size(), 1u);
}

TEST(EntitiesCrewLabel, NumberAndTeamOrTeamAlone)
{
    Crew c;
    c.team.name = u"Вега"_s;
    EXPECT_EQ(crewLabel(c), u"Вега"_s);
    c.startNumber = 12;
    EXPECT_EQ(crewLabel(c), u"№12 Вега"_s);
    // A place marker inside the team name must come out as typed. With chained arg() calls, a name
    // inserted before the number would have its own %1 replaced.
    c.team.name = u"Клуб %1"_s;
    EXPECT_EQ(crewLabel(c), u"№12 Клуб %1"_s);
}

// Needs no database, since crewEntry works from the Crew struct alone.
TEST(EntitiesCrewEntry, SummarisesTheCrewForTheChecks)
{
    Crew c;
    c.id = 42;
    c.startNumber = 3;
    c.team.name = u"Вега"_s;
    // The first name is in lower case and the middle name is emptied below, so the short name must
    // raise the initial to upper case and leave out the second one: "Иванова А.".
    Athlete a = makeAthlete(u"Иванова"_s, u"F"_s, u"2005-01-02"_s, u"анна"_s);
    a.middleName = QString();
    c.members.push_back({a, false});
    c.members.push_back({makeAthlete(u"Петров"_s, u"M"_s), true});

    const CrewEntry plain = crewEntry(c);
    EXPECT_EQ(plain.id, 42);
    EXPECT_EQ(plain.label, u"№3 Вега"_s);
    EXPECT_EQ(plain.category, std::nullopt);
    ASSERT_EQ(plain.members.size(), 2u);
    EXPECT_EQ(plain.members[0].personId, a.id);
    EXPECT_EQ(plain.members[0].name, u"Иванова А."_s);
    EXPECT_EQ(plain.members[0].sex, u"F"_s);
    EXPECT_EQ(plain.members[0].birthDate, u"2005-01-02"_s);
    EXPECT_FALSE(plain.members[0].isReserve);
    EXPECT_EQ(plain.members[1].name, u"Петров И.П."_s);
    EXPECT_TRUE(plain.members[1].isReserve);

    // The category is filled in from the second argument; without it the field stays an empty
    // optional, as checked above.
    EXPECT_EQ(crewEntry(c, u"R4 женщины"_s).category, u"R4 женщины"_s);
}

// ---- Participation ---------------------------------------------------------

TEST_F(EntitiesTest, ParticipationKeepsARowOnlyWhileItSaysSomething)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString t = team(u"Вега"_s);
    const CrewId plain = crew(cat, t, 1);
    const CrewId ranked = crew(cat, t, 2);
    db.run(u"INSERT INTO crew_discipline (crew_id, discipline, rank_earned) VALUES (?, 'long', 'КМС')"_s, {ranked});

    EXPECT_TRUE(participates(db, plain, u"long"_s));
    // Both crews make the same round trip but start differently: one without a row, the other with
    // a row that holds a rank. Afterwards the first has no row again, while the second keeps its
    // rank with participates back at 1.
    for (const CrewId id : {plain, ranked}) {
        setParticipation(db, id, u"long"_s, false);
        EXPECT_FALSE(participates(db, id, u"long"_s));
        setParticipation(db, id, u"long"_s, true);
        EXPECT_TRUE(participates(db, id, u"long"_s));
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_discipline WHERE crew_id = ?"_s, {plain}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_discipline WHERE crew_id = ? AND participates = 1 "
                    "AND rank_earned = 'КМС'"_s,
                    {ranked}),
              1);
    // Taking part again when already taking part adds nothing.
    setParticipation(db, plain, u"long"_s, true);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_discipline"_s), 1);
}

TEST_F(EntitiesTest, LeavingADisciplineTakesTheCrewOffItsStartList)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const QString t = team(u"Вега"_s);
    const CrewId leaving = crew(cat, t, 1);
    const CrewId staying = crew(cat, t, 2);
    for (const CrewId id : {leaving, staying}) {
        // The crew id doubles as the position, which gives the two crews different places in each
        // list.
        db.run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('long', ?, ?)"_s, {id, id});
        db.run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('sprint', ?, ?)"_s, {id, id});
    }
    setParticipation(db, leaving, u"long"_s, false);
    // Two rows per crew were inserted. The one for long goes, the one for sprint stays, and the
    // other crew keeps both.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_list WHERE crew_id = ?"_s, {leaving}), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_list WHERE crew_id = ? AND discipline = 'sprint'"_s, {leaving}), 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_list WHERE crew_id = ?"_s, {staying}), 2);
}

// The two functions divide the crews of a category between them, and each keeps the listCrews
// order: by number, then those without one.
TEST_F(EntitiesTest, ParticipatingCrewsSplitListCrews)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const CategoryId other = category(u"R4"_s, u"open"_s, u"F"_s);
    const QString t = team(u"Вега"_s);
    const CrewId c3 = crew(cat, t, 3);
    const CrewId cNone = crew(cat, t, std::nullopt);
    const CrewId c1 = crew(cat, t, 1);
    const CrewId c2 = crew(cat, t, 2);
    const CrewId elsewhere = crew(other, t, 1);
    setParticipation(db, c2, u"long"_s, false);
    setParticipation(db, cNone, u"long"_s, false);
    // Same discipline but another category, so this crew must be missing from both halves below.
    setParticipation(db, elsewhere, u"long"_s, false);
    setParticipation(db, c3, u"sprint"_s, false);

    EXPECT_EQ(ids(participatingCrews(db, cat, u"long"_s)), (std::vector<CrewId>{c1, c3}));
    EXPECT_EQ(ids(nonParticipatingCrews(db, cat, u"long"_s)), (std::vector<CrewId>{c2, cNone}));
    EXPECT_EQ(ids(participatingCrews(db, cat, u"sprint"_s)), (std::vector<CrewId>{c1, c2, cNone}));
    // Nobody has left slalom, so no crew has a row for it, and a missing row counts as taking
    // part.
    EXPECT_EQ(ids(nonParticipatingCrews(db, cat, u"slalom"_s)), std::vector<CrewId>{});
}

// ---- Judges' panel ---------------------------------------------------------

TEST_F(EntitiesTest, PanelIsOrderedByFirstPositionThenName)
{
    const Judge gate = makeJudge(u"Яковлева"_s);
    const Judge chief = makeJudge(u"Борисов"_s, u"Олег"_s);
    const Judge yolkin = makeJudge(u"Ёлкин"_s, u"Пётр"_s);
    const Judge abramov = makeJudge(u"Абрамов"_s, u"Ян"_s);
    const Judge zhukov = makeJudge(u"Жуков"_s, u"Лев"_s);
    const Judge idle = makeJudge(u"Без-Должности"_s);
    for (const Judge& j : {gate, chief, yolkin, abramov, zhukov, idle})
        upsertJudge(db, j);
    db.run(u"UPDATE judge SET grade = 'хорошо' WHERE id = ?"_s, {gate.id});

    // Given as gate judge first, but the chief post ranks higher, so this judge heads the panel.
    setJudgePositions(db, gate.id, {u"gate_judge"_s, u"chief_judge"_s});
    setJudgePositions(db, chief.id, {u"chief_secretary"_s});
    // The starter post ranks above secretary and puts this judge ahead of the two who are
    // secretaries only, although "Абрамов" comes first by name.
    setJudgePositions(db, zhukov.id, {u"secretary"_s, u"starter"_s});
    setJudgePositions(db, yolkin.id, {u"secretary"_s});
    setJudgePositions(db, abramov.id, {u"secretary"_s});
    // An unknown position is kept rather than refused, and it ranks after the known ones.
    setJudgePositions(db, idle.id, {u"unknown_position"_s});

    const std::vector<PanelEntry> panel = listPanel(db);
    std::vector<QString> names;
    for (const PanelEntry& e : panel)
        names.push_back(e.judge.lastName);
    // Ё sorts with Е in Russian, not before А as its code point would.
    EXPECT_EQ(names, (std::vector<QString>{u"Яковлева"_s, u"Борисов"_s, u"Жуков"_s, u"Абрамов"_s, u"Ёлкин"_s,
                                           u"Без-Должности"_s}));
    EXPECT_EQ(panel[0].positions, (QStringList{u"chief_judge"_s, u"gate_judge"_s}));
    EXPECT_EQ(panel[0].grade, u"хорошо"_s);
    EXPECT_EQ(panel[0].judge, gate);
    // This grade was not set anywhere in the test; it is the value a judge gets by default.
    EXPECT_EQ(panel[1].grade, u"отлично"_s);
    EXPECT_EQ(panel[2].positions, (QStringList{u"starter"_s, u"secretary"_s}));

    // The summary follows the panel's order, so the same indexes apply. The size check comes first
    // to guard the indexing.
    const std::vector<PanelMember> summary = panelSummary(db);
    ASSERT_EQ(summary.size(), panel.size());
    EXPECT_EQ(summary[0].name, u"Яковлева А."_s);
    EXPECT_EQ(summary[0].positions, (QStringList{u"chief_judge"_s, u"gate_judge"_s}));
    EXPECT_EQ(summary[1].name, u"Борисов О."_s);
}

// Each call states the full set of positions. Passing none takes the judge off the panel but
// leaves the judge's own record in the file.
TEST_F(EntitiesTest, SettingPositionsReplacesThemAndEmptyTakesTheJudgeOff)
{
    const Judge j = makeJudge(u"Смирнова"_s);
    upsertJudge(db, j);
    setJudgePositions(db, j.id, {u"starter"_s, u"secretary"_s});
    setJudgePositions(db, j.id, {u"finish_judge"_s});
    ASSERT_EQ(listPanel(db).size(), 1u);
    EXPECT_EQ(listPanel(db)[0].positions, QStringList{u"finish_judge"_s});

    setJudgePositions(db, j.id, {});
    EXPECT_TRUE(listPanel(db).empty());
    EXPECT_EQ(listJudges(db).size(), 1u);
}

// ---- State queries ---------------------------------------------------------

TEST_F(EntitiesTest, TerritoryGapsCountTeamsAndAthletesInCrews)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    Team noRegion;
    noRegion.id = test::newId();
    noRegion.name = u"Без региона"_s;
    noRegion.district = u"Бийск"_s;
    upsertTeam(db, noRegion);
    Team noDistrict;
    noDistrict.id = test::newId();
    noDistrict.name = u"Без района"_s;
    noDistrict.region = u"Москва"_s;
    upsertTeam(db, noDistrict);
    Team idle; // no crew: never counted
    idle.id = test::newId();
    idle.name = u"Без экипажа"_s;
    // Would count as a gap at the Country level if teams without a crew were included; the zeros
    // expected for that level rule this out.
    idle.country = QString();
    upsertTeam(db, idle);

    Athlete bare = makeAthlete(u"Пустов"_s, u"M"_s);
    bare.country = QString();
    Athlete full = makeAthlete(u"Полнов"_s, u"M"_s);
    full.region = u"Москва"_s;
    Athlete outside = makeAthlete(u"Вне"_s, u"M"_s);
    for (const Athlete& a : {bare, full, outside})
        upsertAthlete(db, a);
    crew(cat, noRegion.id, 1, {bare.id, full.id});
    // The same athlete sits in two crews and must be counted once. At District both this athlete
    // and the one with only a region lack the field, which gives 2 and not 3.
    crew(cat, noDistrict.id, 2, {bare.id});

    struct Case {
        QString mode;
        QString status;
        TerritoryLevel level;
        int teams;
        int athletes;
    };
    // With "auto" the status picks the level: "other" gives District, "ЧР" gives Region and
    // "international" gives Country. An explicit mode overrides the status, as in the fifth case,
    // where an international event still uses District.
    const std::vector<Case> cases = {
        {u"auto"_s, u"other"_s, TerritoryLevel::District, 1, 2},
        {u"auto"_s, u"ЧР"_s, TerritoryLevel::Region, 1, 1},
        {u"auto"_s, u"international"_s, TerritoryLevel::Country, 0, 1},
        {u"region"_s, u"other"_s, TerritoryLevel::Region, 1, 1},
        {u"district"_s, u"international"_s, TerritoryLevel::District, 1, 2},
        {u"country"_s, u"ЧР"_s, TerritoryLevel::Country, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mode + u" / "_s + c.status).toStdString());
        // Both fields are written in every case, because the cases share one database and an old
        // mode or status would otherwise carry over.
        CompetitionChanges changes;
        changes.territoryDisplay = c.mode;
        changes.status = c.status;
        updateCompetition(db, changes, test::kCreatedAt);
        const TerritoryGaps gaps = territoryGaps(db);
        EXPECT_EQ(gaps.level, c.level);
        EXPECT_EQ(gaps.teams, c.teams);
        EXPECT_EQ(gaps.athletes, c.athletes);
    }
}

// A draft row does not count as published; a preliminary start protocol does. Publishing alone
// also marks the competition as started, without a single run recorded.
TEST_F(EntitiesTest, PublishingAnyProtocolCountsAsPublished)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    EXPECT_FALSE(anythingPublished(db));
    db.run(u"INSERT INTO publication (discipline, category_id, kind, status) VALUES ('sprint', ?, 'result', 'draft')"_s,
           {cat});
    EXPECT_FALSE(anythingPublished(db));
    EXPECT_FALSE(competitionStarted(db));
    db.run(u"INSERT INTO publication (discipline, category_id, kind, status) VALUES ('sprint', ?, 'start', "
           "'preliminary')"_s,
           {cat});
    EXPECT_TRUE(anythingPublished(db));
    EXPECT_TRUE(competitionStarted(db));
}

// Separates preparation from facts: planned times, start lists and non-participation leave the
// competition not started, while any one of the facts listed below starts it.
TEST_F(EntitiesTest, CompetitionStartsWithTheFirstRecordedFact)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s);
    const CrewId c = crew(cat, team(u"Вега"_s), 1);
    // Empty shells of runs, heats and facts do not count.
    db.run(u"INSERT INTO run (id, crew_id, discipline, attempt) VALUES (1, ?, 'sprint', 1)"_s, {c});
    db.run(u"INSERT INTO parallel_heat (category_id, heat, planned_time) VALUES (?, 1, '10:00:00')"_s, {cat});
    db.run(u"INSERT INTO crew_discipline (crew_id, discipline, participates) VALUES (?, 'long', 0)"_s, {c});
    db.run(u"INSERT INTO start_list (discipline, crew_id, position, start_time) VALUES ('sprint', ?, 1, "
           "'10:00:00')"_s,
           {c});
    // The cases below mean something only from this baseline, so the test stops here if it does
    // not hold.
    ASSERT_FALSE(competitionStarted(db));

    // `fact` adds a single piece of evidence and `undo` takes it back, so each one is tried alone
    // on the same rows. The updates need no WHERE, since there is one run, one heat and one
    // crew_discipline row.
    struct Case {
        QString fact;
        QString undo;
    };
    const std::vector<Case> cases = {
        {u"UPDATE run SET start_cs = 3600000"_s, u"UPDATE run SET start_cs = NULL"_s},
        {u"UPDATE run SET finish_cs = 3600000"_s, u"UPDATE run SET finish_cs = NULL"_s},
        {u"UPDATE run SET time_cs = 9000"_s, u"UPDATE run SET time_cs = NULL"_s},
        {u"UPDATE run SET time_manual = 1"_s, u"UPDATE run SET time_manual = 0"_s},
        {u"UPDATE run SET status = 'dns'"_s, u"UPDATE run SET status = 'ok'"_s},
        {u"UPDATE run SET forced_last = 1"_s, u"UPDATE run SET forced_last = 0"_s},
        {u"UPDATE run SET forced_last_reason = 'x'"_s, u"UPDATE run SET forced_last_reason = ''"_s},
        {u"INSERT INTO run_penalty (run_id, code) VALUES (1, 'buoy')"_s, u"DELETE FROM run_penalty"_s},
        {u"INSERT INTO gate_penalty (run_id, gate, seconds) VALUES (1, 3, 5)"_s, u"DELETE FROM gate_penalty"_s},
        {u"UPDATE crew_discipline SET rank_earned = 'I'"_s, u"UPDATE crew_discipline SET rank_earned = ''"_s},
        {u"UPDATE parallel_heat SET start_cs = 3600000"_s, u"UPDATE parallel_heat SET start_cs = NULL"_s},
        {u"UPDATE parallel_heat SET winner_crew_id = "_s + QString::number(c),
         u"UPDATE parallel_heat SET winner_crew_id = NULL"_s},
        {u"UPDATE parallel_heat SET decision_reason = 'жребий'"_s, u"UPDATE parallel_heat SET decision_reason = ''"_s},
    };
    for (const Case& fact : cases) {
        SCOPED_TRACE(fact.fact.toStdString());
        db.exec(fact.fact);
        EXPECT_TRUE(competitionStarted(db));
        // Checking again after the undo shows that this fact alone made the difference and that
        // the next case starts from the baseline.
        db.exec(fact.undo);
        EXPECT_FALSE(competitionStarted(db));
    }
}

// ---- Sport codes -----------------------------------------------------------

TEST_F(EntitiesTest, DisciplineCodesStartFromTheDefaultsAndCanBeOverwritten)
{
    EXPECT_EQ(disciplineCode(db, u"sprint"_s, u"R4"_s), u"1740091811Я"_s);
    EXPECT_EQ(disciplineCode(db, u"combined"_s, u"R6"_s), u"1740081811Я"_s);
    setDisciplineCode(db, u"sprint"_s, u"R4"_s, u"0000"_s);
    EXPECT_EQ(disciplineCode(db, u"sprint"_s, u"R4"_s), u"0000"_s);
    EXPECT_EQ(disciplineCode(db, u"sprint"_s, u"R6"_s), u"1740101811Я"_s);

    // Removes one pair to show both sides of a missing row: reading gives an empty string instead
    // of an error, and setting the code inserts the row again.
    db.run(u"DELETE FROM discipline_code WHERE discipline = 'long' AND boat_class = 'R6'"_s);
    EXPECT_EQ(disciplineCode(db, u"long"_s, u"R6"_s), QString());
    setDisciplineCode(db, u"long"_s, u"R6"_s, u"777"_s);
    EXPECT_EQ(disciplineCode(db, u"long"_s, u"R6"_s), u"777"_s);
    // Five disciplines times two boat classes. The total shows that the overwrite added no second
    // row and that the deleted pair came back exactly once.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM discipline_code"_s), 10);
}

} // namespace
} // namespace plyx
