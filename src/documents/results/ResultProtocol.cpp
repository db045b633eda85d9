/*
 * Turns a category's result data into PDF blocks: tables of crews framed by a protocol header and
 * signatures. The table functions take plain data and return a table or blocks, while
 * resultProtocolBlocks picks among them by the kind of the data and by whether the protocol is
 * official. The document functions at the end read the database through buildResultDocumentData,
 * pass the data to resultProtocolBlocks and add title, status summary or watermark. A table's
 * widths, header cells and body cells are listed separately and must agree in number and order, so
 * a column change touches each of these lists.
 */
#include "documents/results/ResultProtocol.h"

#include "core/publication.h"
#include "core/vocabulary.h"
#include "documents/bracket/BracketDrawing.h"

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

using W = pdf::ColumnWidth;

// Grey behind header cells; the pale green below it marks the counted attempt in both slalom
// tables.
const QColor kHeaderFill = QColor(0xee, 0xee, 0xee);
const QColor kBestFill = QColor(0xe3, 0xef, 0xe6);

// An empty territoryHeader falls back to the general word, so the column never goes untitled.
QString territoryTitle(const ProtocolHeader& meta)
{
    return meta.territoryHeader.isEmpty() ? u"Территория"_s : meta.territoryHeader;
}

// A crew without a number gets an empty cell rather than 0.
QString numberText(const std::optional<int>& number)
{
    return number ? QString::number(*number) : QString();
}

// The spans serve the two-level headers: a column without sub-headings takes rowSpan 2, a group
// heading takes a columnSpan equal to the number of its sub-headings.
pdf::TableCell headerCell(const QString& text, double size = 8, int columnSpan = 1, int rowSpan = 1)
{
    pdf::TableCell cell = pdf::TableCell::text(text, pdf::TextStyle{.size = size, .bold = true}, pdf::HAlign::Center);
    cell.fill = kHeaderFill;
    cell.vAlign = pdf::VAlign::Middle;
    cell.columnSpan = columnSpan;
    cell.rowSpan = rowSpan;
    return cell;
}

pdf::TableCell centred(const QString& text, double size = 0)
{
    pdf::TableCell cell = pdf::TableCell::text(text, pdf::TextStyle{.size = size}, pdf::HAlign::Center);
    cell.vAlign = pdf::VAlign::Middle;
    return cell;
}

pdf::TableCell left(const QString& text, double size = 0)
{
    pdf::TableCell cell = pdf::TableCell::text(text, pdf::TextStyle{.size = size});
    cell.vAlign = pdf::VAlign::Middle;
    return cell;
}

// Returns a table without rows. The caller must push exactly headerRows header rows before the
// body rows, because the count is fixed here, ahead of the rows themselves.
pdf::Table protocolTable(std::vector<W> widths, int headerRows)
{
    pdf::Table table;
    table.columns = std::move(widths);
    table.headerRows = headerRows;
    return table;
}

// Columns of the standard and parallel places tables, which differ only in widths.
std::vector<pdf::TableRow> resultRows(const ProtocolHeader& meta, const std::vector<ProtocolResultRow>& rows)
{
    // The header row comes first, then one row per crew in the order given. Both callers supply 11
    // widths, matching the 11 titles and the 11 cells of each body row.
    std::vector<pdf::TableRow> out;
    pdf::TableRow header;
    for (const QString& title : {u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(meta), u"Время"_s,
                                 u"Штраф"_s, u"Результат"_s, u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s})
        header.cells.push_back(headerCell(title));
    out.push_back(std::move(header));
    for (const ProtocolResultRow& row : rows) {
        // The status short form goes in twice: timeCells prints it in the result column when there
        // is no result, and placeCells decides what it does to place and points. A crew that did
        // not start thus shows "Н/СТ" under result, place and points, with time and penalty empty.
        const TimeCells times = timeCells(row.timeCs, row.penaltyCs, row.resultCs, row.statusShort);
        const PlaceCells place = placeCells(meta, placeSource(row));
        out.push_back(pdf::TableRow{{centred(QString::number(row.position)), left(row.team),
                                     centred(numberText(row.number)), left(row.roster), left(row.territory),
                                     centred(times.time), centred(times.penalty), centred(times.result),
                                     centred(place.place), centred(place.points), centred(row.rank)}});
    }
    return out;
}

