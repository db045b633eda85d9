/*
 * Checks the chain of migrations that builds a competition database: the shape it ends in, the
 * constraints it sets and the way rows from older files come through. The usual path is fileAt(),
 * which creates a file at some version, then an insert of rows that version could hold, then
 * migrateTo(), then a comparison of query results with text lists. Files at different versions
 * come from cutting the one history returned by competitionMigrations(), so an edit to an early
 * step also changes the starting point of later tests. Query results are flattened to strings by
 * rows(), columnsOf() and foreignKeysOf(), so the expectations depend on the exact format those
 * helpers produce. Each test, and in table-driven ones usually each case, builds its own database,
 * so nothing carries over.
 */
#include "data/CompetitionSchema.h"

#include "core/vocabulary.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace plyx {
namespace {

// Narrow literals are read as UTF-8. The SQL and the expectations hold Cyrillic text and signs
// such as "∅", so source and execution character sets must both be UTF-8 for the comparisons to
// hold.
QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// The history cut at `version`: what a program of that version shipped.
MigrationList upTo(int version)
{
    // The steps keep the order of the full history, and the last one kept is what ensureCurrent()
    // then takes as the current version. For version 4 the list holds steps 1 to 4, and step 5 is
    // unknown to that file.
    MigrationList list;
    for (const Migration& m : competitionMigrations())
        if (m.version <= version)
            list.push_back(m);
    return list;
}

// A new file as the program of `version` created it.
std::unique_ptr<Database> fileAt(int version)
{
    // The file is built by running the real steps rather than from a stored sample, so it also
    // contains whatever rows those steps insert themselves, such as the discipline codes. The
    // version is checked with EXPECT because a fatal ASSERT only compiles in a function returning
    // void.
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, upTo(version));
    EXPECT_EQ(formatVersion(*db), version);
    return db;
}

// Makes the same call as fileAt(), but on a file that already holds rows, so only the steps above
// its stored version have work to do. Tests insert their data between the two calls, and that data
// is what the steps must carry over.
void migrateTo(Database& db, int version)
{
    ensureCurrent(db, kKindCompetition, upTo(version));
    EXPECT_EQ(formatVersion(db), version);
}

// Each row as its values joined by "|", NULL written as "∅".
QStringList rows(const Database& db, const QString& sql)
{
    // Empty text gives an empty cell while NULL gives "∅", so the two can be told apart. A
    // chief_report row with id 1, a NULL and five empty texts reads "1|∅|||||". Order comes from
    // the query alone, so a query that can return several rows needs an ORDER BY to compare
    // reliably.
    QStringList out;
    for (const Row& row : db.all(sql)) {
        QStringList cells;
        for (const auto& [name, value] : row.cells())
            cells << (value.isNull() ? u"∅"_s : value.toText());
        out << cells.join(u'|');
    }
    return out;
}

// Lets callers pass a plain literal; SQL assembled at run time goes to the QString overload.
QStringList rows(const Database& db, const char* sql)
{
    return rows(db, q(sql));
}

// Reads the first column of the first row and ignores the rest. Without a row it returns -1, which
// no COUNT can produce, so a missing result cannot pass for a count of zero.
std::int64_t scalar(const Database& db, const char* sql)
{
    const auto row = db.get(q(sql));
    return row ? row->cells().front().second.toInt() : -1;
}

// Passing "sqlite_temp_master" lists temporary tables instead, which is how tests see whether a
// migration left its set-aside copies behind. The name is pasted into the SQL because a table name
// cannot be a bound parameter. SQLite's own tables are not filtered out, so sqlite_sequence would
// show up if a table began to use AUTOINCREMENT.
QStringList tableNames(const Database& db, const char* master = "sqlite_master")
{
    QStringList names;
    for (const Row& row : db.all(u"SELECT name FROM %1 WHERE type = 'table' ORDER BY name"_s.arg(q(master))))
        names << row.text("name");
    return names;
}

// "name TYPE [NN] [=default] [pkN]" per column, in stored order.
QStringList columnsOf(const Database& db, const QString& table)
{
    // The pk number is the column's place within the primary key, starting at 1, so a two-column
    // key shows pk1 and pk2. A default is returned as SQL text, so an empty string default reads
    // "=''" with its quotes. A table that does not exist gives an empty list, not an error.
    QStringList out;
    for (const Row& c : db.all(u"PRAGMA table_info(%1)"_s.arg(table))) {
        QString text = c.text("name") + u' ' + c.text("type");
        if (c.integer("notnull"))
            text += u" NN"_s;
        if (!c.isNull("dflt_value"))
            text += u" ="_s + c.text("dflt_value");
        if (c.integer("pk"))
            text += u" pk"_s + QString::number(c.integer("pk"));
        out << text;
    }
    return out;
}

// "column → parent(column) ON DELETE action", sorted.
QStringList foreignKeysOf(const Database& db, const QString& table)
{
    QStringList out;
    for (const Row& k : db.all(u"PRAGMA foreign_key_list(%1)"_s.arg(table)))
        out << u"%1 → %2(%3) %4"_s.arg(k.text("from"), k.text("table"), k.text("to"), k.text("on_delete"));
    out.sort();
    return out;
}

// Counts the change notifications that arrive while f runs. The subscription is a local declared
// after the counter it captures by reference, so it is destroyed first and cannot outlive it. If f
// throws, the exception passes through and no count is returned.
int statementsDuring(Database& db, const std::function<void()>& f)
{
    int calls = 0;
    Subscription sub = db.onChange([&] { ++calls; });
    f();
    return calls;
}

// A category, a team and two crews; the minimum that runs and members need.
void addCrews(Database& db)
{
    // Gives category 1 two crews, ids 1 and 2 with start numbers 1 and 2, both of team 't1'. Later
    // inserts count on these ids and continue from 3. Only columns that exist in each version
    // where this is called are named, so the same text works from version 4 to 17.
    db.exec(q("INSERT INTO category (id, boat_class, age_group, sex) VALUES (1, 'R4', 'open', 'M');"
              "INSERT INTO team (id, name) VALUES ('t1', 'Вега');"
              "INSERT INTO crew (id, category_id, team_id, start_number) VALUES (1, 1, 't1', 1), (2, 1, 't1', 2);"));
}

// ---- The current shape ------------------------------------------------------

struct TableShape {
    // One table as it must look at the latest version. The strings in columns and foreignKeys use
    // the formats of columnsOf() and foreignKeysOf() and are compared literally, down to the
    // spaces and quotes.
    const char* table;
    std::vector<const char*> columns;
    std::vector<const char*> foreignKeys;
};

// Turns the literals of a TableShape into the type the schema readers return, so that a mismatch
// prints as two lists of the same kind.
QStringList texts(const std::vector<const char*>& items)
{
    QStringList out;
    for (const char* item : items)
        out << q(item);
    return out;
}

