/*
 * Checks a competition protocol's path from draft through preliminary to official, and back by
 * unlocking, with the journal entries and snapshots left on the way. The first tests feed pure
 * functions for wording, deadlines, clock times and snapshot comparison. The later ones use a
 * competition fixture's database: they record runs, publish, then approve, unlock or let a
 * deadline pass, and read back the record, the journal and the snapshots. The instants are passed
 * in as arguments, which makes the outcomes repeatable. Expected local times depend on the tests
 * running in a UTC+7 zone.
 */
#include "core/publication.h"

#include "core/combined.h"
#include "core/results.h"
#include "core/runs.h"
#include "host/Error.h"

#include "CompetitionFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTime>

#include <functional>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using test::CompetitionFixture;

const QString kSprint = u"sprint"_s;
const QString kParallel = u"parallel"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;
// Used as a discipline id like the others, with its own record, journal and snapshots, although
// its standing is computed from the other disciplines of the category.
const QString kCombined = u"combined"_s;

// The result is in UTC because the texts passed in end in "Z". Text that does not parse gives an
// invalid QDateTime instead of an error.
QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// The keys of the first object of a payload, in the order they are written.
QStringList firstObjectKeys(const QString& payload)
{
    const QString first = payload.section(u'}', 0, 0);
    QStringList keys;
    static const QRegularExpression key(u"\"(\\w+)\":"_s);
    for (const QRegularExpressionMatch& m : key.globalMatch(first))
        keys.append(m.captured(1));
    return keys;
}

// ---- Pure rules --------------------------------------------------------------------------

TEST(ProtocolStatusTexts, LeastAdvancedStatus)
{
    using S = ProtocolStatus;
    // Draft ranks below Preliminary, which ranks below Official, and one lagging protocol sets the
    // answer whatever its position. An empty list counts as Draft, so a document with nothing in
    // it never passes for official.
    const std::vector<std::pair<std::vector<S>, S>> cases = {
        {{}, S::Draft},
        {{S::Official}, S::Official},
        {{S::Official, S::Preliminary}, S::Preliminary},
        {{S::Preliminary, S::Draft, S::Official}, S::Draft},
    };
    for (const auto& [statuses, expected] : cases)
        EXPECT_EQ(leastAdvancedStatus(statuses), expected) << statuses.size();
}

TEST(ProtocolStatusTexts, DocumentStatusSummaryUsesTheRussianPlural)
{
    using S = ProtocolStatus;
    // Builds the list in the order official, preliminary, draft, from the number of each.
    const auto many = [](int official, int preliminary, int draft) {
        std::vector<S> statuses;
        statuses.insert(statuses.end(), std::size_t(official), S::Official);
        statuses.insert(statuses.end(), std::size_t(preliminary), S::Preliminary);
        statuses.insert(statuses.end(), std::size_t(draft), S::Draft);
        return statuses;
    };
    // The numbers probe the Russian plural rule: 21 takes the singular, 2 and 22 the form for few,
    // while 11, 12 and 111 take the form for many despite their last digit. Statuses with a zero
    // count are dropped, and the noun appears only after the official count.
    const std::vector<std::pair<std::vector<S>, QString>> cases = {
        {many(21, 0, 0), u"В документе: 21 официальный протокол"_s},
        {many(0, 3, 12), u"В документе: 3 предварительных, 12 черновиков"_s},
        {many(2, 1, 1), u"В документе: 2 официальных протокола, 1 предварительный, 1 черновик"_s},
        {many(11, 0, 22), u"В документе: 11 официальных протоколов, 22 черновика"_s},
        {many(111, 5, 0), u"В документе: 111 официальных протоколов, 5 предварительных"_s},
        {{}, QString()},
    };
    for (const auto& [statuses, expected] : cases)
        EXPECT_EQ(documentStatusSummary(statuses), expected);
}

TEST(ProtocolStatusTexts, UnfinishedCategoriesQuestion)
{
    using S = ProtocolStatus;
    // No value means there is nothing to ask, which covers both an empty document and one whose
    // categories are all official.
    EXPECT_EQ(unfinishedCategoriesQuestion({}), std::nullopt);
    EXPECT_EQ(unfinishedCategoriesQuestion({{u"R4 мужчины"_s, S::Official}}), std::nullopt);
    // Only the unfinished categories are listed, in their given order and each with its status.
    // The official one in the middle is skipped.
    EXPECT_EQ(unfinishedCategoriesQuestion(
                  {{u"R4 мужчины"_s, S::Draft}, {u"R4 женщины"_s, S::Official}, {u"R6 мужчины"_s, S::Preliminary}}),
              u"В документе есть незавершённые зачёты: R4 мужчины — черновик; R6 мужчины — предварительный. "
              u"Сохранить всё равно?"_s);
}

// The parallel sprint has a shorter protest period than the rest, 10 minutes against 20. An
// unreadable or empty publication time gives an empty deadline, not an exception.
TEST(ProtestPeriod, DefaultsAndDeadline)
{
    for (const QString& d : {kSprint, kSlalom, kLong, kCombined})
        EXPECT_EQ(defaultProtestMinutes(d), 20) << d.toStdString();
    EXPECT_EQ(defaultProtestMinutes(kParallel), 10);

    EXPECT_EQ(protestDeadline(u"2024-05-01T10:00:00.000Z"_s, 20), u"2024-05-01T10:20:00.000Z"_s);
    // Crossing midnight moves the date and keeps the milliseconds: 23:50:30.250 plus 15 minutes is
    // 00:05:30.250 on the next day.
    EXPECT_EQ(protestDeadline(u"2024-05-01T23:50:30.250Z"_s, 15), u"2024-05-02T00:05:30.250Z"_s);
    EXPECT_EQ(protestDeadline(QString(), 20), QString());
    EXPECT_EQ(protestDeadline(u"вчера"_s, 20), QString());
}

