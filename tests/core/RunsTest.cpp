/*
 * Checks the rules for competition runs in two layers: pure functions that turn stored values into
 * outcomes, scheduled starts and times, and storage functions that write and read runs, penalties,
 * gates and ranks. The pure tests walk tables of cases, with a trace naming the failing row. The
 * storage tests share one fixture with two crews in one category and a third crew in another, and
 * mostly read back through the same loading function that callers use. Row counts taken directly
 * from the database then show that refused or empty writes left nothing behind.
 */
#include "core/runs.h"

#include "CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;

// Times are whole hundredths of a second, so 30 * 100 in the tables below is thirty seconds and
// sums stay exact.
constexpr Cs kMin = kCsPerMinute;
constexpr Cs kHour = kCsPerHour;

// ---- Outcomes --------------------------------------------------------------------------

TEST(RunOutcomes, TheOfferedChoices)
{
    // The choices starting with "last-" all store status ok; they differ from a plain finish by
    // the forcedLast flag and from one another by the reason text. The literals are raw char16_t,
    // so they are converted with fromUtf16 when compared.
    struct Expected {
        const char16_t* id;
        const char16_t* label;
        const char16_t* status;
        bool forcedLast;
        const char16_t* reason;
    };
    // The rows are compared by index, so the order of the offered choices is checked too. The
    // reason of last-other is empty because its text comes from the run and not from the choice.
    const std::vector<Expected> expected = {
        {u"ok", u"Финишировал", u"ok", false, u""},
        {u"last-capsize", u"Финишировал, последнее место: переворот рафта", u"ok", true, u"Переворот рафта"},
        {u"last-incomplete", u"Финишировал, последнее место: неполный состав", u"ok", true, u"Неполный состав"},
        {u"last-limit", u"Финишировал, последнее место: превышен лимит времени", u"ok", true,
         u"Превышен лимит времени"},
        {u"last-other", u"Финишировал, последнее место: другая причина", u"ok", true, u""},
        {u"dns", u"Не стартовал (Н/СТ)", u"dns", false, u""},
        {u"dnf", u"Не финишировал (Н/ФИН)", u"dnf", false, u""},
        {u"dsq_run", u"Дисквалификация на попытку (ДИСКВ/П)", u"dsq_run", false, u""},
        {u"dsq_discipline", u"Дисквалификация на дисциплину (ДИСКВ/ДИС)", u"dsq_discipline", false, u""},
        {u"dsq_event", u"Дисквалификация на соревнования (ДИСКВ/С)", u"dsq_event", false, u""},
    };
    const std::vector<RunOutcome>& outcomes = runOutcomes();
    // Must be a fatal check: the loop indexes outcomes by the length of expected and would read
    // past the end of a shorter list.
    ASSERT_EQ(outcomes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].id, QString::fromUtf16(expected[i].id));
        EXPECT_EQ(outcomes[i].label, QString::fromUtf16(expected[i].label));
        EXPECT_EQ(outcomes[i].status, QString::fromUtf16(expected[i].status));
        EXPECT_EQ(outcomes[i].forcedLast, expected[i].forcedLast);
        EXPECT_EQ(outcomes[i].reason, QString::fromUtf16(expected[i].reason));
        EXPECT_EQ(outcomeById(outcomes[i].id).id, outcomes[i].id);
    }
    // An unknown id falls back to the plain finish; it neither throws nor yields an empty outcome.
    EXPECT_EQ(outcomeById(u"no-such"_s).id, u"ok"_s);
}

