#pragma once

#include <QAnyStringView>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace plyx {

// One SQLite value: null, integer, real or text. Booleans are stored as 0/1.
class Value {
public:
    Value() = default;                       // null
    Value(std::nullptr_t) {}                 // null
    Value(std::nullopt_t) {}                 // null
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T v) : m_type(Type::Integer), m_int(static_cast<std::int64_t>(v)) {}
    Value(bool v) : m_type(Type::Integer), m_int(v ? 1 : 0) {}
    Value(double v) : m_type(Type::Real), m_real(v) {}
    Value(QString v) : m_type(Type::Text), m_text(std::move(v)) {}
    Value(const char16_t* v) : m_type(Type::Text), m_text(QString::fromUtf16(v)) {}
    Value(const char* utf8) : m_type(Type::Text), m_text(QString::fromUtf8(utf8)) {}
    template <typename T>
    Value(const std::optional<T>& v)
    {
        if (v)
            *this = Value(*v);
    }

    bool isNull() const { return m_type == Type::Null; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isReal() const { return m_type == Type::Real; }
    bool isText() const { return m_type == Type::Text; }

    // Conversions are lenient the way SQLite is: null reads as 0 or "",
    // a real read as integer truncates, a number read as text is its decimal form.
    std::int64_t toInt() const;
    double toReal() const;
    QString toText() const;
    bool toBool() const { return toInt() != 0; }
    std::optional<std::int64_t> toOptionalInt() const;
    std::optional<QString> toOptionalText() const;

    bool operator==(const Value& other) const;

private:
    // A tagged record rather than std::variant: GCC 12 reports false
    // maybe-uninitialized warnings for a variant holding QString.
    enum class Type : unsigned char { Null, Integer, Real, Text };
    Type m_type = Type::Null;
    std::int64_t m_int = 0;
    double m_real = 0.0;
    QString m_text;
};

using Params = std::vector<Value>;

// A result row: column name (or alias) → value, in the column order of the statement.
// Accessors take any string form: row.text("name"), row.integer(u"id").
class Row {
public:
    void append(QString name, Value value) { m_cells.emplace_back(std::move(name), std::move(value)); }
    void reserve(int cells) { m_cells.reserve(static_cast<std::size_t>(cells)); }

    bool has(QAnyStringView name) const;
    // A missing column reads as null.
    const Value& value(QAnyStringView name) const;
    const Value& operator[](QAnyStringView name) const { return value(name); }

    std::int64_t integer(QAnyStringView name) const { return value(name).toInt(); }
    double real(QAnyStringView name) const { return value(name).toReal(); }
    QString text(QAnyStringView name) const { return value(name).toText(); }
    bool boolean(QAnyStringView name) const { return value(name).toBool(); }
    bool isNull(QAnyStringView name) const { return value(name).isNull(); }
    std::optional<std::int64_t> optionalInt(QAnyStringView name) const { return value(name).toOptionalInt(); }

    int size() const { return static_cast<int>(m_cells.size()); }
    const std::vector<std::pair<QString, Value>>& cells() const { return m_cells; }

private:
    std::vector<std::pair<QString, Value>> m_cells;
};

using Rows = std::vector<Row>;

} // namespace plyx
