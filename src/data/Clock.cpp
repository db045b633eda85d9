/*
 * Supplies the system clock and random ids, and turns instants into UTC text and back; surrounding
 * blanks are dropped and unreadable text gives nullopt.
 */
#include "data/Clock.h"

#include <QUuid>

namespace plyx {

QDateTime systemClock()
{
    return QDateTime::currentDateTimeUtc();
}

QString randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString instantText(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> parseInstant(const QString& text)
{
    const QDateTime instant = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

} // namespace plyx
