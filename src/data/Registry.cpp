/*
 * Stores the registry of athletes and judges in SQLite, searches it and exchanges people with a
 * competition's database. A record on its way in first has its country, region, district and club
 * brought to a known spelling by KnownSpellings, then goes through an upsert that computes
 * search_key from the full name. Search, sorting and duplicate detection rest on that key, so a
 * row written without it would be misplaced or missed. Filtered lists come through SQL row by row,
 * while the unfiltered athlete list is decoded in batches and sorted in memory. The exchange
 * functions match people by id, and where a person is added or saved also by duplicate.
 */
#include "data/Registry.h"

#include "core/dates.h"
#include "core/territory.h"
#include "core/text.h"
#include "data/RowBatches.h"
#include "db/Database.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// ---- Migrations ------------------------------------------------------------------

const QString kV1 = uR"sql(
CREATE TABLE person (
  id TEXT PRIMARY KEY,
  last_name TEXT NOT NULL,
  first_name TEXT NOT NULL,
  middle_name TEXT NOT NULL DEFAULT '',
  sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
  birth_date TEXT,
  region TEXT NOT NULL DEFAULT '',
  club TEXT NOT NULL DEFAULT '',
  sport_rank TEXT NOT NULL DEFAULT '',
  judge_category TEXT NOT NULL DEFAULT '',
  search_key TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX person_search_key ON person (search_key);
CREATE TABLE team (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  region TEXT NOT NULL DEFAULT '',
  club TEXT NOT NULL DEFAULT '',
  search_key TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX team_search_key ON team (search_key);
)sql"_s;

// Older programs may have left NULLs where the new tables demand text.
const QString kV2 = uR"sql(
ALTER TABLE team ADD COLUMN district TEXT NOT NULL DEFAULT '';
CREATE TABLE athlete (
  id TEXT PRIMARY KEY,
  last_name TEXT NOT NULL,
  first_name TEXT NOT NULL,
  middle_name TEXT NOT NULL DEFAULT '',
  sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
  birth_date TEXT,
  region TEXT NOT NULL DEFAULT '',
  district TEXT NOT NULL DEFAULT '',
  club TEXT NOT NULL DEFAULT '',
  sport_rank TEXT NOT NULL DEFAULT 'б/р',
  search_key TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX athlete_search_key ON athlete (search_key);
CREATE TABLE judge (
  id TEXT PRIMARY KEY,
  last_name TEXT NOT NULL,
  first_name TEXT NOT NULL,
  middle_name TEXT NOT NULL DEFAULT '',
  region TEXT NOT NULL DEFAULT '',
  district TEXT NOT NULL DEFAULT '',
  judge_category TEXT NOT NULL DEFAULT 'б/к',
  search_key TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX judge_search_key ON judge (search_key);
INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, region, district, club,
                     sport_rank, search_key, updated_at)
  SELECT id, last_name, first_name, COALESCE(middle_name, ''), sex, birth_date, COALESCE(region, ''), '',
         COALESCE(club, ''), CASE WHEN COALESCE(sport_rank, '') = '' THEN 'б/р' ELSE sport_rank END,
         search_key, updated_at
  FROM person ORDER BY rowid;
INSERT INTO judge (id, last_name, first_name, middle_name, region, district, judge_category, search_key,
                   updated_at)
  SELECT id, last_name, first_name, COALESCE(middle_name, ''), COALESCE(region, ''), '', judge_category,
         search_key, updated_at
  FROM person WHERE COALESCE(judge_category, '') <> '' ORDER BY rowid;
DROP TABLE person;
)sql"_s;

// SQLite gives the rows already stored the column's default, and a NOT NULL column can be added
// only with a default that is not NULL. Step 3 runs before this one, so its code cannot count on a
// country column.
const QString kV4 = uR"sql(
ALTER TABLE athlete ADD COLUMN country TEXT NOT NULL DEFAULT 'Россия';
ALTER TABLE judge ADD COLUMN country TEXT NOT NULL DEFAULT 'Россия';
ALTER TABLE team ADD COLUMN country TEXT NOT NULL DEFAULT 'Россия';
)sql"_s;

// Drops the rows and the index of team without copying them anywhere. Steps 1, 2 and 4 still have
// to create and alter the table, because a new database passes through them before it gets here.
const QString kV5 = u"DROP TABLE team;"_s;

const QString kV6 = u"ALTER TABLE judge ADD COLUMN certificate TEXT NOT NULL DEFAULT '';"_s;

// ---- Records ---------------------------------------------------------------------

const QString kAthleteColumns =
    u"id, last_name, first_name, middle_name, sex, birth_date, country, region, district, club, sport_rank"_s;
// Must equal the number of names in kAthleteColumns. wholeAthleteTable selects search_key right
// after them and reads it at this position, 11, while the record's own cells are 0 to 10; a column
// added to the list shifts the key and needs a change here and in the readers by position.
constexpr int kAthleteColumnCount = 11;
// Read back by name in judgeFromRow, so the order is free here, unlike that of kAthleteColumns.
const QString kJudgeColumns =
    u"id, last_name, first_name, middle_name, country, region, district, judge_category, certificate"_s;

