/*
 * Checks the start-order logic in two layers: functions that compute defaults, labels, time series
 * and clash warnings from their arguments alone, and functions that store order settings and start
 * lists in a database per discipline and category. The first layer is mostly run from tables of
 * cases, with a trace that names the failing row. The second layer uses a fixture with one main
 * category and a second one that must stay unaffected. Its tests write through the save and set
 * functions, read back through the load functions, and compare short strings for crew order and
 * times. Within a test, later steps often start from the rows that earlier ones left, so their
 * order matters.
 */
#include "core/startlists.h"

#include "CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;

// ---- Pure parts ------------------------------------------------------------------

TEST(StartListDefaults, DefaultOrderAndModesPerDiscipline)
{
    // An empty direction means the discipline's default mode has no rating direction, as with the
    // sprint draw.
    struct Case {
        QString discipline;
        QString mode;
        QString direction;
        QStringList modes;
    };
    // QStringList equality is order-sensitive, so the allowed modes must come back in exactly this
    // sequence. The long discipline has its own list because a draw is not allowed there.
    const QStringList all = {u"draw"_s, u"rating"_s, u"copy"_s, u"manual"_s};
    const std::vector<Case> cases = {
        {u"sprint"_s, u"draw"_s, u""_s, all},
        {u"long"_s, u"rating"_s, u"direct"_s, {u"rating"_s, u"copy"_s, u"manual"_s}},
        {u"parallel"_s, u"rating"_s, u"reverse"_s, all},
        {u"slalom"_s, u"rating"_s, u"reverse"_s, all},
        {u"combined"_s, u"rating"_s, u"reverse"_s, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discipline.toStdString());
        const StartOrderDefault d = defaultStartOrder(c.discipline);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.direction, c.direction);
        EXPECT_EQ(allowedStartModes(c.discipline), c.modes);

        // The full settings must agree with the short default on mode and direction, and add
        // values that are the same for every discipline in the table. QString treats null and
        // empty as equal, so the QString() checks accept either form of an unset text.
        const StartOrderSettings s = startOrderDefaults(c.discipline);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.direction, c.direction);
        EXPECT_EQ(s.sourceDiscipline, QString());
        EXPECT_EQ(s.firstStart, u"14:00"_s);
        EXPECT_EQ(s.intervalMinutes, 2);
        EXPECT_FALSE(s.massStart);
        EXPECT_EQ(s.secondStart, QString());
        EXPECT_EQ(s.startDate, QString());
    }
}

TEST(StartListDefaults, Labels)
{
    EXPECT_EQ(startModeLabel(u"draw"_s), u"Жеребьёвка"_s);
    EXPECT_EQ(startModeLabel(u"rating"_s), u"По рейтингу"_s);
    EXPECT_EQ(startModeLabel(u"copy"_s), u"Как в предыдущей дисциплине"_s);
    EXPECT_EQ(startModeLabel(u"manual"_s), u"Вручную"_s);
    // An unknown code comes back unchanged instead of as an empty label, and the direction labels
    // follow the same rule.
    EXPECT_EQ(startModeLabel(u"lottery"_s), u"lottery"_s);
    EXPECT_EQ(ratingDirectionLabel(u"reverse"_s), u"Обратный (слабые первыми)"_s);
    EXPECT_EQ(ratingDirectionLabel(u"direct"_s), u"Прямой (сильные первыми)"_s);
    EXPECT_EQ(ratingDirectionLabel(u"sideways"_s), u"sideways"_s);
}

