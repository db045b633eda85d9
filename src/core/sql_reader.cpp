/*
 * Wraps one SQLite statement from preparation to finalisation. The constructor compiles the SQL,
 * the bind calls fill parameters and can be chained, and each next call steps to a row whose
 * columns the getters then read. Failed SQLite calls go through fail, which throws with the
 * connection's message.
 */
#include "core/sql_reader.h"

#include "db/Database.h"

#include <sqlite3.h>

namespace plyx {

SqlReader::SqlReader(const Database& db, const QString& sql)
    : m_db(db.handle())
{
    if (!m_db)
        throw Error(QStringLiteral("База данных закрыта"));
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    // SQLite reports success with a null statement when the text holds only blanks or comments, so
    // the return code alone does not catch this.
    if (!m_stmt)
        throw Error(QStringLiteral("Пустой SQL-запрос"));
}

SqlReader::~SqlReader()
{
    sqlite3_finalize(m_stmt);
}

void SqlReader::fail(int code) const
{
    const char* message = sqlite3_errmsg(m_db);
    throw SqliteError(QString::fromUtf8(message ? message : sqlite3_errstr(code)), code);
}

SqlReader& SqlReader::bind(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlReader& SqlReader::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this call
    // returns, before the statement is stepped.
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool SqlReader::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

bool SqlReader::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t SqlReader::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

OptCs SqlReader::optionalInt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_int64(m_stmt, column);
}

QString SqlReader::text(int column) const
{
    // The text is fetched before its byte count, so that sqlite3_column_bytes measures the UTF-8
    // form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

} // namespace plyx
