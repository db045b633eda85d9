/*
 * Collects from the database what a result protocol of one discipline and category prints, and
 * turns the values into cell texts. buildResultDocumentData first settles the publication status,
 * because it decides which crews are listed, and then fills one kind of content: combined
 * standing, slalom with gates, parallel with its bracket, or plain rows. Positions are numbered
 * last in each list, once its rows are complete. The formatting functions at the end work on
 * finished rows without the database, and placeCells recognises a status by comparing its short
 * text, so row builders must take those texts from runStatusShort too.
 */
#include "documents/results/ResultDocumentData.h"

#include "core/combined.h"
#include "core/lineups.h"
#include "core/penalties.h"
#include "core/results.h"
#include "core/territory.h"

#include <algorithm>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

const QString kSlalom = u"slalom"_s;
const QString kParallel = u"parallel"_s;

// What every result protocol of a discipline or of the combined standing
// shares: the header, the signatures and the publication state.
struct ProtocolFrameData {
    ProtocolHeader meta;
    ProtocolSignatures signatures;
    // Draft also stands for a category that has no publication record.
    ProtocolStatus status = ProtocolStatus::Draft;
};

// Without a publication record the status stays Draft and the header is built with no status
// information at all. With one, the header also receives the publication time and the protest
// deadline derived from it.
ProtocolFrameData frameData(const Database& db, const CompetitionInfo& competition, const QString& discipline,
                            const Category& category, const QString& kind)
{
    ProtocolFrameData out;
    const std::optional<PublicationRecord> record = getPublication(db, discipline, category.id);
    std::optional<ProtocolStatusInfo> info;
    if (record) {
        out.status = record->status;
        info = ProtocolStatusInfo{protocolStatusId(record->status), record->publishedAt,
                                  protestDeadline(record->publishedAt, record->protestMinutes)};
    }
    out.meta = buildProtocolHeader(db, competition, discipline, category, kind, info);
    std::optional<QString> publishedAt;
    // `record` can be dereferenced here because the status only becomes Official inside the branch
    // where a record exists. An empty time text is treated as no time, so the signatures get
    // nullopt rather than a blank string.
    if (out.status == ProtocolStatus::Official) {
        if (const QString text = localDateTimeText(record->publishedAt); !text.isEmpty())
            publishedAt = text;
    }
    out.signatures = buildSignatures(db, publishedAt);
    return out;
}

// The short form of a status standing where a result is missing.
QString missingResultShort(const OptCs& resultCs, const QString& status)
{
    return resultCs ? QString() : runStatusShort(status);
}

struct CrewColumns {
    QString team;
    std::optional<int> number;
    QString roster;
    QString territory;
};

// The roster is asked for per discipline, so the same crew may be listed differently from one
// protocol to another; `level` selects which part of the team's territory is shown.
CrewColumns crewColumns(const Database& db, const Crew& crew, const QString& discipline, TerritoryLevel level)
{
    return {teamLabel(crew), crew.startNumber, disciplineRoster(db, crew, discipline), territoryOf(crew.team, level)};
}

// A template because the row types of the standard, slalom and combined contents all have these
// four members under the same names.
template <typename Row>
void fillCrew(Row& row, const CrewColumns& columns)
{
    row.team = columns.team;
    row.number = columns.number;
    row.roster = columns.roster;
    row.territory = columns.territory;
}

// The discipline's rows in print order. Official protocols leave out the
// crews out of competition; the others list the crews not taking part after
// everyone else (returned apart, they have no result row).
struct OrderedRows {
    std::vector<ResultRow> rows;
    std::vector<Crew> absent;
};

OrderedRows orderedRows(const Database& db, const QString& discipline, const Category& category, bool official)
{
    OrderedRows out;
    out.rows = disciplineResults(db, discipline, category.id);
    if (official) {
        // Erasing happens before places in the list are numbered, so an official protocol shows no
        // gaps in its positions. `absent` stays empty in that case.
        std::erase_if(out.rows, [](const ResultRow& row) { return row.crew.outOfCompetition; });
    } else {
        out.absent = nonParticipatingCrews(db, category.id, discipline);
    }
    // Applied to whichever discipline is asked for, not only slalom, and after the filter, so it
    // orders just the rows that will be printed.
    out.rows = slalomBestOrder(std::move(out.rows));
    return out;
}

// Built on first use and kept for the life of the program, so the returned reference stays valid.
// The row builders write this text and placeCells compares against it.
const QString& dnsShort()
{
    static const QString text = runStatusShort(RunStatusId::dns);
    return text;
}

