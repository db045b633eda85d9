/*
 * Runs the registry of athletes and judges against real databases: upgrades from older formats,
 * searching and listing, finding duplicates, saving with normalised spellings, and exchange with a
 * competition. A database is brought to a chosen format by ensureCurrent, filled through the save
 * functions or plain SQL, and read back through the registry functions or through column(), which
 * shows the stored cells themselves. Rows written by plain SQL must bring their own search_key,
 * because searching and ordering work on that key and not on the name columns. The fixtures build
 * on each other: RegistryTest owns a registry, RegistrySearchTest fills it with people, and
 * RegistryExchangeTest sets a competition beside it.
 */
#include "data/Registry.h"

#include "core/entities.h"
#include "core/text.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace plyx {

// Readable failures for the records this file compares.
static void PrintTo(const Athlete& a, std::ostream* os)
{
    *os << QStringList{a.id, a.lastName, a.firstName, a.middleName, a.sex, a.birthDate, a.country, a.region,
                       a.district, a.club, a.sportRank}
               .join(u'|')
               .toStdString();
}

// GoogleTest finds PrintTo by argument-dependent lookup, which ignores the implicit
// using-directive of an unnamed namespace. These overloads therefore stand in plyx itself; moved
// into the unnamed namespace below they would no longer be picked up.
static void PrintTo(const Judge& j, std::ostream* os)
{
    *os << QStringList{j.id, j.lastName, j.firstName, j.middleName, j.country, j.region, j.district,
                       j.judgeCategory, j.certificate}
               .join(u'|')
               .toStdString();
}

// An empty side keeps its place between the bars, so a patronymic that the registry lacks prints
// as "athlete|a|Иванов Иван Ильич|Отчество|Ильич|", with nothing after the last bar.
static void PrintTo(const FieldDifference& d, std::ostream* os)
{
    *os << QStringList{d.kind, d.id, d.name, d.field, d.from, d.to}.join(u'|').toStdString();
}

namespace {

// Save instants are passed in as arguments, so no test depends on the clock. A first save uses
// kNow and a later one kLater, and updated_at then tells which save wrote a row last.
const QString kNow = u"2024-05-01T08:00:00.000Z"_s;
const QString kLater = u"2024-06-01T09:30:00.000Z"_s;

// Country, region, rank and the other fields not named here keep the defaults of Athlete. Tests
// compare such records with rows read back, so those defaults have to agree with the ones of the
// table, such as "б/р" for the rank. The birth date comes before the sex, so a woman without a
// date is written {}, u"F"_s at the end.
Athlete athlete(const QString& id, const QString& last, const QString& first, const QString& middle = {},
                const QString& birthDate = {}, const QString& sex = u"M"_s)
{
    Athlete a;
    a.id = id;
    a.lastName = last;
    a.firstName = first;
    a.middleName = middle;
    a.sex = sex;
    a.birthDate = birthDate;
    return a;
}

// The judge category stays at the default of Judge, which the refresh test further down sees as
// "б/к".
Judge judge(const QString& id, const QString& last, const QString& first, const QString& middle = {})
{
    Judge j;
    j.id = id;
    j.lastName = last;
    j.firstName = first;
    j.middleName = middle;
    return j;
}

// Works for athletes and judges alike through the overloads of fullName, and keeps the order of
// the input, so one comparison checks both who was found and in what order.
template <typename R>
QStringList names(const std::vector<R>& people)
{
    QStringList out;
    for (const R& p : people)
        out << fullName(p);
    return out;
}

// Takes the first cell of each row; further columns of the query are dropped, so queries glue
// several values together with ||. NULL comes out as "∅" to keep it apart from empty text. As ||
// with a NULL operand gives NULL, one NULL turns a whole glued cell into "∅".
QStringList column(const Database& db, const QString& sql, const Params& params = {})
{
    QStringList out;
    for (const Row& row : db.all(sql, params))
        out << (row.cells().front().second.isNull() ? u"∅"_s : row.cells().front().second.toText());
    return out;
}

// Leaves out the later steps and keeps the order of the rest. Given to ensureCurrent, the
// shortened list makes an older format look like the newest one: upTo(3) ends at version 3
// although further steps exist.
MigrationList upTo(int version)
{
    MigrationList list;
    for (const Migration& m : registryMigrations())
        if (m.version <= version)
            list.push_back(m);
    return list;
}

// Old formats are produced by running the real migrations part of the way, so their tables are the
// ones those steps create and not a copy kept here. The caller fills the database and then
// upgrades it with a longer list.
std::unique_ptr<Database> registryAt(int version)
{
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindRegistry, upTo(version));
    return db;
}

std::unique_ptr<Database> newRegistry()
{
    return registryAt(kRegistryFormatVersion);
}

// A competition takes two steps: the migrations first, then initCompetition with a fixed id and
// instant, so each test starts from the same contents.
std::unique_ptr<Database> newCompetition()
{
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    initCompetition(*db, u"11111111-2222-3333-4444-555555555555"_s, kNow);
    return db;
}

// GoogleTest builds a new fixture object for each test, so records saved in one test are never
// seen by another and nothing has to be deleted afterwards.
class RegistryTest : public ::testing::Test {
protected:
    std::unique_ptr<Database> reg = newRegistry();
};

// ---- Migrations ---------------------------------------------------------------------

TEST(RegistryMigrations, NewFileHasTheCurrentTablesColumnsAndIndexes)
{
    const auto db = newRegistry();
    // The version is written as a number and not as kRegistryFormatVersion, so adding a migration
    // fails here and leads to the lists of tables and columns below.
    EXPECT_EQ(formatVersion(*db), 6);
    EXPECT_EQ(fileKind(*db), u"registry"_s);
    EXPECT_EQ(column(*db, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s),
              (QStringList{u"athlete"_s, u"judge"_s, u"meta"_s}));
    // SQLite lists the indexes it makes for itself, such as those behind a text primary key, with
    // a NULL sql column. The condition leaves them out, so the two search indexes remain.
    EXPECT_EQ(column(*db, u"SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"_s),
              (QStringList{u"athlete_search_key"_s, u"judge_search_key"_s}));
    // Columns come in the order of the table, so the lists also pin where country and certificate
    // stand: after updated_at, at the end, which is where ALTER TABLE ADD COLUMN puts a new
    // column.
    EXPECT_EQ(column(*db, u"SELECT name FROM pragma_table_info('athlete')"_s),
              (QStringList{u"id"_s, u"last_name"_s, u"first_name"_s, u"middle_name"_s, u"sex"_s, u"birth_date"_s,
                           u"region"_s, u"district"_s, u"club"_s, u"sport_rank"_s, u"search_key"_s,
                           u"updated_at"_s, u"country"_s}));
    EXPECT_EQ(column(*db, u"SELECT name FROM pragma_table_info('judge')"_s),
              (QStringList{u"id"_s, u"last_name"_s, u"first_name"_s, u"middle_name"_s, u"region"_s,
                           u"district"_s, u"judge_category"_s, u"search_key"_s, u"updated_at"_s, u"country"_s,
                           u"certificate"_s}));
}

TEST(RegistryMigrations, ColumnsLeftOutTakeTheirDefaults)
{
    // The inserts go round the save functions so that the defaults of the tables apply to the
    // columns left out. The readers must then deliver them as ordinary text, with an empty string
    // for the birth date that nobody gave.
    const auto db = newRegistry();
    db->run(u"INSERT INTO athlete (id, last_name, first_name, sex, search_key, updated_at) "
            u"VALUES ('a', 'Иванов', 'Иван', 'F', 'иванов иван', ?)"_s,
            {kNow});
    db->run(u"INSERT INTO judge (id, last_name, first_name, search_key, updated_at) "
            u"VALUES ('j', 'Петров', 'Пётр', 'петров петр', ?)"_s,
            {kNow});
    const Athlete a = *getRegistryAthlete(*db, u"a"_s);
    EXPECT_EQ(a.middleName, u""_s);
    EXPECT_EQ(a.birthDate, u""_s);
    EXPECT_EQ(a.sportRank, u"б/р"_s);
    EXPECT_EQ(a.country, u"Россия"_s);
    const Judge j = *getRegistryJudge(*db, u"j"_s);
    EXPECT_EQ(j.judgeCategory, u"б/к"_s);
    EXPECT_EQ(j.country, u"Россия"_s);
    EXPECT_EQ(j.certificate, u""_s);
}

// Every old version holds the same two people, written in that version's shape;
// a spelling typed with doubled blanks and another case is normalised only
// when the file is older than the normalising step.
struct OldFileCase {
    int version;
    // Runs between reaching the old version and upgrading it, so its SQL must fit the columns of
    // exactly that version.
    std::function<void(Database&)> fill;
    // Versions 1 and 2 still pass through step 3, which turns "алтайский   край" into "Алтайский
    // край". A file at version 3 or above has that step behind it, so the same text stays as it
    // was written.
    QString expectedRegion;
};

// Version 1 keeps athletes and judges in one person table. The second person has the judge
// category "1К" and so must come out in both new tables; the first has an empty one and becomes an
// athlete only. Her empty rank must turn into "б/р" and her NULL birth date must survive as
// unknown.
void fillV1(Database& db)
{
    db.run(u"INSERT INTO person (id, last_name, first_name, middle_name, sex, birth_date, region, club, "
           u"sport_rank, judge_category, search_key, updated_at) VALUES "
           u"('p1', 'Иванов', 'Иван', 'Ильич', 'M', '2001-02-03', 'алтайский   край', 'Катунь', 'КМС', '', "
           u"'иванов иван ильич', '2020-01-01T00:00:00.000Z'), "
           u"('p2', 'Петрова', 'Анна', '', 'F', NULL, 'алтайский   край', '', '', '1К', 'петрова анна', "
           u"'2020-01-02T00:00:00.000Z')"_s);
    // The team is there to give the step that drops the table a row to drop; nothing of it is
    // expected afterwards.
    db.run(u"INSERT INTO team (id, name, region, club, search_key, updated_at) "
           u"VALUES ('t1', 'Катунь', 'Алтайский край', '', 'катунь', '2020-01-01T00:00:00.000Z')"_s);
}

