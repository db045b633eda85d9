/*
 * Builds display and file name texts from a competition's raw fields, leaving date formatting to
 * formatDate().
 */
#include "ui/screens/CompetitionLabels.h"

#include "core/dates.h"
#include "data/StorageService.h"

using namespace Qt::StringLiterals;

namespace plyx::ui {

QString formatShortDateRange(const QString& start, const QString& end)
{
    // An end date without a start date also yields nothing.
    if (start.isEmpty())
        return {};
    if (end.isEmpty() || end == start)
        return formatDate(start);
    return formatDate(start) + u" – "_s + formatDate(end);
}

QString suggestedCopyName(const CompetitionListItem& item)
{
    // A blank title would leave just ".plyx", a hidden file on most systems.
    const QString title = item.title.trimmed().isEmpty() ? u"Соревнование"_s : item.title;
    // Trimming drops the separator when the date is empty: title "A/B" becomes "A_B.plyx".
    QString name = (item.dateStart + u' ' + title).trimmed();
    for (QChar& c : name) {
        if (u"\\/:*?\"<>|"_s.contains(c))
            c = u'_';
    }
    return name + u".plyx"_s;
}

} // namespace plyx::ui