TEST(ProtestPeriod, ClockTimesAreStrictHoursAndMinutesOnTheGivenLocalDay)
{
    // The tests run in Novosibirsk, UTC+7: 2024-05-01T12:00Z is 19:00 on
    // 1 May there, and 2024-05-01T20:00Z is already 03:00 on 2 May.
    struct Case {
        const char* day;
        QString typed, instant;
    };
    // The typed time belongs to the local day of the given instant, not to its UTC day. With
    // 20:00Z on 1 May it is already 2 May locally, so "00:30" becomes 17:30Z on 1 May, earlier
    // than the instant itself.
    const Case cases[] = {
        {"2024-05-01T12:00:00.000Z", u"09:34"_s, u"2024-05-01T02:34:00.000Z"_s},
        {"2024-05-01T12:00:00.000Z", u"00:00"_s, u"2024-04-30T17:00:00.000Z"_s},
        {"2024-05-01T12:00:00.000Z", u"23:59"_s, u"2024-05-01T16:59:00.000Z"_s},
        {"2024-05-01T20:00:00.000Z", u"09:34"_s, u"2024-05-02T02:34:00.000Z"_s},
        {"2024-05-01T20:00:00.000Z", u"00:30"_s, u"2024-05-01T17:30:00.000Z"_s},
        {"2024-05-01T20:00:00.000Z", u"07:05"_s, u"2024-05-02T00:05:00.000Z"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.day) + " " + c.typed.toStdString());
        EXPECT_EQ(parseClockTime(c.typed, utc(QString::fromLatin1(c.day))), c.instant);
        // Formatting has to undo parsing, so the same row also checks the way back to the typed
        // text.
        EXPECT_EQ(formatClockTime(c.instant), c.typed);
    }

    const QDateTime day = utc(u"2024-05-01T12:00:00.000Z"_s);
    // Exactly two digits, a colon and two digits are accepted. A missing leading zero, a stray
    // space or added seconds are refused, as are values out of range such as 24:00 and 12:60.
    for (const QString& bad : {u"9:34"_s, u"24:00"_s, u"12:60"_s, u"12:3"_s, u"1234"_s, u" 12:30"_s, u"12:30:00"_s,
                               u"ab:cd"_s, QString()})
        EXPECT_EQ(parseClockTime(bad, day), std::nullopt) << bad.toStdString();
    EXPECT_EQ(formatClockTime(u"не время"_s), QString());
}

// ---- Snapshot comparison -----------------------------------------------------------------

SnapshotRow snapRow(CrewId id, const QString& label, std::vector<SnapshotField> rest = {})
{
    SnapshotRow row;
    row.set(u"crewId"_s, id);
    if (!label.isNull())
        row.set(u"label"_s, label);
    for (SnapshotField& f : rest)
        row.set(f.key, std::move(f.value));
    return row;
}

// A row is compared with itself here, including a field holding a null value: null on both sides
// is no change.
TEST(SnapshotDiff, EqualSnapshotsHaveNoChanges)
{
    const std::vector<SnapshotRow> rows = {snapRow(1, u"№1 Вега"_s, {{u"place"_s, 1}, {u"number"_s, Value()}})};
    EXPECT_TRUE(diffSnapshots(rows, rows).empty());
    EXPECT_TRUE(diffSnapshots({}, {}).empty());
}

// Rows are matched by crew id. A crew found on one side only yields a single change under the
// field "row", and its place and other fields are not listed one by one.
TEST(SnapshotDiff, AddedAndRemovedCrewsAreRowChangesOnly)
{
    const std::vector<SnapshotRow> previous = {snapRow(1, u"№1 Вега"_s, {{u"place"_s, 1}}),
                                               snapRow(2, u"№2 Орион"_s, {{u"place"_s, 2}})};
    // Crew 2 is unchanged and so must not appear in the result, even though the crew listed before
    // it has been replaced.
    const std::vector<SnapshotRow> current = {snapRow(3, u"№3 Лира"_s, {{u"place"_s, 1}}),
                                              snapRow(2, u"№2 Орион"_s, {{u"place"_s, 2}})};
    const std::vector<SnapshotChange> changes = diffSnapshots(previous, current);
    const std::vector<SnapshotChange> expected = {
        {1, u"row"_s, u"есть"_s, u"нет"_s},
        {3, u"row"_s, u"нет"_s, u"есть"_s},
    };
    EXPECT_EQ(changes, expected);
    // The removed crew has no row in the current snapshot, so its name can only come from the
    // previous one. That is why the wording function needs both lists.
    EXPECT_EQ(describeSnapshotChange(changes[0], previous, current), u"№1 Вега: убрана из протокола"_s);
    EXPECT_EQ(describeSnapshotChange(changes[1], previous, current), u"№3 Лира: добавлена в протокол"_s);
}

// Covers each kind of field difference in one crew: a changed value, a value becoming null, a
// number becoming text, a key that vanished and a key that appeared.
TEST(SnapshotDiff, FieldChangesInKeyOrderAndTheirWording)
{
    const std::vector<SnapshotRow> previous = {
        snapRow(1, u"№1 Вега"_s,
                {{u"number"_s, 1}, {u"timeCs"_s, 8345}, {u"status"_s, u"ok"_s}, {u"place"_s, 1},
                 {u"rank"_s, QString()}, {u"sprintPlace"_s, 2}, {u"extra"_s, u"a"_s}}),
    };
    const std::vector<SnapshotRow> current = {
        snapRow(1, u"№1 Вега-2"_s, // the label alone never counts as a change
                {{u"number"_s, 1}, {u"timeCs"_s, Value()}, {u"status"_s, u"dnf"_s}, {u"place"_s, u"1"_s},
                 {u"rank"_s, u"II"_s}, {u"sprintPlace"_s, 1}, {u"longPoints"_s, 400}}),
    };
    const std::vector<SnapshotChange> changes = diffSnapshots(previous, current);
    // Keys of the previous row first, then the new ones; a number and its text
    // differ as JSON; an absent key differs from any value.
    const QStringList expectedFields = {u"timeCs"_s, u"status"_s,  u"place"_s,     u"rank"_s,
                                        u"sprintPlace"_s, u"extra"_s, u"longPoints"_s};
    QStringList fields;
    for (const SnapshotChange& c : changes)
        fields.append(c.field);
    EXPECT_EQ(fields, expectedFields);

    // Values are formatted by the kind of field: 8345 cs is 83.45 s and reads 1:23,45, statuses
    // use their labels, and null, empty or absent values show as a dash. A key without special
    // wording, like "extra", is printed by its own name. The crew's name is taken from the current
    // label.
    const QStringList expectedTexts = {
        u"№1 Вега-2: время 1:23,45 → —"_s,
        u"№1 Вега-2: статус «Финишировал» → «Не финишировал»"_s,
        u"№1 Вега-2: место 1 → 1"_s,
        u"№1 Вега-2: разряд — → II"_s,
        u"№1 Вега-2: место в дисциплине «Спринт» 2 → 1"_s,
        u"№1 Вега-2: extra a → —"_s,
        u"№1 Вега-2: очки в дисциплине «Длинная гонка» — → 400"_s,
    };
    // Fatal on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(changes.size(), std::size_t(expectedTexts.size()));
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(describeSnapshotChange(changes[i], previous, current), expectedTexts[qsizetype(i)]);
}

