/*
 * Turns result protocol data into the bytes of an Excel workbook, one worksheet per category, and
 * can write finished bytes to a path picked in a save dialog. A switch on the kind of the data
 * picks a sheet layout; the approval state and the print options vary it further. Each layout
 * fills its sheet from top to bottom: header lines, one or two tables, then the signatures, with
 * each step handing on the next free row. Column widths have to be set before row heights, because
 * heights are estimated from widths, and page breaks come last because they read both. Rows and
 * columns are counted from zero throughout.
 */
#include "documents/spreadsheet/ResultWorkbook.h"

#include "core/vocabulary.h"
#include "documents/spreadsheet/XlsxWriter.h"
#include "host/DialogService.h"
#include "host/FileService.h"

#include <algorithm>
#include <cmath>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

using xlsx::CellStyle;
using xlsx::CellValue;
using xlsx::HAlign;

// Excel's limit on the length of a sheet name; uniqueSheetName counts its " (2)" suffix within it.
constexpr int kSheetNameMax = 31;
// Stands in for a missing or non-positive width in the height and scale estimates, so they don't
// divide by zero or shrink to nothing.
constexpr double kDefaultColumnWidth = 9;
constexpr double kTableSize = 9;
constexpr double kMinRowHeight = 15;
const QColor kHeaderFill = QColor(0xee, 0xee, 0xee);
const QColor kBestFill = QColor(0xe3, 0xef, 0xe6);
const QColor kMuted = QColor(0x66, 0x66, 0x66);
// Part of the printable height the page breaks plan to fill: room for
// readers rounding row heights to device pixels.
constexpr double kPageFill = 0.97;