// From version 2 the woman who is both athlete and judge is two rows in two tables under the one
// id "p2". The country column exists from version 4 on, so cases 2 and 3 leave it out and cases 4
// and 5 fill it in.
void fillV2Shape(Database& db, bool withCountry)
{
    // The column name goes to %1 and its value to %2. Both are empty or both are filled, because
    // otherwise the number of columns and of values would differ and SQLite would refuse the
    // insert.
    const QString country = withCountry ? u", country"_s : QString();
    const QString countryValue = withCountry ? u", 'Россия'"_s : QString();
    db.run(u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, region, district, club, "
           u"sport_rank, search_key, updated_at%1) VALUES ('p1', 'Иванов', 'Иван', 'Ильич', 'M', '2001-02-03', "
           u"'алтайский   край', '', 'Катунь', 'КМС', 'иванов иван ильич', '2020-01-01T00:00:00.000Z'%2)"_s.arg(
               country, countryValue));
    db.run(u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, region, district, club, "
           u"sport_rank, search_key, updated_at%1) VALUES ('p2', 'Петрова', 'Анна', '', 'F', NULL, "
           u"'алтайский   край', '', '', 'б/р', 'петрова анна', '2020-01-02T00:00:00.000Z'%2)"_s.arg(country,
                                                                                                     countryValue));
    db.run(u"INSERT INTO judge (id, last_name, first_name, middle_name, region, district, judge_category, "
           u"search_key, updated_at%1) VALUES ('p2', 'Петрова', 'Анна', '', 'алтайский   край', '', '1К', "
           u"'петрова анна', '2020-01-02T00:00:00.000Z'%2)"_s.arg(country, countryValue));
}

TEST(RegistryMigrations, EveryOldVersionOpensWithItsPeople)
{
    const std::vector<OldFileCase> cases = {
        {1, fillV1, u"Алтайский край"_s},
        {2, [](Database& db) { fillV2Shape(db, false); }, u"Алтайский край"_s},
        {3, [](Database& db) { fillV2Shape(db, false); }, u"алтайский   край"_s},
        {4, [](Database& db) { fillV2Shape(db, true); }, u"алтайский   край"_s},
        {5, [](Database& db) { fillV2Shape(db, true); }, u"алтайский   край"_s},
    };
    for (const OldFileCase& c : cases) {
        SCOPED_TRACE(c.version);
        const auto db = registryAt(c.version);
        // Stops the test here if the old version was not reached, since the SQL of fill would
        // otherwise run against tables of another shape and fail for a misleading reason.
        ASSERT_EQ(formatVersion(*db), c.version);
        c.fill(*db);
        // The full list is passed although the file is part of the way already: a version 4 file
        // must receive just the steps after 4, and its rows must come through them unharmed.
        ensureCurrent(*db, kKindRegistry, registryMigrations());
        EXPECT_EQ(formatVersion(*db), 6);

        Athlete ivanov = athlete(u"p1"_s, u"Иванов"_s, u"Иван"_s, u"Ильич"_s, u"2001-02-03"_s);
        ivanov.region = c.expectedRegion;
        ivanov.club = u"Катунь"_s;
        ivanov.sportRank = u"КМС"_s;
        // Rank and country are left at the defaults of Athlete. In the version 1 case the stored
        // rank began as empty text and the country did not exist, so equality also proves that the
        // migrations fill in "б/р" and "Россия".
        Athlete petrova = athlete(u"p2"_s, u"Петрова"_s, u"Анна"_s, {}, {}, u"F"_s);
        petrova.region = c.expectedRegion;
        EXPECT_EQ(listRegistryAthletes(*db), (std::vector<Athlete>{ivanov, petrova}));

        Judge judgePetrova = judge(u"p2"_s, u"Петрова"_s, u"Анна"_s);
        judgePetrova.region = c.expectedRegion;
        judgePetrova.judgeCategory = u"1К"_s;
        EXPECT_EQ(listRegistryJudges(*db), (std::vector<Judge>{judgePetrova}));

        // The search key and the save instant travel with the record.
        EXPECT_EQ(column(*db, u"SELECT search_key || '@' || updated_at FROM athlete ORDER BY rowid"_s),
                  (QStringList{u"иванов иван ильич@2020-01-01T00:00:00.000Z"_s,
                               u"петрова анна@2020-01-02T00:00:00.000Z"_s}));
        // Each old file must end without these tables, whichever step removes them: person is gone
        // from version 2 on and team from version 5 on.
        EXPECT_FALSE(hasTables(*db, u"team"_s));
        EXPECT_FALSE(hasTables(*db, u"person"_s));
        // "анн" begins the second word of the key "петрова анна", so a hit shows that keys carried
        // over from an old file still serve the search.
        EXPECT_EQ(searchRegistryAthletes(*db, u"анн"_s).size(), 1u);
    }
}

TEST(RegistryMigrations, VersionOneSplitsPeopleIntoAthletesAndJudges)
{
    const auto db = registryAt(1);
    // One person for each way the split can go: rank and judge category, neither of them, and a
    // judge category without a rank.
    db->run(u"INSERT INTO person (id, last_name, first_name, sex, sport_rank, judge_category, search_key, "
            u"updated_at) VALUES "
            u"('both', 'Орлов', 'Олег', 'M', 'МС', 'ВК', 'орлов олег', 'x'), "
            u"('athlete', 'Белов', 'Борис', 'M', '', '', 'белов борис', 'x'), "
            u"('judge', 'Зуева', 'Зоя', 'F', '', '2К', 'зуева зоя', 'x')"_s);
    ensureCurrent(*db, kKindRegistry, registryMigrations());

    // Every person stays an athlete, an empty rank becoming "б/р"; those with a
    // judge category are judges too, under the same id.
    EXPECT_EQ(column(*db, u"SELECT id || ':' || sport_rank || ':' || district FROM athlete ORDER BY rowid"_s),
              (QStringList{u"both:МС:"_s, u"athlete:б/р:"_s, u"judge:б/р:"_s}));
    // Nobody gave a district, and the closing colon shows it is stored as empty text. Had it been
    // NULL, the glued cell would be NULL and column() would return "∅".
    EXPECT_EQ(column(*db, u"SELECT id || ':' || judge_category || ':' || district FROM judge ORDER BY rowid"_s),
              (QStringList{u"both:ВК:"_s, u"judge:2К:"_s}));
    EXPECT_FALSE(hasTables(*db, u"person"_s));
}

TEST(RegistryMigrations, VersionThreeGivesEveryTableTheFirstSpellingMet)
{
    const auto db = registryAt(2);
    // Spellings are matched after folding case and blanks: "Бийск" of the first athlete is met
    // first, so "бийск ", "  БИЙСК" and "бийск" in the other rows all become "Бийск". Regions
    // differ: the first spelling met is "алтайский край", yet the result is the capitalised
    // "Алтайский край".
    db->run(u"INSERT INTO athlete (id, last_name, first_name, sex, region, district, club, search_key, updated_at) "
            u"VALUES ('a1', 'А', 'А', 'M', 'алтайский край', 'Бийск', 'Катунь', 'а а', 'x'), "
            u"('a2', 'Б', 'Б', 'M', '', 'бийск ', 'КАТУНЬ', 'б б', 'x')"_s);
    db->run(u"INSERT INTO judge (id, last_name, first_name, region, district, search_key, updated_at) "
            u"VALUES ('j1', 'В', 'В', ' Республика  Алтай', '  БИЙСК', 'в в', 'x')"_s);
    db->run(u"INSERT INTO team (id, name, region, district, club, search_key, updated_at) "
            u"VALUES ('t1', 'Т', '', 'бийск', 'катунь', 'т', 'x')"_s);
    // Stops at version 3 because the team table is dropped by a later step, and its spellings
    // could not be read after a full upgrade.
    ensureCurrent(*db, kKindRegistry, upTo(3));

    EXPECT_EQ(column(*db, u"SELECT region || '|' || district || '|' || club FROM athlete ORDER BY rowid"_s),
              (QStringList{u"Алтайский край|Бийск|Катунь"_s, u"|Бийск|Катунь"_s}));
    // The judge's region matches no athlete's, so it keeps its own words; the leading blank and
    // the doubled one inside are still removed.
    EXPECT_EQ(column(*db, u"SELECT region || '|' || district FROM judge"_s),
              (QStringList{u"Республика Алтай|Бийск"_s}));
    EXPECT_EQ(column(*db, u"SELECT district || '|' || club FROM team"_s), (QStringList{u"Бийск|Катунь"_s}));
}

TEST(RegistryMigrations, VersionFourFileLosesItsTeams)
{
    const auto db = registryAt(4);
    db->run(u"INSERT INTO team (id, name, region, district, club, search_key, updated_at, country) "
            u"VALUES ('t1', 'Катунь', '', '', '', 'катунь', 'x', 'Россия')"_s);
    ensureCurrent(*db, kKindRegistry, upTo(5));
    EXPECT_FALSE(hasTables(*db, u"team"_s));
    // hasTables answers for the table; this query also catches indexes or triggers named after it
    // that might have stayed in the schema.
    EXPECT_TRUE(column(*db, u"SELECT name FROM sqlite_master WHERE name LIKE 'team%'"_s).isEmpty());
}