// The current row exists but has no label, so the previous label is used. With no previous rows
// either, the crew is named by its id.
TEST(SnapshotDiff, CrewNameFallsBackToThePreviousLabelThenTheId)
{
    const std::vector<SnapshotRow> previous = {snapRow(4, u"№4 Вега"_s, {{u"total"_s, 10}})};
    const std::vector<SnapshotRow> current = {snapRow(4, QString(), {{u"total"_s, 20}})};
    const SnapshotChange change{4, u"total"_s, 10, 20};
    EXPECT_EQ(describeSnapshotChange(change, previous, current), u"№4 Вега: сумма очков 10 → 20"_s);
    EXPECT_EQ(describeSnapshotChange(change, {}, current), u"экипаж 4: сумма очков 10 → 20"_s);
}

// The keys zeta, alpha, mid are deliberately out of alphabetical order, so a writer or reader that
// sorts them would fail. The null value and the non-ASCII text must also survive the trip.
TEST(SnapshotPayload, RoundTripKeepsKeyOrderAndRejectsGarbage)
{
    const std::vector<SnapshotRow> rows = {
        snapRow(2, u"№2 «Вега»"_s, {{u"zeta"_s, 1}, {u"alpha"_s, Value()}, {u"mid"_s, u"текст"_s}})};
    const QString payload = snapshotPayload(rows);
    EXPECT_EQ(firstObjectKeys(payload), (QStringList{u"crewId"_s, u"label"_s, u"zeta"_s, u"alpha"_s, u"mid"_s}));
    EXPECT_EQ(parseSnapshotPayload(payload), rows);
    // Broken JSON, an object at the top level, an array of things other than objects and empty
    // input all raise an Error. None of them is read as an empty snapshot.
    for (const QString& bad : {u"{"_s, u"{}"_s, u"[1, 2]"_s, QString()})
        EXPECT_THROW(parseSnapshotPayload(bad), Error) << bad.toStdString();
}

// ---- Records, journal and transitions in a competition file ----------------------------------

class PublicationTest : public CompetitionFixture {
protected:
    // The base SetUp has to run first, since the helpers called after it write to the competition
    // it prepares. The category holds the sprint, the slalom and the combined event, so tests
    // needing the parallel sprint or the long race create a category of their own.
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, kSlalom, kCombined});
        for (int i = 1; i <= 2; ++i)
            crews.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), i, {athlete(u"Гребцов%1"_s.arg(i))}));
    }

    // Publishes as preliminary with a fixed journal text. A categoryId of 0 stands for the
    // fixture's own category, so 0 cannot be used here as a real id.
    void publish(const QString& discipline, const QString& at, int minutes = 20, bool autoApprove = false,
                 CategoryId categoryId = 0)
    {
        publishProtocol(db, {discipline, categoryId ? categoryId : cat, ProtocolStatus::Preliminary, at, minutes,
                             autoApprove, u"Опубликован предварительный протокол"_s});
    }

    // Throws when there is no record, which fails the test with a clear message instead of
    // dereferencing an empty optional. Tests that expect no record call getPublication directly.
    PublicationRecord record(const QString& discipline) const
    {
        const std::optional<PublicationRecord> r = getPublication(db, discipline, cat);
        if (!r)
            throw std::runtime_error("no publication record");
        return *r;
    }

    QStringList descriptions(const QString& discipline) const
    {
        QStringList texts;
        for (const ChangeLogEntry& e : listChangeLog(db, discipline, cat))
            texts.append(e.description);
        return texts;
    }

    // Counts the snapshots of all disciplines and categories, so a zero shows that nothing was
    // written anywhere.
    std::int64_t snapshotCount() const { return count(u"SELECT COUNT(*) FROM publication_snapshot"_s); }

    CategoryId cat = 0;
    // Filled by SetUp in creation order. GoogleTest builds a new fixture object for each test, so
    // it starts out empty every time.
    std::vector<CrewId> crews;
};

