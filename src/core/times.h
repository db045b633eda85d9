#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Time values. Every time in the program is a whole number of centiseconds:
// a duration (time on the course, penalty, result) or a clock reading counted
// from midnight of the race day. An unknown time is std::nullopt, never 0.
// All functions here are pure.

namespace plyx {

using Cs = std::int64_t;
using OptCs = std::optional<Cs>;

inline constexpr Cs kCsPerSecond = 100;
inline constexpr Cs kCsPerMinute = 6000;
inline constexpr Cs kCsPerHour = 360000;
inline constexpr Cs kCsPerDay = 24 * kCsPerHour;

struct DurationParts {
    Cs minutes = 0; // not bounded by the hour
    int seconds = 0;
    int rest = 0; // hundredths
};

// Splits a non-negative duration into minutes, seconds and hundredths.
DurationParts splitDuration(Cs cs);

// M:SS,cc ("2:03,45"); minutes unpadded and unbounded. Screens use this form.
// Empty text for an absent value; a negative value gets a leading minus.
QString formatDuration(OptCs cs);
// MM:SS,cc ("02:03,45"); the form used in documents.
QString formatDurationPadded(OptCs cs);
// HH:MM:SS,cc for a clock reading ("12:33:54,56").
QString formatClockCs(OptCs cs);

Cs composeClockCs(int hours, int minutes, int seconds, int hundredths);

// Reads a clock reading typed with any separators: the digits alone must be
// HHMM, HHMMSS or HHMMSScc. nullopt when the digit count or a field is out of
// range (hours 0–23, minutes and seconds 0–59).
OptCs parseClockCs(const QString& text);
// Reads a strict time of day "HH:MM" or "HH:MM:SS" (surrounding blanks allowed).
OptCs parseTimeOfDay(const QString& text);

// Input masks applied on every keystroke: keep the digits (at most 6, resp. 4)
// and join the two-digit groups with colons: "12345" → "12:34:5".
QString maskClockInput(const QString& text);
QString maskTimeOfDayInput(const QString& text);

// finish − start; nullopt when either is absent or the finish is earlier.
OptCs elapsedCs(OptCs startCs, OptCs finishCs);
// As elapsedCs, with fallbackStartCs standing in for an absent start.
OptCs elapsedCsWithFallback(OptCs startCs, OptCs finishCs, OptCs fallbackStartCs);

// The run disciplines in the order the program walks them: sprint, parallel,
// slalom, long. "Earlier" and "later" discipline refer to this order.
const QStringList& disciplineRunOrder();

// Time limit of a discipline in minutes; nullopt for the combined standing and
// for an unknown id.
std::optional<int> timeLimitMinutes(const QString& discipline);
// True only when the discipline has a limit, the time is known and it is
// strictly longer than the limit.
bool exceedsTimeLimit(const QString& discipline, OptCs timeCs);

} // namespace plyx