TEST(RunOutcomes, OutcomeOfAStoredRun)
{
    // The decision runs in a fixed order: a status other than ok settles it, then forcedLast, and
    // the reason is consulted only when the status is ok and the flag is set.
    struct Case {
        QString status;
        bool forcedLast;
        QString reason;
        QString outcome;
    };
    // A reason without the flag is ignored, and an unknown status reads as ok. With the flag set,
    // the reason is matched regardless of letter case and extra spaces, so "  переворот   РАФТА "
    // still gives last-capsize. Text that matches no fixed reason, including empty text, gives
    // last-other.
    const std::vector<Case> cases = {
        {u"ok"_s, false, u""_s, u"ok"_s},
        {u"ok"_s, false, u"Переворот рафта"_s, u"ok"_s},
        {u"dnf"_s, false, u""_s, u"dnf"_s},
        {u"dnf"_s, true, u"Переворот рафта"_s, u"dnf"_s}, // not ok: the status decides
        {u"dsq_event"_s, false, u""_s, u"dsq_event"_s},
        {u"weird"_s, false, u""_s, u"ok"_s},
        {u"ok"_s, true, u"Переворот рафта"_s, u"last-capsize"_s},
        {u"ok"_s, true, u"  переворот   РАФТА "_s, u"last-capsize"_s},
        {u"ok"_s, true, u"Неполный состав"_s, u"last-incomplete"_s},
        {u"ok"_s, true, u"превышен лимит времёни"_s, u"last-limit"_s}, // ё read as е
        {u"ok"_s, true, u"Сломано весло"_s, u"last-other"_s},
        {u"ok"_s, true, u""_s, u"last-other"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.status + u"/"_s + c.reason).toStdString());
        EXPECT_EQ(outcomeOf(c.status, c.forcedLast, c.reason).id, c.outcome);
    }
}

TEST(RunOutcomes, ApplyingAnOutcome)
{
    // storedReason is the text the run held before the new choice was made; fields is what should
    // be written in its place.
    struct Case {
        QString outcome;
        QString storedReason;
        OutcomeFields fields;
    };
    // Only last-other looks at the stored reason. Free text such as "Сломано весло" is kept, but
    // text equal to a fixed reason is dropped: if "Переворот рафта" stayed, reading the run back
    // would show last-capsize and not the chosen last-other. The double-spaced lowercase row shows
    // that this comparison is as tolerant as the one used for reading. Outcomes without a forced
    // last place clear both the flag and the reason.
    const std::vector<Case> cases = {
        {u"ok"_s, u"Сломано весло"_s, {u"ok"_s, false, u""_s}},
        {u"dnf"_s, u"Переворот рафта"_s, {u"dnf"_s, false, u""_s}},
        {u"dsq_event"_s, u""_s, {u"dsq_event"_s, false, u""_s}},
        {u"last-capsize"_s, u"Сломано весло"_s, {u"ok"_s, true, u"Переворот рафта"_s}},
        {u"last-limit"_s, u""_s, {u"ok"_s, true, u"Превышен лимит времени"_s}},
        {u"last-other"_s, u"Сломано весло"_s, {u"ok"_s, true, u"Сломано весло"_s}},
        {u"last-other"_s, u"Переворот рафта"_s, {u"ok"_s, true, u""_s}},
        {u"last-other"_s, u"неполный  состав"_s, {u"ok"_s, true, u""_s}},
        {u"last-other"_s, u""_s, {u"ok"_s, true, u""_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.outcome + u"/"_s + c.storedReason).toStdString());
        const OutcomeFields fields = applyOutcome(outcomeById(c.outcome), c.storedReason);
        EXPECT_EQ(fields, c.fields);
        // The choice holds: the written fields show the chosen outcome again.
        EXPECT_EQ(outcomeOf(fields.status, fields.forcedLast, fields.forcedLastReason).id, c.outcome);
    }
}

// ---- Scheduled starts and time on the course -------------------------------------------