TEST_F(PublicationTest, RecordsUpsertAndSingleFieldSetters)
{
    EXPECT_EQ(getPublication(db, kSprint, cat), std::nullopt);
    // A protocol without a record counts as a draft. No row has to be created before the first
    // publication.
    EXPECT_EQ(resultStatus(db, kSprint, cat), ProtocolStatus::Draft);

    upsertPublication(db, kSprint, cat, kResultProtocol, ProtocolStatus::Preliminary, u"2024-05-01T10:00:00.000Z"_s);
    // The call left out the protest period and the automatic approval flag, so this also fixes
    // their defaults: 20 minutes and off.
    EXPECT_EQ(record(kSprint), (PublicationRecord{kSprint, cat, kResultProtocol, ProtocolStatus::Preliminary,
                                                  u"2024-05-01T10:00:00.000Z"_s, 20, false}));

    upsertPublication(db, kSprint, cat, kResultProtocol, ProtocolStatus::Official, u"2024-05-01T11:00:00.000Z"_s, 7,
                      true);
    EXPECT_EQ(record(kSprint), (PublicationRecord{kSprint, cat, kResultProtocol, ProtocolStatus::Official,
                                                  u"2024-05-01T11:00:00.000Z"_s, 7, true}));
    // The second write replaced the first for the same key. A second row would leave two competing
    // statuses for one protocol.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM publication"_s), 1);

    setAutoApprove(db, kSprint, cat, kResultProtocol, false);
    setPublishedAt(db, kSprint, cat, kResultProtocol, u"2024-05-01T12:00:00.000Z"_s);
    EXPECT_FALSE(record(kSprint).autoApprove);
    EXPECT_EQ(record(kSprint).publishedAt, u"2024-05-01T12:00:00.000Z"_s);
    // Each setter changes its own column only: the period of 7 minutes set by the second upsert is
    // still there.
    EXPECT_EQ(record(kSprint).protestMinutes, 7);
    // A start record is a different key and leaves the result record alone.
    EXPECT_EQ(getPublication(db, kSprint, cat, kStartProtocol), std::nullopt);
}

// A filter left empty matches everything, two filters have to match together, and the entries come
// back in the order they were appended.
TEST_F(PublicationTest, ChangeLogFiltersAndTheUnlockReason)
{
    const CategoryId other = category(u"R6"_s, u"open"_s, u"M"_s);
    appendChangeLog(db, u"t1"_s, kSprint, cat, u"Протокол разблокирован"_s, u"Протест №1"_s);
    appendChangeLog(db, u"t2"_s, kSlalom, cat, u"правка"_s);
    appendChangeLog(db, u"t3"_s, kSprint, other, u"Протокол разблокирован"_s, u"чужой"_s);
    appendChangeLog(db, u"t4"_s, kSprint, cat, u"Протокол разблокирован"_s, u"Протест №2"_s);
    // Has a description that merely begins with the unlock text. It is the newest entry, so
    // matching by prefix would wrongly return its reason in place of the one from t4.
    appendChangeLog(db, u"t5"_s, kSprint, cat, u"Протокол разблокирован повторно"_s, u"не то"_s);

    struct Case {
        std::optional<QString> discipline;
        std::optional<CategoryId> category;
        QStringList at;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s}},
        {kSprint, std::nullopt, {u"t1"_s, u"t3"_s, u"t4"_s, u"t5"_s}},
        {std::nullopt, other, {u"t3"_s}},
        {kSprint, cat, {u"t1"_s, u"t4"_s, u"t5"_s}},
    };
    for (const Case& c : cases) {
        QStringList at;
        for (const ChangeLogEntry& e : listChangeLog(db, c.discipline, c.category))
            at.append(e.at);
        EXPECT_EQ(at, c.at);
    }
    // An entry appended without a reason reads back as an empty string.
    EXPECT_EQ(listChangeLog(db, kSlalom, cat).front().reason, QString());

    EXPECT_EQ(lastUnlockReason(db, kSprint, cat), u"Протест №2"_s);
    EXPECT_EQ(lastUnlockReason(db, kSprint, other), u"чужой"_s);
    // A discipline that was never unlocked has an empty reason, although its journal is not empty.
    EXPECT_EQ(lastUnlockReason(db, kSlalom, cat), QString());
}

// Edits to a draft leave no trace. From publication on they are journalled, and after an unlock
// each edit also carries the reason for that unlock.
TEST_F(PublicationTest, ResultChangesAreJournalledOnlyOncePublished)
{
    const QDateTime now = utc(u"2024-05-01T10:05:00.000Z"_s);
    logResultChange(db, kSprint, cat, u"№1: время"_s, now);
    EXPECT_TRUE(listChangeLog(db).empty());

    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s);
    logResultChange(db, kSprint, cat, u"№1: время"_s, now);
    const ChangeLogEntry entry = listChangeLog(db, kSprint, cat).back();
    EXPECT_EQ(entry.at, u"2024-05-01T10:05:00.000Z"_s);
    EXPECT_EQ(entry.description, u"№1: время"_s);
    EXPECT_EQ(entry.reason, QString());
    EXPECT_EQ(entry.categoryId, cat);

    approveProtocol(db, kSprint, cat, now);
    // The spaces around the reason are there to be trimmed, as the check on the last entry shows.
    unlockProtocol(db, kSprint, cat, u"  Протест №2  "_s, now);
    logResultChange(db, kSprint, cat, u"№2: штраф"_s, now);
    EXPECT_EQ(listChangeLog(db, kSprint, cat).back().reason, u"Протест №2"_s);
}

