/*
 * Checks the geometry of tables as layoutDocument reports it, without drawing a PDF: column
 * widths, spans, refusal of impossible grids, page breaks, repeated headers and nesting. Tests
 * build a small table in a portrait document, lay it out, then pick placed boxes by kind and id
 * and compare their rectangles, row numbers and flags. Expected sizes are worked out by hand from
 * the default cell padding, 4 pt at each side and 2 pt above and below, and from a page with 760
 * pt of usable height. The page-break tests put a spacer before the table, so the room left on the
 * first page is known exactly.
 */
#include "documents/pdf/PdfRenderer.h"

#include "PdfTestSupport.h"
#include "assets/fonts.h"
#include "host/Error.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace plyx::pdf {
namespace {

using namespace testing;

// Width of a text as a 72 dpi PDF device measures it, independent of the engine.
double advance(const QString& text, double size)
{
    // At 72 dpi one device unit is one point, so the result compares directly with layout widths.
    // Hinting is turned off because it would snap glyph advances to whole units. The buffer is
    // declared before the writer and so outlives it.
    QFont font(assets::loadDocumentFont());
    font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter device(&buffer);
    device.setResolution(72);
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

// Collects the rectangles of the cells that start in the given row, keyed by column. Positions
// covered by a span from elsewhere have no entry. If a row is placed more than once, as a repeated
// header is, the last placement found stays in the map.
std::map<int, QRectF> cellRects(const LayoutResult& layout, const QString& id, int row)
{
    std::map<int, QRectF> out;
    for (const Found& f : boxesOf(layout, PlacedBox::Kind::Cell, id))
        if (f.box.row == row)
            out[f.box.column] = f.box.rect;
    return out;
}

TEST(PdfTableLayout, ColumnWidthsMixFixedStarAndAuto)
{
    const QString autoText = QStringLiteral("Ширина столбца");
    Document doc = portraitDocument();
    Table table;
    // Covers the three kinds of width at once. Fixed and automatic columns are settled first, and
    // the stars then divide what is left in proportion to their weights.
    table.columns = {ColumnWidth::fixed(100), ColumnWidth::star(1), ColumnWidth::star(2), ColumnWidth::automatic()};
    table.rows.push_back(TableRow{{TableCell::text(QStringLiteral("а")), TableCell::text(QStringLiteral("б")),
                                   TableCell::text(QStringLiteral("в")), TableCell::text(autoText)}});
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));

    const LayoutResult layout = layoutDocument(doc);
    const auto cells = cellRects(layout, QStringLiteral("t"), 0);
    ASSERT_EQ(cells.size(), 4u);
    // Widths on paper are content widths plus 4 + 4 pt of padding.
    EXPECT_NEAR(cells.at(0).width(), 108, 0.01);
    // The tolerance is a full point because the reference comes from separate font metrics, unlike
    // the sums below, which must agree to 0.01.
    EXPECT_NEAR(cells.at(3).width(), advance(autoText, 10) + 8, 1.0);
    // The 16 is the side padding of the two star columns, taken off before sharing. With 300 pt
    // left, star(1) would get 100 and star(2) 200, making 108 and 208 on paper.
    const double left = kContentWidth - 108 - cells.at(3).width() - 16;
    EXPECT_NEAR(cells.at(1).width(), 8 + left / 3, 0.01);
    EXPECT_NEAR(cells.at(2).width(), 8 + 2 * left / 3, 0.01);
    // Columns follow one another from the left margin and fill the room.
    EXPECT_NEAR(cells.at(0).left(), 40, 0.01);
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR(cells.at(c).left(), cells.at(c - 1).right(), 0.01);
    EXPECT_NEAR(cells.at(3).right(), 40 + kContentWidth, 0.01);
    // The auto column is wide enough for its text on one line.
    const auto paragraphs = boxesOf(layout, PlacedBox::Kind::Paragraph);
    ASSERT_EQ(paragraphs.size(), 4u);
    // Paragraphs come in cell order, so index 3 is the text of the automatic column. Equality with
    // a one-item list means it was not wrapped.
    EXPECT_EQ(paragraphs[3].box.lines, QStringList{autoText});
}