TEST(RunSchedule, LateStartsShiftTheFollowingCrews)
{
    const Cs t10 = 10 * kHour;
    // Each crew is a pair of planned start and own recorded start, either of which may be absent.
    // The expected list has one scheduled start per crew, in the same order.
    struct Case {
        const char* name;
        std::vector<ScheduleItem> crews;
        Cs interval;
        std::vector<OptCs> expected;
    };
    // In the second case the first crew, planned for 10:00, leaves at 10:01, so the crews planned
    // for 10:02 and 10:04 move to 10:03 and 10:05. The fourth is scheduled for 10:07 but leaves at
    // its planned 10:06, which ends the shift, and the fifth keeps 10:08. A crew's own start
    // affects only those after it: in the "carries from itself" case the second crew is still
    // listed at 10:03 although it left at 10:05, and the third moves from 10:04 to 10:07.
    const std::vector<Case> cases = {
        {"nobody late",
         {{t10, t10}, {t10 + 2 * kMin, std::nullopt}, {t10 + 4 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 2 * kMin, t10 + 4 * kMin}},
        {"one minute late: the shift carries until someone starts on time",
         {{t10, t10 + kMin},
          {t10 + 2 * kMin, std::nullopt},
          {t10 + 4 * kMin, std::nullopt},
          {t10 + 6 * kMin, t10 + 6 * kMin},
          {t10 + 8 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 3 * kMin, t10 + 5 * kMin, t10 + 7 * kMin, t10 + 8 * kMin}},
        {"a shifted crew starting at its own planned time ends the shift",
         {{t10, t10 + kMin}, {t10 + 2 * kMin, t10 + 2 * kMin}, {t10 + 4 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 3 * kMin, t10 + 4 * kMin}},
        {"an early start ends the shift",
         {{t10, t10 + kMin}, {t10 + 2 * kMin, t10 + kMin + 30 * 100}, {t10 + 4 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 3 * kMin, t10 + 4 * kMin}},
        {"a later own start carries from itself",
         {{t10, t10 + kMin}, {t10 + 2 * kMin, t10 + 5 * kMin}, {t10 + 4 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 3 * kMin, t10 + 7 * kMin}},
        {"a late start shifts nothing with interval 0",
         {{t10, t10 + kMin}, {t10 + 2 * kMin, std::nullopt}},
         0,
         {t10, t10 + 2 * kMin}},
        {"start 00:00:00,00 is a bare time and shifts nobody",
         {{t10, 0}, {t10 + 2 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 2 * kMin}},
        {"a bare time passes a running shift on",
         {{t10, t10 + kMin}, {t10 + 2 * kMin, 0}, {t10 + 4 * kMin, std::nullopt}},
         2 * kMin,
         {t10, t10 + 3 * kMin, t10 + 5 * kMin}},
        {"a crew without a planned start neither gets nor carries a shift",
         {{t10, t10 + kMin}, {std::nullopt, t10 + 9 * kMin}, {t10 + 4 * kMin, std::nullopt}},
         2 * kMin,
         {t10, std::nullopt, t10 + 4 * kMin}},
        {"a crew without a planned start breaks the carry",
         {{t10, t10 + 3 * kMin}, {std::nullopt, std::nullopt}, {t10 + 2 * kMin, std::nullopt}},
         2 * kMin,
         {t10, std::nullopt, t10 + 2 * kMin}},
        {"no crews", {}, 2 * kMin, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scheduleStarts(c.crews, c.interval), c.expected);
    }
}

TEST(RunSchedule, TimeOnTheCourse)
{
    const Cs t10 = 10 * kHour;
    // Sets only the four fields that the cases vary; the rest of the record keeps its defaults.
    const auto run = [](OptCs start, OptCs finish, OptCs time, bool manual) {
        RunRecord r;
        r.startCs = start;
        r.finishCs = finish;
        r.timeCs = time;
        r.timeManual = manual;
        return r;
    };
    struct Case {
        const char* name;
        std::optional<RunRecord> run;
        OptCs scheduled;
        OptCs expected;
    };
    // A manual time comes first. Otherwise the time is finish minus the crew's own start, or minus
    // the scheduled start if it has none: 9000 - 100 gives 8900, and the stored 1 is ignored. An
    // own start of 0 counts as present, so 8345 is not measured from 10:00. A finish before the
    // start gives no time, even with 500 stored, while equal readings give a real 0. The stored
    // time is used only when the finish is absent.
    const std::vector<Case> cases = {
        {"no run", std::nullopt, t10, std::nullopt},
        {"own start", run(t10 + 100, t10 + 9000, 1, false), t10, 8900},
        {"scheduled start without an own one", run(std::nullopt, t10 + 9000, std::nullopt, false), t10, 9000},
        {"no start at all", run(std::nullopt, t10 + 9000, std::nullopt, false), std::nullopt, std::nullopt},
        {"bare time entered as start 0", run(0, 8345, std::nullopt, false), t10, 8345},
        {"finish before the start", run(t10 + 100, t10 + 99, 500, false), t10, std::nullopt},
        {"finish before the scheduled start", run(std::nullopt, t10 - 1, std::nullopt, false), t10, std::nullopt},
        {"equal start and finish", run(t10, t10, std::nullopt, false), t10, 0},
        {"manual time wins", run(t10, t10 + 9000, 7777, true), t10, 7777},
        {"stored time without a finish", run(t10, std::nullopt, 4321, false), t10, 4321},
        {"nothing recorded", run(std::nullopt, std::nullopt, std::nullopt, false), t10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer stands for a crew with no run, so the optional is unwrapped to an address
        // only when it holds a record.
        EXPECT_EQ(runTime(c.run ? &*c.run : nullptr, c.scheduled), c.expected);
    }
}

// ---- Storage -------------------------------------------------------------------------------

class RunStorageTest : public CompetitionFixture {
protected:
    // The base set-up runs first because the helpers called after it rely on the fixture's state.
    // The crew in the second category exists to show that loading and detection are limited to the
    // category asked for.
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        cat = category(u"R4"_s, u"open"_s, u"M"_s);
        other = category(u"R6"_s, u"open"_s, u"M"_s);
        a = crew(cat, team(u"Вега"_s), 1);
        b = crew(cat, team(u"Бия"_s), 2);
        foreign = crew(other, team(u"Чужие"_s), 1);
    }

    // Builds the smallest write for a run. Fields left untouched have two meanings: start, finish
    // and the manual flag keep their stored values, while time, status and the forced-last fields
    // are overwritten with their defaults.
    RunWrite write(CrewId crewId, const QString& discipline = u"sprint"_s, int attempt = 1) const
    {
        RunWrite w;
        w.crewId = crewId;
        w.discipline = discipline;
        w.attempt = attempt;
        return w;
    }

    // Reads through loadRuns for the main category only, so it cannot find a run of the foreign
    // crew. It returns a copy, which goes stale after the next write and has to be fetched again.
    std::optional<RunRecord> find(CrewId crewId, const QString& discipline = u"sprint"_s, int attempt = 1) const
    {
        for (const RunRecord& r : loadRuns(db, discipline, cat, attempt))
            if (r.crewId == crewId)
                return r;
        return std::nullopt;
    }

    CategoryId cat = 0;
    CategoryId other = 0;
    CrewId a = 0;
    CrewId b = 0;
    CrewId foreign = 0;
};

TEST_F(RunStorageTest, SaveRunKeepsClockReadingsNotGiven)
{
    RunWrite w = write(a);
    // The clock fields are an optional inside an optional: an unset outer value means "leave as
    // stored", an inner none means "clear", and a number replaces the reading. Wrapping in OptCs
    // makes the inner level explicit.
    w.startCs = OptCs(10 * kHour);
    w.finishCs = OptCs(10 * kHour + 9000);
    w.timeManual = true;
    w.timeCs = 9000;
    const RunId id = saveRun(db, w);

    // A later write naming only the outcome keeps start, finish and the manual flag.
    RunWrite outcome = write(a);
    // The time is repeated because it is not kept between writes; the later write that omits it
    // leaves the run without a time.
    outcome.timeCs = 9000;
    outcome.status = u"dnf"_s;
    outcome.forcedLast = true;
    outcome.forcedLastReason = u"x"_s;
    // Crew, discipline and attempt identify a run, so saving again updates the same row and
    // returns the same id.
    EXPECT_EQ(saveRun(db, outcome), id);
    std::optional<RunRecord> r = find(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->startCs, 10 * kHour);
    EXPECT_EQ(r->finishCs, 10 * kHour + 9000);
    EXPECT_TRUE(r->timeManual);
    EXPECT_EQ(r->status, u"dnf"_s);
    EXPECT_TRUE(r->forcedLast);
    EXPECT_EQ(r->forcedLastReason, u"x"_s);

    // Clearing is explicit: an inner none.
    RunWrite clear = write(a);
    clear.startCs = OptCs();
    clear.timeManual = false;
    saveRun(db, clear);
    r = find(a);
    EXPECT_EQ(r->startCs, std::nullopt);
    EXPECT_EQ(r->finishCs, 10 * kHour + 9000);
    EXPECT_FALSE(r->timeManual);
    // The write did not mention time or status, so the stored 9000 is gone and dnf has gone back
    // to ok.
    EXPECT_EQ(r->timeCs, std::nullopt);
    EXPECT_EQ(r->status, u"ok"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 1);

    // A new row without clock readings starts empty.
    saveRun(db, write(b));
    r = find(b);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->startCs, std::nullopt);
    EXPECT_EQ(r->finishCs, std::nullopt);
    EXPECT_FALSE(r->timeManual);
}

TEST_F(RunStorageTest, BadRunsAreRefusedAndNothingIsWritten)
{
    // Each entry breaks one rule: an unknown status, attempt 0, a negative time, a negative start,
    // and a finish of exactly one full day. Clock readings therefore run from 0 up to, but not
    // including, kCsPerDay.
    std::vector<RunWrite> bad;
    RunWrite w = write(a);
    w.status = u"nc"_s;
    bad.push_back(w);
    w = write(a, u"sprint"_s, 0);
    bad.push_back(w);
    w = write(a);
    w.timeCs = -1;
    bad.push_back(w);
    w = write(a);
    w.startCs = OptCs(-5);
    bad.push_back(w);
    w = write(a);
    w.finishCs = OptCs(kCsPerDay);
    bad.push_back(w);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(saveRun(db, bad[i]), Error);
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 0);
}

TEST_F(RunStorageTest, LoadRunsByAttemptAndCategoryWithPenaltiesAndGates)
{
    // The second crew is saved first so that row-id order can be told apart from the order in
    // which the crews were created.
    saveRun(db, write(b, u"slalom"_s, 1));
    saveRun(db, write(a, u"slalom"_s, 1));
    saveRun(db, write(a, u"slalom"_s, 2));
    saveRun(db, write(foreign, u"slalom"_s, 1));
    savePenalties(db, a, u"slalom"_s, 1,
                  {{u"water_touch"_s, 2, std::nullopt}, {u"false_start"_s, 1, std::nullopt},
                   {u"other"_s, 1, 7}});
    // The list is positional: the value at index i belongs to gate i + 1, and zeros are not
    // stored. {0, 50, 0, 5} comes back as gate 2 with 50 and gate 4 with 5.
    saveGatePenalties(db, a, u"slalom"_s, 1, {0, 50, 0, 5});

    const std::vector<RunRecord> first = loadRuns(db, u"slalom"_s, cat, 1);
    // Fatal, since the next checks index both elements.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].crewId, b); // row-id order
    EXPECT_EQ(first[1].crewId, a);
    EXPECT_EQ(first[1].penalties,
              (std::vector<RunPenalty>{{u"water_touch"_s, 2, std::nullopt}, {u"false_start"_s, 1, std::nullopt},
                                       {u"other"_s, 1, 7}}));
    EXPECT_EQ(first[1].gates, (std::vector<GatePenalty>{{2, 50}, {4, 5}}));
    EXPECT_TRUE(first[0].penalties.empty());
    EXPECT_TRUE(first[0].gates.empty());

    const std::vector<RunRecord> second = loadRuns(db, u"slalom"_s, cat, 2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].attempt, 2);
    EXPECT_TRUE(second[0].gates.empty());
    EXPECT_TRUE(loadRuns(db, u"sprint"_s, cat).empty());
}

TEST_F(RunStorageTest, PenaltiesReplaceTheRunsEntries)
{
    // The third value is seconds per occurrence. It is none for a code whose seconds are already
    // known, and given for one that is not.
    savePenalties(db, a, u"sprint"_s, 1, {{u"false_start"_s, 1, std::nullopt}, {u"legacy_code"_s, 2, 3}});
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 1); // the run was created for them
    std::optional<RunRecord> r = find(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, u"ok"_s);
    EXPECT_EQ(r->penalties.size(), 2u);
    // The unknown code keeps its stored seconds and counts them.
    EXPECT_EQ(penaltyTotalCs(r->penalties), 5000 + 600);

    // A save replaces the whole set; it does not merge, so both earlier codes disappear.
    savePenalties(db, a, u"sprint"_s, 1, {{u"corridor"_s, 1, std::nullopt}});
    r = find(a);
    EXPECT_EQ(r->penalties, (std::vector<RunPenalty>{{u"corridor"_s, 1, std::nullopt}}));

    // One refusal per row: a code listed twice, a negative count, negative seconds, and an empty
    // code.
    const std::vector<std::vector<RunPenalty>> bad = {
        {{u"corridor"_s, 1, std::nullopt}, {u"corridor"_s, 2, std::nullopt}},
        {{u"corridor"_s, -1, std::nullopt}},
        {{u"other"_s, 1, -10}},
        {{u""_s, 1, std::nullopt}},
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(savePenalties(db, a, u"sprint"_s, 1, bad[i]), Error);
        // A refused set must leave the previous entries whole, not half removed.
        EXPECT_EQ(find(a)->penalties, (std::vector<RunPenalty>{{u"corridor"_s, 1, std::nullopt}}));
    }
    // An empty list removes the penalties but keeps the run itself, which is why the result of
    // find can be dereferenced.
    savePenalties(db, a, u"sprint"_s, 1, {});
    EXPECT_TRUE(find(a)->penalties.empty());
}

TEST_F(RunStorageTest, GatePenalties)
{
    // Caught by hand because the message matters here: it must name gate 3, counted from one, for
    // the value at index 2.
    try {
        saveGatePenalties(db, a, u"slalom"_s, 1, {5, 0, 10});
        FAIL() << "expected a refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Штраф на воротах 3: 10 — бывает только 5 или 50 (V.16.18, V.16.19)"_s);
    }
    EXPECT_THROW(saveGatePenalties(db, a, u"slalom"_s, 1, {-5}), Error);
    // The first refused list began with a valid 5, yet no run was created: a bad value anywhere
    // stops the whole write.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 0);

    // Clearing every cell of a crew without a run creates nothing.
    saveGatePenalties(db, a, u"slalom"_s, 1, {0, 0, 0});
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 0);

    saveGatePenalties(db, a, u"slalom"_s, 2, {5, 0, 50});
    EXPECT_EQ(find(a, u"slalom"_s, 2)->gates, (std::vector<GatePenalty>{{1, 5}, {3, 50}}));
    // The shorter list also replaces everything: gates 1 and 3 lose their penalties although gate
    // 3 lies beyond its end.
    saveGatePenalties(db, a, u"slalom"_s, 2, {0, 5});
    EXPECT_EQ(find(a, u"slalom"_s, 2)->gates, (std::vector<GatePenalty>{{2, 5}}));
    // Clearing an existing run's cells removes its gate rows, never storing zero.
    saveGatePenalties(db, a, u"slalom"_s, 2, {0, 0});
    EXPECT_TRUE(find(a, u"slalom"_s, 2)->gates.empty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM gate_penalty"_s), 0);
    // The run created by the first real penalty outlives its gate rows.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 1);
}

TEST_F(RunStorageTest, EnsureAndDeleteRun)
{
    // Returns the id of the existing run or creates an empty one, so repeated calls are harmless;
    // another attempt is a separate run.
    const RunId id = ensureRun(db, a, u"long"_s, 1);
    EXPECT_EQ(ensureRun(db, a, u"long"_s, 1), id);
    EXPECT_NE(ensureRun(db, a, u"long"_s, 2), id);
    // Gives the run both kinds of dependent rows, so the counts after the deletion show that they
    // go with it.
    savePenalties(db, a, u"long"_s, 1, {{u"blocking"_s, 1, std::nullopt}});
    saveGatePenalties(db, a, u"long"_s, 1, {5});
    deleteRun(db, a, u"long"_s, 1);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run WHERE attempt = 1"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run_penalty"_s), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM gate_penalty"_s), 0);
    // The run for attempt 2 is untouched, because deletion is limited to a single attempt.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM run"_s), 1);
}