// The first n UTF-16 units, never ending inside a surrogate pair.
QString cut(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    // Here n is below text.size(), and the n > 0 test keeps at(n - 1) inside the string when
    // nothing is to be kept.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Strips whole runs, not just one character: "''A'" becomes "A", and a text of apostrophes alone
// becomes empty, which callers have to expect. Apostrophes inside the text stay, as Excel refuses
// them just at the ends of a sheet name.
QString withoutEdgeApostrophes(QString text)
{
    while (text.startsWith(u'\''))
        text.remove(0, 1);
    while (text.endsWith(u'\''))
        text.chop(1);
    return text;
}

// ---- Cell styles ---------------------------------------------------------------------------

CellStyle headerStyle(double size = kTableSize)
{
    CellStyle s;
    s.size = size;
    s.bold = true;
    s.border = true;
    s.align = HAlign::Center;
    s.verticalCenter = true;
    s.wrap = true;
    s.fill = kHeaderFill;
    return s;
}

// The wrap flag matters for the row heights: estimateRowHeight assumes that long text breaks into
// lines within its column.
CellStyle bodyStyle(HAlign align = HAlign::Left, double size = kTableSize)
{
    CellStyle s;
    s.size = size;
    s.border = true;
    s.align = align;
    s.verticalCenter = true;
    s.wrap = true;
    return s;
}

// Marks a slalom crew's best attempt; starting from bodyStyle keeps border, wrapping and alignment
// equal to the neighbouring cells.
CellStyle bestStyle(HAlign align, double size = kTableSize)
{
    CellStyle s = bodyStyle(align, size);
    s.bold = true;
    s.fill = kBestFill;
    return s;
}

CellStyle textStyle(double size, HAlign align = HAlign::Left, QColor color = {}, bool bold = false)
{
    CellStyle s;
    s.size = size;
    s.align = align;
    s.color = color;
    s.bold = bold;
    return s;
}

// A missing value becomes a default CellValue rather than a made-up number, so callers can pass
// optional totals straight through.
CellValue number(std::optional<int> value)
{
    if (!value)
        return {};
    return double(*value);
}

CellValue number(int value)
{
    return double(value);
}

// Serves the height estimates, not the sheet itself, so the six significant digits of
// QString::number are precise enough. A value that is neither number nor text counts as empty.
QString cellText(const CellValue& value)
{
    if (const double* n = std::get_if<double>(&value))
        return QString::number(*n);
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    return {};
}

QString territoryTitle(const ProtocolHeader& meta)
{
    return meta.territoryHeader.isEmpty() ? u"Территория"_s : meta.territoryHeader;
}

// ---- Tables --------------------------------------------------------------------------------

struct TableColumn {
    // One logical column of a table, which may cover several sheet columns so that tables with
    // different layouts can share a sheet.
    QString header;
    double width = kDefaultColumnWidth;
    HAlign align = HAlign::Left;
    // Number of sheet columns merged for this one; `width` is the total, so 34 over a span of 3
    // asks for about 11.33 per sheet column. Values below 1 are treated as 1.
    int span = 1;
};

struct TableCell {
    CellValue value;
    bool bold = false;
};

using TableRow = std::vector<TableCell>;

// Where a table ended up: the title row, for the repeated print titles, and the first row below
// the body, where the next content may start.
struct TablePlace {
    int headerRow = 0;
    int nextRow = 0;
};

// One worksheet being filled: the cells go to the writer, the column
// widths are kept for the row height estimates.
class SheetWriter {
public:
    // Keeps a reference, so the sheet must outlive the writer. `columns` is the full sheet width
    // that full rows and the footer are merged over, and has to match the table layout written
    // later.
    SheetWriter(xlsx::Sheet& sheet, int columns)
        : m_sheet(sheet)
        , m_columns(columns)
    {
        sheet.setProtocolPage();
    }

    xlsx::Sheet& sheet() { return m_sheet; }
    int columns() const { return m_columns; }

    // Sets the widths exactly, starting at column 0, whereas writeTable just widens columns. Call
    // it before any estimate, as estimates read the widths back from the sheet.
    void setWidths(const std::vector<double>& widths)
    {
        for (std::size_t c = 0; c < widths.size(); ++c)
            m_sheet.setColumnWidth(int(c), widths[c]);
    }

    std::vector<double> widths() const
    {
        std::vector<double> out;
        for (int c = 0; c < m_columns; ++c)
            out.push_back(m_sheet.columnWidth(c));
        return out;
    }

    int estimate(const QString& text, int column, int span = 1, double size = kTableSize) const
    {
        return estimateRowHeight(text, widths(), column, span, size);
    }

    // One row merged over every column of the sheet.
    void fullRow(int row, const QString& text, const CellStyle& style)
    {
        m_sheet.merge(row, 0, row, m_columns - 1, text, style);
    }

    // The header lines, from the first row; returns the row after them.
    int writeHeaderLines(const ProtocolHeader& header)
    {
        int row = 0;
        for (const HeaderLine& line : headerLines(header)) {
            // A line without a positive font size falls back to 10. With no margins its height is
            // then round(14.5 + 2) = 17.
            const double size = line.fontSize > 0 ? line.fontSize : 10;
            CellStyle style = textStyle(size, alignOf(line.align), line.color, line.bold);
            style.verticalCenter = true;
            style.wrap = true;
            fullRow(row, line.text, style);
            m_sheet.setRowHeight(row, std::round(size * 1.45 + line.margin.top + line.margin.bottom + 2));
            ++row;
            // The caption takes a row of its own below the line, so the number of header rows
            // depends on the data and callers must use the returned row.
            if (!line.caption.isEmpty()) {
                CellStyle caption = textStyle(8, HAlign::Center, kMuted);
                caption.verticalCenter = true;
                caption.wrap = true;
                fullRow(row, line.caption, caption);
                m_sheet.setRowHeight(row, std::round(8 * 1.45 + 2));
                ++row;
            }
        }
        return row;
    }

    // Works in two passes: first it settles the widths of all columns, then it writes titles and
    // body with heights estimated from those widths. The spans should add up to no more than the
    // writer's column count, since widths() stops there and later columns would be estimated at
    // the default width.
    TablePlace writeTable(int firstRow, const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows)
    {
        int column = 0;
        for (const TableColumn& c : columns) {
            const int span = std::max(1, c.span);
            // Taking the larger width lets a second table on the same sheet widen columns without
            // narrowing those of the first. Rows written earlier keep their heights, which stay
            // sufficient because wider columns need fewer lines.
            for (int k = column; k < column + span; ++k)
                m_sheet.setColumnWidth(k, std::max(m_sheet.columnWidth(k), c.width / span));
            column += span;
        }
        const std::vector<double> widths = this->widths();
        // The tallest cell decides the height of the row, with 15 as the floor. `textOf` maps a
        // table column index to its text, so titles and body share the calculation, and `col`
        // follows the sheet column through the spans.
        auto rowHeight = [&](auto textOf) {
            int height = int(kMinRowHeight);
            int col = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int span = std::max(1, columns[i].span);
                height = std::max(height, estimateRowHeight(textOf(i), widths, col, span));
                col += span;
            }
            return height;
        };

        int col = 0;
        for (const TableColumn& c : columns) {
            const int span = std::max(1, c.span);
            m_sheet.merge(firstRow, col, firstRow, col + span - 1, c.header, headerStyle());
            col += span;
        }
        m_sheet.setRowHeight(firstRow, rowHeight([&](std::size_t i) { return columns[i].header; }));

        int row = firstRow + 1;
        for (const TableRow& cells : rows) {
            col = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int span = std::max(1, columns[i].span);
                // A row shorter than the column list is filled up with empty cells, so borders run
                // across the whole table; surplus cells are ignored. The height callback below
                // applies the same bounds test.
                const TableCell cell = i < cells.size() ? cells[i] : TableCell{};
                CellStyle style = bodyStyle(columns[i].align);
                style.bold = cell.bold;
                m_sheet.merge(row, col, row, col + span - 1, cell.value, style);
                col += span;
            }
            m_sheet.setRowHeight(row, rowHeight([&](std::size_t i) {
                                     return i < cells.size() ? cellText(cells[i].value) : QString();
                                 }));
            ++row;
        }
        return {firstRow, row};
    }

    // One empty row after the content ending before `nextRow`, then the
    // signatures and the small print; returns the row after them.
    int writeFooter(const ProtocolSignatures& signatures, int nextRow)
    {
        const FooterTexts texts = footerTexts(signatures);
        int row = nextRow + 1;
        // The chief judge takes the left half, the secretary the rest: with 11 columns these are 0
        // to 4 and 5 to 10. Both max calls keep the ranges from turning backwards on a sheet of
        // one column.
        const int half = std::max(1, m_columns / 2);
        m_sheet.merge(row, 0, row, half - 1, texts.chiefJudge, textStyle(10));
        m_sheet.merge(row, half, row, std::max(half, m_columns - 1), texts.chiefSecretary,
                      textStyle(10, HAlign::Right));
        m_sheet.setRowHeight(row, 22);
        ++row;
        // The optional texts take a row just when present, so the row after the footer varies;
        // crewPageBreaks depends on the returned value.
        if (texts.published)
            fullRow(row++, *texts.published, textStyle(9));
        if (texts.rules)
            fullRow(row++, *texts.rules, textStyle(7, HAlign::Left, kMuted));
        fullRow(row++, texts.program, textStyle(6, HAlign::Left, kMuted));
        return row;
    }