// ---- Slalom with gate detail ----------------------------------------------------------------

constexpr double kDetailSide = 2; // left and right padding of both the outer and the inner table
// Size for the gate numbers, the attempt numbers and the penalties per gate. A gate column is 13
// wide and loses 2 on each side to padding, which leaves 9 for a text such as "50".
constexpr double kGateSize = 6.5;
constexpr double kDetailSize = 7;

// Widths of the attempt block: attempt number, one column per gate, then time, penalty and result.
// The outer detail table and the inner attempts table both take them from here, which keeps gate
// values under their gate numbers. With 18 gates that is 22 columns, 16 + 18 × 13 + 106 = 356
// wide. The gate count must not be negative, since the cast would make it a huge number.
std::vector<W> attemptWidths(int gates)
{
    std::vector<W> widths = {W::fixed(16)};
    widths.insert(widths.end(), static_cast<std::size_t>(gates), W::fixed(13));
    widths.insert(widths.end(), {W::fixed(34), W::fixed(32), W::fixed(40)});
    return widths;
}

// Two rows, one per attempt. With the outer table's side padding the columns
// line up with the header cells above them.
pdf::Table attemptsTable(const SlalomProtocolRow& row, int gates)
{
    pdf::Table table;
    table.columns = attemptWidths(gates);
    table.padding = pdf::Padding{kDetailSide, 2, kDetailSide, 2};
    table.lines = pdf::TableLines{0, 1, 1, QColor(0, 0, 0)};
    // Both attempts get a row even when one has no result; its time and penalty texts then follow
    // timeCells and its status stands in the result column.
    for (std::size_t k = 0; k < row.attempts.size(); ++k) {
        const AttemptCells& attempt = row.attempts[k];
        const TimeCells times = timeCells(attempt.timeCs, attempt.penaltyCs, attempt.resultCs, attempt.statusShort);
        pdf::TableRow r;
        r.cells.push_back(centred(QString::number(k + 1), kGateSize));
        for (int g = 0; g < gates; ++g) {
            const std::size_t index = static_cast<std::size_t>(g);
            // A clean gate holds no value and prints as 0. The index check gives the same 0 for
            // gates beyond the end of a shorter list, so each row still has one cell per gate
            // column.
            const int seconds = index < attempt.gates.size() ? attempt.gates[index].value_or(0) : 0;
            r.cells.push_back(centred(QString::number(seconds), kGateSize));
        }
        r.cells.push_back(centred(times.time));
        r.cells.push_back(centred(times.penalty));
        // These three cells follow the gates in the order of the last three widths from
        // attemptWidths.
        r.cells.push_back(centred(times.result));
        // The outer cell is the frame: nothing between the inner table and its edges.
        r.cells.front().padding = pdf::Padding{0, 2, kDetailSide, 2};
        r.cells.back().padding = pdf::Padding{kDetailSide, 2, 0, 2};
        // Runs after the cells are complete, so the shading covers the whole row from attempt
        // number to result.
        if (attempt.best)
            for (pdf::TableCell& cell : r.cells)
                cell.fill = kBestFill;
        table.rows.push_back(std::move(r));
    }
    return table;
}

} // namespace

// ---- Tables ----------------------------------------------------------------------------------

pdf::Table standardResultTable(const ProtocolHeader& meta, const std::vector<ProtocolResultRow>& rows)
{
    // The star column is the roster: it takes the width left over by the fixed ones, which add up
    // to 468.
    pdf::Table table = protocolTable({W::fixed(28), W::fixed(108), W::fixed(30), W::star(), W::fixed(60), W::fixed(42),
                                      W::fixed(42), W::fixed(46), W::fixed(28), W::fixed(28), W::fixed(56)},
                                     1);
    table.rows = resultRows(meta, rows);
    return table;
}

// Same columns as the standard table with slightly narrower fixed widths, 446 in total, handed to
// titledTable together with the optional caption. The header row is already the first of the rows
// passed on.
pdf::Table parallelPlacesTable(const ProtocolHeader& meta, const std::vector<ProtocolResultRow>& rows,
                               const std::optional<QString>& caption)
{
    return titledTable({W::fixed(24), W::fixed(100), W::fixed(30), W::star(), W::fixed(60), W::fixed(40),
                        W::fixed(40), W::fixed(46), W::fixed(26), W::fixed(28), W::fixed(52)},
                       resultRows(meta, rows), caption);
}

