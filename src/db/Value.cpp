/*
 * Converts stored SQLite values between types and finds the columns of a result row by name. Each
 * conversion switches on the type tag, and null ends up as zero or an empty string. Row lookups go
 * through findCell, which returns a pointer into the row's own cells, so a reference obtained from
 * a row must not outlive it or a later append.
 */
#include "db/Value.h"

#include <cmath>
#include <type_traits>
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
        // The limit lies just below 2^63, about 9.223e18, so a real that passes both tests fits
        // the cast. The cast drops the fraction: -2.7 gives -2.
        if (m_real >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (m_real <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(m_real);
    case Type::Text:
        // Surrounding blanks are ignored, so " 42 " reads as 42; text that does not parse as a
        // whole number gives 0.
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
        // Seventeen significant digits are enough to read the same double back; the price is that
        // 0.1 prints as 0.10000000000000001.
        return QString::number(m_real, 'g', 17);
    case Type::Null:
        break;
    }
    return {};
}

bool Value::operator==(const Value& other) const
{
    // No conversion takes place: integer 1 differs from real 1.0. Two nulls are equal here, unlike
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

namespace {

// Column names are looked up many times per row. Names written in code are
// ASCII literals (UTF-8 views); comparing them as Latin-1 with the length
// checked first avoids decoding UTF-8 for every column tried.
template <typename Cells>
auto findCell(const Cells& cells, QAnyStringView name) -> decltype(cells.data())
{
    // visit calls the lambda with the concrete view type, so the branch below is chosen at compile
    // time. The explicit return type is needed because the lambda returns both cell pointers and
    // nullptr.
    return name.visit([&cells](auto view) -> decltype(cells.data()) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView> || std::is_same_v<View, QLatin1StringView>) {
            const char* bytes = reinterpret_cast<const char*>(view.data());
            const qsizetype size = view.size();
            bool latin1 = std::is_same_v<View, QLatin1StringView>;
            if (!latin1) {
                latin1 = true;
                // One byte from 0x80 up rules the short cut out: the byte count would no longer
                // equal the number of UTF-16 units in the column name.
                for (qsizetype i = 0; i < size && latin1; ++i)
                    latin1 = static_cast<unsigned char>(bytes[i]) < 0x80;
            }
            if (latin1) {
                const QLatin1StringView ascii(bytes, size);
                for (const auto& cell : cells)
                    if (cell.first.size() == size && QStringView(cell.first) == ascii)
                        return &cell;
                return nullptr;
            }
        }
        // As in the loop above, the first match wins when two columns share a name.
        for (const auto& cell : cells)
            if (QAnyStringView(cell.first) == QAnyStringView(view))
                return &cell;
        return nullptr;
    });
}

} // namespace

bool Row::has(QAnyStringView name) const
{
    return findCell(m_cells, name) != nullptr;
}

const Value& Row::value(QAnyStringView name) const
{
    // The function returns a reference, so a missing column needs a null that outlives the call;
    // one static object serves all rows.
    static const Value null;
    const auto* cell = findCell(m_cells, name);
    return cell ? cell->second : null;
}

} // namespace plyx