TEST(RegistryMigrations, WrongKindOrNewerFileIsRefusedUntouched)
{
    // The competition is complete and valid in its own right, so its kind is the reason to refuse
    // it, and the check must come before any registry step is applied.
    auto competition = newCompetition();
    EXPECT_THROW(ensureCurrent(*competition, kKindRegistry, registryMigrations()), FileKindError);

    const auto newer = newRegistry();
    // 7 is one above the newest version, the smallest value that counts as newer. The last check
    // of this test reads it back, so the refusal must not write the known version over it.
    newer->run(u"UPDATE meta SET value = '7' WHERE key = 'format_version'"_s);
    EXPECT_THROW(ensureCurrent(*newer, kKindRegistry, registryMigrations()), NewerFormatError);
    EXPECT_EQ(formatVersion(*newer), 7);
}

// ---- Search ---------------------------------------------------------------------------

TEST(RegistrySearch, PatternsEscapeTheWildcardsAndTheEscapeCharacter)
{
    // A query gives two patterns: one for a key that begins with it and one, led by "% ", for a
    // later word that does. A blank query gives none, which the search takes as no result and not
    // as a match for everything.
    struct Case {
        QString query;
        QStringList patterns;
    };
    // The query is folded like a search key first, so "  ЁЖИКОВ   и " becomes "ежиков и". Then
    // "%", "_" and the backslash each get a backslash in front, and the last "%" is the wildcard:
    // "50%" becomes 50\%% once the C++ escapes are read. The backslash must be escaped as well, or
    // one typed by the user would change the meaning of the character after it.
    const std::vector<Case> cases = {
        {u""_s, {}},
        {u"  \t "_s, {}},
        {u"Иванов"_s, {u"иванов%"_s, u"% иванов%"_s}},
        {u"  ЁЖИКОВ   и "_s, {u"ежиков и%"_s, u"% ежиков и%"_s}},
        {u"50%"_s, {u"50\\%%"_s, u"% 50\\%%"_s}},
        {u"a_b"_s, {u"a\\_b%"_s, u"% a\\_b%"_s}},
        {u"a\\b"_s, {u"a\\\\b%"_s, u"% a\\\\b%"_s}},
        {u"%_\\"_s, {u"\\%\\_\\\\%"_s, u"% \\%\\_\\\\%"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registrySearchPatterns(c.query), c.patterns) << c.query.toStdString();
}

class RegistrySearchTest : public RegistryTest {
protected:
    // GoogleTest calls SetUp after the members are built, so reg already holds an empty registry
    // of the current format.
    void SetUp() override
    {
        // Records 8 to 11 differ only in what stands between "Пере" and "кат": an underscore,
        // nothing, a percent sign or a backslash. If a wildcard reached LIKE unescaped, a query
        // for one of them would bring in its neighbours too.
        const std::vector<Athlete> people = {
            athlete(u"1"_s, u"Иванов"_s, u"Олег"_s, u"Петрович"_s),
            athlete(u"2"_s, u"Ивлев"_s, u"Сергей"_s),
            athlete(u"3"_s, u"Петров"_s, u"Иван"_s, u"Сергеевич"_s),
            athlete(u"4"_s, u"Сидорова"_s, u"Анна"_s, u"Ивановна"_s, {}, u"F"_s),
            athlete(u"5"_s, u"Семёнов"_s, u"Пётр"_s),
            athlete(u"6"_s, u"Семенова"_s, u"Алёна"_s, {}, {}, u"F"_s),
            athlete(u"7"_s, u"Бестужев Рюмин"_s, u"Михаил"_s),
            athlete(u"8"_s, u"Пере_кат"_s, u"Юрий"_s),
            athlete(u"9"_s, u"Перекат"_s, u"Юрий"_s),
            athlete(u"10"_s, u"Пере%кат"_s, u"Юрий"_s),
            athlete(u"11"_s, u"Пере\\кат"_s, u"Юрий"_s),
            athlete(u"12"_s, u"Перевал"_s, u"Юрий"_s),
            athlete(u"13"_s, u"Smith"_s, u"John"_s),
        };
        for (const Athlete& a : people)
            saveRegistryAthlete(*reg, a, kNow);
    }
};

TEST_F(RegistrySearchTest, FindsNamesAndLaterWordsByTheirBeginning)
{
    // Results are compared in order, and the order is that of the folded keys. "Семёнов Пётр"
    // precedes "Семенова Алёна" because after the shared "семенов" a blank sorts before "а". For
    // "пере" the percent sign, the backslash and the underscore come first, in that order, and the
    // Cyrillic letters after them.
    struct Case {
        QString query;
        QStringList expected; // in search-key order
    };
    // A hit may lie in any word: "ПЁТР" folds to "петр" and finds the patronymic of "иванов олег
    // петрович", the surname of "петров иван сергеевич" and the given name of "семенов петр". A
    // query with a blank has to match across the words, which is why "Иванов С" finds nobody
    // although one Сергей exists.
    const std::vector<Case> cases = {
        // Surnames, given names and patronymics that begin with the two letters.
        {u"ив"_s, {u"Иванов Олег Петрович"_s, u"Ивлев Сергей"_s, u"Петров Иван Сергеевич"_s,
                   u"Сидорова Анна Ивановна"_s}},
        {u"ИВ"_s, {u"Иванов Олег Петрович"_s, u"Ивлев Сергей"_s, u"Петров Иван Сергеевич"_s,
                   u"Сидорова Анна Ивановна"_s}},
        // "%" and "_" are letters of the query, not wildcards.
        {u"ив%"_s, {}},
        {u"и_"_s, {}},
        {u"%"_s, {}},
        {u"_"_s, {}},
        // Only the beginning of a word counts.
        {u"ванов"_s, {}},
        {u"ров"_s, {}},
        // Surname, a blank and the first letter of the given name.
        {u"Иванов О"_s, {u"Иванов Олег Петрович"_s}},
        {u"иванов   о"_s, {u"Иванов Олег Петрович"_s}},
        {u"Иванов С"_s, {}},
        // "ё" and "е" are one letter, either way round.
        {u"Семён"_s, {u"Семёнов Пётр"_s, u"Семенова Алёна"_s}},
        {u"семен"_s, {u"Семёнов Пётр"_s, u"Семенова Алёна"_s}},
        {u"ПЁТР"_s, {u"Иванов Олег Петрович"_s, u"Петров Иван Сергеевич"_s, u"Семёнов Пётр"_s}},
        {u"алена"_s, {u"Семенова Алёна"_s}},
        // The second part of a surname written with a blank.
        {u"рюмин"_s, {u"Бестужев Рюмин Михаил"_s}},
        // Wildcards and the escape character match themselves only.
        {u"пере_"_s, {u"Пере_кат Юрий"_s}},
        {u"пере%"_s, {u"Пере%кат Юрий"_s}},
        {u"пере\\"_s, {u"Пере\\кат Юрий"_s}},
        {u"пере"_s, {u"Пере%кат Юрий"_s, u"Пере\\кат Юрий"_s, u"Пере_кат Юрий"_s, u"Перевал Юрий"_s,
                     u"Перекат Юрий"_s}},
        // Latin letters fold too.
        {u"JOHN"_s, {u"Smith John"_s}},
        {u"  "_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(searchRegistryAthletes(*reg, c.query)), c.expected) << c.query.toStdString();
}

TEST_F(RegistrySearchTest, LimitCutsTheKeyOrder)
{
    // Five people are called Юрий, fewer than the default limit. With a limit of 2 the first two
    // by key remain, so the cut must be made after the sorting.
    EXPECT_EQ(names(searchRegistryAthletes(*reg, u"ю"_s)).size(), 5);
    EXPECT_EQ(names(searchRegistryAthletes(*reg, u"ю"_s, 2)), (QStringList{u"Пере%кат Юрий"_s, u"Пере\\кат Юрий"_s}));
    EXPECT_TRUE(searchRegistryAthletes(*reg, u"ю"_s, 0).empty());
    // SQLite reads a negative LIMIT as no limit at all, so a negative number passed straight into
    // the statement would return everyone. The search has to answer it with an empty result.
    EXPECT_TRUE(searchRegistryAthletes(*reg, u"ю"_s, -1).empty());
}

TEST_F(RegistrySearchTest, DefaultLimitIsTenAndTheListGoesBeyondIt)
{
    // The numbers are padded to two digits, "Ян 00" to "Ян 11", so that text order equals number
    // order. Without padding "Ян 10" would sort before "Ян 2" and the tenth hit would not be "Ян
    // 09".
    for (int i = 0; i < 12; ++i)
        saveRegistryAthlete(*reg, athlete(u"x%1"_s.arg(i), u"Ямов"_s, u"Ян %1"_s.arg(i, 2, 10, QChar(u'0'))), kNow);
    const auto found = searchRegistryAthletes(*reg, u"ям"_s);
    ASSERT_EQ(found.size(), 10u);
    EXPECT_EQ(found.front().firstName, u"Ян 00"_s);
    EXPECT_EQ(found.back().firstName, u"Ян 09"_s);
    // The list takes the same query but has no limit of ten: it returns all 12 where the search
    // stops.
    EXPECT_EQ(listRegistryAthletes(*reg, u"ям"_s).size(), 12u);
}

TEST_F(RegistrySearchTest, BlankListGivesEveryoneInKeyOrder)
{
    // A blank query means opposite things in the two functions: the search returns nobody, while
    // the list returns all thirteen people from SetUp.
    const QStringList all = names(listRegistryAthletes(*reg));
    ASSERT_EQ(all.size(), 13);
    EXPECT_EQ(all.front(), u"Smith John"_s); // Latin sorts before Cyrillic
    EXPECT_EQ(all.back(), u"Сидорова Анна Ивановна"_s);
    EXPECT_EQ(names(listRegistryAthletes(*reg, u"   "_s)), all);
    // Both must agree for a real query as long as the hits stay within the search's limit; "ив"
    // has four.
    EXPECT_EQ(names(listRegistryAthletes(*reg, u"ив"_s)), names(searchRegistryAthletes(*reg, u"ив"_s)));
}

TEST_F(RegistryTest, WholeListIsInKeyOrderWithEqualNamesInEntryOrder)
{
    // Entered out of order; "Абрамов Олег" twice, the later entry second.
    for (const Athlete& a : {athlete(u"a"_s, u"Яковлев"_s, u"Ян"_s), athlete(u"b"_s, u"Абрамов"_s, u"Олег"_s),
                             athlete(u"c"_s, u"Мишин"_s, u"Иван"_s), athlete(u"d"_s, u"Абрамов"_s, u"Олег"_s),
                             athlete(u"e"_s, u"Абрамова"_s, u"Анна"_s), athlete(u"f"_s, u"Ёлкин"_s, u"Пётр"_s)})
        saveRegistryAthlete(*reg, a, kNow);
    QStringList ids;
    for (const Athlete& a : listRegistryAthletes(*reg))
        ids << a.id;
    // The folded keys decide. "абрамов олег" comes before "абрамова анна" because a blank sorts
    // before a letter, and "Ёлкин" counts as "елкин" and so falls between А and М. By its raw code
    // "Ё" would come before "А" and the record would lead the list.
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"d"_s, u"e"_s, u"f"_s, u"c"_s, u"a"_s}));
}

