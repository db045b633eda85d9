/*
 * Checks the time helpers, which count in hundredths of a second: splitting and formatting,
 * composing and parsing clock readings, masking typed input, and working out elapsed times and
 * limits. An absent reading and a zero reading are kept apart throughout: absent prints as empty
 * text and yields no elapsed time, while zero is midnight or a duration of nothing. The same
 * sample readings return in several tables, so what one test formats another composes. The tests
 * are independent of each other.
 */
#include "core/times.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace plyx {
namespace {

// The quotes make an empty text and blanks at the ends visible in the failure trace.
std::string traceOf(const QString& text)
{
    return '"' + text.toStdString() + '"';
}

// A minute is 6000 hundredths and a second 100: 12345 holds 2 minutes, the remaining 345 hold 3
// seconds, and 45 are left. Minutes do not roll over into hours, so 360000 gives 60. The pairs 99
// and 100, 5999 and 6000 sit on either side of a carry.
TEST(TimesTest, SplitsDurationIntoMinutesSecondsAndHundredths)
{
    struct Case {
        Cs cs;
        // Minutes have no upper limit and keep the wide type; seconds stay below 60 and the rest
        // below 100.
        Cs minutes;
        int seconds;
        int rest;
    };
    const std::vector<Case> cases{
        {0, 0, 0, 0},     {99, 0, 0, 99},     {100, 0, 1, 0},         {5999, 0, 59, 99},
        {6000, 1, 0, 0},  {12345, 2, 3, 45},  {360000, 60, 0, 0},     {1080001, 180, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs);
        const DurationParts parts = splitDuration(c.cs);
        EXPECT_EQ(parts.minutes, c.minutes);
        EXPECT_EQ(parts.seconds, c.seconds);
        EXPECT_EQ(parts.rest, c.rest);
    }
}

// The two forms differ only below ten minutes, where the document form adds a leading zero; from
// 60000 on they are the same. For a negative value the sign goes in front and the digits come from
// the magnitude, so -150 reads as minus 1 second 50.
TEST(TimesTest, FormatsDurationsForScreensAndDocuments)
{
    struct Case {
        OptCs cs;
        QString screen;   // M:SS,cc
        QString document; // MM:SS,cc
    };
    // Qt compares a null string equal to an empty one, so the absent row only demands that there
    // is no text.
    const std::vector<Case> cases{
        {std::nullopt, QString(), QString()},
        {0, QStringLiteral("0:00,00"), QStringLiteral("00:00,00")},
        {7, QStringLiteral("0:00,07"), QStringLiteral("00:00,07")},
        {5999, QStringLiteral("0:59,99"), QStringLiteral("00:59,99")},
        {6000, QStringLiteral("1:00,00"), QStringLiteral("01:00,00")},
        {12345, QStringLiteral("2:03,45"), QStringLiteral("02:03,45")},
        {60000, QStringLiteral("10:00,00"), QStringLiteral("10:00,00")},
        {360000, QStringLiteral("60:00,00"), QStringLiteral("60:00,00")},
        {1080000, QStringLiteral("180:00,00"), QStringLiteral("180:00,00")},
        // Inconsistent data must not look like a real time.
        {-150, QStringLiteral("-0:01,50"), QStringLiteral("-00:01,50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs ? std::to_string(*c.cs) : std::string("absent"));
        EXPECT_EQ(formatDuration(c.cs), c.screen);
        EXPECT_EQ(formatDurationPadded(c.cs), c.document);
    }
}

// Clock readings show hours and pad the fields to two digits. 4523456 is 12 hours (4320000), 33
// minutes (198000), 54 seconds (5400) and 56 hundredths. Zero prints as midnight, so it cannot be
// mistaken for an absent reading, which prints nothing.
TEST(TimesTest, FormatsClockReadings)
{
    struct Case {
        OptCs cs;
        QString expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, QString()},
        {0, QStringLiteral("00:00:00,00")},
        {1, QStringLiteral("00:00:00,01")},
        {3270000, QStringLiteral("09:05:00,00")},
        {4523456, QStringLiteral("12:33:54,56")},
        {8639999, QStringLiteral("23:59:59,99")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs ? std::to_string(*c.cs) : std::string("absent"));
        EXPECT_EQ(formatClockCs(c.cs), c.expected);
    }
}

// The rows with a single 1 isolate the weight of one field: 360000, 6000, 100 and 1. The full
// reading then adds up to 4320000 + 198000 + 5400 + 56 = 4523456, the number the formatting test
// turns back into 12:33:54,56.
TEST(TimesTest, ComposesClockReadingFromFields)
{
    struct Case {
        int h, m, s, cc;
        Cs expected;
    };
    const std::vector<Case> cases{
        {0, 0, 0, 0, 0},           {0, 0, 0, 1, 1},         {0, 0, 1, 0, 100},
        {0, 1, 0, 0, 6000},        {1, 0, 0, 0, 360000},    {12, 33, 54, 56, 4523456},
        {23, 59, 59, 99, 8639999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ':' << c.m << ':' << c.s << ',' << c.cc);
        EXPECT_EQ(composeClockCs(c.h, c.m, c.s, c.cc), c.expected);
    }
}

// Only the digits matter, and their count chooses the layout: four are hours and minutes, six add
// seconds, eight add hundredths. "12h34m56s78" and "12345678" are therefore the same reading,
// 4529678.
TEST(TimesTest, ParsesClockReadingsWithAnySeparators)
{
    struct Case {
        QString text;
        Cs expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("12:34"), 4524000},
        {QStringLiteral("1234"), 4524000},
        {QStringLiteral(" 12 : 34 "), 4524000},
        {QStringLiteral("123456"), 4529600},
        {QStringLiteral("12:34:56"), 4529600},
        {QStringLiteral("12:34:56,78"), 4529678},
        {QStringLiteral("12.34.56.78"), 4529678},
        {QStringLiteral("12345678"), 4529678},
        {QStringLiteral("12h34m56s78"), 4529678},
        {QStringLiteral("00:00"), 0},
        {QStringLiteral("00:00:00,00"), 0},
        {QStringLiteral("00:00:00,05"), 5},
        {QStringLiteral("09:05"), 3270000},
        {QStringLiteral("23:59"), 8634000},
        {QStringLiteral("23:59:59,99"), 8639999},
        {QStringLiteral("23:59:59,00"), 8639900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.text));
        // The expected value is wrapped so that "00:00" must come back as a present zero, not as
        // an absent reading.
        EXPECT_EQ(parseClockCs(c.text), OptCs(c.expected));
    }
}