private:
    static HAlign alignOf(pdf::HAlign align)
    {
        switch (align) {
        case pdf::HAlign::Left:
            return HAlign::Left;
        case pdf::HAlign::Right:
            return HAlign::Right;
        // Covers centre as well as any other alignment of the PDF model.
        default:
            return HAlign::Center;
        }
    }

    xlsx::Sheet& m_sheet;
    int m_columns;
};

// ---- Sheets by kind ------------------------------------------------------------------------

constexpr int kStandardColumns = 11;

// The order and number of these columns must match the cells built in standardRows and
// kStandardColumns; writeTable pairs titles and cells by index alone.
std::vector<TableColumn> standardColumns(const ProtocolHeader& meta)
{
    return {{u"№ п/п"_s, 6, HAlign::Center},   {u"Команда"_s, 24},
            {u"Номер"_s, 8, HAlign::Center},   {u"Состав"_s, 44},
            {territoryTitle(meta), 18},        {u"Время"_s, 11, HAlign::Center},
            {u"Штраф"_s, 11, HAlign::Center},  {u"Результат"_s, 12, HAlign::Center},
            {u"Место"_s, 9, HAlign::Center},   {u"Очки"_s, 8, HAlign::Center},
            {u"Выполнение разряда"_s, 14, HAlign::Center}};
}

std::vector<TableRow> standardRows(const ProtocolHeader& meta, const std::vector<ProtocolResultRow>& rows)
{
    std::vector<TableRow> out;
    out.reserve(rows.size());
    for (const ProtocolResultRow& row : rows) {
        // The time and place texts come from shared helpers that also take the status, so how a
        // crew without a result is shown is decided there, not here.
        const TimeCells times = timeCells(row.timeCs, row.penaltyCs, row.resultCs, row.statusShort);
        const PlaceCells place = placeCells(meta, placeSource(row));
        out.push_back({{number(row.position)}, {row.team}, {number(row.number)}, {row.roster}, {row.territory},
                       {times.time}, {times.penalty}, {times.result}, {place.place}, {place.points}, {row.rank}});
    }
    return out;
}

// The rows come separately from `data` because the parallel sprint passes its final places through
// the same layout.
void writeStandardSheet(xlsx::Sheet& sheet, const ResultDocumentData& data, const std::vector<ProtocolResultRow>& rows)
{
    SheetWriter w(sheet, kStandardColumns);
    const int start = w.writeHeaderLines(data.meta);
    const TablePlace table = w.writeTable(start, standardColumns(data.meta), standardRows(data.meta, rows));
    w.writeFooter(data.signatures, table.nextRow);
    sheet.setPrintTitleRows(table.headerRow, table.headerRow);
}