TEST(PdfTableLayout, AutoColumnsShareTightRoomWithoutBreakingWords)
{
    const QString longWord = QStringLiteral("Превысокомногорассмотрительствующий");
    QString wordy;
    for (int i = 0; i < 30; ++i)
        wordy += QStringLiteral("слово ");
    Document doc = portraitDocument();
    Table table;
    // Both cells hold far more text than half the page can take on one line, so the columns cannot
    // have their natural widths and have to shrink to the content width between them.
    table.columns = {ColumnWidth::automatic(), ColumnWidth::automatic()};
    table.rows.push_back(TableRow{{TableCell::text(wordy + longWord), TableCell::text(wordy + wordy)}});
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));

    const LayoutResult layout = layoutDocument(doc);
    const auto cells = cellRects(layout, QStringLiteral("t"), 0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NEAR(cells.at(0).width() + cells.at(1).width(), kContentWidth, 0.01);
    // The lower limit of an automatic column is its longest word plus 8 pt of padding; half a
    // point is allowed for measuring differences.
    EXPECT_GE(cells.at(0).width(), advance(longWord, 10) + 8 - 0.5);
    // Room beyond the longest words is shared: neither column sits at its minimum.
    EXPECT_GT(cells.at(0).width(), advance(longWord, 10) + 8 + 10);
    EXPECT_GT(cells.at(1).width(), advance(QStringLiteral("слово"), 10) + 8 + 10);
    for (const Found& p : boxesOf(layout, PlacedBox::Kind::Paragraph)) {
        // More than one line in both cells confirms that the room really was too tight and that
        // the shrinking was exercised.
        EXPECT_GT(p.box.lines.size(), 1);
        // Splitting the placed lines at spaces must give back whole words; a break inside the long
        // word would show up here as a fragment.
        for (const QString& line : p.box.lines)
            for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(word == QStringLiteral("слово") || word == longWord) << word.toStdString();
    }
}

TEST(PdfTableLayout, StarColumnsKeepAMinimumAndNarrowTablesAlign)
{
    {
        Document doc = portraitDocument();
        Table table;
        // The fixed columns alone take 308 + 308 = 616 pt, more than the page is wide, which
        // leaves nothing for the star. It still keeps 1 pt of content plus 8 pt of padding, 9 in
        // all, and the table runs over the margin instead of squeezing the fixed columns.
        table.columns = {ColumnWidth::fixed(300), ColumnWidth::fixed(300), ColumnWidth::star()};
        table.rows.push_back(fixedRow(QStringLiteral("x"), 3, 20));
        doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));
        const auto cells = cellRects(layoutDocument(doc), QStringLiteral("t"), 0);
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_NEAR(cells.at(2).width(), 9, 0.01);
        EXPECT_NEAR(cells.at(2).right(), 40 + 308 + 308 + 9, 0.01); // past the right margin
    }
    // Two fixed columns make 2 × (100 + 8) = 216 pt. The alignment then decides where the spare
    // width goes: after the table, half on each side, or before it.
    for (const auto& [align, left] : std::vector<std::pair<HAlign, double>>{
             {HAlign::Left, 40}, {HAlign::Center, 40 + (kContentWidth - 216) / 2}, {HAlign::Right, 40 + kContentWidth - 216}}) {
        Document doc = portraitDocument();
        Table table;
        table.columns = {ColumnWidth::fixed(100), ColumnWidth::fixed(100)};
        table.align = align;
        table.rows.push_back(fixedRow(QStringLiteral("x"), 2, 20));
        doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));
        const auto tables = boxesOf(layoutDocument(doc), PlacedBox::Kind::Table, QStringLiteral("t"));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NEAR(tables[0].box.rect.left(), left, 0.01);
        EXPECT_NEAR(tables[0].box.rect.width(), 216, 0.01);
    }
}

