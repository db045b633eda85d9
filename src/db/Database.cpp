#include "db/Database.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plyx {

namespace {

// With a connection, the text is that of its latest failure, so call this before another SQLite
// call on it replaces the message.
[[noreturn]] void throwSqlite(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw SqliteError(QString::fromUtf8(message ? message : sqlite3_errstr(code)), code);
}

} // namespace

namespace detail {

// Keeps up to 64 prepared statements, found by their exact SQL text. An entry in use is neither
// handed out again nor evicted, so the same SQL may occupy several entries when queries nest.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) { m_entries.reserve(kCapacity); }
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // `cached` tells release() who owns the statement: true means the cache keeps it, false means
    // it is finalized when given back.
    struct Lease {
        sqlite3_stmt* stmt = nullptr;
        bool cached = false;
    };

    // A statement for `sql` that no one else is stepping: a kept one, or a
    // new one that is kept when there is room.
    Lease acquire(const QString& sql)
    {
        const std::size_t hash = qHash(sql);
        for (Entry& entry : m_entries) {
            // The hash is a quick filter; the text is compared too because hashes can collide.
            // Skipping entries in use matters when a forEachRow() callback runs the same SQL:
            // sharing the statement would disturb the outer query's position.
            if (!entry.inUse && entry.hash == hash && entry.sql == sql) {
                entry.inUse = true;
                entry.lastUse = ++m_uses;
                return {entry.stmt, true};
            }
        }
        // Prepared before a slot is chosen, so SQL that fails to compile throws without evicting
        // anything.
        sqlite3_stmt* stmt = prepare(sql);
        Entry* slot = nullptr;
        if (m_entries.size() < kCapacity) {
            slot = &m_entries.emplace_back();
        } else {
            // The least recently used that is free; the vector never grows
            // past its reserve, so the leases of others stay valid.
            for (Entry& entry : m_entries)
                if (!entry.inUse && (!slot || entry.lastUse < slot->lastUse))
                    slot = &entry;
            // All 64 are leased: this one lives outside the cache for a single use.
            if (!slot)
                return {stmt, false};
            sqlite3_finalize(slot->stmt);
        }
        *slot = Entry{sql, hash, stmt, ++m_uses, true};
        return {stmt, true};
    }

    // Runs from ~Statement(), possibly while an exception is in flight, so it must not throw; the
    // result of the reset is ignored, as step() has already reported a failure.
    void release(const Lease& lease) noexcept
    {
        if (!lease.cached) {
            sqlite3_finalize(lease.stmt);
            return;
        }
        // A kept statement holds no read transaction and no bound text.
        sqlite3_reset(lease.stmt);
        sqlite3_clear_bindings(lease.stmt);
        for (Entry& entry : m_entries)
            if (entry.stmt == lease.stmt)
                entry.inUse = false;
    }

    // Finalizes leased statements as well, so no Statement may be alive when this runs.
    void clear() noexcept
    {
        for (Entry& entry : m_entries)
            sqlite3_finalize(entry.stmt);
        m_entries.clear();
    }

private:
    static constexpr std::size_t kCapacity = 64;

    struct Entry {
        QString sql;
        std::size_t hash = 0;
        sqlite3_stmt* stmt = nullptr;
        // Value of the m_uses counter at the latest lease; the smallest among the free entries is
        // evicted first.
        std::uint64_t lastUse = 0;
        bool inUse = false;
    };

    // Compiles exactly one statement. sqlite3_prepare_v2 stops after the first and points `tail`
    // at the rest, which may hold only blanks and semicolons: "SELECT 1; " passes, "SELECT 1;
    // SELECT 2" is refused rather than half run.
    sqlite3_stmt* prepare(const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
        if (rc != SQLITE_OK)
            throwSqlite(m_db, rc);
        // SQLite reports success with no statement for text that is blank or only a comment.
        if (!stmt)
            throw Error(QStringLiteral("Пустой SQL-запрос"));
        if (tail && *tail) {
            for (const char* p = tail; *p; ++p) {
                if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
                    // No lease owns the statement yet, so it has to be freed here before the
                    // throw.
                    sqlite3_finalize(stmt);
                    throw Error(QStringLiteral("Запрос с параметрами должен состоять из одной инструкции"));
                }
            }
        }
        return stmt;
    }

    sqlite3* m_db;
    std::vector<Entry> m_entries;
    std::uint64_t m_uses = 0;
};

} // namespace detail