// Requires data of the parallel kind, as the result of data.parallel() is dereferenced unchecked;
// writeSheet ensures this.
void writeParallelSheet(xlsx::Sheet& sheet, const ResultDocumentData& data, const PrintOptions& options)
{
    const ParallelResultData& parallel = *data.parallel();
    // Without the heat tables the sheet is a plain list of places, and being a single table it
    // gets repeated print titles too.
    if (!options.tables) {
        writeStandardSheet(sheet, data, parallel.places);
        return;
    }
    SheetWriter w(sheet, kStandardColumns);
    const int start = w.writeHeaderLines(data.meta);
    const TablePlace places = w.writeTable(start, standardColumns(data.meta), standardRows(data.meta, parallel.places));

    // Leaves one empty row: if the places end before row 20, row 20 stays blank, the caption goes
    // to 21 and the heats' titles to 22.
    const int captionRow = places.nextRow + 1;
    w.fullRow(captionRow, u"Таблица заездов"_s, textStyle(10, HAlign::Left, {}, true));
    sheet.setRowHeight(captionRow, 20);

    // The spans add up to 11, the same as kStandardColumns, so both tables end at the same edge.
    // The second lane covers the three time columns and its result the two for place and points;
    // changing the standard columns means redoing this mapping.
    const std::vector<TableColumn> columns = {
        {u"Заезд"_s, 6, HAlign::Center},     {u"Этап"_s, 24},
        {u"Время по расписанию"_s, 13, HAlign::Center},
        {u"Дорожка 1"_s, 44},                {u"Результат"_s, 18, HAlign::Center},
        {u"Дорожка 2"_s, 34, HAlign::Left, 3}, {u"Результат"_s, 17, HAlign::Center, 2},
        {u"Прошёл дальше"_s, 22}};
    std::vector<TableRow> rows;
    rows.reserve(parallel.heats.size());
    for (const HeatRow& heat : parallel.heats)
        rows.push_back({{number(heat.heat)}, {heat.round}, {heat.plannedTime}, {heat.top.label, heat.top.winner},
                        {heat.top.result}, {heat.bottom.label, heat.bottom.winner}, {heat.bottom.result},
                        {heat.advances}});
    const TablePlace heats = w.writeTable(captionRow + 1, columns, rows);
    // The places header would repeat above the heats as well: no print titles.
    w.writeFooter(data.signatures, heats.nextRow);
}

// Page breaks keeping each crew's two rows on one page, the header lines and
// the table's title row with the first crew, and the footer whole. Crews
// take the rows [firstCrewRow, tableEnd), the footer [tableEnd, end).
std::vector<int> crewPageBreaks(const xlsx::Sheet& sheet, int columns, int titleRow, int firstCrewRow, int tableEnd,
                                int end)
{
    std::vector<PrintRow> rows;
    rows.reserve(std::size_t(std::max(0, end)));
    for (int r = 0; r < end; ++r) {
        // Chains rows into groups that pageBreakRows won't split if they fit a page. With the
        // first crew at row 5, rows 0 to 5 are kept with their successor and row 6 isn't, so
        // header and first crew form one group and a break may come before row 7. Footer rows
        // chain up to the last one, which has nothing to hold on to. With no crews, header and
        // footer become a single group.
        const bool keep = r < firstCrewRow || r >= tableEnd || (r - firstCrewRow) % 2 == 0;
        rows.push_back({sheet.rowHeight(r), keep && r + 1 < end});
    }
    std::vector<double> widths;
    for (int c = 0; c < columns; ++c)
        widths.push_back(sheet.columnWidth(c));
    // Excel's own column metrics give the largest scale a reader prints at;
    // a reader with a wider default font shrinks the sheet more, so the
    // planned pages only get roomier.
    return pageBreakRows(rows, sheet.rowHeight(titleRow), xlsx::kProtocolPrintHeight * kPageFill,
                         fitToWidthScale(widths, xlsx::kProtocolPrintWidth));
}

