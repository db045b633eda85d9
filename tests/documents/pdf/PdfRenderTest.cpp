/*
 * Renders sample documents to PDF bytes and reads them back with poppler's command-line tools, so
 * what a viewer would find is checked apart from the engine's own bookkeeping. Tests build a
 * Document, pass it to renderPdf, then compare two results that come back together: the bytes and
 * the layout they were drawn from. Helpers turn tool output into fonts, info fields or word boxes,
 * and near compares pixels of a rasterised page. Page coordinates are points from the top-left
 * corner, and the raster has one pixel per point, so layout numbers can be used directly as pixel
 * positions.
 */
#include "documents/pdf/PdfRenderer.h"

#include "PdfTestSupport.h"
#include "SampleProtocol.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace plyx::pdf {
namespace {

using namespace testing;

// Font rows of pdffonts: name → embedded.
std::map<QString, bool> fontsOf(const QByteArray& pdf)
{
    // The map stays empty when the tool yields no listing, so a comparison with an expected set of
    // faces fails instead of crashing. Two subsets of one face share a key once their prefixes are
    // cut, and the later row then decides the value.
    std::map<QString, bool> fonts;
    const std::optional<QString> listing = poppler(QStringLiteral("pdffonts"), pdf);
    if (!listing)
        return fonts;
    const QStringList lines = listing->split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) { // after the heading and its rule
        // Splitting on whitespace also splits a type such as "CID TrueType" into two cells, so
        // positions counted from the left are unreliable after the name.
        const QStringList cells = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (cells.size() < 7)
            continue;
        // name, type words…, encoding, emb, sub, uni, object id, generation
        QString name = cells[0];
        // A subset tag is six characters and a plus: "ABCDEF+Roboto-Medium" has its plus at index
        // 6 and becomes "Roboto-Medium". A plus elsewhere belongs to the name and stays.
        const qsizetype plus = name.indexOf(u'+');
        if (plus == 6) // subset prefix ABCDEF+
            name = name.mid(plus + 1);
        // Counted from the right, the row ends in generation, object id, uni, sub and emb, which
        // puts emb fifth from the end however many words the type has.
        fonts[name] = cells[cells.size() - 5] == QLatin1String("yes");
    }
    return fonts;
}