// Looks the cells up by name and therefore needs a row selected with kAthleteColumns. The
// whole-table listing does not come through here; a new field has to be added to readSharedCells
// as well.
Athlete athleteFromRow(const Row& row)
{
    Athlete a;
    a.id = row.text("id");
    a.lastName = row.text("last_name");
    a.firstName = row.text("first_name");
    a.middleName = row.text("middle_name");
    a.sex = row.text("sex");
    a.birthDate = row.text("birth_date");
    a.country = row.text("country");
    a.region = row.text("region");
    a.district = row.text("district");
    a.club = row.text("club");
    a.sportRank = row.text("sport_rank");
    return a;
}

Judge judgeFromRow(const Row& row)
{
    Judge j;
    j.id = row.text("id");
    j.lastName = row.text("last_name");
    j.firstName = row.text("first_name");
    j.middleName = row.text("middle_name");
    j.country = row.text("country");
    j.region = row.text("region");
    j.district = row.text("district");
    j.judgeCategory = row.text("judge_category");
    j.certificate = row.text("certificate");
    return j;
}

// The record type follows from the converter passed in, so one template serves athletes and
// judges. The order of the rows is kept.
template <typename R>
std::vector<R> records(const Rows& rows, R (*fromRow)(const Row&))
{
    std::vector<R> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        out.push_back(fromRow(row));
    return out;
}

// An unknown birth date is stored as NULL; older files may hold ''.
Value dateValue(const QString& date)
{
    // The default Value is the NULL that the comment above speaks of. The duplicate search folds
    // NULL and '' together, so both ways of storing an unknown date match.
    if (date.isEmpty())
        return {};
    return date;
}

// ---- Search ----------------------------------------------------------------------

// Table and column lists come from this file only, never from user text.
struct SearchTable {
    // Table and column names are pasted into the SQL text, since an SQLite parameter can stand for
    // a value but not for a name.
    QString table;
    QString columns;
};

// Copies kAthleteColumns while the program starts, so it has to stay below that constant: objects
// of one source file are initialised from top to bottom.
const SearchTable kAthleteTable{u"athlete"_s, kAthleteColumns};
const SearchTable kJudgeTable{u"judge"_s, kJudgeColumns};

// A query with an empty search key finds nothing here, as does a limit of zero or less; SQLite
// itself would take a negative LIMIT as no limit. listRows handles the empty query before calling
// this.
Rows searchRows(const Database& db, const SearchTable& t, const QString& query, int limit)
{
    const QStringList patterns = registrySearchPatterns(query);
    if (patterns.isEmpty() || limit <= 0)
        return {};
    // The second pattern starts with a wildcard, so no index can narrow it: the
    // planner walks the search-key index in order and the LIMIT stops the walk
    // at the last row needed. The rowid keeps equal names in a stable order.
    return db.all(u"SELECT %1 FROM %2 "
                  u"WHERE search_key LIKE ? ESCAPE '\\' OR search_key LIKE ? ESCAPE '\\' "
                  u"ORDER BY search_key, rowid LIMIT ?"_s.arg(t.columns, t.table),
                  {patterns[0], patterns[1], limit});
}

// An empty key, which may also come from a query that is not empty itself, lists the whole table
// without a limit. Any other query stops at kListSearchLimit rows, so a filtered list can be cut
// short.
Rows listRows(const Database& db, const SearchTable& t, const QString& query)
{
    if (searchKey(query).isEmpty())
        return db.all(u"SELECT %1 FROM %2 ORDER BY search_key, rowid"_s.arg(t.columns, t.table));
    return searchRows(db, t, query, kListSearchLimit);
}

// ---- Spellings -------------------------------------------------------------------

QStringList distinctValues(const Database& db, const QString& sql)
{
    // The query must name its single column `value`.
    QStringList out;
    for (const Row& row : db.all(sql))
        out << row.text("value");
    return out;
}

// The registry's known spellings by search key. normalizeToKnown picks the
// first value of the binary-sorted list with the query's key, i.e. the
// binary-smallest spelling of that key; keeping that per key gives the same
// answer without re-reading the lists for every record of an import.
class KnownSpellings {
public:
    // Counts every stored record, including one about to be normalised. That suits an import,
    // where the people added are new to the registry; a save of an existing record uses the other
    // constructor.
    explicit KnownSpellings(const Database& db)
    {
        load(m_countries, listRegistryCountries(db));
        load(m_districts, listRegistryDistricts(db));
        load(m_clubs, listRegistryClubs(db));
    }

