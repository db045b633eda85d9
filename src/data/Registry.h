#pragma once

// The registry: the directory of athletes and judges kept in its own file and
// shared by every competition. People are exchanged as the competition's own
// Athlete and Judge records; the registry's search key and save instant never
// leave this module. Every function writes the open database at once.

#include "core/entities.h"
#include "db/FileIdentity.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plyx {

class Database;

inline constexpr int kRegistryFormatVersion = 6;

// Versions 1 to 6, for ensureCurrent(db, kKindRegistry, …).
const MigrationList& registryMigrations();

// ---- Search ------------------------------------------------------------------

inline constexpr int kDefaultSearchLimit = 10;
inline constexpr int kListSearchLimit = 1000;

// The two LIKE patterns (escape character "\") matching a search key that
// begins with the query or has a word beginning with it; none for a blank query.
QStringList registrySearchPatterns(const QString& query);

// Ordered by search key, at most `limit`; nothing for a blank query.
std::vector<Athlete> searchRegistryAthletes(const Database& db, const QString& query,
                                            int limit = kDefaultSearchLimit);
// Everyone for a blank query, otherwise the first 1000 matches.
std::vector<Athlete> listRegistryAthletes(const Database& db, const QString& query = {});
// Everyone, in search-key order, as a list shows them: the full name instead
// of its three parts.
struct RegistryAthleteLine {
    QString id;
    QString fullName;
    QString sex;
    QString birthDate;
    QString country;
    QString region;
    QString district;
    QString club;
    QString sportRank;
};
std::vector<RegistryAthleteLine> listRegistryAthleteLines(const Database& db);
std::optional<Athlete> getRegistryAthlete(const Database& db, const QString& id);

std::vector<Judge> searchRegistryJudges(const Database& db, const QString& query, int limit = kDefaultSearchLimit);
std::vector<Judge> listRegistryJudges(const Database& db, const QString& query = {});
std::optional<Judge> getRegistryJudge(const Database& db, const QString& id);

// ---- Duplicates ----------------------------------------------------------------

// Another athlete with the same name (by search key) and the same birth date,
// an unknown date matching an unknown one.
std::optional<Athlete> findRegistryAthleteDuplicate(const Database& db, const Athlete& athlete);
// Another judge with the same name; nothing else counts.
std::optional<Judge> findRegistryJudgeDuplicate(const Database& db, const Judge& judge);

// ---- Spellings -------------------------------------------------------------------

// Distinct non-empty values in binary text order.
QStringList listRegistryClubs(const Database& db);     // athletes
QStringList listRegistryDistricts(const Database& db); // athletes and judges
QStringList listRegistryCountries(const Database& db); // athletes and judges

// The record with the registry's spellings of country, district and club and
// the federal subject's own spelling of the region; new spellings are kept
// with their blanks collapsed.
Athlete normalizeForRegistry(const Database& db, const Athlete& athlete);
Judge normalizeForRegistry(const Database& db, const Judge& judge);

// ---- Saving ------------------------------------------------------------------------

// Normalises, then inserts or overwrites the record with that id.
void saveRegistryAthlete(Database& db, const Athlete& athlete, const QString& now);
void saveRegistryJudge(Database& db, const Judge& judge, const QString& now);
// Nothing refers to a registry record, so deleting always succeeds.
void deleteRegistryAthlete(Database& db, const QString& id);
void deleteRegistryJudge(Database& db, const QString& id);

// ---- Exchange with a competition ---------------------------------------------------

// Writes the normalised person into the competition under its own id and into
// the registry: under that id when the registry knows it, else over a
// duplicate when there is one, else as a new record.
void saveCompetitionAthlete(Database& competition, Database& registry, const Athlete& athlete, const QString& now);
void saveCompetitionJudge(Database& competition, Database& registry, const Judge& judge, const QString& now);

struct RegistryImportCounts {
    int athletesAdded = 0;
    int judgesAdded = 0;

    bool operator==(const RegistryImportCounts&) const = default;
};

// Adds the competition's people the registry knows neither by id nor as a
// duplicate; known records are left as they are.
RegistryImportCounts addCompetitionPeopleToRegistry(const Database& competition, Database& registry,
                                                    const QString& now);

struct FieldDifference {
    QString kind;  // "athlete" or "judge"
    QString id;
    QString name;  // full name of the competition's copy
    QString field; // caption of the field
    QString from;  // the competition's value as shown
    QString to;    // the registry's value as shown

    bool operator==(const FieldDifference&) const = default;
};

// Field by field, athletes first, for every copy whose id the registry has.
std::vector<FieldDifference> registryDifferences(const Database& competition, const Database& registry);
// Overwrites every differing copy with the registry's record; gives the number
// of people refreshed. Judges keep their grade.
int refreshFromRegistry(Database& competition, const Database& registry);

} // namespace plyx