namespace {

// Hands the statement back to the cache on every path, also when stepping throws.
class Statement {
public:
    // If acquire() throws, the object was never built and its destructor does not run, so nothing
    // is released twice. m_lease must stay declared before m_stmt, which is read from it.
    Statement(sqlite3* db, detail::StatementCache& cache, const QString& sql)
        : m_db(db)
        , m_cache(cache)
        , m_lease(cache.acquire(sql))
        , m_stmt(m_lease.stmt)
    {
    }
    ~Statement() { m_cache.release(m_lease); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const Params& params)
    {
        // SQLite gives the highest parameter number, so ?1 used twice counts once. Without this
        // check a parameter left unbound would silently read as NULL.
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (expected != static_cast<int>(params.size()))
            throw Error(QStringLiteral("Неверное число параметров запроса: ожидалось %1, передано %2")
                            .arg(expected)
                            .arg(params.size()));
        for (int i = 0; i < expected; ++i) {
            const Value& v = params[static_cast<size_t>(i)];
            int rc = SQLITE_OK;
            if (v.isNull()) {
                // SQLite numbers parameters from 1, the vector from 0.
                rc = sqlite3_bind_null(m_stmt, i + 1);
            } else if (v.isInteger()) {
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toInt());
            } else if (v.isReal()) {
                rc = sqlite3_bind_double(m_stmt, i + 1, v.toReal());
            } else {
                const QByteArray text = v.toText().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once; `text` is gone at the end
                // of this block, before the statement is stepped.
                rc = sqlite3_bind_text64(m_stmt, i + 1, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            if (rc != SQLITE_OK)
                throwSqlite(m_db, rc);
        }
    }

    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throwSqlite(m_db, rc);
    }

    sqlite3_stmt* handle() const { return m_stmt; }

    // Copies the current row into named cells; call it only after step() has returned true. The
    // column type is read before the value, because fetching text may convert the cell and leave
    // its type undefined.
    Row row()
    {
        // Names are decoded once per statement; every row then shares them.
        if (m_names.isEmpty()) {
            const int count = sqlite3_column_count(m_stmt);
            m_names.reserve(count);
            for (int i = 0; i < count; ++i)
                m_names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        }
        Row row;
        const int n = static_cast<int>(m_names.size());
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString& name = m_names.at(i);
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_INTEGER:
                row.append(name, Value(static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, i))));
                break;
            case SQLITE_FLOAT:
                row.append(name, Value(sqlite3_column_double(m_stmt, i)));
                break;
            case SQLITE_NULL:
                row.append(name, Value());
                break;
            default: { // TEXT, and BLOB read as its bytes in UTF-8
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
                // Asked for after the text, so it counts the bytes of the UTF-8 form just fetched.
                const int size = sqlite3_column_bytes(m_stmt, i);
                row.append(name, Value(QString::fromUtf8(text, size)));
                break;
            }
            }
        }
        return row;
    }

private:
    sqlite3* m_db;
    detail::StatementCache& m_cache;
    detail::StatementCache::Lease m_lease;
    sqlite3_stmt* m_stmt = nullptr;
    QStringList m_names;
};

} // namespace

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    // Without this check, moving a subscription onto itself would cancel it. Otherwise the one
    // held so far is cancelled before the new one is taken over.
    if (this != &other) {
        unsubscribe();
        m_unsubscribe = std::exchange(other.m_unsubscribe, {});
    }
    return *this;
}

