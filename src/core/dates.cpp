/*
 * Dates travel through here as text and leave as Russian display text, day lists or messages. The
 * formatters cut the text at its hyphens without checking the calendar, while the weekday, the day
 * list and the range checks read it through QDate. Text that a formatter cannot cut is shown as it
 * stands, so a damaged date stays visible to the user. The message functions build on both paths
 * and return an empty string when there is nothing to report.
 */
#include "core/dates.h"

#include "core/vocabulary.h"

#include <QDate>

#include <optional>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// Year, month and day as they stand in the text; the day keeps its two digits.
struct DateParts {
    QString year;
    QString month;
    QString day;
};

std::optional<DateParts> splitDate(const QString& date)
{
    const qsizetype first = date.indexOf(u'-');
    const qsizetype second = first < 0 ? -1 : date.indexOf(u'-', first + 1);
    // Exactly two hyphens are required; the parts themselves are not checked and may even be
    // empty.
    if (second < 0 || date.indexOf(u'-', second + 1) >= 0)
        return std::nullopt;
    return DateParts{date.left(first), date.mid(first + 1, second - first - 1), date.mid(second + 1)};
}

QString monthName(const QString& month)
{
    bool ok = false;
    const int number = month.toInt(&ok);
    // A month that is no number from 1 to 12 is printed as it stands, so "13" stays "13".
    if (!ok || number < 1 || number > 12)
        return month;
    // The list counts from zero: "07" becomes 7 and reads entry 6.
    return monthNamesGenitive().at(number - 1);
}

QDate toDate(const QString& date)
{
    return QDate::fromString(date, Qt::ISODate);
}

// Earlier-than for two present dates; text order is calendar order for ISO
// dates and the fallback for anything QDate does not read.
bool isBefore(const QString& a, const QString& b)
{
    const QDate da = toDate(a);
    const QDate db = toDate(b);
    if (da.isValid() && db.isValid())
        return da < db;
    return a < b;
}

// Whether competitionDays(start, end) would hold the date, were it not cut
// short, without listing the days.
bool isCompetitionDay(const QString& date, const QString& start, const QString& end)
{
    const QDate first = toDate(start);
    const QDate last = end.isEmpty() ? first : toDate(end);
    const QDate day = toDate(date);
    // The last test refuses text that QDate reads but writes back differently, since
    // competitionDays holds only the written-back form.
    return first.isValid() && last.isValid() && day.isValid() && first <= day && day <= last &&
           day.toString(Qt::ISODate) == date;
}

} // namespace

QString formatDate(const QString& date)
{
    if (date.isEmpty())
        return QString();
    const auto parts = splitDate(date);
    if (!parts)
        return date;
    return parts->day + u'.' + parts->month + u'.' + parts->year;
}

QString formatDateRange(const QString& start, const QString& end)
{
    if (start.isEmpty())
        return QString();
    const auto from = splitDate(start);
    if (!from)
        return start;
    const auto single = [&] {
        return from->day + u' ' + monthName(from->month) + u' ' + from->year + u" г."_s;
    };
    if (end.isEmpty() || end == start)
        return single();
    const auto to = splitDate(end);
    // An end that cannot be split is dropped and the start is shown alone.
    if (!to)
        return single();

    if (from->year == to->year && from->month == to->month)
        return from->day + u" - "_s + to->day + u' ' + monthName(to->month) + u' ' + to->year + u" г."_s;
    if (from->year == to->year)
        return from->day + u' ' + monthName(from->month) + u" - "_s + to->day + u' ' + monthName(to->month)
               + u' ' + to->year + u" г."_s;
    // Different years repeat the whole date: 2024-12-30 to 2025-01-02 gives "30 декабря 2024 г. -
    // 02 января 2025 г.".
    return single() + u" - "_s + to->day + u' ' + monthName(to->month) + u' ' + to->year + u" г."_s;
}

QString formatLongDate(const QString& date)
{
    // Equal ends take the single-day branch of formatDateRange.
    return formatDateRange(date, date);
}

QString formatDayWithWeekday(const QString& date)
{
    if (date.isEmpty())
        return QString();
    const QDate day = toDate(date);
    // A day missing from the calendar, such as 2024-02-30, still prints as 30.02.2024, only
    // without a weekday.
    if (!day.isValid())
        return formatDate(date);
    // QDate counts Monday as 1 … Sunday as 7; the abbreviations start on Sunday.
    return formatDate(date) + u", "_s + weekdayAbbreviations().at(day.dayOfWeek() % 7);
}

QStringList competitionDays(const QString& start, const QString& end)
{
    QStringList days;
    const QDate first = toDate(start);
    if (!first.isValid())
        return days;
    const QDate last = end.isEmpty() ? first : toDate(end);
    if (!last.isValid() || last < first)
        return days;
    // The size test ends a long range early: 2024-01-01 to 2025-12-31 stops at 2024-12-31, the
    // 366th day.
    for (QDate day = first; day <= last && days.size() < kMaxCompetitionDays; day = day.addDays(1))
        days << day.toString(Qt::ISODate);
    return days;
}

QString dateOrderError(const QString& start, const QString& end)
{
    // Equal dates pass, because isBefore is strict.
    if (start.isEmpty() || end.isEmpty() || !isBefore(end, start))
        return QString();
    return u"Дата окончания (%1) раньше даты начала (%2)"_s.arg(formatDate(end), formatDate(start));
}

QString missingDatesHint(const QString& start, const QString& end)
{
    if (!dateOrderError(start, end).isEmpty())
        return u"дата окончания раньше даты начала — исправьте даты в сведениях"_s;
    return u"укажите даты соревнования в сведениях"_s;
}

QString startDateIssue(const QString& date, const QString& competitionStart, const QString& competitionEnd)
{
    if (date.isEmpty())
        return QString();
    if (competitionStart.isEmpty())
        return u"Дата старта %1, а даты соревнования не указаны"_s.arg(formatDate(date));
    // An unreadable competition date also fails this test and so leads to the message below.
    if (isCompetitionDay(date, competitionStart, competitionEnd))
        return QString();
    const QString& last = competitionEnd.isEmpty() ? competitionStart : competitionEnd;
    return u"Дата старта %1 вне дат соревнования (%2 – %3)"_s.arg(formatDate(date), formatDate(competitionStart),
                                                                   formatDate(last));
}

} // namespace plyx