// Other digit counts are refused because the fields could not be told apart: "9:05" leaves 905,
// which is not padded to 0905. Fields out of range are refused too, without wrapping, so "24:00"
// is not read as midnight.
TEST(TimesTest, RejectsInvalidClockReadings)
{
    const std::vector<QString> cases{
        QString(),
        QStringLiteral("abc"),
        QStringLiteral("12"),
        QStringLiteral("9:05"),          // three digits
        QStringLiteral("12:34:5"),       // five digits
        QStringLiteral("12:34:56,7"),    // seven digits
        QStringLiteral("12:34:56,789"),  // nine digits
        QStringLiteral("24:00"),
        QStringLiteral("24:00:00,00"),
        QStringLiteral("23:60"),
        QStringLiteral("12:34:60"),
        QStringLiteral("99:99:99,99"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(traceOf(text));
        EXPECT_EQ(parseClockCs(text), std::nullopt);
    }
}

// Unlike parseClockCs, this parser checks the shape itself: after blanks at the ends are trimmed,
// only HH:MM or HH:MM:SS will do. "0934", "09.34" and "09:34:59,00" are good clock readings but
// fail here. The result is still in hundredths: 09:34:59 is 3240000 + 204000 + 5900 = 3449900.
TEST(TimesTest, ParsesStrictTimeOfDay)
{
    struct Case {
        QString text;
        OptCs expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("09:34"), 3444000},
        {QStringLiteral("  09:34\t"), 3444000},
        {QStringLiteral("09:34:59"), 3449900},
        {QStringLiteral("00:00"), 0},
        {QStringLiteral("23:59"), 8634000},
        {QStringLiteral("23:59:59"), 8639900},
        {QStringLiteral("9:34"), std::nullopt},
        {QStringLiteral("09:34:60"), std::nullopt},
        {QStringLiteral("09:34:59,00"), std::nullopt},
        {QStringLiteral("09:60"), std::nullopt},
        {QStringLiteral("24:00"), std::nullopt},
        {QStringLiteral("0934"), std::nullopt},
        {QStringLiteral("09.34"), std::nullopt},
        {QStringLiteral("09:34:"), std::nullopt},
        {QStringLiteral("09:34:5"), std::nullopt},
        {QStringLiteral("09:3a"), std::nullopt},
        {QStringLiteral("09 :34"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.text));
        EXPECT_EQ(parseTimeOfDay(c.text), c.expected);
    }
}