// The whole list is sorted in memory; SQLite's own ORDER BY is the judge.
// Short keys, keys that begin others, long shared beginnings and repeats.
TEST_F(RegistryTest, WholeListSortsAsTheDatabaseOrdersTheKeys)
{
    // Eleven surnames, four given names and two rounds make 88 records. "Ёж" and "Еж" fold to one
    // key, so each of their keys occurs four times and every other key twice, which leaves many
    // ties for the rowid to settle.
    const QStringList lastNames = {u"Ли"_s, u"Lin"_s, u"Li"_s, u"Линн"_s, u"Лидер"_s, u"Александров"_s,
                                   u"Александрова"_s, u"Александровский"_s, u"Ёж"_s, u"Еж"_s, u"Яковлев"_s};
    const QStringList firstNames = {u""_s, u"Ян"_s, u"Анна"_s, u"Андрей"_s};
    // The counter runs on through all three loops, so each record gets a new id and no save
    // overwrites an earlier one; padding gives "id000" to "id087".
    int n = 0;
    for (int round = 0; round < 2; ++round)
        for (const QString& last : lastNames)
            for (const QString& first : firstNames)
                saveRegistryAthlete(*reg, athlete(u"id%1"_s.arg(n++, 3, 10, QChar(u'0')), last, first), kNow);

    QStringList expected;
    for (const Row& row : reg->all(u"SELECT id FROM athlete ORDER BY search_key, rowid"_s))
        expected << row.text(u"id"_s);
    QStringList listed;
    for (const Athlete& a : listRegistryAthletes(*reg))
        listed << a.id;
    // The short lines come from a function of their own, so their order is checked separately from
    // that of the full records.
    QStringList lines;
    for (const RegistryAthleteLine& line : listRegistryAthleteLines(*reg))
        lines << line.id;
    // Makes sure that all records were stored before the orders are compared; three empty lists
    // would also be equal.
    ASSERT_EQ(expected.size(), n);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(lines, expected);
}

TEST_F(RegistryTest, ListLinesCarryTheFullNameInKeyOrder)
{
    Athlete abramov = athlete(u"b"_s, u"Абрамов"_s, u"Олег"_s, u"Петрович"_s, u"2001-02-03"_s);
    abramov.region = u"Алтайский край"_s;
    abramov.club = u"Катунь"_s;
    abramov.sportRank = u"КМС"_s;
    for (const Athlete& a : {athlete(u"a"_s, u"Яковлев"_s, u"Ян"_s), abramov,
                             athlete(u"c"_s, u"Ёлкина"_s, u"Анна"_s, {}, {}, u"F"_s)})
        saveRegistryAthlete(*reg, a, kNow);
    // Entered as a, b, c, the people come back as b, c, a by their keys "абрамов…", "елкина…" and
    // "яковлев…".
    const std::vector<RegistryAthleteLine> lines = listRegistryAthleteLines(*reg);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, u"b"_s);
    EXPECT_EQ(lines[0].fullName, u"Абрамов Олег Петрович"_s);
    EXPECT_EQ(lines[0].birthDate, u"2001-02-03"_s);
    EXPECT_EQ(lines[0].region, u"Алтайский край"_s);
    EXPECT_EQ(lines[0].club, u"Катунь"_s);
    EXPECT_EQ(lines[0].sportRank, u"КМС"_s);
    // The key that sorts her holds "елкина", but the line shows the name as entered, with its "Ё".
    EXPECT_EQ(lines[1].fullName, u"Ёлкина Анна"_s);
    EXPECT_EQ(lines[1].sex, u"F"_s);
    EXPECT_EQ(lines[2].fullName, u"Яковлев Ян"_s);
}

// A registry of a few thousand records is read in several batches, decoded
// on a second thread: every record still arrives whole, in key order.
TEST_F(RegistryTest, AWholeListOfManyBatchesMatchesTheDatabase)
{
    const QStringList lastNames = {u"Яковлев"_s, u"Ёлкина"_s, u"Müller"_s, u"Абрамов"_s, u"Ли"_s, u"Ким-Сен"_s};
    const QStringList firstNames = {u"Олег"_s, u"Анна"_s, u"Ян"_s};
    const QStringList middleNames = {u"Петрович"_s, u""_s};
    // This makes 5127 records. The count is odd, so with batches of any even size the last one is
    // only partly filled and must still be delivered.
    const int count = 5 * 1024 + 7;
    // One transaction holds all the inserts; without it SQLite would commit after each of them.
    reg->transaction([&] {
        for (int i = 0; i < count; ++i) {
            // The names repeat every 582 records, the least common multiple of 6 and 97, so
            // records 0 and 582 are both "Яковлев0 Олег Петрович". Equal keys therefore lie far
            // apart in entry order, and putting them in rowid order must work across batches.
            const QString last = lastNames[i % lastNames.size()] + QString::number(i % 97);
            const QString first = firstNames[i % firstNames.size()];
            const QString middle = middleNames[i % middleNames.size()];
            // Plain SQL bypasses the save functions, so the search key is computed here from the
            // full name. Every fifth record has no club text, which gives the decoder empty cells
            // between filled ones.
            reg->run(u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, country, "
                     u"region, district, club, sport_rank, search_key, updated_at) "
                     u"VALUES (?, ?, ?, ?, ?, ?, 'Россия', ?, '', ?, 'КМС', ?, ?)"_s,
                     {u"id%1"_s.arg(i), last, first, middle, i % 2 ? "M" : "F",
                      u"2001-02-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')), u"Регион %1"_s.arg(i % 85),
                      i % 5 ? u"Клуб %1"_s.arg(i % 13) : QString(), searchKey(fullName(last, first, middle)),
                      kNow});
        }
    });

    // With an empty middle name the joined text ends in a blank. trim removes it, and the result
    // equals what fullName gives for the same parts.
    const Rows expected = reg->all(
        u"SELECT id, trim(last_name || ' ' || first_name || ' ' || middle_name) AS name, sex, birth_date, "
        u"region, club FROM athlete ORDER BY search_key, rowid"_s);
    const std::vector<RegistryAthleteLine> lines = listRegistryAthleteLines(*reg);
    const std::vector<Athlete> athletes = listRegistryAthletes(*reg);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(lines.size(), expected.size());
    ASSERT_EQ(athletes.size(), expected.size());
    // ASSERT ends the test at the first record that differs and prints its position, where EXPECT
    // could report thousands of shifted rows.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Row& row = expected[i];
        const QStringList want = {row.text("id"),        row.text("name"),   row.text("sex"),
                                  row.text("birth_date"), row.text("region"), row.text("club")};
        const RegistryAthleteLine& line = lines[i];
        ASSERT_EQ((QStringList{line.id, line.fullName, line.sex, line.birthDate, line.region, line.club}), want) << i;
        const Athlete& a = athletes[i];
        ASSERT_EQ((QStringList{a.id, fullName(a), a.sex, a.birthDate, a.region, a.club}), want) << i;
    }
}

