#pragma once

// The chief judge's report: the hand-entered parts kept in the competition
// file (the single chief_report row and each judge's grade), and the report's
// figures computed from the competition on every call: participants by sex
// and sport rank, territories, the first three places of every category, the
// judges' panel and the warnings to show before printing.

#include "core/entities.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plyx {

class Database;

// ---- Hand-entered fields -----------------------------------------------------

struct ChiefReportFields {
    std::optional<int> spectators; // none: the cell stays empty
    QString sportBase;             // section II
    QString doctorConclusion;      // section IV
    QString conclusion;            // section V
    QString doctorName;            // deputy chief judge for medical service
    QString responsibleName;       // responsible for holding the competition

    bool operator==(const ChiefReportFields&) const = default;
};

// The columns updateChiefReport writes; an absent member is left alone.
struct ChiefReportChanges {
    std::optional<std::optional<int>> spectators; // inner none: clear the number
    std::optional<QString> sportBase;
    std::optional<QString> doctorConclusion;
    std::optional<QString> conclusion;
    std::optional<QString> doctorName;
    std::optional<QString> responsibleName;
};

// What a section prints when left blank, and what the chief judge is expected
// to write there.
struct ReportSectionDefault {
    QString text;
    QString expected;
};

struct ChiefReportDefaults {
    ReportSectionDefault sportBase;
    ReportSectionDefault doctorConclusion;
    ReportSectionDefault conclusion;
};

const ChiefReportDefaults& chiefReportDefaults();

// The stored fields; the defaults of a fresh row when the row is missing.
ChiefReportFields readChiefReport(const Database& db);
// One UPDATE of exactly the given columns; nothing for no changes. A negative
// number of spectators is refused.
void updateChiefReport(Database& db, const ChiefReportChanges& changes);
// The section texts that are blank after trimming replaced by their defaults.
ChiefReportFields withReportDefaults(ChiefReportFields fields);
// The leading whole number of the text (leading blanks aside); none for a
// blank text, a text not starting with a digit, a negative or an oversized
// number. "12 человек" gives 12.
std::optional<int> parseSpectators(const QString& text);

// Refused for a grade outside judgeGrades() and for an unknown judge.
void setJudgeGrade(Database& db, const QString& judgeId, const QString& grade);

// ---- Report figures ------------------------------------------------------------

struct ParticipantCounts {
    int total = 0;
    int ms = 0;    // МС and МСМК
    int kms = 0;
    int first = 0; // I
    int mass = 0;  // II, III and the junior ranks
    int teams = 0;

    bool operator==(const ParticipantCounts&) const = default;
};

struct ParticipantStats {
    ParticipantCounts men;
    ParticipantCounts women;
    ParticipantCounts total; // men plus women

    bool operator==(const ParticipantStats&) const = default;
};

// One crew member as the statistics see them.
struct ReportAthlete {
    QString id;
    QString sex; // "M" counts as a man, anything else as a woman
    QString sportRank;
    QString territory;
};

// Athletes count once by id (the first entry wins); teamSexes holds the sex
// of the category of every crew.
ParticipantStats countParticipants(const std::vector<ReportAthlete>& athletes, const QStringList& teamSexes);

inline const QString kUnknownTerritory = QStringLiteral("не указано");

struct TerritoryCount {
    QString territory;
    int count = 0;

    bool operator==(const TerritoryCount&) const = default;
};

// Athletes count once by id; a blank territory is "не указано". Sorted by name
// in Russian collation, "не указано" last.
std::vector<TerritoryCount> countTerritories(const std::vector<ReportAthlete>& athletes);

struct PodiumPlace {
    int place = 0;
    QStringList crews; // one text per crew holding the place

    bool operator==(const PodiumPlace&) const = default;
};

struct CategoryPodium {
    QString category; // category label
    QString source;   // "многоборье" or a discipline label
    std::vector<PodiumPlace> places;

    bool operator==(const CategoryPodium&) const = default;
};

struct PlacedCrew {
    std::optional<int> place;
    QString text;
};

// Places 1 to 3 that some crew holds, ascending; crews sharing a place keep
// their order.
std::vector<PodiumPlace> podiumPlaces(const std::vector<PlacedCrew>& rows);

// "Фамилия Имя (КМС, 2005)": the rank (none for "б/р"; I–III as 1–3) and the
// year of birth, whichever is known.
QString podiumName(const Athlete& athlete);

struct JudgeReportRow {
    QString id;
    QString name;     // full name
    QString category; // judge category
    QString certificate;
    QString position; // position labels in position order, joined by ", "
    bool board = false;
    QString grade;

    bool operator==(const JudgeReportRow&) const = default;
};

// Board members first, then by the rank of the first position, then by full
// name in Russian collation.
std::vector<JudgeReportRow> judgeReportRows(const std::vector<PanelEntry>& panel);

// "Нет главного судьи", "Нет главного секретаря", "Судей без удостоверения: n".
QStringList panelIssues(const std::vector<PanelEntry>& panel);

struct ChiefReportData {
    CompetitionInfo info;
    ChiefReportFields report; // section defaults applied
    ParticipantStats participants;
    std::vector<TerritoryCount> territories;
    std::vector<CategoryPodium> results; // categories with at least one place
    std::vector<JudgeReportRow> judges;
    std::optional<PanelEntry> chiefJudge;
    std::optional<PanelEntry> chiefSecretary;
    QStringList issues;
};

// Reads everything the report prints. A category's places come from its
// combined standing when it holds one, else from its only discipline; a
// category with several disciplines and no combined standing gets an issue
// instead.
ChiefReportData buildChiefReport(const Database& db);

} // namespace plyx
