/*
 * Moves result protocols between draft, preliminary and official, and keeps a journal and frozen
 * copies of their rows. The current state is one publication record per discipline, category and
 * kind, and a missing record counts as a draft. Publishing and approving both pass through
 * publishProtocol, which checks the move, builds the rows from live results and then writes
 * record, journal entry and snapshot in one transaction. Unlocking returns an official protocol to
 * preliminary without a new snapshot. Stored snapshots can later be compared crew by crew and the
 * differences put into words, while approveDueProtocols approves protocols whose protest period
 * has run out.
 */
#include "core/publication.h"

#include "core/combined.h"
#include "core/lineups.h"
#include "core/parallel/parallel.h"
#include "core/penalties.h"
#include "core/results.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace plyx {
namespace {

using Json = nlohmann::ordered_json;

const QString kCombined = QStringLiteral("combined");
const QString kParallel = QStringLiteral("parallel");
// This text is also a search key: lastUnlockReason finds unlock entries by comparing descriptions
// with it. If the wording changes, reasons journaled under the old wording are no longer found.
const QString kUnlockDescription = QStringLiteral("Протокол разблокирован");
const QString kPreliminaryDescription = QStringLiteral("Опубликован предварительный протокол");
const QString kApprovedDescription = QStringLiteral("Утверждён официальный протокол");
const QString kAutoApprovedDescription =
    QStringLiteral("Срок приёма протестов истёк — протокол утверждён автоматически");
// Marks a change that concerns a whole row instead of one field. The row builders must not use it
// as a field key, or describeSnapshotChange would take that field for an added or removed crew.
const QString kRowField = QStringLiteral("row");
// describeSnapshotChange compares the new value with this text to tell an added row from a removed
// one, so it is more than display text.
const QString kPresent = QStringLiteral("есть");
const QString kAbsent = QStringLiteral("нет");
// Given to every protocol on unlock, whatever its discipline; defaultProtestMinutes is not
// consulted there.
constexpr int kUnlockProtestMinutes = 20;

// Stores instants in UTC with milliseconds, so the text does not depend on the time zone of the
// machine. A local 12:34 at UTC+3 becomes 09:34:00.000Z.
QString instantToText(const QDateTime& instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// Empty and unreadable text both give nullopt, so callers handle a missing and a damaged time in
// the same way.
std::optional<QDateTime> instantFromText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

Json toJson(const Value& value)
{
    if (value.isInteger())
        return value.toInt();
    if (value.isReal())
        return value.toReal();
    if (value.isText())
        return utf8(value.toText());
    // Null ends up here, as does any value that is not an integer, a real or text.
    return nullptr;
}

Value fromJson(const Json& json)
{
    if (json.is_null())
        return {};
    if (json.is_boolean())
        return json.get<bool>();
    // Integers are tested before floats so that a whole number comes back as an integer. valueText
    // formats durations only when the value is an integer.
    if (json.is_number_integer())
        return json.get<std::int64_t>();
    if (json.is_number_float())
        return json.get<double>();
    if (json.is_string())
        return QString::fromStdString(json.get<std::string>());
    // Nothing we write nests; keep anything else readable as its JSON text.
    return QString::fromStdString(json.dump());
}

// Gives a field a form that can be compared regardless of its type. A missing field is nullopt
// while a field holding null is the text "null", so the two are not equal.
std::optional<std::string> jsonText(const SnapshotField* field)
{
    if (!field)
        return std::nullopt;
    return toJson(field->value).dump();
}

PublicationRecord recordFromRow(const Row& row)
{
    PublicationRecord record;
    record.discipline = row.text("discipline");
    record.categoryId = row.integer("category_id");
    record.kind = row.text("kind");
    // A status id that is not recognised reads as a draft. requireRecord then refuses the record,
    // and automatic approval passes over it.
    record.status = protocolStatusFromId(row.text("status")).value_or(ProtocolStatus::Draft);
    record.publishedAt = row.text("published_at");
    record.protestMinutes = static_cast<int>(row.integer("protest_minutes"));
    record.autoApprove = row.boolean("auto_approve");
    return record;
}

// The record a transition starts from; refused without one.
PublicationRecord requireRecord(const Database& db, const QString& discipline, CategoryId categoryId)
{
    std::optional<PublicationRecord> record = getPublication(db, discipline, categoryId);
    // A stored draft is treated exactly like a missing record, so the transitions have one
    // starting check to rely on.
    if (!record || record->status == ProtocolStatus::Draft)
        throw Error(QStringLiteral("Протокол ещё не опубликован"));
    return *record;
}

QString pendingText(const QStringList& pending)
{
    QStringList labels;
    for (const QString& discipline : pending)
        labels.append(disciplineLabel(discipline).toLower());
    return QStringLiteral("Ожидается официальный протокол: %1").arg(labels.join(QStringLiteral(", ")));
}

// The keys set here are written into stored payloads and later matched by name in diffSnapshots
// and fieldName. Renaming one makes an older snapshot differ from a new one in both the old and
// the new key. "crewId" identifies the row across snapshots, and "label" serves only to name the
// crew in texts.
SnapshotRow disciplineSnapshotRow(const Database& db, const ResultRow& row, const QString& discipline)
{
    SnapshotRow out;
    out.set(QStringLiteral("crewId"), row.crew.id);
    out.set(QStringLiteral("label"), crewLabel(row.crew));
    out.set(QStringLiteral("number"), row.crew.startNumber);
    out.set(QStringLiteral("team"), row.crew.team.name);
    // The roster is taken for this discipline and frozen in the row, so later lineup edits do not
    // alter a published version.
    out.set(QStringLiteral("roster"), disciplineRoster(db, row.crew, discipline));
    out.set(QStringLiteral("startTime"), row.startTime);
    out.set(QStringLiteral("timeCs"), row.timeCs);
    out.set(QStringLiteral("penaltyCs"), row.penaltyCs);
    out.set(QStringLiteral("resultCs"), row.resultCs);
    out.set(QStringLiteral("status"), row.status);
    out.set(QStringLiteral("place"), row.place);
    out.set(QStringLiteral("points"), row.points);
    out.set(QStringLiteral("rank"), row.rankEarned);
    return out;
}

SnapshotRow combinedSnapshotRow(const CombinedProtocolRow& row)
{
    SnapshotRow out;
    out.set(QStringLiteral("crewId"), row.crewId);
    out.set(QStringLiteral("label"), row.label);
    out.set(QStringLiteral("number"), row.number);
    out.set(QStringLiteral("team"), row.team);
    out.set(QStringLiteral("roster"), row.roster);
    out.set(QStringLiteral("total"), row.total);
    out.set(QStringLiteral("place"), row.place);
    out.set(QStringLiteral("rank"), row.rank);
    // Each cell becomes two flat keys, for instance sprintPlace and sprintPoints for "sprint".
    // Keeping the row flat lets diffSnapshots compare it like any other row. disciplineFieldName
    // builds the same suffixes, so the two places must change together.
    for (const CombinedProtocolCell& cell : row.cells) {
        out.set(cell.discipline + QStringLiteral("Place"), cell.place);
        out.set(cell.discipline + QStringLiteral("Points"), cell.points);
    }
    return out;
}

// "место в дисциплине «Слалом»" for sprintPlace and the like; empty for any other key.
QString disciplineFieldName(const QString& key)
{
    // Whole keys are compared instead of cutting off the suffix, so a key that merely ends in
    // "Points" is not mistaken for a discipline field.
    for (const QString& discipline : disciplineRunOrder()) {
        if (key == discipline + QStringLiteral("Place"))
            return QStringLiteral("место в дисциплине «%1»").arg(disciplineLabel(discipline));
        if (key == discipline + QStringLiteral("Points"))
            return QStringLiteral("очки в дисциплине «%1»").arg(disciplineLabel(discipline));
    }
    return {};
}

QString fieldName(const QString& key)
{
    // The keys "crewId" and "label" have no name here because diffSnapshots never reports them as
    // changes.
    static const std::map<QString, QString> names = {
        {QStringLiteral("number"), QStringLiteral("стартовый номер")},
        {QStringLiteral("team"), QStringLiteral("команда")},
        {QStringLiteral("roster"), QStringLiteral("состав")},
        {QStringLiteral("startTime"), QStringLiteral("время старта")},
        {QStringLiteral("timeCs"), QStringLiteral("время")},
        {QStringLiteral("penaltyCs"), QStringLiteral("штраф")},
        {QStringLiteral("resultCs"), QStringLiteral("результат")},
        {QStringLiteral("status"), QStringLiteral("статус")},
        {QStringLiteral("place"), QStringLiteral("место")},
        {QStringLiteral("points"), QStringLiteral("очки")},
        {QStringLiteral("rank"), QStringLiteral("разряд")},
        {QStringLiteral("total"), QStringLiteral("сумма очков")},
    };
    if (const auto it = names.find(key); it != names.end())
        return it->second;
    if (QString name = disciplineFieldName(key); !name.isEmpty())
        return name;
    // A key without a known name is shown as it is, so a change in such a field still gets a text.
    return key;
}

QString valueText(const QString& key, const Value& value)
{
    // Null and empty text share the dash, so a value that appears or disappears has something to
    // stand on its side of the arrow.
    if (value.isNull() || (value.isText() && value.toText().isEmpty()))
        return QStringLiteral("—");
    const bool duration = key == QLatin1String("timeCs") || key == QLatin1String("penaltyCs") ||
                          key == QLatin1String("resultCs");
    // A duration key whose value is not an integer falls through to its plain text instead of
    // being formatted.
    if (duration && value.isInteger())
        return formatDuration(value.toInt());
    // Shows the label in place of the stored id: "dns" becomes «Не стартовал».
    if (key == QLatin1String("status"))
        return QStringLiteral("«%1»").arg(runStatusLabel(value.toText()));
    return value.toText();
}

// Russian plural: 1 протокол, 2 протокола, 5 протоколов.
const QString& pluralForm(int n, const QString& one, const QString& few, const QString& many)
{
    // The teens are tested first because they break the last-digit rule: 11 takes the many form
    // although it ends in 1, while 21 takes one and 22 takes few. Expects n to be non-negative.
    // The result refers to one of the arguments, so they must outlive its use.
    const int mod100 = n % 100;
    if (mod100 >= 11 && mod100 <= 14)
        return many;
    const int mod10 = n % 10;
    if (mod10 == 1)
        return one;
    if (mod10 >= 2 && mod10 <= 4)
        return few;
    return many;
}

} // namespace

// ---- Statuses ---------------------------------------------------------------------------

QString protocolStatusId(ProtocolStatus status)
{
    // These ids are what the publication and snapshot tables hold. protocolStatusFromId must
    // accept each of them, otherwise stored records no longer read back with their status.
    switch (status) {
    case ProtocolStatus::Official:
        return QStringLiteral("official");
    case ProtocolStatus::Preliminary:
        return QStringLiteral("preliminary");
    case ProtocolStatus::Draft:
        break;
    }
    return QStringLiteral("draft");
}

// Returns nullopt for an unknown id and leaves the fallback to the caller: recordFromRow picks
// draft, listSnapshots picks preliminary.
std::optional<ProtocolStatus> protocolStatusFromId(QStringView id)
{
    if (id == u"official")
        return ProtocolStatus::Official;
    if (id == u"preliminary")
        return ProtocolStatus::Preliminary;
    if (id == u"draft")
        return ProtocolStatus::Draft;
    return std::nullopt;
}

// The word shown to the user, not for storage; nothing here reads it back.
QString protocolStatusWord(ProtocolStatus status)
{
    switch (status) {
    case ProtocolStatus::Official:
        return QStringLiteral("официальный");
    case ProtocolStatus::Preliminary:
        return QStringLiteral("предварительный");
    case ProtocolStatus::Draft:
        break;
    }
    return QStringLiteral("черновик");
}

// ---- Publication records ---------------------------------------------------------------

std::optional<PublicationRecord> getPublication(const Database& db, const QString& discipline,
                                                CategoryId categoryId, const QString& kind)
{
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT discipline, category_id, kind, status, published_at, protest_minutes, "
                              "auto_approve FROM publication WHERE discipline = ? AND category_id = ? AND kind = ?"),
               {discipline, categoryId, kind});
    if (!row)
        return std::nullopt;
    return recordFromRow(*row);
}