// One publish call has to leave three things behind: the record, one journal entry and one
// snapshot, all stamped with the publication instant. It returns the id of the snapshot.
TEST_F(PublicationTest, PublishWritesRecordJournalAndSnapshotOfTheStartOrderRows)
{
    finishRun(crews[0], kSprint, 9500);
    // The second crew is the faster one, 90 s against 95 s, so start order and ranking order
    // differ. Without that, the row order check below could not tell them apart.
    finishRun(crews[1], kSprint, 9000);
    setRankEarned(db, crews[1], kSprint, u"III"_s);
    const std::int64_t id = publishProtocol(db, {kSprint, cat, ProtocolStatus::Preliminary,
                                                 u"2024-05-01T10:00:00.000Z"_s, 15, true,
                                                 u"Опубликован предварительный протокол"_s});

    EXPECT_EQ(record(kSprint), (PublicationRecord{kSprint, cat, kResultProtocol, ProtocolStatus::Preliminary,
                                                  u"2024-05-01T10:00:00.000Z"_s, 15, true}));
    const std::vector<ChangeLogEntry> log = listChangeLog(db);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at, u"2024-05-01T10:00:00.000Z"_s);
    EXPECT_EQ(log[0].description, u"Опубликован предварительный протокол"_s);

    const std::vector<ProtocolSnapshot> snapshots = listSnapshots(db, kSprint, cat);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].id, id);
    EXPECT_EQ(snapshots[0].status, ProtocolStatus::Preliminary);
    EXPECT_EQ(snapshots[0].publishedAt, u"2024-05-01T10:00:00.000Z"_s);

    const std::vector<ResultRow> results = disciplineResults(db, kSprint, cat);
    const std::vector<SnapshotRow>& rows = snapshots[0].rows;
    ASSERT_EQ(rows.size(), results.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].crewId(), results[i].crew.id); // start order, not ranking order
        // The values are compared with a fresh calculation of the results, so the snapshot must
        // hold what the results function gives for the same runs.
        EXPECT_EQ(rows[i].find(u"place")->value, Value(results[i].place));
        EXPECT_EQ(rows[i].find(u"points")->value, Value(results[i].points));
        EXPECT_EQ(rows[i].find(u"resultCs")->value, Value(results[i].resultCs));
    }
    EXPECT_EQ(rows[0].crewId(), crews[0]);
    EXPECT_EQ(rows[1].find(u"rank")->value, Value(u"III"_s));
    // A crew that earned no rank has an empty string in the snapshot, not a null and not a missing
    // key.
    EXPECT_EQ(rows[0].find(u"rank")->value, Value(QString()));

    const QString payload = db.get(u"SELECT payload FROM publication_snapshot"_s)->text("payload");
    // The text stored in the database is checked as well as the parsed rows, which fixes the key
    // order of a results payload.
    EXPECT_EQ(firstObjectKeys(payload),
              (QStringList{u"crewId"_s, u"label"_s, u"number"_s, u"team"_s, u"roster"_s, u"startTime"_s,
                           u"timeCs"_s, u"penaltyCs"_s, u"resultCs"_s, u"status"_s, u"place"_s, u"points"_s,
                           u"rank"_s}));
}

TEST_F(PublicationTest, SlalomSnapshotHoldsTheBestAttempt)
{
    // Crew 1: attempt 1 disqualified, attempt 2 100 s; crew 2 has not run.
    RunWrite voided;
    // Saved by hand because this attempt needs a status other than a finish.
    voided.crewId = crews[0];
    voided.discipline = kSlalom;
    voided.attempt = 1;
    voided.status = u"dsq_run"_s;
    saveRun(db, voided);
    finishRun(crews[0], kSlalom, 10000, 2);
    // Published only after both attempts are saved: the snapshot captures the state at this
    // moment.
    publish(kSlalom, u"2024-05-01T10:00:00.000Z"_s);

    const std::vector<ProtocolSnapshot> snapshots = listSnapshots(db, kSlalom, cat);
    ASSERT_EQ(snapshots.size(), 1u);
    const std::vector<SnapshotRow>& rows = snapshots[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].crewId(), crews[0]);
    EXPECT_EQ(rows[1].crewId(), crews[1]);
    struct Want {
        const char16_t* key;
        Value first, second;
    };
    // The first value belongs to the crew that finished its second attempt, the second to the crew
    // that has not run. The latter has status "ok" as well, so only its null time, result and
    // place show that it has no run. Its penalty and points are 0, not null.
    const Want want[] = {
        {u"timeCs", 10000, Value()}, {u"penaltyCs", 0, 0}, {u"resultCs", 10000, Value()},
        {u"status", u"ok", u"ok"},   {u"place", 1, Value()}, {u"points", 300, 0},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(QString::fromUtf16(w.key).toStdString());
        ASSERT_NE(rows[0].find(w.key), nullptr);
        EXPECT_EQ(rows[0].find(w.key)->value, w.first);
        EXPECT_EQ(rows[1].find(w.key)->value, w.second);
    }
}

// Rows follow the combined standing instead of the start order. Each discipline held in the
// category adds a place key and a points key after the common ones, so this payload has no
// parallel or long race keys.
TEST_F(PublicationTest, CombinedSnapshotFollowsTheStandingWithPerDisciplineKeys)
{
    finishRun(crews[0], kSprint, 9500);
    finishRun(crews[1], kSprint, 9000);
    // A crew without a start number still appears in the snapshot, with a null number. It comes
    // third here, after the two numbered crews.
    addCrew(db, cat, team(u"Без номера"_s), std::nullopt);
    publish(kCombined, u"2024-05-01T10:00:00.000Z"_s);

    const QString payload = db.get(u"SELECT payload FROM publication_snapshot"_s)->text("payload");
    EXPECT_EQ(firstObjectKeys(payload),
              (QStringList{u"crewId"_s, u"label"_s, u"number"_s, u"team"_s, u"roster"_s, u"total"_s, u"place"_s,
                           u"rank"_s, u"sprintPlace"_s, u"sprintPoints"_s, u"slalomPlace"_s, u"slalomPoints"_s}));

    const std::vector<SnapshotRow> rows = listSnapshots(db, kCombined, cat).front().rows;
    const std::vector<CombinedRow> standing = combinedStanding(db, cat);
    ASSERT_EQ(rows.size(), standing.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].crewId(), standing[i].crewId);
    // The second crew leads because it won the sprint, the only discipline with runs so far.
    EXPECT_EQ(rows[0].crewId(), crews[1]);
    EXPECT_TRUE(rows[0].find(u"slalomPlace")->value.isNull()); // slalom not held
    EXPECT_TRUE(rows[2].find(u"number")->value.isNull());
}

// Publishing is all or nothing: if the snapshot cannot be written, the record and the journal
// entry must not remain either.
TEST_F(PublicationTest, FailedPublishLeavesNothingBehind)
{
    finishRun(crews[0], kSprint, 9000);
    // The trigger makes the database refuse any snapshot insert, which forces a failure in the
    // middle of publishing. Being temporary, it belongs to this connection and is not stored in
    // the competition file.
    db.exec(u"CREATE TEMP TRIGGER refuse_snapshot BEFORE INSERT ON publication_snapshot "
            u"BEGIN SELECT RAISE(ABORT, 'снимок не записан'); END"_s);
    EXPECT_THROW(publish(kSprint, u"2024-05-01T10:00:00.000Z"_s), Error);
    EXPECT_EQ(getPublication(db, kSprint, cat), std::nullopt);
    EXPECT_TRUE(listChangeLog(db).empty());
    // The failed call must also have closed its transaction. If one stayed open, later writes
    // would hang on it.
    EXPECT_EQ(db.transactionDepth(), 0);

    db.exec(u"DROP TRIGGER refuse_snapshot"_s);
    // The same call succeeds once the obstacle is gone, so the failure left nothing that blocks
    // another try.
    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s);
    EXPECT_EQ(resultStatus(db, kSprint, cat), ProtocolStatus::Preliminary);
}