// Returns the value after "field:" on the first matching line of pdfinfo output, or an empty
// string when the tool fails or the field is absent.
QString pdfinfoField(const QByteArray& pdf, const QString& field)
{
    const std::optional<QString> info = poppler(QStringLiteral("pdfinfo"), pdf);
    if (!info)
        return {};
    for (const QString& line : info->split(u'\n')) {
        // The colon is part of the match, so asking for "Pages" cannot hit "Page size". Skipping
        // field.size() + 1 characters drops it again, and trimmed removes the padding that aligns
        // the values.
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

TEST(PdfRender, TextIsRealAndInOrderWithEmbeddedRobotoFaces)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    Document doc = portraitDocument();
    doc.title = QStringLiteral("Проба шрифтов");
    doc.creator = QStringLiteral("Плайксора");
    // Four runs in one paragraph need four different faces, yet must come back as a single line of
    // text with the spaces between runs intact.
    Paragraph mixed = Paragraph::text(QStringLiteral("Обычный текст, "));
    mixed.runs.push_back(pdf::Run{QStringLiteral("жирный "), TextStyle{.bold = true}});
    mixed.runs.push_back(pdf::Run{QStringLiteral("курсив "), TextStyle{.italic = true}});
    mixed.runs.push_back(pdf::Run{QStringLiteral("и жирный курсив."), TextStyle{.bold = true, .italic = true}});
    doc.blocks.push_back(Paragraph::text(QStringLiteral("Первая строка: Ёлкин, Щукина, Жёлтый щит")));
    doc.blocks.push_back(mixed);
    doc.blocks.push_back(Paragraph::text(QStringLiteral("Третья — подчёркнутая"), TextStyle{.underline = true}));

    const RenderedPdf pdf = renderPdf(doc);
    EXPECT_TRUE(pdf.bytes.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.bytes.trimmed().endsWith("%%EOF"));

    const std::optional<QString> text = extractedText(pdf.bytes);
    ASSERT_TRUE(text.has_value());
    const QStringList expected = {QStringLiteral("Первая строка: Ёлкин, Щукина, Жёлтый щит"),
                                  QStringLiteral("Обычный текст, жирный курсив и жирный курсив."),
                                  QStringLiteral("Третья — подчёркнутая")};
    // A cursor makes the search check order as well as presence. indexOf starts at the cursor and
    // gives -1 when nothing follows, so the one comparison fails for a missing line and for one
    // that comes too early. After a miss, max keeps the cursor where it was, so later lines are
    // still tested properly.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = text->indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString() << " in\n" << text->toStdString();
        at = std::max(at, found);
    }

    // Comparing whole maps also rejects extra faces: a fallback font pulled in for a single glyph
    // would add a fifth entry. Bold is expected as Medium, and bold italic as MediumItalic.
    const std::map<QString, bool> fonts = fontsOf(pdf.bytes);
    const std::map<QString, bool> expectedFonts = {{QStringLiteral("Roboto-Regular"), true},
                                                   {QStringLiteral("Roboto-Medium"), true},
                                                   {QStringLiteral("Roboto-Italic"), true},
                                                   {QStringLiteral("Roboto-MediumItalic"), true}};
    EXPECT_EQ(fonts, expectedFonts);
    EXPECT_EQ(pdfinfoField(pdf.bytes, QStringLiteral("Title")), QStringLiteral("Проба шрифтов"));
    EXPECT_EQ(pdfinfoField(pdf.bytes, QStringLiteral("Creator")), QStringLiteral("Плайксора"));
}

TEST(PdfRender, BoldUsesTheMediumFaceAlone)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    Document doc = portraitDocument();
    // With bold text as the one block added here, a Regular face in the listing would mean the
    // engine embeds fonts that the document does not need.
    doc.blocks.push_back(Paragraph::text(QStringLiteral("ПРОТОКОЛ РЕЗУЛЬТАТОВ"), TextStyle{.size = 14, .bold = true}));
    const RenderedPdf pdf = renderPdf(doc);
    const std::map<QString, bool> fonts = fontsOf(pdf.bytes);
    EXPECT_EQ(fonts, (std::map<QString, bool>{{QStringLiteral("Roboto-Medium"), true}}));
}

