#pragma once

// Texts derived from a listed competition, shared by the list and the
// competition's own header.

#include <QString>

namespace plyx {
struct CompetitionListItem;
}

namespace plyx::ui {

// "05.07.2024" for one day, "05.07.2024 – 07.07.2024" for several; empty
// without a start date.
QString formatShortDateRange(const QString& start, const QString& end);

// The file name offered when saving a copy: start date, title ("Соревнование"
// when empty), characters that Windows refuses in names replaced by "_",
// then ".plyx".
QString suggestedCopyName(const CompetitionListItem& item);

} // namespace plyx::ui
