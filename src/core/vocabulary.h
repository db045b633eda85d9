#pragma once

// Fixed tables of the rules of the sport. Ids are stored in competition and
// registry files exactly as written here (Cyrillic ids included), so an id
// must never change once released; labels are what the user sees.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plyx {

// ---- Competition templates -------------------------------------------------

struct TemplateDefaults {
    QString status;               // competition level id
    bool allowOutOfCompetition = true;
};

struct CompetitionTemplate {
    QString id;
    QString title;
    QString description;
    QString badge;                // empty: no badge
    QStringList ageGroups;        // order of rows in the categories editor
    QStringList boatClasses;
    bool sportEvent = false;      // only then are calendar-plan fields and sport codes shown
    QString rulesNote;            // appended to the rules edition in documents; may be empty
    std::optional<TemplateDefaults> defaults; // applied when a competition is created from it
};

const std::vector<CompetitionTemplate>& competitionTemplates();
// Unknown or empty ids fall back to the first (standard) template, so a file
// naming a template this build does not know behaves as a standard competition.
const CompetitionTemplate& templateById(const QString& id);

// ---- Rules editions --------------------------------------------------------

struct RulesEdition {
    QString id;
    QString label;
};

const std::vector<RulesEdition>& rulesEditions();
// The edition a new competition is computed by.
const QString& currentRulesEditionId();
// The label, or the id itself when the edition is unknown.
QString rulesEditionLabel(const QString& id);

// ---- Fixed defaults --------------------------------------------------------

const QString& defaultCountry();   // "Россия"
const QString& noSportRank();      // "б/р"
const QString& noJudgeCategory();  // "б/к"

// ---- Boat classes ----------------------------------------------------------

const QStringList& boatClasses();  // R4, R6
// Main rowers of the boat class; 0 for an unknown class.
int crewSize(const QString& boatClass);

// ---- Age groups and sex ----------------------------------------------------

enum class AgeBy {
    Year,     // start year minus birth year
    FirstDay, // full years on the competition's first day
};

struct AgeGroup {
    QString id;
    int min = 0;
    std::optional<int> max;  // none: no upper bound
    AgeBy ageBy = AgeBy::Year;
    QString shortLabel;      // without sex
    QString labelM;
    QString labelF;

    // Label for sex "M" or "F"; any other value gets the short label.
    const QString& label(const QString& sex) const;
};

const std::vector<AgeGroup>& ageGroups();
const AgeGroup* ageGroupById(const QString& id); // nullptr when unknown
// Orders categories and fills the age group filters.
const QStringList& standardAgeGroupOrder();

const QStringList& sexes();            // M, F
// "Мужской" / "Женский"; the stored value itself when unknown.
QString sexLabel(const QString& sex);

// ---- Disciplines -----------------------------------------------------------

struct Discipline {
    QString id;
    QString label;
};

// Always in this order: sprint, parallel, slalom, long, combined.
const std::vector<Discipline>& disciplines();
const QStringList& disciplineIds();
// The label, or the id itself when unknown.
QString disciplineLabel(const QString& id);

// ---- Territory -------------------------------------------------------------

// The three territory fields of athletes, judges and teams.
enum class TerritoryLevel {
    Country,
    Region,   // federal subject
    District, // district or town
};

// "country", "region", "district".
QString territoryLevelId(TerritoryLevel level);
std::optional<TerritoryLevel> territoryLevelFromId(const QString& id);

struct TerritoryMode {
    QString id;
    QString label;
};

// auto, country, region, district.
const std::vector<TerritoryMode>& territoryModes();
const QString& autoTerritoryMode();

// The 85 federal subjects in the order of suggestions.
const QStringList& federalSubjects();

// ---- Competition levels ----------------------------------------------------

struct CompetitionLevel {
    QString id;
    QString label;
    TerritoryLevel autoTerritory; // field shown when the territory mode is auto
};

const std::vector<CompetitionLevel>& competitionLevels();
const CompetitionLevel* competitionLevelById(const QString& id); // nullptr when unknown
// The label, or the id itself when unknown.
QString competitionLevelLabel(const QString& id);
// ЧР, КР, ПР, ВС: every discipline mandatory, deviating start orders warned about.
const QStringList& federalLevels();
bool isFederalLevel(const QString& id);

// ---- People ----------------------------------------------------------------

const QStringList& sportRanks();       // strongest first, "б/р" last
const QStringList& judgeCategories();  // "ССВК" … "б/к"
const QStringList& judgeGrades();      // "отлично" first (the default)

struct JudgePosition {
    QString id;
    QString label;
    bool board = false;     // on the main judging board
    bool single = false;    // one judge at most
    bool exclusive = false; // its holder holds nothing else
};

// In the order positions are listed everywhere.
const std::vector<JudgePosition>& judgePositions();
const JudgePosition* judgePositionById(const QString& id); // nullptr when unknown
// Row index; an unknown id ranks after every known position.
int positionRank(const QString& id);
// The label, or the id itself when unknown.
QString positionLabel(const QString& id);

// ---- Categories ------------------------------------------------------------

struct CategoryKey {
    QString boatClass;
    QString ageGroup;
    QString sex;

    friend bool operator==(const CategoryKey&, const CategoryKey&) = default;
};

// "R4 мужчины", "R6 девушки 14–17 лет". An unknown age group shows its id.
QString categoryLabel(const CategoryKey& key);

// ---- Sport codes -----------------------------------------------------------

struct DisciplineCode {
    QString discipline;
    QString boatClass;
    QString code;
};

// One per discipline and boat class, in discipline order, R4 before R6.
const std::vector<DisciplineCode>& defaultDisciplineCodes();
// Empty when the pair is unknown.
QString defaultDisciplineCode(const QString& discipline, const QString& boatClass);

// ---- Calendar words --------------------------------------------------------

const QStringList& monthNamesGenitive();    // "января" … "декабря"
const QStringList& weekdayAbbreviations();  // Sunday first: "вс", "пн", …

} // namespace plyx