// Each crew takes two sheet rows, one per attempt, with its common cells merged over both. Needs
// data of the slalom kind.
void writeSlalomDetailSheet(xlsx::Sheet& sheet, const ResultDocumentData& data)
{
    constexpr double kSize = 8;
    const SlalomResultData& slalom = *data.slalom();
    const int gates = std::max(0, slalom.gates);
    const int firstGate = 6;
    // Columns after the gates shift with their number: with 20 gates the times start at 26, the
    // places at 29, and the sheet has 32 columns.
    const int timeColumn = firstGate + gates;
    const int placeColumn = timeColumn + 3;
    SheetWriter w(sheet, placeColumn + 3);

    std::vector<double> widths = {6, 22, 8, 36, 16, 6};
    // One narrow column per gate goes between the six leading and six trailing widths, so the list
    // has as many entries as the sheet has columns.
    widths.insert(widths.end(), std::size_t(gates), 4.6);
    widths.insert(widths.end(), {10, 10, 11, 8, 7, 12});
    w.setWidths(widths);

    const int header = w.writeHeaderLines(data.meta);
    QStringList titles{u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(data.meta), u"Поп."_s};
    for (int g = 1; g <= gates; ++g)
        titles.push_back(QString::number(g));
    titles << u"Время"_s << u"Штраф"_s << u"Результат"_s << u"Место"_s << u"Очки"_s << u"Выполнение разряда"_s;
    for (int c = 0; c < titles.size(); ++c)
        sheet.write(header, c, titles[c], headerStyle(kSize));
    sheet.setRowHeight(header, 30);

    int row = header + 1;
    for (const SlalomProtocolRow& crew : slalom.rows) {
        const PlaceCells place = placeCells(data.meta, placeSource(crew));
        // Captures `row` by reference, so it has to be called before `row` moves on at the end of
        // the loop body.
        auto both = [&](int column, const CellValue& value, HAlign align) {
            sheet.merge(row, column, row + 1, column, value, bodyStyle(align));
        };
        both(0, number(crew.position), HAlign::Center);
        both(1, crew.team, HAlign::Left);
        both(2, number(crew.number), HAlign::Center);
        both(3, crew.roster, HAlign::Left);
        both(4, crew.territory, HAlign::Left);
        both(placeColumn, place.place, HAlign::Center);
        both(placeColumn + 1, place.points, HAlign::Center);
        both(placeColumn + 2, crew.rank, HAlign::Center);

        // Attempt k goes to row + k. This relies on a crew having at most two attempts; a third
        // would land in the next crew's rows.
        for (std::size_t k = 0; k < crew.attempts.size(); ++k) {
            const AttemptCells& attempt = crew.attempts[k];
            const CellStyle style =
                attempt.best ? bestStyle(HAlign::Center, kSize) : bodyStyle(HAlign::Center, kSize);
            const int r = row + int(k);
            sheet.write(r, 5, double(k + 1), style);
            for (int g = 0; g < gates; ++g) {
                const std::size_t index = std::size_t(g);
                // A gate beyond the end of the attempt's list, or one without a value, is written
                // as 0, so the grid has no gaps.
                const int seconds = index < attempt.gates.size() ? attempt.gates[index].value_or(0) : 0;
                sheet.write(r, firstGate + g, double(seconds), style);
            }
            const TimeCells times = timeCells(attempt.timeCs, attempt.penaltyCs, attempt.resultCs, attempt.statusShort);
            sheet.write(r, timeColumn, times.time, style);
            sheet.write(r, timeColumn + 1, times.penalty, style);
            sheet.write(r, timeColumn + 2, times.result, style);
        }
        // The merged cells need height h across two rows, so each row gets half, rounded up. Four
        // lines of roster at size 8 give 47, so 24 per row; two lines give 26, and the half of 13
        // is raised to 15.
        const int h = std::max(w.estimate(crew.roster, 3, 1, kSize), w.estimate(crew.team, 1, 1, kSize));
        const double height = std::max(kMinRowHeight, std::ceil(h / 2.0));
        sheet.setRowHeight(row, height);
        sheet.setRowHeight(row + 1, height);
        row += 2;
    }
    const int end = w.writeFooter(data.signatures, row);
    sheet.setPrintTitleRows(header, header);
    // Must come after the footer: the breaks are computed from the heights of all rows up to `end`
    // and from the final column widths.
    sheet.setPageBreaks(crewPageBreaks(sheet, w.columns(), header, header + 1, row, end));
}

// Writes the titles of two header rows: `spanning` merged over both rows
// from column `first`; returns the column after them.
int writeTallTitles(xlsx::Sheet& sheet, int row, int first, const QStringList& spanning)
{
    // Each title fills two rows, so it lines up with the two-level groups that writeGroupTitles
    // puts beside it in the same header.
    for (const QString& title : spanning) {
        sheet.merge(row, first, row + 1, first, title, headerStyle());
        ++first;
    }
    return first;
}

// A group title over `under`'s columns in the first row and those titles in the second.
int writeGroupTitles(xlsx::Sheet& sheet, int row, int first, const QString& title, const QStringList& under)
{
    // Three titles from column 5 give a last column of 7 and a return value of 8. `under` must not
    // be empty, or the merged range would run backwards.
    const int last = first + int(under.size()) - 1;
    sheet.merge(row, first, row, last, title, headerStyle());
    for (int k = 0; k < under.size(); ++k)
        sheet.write(row + 1, first + k, under[k], headerStyle());
    return last + 1;
}

