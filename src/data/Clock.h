#pragma once

// Sources of time and identity for the storage layer. Both are plain
// functions so that tests can substitute their own.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace plyx {

// The current instant, in any time zone; callers convert as needed.
using Clock = std::function<QDateTime()>;
// A new random UUID as text without braces.
using IdSource = std::function<QString()>;

QDateTime systemClock();
QString randomUuid();

// ISO 8601 UTC with milliseconds: "2024-05-01T08:00:00.000Z".
QString instantText(const QDateTime& instant);
// The instant written by instantText (or any ISO 8601 text with a zone);
// none for text that is not an instant.
std::optional<QDateTime> parseInstant(const QString& text);

} // namespace plyx