// Each case starts from a given state of the sprint record, tries one forbidden step and expects
// an Error with the record, the journal and the snapshots untouched.
TEST_F(PublicationTest, TransitionsRefusedFromTheWrongStateChangeNothing)
{
    const QDateTime now = utc(u"2024-05-01T11:00:00.000Z"_s);
    const QString at = u"2024-05-01T10:00:00.000Z"_s;
    const auto publishAs = [&](ProtocolStatus status, const QString& discipline, int minutes = 20,
                               const QString& when = u"2024-05-01T10:00:00.000Z"_s) {
        // Captures by value on purpose. The lambda runs later, in the loop, when the parameters
        // and any temporary strings bound to them are gone.
        return [=, this] { publishProtocol(db, {discipline, cat, status, when, minutes, false, u"x"_s}); };
    };
    struct Case {
        const char* name;
        std::optional<ProtocolStatus> state; // sprint record before the attempt; none: no record
        std::function<void()> attempt;
    };
    // Besides wrong states, the table has wrong arguments in a fitting state: a reason made only
    // of blanks, the time 25:00, a protest period of 0 minutes, and "10:00", which is a clock time
    // and not a full instant. An official protocol cannot be published straight over a draft
    // either.
    const std::vector<Case> cases = {
        {"approve a draft", std::nullopt, [&] { approveProtocol(db, kSprint, cat, now); }},
        {"approve an official protocol", ProtocolStatus::Official, [&] { approveProtocol(db, kSprint, cat, now); }},
        {"unlock a draft", std::nullopt, [&] { unlockProtocol(db, kSprint, cat, u"протест"_s, now); }},
        {"unlock a preliminary protocol", ProtocolStatus::Preliminary,
         [&] { unlockProtocol(db, kSprint, cat, u"протест"_s, now); }},
        {"unlock without a reason", ProtocolStatus::Official, [&] { unlockProtocol(db, kSprint, cat, u" \t"_s, now); }},
        {"toggle a draft", std::nullopt, [&] { toggleAutoApprove(db, kSprint, cat, true, now); }},
        {"toggle an official protocol", ProtocolStatus::Official,
         [&] { toggleAutoApprove(db, kSprint, cat, true, now); }},
        {"change the time of a draft", std::nullopt,
         [&] { changePublicationTime(db, kSprint, cat, u"10:30"_s, now); }},
        {"change to an invalid time", ProtocolStatus::Preliminary,
         [&] { changePublicationTime(db, kSprint, cat, u"25:00"_s, now); }},
        {"publish a draft status", std::nullopt, publishAs(ProtocolStatus::Draft, kSprint)},
        {"publish preliminary over official", ProtocolStatus::Official,
         publishAs(ProtocolStatus::Preliminary, kSprint)},
        {"publish with no protest period", std::nullopt, publishAs(ProtocolStatus::Preliminary, kSprint, 0)},
        {"publish at no instant", std::nullopt, publishAs(ProtocolStatus::Preliminary, kSprint, 20, u"10:00"_s)},
        {"publish official over a draft", std::nullopt, publishAs(ProtocolStatus::Official, kSprint)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what earlier cases left. The starting state is then written directly with an
        // upsert, which adds no journal entry or snapshot, so both can be expected empty after the
        // attempt.
        db.exec(u"DELETE FROM publication; DELETE FROM change_log; DELETE FROM publication_snapshot"_s);
        if (c.state)
            upsertPublication(db, kSprint, cat, kResultProtocol, *c.state, at);
        const std::optional<PublicationRecord> before = getPublication(db, kSprint, cat);
        EXPECT_THROW(c.attempt(), Error);
        EXPECT_EQ(getPublication(db, kSprint, cat), before);
        EXPECT_TRUE(listChangeLog(db).empty());
        EXPECT_EQ(snapshotCount(), 0);
    }
}

// The combined event can be published as preliminary while its disciplines are still drafts, but
// it becomes official only after all of them have.
TEST_F(PublicationTest, CombinedApprovalWaitsForItsDisciplines)
{
    const QDateTime now = utc(u"2024-05-01T11:00:00.000Z"_s);
    publish(kCombined, u"2024-05-01T10:00:00.000Z"_s);
    EXPECT_EQ(pendingDisciplines(db, cat), (QStringList{kSprint, kSlalom}));
    // The message is checked as well as the type, since it names the disciplines being waited for.
    // That takes a try block instead of EXPECT_THROW.
    try {
        approveProtocol(db, kCombined, cat, now);
        FAIL() << "approved while the sprint and slalom are pending";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Ожидается официальный протокол: спринт, слалом"_s);
    }
    // Re-publishing the preliminary combined protocol is allowed at any time.
    publish(kCombined, u"2024-05-01T10:30:00.000Z"_s);
    // Publishing again replaces the record but adds a snapshot, so earlier versions stay available
    // for comparison.
    EXPECT_EQ(listSnapshots(db, kCombined, cat).size(), 2u);

    for (const QString& d : {kSprint, kSlalom}) {
        publish(d, u"2024-05-01T10:00:00.000Z"_s);
        approveProtocol(db, d, cat, now);
    }
    EXPECT_TRUE(pendingDisciplines(db, cat).isEmpty());
    approveProtocol(db, kCombined, cat, now);
    EXPECT_EQ(resultStatus(db, kCombined, cat), ProtocolStatus::Official);
}

// Follows one protocol through all manual steps in sequence. Each block relies on the state left
// by the one before it, so their order cannot be changed.
TEST_F(PublicationTest, ApproveUnlockToggleAndTimeChange)
{
    const CategoryId parallelCat = category(u"R6"_s, u"open"_s, u"M"_s, {kSprint, kParallel});
    const QString published = u"2024-05-01T10:00:00.000Z"_s;
    const auto parallelRecord = [&] { return *getPublication(db, kParallel, parallelCat); };
    // Automatic approval is switched on at the start so that the next step can show approval
    // turning it off.
    publish(kParallel, published, defaultProtestMinutes(kParallel), true, parallelCat);

    // Approve: now, period kept, automatic approval off, an official snapshot.
    const QDateTime approvedAt = utc(u"2024-05-01T10:07:00.000Z"_s);
    // Seven minutes after publication, with a period of 10 minutes: approval by hand does not wait
    // for the deadline.
    approveProtocol(db, kParallel, parallelCat, approvedAt);
    EXPECT_EQ(parallelRecord(), (PublicationRecord{kParallel, parallelCat, kResultProtocol, ProtocolStatus::Official,
                                                   u"2024-05-01T10:07:00.000Z"_s, 10, false}));
    const std::vector<ProtocolSnapshot> snapshots = listSnapshots(db, kParallel, parallelCat);
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[1].status, ProtocolStatus::Official);
    EXPECT_EQ(snapshots[1].publishedAt, u"2024-05-01T10:07:00.000Z"_s);

    // Unlock: a 20-minute period even for the parallel sprint, no snapshot.
    const QDateTime unlockedAt = utc(u"2024-05-01T10:30:00.000Z"_s);
    // The unlock starts a new protest period at its own instant, so the publication time becomes
    // 10:30Z rather than going back to the first publication.
    unlockProtocol(db, kParallel, parallelCat, u" Решение ГСК "_s, unlockedAt);
    EXPECT_EQ(parallelRecord(), (PublicationRecord{kParallel, parallelCat, kResultProtocol,
                                                   ProtocolStatus::Preliminary, u"2024-05-01T10:30:00.000Z"_s, 20,
                                                   false}));
    EXPECT_EQ(listSnapshots(db, kParallel, parallelCat).size(), 2u);

    toggleAutoApprove(db, kParallel, parallelCat, true, unlockedAt);
    EXPECT_TRUE(parallelRecord().autoApprove);
    toggleAutoApprove(db, kParallel, parallelCat, false, unlockedAt);
    EXPECT_FALSE(parallelRecord().autoApprove);

    // The time change keeps the local date of the publication and moves the deadline.
    const QDateTime changedAt = utc(u"2024-05-03T08:00:00.000Z"_s);
    changePublicationTime(db, kParallel, parallelCat, u"10:45"_s, changedAt);
    // 10:45 in Novosibirsk (UTC+7) on 1 May, the local date of the publication.
    EXPECT_EQ(parallelRecord().publishedAt, u"2024-05-01T03:45:00.000Z"_s);
    // The deadline is derived from the stored time and period: 03:45Z plus the 20 minutes set by
    // the unlock gives 04:05Z.
    EXPECT_EQ(protestDeadline(parallelRecord().publishedAt, parallelRecord().protestMinutes),
              u"2024-05-01T04:05:00.000Z"_s);

    const std::vector<ChangeLogEntry> log = listChangeLog(db, kParallel, parallelCat);
    QStringList texts;
    for (const ChangeLogEntry& e : log)
        texts.append(e.description);
    // All six steps appear in the journal in the order they were taken, both toggles included.
    EXPECT_EQ(texts, (QStringList{u"Опубликован предварительный протокол"_s, u"Утверждён официальный протокол"_s,
                                  u"Протокол разблокирован"_s,
                                  u"Автоутверждение по истечении срока протестов включено"_s,
                                  u"Автоутверждение по истечении срока протестов отключено"_s,
                                  u"Время публикации изменено: 17:30 → 10:45"_s})); // 10:30Z was 17:30 there
    EXPECT_EQ(log[2].reason, u"Решение ГСК"_s);
    EXPECT_EQ(log[2].at, u"2024-05-01T10:30:00.000Z"_s);
    // The entry is stamped with the moment of the edit, 3 May, and not with the publication time
    // that was entered.
    EXPECT_EQ(log[5].at, u"2024-05-03T08:00:00.000Z"_s);
}