// One row per crew with both attempts side by side. The 15 columns are 5 for the crew, 3 for each
// of two attempts and 4 for the outcome; widths, titles and cells must keep this order.
void writeSlalomCompactSheet(xlsx::Sheet& sheet, const ResultDocumentData& data)
{
    const SlalomResultData& slalom = *data.slalom();
    SheetWriter w(sheet, 15);
    w.setWidths({6, 22, 8, 36, 16, 10, 10, 11, 10, 10, 11, 12, 8, 7, 12});

    const int header = w.writeHeaderLines(data.meta);
    const QStringList triple{u"Время"_s, u"Штраф"_s, u"Результат"_s};
    int column = writeTallTitles(sheet, header, 0,
                                 {u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(data.meta)});
    column = writeGroupTitles(sheet, header, column, u"1-я попытка"_s, triple);
    column = writeGroupTitles(sheet, header, column, u"2-я попытка"_s, triple);
    writeTallTitles(sheet, header, column, {u"Лучшая попытка"_s, u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s});
    sheet.setRowHeight(header, 18);
    sheet.setRowHeight(header + 1, 18);

    int row = header + 2;
    for (const SlalomProtocolRow& crew : slalom.rows) {
        const CellStyle centred = bodyStyle(HAlign::Center);
        const CellStyle left = bodyStyle(HAlign::Left);
        sheet.write(row, 0, number(crew.position), centred);
        sheet.write(row, 1, crew.team, left);
        sheet.write(row, 2, number(crew.number), centred);
        sheet.write(row, 3, crew.roster, left);
        sheet.write(row, 4, crew.territory, left);
        // Runs on through attempts and outcome, so the closing columns sit under their titles just
        // when the crew has two attempts.
        int c = 5;
        for (const AttemptCells& attempt : crew.attempts) {
            const CellStyle style = attempt.best ? bestStyle(HAlign::Center) : centred;
            const TimeCells times = timeCells(attempt.timeCs, attempt.penaltyCs, attempt.resultCs, attempt.statusShort);
            for (const QString& text : {times.time, times.penalty, times.result})
                sheet.write(row, c++, text, style);
        }
        const PlaceCells place = placeCells(data.meta, placeSource(crew));
        // A crew without a best time shows its short status in that column instead.
        sheet.write(row, c++, crew.bestCs ? formatDurationPadded(crew.bestCs) : crew.statusShort, centred);
        sheet.write(row, c++, place.place, centred);
        sheet.write(row, c++, place.points, centred);
        sheet.write(row, c++, crew.rank, centred);
        // The cast is needed because std::max over a braced list takes one common type, and the
        // estimates are int.
        sheet.setRowHeight(row, std::max({int(kMinRowHeight), w.estimate(crew.roster, 3), w.estimate(crew.team, 1)}));
        ++row;
    }
    w.writeFooter(data.signatures, row);
    sheet.setPrintTitleRows(header, header + 1);
}

