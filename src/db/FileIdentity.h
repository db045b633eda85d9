#pragma once

#include "db/Database.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace plyx {

// The file is not of the expected kind ("competition" or "registry").
class FileKindError : public Error {
public:
    using Error::Error;
};

// The file was written by a newer version of the program.
class NewerFormatError : public Error {
public:
    NewerFormatError();
};

// The file holds something the program never writes (a trigger, a view).
class DamagedFileError : public Error {
public:
    DamagedFileError();
};

// formatVersion of a file whose version is not a natural number.
inline constexpr int kForeignFormatVersion = -1;

inline const QString kKindCompetition = QStringLiteral("competition");
inline const QString kKindRegistry = QStringLiteral("registry");

// One step of a file kind's history: the script runs first, then the code step.
struct Migration {
    int version = 0;                         // the version the file has after this step
    std::optional<QString> sql;
    std::function<void(Database&)> run;
    bool foreignKeysOff = false;             // the step rebuilds a referenced table
};

using MigrationList = std::vector<Migration>;

bool hasTables(const Database& db, const std::optional<QString>& table = std::nullopt);
std::optional<QString> readMeta(const Database& db, const QString& key);
std::optional<QString> fileKind(const Database& db);
// The stored version; 0 when absent, kForeignFormatVersion when it is not
// plain decimal digits.
int formatVersion(const Database& db);
int latestVersion(const MigrationList& migrations);
bool needsMigration(const Database& db, const MigrationList& migrations);

// "Файл не является файлом соревнования" / "… справочника".
QString fileKindMessage(const QString& kind);

// Throws DamagedFileError when the schema holds a trigger or a view.
void checkOwnSchema(const Database& db);

// Checks the file's identity and brings it to the latest version in memory.
// Throws FileKindError, NewerFormatError, DamagedFileError, or the error of a
// failed migration; a failed migration leaves the database exactly as it was.
// A file already at the latest version is not touched at all.
void ensureCurrent(Database& db, const QString& kind, const MigrationList& migrations);

void applyMigrations(Database& db, const QString& kind, const MigrationList& migrations, int fromVersion);

// Raises "Миграция нарушила связи таблиц ({n}): {пары}" when PRAGMA
// foreign_key_check reports rows.
void checkForeignKeys(Database& db);

// The text shown to the user for any failure.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);
QString errorText(const QString& message);

} // namespace plyx