TEST_F(RegistryTest, JudgesAreSearchedTheSameWay)
{
    // "ёл" folds to "ел" and finds a surname and a given name. "ол_" must find only "Ол_ин": taken
    // as a wildcard, the underscore would also accept "оле" in "елкин олег иванович".
    saveRegistryJudge(*reg, judge(u"j1"_s, u"Орлова"_s, u"Ёлка"_s), kNow);
    saveRegistryJudge(*reg, judge(u"j2"_s, u"Елкин"_s, u"Олег"_s, u"Иванович"_s), kNow);
    saveRegistryJudge(*reg, judge(u"j3"_s, u"Ол_ин"_s, u"Пётр"_s), kNow);
    struct Case {
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {u"ёл"_s, {u"Елкин Олег Иванович"_s, u"Орлова Ёлка"_s}},
        {u"ол"_s, {u"Елкин Олег Иванович"_s, u"Ол_ин Пётр"_s}},
        {u"ол_"_s, {u"Ол_ин Пётр"_s}},
        {u"ол%"_s, {}},
        {u""_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(searchRegistryJudges(*reg, c.query)), c.expected) << c.query.toStdString();
    EXPECT_EQ(names(listRegistryJudges(*reg)),
              (QStringList{u"Елкин Олег Иванович"_s, u"Ол_ин Пётр"_s, u"Орлова Ёлка"_s}));
    EXPECT_EQ(getRegistryJudge(*reg, u"j3"_s)->firstName, u"Пётр"_s);
    EXPECT_FALSE(getRegistryJudge(*reg, u"nobody"_s).has_value());
}

// ---- Duplicates --------------------------------------------------------------------------

TEST_F(RegistryTest, AthleteDuplicateNeedsTheNameAndTheBirthDate)
{
    // One stored athlete has a birth date and one has none, so the cases can try a known and an
    // unknown date on either side.
    saveRegistryAthlete(*reg, athlete(u"known"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"2001-02-03"_s), kNow);
    saveRegistryAthlete(*reg, athlete(u"undated"_s, u"Петров"_s, u"Пётр"_s), kNow);
    struct Case {
        const char* what;
        Athlete candidate;
        // The id of the stored record that must be found, or nothing when the candidate counts as
        // a new person.
        std::optional<QString> duplicateId;
    };
    // A duplicate has an equal folded name, an equal birth date and another id. An unknown date
    // equals only another unknown date: "Петр" without a date matches the undated "Пётр", while
    // the same name with 1990-01-01 does not. Leaving out the record's own id lets an existing
    // record be checked without finding itself.
    const std::vector<Case> cases = {
        {"same name and date", athlete(u"new"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"2001-02-03"_s),
         u"known"_s},
        {"name spelled with other case and blanks",
         athlete(u"new"_s, u"ИВАНОВ "_s, u" иван"_s, u"петрович"_s, u"2001-02-03"_s), u"known"_s},
        {"other sex does not matter",
         athlete(u"new"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"2001-02-03"_s, u"F"_s), u"known"_s},
        {"other date", athlete(u"new"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"2001-02-04"_s), std::nullopt},
        {"date unknown on one side", athlete(u"new"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s), std::nullopt},
        {"other patronymic", athlete(u"new"_s, u"Иванов"_s, u"Иван"_s, u"Павлович"_s, u"2001-02-03"_s),
         std::nullopt},
        {"both dates unknown, ё for е", athlete(u"new"_s, u"Петров"_s, u"Петр"_s), u"undated"_s},
        {"date known on the other side", athlete(u"new"_s, u"Петров"_s, u"Пётр"_s, {}, u"1990-01-01"_s),
         std::nullopt},
        {"the record itself", athlete(u"known"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"2001-02-03"_s),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = findRegistryAthleteDuplicate(*reg, c.candidate);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.duplicateId) << c.what;
    }
}

TEST_F(RegistryTest, AthleteDuplicateMatchesAnUnknownDateStoredAsEmptyText)
{
    // Files written by older programs may hold '' rather than NULL.
    reg->run(u"INSERT INTO athlete (id, last_name, first_name, sex, birth_date, search_key, updated_at) "
             u"VALUES ('old', 'Орлов', 'Олег', 'M', '', 'орлов олег', 'x')"_s);
    // The candidate's date is empty as well, and unknown dates are stored as NULL by a save. A
    // plain = in SQL is never true for NULL, so the lookup has to accept NULL and '' alike as the
    // unknown date.
    const auto found = findRegistryAthleteDuplicate(*reg, athlete(u"new"_s, u"Орлов"_s, u"Олег"_s));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, u"old"_s);
}

TEST_F(RegistryTest, JudgeDuplicateIsTheNameAlone)
{
    Judge known = judge(u"known"_s, u"Сидоров"_s, u"Сидор"_s, u"Семёнович"_s);
    known.region = u"Алтайский край"_s;
    known.judgeCategory = u"ВК"_s;
    saveRegistryJudge(*reg, known, kNow);

    // Everything but the name differs from the stored judge, and the name differs in case and in
    // "е" for "ё", so both fold to "сидоров сидор семенович".
    Judge other = judge(u"new"_s, u"сидоров"_s, u"СИДОР"_s, u"Семенович"_s);
    other.country = u"Казахстан"_s;
    other.district = u"Алматы"_s;
    other.judgeCategory = u"1К"_s;
    other.certificate = u"№ 5"_s;
    const auto found = findRegistryJudgeDuplicate(*reg, other);
    ASSERT_TRUE(found.has_value());
    // The stored record comes back whole and unchanged, with nothing of the candidate mixed into
    // it.
    EXPECT_EQ(*found, known);

    EXPECT_FALSE(findRegistryJudgeDuplicate(*reg, known).has_value());
    // The patronymic is part of the key: "сидоров сидор" is only the beginning of the stored key,
    // and a beginning is not enough for a duplicate.
    EXPECT_FALSE(findRegistryJudgeDuplicate(*reg, judge(u"new"_s, u"Сидоров"_s, u"Сидор"_s)).has_value());
}

// ---- Spellings and saving ---------------------------------------------------------------------

TEST_F(RegistryTest, DistinctListsAreNonEmptyAndInBinaryOrder)
{
    Athlete a1 = athlete(u"a1"_s, u"А"_s, u"А"_s);
    a1.club = u"Катунь"_s;
    a1.district = u"Бийск"_s;
    Athlete a2 = athlete(u"a2"_s, u"Б"_s, u"Б"_s);
    a2.club = u"Academy"_s;
    a2.district = u"Барнаул"_s;
    a2.country = u"Казахстан"_s;
    Athlete a3 = athlete(u"a3"_s, u"В"_s, u"В"_s);
    a3.club = u"Катунь"_s;
    Judge j1 = judge(u"j1"_s, u"Г"_s, u"Г"_s);
    j1.district = u"Акташ"_s;
    j1.country = u"Беларусь"_s;
    for (const Athlete& a : {a1, a2, a3})
        saveRegistryAthlete(*reg, a, kNow);
    saveRegistryJudge(*reg, j1, kNow);
    // Empty text never makes it into a list; a NULL cannot be stored.
    reg->run(u"UPDATE athlete SET country = '' WHERE id = 'a3'"_s);

    EXPECT_EQ(listRegistryClubs(*reg), (QStringList{u"Academy"_s, u"Катунь"_s}));
    // Districts and countries are gathered from athletes and judges together: "Акташ" and
    // "Беларусь" come from the judge alone. "Россия" stays in the list through the first athlete,
    // who was saved with the default country.
    EXPECT_EQ(listRegistryDistricts(*reg), (QStringList{u"Акташ"_s, u"Барнаул"_s, u"Бийск"_s}));
    EXPECT_EQ(listRegistryCountries(*reg), (QStringList{u"Беларусь"_s, u"Казахстан"_s, u"Россия"_s}));
}

TEST_F(RegistryTest, NormalisationTakesTheKnownSpelling)
{
    // Two spellings of one district already stored: the first in binary order wins.
    reg->run(u"INSERT INTO athlete (id, last_name, first_name, sex, district, club, search_key, updated_at) "
             u"VALUES ('a', 'А', 'А', 'M', 'бийск', 'Клуб Ёлка', 'а а', 'x'), "
             u"('b', 'Б', 'Б', 'M', 'Бийск', '', 'б б', 'x')"_s);
    reg->run(u"INSERT INTO judge (id, last_name, first_name, district, country, search_key, updated_at) "
             u"VALUES ('j', 'В', 'В', 'Горно-Алтайск', 'Кыргызстан', 'в в', 'x')"_s);
    struct Case {
        const char* what;
        QString typed;
        // A pointer to member lets one table of cases set and read different fields through the
        // same two lines of the loop.
        QString Athlete::*field;
        QString expected;
    };
    // Text is matched to known spellings after folding case, blanks and "ё". Where both "бийск"
    // and "Бийск" are stored, the capital letter has the lower code, so "Бийск" comes first in
    // binary order and is used. Text with no known spelling keeps its own letters and loses only
    // the surplus blanks.
    const std::vector<Case> cases = {
        {"known district, other case and blanks", u"  БИЙСК  "_s, &Athlete::district, u"Бийск"_s},
        {"district known from a judge", u"горно-алтайск"_s, &Athlete::district, u"Горно-Алтайск"_s},
        {"new district, blanks collapsed", u" Новый   посёлок "_s, &Athlete::district, u"Новый посёлок"_s},
        {"club with е for ё", u"клуб  елка"_s, &Athlete::club, u"Клуб Ёлка"_s},
        {"country known from a judge", u"КЫРГЫЗСТАН"_s, &Athlete::country, u"Кыргызстан"_s},
        {"country from the defaults of the file", u"россия"_s, &Athlete::country, u"Россия"_s},
        {"federal subject's own spelling", u"алтайский   КРАЙ"_s, &Athlete::region, u"Алтайский край"_s},
        {"unknown region kept, blanks collapsed", u"Где-то  там"_s, &Athlete::region, u"Где-то там"_s},
        {"empty stays empty", u"   "_s, &Athlete::club, u""_s},
    };
    for (const Case& c : cases) {
        // The id "new" belongs to no stored record, so none of the stored spellings is left out of
        // the comparison.
        Athlete a = athlete(u"new"_s, u"Новиков"_s, u"Ной"_s);
        a.*c.field = c.typed;
        EXPECT_EQ(normalizeForRegistry(*reg, a).*c.field, c.expected) << c.what;
    }

    Judge j = judge(u"new"_s, u"Новиков"_s, u"Ной"_s);
    j.district = u"бийск"_s;
    j.country = u"кыргызстан"_s;
    // None of the inserts above gave a region, so this spelling cannot come from a stored record;
    // the names of the federal subjects are known independently of the rows.
    j.region = u"республика алтай"_s;
    const Judge n = normalizeForRegistry(*reg, j);
    EXPECT_EQ(n.district, u"Бийск"_s);
    EXPECT_EQ(n.country, u"Кыргызстан"_s);
    EXPECT_EQ(n.region, u"Республика Алтай"_s);
    // Names are not spellings of the registry: they are left as typed.
    EXPECT_EQ(n.lastName, u"Новиков"_s);
}