TEST(StartListTimes, SeriesFromTheFirstStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An empty expected list stands both for a count of zero and for refused input. Refusal gives
    // no times at all, not a partial series.
    struct Case {
        QString first;
        double interval;
        int count;
        QStringList expected;
    };
    // Times wrap at midnight: 23:30 plus 45 and 90 minutes gives 00:15 and 01:00. With an interval
    // of 1.5 the offsets are 0, 1.5 and 3 minutes, shown as 10:00, 10:01 and 10:03, so the
    // fraction is dropped from each offset and not from the interval, which would give 10:02 at
    // the end. Surrounding spaces and a one-digit hour are accepted; seconds, a dot separator,
    // out-of-range parts and a negative, NaN or infinite interval are not.
    const std::vector<Case> cases = {
        {u"14:00"_s, 2, 3, {u"14:00:00"_s, u"14:02:00"_s, u"14:04:00"_s}},
        {u"23:58"_s, 1, 3, {u"23:58:00"_s, u"23:59:00"_s, u"00:00:00"_s}},
        {u"23:30"_s, 45, 3, {u"23:30:00"_s, u"00:15:00"_s, u"01:00:00"_s}},
        {u"9:05"_s, 10, 2, {u"09:05:00"_s, u"09:15:00"_s}},
        {u"  10:00 "_s, 0, 3, {u"10:00:00"_s, u"10:00:00"_s, u"10:00:00"_s}},
        {u"10:00"_s, 1.5, 3, {u"10:00:00"_s, u"10:01:00"_s, u"10:03:00"_s}},
        {u"10:00"_s, 2, 0, {}},
        {u"14:00:30"_s, 2, 3, {}},
        {u"25:00"_s, 2, 3, {}},
        {u"14:60"_s, 2, 3, {}},
        {u"14.00"_s, 2, 3, {}},
        {u"140:00"_s, 2, 3, {}},
        {u""_s, 2, 3, {}},
        {u"14:00"_s, -1, 3, {}},
        {u"14:00"_s, nan, 3, {}},
        {u"14:00"_s, inf, 3, {}},
    };
    // The interval is part of the trace because several rows share the first start 14:00.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.first + u" / "_s + QString::number(c.interval)).toStdString());
        EXPECT_EQ(startTimes(c.first, c.interval, c.count), c.expected);
    }
}

TEST(StartListTimes, MassStartGivesEveryoneTheFirstTime)
{
    // One settings object is used throughout and only the mass start flag changes, so the
    // three-minute interval is still set when all three crews get 11:00:00.
    StartOrderSettings s = startOrderDefaults(u"long"_s);
    s.firstStart = u"11:00"_s;
    s.intervalMinutes = 3;
    EXPECT_EQ(startTimesFor(s, 3), (QStringList{u"11:00:00"_s, u"11:03:00"_s, u"11:06:00"_s}));
    s.massStart = true;
    EXPECT_EQ(startTimesFor(s, 3), (QStringList{u"11:00:00"_s, u"11:00:00"_s, u"11:00:00"_s}));
    // A mass start makes equal first times intended, so the clash check is switched off for it.
    // With the flag cleared, sprint and slalom are checked again, while long stays exempt either
    // way.
    EXPECT_FALSE(checksFirstAttemptClashes(u"sprint"_s, s));
    s.massStart = false;
    EXPECT_TRUE(checksFirstAttemptClashes(u"sprint"_s, s));
    EXPECT_TRUE(checksFirstAttemptClashes(u"slalom"_s, s));
    EXPECT_FALSE(checksFirstAttemptClashes(u"long"_s, s));
}

TEST(StartListTimes, DeviationFromTheDefaultAtFederalLevels)
{
    struct Case {
        QString level;
        QString discipline;
        QString mode;
        QString direction;
        bool deviates;
    };
    // Direction counts only where the default has one: a sprint draw marked direct does not
    // deviate, but a slalom rating with an empty direction does, since its default is reverse. At
    // level other, even a changed mode is not reported.
    const std::vector<Case> cases = {
        {u"ЧР"_s, u"sprint"_s, u"draw"_s, u""_s, false},
        {u"ЧР"_s, u"sprint"_s, u"draw"_s, u"direct"_s, false}, // the default has no direction
        {u"ЧР"_s, u"sprint"_s, u"rating"_s, u"reverse"_s, true},
        {u"КР"_s, u"long"_s, u"rating"_s, u"direct"_s, false},
        {u"КР"_s, u"long"_s, u"rating"_s, u"reverse"_s, true},
        {u"ПР"_s, u"slalom"_s, u"rating"_s, u""_s, true},
        {u"ВС"_s, u"slalom"_s, u"copy"_s, u"reverse"_s, true},
        {u"other"_s, u"slalom"_s, u"copy"_s, u""_s, false},
        {u"other"_s, u"sprint"_s, u"manual"_s, u""_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.level + u" "_s + c.discipline + u" "_s + c.mode + u" "_s + c.direction).toStdString());
        // Starting from the defaults and overriding two fields ties the result to mode and
        // direction alone.
        StartOrderSettings s = startOrderDefaults(c.discipline);
        s.mode = c.mode;
        s.direction = c.direction;
        EXPECT_EQ(startOrderDeviates(c.level, c.discipline, s), c.deviates);
    }
}