// One row per heat with the two lanes side by side. Crew, opponent and the advancing side share
// the free width through three star columns.
pdf::Table resultHeatsTable(const std::vector<HeatRow>& rows)
{
    std::vector<pdf::TableRow> body;
    pdf::TableRow header;
    for (const QString& title : {u"№ заезда"_s, u"Круг"_s, u"Экипаж"_s, u"Результат"_s, u"Экипаж"_s, u"Результат"_s,
                                 u"Проходит"_s})
        header.cells.push_back(headerCell(title));
    body.push_back(std::move(header));
    // Bolds the heat winner's label by changing the finished cell. This relies on the text cell's
    // first content block being a paragraph; std::get throws if it holds anything else.
    auto laneCell = [](const HeatLane& lane) {
        pdf::TableCell cell = left(lane.label);
        if (lane.winner)
            std::get<pdf::Paragraph>(cell.content.front().content).style.bold = true;
        return cell;
    };
    for (const HeatRow& row : rows) {
        body.push_back(pdf::TableRow{{centred(QString::number(row.heat)), left(row.round), laneCell(row.top),
                                      centred(row.top.result), laneCell(row.bottom), centred(row.bottom.result),
                                      left(row.advances)}});
    }
    return titledTable({W::fixed(40), W::fixed(90), W::star(), W::fixed(64), W::star(), W::fixed(64), W::star()},
                       std::move(body), u"Заезды"_s);
}

// Slalom table with a column per gate. The header is a flat row of 12 + gates cells, whereas a
// body row has nine: five crew cells, one cell holding both attempts as a nested table, and place,
// points and rank.
pdf::Table slalomDetailTable(const ProtocolHeader& meta, const SlalomResultData& data)
{
    const int gates = data.gates;
    std::vector<W> widths = {W::fixed(14), W::fixed(62), W::fixed(26), W::star(), W::fixed(52)};
    // Takes the inner table's own widths into the outer one, so the headings for attempt, gates
    // and times sit exactly above the nested columns.
    for (const W& w : attemptWidths(gates))
        widths.push_back(w);
    widths.insert(widths.end(), {W::fixed(22), W::fixed(22), W::fixed(44)});
    pdf::Table table = protocolTable(std::move(widths), 1);
    // Body rows get their 2 pt above and below from the text cells alone, so
    // the inner table fills its cell from edge to edge.
    table.padding = pdf::Padding{kDetailSide, 2, kDetailSide, 2};

    pdf::TableRow header;
    for (const QString& title : {u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(meta)})
        header.cells.push_back(headerCell(title, kDetailSize));
    header.cells.push_back(headerCell(u"Поп."_s, kGateSize));
    for (int g = 1; g <= gates; ++g)
        header.cells.push_back(headerCell(QString::number(g), kGateSize));
    for (const QString& title : {u"Время"_s, u"Штраф"_s, u"Результат"_s, u"Место"_s, u"Очки"_s,
                                 u"Выполнение разряда"_s})
        header.cells.push_back(headerCell(title, kDetailSize));
    table.rows.push_back(std::move(header));

    for (const SlalomProtocolRow& row : data.rows) {
        const PlaceCells place = placeCells(meta, placeSource(row));
        pdf::TableCell attempts;
        attempts.content.push_back(pdf::Block(attemptsTable(row, gates)));
        // Spans the attempt number, the gates and the three time columns: 1 + gates + 3, so 22 of
        // the 30 columns with 18 gates.
        attempts.columnSpan = gates + 4;
        // Overrides the table's side padding. With the usual 2 on each side the nested table would
        // start 2 to the right of its header cells and have 4 less width than its columns add up
        // to.
        attempts.padding = pdf::Padding{0, 0, 0, 0};
        table.rows.push_back(pdf::TableRow{{centred(QString::number(row.position)), left(row.team, kDetailSize),
                                            centred(numberText(row.number)), left(row.roster, kDetailSize),
                                            left(row.territory, kDetailSize), std::move(attempts),
                                            centred(place.place), centred(place.points), centred(row.rank)}});
    }
    return table;
}

