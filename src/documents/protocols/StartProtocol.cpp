/*
 * Produces start protocols in three steps: database queries become plain row structs, the rows
 * become tables, and protocolFrame wraps the tables in the shared header and footer. Parallel
 * sprint differs: it prints a bracket, with the seeding and heats tables added on request, and
 * uses the plain start list when it has no view. disciplineDocument joins the frames of several
 * categories into one document and also serves result protocols, whose frames come from a callback
 * supplied by the caller.
 */
#include "documents/protocols/StartProtocol.h"

#include "core/lineups.h"
#include "core/results.h"
#include "core/startlists.h"
#include "core/territory.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "documents/bracket/BracketDrawing.h"
#include "host/Error.h"

#include <algorithm>
#include <map>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

const QString kParallel = u"parallel"_s;
const QString kSlalom = u"slalom"_s;
const QString kSprint = u"sprint"_s;

// Resolves the level from the competition's display setting and its status, as buildProtocolHeader
// does for the column title, so the title and the cells agree.
TerritoryLevel territoryLevel(const Database& db)
{
    const CompetitionInfo competition = readCompetition(db);
    return resolveTerritoryLevel(competition.territoryDisplay, competition.status);
}

std::map<CrewId, Crew> crewsById(const Database& db, CategoryId categoryId)
{
    std::map<CrewId, Crew> crews;
    // The crew can be moved in the same call that passes its id: a pair builds its first member,
    // the key, before the second takes over the crew's data.
    for (Crew& crew : listCrews(db, categoryId))
        crews.emplace(crew.id, std::move(crew));
    return crews;
}

pdf::TableCell centredCell(const QString& text)
{
    pdf::TableCell cell = pdf::TableCell::text(text, {}, pdf::HAlign::Center);
    return cell;
}

// A crew without a number gives an empty cell, not a zero.
QString numberText(const std::optional<int>& number)
{
    return number ? QString::number(*number) : QString();
}

// Adds the start number to the team label when there is one, as in "Вихрь (№ 12)", because the
// heats table has no number column.
QString laneLabel(const Crew& crew)
{
    QString label = teamLabel(crew);
    if (crew.startNumber)
        label += u" (№ %1)"_s.arg(*crew.startNumber);
    return label;
}

// Stands in for an empty title, so the column is never printed without a heading.
QString protocolTerritory(const QString& territoryHeader)
{
    return territoryHeader.isEmpty() ? u"Территория"_s : territoryHeader;
}

} // namespace

// ---- Rows ----------------------------------------------------------------------

std::vector<StartRow> startRows(const Database& db, const QString& discipline, const Category& category)
{
    const TerritoryLevel level = territoryLevel(db);
    // Indexed by crew for the lookup below; should a crew appear twice, emplace keeps its first
    // entry.
    std::map<CrewId, StartListEntry> entries;
    for (const StartListEntry& entry : loadStartList(db, discipline, category.id))
        entries.emplace(entry.crewId, entry);

    std::vector<StartRow> rows;
    // The results list decides which crews are printed and in what order; the start list only
    // supplies times. A crew with no start entry therefore still gets a row, without a time.
    for (const ResultRow& result : disciplineResults(db, discipline, category.id)) {
        StartRow row;
        row.team = teamLabel(result.crew);
        row.number = result.crew.startNumber;
        row.roster = disciplineRoster(db, result.crew, discipline);
        row.territory = territoryOf(result.crew.team, level);
        row.outOfCompetition = result.crew.outOfCompetition;
        if (const auto it = entries.find(result.crew.id); it != entries.end()) {
            row.startTime = it->second.startTime;
            // An empty second time counts as none. This matters beyond the row, since a single set
            // value makes startTable print two start columns for everyone.
            if (discipline == kSlalom && it->second.startTime2 && !it->second.startTime2->isEmpty())
                row.startTime2 = it->second.startTime2;
        }
        rows.push_back(std::move(row));
    }
    // Crews out of competition move to the end while both groups keep their order. With B out of
    // competition, A, B, C becomes A, C, B.
    std::stable_partition(rows.begin(), rows.end(), [](const StartRow& row) { return !row.outOfCompetition; });
    // Numbered after the partition, so positions follow the printed order and run on through the
    // crews out of competition: A 1, C 2, B 3.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].position = static_cast<int>(i) + 1;
    return rows;
}