// Hides whether a record exists, so callers can treat an unpublished discipline like any other
// draft.
ProtocolStatus resultStatus(const Database& db, const QString& discipline, CategoryId categoryId)
{
    const std::optional<PublicationRecord> record = getPublication(db, discipline, categoryId);
    return record ? record->status : ProtocolStatus::Draft;
}

void upsertPublication(Database& db, const QString& discipline, CategoryId categoryId, const QString& kind,
                       ProtocolStatus status, const QString& publishedAt, int protestMinutes, bool autoApprove)
{
    // The conflict clause needs a unique constraint over discipline, category_id and kind. A
    // repeated publication then overwrites the record, including the protest period and the
    // automatic approval flag, so callers must pass the values they want to keep.
    db.run(QStringLiteral("INSERT INTO publication (discipline, category_id, kind, status, published_at, "
                          "protest_minutes, auto_approve) VALUES (?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (discipline, category_id, kind) DO UPDATE SET status = excluded.status, "
                          "published_at = excluded.published_at, protest_minutes = excluded.protest_minutes, "
                          "auto_approve = excluded.auto_approve"),
           {discipline, categoryId, kind, protocolStatusId(status), publishedAt, protestMinutes, autoApprove});
}

// Updates nothing when the record is missing. It neither checks the status nor writes to the
// journal; toggleAutoApprove does both around it.
void setAutoApprove(Database& db, const QString& discipline, CategoryId categoryId, const QString& kind, bool on)
{
    db.run(QStringLiteral("UPDATE publication SET auto_approve = ? WHERE discipline = ? AND category_id = ? "
                          "AND kind = ?"),
           {on, discipline, categoryId, kind});
}

