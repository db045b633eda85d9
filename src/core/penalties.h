#pragma once

#include "core/times.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// The penalty catalogue compiled into the program, the arithmetic over the
// penalties given to a run and over slalom gate penalties, the history texts
// describing them, and the vocabulary of run statuses. All functions are pure.

namespace plyx {

struct PenaltyType {
    QString code;
    QString label;
    std::optional<int> seconds; // absent for "other": entered per run
    QString rule;               // rule references, e.g. "V.15.17, V.17.9"; empty for "other"
    QStringList disciplines;    // run disciplines where it may be given
    bool autoLoss = false;      // loses the parallel-sprint heat outright
};

// Fixed order: the order of the rows in the penalty dialog.
const std::vector<PenaltyType>& penaltyCatalogue();
// The catalogue entry of a code; nullptr for a code the catalogue does not know
// (files written by other versions may carry such codes).
const PenaltyType* findPenaltyType(const QString& code);

// A penalty given to a run; a run holds at most one entry per code.
struct RunPenalty {
    QString code;
    int count = 1;              // how many times it was given
    std::optional<int> seconds; // stored only for "other"

    bool operator==(const RunPenalty&) const = default;
};

// The catalogue entries that may be given in the discipline, in catalogue order.
std::vector<PenaltyType> penaltiesFor(const QString& discipline);
// Catalogue seconds of a code; nullopt for "other" and unknown codes.
std::optional<int> penaltySeconds(const QString& code);
// Σ (catalogue seconds, else stored seconds, else 0) × count, in centiseconds.
// The catalogue value wins over anything stored with a known code.
Cs penaltyTotalCs(const std::vector<RunPenalty>& penalties);
// True when an entry given at least once carries an automatic heat loss.
bool hasAutoLoss(const std::vector<RunPenalty>& penalties);

// Slalom gate penalties. A row of cells holds one value per gate (index 0 is
// gate 1): 5 for a touched pole, 50 for a missed gate, 0 for a clean gate.
struct GatePenalty {
    int gate = 0; // 1-based
    int seconds = 0;

    bool operator==(const GatePenalty&) const = default;
};

Cs gateCellsTotalCs(const std::vector<int>& cells);
Cs gatePenaltiesTotalCs(const std::vector<GatePenalty>& penalties);

// The most gates a slalom course can be given, and so the highest gate number.
inline constexpr int kMaxSlalomGates = 15;

// The gate counts the competition may choose: 1 to kMaxSlalomGates.
std::vector<int> gateCountOptions();
// A hint shown for a gate count outside the rules' 8–14; empty for 0 (not
// chosen) and for counts within the rules. Any count is still accepted.
QString gateCountAdvice(int gateCount);

// History text of a penalty list: "Фальстарт ×1, Прочее ×2 (15 с)"; "нет" when empty.
QString describePenalties(const std::vector<RunPenalty>& penalties);
// History text of a gate row edit: "ворота 3: 0 → 50, ворота 7: 5 → 0"; empty
// when nothing changed. The shorter row reads as clean gates past its end.
QString describeGateChanges(const std::vector<int>& before, const std::vector<int>& after);
// Text of the penalty button of a result row: "0:00,00" without entries,
// otherwise "{total count} шт.: {penaltyCs as M:SS,cc}".
QString penaltyButtonText(const std::vector<RunPenalty>& penalties, Cs penaltyCs);

// Run statuses: the ids stored in the status column of a run.
namespace RunStatusId {
inline constexpr QStringView ok = u"ok";
inline constexpr QStringView dns = u"dns";
inline constexpr QStringView dnf = u"dnf";
inline constexpr QStringView dsqRun = u"dsq_run";
inline constexpr QStringView dsqDiscipline = u"dsq_discipline";
inline constexpr QStringView dsqEvent = u"dsq_event";
} // namespace RunStatusId

struct RunStatus {
    QString id;
    QString shortForm; // stands in a result column where the result is missing
    QString label;     // lists, messages and the change history
};

// All statuses in table order (ok first).
const std::vector<RunStatus>& runStatuses();
// Short form of a status; empty for "ok" and for an unknown id.
QString runStatusShort(QStringView status);
// Label of a status; an unknown id is returned as it is.
QString runStatusLabel(QStringView status);

} // namespace plyx