// The layout grows by two columns, place and points, per discipline: three disciplines give 5 + 6
// + 3 = 14. Needs data of the combined kind.
void writeCombinedSheet(xlsx::Sheet& sheet, const ResultDocumentData& data)
{
    const CombinedResultData& combined = *data.combined();
    const int m = int(combined.disciplines.size());
    SheetWriter w(sheet, 5 + 2 * m + 3);
    std::vector<double> widths = {6, 22, 8, 40, 16};
    widths.insert(widths.end(), std::size_t(2 * m), 8);
    widths.insert(widths.end(), {10, 8, 12});
    w.setWidths(widths);

    // Works on a copy so that a note can be filled in from the status and the number of
    // disciplines held. A note already present wins, and this has to happen before the header
    // lines are written.
    ProtocolHeader meta = data.meta;
    if (meta.note.isEmpty())
        meta.note = combinedNote(data.status, combined.heldCount, m).value_or(QString());
    const int header = w.writeHeaderLines(meta);
    int column = writeTallTitles(sheet, header, 0,
                                 {u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, territoryTitle(meta)});
    for (const QString& discipline : combined.disciplines)
        column = writeGroupTitles(sheet, header, column, disciplineLabel(discipline), {u"Место"_s, u"Очки"_s});
    writeTallTitles(sheet, header, column, {u"Общая сумма"_s, u"Место"_s, u"Выполнение разряда"_s});
    sheet.setRowHeight(header, 18);
    sheet.setRowHeight(header + 1, 18);

    int row = header + 2;
    bool noFinishRule = false;
    for (const CombinedDocumentRow& crew : combined.rows) {
        const CellStyle centred = bodyStyle(HAlign::Center);
        const CellStyle left = bodyStyle(HAlign::Left);
        sheet.write(row, 0, number(crew.position), centred);
        sheet.write(row, 1, crew.team, left);
        sheet.write(row, 2, number(crew.number), centred);
        sheet.write(row, 3, crew.roster, left);
        sheet.write(row, 4, crew.territory, left);
        int c = 5;
        for (const QString& discipline : combined.disciplines) {
            // Cells are looked up by discipline, not by position. A crew with no entry keeps the
            // default texts and still uses up both columns, so later disciplines stay under their
            // own titles.
            PlaceCells texts;
            if (const CombinedDocumentCell* cell = crew.cell(discipline))
                texts = placeCells(meta, PlaceCellSource{cell->statusShort, cell->place, cell->points, false});
            sheet.write(row, c++, texts.place, centred);
            sheet.write(row, c++, texts.points, centred);
        }
        sheet.write(row, c++, number(crew.total), centred);
        sheet.write(row, c++, combinedPlaceText(crew), centred);
        sheet.write(row, c++, crew.rank, centred);
        sheet.setRowHeight(row, std::max({int(kMinRowHeight), w.estimate(crew.roster, 3), w.estimate(crew.team, 1)}));
        noFinishRule = noFinishRule || crew.showNoFinishRule;
        ++row;
    }
    // One crew that needs the rule is enough for the note, which appears once, directly below the
    // table; the footer then moves down by a row.
    if (noFinishRule)
        w.fullRow(row++, kNoFinishRuleNote, textStyle(7, HAlign::Left, kMuted));
    w.writeFooter(data.signatures, row);
    sheet.setPrintTitleRows(header, header + 1);
}

// The kind chosen here guarantees the accessor that each writer dereferences, so a new kind needs
// both a case and a matching writer.
void writeSheet(xlsx::Sheet& sheet, const ResultDocumentData& data, const PrintOptions& options)
{
    switch (data.kind()) {
    case ResultDocumentKind::Standard:
        writeStandardSheet(sheet, data, data.standard()->rows);
        break;
    case ResultDocumentKind::Slalom:
        // An approved slalom gets the compact table; before approval the gate penalties are shown
        // as well.
        if (data.official)
            writeSlalomCompactSheet(sheet, data);
        else
            writeSlalomDetailSheet(sheet, data);
        break;
    case ResultDocumentKind::Parallel:
        writeParallelSheet(sheet, data, options);
        break;
    case ResultDocumentKind::Combined:
        writeCombinedSheet(sheet, data);
        break;
    }
}

} // namespace

// Builds a name Excel accepts and records it in `used` in lower case, since sheet names there
// differ by more than case. After "A/B" has become "A B", the label "a:b" gives "a b (2)". Pass
// the same set for all sheets of a workbook.
QString uniqueSheetName(const QString& name, QSet<QString>& used)
{
    QString base = name;
    for (QChar& ch : base)
        if (QStringView(u"[]:*?/\\").contains(ch))
            ch = u' ';
    // Runs after the replacement, so spaces left by forbidden characters are collapsed and
    // trimmed. A label made up of such characters alone ends up empty and takes the fallback name
    // below.
    base = withoutEdgeApostrophes(base.simplified());
    if (base.isEmpty())
        base = u"Протокол"_s;
    // Cutting may expose an apostrophe at the end, which sheet names refuse.
    base = withoutEdgeApostrophes(cut(base, kSheetNameMax));

    QString chosen = base;
    // The base is cut again for each suffix to stay within 31: " (2)" leaves 27 units for it and "
    // (10)" leaves 26. Each k gives a different suffix, so the search ends.
    for (int k = 2; used.contains(chosen.toLower()); ++k) {
        const QString suffix = u" (%1)"_s.arg(k);
        chosen = withoutEdgeApostrophes(cut(base, kSheetNameMax - suffix.size())) + suffix;
    }
    used.insert(chosen.toLower());
    return chosen;
}

// Guesses the wrapped lines from the character count, without font metrics. At size 9 a column of
// width 44 holds 44 * 11/9 * 0.95, about 51 characters, so 120 characters need 3 lines and the
// height is 3 * 9 * 1.35 + 4, rounded to 40.
int estimateRowHeight(const QString& text, const std::vector<double>& widths, int firstColumn, int span, double size)
{
    if (size <= 0)
        size = kTableSize;
    double width = 0;
    for (int c = firstColumn; c < firstColumn + std::max(1, span); ++c) {
        const double w = c >= 0 && std::size_t(c) < widths.size() ? widths[std::size_t(c)] : 0;
        width += w > 0 ? w : kDefaultColumnWidth;
    }
    // The floor of one character keeps the division below sensible for very narrow columns or huge
    // fonts.
    const double perLine = std::max(1.0, width * (11.0 / size) * 0.95);
    qsizetype lines = 0;
    // Explicit line breaks count separately and a blank line still takes one, so an empty text is
    // one line high: 16 at size 9.
    for (const QString& line : text.split(u'\n'))
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(double(line.size()) / perLine)));
    return int(std::lround(double(lines) * size * 1.35 + 4));
}