// Also moves the protest deadline, because that is not stored but computed from published_at and
// protest_minutes.
void setPublishedAt(Database& db, const QString& discipline, CategoryId categoryId, const QString& kind,
                    const QString& publishedAt)
{
    db.run(QStringLiteral("UPDATE publication SET published_at = ? WHERE discipline = ? AND category_id = ? "
                          "AND kind = ?"),
           {publishedAt, discipline, categoryId, kind});
}

// ---- Change journal ----------------------------------------------------------------------

void appendChangeLog(Database& db, const QString& at, const QString& discipline, CategoryId categoryId,
                     const QString& description, const QString& reason)
{
    db.run(QStringLiteral("INSERT INTO change_log (at, discipline, category_id, description, reason) "
                          "VALUES (?, ?, ?, ?, ?)"),
           {at, discipline, categoryId, description, reason});
}

std::vector<ChangeLogEntry> listChangeLog(const Database& db, const std::optional<QString>& discipline,
                                          const std::optional<CategoryId>& categoryId)
{
    // The condition that is true for every row lets each filter be appended with AND, whether or
    // not another one came before it.
    QString sql = QStringLiteral("SELECT id, at, discipline, category_id, description, reason FROM change_log "
                                 "WHERE 1 = 1");
    Params params;
    if (discipline) {
        sql += QStringLiteral(" AND discipline = ?");
        // Values must be added in the order in which their placeholders enter the text: discipline
        // first, then category.
        params.emplace_back(*discipline);
    }
    if (categoryId) {
        sql += QStringLiteral(" AND category_id = ?");
        params.emplace_back(*categoryId);
    }
    // Sorted by id and not by time, so entries with equal or out-of-order times keep their order
    // of insertion.
    sql += QStringLiteral(" ORDER BY id");
    std::vector<ChangeLogEntry> entries;
    for (const Row& row : db.all(sql, params))
        entries.push_back({row.integer("id"), row.text("at"), row.text("discipline"), row.integer("category_id"),
                           row.text("description"), row.text("reason")});
    return entries;
}