// Slalom table without gates: each attempt takes three columns under a shared heading. The 15
// widths are five for the crew, two groups of three for the attempts and four for best result,
// place, points and rank.
pdf::Table slalomCompactTable(const ProtocolHeader& meta, const SlalomResultData& data)
{
    pdf::Table table = protocolTable({W::fixed(24), W::fixed(60), W::fixed(26), W::star(), W::fixed(56), W::fixed(36),
                                      W::fixed(34), W::fixed(44), W::fixed(36), W::fixed(34), W::fixed(44),
                                      W::fixed(40), W::fixed(24), W::fixed(24), W::fixed(50)},
                                     2);
    table.padding = pdf::Padding{3, 2, 3, 2};

    pdf::TableRow top;
    for (const QString& title : {u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(meta)})
        top.cells.push_back(headerCell(title, 8, 1, 2));
    top.cells.push_back(headerCell(u"1-я попытка"_s, 8, 3));
    top.cells.push_back(headerCell(u"2-я попытка"_s, 8, 3));
    for (const QString& title : {u"Лучшая попытка"_s, u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s})
        top.cells.push_back(headerCell(title, 8, 1, 2));
    // Holds six cells only, three per attempt. The other nine columns are already covered by the
    // cells of the top row that span two rows, so adding cells for them here would shift the
    // sub-headings.
    pdf::TableRow bottom;
    for (int k = 0; k < 2; ++k)
        for (const QString& title : {u"Время"_s, u"Штраф"_s, u"Результат"_s})
            bottom.cells.push_back(headerCell(title));
    table.rows.push_back(std::move(top));
    table.rows.push_back(std::move(bottom));

    for (const SlalomProtocolRow& row : data.rows) {
        pdf::TableRow r{{centred(QString::number(row.position)), left(row.team), centred(numberText(row.number)),
                         left(row.roster), left(row.territory)}};
        // Goes through the attempts in array order, which puts them under the first and second
        // attempt headings whichever of them counted.
        for (const AttemptCells& attempt : row.attempts) {
            const TimeCells times =
                timeCells(attempt.timeCs, attempt.penaltyCs, attempt.resultCs, attempt.statusShort);
            for (const QString& text : {times.time, times.penalty, times.result}) {
                pdf::TableCell cell = centred(text);
                if (attempt.best)
                    cell.fill = kBestFill;
                r.cells.push_back(std::move(cell));
            }
        }
        const PlaceCells place = placeCells(meta, placeSource(row));
        // Without a best result the crew's overall status stands here, separate from the statuses
        // printed for each attempt.
        r.cells.push_back(centred(row.bestCs ? formatDurationPadded(row.bestCs) : row.statusShort));
        r.cells.push_back(centred(place.place));
        r.cells.push_back(centred(place.points));
        r.cells.push_back(centred(row.rank));
        table.rows.push_back(std::move(r));
    }
    return table;
}

