// Times far outside a day, as a damaged file or a wrong sum could carry:
// formatting and subtracting them must stay defined (found by fuzz_parsers).

#include "core/times.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

// The smallest value has no positive counterpart in Cs, so negating it to print the digits after a
// minus sign would overflow. That is why both ends, and the neighbour of the lower one, are
// tested.
constexpr Cs kMin = std::numeric_limits<Cs>::min();
constexpr Cs kMax = std::numeric_limits<Cs>::max();

TEST(TimeExtremesTest, FormatsTheLargestValuesOfEitherSign)
{
    struct Case {
        Cs cs;
        QString duration;
        QString padded;
        QString clock;
    };
    // Traced for kMax, 9223372036854775807: the last two digits are the hundredths, the remaining
    // seconds give 1537228672809129 minutes and 18 seconds, and the clock form splits those
    // minutes into 25620477880152 hours and 9 minutes.
    const std::vector<Case> cases{
        {kMin, u"-1537228672809129:18,08"_s, u"-1537228672809129:18,08"_s, u"-25620477880152:09:18,08"_s},
        {kMax, u"1537228672809129:18,07"_s, u"1537228672809129:18,07"_s, u"25620477880152:09:18,07"_s},
        {kMin + 1, u"-1537228672809129:18,07"_s, u"-1537228672809129:18,07"_s, u"-25620477880152:09:18,07"_s},
        {-1, u"-0:00,01"_s, u"-00:00,01"_s, u"-00:00:00,01"_s},
        {4523456, u"753:54,56"_s, u"753:54,56"_s, u"12:33:54,56"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs);
        EXPECT_EQ(formatDuration(c.cs), c.duration);
        EXPECT_EQ(formatDurationPadded(c.cs), c.padded);
        EXPECT_EQ(formatClockCs(c.cs), c.clock);
    }
}

TEST(TimeExtremesTest, ReadingsTooFarApartGiveNoElapsedTime)
{
    struct Case {
        OptCs start;
        OptCs finish;
        OptCs elapsed;
    };
    // From kMin to -1 is exactly kMax and still fits; from -1 to kMax is one more and gives
    // nothing.
    const std::vector<Case> cases{
        // The input fuzz_parsers found: the difference exceeds the largest Cs.
        {-6594639428769269214, 3386706919782612992, std::nullopt},
        {kMin, kMax, std::nullopt},
        {kMin, -1, kMax},
        {-1, kMax, std::nullopt},
        {0, kMax, kMax},
        {kMax, kMin, std::nullopt},
        {3600000, 3612345, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << *c.start << " → " << *c.finish);
        EXPECT_EQ(elapsedCs(c.start, c.finish), c.elapsed);
        // With no start of its own, the fallback must behave exactly like a start, overflow
        // included.
        EXPECT_EQ(elapsedCsWithFallback(std::nullopt, c.finish, c.start), c.elapsed);
    }
}

} // namespace
} // namespace plyx
