/*
 * Runs the date helpers over tables of cases, each row holding the inputs and the exact text or
 * list expected. Stored dates are text in the form 2024-07-05, shown dates have the form
 * 05.07.2024, and empty text stands for a date that is not set. Each loop puts its inputs into a
 * trace, so a failure names its row, and EXPECT lets the remaining rows run.
 */
#include "core/dates.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

// The columns of the range table below; tests that need other columns declare a local Case.
struct RangeCase {
    QString start;
    QString end;
    QString expected;
};

// An empty date leaves its side blank, so " .. 2024-07-04" in a failure means that the start was
// missing.
std::string trace(const QString& a, const QString& b)
{
    return (a + u" .. "_s + b).toStdString();
}

TEST(Dates, FormatDate)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {u"2024-07-05"_s, u"05.07.2024"_s},
        {u"1999-12-31"_s, u"31.12.1999"_s},
        {u""_s, u""_s},
    };
    for (const auto& [date, expected] : cases) {
        SCOPED_TRACE(date.toStdString());
        EXPECT_EQ(formatDate(date), expected);
    }
}

TEST(Dates, FormatDateRange)
{
    // The start drops whatever it shares with the end. 5 to 7 July keeps only the day, 30 June to
    // 2 July keeps day and month, and 31 December to 1 January keeps the year too. The row from 5
    // July 2023 to 5 July 2024 shows that an equal day and month are not enough to count as one
    // day. A missing or equal end gives a single date, and a missing start gives nothing even when
    // the end is set.
    const std::vector<RangeCase> cases = {
        {u"2024-07-05"_s, u"2024-07-07"_s, u"05 - 07 июля 2024 г."_s},
        {u"2024-06-30"_s, u"2024-07-02"_s, u"30 июня - 02 июля 2024 г."_s},
        {u"2024-12-31"_s, u"2025-01-01"_s, u"31 декабря 2024 г. - 01 января 2025 г."_s},
        {u"2024-05-09"_s, u""_s, u"09 мая 2024 г."_s},
        {u"2024-05-09"_s, u"2024-05-09"_s, u"09 мая 2024 г."_s},
        {u"2024-01-15"_s, u"2024-02-15"_s, u"15 января - 15 февраля 2024 г."_s},
        {u"2023-07-05"_s, u"2024-07-05"_s, u"05 июля 2023 г. - 05 июля 2024 г."_s},
        {u""_s, u"2024-07-07"_s, u""_s},
        {u""_s, u""_s, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.start, c.end));
        EXPECT_EQ(formatDateRange(c.start, c.end), c.expected);
    }
    // The long form of one date is the same text that a one-day range gives.
    EXPECT_EQ(formatLongDate(u"2024-03-08"_s), u"08 марта 2024 г."_s);
    EXPECT_EQ(formatLongDate(u""_s), u""_s);
}

TEST(Dates, FormatDayWithWeekday)
{
    // The first four rows run over a weekend, from Friday to Monday, and the fifth is a leap day.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"2024-07-05"_s, u"05.07.2024, пт"_s},
        {u"2024-07-06"_s, u"06.07.2024, сб"_s},
        {u"2024-07-07"_s, u"07.07.2024, вс"_s},
        {u"2024-07-08"_s, u"08.07.2024, пн"_s},
        {u"2024-02-29"_s, u"29.02.2024, чт"_s},
        {u"2000-01-01"_s, u"01.01.2000, сб"_s},
        {u""_s, u""_s},
    };
    for (const auto& [date, expected] : cases) {
        SCOPED_TRACE(date.toStdString());
        EXPECT_EQ(formatDayWithWeekday(date), expected);
    }
}

TEST(Dates, CompetitionDays)
{
    struct Case {
        QString start;
        QString end;
        QStringList expected;
    };
    // Both ends are included, so 5 to 7 July gives three days. 28 February to 1 March 2024 also
    // gives three, because of the leap day. A missing end means the start day alone, while a
    // missing start or an end before the start gives an empty list.
    const std::vector<Case> cases = {
        {u"2024-07-05"_s, u"2024-07-07"_s, {u"2024-07-05"_s, u"2024-07-06"_s, u"2024-07-07"_s}},
        {u"2024-07-05"_s, u""_s, {u"2024-07-05"_s}},
        {u"2024-07-05"_s, u"2024-07-05"_s, {u"2024-07-05"_s}},
        {u"2024-02-28"_s, u"2024-03-01"_s, {u"2024-02-28"_s, u"2024-02-29"_s, u"2024-03-01"_s}},
        {u"2024-12-31"_s, u"2025-01-01"_s, {u"2024-12-31"_s, u"2025-01-01"_s}},
        {u"2024-07-05"_s, u"2024-07-04"_s, {}},
        {u""_s, u"2024-07-04"_s, {}},
        {u""_s, u""_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.start, c.end));
        EXPECT_EQ(competitionDays(c.start, c.end), c.expected);
    }
}