// Returns the combined table, followed by the footnote on the finish rule if a row calls for it.
// The number of columns follows the disciplines: five for the crew, two per discipline and three
// for total, place and rank, which makes 16 for four disciplines.
std::vector<pdf::Block> combinedTableBlocks(const ProtocolHeader& meta, const CombinedResultData& data)
{
    std::vector<W> widths = {W::fixed(26), W::fixed(100), W::fixed(28), W::star(), W::fixed(56)};
    for (qsizetype i = 0; i < data.disciplines.size(); ++i)
        widths.insert(widths.end(), {W::fixed(24), W::fixed(24)});
    widths.insert(widths.end(), {W::fixed(34), W::fixed(26), W::fixed(52)});
    pdf::Table table = protocolTable(std::move(widths), 2);

    pdf::TableRow top;
    for (const QString& title : {u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(meta)})
        top.cells.push_back(headerCell(title, 8, 1, 2));
    pdf::TableRow bottom;
    // Header and body both walk data.disciplines, which keeps each place and points pair under its
    // own discipline. Looping over a row's cells map instead would follow the key order and skip
    // disciplines the crew was not entered in.
    for (const QString& discipline : data.disciplines) {
        // Narrow side padding lets "Параллельный спринт" break between its words.
        pdf::TableCell label = headerCell(disciplineLabel(discipline), 8, 2);
        label.padding = pdf::Padding{2, 2, 2, 2};
        top.cells.push_back(std::move(label));
        bottom.cells.push_back(headerCell(u"Место"_s));
        bottom.cells.push_back(headerCell(u"Очки"_s));
    }
    for (const QString& title : {u"Общая сумма"_s, u"Место"_s, u"Выполнение разряда"_s})
        top.cells.push_back(headerCell(title, 8, 1, 2));
    table.rows.push_back(std::move(top));
    table.rows.push_back(std::move(bottom));

    bool noFinishRule = false;
    for (const CombinedDocumentRow& row : data.rows) {
        pdf::TableRow r{{centred(QString::number(row.position)), left(row.team), centred(numberText(row.number)),
                         left(row.roster), left(row.territory)}};
        for (const QString& discipline : data.disciplines) {
            // Stays empty when the crew has no entry in the discipline; the two blank cells are
            // still added so that later columns keep their position.
            PlaceCells texts;
            if (const CombinedDocumentCell* cell = row.cell(discipline))
                texts = placeCells(meta, PlaceCellSource{cell->statusShort, cell->place, cell->points, false});
            r.cells.push_back(centred(texts.place));
            r.cells.push_back(centred(texts.points));
        }
        // A crew without a combined place has no total, and its cell stays blank instead of
        // showing 0.
        r.cells.push_back(centred(row.total ? QString::number(*row.total) : QString()));
        r.cells.push_back(centred(combinedPlaceText(row)));
        r.cells.push_back(centred(row.rank));
        table.rows.push_back(std::move(r));
        // One flagged row is enough, and the note is still printed just once, below the table.
        noFinishRule = noFinishRule || row.showNoFinishRule;
    }

    std::vector<pdf::Block> blocks;
    blocks.push_back(pdf::Block(std::move(table)));
    if (noFinishRule)
        blocks.push_back(pdf::Block(pdf::Paragraph::text(kNoFinishRuleNote, pdf::TextStyle{.size = 7, .color = kMutedColor}))
                             .spacing(3, 0));
    return blocks;
}

// ---- Protocols -------------------------------------------------------------------------------

std::vector<pdf::Block> resultProtocolBlocks(const Database& db, const Category& category,
                                             const ResultDocumentData& data, const PrintOptions& options,
                                             bool newPage)
{
    const ProtocolHeader& meta = data.meta;
    auto frame = [&](std::vector<pdf::Block> content, bool breakBefore) {
        return protocolFrame(meta, std::move(content), data.signatures, breakBefore);
    };
    // Wraps a lone table in the frame. Both lambdas capture by reference and are used only inside
    // this call.
    auto single = [&](pdf::Table table) {
        std::vector<pdf::Block> content;
        content.push_back(pdf::Block(std::move(table)));
        return frame(std::move(content), newPage);
    };

    switch (data.kind()) {
    case ResultDocumentKind::Standard:
        return single(standardResultTable(meta, data.standard()->rows));
    case ResultDocumentKind::Slalom:
        // The gate detail is printed until the protocol is official; the official one has the
        // compact table.
        return single(data.official ? slalomCompactTable(meta, *data.slalom()) : slalomDetailTable(meta, *data.slalom()));
    case ResultDocumentKind::Combined: {
        // The progress note goes into a copy of the header because the data is const. A note
        // already present wins; otherwise combinedNote states how many disciplines were held, such
        // as 2 of 4, and an official protocol gets none.
        ProtocolHeader withNote = meta;
        if (withNote.note.isEmpty())
            withNote.note = combinedNote(data.status, data.combined()->heldCount,
                                         static_cast<int>(data.combined()->disciplines.size()))
                                .value_or(QString());
        return protocolFrame(withNote, combinedTableBlocks(meta, *data.combined()), data.signatures, newPage);
    }
    // Leaves the switch for the longer code below. The other kinds have returned by then, so
    // data.parallel() is not null there.
    case ResultDocumentKind::Parallel:
        break;
    }

    const ParallelResultData& parallel = *data.parallel();
    // An official parallel sprint prints its places alone, without caption, bracket or heats, and
    // returns before the database is needed.
    if (data.official)
        return single(parallelPlacesTable(meta, parallel.places));

    // The drawings need heat data from the database besides the bracket in the data, which is why
    // this function takes db and the category.
    const BracketDrawings drawings = bracketDrawings(bracketHeatData(db, category.id, parallel.bracket));
    std::vector<pdf::Block> blocks = frame(bracketPageItems(meta, drawings, data.signatures), newPage);
    std::vector<pdf::Table> pages;
    // The option drops the heats table only; the final places are always added.
    if (options.tables)
        pages.push_back(resultHeatsTable(parallel.heats));
    pages.push_back(parallelPlacesTable(meta, parallel.places, u"Итоговые места"_s));
    for (pdf::Table& table : pages) {
        std::vector<pdf::Block> content;
        content.push_back(pdf::Block(std::move(table)));
        // Each table after the bracket starts its own page whatever newPage says, with the header
        // and signatures repeated.
        for (pdf::Block& block : frame(std::move(content), true))
            blocks.push_back(std::move(block));
    }
    return blocks;
}