// The hand-written target that a fully migrated file is compared with; a new migration that alters
// a table has to be mirrored here. Columns stand in stored order, and since ALTER TABLE ADD COLUMN
// appends, an added column belongs at the end of its list. Foreign keys must be in sorted order,
// while the order of the tables is free.
const std::vector<TableShape>& latestShape()
{
    static const std::vector<TableShape> shape = {
        {"competition",
         {"id INTEGER pk1", "uid TEXT NN", "title TEXT NN =''", "status TEXT NN ='other'", "date_start TEXT",
          "date_end TEXT", "river TEXT NN =''", "rapid TEXT NN =''", "locality TEXT NN =''", "region TEXT NN =''",
          "organizer TEXT NN =''", "created_at TEXT NN", "updated_at TEXT NN", "territory_display TEXT NN ='auto'",
          "ekp_number TEXT NN =''", "ekp_status TEXT NN =''", "organizations TEXT NN =''", "websites TEXT NN =''",
          "territory_mode TEXT NN ='auto'", "rules_edition TEXT NN ='minsport-349-2022'", "sport_code TEXT NN =''",
          "allow_nc INTEGER NN =1", "slalom_gates INTEGER NN =0", "slalom_reverse_gates TEXT NN =''",
          "template TEXT NN ='standard'"},
         {}},
        {"team",
         {"id TEXT pk1", "name TEXT NN", "region TEXT NN =''", "club TEXT NN =''", "district TEXT NN =''",
          "country TEXT NN ='Россия'"},
         {}},
        {"athlete",
         {"id TEXT pk1", "last_name TEXT NN", "first_name TEXT NN", "middle_name TEXT NN =''", "sex TEXT NN",
          "birth_date TEXT", "region TEXT NN =''", "district TEXT NN =''", "club TEXT NN =''",
          "sport_rank TEXT NN ='б/р'", "country TEXT NN ='Россия'"},
         {}},
        {"judge",
         {"id TEXT pk1", "last_name TEXT NN", "first_name TEXT NN", "middle_name TEXT NN =''", "region TEXT NN =''",
          "district TEXT NN =''", "judge_category TEXT NN ='б/к'", "country TEXT NN ='Россия'",
          "certificate TEXT NN =''", "grade TEXT NN ='отлично'"},
         {}},
        {"category", {"id INTEGER pk1", "boat_class TEXT NN", "age_group TEXT NN", "sex TEXT NN"}, {}},
        {"category_discipline",
         {"category_id INTEGER NN pk1", "discipline TEXT NN pk2"},
         {"category_id → category(id) CASCADE"}},
        {"crew",
         {"id INTEGER pk1", "category_id INTEGER NN", "team_id TEXT NN", "start_number INTEGER",
          "representative TEXT NN =''", "out_of_competition INTEGER NN =0"},
         {"category_id → category(id) CASCADE", "team_id → team(id) NO ACTION"}},
        {"crew_member",
         {"crew_id INTEGER NN pk1", "athlete_id TEXT NN pk2", "is_reserve INTEGER NN =0", "position INTEGER NN =0"},
         {"athlete_id → athlete(id) NO ACTION", "crew_id → crew(id) CASCADE"}},
        {"judge_assignment", {"judge_id TEXT NN pk1", "position TEXT NN pk2"}, {"judge_id → judge(id) NO ACTION"}},
        {"discipline_code", {"discipline TEXT NN pk1", "boat_class TEXT NN pk2", "code TEXT NN =''"}, {}},
        {"start_order",
         {"discipline TEXT NN pk1", "category_id INTEGER NN pk2", "mode TEXT NN", "direction TEXT",
          "source_discipline TEXT", "first_start TEXT NN =''", "interval_minutes INTEGER NN =2",
          "mass_start INTEGER NN =0", "second_start TEXT NN =''", "start_date TEXT NN =''"},
         {"category_id → category(id) CASCADE"}},
        {"start_list",
         {"discipline TEXT NN pk1", "crew_id INTEGER NN pk2", "position INTEGER NN", "start_time TEXT NN =''",
          "start_time2 TEXT NN =''"},
         {"crew_id → crew(id) CASCADE"}},
        {"run",
         {"id INTEGER pk1", "crew_id INTEGER NN", "discipline TEXT NN", "attempt INTEGER NN =1", "time_cs INTEGER",
          "start_cs INTEGER", "finish_cs INTEGER", "time_manual INTEGER NN =0", "status TEXT NN ='ok'",
          "forced_last INTEGER NN =0", "forced_last_reason TEXT NN =''"},
         {"crew_id → crew(id) CASCADE"}},
        {"run_penalty",
         {"run_id INTEGER NN pk1", "code TEXT NN pk2", "count INTEGER NN =1", "seconds INTEGER"},
         {"run_id → run(id) CASCADE"}},
        {"gate_penalty",
         {"run_id INTEGER NN pk1", "gate INTEGER NN pk2", "seconds INTEGER NN"},
         {"run_id → run(id) CASCADE"}},
        {"crew_discipline",
         {"crew_id INTEGER NN pk1", "discipline TEXT NN pk2", "rank_earned TEXT NN =''",
          "participates INTEGER NN =1"},
         {"crew_id → crew(id) CASCADE"}},
        {"publication",
         {"discipline TEXT NN pk1", "category_id INTEGER NN pk2", "kind TEXT NN pk3", "status TEXT NN",
          "published_at TEXT NN =''", "protest_minutes INTEGER NN =20", "auto_approve INTEGER NN =0"},
         {"category_id → category(id) CASCADE"}},
        {"change_log",
         {"id INTEGER pk1", "at TEXT NN", "discipline TEXT", "category_id INTEGER", "description TEXT NN",
          "reason TEXT NN =''"},
         {}},
        {"publication_snapshot",
         {"id INTEGER pk1", "discipline TEXT NN", "category_id INTEGER NN", "kind TEXT NN", "status TEXT NN",
          "published_at TEXT NN", "payload TEXT NN"},
         {"category_id → category(id) CASCADE"}},
        {"discipline_lineup",
         {"crew_id INTEGER NN pk1", "discipline TEXT NN pk2", "athlete_id TEXT NN pk3"},
         {"athlete_id → athlete(id) NO ACTION", "crew_id → crew(id) CASCADE"}},
        {"lineup_change",
         {"id INTEGER pk1", "crew_id INTEGER NN", "discipline TEXT NN", "out_athlete_id TEXT NN",
          "in_athlete_id TEXT NN", "at TEXT NN", "reason TEXT NN =''", "approved_by TEXT NN =''"},
         {"crew_id → crew(id) CASCADE", "in_athlete_id → athlete(id) NO ACTION",
          "out_athlete_id → athlete(id) NO ACTION"}},
        {"parallel_heat",
         {"category_id INTEGER NN pk1", "heat INTEGER NN pk2", "planned_time TEXT NN =''", "start_cs INTEGER",
          "winner_crew_id INTEGER", "decision_reason TEXT NN =''"},
         {"category_id → category(id) CASCADE", "winner_crew_id → crew(id) SET NULL"}},
        {"chief_report",
         {"id INTEGER pk1", "spectators INTEGER", "sport_base TEXT NN =''", "doctor_conclusion TEXT NN =''",
          "conclusion TEXT NN =''", "doctor_name TEXT NN =''", "responsible_name TEXT NN =''"},
         {}},
        {"meta", {"key TEXT pk1", "value TEXT NN"}, {}},
    };
    return shape;
}

// Compares in both directions. The loop finds listed tables that are missing or differ, and the
// list of names finds tables that exist but are not listed. It fits only files at the latest
// version, so tests that stop at an older version do not call it.
void expectLatestShape(const Database& db)
{
    QStringList expectedTables;
    for (const TableShape& t : latestShape()) {
        SCOPED_TRACE(t.table);
        expectedTables << q(t.table);
        EXPECT_EQ(columnsOf(db, q(t.table)), texts(t.columns));
        EXPECT_EQ(foreignKeysOf(db, q(t.table)), texts(t.foreignKeys));
    }
    // The names come back ordered by SQLite, so the expected ones are sorted too; for these
    // lower-case ASCII names both orders agree.
    expectedTables.sort();
    EXPECT_EQ(tableNames(db), expectedTables);
    EXPECT_EQ(tableNames(db, "sqlite_temp_master"), QStringList()) << "set-aside tables left behind";
    // Indexes that SQLite creates for UNIQUE and PRIMARY KEY constraints carry the autoindex
    // prefix and are left out. What remains would be an explicitly created index, and the schema
    // is expected to have none.
    EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%'"),
              QStringList());
}

// Guards the rules the other tests build on: versions run from 1 without gaps, so the entry at
// index i has version i + 1, and each entry has something to execute. Adding a migration means
// raising the count here together with kCompetitionFormatVersion.
TEST(CompetitionSchema, HistoryRunsFromOneToTheCurrentVersion)
{
    const MigrationList& list = competitionMigrations();
    ASSERT_EQ(list.size(), 17u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].version);
        EXPECT_EQ(list[i].version, static_cast<int>(i) + 1);
        EXPECT_TRUE(list[i].sql || list[i].run);
        // Only step 15, which rebuilds category, asks for enforcement to be off. With it on,
        // dropping a parent table in SQLite first deletes its rows, and the cascades would take
        // the crews and everything below them along.
        EXPECT_EQ(list[i].foreignKeysOff, list[i].version == 15);
    }
    EXPECT_EQ(latestVersion(list), kCompetitionFormatVersion);
}

// Runs the whole history on an empty image and checks both the structure and the rows that the
// steps insert on their own.
TEST(CompetitionSchema, NewFileHoldsEveryTableOfTheCurrentVersion)
{
    Database db{QByteArray()};
    ensureCurrent(db, kKindCompetition, competitionMigrations());

    EXPECT_EQ(fileKind(db), kKindCompetition);
    EXPECT_EQ(readMeta(db, q("format_version")), q("17"));
    expectLatestShape(db);

    QStringList codes;
    for (const DisciplineCode& c : defaultDisciplineCodes()) {
        // A blank default would make the comparison below accept a blank stored code, so it is
        // ruled out first.
        ASSERT_FALSE(c.code.isEmpty());
        codes << c.discipline + u'|' + c.boatClass + u'|' + c.code;
    }
    // Sorting whole strings gives the same order as ORDER BY 1, 2, 3 as long as no discipline name
    // is the beginning of another, because "|" sorts after the lower-case letters.
    codes.sort();
    EXPECT_EQ(rows(db, "SELECT discipline, boat_class, code FROM discipline_code ORDER BY 1, 2, 3"), codes);
    // The steps create the single report row themselves: id 1, spectators NULL, and the five text
    // fields empty.
    EXPECT_EQ(rows(db, "SELECT * FROM chief_report"), QStringList{q("1|∅|||||")});
    for (const TableShape& t : latestShape()) {
        const QString table = q(t.table);
        // These three tables are filled by the creation itself and are checked above. The others
        // must start empty, so a step that leaves stray rows in a new file is caught.
        if (table == u"discipline_code" || table == u"chief_report" || table == u"meta")
            continue;
        EXPECT_EQ(db.get(u"SELECT COUNT(*) AS n FROM %1"_s.arg(table))->integer("n"), 0) << t.table;
    }
    // Step 15 ran with enforcement off, so this shows that it was switched on again once the
    // migration had finished.
    EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 1);
}