TEST(PdfTableLayout, ColumnAndRowSpansOccupyTheGrid)
{
    Document doc = portraitDocument();
    Table table;
    table.columns = {ColumnWidth::fixed(50), ColumnWidth::fixed(50), ColumnWidth::fixed(50)};
    // Spans default to 1, so the rows below name just the cells that stretch. In the calls the
    // column span comes before the row span.
    auto cell = [](const char* text, int columns = 1, int rows = 1) {
        TableCell c = TableCell::text(QString::fromUtf8(text));
        c.columnSpan = columns;
        c.rowSpan = rows;
        return c;
    };
    table.rows.push_back(TableRow{{cell("A", 2), cell("B")}, true, 20});
    table.rows.push_back(TableRow{{cell("C"), cell("D"), cell("E", 1, 2)}, true, 20});
    table.rows.push_back(TableRow{{cell("F"), cell("G")}, true, 20}); // column 2 is E's
    table.rows.push_back(TableRow{{cell("H")}, true, 20});              // two empty positions follow
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));

    const LayoutResult layout = layoutDocument(doc);
    // One expected cell in placement order. An empty text stands for a position that the row left
    // unfilled and the layout completed by itself.
    struct Expected {
        int row;
        int column;
        int rowSpan;
        int columnSpan;
        QRectF rect;
        QString text;
    };
    const double x = 40;
    const double y = kContentTop;
    // Columns are 50 + 8 = 58 pt wide, so A across two of them is 116, and E across two rows of 20
    // is 40 high. E is listed with row 1, where it starts; row 2 therefore has boxes for columns 0
    // and 1 alone. Row 3 still yields three boxes although it was given one cell.
    const std::vector<Expected> expected = {
        {0, 0, 1, 2, QRectF(x, y, 116, 20), QStringLiteral("A")},
        {0, 2, 1, 1, QRectF(x + 116, y, 58, 20), QStringLiteral("B")},
        {1, 0, 1, 1, QRectF(x, y + 20, 58, 20), QStringLiteral("C")},
        {1, 1, 1, 1, QRectF(x + 58, y + 20, 58, 20), QStringLiteral("D")},
        {1, 2, 2, 1, QRectF(x + 116, y + 20, 58, 40), QStringLiteral("E")},
        {2, 0, 1, 1, QRectF(x, y + 40, 58, 20), QStringLiteral("F")},
        {2, 1, 1, 1, QRectF(x + 58, y + 40, 58, 20), QStringLiteral("G")},
        {3, 0, 1, 1, QRectF(x, y + 60, 58, 20), QStringLiteral("H")},
        {3, 1, 1, 1, QRectF(x + 58, y + 60, 58, 20), QString()},
        {3, 2, 1, 1, QRectF(x + 116, y + 60, 58, 20), QString()},
    };
    const PageLayout& page = layout.pages.at(0);
    std::vector<std::pair<PlacedBox, QString>> cells; // cell with the text inside it
    for (std::size_t i = 0; i < page.boxes.size(); ++i) {
        if (page.boxes[i].kind != PlacedBox::Kind::Cell)
            continue;
        // A cell's paragraph is placed directly after the cell's own box. When another cell or the
        // end of the page follows instead, the cell is empty. The bounds check comes first, so the
        // last box can be examined too.
        const bool hasText = i + 1 < page.boxes.size() && page.boxes[i + 1].kind == PlacedBox::Kind::Paragraph;
        cells.emplace_back(page.boxes[i], hasText ? page.boxes[i + 1].lines.join(u' ') : QString());
    }
    ASSERT_EQ(cells.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [box, text] = cells[i];
        EXPECT_EQ(box.row, expected[i].row);
        EXPECT_EQ(box.column, expected[i].column);
        EXPECT_EQ(box.rowSpan, expected[i].rowSpan);
        EXPECT_EQ(box.columnSpan, expected[i].columnSpan);
        EXPECT_NEAR(box.rect.left(), expected[i].rect.left(), 0.01);
        EXPECT_NEAR(box.rect.top(), expected[i].rect.top(), 0.01);
        EXPECT_NEAR(box.rect.width(), expected[i].rect.width(), 0.01);
        EXPECT_NEAR(box.rect.height(), expected[i].rect.height(), 0.01);
        EXPECT_EQ(text, expected[i].text);
    }
}

TEST(PdfTableLayout, RowSpanGrowsItsLastRowForTallContent)
{
    Document doc = portraitDocument();
    Table table;
    table.columns = {ColumnWidth::fixed(50), ColumnWidth::fixed(50)};
    // Six lines need 6 line heights plus 4 pt of vertical padding, which is more than the 40 pt
    // the two rows offer. The first row must stay at 20 and the second take the whole difference,
    // so cell "a" is not stretched.
    TableCell tall = TableCell::text(QStringLiteral("1\n2\n3\n4\n5\n6"));
    tall.rowSpan = 2;
    table.rows.push_back(TableRow{{tall, TableCell::text(QStringLiteral("a"))}, true, 20});
    table.rows.push_back(TableRow{{TableCell::text(QStringLiteral("b"))}, true, 20});
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));
    const auto rows = rowsOf(layoutDocument(doc), QStringLiteral("t"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].box.rect.height(), 20, 0.01);
    EXPECT_NEAR(rows[0].box.rect.height() + rows[1].box.rect.height(), 6 * 10 * kLineFactor + 4, 0.01);
}