TEST_F(RunStorageTest, ResultDataDetection)
{
    struct Case {
        const char* name;
        // Each action is stored and run later inside the loop, after the tables have been emptied;
        // running it while the table is built would mix the cases.
        std::function<void()> record;
        bool expected;
    };
    // A run row alone is not result data; some field must differ from an empty run. A start of 0
    // does count, since presence matters and not the value, and so does a reason without its flag.
    // An earned rank counts even with no run at all, but only in the discipline asked about.
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"an empty run", [&] { ensureRun(db, a, u"sprint"_s, 1); }, false},
        {"another category", [&] {
             RunWrite w = write(foreign);
             w.finishCs = OptCs(100);
             saveRun(db, w);
         }, false},
        {"another discipline", [&] {
             RunWrite w = write(a, u"long"_s);
             w.status = u"dns"_s;
             saveRun(db, w);
         }, false},
        {"start", [&] {
             RunWrite w = write(a);
             w.startCs = OptCs(0);
             saveRun(db, w);
         }, true},
        {"finish", [&] {
             RunWrite w = write(a);
             w.finishCs = OptCs(100);
             saveRun(db, w);
         }, true},
        {"time", [&] {
             RunWrite w = write(a);
             w.timeCs = 100;
             saveRun(db, w);
         }, true},
        {"manual", [&] {
             RunWrite w = write(a);
             w.timeManual = true;
             saveRun(db, w);
         }, true},
        {"status", [&] {
             RunWrite w = write(a);
             w.status = u"dns"_s;
             saveRun(db, w);
         }, true},
        {"forced last", [&] {
             RunWrite w = write(a);
             w.forcedLast = true;
             saveRun(db, w);
         }, true},
        {"reason only", [&] {
             RunWrite w = write(a);
             w.forcedLastReason = u"x"_s;
             saveRun(db, w);
         }, true},
        {"penalty", [&] { savePenalties(db, a, u"sprint"_s, 1, {{u"corridor"_s, 1, std::nullopt}}); }, true},
        {"gate penalty", [&] { saveGatePenalties(db, a, u"sprint"_s, 1, {5}); }, true},
        {"rank earned", [&] { setRankEarned(db, b, u"sprint"_s, u"I"_s); }, true},
        {"rank earned elsewhere", [&] { setRankEarned(db, b, u"long"_s, u"I"_s); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ranks live in crew_discipline and not in run, so both tables are cleared; otherwise data
        // from one case would make later false cases fail.
        db.exec(u"DELETE FROM run; DELETE FROM crew_discipline;"_s);
        c.record();
        EXPECT_EQ(hasResultData(db, u"sprint"_s, cat), c.expected);
    }
}

