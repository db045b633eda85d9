// The parsers and formatters of typed and stored text: clock readings,
// times of day, dates, penalties, gate cells, snapshot payloads. The first
// byte picks the group, the rest is its input. Besides the sanitizers, each
// group checks what its functions promise, so a wrong answer is a finding
// as much as a crash.

#include "FuzzSupport.h"

#include "core/chief_report.h"
#include "core/dates.h"
#include "core/gate_cell.h"
#include "core/penalties.h"
#include "core/publication.h"
#include "core/times.h"
#include "data/Clock.h"
#include "host/Error.h"

#include <QDateTime>

#include <cstdlib>
#include <cstdio>

using namespace plyx;
using namespace Qt::StringLiterals;

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

void clockTexts(const QString& text)
{
    // The range is checked first, then the round trip through formatClockCs. Text that does not
    // parse is no finding; only an accepted value has to keep the promises.
    if (const OptCs cs = parseClockCs(text)) {
        require(*cs >= 0 && *cs < kCsPerDay, "parseClockCs stays within the day");
        require(parseClockCs(formatClockCs(cs)) == cs, "a parsed clock reading reads back from its text");
    }
    if (const OptCs cs = parseTimeOfDay(text)) {
        // The remainder by kCsPerSecond has to be zero, so a time of day that carried hundredths
        // would fail here even though it lies within the day.
        require(*cs >= 0 && *cs < kCsPerDay && *cs % kCsPerSecond == 0, "parseTimeOfDay gives whole seconds of a day");
        require(parseClockCs(formatClockCs(cs)) == cs, "a time of day reads back as a clock reading");
    }
    const QString clock = maskClockInput(text);
    // Masking a second time must change nothing, otherwise text already cleaned would shift when
    // it passes through again. Eight characters is the upper limit here and five for the time of
    // day; shorter results are fine.
    require(clock.size() <= 8 && maskClockInput(clock) == clock, "the clock mask keeps its own output");
    const QString time = maskTimeOfDayInput(text);
    require(time.size() <= 5 && maskTimeOfDayInput(time) == time, "the time mask keeps its own output");
    (void)parseSpectators(text);
    (void)parseInstant(text);
    // Supplies the date that a bare clock time lacks. It is fixed, so a failing input can be
    // replayed.
    const QDateTime day(QDate(2024, 7, 5), QTime(12, 0), Qt::UTC);
    if (const auto instant = parseClockTime(text, day))
        require(parseInstant(*instant).has_value(), "parseClockTime gives an instant");
}

void dateTexts(const QString& text)
{
    // One text feeds three arguments. "a|b|c|d" gives start "a", end "b" and date "c|d", because
    // the last section runs to the end. With too few bars the later parts are empty strings, so
    // missing dates are covered too.
    const QString start = text.section(u'|', 0, 0);
    const QString end = text.section(u'|', 1, 1);
    const QString date = text.section(u'|', 2);
    (void)formatDate(start);
    (void)formatDateRange(start, end);
    (void)formatLongDate(start);
    (void)formatDayWithWeekday(start);
    const QStringList days = competitionDays(start, end);
    // Bounds the list even for a start and an end that lie far apart.
    require(days.size() <= kMaxCompetitionDays, "the competition days stay a list a person can pick from");
    (void)dateOrderError(start, end);
    (void)missingDatesHint(start, end);
    // Checked in one direction only: a date on the list must raise no issue, while a date outside
    // it may or may not. With an empty list nothing is asserted.
    const QString issue = startDateIssue(date, start, end);
    if (days.contains(date))
        require(issue.isEmpty(), "a start date among the competition days is not an issue");
}

void durations(plyx::fuzz::InputReader& in)
{
    // Any eight bytes are accepted as a value, so the formatters below also meet negative and
    // extreme numbers.
    const Cs a = Cs(in.u64());
    const Cs b = Cs(in.u64());
    (void)formatDuration(a);
    (void)formatDurationPadded(a);
    (void)formatClockCs(a);
    // The ranges are promised for non-negative values only. As an example, 6123 hundredths are one
    // minute, one second and a rest of 23.
    if (a >= 0) {
        const DurationParts parts = splitDuration(a);
        require(parts.seconds >= 0 && parts.seconds < 60 && parts.rest >= 0 && parts.rest < 100,
                "splitDuration keeps seconds and hundredths in range");
    }
    if (const OptCs elapsed = elapsedCs(a, b))
        require(*elapsed >= 0, "an elapsed time is never negative");
    (void)elapsedCsWithFallback(std::nullopt, b, a);
    for (const QString& discipline : disciplineRunOrder())
        (void)exceedsTimeLimit(discipline, a);
}

