/*
 * Checks which part of an address stands for a team's territory and how typed place names are
 * brought to one spelling. A mode and a competition level resolve to a territory level, and both
 * the value shown and the column caption follow from it. Spelling is tested first on single
 * strings, then as a pass over database tables in which the first spelling met becomes the model
 * for later rows. The fixture builds small tables with the columns that pass works on.
 */
#include "core/territory.h"

#include "db/Database.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMap>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

TEST(Territory, ResolveLevel)
{
    struct Case {
        QString mode;
        QString level;
        TerritoryLevel expected;
    };
    // The modes country, region and district win over the competition level: region with
    // international gives Region. Auto, an empty mode and an unknown one such as galaxy go by the
    // level, and a level that is not recognised ends as District.
    const std::vector<Case> cases = {
        {u"auto"_s, u"international"_s, TerritoryLevel::Country},
        {u"auto"_s, u"ЧР"_s, TerritoryLevel::Region},
        {u"auto"_s, u"ВС"_s, TerritoryLevel::Region},
        {u"auto"_s, u"interregional"_s, TerritoryLevel::Region},
        {u"auto"_s, u"region_champ"_s, TerritoryLevel::District},
        {u"auto"_s, u"municipal"_s, TerritoryLevel::District},
        {u"auto"_s, u"other"_s, TerritoryLevel::District},
        {u"auto"_s, u"unknown-level"_s, TerritoryLevel::District},
        {u"auto"_s, u""_s, TerritoryLevel::District},
        {u"country"_s, u"municipal"_s, TerritoryLevel::Country},
        {u"region"_s, u"international"_s, TerritoryLevel::Region},
        {u"district"_s, u"ЧР"_s, TerritoryLevel::District},
        {u""_s, u"ЧР"_s, TerritoryLevel::Region},
        {u"galaxy"_s, u"international"_s, TerritoryLevel::Country},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mode + u" / "_s + c.level).toStdString());
        EXPECT_EQ(resolveTerritoryLevel(c.mode, c.level), c.expected);
    }
}

TEST(Territory, TerritoryOfRecordsAndColumnLabels)
{
    // Carries more fields than the three places. The test passes it and a plain Territory to
    // territoryOf and expects equal results.
    struct TeamLike {
        QString id;
        QString name;
        QString country;
        QString region;
        QString district;
    };
    const TeamLike team{u"t1"_s, u"Вега"_s, u"Россия"_s, u"Алтайский край"_s, u"Бийск"_s};
    const Territory plain{team.country, team.region, team.district};

    struct Case {
        QString mode;
        QString level;
        QString expected;
        QString caption;
    };
    const std::vector<Case> cases = {
        {u"auto"_s, u"international"_s, u"Россия"_s, u"Страна"_s},
        {u"auto"_s, u"КР"_s, u"Алтайский край"_s, u"Субъект РФ"_s},
        {u"auto"_s, u"region_cup"_s, u"Бийск"_s, u"Район, город"_s},
        {u"region"_s, u"municipal"_s, u"Алтайский край"_s, u"Субъект РФ"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mode + u" / "_s + c.level).toStdString());
        EXPECT_EQ(territoryOf(team, c.mode, c.level), c.expected);
        EXPECT_EQ(territoryOf(plain, c.mode, c.level), c.expected);
        // The caption depends on the resolved level and not on the mode, so auto with КР and
        // region with municipal share one caption.
        EXPECT_EQ(territoryColumnLabel(resolveTerritoryLevel(c.mode, c.level)), c.caption);
    }
}

TEST(Territory, NormalizeRegion)
{
    // Letter case and spacing do not count in the search for a known region: outer spaces are cut,
    // and inner runs or a no-break space become one space. An abbreviation such as обл. is not
    // matched to the full name.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"москва"_s, u"Москва"_s},
        {u"Республика  Саха (якутия)"_s, u"Республика Саха (Якутия)"_s},
        {u" САНКТ-ПЕТЕРБУРГ "_s, u"Санкт-Петербург"_s},
        {u"республика северная осетия \u2014 алания"_s, u"Республика Северная Осетия \u2014 Алания"_s},
        {u"Республика\u00a0Марий Эл"_s, u"Республика Марий Эл"_s},
        // Unknown regions keep the spelling typed, spaces collapsed.
        {u"Донецкая   народная республика"_s, u"Донецкая народная республика"_s},
        {u"Московская обл."_s, u"Московская обл."_s},
        {u"   "_s, u""_s},
        {u""_s, u""_s},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_EQ(normalizeRegion(input), expected);
    }
}

TEST(Territory, NormalizeToKnownTakesFirstMatch)
{
    // The first two entries differ just in letter case, so both match горно-алтайск and the list
    // order decides. The letters ё and е count as equal too: черемушки finds Черёмушки.
    const QStringList known = {u"Горно-Алтайск"_s, u"ГОРНО-АЛТАЙСК"_s, u"Бийск"_s, u"Черёмушки"_s};
    const std::vector<std::pair<QString, QString>> cases = {
        {u"горно-алтайск"_s, u"Горно-Алтайск"_s},
        {u"  бийск"_s, u"Бийск"_s},
        {u"черемушки"_s, u"Черёмушки"_s},
        {u"Майма  село"_s, u"Майма село"_s},
        {u" "_s, u""_s},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_EQ(normalizeToKnown(input, known), expected);
    }
    EXPECT_EQ(normalizeToKnown(u"бийск"_s, {}), u"бийск"_s);
}

