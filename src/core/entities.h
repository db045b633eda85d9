#pragma once

// The setup of one competition as stored in its file: the competition row,
// categories and their disciplines, the file's own copies of athletes, judges
// and teams, crews with their members, the judges' panel, per-discipline
// participation and the sport codes. Every function reads or writes the open
// database at once and keeps no state; screens call them again after a change.
//
// Dates are ISO text "YYYY-MM-DD"; an empty text stands for no date and is
// stored as NULL. Instants are ISO 8601 UTC text with milliseconds.

#include "core/vocabulary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// ---- Competition record ----------------------------------------------------

struct CompetitionInfo {
    QString uid;
    QString title;
    QString status;                      // competition level id
    QString dateStart;                   // empty: none
    QString dateEnd;                     // empty: none
    QString river;
    QString rapid;
    QString locality;
    QString region;
    QString organizer;
    QString territoryDisplay;            // territory mode id (column territory_mode)
    bool allowOutOfCompetition = true;
    QString ekpNumber;
    QString ekpStatus;
    QString organizations;               // one per line
    QString websites;                    // one per line
    QString rulesEdition;
    QString sportCode;
    int slalomGates = 0;
    QString templateId;                  // column "template"
    QString createdAt;
    QString updatedAt;
};

// The columns updateCompetition may write; an absent member is left alone.
// An empty date is written as NULL.
struct CompetitionChanges {
    std::optional<QString> title;
    std::optional<QString> status;
    std::optional<QString> dateStart;
    std::optional<QString> dateEnd;
    std::optional<QString> river;
    std::optional<QString> rapid;
    std::optional<QString> locality;
    std::optional<QString> region;
    std::optional<QString> organizer;
    std::optional<QString> territoryDisplay;
    std::optional<bool> allowOutOfCompetition;
    std::optional<QString> ekpNumber;
    std::optional<QString> ekpStatus;
    std::optional<QString> organizations;
    std::optional<QString> websites;
    std::optional<QString> sportCode;
    std::optional<int> slalomGates;
};

// Inserts the single competition row of a freshly created file. A template
// other than the standard one is recorded, with its defaults when it has any.
void initCompetition(Database& db, const QString& uid, const QString& now,
                     const QString& templateId = QStringLiteral("standard"));
// Throws "В файле нет сведений о соревновании" when the row is missing.
CompetitionInfo readCompetition(const Database& db);
// One UPDATE of exactly the given columns plus updated_at; nothing for no changes.
void updateCompetition(Database& db, const CompetitionChanges& changes, const QString& now);
// Refused once any category exists: the categories were made for the old template.
void changeTemplate(Database& db, const QString& templateId, const QString& now);

// ---- Categories ------------------------------------------------------------

using CategoryId = std::int64_t;
using CrewId = std::int64_t;

struct Category {
    CategoryId id = 0;
    QString boatClass;
    QString ageGroup;
    QString sex;
    QStringList disciplines; // always in discipline order

    CategoryKey key() const { return {boatClass, ageGroup, sex}; }
};

struct CategorySummary {
    CategoryKey key;
    QStringList disciplines;
    int crewCount = 0;
};

// Boat class × 100 + standard age group index × 10 + sex (M 0, F 1); age
// groups outside the standard order count as index −1.
int categoryOrderKey(const CategoryKey& key);

// Sorted by categoryOrderKey, equal keys in creation order.
std::vector<Category> listCategories(const Database& db);
// Refused when the competition's template lacks the age group or boat class.
CategoryId createCategory(Database& db, const CategoryKey& key, const QStringList& disciplines = disciplineIds());
void setCategoryDisciplines(Database& db, CategoryId categoryId, const QStringList& disciplines);
// Crews, start orders, runs, publications and heats go with it.
void deleteCategory(Database& db, CategoryId categoryId);
int crewCount(const Database& db, CategoryId categoryId);
std::optional<Category> findCategory(const Database& db, const CategoryKey& key);
CategoryId findOrCreateCategory(Database& db, const CategoryKey& key, const QStringList& disciplines);
std::vector<CategorySummary> categorySummaries(const Database& db);

// ---- People and teams --------------------------------------------------------

struct Athlete {
    QString id;
    QString lastName;
    QString firstName;
    QString middleName;
    QString sex;       // "M" or "F"
    QString birthDate; // empty: unknown
    QString country = defaultCountry();
    QString region;
    QString district;
    QString club;
    QString sportRank = noSportRank();

    bool operator==(const Athlete&) const = default;
};

struct Judge {
    QString id;
    QString lastName;
    QString firstName;
    QString middleName;
    QString country = defaultCountry();
    QString region;
    QString district;
    QString judgeCategory = noJudgeCategory();
    QString certificate;

    bool operator==(const Judge&) const = default;
};

struct Team {
    QString id;
    QString name;
    QString country = defaultCountry();
    QString region;
    QString district;
    QString club;

    bool operator==(const Team&) const = default;
};

