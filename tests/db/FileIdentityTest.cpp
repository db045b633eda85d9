/*
 * Exercises how a database file is recognised by kind and format version and how it is migrated.
 * Most tests build an in-memory Database, bring it to a known state with ensureCurrent or plain
 * SQL, then call ensureCurrent again with another kind, version or migration list. For refusals
 * and failed steps they compare what is left with the state before, often through exportImage,
 * where one changed byte fails the test. The migration lists come from twoSteps or are written in
 * place, and their order is often not the order of the versions.
 */
#include "db/FileIdentity.h"

#include <gtest/gtest.h>

namespace plyx {
namespace {

// Decodes the literal as UTF-8, so that the Cyrillic text in SQL defaults and expected messages
// compares equal to what the database and the errors return.
QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// The fields of a step are its version, optional SQL, an optional code step and a flag for running
// with foreign keys off. Tests index into this list, so the order matters to them: element 0 is
// version 2 and element 1 is version 1.
MigrationList twoSteps()
{
    return {
        // Deliberately out of order: the runner sorts a copy.
        {2, q("ALTER TABLE athlete ADD COLUMN rank TEXT NOT NULL DEFAULT 'б/р';"), {}, false},
        {1, q("CREATE TABLE athlete (id TEXT PRIMARY KEY, name TEXT NOT NULL);"), {}, false},
    };
}

int statementsDuring(Database& db, const std::function<void()>& f)
{
    int calls = 0;
    // The subscription must live until f has returned, and calls is declared first so that the
    // callback's reference stays valid for as long as the subscription exists. Reads do not count:
    // ensureCurrent has to read the kind and version of a current file, and that is still expected
    // to give 0.
    Subscription sub = db.onChange([&] { ++calls; });
    f();
    return calls;
}

TEST(FileIdentity, EmptyDatabaseIsCreatedAtLatestVersion)
{
    // A null array and an empty, non-null one must both open as a new database.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("")}) {
        Database db(bytes);
        EXPECT_FALSE(hasTables(db));
        EXPECT_EQ(formatVersion(db), 0);
        EXPECT_FALSE(fileKind(db).has_value());
        EXPECT_TRUE(needsMigration(db, twoSteps()));

        ensureCurrent(db, kKindRegistry, twoSteps());
        EXPECT_EQ(fileKind(db), kKindRegistry);
        EXPECT_EQ(formatVersion(db), 2);
        // The version is stored as text in meta, next to the integer that formatVersion returns.
        EXPECT_EQ(readMeta(db, q("format_version")), q("2"));
        EXPECT_TRUE(hasTables(db, q("athlete")));
        EXPECT_FALSE(hasTables(db, q("crew")));
        EXPECT_FALSE(needsMigration(db, twoSteps()));
        // The insert leaves out rank, so the value read back can only be the default from step 2.
        // That proves the ALTER ran, and ran after the CREATE, although it is listed first.
        db.run(q("INSERT INTO athlete (id, name) VALUES ('a', 'Иванов')"));
        EXPECT_EQ(db.get(q("SELECT rank FROM athlete"))->text(q("rank")), q("б/р"));
    }
}

TEST(FileIdentity, LatestVersionOfLists)
{
    EXPECT_EQ(latestVersion({}), 0);
    // The highest version counts, not the last element: the list ends with version 1 and the
    // result is 2.
    EXPECT_EQ(latestVersion(twoSteps()), 2);
}

TEST(FileIdentity, WrongKindsAreRefused)
{
    struct Case {
        const char* name;
        const char* script; // empty: a file made by the runner for the other kind
        QString expectedKind;
        QString message;
    };
    // The last case also stores version 3, above the latest known 2. It must still fail with the
    // kind error, so the kind has to be judged before the version.
    const std::vector<Case> cases = {
        {"foreign sqlite file", "CREATE TABLE notes (v TEXT);", kKindCompetition,
         q("Файл не является файлом соревнования")},
        {"foreign file as registry", "CREATE TABLE notes (v TEXT);", kKindRegistry,
         q("Файл не является файлом справочника")},
        {"registry opened as competition", "", kKindCompetition, q("Файл не является файлом соревнования")},
        {"meta without kind", "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                              "INSERT INTO meta VALUES ('format_version', '3');",
         kKindCompetition, q("Файл не является файлом соревнования")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        // An empty script is detected by its terminating zero. The file is then created properly,
        // but with the opposite kind to the one the case asks for.
        if (*c.script)
            db.exec(q(c.script));
        else
            ensureCurrent(db, c.expectedKind == kKindCompetition ? kKindRegistry : kKindCompetition, twoSteps());
        const QByteArray before = db.exportImage();
        try {
            ensureCurrent(db, c.expectedKind, twoSteps());
            // FAIL returns from the test body, so one wrongly accepted file ends the test and the
            // later cases do not run.
            FAIL() << "accepted";
        } catch (const FileKindError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(db.exportImage(), before);
    }
}

TEST(FileIdentity, NewerFormatIsRefusedAndUntouched)
{
    Database db;
    ensureCurrent(db, kKindCompetition, twoSteps());
    // Sets the stored version to 3, one above the latest step in the list, while the tables stay
    // as version 2 left them.
    db.run(q("UPDATE meta SET value = '3' WHERE key = 'format_version'"));
    const QByteArray before = db.exportImage();
    int statements = 0;
    try {
        statements = statementsDuring(db, [&] { ensureCurrent(db, kKindCompetition, twoSteps()); });
        FAIL() << "accepted";
    } catch (const NewerFormatError& e) {
        EXPECT_EQ(e.message(), q("Файл создан более новой версией приложения — обновите приложение"));
    }
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(db.exportImage(), before);
}

TEST(FileIdentity, CurrentFileExecutesNoStatement)
{
    Database db;
    ensureCurrent(db, kKindCompetition, twoSteps());
    int ran = 0;
    MigrationList list = twoSteps();
    // Element 0 is the step for version 2, which the file already has, so its code must not run
    // again.
    list[0].run = [&](Database&) { ++ran; };
    EXPECT_EQ(statementsDuring(db, [&] { ensureCurrent(db, kKindCompetition, list); }), 0);
    EXPECT_EQ(ran, 0);
}

TEST(FileIdentity, OldFileRunsOnlyLaterStepsInOrder)
{
    Database db;
    // Applies only the CREATE step, which leaves a file at version 1 whose row predates the later
    // steps.
    ensureCurrent(db, kKindCompetition, {twoSteps()[1]});
    EXPECT_EQ(formatVersion(db), 1);
    db.run(q("INSERT INTO athlete (id, name) VALUES ('a', 'Петров')"));

    std::vector<int> seen;
    // Step 1 is a trap: running it again would fail on the existing table or put -1 into seen.
    // Step 3 has no SQL, which shows that a step can consist of code alone.
    MigrationList list = {
        {3, std::nullopt, [&](Database& d) { seen.push_back(formatVersion(d)); }, false},
        {1, q("CREATE TABLE athlete (id TEXT PRIMARY KEY);"), [&](Database&) { seen.push_back(-1); }, false},
        {2, q("ALTER TABLE athlete ADD COLUMN club TEXT NOT NULL DEFAULT '';"),
         [&](Database& d) { seen.push_back(formatVersion(d)); }, false},
    };
    ensureCurrent(db, kKindCompetition, list);
    // Each code step sees the version of the previous step: the version is written after it.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(formatVersion(db), 3);
    // The row was inserted at version 1, so it gets club from the column default of step 2.
    EXPECT_EQ(db.get(q("SELECT club FROM athlete"))->text(q("club")), QString());
}

TEST(FileIdentity, FailingMigrationRollsBackAndRestoresForeignKeys)
{
    Database db;
    MigrationList base = {
        {1, q("CREATE TABLE athlete (id TEXT PRIMARY KEY);"
              "CREATE TABLE crew_member (id INTEGER PRIMARY KEY, athlete_id TEXT NOT NULL REFERENCES athlete(id));"),
         {}, false},
    };
    ensureCurrent(db, kKindCompetition, base);
    db.run(q("INSERT INTO athlete VALUES ('a')"));
    db.run(q("INSERT INTO crew_member (athlete_id) VALUES ('a')"));
    const QByteArray before = db.exportImage();

    MigrationList list = base;
    // Rebuilds the referenced table and loses the row that crew_member points to.
    list.push_back({2,
                    q("CREATE TABLE athlete_new (id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '');"
                      "DROP TABLE athlete; ALTER TABLE athlete_new RENAME TO athlete;"),
                    {}, true});
    // A step after the failing one. Its table must not exist afterwards, whether because it never
    // ran or because it was undone.
    list.push_back({3, q("CREATE TABLE never (v INTEGER);"), {}, false});
    try {
        ensureCurrent(db, kKindCompetition, list);
        FAIL() << "broken references accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), q("Миграция нарушила связи таблиц (1): crew_member → athlete"));
    }
    EXPECT_EQ(formatVersion(db), 1);
    EXPECT_FALSE(hasTables(db, q("never")));
    EXPECT_FALSE(hasTables(db, q("athlete_new")));
    EXPECT_EQ(db.exportImage(), before);
    EXPECT_EQ(db.get(q("PRAGMA foreign_keys"))->integer(q("foreign_keys")), 1);
    EXPECT_THROW(db.run(q("INSERT INTO crew_member (athlete_id) VALUES ('nobody')")), SqliteError);
}

TEST(FileIdentity, CodeStepFailureRollsBackWithoutForeignKeyStep)
{
    Database db;
    MigrationList list = twoSteps();
    // Steps 1 and 2 succeed before this one throws. Since no table may remain afterwards, a run of
    // several steps has to be undone as a whole and not step by step.
    list.push_back({3, q("CREATE TABLE team (id TEXT PRIMARY KEY);"),
                    [](Database&) { throw Error(q("шаг не удался")); }, false});
    EXPECT_THROW(ensureCurrent(db, kKindCompetition, list), Error);
    EXPECT_FALSE(hasTables(db)) << "even meta of a new file is rolled back";
    // A depth of 0 shows that the rollback left no transaction open on the connection.
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(db.get(q("PRAGMA foreign_keys"))->integer(q("foreign_keys")), 1);
}

TEST(FileIdentity, ForeignKeyCheckCountsRowsAndListsDistinctPairs)
{
    Database db;
    // Enforcement is off only while the orphan rows go in. SQLite does not recheck existing rows
    // when it is switched on again, so the broken references stay for the check to find.
    db.exec(q("CREATE TABLE athlete (id TEXT PRIMARY KEY);"
              "CREATE TABLE crew_member (id INTEGER PRIMARY KEY, athlete_id TEXT REFERENCES athlete(id));"
              "CREATE TABLE discipline_lineup (id INTEGER PRIMARY KEY, athlete_id TEXT REFERENCES athlete(id));"
              "PRAGMA foreign_keys = OFF;"
              "INSERT INTO crew_member (athlete_id) VALUES ('x'), ('y');"
              "INSERT INTO discipline_lineup (athlete_id) VALUES ('z');"
              "PRAGMA foreign_keys = ON;"));
    // Pairs come in the order the check first reports them; SQLite picks the table order.
    const Rows reported = db.all(q("PRAGMA foreign_key_check"));
    // Two rows from crew_member and one from discipline_lineup make 3 in the message, but only two
    // table pairs. The assertion also protects the call to front below.
    ASSERT_EQ(reported.size(), 3u);
    const bool crewFirst = reported.front().text("table") == q("crew_member");
    const QString expected = crewFirst
        ? q("Миграция нарушила связи таблиц (3): crew_member → athlete; discipline_lineup → athlete")
        : q("Миграция нарушила связи таблиц (3): discipline_lineup → athlete; crew_member → athlete");
    try {
        checkForeignKeys(db);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), expected);
    }
    // Removing the child rows is enough. The athlete table stays empty, and a parent without
    // children breaks nothing.
    db.run(q("DELETE FROM crew_member"));
    db.run(q("DELETE FROM discipline_lineup"));
    EXPECT_NO_THROW(checkForeignKeys(db));
}

TEST(FileIdentity, ForeignKeysOffStepSucceedsAndChecks)
{
    Database db;
    MigrationList list = {
        {1, q("CREATE TABLE athlete (id TEXT PRIMARY KEY);"
              "CREATE TABLE crew_member (id INTEGER PRIMARY KEY, athlete_id TEXT NOT NULL REFERENCES athlete(id) "
              "ON DELETE CASCADE);"),
         {}, false},
    };
    // Brings the file to version 1 first, so that the rows added below exist before the rebuild
    // step is appended and run.
    ensureCurrent(db, kKindCompetition, list);
    db.run(q("INSERT INTO athlete VALUES ('a')"));
    db.run(q("INSERT INTO crew_member (athlete_id) VALUES ('a')"));

    // A rebuild that keeps the rows: with enforcement on, DROP TABLE would cascade.
    list.push_back({2,
                    q("CREATE TABLE athlete_new (id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '');"
                      "INSERT INTO athlete_new (id) SELECT id FROM athlete;"
                      "DROP TABLE athlete; ALTER TABLE athlete_new RENAME TO athlete;"),
                    {}, true});
    ensureCurrent(db, kKindCompetition, list);
    EXPECT_EQ(formatVersion(db), 2);
    // With enforcement on, the cascade would have left 0 rows here. The one remaining row shows
    // that enforcement was off during the step, and the line below that it came back.
    EXPECT_EQ(db.all(q("SELECT * FROM crew_member")).size(), 1u);
    EXPECT_EQ(db.get(q("PRAGMA foreign_keys"))->integer(q("foreign_keys")), 1);
}

} // namespace
} // namespace plyx
