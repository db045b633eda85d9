#pragma once

// A lean forward-only reader over one SQL statement of an open Database, with
// columns read by index. Results are recomputed on every screen refresh, and
// reading hundreds of rows through name-keyed Row maps costs more than the
// ranking itself; only the hot read paths of runs and results use this.

#include "core/times.h"

#include <QString>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace plyx {

class Database;

class SqlReader {
public:
    // Prepares one statement; throws SqliteError when it does not compile.
    SqlReader(const Database& db, const QString& sql);
    ~SqlReader();
    SqlReader(const SqlReader&) = delete;
    SqlReader& operator=(const SqlReader&) = delete;

    // Parameters are 1-based, as in SQL.
    SqlReader& bind(int index, std::int64_t value);
    SqlReader& bind(int index, const QString& value);

    // True while a row is available; throws SqliteError on failure.
    bool next();

    // Columns are 0-based.
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    OptCs optionalInt(int column) const;
    QString text(int column) const; // NULL reads as empty text

private:
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace plyx