    // The spellings of every record except the one being saved: otherwise the
    // record's own old spelling would win and a corrected case could never be
    // stored while no other record uses the value.
    KnownSpellings(const Database& db, QStringView table, const QString& id)
    {
        // Migration 2 copied a person with a judge category into both tables under one id, so the
        // same id can name an athlete and a judge. The id is therefore handed to the query of the
        // table being saved, and the other table's query gets an empty one.
        const bool athlete = table == u"athlete";
        const QString athleteId = athlete ? id : QString();
        const QString judgeId = athlete ? QString() : id;
        auto values = [&](QStringView column, bool judgesToo) {
            QString sql = u"SELECT %1 AS value FROM athlete WHERE %1 <> '' AND id <> ?"_s.arg(column);
            Params params{athleteId};
            // Parameters are bound by position, so the judge's id has to be added after the
            // athlete's, just as its SELECT follows the first one.
            if (judgesToo) {
                sql += u" UNION SELECT %1 FROM judge WHERE %1 <> '' AND id <> ?"_s.arg(column);
                params.push_back(judgeId);
            }
            QStringList out;
            for (const Row& row : db.all(sql, params))
                out << row.text("value");
            return out;
        };
        // Clubs are read from athletes alone because the judge table has no club column. The
        // values arrive without an ORDER BY, which does no harm: add picks the same spelling
        // whatever the order.
        load(m_countries, values(u"country", true));
        load(m_districts, values(u"district", true));
        load(m_clubs, values(u"club", false));
    }

    // The region goes through normalizeRegion and is not compared with spellings in the registry.
    // Name, sex, birth date and rank stay as they are, so normalising changes neither the search
    // key nor the outcome of a duplicate search.
    Athlete normalize(Athlete a) const
    {
        a.country = pick(m_countries, a.country);
        a.region = normalizeRegion(a.region);
        a.district = pick(m_districts, a.district);
        a.club = pick(m_clubs, a.club);
        return a;
    }

    // As for athletes, without the club; category and certificate are stored as entered.
    Judge normalize(Judge j) const
    {
        j.country = pick(m_countries, j.country);
        j.region = normalizeRegion(j.region);
        j.district = pick(m_districts, j.district);
        return j;
    }

    // A record just written makes its spellings known to the records after it.
    void learn(const Athlete& a)
    {
        // Expects the normalised record. Its values then either equal the known spelling of their
        // key or bring a new key, so learning does not change a spelling that earlier records were
        // given.
        add(m_countries, a.country);
        add(m_districts, a.district);
        add(m_clubs, a.club);
    }

    void learn(const Judge& j)
    {
        add(m_countries, j.country);
        add(m_districts, j.district);
    }

private:
    using ByKey = QHash<QString, QString>;

    // Keeps the byte-smallest spelling of a key. If "Заря" and "заря" share one, "Заря" wins: З is
    // D0 97 in UTF-8 and з is D0 B7. Comparing the QStrings directly would go by UTF-16 units,
    // which order characters beyond U+FFFF differently from SQLite.
    static void add(ByKey& known, const QString& value)
    {
        // An empty cell means that no value was given, so it must not become the spelling of a
        // key.
        if (value.isEmpty())
            return;
        const QString key = searchKey(value);
        const auto it = known.find(key);
        if (it == known.end())
            known.insert(key, value);
        else if (value.toUtf8() < it->toUtf8()) // SQLite's binary order is UTF-8 byte order
            *it = value;
    }

    static void load(ByKey& known, const QStringList& values)
    {
        for (const QString& value : values)
            add(known, value);
    }

    // Text whose key is unknown comes back with its spaces collapsed and otherwise as typed, so a
    // new club keeps the spelling of the person who entered it first. Empty text returns before
    // the lookup and stays empty.
    static QString pick(const ByKey& known, const QString& text)
    {
        const QString collapsed = collapseSpaces(text);
        if (collapsed.isEmpty())
            return collapsed;
        return known.value(searchKey(collapsed), collapsed);
    }

    // Search key to the one spelling stored for it; the two maps below work the same way.
    ByKey m_countries;
    ByKey m_districts;
    ByKey m_clubs;
};

// ---- Writing ---------------------------------------------------------------------

// Writes an already normalised record.
void writeRegistryAthlete(Database& db, const Athlete& a, const QString& now)
{
    // The upsert changes an existing row in place and keeps its rowid, which the lists use to
    // order equal names and the duplicate search to pick a match; INSERT OR REPLACE would delete
    // the row and give it a new one. The 13 values follow the column list by position, so a new
    // column has to be added to the list, the placeholders, the update part and the values.
    db.run(u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, country, region, "
           u"district, club, sport_rank, search_key, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
           u"ON CONFLICT (id) DO UPDATE SET last_name = excluded.last_name, first_name = excluded.first_name, "
           u"middle_name = excluded.middle_name, sex = excluded.sex, birth_date = excluded.birth_date, "
           u"country = excluded.country, region = excluded.region, district = excluded.district, "
           u"club = excluded.club, sport_rank = excluded.sport_rank, search_key = excluded.search_key, "
           u"updated_at = excluded.updated_at"_s,
           {a.id, a.lastName, a.firstName, a.middleName, a.sex, dateValue(a.birthDate), a.country, a.region,
            a.district, a.club, a.sportRank, searchKey(fullName(a)), now});
}