TEST(PdfTableLayout, MalformedGridsAreRefused)
{
    // Builds a table of star columns around the given rows. The column count can be set separately
    // so that it can disagree with the cells.
    auto tableWith = [](std::vector<TableRow> rows, int columns = 2) {
        Table t;
        for (int c = 0; c < columns; ++c)
            t.columns.push_back(ColumnWidth::star());
        t.rows = std::move(rows);
        return t;
    };
    TableCell wide = TableCell::text(QStringLiteral("x"));
    wide.columnSpan = 3;
    TableCell deep = TableCell::text(QStringLiteral("x"));
    deep.rowSpan = 3;
    TableCell across = TableCell::text(QStringLiteral("x"));
    across.columnSpan = 2;
    TableCell down = TableCell::text(QStringLiteral("x"));
    down.rowSpan = 2;
    const TableCell plain = TableCell::text(QStringLiteral("x"));
    // Each case breaks the two-column grid in one way. In the fourth, "down" reaches from row 0
    // into column 1 of row 1, so "across", which needs columns 0 and 1 there, would overlap it.
    const std::vector<std::pair<const char*, Table>> cases = {
        {"span past the last column", tableWith({TableRow{{wide}}})},
        {"more cells than columns", tableWith({TableRow{{plain, plain, plain}}})},
        {"span past the last row", tableWith({TableRow{{deep}}, TableRow{{plain}}})},
        {"span over a spanned position", tableWith({TableRow{{plain, down}}, TableRow{{across}}})},
        {"no columns", tableWith({TableRow{{plain}}}, 0)},
    };
    for (const auto& [name, table] : cases) {
        SCOPED_TRACE(name);
        Document doc = portraitDocument();
        doc.blocks.push_back(Block(table).withId(QStringLiteral("плохая")));
        // Refusal means throwing Error, with the table's id in the message so that the faulty
        // table can be found in a large document. ADD_FAILURE does not leave the loop, so one
        // accepted grid does not hide the results of the others.
        try {
            layoutDocument(doc);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Таблица «плохая»"))) << e.message().toStdString();
        }
    }
}

TEST(PdfTableLayout, HeaderRowsRepeatOnEveryPage)
{
    Document doc = portraitDocument();
    // Two columns, two header rows, 100 body rows, 20 pt per row. Body rows are therefore numbered
    // 2 to 101, as the numbering includes the header.
    doc.blocks.push_back(Block(simpleTable(2, 2, 100, 20)).withId(QStringLiteral("t")));
    const LayoutResult layout = layoutDocument(doc);
    // 760 pt: two header rows and 36 body rows of 20 pt per page.
    ASSERT_EQ(layout.pageCount(), 3);
    const auto rows = rowsOf(layout, QStringLiteral("t"));
    std::vector<int> body;
    std::vector<int> bodyPerPage(3, 0);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        std::vector<Found> onPage;
        // Rows are sorted out by page and keep their placement order, so the header rows must be
        // the first two found on each page.
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(onPage), [&](const Found& f) { return f.page == page; });
        // Guards the indexing below and also demands at least one body row beneath the header on
        // each page.
        ASSERT_GE(onPage.size(), 3u);
        EXPECT_EQ(onPage[0].box.row, 0);
        EXPECT_EQ(onPage[1].box.row, 1);
        EXPECT_NEAR(onPage[0].box.rect.top(), kContentTop, 0.01);
        // On the first page the header is the original; later copies keep row numbers 0 and 1 but
        // carry the flag, which is how a reader of the layout tells them apart.
        EXPECT_EQ(onPage[0].box.repeatedHeader, page > 0);
        EXPECT_EQ(onPage[1].box.repeatedHeader, page > 0);
        for (std::size_t i = 2; i < onPage.size(); ++i) {
            EXPECT_FALSE(onPage[i].box.repeatedHeader);
            EXPECT_LE(onPage[i].box.rect.bottom(), kContentBottom + 0.01);
            body.push_back(onPage[i].box.row);
            ++bodyPerPage[static_cast<std::size_t>(page)];
        }
    }
    // A page of 760 pt holds 38 rows, 2 of them header, which leaves 36 for the body. After two
    // full pages 100 - 72 = 28 rows remain.
    EXPECT_EQ(bodyPerPage, (std::vector<int>{36, 36, 28}));
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 2);
    // The collected numbers must run from 2 upwards without a gap, so no row is lost or doubled at
    // a page break.
    EXPECT_EQ(body, expected);
}