ProtocolResultRow protocolRow(const Database& db, const ResultRow& row, const QString& discipline,
                              TerritoryLevel level)
{
    ProtocolResultRow out;
    out.crewId = row.crew.id;
    fillCrew(out, crewColumns(db, row.crew, discipline, level));
    // Time is copied only together with a result, while the penalty is copied regardless.
    // timeCells prints the penalty only beside a time, so a crew without a result shows neither.
    if (row.resultCs)
        out.timeCs = row.timeCs;
    out.penaltyCs = row.penaltyCs;
    out.resultCs = row.resultCs;
    out.statusShort = missingResultShort(row.resultCs, row.status);
    out.outOfCompetition = row.crew.outOfCompetition;
    out.place = row.place;
    out.points = row.points;
    out.rank = row.rankEarned;
    return out;
}

std::vector<ProtocolResultRow> protocolRows(const Database& db, const OrderedRows& ordered, const QString& discipline,
                                            TerritoryLevel level)
{
    std::vector<ProtocolResultRow> rows;
    for (const ResultRow& row : ordered.rows)
        rows.push_back(protocolRow(db, row, discipline, level));
    // Absent crews have no ResultRow, so their rows are assembled by hand with the default values
    // for time, place and points. After five crews with rows, two absent ones get positions 6 and
    // 7.
    for (const Crew& crew : ordered.absent) {
        ProtocolResultRow row;
        row.crewId = crew.id;
        fillCrew(row, crewColumns(db, crew, discipline, level));
        row.statusShort = dnsShort();
        row.outOfCompetition = crew.outOfCompetition;
        rows.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].position = static_cast<int>(i) + 1;
    return rows;
}

// Returns a gate number counted from 1, or 0 when the list is empty or has no penalties. Counting
// `i` down from size() and reading i - 1 keeps the unsigned index from passing below zero. For {0,
// 2, 0, 50, 0} it skips the fifth entry, finds 50 at index 3 and returns 4.
int lastPenalisedGate(const std::vector<int>& gates)
{
    for (std::size_t i = gates.size(); i > 0; --i)
        if (gates[i - 1] != 0)
            return static_cast<int>(i);
    return 0;
}

AttemptCells attemptCells(const ResultRow& attempt, int gateCount, bool best)
{
    AttemptCells out;
    if (attempt.resultCs)
        out.timeCs = attempt.timeCs;
    out.penaltyCs = attempt.penaltyCs;
    out.resultCs = attempt.resultCs;
    out.statusShort = missingResultShort(attempt.resultCs, attempt.status);
    // The list always has gateCount entries, so attempts line up under the same gate columns. A
    // gate passed without penalty stays nullopt and is thereby distinct from a penalised one.
    out.gates.assign(static_cast<std::size_t>(gateCount), std::nullopt);
    // Stops at the shorter list. Only zero entries can be cut off, because slalomData has already
    // widened the gate count to the last penalised gate.
    for (std::size_t g = 0; g < attempt.gates.size() && g < out.gates.size(); ++g)
        if (attempt.gates[g] != 0)
            out.gates[g] = attempt.gates[g];
    out.best = best;
    return out;
}

SlalomResultData slalomData(const Database& db, const OrderedRows& ordered, int competitionGates,
                            TerritoryLevel level)
{
    SlalomResultData out;
    // A negative setting is raised to 0, since attemptCells casts the count to an unsigned size.
    // The loop then widens it where needed: with 18 gates set and a penalty at gate 20, the table
    // gets 20 columns. This must finish before any row is built, as the cells of each attempt are
    // sized by it.
    out.gates = std::max(competitionGates, 0);
    for (const ResultRow& row : ordered.rows)
        for (const ResultRow& attempt : row.attempts)
            out.gates = std::max(out.gates, lastPenalisedGate(attempt.gates));

    for (const ResultRow& row : ordered.rows) {
        SlalomProtocolRow r;
        r.crewId = row.crew.id;
        fillCrew(r, crewColumns(db, row.crew, kSlalom, level));
        // Copies only attempts that both sides have room for. bestAttempt counts from 1 and `k`
        // from 0, so a best attempt of 2 marks index 1.
        for (std::size_t k = 0; k < r.attempts.size() && k < row.attempts.size(); ++k) {
            const bool best = row.bestAttempt && *row.bestAttempt == static_cast<int>(k) + 1;
            r.attempts[k] = attemptCells(row.attempts[k], out.gates, best);
        }
        r.bestCs = row.resultCs;
        r.statusShort = missingResultShort(row.resultCs, row.status);
        r.outOfCompetition = row.crew.outOfCompetition;
        r.place = row.place;
        r.points = row.points;
        r.rank = row.rankEarned;
        out.rows.push_back(std::move(r));
    }
    for (const Crew& crew : ordered.absent) {
        SlalomProtocolRow r;
        r.crewId = crew.id;
        fillCrew(r, crewColumns(db, crew, kSlalom, level));
        // The short text goes into each attempt as well as the row's total, and the gates are
        // filled with blanks to the common width so the row matches the others.
        for (AttemptCells& attempt : r.attempts) {
            attempt.statusShort = dnsShort();
            attempt.gates.assign(static_cast<std::size_t>(out.gates), std::nullopt);
        }
        r.statusShort = dnsShort();
        r.outOfCompetition = crew.outOfCompetition;
        out.rows.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < out.rows.size(); ++i)
        out.rows[i].position = static_cast<int>(i) + 1;
    return out;
}