TEST(PdfRender, SampleProtocolPagesTextsAndDrawing)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    const RenderedPdf pdf = renderPdf(sample::protocol(80));
    // For looking at the result: PLYX_PDF_SAMPLE=/path/sample.pdf keeps a copy.
    if (const QString keep = qEnvironmentVariable("PLYX_PDF_SAMPLE"); !keep.isEmpty()) {
        QFile file(keep);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf.bytes);
    }
    // The layout's page count is the reference for what follows: pdfinfo must report the same
    // number, and the footers must print it as their total.
    const int pages = pdf.layout.pageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pdfinfoField(pdf.bytes, QStringLiteral("Pages")), QString::number(pages));
    // A prefix is compared because pdfinfo can add a paper name such as "(A4)" after the
    // dimensions.
    EXPECT_TRUE(pdfinfoField(pdf.bytes, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts")));

    const std::optional<QString> all = extractedText(pdf.bytes);
    ASSERT_TRUE(all.has_value());
    // Just the first 12 characters are looked up, since a long name may wrap inside its cell and
    // then no longer appear in one piece in the extracted text.
    for (const QString& team : sample::kCyrillicTeams)
        EXPECT_TRUE(all->contains(team.left(12))) << team.toStdString();
    for (const char* piece : {"Кубок России по рафтингу — III этап", "Республика Карелия, р. Шуя, порог Бесовец",
                              "Иванов Пётр, Смирнова Алёна", "1/2 финала", "Финал А", "Щучья заводь & Co",
                              "Победитель заезда 2", "Сформировано в программе «Плайксора»"})
        EXPECT_TRUE(all->contains(QString::fromUtf8(piece))) << piece;

    // Every page carries the watermark, the repeated table header and its number.
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::optional<QString> text = extractedText(pdf.bytes, page, true);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->contains(QStringLiteral("ЧЕРНОВИК")));
        EXPECT_TRUE(text->contains(QStringLiteral("Страница %1 из %2").arg(page).arg(pages)));
        // Page numbers start at 1, as poppler and the footer count them, while the layout's vector
        // starts at 0.
        const auto& boxes = pdf.layout.pages[static_cast<std::size_t>(page - 1)].boxes;
        const bool hasTable = std::any_of(boxes.begin(), boxes.end(), [](const PlacedBox& b) {
            return b.kind == PlacedBox::Kind::Row && b.id == QLatin1String("results");
        });
        // Whether a page should show the table header is decided from its placed rows, because a
        // closing page may hold other blocks without any part of the table. Page 1 is left out, as
        // the header there is the original and not a repeat.
        if (hasTable && page > 1) {
            EXPECT_TRUE(text->contains(QStringLiteral("Лучшая попытка")));
        }
    }
    for (const auto& [name, embedded] : fontsOf(pdf.bytes)) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Roboto-"))) << name.toStdString();
        EXPECT_TRUE(embedded) << name.toStdString();
    }
}

// Compares channel by channel and ignores alpha. With the default tolerance a red of 0x33 (51)
// accepts 39 to 63. Callers widen the tolerance for thin lines and glyphs, whose edge pixels are
// blended with the background.
bool near(QRgb pixel, QColor expected, int tolerance = 12)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
           && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

TEST(PdfRender, FillsLinesAndColoursReachThePage)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    const QColor fill(0x33, 0x66, 0x99);
    const QColor red(0xc6, 0x28, 0x28);
    Document doc = portraitDocument();
    Table table;
    // 92 pt of content plus 4 + 4 pt of side padding makes 100 pt per column, so the vertical
    // edges fall on x = 40, 140, 240 and 340, and the cell centres on 90, 190 and 290.
    table.columns = {ColumnWidth::fixed(92), ColumnWidth::fixed(92), ColumnWidth::fixed(92)};
    table.lines = TableLines{2, 2, 2, QColor(0, 0, 0)};
    TableCell filled;
    filled.fill = fill;
    TableCell open;
    // The middle cell gives up its four sides, while the last one sets just its left side to zero.
    // Sides that are left unset keep the table's lines. Together the three cells cover an edge
    // claimed by one neighbour, an edge refused by both, and the untouched outer edges.
    open.borders = CellBorders::none();
    TableCell last;
    last.borders.left = 0.0;
    table.rows.push_back(TableRow{{filled, open, last}, true, 60});
    doc.blocks.push_back(Block(table).withId(QStringLiteral("t")));
    // Full block characters give solid areas of colour, which makes counting coloured pixels far
    // steadier than with thin letter strokes.
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("█████"), TextStyle{.size = 30, .color = red})).spacing(20, 0));

    const RenderedPdf pdf = renderPdf(doc);
    const QImage page = rasterPage(pdf.bytes);
    ASSERT_FALSE(page.isNull());
    // Fixes the scale at one pixel per point, on which the pixel positions below depend.
    ASSERT_EQ(page.size(), QSize(595, 842));
    // The row is 60 high, so it runs from y = 41 to y = 101, and top + 30 samples the cells
    // halfway down, clear of both horizontal lines.
    const int top = 41;
    // Cells: 100 pt wide on paper, 60 high, from x = 40; lines 2 pt.
    EXPECT_TRUE(near(page.pixel(90, top + 30), fill)) << std::hex << page.pixel(90, top + 30);
    EXPECT_TRUE(near(page.pixel(40, top + 30), Qt::black, 60));  // the table's left line
    EXPECT_TRUE(near(page.pixel(140, top + 30), Qt::black, 60)); // open cell's left: the filled cell's line wins
    EXPECT_TRUE(near(page.pixel(190, top + 30), Qt::white));     // inside the open cell
    EXPECT_TRUE(near(page.pixel(190, top), Qt::white));          // no line above the open cell
    EXPECT_TRUE(near(page.pixel(190, top + 60), Qt::white));     // nor under it
    EXPECT_TRUE(near(page.pixel(240, top + 30), Qt::white));     // both sides of this edge say none
    EXPECT_TRUE(near(page.pixel(290, top), Qt::black, 60));      // the last cell keeps its top line
    EXPECT_TRUE(near(page.pixel(340, top + 30), Qt::black, 60)); // and its right line

    const auto paragraph = boxesOf(pdf.layout, PlacedBox::Kind::Paragraph);
    ASSERT_EQ(paragraph.size(), 1u);
    int reds = 0;
    // toAlignedRect rounds outwards, so partly covered border pixels are included. QRect's bottom
    // and right are the last pixels inside the rectangle, hence the inclusive loops.
    const QRect area = paragraph[0].box.rect.toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            reds += near(page.pixel(x, y), red, 20) ? 1 : 0;
    EXPECT_GT(reds, 200);
}