// Insert, or overwrite every other column of the row with that id. The
// judge's grade belongs to the chief judge's report and is never touched here.
void upsertAthlete(Database& db, const Athlete& athlete);
void upsertJudge(Database& db, const Judge& judge);
void upsertTeam(Database& db, const Team& team);
// In the order the copies were first written.
std::vector<Athlete> listAthletes(const Database& db);
std::vector<Judge> listJudges(const Database& db);
std::vector<Team> listTeams(const Database& db);

// ---- Crews -------------------------------------------------------------------

struct CrewMember {
    Athlete athlete;
    bool isReserve = false;
};

struct Crew {
    CrewId id = 0;
    CategoryId categoryId = 0;
    std::optional<int> startNumber;
    QString representative; // the coach
    bool outOfCompetition = false;
    Team team;
    std::vector<CrewMember> members; // main members first, then the reserve
};

// The columns updateCrew may write; an absent member is left alone.
struct CrewChanges {
    std::optional<QString> teamId;
    std::optional<std::optional<int>> startNumber; // inner none: take the number away
    std::optional<QString> representative;
};

// Numbered crews by number first, then the others; ties by id.
std::vector<Crew> listCrews(const Database& db, CategoryId categoryId);
CrewId addCrew(Database& db, CategoryId categoryId, const QString& teamId, std::optional<int> startNumber,
               const QString& representative = {});
void updateCrew(Database& db, CrewId crewId, const CrewChanges& changes);
// Members, runs, start-list rows, line-ups and discipline facts go with it.
void deleteCrew(Database& db, CrewId crewId);
bool startNumberTaken(const Database& db, CategoryId categoryId, int number,
                      std::optional<CrewId> ignoreCrewId = std::nullopt);
// Keeps the start number unless another crew of the target category holds it.
// Gives the number the crew has after the move.
std::optional<int> moveCrew(Database& db, CrewId crewId, CategoryId targetCategoryId);
// Appended after every member, main members and the reserve sharing one sequence.
void addCrewMember(Database& db, CrewId crewId, const QString& athleteId, bool isReserve);
void removeCrewMember(Database& db, CrewId crewId, const QString& athleteId);
void setOutOfCompetition(Database& db, CrewId crewId, bool outOfCompetition);

// "№{номер} {команда}", or the team's name alone without a number.
QString crewLabel(const Crew& crew);

// ---- Crew summary for the entry checks -----------------------------------------

struct CrewEntryMember {
    QString personId;
    QString name; // short name
    QString sex;
    QString birthDate;
    bool isReserve = false;
};

struct CrewEntry {
    CrewId id = 0;
    QString label;
    std::optional<QString> category; // category label, when given
    std::vector<CrewEntryMember> members;
};

CrewEntryMember crewEntryMember(const Athlete& athlete, bool isReserve);
CrewEntry crewEntry(const Crew& crew, const std::optional<QString>& categoryLabel = std::nullopt);

// ---- Participation in disciplines ----------------------------------------------

// A crew takes part unless its row for the discipline says otherwise.
bool participates(const Database& db, CrewId crewId, const QString& discipline);
// Leaving a discipline also takes the crew off that discipline's start list.
void setParticipation(Database& db, CrewId crewId, const QString& discipline, bool participating);
// listCrews of the category split by participation, each in listCrews order.
std::vector<Crew> nonParticipatingCrews(const Database& db, CategoryId categoryId, const QString& discipline);
std::vector<Crew> participatingCrews(const Database& db, CategoryId categoryId, const QString& discipline);

// ---- Judges' panel -----------------------------------------------------------------

struct PanelEntry {
    Judge judge;
    QStringList positions; // by position rank
    QString grade;
};

// A judge as the panel check sees them: a name and the positions held.
struct PanelMember {
    QString name;
    QStringList positions;
};

// Judges with at least one position, by the rank of their first position,
// then by full name in Russian collation.
std::vector<PanelEntry> listPanel(const Database& db);
// Replaces the judge's positions; an empty list takes the judge off the panel.
void setJudgePositions(Database& db, const QString& judgeId, const QStringList& positions);
// listPanel as short names with their positions.
std::vector<PanelMember> panelSummary(const Database& db);

// ---- State queries -------------------------------------------------------------------

struct TerritoryGaps {
    TerritoryLevel level = TerritoryLevel::District; // the field protocols show
    int teams = 0;    // teams with a crew and that field empty
    int athletes = 0; // crew members with that field empty
};

TerritoryGaps territoryGaps(const Database& db);
// Some protocol is preliminary or official.
bool anythingPublished(const Database& db);
// Something was published, or some result, decision or earned rank is recorded.
bool competitionStarted(const Database& db);

// ---- Sport codes -----------------------------------------------------------------------

// The stored code, or empty text.
QString disciplineCode(const Database& db, const QString& discipline, const QString& boatClass);
void setDisciplineCode(Database& db, const QString& discipline, const QString& boatClass, const QString& code);

} // namespace plyx