// A filler of `height` points, then a one-column table with the given rows.
LayoutResult afterFiller(double height, std::vector<TableRow> rows, int headerRows = 0, bool keepHeader = true)
{
    // With 760 pt on a page, the table finds 760 - height points of room on the first one: a
    // filler of 700 leaves 60. The single star column takes the full width, so short texts do not
    // wrap and heights depend on line counts alone.
    Document doc = portraitDocument();
    doc.blocks.push_back(Spacer{height});
    Table table;
    table.columns = {ColumnWidth::star()};
    table.rows = std::move(rows);
    table.headerRows = headerRows;
    table.keepHeaderWithFirstRow = keepHeader;
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));
    return layoutDocument(doc);
}

// Makes a row whose height is set by its text: numbered lines "строка 1" to "строка n", one under
// another, plus 4 pt of padding. The numbers let a test see exactly where a split row was cut.
TableRow textRow(int lines, bool keepTogether)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("строка %1").arg(i);
    TableRow row{{TableCell::text(text.join(u'\n'))}};
    row.keepTogether = keepTogether;
    return row;
}

TEST(PdfTableLayout, RowThatDoesNotFitMovesWholeUnlessAllowedToSplit)
{
    const double line = 10 * kLineFactor;
    {
        // The filler and the first row use 720 of 760 pt. Five lines with padding do not fit in
        // the remaining 40, and since this row must stay together, it moves to the next page at
        // full height.
        const LayoutResult layout = afterFiller(700, {fixedRow(QStringLiteral("a"), 1, 20), textRow(5, true)});
        const auto rows = rowsOf(layout, QStringLiteral("t"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].page, 0);
        EXPECT_EQ(rows[1].page, 1);
        EXPECT_EQ(rows[1].box.row, 1);
        EXPECT_FALSE(rows[1].box.continued);
        EXPECT_NEAR(rows[1].box.rect.top(), kContentTop, 0.01);
        EXPECT_NEAR(rows[1].box.rect.height(), 5 * line + 4, 0.01);
    }
    {
        // The same table with splitting allowed: row 1 now appears twice under the same number,
        // and just the second part is marked as continued.
        const LayoutResult layout = afterFiller(700, {fixedRow(QStringLiteral("a"), 1, 20), textRow(5, false)});
        const auto rows = rowsOf(layout, QStringLiteral("t"));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].page, 0);
        EXPECT_EQ(rows[2].page, 1);
        EXPECT_EQ(rows[2].box.row, 1);
        EXPECT_FALSE(rows[1].box.continued);
        EXPECT_TRUE(rows[2].box.continued);
        EXPECT_NEAR(rows[1].box.rect.bottom(), kContentBottom, 0.01); // the first part runs to the page's end
        // 38 pt of room above the bottom padding hold three lines; two continue.
        const auto paragraphs = boxesOf(layout, PlacedBox::Kind::Paragraph);
        ASSERT_EQ(paragraphs.size(), 3u); // "a", then the two parts
        EXPECT_EQ(paragraphs[1].box.lines, (QStringList{QStringLiteral("строка 1"), QStringLiteral("строка 2"),
                                                        QStringLiteral("строка 3")}));
        EXPECT_EQ(paragraphs[2].box.lines, (QStringList{QStringLiteral("строка 4"), QStringLiteral("строка 5")}));
        EXPECT_TRUE(paragraphs[2].box.continued);
        // The continued part is an ordinary row box of its own: two lines plus the full 4 pt of
        // vertical padding.
        EXPECT_NEAR(rows[2].box.rect.height(), 2 * line + 4, 0.01);
    }
}