// Opening a file that is already current must not write to it. The file is exported and loaded
// again first, so the check runs on a database that came from an image, as a saved file would.
TEST(CompetitionSchema, CurrentFileIsLeftUntouched)
{
    auto made = fileAt(17);
    Database db(made->exportImage());
    // Taken from the reopened database, so both images in the comparison come from the same
    // object.
    const QByteArray before = db.exportImage();
    EXPECT_EQ(statementsDuring(db, [&] { ensureCurrent(db, kKindCompetition, competitionMigrations()); }), 0);
    EXPECT_EQ(db.exportImage(), before);
    expectLatestShape(db);
}

// A file that belongs to something else, or to a newer program, must be refused with the matching
// error and keep its bytes.
TEST(CompetitionSchema, ForeignOrNewerFilesAreRefusedUnchanged)
{
    // prepare turns a blank database into the file to refuse; newer selects which of the two error
    // types is expected.
    struct Case {
        const char* name;
        std::function<void(Database&)> prepare;
        bool newer; // NewerFormatError rather than FileKindError
    };
    const std::vector<Case> cases = {
        {"version 18", [](Database& db) {
             // The file is built at 17 and then relabelled as 18, one above the last known step.
             // Apart from the version entry it is a normal file, so the refusal can only come from
             // that number.
             ensureCurrent(db, kKindCompetition, competitionMigrations());
             db.run(q("UPDATE meta SET value = '18' WHERE key = 'format_version'"));
         }, true},
        {"registry file", [](Database& db) {
             ensureCurrent(db, kKindCompetition, competitionMigrations());
             db.run(q("UPDATE meta SET value = 'registry' WHERE key = 'kind'"));
         }, false},
        {"foreign sqlite file", [](Database& db) { db.exec(q("CREATE TABLE notes (v TEXT);")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        c.prepare(db);
        // Taken after prepare, so the comparison at the end covers only what ensureCurrent() did
        // to the file.
        const QByteArray before = db.exportImage();
        int statements = 0;
        try {
            statements = statementsDuring(db, [&] { ensureCurrent(db, kKindCompetition, competitionMigrations()); });
            // Reached only when ensureCurrent() returned normally, which means the file was taken
            // as a valid one.
            ADD_FAILURE() << "accepted";
        } catch (const NewerFormatError&) {
            EXPECT_TRUE(c.newer);
        } catch (const FileKindError& e) {
            EXPECT_FALSE(c.newer);
            EXPECT_EQ(e.message(), q("Файл не является файлом соревнования"));
        }
        EXPECT_EQ(statements, 0);
        EXPECT_EQ(db.exportImage(), before);
    }
}

// ---- Constraints of the current version ---------------------------------------

void populate(Database& db)
{
    // Builds on addCrews(): crew 1 of category 1 carries the sprint data, crew 3 of category 2 the
    // parallel data, and crew 2 has nothing attached. The constraint and deletion cases depend on
    // these exact ids and row counts, so an added row can change their expected numbers.
    addCrews(db);
    db.exec(q(R"(
INSERT INTO competition (id, uid, created_at, updated_at)
    VALUES (1, 'c-1', '2024-06-01T08:00:00.000Z', '2024-06-01T08:00:00.000Z');
INSERT INTO category (id, boat_class, age_group, sex) VALUES (2, 'R6', 'u20', 'F');
INSERT INTO crew (id, category_id, team_id, start_number) VALUES (3, 2, 't1', 1);
INSERT INTO athlete (id, last_name, first_name, sex) VALUES ('a1', 'Иванов', 'Пётр', 'M'), ('a2', 'Петров', 'Иван', 'M');
INSERT INTO judge (id, last_name, first_name) VALUES ('j1', 'Орлова', 'Анна');
INSERT INTO crew_member (crew_id, athlete_id) VALUES (1, 'a1');
INSERT INTO judge_assignment (judge_id, position) VALUES ('j1', 'chief_judge');
INSERT INTO category_discipline (category_id, discipline) VALUES (1, 'sprint'), (2, 'parallel');
INSERT INTO start_order (discipline, category_id, mode) VALUES ('sprint', 1, 'draw');
INSERT INTO start_list (discipline, crew_id, position) VALUES ('sprint', 1, 1), ('parallel', 3, 1);
INSERT INTO run (id, crew_id, discipline) VALUES (1, 1, 'sprint'), (2, 3, 'parallel');
INSERT INTO run_penalty (run_id, code) VALUES (1, 'touch');
INSERT INTO gate_penalty (run_id, gate, seconds) VALUES (1, 3, 50);
INSERT INTO crew_discipline (crew_id, discipline, participates) VALUES (1, 'long', 0);
INSERT INTO publication (discipline, category_id, kind, status) VALUES ('sprint', 1, 'result', 'official');
INSERT INTO publication_snapshot (discipline, category_id, kind, status, published_at, payload)
    VALUES ('sprint', 1, 'result', 'official', '2024-06-01T10:00:00.000Z', '[]');
INSERT INTO discipline_lineup (crew_id, discipline, athlete_id) VALUES (1, 'sprint', 'a1');
INSERT INTO lineup_change (crew_id, discipline, out_athlete_id, in_athlete_id, at)
    VALUES (1, 'sprint', 'a1', 'a2', '2024-06-01T09:00:00.000Z');
INSERT INTO parallel_heat (category_id, heat, winner_crew_id) VALUES (2, 1, 3);
)"));
}

// Tries single statements against a populated file at version 17 and checks whether the schema
// takes or refuses them. Rows must be present for the UPDATE cases to mean anything, since a CHECK
// is not evaluated when no row is updated.
TEST(CompetitionSchema, ConstraintsOfTheCurrentVersion)
{
    // One statement and its expected fate; a refusal has to surface as SqliteError.
    struct Case {
        const char* sql;
        bool accepted;
    };
    // Several results follow from populate(). Start number 2 is refused in category 1, where crew
    // 2 has it, but is free in category 2. Two crews without a number are accepted because SQLite
    // treats NULLs in a UNIQUE key as distinct. A NULL direction passes because a CHECK that
    // evaluates to NULL does not fail. The change_log row for category 99 is accepted because that
    // column has no foreign key.
    const std::vector<Case> cases = {
        // Single-row tables.
        {"INSERT INTO competition (id, uid, created_at, updated_at) VALUES (2, 'c-2', 'x', 'x')", false},
        {"INSERT INTO chief_report (id) VALUES (2)", false},
        {"INSERT INTO chief_report (id) VALUES (1)", false},
        {"UPDATE chief_report SET spectators = -1", false},
        {"UPDATE chief_report SET spectators = 0", true},
        // Booleans hold 0 or 1 only.
        {"UPDATE competition SET allow_nc = 2", false},
        {"UPDATE competition SET allow_nc = 0", true},
        {"UPDATE crew SET out_of_competition = 2", false},
        {"UPDATE crew SET out_of_competition = 1", true},
        {"UPDATE crew_member SET is_reserve = -1", false},
        {"UPDATE crew_member SET is_reserve = 1", true},
        {"UPDATE run SET forced_last = 2", false},
        {"UPDATE run SET time_manual = 2", false},
        {"UPDATE run SET time_manual = 1, forced_last = 1", true},
        {"UPDATE start_order SET mass_start = 5", false},
        {"UPDATE start_order SET mass_start = 1", true},
        {"UPDATE crew_discipline SET participates = 3", false},
        {"UPDATE publication SET auto_approve = 2", false},
        {"UPDATE publication SET auto_approve = 1", true},
        // Enumerations.
        {"UPDATE competition SET territory_display = 'country'", false},
        {"UPDATE competition SET territory_mode = 'country'", true},
        {"INSERT INTO category (boat_class, age_group, sex) VALUES ('R5', 'open', 'M')", false},
        {"INSERT INTO category (boat_class, age_group, sex) VALUES ('R6', 'open', 'X')", false},
        {"INSERT INTO category (boat_class, age_group, sex) VALUES ('R6', 'u14', 'M')", true},
        {"INSERT INTO category (boat_class, age_group, sex) VALUES ('R4', 'open', 'M')", false},
        {"INSERT INTO category_discipline (category_id, discipline) VALUES (1, 'relay')", false},
        {"INSERT INTO discipline_code (discipline, boat_class) VALUES ('sprint', 'R2')", false},
        {"INSERT INTO start_order (discipline, category_id, mode) VALUES ('long', 1, 'seeded')", false},
        {"INSERT INTO start_order (discipline, category_id, mode, direction) VALUES ('long', 1, 'rating', 'up')",
         false},
        {"INSERT INTO start_order (discipline, category_id, mode, direction) VALUES ('long', 1, 'rating', NULL)",
         true},
        {"UPDATE run SET status = 'nc'", false},
        {"UPDATE run SET status = 'dsq_discipline'", true},
        {"UPDATE gate_penalty SET seconds = 10", false},
        {"UPDATE gate_penalty SET seconds = 5", true},
        {"UPDATE publication SET status = 'final'", false},
        {"UPDATE publication SET kind = 'report'", false},
        {"UPDATE publication_snapshot SET status = 'draft'", false},
        {"UPDATE athlete SET sex = 'm'", false},
        // Keys.
        {"INSERT INTO crew (category_id, team_id, start_number) VALUES (1, 't1', 2)", false},
        {"INSERT INTO crew (category_id, team_id, start_number) VALUES (2, 't1', 2)", true},
        {"INSERT INTO crew (category_id, team_id) VALUES (1, 't1'), (1, 't1')", true},
        {"INSERT INTO crew (category_id, team_id) VALUES (1, 'nobody')", false},
        {"INSERT INTO run (crew_id, discipline, attempt) VALUES (1, 'sprint', 1)", false},
        {"INSERT INTO run (crew_id, discipline, attempt) VALUES (1, 'slalom', 2)", true},
        {"INSERT INTO run (crew_id, discipline) VALUES (99, 'sprint')", false},
        {"INSERT INTO crew_member (crew_id, athlete_id) VALUES (2, 'nobody')", false},
        {"INSERT INTO judge_assignment (judge_id, position) VALUES ('nobody', 'secretary')", false},
        {"INSERT INTO gate_penalty (run_id, gate, seconds) VALUES (99, 1, 5)", false},
        {"INSERT INTO parallel_heat (category_id, heat, winner_crew_id) VALUES (2, 2, 99)", false},
        {"INSERT INTO change_log (at, category_id, description) VALUES ('x', 99, 'нет такой категории')", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A fresh file for each case, so an accepted change such as a new crew cannot make a later
        // case collide.
        auto db = fileAt(17);
        populate(*db);
        if (c.accepted)
            EXPECT_NO_THROW(db->exec(q(c.sql)));
        else
            EXPECT_THROW(db->exec(q(c.sql)), SqliteError);
    }
}

// Checks the three ways a delete can go: dependent rows go with the parent, a heat loses only its
// winner, or the delete is refused because the row is still referenced.
TEST(CompetitionSchema, DeletionsFollowTheKeys)
{
    struct Case {
        const char* statement;
        bool accepted;
        const char* check;   // a query returning one number
        // The value check must return after the statement, whether the statement went through or
        // was refused.
        std::int64_t expected;
    };
    // Several counts are packed into one number by weights. After category 2 is deleted, 2 crews,
    // 0 heats, 1 category discipline, 1 start-list row and 1 run remain: 2 + 0 + 100 + 1000 +
    // 10000 = 11102. For category 1, nine dependent tables must be empty and one crew stays,
    // giving 100. Athlete 'a2' is in no crew, yet lineup_change still names him, so deleting him
    // is refused.
    const std::vector<Case> cases = {
        {"DELETE FROM category WHERE id = 2", true,
         "SELECT (SELECT COUNT(*) FROM crew) + (SELECT COUNT(*) FROM parallel_heat) * 10"
         " + (SELECT COUNT(*) FROM category_discipline) * 100 + (SELECT COUNT(*) FROM start_list) * 1000"
         " + (SELECT COUNT(*) FROM run) * 10000",
         2 + 0 + 100 + 1000 + 10000},
        {"DELETE FROM category WHERE id = 1", true,
         "SELECT (SELECT COUNT(*) FROM crew_member) + (SELECT COUNT(*) FROM run_penalty)"
         " + (SELECT COUNT(*) FROM gate_penalty) + (SELECT COUNT(*) FROM start_order)"
         " + (SELECT COUNT(*) FROM crew_discipline) + (SELECT COUNT(*) FROM publication)"
         " + (SELECT COUNT(*) FROM publication_snapshot) + (SELECT COUNT(*) FROM discipline_lineup)"
         " + (SELECT COUNT(*) FROM lineup_change) + (SELECT COUNT(*) FROM crew) * 100",
         100},
        {"DELETE FROM crew WHERE id = 3", true,
         "SELECT COUNT(*) FROM parallel_heat WHERE heat = 1 AND winner_crew_id IS NULL", 1},
        {"DELETE FROM run WHERE id = 1", true,
         "SELECT (SELECT COUNT(*) FROM run_penalty) + (SELECT COUNT(*) FROM gate_penalty)", 0},
        {"DELETE FROM athlete WHERE id = 'a1'", false, "SELECT COUNT(*) FROM athlete", 2},
        {"DELETE FROM athlete WHERE id = 'a2'", false, "SELECT COUNT(*) FROM athlete", 2},
        {"DELETE FROM judge WHERE id = 'j1'", false, "SELECT COUNT(*) FROM judge", 1},
        {"DELETE FROM team WHERE id = 't1'", false, "SELECT COUNT(*) FROM team", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        auto db = fileAt(17);
        populate(*db);
        if (c.accepted)
            EXPECT_NO_THROW(db->exec(q(c.statement)));
        else
            EXPECT_THROW(db->exec(q(c.statement)), SqliteError);
        // Evaluated for refused deletes as well, where it shows that the rows are still there.
        EXPECT_EQ(scalar(*db, c.check), c.expected);
    }
}

// ---- Files from older versions --------------------------------------------------

TEST(CompetitionSchema, PeopleOfVersionOneSplitIntoAthletesAndJudges)
{
    // Migrating to 2 keeps enforcement on throughout; to 17 it is off until the check.
    for (const int target : {2, 17}) {
        SCOPED_TRACE(target);
        auto db = fileAt(1);
        // Four people cover the combinations: only in a crew, in a crew and judging, only judging,
        // and neither. The person rows are inserted without column names, so they follow the
        // column order of version 1: id, three names, sex, birth date, region, club, sport rank,
        // judge category.
        db->exec(q(R"(
INSERT INTO category (id, boat_class, age_group, sex) VALUES (1, 'R4', 'open', 'M');
INSERT INTO team (id, name, region, club) VALUES ('t1', 'Вега', 'Москва', 'Вега');
INSERT INTO crew (id, category_id, team_id, start_number) VALUES (1, 1, 't1', 7);
INSERT INTO person VALUES ('p-rower', 'Иванов', 'Пётр', 'Ильич', 'M', '1990-05-01', 'Москва', 'Вега', '', '');
INSERT INTO person VALUES ('p-both', 'Сидоров', 'Олег', '', 'M', NULL, 'Москва', 'Вега', 'КМС', '');
INSERT INTO person VALUES ('p-judge', 'Орлова', 'Анна', '', 'F', NULL, 'Москва', '', '', '1К');
INSERT INTO person VALUES ('p-idle', 'Козлов', 'Иван', '', 'M', '2001-01-01', '', '', '', 'ВК');
INSERT INTO crew_member VALUES (1, 'p-rower', 0, 1), (1, 'p-both', 1, 2);
INSERT INTO judge_assignment VALUES ('p-both', 'secretary'), ('p-both', 'gate_judge'), ('p-judge', 'chief_judge');
)"));
        migrateTo(*db, target);

        // Anyone in a crew becomes an athlete, and so does 'p-idle', who has no role at all.
        // 'p-judge', who only judges, does not. An empty rank becomes "б/р", while the "КМС" of
        // 'p-both' is kept. Ordering by rowid also shows that the original sequence is preserved.
        EXPECT_EQ(rows(*db, "SELECT id, last_name, first_name, middle_name, sex, birth_date, region, district,"
                            " club, sport_rank FROM athlete ORDER BY rowid"),
                  (QStringList{q("p-rower|Иванов|Пётр|Ильич|M|1990-05-01|Москва||Вега|б/р"),
                               q("p-both|Сидоров|Олег||M|∅|Москва||Вега|КМС"),
                               q("p-idle|Козлов|Иван||M|2001-01-01||||б/р")}));
        // An assignment is what makes a judge, not a judge category: 'p-idle' has category "ВК"
        // but no assignment and is absent here. 'p-both' stands in both tables under the same id,
        // and the empty category becomes "б/к".
        EXPECT_EQ(rows(*db, "SELECT id, last_name, first_name, middle_name, region, district, judge_category"
                            " FROM judge ORDER BY rowid"),
                  (QStringList{q("p-both|Сидоров|Олег||Москва||б/к"), q("p-judge|Орлова|Анна||Москва||1К")}));
        EXPECT_EQ(rows(*db, "SELECT crew_id, athlete_id, is_reserve, position FROM crew_member ORDER BY position"),
                  (QStringList{q("1|p-rower|0|1"), q("1|p-both|1|2")}));
        // Both positions of 'p-both' must survive, since a judge may hold more than one.
        EXPECT_EQ(rows(*db, "SELECT judge_id, position FROM judge_assignment ORDER BY 1, 2"),
                  (QStringList{q("p-both|gate_judge"), q("p-both|secretary"), q("p-judge|chief_judge")}));
        EXPECT_EQ(rows(*db, "SELECT district FROM team"), QStringList{QString()});
        // The old table and the working names used while rebuilding must be gone, the rebuilt
        // tables having taken over the final names.
        EXPECT_FALSE(hasTables(*db, q("person")));
        EXPECT_FALSE(hasTables(*db, q("crew_member_v2")));
        EXPECT_FALSE(hasTables(*db, q("judge_assignment_v2")));
        EXPECT_EQ(foreignKeysOf(*db, q("crew_member")),
                  (QStringList{q("athlete_id → athlete(id) NO ACTION"), q("crew_id → crew(id) CASCADE")}));
        EXPECT_EQ(foreignKeysOf(*db, q("judge_assignment")), QStringList{q("judge_id → judge(id) NO ACTION")});
        // 'p-judge' is no athlete and 'p-rower' is no judge, so these inserts succeed only if a
        // key still points to the wrong table or enforcement is off.
        EXPECT_THROW(db->exec(q("INSERT INTO crew_member (crew_id, athlete_id) VALUES (1, 'p-judge')")), SqliteError);
        EXPECT_THROW(db->exec(q("INSERT INTO judge_assignment VALUES ('p-rower', 'secretary')")), SqliteError);
        // The expected shape describes version 17 alone, so the run that stops at 2 skips it.
        if (target == 17)
            expectLatestShape(*db);
    }
}

// Step 3 brings region, district and club texts that differ only in case or spacing to one common
// spelling, the same one across athletes, judges and teams.
TEST(CompetitionSchema, TerritoriesTakeOneSpellingAtVersionThree)
{
    auto db = fileAt(2);
    // The rows mix case, doubled and outer spaces, and one region that is not a known one.
    // SQLite's built-in lower() folds only ASCII, so a plain SQL comparison would not match these
    // Cyrillic variants.
    db->exec(q(R"(
INSERT INTO competition (id, uid, region, created_at, updated_at) VALUES (1, 'c-1', 'москва', 'x', 'x');
INSERT INTO athlete (id, last_name, first_name, sex, region, district, club)
    VALUES ('a1', 'Иванов', 'Пётр', 'M', 'москва', 'Зеленоград', 'Вега'),
           ('a2', 'Петров', 'Иван', 'M', ' Республика  Саха (якутия) ', 'зеленоград', 'ВЕГА'),
           ('a3', 'Сидоров', 'Олег', 'M', 'Край  Неведомый', '', '');
INSERT INTO judge (id, last_name, first_name, region, district) VALUES ('j1', 'Орлова', 'Анна', 'МОСКВА', 'ЗЕЛЕНОГРАД ');
INSERT INTO team (id, name, region, district, club) VALUES ('t1', 'Вега', 'московская область', ' зеленоград', 'вега');
)"));
    migrateTo(*db, 3);

    EXPECT_EQ(rows(*db, "SELECT region, territory_display FROM competition"), QStringList{q("Москва|auto")});
    // "Республика  Саха (якутия)" gets its proper capitals and single spaces. The unknown "Край
    // Неведомый" is kept and only loses its doubled space, and empty districts and clubs stay
    // empty.
    EXPECT_EQ(rows(*db, "SELECT id, region, district, club FROM athlete ORDER BY rowid"),
              (QStringList{q("a1|Москва|Зеленоград|Вега"), q("a2|Республика Саха (Якутия)|Зеленоград|Вега"),
                           q("a3|Край Неведомый||")}));
    EXPECT_EQ(rows(*db, "SELECT region, district FROM judge"), QStringList{q("Москва|Зеленоград")});
    // "московская область" becomes "Московская область" and is not merged with "Москва".
    EXPECT_EQ(rows(*db, "SELECT region, district, club FROM team"), QStringList{q("Московская область|Зеленоград|Вега")});
}

// Step 4 adds territory_mode, taken from territory_display, then the country of athletes, judges
// and teams, and the table of discipline codes.
TEST(CompetitionSchema, TerritoryModeAndCodesOfVersionFour)
{
    struct Case {
        const char* display;
        const char* mode;
    };
    for (const Case& c : std::vector<Case>{{"auto", "auto"}, {"region", "region"}, {"district", "district"}}) {
        SCOPED_TRACE(c.display);
        auto db = fileAt(3);
        // The row goes in at version 3, before territory_mode exists, so the value read after the
        // migration must have been carried over from the display setting.
        db->run(q("INSERT INTO competition (id, uid, territory_display, created_at, updated_at) "
                  "VALUES (1, 'c-1', ?, 'x', 'x')"),
                {c.display});
        db->exec(q("INSERT INTO athlete (id, last_name, first_name, sex) VALUES ('a1', 'Иванов', 'Пётр', 'M');"
                   "INSERT INTO judge (id, last_name, first_name) VALUES ('j1', 'Орлова', 'Анна');"
                   "INSERT INTO team (id, name) VALUES ('t1', 'Вега');"));
        migrateTo(*db, 4);
        EXPECT_EQ(rows(*db, "SELECT territory_mode FROM competition"), QStringList{q(c.mode)});
        // The three countries are joined into one value. If one were NULL, the whole concatenation
        // would be NULL and print as "∅", so a single comparison covers all three tables.
        EXPECT_EQ(rows(*db, "SELECT (SELECT country FROM athlete) || (SELECT country FROM judge)"
                            " || (SELECT country FROM team)"),
                  QStringList{q("РоссияРоссияРоссия")});
    }

    auto db = fileAt(4);
    // 'country' is a value of the new territory_mode only; the older column keeps its narrower
    // list.
    EXPECT_THROW(db->exec(q("INSERT INTO competition (id, uid, territory_display, created_at, updated_at)"
                            " VALUES (1, 'c', 'country', 'x', 'x')")),
                 SqliteError);
    for (const DisciplineCode& c : defaultDisciplineCodes()) {
        SCOPED_TRACE((c.discipline + u' ' + c.boatClass).toStdString());
        // At version 4 the rows for sprint and parallel exist but their code is blank, while the
        // other disciplines already have theirs. The blanks are filled by step 16, which
        // DefaultCodesNeverOverwriteTypedOnes checks.
        const bool sprintLike = c.discipline == u"sprint" || c.discipline == u"parallel";
        const auto row = db->get(q("SELECT code FROM discipline_code WHERE discipline = ? AND boat_class = ?"),
                                 {c.discipline, c.boatClass});
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->text("code"), sprintLike ? QString() : c.code);
    }
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM discipline_code"), 10);
}

// Runs of a version-4 file with ids out of order and penalties of both kinds.
void addRunsAtFour(Database& db)
{
    // The ids 42, 5 and 9 are neither consecutive nor in insertion order. A rebuild that let
    // SQLite hand out new ids would attach the penalties to other runs, and the comparison by id
    // would show it.
    addCrews(db);
    db.exec(q(R"(
INSERT INTO run (id, crew_id, discipline, attempt, time_cs, status, forced_last, forced_last_reason)
    VALUES (42, 1, 'slalom', 1, 12345, 'dsq_run', 0, ''),
           (5, 1, 'sprint', 1, 9012, 'ok', 0, ''),
           (9, 2, 'slalom', 2, NULL, 'dnf', 1, 'опоздание на старт');
INSERT INTO run_penalty (run_id, code, count, seconds)
    VALUES (5, 'touch', 2, NULL), (42, 'custom', 1, 30), (9, 'touch', 1, NULL);
)"));
}

// Steps 5, 8 and 12 each rebuild run, the parent of run_penalty. With enforcement on, dropping the
// old table deletes the penalties by cascade, so they have to be put aside first and restored
// afterwards.
TEST(CompetitionSchema, RunIdsAndPenaltiesSurviveTheRunRebuilds)
{
    // Below 15 the migration keeps enforcement on, from 15 it runs with it off.
    for (const int target : {5, 8, 12, 14, 17}) {
        SCOPED_TRACE(target);
        auto db = fileAt(4);
        addRunsAtFour(*db);
        migrateTo(*db, target);

        // The start and finish times and the manual flag are not set in the version 4 data, so
        // they must read NULL, NULL and 0. The recorded times, statuses and the reason for a
        // forced last place come through as they were.
        EXPECT_EQ(rows(*db, "SELECT id, crew_id, discipline, attempt, time_cs, start_cs, finish_cs, time_manual,"
                            " status, forced_last, forced_last_reason FROM run ORDER BY id"),
                  (QStringList{q("5|1|sprint|1|9012|∅|∅|0|ok|0|"), q("9|2|slalom|2|∅|∅|∅|0|dnf|1|опоздание на старт"),
                               q("42|1|slalom|1|12345|∅|∅|0|dsq_run|0|")}));
        EXPECT_EQ(rows(*db, "SELECT run_id, code, count, seconds FROM run_penalty ORDER BY run_id"),
                  (QStringList{q("5|touch|2|∅"), q("9|touch|1|∅"), q("42|custom|1|30")}));
        EXPECT_EQ(rows(*db, "PRAGMA foreign_key_check"), QStringList());
        EXPECT_EQ(tableNames(*db, "sqlite_temp_master"), QStringList());
        for (const char* leftover : {"run_v5", "run_v8", "run_v12"})
            EXPECT_FALSE(hasTables(*db, q(leftover))) << leftover;
        // The key must name run itself and not a working table such as run_v5, even after several
        // drops and renames.
        EXPECT_EQ(foreignKeysOf(*db, q("run_penalty")), QStringList{q("run_id → run(id) CASCADE")});

        // The restored penalties hang on the new run table.
        db->exec(q("DELETE FROM run WHERE id = 42"));
        // Of the three penalties, the one of run 42 goes by cascade and those of runs 5 and 9
        // remain.
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM run_penalty"), 2);
        EXPECT_THROW(db->exec(q("INSERT INTO run_penalty (run_id, code) VALUES (42, 'touch')")), SqliteError);
    }
}

// Follows the allowed run statuses through the versions: 'nc' is accepted from 5 to 7 only, and
// 'dsq_discipline' from 12 on.
TEST(CompetitionSchema, RunStatusListOfEachVersion)
{
    struct Case {
        int version;
        const char* status;
        bool accepted;
    };
    // The cases sit on both sides of each change: 4 and 5, 7 and 8, 11 and 12. A list widened or
    // narrowed one step early or late therefore fails here.
    const std::vector<Case> cases = {
        {4, "dsq_event", true},   {4, "nc", false},        {4, "dsq_discipline", false},
        {5, "nc", true},          {5, "dsq_discipline", false},
        {7, "nc", true},          {8, "nc", false},        {8, "dsq_run", true},
        {11, "dsq_discipline", false}, {12, "dsq_discipline", true}, {12, "nc", false},
        {17, "dsq_discipline", true},  {17, "dns", true},  {17, "nc", false}, {17, "disqualified", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.status);
        auto db = fileAt(c.version);
        addCrews(*db);
        const QString sql = q("INSERT INTO run (crew_id, discipline, status) VALUES (1, 'sprint', ?)");
        if (c.accepted)
            EXPECT_NO_THROW(db->run(sql, {c.status}));
        else
            EXPECT_THROW(db->run(sql, {c.status}), SqliteError);
    }
}

// From version 8 on, starting out of competition belongs to the crew and no longer to the single
// run. A crew with an 'nc' run gets the flag, and the run itself becomes 'ok'.
TEST(CompetitionSchema, OutOfCompetitionRunMovesToItsCrewAtVersionEight)
{
    for (const int target : {8, 17}) {
        SCOPED_TRACE(target);
        auto db = fileAt(7);
        addCrews(*db);
        // Crew 1 has an 'nc' run beside a normal one, crew 2 only a 'dns' run, and crew 3 none, so
        // only crew 1 may end up flagged.
        db->exec(q(R"(
INSERT INTO crew (id, category_id, team_id, start_number) VALUES (3, 1, 't1', 3);
INSERT INTO crew_discipline (crew_id, discipline, rank_earned) VALUES (1, 'sprint', 'КМС');
INSERT INTO run (id, crew_id, discipline, attempt, time_cs, start_cs, finish_cs, time_manual, status)
    VALUES (3, 1, 'sprint', 1, 9012, 3600000, 3609012, 0, 'nc'),
           (4, 1, 'slalom', 1, 15000, NULL, NULL, 1, 'ok'),
           (8, 2, 'sprint', 1, NULL, NULL, NULL, 0, 'dns');
INSERT INTO run_penalty (run_id, code, count, seconds) VALUES (3, 'touch', 1, NULL), (8, 'late', 1, 60);
)"));
        migrateTo(*db, target);

        EXPECT_EQ(rows(*db, "SELECT id, out_of_competition FROM crew ORDER BY id"),
                  (QStringList{q("1|1"), q("2|0"), q("3|0")}));
        // Run 3 changes its status and nothing else: 3609012 - 3600000 = 9012 still matches its
        // time. Run 4 of the same crew stays as it was, including its manual flag.
        EXPECT_EQ(rows(*db, "SELECT id, time_cs, start_cs, finish_cs, time_manual, status FROM run ORDER BY id"),
                  (QStringList{q("3|9012|3600000|3609012|0|ok"), q("4|15000|∅|∅|1|ok"), q("8|∅|∅|∅|0|dns")}));
        EXPECT_EQ(rows(*db, "SELECT run_id, code, count, seconds FROM run_penalty ORDER BY run_id"),
                  (QStringList{q("3|touch|1|∅"), q("8|late|1|60")}));
        // The earned rank is kept, and participates, which the insert did not set, reads 1.
        EXPECT_EQ(rows(*db, "SELECT crew_id, discipline, rank_earned, participates FROM crew_discipline"),
                  QStringList{q("1|sprint|КМС|1")});
    }
}

// By version 11 a run has two dependent tables, so the rebuild in step 12 must preserve
// gate_penalty as well as run_penalty.
TEST(CompetitionSchema, GatePenaltiesSurviveTheRebuildOfVersionTwelve)
{
    for (const int target : {12, 17}) {
        SCOPED_TRACE(target);
        auto db = fileAt(11);
        addCrews(*db);
        db->exec(q(R"(
INSERT INTO run (id, crew_id, discipline, attempt, time_cs, status) VALUES (17, 1, 'slalom', 1, 20000, 'ok'),
                                                                          (6, 2, 'slalom', 2, 21000, 'ok');
INSERT INTO run_penalty (run_id, code, count, seconds) VALUES (17, 'touch', 1, NULL);
INSERT INTO gate_penalty (run_id, gate, seconds) VALUES (17, 3, 50), (17, 1, 5), (6, 8, 5);
)"));
        migrateTo(*db, target);

        // Run 17 has two gates, inserted as 3 and then 1, so both parts of the key must be
        // restored for each row.
        EXPECT_EQ(rows(*db, "SELECT run_id, gate, seconds FROM gate_penalty ORDER BY run_id, gate"),
                  (QStringList{q("6|8|5"), q("17|1|5"), q("17|3|50")}));
        EXPECT_EQ(rows(*db, "SELECT run_id, code FROM run_penalty"), QStringList{q("17|touch")});
        EXPECT_EQ(rows(*db, "SELECT id, crew_id, attempt, time_cs FROM run ORDER BY id"),
                  (QStringList{q("6|2|2|21000"), q("17|1|1|20000")}));
        EXPECT_EQ(tableNames(*db, "sqlite_temp_master"), QStringList());
        EXPECT_EQ(foreignKeysOf(*db, q("gate_penalty")), QStringList{q("run_id → run(id) CASCADE")});
        // The value 10 is still refused, so the list of allowed seconds survives along with the
        // rows.
        EXPECT_THROW(db->exec(q("INSERT INTO gate_penalty (run_id, gate, seconds) VALUES (6, 2, 10)")), SqliteError);
        db->exec(q("DELETE FROM run WHERE id = 17"));
        // Deleting run 17 removes both of its gates, which shows that the restored rows are tied
        // to the rebuilt run table.
        EXPECT_EQ(rows(*db, "SELECT run_id, gate FROM gate_penalty"), QStringList{q("6|8")});
    }
}

// Step 14 must fill the new judge columns for judges who are already stored and create the single
// report row in an old file.
TEST(CompetitionSchema, JudgeFieldsAndChiefReportOfVersionFourteen)
{
    auto db = fileAt(13);
    db->exec(q("INSERT INTO judge (id, last_name, first_name, judge_category) VALUES ('j1', 'Орлова', 'Анна', 'ВК');"));
    migrateTo(*db, 14);
    // The category "ВК" stays as entered. The gap between the two bars is the empty certificate,
    // followed by the default grade.
    EXPECT_EQ(rows(*db, "SELECT judge_category, country, certificate, grade FROM judge"),
              QStringList{q("ВК|Россия||отлично")});
    EXPECT_EQ(rows(*db, "SELECT id FROM chief_report"), QStringList{q("1")});
}

// Every table that references category, with one row each.
void addCategoryReferencesAtFourteen(Database& db)
{
    addCrews(db);
    // Most rows hang on category 2, so the cascade can be tried on it later while category 1 keeps
    // its two crews. Counting those from addCrews(), the tables listed below hold 13 rows: 3
    // crews, 2 category disciplines and one row in each of the other eight.
    db.exec(q(R"(
INSERT INTO category (id, boat_class, age_group, sex) VALUES (2, 'R6', 'u20', 'F');
INSERT INTO crew (id, category_id, team_id, start_number) VALUES (3, 2, 't1', 1);
INSERT INTO athlete (id, last_name, first_name, sex) VALUES ('a1', 'Иванова', 'Мария', 'F');
INSERT INTO crew_member (crew_id, athlete_id) VALUES (3, 'a1');
INSERT INTO category_discipline (category_id, discipline) VALUES (1, 'sprint'), (2, 'parallel');
INSERT INTO start_order (discipline, category_id, mode) VALUES ('parallel', 2, 'rating');
INSERT INTO start_list (discipline, crew_id, position) VALUES ('sprint', 1, 1);
INSERT INTO run (id, crew_id, discipline, time_cs) VALUES (1, 3, 'parallel', 8000);
INSERT INTO run_penalty (run_id, code) VALUES (1, 'touch');
INSERT INTO publication (discipline, category_id, kind, status) VALUES ('parallel', 2, 'result', 'preliminary');
INSERT INTO publication_snapshot (discipline, category_id, kind, status, published_at, payload)
    VALUES ('parallel', 2, 'result', 'preliminary', '2024-06-01T10:00:00.000Z', '[]');
INSERT INTO parallel_heat (category_id, heat, planned_time, winner_crew_id) VALUES (2, 1, '10:00:00', 3);
)"));
}

// Tables that depend on category directly or through crew and run; crew_member, for example, is
// reached only through crew. These are the rows a cascade could take if category were dropped with
// enforcement on.
const char* const kReferencingTables[] = {"crew", "crew_member", "category_discipline", "start_order", "start_list",
                                          "run", "run_penalty", "publication", "publication_snapshot",
                                          "parallel_heat"};

// Each row starts with its table name, since arg() replaces both places of %1, so a difference
// shows which table it is in. The star selects all columns, so an added or reordered column in one
// of these tables also changes the result.
QStringList contentsOfReferencingTables(const Database& db)
{
    QStringList out;
    for (const char* table : kReferencingTables)
        out << rows(db, u"SELECT '%1', * FROM %1 ORDER BY rowid"_s.arg(q(table)));
    return out;
}

// Step 15 replaces the category table to allow another age group. The rows that refer to it must
// keep their content, and their keys must work against the new table.
TEST(CompetitionSchema, CategoryRebuildKeepsEveryReference)
{
    // Straight to 15 and through the later steps too.
    for (const int target : {15, 17}) {
        SCOPED_TRACE(target);
        auto db = fileAt(14);
        addCategoryReferencesAtFourteen(*db);
        // The old CHECK on the age group still holds before the rebuild.
        EXPECT_THROW(db->exec(q("INSERT INTO category (boat_class, age_group, sex) VALUES ('R4', 'u14', 'M')")),
                     SqliteError);
        const QStringList categories = rows(*db, "SELECT * FROM category ORDER BY id");
        const QStringList before = contentsOfReferencingTables(*db);
        // Makes sure there is something to compare, since two empty lists would be equal as well.
        ASSERT_EQ(before.size(), 13);

        migrateTo(*db, target);
        EXPECT_EQ(rows(*db, "SELECT * FROM category ORDER BY id"), categories);
        EXPECT_EQ(contentsOfReferencingTables(*db), before);
        EXPECT_EQ(rows(*db, "PRAGMA foreign_key_check"), QStringList());
        // The step turned enforcement off for this connection, and it must be on again before
        // ordinary work goes on.
        EXPECT_EQ(scalar(*db, "PRAGMA foreign_keys"), 1);
        EXPECT_FALSE(hasTables(*db, q("category_v15")));
        // This file has no competition row, so the first half returns nothing and the result is
        // the column default from the schema. It is SQL text, hence the inner quotes.
        EXPECT_EQ(rows(*db, "SELECT template FROM competition UNION ALL SELECT dflt_value FROM pragma_table_info('competition')"
                            " WHERE name = 'template'"),
                  QStringList{q("'standard'")});
        if (target == 17)
            expectLatestShape(*db);

        // The same insert that was refused before the migration now goes through, so the wider
        // CHECK has arrived.
        EXPECT_NO_THROW(db->exec(q("INSERT INTO category (boat_class, age_group, sex) VALUES ('R4', 'u14', 'M')")));
        db->exec(q("DELETE FROM category WHERE id = 2"));
        // Deleting category 2 leaves the two crews of category 1, which count 100 each, and no row
        // in the other five tables: 2 * 100 + 0 = 200.
        EXPECT_EQ(scalar(*db, "SELECT (SELECT COUNT(*) FROM crew) * 100 + (SELECT COUNT(*) FROM run)"
                              " + (SELECT COUNT(*) FROM parallel_heat) + (SELECT COUNT(*) FROM publication)"
                              " + (SELECT COUNT(*) FROM publication_snapshot) + (SELECT COUNT(*) FROM start_order)"),
                  200);
    }
}

// With enforcement off during the rebuild, broken references have to be found by a check before
// the result is accepted. A file that fails it must stay at version 14 with its bytes unchanged.
TEST(CompetitionSchema, DanglingReferenceStopsTheMigrationAtVersionFifteen)
{
    struct Case {
        const char* name;
        const char* damage; // run with enforcement off
        const char* message;
    };
    // The message gives the number of broken rows and the child and parent table. Deleting
    // category 1 orphans both crews from addCrews(), hence 2; the single run of crew 99 gives 1.
    const std::vector<Case> cases = {
        {"crew whose category was lost", "DELETE FROM category WHERE id = 1;",
         "Миграция нарушила связи таблиц (2): crew → category"},
        {"run of a missing crew", "INSERT INTO run (crew_id, discipline) VALUES (99, 'sprint');",
         "Миграция нарушила связи таблиц (1): run → crew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = fileAt(14);
        addCrews(*db);
        // With enforcement on, the delete would cascade to the crews and the insert would be
        // refused, so neither kind of damage could be made. It is switched on again before the
        // migration starts, as in a normally opened file.
        db->exec(q("PRAGMA foreign_keys = OFF;") + q(c.damage) + q("PRAGMA foreign_keys = ON;"));
        const QByteArray before = db->exportImage();
        try {
            ensureCurrent(*db, kKindCompetition, competitionMigrations());
            ADD_FAILURE() << "broken file migrated";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), q(c.message));
        }
        EXPECT_EQ(formatVersion(*db), 14);
        // The image was taken after the damage was done, so equality means that the failed
        // migration left no trace, neither new tables nor a raised version.
        EXPECT_EQ(db->exportImage(), before);
        // The setting must come back on the failure path too, because the caller still holds this
        // database.
        EXPECT_EQ(scalar(*db, "PRAGMA foreign_keys"), 1);
        EXPECT_FALSE(hasTables(*db, q("category_v15")));
        // The age group 'u14' is still refused, so the old category table with its narrower CHECK
        // is the one in place.
        EXPECT_THROW(db->exec(q("INSERT INTO category (boat_class, age_group, sex) VALUES ('R4', 'u14', 'M')")),
                     SqliteError);
    }
}

// Step 16 fills in missing codes only: an absent row or an empty code gets the default, and
// whatever a user typed is kept.
TEST(CompetitionSchema, DefaultCodesNeverOverwriteTypedOnes)
{
    struct Case {
        const char* discipline;
        const char* boatClass;
        std::optional<const char*> before; // none: the row is missing
        std::optional<const char*> after;  // none: the default code
    };
    // A lone space counts as typed and stays, so the step tests for an empty code and does not
    // trim. The pairs not listed here keep what their version gave them and must end up with the
    // default.
    const std::vector<Case> cases = {
        {"sprint", "R4", "1740091811Я-свой", "1740091811Я-свой"},
        {"sprint", "R6", "", std::nullopt},
        {"parallel", "R4", std::nullopt, std::nullopt},
        {"parallel", "R6", " ", " "},
        {"long", "R4", "введён вручную", "введён вручную"},
        {"slalom", "R6", "", std::nullopt},
        {"combined", "R4", std::nullopt, std::nullopt},
    };
    // From 4 the file goes through all the steps in between, from 15 through step 16 alone; both
    // ways must give the same codes.
    for (const int from : {4, 15}) {
        SCOPED_TRACE(from);
        auto db = fileAt(from);
        for (const Case& c : cases) {
            const Params key{c.discipline, c.boatClass};
            // Tests whether a value is present, not whether it is empty: an empty code is written
            // by the UPDATE, and only nullopt deletes the row.
            if (c.before)
                db->run(q("UPDATE discipline_code SET code = ? WHERE discipline = ? AND boat_class = ?"),
                        {*c.before, c.discipline, c.boatClass});
            else
                db->run(q("DELETE FROM discipline_code WHERE discipline = ? AND boat_class = ?"), key);
        }
        migrateTo(*db, 16);

        // The two rows deleted above, parallel and combined for R4, are back, and nothing was
        // added twice.
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM discipline_code"), 10);
        // The default is expected unless a case names a kept value, so the loop covers the listed
        // pairs as well as the others.
        for (const DisciplineCode& d : defaultDisciplineCodes()) {
            QString expected = d.code;
            for (const Case& c : cases)
                if (d.discipline == q(c.discipline) && d.boatClass == q(c.boatClass) && c.after)
                    expected = q(*c.after);
            const auto row = db->get(q("SELECT code FROM discipline_code WHERE discipline = ? AND boat_class = ?"),
                                     {d.discipline, d.boatClass});
            ASSERT_TRUE(row.has_value()) << d.discipline.toStdString() << ' ' << d.boatClass.toStdString();
            EXPECT_EQ(row->text("code"), expected) << d.discipline.toStdString() << ' ' << d.boatClass.toStdString();
        }
    }
}

// ---- Start-list and heat steps ---------------------------------------------------

TEST(CompetitionSchema, SecondAttemptStepLeavesFilesWithNothingToFill)
{
    // In each case one condition for filling in the second start time is missing: a start list, a
    // second start in the order, the slalom discipline, or the same category for both.
    struct Case {
        const char* name;
        const char* data;
    };
    const std::vector<Case> cases = {
        {"no start lists", ""},
        {"slalom list without a second start",
         "INSERT INTO start_order (discipline, category_id, mode, first_start) VALUES ('slalom', 1, 'draw', '09:00');"
         "INSERT INTO start_list (discipline, crew_id, position, start_time)"
         " VALUES ('slalom', 1, 1, '09:00:00'), ('slalom', 2, 2, '09:02:00');"},
        {"second start but only a sprint list",
         "INSERT INTO start_order (discipline, category_id, mode, second_start) VALUES ('slalom', 1, 'draw', '10:00');"
         "INSERT INTO start_list (discipline, crew_id, position) VALUES ('sprint', 1, 1);"},
        {"second start in another category",
         "INSERT INTO category (id, boat_class, age_group, sex) VALUES (2, 'R6', 'open', 'M');"
         "INSERT INTO start_order (discipline, category_id, mode, second_start) VALUES ('slalom', 2, 'draw', '10:00');"
         "INSERT INTO start_list (discipline, crew_id, position) VALUES ('slalom', 1, 1);"},
        {"second start set on the sprint",
         "INSERT INTO start_order (discipline, category_id, mode, second_start) VALUES ('sprint', 1, 'draw', '10:00');"
         "INSERT INTO start_list (discipline, crew_id, position) VALUES ('slalom', 1, 1);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = fileAt(9);
        addCrews(*db);
        db->exec(q(c.data) + q("SELECT 1;"));
        migrateTo(*db, 17);
        // Rows without a second start hold an empty text, so a single non-empty value means that
        // the step filled in a time it had no basis for.
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM start_list WHERE start_time2 <> ''"), 0);
    }
}

TEST(CompetitionSchema, HeatStepLeavesFilesWithNothingToRenumber)
{
    // crews is how many crews are put on the start list of the given discipline before the
    // migration.
    struct Case {
        const char* name;
        const char* discipline;
        int crews;
    };
    // Step 17 may renumber heats, but not for a category without a parallel start list or with
    // only two seeded crews. The twelve sprint crews show that a long list of another discipline
    // must not trigger it either.
    const std::vector<Case> cases = {
        {"no start list", "parallel", 0},
        {"two seeded crews", "parallel", 2},
        {"twelve crews of the sprint", "sprint", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = fileAt(16);
        addCrews(*db);
        // One heat has a winner and the other none, so a renumbering or a lost result would both
        // be visible.
        db->exec(q("INSERT INTO parallel_heat (category_id, heat, planned_time, winner_crew_id)"
                   " VALUES (1, 1, '10:00:00', 1), (1, 2, '10:05:00', NULL);"));
        // Crews 1 and 2 exist already, so only higher ids are inserted. With 12 crews that adds
        // ids 3 to 12, and using i as the start number keeps the numbers unique within the
        // category.
        for (int i = 1; i <= c.crews; ++i) {
            if (i > 2)
                db->run(q("INSERT INTO crew (id, category_id, team_id, start_number) VALUES (?, 1, 't1', ?)"), {i, i});
            db->run(q("INSERT INTO start_list (discipline, crew_id, position) VALUES (?, ?, ?)"),
                    {c.discipline, i, i});
        }
        migrateTo(*db, 17);
        EXPECT_EQ(rows(*db, "SELECT heat, planned_time, winner_crew_id FROM parallel_heat ORDER BY heat"),
                  (QStringList{q("1|10:00:00|1"), q("2|10:05:00|∅")}));
    }
}

// ---- The whole history at once ---------------------------------------------------

TEST(CompetitionSchema, VersionOneFileReachesTheCurrentShapeWithItsData)
{
    // Takes one small file from version 1 to 17 in a single call, so each step works on rows
    // produced by the steps before it. The ids 4 and 11 do not start from 1, so a rebuild that
    // renumbers rows would be noticed.
    auto db = fileAt(1);
    db->exec(q(R"(
INSERT INTO competition (id, uid, title, region, created_at, updated_at)
    VALUES (1, 'c-1', 'Кубок', 'карелия', '2019-05-01T08:00:00.000Z', '2019-05-01T08:00:00.000Z');
INSERT INTO category (id, boat_class, age_group, sex) VALUES (4, 'R6', 'u24', 'F');
INSERT INTO category_discipline (category_id, discipline) VALUES (4, 'slalom');
INSERT INTO team (id, name, region) VALUES ('t1', 'Шуя', 'республика карелия');
INSERT INTO crew (id, category_id, team_id, start_number, representative) VALUES (11, 4, 't1', 5, 'Тренер Т.');
INSERT INTO person (id, last_name, first_name, sex, region) VALUES ('p1', 'Ильина', 'Ольга', 'F', 'Республика Карелия');
INSERT INTO crew_member (crew_id, person_id) VALUES (11, 'p1');
)"));
    migrateTo(*db, 17);
    expectLatestShape(*db);
    // The region "карелия" stays as typed, since only a spelling of the full name is matched, as
    // the team below shows. The columns added over the years read their defaults.
    EXPECT_EQ(rows(*db, "SELECT uid, title, region, territory_mode, rules_edition, allow_nc, template FROM competition"),
              QStringList{q("c-1|Кубок|карелия|auto|minsport-349-2022|1|standard")});
    EXPECT_EQ(rows(*db, "SELECT id, boat_class, age_group, sex FROM category"), QStringList{q("4|R6|u24|F")});
    EXPECT_EQ(rows(*db, "SELECT id, category_id, team_id, start_number, representative, out_of_competition FROM crew"),
              QStringList{q("11|4|t1|5|Тренер Т.|0")});
    // "республика карелия" differs from the known name only in case and is therefore corrected.
    EXPECT_EQ(rows(*db, "SELECT name, region, district, country FROM team"),
              QStringList{q("Шуя|Республика Карелия||Россия")});
    EXPECT_EQ(rows(*db, "SELECT id, sport_rank, country FROM athlete"), QStringList{q("p1|б/р|Россия")});
    // The member was inserted under person_id and now stands under athlete_id with the same value,
    // so the link to the person survived the split.
    EXPECT_EQ(rows(*db, "SELECT crew_id, athlete_id FROM crew_member"), QStringList{q("11|p1")});
    // All ten codes are filled, including those for sprint and parallel, which are still blank at
    // version 4.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM discipline_code WHERE code <> ''"), 10);
    EXPECT_EQ(rows(*db, "SELECT id FROM chief_report"), QStringList{q("1")});
}

} // namespace
} // namespace plyx