// Takes an already normalised judge and works as writeRegistryAthlete does, with 11 values. The
// search key is computed anew from the name on each write, so a renamed judge is found under the
// new name.
void writeRegistryJudge(Database& db, const Judge& j, const QString& now)
{
    db.run(u"INSERT INTO judge (id, last_name, first_name, middle_name, country, region, district, "
           u"judge_category, certificate, search_key, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
           u"ON CONFLICT (id) DO UPDATE SET last_name = excluded.last_name, first_name = excluded.first_name, "
           u"middle_name = excluded.middle_name, country = excluded.country, region = excluded.region, "
           u"district = excluded.district, judge_category = excluded.judge_category, "
           u"certificate = excluded.certificate, search_key = excluded.search_key, "
           u"updated_at = excluded.updated_at"_s,
           {j.id, j.lastName, j.firstName, j.middleName, j.country, j.region, j.district, j.judgeCategory,
            j.certificate, searchKey(fullName(j)), now});
}

// `table` becomes part of the SQL text. The callers pass kKindAthlete or kKindJudge, whose texts
// are also the table names.
bool registryHas(const Database& db, const QString& table, const QString& id)
{
    return db.get(u"SELECT 1 AS x FROM %1 WHERE id = ?"_s.arg(table), {id}).has_value();
}

// ---- Differences -----------------------------------------------------------------

struct FieldCompare {
    QString caption;
    // The competition's value; `to` is the registry's, the one a refresh would bring in.
    QString from;
    QString to;
};

// Turns the stored Latin M into the Cyrillic letter shown to the user. Any other value is shown as
// Ж; the registry's CHECK admits just M and F.
QString sexShown(const QString& sex)
{
    return sex == u"M" ? u"М"_s : u"Ж"_s;
}

// Compares the texts as they will be shown, so values that differ in storage but look the same on
// screen are not reported. The comparison is exact: a different case or an extra space is a
// difference.
void appendDifferences(std::vector<FieldDifference>& out, const QString& kind, const QString& id,
                       const QString& name, const std::vector<FieldCompare>& fields)
{
    for (const FieldCompare& f : fields) {
        if (f.from != f.to)
            out.push_back({kind, id, name, f.caption, f.from, f.to});
    }
}

// This text serves as the kind in a FieldDifference, as the table name given to registryHas and as
// the value refreshFromRegistry branches on. Changing it would break the SQL.
const QString kKindAthlete = u"athlete"_s;
const QString kKindJudge = u"judge"_s;

} // namespace

// ---- Migrations --------------------------------------------------------------------

const MigrationList& registryMigrations()
{
    // The order matters: step 2 fills athlete and judge from person before dropping it, and step 4
    // still alters the team table that step 5 removes. Step 3 is a function because it rewrites
    // territory names with C++ code instead of SQL.
    static const MigrationList list = {
        {1, kV1, {}, false},
        {2, kV2, {}, false},
        {3, std::nullopt, [](Database& db) { normalizeTerritories(db, peopleTerritoryColumns()); }, false},
        {4, kV4, {}, false},
        {5, kV5, {}, false},
        {6, kV6, {}, false},
    };
    return list;
}

// ---- Search ------------------------------------------------------------------------

