#pragma once

// Who races each discipline for a crew (rule II.2.4), substitutions with their
// history, and the roster texts printed in protocols. A crew without stored
// rows for a discipline races with its main members; once a substitution is
// made there, the whole line-up of that discipline is stored.

#include "core/entities.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// Set as approvedBy when the chief judges' panel allowed the change after the
// technical entry.
inline const QString kBoardApproval = QStringLiteral("ГСК");

struct SubstitutionRequest {
    CrewId crewId = 0;
    QString discipline;
    QString outId; // athlete who goes out
    QString inId;  // athlete who comes in
    QString at;    // ISO 8601 UTC instant
    QString reason;
    QString approvedBy; // empty or kBoardApproval
};

struct LineupChange {
    std::int64_t id = 0;
    CrewId crewId = 0;
    QString discipline;
    QString outId;
    QString inId;
    QString at;
    QString reason;
    QString approvedBy;

    bool operator==(const LineupChange&) const = default;
};

struct SubstitutionPair {
    QString outId;
    QString inId;

    bool operator==(const SubstitutionPair&) const = default;
};

// Athlete ids of the crew's members that are not reserves, by member position.
QStringList mainLineup(const Database& db, CrewId crewId);

// The stored line-up athletes still entered in the crew, main members first,
// then reserves, each by member position; the main line-up when nothing is
// stored for the discipline.
QStringList disciplineLineup(const Database& db, CrewId crewId, const QString& discipline);

// Replaces every stored row of the crew for the discipline.
void setDisciplineLineup(Database& db, CrewId crewId, const QString& discipline, const QStringList& athleteIds);

// Swaps one athlete of the current line-up for another entered member and
// records the change. Refused when the outgoing athlete is not in the line-up,
// the incoming one already is, or the incoming one is not entered in the crew.
void substitute(Database& db, const SubstitutionRequest& request);

// Every change, or those of one discipline, in the order they were made.
std::vector<LineupChange> loadLineupChanges(const Database& db,
                                            const std::optional<QString>& discipline = std::nullopt);

// The pairs a line-up dialog saves: athletes of the starting line-up missing
// from the working one (starting order) matched one by one with athletes of
// the working line-up missing from the starting one (working order). Swapping
// an athlete out and back leaves no pair.
std::vector<SubstitutionPair> substitutionPairs(const QStringList& starting, const QStringList& working);

// The disciplines after `discipline` in discipline order that the category
// runs and whose result protocol is not official, the combined standing
// included.
QStringList remainingDisciplines(const Database& db, const QString& discipline, CategoryId categoryId);

// Substitutes every pair in the discipline, stamped now; with allRemaining
// also in each remaining discipline whose line-up still holds the outgoing
// athlete and not the incoming one. Each substitution commits on its own: a
// refusal stops the rest and keeps those already made.
void saveSubstitutions(Database& db, CrewId crewId, const QString& discipline,
                       const std::vector<SubstitutionPair>& pairs, const QString& reason, bool boardPermission,
                       bool allRemaining);

// The crew's members that race the discipline, in member order.
std::vector<Athlete> lineupAthletes(const Database& db, const Crew& crew, const QString& discipline);

// "{full name} ({DD.MM.YY}, {м|ж}, {rank}, запасной)" per athlete, empty
// details left out, ranks I–III written 1–3, joined by ", ".
QString rosterText(const std::vector<CrewMember>& members);

// rosterText of lineupAthletes, nobody marked as reserve.
QString disciplineRoster(const Database& db, const Crew& crew, const QString& discipline);

// "замена: {out} → {in}" in short names when main members are missing from
// the discipline's line-up; empty otherwise.
QString substitutionNote(const Database& db, const Crew& crew, const QString& discipline);

} // namespace plyx