TEST(Dates, DateOrderErrorAndMissingDatesHint)
{
    const QString wrongOrder = u"дата окончания раньше даты начала — исправьте даты в сведениях"_s;
    const QString noDates = u"укажите даты соревнования в сведениях"_s;
    struct Case {
        QString start;
        QString end;
        QString error;
        QString hint;
    };
    // The hint about wrong order goes with the rows that have an order error. All other rows get
    // the hint to enter dates, even those where both dates are set and in order, so the hint alone
    // does not tell whether dates are missing. An order error needs both dates, and equal dates
    // are in order.
    const std::vector<Case> cases = {
        {u"2024-07-05"_s, u"2024-07-04"_s, u"Дата окончания (04.07.2024) раньше даты начала (05.07.2024)"_s, wrongOrder},
        {u"2025-01-01"_s, u"2024-12-31"_s, u"Дата окончания (31.12.2024) раньше даты начала (01.01.2025)"_s, wrongOrder},
        {u"2024-07-05"_s, u"2024-07-05"_s, u""_s, noDates},
        {u"2024-07-05"_s, u"2024-07-06"_s, u""_s, noDates},
        {u"2024-07-05"_s, u""_s, u""_s, noDates},
        {u""_s, u"2024-07-04"_s, u""_s, noDates},
        {u""_s, u""_s, u""_s, noDates},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.start, c.end));
        EXPECT_EQ(dateOrderError(c.start, c.end), c.error);
        EXPECT_EQ(missingDatesHint(c.start, c.end), c.hint);
    }
}

TEST(Dates, StartDateIssue)
{
    struct Case {
        QString date;
        QString start;
        QString end;
        QString expected;
    };
    // No start date means no issue, whatever the competition dates are. Without a competition
    // start the dates count as not set, even if the end is known. Both limits are allowed: 5 and 7
    // July pass for 5 to 7 July, and 8 July does not. With no end the start day serves as both
    // limits, so the message repeats it. The dash between the limits is U+2013, unlike the hyphen
    // in formatDateRange.
    const std::vector<Case> cases = {
        {u""_s, u""_s, u""_s, u""_s},
        {u""_s, u"2024-07-05"_s, u"2024-07-07"_s, u""_s},
        {u"2024-07-06"_s, u""_s, u""_s, u"Дата старта 06.07.2024, а даты соревнования не указаны"_s},
        {u"2024-07-06"_s, u""_s, u"2024-07-07"_s, u"Дата старта 06.07.2024, а даты соревнования не указаны"_s},
        {u"2024-07-05"_s, u"2024-07-05"_s, u"2024-07-07"_s, u""_s},
        {u"2024-07-07"_s, u"2024-07-05"_s, u"2024-07-07"_s, u""_s},
        {u"2024-07-08"_s, u"2024-07-05"_s, u"2024-07-07"_s,
         u"Дата старта 08.07.2024 вне дат соревнования (05.07.2024 \u2013 07.07.2024)"_s},
        {u"2024-07-05"_s, u"2024-07-05"_s, u""_s, u""_s},
        {u"2024-07-06"_s, u"2024-07-05"_s, u""_s,
         u"Дата старта 06.07.2024 вне дат соревнования (05.07.2024 \u2013 05.07.2024)"_s},
        // An end before the start leaves no days at all, so every date is outside.
        {u"2024-07-05"_s, u"2024-07-05"_s, u"2024-07-04"_s,
         u"Дата старта 05.07.2024 вне дат соревнования (05.07.2024 \u2013 04.07.2024)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toStdString() + " in " + trace(c.start, c.end));
        EXPECT_EQ(startDateIssue(c.date, c.start, c.end), c.expected);
    }
}

} // namespace
} // namespace plyx
