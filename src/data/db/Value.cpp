/*
 * Converts a tagged database value to the type asked for and looks up row cells by column name.
 * The conversions are lenient: null or unreadable text gives zero or an empty result, not an
 * error, so a caller that must notice null uses the optional variants.
 */
#include "data/db/Value.h"

#include <cmath>
#include <limits>

namespace plyx {

std::int64_t Value::toInt() const
{
    switch (m_type) {
    case Type::Integer:
        return m_int;
    case Type::Real:
        // Out-of-range conversion is undefined behaviour; clamp instead.
        if (!std::isfinite(m_real))
            return 0;
        // The limit sits just below 2^63 (about 9.223e18), so the cast below stays in range; it
        // drops the fraction toward zero, -2.9 giving -2.
        if (m_real >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (m_real <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(m_real);
    case Type::Text:
        return m_text.trimmed().toLongLong();
    case Type::Null:
        break;
    }
    return 0;
}

double Value::toReal() const
{
    switch (m_type) {
    case Type::Integer:
        return static_cast<double>(m_int);
    case Type::Real:
        return m_real;
    case Type::Text:
        return m_text.trimmed().toDouble();
    case Type::Null:
        break;
    }
    return 0.0;
}

QString Value::toText() const
{
    switch (m_type) {
    case Type::Text:
        return m_text;
    case Type::Integer:
        return QString::number(m_int);
    case Type::Real:
        // 17 significant digits let a double be read back exactly; 0.1 becomes
        // 0.10000000000000001.
        return QString::number(m_real, 'g', 17);
    case Type::Null:
        break;
    }
    return {};
}

bool Value::operator==(const Value& other) const
{
    // Types are not converted: integer 1 differs from real 1.0, while two nulls are equal, unlike
    // in SQL.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Integer:
        return m_int == other.m_int;
    case Type::Real:
        return m_real == other.m_real;
    case Type::Text:
        return m_text == other.m_text;
    case Type::Null:
        break;
    }
    return true;
}

std::optional<std::int64_t> Value::toOptionalInt() const
{
    if (isNull())
        return std::nullopt;
    return toInt();
}

std::optional<QString> Value::toOptionalText() const
{
    if (isNull())
        return std::nullopt;
    return toText();
}

bool Row::has(QAnyStringView name) const
{
    for (const auto& cell : m_cells)
        if (cell.first == name)
            return true;
    return false;
}

// A missing column and a stored null look alike here; has() tells them apart. With duplicate names
// the first cell wins.
const Value& Row::value(QAnyStringView name) const
{
    static const Value null;
    for (const auto& cell : m_cells)
        if (cell.first == name)
            return cell.second;
    return null;
}

} // namespace plyx