QStringList registrySearchPatterns(const QString& query)
{
    // Gives one pattern for keys that start with the query and one for keys in which a later word
    // does. The key "иван" yields "иван%" and "% иван%", which match "иванов петр" and "петров
    // иван" but not "селиванов олег". An empty key gives an empty list, which searchRows takes as
    // no result.
    const QString key = searchKey(query);
    if (key.isEmpty())
        return {};
    QString escaped;
    escaped.reserve(key.size() * 2);
    for (const QChar c : key) {
        // The backslash is the ESCAPE character named in searchRows, so it needs escaping as much
        // as the two wildcards: a key a_b becomes a\_b and matches a real underscore instead of
        // any character.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return {escaped + u'%', u"% "_s + escaped + u'%'};
}

std::vector<Athlete> searchRegistryAthletes(const Database& db, const QString& query, int limit)
{
    return records(searchRows(db, kAthleteTable, query, limit), athleteFromRow);
}

namespace {

// Texts by their UTF-8 bytes, each decoded once: open addressing over a
// power-of-two table.
class TextInterner {
public:
    // Returns a QString that shares its characters with the stored one, so a repeated cell costs
    // neither decoding nor another copy of the text. Empty input is answered without a slot,
    // because a null text marks a slot as free.
    QString operator()(std::string_view bytes)
    {
        if (bytes.empty())
            return {};
        // Keeps at least half of the slots free, without which the search below might never meet a
        // free one and would not end. The first text turns the empty table into 64 slots; the 33rd
        // makes (32 + 1) * 2 = 66 exceed 64 and doubles it to 128.
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t hash = hashOf(bytes);
        // Has to be taken after grow, which changes the size. With a power of two, `& mask` is the
        // remainder: in 64 slots the step after 63 leads to 0.
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            // Texts are not removed from the table, so a free slot proves that this one is not
            // stored further along either.
            if (slot.text.isNull()) {
                slot.hash = hash;
                // Copied, because the view points into the caller's row, which need not outlive
                // the call.
                slot.bytes.assign(bytes);
                slot.text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
                ++m_used;
                return slot.text;
            }
            // Comparing the hashes first skips nearly all byte comparisons; the bytes still
            // decide, since different texts can share a hash.
            if (slot.hash == hash && slot.bytes == bytes)
                return slot.text;
        }
    }

private:
    struct Slot {
        // Kept so that grow can place the slot again without hashing its bytes a second time.
        std::uint64_t hash = 0;
        std::string bytes;
        QString text; // null: a free slot
    };

    // Eight bytes a step: the cells are short, and most of a registry
    // row's time went into hashing them a byte at a time.
    static std::uint64_t hashOf(std::string_view bytes)
    {
        constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
        // The length goes in first because the tail is padded with zeros: without it, "a" and "a"
        // followed by a zero byte would hash alike.
        std::uint64_t hash = bytes.size() * kMul;
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            // memcpy, because the bytes need not be aligned for a 64-bit read. The result depends
            // on the machine's byte order, which is fine for a hash that stays in memory.
            std::memcpy(&word, bytes.data() + i, 8);
            hash = (hash ^ word) * kMul;
            // Multiplication carries differences only towards the higher bits, while the slot is
            // chosen by the low ones; the shift brings the high bits back down.
            hash ^= hash >> 29;
        }
        // The last 0 to 7 bytes: a cell of 11 bytes takes one round of the loop and leaves 3 for
        // here.
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
        hash = (hash ^ tail) * kMul;
        return hash ^ (hash >> 32);
    }

    void grow()
    {
        // `old` is created as the new, larger table and then swapped in, so afterwards it holds
        // the former slots. Sizes run 64, 128, 256, which keeps them powers of two as the mask
        // requires.
        std::vector<Slot> old(std::max<std::size_t>(m_slots.size() * 2, 64));
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (Slot& slot : old) {
            if (slot.text.isNull())
                continue;
            // The stored texts are all different, so finding a free slot is enough and nothing has
            // to be compared. The number of used slots stays the same.
            std::size_t i = slot.hash & mask;
            while (!m_slots[i].text.isNull())
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

} // namespace

namespace {

// The whole athlete table (the registry screen holds 100,000 of them) in
// search-key order, each row handed to `fill` by column position, without a
// named cell per value. Most cells repeat (first names, dates, regions,
// clubs, ranks): `shared` decodes each distinct text once, which also keeps
// 100,000 records in a fraction of the memory; a table per column stays
// small enough to be found in the cache for all but the dates.
using SharedCells = std::array<TextInterner, 9>;

// The cells after the name, shared between records (see wholeAthleteTable).
template <typename Record>
void readSharedCells(Record& record, const CopiedRow& row, SharedCells& shared)
{
    // Column n has the table n - 2: the sex in column 4 uses shared[2], the rank in column 10 uses
    // shared[8]. Columns 0 and 1, id and last name, have no table, and shared[0] and shared[1] are
    // for the first and middle names. The numbers follow the order of kAthleteColumns.
    record.sex = shared[2](row.utf8(4));
    record.birthDate = shared[3](row.utf8(5));
    record.country = shared[4](row.utf8(6));
    record.region = shared[5](row.utf8(7));
    record.district = shared[6](row.utf8(8));
    record.club = shared[7](row.utf8(9));
    record.sportRank = shared[8](row.utf8(10));
}

// Works in two strands: `batches` decodes the rows into `blocks` while this thread collects and
// sorts the keys. Both are in table order, so number i means the same row in each, and the sorted
// numbers finally say in which order to move the records out. The callback uses `blocks` and
// `shared` without a lock, so nothing else may touch them until finish has returned.
template <typename Line, typename Fill>
std::vector<Line> wholeAthleteTable(const Database& db, Fill fill)
{
    // Decoded records in blocks of one batch each: a growing vector would
    // move every record it holds at each step.
    std::vector<std::vector<Line>> blocks;
    SharedCells shared;
    // Read in table order and sorted here: walking the search-key index
    // would visit the table's pages at random, which at this size costs
    // more than the whole sort. The keys live in one buffer.
    std::string keyBytes;
    // Offset and length of each key in keyBytes. A string_view would dangle as soon as the growing
    // buffer moved.
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    constexpr std::size_t kBlock = RowBatches::kRowsPerBatch;
    // Last, so that it stops decoding before `blocks` and `shared` go.
    RowBatches batches(kAthleteColumnCount, [&](const CopiedRow& row) {
        // A block is opened only when the last one is full, so every block but the last holds
        // exactly kBlock records, which the lookup by i / kBlock relies on. Reserving the full
        // size keeps its records from being moved while it fills.
        if (blocks.empty() || blocks.back().size() == kBlock)
            blocks.emplace_back().reserve(kBlock);
        fill(blocks.back().emplace_back(), row, shared);
    });
    // There is no ORDER BY on purpose, so that the table is read from front to back. The key
    // stands after the 11 athlete columns and is copied at once, since sorting needs it after the
    // cursor has moved on.
    db.forEachRow(u"SELECT %1, search_key FROM athlete"_s.arg(kAthleteColumns), {}, [&](const RowCursor& row) {
        batches.add(row);
        const std::string_view key = row.utf8(kAthleteColumnCount);
        // The offset is the buffer's size before the key is appended, so this must come first: the
        // keys "ab" and "cde" give {0, 2} and {2, 3}.
        keys.emplace_back(keyBytes.size(), key.size());
        keyBytes.append(key);
    });
    // Sorted while the last rows are still being decoded.
    auto keyOf = [&](std::uint32_t i) { return std::string_view(keyBytes).substr(keys[i].first, keys[i].second); };
    // As ORDER BY search_key, rowid: bytes compared unsigned, ties in table order.
    std::vector<std::uint32_t> order(keys.size());
    // Row numbers are sorted instead of records, so a swap moves four bytes and the records can
    // still be under construction meanwhile.
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keyOf(a) < keyOf(b); });
    // Waits for the remaining rows; `blocks` may be read only after this.
    batches.finish();

    std::size_t decoded = 0;
    for (const std::vector<Line>& block : blocks)
        decoded += block.size();
    // The numbers in `order` run up to keys.size(), so with fewer decoded records the loop below
    // would read past the end of a block.
    if (decoded != keys.size())
        throw std::logic_error("registry rows lost while decoding");
    std::vector<Line> sorted;
    sorted.reserve(decoded);
    // Each number occurs once, so no record is moved from twice. If kBlock were 100, row 250 would
    // be blocks[2][50].
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(blocks[i / kBlock][i % kBlock]));
    return sorted;
}

} // namespace