// Returns the indexes of the rows that begin a new page, placing whole groups greedily. With a
// page of 100, titles of 20 and groups of 60, 30 and 30, the first two fill 90; the third would
// make 120, so a break goes before it and the new page starts at 50.
std::vector<int> pageBreakRows(const std::vector<PrintRow>& rows, double titleHeight, double pageHeight,
                               double scale)
{
    // Row heights are unscaled, so the page is enlarged instead: 500 at a scale of 0.8 holds 625
    // of row height. A non-positive scale counts as 1.
    const double page = pageHeight / (scale > 0 ? scale : 1);
    std::vector<int> breaks;
    // The first page starts at zero because its title row is among `rows`; later pages start at
    // titleHeight for the repeated titles.
    double used = 0;
    bool fresh = true; // nothing on the page but the repeated titles
    std::size_t first = 0;
    while (first < rows.size()) {
        std::size_t last = first;
        double height = rows[first].height;
        // Extends the group while rows are tied to their successor; the bounds test ends it even
        // if the final row is marked too.
        while (rows[last].keepWithNext && last + 1 < rows.size())
            height += rows[++last].height;
        if (used + height <= page) {
            used += height;
        } else if (!fresh && titleHeight + height <= page) {
            breaks.push_back(int(first));
            used = titleHeight + height;
        } else {
            // Taller than a page: cut between rows where the page runs out,
            // where the printer would cut it anyway.
            for (std::size_t r = first; r <= last; ++r) {
                const double h = rows[r].height;
                // The exception stops a break before the very first row when it is taller than a
                // page by itself, which would leave an empty page in front.
                if (used + h > page && !(fresh && r == first)) {
                    breaks.push_back(int(r));
                    used = titleHeight + h;
                } else {
                    used += h;
                }
                fresh = false;
            }
        }
        fresh = false;
        first = last + 1;
    }
    return breaks;
}

// Shrinks but does not enlarge: columns of 900 points on a width of 720 give 0.8, narrower ones
// give 1. The result is the scale pageBreakRows expects.
double fitToWidthScale(const std::vector<double>& widths, double printWidth)
{
    double total = 0;
    for (const double width : widths)
        total += xlsx::columnPoints(width > 0 ? width : kDefaultColumnWidth);
    return total > printWidth ? printWidth / total : 1.0;
}

QByteArray resultWorkbook(const std::vector<ResultSheetSource>& sheets, const WorkbookOptions& options)
{
    xlsx::Workbook book;
    book.setCreator(kWorkbookCreator);
    // Without a valid creation time the current time is stored, so equal data can give different
    // bytes; pass `created` to fix it.
    book.setCreated(options.created.isValid() ? options.created : QDateTime::currentDateTimeUtc());
    // Shared by all sheets of this book, so categories with equal labels still get distinct names.
    QSet<QString> used;
    for (const ResultSheetSource& source : sheets)
        writeSheet(book.addSheet(uniqueSheetName(source.label, used)), source.data, options.print);
    return book.bytes();
}

QByteArray resultWorkbook(const Database& db, const QString& discipline, const std::vector<Category>& categories,
                          const PrintOptions& options)
{
    std::vector<ResultSheetSource> sheets;
    sheets.reserve(categories.size());
    for (const Category& category : categories)
        sheets.push_back({categoryLabel(category.key()), buildResultDocumentData(db, discipline, category)});
    // The empty second field is an invalid QDateTime, which makes the other overload stamp the
    // current time.
    return resultWorkbook(sheets, WorkbookOptions{options, {}});
}

// Returns the path chosen in the dialog, or nullopt when none was chosen, in which case nothing is
// written. `baseName` comes without the extension, and both host services must be set.
std::optional<QString> saveWorkbookFile(const QByteArray& bytes, const QString& baseName, const HostServices& host)
{
    const std::optional<QString> path = host.dialogs->saveDialog(
        u"Сохранить в Excel"_s, {FileFilter{u"Excel"_s, {u"xlsx"_s}}}, baseName + u".xlsx"_s);
    if (!path)
        return std::nullopt;
    host.files->writeFile(*path, bytes);
    return path;
}

} // namespace plyx