TEST(PdfRender, LandscapePagesAndLightWatermark)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    Document doc;
    doc.page = PageSetup{PageSize::A4, Orientation::Landscape, Margins{24, 24, 24, 24}};
    // At 12 % opacity over white the red channel becomes 0.88 × 255 + 0.12 × 198 ≈ 248 and the
    // green one 0.88 × 255 + 0.12 × 40 ≈ 229. The pixel thresholds below are set around these two
    // values.
    doc.watermark = Watermark{QStringLiteral("ЧЕРНОВИК"), TextStyle{.bold = true, .color = QColor(0xc6, 0x28, 0x28)}, 0.12};
    doc.blocks.push_back(Paragraph::text(QStringLiteral("Страница")));
    const RenderedPdf pdf = renderPdf(doc);
    EXPECT_TRUE(pdfinfoField(pdf.bytes, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts")));
    const QImage page = rasterPage(pdf.bytes);
    ASSERT_EQ(page.size(), QSize(842, 595));
    // Under a 12 % red the page stays light: no pixel darker than the blend.
    int tinted = 0;
    bool tooDark = false;
    // The window surrounds the page centre at about (421, 297) and starts well below the top
    // margin, so the black body text at the top cannot count as a dark pixel.
    for (int y = 150; y < 450; ++y) {
        for (int x = 200; x < 640; ++x) {
            const QRgb p = page.pixel(x, y);
            // A blended pixel of about (248, 229) passes both conditions; white fails on green,
            // being 255. Green below 200 would mean the mark was painted much stronger than 12 %,
            // as opaque red has a green of 40.
            if (qRed(p) > 240 && qGreen(p) < 235)
                ++tinted;
            if (qGreen(p) < 200)
                tooDark = true;
        }
    }
    EXPECT_GT(tinted, 1000);
    EXPECT_FALSE(tooDark);
}

TEST(PdfRender, ReportPageWithApprovalBlockFieldsAndHeadings)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    const RenderedPdf pdf = renderPdf(sample::report(60));
    // Setting PLYX_PDF_REPORT to a path keeps a copy of the file for viewing, as PLYX_PDF_SAMPLE
    // does for the protocol.
    if (const QString keep = qEnvironmentVariable("PLYX_PDF_REPORT"); !keep.isEmpty()) {
        QFile file(keep);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf.bytes);
    }
    const auto approval = boxesOf(pdf.layout, PlacedBox::Kind::Group, QStringLiteral("approval"));
    ASSERT_EQ(approval.size(), 1u);
    // The block is pushed to the right margin: its right edge is at 595 - 30 = 565 and, being 220
    // wide, it starts at 345. The third rule below must start at that same x.
    EXPECT_NEAR(approval[0].box.rect.right(), 595 - 30, 0.01);
    EXPECT_NEAR(approval[0].box.rect.width(), 220, 0.01);
    const auto rules = boxesOf(pdf.layout, PlacedBox::Kind::Rule);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_NEAR(rules[1].box.rect.top() - rules[0].box.rect.top(), 12.5, 0.01);
    EXPECT_NEAR(rules[2].box.rect.left(), 595 - 30 - 220, 0.01);

    // No heading ends a page.
    for (const PageLayout& page : pdf.layout.pages) {
        // Searching from the back for depth 0 skips boxes nested in a table or group and finds the
        // last top-level block of the page. A heading there would be parted from the text it
        // introduces.
        const auto last = std::find_if(page.boxes.rbegin(), page.boxes.rend(),
                                       [](const PlacedBox& b) { return b.depth == 0; });
        ASSERT_NE(last, page.boxes.rend());
        EXPECT_NE(last->id, QStringLiteral("heading"));
    }
    const std::optional<QString> text = extractedText(pdf.bytes);
    ASSERT_TRUE(text.has_value());
    // The same moving cursor as in the first test: the pieces must turn up in this order, from the
    // approval block down to the last judge.
    qsizetype at = 0;
    for (const char* piece : {"УТВЕРЖДАЮ", "ОТЧЁТ ГЛАВНОГО СУДЬИ", "наименование соревнований",
                              "I. Количество участников соревнований", "Зрителей", "II. Спортивная база",
                              "VI. Судейская коллегия", "Фёдорова А. П. 60"}) {
        const qsizetype found = text->indexOf(QString::fromUtf8(piece), at);
        EXPECT_GE(found, at) << piece;
        at = std::max(at, found);
    }
}