TEST(PdfTableLayout, RowTallerThanAPageStartsOnAFreshPageAndContinues)
{
    // A hundred lines exceed a page, so keeping the row together is impossible. It still moves off
    // the partly used first page, then breaks at the end of the second. The filler is zero, so the
    // 20 pt row alone stays on page 0.
    const LayoutResult layout = afterFiller(0, {fixedRow(QStringLiteral("a"), 1, 20), textRow(100, true)}, 0);
    const auto rows = rowsOf(layout, QStringLiteral("t"));
    ASSERT_EQ(layout.pageCount(), 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].page, 0);
    EXPECT_EQ(rows[1].page, 1);
    EXPECT_EQ(rows[2].page, 2);
    EXPECT_TRUE(rows[2].box.continued);
    int lines = 0;
    for (const Found& p : boxesOf(layout, PlacedBox::Kind::Paragraph))
        if (p.page > 0)
            lines += static_cast<int>(p.box.lines.size());
    EXPECT_EQ(lines, 100);
}

TEST(PdfTableLayout, HeaderStaysWithTheFirstBodyRow)
{
    // 725 + 20 fits the header alone; the header with its first row does not.
    std::vector<TableRow> rows = {fixedRow(QStringLiteral("шапка"), 1, 20), fixedRow(QStringLiteral("1"), 1, 20),
                                  fixedRow(QStringLiteral("2"), 1, 20)};
    {
        const LayoutResult layout = afterFiller(725, rows, 1, true);
        // A single table box means that nothing of the table was left on the first page. The
        // header found on the second is then the original, hence no repeat flag on it.
        EXPECT_TRUE(boxesOf(layout, PlacedBox::Kind::Table).size() == 1u);
        const auto found = rowsOf(layout, QStringLiteral("t"));
        ASSERT_EQ(found.size(), 3u);
        for (const Found& f : found)
            EXPECT_EQ(f.page, 1);
        EXPECT_FALSE(found[0].box.repeatedHeader);
    }
    {
        const LayoutResult layout = afterFiller(725, rows, 1, false);
        const auto found = rowsOf(layout, QStringLiteral("t"));
        // Without the rule the header stays alone at the bottom of the first page and is repeated
        // on the next one. That gives four placed rows from three: 0, 0 again, 1 and 2.
        ASSERT_EQ(found.size(), 4u);
        EXPECT_EQ(found[0].page, 0);
        EXPECT_EQ(found[0].box.row, 0);
        EXPECT_EQ(found[1].page, 1);
        EXPECT_EQ(found[1].box.row, 0);
        EXPECT_TRUE(found[1].box.repeatedHeader);
        EXPECT_EQ(found[2].box.row, 1);
    }
}

TEST(PdfTableLayout, RowsJoinedBySpansMoveTogether)
{
    TableCell joined = TableCell::text(QStringLiteral("общая"));
    joined.rowSpan = 2;
    Document doc = portraitDocument();
    // Leaves 50 pt on the first page, enough for one 30 pt row but not for two. Breaking between
    // them would cut the shared cell, so both have to move.
    doc.blocks.push_back(Spacer{710});
    Table table;
    table.columns = {ColumnWidth::star(), ColumnWidth::star()};
    table.rows = {TableRow{{joined, TableCell::text(QStringLiteral("a"))}, true, 30},
                  TableRow{{TableCell::text(QStringLiteral("b"))}, true, 30}};
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));
    const auto rows = rowsOf(layoutDocument(doc), QStringLiteral("t"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].page, 1); // 710 + 30 would fit the first row alone
    EXPECT_EQ(rows[1].page, 1);
}

