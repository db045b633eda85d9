/*
 * Converts between centisecond counts and the texts of durations and clock times, masks typed
 * digits, and works out elapsed times and discipline limits. Missing values travel as an empty
 * OptCs: the formatters turn it into an empty string, and the parsers and elapsedCs return it for
 * input they refuse. Both parsers check the ranges themselves before composeClockCs adds up the
 * parts.
 */
#include "core/times.h"

#include <QRegularExpression>

#include <cstdint>

namespace plyx {

namespace {

const QLatin1Char kZero('0');

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, kZero);
}

// The size of a value, also of the most negative one, whose negation a Cs cannot hold.
std::uint64_t magnitude(Cs cs)
{
    // Unsigned negation wraps instead of overflowing: -5 casts to 2^64 - 5, and 0 minus that is 5.
    return cs < 0 ? 0 - static_cast<std::uint64_t>(cs) : static_cast<std::uint64_t>(cs);
}

// A negative duration only comes from inconsistent data; showing it with a
// minus keeps the fault visible instead of printing a plausible time.
QString formatSigned(Cs cs, int minuteWidth)
{
    const bool negative = cs < 0;
    // Splitting the magnitude keeps the sign out of the seconds and hundredths. One minute and 5.3
    // seconds gives "1:05,30" at width 1 and "01:05,30" at width 2.
    const std::uint64_t size = magnitude(cs);
    const auto seconds = static_cast<qint64>(size % kCsPerMinute / kCsPerSecond);
    const auto rest = static_cast<qint64>(size % kCsPerSecond);
    QString text = QStringLiteral("%1:%2,%3")
                       .arg(static_cast<qulonglong>(size / kCsPerMinute), minuteWidth, 10, kZero)
                       .arg(twoDigits(seconds), twoDigits(rest));
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString asciiDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

// Digits of a fixed two-character field; the caller has checked they are digits.
int field(const QString& digits, int position)
{
    return digits.mid(position, 2).toInt();
}

QString maskDigits(const QString& text, int maxDigits)
{
    const QString digits = asciiDigits(text).left(maxDigits);
    QStringList groups;
    // An odd last digit forms a group of its own, so a half-typed "123" reads "12:3".
    for (int i = 0; i < digits.size(); i += 2)
        groups.append(digits.mid(i, 2));
    return groups.join(QLatin1Char(':'));
}

} // namespace

DurationParts splitDuration(Cs cs)
{
    // Division truncates toward zero, so a negative duration gives parts that are each negative or
    // zero.
    return DurationParts{cs / kCsPerMinute, static_cast<int>((cs % kCsPerMinute) / kCsPerSecond),
                         static_cast<int>(cs % kCsPerSecond)};
}

QString formatDuration(OptCs cs)
{
    return cs ? formatSigned(*cs, 1) : QString();
}

QString formatDurationPadded(OptCs cs)
{
    return cs ? formatSigned(*cs, 2) : QString();
}

QString formatClockCs(OptCs cs)
{
    if (!cs)
        return {};
    const std::uint64_t size = magnitude(*cs);
    // The remainder is under an hour and not negative, so the minus is added just once, below.
    const QString text = QStringLiteral("%1:").arg(static_cast<qulonglong>(size / kCsPerHour), 2, 10, kZero) +
                         formatDurationPadded(Cs(size % kCsPerHour));
    return *cs < 0 ? QLatin1Char('-') + text : text;
}

Cs composeClockCs(int hours, int minutes, int seconds, int hundredths)
{
    return hours * kCsPerHour + minutes * kCsPerMinute + seconds * kCsPerSecond + hundredths;
}

OptCs parseClockCs(const QString& text)
{
    // Separators are dropped, so "12:30" and "1230" read alike, while "9:05" leaves three digits
    // and is refused.
    const QString digits = asciiDigits(text);
    if (digits.size() != 4 && digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    const int hours = field(digits, 0);
    const int minutes = field(digits, 2);
    const int seconds = digits.size() >= 6 ? field(digits, 4) : 0;
    const int hundredths = digits.size() == 8 ? field(digits, 6) : 0;
    // Hundredths need no check: two digits cannot exceed 99.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return composeClockCs(hours, minutes, seconds, hundredths);
}

OptCs parseTimeOfDay(const QString& text)
{
    // Stricter than parseClockCs: the colons are required, so "0930" is refused here, while
    // "09:30" counts as zero seconds.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return composeClockCs(hours, minutes, seconds, 0);
}

QString maskClockInput(const QString& text)
{
    return maskDigits(text, 6);
}

QString maskTimeOfDayInput(const QString& text)
{
    return maskDigits(text, 4);
}

OptCs elapsedCs(OptCs startCs, OptCs finishCs)
{
    // Equal readings give zero. The tests below run left to right, so both values are known to be
    // present before they are dereferenced.
    Cs elapsed = 0;
    // Readings that far apart are no clock readings of one day: no time.
    if (!startCs || !finishCs || *finishCs < *startCs || __builtin_sub_overflow(*finishCs, *startCs, &elapsed))
        return std::nullopt;
    return elapsed;
}

OptCs elapsedCsWithFallback(OptCs startCs, OptCs finishCs, OptCs fallbackStartCs)
{
    // The fallback serves only a missing start; a start later than the finish still yields no
    // time.
    return elapsedCs(startCs ? startCs : fallbackStartCs, finishCs);
}

const QStringList& disciplineRunOrder()
{
    static const QStringList order{QStringLiteral("sprint"), QStringLiteral("parallel"),
                                   QStringLiteral("slalom"), QStringLiteral("long")};
    return order;
}

std::optional<int> timeLimitMinutes(const QString& discipline)
{
    if (discipline == QLatin1String("sprint"))
        return 10;
    if (discipline == QLatin1String("parallel") || discipline == QLatin1String("slalom"))
        return 15;
    if (discipline == QLatin1String("long"))
        return 180;
    return std::nullopt;
}

bool exceedsTimeLimit(const QString& discipline, OptCs timeCs)
{
    const std::optional<int> limit = timeLimitMinutes(discipline);
    // Strictly over the limit: a sprint of exactly 10 minutes is within it, one centisecond more
    // exceeds it. Without a limit or a time the answer is false.
    return limit && timeCs && *timeCs > *limit * kCsPerMinute;
}

} // namespace plyx