QString lastUnlockReason(const Database& db, const QString& discipline, CategoryId categoryId)
{
    // The highest id is the latest unlock, so after several unlocks the newest reason counts. A
    // protocol that was never unlocked gives an empty reason.
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT reason FROM change_log WHERE discipline = ? AND category_id = ? "
                              "AND description = ? ORDER BY id DESC LIMIT 1"),
               {discipline, categoryId, kUnlockDescription});
    return row ? row->text("reason") : QString();
}

void logResultChange(Database& db, const QString& discipline, CategoryId categoryId, const QString& description,
                     const QDateTime& now)
{
    // Edits to a draft are not journaled, since nothing has been published that they could
    // contradict.
    if (resultStatus(db, discipline, categoryId) == ProtocolStatus::Draft)
        return;
    // The change inherits the reason given at the last unlock, so a correction made after an
    // unlock is recorded with its justification.
    appendChangeLog(db, instantToText(now), discipline, categoryId, description,
                    lastUnlockReason(db, discipline, categoryId));
}

// ---- Snapshots -------------------------------------------------------------------------------

void SnapshotRow::set(const QString& key, Value value)
{
    // A repeated key replaces the value in its old position, so keys stay unique and the field
    // order stays stable.
    for (SnapshotField& field : fields)
        if (field.key == key) {
            field.value = std::move(value);
            return;
        }
    fields.push_back({key, std::move(value)});
}

// The pointer refers into the field list, and adding another field through set may invalidate it.
const SnapshotField* SnapshotRow::find(QStringView key) const
{
    for (const SnapshotField& field : fields)
        if (field.key == key)
            return &field;
    return nullptr;
}

// A row without the field reports 0. diffSnapshots matches rows by this id, so all rows lacking it
// would count as the same crew.
CrewId SnapshotRow::crewId() const
{
    const SnapshotField* field = find(u"crewId");
    return field ? field->value.toInt() : 0;
}

QString SnapshotRow::label() const
{
    const SnapshotField* field = find(u"label");
    return field ? field->value.toText() : QString();
}

// Writes an array with one flat object per row. The ordered JSON type keeps the fields in the
// order they were set, and parseSnapshotPayload brings them back in that order.
QString snapshotPayload(const std::vector<SnapshotRow>& rows)
{
    Json array = Json::array();
    for (const SnapshotRow& row : rows) {
        Json object = Json::object();
        for (const SnapshotField& field : row.fields)
            object[utf8(field.key)] = toJson(field.value);
        array.push_back(std::move(object));
    }
    return QString::fromStdString(array.dump());
}

std::vector<SnapshotRow> parseSnapshotPayload(const QString& payload)
{
    // With exceptions turned off, malformed text yields a discarded value instead of a throw. That
    // value is not an array, so broken JSON and JSON of the wrong shape end in the same error
    // below.
    const Json array = Json::parse(utf8(payload), nullptr, false);
    if (!array.is_array())
        throw Error(QStringLiteral("Версия протокола повреждена: её строки не читаются"));
    std::vector<SnapshotRow> rows;
    rows.reserve(array.size());
    for (const Json& object : array) {
        if (!object.is_object())
            throw Error(QStringLiteral("Версия протокола повреждена: её строки не читаются"));
        SnapshotRow row;
        for (const auto& [key, value] : object.items())
            row.fields.push_back({QString::fromStdString(key), fromJson(value)});
        rows.push_back(std::move(row));
    }
    return rows;
}

// Always adds a new row and ignores snapshot.id, so earlier versions stay as they were. The id has
// to be read right after the insert, before another insert replaces it.
std::int64_t insertSnapshot(Database& db, const ProtocolSnapshot& snapshot)
{
    db.run(QStringLiteral("INSERT INTO publication_snapshot (discipline, category_id, kind, status, published_at, "
                          "payload) VALUES (?, ?, ?, ?, ?, ?)"),
           {snapshot.discipline, snapshot.categoryId, snapshot.kind, protocolStatusId(snapshot.status),
            snapshot.publishedAt, snapshotPayload(snapshot.rows)});
    return db.lastInsertId();
}

