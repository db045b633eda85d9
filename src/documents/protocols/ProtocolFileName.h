#pragma once

// Suggested base names of saved protocols: readable, short enough for every
// file system and free of characters Windows refuses.

#include <QString>

#include <optional>

namespace plyx {

enum class ProtocolKind { Start, Result };

// Control characters removed, ":" as " -", the characters \ / * ? " < > |
// as "-", white space collapsed and trimmed.
QString cleanFileNamePart(const QString& text);
// cleanFileNamePart cut to 90 characters without trailing dots or spaces;
// "Протокол" when nothing is left; "_" appended to a reserved device name.
QString safeFileName(const QString& text);
// The text cut to at most n characters, at the last space when there is one
// past the first character.
QString shortenAtWord(const QString& text, int n);
// "{название} — {дисциплина} {зачёт} — {вид} ({статус})", the title shortened
// (or dropped) to keep the name within 90 characters. `status` is a status id
// (draft, preliminary, official); start protocols pass none.
QString protocolFileName(const QString& competitionTitle, const QString& disciplineLabel,
                         const QString& categoryText, ProtocolKind kind,
                         const std::optional<QString>& status = std::nullopt);

} // namespace plyx
