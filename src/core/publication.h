#pragma once

// Publication of result protocols: the state of each discipline's protocol in
// a category (draft, preliminary, official), the transitions between the
// states, the change journal, the immutable snapshots of every publication and
// their comparison, the protest period and the automatic approval, and the
// status texts derived from the records.
//
// Instants are ISO 8601 UTC text with milliseconds. Every operation that needs
// the current instant takes it as `now`, so the caller owns the clock.
// A missing publication record counts as draft everywhere; nothing ever
// writes the status draft.

#include "core/entities.h"
#include "db/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// The value of each state is its order of advancement: the least advanced of
// several statuses is the one with the highest value.
enum class ProtocolStatus {
    Official = 0,
    Preliminary = 1,
    Draft = 2,
};

// "draft", "preliminary", "official" as stored.
QString protocolStatusId(ProtocolStatus status);
// None for text that is no status id.
std::optional<ProtocolStatus> protocolStatusFromId(QStringView id);
// "черновик", "предварительный", "официальный".
QString protocolStatusWord(ProtocolStatus status);

inline const QString kResultProtocol = QStringLiteral("result");
inline const QString kStartProtocol = QStringLiteral("start");

// ---- Publication records ---------------------------------------------------------------

struct PublicationRecord {
    QString discipline;
    CategoryId categoryId = 0;
    QString kind = kResultProtocol;
    ProtocolStatus status = ProtocolStatus::Draft;
    QString publishedAt; // instant of the current state; empty for none
    int protestMinutes = 20;
    bool autoApprove = false;

    bool operator==(const PublicationRecord&) const = default;
};

std::optional<PublicationRecord> getPublication(const Database& db, const QString& discipline,
                                                CategoryId categoryId, const QString& kind = kResultProtocol);
// The result protocol's status; draft without a record.
ProtocolStatus resultStatus(const Database& db, const QString& discipline, CategoryId categoryId);
// Inserts the record, or replaces status, published_at, protest_minutes and
// auto_approve of the existing one.
void upsertPublication(Database& db, const QString& discipline, CategoryId categoryId, const QString& kind,
                       ProtocolStatus status, const QString& publishedAt, int protestMinutes = 20,
                       bool autoApprove = false);
void setAutoApprove(Database& db, const QString& discipline, CategoryId categoryId, const QString& kind, bool on);
void setPublishedAt(Database& db, const QString& discipline, CategoryId categoryId, const QString& kind,
                    const QString& publishedAt);

// ---- Change journal ----------------------------------------------------------------------

struct ChangeLogEntry {
    std::int64_t id = 0;
    QString at;
    QString discipline;        // empty when the stored value is null
    CategoryId categoryId = 0; // 0 when the stored value is null
    QString description;
    QString reason;

    bool operator==(const ChangeLogEntry&) const = default;
};

void appendChangeLog(Database& db, const QString& at, const QString& discipline, CategoryId categoryId,
                     const QString& description, const QString& reason = {});
// In ascending id; each filter applies only when given.
std::vector<ChangeLogEntry> listChangeLog(const Database& db, const std::optional<QString>& discipline = std::nullopt,
                                          const std::optional<CategoryId>& categoryId = std::nullopt);
// The reason of the newest unlock of the protocol; empty without one.
QString lastUnlockReason(const Database& db, const QString& discipline, CategoryId categoryId);
// Journals an edit of a published (preliminary or official) result protocol,
// stamped `now` and carrying the last unlock reason; does nothing for a draft.
void logResultChange(Database& db, const QString& discipline, CategoryId categoryId, const QString& description,
                     const QDateTime& now);

// ---- Snapshots -------------------------------------------------------------------------------

struct SnapshotField {
    QString key;
    Value value; // null, integer or text

    bool operator==(const SnapshotField&) const = default;
};

// One crew in a published protocol: its fields in payload order.
struct SnapshotRow {
    std::vector<SnapshotField> fields;

    // Appends the key, or replaces its value where it already stands.
    void set(const QString& key, Value value);
    // Null when absent.
    const SnapshotField* find(QStringView key) const;
    CrewId crewId() const;
    QString label() const;

    bool operator==(const SnapshotRow&) const = default;
};

struct ProtocolSnapshot {
    std::int64_t id = 0;
    QString discipline;
    CategoryId categoryId = 0;
    QString kind = kResultProtocol;
    ProtocolStatus status = ProtocolStatus::Preliminary;
    QString publishedAt;
    std::vector<SnapshotRow> rows;
};

// The JSON array stored as payload: objects with their keys in row order.
QString snapshotPayload(const std::vector<SnapshotRow>& rows);
// Throws Error when the text is not an array of objects.
std::vector<SnapshotRow> parseSnapshotPayload(const QString& payload);

// The id is ignored; returns the new one.
std::int64_t insertSnapshot(Database& db, const ProtocolSnapshot& snapshot);
// In ascending id.
std::vector<ProtocolSnapshot> listSnapshots(const Database& db, const QString& discipline, CategoryId categoryId,
                                            const QString& kind = kResultProtocol);