// An empty key takes the in-memory path and returns the whole table; other queries go through SQL
// and stop at kListSearchLimit. Both sort by search key and then by table order, so clearing a
// filter does not reshuffle equal names.
std::vector<Athlete> listRegistryAthletes(const Database& db, const QString& query)
{
    if (!searchKey(query).isEmpty())
        return records(listRows(db, kAthleteTable, query), athleteFromRow);
    return wholeAthleteTable<Athlete>(db, [](Athlete& a, const CopiedRow& row, SharedCells& shared) {
        a.id = row.text(0);
        a.lastName = row.text(1); // nearly all distinct
        a.firstName = shared[0](row.utf8(2));
        a.middleName = shared[1](row.utf8(3));
        readSharedCells(a, row, shared);
    });
}

// The same reading and sorting as the unfiltered listRegistryAthletes, with the three names joined
// into one text per line.
std::vector<RegistryAthleteLine> listRegistryAthleteLines(const Database& db)
{
    return wholeAthleteTable<RegistryAthleteLine>(
        db, [](RegistryAthleteLine& line, const CopiedRow& row, SharedCells& shared) {
            line.id = row.text(0);
            // Built straight from the bytes of the three cells. A full name seldom repeats, so it
            // is not shared, and shared[0] and shared[1] stay unused in this listing.
            line.fullName = fullNameFromUtf8(row.utf8(1), row.utf8(2), row.utf8(3));
            readSharedCells(line, row, shared);
        });
}

std::optional<Athlete> getRegistryAthlete(const Database& db, const QString& id)
{
    const auto row = db.get(u"SELECT %1 FROM athlete WHERE id = ?"_s.arg(kAthleteColumns), {id});
    if (!row)
        return std::nullopt;
    return athleteFromRow(*row);
}

std::vector<Judge> searchRegistryJudges(const Database& db, const QString& query, int limit)
{
    return records(searchRows(db, kJudgeTable, query, limit), judgeFromRow);
}

// Judges are listed through SQL in both cases, with and without a query; the batched reading is
// written for the athlete columns.
std::vector<Judge> listRegistryJudges(const Database& db, const QString& query)
{
    return records(listRows(db, kJudgeTable, query), judgeFromRow);
}

std::optional<Judge> getRegistryJudge(const Database& db, const QString& id)
{
    const auto row = db.get(u"SELECT %1 FROM judge WHERE id = ?"_s.arg(kJudgeColumns), {id});
    if (!row)
        return std::nullopt;
    return judgeFromRow(*row);
}

// ---- Duplicates ----------------------------------------------------------------------

std::optional<Athlete> findRegistryAthleteDuplicate(const Database& db, const Athlete& athlete)
{
    // COALESCE: two unknown birth dates are the same date here.
    const auto row = db.get(u"SELECT %1 FROM athlete WHERE search_key = ? AND COALESCE(birth_date, '') = ? "
                            u"AND id <> ? ORDER BY rowid LIMIT 1"_s.arg(kAthleteColumns),
                            {searchKey(fullName(athlete)), athlete.birthDate, athlete.id});
    if (!row)
        return std::nullopt;
    return athleteFromRow(*row);
}