TEST_F(RegistryTest, SaveStoresTheRegistrySpellingOfADistrict)
{
    Athlete first = athlete(u"a1"_s, u"Акимов"_s, u"Андрей"_s);
    first.district = u"Горно-Алтайск"_s;
    saveRegistryAthlete(*reg, first, kNow);
    Athlete second = athlete(u"a2"_s, u"Белов"_s, u"Борис"_s);
    second.district = u"горно-алтайск  "_s;
    saveRegistryAthlete(*reg, second, kNow);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a2"_s)->district, u"Горно-Алтайск"_s);
    // A single entry shows that the variant with small letters and trailing blanks was replaced
    // before it was stored, and so cannot become a known spelling itself.
    EXPECT_EQ(listRegistryDistricts(*reg), (QStringList{u"Горно-Алтайск"_s}));
}

TEST_F(RegistryTest, EditingARecordCanCorrectItsOwnSpelling)
{
    Athlete a = athlete(u"a1"_s, u"Акимов"_s, u"Андрей"_s);
    a.district = u"бийск"_s;
    a.club = u"катунь"_s;
    saveRegistryAthlete(*reg, a, kNow);
    // At this moment "бийск" is the one spelling the registry knows, and it stands in the row
    // about to be overwritten. If that row took part in the comparison, the correction would be
    // turned back into "бийск" on every save.
    a.district = u"Бийск"_s;
    a.club = u"Катунь"_s;
    saveRegistryAthlete(*reg, a, kLater);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a1"_s)->district, u"Бийск"_s);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a1"_s)->club, u"Катунь"_s);

    // A judge with the same id is another record: its spelling still counts.
    Judge j = judge(u"a1"_s, u"Петров"_s, u"Пётр"_s);
    j.district = u"Бийск"_s;
    saveRegistryJudge(*reg, j, kNow);
    // The athlete's own "Бийск" is left out now, yet the judge's row still supplies it. Leaving
    // out rows by id alone, without regard to the table, would let "БИЙСК" through.
    a.district = u"БИЙСК"_s;
    saveRegistryAthlete(*reg, a, kLater);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a1"_s)->district, u"Бийск"_s);

    // Another record's spelling still wins over a new variant.
    Athlete b = athlete(u"a2"_s, u"Белов"_s, u"Борис"_s);
    b.club = u"КАТУНЬ"_s;
    saveRegistryAthlete(*reg, b, kNow);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a2"_s)->club, u"Катунь"_s);
}

TEST_F(RegistryTest, SaveInsertsThenOverwritesEveryColumnById)
{
    Athlete a = athlete(u"a1"_s, u"Иванов"_s, u"Иван"_s, u"Ильич"_s, u"2001-02-03"_s);
    a.club = u"Катунь"_s;
    a.sportRank = u"КМС"_s;
    saveRegistryAthlete(*reg, a, kNow);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a1"_s), a);
    EXPECT_EQ(column(*reg, u"SELECT search_key || '@' || updated_at FROM athlete"_s),
              (QStringList{u"иванов иван ильич@2024-05-01T08:00:00.000Z"_s}));

    // Every field but the id changes, and the middle name and birth date become empty, so an
    // update that skipped empty values would leave the old ones behind.
    Athlete changed = athlete(u"a1"_s, u"Ёлкина"_s, u"Анна"_s, {}, {}, u"F"_s);
    changed.country = u"Казахстан"_s;
    changed.region = u"Республика Алтай"_s;
    changed.district = u"Алматы"_s;
    changed.club = u"Барс"_s;
    changed.sportRank = u"МС"_s;
    saveRegistryAthlete(*reg, changed, kLater);
    EXPECT_EQ(getRegistryAthlete(*reg, u"a1"_s), changed);
    EXPECT_EQ(column(*reg, u"SELECT search_key || '@' || updated_at FROM athlete"_s),
              (QStringList{u"елкина анна@2024-06-01T09:30:00.000Z"_s}));
    // An unknown birth date is stored as NULL, not as empty text.
    EXPECT_EQ(column(*reg, u"SELECT birth_date FROM athlete"_s), (QStringList{u"∅"_s}));
    // The key is rewritten together with the name. With a stale key the person would still be
    // found as "иванов" and not as "елк".
    EXPECT_TRUE(searchRegistryAthletes(*reg, u"иванов"_s).empty());
    EXPECT_EQ(searchRegistryAthletes(*reg, u"елк"_s).size(), 1u);

    Judge j = judge(u"j1"_s, u"Петров"_s, u"Пётр"_s);
    j.judgeCategory = u"ВК"_s;
    j.certificate = u"Приказ № 12 от 01.02.2020"_s;
    saveRegistryJudge(*reg, j, kNow);
    EXPECT_EQ(getRegistryJudge(*reg, u"j1"_s), j);
    // An empty certificate must clear the stored one, and the added patronymic must reach the
    // search key.
    j.certificate = u""_s;
    j.middleName = u"Петрович"_s;
    saveRegistryJudge(*reg, j, kLater);
    EXPECT_EQ(getRegistryJudge(*reg, u"j1"_s), j);
    EXPECT_EQ(column(*reg, u"SELECT search_key || '@' || updated_at FROM judge"_s),
              (QStringList{u"петров петр петрович@2024-06-01T09:30:00.000Z"_s}));
}

TEST_F(RegistryTest, StatementFailuresReachTheCaller)
{
    // The database refuses the sex "X". The error has to come out of the save as SqliteError, and
    // no part of the record may remain.
    EXPECT_THROW(saveRegistryAthlete(*reg, athlete(u"a"_s, u"Иванов"_s, u"Иван"_s, {}, {}, u"X"_s), kNow),
                 SqliteError);
    EXPECT_FALSE(getRegistryAthlete(*reg, u"a"_s).has_value());
}

TEST_F(RegistryTest, DeleteAlwaysSucceeds)
{
    // Both records carry the id "p", so a delete that reached into the other table would show at
    // once.
    saveRegistryAthlete(*reg, athlete(u"p"_s, u"Иванов"_s, u"Иван"_s), kNow);
    saveRegistryJudge(*reg, judge(u"p"_s, u"Иванов"_s, u"Иван"_s), kNow);
    deleteRegistryAthlete(*reg, u"p"_s);
    EXPECT_FALSE(getRegistryAthlete(*reg, u"p"_s).has_value());
    EXPECT_TRUE(getRegistryJudge(*reg, u"p"_s).has_value()); // the other table keeps its record
    deleteRegistryJudge(*reg, u"p"_s);
    EXPECT_FALSE(getRegistryJudge(*reg, u"p"_s).has_value());
    // Deleting an id that is not there matches no row, which counts as success and not as an
    // error.
    EXPECT_NO_THROW(deleteRegistryAthlete(*reg, u"missing"_s));
    EXPECT_NO_THROW(deleteRegistryJudge(*reg, u"missing"_s));
}

// ---- Exchange with a competition ------------------------------------------------------------------

class RegistryExchangeTest : public RegistryTest {
protected:
    // The base part of a fixture is built first, so reg exists before comp. Both are new for each
    // test.
    std::unique_ptr<Database> comp = newCompetition();

    // Reads the column by SQL because these tests also set the grade by SQL, apart from the Judge
    // record. The judge must be in the competition, as the row is used directly.
    QString grade(const QString& judgeId) const
    {
        return comp->get(u"SELECT grade FROM judge WHERE id = ?"_s, {judgeId})->text("grade");
    }
};

TEST_F(RegistryExchangeTest, SavingANewPersonWritesBothFilesUnderOneId)
{
    Athlete known = athlete(u"k"_s, u"Котов"_s, u"Кирилл"_s);
    known.district = u"Бийск"_s;
    saveRegistryAthlete(*reg, known, kNow);

    Athlete a = athlete(u"new"_s, u"Новиков"_s, u"Ной"_s, {}, u"2005-05-05"_s);
    a.district = u"БИЙСК "_s;
    // The spelling has to be settled against the registry before either file is written; otherwise
    // the competition would keep "БИЙСК " and the two copies would differ from the start.
    saveCompetitionAthlete(*comp, *reg, a, kLater);

    Athlete expected = a;
    expected.district = u"Бийск"_s; // the competition gets the registry's spelling too
    EXPECT_EQ(listAthletes(*comp), (std::vector<Athlete>{expected}));
    EXPECT_EQ(getRegistryAthlete(*reg, u"new"_s), expected);
    EXPECT_EQ(column(*reg, u"SELECT updated_at FROM athlete WHERE id = 'new'"_s), (QStringList{kLater}));
}

TEST_F(RegistryExchangeTest, SavingADuplicateUpdatesTheExistingRecord)
{
    saveRegistryAthlete(*reg, athlete(u"old"_s, u"Иванов"_s, u"Иван"_s, {}, u"2001-02-03"_s), kNow);

    Athlete a = athlete(u"fresh"_s, u"Иванов"_s, u"Иван"_s, {}, u"2001-02-03"_s);
    a.club = u"Катунь"_s;
    a.sportRank = u"КМС"_s;
    // The registry has no record "fresh", so the record to write is found as a duplicate by name
    // and birth date, and the data goes there under the id "old".
    saveCompetitionAthlete(*comp, *reg, a, kLater);

    // The competition copy keeps the id it was given…
    EXPECT_EQ(listAthletes(*comp), (std::vector<Athlete>{a}));
    // …while the registry has still one record, under its own id, with the new data.
    Athlete expected = a;
    expected.id = u"old"_s;
    EXPECT_EQ(listRegistryAthletes(*reg), (std::vector<Athlete>{expected}));
}