TEST(StartListClashes, EqualTimesGiveOneWarningPerGroup)
{
    // Times with and without seconds are mixed on purpose: 10:00 and 10:00:00 must fall into the
    // same group.
    const std::vector<StartTimeEntry> entries = {
        {1, u"Вега №1"_s, u"10:00:00"_s},
        {2, u"Бия №2"_s, u"10:02"_s},
        {3, u"Катунь"_s, u"10:00"_s},
        {4, u"Чуя №4"_s, u"10:02:00"_s},
        {5, u"Обь №5"_s, u"10:04:00"_s},
        {6, u"Иня №6"_s, u"10:0"_s},   // unreadable: left out
        {7, u"Томь №7"_s, u""_s},      // not set: left out
        {8, u"Кемь №8"_s, u""_s},
    };
    // Crews 1 and 3 share 10:00:00, and 2 and 4 share 10:02:00, giving two messages. The ids form
    // one flat list, 1, 2, 3, 4, and are not ordered group by group as 1, 3, 2, 4. Crews 7 and 8
    // both have an empty time, yet that is no clash.
    const StartTimeClashes clashes = sameStartTimeClashes(entries, kSecondAttemptLabel);
    EXPECT_EQ(clashes.messages,
              (QStringList{u"Время старта 10:00:00 совпадает у экипажей «Вега №1», «Катунь» (2-я попытка)"_s,
                           u"Время старта 10:02:00 совпадает у экипажей «Бия №2», «Чуя №4» (2-я попытка)"_s}));
    EXPECT_EQ(clashes.crewIds, (std::vector<CrewId>{1, 2, 3, 4}));

    // Comparison is to the second, so a difference of one second is enough to avoid a warning.
    const StartTimeClashes none = sameStartTimeClashes({{1, u"A"_s, u"10:00:00"_s}, {2, u"B"_s, u"10:00:01"_s}},
                                                       kFirstAttemptLabel);
    EXPECT_TRUE(none.messages.isEmpty());
    EXPECT_TRUE(none.crewIds.empty());
}

// ---- Stored settings and lists ----------------------------------------------------

class StartListTest : public CompetitionFixture {
protected:
    // Crew numbers run from 1 to 4 while indices into crews run from 0 to 3, so index 0 in the
    // expected strings is the crew numbered 1. The foreign crew also has number 1, but in the
    // other category.
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        cat = category(u"R4"_s, u"open"_s, u"M"_s);
        other = category(u"R6"_s, u"open"_s, u"M"_s);
        for (int i = 1; i <= 4; ++i)
            crews.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), i));
        foreign = crew(other, team(u"Чужие"_s), 1);
    }

    // Renders each entry as index@position in the order loadStartList returns it, so one
    // comparison covers both sequence and numbering. For example, crews[2] at position 5 becomes
    // 2@5.
    QStringList positions(const QString& discipline) const
    {
        QStringList out;
        for (const StartListEntry& e : loadStartList(db, discipline, cat))
            out.append(u"%1@%2"_s.arg(indexOf(e.crewId)).arg(e.position));
        return out;
    }

    QStringList times(const QString& discipline, bool second = false) const
    {
        QStringList out;
        for (const StartListEntry& e : loadStartList(db, discipline, cat))
            out.append(second ? e.startTime2.value_or(u"<none>"_s) : e.startTime);
        return out;
    }

    // Gives -1 for a crew outside the main four, so a stray entry shows up in the compared
    // strings.
    int indexOf(CrewId id) const
    {
        for (std::size_t i = 0; i < crews.size(); ++i)
            if (crews[i] == id)
                return static_cast<int>(i);
        return -1;
    }

    // Saves crews at positions 1, 2, 3 and so on in the given order. Crews beyond the end of
    // firstTimes get an empty first time, and second times are passed as not given, so any already
    // stored are kept.
    void list(const QString& discipline, const std::vector<CrewId>& order, const QStringList& firstTimes = {})
    {
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < order.size(); ++i)
            entries.push_back({order[i], static_cast<int>(i) + 1,
                               i < static_cast<std::size_t>(firstTimes.size()) ? firstTimes[qsizetype(i)] : QString(),
                               std::nullopt});
        saveStartList(db, discipline, cat, entries);
    }

    CategoryId cat = 0;
    CategoryId other = 0;
    std::vector<CrewId> crews;
    CrewId foreign = 0;
};