// A judge has no birth date here, so the name decides alone: two judges with the same full name
// count as one person. With several matches the lowest rowid wins, as for athletes, and the
// judge's own record is left out.
std::optional<Judge> findRegistryJudgeDuplicate(const Database& db, const Judge& judge)
{
    const auto row = db.get(u"SELECT %1 FROM judge WHERE search_key = ? AND id <> ? ORDER BY rowid LIMIT 1"_s.arg(
                                kJudgeColumns),
                            {searchKey(fullName(judge)), judge.id});
    if (!row)
        return std::nullopt;
    return judgeFromRow(*row);
}

// ---- Spellings ---------------------------------------------------------------------------

QStringList listRegistryClubs(const Database& db)
{
    return distinctValues(db, u"SELECT DISTINCT club AS value FROM athlete WHERE club <> '' ORDER BY value"_s);
}

QStringList listRegistryDistricts(const Database& db)
{
    // UNION drops values that occur in both tables, and the ORDER BY sorts the combined result.
    // The order is by bytes, so spellings that differ in case stand apart.
    return distinctValues(db, u"SELECT district AS value FROM athlete WHERE district <> '' "
                              u"UNION SELECT district FROM judge WHERE district <> '' ORDER BY value"_s);
}

QStringList listRegistryCountries(const Database& db)
{
    return distinctValues(db, u"SELECT country AS value FROM athlete WHERE country <> '' "
                              u"UNION SELECT country FROM judge WHERE country <> '' ORDER BY value"_s);
}

// The record's own stored spelling counts as known here, unlike in saveRegistryAthlete, so a
// correction of case alone may be turned back into the old form. Each call reads the lists of
// spellings again; a loop should keep one KnownSpellings, as the import does.
Athlete normalizeForRegistry(const Database& db, const Athlete& athlete)
{
    return KnownSpellings(db).normalize(athlete);
}

Judge normalizeForRegistry(const Database& db, const Judge& judge)
{
    return KnownSpellings(db).normalize(judge);
}

// ---- Saving ----------------------------------------------------------------------------

void saveRegistryAthlete(Database& db, const Athlete& athlete, const QString& now)
{
    // The known spellings are read without this record's old ones and before the write, so a club
    // corrected from "заря" to "Заря" is stored as corrected, provided no other athlete holds a
    // spelling with that key.
    writeRegistryAthlete(db, KnownSpellings(db, u"athlete", athlete.id).normalize(athlete), now);
}

void saveRegistryJudge(Database& db, const Judge& judge, const QString& now)
{
    writeRegistryJudge(db, KnownSpellings(db, u"judge", judge.id).normalize(judge), now);
}

void deleteRegistryAthlete(Database& db, const QString& id)
{
    db.run(u"DELETE FROM athlete WHERE id = ?"_s, {id});
}

void deleteRegistryJudge(Database& db, const QString& id)
{
    db.run(u"DELETE FROM judge WHERE id = ?"_s, {id});
}

// ---- Exchange with a competition ------------------------------------------------------

// The registry record a save into a competition overwrites: the person's own
// when the registry knows the id, else a duplicate's, else a new one. Its old
// spellings do not count, as in a registry save.
void saveCompetitionAthlete(Database& competition, Database& registry, const Athlete& athlete, const QString& now)
{
    QString registryId = athlete.id;
    if (!registryHas(registry, kKindAthlete, athlete.id)) {
        // Searching with the athlete as entered is enough, because normalising changes neither the
        // name nor the birth date.
        if (const auto duplicate = findRegistryAthleteDuplicate(registry, athlete))
            registryId = duplicate->id;
    }
    // Leaves out the record about to be overwritten, which for a duplicate is not athlete.id.
    const Athlete n = KnownSpellings(registry, u"athlete", registryId).normalize(athlete);
    upsertAthlete(competition, n);
    Athlete stored = n;
    // The competition keeps the person's own id while the registry row keeps its own: a
    // competition athlete A7 whose duplicate is R2 is saved as A7 there and overwrites R2 here,
    // without adding a second registry row.
    stored.id = registryId;
    writeRegistryAthlete(registry, stored, now);
}

// The same steps as for an athlete, except that a duplicate is found by name alone.
void saveCompetitionJudge(Database& competition, Database& registry, const Judge& judge, const QString& now)
{
    QString registryId = judge.id;
    if (!registryHas(registry, kKindJudge, judge.id)) {
        if (const auto duplicate = findRegistryJudgeDuplicate(registry, judge))
            registryId = duplicate->id;
    }
    const Judge n = KnownSpellings(registry, u"judge", registryId).normalize(judge);
    upsertJudge(competition, n);
    Judge stored = n;
    stored.id = registryId;
    writeRegistryJudge(registry, stored, now);
}

