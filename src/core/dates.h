#pragma once

// Calendar dates are ISO text "YYYY-MM-DD"; an empty text means no date.
// Dates are handled as calendar days only, so no time zone ever enters.

#include <QString>
#include <QStringList>

namespace plyx {

// "DD.MM.YYYY"; empty for no date.
QString formatDate(const QString& date);
// "05 - 07 июля 2024 г.", "30 июня - 02 июля 2024 г.", ...; empty without a start.
QString formatDateRange(const QString& start, const QString& end);
// "05 июля 2024 г."
QString formatLongDate(const QString& date);
// "05.07.2024, пт"
QString formatDayWithWeekday(const QString& date);

// The longest list of competition days: dates further apart come from a
// damaged file, and a day for every date up to 9999 would be millions.
inline constexpr int kMaxCompetitionDays = 366;

// Every day from start to end inclusive (just the start without an end), at
// most the first kMaxCompetitionDays; empty without a start or when the end
// is before the start.
QStringList competitionDays(const QString& start, const QString& end);

// Message for an end date before the start date; empty otherwise.
QString dateOrderError(const QString& start, const QString& end);
// Why a list of competition days is empty.
QString missingDatesHint(const QString& start, const QString& end);
// Message for a discipline start date outside the competition's days; empty
// when there is nothing to say.
QString startDateIssue(const QString& date, const QString& competitionStart, const QString& competitionEnd);

} // namespace plyx