// Feeds the keystrokes one by one the way a line edit does: each new text is
// the previous masked text plus the typed character.
std::vector<QString> typeInto(QString (*mask)(const QString&), const QString& keys)
{
    std::vector<QString> shown;
    QString text;
    for (const QChar key : keys) {
        // The masked text goes back in with the next key, so a mask has to accept its own output:
        // "12:3" plus "4" must give "12:34" without doubling the colon.
        text = mask(text + key);
        // A dropped key still adds an entry, which repeats the text before it. The result has as
        // many entries as there are keys.
        shown.push_back(text);
    }
    return shown;
}

TEST(TimesTest, MasksClockInputPerKeystroke)
{
    // A colon appears only together with the digit after it: the text stays "12" until the 3
    // arrives. If it came right after the second digit, deleting it would bring it straight back
    // and backspace would be stuck there.
    const std::vector<QString> expected{
        QStringLiteral("1"),        QStringLiteral("12"),       QStringLiteral("12:3"),
        QStringLiteral("12:34"),    QStringLiteral("12:34"),    QStringLiteral("12:34:5"),
        QStringLiteral("12:34:56"), QStringLiteral("12:34:56"),
    };
    // The colon typed by hand and the seventh digit are both dropped.
    EXPECT_EQ(typeInto(&maskClockInput, QStringLiteral("1234:567")), expected);
}

TEST(TimesTest, MasksTimeOfDayInputPerKeystroke)
{
    // This mask holds four digits at most, so the fifth key leaves "09:30" as it is.
    const std::vector<QString> expected{
        QStringLiteral("0"), QStringLiteral("09"), QStringLiteral("09:3"),
        QStringLiteral("09:30"), QStringLiteral("09:30"),
    };
    EXPECT_EQ(typeInto(&maskTimeOfDayInput, QStringLiteral("09301")), expected);
}

// Pasted text goes through the same steps as typed text: drop what is not a digit, cut to six
// digits for a clock or four for a time of day, then put colons between the pairs. "12-34-56-78"
// thus gives "12:34:56" and "12:34".
TEST(TimesTest, MasksPastedAndEditedText)
{
    struct Case {
        QString input;
        QString clock;
        QString timeOfDay;
    };
    const std::vector<Case> cases{
        {QString(), QString(), QString()},
        {QStringLiteral("ab"), QString(), QString()},
        {QStringLiteral("ab1c2"), QStringLiteral("12"), QStringLiteral("12")},
        // Backspace after "12:3" leaves a dangling colon that the mask removes.
        {QStringLiteral("12:"), QStringLiteral("12"), QStringLiteral("12")},
        {QStringLiteral("12-34-56-78"), QStringLiteral("12:34:56"), QStringLiteral("12:34")},
        {QStringLiteral("12:34:5"), QStringLiteral("12:34:5"), QStringLiteral("12:34")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.input));
        EXPECT_EQ(maskClockInput(c.input), c.clock);
        EXPECT_EQ(maskTimeOfDayInput(c.input), c.timeOfDay);
    }
}

// The difference exists only when both readings are present and the finish is not before the
// start. Equal readings give a real zero, while one hundredth too early gives nothing rather than
// -1. A start of 0 is a reading like the others and must not be tested as if it were false.
TEST(TimesTest, ElapsedTimeNeedsBothEndsInOrder)
{
    struct Case {
        const char* name;
        OptCs start;
        OptCs finish;
        OptCs expected;
    };
    const std::vector<Case> cases{
        {"no start", std::nullopt, 5000, std::nullopt},
        {"no finish", 5000, std::nullopt, std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"equal", 4524000, 4524000, 0},
        {"finish one cs early", 4524000, 4523999, std::nullopt},
        {"ordinary", 4524000, 4536345, 12345},
        {"midnight start is real", 0, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elapsedCs(c.start, c.finish), c.expected);
    }
}