TEST_F(StartListTest, SettingsAreAbsentUntilStoredThenRoundTrip)
{
    // Asking for settings or defaults must not write anything: the table is still empty after both
    // reads.
    EXPECT_FALSE(loadStartOrderSettings(db, u"slalom"_s, cat).has_value());
    EXPECT_EQ(startOrderSettingsOrDefaults(db, u"slalom"_s, cat), startOrderDefaults(u"slalom"_s));
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_order"_s), 0);

    StartOrderSettings s{u"copy"_s, u""_s, u"sprint"_s, u"09:30"_s, 3, false, u"13:00"_s, u"2024-07-05"_s};
    saveStartOrderSettings(db, u"slalom"_s, cat, s);
    EXPECT_EQ(loadStartOrderSettings(db, u"slalom"_s, cat), s);
    // Empty optional texts are NULL in the nullable columns.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_order WHERE direction IS NULL AND source_discipline = 'sprint'"_s), 1);

    // Saving again for the same discipline and category replaces the row, so the count stays at 1
    // and the other category still has no settings.
    s = {u"rating"_s, u"direct"_s, u""_s, u"10:00"_s, 0, true, u""_s, u""_s};
    saveStartOrderSettings(db, u"slalom"_s, cat, s);
    EXPECT_EQ(loadStartOrderSettings(db, u"slalom"_s, cat), s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_order"_s), 1);
    EXPECT_FALSE(loadStartOrderSettings(db, u"slalom"_s, other).has_value());
}

TEST_F(StartListTest, SettingsWithUnknownValuesAreRefused)
{
    // Each attempt starts again from valid defaults so that exactly one field is wrong.
    StartOrderSettings bad = startOrderDefaults(u"sprint"_s);
    bad.mode = u"lottery"_s;
    EXPECT_THROW(saveStartOrderSettings(db, u"sprint"_s, cat, bad), Error);
    bad = startOrderDefaults(u"sprint"_s);
    bad.direction = u"sideways"_s;
    EXPECT_THROW(saveStartOrderSettings(db, u"sprint"_s, cat, bad), Error);
    bad = startOrderDefaults(u"sprint"_s);
    bad.intervalMinutes = -1;
    EXPECT_THROW(saveStartOrderSettings(db, u"sprint"_s, cat, bad), Error);
    // A refused save leaves no row behind.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM start_order"_s), 0);
}

TEST_F(StartListTest, ListsAreReadByPositionWithinTheCategory)
{
    // The other category's list is stored first, so the save that follows would expose any
    // replacement not limited to its own category.
    saveStartList(db, u"sprint"_s, other, {{foreign, 1, u"09:00:00"_s, std::nullopt}});
    // Entries are passed in the order 5, 1, 2 to show that reading sorts by position. The gap
    // between 2 and 5 is kept, not closed up.
    saveStartList(db, u"sprint"_s, cat,
                  {{crews[2], 5, u"10:04:00"_s, std::nullopt},
                   {crews[0], 1, u"10:00:00"_s, u"12:00:00"_s},
                   {crews[1], 2, u"10:02:00"_s, std::nullopt}});
    EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"0@1"_s, u"1@2"_s, u"2@5"_s}));
    EXPECT_EQ(times(u"sprint"_s), (QStringList{u"10:00:00"_s, u"10:02:00"_s, u"10:04:00"_s}));
    EXPECT_EQ(times(u"sprint"_s, true), (QStringList{u"12:00:00"_s, u""_s, u""_s}));
    // The other category's list is untouched by saving this one.
    ASSERT_EQ(loadStartList(db, u"sprint"_s, other).size(), 1u);
    EXPECT_TRUE(loadStartList(db, u"slalom"_s, cat).empty());
}