void penalties(plyx::fuzz::InputReader& in)
{
    const auto& catalogue = penaltyCatalogue();
    std::vector<RunPenalty> given;
    // At most 15 penalties, and none when the byte is a multiple of 16.
    const int n = in.byte() % 16;
    for (int i = 0; i < n; ++i) {
        RunPenalty penalty;
        const std::uint8_t pick = in.byte();
        // A pick below the catalogue size is a valid index and gives a known code. Any other pick
        // gives free text with a limit of 0 to 11, so unknown and empty codes reach the same
        // functions.
        penalty.code = pick < catalogue.size() ? catalogue[pick].code : in.text(in.byte() % 12);
        // The ranges a stored penalty may have: the dialog takes four digits.
        penalty.count = int(in.u32() % 10000);
        // An even byte leaves seconds as RunPenalty sets it by default, so penalties with and
        // without an explicit time are mixed in one list.
        if (in.byte() & 1)
            penalty.seconds = int(in.u32() % 10000);
        given.push_back(penalty);
    }
    const Cs total = penaltyTotalCs(given);
    require(total >= 0, "a penalty total is never negative");
    (void)hasAutoLoss(given);
    (void)describePenalties(given);
    (void)penaltyButtonText(given, total);
    for (const RunPenalty& penalty : given) {
        (void)findPenaltyType(penalty.code);
        (void)runStatusLabel(penalty.code);
        (void)runStatusShort(penalty.code);
    }

    std::vector<int> before;
    std::vector<int> after;
    static const int kCells[] = {0, 5, 50};
    // The modulus lets a row hold from zero to kMaxSlalomGates cells. The two rows are drawn
    // independently and may differ in length as well as in values.
    for (int i = in.byte() % (kMaxSlalomGates + 1); i > 0; --i)
        before.push_back(kCells[in.byte() % 3]);
    for (int i = in.byte() % (kMaxSlalomGates + 1); i > 0; --i)
        after.push_back(kCells[in.byte() % 3]);
    require(gateCellsTotalCs(before) >= 0, "a gate total is never negative");
    // The same row on both sides must give an empty description, whatever its length.
    require(describeGateChanges(before, before).isEmpty(), "an unchanged gate row describes no change");
    (void)describeGateChanges(before, after);
    (void)gateCountAdvice(int(in.u32()));
}

// Plays a sequence of key presses against a single cell state, which is carried from key to key
// even when the index moves to another gate.
void gateKeys(plyx::fuzz::InputReader& in)
{
    // At least one gate, so gateCount - 1 is a valid last index for the clamping below.
    const int gateCount = 1 + in.byte() % kMaxSlalomGates;
    int index = 0;
    GateCellState state;
    while (!in.empty()) {
        const std::uint8_t key = in.byte();
        // Bytes 0 to 9 are digits and use up one more byte for the flag. The others choose a kind
        // by remainder: 13 gives kind 1, and 255 gives kind 3.
        const GateKey gateKey = key < 10 ? GateKey::ofDigit(key, in.byte() & 1)
                                         : GateKey::of(GateKey::Kind(key % 6), false);
        const GateKeyOutcome outcome = gateCellKey(state, gateKey, index, gateCount);
        state = outcome.state;
        require(state.value == 0 || state.value == 5 || state.value == 50, "a gate cell holds 0, 5 or 50");
        // A move past either end stays on the last or first gate, so the index handed to
        // gateCellKey is within the row each time.
        if (outcome.move == GateMove::Next)
            index = std::min(index + 1, gateCount - 1);
        if (outcome.move == GateMove::Previous)
            index = std::max(index - 1, 0);
        (void)gateCellText(state.value);
        // The focus change comes after the key itself was handled, so byte 255 exercises both.
        if (key == 0xff)
            state = gateCellFocusChanged(state);
    }
}

void snapshotTexts(const QString& text)
{
    // Error is the accepted way to refuse a payload. Any other exception escapes and counts as a
    // finding. Rows that do parse are written back by snapshotPayload.
    try {
        const std::vector<SnapshotRow> rows = parseSnapshotPayload(text);
        (void)snapshotPayload(rows);
    } catch (const Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The group is read from data[0], which does not exist for an empty input, and size - 1 would
    // wrap around.
    if (size == 0)
        return 0;
    plyx::fuzz::InputReader in(data + 1, size - 1);
    // A first byte of 9 leaves remainder 3 and runs the penalties. Changing the number or order of
    // cases gives saved inputs another meaning.
    switch (data[0] % 6) {
    case 0:
        clockTexts(in.text(256));
        break;
    case 1:
        dateTexts(in.text(256));
        break;
    case 2:
        durations(in);
        break;
    case 3:
        penalties(in);
        break;
    case 4:
        gateKeys(in);
        break;
    default:
        // Only remainder 5 arrives here. Its text limit is larger than the 256 of the other text
        // groups, leaving room for several rows.
        snapshotTexts(in.text(4096));
        break;
    }
    return 0;
}