RegistryImportCounts addCompetitionPeopleToRegistry(const Database& competition, Database& registry,
                                                    const QString& now)
{
    // One transaction spans both loops, so athletes and judges are added together.
    return registry.transaction([&] {
        RegistryImportCounts counts;
        // Read once for the whole import; learn then keeps it in step with the rows being added.
        KnownSpellings known(registry);
        for (const Athlete& copy : listAthletes(competition)) {
            // People the registry already has are passed over and not updated. The check reads the
            // registry as it grows, so a person entered twice in the competition under different
            // ids is added once: the second copy finds the first as its duplicate.
            if (registryHas(registry, kKindAthlete, copy.id) || findRegistryAthleteDuplicate(registry, copy))
                continue;
            const Athlete n = known.normalize(copy);
            writeRegistryAthlete(registry, n, now);
            // If the first athlete brings the new club "Заря", a later one with "ЗАРЯ" and the
            // same key is stored as "Заря". What athletes teach also applies to the countries and
            // districts of the judges below.
            known.learn(n);
            ++counts.athletesAdded;
        }
        for (const Judge& copy : listJudges(competition)) {
            if (registryHas(registry, kKindJudge, copy.id) || findRegistryJudgeDuplicate(registry, copy))
                continue;
            const Judge n = known.normalize(copy);
            writeRegistryJudge(registry, n, now);
            known.learn(n);
            ++counts.judgesAdded;
        }
        return counts;
    });
}

// Compares people present in both databases under the same id and gives one entry per differing
// field, athletes before judges. `from` is the competition's value and `to` the registry's.
// Somebody without a registry record under that id gives no entry.
std::vector<FieldDifference> registryDifferences(const Database& competition, const Database& registry)
{
    std::vector<FieldDifference> out;
    for (const Athlete& copy : listAthletes(competition)) {
        const std::optional<Athlete> reg = getRegistryAthlete(registry, copy.id);
        if (!reg)
            continue;
        // Sex and birth date are compared in the form shown to the user, the other fields as
        // stored. A field missing from this list is not reported, and a person who differs in it
        // alone is not refreshed by refreshFromRegistry either.
        appendDifferences(out, kKindAthlete, copy.id, fullName(copy),
                          {
                              {u"Фамилия"_s, copy.lastName, reg->lastName},
                              {u"Имя"_s, copy.firstName, reg->firstName},
                              {u"Отчество"_s, copy.middleName, reg->middleName},
                              {u"Пол"_s, sexShown(copy.sex), sexShown(reg->sex)},
                              {u"Дата рождения"_s, formatDate(copy.birthDate), formatDate(reg->birthDate)},
                              {u"Страна"_s, copy.country, reg->country},
                              {u"Субъект РФ"_s, copy.region, reg->region},
                              {u"Район, город"_s, copy.district, reg->district},
                              {u"Клуб"_s, copy.club, reg->club},
                              {u"Разряд"_s, copy.sportRank, reg->sportRank},
                          });
    }
    for (const Judge& copy : listJudges(competition)) {
        const std::optional<Judge> reg = getRegistryJudge(registry, copy.id);
        if (!reg)
            continue;
        appendDifferences(out, kKindJudge, copy.id, fullName(copy),
                          {
                              {u"Фамилия"_s, copy.lastName, reg->lastName},
                              {u"Имя"_s, copy.firstName, reg->firstName},
                              {u"Отчество"_s, copy.middleName, reg->middleName},
                              {u"Страна"_s, copy.country, reg->country},
                              {u"Субъект РФ"_s, copy.region, reg->region},
                              {u"Район, город"_s, copy.district, reg->district},
                              {u"Судейская категория"_s, copy.judgeCategory, reg->judgeCategory},
                              {u"Удостоверение / приказ"_s, copy.certificate, reg->certificate},
                          });
    }
    return out;
}

int refreshFromRegistry(Database& competition, const Database& registry)
{
    std::vector<std::pair<QString, QString>> people;
    // The kind is part of the key because an athlete and a judge can have the same id; by id alone
    // the second of them would be left out.
    QSet<QString> seen;
    // The list of people is complete before the first write, so the comparison does not read a
    // competition that is already changing. An athlete with three differing fields gives three
    // entries here but ends up in `people` once.
    for (const FieldDifference& d : registryDifferences(competition, registry)) {
        if (seen.contains(d.kind + u'/' + d.id))
            continue;
        seen.insert(d.kind + u'/' + d.id);
        people.emplace_back(d.kind, d.id);
    }
    competition.transaction([&] {
        // The whole registry record replaces the competition's copy, not just the fields that
        // differ. It is read again by id because a FieldDifference carries texts for display, such
        // as a formatted date, which must not be stored.
        for (const auto& [kind, id] : people) {
            if (kind == kKindAthlete) {
                if (const auto reg = getRegistryAthlete(registry, id))
                    upsertAthlete(competition, *reg);
            } else if (const auto reg = getRegistryJudge(registry, id)) {
                upsertJudge(competition, *reg);
            }
        }
    });
    // Counts people, not fields; 0 means that no difference was found and nothing was written.
    return static_cast<int>(people.size());
}

} // namespace plyx