TEST_F(StartListTest, SavingKeepsSecondAttemptTimesNotGiven)
{
    saveStartList(db, u"slalom"_s, cat,
                  {{crews[0], 1, u"10:00:00"_s, u"12:00:00"_s}, {crews[1], 2, u"10:02:00"_s, u"12:02:00"_s}});
    // Reordered without second times: each crew keeps its own; a new crew gets none.
    saveStartList(db, u"slalom"_s, cat,
                  {{crews[1], 1, u"10:00:00"_s, std::nullopt},
                   {crews[0], 2, u"10:02:00"_s, std::nullopt},
                   {crews[2], 3, u"10:04:00"_s, std::nullopt}});
    // Second times follow the crew, not the position: crews[1] moves to first place and takes
    // 12:02:00 with it.
    EXPECT_EQ(times(u"slalom"_s, true), (QStringList{u"12:02:00"_s, u"12:00:00"_s, u""_s}));
    // A given value wins.
    saveStartList(db, u"slalom"_s, cat, {{crews[1], 1, u"10:00:00"_s, u""_s}});
    // Only one entry remains because a save replaces the whole list. An empty string clears the
    // stored second time, whereas nullopt would have kept it.
    EXPECT_EQ(times(u"slalom"_s, true), (QStringList{u""_s}));
}

TEST_F(StartListTest, InvalidListsAreRefusedAndTheStoredListStays)
{
    list(u"sprint"_s, {crews[0], crews[1]}, {u"10:00:00"_s, u"10:02:00"_s});
    // Three of these lists begin with a valid entry, so a save that wrote rows before finding the
    // error would show up in the stored list.
    const std::vector<std::vector<StartListEntry>> bad = {
        {{crews[0], 1, {}, {}}, {crews[1], 1, {}, {}}},  // repeated position
        {{crews[0], 1, {}, {}}, {crews[0], 2, {}, {}}},  // repeated crew
        {{crews[0], 0, {}, {}}},                         // position below 1
        {{crews[0], 1, {}, {}}, {foreign, 2, {}, {}}},   // crew of another category
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(saveStartList(db, u"sprint"_s, cat, bad[i]), Error);
        EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"0@1"_s, u"1@2"_s}));
    }
}

TEST_F(StartListTest, SecondStartRetimesTheListInItsOrder)
{
    // The list order differs from crew creation order, and its first times are two minutes apart
    // while the settings say three. This shows that second times follow list positions and the new
    // interval, giving 12:59, 13:02 and 13:05, while first times are not recalculated.
    list(u"slalom"_s, {crews[2], crews[0], crews[1]}, {u"10:00:00"_s, u"10:02:00"_s, u"10:04:00"_s});
    StartOrderSettings s = startOrderDefaults(u"slalom"_s);
    s.intervalMinutes = 3;
    s.secondStart = u"12:59"_s;
    saveSecondStart(db, u"slalom"_s, cat, s);
    EXPECT_EQ(loadStartOrderSettings(db, u"slalom"_s, cat), s);
    EXPECT_EQ(positions(u"slalom"_s), (QStringList{u"2@1"_s, u"0@2"_s, u"1@3"_s}));
    EXPECT_EQ(times(u"slalom"_s), (QStringList{u"10:00:00"_s, u"10:02:00"_s, u"10:04:00"_s}));
    EXPECT_EQ(times(u"slalom"_s, true), (QStringList{u"12:59:00"_s, u"13:02:00"_s, u"13:05:00"_s}));

    // An empty second start removes the second times from the whole list and leaves the first
    // times alone.
    s.secondStart.clear();
    saveSecondStart(db, u"slalom"_s, cat, s);
    EXPECT_EQ(times(u"slalom"_s, true), (QStringList{u""_s, u""_s, u""_s}));
    EXPECT_EQ(times(u"slalom"_s), (QStringList{u"10:00:00"_s, u"10:02:00"_s, u"10:04:00"_s}));
}

