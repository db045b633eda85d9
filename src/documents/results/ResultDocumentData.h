#pragma once

// The result protocol of one discipline in one category, or of the combined
// standing of a category, as plain data: what the PDF protocols and the
// spreadsheet export both print. Built from the computed result rows and the
// publication record on every call; building only reads the database.

#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "core/publication.h"
#include "core/times.h"
#include "documents/protocols/ProtocolHeader.h"
#include "documents/protocols/StartProtocol.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace plyx {

class Database;

inline const QString kCombinedDiscipline = QStringLiteral("combined");

// One crew of a sprint, long race or parallel sprint protocol.
struct ProtocolResultRow {
    CrewId crewId = 0;
    int position = 0; // 1-based, in protocol order
    QString team;     // teamLabel
    std::optional<int> number;
    QString roster;
    QString territory;
    OptCs timeCs;     // none when the crew has no result
    Cs penaltyCs = 0;
    OptCs resultCs;
    QString statusShort; // empty with a result; else the run status' short form (empty for a run not entered)
    bool outOfCompetition = false;
    std::optional<int> place;
    int points = 0;
    QString rank; // rank earned

    bool operator==(const ProtocolResultRow&) const = default;
};

// One slalom attempt as printed.
struct AttemptCells {
    OptCs timeCs; // none when the attempt has no result
    Cs penaltyCs = 0;
    OptCs resultCs;
    QString statusShort; // empty with a result
    // Penalty seconds per gate, gate 1 first: 5, 50, or none for a clean
    // gate; as long as the protocol's gate count.
    std::vector<std::optional<int>> gates;
    bool best = false; // the counted attempt

    bool operator==(const AttemptCells&) const = default;
};

struct SlalomProtocolRow {
    CrewId crewId = 0;
    int position = 0;
    QString team;
    std::optional<int> number;
    QString roster;
    QString territory;
    std::array<AttemptCells, 2> attempts;
    OptCs bestCs;        // the best attempt's result
    QString statusShort; // empty with a best result; else the crew's status short form
    bool outOfCompetition = false;
    std::optional<int> place;
    int points = 0;
    QString rank;

    bool operator==(const SlalomProtocolRow&) const = default;
};

// A crew's standing in one held discipline of the combined protocol.
struct CombinedDocumentCell {
    std::optional<int> place;
    int points = 0;
    QString statusShort; // "Н/СТ" or "Н/ФИН" for dns or dnf there, else empty

    bool operator==(const CombinedDocumentCell&) const = default;
};

// One crew of a combined protocol. (`CombinedProtocolRow` of the core is the
// flat record publication snapshots; this is what the document prints.)
struct CombinedDocumentRow {
    CrewId crewId = 0;
    int position = 0;
    QString team;
    std::optional<int> number;
    QString roster; // line-up for the combined standing
    QString territory;
    // Held disciplines in which the crew was entered; no entry: empty cells.
    std::map<QString, CombinedDocumentCell> cells;
    std::optional<int> total; // none without a combined place
    std::optional<int> place;
    bool showNoFinishRule = false;
    bool outOfCompetition = false;
    std::optional<QString> disqualifiedFrom; // discipline of a disqualification from the event
    QString rank;

    const CombinedDocumentCell* cell(const QString& discipline) const;
    bool operator==(const CombinedDocumentRow&) const = default;
};

enum class ResultDocumentKind { Standard, Slalom, Parallel, Combined };

struct StandardResultData {
    std::vector<ProtocolResultRow> rows;
};

struct SlalomResultData {
    int gates = 0; // gate columns
    std::vector<SlalomProtocolRow> rows;
};

struct ParallelResultData {
    std::vector<ProtocolResultRow> places;
    std::vector<HeatRow> heats; // with results
    ParallelView bracket;
};

struct CombinedResultData {
    QStringList disciplines; // the category's among sprint, parallel, slalom, long, in that order
    int heldCount = 0;       // how many of them have any result or place
    std::vector<CombinedDocumentRow> rows;
};

struct ResultDocumentData {
    QString discipline; // the discipline id, or "combined"
    ProtocolHeader meta;
    ProtocolSignatures signatures;
    ProtocolStatus status = ProtocolStatus::Draft;
    bool official = false;
    // The alternative's index is the kind.
    std::variant<StandardResultData, SlalomResultData, ParallelResultData, CombinedResultData> content;

    ResultDocumentKind kind() const { return static_cast<ResultDocumentKind>(content.index()); }
    // Null unless the data is of that kind.
    const StandardResultData* standard() const { return std::get_if<StandardResultData>(&content); }
    const SlalomResultData* slalom() const { return std::get_if<SlalomResultData>(&content); }
    const ParallelResultData* parallel() const { return std::get_if<ParallelResultData>(&content); }
    const CombinedResultData* combined() const { return std::get_if<CombinedResultData>(&content); }
};

// The discipline's (or "combined") protocol of the category. The slalom gives
// kind slalom, the parallel sprint kind parallel while its bracket exists,
// "combined" kind combined, everything else kind standard.
ResultDocumentData buildResultDocumentData(const Database& db, const QString& discipline, const Category& category);

// ---- Cell texts shared by the PDF and spreadsheet tables ------------------------------

struct PlaceCellSource {
    QString statusShort;
    std::optional<int> place;
    int points = 0;
    bool outOfCompetition = false;
};

template <typename Row>
PlaceCellSource placeSource(const Row& row)
{
    return {row.statusShort, row.place, row.points, row.outOfCompetition};
}

struct PlaceCells {
    QString place;
    QString points;

    bool operator==(const PlaceCells&) const = default;
};

// Place and points as printed: "Н/СТ" for both for a crew that did not
// start; "Н/ФИН" over the place and the points (a line break between) while
// the protocol is not official; otherwise the place, "ВК" for a crew out of
// competition without a place, and the points only beside a place.
PlaceCells placeCells(const ProtocolHeader& meta, const PlaceCellSource& row);

struct TimeCells {
    QString time;
    QString penalty;
    QString result;

    bool operator==(const TimeCells&) const = default;
};

// MM:SS,cc texts of a time triple: the time empty without a time, the penalty
// empty without a time, the result the status short form without a result.
TimeCells timeCells(OptCs timeCs, Cs penaltyCs, OptCs resultCs, const QString& statusShort);

// The place column of a combined protocol: the place, else "ВК" (out of
// competition), "ДИСКВ/С" (disqualified from the event), "—" (no finish
// anywhere) or empty.
QString combinedPlaceText(const CombinedDocumentRow& row);

// "{вид}, проведено {k} из {n} дисциплин" for a draft ("Черновик") or a
// preliminary ("Предварительный протокол") combined protocol; none once official.
std::optional<QString> combinedNote(ProtocolStatus status, int heldCount, int disciplineCount);

inline const QString kNoFinishRuleNote =
    QStringLiteral("Место в многоборье присваивается только при финише хотя бы в одной дисциплине (V.18.5).");

} // namespace plyx
