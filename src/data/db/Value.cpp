#include "data/db/Value.h"

#include <cmath>

namespace plyx {

std::int64_t Value::toInt() const
{
    if (const auto* i = std::get_if<std::int64_t>(&m_v))
        return *i;
    if (const auto* d = std::get_if<double>(&m_v)) {
        if (!std::isfinite(*d))
            return 0;
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* s = std::get_if<QString>(&m_v))
        return s->trimmed().toLongLong();
    return 0;
}

double Value::toReal() const
{
    if (const auto* i = std::get_if<std::int64_t>(&m_v))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&m_v))
        return *d;
    if (const auto* s = std::get_if<QString>(&m_v))
        return s->trimmed().toDouble();
    return 0.0;
}

QString Value::toText() const
{
    if (const auto* s = std::get_if<QString>(&m_v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&m_v))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&m_v))
        return QString::number(*d, 'g', 17);
    return {};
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

const Value& Row::value(QAnyStringView name) const
{
    static const Value null;
    for (const auto& cell : m_cells)
        if (cell.first == name)
            return cell.second;
    return null;
}

} // namespace plyx