TEST_F(StartListTest, ManualPositions)
{
    list(u"sprint"_s, {crews[0], crews[1], crews[2]});
    // A taken position is reported by an exception with a message, so the text is checked here and
    // not just the fact of a throw.
    try {
        setStartPosition(db, u"sprint"_s, cat, crews[0], u"2"_s);
        FAIL() << "expected a refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Порядковый номер 2 уже занят"_s);
    }
    EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"0@1"_s, u"1@2"_s, u"2@3"_s}));

    // A gap is fine; the other positions stay.
    EXPECT_TRUE(setStartPosition(db, u"sprint"_s, cat, crews[0], u" 7 "_s));
    EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"1@2"_s, u"2@3"_s, u"0@7"_s}));
    // Its own position again is no clash.
    EXPECT_TRUE(setStartPosition(db, u"sprint"_s, cat, crews[0], u"7"_s));

    // Unusable text gives false instead of an exception and changes nothing. The last value is a
    // whole number but does not fit in a 32-bit int.
    for (const QString& text : {u"0"_s, u"-1"_s, u"abc"_s, u"1.5"_s, u""_s, u"99999999999"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(setStartPosition(db, u"sprint"_s, cat, crews[1], text));
    }
    EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"1@2"_s, u"2@3"_s, u"0@7"_s}));

    // A crew not yet listed joins the list at the typed position.
    EXPECT_TRUE(setStartPosition(db, u"sprint"_s, cat, crews[3], u"1"_s));
    EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"3@1"_s, u"1@2"_s, u"2@3"_s, u"0@7"_s}));

    // A crew of another category or one that left the discipline is refused.
    EXPECT_FALSE(setStartPosition(db, u"sprint"_s, cat, foreign, u"9"_s));
    // Once crews[3] leaves the discipline it also drops out of the list read back. The remaining
    // crews keep positions 2, 3 and 7 and do not move up.
    setParticipation(db, crews[3], u"sprint"_s, false);
    EXPECT_FALSE(setStartPosition(db, u"sprint"_s, cat, crews[3], u"9"_s));
    EXPECT_EQ(positions(u"sprint"_s), (QStringList{u"1@2"_s, u"2@3"_s, u"0@7"_s}));
}

