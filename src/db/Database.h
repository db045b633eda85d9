#pragma once

#include "db/Value.h"
#include "host/Error.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace plyx {

namespace detail {
class StatementCache;
}

// A failing SQLite statement; the message is SQLite's own text.
class SqliteError : public Error {
public:
    SqliteError(QString message, int code)
        : Error(std::move(message))
        , m_code(code)
    {
    }
    int code() const { return m_code; }

private:
    int m_code;
};

// Handle returned by Database::onChange. Unsubscribes when destroyed or when
// unsubscribe() is called; safe to outlive the database.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : m_unsubscribe(std::move(unsubscribe)) {}
    Subscription(Subscription&& other) noexcept : m_unsubscribe(std::exchange(other.m_unsubscribe, {})) {}
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { unsubscribe(); }

    void unsubscribe();

private:
    std::function<void()> m_unsubscribe;
};

// One in-memory SQLite database opened from a file's bytes (or empty).
// Foreign keys are always enforced. Every statement run through exec() or run()
// notifies the change listeners once, whether or not it altered a row;
// BEGIN/COMMIT/ROLLBACK of transaction() do not notify.
// Single-threaded: use from the thread that created it.
// The current row of a query run by Database::forEachRow: columns by
// position, decoded only when asked. Valid inside the callback only.
class RowCursor {
public:
    // Text, with SQLite's leniency: null reads as "", a number as its decimal form.
    QString text(int column) const;
    // The cell's UTF-8 bytes (text as text() reads it), valid until the next row.
    std::string_view utf8(int column) const;
    bool isNull(int column) const;

private:
    friend class Database;
    explicit RowCursor(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    sqlite3_stmt* m_stmt;
};

class Database {
public:
    // Opens an empty database, or the image in `bytes`. Bytes that are not a
    // database open without complaint; the first query then fails with
    // SQLite's "file is not a database".
    explicit Database(const QByteArray& bytes = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const QString& script);
    void run(const QString& sql, const Params& params = {});
    Rows all(const QString& sql, const Params& params = {}) const;
    std::optional<Row> get(const QString& sql, const Params& params = {}) const;
    // Streams the rows without building a Row each: for lists of many
    // thousands of records, where the named cells cost more than the query.
    void forEachRow(const QString& sql, const Params& params,
                    const std::function<void(const RowCursor&)>& onRow) const;
    std::int64_t lastInsertId() const;

    // Runs f inside a transaction. Nested calls join the outer transaction
    // (no savepoints): an inner failure caught by the outer function is not
    // undone; a failure escaping the outermost call rolls everything back.
    template <typename F>
    auto transaction(F&& f) -> std::invoke_result_t<F&>;

    int transactionDepth() const { return m_txDepth; }

    // The whole database image, ready to be written as a file.
    QByteArray exportImage();

    void close();
    bool isOpen() const { return m_db != nullptr; }

    Subscription onChange(std::function<void()> listener);
    void changed();

    // Statement-level access for the rare caller that needs the raw handle.
    sqlite3* handle() const { return m_db; }

private:
    struct Listeners {
        std::map<std::uint64_t, std::function<void()>> byId; // ordered by subscription
        std::uint64_t nextId = 1;
    };

    void rawExec(const char* sql);
    void begin();
    void commit();
    void rollbackNoThrow() noexcept;
    sqlite3* connection() const;
    // The kept statements of an open connection; throws like connection().
    detail::StatementCache& statements() const;

    sqlite3* m_db = nullptr;
    // Prepared statements kept for the queries run again and again (a
    // protocol asks the same few per crew); reset between uses.
    std::unique_ptr<detail::StatementCache> m_statements;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
    int m_txDepth = 0;
};

template <typename F>
auto Database::transaction(F&& f) -> std::invoke_result_t<F&>
{
    if (m_txDepth > 0)
        return f();
    begin();
    ++m_txDepth;
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    };
    try {
        DepthGuard guard{m_txDepth};
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            f();
            commit();
            return;
        } else {
            auto result = f();
            commit();
            return result;
        }
    } catch (...) {
        rollbackNoThrow();
        throw;
    }
}

} // namespace plyx