TEST_F(RunStorageTest, RanksEarned)
{
    // Takes a rank from the offered list, since only listed ranks are accepted.
    const QString rank = sportRanks().front();
    setRankEarned(db, a, u"sprint"_s, rank);
    setRankEarned(db, b, u"sprint"_s, u"I"_s);
    // A second rank for the same crew and discipline overwrites the first, so only "II" is loaded.
    setRankEarned(db, b, u"sprint"_s, u"II"_s);
    EXPECT_EQ(loadRanksEarned(db, u"sprint"_s, cat), (std::map<CrewId, QString>{{a, rank}, {b, u"II"_s}}));
    EXPECT_TRUE(loadRanksEarned(db, u"slalom"_s, cat).empty());
    // Recording a rank creates a crew_discipline row, and that row must not make the crew look
    // withdrawn.
    EXPECT_TRUE(participates(db, a, u"sprint"_s));

    // Cleared on a crew that takes part: the row carried nothing else and goes.
    setRankEarned(db, a, u"sprint"_s, u""_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_discipline WHERE crew_id = ?"_s, {a}), 0);
    // Cleared on a crew that does not take part: the row stays.
    setParticipation(db, b, u"sprint"_s, false);
    setRankEarned(db, b, u"sprint"_s, u""_s);
    // This row still says that the crew does not take part. Deleting it along with the rank would
    // lose that, as a crew with no row counts as taking part.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM crew_discipline WHERE crew_id = ? AND participates = 0"_s, {b}), 1);
    EXPECT_TRUE(loadRanksEarned(db, u"sprint"_s, cat).empty());

    EXPECT_THROW(setRankEarned(db, a, u"sprint"_s, u"чемпион"_s), Error);
}

} // namespace
} // namespace plyx