TEST_F(StartListTest, ManualStartTimes)
{
    list(u"slalom"_s, {crews[0], crews[1]}, {u"10:00:00"_s, u"10:02:00"_s});
    struct Case {
        QString text;
        bool accepted;
        QString stored;
    };
    // The rows form a sequence on one crew: a refused text must leave the time stored by the last
    // accepted row, hence the repeated 10:06:30. Empty text is accepted and clears the time.
    const std::vector<Case> cases = {
        {u"10:05"_s, true, u"10:05:00"_s},
        {u" 10:06:30 "_s, true, u"10:06:30"_s},
        {u"10:5"_s, false, u"10:06:30"_s},
        {u"1005"_s, false, u"10:06:30"_s},
        {u"10:05:3"_s, false, u"10:06:30"_s},
        {u"25:00"_s, false, u"10:06:30"_s},
        {u"10:61"_s, false, u"10:06:30"_s},
        {u""_s, true, u""_s},
        {u"23:59:59"_s, true, u"23:59:59"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(setStartTime(db, u"slalom"_s, cat, crews[0], c.text, StartAttempt::First), c.accepted);
        // The second crew's time is compared as well, so an edit that touched more than its own
        // row would fail.
        EXPECT_EQ(times(u"slalom"_s), (QStringList{c.stored, u"10:02:00"_s}));
    }
    // Each attempt has its own time: setting the second leaves both crews' first times as they
    // were.
    EXPECT_TRUE(setStartTime(db, u"slalom"_s, cat, crews[1], u"12:02"_s, StartAttempt::Second));
    EXPECT_EQ(times(u"slalom"_s, true), (QStringList{u""_s, u"12:02:00"_s}));
    EXPECT_EQ(times(u"slalom"_s), (QStringList{u"23:59:59"_s, u"10:02:00"_s}));

    // An unlisted crew is appended after the last position.
    EXPECT_TRUE(setStartTime(db, u"slalom"_s, cat, crews[3], u"10:10"_s, StartAttempt::First));
    EXPECT_EQ(positions(u"slalom"_s), (QStringList{u"0@1"_s, u"1@2"_s, u"3@3"_s}));
    EXPECT_FALSE(setStartTime(db, u"slalom"_s, cat, foreign, u"10:10"_s, StartAttempt::First));
}

TEST_F(StartListTest, ClashLabelsAndTheCheckOverStoredCrews)
{
    // A crew without a number must be labelled by its team name alone, with no № part.
    const CrewId unnumbered = crew(cat, team(u"Без номера"_s), std::nullopt);
    std::vector<StartTimeEntry> entries;
    // Entries are built from stored crews through clashCrewLabel, so the names in the message
    // follow the order listCrews returns.
    for (const Crew& c : listCrews(db, cat))
        entries.push_back({c.id, clashCrewLabel(c), u"10:00"_s});
    const StartTimeClashes clashes = sameStartTimeClashes(entries, kFirstAttemptLabel);
    // Asserted, not just expected, because front() on an empty list would be undefined.
    ASSERT_EQ(clashes.messages.size(), 1);
    EXPECT_EQ(clashes.messages.front(),
              u"Время старта 10:00:00 совпадает у экипажей «Команда 1 №1», «Команда 2 №2», «Команда 3 №3», "
              u"«Команда 4 №4», «Без номера» (1-я попытка)"_s);
    EXPECT_EQ(clashes.crewIds.size(), 5u);
    EXPECT_EQ(clashes.crewIds.back(), unnumbered);
}

TEST_F(StartListTest, StartDatesOutsideTheCompetition)
{
    CompetitionChanges changes;
    changes.dateStart = u"2024-07-05"_s;
    changes.dateEnd = u"2024-07-07"_s;
    updateCompetition(db, changes, test::kCreatedAt);

    const auto withDate = [](const QString& discipline, const QString& date) {
        StartOrderSettings s = startOrderDefaults(discipline);
        s.startDate = date;
        return s;
    };
    // Settings are saved in a different order from the one expected below: the other category goes
    // first, and long precedes sprint. The result must therefore be ordered by category and
    // discipline, not by when rows were written.
    saveStartOrderSettings(db, u"long"_s, other, withDate(u"long"_s, u"2024-07-09"_s));
    saveStartOrderSettings(db, u"slalom"_s, other, withDate(u"slalom"_s, u"2024-07-06"_s)); // inside
    saveStartOrderSettings(db, u"long"_s, cat, withDate(u"long"_s, u"2024-07-01"_s));
    saveStartOrderSettings(db, u"sprint"_s, cat, withDate(u"sprint"_s, u"2024-07-08"_s));
    saveStartOrderSettings(db, u"parallel"_s, cat, withDate(u"parallel"_s, u""_s)); // no date

    const std::vector<StartDateIssue> issues = startDateIssues(db);
    // The date inside the competition and the empty date raise no issue, which leaves three of the
    // five saved settings. The size is asserted because the checks below index into the vector.
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].categoryId, cat);
    EXPECT_EQ(issues[0].discipline, u"sprint"_s);
    EXPECT_EQ(issues[1].categoryId, cat);
    EXPECT_EQ(issues[1].discipline, u"long"_s);
    EXPECT_EQ(issues[2].categoryId, other);
    EXPECT_EQ(issues[2].discipline, u"long"_s);
    // Dates are stored as year-month-day but shown as day.month.year, so 2024-07-08 appears as
    // 08.07.2024. Dates before the start and after the end get the same wording.
    EXPECT_EQ(issues[0].message, u"Дата старта 08.07.2024 вне дат соревнования (05.07.2024 – 07.07.2024)"_s);
    EXPECT_EQ(issues[1].message, u"Дата старта 01.07.2024 вне дат соревнования (05.07.2024 – 07.07.2024)"_s);
    EXPECT_EQ(issues[2].message, u"Дата старта 09.07.2024 вне дат соревнования (05.07.2024 – 07.07.2024)"_s);
}

} // namespace
} // namespace plyx