void Subscription::unsubscribe()
{
    // The callback is taken out before it is called, so a second call, or the destructor after an
    // explicit call, does nothing.
    if (auto f = std::exchange(m_unsubscribe, {}))
        f();
}

// A constructor that throws gets no destructor call, so each failure path closes the connection
// itself, and copies SQLite's message first because closing frees it.
Database::Database(const QByteArray& bytes)
{
    const int rc = sqlite3_open_v2(":memory:", &m_db,
                                   // A connection lives on one thread (saves get bytes, not the
                                   // connection): no mutex around every call.
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(message, rc);
    }
    // Error codes then carry detail in the higher bits: a foreign key failure arrives as 787, not
    // 19 (787 & 0xff). Code that compares SqliteError::code() must allow for this.
    sqlite3_extended_result_codes(m_db, 1);
    // A damaged or hostile image must not be able to rewrite the schema behind our back.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    // Even an empty database goes through deserialize: it then lives in one
    // resizeable buffer that export can copy directly (much faster than a page walk).
    {
        const auto size = static_cast<sqlite3_int64>(bytes.size());
        // SQLite's allocator returns null for 0 bytes, which would look like running out of
        // memory, so an empty database still gets one byte; the size passed on stays 0.
        auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(std::max<sqlite3_int64>(size, 1))));
        if (!buffer) {
            sqlite3_close(m_db);
            m_db = nullptr;
            throw SqliteError(QStringLiteral("Недостаточно памяти для открытия файла"), SQLITE_NOMEM);
        }
        if (size > 0)
            std::memcpy(buffer, bytes.constData(), static_cast<size_t>(size));
        // SQLite owns the buffer from here on, also when the call fails.
        const int drc = sqlite3_deserialize(m_db, "main", buffer, size, size,
                                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
        if (drc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw SqliteError(message, drc);
        }
    }
    m_statements = std::make_unique<detail::StatementCache>(m_db);
    try {
        // SQLite keeps this setting per connection, not in the file, so it has to be set on every
        // open.
        rawExec("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Database::~Database()
{
    close();
}

// Turns use after close() into an Error instead of passing SQLite a null handle.
sqlite3* Database::connection() const
{
    if (!m_db)
        throw Error(QStringLiteral("База данных закрыта"));
    return m_db;
}

detail::StatementCache& Database::statements() const
{
    (void)connection();
    return *m_statements;
}

void Database::rawExec(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(connection(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw SqliteError(text, rc);
    }
}

// The script may hold several statements but no parameters. When one fails, those before it stand
// unless a transaction around them is rolled back.
void Database::exec(const QString& script)
{
    const QByteArray utf8 = script.toUtf8();
    rawExec(utf8.constData());
    changed();
}

void Database::run(const QString& sql, const Params& params)
{
    {
        // The inner scope ends the lease before changed(), so listeners run their own queries
        // after this statement has been reset. Rows it returns are stepped through and dropped.
        Statement statement(connection(), statements(), sql);
        statement.bind(params);
        while (statement.step()) {
        }
    }
    changed();
}

Rows Database::all(const QString& sql, const Params& params) const
{
    Statement statement(connection(), statements(), sql);
    statement.bind(params);
    Rows rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

// The statement stays leased while onRow runs, so the callback may run other queries, even with
// the same SQL. If it throws, the destructor still gives the statement back. With no rows it is
// not called.
void Database::forEachRow(const QString& sql, const Params& params,
                          const std::function<void(const RowCursor&)>& onRow) const
{
    Statement statement(connection(), statements(), sql);
    statement.bind(params);
    const RowCursor cursor(statement.handle());
    while (statement.step())
        onRow(cursor);
}

QString RowCursor::text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

// Points into SQLite's own memory without a copy. An integer 42 is converted to text first and
// gives "42" with size 2; NULL gives an empty view.
std::string_view RowCursor::utf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
}

// Ask before text() or utf8() on the same column: after a conversion SQLite no longer defines the
// column's type.
bool RowCursor::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// Steps once at most; further rows are not read, and the statement is reset when the lease ends.
std::optional<Row> Database::get(const QString& sql, const Params& params) const
{
    Statement statement(connection(), statements(), sql);
    statement.bind(params);
    if (statement.step())
        return statement.row();
    return std::nullopt;
}

std::int64_t Database::lastInsertId() const
{
    // This SELECT yields one row whatever the tables hold, so the optional can be read unchecked.
    // The id is 0 before the first insert on this connection.
    return get(QStringLiteral("SELECT last_insert_rowid() AS id"))->integer(QStringLiteral("id"));
}

void Database::begin()
{
    rawExec("BEGIN");
}

// May throw, for example on a deferred foreign key that is still broken; transaction() calls it
// inside its try block, so the transaction is then rolled back.
void Database::commit()
{
    rawExec("COMMIT");
}

void Database::rollbackNoThrow() noexcept
{
    // Autocommit is on when no transaction is open, which can also be because SQLite has rolled
    // back by itself after an error. The result is ignored, since the callers are handling another
    // error or closing.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

QByteArray Database::exportImage()
{
    sqlite3_int64 size = 0;
    QByteArray bytes;
    // A database opened from bytes lives in one contiguous buffer: copy it once
    // straight into the result instead of letting SQLite make a copy first.
    if (const unsigned char* image = sqlite3_serialize(connection(), "main", &size, SQLITE_SERIALIZE_NOCOPY)) {
        // A deep copy: the buffer belongs to SQLite and may change or move with the next write. It
        // must not be freed here, unlike the copy made in the branch below.
        bytes = QByteArray(reinterpret_cast<const char*>(image), static_cast<qsizetype>(size));
    } else {
        unsigned char* data = sqlite3_serialize(connection(), "main", &size, 0);
        // No data with size 0 is taken as an empty image; no data with another size is a failure.
        if (!data && size != 0)
            throw SqliteError(QStringLiteral("Не удалось сохранить базу данных в память"), SQLITE_NOMEM);
        if (data) {
            bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
            sqlite3_free(data);
        }
    }
    // Serialising may reset connection settings; enforcement must hold afterwards.
    rawExec("PRAGMA foreign_keys = ON");
    return bytes;
}

// May be called repeatedly. Uncommitted work is rolled back, then the cached statements are
// finalized, and only then is the connection closed: sqlite3_close_v2 would keep it alive for as
// long as a statement remained.
void Database::close()
{
    if (!m_db)
        return;
    rollbackNoThrow();
    m_statements.reset();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Subscription Database::onChange(std::function<void()> listener)
{
    // Ids are not reused, so an old Subscription cannot remove a newer listener. It holds only a
    // weak pointer, and does nothing once the database is gone.
    const std::uint64_t id = m_listeners->nextId++;
    m_listeners->byId.emplace(id, std::move(listener));
    std::weak_ptr<Listeners> weak = m_listeners;
    return Subscription([weak, id] {
        if (auto listeners = weak.lock())
            listeners->byId.erase(id);
    });
}

void Database::changed()
{
    // Walk a snapshot of the ids: a listener may unsubscribe itself or others.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_listeners->byId.size());
    for (const auto& entry : m_listeners->byId)
        ids.push_back(entry.first);
    // Keeps the table alive even if a listener destroys this Database.
    const std::shared_ptr<Listeners> keep = m_listeners;
    for (std::uint64_t id : ids) {
        auto it = keep->byId.find(id);
        // Removed during this round. With ids 1, 2 and 3, if listener 1 unsubscribes 2, then 3 is
        // still called; one added meanwhile waits for the next change.
        if (it == keep->byId.end())
            continue;
        // A copy, because a listener that unsubscribes itself would otherwise destroy the function
        // while it is running.
        const std::function<void()> listener = it->second;
        listener();
    }
}

} // namespace plyx