TEST_F(RegistryExchangeTest, SavingAKnownIdUpdatesThatRecord)
{
    // After the renaming, record "p" matches its own id and is also a duplicate of "twin". The id
    // must be tried first; a search by name would write the data into the wrong record.
    saveRegistryAthlete(*reg, athlete(u"p"_s, u"Петров"_s, u"Пётр"_s), kNow);
    saveRegistryAthlete(*reg, athlete(u"twin"_s, u"Сидоров"_s, u"Сидор"_s), kNow);
    // Renamed to the twin's name: the record with the same id takes it, the twin is not touched.
    saveCompetitionAthlete(*comp, *reg, athlete(u"p"_s, u"Сидоров"_s, u"Сидор"_s), kLater);
    EXPECT_EQ(getRegistryAthlete(*reg, u"p"_s)->lastName, u"Сидоров"_s);
    EXPECT_EQ(listRegistryAthletes(*reg).size(), 2u);
    // The instants show which row was written: "p" has the later one, while "twin" still has that
    // of its first save.
    EXPECT_EQ(column(*reg, u"SELECT id || '@' || updated_at FROM athlete ORDER BY id"_s),
              (QStringList{u"p@2024-06-01T09:30:00.000Z"_s, u"twin@2024-05-01T08:00:00.000Z"_s}));
}

TEST_F(RegistryExchangeTest, SavingAJudgeMatchesByNameAndKeepsTheGrade)
{
    Judge known = judge(u"old"_s, u"Зуева"_s, u"Зоя"_s);
    known.judgeCategory = u"1К"_s;
    saveRegistryJudge(*reg, known, kNow);

    Judge j = judge(u"fresh"_s, u"Зуева"_s, u"Зоя"_s);
    j.judgeCategory = u"ВК"_s;
    j.certificate = u"Приказ № 7"_s;
    // Judges have no birth date to compare, so the name alone leads to "old", although category
    // and certificate differ.
    saveCompetitionJudge(*comp, *reg, j, kLater);
    EXPECT_EQ(listJudges(*comp), (std::vector<Judge>{j}));
    Judge expected = j;
    expected.id = u"old"_s;
    EXPECT_EQ(listRegistryJudges(*reg), (std::vector<Judge>{expected}));

    // The grade belongs to the competition and is not part of what a save brings. The second save
    // must update the person's columns in the existing row; replacing the whole row would lose the
    // grade.
    comp->run(u"UPDATE judge SET grade = 'хорошо' WHERE id = 'fresh'"_s);
    j.region = u"алтайский край"_s;
    saveCompetitionJudge(*comp, *reg, j, kLater);
    EXPECT_EQ(grade(u"fresh"_s), u"хорошо"_s);
    EXPECT_EQ(listJudges(*comp).front().region, u"Алтайский край"_s);
}

// Every path that writes a person into the registry follows one rule: the
// old spellings of the record being overwritten do not count, those of every
// other record do; an athlete and a judge with one id are two records.
TEST(RegistrySavePaths, SpellingsAreComparedWithTheOtherRecordsOnly)
{
    // The two flags choose one of the four save functions, and the name only labels a failure. The
    // same steps then run through each of them with fresh databases.
    struct Path {
        const char* name;
        bool judge;
        bool competition;
    };
    const Path paths[] = {
        {"saveRegistryAthlete", false, false},
        {"saveCompetitionAthlete", false, true},
        {"saveRegistryJudge", true, false},
        {"saveCompetitionJudge", true, true},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        const auto registry = newRegistry();
        const auto competition = newCompetition();
        // Everyone gets the given name "Иван" and no birth date, so the surname alone decides
        // whether two people of one kind are duplicates.
        const auto save = [&](const QString& id, const QString& last, const QString& district) {
            if (path.judge) {
                Judge j = judge(id, last, u"Иван"_s);
                j.district = district;
                if (path.competition)
                    saveCompetitionJudge(*competition, *registry, j, kLater);
                else
                    saveRegistryJudge(*registry, j, kLater);
            } else {
                Athlete a = athlete(id, last, u"Иван"_s);
                a.district = district;
                if (path.competition)
                    saveCompetitionAthlete(*competition, *registry, a, kLater);
                else
                    saveRegistryAthlete(*registry, a, kLater);
            }
        };
        // Returns a marker for a missing record, so one comparison can tell an absent record from
        // one with an empty district.
        const auto stored = [&](const QString& id) {
            if (path.judge) {
                const std::optional<Judge> j = getRegistryJudge(*registry, id);
                return j ? j->district : u"(нет)"_s;
            }
            const std::optional<Athlete> a = getRegistryAthlete(*registry, id);
            return a ? a->district : u"(нет)"_s;
        };
        // Gives "id=district" for each person in the competition, to check that the copy there
        // received the same spelling as the registry.
        const auto copies = [&] {
            QStringList out;
            if (path.judge)
                for (const Judge& j : listJudges(*competition))
                    out << j.id + u'=' + j.district;
            else
                for (const Athlete& a : listAthletes(*competition))
                    out << a.id + u'=' + a.district;
            return out;
        };

        // The only record of a spelling can correct it.
        save(u"p1"_s, u"Петров"_s, u"бийск"_s);
        EXPECT_EQ(stored(u"p1"_s), u"бийск"_s);
        // The stored "бийск" belongs to the row being replaced and so does not count; the typed
        // "Бийск" is taken as it is.
        save(u"p1"_s, u"Петров"_s, u"Бийск"_s);
        EXPECT_EQ(stored(u"p1"_s), u"Бийск"_s);
        // Another record's spelling wins over a new variant.
        save(u"p2"_s, u"Сидоров"_s, u"БИЙСК  "_s);
        EXPECT_EQ(stored(u"p2"_s), u"Бийск"_s);
        // The record of the other kind with the same id counts.
        if (path.judge) {
            Athlete other = athlete(u"p3"_s, u"Орлов"_s, u"Иван"_s);
            other.district = u"Майма"_s;
            saveRegistryAthlete(*registry, other, kNow);
        } else {
            Judge other = judge(u"p3"_s, u"Орлов"_s, u"Иван"_s);
            other.district = u"Майма"_s;
            saveRegistryJudge(*registry, other, kNow);
        }
        // The registry holds no "p3" of the kind being saved, but one of the other kind with
        // "Майма". That record must count despite its id, or "майма" would be stored.
        save(u"p3"_s, u"Орлов"_s, u"майма"_s);
        EXPECT_EQ(stored(u"p3"_s), u"Майма"_s);

        // The two competition paths look for a duplicate before they write. The plain saves keep
        // to the id they are given, so the part below does not concern them.
        if (path.competition) {
            EXPECT_EQ(copies(), (QStringList{u"p1=Бийск"_s, u"p2=Бийск"_s, u"p3=Майма"_s}));
            // Saved over a duplicate: the duplicate's old spelling is the one overwritten.
            if (path.judge) {
                Judge old = judge(u"d-old"_s, u"Зуев"_s, u"Иван"_s);
                old.district = u"тайга"_s;
                saveRegistryJudge(*registry, old, kNow);
            } else {
                Athlete old = athlete(u"d-old"_s, u"Зуев"_s, u"Иван"_s);
                old.district = u"тайга"_s;
                saveRegistryAthlete(*registry, old, kNow);
            }
            // The id typed is "d-new", but the row overwritten is "d-old", found by its name. The
            // spelling to ignore is therefore the one of "d-old"; leaving out "d-new" instead
            // would let the old "тайга" win over "Тайга".
            save(u"d-new"_s, u"Зуев"_s, u"Тайга"_s);
            EXPECT_EQ(stored(u"d-old"_s), u"Тайга"_s);
            EXPECT_EQ(stored(u"d-new"_s), u"(нет)"_s);
            EXPECT_TRUE(copies().contains(u"d-new=Тайга"_s)) << copies().join(u' ').toStdString();
        }
    }
}

TEST_F(RegistryExchangeTest, ImportAddsOnlyPeopleTheRegistryDoesNotKnow)
{
    Athlete byId = athlete(u"a-known"_s, u"Акимов"_s, u"Андрей"_s);
    byId.club = u"Из справочника"_s;
    saveRegistryAthlete(*reg, byId, kNow);
    saveRegistryAthlete(*reg, athlete(u"a-dup"_s, u"Белов"_s, u"Борис"_s, {}, u"2000-01-01"_s), kNow);
    saveRegistryJudge(*reg, judge(u"j-dup"_s, u"Зуева"_s, u"Зоя"_s), kNow);

    Athlete copyById = byId;
    // The two files disagree on the club of a person with the same id. The import adds people and
    // does not update them, so the registry's club must stay.
    copyById.club = u"Из соревнования"_s;
    upsertAthlete(*comp, copyById);
    upsertAthlete(*comp, athlete(u"a-copy"_s, u"Белов"_s, u"Борис"_s, {}, u"2000-01-01"_s));
    Athlete fresh = athlete(u"a-new"_s, u"Волков"_s, u"Виктор"_s);
    fresh.district = u"Бийск"_s;
    upsertAthlete(*comp, fresh);
    // Another person in the same file with the district spelled otherwise, and a
    // second copy of the same person under another id.
    Athlete fresh2 = athlete(u"a-new2"_s, u"Горин"_s, u"Глеб"_s);
    // The import has to see its own additions: "бийск" takes the spelling "Бийск" of the athlete
    // added just before, and the second Волков below is recognised as a duplicate of the first.
    fresh2.district = u"бийск"_s;
    upsertAthlete(*comp, fresh2);
    upsertAthlete(*comp, athlete(u"a-new-again"_s, u"Волков"_s, u"Виктор"_s));
    upsertJudge(*comp, judge(u"j-copy"_s, u"Зуева"_s, u"Зоя"_s));
    upsertJudge(*comp, judge(u"j-new"_s, u"Юдин"_s, u"Юрий"_s));

    // Two athletes are new, "a-new" and "a-new2"; the rest are known by id, by name and date, or
    // through "a-new". Of the judges only "j-new" is added, as "j-copy" has the name of "j-dup".
    EXPECT_EQ(addCompetitionPeopleToRegistry(*comp, *reg, kLater), (RegistryImportCounts{2, 1}));
    EXPECT_EQ(getRegistryAthlete(*reg, u"a-known"_s)->club, u"Из справочника"_s);
    EXPECT_FALSE(getRegistryAthlete(*reg, u"a-copy"_s).has_value());
    EXPECT_FALSE(getRegistryAthlete(*reg, u"a-new-again"_s).has_value());
    EXPECT_EQ(getRegistryAthlete(*reg, u"a-new2"_s)->district, u"Бийск"_s);
    EXPECT_TRUE(getRegistryJudge(*reg, u"j-new"_s).has_value());
    EXPECT_FALSE(getRegistryJudge(*reg, u"j-copy"_s).has_value());
    EXPECT_EQ(column(*reg, u"SELECT updated_at FROM athlete WHERE id = 'a-new'"_s), (QStringList{kLater}));

    // A second run finds each person by id or as a duplicate, including those never copied under
    // their own id, so it adds nobody.
    EXPECT_EQ(addCompetitionPeopleToRegistry(*comp, *reg, kLater), (RegistryImportCounts{0, 0}));
    // Two athletes from before and two imported ones; for judges, one of each.
    EXPECT_EQ(listRegistryAthletes(*reg).size(), 4u);
    EXPECT_EQ(listRegistryJudges(*reg).size(), 2u);
}

