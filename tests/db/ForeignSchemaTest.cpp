// Files that no version of the program wrote: a format version that is not a
// natural number, and triggers or views in the schema.

#include "db/FileIdentity.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <climits>
#include <memory>

namespace plyx {
namespace {

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// Listed in version order here, because these tests are about refusing files and not about sorting
// steps.
MigrationList twoSteps()
{
    return {
        {1, q("CREATE TABLE athlete (id TEXT PRIMARY KEY, name TEXT NOT NULL);"), {}, false},
        {2, q("ALTER TABLE athlete ADD COLUMN rank TEXT NOT NULL DEFAULT 'б/р';"), {}, false},
    };
}

// A file of kind `registry` that says it is at `version`; with `withTable`
// the table of step 1 is there too.
std::unique_ptr<Database> fileAt(const char* version, bool withTable = false)
{
    // Writes meta by hand instead of calling ensureCurrent, which would store a proper version.
    // The version is bound as a parameter, so signs, spaces and letters are stored exactly as
    // given.
    auto db = std::make_unique<Database>();
    db->exec(q("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"));
    db->run(q("INSERT INTO meta (key, value) VALUES ('kind', 'registry'), ('format_version', ?)"), {q(version)});
    if (withTable)
        db->exec(q("CREATE TABLE athlete (id TEXT PRIMARY KEY, name TEXT NOT NULL);"));
    return db;
}

// Sorted and joined into one string so that a single comparison covers the whole set. The filter
// on type leaves out the index that SQLite creates by itself for a TEXT primary key.
QString tables(const Database& db)
{
    QStringList names;
    for (const Row& row : db.all(q("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        names.append(row.text(q("name")));
    return names.join(u',');
}

TEST(ForeignFormatVersion, OnlyPlainDigitsReadAsAVersion)
{
    struct Case {
        const char* stored;
        int version;
    };
    // A result of -1 marks text that is not a natural number. Leading zeros are allowed and read
    // as decimal, so 017 gives 17 and not the octal 15. A run of digits too large for an int is
    // clamped to INT_MAX, which keeps it above any known version.
    const std::vector<Case> cases = {
        {"2", 2},
        {"0", 0},
        {"017", 17},
        {"99999999999", INT_MAX}, // a far newer program, not a foreign one
        {"-3", -1},
        {"+1", -1},
        {" 1", -1},
        {"1 ", -1},
        {"1.5", -1},
        {"1e1", -1},
        {"", -1},
        {"два", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto db = fileAt(c.stored);
        EXPECT_EQ(formatVersion(*db), c.version);
    }
}

TEST(ForeignFormatVersion, IsRefusedAsForeignAndLeftUntouched)
{
    for (const char* stored : {"-3", "+1", " 1", "1.5", ""}) {
        SCOPED_TRACE(stored);
        auto file = fileAt(stored);
        Database& db = *file;
        // Compared as a plain number, -1 is below 2 and would call for a migration, so an
        // unreadable version must be ruled out before the comparison.
        EXPECT_FALSE(needsMigration(db, twoSteps()));
        try {
            ensureCurrent(db, kKindRegistry, twoSteps());
            // Unlike FAIL, ADD_FAILURE does not return, so the checks below and the remaining
            // values still run.
            ADD_FAILURE() << "no FileKindError";
        } catch (const FileKindError& e) {
            EXPECT_EQ(e.message(), q("Файл не является файлом справочника"));
        }
        // Nothing was migrated: no table of step 1, the stored text as it was.
        EXPECT_EQ(tables(db), q("meta"));
        EXPECT_EQ(readMeta(db, q("format_version")), q(stored));
    }
}

TEST(ForeignSchema, TriggersAndViewsAreRefusedAsDamaged)
{
    struct Case {
        const char* name;
        const char* version;
        const char* script;
    };
    // A file at version 2 has no steps left to run, yet it must be refused as well, so the schema
    // check cannot depend on there being a migration. The tag trigger listens on meta, the table
    // that holds the version.
    const std::vector<Case> cases = {
        {"trigger, current file", "2",
         "CREATE TRIGGER wipe AFTER INSERT ON athlete BEGIN DELETE FROM athlete; END;"},
        {"view, current file", "2", "CREATE VIEW everyone AS SELECT * FROM athlete;"},
        // An older file must not reach its migration steps either.
        {"trigger, older file", "1",
         "CREATE TRIGGER tag AFTER UPDATE ON meta BEGIN INSERT INTO athlete VALUES ('x', 'x'); END;"},
        {"view, older file", "1", "CREATE VIEW keys AS SELECT key FROM meta;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = fileAt(c.version, true);
        Database& db = *file;
        // Adds the column of step 2, so that in a version 2 file the trigger or view is the only
        // thing that differs from a proper one.
        if (q(c.version) == q("2"))
            db.exec(q("ALTER TABLE athlete ADD COLUMN rank TEXT NOT NULL DEFAULT 'б/р';"));
        db.exec(q(c.script));
        try {
            ensureCurrent(db, kKindRegistry, twoSteps());
            ADD_FAILURE() << "no DamagedFileError";
        } catch (const DamagedFileError& e) {
            EXPECT_EQ(e.message(), q("Файл повреждён или не является файлом приложения"));
        }
        EXPECT_EQ(readMeta(db, q("format_version")), q(c.version));
        // The table starts empty, so a row here would mean that the tag trigger had fired.
        EXPECT_EQ(db.all(q("SELECT id FROM athlete")).size(), 0u);
    }
}

TEST(ForeignSchema, TheProgramsOwnFilesAndIndexesPass)
{
    Database db;
    ensureCurrent(db, kKindRegistry, twoSteps());
    // An index is a schema object that is not a table either, but it must not be treated like a
    // trigger or view.
    db.exec(q("CREATE INDEX athlete_name ON athlete (name);"));
    EXPECT_NO_THROW(checkOwnSchema(db));
    EXPECT_NO_THROW(ensureCurrent(db, kKindRegistry, twoSteps()));
    EXPECT_EQ(formatVersion(db), 2);
}

} // namespace
} // namespace plyx