TEST(PdfTableLayout, NestedTableLiesInsideItsCell)
{
    Table inner;
    inner.columns = {ColumnWidth::star(), ColumnWidth::fixed(30)};
    inner.lines.outer = 0;
    inner.rows = {fixedRow(QStringLiteral("попытка 1"), 2, 20), fixedRow(QStringLiteral("попытка 2"), 2, 20)};
    TableCell holder;
    holder.content.push_back(Paragraph::text(QStringLiteral("Попытки")));
    holder.content.push_back(Block(inner).withId(QStringLiteral("inner")));
    // No padding left and right, 2 pt above and below. This is what lets the inner table reach the
    // edges of its cell.
    holder.padding = Padding{0, 2, 0, 2};

    Document doc = portraitDocument();
    Table outer;
    outer.columns = {ColumnWidth::fixed(100), ColumnWidth::star()};
    outer.rows.push_back(TableRow{{TableCell::text(QStringLiteral("Команда")), holder}});
    doc.blocks.push_back(Block(outer).withId(QStringLiteral("outer")));

    const LayoutResult layout = layoutDocument(doc);
    const auto outerCells = cellRects(layout, QStringLiteral("outer"), 0);
    ASSERT_EQ(outerCells.size(), 2u);
    const QRectF cell = outerCells.at(1);
    const auto tables = boxesOf(layout, PlacedBox::Kind::Table, QStringLiteral("inner"));
    ASSERT_EQ(tables.size(), 1u);
    // Depth counts nesting: blocks placed directly on the page have 0, and what lies inside a cell
    // of a top-level table has 1.
    EXPECT_EQ(tables[0].box.depth, 1);
    // No side padding in the holder: the inner table spans the cell's width.
    EXPECT_NEAR(tables[0].box.rect.left(), cell.left(), 0.01);
    EXPECT_NEAR(tables[0].box.rect.width(), cell.width(), 0.01);
    // The contents of a cell are stacked: 2 pt of padding, one line for the paragraph, then the
    // inner table. Its two 20 pt rows and the lower padding complete the cell height checked next.
    EXPECT_NEAR(tables[0].box.rect.top(), cell.top() + 2 + 10 * kLineFactor, 0.01);
    EXPECT_NEAR(cell.height(), 2 + 10 * kLineFactor + 40 + 2, 0.01);
    const auto innerCells = cellRects(layout, QStringLiteral("inner"), 1);
    ASSERT_EQ(innerCells.size(), 2u);
    // Padding is added for inner cells as well, 30 + 8 = 38, and the star column beside it takes
    // the rest of the cell's width.
    EXPECT_NEAR(innerCells.at(1).width(), 38, 0.01);
    EXPECT_NEAR(innerCells.at(1).right(), cell.right(), 0.01);
    for (const Found& row : rowsOf(layout, QStringLiteral("inner")))
        EXPECT_EQ(row.box.depth, 1);
}

TEST(PdfTableLayout, NestedTableInASplitRowRepeatsItsHeader)
{
    // One header row and 60 body rows of 20 pt come to 1220 pt. That cannot fit on a 760 pt page,
    // so the outer row has to be split and the inner table is cut along with it.
    Table inner = simpleTable(2, 1, 60, 20);
    TableCell holder;
    holder.content.push_back(Block(inner).withId(QStringLiteral("inner")));
    Document doc = portraitDocument();
    Table outer;
    outer.columns = {ColumnWidth::fixed(60), ColumnWidth::star()};
    TableRow row{{TableCell::text(QStringLiteral("слева")), holder}};
    // Allows the outer row to break across pages. The inner rows themselves stay whole, as the
    // unbroken numbering below shows.
    row.keepTogether = false;
    outer.rows.push_back(row);
    doc.blocks.push_back(Block(outer).withId(QStringLiteral("outer")));

    const LayoutResult layout = layoutDocument(doc);
    ASSERT_EQ(layout.pageCount(), 2);
    const auto rows = rowsOf(layout, QStringLiteral("inner"));
    std::vector<int> body;
    int headers = 0;
    for (const Found& f : rows) {
        // Row 0 is the inner header: the original on the first page, a flagged repeat on the
        // second, two in total.
        if (f.box.row == 0) {
            ++headers;
            EXPECT_EQ(f.box.repeatedHeader, f.page == 1);
        } else {
            body.push_back(f.box.row);
        }
        EXPECT_LE(f.box.rect.bottom(), kContentBottom + 0.01);
    }
    EXPECT_EQ(headers, 2);
    std::vector<int> expected(60);
    std::iota(expected.begin(), expected.end(), 1);
    // Body rows 1 to 60 must come once and in order over both parts of the outer row.
    EXPECT_EQ(body, expected);
    const auto outerRows = rowsOf(layout, QStringLiteral("outer"));
    // The outer row appears as two boxes, and the second is marked as a continuation, not as a new
    // row.
    ASSERT_EQ(outerRows.size(), 2u);
    EXPECT_TRUE(outerRows[1].box.continued);
}

} // namespace
} // namespace plyx::pdf