// A lane without a result shows its status only if it was entered; otherwise the cell stays blank.
// A penalty above zero goes in brackets on a second line, so the cell may be two lines high.
QString laneResult(const LaneView& lane)
{
    if (!lane.resultCs)
        return lane.entered ? runStatusShort(lane.status) : QString();
    QString text = formatDurationPadded(lane.resultCs);
    if (lane.penaltyCs > 0)
        text += u"\n(штраф "_s + formatDurationPadded(lane.penaltyCs) + u')';
    return text;
}

std::vector<HeatRow> resultHeatRows(const Database& db, const Category& category, const ParallelView& view)
{
    // The rows are requested without results, and the loop writes its own lane texts with the
    // penalty line. Rows and heats are paired by index, so this relies on heatRows keeping the
    // order of view.heats.
    std::vector<HeatRow> rows = heatRows(db, category, view, false);
    for (std::size_t i = 0; i < rows.size() && i < view.heats.size(); ++i) {
        const HeatView& heat = view.heats[i];
        for (std::size_t k = 0; k < 2; ++k) {
            HeatLane& lane = k == 0 ? rows[i].top : rows[i].bottom;
            const std::optional<LaneView>& side = heat.lanes[k];
            // An unfilled lane keeps what heatRows put there.
            if (!side)
                continue;
            lane.result = laneResult(*side);
            // An undecided heat has no winner value, which leaves both lanes unmarked.
            lane.winner = heat.winner && *heat.winner == side->crew;
        }
    }
    return rows;
}

// Unlike orderedRows, nothing is filtered by publication status here: rows are taken from
// combinedStanding as they come.
CombinedResultData combinedData(const Database& db, const Category& category, TerritoryLevel level)
{
    CombinedResultData out;
    out.disciplines = combinedDisciplines(db, category.id);
    out.heldCount = static_cast<int>(heldDisciplines(db, category.id).size());
    const QString dnfShort = runStatusShort(RunStatusId::dnf);
    for (const CombinedRow& row : combinedStanding(db, category.id)) {
        CombinedDocumentRow r;
        r.crewId = row.crewId;
        fillCrew(r, crewColumns(db, row.crew, kCombinedDiscipline, level));
        for (const auto& [discipline, cell] : row.results) {
            // A discipline the crew did not enter gets no cell at all, so
            // CombinedDocumentRow::cell returns null for it. That differs from a cell with a
            // status text.
            if (cell.notEntered)
                continue;
            CombinedDocumentCell c{cell.place, cell.points, QString()};
            // Only dns and dnf are carried into the cell; with any other status its text stays
            // empty.
            if (const auto it = row.statuses.find(discipline); it != row.statuses.end()) {
                if (it->second == RunStatusId::dns)
                    c.statusShort = dnsShort();
                else if (it->second == RunStatusId::dnf)
                    c.statusShort = dnfShort;
            }
            r.cells.emplace(discipline, std::move(c));
        }
        // The total is set only for a crew with a place, so an unplaced crew does not show a sum
        // that looks like a standing.
        if (row.place)
            r.total = row.total;
        r.place = row.place;
        r.showNoFinishRule = row.showNoFinishRule;
        r.outOfCompetition = row.outOfCompetition;
        r.disqualifiedFrom = row.disqualifiedFrom;
        r.rank = row.rankEarned;
        out.rows.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < out.rows.size(); ++i)
        out.rows[i].position = static_cast<int>(i) + 1;
    return out;
}

} // namespace

// The pointer refers into the row's own map, so it must not outlive the row. Callers have to check
// for null.
const CombinedDocumentCell* CombinedDocumentRow::cell(const QString& discipline) const
{
    const auto it = cells.find(discipline);
    return it == cells.end() ? nullptr : &it->second;
}

