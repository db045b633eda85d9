/*
 * Checks the SQLite wrapper from binding a value to turning a failure into readable text.
 * Statements go in through exec and run, rows come back through all, get and forEachRow, and
 * listeners hear of writes as they happen. Transactions may nest, but only the outermost one
 * begins and ends in SQLite. An exported image is opened as a second Database to show what travels
 * with the bytes and what each connection sets up anew. The tests share no database, so they can
 * run in any order.
 */
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace plyx {
namespace {

// Counts notifications for as long as it lives. The listener captures this, so a Counter must stay
// where it was built; declare it after its database so that it is destroyed first.
struct Counter {
    int calls = 0;
    Subscription sub;
    explicit Counter(Database& db) : sub(db.onChange([this] { ++calls; })) {}
};

// The literals hold UTF-8 with Cyrillic letters, so they are decoded explicitly.
QString q(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(Database, RunAllGetRoundTripValues)
{
    Database db;
    db.exec(q("CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, n TEXT)"));
    // A default Value() binds NULL.
    db.run(q("INSERT INTO t (i, r, s, n) VALUES (?, ?, ?, ?)"), {42, 2.5, q("Пётр Ёлкин"), Value()});
    // An INTEGER PRIMARY KEY is the rowid, which starts at 1 in an empty table.
    EXPECT_EQ(db.lastInsertId(), 1);
    // Covers the conversions: true is stored as 1, an empty string stays text and doesn't become
    // NULL, and an empty optional becomes NULL.
    db.run(q("INSERT INTO t (i, r, s, n) VALUES (?, ?, ?, ?)"), {true, -0.25, u"", std::optional<int>{}});
    EXPECT_EQ(db.lastInsertId(), 2);

    // A computed column is read by its alias: 42 * 2 = 84 in the first row.
    const Rows rows = db.all(q("SELECT id, i, r, s, n, i * 2 AS twice FROM t ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]["i"].isInteger());
    EXPECT_EQ(rows[0].integer(q("i")), 42);
    EXPECT_TRUE(rows[0]["r"].isReal());
    EXPECT_DOUBLE_EQ(rows[0].real(q("r")), 2.5);
    EXPECT_EQ(rows[0].text(q("s")), q("Пётр Ёлкин"));
    EXPECT_TRUE(rows[0].isNull(q("n")));
    EXPECT_EQ(rows[0].integer(q("twice")), 84);
    EXPECT_EQ(rows[1].integer(q("i")), 1);
    EXPECT_TRUE(rows[1]["s"].isText());
    EXPECT_TRUE(rows[1].isNull(q("n")));
    // A column that isn't in the result reads as NULL and doesn't throw, so a misspelt name goes
    // unnoticed here; has() tells the two apart.
    EXPECT_TRUE(rows[1].isNull(q("no_such_column")));

    // No matching row gives an empty optional, which callers must test before using it.
    EXPECT_FALSE(db.get(q("SELECT * FROM t WHERE id = ?"), {99}).has_value());
    EXPECT_EQ(db.get(q("SELECT s FROM t WHERE id = ?"), {1})->text(q("s")), q("Пётр Ёлкин"));
}

// Names arrive as UTF-8, UTF-16 or Latin-1 and must find the same column without the caller
// converting them. The Latin-1 byte C4 is "Ä", two bytes in UTF-8, so comparing raw bytes would
// miss it.
TEST(Database, RowColumnsAreFoundByAnySpellingOfTheirName)
{
    Database db;
    const auto row = db.get(QStringLiteral("SELECT 1 AS i, 2 AS id, 3 AS \"имя\", 4 AS \"Ä\""));
    ASSERT_TRUE(row.has_value());
    struct Case {
        QAnyStringView name;
        // The columns hold 1 to 4, so 0 is free to mean that nothing was found.
        std::int64_t expected; // 0: missing
    };
    // The view in Case doesn't own its text, so this string must outlive the table.
    const QString idText = QStringLiteral("id");
    const Case cases[] = {
        {"i", 1},
        {"id", 2},                       // a longer name with the same start
        {QLatin1StringView("id"), 2},
        {idText, 2},
        {u8"имя", 3},                    // non-ASCII UTF-8
        {QStringView(u"имя"), 3},
        {QLatin1StringView("\xC4"), 4}, // Latin-1 beyond ASCII
        {"ID", 0},                       // names are case-sensitive
        {"ids", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toString().toStdString());
        EXPECT_EQ(row->has(c.name), c.expected != 0);
        // integer() gives 0 for a missing column, which is why one number serves both checks.
        EXPECT_EQ(row->integer(c.name), c.expected);
    }
}

// After a failed step, the same INSERT text must work again with a valid value: an error may not
// leave a kept statement unusable.
TEST(Database, FailingStatementRaisesSqliteTextAndKeepsWorking)
{
    Database db;
    db.exec(q("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER NOT NULL CHECK (v IN (0, 1)))"));
    try {
        db.run(q("INSERT INTO t (v) VALUES (?)"), {5});
        FAIL() << "CHECK violation accepted";
    } catch (const SqliteError& e) {
        // Only part of the text is compared, because SQLite adds which constraint failed.
        EXPECT_TRUE(e.message().contains(q("CHECK constraint failed"))) << e.what();
    }
    EXPECT_THROW(db.all(q("SELECT * FROM missing")), SqliteError);
    EXPECT_THROW(db.run(q("INSERT INTO t (v) VALUES (?)"), {}), Error); // wrong parameter count
    db.run(q("INSERT INTO t (v) VALUES (?)"), {1});
    // Just the last insert counted; the rejected value and the call without its parameter stored
    // nothing.
    EXPECT_EQ(db.all(q("SELECT * FROM t")).size(), 1u);
}

// Statements are kept prepared between calls; each call must still behave
// as if it had its own.
TEST(Database, KeptStatementsBehaveAsFreshOnes)
{
    Database db;
    db.exec(q("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    for (const char* v : {"а", "б", "в"})
        db.run(q("INSERT INTO t (v) VALUES (?)"), {q(v)});

    // The same query inside its own row loop gets a statement of its own.
    const QString byId = q("SELECT v FROM t WHERE id >= ? ORDER BY id");
    QStringList pairs;
    // The outer loop goes over all three rows from id 1, while the inner query, bound to 3, gives
    // only "в". If both used one statement, the inner call would rebind and restart the outer
    // loop.
    db.forEachRow(byId, {1}, [&](const RowCursor& outer) {
        for (const Row& inner : db.all(byId, {3}))
            pairs << outer.text(0) + inner.text(q("v"));
    });
    EXPECT_EQ(pairs, QStringList({q("ав"), q("бв"), q("вв")}));

    // A get() that read one row of many leaves nothing open: the table can go.
    db.exec(q("CREATE TABLE u (x INTEGER); INSERT INTO u VALUES (1), (2)"));
    // Stops after the first of two rows. SQLite refuses to drop a table while a statement is still
    // reading it, so get() has to reset its statement before it returns.
    EXPECT_EQ(db.get(q("SELECT x FROM u ORDER BY x"))->integer(q("x")), 1);
    db.exec(q("DROP TABLE u"));

    // Changes the columns under statements that are already prepared; existing rows read the
    // default, 7.
    db.exec(q("ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 7"));
    // A kept "SELECT *" sees the new column.
    const Rows after = db.all(q("SELECT * FROM t WHERE id = ?"), {2});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].integer(q("w")), 7);

    // Many other queries push the first ones out; they come back right.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(db.get(q("SELECT %1 AS n").arg(i))->integer(q("n")), i);
    EXPECT_EQ(db.all(q("SELECT * FROM t WHERE id = ?"), {3})[0].text(q("v")), q("в"));

    // Two statements in one text stay refused, however often they come.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(db.run(q("DELETE FROM t WHERE id = ?; DELETE FROM t")), Error);
    // The text is refused as a whole: the first DELETE didn't run either, so all three rows are
    // there.
    EXPECT_EQ(db.all(q("SELECT id FROM t")).size(), 3u);

    db.exec(q("DROP TABLE t"));
    // With the table gone, the kept query must fail and not answer from its earlier preparation.
    EXPECT_THROW(db.all(q("SELECT * FROM t WHERE id = ?"), {3}), SqliteError);
}

// The counter runs on through the whole test, so each expected number is the previous one plus the
// writes in between.
TEST(Database, ListenersCalledOncePerStatementNotForTransactionControl)
{
    Database db;
    Counter counter(db);
    db.exec(q("CREATE TABLE t (v INTEGER)"));
    // Changing the schema through exec() notifies too.
    EXPECT_EQ(counter.calls, 1);

    db.transaction([&] {
        for (int i = 0; i < 50; ++i)
            db.run(q("INSERT INTO t (v) VALUES (?)"), {i});
    });
    // 1 for the CREATE plus 50 inserts, each reported when it runs and not gathered up until the
    // commit.
    EXPECT_EQ(counter.calls, 51) << "BEGIN/COMMIT must not notify";

    // A statement that changes no row still counts as a change.
    db.run(q("UPDATE t SET v = 0 WHERE v = -1"));
    EXPECT_EQ(counter.calls, 52);

    // Reads never notify.
    (void)db.all(q("SELECT * FROM t"));
    (void)db.get(q("SELECT count(*) AS n FROM t"));
    EXPECT_EQ(counter.calls, 52);

    EXPECT_THROW(db.transaction([&] {
        db.run(q("INSERT INTO t (v) VALUES (1)"));
        throw Error(q("стоп"));
    }),
                 Error);
    // The insert was reported before the rollback undid it, so a listener may hear of a change
    // that doesn't last.
    EXPECT_EQ(counter.calls, 53) << "ROLLBACK must not notify";
}

// Listeners are called in the order they subscribed, and each Subscription controls only its own.
TEST(Database, ListenersRunInOrderAndUnsubscribe)
{
    Database db;
    std::vector<int> order;
    Subscription a = db.onChange([&] { order.push_back(1); });
    Subscription b = db.onChange([&] { order.push_back(2); });
    {
        Subscription c = db.onChange([&] { order.push_back(3); });
        db.exec(q("CREATE TABLE t (v INTEGER)"));
    } // c unsubscribes on destruction
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    order.clear();
    // Ends the subscription early; the handle itself lives on to the end of the test.
    a.unsubscribe();
    db.run(q("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(order, (std::vector<int>{2}));

    // A listener that unsubscribes itself while being called.
    order.clear();
    // Declared before it is assigned, because the listener captures it by reference and needs it
    // alive when called.
    Subscription self;
    self = db.onChange([&] {
        order.push_back(4);
        self.unsubscribe();
    });
    db.run(q("INSERT INTO t VALUES (2)"));
    db.run(q("INSERT INTO t VALUES (3)"));
    // The first insert calls 2 and then 4, which removes itself; the second calls only 2. The list
    // must bear a removal while it is being walked.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 2}));
}

TEST(Database, SubscriptionMayOutliveDatabase)
{
    // The use count shows whether the listener still exists: one owner here and one more in the
    // copy the lambda holds.
    const auto token = std::make_shared<int>(0);
    Subscription sub;
    {
        Database db;
        sub = db.onChange([token] {});
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1); // the listener went with its database

    // A later database hands out the same listener ids; the stale handle
    // must not unsubscribe its listener (nor touch freed memory).
    Database other;
    int calls = 0;
    Subscription kept = other.onChange([&] { ++calls; });
    // The handle's own database is gone, so this has to do nothing.
    sub.unsubscribe();
    other.exec(q("CREATE TABLE t (v INTEGER)"));
    EXPECT_EQ(calls, 1);
}

TEST(Database, NestedFailureCaughtByOuterKeepsInnerWork)
{
    Database db;
    db.exec(q("CREATE TABLE t (v INTEGER)"));
    // The inner error is caught before it reaches the outer call, so the outer one commits 1, 2
    // and 3. Code that catches a nested failure must itself undo what the inner part had already
    // written.
    db.transaction([&] {
        db.run(q("INSERT INTO t VALUES (1)"));
        try {
            db.transaction([&] {
                // Reads 1 although two transaction() calls are running.
                EXPECT_EQ(db.transactionDepth(), 1);
                db.run(q("INSERT INTO t VALUES (2)"));
                throw Error(q("внутренняя"));
            });
        } catch (const Error&) {
        }
        db.run(q("INSERT INTO t VALUES (3)"));
    });
    EXPECT_EQ(db.transactionDepth(), 0);
    const Rows rows = db.all(q("SELECT v FROM t ORDER BY v"));
    ASSERT_EQ(rows.size(), 3u) << "no savepoints: the inner insert stays";
    // Sorted by value, the middle row is the one from the failed inner call.
    EXPECT_EQ(rows[1].integer(q("v")), 2);
}

TEST(Database, OuterFailureUndoesEverythingSinceBegin)
{
    Database db;
    db.exec(q("CREATE TABLE t (v INTEGER)"));
    // Written before the transaction starts, so the rollback must not touch it.
    db.run(q("INSERT INTO t VALUES (0)"));
    // The inner call succeeds, but its end commits nothing; the error on the missing table then
    // undoes both 1 and 2.
    EXPECT_THROW(db.transaction([&] {
        db.run(q("INSERT INTO t VALUES (1)"));
        db.transaction([&] { db.run(q("INSERT INTO t VALUES (2)")); });
        db.run(q("INSERT INTO missing VALUES (3)"));
    }),
                 SqliteError);
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(db.all(q("SELECT v FROM t")).size(), 1u);

    // The next transaction starts cleanly.
    const int n = db.transaction([&] {
        // transaction() passes on what the function returns, and the query inside it already sees
        // the new row.
        db.run(q("INSERT INTO t VALUES (4)"));
        return static_cast<int>(db.all(q("SELECT v FROM t")).size());
    });
    // Rows 0 and 4: nothing of the failed transaction is left.
    EXPECT_EQ(n, 2);
}

TEST(Database, ForeignKeysEnforcedAlsoAfterExport)
{
    Database db;
    db.exec(q("CREATE TABLE p (id INTEGER PRIMARY KEY); "
              "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER NOT NULL REFERENCES p(id) ON DELETE CASCADE);"));
    // SQLite leaves foreign keys off unless a connection turns them on, so this failure shows that
    // Database does so.
    EXPECT_THROW(db.run(q("INSERT INTO c (p) VALUES (7)")), SqliteError);

    db.run(q("INSERT INTO p (id) VALUES (1)"));
    db.run(q("INSERT INTO c (p) VALUES (1)"));
    const QByteArray image = db.exportImage();
    EXPECT_GT(image.size(), 0);
    // Repeated after the export, which must leave enforcement on in the source database.
    EXPECT_THROW(db.run(q("INSERT INTO c (p) VALUES (8)")), SqliteError);

    // The image opens again with its data and with enforcement on.
    Database copy(image);
    EXPECT_EQ(copy.all(q("SELECT * FROM c")).size(), 1u);
    EXPECT_THROW(copy.run(q("INSERT INTO c (p) VALUES (9)")), SqliteError);
    // Deletes only the parent; the child row goes through ON DELETE CASCADE, which works only with
    // foreign keys on.
    copy.run(q("DELETE FROM p"));
    EXPECT_TRUE(copy.all(q("SELECT * FROM c")).empty()) << "cascade needs enforcement";
}

TEST(Database, ExportedImageIsIndependentOfLaterChanges)
{
    Database db;
    db.exec(q("CREATE TABLE t (v TEXT)"));
    db.run(q("INSERT INTO t VALUES ('первый')"));
    // A snapshot: the second insert comes later and must not show up in the copy.
    const QByteArray image = db.exportImage();
    db.run(q("INSERT INTO t VALUES ('второй')"));
    Database copy(image);
    EXPECT_EQ(copy.all(q("SELECT * FROM t")).size(), 1u);
    // A copy opened from bytes can grow beyond its original size.
    copy.transaction([&] {
        // 2000 rows of 200 two-byte letters come to about 800 000 bytes, far more than the image
        // held, so the copy has to be able to enlarge its memory.
        for (int i = 0; i < 2000; ++i)
            copy.run(q("INSERT INTO t VALUES (?)"), {QString(200, QChar(u'я'))});
    });
    // The one row from the image plus the 2000 added here.
    EXPECT_EQ(copy.get(q("SELECT count(*) AS n FROM t"))->integer(q("n")), 2001);
}

// After close() each way of running SQL must throw the application's Error and not reach SQLite
// with a closed handle.
TEST(Database, ClosedDatabaseRefusesWork)
{
    Database db;
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(db.exec(q("CREATE TABLE t (v INTEGER)")), Error);
    EXPECT_THROW(db.run(q("SELECT 1")), Error);
    EXPECT_THROW(db.all(q("SELECT 1")), Error);
    EXPECT_THROW(db.get(q("SELECT 1")), Error);
    EXPECT_THROW(db.forEachRow(q("SELECT 1"), {}, [](const RowCursor&) {}), Error);
    db.close(); // twice is harmless
}

// Whatever bytes arrive, the result is a clear error or a working database.
TEST(DatabaseBadInput, AnyBytesEndInErrorTextOrOpen)
{
    Database good;
    good.exec(q("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "INSERT INTO meta VALUES ('kind', 'competition'), ('format_version', '1');"
                "CREATE TABLE big (v TEXT);"));
    // 300 rows of 200 bytes fill many pages, so there is something beyond the first page to cut
    // off or overwrite.
    good.transaction([&] {
        for (int i = 0; i < 300; ++i)
            good.run(q("INSERT INTO big VALUES (?)"), {QString(100, QChar(u'ж'))});
    });
    const QByteArray image = good.exportImage();

    QByteArray random(8192, '\0');
    auto* gen = QRandomGenerator::global();
    // The bytes differ from run to run, so a failure here may not repeat with the next run's data.
    for (auto& byte : random)
        byte = static_cast<char>(gen->bounded(256));
    QByteArray corruptedPages = image;
    // Starts after the first 4096 bytes, which keeps the header readable: the file still looks
    // like a database and the damage shows only when other pages are read. Every seventh byte is
    // replaced.
    for (qsizetype i = 4096; i < corruptedPages.size(); i += 7)
        corruptedPages[i] = static_cast<char>(gen->bounded(256));
    // The SQLite header takes up 100 bytes, so this one is complete but has no pages behind it.
    QByteArray headerOnly = image.left(100);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"text", QByteArray("это не база данных, а просто текст")},
        {"random", random},
        {"truncated", image.left(image.size() / 2)},
        {"header only", headerOnly},
        {"corrupted pages", corruptedPages},
        {"one byte", QByteArray(1, 'S')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The constructor, ensureCurrent and the query share one try block, because damage may
            // show at any of the three. Getting through all of them is a pass as well.
            Database db(c.bytes);
            ensureCurrent(db, kKindCompetition, {{1, q("CREATE TABLE x (v INTEGER);"), {}, false}});
            // Opening may succeed where the damage is outside the pages read.
            (void)db.all(q("SELECT count(*) AS n FROM big"));
        } catch (const Error& e) {
            const QString text = errorText(e);
            EXPECT_FALSE(text.isEmpty());
            // SQLite's own English wording has to be replaced before it reaches the user.
            EXPECT_FALSE(text.contains(q("not a database"))) << "raw SQLite text leaked: " << e.what();
        }
    }
}

// Shows which texts errorText() replaces with the general message about a damaged file and which
// it leaves alone.
TEST(DatabaseBadInput, NotADatabaseAndMalformedReadAsDamagedFile)
{
    const QString damaged = q("Файл повреждён или не является файлом приложения");
    {
        // SQLite doesn't look at the header until the first query, so the constructor is outside
        // the try block and the error is expected from all().
        Database db(QByteArray("plain text, definitely not SQLite, long enough to have a header........................."));
        try {
            (void)db.all(q("SELECT * FROM sqlite_master"));
            FAIL() << "foreign bytes read as a database";
        } catch (const Error& e) {
            EXPECT_EQ(errorText(e), damaged);
        }
    }
    struct Case {
        const char* text;
        // Whether the text should turn into the damaged-file message.
        bool damagedFile;
    };
    // The capital letters in the second text show that case is ignored. A failed constraint and
    // the application's own Russian message say nothing about damage and must not be replaced.
    const std::vector<Case> cases = {
        {"file is not a database", true},
        {"database disk image is MALFORMED", true},
        {"UNIQUE constraint failed: team.name", false},
        {"Файл не является файлом соревнования", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorText(q(c.text)) == damaged, c.damagedFile);
        // The same rule must hold when the text arrives inside an exception, even one that isn't
        // the application's Error.
        EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error(c.text))) == damaged, c.damagedFile);
    }
}

} // namespace
} // namespace plyx