// The fallback stands in only for a start that is absent. A start of 0 gives 5000, not the 3000
// that the fallback of 2000 would give. A start of 6000 after a finish of 5000 yields nothing,
// because using the fallback would hide the contradiction behind a believable time.
TEST(TimesTest, ElapsedTimeFallsBackOnlyForAbsentStart)
{
    struct Case {
        const char* name;
        OptCs start;
        OptCs finish;
        OptCs fallback;
        OptCs expected;
    };
    const std::vector<Case> cases{
        {"own start wins", 1000, 5000, 2000, 4000},
        {"own start of zero wins", 0, 5000, 2000, 5000},
        {"fallback replaces absent start", std::nullopt, 5000, 2000, 3000},
        {"no start at all", std::nullopt, 5000, std::nullopt, std::nullopt},
        {"fallback after finish", std::nullopt, 5000, 5001, std::nullopt},
        {"no finish", 1000, std::nullopt, 2000, std::nullopt},
        {"own start after finish is not rescued", 6000, 5000, 2000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elapsedCsWithFallback(c.start, c.finish, c.fallback), c.expected);
    }
}

// The list comparison checks position as well as content. "combined" is left out of this list,
// although it is a discipline in the vocabulary.
TEST(TimesTest, RunDisciplinesInWalkingOrder)
{
    const QStringList expected{QStringLiteral("sprint"), QStringLiteral("parallel"), QStringLiteral("slalom"),
                               QStringLiteral("long")};
    EXPECT_EQ(disciplineRunOrder(), expected);
}

// No limit is reported as an absent value, not as 0, which would read as a limit of no time at
// all. Ids must match exactly, so "Sprint" has none.
TEST(TimesTest, TimeLimitsPerDiscipline)
{
    struct Case {
        QString discipline;
        std::optional<int> minutes;
    };
    const std::vector<Case> cases{
        {QStringLiteral("sprint"), 10},          {QStringLiteral("parallel"), 15},
        {QStringLiteral("slalom"), 15},          {QStringLiteral("long"), 180},
        {QStringLiteral("combined"), std::nullopt}, {QStringLiteral("Sprint"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.discipline));
        EXPECT_EQ(timeLimitMinutes(c.discipline), c.minutes);
    }
}

// The limit in minutes is compared in hundredths: 10 × 6000 = 60000 for the sprint, 15 × 6000 =
// 90000, 180 × 6000 = 1080000. A time equal to the limit still passes. With no time, or for a
// discipline without a limit, nothing is exceeded however large the number.
TEST(TimesTest, TimeOverLimitOnlyWhenStrictlyLonger)
{
    struct Case {
        QString discipline;
        OptCs time;
        bool exceeds;
    };
    const std::vector<Case> cases{
        {QStringLiteral("sprint"), 59999, false},
        {QStringLiteral("sprint"), 60000, false}, // 10:00,00
        {QStringLiteral("sprint"), 60001, true},  // 10:00,01
        {QStringLiteral("sprint"), std::nullopt, false},
        {QStringLiteral("parallel"), 90000, false},
        {QStringLiteral("parallel"), 90001, true},
        {QStringLiteral("slalom"), 90000, false},
        {QStringLiteral("slalom"), 90001, true},
        {QStringLiteral("long"), 1080000, false},
        {QStringLiteral("long"), 1080001, true},
        {QStringLiteral("combined"), 99999999, false},
        {QStringLiteral("unknown"), 99999999, false},
    };
    for (const Case& c : cases) {
        // The -1 only marks an absent time in the trace; the function under test gets the optional
        // itself.
        SCOPED_TRACE(testing::Message() << traceOf(c.discipline) << ' ' << (c.time ? *c.time : -1));
        EXPECT_EQ(exceedsTimeLimit(c.discipline, c.time), c.exceeds);
    }
}

} // namespace
} // namespace plyx