// Reads the data afresh on each call and returns the blocks without title or watermark, for
// callers that assemble the document themselves.
std::vector<pdf::Block> resultProtocolContent(const Database& db, const QString& discipline, const Category& category,
                                              const PrintOptions& options)
{
    return resultProtocolBlocks(db, category, buildResultDocumentData(db, discipline, category), options);
}

pdf::Document resultProtocolDocument(const Database& db, const QString& discipline, const Category& category,
                                     const PrintOptions& options)
{
    // Built once and used for both the blocks and the draft check, so the watermark matches the
    // printed header.
    const ResultDocumentData data = buildResultDocumentData(db, discipline, category);
    const QString kind = discipline == kCombinedDiscipline ? kCombinedProtocolKind : kResultProtocolKind;
    pdf::Document doc = protocolDocument(
        u"%1 — %2, %3"_s.arg(kind, disciplineLabel(discipline), categoryLabel(category.key())));
    doc.blocks = resultProtocolBlocks(db, category, data, options);
    if (isDraft(data.meta))
        doc.watermark = draftWatermark();
    return doc;
}

// Pairs a status summary over the given categories with a function that builds one category's
// blocks on demand. The summary is fixed now, while the blocks reflect the database at the time of
// each call.
ResultProtocolSource resultProtocolSource(const Database& db, const QString& discipline,
                                          const std::vector<Category>& categories, const PrintOptions& options)
{
    std::vector<ProtocolStatus> statuses;
    for (const Category& category : categories)
        statuses.push_back(resultStatus(db, discipline, category.id));
    ResultProtocolSource source;
    source.statusSummary = documentStatusSummary(statuses);
    // The database is captured by reference and must outlive the returned source; the discipline
    // and the options are copied.
    source.frames = [&db, discipline, options](const Category& category) {
        return resultProtocolContent(db, discipline, category, options);
    };
    return source;
}

// Combined protocols of the given categories in one document, in the given order, under one line
// summing up their statuses.
pdf::Document combinedAllDocument(const Database& db, const std::vector<Category>& categories)
{
    pdf::Document doc = protocolDocument(u"%1 — %2"_s.arg(kCombinedProtocolKind, disciplineLabel(kCombinedDiscipline)));
    // Without categories the document has its title but no blocks, not even the status line.
    if (categories.empty())
        return doc;
    std::vector<ProtocolStatus> statuses;
    for (const Category& category : categories)
        statuses.push_back(resultStatus(db, kCombinedDiscipline, category.id));
    doc.blocks.push_back(pdf::Block(pdf::Paragraph::text(documentStatusSummary(statuses), pdf::TextStyle{.bold = true},
                                                         pdf::HAlign::Center))
                             .spacing(0, 6));
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const ResultDocumentData data = buildResultDocumentData(db, kCombinedDiscipline, categories[i]);
        // The first protocol follows the status line on the same page, and each later one starts a
        // new page. Default options suffice, as the combined layout does not read them.
        for (pdf::Block& block : resultProtocolBlocks(db, categories[i], data, {}, i > 0))
            doc.blocks.push_back(std::move(block));
    }
    return doc;
}

} // namespace plyx