// ---- Automatic approval ------------------------------------------------------------------------

TEST_F(PublicationTest, AutomaticApprovalAtOrAfterTheDeadlineStampedWithTheCheck)
{
    // The two protocols differ only in the automatic approval flag, so the slalom acts as the
    // control.
    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s, 20, true);
    publish(kSlalom, u"2024-05-01T10:00:00.000Z"_s, 20, false);

    // One millisecond before the deadline of 10:20:00 nothing is due yet.
    EXPECT_TRUE(approveDueProtocols(db, utc(u"2024-05-01T10:19:59.999Z"_s)).empty());
    EXPECT_EQ(resultStatus(db, kSprint, cat), ProtocolStatus::Preliminary);

    const std::vector<ApprovedProtocol> approved = approveDueProtocols(db, utc(u"2024-05-01T10:20:07.000Z"_s));
    const QString label = categoryLabel({u"R4"_s, u"open"_s, u"M"_s});
    EXPECT_EQ(approved, (std::vector<ApprovedProtocol>{{cat, label, kSprint, u"Спринт"_s}}));
    // The official time is that of the check, 10:20:07, not the deadline. The flag is switched off
    // as with approval by hand.
    EXPECT_EQ(record(kSprint), (PublicationRecord{kSprint, cat, kResultProtocol, ProtocolStatus::Official,
                                                  u"2024-05-01T10:20:07.000Z"_s, 20, false}));
    // The journal text differs from the one for approval by hand, so the history shows which of
    // the two took place.
    EXPECT_EQ(descriptions(kSprint).back(), u"Срок приёма протестов истёк — протокол утверждён автоматически"_s);
    EXPECT_EQ(listSnapshots(db, kSprint, cat).back().status, ProtocolStatus::Official);
    // Without automatic approval the slalom waits for the judge.
    EXPECT_EQ(resultStatus(db, kSlalom, cat), ProtocolStatus::Preliminary);

    // Exactly at the deadline counts as run out.
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s, {kLong});
    publish(kLong, u"2024-05-01T10:00:00.000Z"_s, 20, true, women);
    EXPECT_EQ(approveDueProtocols(db, utc(u"2024-05-01T10:20:00.000Z"_s)).size(), 1u);
    EXPECT_EQ(resultStatus(db, kLong, women), ProtocolStatus::Official);
    // Much later there is still nothing to do: official protocols are not approved a second time,
    // and the slalom never had the flag.
    EXPECT_TRUE(approveDueProtocols(db, utc(u"2024-05-02T00:00:00.000Z"_s)).empty());
}