TEST_F(RegistryExchangeTest, ImportIsOneTransaction)
{
    upsertAthlete(*comp, athlete(u"a1"_s, u"Акимов"_s, u"Андрей"_s));
    // A registry that cannot take judges makes the whole import fail.
    reg->run(u"CREATE TRIGGER no_judges BEFORE INSERT ON judge BEGIN SELECT RAISE(ABORT, 'нельзя'); END"_s);
    upsertJudge(*comp, judge(u"j1"_s, u"Зуева"_s, u"Зоя"_s));
    // The athlete could be added alone, but the judge cannot. The error must reach the caller and
    // leave the athlete out too, so that a failed import can be repeated from an unchanged
    // registry.
    EXPECT_THROW(addCompetitionPeopleToRegistry(*comp, *reg, kNow), SqliteError);
    EXPECT_FALSE(getRegistryAthlete(*reg, u"a1"_s).has_value());
}

TEST_F(RegistryExchangeTest, DifferencesListEveryChangedFieldAsShown)
{
    // Every field is filled, so each case changes one existing value, and exactly one difference
    // may result.
    Athlete base = athlete(u"a"_s, u"Иванов"_s, u"Иван"_s, u"Ильич"_s, u"2001-02-03"_s);
    base.region = u"Алтайский край"_s;
    base.district = u"Бийск"_s;
    base.club = u"Катунь"_s;
    base.sportRank = u"КМС"_s;
    struct Case {
        QString field;
        std::function<void(Athlete&)> change;
        // The value in the competition; the one below is the value in the registry, so a
        // difference reads in the direction a refresh would change it.
        QString from;
        QString to;
    };
    // Values are given as a person reads them and not as stored: "M" and "F" become "М" and "Ж",
    // and 2001-02-03 becomes 03.02.2001. An unknown date stays empty and is not formatted.
    const std::vector<Case> cases = {
        {u"Фамилия"_s, [](Athlete& a) { a.lastName = u"Иваненко"_s; }, u"Иванов"_s, u"Иваненко"_s},
        {u"Имя"_s, [](Athlete& a) { a.firstName = u"Илья"_s; }, u"Иван"_s, u"Илья"_s},
        {u"Отчество"_s, [](Athlete& a) { a.middleName = u""_s; }, u"Ильич"_s, u""_s},
        {u"Пол"_s, [](Athlete& a) { a.sex = u"F"_s; }, u"М"_s, u"Ж"_s},
        {u"Дата рождения"_s, [](Athlete& a) { a.birthDate = u"2001-12-31"_s; }, u"03.02.2001"_s,
         u"31.12.2001"_s},
        {u"Дата рождения"_s, [](Athlete& a) { a.birthDate = u""_s; }, u"03.02.2001"_s, u""_s},
        {u"Страна"_s, [](Athlete& a) { a.country = u"Казахстан"_s; }, u"Россия"_s, u"Казахстан"_s},
        {u"Субъект РФ"_s, [](Athlete& a) { a.region = u"Республика Алтай"_s; }, u"Алтайский край"_s,
         u"Республика Алтай"_s},
        {u"Район, город"_s, [](Athlete& a) { a.district = u"Барнаул"_s; }, u"Бийск"_s, u"Барнаул"_s},
        {u"Клуб"_s, [](Athlete& a) { a.club = u""_s; }, u"Катунь"_s, u""_s},
        {u"Разряд"_s, [](Athlete& a) { a.sportRank = u"МС"_s; }, u"КМС"_s, u"МС"_s},
    };
    upsertAthlete(*comp, base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // A new registry for each case keeps the change of the previous one out, while the
        // competition copy stays the same throughout.
        const auto registry = newRegistry();
        Athlete changed = base;
        c.change(changed);
        saveRegistryAthlete(*registry, changed, kNow);
        // The person is named as in the competition: even when the surname is the changed field,
        // the name reads "Иванов Иван Ильич".
        EXPECT_EQ(registryDifferences(*comp, *registry),
                  (std::vector<FieldDifference>{
                      {u"athlete"_s, u"a"_s, u"Иванов Иван Ильич"_s, c.field, c.from, c.to}}));
    }
}

TEST_F(RegistryExchangeTest, JudgeDifferencesUseTheirOwnFields)
{
    Judge base = judge(u"j"_s, u"Петров"_s, u"Пётр"_s);
    base.judgeCategory = u"1К"_s;
    upsertJudge(*comp, base);
    Judge changed = base;
    changed.middleName = u"Петрович"_s;
    changed.district = u"Бийск"_s;
    changed.judgeCategory = u"ВК"_s;
    changed.certificate = u"Приказ № 3"_s;
    saveRegistryJudge(*reg, changed, kNow);
    // The patronymic exists only in the registry, so the name shown is the shorter one from the
    // competition.
    const QString name = u"Петров Пётр"_s;
    // The differences of one person come in a fixed order of fields, and the equal ones, such as
    // surname and country, are left out.
    EXPECT_EQ(registryDifferences(*comp, *reg),
              (std::vector<FieldDifference>{
                  {u"judge"_s, u"j"_s, name, u"Отчество"_s, u""_s, u"Петрович"_s},
                  {u"judge"_s, u"j"_s, name, u"Район, город"_s, u""_s, u"Бийск"_s},
                  {u"judge"_s, u"j"_s, name, u"Судейская категория"_s, u"1К"_s, u"ВК"_s},
                  {u"judge"_s, u"j"_s, name, u"Удостоверение / приказ"_s, u""_s, u"Приказ № 3"_s},
              }));
}

TEST_F(RegistryExchangeTest, RefreshCountsEachPersonOnceAndLeavesNoDifference)
{
    // Surname and club differ: two differences, one person.
    Athlete copy = athlete(u"a"_s, u"Иванов"_s, u"Иван"_s);
    copy.club = u"Катунь"_s;
    upsertAthlete(*comp, copy);
    Athlete inRegistry = copy;
    inRegistry.lastName = u"Иваненко"_s;
    inRegistry.club = u"Бия"_s;
    saveRegistryAthlete(*reg, inRegistry, kNow);
    // The same person as a judge counts once more, and keeps the grade.
    upsertJudge(*comp, judge(u"a"_s, u"Иванов"_s, u"Иван"_s));
    comp->run(u"UPDATE judge SET grade = 'удовлетворительно' WHERE id = 'a'"_s);
    Judge judgeInRegistry = judge(u"a"_s, u"Иванов"_s, u"Иван"_s);
    judgeInRegistry.judgeCategory = u"ВК"_s;
    saveRegistryJudge(*reg, judgeInRegistry, kNow);
    // Unchanged people and people the registry lacks are not touched.
    const Athlete same = athlete(u"same"_s, u"Сомов"_s, u"Семён"_s);
    upsertAthlete(*comp, same);
    saveRegistryAthlete(*reg, same, kNow);
    const Athlete unknown = athlete(u"unknown"_s, u"Юдин"_s, u"Юрий"_s);
    upsertAthlete(*comp, unknown);

    const auto differences = registryDifferences(*comp, *reg);
    // Two for the athlete, surname and club, and one for the judge. Athletes come before judges,
    // and within a person the surname before the club.
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0],
              (FieldDifference{u"athlete"_s, u"a"_s, u"Иванов Иван"_s, u"Фамилия"_s, u"Иванов"_s, u"Иваненко"_s}));
    EXPECT_EQ(differences[1],
              (FieldDifference{u"athlete"_s, u"a"_s, u"Иванов Иван"_s, u"Клуб"_s, u"Катунь"_s, u"Бия"_s}));
    EXPECT_EQ(differences[2],
              (FieldDifference{u"judge"_s, u"a"_s, u"Иванов Иван"_s, u"Судейская категория"_s, u"б/к"_s, u"ВК"_s}));

    // People are counted and not fields: the athlete "a" with two changes is one, and the judge
    // "a" is another although the id is the same.
    EXPECT_EQ(refreshFromRegistry(*comp, *reg), 2);
    // The changed athlete takes over the registry's values in full, while the person the registry
    // does not know stays in the competition as entered.
    EXPECT_EQ(listAthletes(*comp), (std::vector<Athlete>{inRegistry, same, unknown}));
    EXPECT_EQ(listJudges(*comp), (std::vector<Judge>{judgeInRegistry}));
    // The judge's row did change, in its category, so this shows that the refresh writes the
    // person's columns and leaves the grade alone.
    EXPECT_EQ(grade(u"a"_s), u"удовлетворительно"_s);
    EXPECT_TRUE(registryDifferences(*comp, *reg).empty());
    // With no difference left, a second refresh has nobody to count, so repeating it is harmless.
    EXPECT_EQ(refreshFromRegistry(*comp, *reg), 0);
}

} // namespace
} // namespace plyx
