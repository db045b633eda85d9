/*
 * Decides whether an opened SQLite database belongs to the program and brings its schema up to the
 * newest version in a given migration list. A file's identity is two rows of the meta table, kind
 * and format_version: applyMigrations writes them and readMeta reads them back. ensureCurrent ties
 * the parts together and its order matters: identity, then version, then schema contents, and only
 * then the pending steps, run in one transaction. The errorText overloads turn a failure from any
 * of this into a string for display.
 */
#include "db/FileIdentity.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace plyx {

DamagedFileError::DamagedFileError()
    : Error(QStringLiteral("Файл повреждён или не является файлом приложения"))
{
}

NewerFormatError::NewerFormatError()
    : Error(QStringLiteral("Файл создан более новой версией приложения — обновите приложение"))
{
}

bool hasTables(const Database& db, const std::optional<QString>& table)
{
    if (table)
        return db.get(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE type = 'table' AND name = ?"), {*table})
            .has_value();
    return db.get(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE type = 'table'")).has_value();
}

std::optional<QString> readMeta(const Database& db, const QString& key)
{
    // Asking for the table first means a file without meta reads as nullopt instead of failing on
    // the SELECT. A missing table and a missing key look the same to the caller.
    if (!hasTables(db, QStringLiteral("meta")))
        return std::nullopt;
    const auto row = db.get(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    if (!row)
        return std::nullopt;
    return row->text(QStringLiteral("value"));
}

std::optional<QString> fileKind(const Database& db)
{
    return readMeta(db, QStringLiteral("kind"));
}

int formatVersion(const Database& db)
{
    const auto value = readMeta(db, QStringLiteral("format_version"));
    if (!value)
        return 0;
    // Only plain decimal digits: a sign, blanks or a fraction would otherwise
    // read as some number (or as 0, "migrate as new") and let a file that no
    // version of the program wrote through the identity check.
    if (value->isEmpty() || !std::all_of(value->begin(), value->end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return kForeignFormatVersion;
    // "3000000000" does not fit an int, so it becomes the largest int; ensureCurrent then sees a
    // version above the latest and reports a newer format, not a foreign file.
    bool ok = false;
    const int version = value->toInt(&ok);
    // Digits too many for an int still name a version, just a far newer one.
    return ok ? version : std::numeric_limits<int>::max();
}

int latestVersion(const MigrationList& migrations)
{
    // The list need not be sorted, hence the full scan. An empty list gives 0, and then
    // needsMigration is false for every file.
    int latest = 0;
    for (const Migration& m : migrations)
        latest = std::max(latest, m.version);
    return latest;
}

bool needsMigration(const Database& db, const MigrationList& migrations)
{
    // A foreign version is -1 and must not pass as merely old, hence the lower bound. The kind is
    // not compared here; ensureCurrent does that.
    const int version = formatVersion(db);
    return version >= 0 && version < latestVersion(migrations);
}

QString fileKindMessage(const QString& kind)
{
    const QString word = kind == kKindRegistry ? QStringLiteral("справочника") : QStringLiteral("соревнования");
    return QStringLiteral("Файл не является файлом %1").arg(word);
}

void checkOwnSchema(const Database& db)
{
    // The program creates neither triggers nor views. One found in a file was
    // put there by something else: it would run on later edits (and be copied
    // by a duplicate), so the file counts as damaged.
    if (db.get(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE type IN ('trigger', 'view')")))
        throw DamagedFileError();
}

void ensureCurrent(Database& db, const QString& kind, const MigrationList& migrations)
{
    const int version = formatVersion(db);
    // Version 0 is accepted only for a database with no tables at all, which is then set up as a
    // new file. From version 1 on the stored kind must match; a missing kind is nullopt and so
    // counts as different.
    if (version < 0 || (version == 0 && hasTables(db)) || (version > 0 && fileKind(db) != kind))
        throw FileKindError(fileKindMessage(kind));

    const int latest = latestVersion(migrations);
    if (version > latest)
        throw NewerFormatError();
    // This runs before the early return so that a file already at the latest version is checked
    // too.
    checkOwnSchema(db);
    if (version == latest)
        return;

    // The pragma has no effect inside a transaction, so it goes off before BEGIN.
    const bool keysOff = std::any_of(migrations.begin(), migrations.end(), [version](const Migration& m) {
        // Only pending steps count: a rebuild the file has already been through does not switch
        // enforcement off again.
        return m.version > version && m.foreignKeysOff;
    });
    if (keysOff)
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    try {
        // The foreign key check belongs inside the transaction: its exception has to arrive before
        // the commit for the steps to be undone.
        db.transaction([&] {
            applyMigrations(db, kind, migrations, version);
            if (keysOff)
                checkForeignKeys(db);
        });
    } catch (...) {
        // Enforcement is a setting of the connection, not of the file, so it has to be restored on
        // the failure path as well.
        if (keysOff)
            db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    if (keysOff)
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void applyMigrations(Database& db, const QString& kind, const MigrationList& migrations, int fromVersion)
{
    // Requires a database without a meta table, as CREATE TABLE would fail otherwise. The
    // format_version row is inserted as '0' because the loop below only updates it, and an UPDATE
    // without a matching row changes nothing.
    if (fromVersion == 0) {
        db.exec(QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"));
        db.run(QStringLiteral("INSERT INTO meta (key, value) VALUES ('kind', ?), ('format_version', '0')"), {kind});
    }
    std::vector<const Migration*> ordered;
    for (const Migration& m : migrations)
        ordered.push_back(&m);
    // Steps run in ascending version order whatever the order of the list. The sort is stable, so
    // entries sharing a version keep their list order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Migration* a, const Migration* b) { return a->version < b->version; });
    for (const Migration* m : ordered) {
        // From version 2, a list of 1, 2, 3, 4 runs steps 3 and 4.
        if (m->version <= fromVersion)
            continue;
        if (m->sql)
            db.exec(*m->sql);
        if (m->run)
            m->run(db);
        // Written after the step's work, so while a step runs, meta still holds the version before
        // it.
        db.run(QStringLiteral("UPDATE meta SET value = ? WHERE key = 'format_version'"), {QString::number(m->version)});
    }
}

void checkForeignKeys(Database& db)
{
    const Rows rows = db.all(QStringLiteral("PRAGMA foreign_key_check"));
    if (rows.empty())
        return;
    QStringList pairs;
    for (const Row& row : rows) {
        const QString pair = row.text(QStringLiteral("table")) + QStringLiteral(" → ") + row.text(QStringLiteral("parent"));
        // Each broken row is reported separately, so pairs repeat. Five bad rows between the same
        // two tables give a count of 5 but a single pair in the message.
        if (!pairs.contains(pair))
            pairs.append(pair);
    }
    throw Error(QStringLiteral("Миграция нарушила связи таблиц (%1): %2")
                    .arg(rows.size())
                    .arg(pairs.join(QStringLiteral("; "))));
}

QString errorText(const QString& message)
{
    // These are fragments of SQLite's own English messages, "file is not a database" and "database
    // disk image is malformed". Matching a fragment still works when other text surrounds it.
    if (message.contains(QStringLiteral("not a database"), Qt::CaseInsensitive)
        || message.contains(QStringLiteral("malformed"), Qt::CaseInsensitive))
        return QStringLiteral("Файл повреждён или не является файлом приложения");
    return message;
}

QString errorText(const std::exception& error)
{
    // The program's own errors carry a QString; for other exceptions what() is read as UTF-8. Both
    // end in the QString overload, so the SQLite wording is replaced either way.
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return errorText(own->message());
    return errorText(QString::fromUtf8(error.what()));
}

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        // An exception_ptr can only be inspected by rethrowing it. The second handler takes thrown
        // objects not derived from std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace plyx