// Approving the sprint satisfies the combined event's condition within the same pass, so one call
// is enough for both. Taking the combined event first would leave it waiting for another pass.
TEST_F(PublicationTest, SameDeadlinePassApprovesTheSprintThenTheCombined)
{
    const CategoryId sprintOnly = category(u"R6"_s, u"open"_s, u"M"_s, {kSprint, kCombined});
    // The combined record is written first: the pass still takes it last.
    publish(kCombined, u"2024-05-01T10:00:00.000Z"_s, 20, true, sprintOnly);
    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s, 20, true, sprintOnly);

    const std::vector<ApprovedProtocol> approved = approveDueProtocols(db, utc(u"2024-05-01T10:20:00.000Z"_s));
    ASSERT_EQ(approved.size(), 2u);
    EXPECT_EQ(approved[0].discipline, kSprint);
    EXPECT_EQ(approved[1].discipline, kCombined);
    EXPECT_EQ(approved[1].disciplineLabel, u"Многоборье"_s);
    EXPECT_EQ(resultStatus(db, kCombined, sprintOnly), ProtocolStatus::Official);
}

// An overdue combined protocol with a pending discipline is passed over without an error. It stays
// preliminary and is picked up by a later pass once the condition holds.
TEST_F(PublicationTest, CombinedWithAPendingDisciplineWaitsPastItsDeadline)
{
    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s, 20, true);
    publish(kSlalom, u"2024-05-01T10:00:00.000Z"_s, 20, false);
    publish(kCombined, u"2024-05-01T10:00:00.000Z"_s, 20, true);

    const std::vector<ApprovedProtocol> first = approveDueProtocols(db, utc(u"2024-05-01T11:00:00.000Z"_s));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].discipline, kSprint);
    EXPECT_EQ(resultStatus(db, kCombined, cat), ProtocolStatus::Preliminary);

    // The slalom has no automatic approval, so it takes a judge's step to release the combined
    // event.
    approveProtocol(db, kSlalom, cat, utc(u"2024-05-01T12:00:00.000Z"_s));
    const std::vector<ApprovedProtocol> next = approveDueProtocols(db, utc(u"2024-05-01T12:00:15.000Z"_s));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].discipline, kCombined);
    // The time is again that of the pass that approved it, two hours after its own deadline's hour
    // began, so the delay is visible in the record.
    EXPECT_EQ(record(kCombined).publishedAt, u"2024-05-01T12:00:15.000Z"_s);
}

// Approvals are kept one by one, not as a single unit for the whole pass: the first category stays
// official although the second one fails. The error still reaches the caller.
TEST_F(PublicationTest, AnErrorStopsThePassAndKeepsWhatWasApproved)
{
    const CategoryId second = category(u"R6"_s, u"open"_s, u"M"_s, {kSprint});
    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s, 20, true);
    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s, 20, true, second);
    // The second category's snapshot cannot be written.
    db.exec(u"CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON publication_snapshot WHEN NEW.category_id = %1 "
            u"BEGIN SELECT RAISE(ABORT, 'нет места'); END"_s.arg(second));
    EXPECT_THROW(approveDueProtocols(db, utc(u"2024-05-01T10:30:00.000Z"_s)), Error);
    EXPECT_EQ(resultStatus(db, kSprint, cat), ProtocolStatus::Official);
    EXPECT_EQ(resultStatus(db, kSprint, second), ProtocolStatus::Preliminary);
}

// ---- Progress ------------------------------------------------------------------------------------

TEST_F(PublicationTest, DisciplineProgressFollowsRunsAndStatus)
{
    EXPECT_FALSE(hasRecordedRuns(db, kCombined, cat));
    EXPECT_EQ(disciplineProgress(db, kSprint, cat), u"Не начата"_s);
    EXPECT_EQ(disciplineProgress(db, kCombined, cat), u"Не начата"_s);

    // A run that did not finish still counts as recorded, so it is enough to mark the slalom as
    // started.
    RunWrite dnf;
    dnf.crewId = crews[0];
    dnf.discipline = kSlalom;
    dnf.status = u"dnf"_s;
    saveRun(db, dnf);
    const CategoryId other = category(u"R6"_s, u"open"_s, u"M"_s);
    crew(other, team(u"Чужая"_s), 1);

    struct Case {
        QString discipline;
        CategoryId category;
        QString progress;
    };
    // One slalom run also marks the combined event as started, while the sprint of the same
    // category and the slalom of another category stay untouched.
    const std::vector<Case> cases = {
        {kSlalom, cat, u"Начата"_s},    {kSprint, cat, u"Не начата"_s},   {kCombined, cat, u"Начата"_s},
        {kSlalom, other, u"Не начата"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(disciplineProgress(db, c.discipline, c.category), c.progress) << c.discipline.toStdString();

    publish(kSprint, u"2024-05-01T10:00:00.000Z"_s);
    // The sprint has no runs at all in this test, so the published status takes precedence over
    // the lack of runs.
    EXPECT_EQ(disciplineProgress(db, kSprint, cat), u"Предварительный протокол"_s);
    approveProtocol(db, kSprint, cat, utc(u"2024-05-01T10:30:00.000Z"_s));
    EXPECT_EQ(disciplineProgress(db, kSprint, cat), u"Закрыта"_s);
}

} // namespace
} // namespace plyx