ResultDocumentData buildResultDocumentData(const Database& db, const QString& discipline, const Category& category)
{
    const CompetitionInfo competition = readCompetition(db);
    const TerritoryLevel level = resolveTerritoryLevel(competition.territoryDisplay, competition.status);
    const bool combined = discipline == kCombinedDiscipline;

    ProtocolFrameData frame =
        frameData(db, competition, discipline, category, combined ? kCombinedProtocolKind : kResultProtocolKind);
    ResultDocumentData data;
    data.discipline = discipline;
    data.status = frame.status;
    data.official = frame.status == ProtocolStatus::Official;

    if (combined) {
        CombinedResultData content = combinedData(db, category, level);
        // A note already in the header is kept. The counts are read from `content` here, so this
        // must come before the move below; an official protocol yields no note and leaves the
        // field empty.
        if (frame.meta.note.isEmpty())
            frame.meta.note = combinedNote(frame.status, content.heldCount, static_cast<int>(content.disciplines.size()))
                                  .value_or(QString());
        data.content = std::move(content);
    } else {
        const OrderedRows ordered = orderedRows(db, discipline, category, data.official);
        if (discipline == kSlalom) {
            data.content = slalomData(db, ordered, competition.slalomGates, level);
        } else if (discipline == kParallel) {
            // If no parallel view exists for the category, the protocol falls back to plain rows
            // without heats or bracket.
            if (std::optional<ParallelView> view = parallelView(db, category.id)) {
                ParallelResultData content;
                content.places = protocolRows(db, ordered, discipline, level);
                // The heats are read from the view before it is moved into the bracket; in the
                // opposite order they would be built from a moved-from object.
                content.heats = resultHeatRows(db, category, *view);
                content.bracket = std::move(*view);
                data.content = std::move(content);
            } else {
                data.content = StandardResultData{protocolRows(db, ordered, discipline, level)};
            }
        } else {
            data.content = StandardResultData{protocolRows(db, ordered, discipline, level)};
        }
    }
    // The header is moved out last because the combined branch may still write its note into it.
    data.meta = std::move(frame.meta);
    data.signatures = std::move(frame.signatures);
    return data;
}

// ---- Cell texts ------------------------------------------------------------------------------

PlaceCells placeCells(const ProtocolHeader& meta, const PlaceCellSource& row)
{
    const bool official = meta.status && *meta.status == ProtocolStatusId::official;
    // A crew that did not start shows the status in both columns, ahead of any place, in official
    // and other protocols alike.
    if (row.statusShort == dnsShort())
        return {row.statusShort, row.statusShort};
    // Until the protocol is official, a dnf stays visible: a crew with place 7 gets the status
    // with 7 on the line below, and its points likewise. In an official one the same row falls
    // through and prints just the numbers.
    if (row.statusShort == runStatusShort(RunStatusId::dnf) && !official) {
        if (!row.place)
            return {row.statusShort, row.statusShort};
        return {row.statusShort + u'\n' + QString::number(*row.place),
                row.statusShort + u'\n' + QString::number(row.points)};
    }
    PlaceCells out;
    if (row.place) {
        out.place = QString::number(*row.place);
        out.points = QString::number(row.points);
    } else if (row.outOfCompetition) {
        out.place = u"ВК"_s;
    }
    return out;
}

// Time and penalty appear together or not at all, so a zero penalty is still printed next to a
// time. The result column falls back to the status text, which may itself be empty.
TimeCells timeCells(OptCs timeCs, Cs penaltyCs, OptCs resultCs, const QString& statusShort)
{
    TimeCells out;
    if (timeCs) {
        out.time = formatDurationPadded(timeCs);
        out.penalty = formatDurationPadded(penaltyCs);
    }
    out.result = resultCs ? formatDurationPadded(resultCs) : statusShort;
    return out;
}

// The order of the tests is the order of precedence. A crew both out of competition and
// disqualified shows ВК, and a dash appears only when none of the earlier cases applies.
QString combinedPlaceText(const CombinedDocumentRow& row)
{
    if (row.place)
        return QString::number(*row.place);
    if (row.outOfCompetition)
        return u"ВК"_s;
    if (row.disqualifiedFrom)
        return runStatusShort(RunStatusId::dsqEvent);
    if (row.showNoFinishRule)
        return u"—"_s;
    return {};
}

// Any status other than official and preliminary is worded as a draft. A draft with 2 of 4
// disciplines held reads "Черновик, проведено 2 из 4 дисциплин".
std::optional<QString> combinedNote(ProtocolStatus status, int heldCount, int disciplineCount)
{
    if (status == ProtocolStatus::Official)
        return std::nullopt;
    const QString kind = status == ProtocolStatus::Preliminary ? u"Предварительный протокол"_s : u"Черновик"_s;
    return u"%1, проведено %2 из %3 дисциплин"_s.arg(kind).arg(heldCount).arg(disciplineCount);
}

} // namespace plyx