// The protocol as it would be published now: a run discipline's result rows
// in start order, or the combined standing in standing order.
std::vector<SnapshotRow> buildSnapshotRows(const Database& db, const QString& discipline, CategoryId categoryId);

// ---- Transitions -------------------------------------------------------------------------------

struct PublishRequest {
    QString discipline;
    CategoryId categoryId = 0;
    ProtocolStatus status = ProtocolStatus::Preliminary;
    QString at; // instant of the publication
    int protestMinutes = 20;
    bool autoApprove = false;
    QString description;
};

// Writes the record, one journal entry and a snapshot of the current rows in
// one transaction; on any failure none of them remains and the error is
// thrown. Refused: the status draft; a preliminary publication over an
// official protocol or with a protest period under a minute; an approval of
// a protocol that is not preliminary; an approval of the combined protocol
// while pendingDisciplines is not empty; an `at` that is not an instant.
// Returns the snapshot's id.
std::int64_t publishProtocol(Database& db, const PublishRequest& request);

// Preliminary → official by hand: published now, protest minutes kept,
// automatic approval off.
void approveProtocol(Database& db, const QString& discipline, CategoryId categoryId, const QDateTime& now);
// Official → preliminary with a 20-minute period and automatic approval off;
// the reason is trimmed and must not be blank. No snapshot.
void unlockProtocol(Database& db, const QString& discipline, CategoryId categoryId, const QString& reason,
                    const QDateTime& now);
// Preliminary only: switches the automatic approval and journals it.
void toggleAutoApprove(Database& db, const QString& discipline, CategoryId categoryId, bool on,
                       const QDateTime& now);
// Preliminary or official: moves the publication to the clock time HH:MM on
// the local date of the current publication and journals both times.
void changePublicationTime(Database& db, const QString& discipline, CategoryId categoryId, const QString& clockText,
                           const QDateTime& now);

// ---- Comparing snapshots -----------------------------------------------------------------------

struct SnapshotChange {
    CrewId crewId = 0;
    QString field; // a row key, or "row" for a crew added or removed
    Value from;    // null for an absent key; "есть"/"нет" for a row change
    Value to;

    bool operator==(const SnapshotChange&) const = default;
};

// Removed crews (previous order), then per current crew either its addition
// or its changed fields (crewId and label aside).
std::vector<SnapshotChange> diffSnapshots(const std::vector<SnapshotRow>& previous,
                                          const std::vector<SnapshotRow>& current);
// One line of text for the user.
QString describeSnapshotChange(const SnapshotChange& change, const std::vector<SnapshotRow>& previous,
                               const std::vector<SnapshotRow>& current);

// ---- Protest period and clock times --------------------------------------------------------------

// 10 for the parallel sprint, 20 for everything else (V.19.5).
int defaultProtestMinutes(const QString& discipline);
// publishedAt plus the minutes, as an instant; empty when publishedAt is not one.
QString protestDeadline(const QString& publishedAt, int minutes);
// Exactly "HH:MM" (00–23, 00–59) as an instant on the local calendar date of
// `day`; none for any other text.
std::optional<QString> parseClockTime(const QString& text, const QDateTime& day);
// Local "HH:MM"; empty when the text is not an instant.
QString formatClockTime(const QString& instant);

// ---- Automatic approval and progress -------------------------------------------------------------

// The category's run disciplines (sprint, parallel, slalom, long order) whose
// result protocol is not official.
QStringList pendingDisciplines(const Database& db, CategoryId categoryId);

struct ApprovedProtocol {
    CategoryId categoryId = 0;
    QString category; // category label
    QString discipline;
    QString disciplineLabel;

    bool operator==(const ApprovedProtocol&) const = default;
};

// Approves every preliminary protocol with automatic approval on whose
// protest deadline is at or before `now`, category by category, the combined
// protocol last and only once its disciplines are official. Each approval
// commits on its own: an error stops the pass and is thrown, keeping what was
// approved before it.
std::vector<ApprovedProtocol> approveDueProtocols(Database& db, const QDateTime& now);

// A run exists for the discipline and a crew of the category, or a parallel
// heat of it has a winner; for the combined standing, any of its disciplines.
bool hasRecordedRuns(const Database& db, const QString& discipline, CategoryId categoryId);
// "Не начата", "Начата", "Предварительный протокол" or "Закрыта".
QString disciplineProgress(const Database& db, const QString& discipline, CategoryId categoryId);

// ---- Status texts ----------------------------------------------------------------------------------

// Draft for an empty list.
ProtocolStatus leastAdvancedStatus(const std::vector<ProtocolStatus>& statuses);
// "В документе: 2 официальных протокола, 1 предварительный"; empty for no statuses.
QString documentStatusSummary(const std::vector<ProtocolStatus>& statuses);

struct CategoryProtocolStatus {
    QString category; // category label
    ProtocolStatus status = ProtocolStatus::Draft;
};

// The question before saving a document with unfinished categories; none
// when every one is official.
std::optional<QString> unfinishedCategoriesQuestion(const std::vector<CategoryProtocolStatus>& entries);

} // namespace plyx