class NormalizeTerritories : public testing::Test {
protected:
    void SetUp() override
    {
        // The judge table has a club column although peopleTerritoryColumns leaves it out, so a
        // test can see that it stays untouched.
        db.exec(uR"(
            CREATE TABLE athlete (id TEXT PRIMARY KEY, region TEXT, district TEXT, club TEXT);
            CREATE TABLE judge (id TEXT PRIMARY KEY, region TEXT, district TEXT, club TEXT);
            CREATE TABLE team (id TEXT PRIMARY KEY, region TEXT, district TEXT, club TEXT);
        )"_s);
    }

    void insert(const QString& table, const QString& id, const Value& region, const Value& district,
                const Value& club)
    {
        // SQL cannot bind a table name as a parameter, so it is put into the text, while the
        // values are bound.
        db.run(u"INSERT INTO %1 (id, region, district, club) VALUES (?, ?, ?, ?)"_s.arg(table),
               {id, region, district, club});
    }

    // "region|district|club" per id, NULL shown as <null>.
    QMap<QString, QString> contents(const QString& table) const
    {
        // The query has no ORDER BY; a map keyed by id makes the comparison independent of row
        // order.
        QMap<QString, QString> result;
        for (const Row& row : db.all(u"SELECT id, region, district, club FROM %1"_s.arg(table))) {
            QStringList cells;
            for (const QString& column : {u"region"_s, u"district"_s, u"club"_s})
                cells << (row.isNull(column) ? u"<null>"_s : row.text(column));
            result.insert(row.text(u"id"_s), cells.join(u'|'));
        }
        return result;
    }

    Database db;
};

TEST_F(NormalizeTerritories, FirstSpellingWinsAcrossTables)
{
    // Ids sort against insertion order: the row inserted first must win.
    insert(u"athlete"_s, u"z-first"_s, u"москва"_s, u"Горно-Алтайск"_s, u"Вега  "_s);
    insert(u"athlete"_s, u"a-second"_s, u"алтайский  край"_s, u"горно-алтайск"_s, u"ВЕГА"_s);
    insert(u"athlete"_s, u"m-third"_s, u"Донецкая  обл."_s, Value(), u"Бийск"_s);
    insert(u"judge"_s, u"j1"_s, u"Москва"_s, u"  ГОРНО-алтайск "_s, u"  не трогать  "_s);
    insert(u"judge"_s, u"j2"_s, u""_s, u"бийск"_s, u"вега"_s);
    insert(u"team"_s, u"t1"_s, u"МОСКВА"_s, u"БИЙСК"_s, u"вёга"_s);

    normalizeTerritories(db, peopleTerritoryColumns());

    // The NULL district of m-third comes back as empty text and not as <null>. The first club,
    // stored with trailing spaces, is cut to Вега and then sets the spelling for ВЕГА.
    EXPECT_EQ(contents(u"athlete"_s), (QMap<QString, QString>{
                                          {u"z-first"_s, u"Москва|Горно-Алтайск|Вега"_s},
                                          {u"a-second"_s, u"Алтайский край|Горно-Алтайск|Вега"_s},
                                          {u"m-third"_s, u"Донецкая обл.||Бийск"_s},
                                      }));
    // Districts and clubs keep separate lists: the club "Бийск" does not decide
    // how the district "бийск" is spelled. The judge's club is not listed.
    EXPECT_EQ(contents(u"judge"_s), (QMap<QString, QString>{
                                        {u"j1"_s, u"Москва|Горно-Алтайск|  не трогать  "_s},
                                        {u"j2"_s, u"|бийск|вега"_s},
                                    }));
    // The lists carry over from table to table. The judge's бийск is the first district of that
    // name, so the team's БИЙСК takes its lower-case form, and вёга becomes Вега after the
    // athletes' club.
    EXPECT_EQ(contents(u"team"_s), (QMap<QString, QString>{
                                       {u"t1"_s, u"Москва|бийск|Вега"_s},
                                   }));
}

TEST_F(NormalizeTerritories, WritesOnlyChangedRows)
{
    insert(u"team"_s, u"t1"_s, u"Москва"_s, u"Бийск"_s, u"Вега"_s);
    insert(u"team"_s, u"t2"_s, u"москва"_s, u"Бийск"_s, u"Вега"_s);
    insert(u"team"_s, u"t3"_s, u"Москва"_s, u"бийск"_s, u"Вега"_s);
    int writes = 0;
    // Registered after the inserts, so just the writes of the pass are counted.
    const Subscription subscription = db.onChange([&] { ++writes; });

    normalizeTerritories(db, {{u"team"_s, {u"region"_s, u"district"_s, u"club"_s}}});

    // Row t1 already has the model spelling and is skipped. Row t2 differs in the region and t3 in
    // the district, which makes one write for either row.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(contents(u"team"_s).value(u"t2"_s), u"Москва|Бийск|Вега"_s);
    EXPECT_EQ(contents(u"team"_s).value(u"t3"_s), u"Москва|Бийск|Вега"_s);
}

TEST_F(NormalizeTerritories, FailureRollsBackThePass)
{
    insert(u"athlete"_s, u"a1"_s, u"москва"_s, u"бийск"_s, u"вега"_s);
    // SetUp creates no coach table, so the pass fails there, with athlete listed before it and
    // holding a value that needs a change.
    const std::vector<TerritoryColumns> tables = {
        {u"athlete"_s, {u"region"_s}},
        {u"coach"_s, {u"region"_s}},
    };
    EXPECT_THROW(normalizeTerritories(db, tables), SqliteError);
    // A completed pass over athlete would have left Москва here.
    EXPECT_EQ(contents(u"athlete"_s).value(u"a1"_s), u"москва|бийск|вега"_s);
    // The failed pass must also end its transaction, or later work on this connection would still
    // run inside it.
    EXPECT_EQ(db.transactionDepth(), 0);
}

} // namespace
} // namespace plyx