std::vector<ProtocolSnapshot> listSnapshots(const Database& db, const QString& discipline, CategoryId categoryId,
                                            const QString& kind)
{
    std::vector<ProtocolSnapshot> snapshots;
    // Sorting by id gives the versions oldest first. One unreadable payload throws and so fails
    // the whole list instead of dropping that version.
    for (const Row& row :
         db.all(QStringLiteral("SELECT id, discipline, category_id, kind, status, published_at, payload "
                               "FROM publication_snapshot WHERE discipline = ? AND category_id = ? AND kind = ? "
                               "ORDER BY id"),
                {discipline, categoryId, kind})) {
        ProtocolSnapshot snapshot;
        snapshot.id = row.integer("id");
        snapshot.discipline = row.text("discipline");
        snapshot.categoryId = row.integer("category_id");
        snapshot.kind = row.text("kind");
        // Falls back to preliminary, unlike recordFromRow, because publishProtocol never stores a
        // snapshot with draft status.
        snapshot.status = protocolStatusFromId(row.text("status")).value_or(ProtocolStatus::Preliminary);
        snapshot.publishedAt = row.text("published_at");
        snapshot.rows = parseSnapshotPayload(row.text("payload"));
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

// Computes the rows from the results as they are at this moment; nothing is read from earlier
// snapshots. Comparing its output with the last stored version therefore shows what has changed
// since.
std::vector<SnapshotRow> buildSnapshotRows(const Database& db, const QString& discipline, CategoryId categoryId)
{
    std::vector<SnapshotRow> rows;
    // The combined standing is derived from the other disciplines and has its own row shape, so it
    // cannot go through disciplineResults.
    if (discipline == kCombined) {
        const std::vector<CombinedProtocolRow> combined =
            combinedProtocolRows(db, combinedStanding(db, categoryId), combinedDisciplines(db, categoryId));
        for (const CombinedProtocolRow& row : combined)
            rows.push_back(combinedSnapshotRow(row));
        return rows;
    }
    for (const ResultRow& row : disciplineResults(db, discipline, categoryId))
        rows.push_back(disciplineSnapshotRow(db, row, discipline));
    return rows;
}

// ---- Transitions -------------------------------------------------------------------------------

std::int64_t publishProtocol(Database& db, const PublishRequest& request)
{
    // All checks run before anything is written, so a refused request leaves the database
    // unchanged.
    if (request.status == ProtocolStatus::Draft)
        throw Error(QStringLiteral("Протокол нельзя вернуть в черновик"));
    // An unreadable time would leave the record without a deadline, and automatic approval would
    // then pass over it forever.
    if (!instantFromText(request.at))
        throw Error(QStringLiteral("Неверное время публикации: %1").arg(request.at));
    // Only a preliminary protocol needs a protest period. An approval just carries the earlier
    // value along and is not checked.
    if (request.status == ProtocolStatus::Preliminary && request.protestMinutes < 1)
        throw Error(QStringLiteral("Срок приёма протестов должен быть не меньше 1 минуты"));

    // Allowed moves are draft to preliminary, preliminary to preliminary again, and preliminary to
    // official. Republishing a preliminary protocol restarts its time and adds another snapshot.
    const ProtocolStatus current = resultStatus(db, request.discipline, request.categoryId);
    if (request.status == ProtocolStatus::Preliminary && current == ProtocolStatus::Official)
        throw Error(QStringLiteral("Официальный протокол можно изменить только после разблокировки"));
    if (request.status == ProtocolStatus::Official) {
        if (current == ProtocolStatus::Draft)
            throw Error(QStringLiteral("Протокол ещё не опубликован"));
        if (current == ProtocolStatus::Official)
            throw Error(QStringLiteral("Протокол уже утверждён"));
        if (request.discipline == kCombined) {
            // The combined protocol can become official only after every discipline it counts,
            // since its places rest on their results. The error lists the ones still open.
            if (const QStringList pending = pendingDisciplines(db, request.categoryId); !pending.isEmpty())
                throw Error(pendingText(pending));
        }
    }

    ProtocolSnapshot snapshot;
    snapshot.discipline = request.discipline;
    snapshot.categoryId = request.categoryId;
    snapshot.status = request.status;
    snapshot.publishedAt = request.at;
    // The rows are built before the transaction opens, so an error while computing results cannot
    // interrupt the writes.
    snapshot.rows = buildSnapshotRows(db, request.discipline, request.categoryId);

    // Record, journal entry and snapshot belong together: a status without its snapshot would
    // leave a published version that cannot be compared later. The id of the new snapshot is
    // returned through the transaction.
    return db.transaction([&] {
        upsertPublication(db, request.discipline, request.categoryId, kResultProtocol, request.status, request.at,
                          request.protestMinutes, request.autoApprove);
        appendChangeLog(db, request.at, request.discipline, request.categoryId, request.description);
        return insertSnapshot(db, snapshot);
    });
}

void approveProtocol(Database& db, const QString& discipline, CategoryId categoryId, const QDateTime& now)
{
    const PublicationRecord record = requireRecord(db, discipline, categoryId);
    // Reuses publishProtocol, so the checks and the snapshot are the same as for any publication.
    // The protest period is kept from the record, and automatic approval is switched off because
    // there is nothing left to approve.
    publishProtocol(db, {discipline, categoryId, ProtocolStatus::Official, instantToText(now), record.protestMinutes,
                         false, kApprovedDescription});
}

void unlockProtocol(Database& db, const QString& discipline, CategoryId categoryId, const QString& reason,
                    const QDateTime& now)
{
    // The reason is trimmed before the check, so one made of spaces alone is refused.
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        throw Error(QStringLiteral("Укажите причину разблокировки"));
    const PublicationRecord record = requireRecord(db, discipline, categoryId);
    if (record.status != ProtocolStatus::Official)
        throw Error(QStringLiteral("Разблокировать можно только официальный протокол"));
    const QString at = instantToText(now);
    // No snapshot is written here, so the latest stored version is still the official one and
    // later corrections can be compared with it.
    db.transaction([&] {
        // The protest period starts again at the moment of unlocking. Automatic approval is forced
        // off; otherwise approveDueProtocols could close the protocol again while corrections are
        // under way.
        upsertPublication(db, discipline, categoryId, kResultProtocol, ProtocolStatus::Preliminary, at,
                          kUnlockProtestMinutes, false);
        appendChangeLog(db, at, discipline, categoryId, kUnlockDescription, trimmed);
    });
}

void toggleAutoApprove(Database& db, const QString& discipline, CategoryId categoryId, bool on,
                       const QDateTime& now)
{
    // Only the flag changes, not the deadline. If the period has already run out when it is
    // switched on, the next approveDueProtocols call can approve the protocol at once.
    const PublicationRecord record = requireRecord(db, discipline, categoryId);
    if (record.status != ProtocolStatus::Preliminary)
        throw Error(QStringLiteral("Автоутверждение настраивается только у предварительного протокола"));
    const QString description = QStringLiteral("Автоутверждение по истечении срока протестов %1")
                                    .arg(on ? QStringLiteral("включено") : QStringLiteral("отключено"));
    db.transaction([&] {
        setAutoApprove(db, discipline, categoryId, kResultProtocol, on);
        appendChangeLog(db, instantToText(now), discipline, categoryId, description);
    });
}

void changePublicationTime(Database& db, const QString& discipline, CategoryId categoryId, const QString& clockText,
                           const QDateTime& now)
{
    // Works for preliminary and official protocols alike. Snapshots already stored keep the time
    // they were published with.
    const PublicationRecord record = requireRecord(db, discipline, categoryId);
    // A record without a readable time takes the new one on today's date.
    const QDateTime day = instantFromText(record.publishedAt).value_or(now);
    // Replaces the hour and minute and keeps the local date of the earlier publication. The
    // deadline follows: with a 20 minute period, moving 09:34 to 09:10 moves it from 09:54 to
    // 09:30.
    const std::optional<QString> publishedAt = parseClockTime(clockText, day);
    if (!publishedAt)
        throw Error(QStringLiteral("Время нужно указать как ЧЧ:ММ, например 09:34"));
    // Must be taken from the record read earlier, so that the journal shows the old time next to
    // the new one.
    const QString before = formatClockTime(record.publishedAt);
    const QString description = QStringLiteral("Время публикации изменено: %1 → %2")
                                    .arg(before.isEmpty() ? QStringLiteral("—") : before,
                                         formatClockTime(*publishedAt));
    db.transaction([&] {
        setPublishedAt(db, discipline, categoryId, kResultProtocol, *publishedAt);
        appendChangeLog(db, instantToText(now), discipline, categoryId, description);
    });
}

// ---- Comparing snapshots -----------------------------------------------------------------------

std::vector<SnapshotChange> diffSnapshots(const std::vector<SnapshotRow>& previous,
                                          const std::vector<SnapshotRow>& current)
{
    // The maps hold pointers into the two input lists, which must stay unchanged while they are in
    // use. If a crew id occurs twice in a list, emplace keeps the first row.
    std::unordered_map<CrewId, const SnapshotRow*> before;
    std::unordered_map<CrewId, const SnapshotRow*> after;
    for (const SnapshotRow& row : previous)
        before.emplace(row.crewId(), &row);
    for (const SnapshotRow& row : current)
        after.emplace(row.crewId(), &row);

    std::vector<SnapshotChange> changes;
    // Removed crews are reported first, in their old order. Everything else follows in the order
    // of the current rows.
    for (const SnapshotRow& row : previous)
        if (!after.contains(row.crewId()))
            changes.push_back({row.crewId(), kRowField, kPresent, kAbsent});

    for (const SnapshotRow& row : current) {
        const auto it = before.find(row.crewId());
        if (it == before.end()) {
            changes.push_back({row.crewId(), kRowField, kAbsent, kPresent});
            // A new crew yields a single change; listing each of its fields against nothing would
            // add no information.
            continue;
        }
        const SnapshotRow& old = *it->second;
        // Collects the keys of both rows, old ones first, so that a field present on just one side
        // is also compared.
        QStringList keys;
        for (const SnapshotField& field : old.fields)
            keys.append(field.key);
        for (const SnapshotField& field : row.fields)
            if (!keys.contains(field.key))
                keys.append(field.key);
        for (const QString& key : keys) {
            // The id is equal by construction, and a label is only a name for the crew; the number
            // and the team are compared as fields of their own.
            if (key == QLatin1String("crewId") || key == QLatin1String("label"))
                continue;
            const SnapshotField* from = old.find(key);
            const SnapshotField* to = row.find(key);
            // Compares the JSON text, which is the form snapshots are stored in. The type counts
            // too: the integer 5 and the real 5.0 give different texts.
            if (jsonText(from) != jsonText(to))
                changes.push_back({row.crewId(), key, from ? from->value : Value(), to ? to->value : Value()});
        }
    }
    return changes;
}

QString describeSnapshotChange(const SnapshotChange& change, const std::vector<SnapshotRow>& previous,
                               const std::vector<SnapshotRow>& current)
{
    const auto labelIn = [&](const std::vector<SnapshotRow>& rows) -> QString {
        for (const SnapshotRow& row : rows)
            if (row.crewId() == change.crewId)
                return row.label();
        return {};
    };
    // The current label is preferred. A removed crew exists only in the previous rows, and a crew
    // without a label in either list is named by its id.
    QString crew = labelIn(current);
    if (crew.isEmpty())
        crew = labelIn(previous);
    if (crew.isEmpty())
        crew = QStringLiteral("экипаж %1").arg(change.crewId);

    // Has to be handled before the general text, which would print the row marker as if it were a
    // field name.
    if (change.field == kRowField)
        return QStringLiteral("%1: %2").arg(crew, change.to.toText() == kPresent
                                                      ? QStringLiteral("добавлена в протокол")
                                                      : QStringLiteral("убрана из протокола"));
    // All texts go into one arg call, which fills the places in a single pass, so a percent sign
    // in a team name is not taken for a placeholder. A penalty going from 1000 to 5000 reads as
    // "штраф 0:10,00 → 0:50,00" after the crew.
    return QStringLiteral("%1: %2 %3 → %4")
        .arg(crew, fieldName(change.field), valueText(change.field, change.from), valueText(change.field, change.to));
}

// ---- Protest period and clock times --------------------------------------------------------------

int defaultProtestMinutes(const QString& discipline)
{
    return discipline == kParallel ? 10 : 20;
}

QString protestDeadline(const QString& publishedAt, int minutes)
{
    const std::optional<QDateTime> start = instantFromText(publishedAt);
    if (!start)
        return {};
    // The factor is widened before multiplying because an int would overflow above 35791 minutes.
    // Published at 09:34 with 20 minutes, the deadline is 09:54.
    return instantToText(start->addMSecs(std::int64_t{minutes} * 60000));
}

std::optional<QString> parseClockTime(const QString& text, const QDateTime& day)
{
    // Hours need two digits, so "09:34" matches while "9:34" and "24:00" do not.
    static const QRegularExpression pattern(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || !day.isValid())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
    // The date is taken in local time, because near midnight it can differ from the UTC date:
    // 22:30 UTC is already 01:30 of the next day at UTC+3. Seconds become zero.
    const QDateTime local(day.toLocalTime().date(), time);
    if (!local.isValid())
        return std::nullopt; // a clock time skipped by a daylight-saving change
    return instantToText(local);
}

// Shows local time and drops the seconds. An empty result stands for an unreadable instant, which
// changePublicationTime replaces with a dash.
QString formatClockTime(const QString& instant)
{
    const std::optional<QDateTime> parsed = instantFromText(instant);
    return parsed ? parsed->toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

// ---- Automatic approval and progress -------------------------------------------------------------

QStringList pendingDisciplines(const Database& db, CategoryId categoryId)
{
    QStringList pending;
    // Anything short of official counts as pending, including disciplines that have no publication
    // record yet.
    for (const QString& discipline : combinedDisciplines(db, categoryId))
        if (resultStatus(db, discipline, categoryId) != ProtocolStatus::Official)
            pending.append(discipline);
    return pending;
}

std::vector<ApprovedProtocol> approveDueProtocols(Database& db, const QDateTime& now)
{
    std::vector<ApprovedProtocol> approved;
    for (const Category& category : listCategories(db)) {
        // Category disciplines are kept in vocabulary order: the combined standing comes last.
        for (const QString& discipline : category.disciplines) {
            const std::optional<PublicationRecord> record = getPublication(db, discipline, category.id);
            // Protocols that are already official are skipped here, so repeated calls do not
            // approve or journal them twice.
            if (!record || record->status != ProtocolStatus::Preliminary || !record->autoApprove)
                continue;
            const std::optional<QDateTime> deadline =
                instantFromText(protestDeadline(record->publishedAt, record->protestMinutes));
            // A deadline equal to the current time is already due. A record with an unreadable
            // publication time has no deadline and is left for manual approval.
            if (!deadline || *deadline > now)
                continue;
            // Checked here so that a waiting combined protocol is passed over; publishProtocol
            // would throw and end the loop. Disciplines approved earlier in this same call already
            // count, and a later call tries again.
            if (discipline == kCombined && !pendingDisciplines(db, category.id).isEmpty())
                continue;
            // Each protocol is published in a transaction of its own, within the loop, so the
            // checks for the combined standing read the new statuses.
            publishProtocol(db, {discipline, category.id, ProtocolStatus::Official, instantToText(now),
                                 record->protestMinutes, false, kAutoApprovedDescription});
            approved.push_back({category.id, categoryLabel(category.key()), discipline, disciplineLabel(discipline)});
        }
    }
    return approved;
}

bool hasRecordedRuns(const Database& db, const QString& discipline, CategoryId categoryId)
{
    // The combined standing counts as started as soon as one of its disciplines has something
    // recorded.
    if (discipline == kCombined) {
        const QStringList disciplines = combinedDisciplines(db, categoryId);
        return std::any_of(disciplines.begin(), disciplines.end(),
                           [&](const QString& d) { return hasRecordedRuns(db, d, categoryId); });
    }
    // Any run row counts, whatever its status, so a crew marked as not started is enough.
    if (db.get(QStringLiteral("SELECT 1 FROM run r JOIN crew c ON c.id = r.crew_id "
                              "WHERE r.discipline = ? AND c.category_id = ? LIMIT 1"),
               {discipline, categoryId}))
        return true;
    if (discipline != kParallel)
        return false;
    // Parallel heats can have a winner without a run row, so they are looked at once the run table
    // has given no answer.
    const std::optional<ParallelView> view = parallelView(db, categoryId);
    return view && std::any_of(view->heats.begin(), view->heats.end(),
                               [](const HeatView& heat) { return heat.winner.has_value(); });
}

QString disciplineProgress(const Database& db, const QString& discipline, CategoryId categoryId)
{
    // Runs are examined only for a draft; for a published protocol the status alone decides the
    // text.
    switch (resultStatus(db, discipline, categoryId)) {
    case ProtocolStatus::Official:
        return QStringLiteral("Закрыта");
    case ProtocolStatus::Preliminary:
        return QStringLiteral("Предварительный протокол");
    case ProtocolStatus::Draft:
        break;
    }
    return hasRecordedRuns(db, discipline, categoryId) ? QStringLiteral("Начата") : QStringLiteral("Не начата");
}

// ---- Status texts ----------------------------------------------------------------------------------

ProtocolStatus leastAdvancedStatus(const std::vector<ProtocolStatus>& statuses)
{
    if (statuses.empty())
        return ProtocolStatus::Draft;
    // Picks the status with the highest numeric value, so the result depends on the enumerators
    // being declared from most to least advanced. Reordering them would change the answer without
    // a compile error.
    return *std::max_element(statuses.begin(), statuses.end(), [](ProtocolStatus a, ProtocolStatus b) {
        return static_cast<int>(a) < static_cast<int>(b);
    });
}

QString documentStatusSummary(const std::vector<ProtocolStatus>& statuses)
{
    if (statuses.empty())
        return {};
    const auto count = [&](ProtocolStatus status) {
        return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
    };
    // Filled by position below, so the count must stay first and the plural forms in the order
    // one, few, many.
    struct Part {
        int count;
        QString one, few, many;
    };
    // The order here is the order in the text, and statuses with a count of zero are left out. Two
    // official protocols and one draft give "В документе: 2 официальных протокола, 1 черновик".
    const Part parts[] = {
        {count(ProtocolStatus::Official), QStringLiteral("официальный протокол"),
         QStringLiteral("официальных протокола"), QStringLiteral("официальных протоколов")},
        {count(ProtocolStatus::Preliminary), QStringLiteral("предварительный"), QStringLiteral("предварительных"),
         QStringLiteral("предварительных")},
        {count(ProtocolStatus::Draft), QStringLiteral("черновик"), QStringLiteral("черновика"),
         QStringLiteral("черновиков")},
    };
    QStringList texts;
    for (const Part& part : parts)
        if (part.count > 0)
            texts.append(QStringLiteral("%1 %2").arg(part.count).arg(pluralForm(part.count, part.one, part.few,
                                                                                part.many)));
    return QStringLiteral("В документе: ") + texts.join(QStringLiteral(", "));
}

std::optional<QString> unfinishedCategoriesQuestion(const std::vector<CategoryProtocolStatus>& entries)
{
    QStringList items;
    for (const CategoryProtocolStatus& entry : entries)
        if (entry.status != ProtocolStatus::Official)
            items.append(QStringLiteral("%1 — %2").arg(entry.category, protocolStatusWord(entry.status)));
    // No value means there is nothing to ask and the caller can go on. That is also the result for
    // an empty list of entries.
    if (items.isEmpty())
        return std::nullopt;
    return QStringLiteral("В документе есть незавершённые зачёты: %1. Сохранить всё равно?")
        .arg(items.join(QStringLiteral("; ")));
}

} // namespace plyx
