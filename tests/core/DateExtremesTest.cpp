// Competition dates as far apart as a damaged file can put them: the list of
// days stays short and a start date is judged without listing the days
// (0001-01-01 to 9999-12-31 took 25 s and 1.7 GB before).

#include "core/dates.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

TEST(DateExtremesTest, DaysOfAnOverlongCompetitionStopAfterAYear)
{
    const QStringList days = competitionDays(u"0001-01-01"_s, u"9999-12-31"_s);
    ASSERT_EQ(days.size(), 366);
    EXPECT_EQ(days.front(), u"0001-01-01"_s);
    EXPECT_EQ(days[364], u"0001-12-31"_s);
    EXPECT_EQ(days.back(), u"0002-01-01"_s);
    // A leap year of competition is still listed whole.
    const QStringList leap = competitionDays(u"2024-01-01"_s, u"2024-12-31"_s);
    ASSERT_EQ(leap.size(), 366);
    EXPECT_EQ(leap.back(), u"2024-12-31"_s);
}

TEST(DateExtremesTest, StartDateIsJudgedAgainstTheWholeSpan)
{
    struct Case {
        QString date;
        QString start;
        QString end;
        bool issue;
    };
    const std::vector<Case> cases{
        {u"5000-06-01"_s, u"0001-01-01"_s, u"9999-12-31"_s, false}, // beyond the listed year, within the dates
        {u"9999-12-31"_s, u"0001-01-01"_s, u"9999-12-31"_s, false},
        {u"0001-01-01"_s, u"0001-01-01"_s, u"9999-12-31"_s, false},
        {u"2024-07-05"_s, u"2024-07-05"_s, QString(), false},
        {u"2024-07-06"_s, u"2024-07-05"_s, QString(), true},
        {u"2024-7-5"_s, u"2024-07-01"_s, u"2024-07-10"_s, true},   // not a date as stored
        {u"2024-07-04"_s, u"2024-07-05"_s, u"2024-07-07"_s, true},
        {u"2024-07-08"_s, u"2024-07-05"_s, u"2024-07-07"_s, true},
        {u"2024-07-06"_s, u"2024-07-07"_s, u"2024-07-05"_s, true},   // end before start
        {u"2024-07-06"_s, u"2024-07-05"_s, u"вчера"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toStdString() + " in " + c.start.toStdString() + " – " + c.end.toStdString());
        EXPECT_EQ(!startDateIssue(c.date, c.start, c.end).isEmpty(), c.issue);
    }
    EXPECT_EQ(startDateIssue(u"2024-07-08"_s, u"2024-07-05"_s, u"2024-07-07"_s),
              u"Дата старта 08.07.2024 вне дат соревнования (05.07.2024 – 07.07.2024)"_s);
}

} // namespace
} // namespace plyx