std::vector<SeedRow> seedRows(const Database& db, const Category& category, const ParallelView& view)
{
    const TerritoryLevel level = territoryLevel(db);
    const std::map<CrewId, Crew> crews = crewsById(db, category.id);
    std::map<CrewId, std::optional<int>> sprintPlaces;
    // A crew that ran the sprint without being placed is stored with an empty place. It prints the
    // same dash as a crew missing from the sprint results.
    for (const ResultRow& row : disciplineResults(db, kSprint, category.id))
        sprintPlaces[row.crew.id] = row.place;

    std::vector<SeedRow> rows;
    for (std::size_t i = 0; i < view.seeds.size(); ++i) {
        SeedRow row;
        // The seed number is the index in the view plus one. A seed whose crew cannot be found
        // still gets its row, with the crew fields left unset, so the numbers after it do not
        // shift.
        row.seed = static_cast<int>(i) + 1;
        if (const auto it = crews.find(view.seeds[i]); it != crews.end()) {
            const Crew& crew = it->second;
            row.team = teamLabel(crew);
            row.number = crew.startNumber;
            row.roster = disciplineRoster(db, crew, kParallel);
            row.territory = territoryOf(crew.team, level);
        }
        if (const auto it = sprintPlaces.find(view.seeds[i]); it != sprintPlaces.end())
            row.sprintPlace = it->second;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<HeatRow> heatRows(const Database& db, const Category& category, const ParallelView& view,
                              bool withResults)
{
    const std::map<CrewId, Crew> crews = crewsById(db, category.id);
    // An unknown crew id gives an empty label instead of failing. The lambda refers to the local
    // map, so it must not outlive this call.
    auto labelOf = [&crews](CrewId id) {
        const auto it = crews.find(id);
        return it == crews.end() ? QString() : laneLabel(it->second);
    };

    std::vector<HeatRow> rows;
    for (const HeatView& heat : view.heats) {
        HeatRow row;
        row.heat = heat.heat;
        row.round = roundLabel(heat.round);
        row.plannedTime = heat.plannedTime;
        // Index 0 is the top lane and 1 the bottom one, in both the lanes and the sources of the
        // heat.
        for (std::size_t k = 0; k < 2; ++k) {
            HeatLane& lane = k == 0 ? row.top : row.bottom;
            const std::optional<LaneView>& side = heat.lanes[k];
            // A lane with no crew yet shows the heat's source text in place of a team, and skips
            // the result and winner.
            if (!side) {
                lane.label = heat.sources[k];
                continue;
            }
            lane.label = labelOf(side->crew);
            if (withResults) {
                lane.result = formatDurationPadded(side->resultCs);
                // The optional is tested before it is read; in a heat without a winner both lanes
                // stay unmarked.
                lane.winner = heat.winner && *heat.winner == side->crew;
            }
        }
        // Filled whenever the heat has a winner, even without results. A decided heat adds the
        // note that the secretary made the decision.
        if (heat.winner)
            row.advances = labelOf(*heat.winner) + (heat.decided ? u" (решение секретаря)"_s : QString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Tables ----------------------------------------------------------------------

pdf::TableCell protocolHeaderCell(const QString& text)
{
    pdf::TableCell cell = pdf::TableCell::text(text, pdf::TextStyle{.size = 8, .bold = true}, pdf::HAlign::Center);
    cell.fill = QColor(0xee, 0xee, 0xee);
    cell.vAlign = pdf::VAlign::Middle;
    return cell;
}

pdf::TableRow protocolHeaderRow(const QStringList& texts)
{
    pdf::TableRow row;
    for (const QString& text : texts)
        row.cells.push_back(protocolHeaderCell(text));
    return row;
}

// The first of the given rows must be the column titles, because it is counted as a header row. A
// caption goes above it and raises the count to 2.
pdf::Table titledTable(std::vector<pdf::ColumnWidth> widths, std::vector<pdf::TableRow> rows,
                       const std::optional<QString>& caption)
{
    pdf::Table table;
    table.columns = std::move(widths);
    table.headerRows = 1;
    if (caption) {
        pdf::TableCell cell = pdf::TableCell::text(*caption, pdf::TextStyle{.size = 10, .bold = true});
        // Counted from table.columns because widths has already been moved from; the caption spans
        // the full width.
        cell.columnSpan = static_cast<int>(table.columns.size());
        cell.borders = pdf::CellBorders::none();
        // The caption sits flush with the table's left edge, a little apart from it.
        const pdf::Padding base;
        cell.padding = pdf::Padding{base.left - 4, base.top + 6, base.right, base.bottom + 2};
        table.rows.push_back(pdf::TableRow{{std::move(cell)}});
        table.headerRows = 2;
    }
    for (pdf::TableRow& row : rows)
        table.rows.push_back(std::move(row));
    return table;
}

pdf::Table startTable(const std::vector<StartRow>& rows, const QString& territoryHeader)
{
    // Decided once for the whole table, since the widths, titles and cells of all rows must have
    // the same number of columns.
    const bool twoStarts =
        std::any_of(rows.begin(), rows.end(), [](const StartRow& r) { return r.startTime2.has_value(); });
    using W = pdf::ColumnWidth;
    // Five columns are common to both forms. Two starts bring the table to 7 and a single start to
    // 6; the titles and the cells below must keep the same order. The roster column takes the
    // width the fixed ones leave.
    std::vector<W> widths = {W::fixed(22), W::fixed(130), W::fixed(36), W::star(), W::fixed(90)};
    QStringList titles = {u"#"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, protocolTerritory(territoryHeader)};
    if (twoStarts) {
        widths.insert(widths.end(), {W::fixed(50), W::fixed(50)});
        titles << u"Старт 1-й попытки"_s << u"Старт 2-й попытки"_s;
    } else {
        widths.push_back(W::fixed(60));
        titles << u"Время старта"_s;
    }

    std::vector<pdf::TableRow> body;
    body.push_back(protocolHeaderRow(titles));
    for (const StartRow& row : rows) {
        pdf::TableCell team = pdf::TableCell::text(row.team);
        if (row.outOfCompetition)
            team.content.push_back(pdf::Paragraph::text(
                u"вне конкурса"_s, pdf::TextStyle{.size = 7, .italic = true, .color = kDraftColor}));
        pdf::TableRow r;
        r.cells = {centredCell(QString::number(row.position)), std::move(team), centredCell(numberText(row.number)),
                   pdf::TableCell::text(row.roster), pdf::TableCell::text(row.territory),
                   centredCell(row.startTime)};
        // A crew without a second time gets an empty cell, which keeps its row at 7 cells like the
        // others.
        if (twoStarts)
            r.cells.push_back(centredCell(row.startTime2.value_or(QString())));
        body.push_back(std::move(r));
    }
    return titledTable(std::move(widths), std::move(body));
}

pdf::Table seedingTable(const std::vector<SeedRow>& rows, const QString& territoryHeader)
{
    using W = pdf::ColumnWidth;
    std::vector<pdf::TableRow> body;
    body.push_back(protocolHeaderRow({u"№ посева"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s,
                                      protocolTerritory(territoryHeader), u"Место в спринте"_s}));
    for (const SeedRow& row : rows) {
        body.push_back(pdf::TableRow{{centredCell(QString::number(row.seed)), pdf::TableCell::text(row.team),
                                      centredCell(numberText(row.number)), pdf::TableCell::text(row.roster),
                                      pdf::TableCell::text(row.territory),
                                      centredCell(row.sprintPlace ? QString::number(*row.sprintPlace) : u"—"_s)}});
    }
    // The six widths match the six titles and the six cells above by position; change all three
    // together.
    return titledTable({W::fixed(40), W::fixed(130), W::fixed(36), W::star(), W::fixed(100), W::fixed(60)},
                       std::move(body), u"Посев по результатам спринта"_s);
}

pdf::Table heatsTable(const std::vector<HeatRow>& rows)
{
    using W = pdf::ColumnWidth;
    std::vector<pdf::TableRow> body;
    body.push_back(protocolHeaderRow({u"№ заезда"_s, u"Круг"_s, u"Старт"_s, u"Экипаж"_s, u"Экипаж"_s}));
    for (const HeatRow& row : rows) {
        // Prints the lane labels but neither results, winners nor the advancing crew, even if the
        // rows hold them.
        body.push_back(pdf::TableRow{{centredCell(QString::number(row.heat)), pdf::TableCell::text(row.round),
                                      centredCell(row.plannedTime), pdf::TableCell::text(row.top.label),
                                      pdf::TableCell::text(row.bottom.label)}});
    }
    return titledTable({W::fixed(50), W::fixed(110), W::fixed(70), W::star(), W::star()}, std::move(body),
                       u"Заезды"_s);
}

// ---- Documents -------------------------------------------------------------------

std::vector<pdf::Block> startProtocolBlocks(const Database& db, const QString& discipline, const Category& category,
                                            const PrintOptions& options, bool newPage)
{
    const CompetitionInfo competition = readCompetition(db);
    // No status is passed, so the frames built from this header carry no status line and no draft
    // mark.
    const ProtocolHeader header = buildProtocolHeader(db, competition, discipline, category, kStartProtocolKind);
    const ProtocolSignatures signatures = buildSignatures(db);

    if (discipline == kParallel) {
        // When no view is returned, control leaves this branch and the crews are printed as an
        // ordinary start table.
        if (const std::optional<ParallelView> view = parallelView(db, category.id)) {
            const BracketDrawings drawings = bracketDrawings(bracketHeatData(db, category.id, *view));
            // The bracket frame comes first and alone follows the caller's newPage; the table
            // frames after it set their own break.
            std::vector<pdf::Block> blocks =
                protocolFrame(header, bracketPageItems(header, drawings, signatures), signatures, newPage);
            if (options.tables) {
                std::vector<pdf::Table> tables;
                tables.push_back(seedingTable(seedRows(db, category, *view), header.territoryHeader));
                // False leaves lane results and winners out of the rows, as this is the protocol
                // printed for the start.
                tables.push_back(heatsTable(heatRows(db, category, *view, false)));
                // Each table is wrapped in a complete frame, so the seeding and the heats both
                // start a new page with their own header and signatures.
                for (pdf::Table& table : tables) {
                    std::vector<pdf::Block> content;
                    content.push_back(pdf::Block(std::move(table)));
                    for (pdf::Block& block : protocolFrame(header, std::move(content), signatures, true))
                        blocks.push_back(std::move(block));
                }
            }
            return blocks;
        }
    }

    std::vector<pdf::Block> content;
    content.push_back(pdf::Block(startTable(startRows(db, discipline, category), header.territoryHeader)));
    return protocolFrame(header, std::move(content), signatures, newPage);
}

pdf::Document startProtocolDocument(const Database& db, const QString& discipline, const Category& category,
                                    const PrintOptions& options)
{
    pdf::Document doc = protocolDocument(u"Стартовый протокол — %1, %2"_s.arg(disciplineLabel(discipline),
                                                                                categoryLabel(category.key())));
    doc.blocks = startProtocolBlocks(db, discipline, category, options);
    return doc;
}

pdf::Document disciplineDocument(const Database& db, const QString& discipline, const std::vector<Category>& categories,
                                 ProtocolKind kind, const PrintOptions& options, const ResultProtocolSource& results)
{
    const bool start = kind == ProtocolKind::Start;
    // Checked before any document is built: calling an empty callback later would fail in the
    // middle of the work. Start protocols do not need the callback.
    if (!start && !results.frames)
        throw Error(u"Не удалось собрать протоколы результатов: нет источника протоколов"_s);

    pdf::Document doc = protocolDocument((start ? u"Стартовые протоколы — %1"_s : u"Протоколы результатов — %1"_s)
                                             .arg(disciplineLabel(discipline)));
    // One summary line stands above the first result frame. With no categories it is omitted too,
    // and the document has no blocks.
    if (!start && !categories.empty())
        doc.blocks.push_back(pdf::Block(pdf::Paragraph::text(results.statusSummary, pdf::TextStyle{.bold = true},
                                                             pdf::HAlign::Center))
                                 .spacing(0, 6));
    // Categories are printed in the order given. The first continues on the opening page, below
    // the summary line for results; each later one begins a new page.
    for (std::size_t i = 0; i < categories.size(); ++i) {
        // Start frames learn about the page break through the last argument, while the results
        // callback receives only the category.
        std::vector<pdf::Block> blocks = start ? startProtocolBlocks(db, discipline, categories[i], options, i > 0)
                                               : results.frames(categories[i]);
        // The break is therefore added here for results. The emptiness test protects front(), as
        // the callback may return no blocks for a category.
        if (!start && i > 0 && !blocks.empty())
            blocks.front().pageBreakBefore = true;
        for (pdf::Block& block : blocks)
            doc.blocks.push_back(std::move(block));
    }
    return doc;
}

} // namespace plyx