// One word as pdftotext reports it. The text is taken straight from the markup, so an escaped
// character such as an ampersand would remain an entity.
struct Word {
    QRectF box;
    QString text;
};

// Words with their boxes as poppler finds them on page 1 (points, top-left origin).
std::vector<Word> wordsOf(const QByteArray& pdf)
{
    std::vector<Word> words;
    // The options limit the output to page 1 and ask for word boxes in XHTML; the final "-" sends
    // the result to standard output instead of a file.
    const std::optional<QString> html =
        poppler(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                   QStringLiteral("-l"), QStringLiteral("1")},
                {QStringLiteral("-")});
    if (!html)
        return words;
    // Static, so the pattern is compiled once for repeated calls. The four numbers are captured in
    // the order left, top, right, bottom, and the text runs up to the next tag.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(*html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({QRectF(topLeft, bottomRight), m.captured(5)});
    }
    return words;
}

TEST(PdfRender, TextLandsWhereTheLayoutPutsIt)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    QString many;
    // Forty words are enough to wrap the paragraph, so it has a full first line and a shorter last
    // one to tell apart. The index makes them distinct, while the shared prefix lets them be
    // picked out later.
    for (int i = 0; i < 40; ++i)
        many += QStringLiteral("слово%1 ").arg(i);
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("влево"))).withId(QStringLiteral("left")));
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("по центру"), {}, HAlign::Center)).withId(QStringLiteral("center")));
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("вправо"), {}, HAlign::Right)).withId(QStringLiteral("right")));
    doc.blocks.push_back(Block(Paragraph::text(many.trimmed(), {}, HAlign::Justify)).withId(QStringLiteral("justify")));
    Table table;
    table.columns = {ColumnWidth::star(), ColumnWidth::star(), ColumnWidth::star()};
    TableRow row;
    // The extra height leaves free space in the cells; without it the three vertical alignments
    // would put the text in the same place.
    row.minHeight = 100;
    for (const auto& [text, align] : {std::pair{QStringLiteral("верх"), VAlign::Top}, std::pair{QStringLiteral("середина"), VAlign::Middle},
                                      std::pair{QStringLiteral("низ"), VAlign::Bottom}}) {
        TableCell cell = TableCell::text(text);
        cell.vAlign = align;
        row.cells.push_back(cell);
    }
    table.rows.push_back(row);
    doc.blocks.push_back(Block(table).withId(QStringLiteral("cells")).spacing(10, 0));

    const RenderedPdf pdf = renderPdf(doc);
    const std::vector<Word> words = wordsOf(pdf.bytes);
    ASSERT_FALSE(words.empty());
    // Gives the first exact match. A missing word gives a null rectangle at the origin, which
    // fails the position checks that follow.
    auto find = [&](const QString& text) {
        const auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
        return it == words.end() ? QRectF() : it->box;
    };
    auto paragraph = [&](const QString& id) { return boxesOf(pdf.layout, PlacedBox::Kind::Paragraph, id).at(0).box.rect; };
    // The paragraphs use 10 pt text, so this is the height of one line and also the height poppler
    // should report for a word.
    const double line = 10 * kLineFactor;
    const double right = 40 + kContentWidth;

    const QRectF left = find(QStringLiteral("влево"));
    EXPECT_NEAR(left.left(), 40, 0.3);
    EXPECT_NEAR(left.top(), paragraph(QStringLiteral("left")).top(), 0.1);
    EXPECT_NEAR(left.height(), line, 0.1);
    // Poppler splits the centred line at its space, so the two boxes are joined before the middle
    // is measured.
    const QRectF centre = find(QStringLiteral("по")).united(find(QStringLiteral("центру")));
    EXPECT_NEAR(centre.center().x(), 40 + kContentWidth / 2, 0.5);
    EXPECT_NEAR(centre.top(), paragraph(QStringLiteral("center")).top(), 0.1);
    EXPECT_NEAR(find(QStringLiteral("вправо")).right(), right, 0.5);

    // Justified: full lines reach the right edge, the last line does not.
    const QRectF justified = paragraph(QStringLiteral("justify"));
    double firstLineRight = 0;
    double lastLineRight = 0;
    for (const Word& w : words) {
        if (!w.text.startsWith(QStringLiteral("слово")))
            continue;
        // Words count towards the first or the last line when their top or bottom lies within half
        // a point of the paragraph's own edge. Keeping the largest right edge then yields where
        // that line ends.
        if (std::abs(w.box.top() - justified.top()) < 0.5)
            firstLineRight = std::max(firstLineRight, w.box.right());
        if (std::abs(w.box.bottom() - justified.bottom()) < 0.5)
            lastLineRight = std::max(lastLineRight, w.box.right());
    }
    EXPECT_NEAR(firstLineRight, right, 0.5);
    EXPECT_GT(lastLineRight, 40);
    // The 50 pt gap shows that the last line keeps its natural word spacing and is not stretched.
    EXPECT_LT(lastLineRight, right - 50);

    const auto rows = rowsOf(pdf.layout, QStringLiteral("cells"));
    ASSERT_EQ(rows.size(), 1u);
    const double rowTop = rows[0].box.rect.top();
    // Vertical padding is 2 pt. In the 100 pt row the top text starts at 2, the middle one at half
    // of what the line leaves free, and the bottom one ends at 98.
    EXPECT_NEAR(find(QStringLiteral("верх")).top(), rowTop + 2, 0.1);
    EXPECT_NEAR(find(QStringLiteral("середина")).top(), rowTop + (100 - line) / 2, 0.1);
    EXPECT_NEAR(find(QStringLiteral("низ")).top(), rowTop + 100 - 2 - line, 0.1);
}

} // namespace
} // namespace plyx::pdf
