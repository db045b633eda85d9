/*
 * Checks how a document description becomes boxes placed on pages, without looking at any PDF
 * output. The layout tests build a Document, pass it to layoutDocument and pick boxes out of the
 * result by kind and block id with boxesOf, then compare rectangles, page indexes and text lines.
 * Expected heights are computed as font size times kLineFactor, with 10 pt as the size of unstyled
 * text, so a change to either default shifts many expectations at once. Page indexes in the
 * results count from 0, while header callbacks and page placeholders count from 1. The last two
 * tests exercise only the description types and run no layout.
 */
#include "documents/pdf/PdfRenderer.h"

#include "PdfTestSupport.h"
#include "host/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace plyx::pdf {
namespace {

using namespace testing;

// Wraps the paragraph in a group of fixed width, which is how these tests force line breaks at a
// known measure. The id goes on the inner paragraph and not on the group, so a lookup by id must
// ask for Kind::Paragraph. The returned Group converts to a Block.
Block narrow(double width, Paragraph paragraph, const QString& id)
{
    Group group;
    group.width = width;
    group.blocks.push_back(Block(std::move(paragraph)).withId(id));
    return group;
}

// A line is as tall as its largest run, and the paragraph is the sum of its lines. The three
// paragraphs are stacked with no spacing, so each one's top also proves the height of those above
// it.
TEST(PdfFlowLayout, LineHeightFollowsTheLargestRunOfEachLine)
{
    Paragraph mixed = Paragraph::text(QStringLiteral("первая\n"));
    // The line breaks sit inside the runs and not at their borders: the second line joins this 20
    // pt run with the start of the next, 10 pt one. The line heights are therefore 10, 20 and 10
    // times the factor, not one height for the whole paragraph.
    mixed.runs.push_back(pdf::Run{QStringLiteral("крупно"), TextStyle{.size = 20}});
    mixed.runs.push_back(pdf::Run{QStringLiteral(" и мелко\nтретья"), {}});
    Paragraph spaced = Paragraph::text(QStringLiteral("а\nб\nв"), TextStyle{.size = 8});
    spaced.lineHeight = 1.5;

    Document doc = portraitDocument();
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("а\nб\nв"))).withId(QStringLiteral("plain")));
    doc.blocks.push_back(Block(spaced).withId(QStringLiteral("spaced")));
    doc.blocks.push_back(Block(mixed).withId(QStringLiteral("mixed")));
    const LayoutResult layout = layoutDocument(doc);

    struct Case {
        QString id;
        double height;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("plain"), 3 * 10 * kLineFactor, {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")}},
        {QStringLiteral("spaced"), 3 * 8 * kLineFactor * 1.5, {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")}},
        {QStringLiteral("mixed"), (10 + 20 + 10) * kLineFactor,
         {QStringLiteral("первая"), QStringLiteral("крупно и мелко"), QStringLiteral("третья")}},
    };
    // Running top edge expected for the next paragraph. It starts at the content area and grows by
    // the computed height, not the measured one, so an error in one paragraph does not shift the
    // expectation for the next.
    double top = kContentTop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const auto found = boxesOf(layout, PlacedBox::Kind::Paragraph, c.id);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].box.rect.height(), c.height, 0.01);
        EXPECT_NEAR(found[0].box.rect.top(), top, 0.01);
        // A paragraph's box spans the full width available to it, however short its lines are.
        EXPECT_NEAR(found[0].box.rect.width(), kContentWidth, 0.01);
        EXPECT_EQ(found[0].box.lines, c.lines);
        top += c.height;
    }
}

// Two kinds of wrapping: ordinary text may break only at spaces, while a word wider than the
// column has to be cut inside.
TEST(PdfFlowLayout, CyrillicWrapsAtWordsAndLongWordsAreCutWithAHyphen)
{
    const QString sentence = QStringLiteral(
        "Экипаж сборной Республики Карелия прошёл дистанцию слалома без единого касания ворот, "
        "а судьи на створах подтвердили результат протоколом от пятнадцатого июня");
    const QString word = QString(60, QChar(0x0429)); // Щ × 60
    Document doc = portraitDocument();
    doc.blocks.push_back(narrow(150, Paragraph::text(sentence), QStringLiteral("sentence")));
    doc.blocks.push_back(narrow(100, Paragraph::text(word), QStringLiteral("word")));
    const LayoutResult layout = layoutDocument(doc);

    const auto sentenceBox = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("sentence"));
    ASSERT_EQ(sentenceBox.size(), 1u);
    const QStringList lines = sentenceBox[0].box.lines;
    EXPECT_GT(lines.size(), 3);
    // The space at a break is dropped from both lines, so joining the lines with single spaces
    // must restore the sentence exactly. This catches lost or doubled words as well as stray
    // spaces at line ends.
    EXPECT_EQ(lines.join(u' '), sentence);
    const QStringList words = sentence.split(u' ');
    // The joined text alone would not name a word that was split, so each word on each line is
    // looked up among the original ones. A cut piece, with or without a hyphen, is not in the set.
    const std::set<QString> known(words.begin(), words.end());
    for (const QString& line : lines)
        for (const QString& w : line.split(u' '))
            EXPECT_TRUE(known.count(w)) << "broken word: " << w.toStdString();
    EXPECT_NEAR(sentenceBox[0].box.rect.width(), 150, 0.01);
    EXPECT_NEAR(sentenceBox[0].box.rect.height(), lines.size() * 10 * kLineFactor, 0.01);

    const auto wordBox = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("word"));
    ASSERT_EQ(wordBox.size(), 1u);
    const QStringList pieces = wordBox[0].box.lines;
    ASSERT_GT(pieces.size(), 3);
    // Each cut is marked with a hyphen; without the marks the word is whole.
    QString joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The comparison works both ways: each piece but the last must end with a hyphen, and the
        // last must not. The source word has no hyphen of its own, so one found here can only be a
        // cut mark.
        EXPECT_EQ(pieces[i].endsWith(u'-'), i + 1 < pieces.size()) << pieces[i].toStdString();
        joined += i + 1 < pieces.size() ? pieces[i].chopped(1) : pieces[i];
    }
    EXPECT_EQ(joined, word);
}

// A paragraph may be split between lines at the page end. Each part becomes its own box with the
// same id, and only the later one is flagged as continued.
TEST(PdfFlowLayout, LongParagraphContinuesOnTheNextPage)
{
    QStringList text;
    for (int i = 1; i <= 80; ++i)
        text << QStringLiteral("строка %1").arg(i);
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(Paragraph::text(text.join(u'\n'))).withId(QStringLiteral("p")));
    const LayoutResult layout = layoutDocument(doc);
    const auto parts = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("p"));
    ASSERT_EQ(parts.size(), 2u);
    // Whole lines that fit on one page. The small addition keeps floor from losing a line when the
    // division lands just under a whole number through rounding.
    const int perPage = static_cast<int>(std::floor(kContentHeight / (10 * kLineFactor) + 0.001));
    EXPECT_EQ(parts[0].box.lines.size(), perPage);
    EXPECT_FALSE(parts[0].box.continued);
    EXPECT_TRUE(parts[1].box.continued);
    EXPECT_EQ(parts[1].page, 1);
    // Concatenating the two parts must give back all 80 lines in order, so none is lost or
    // repeated at the page break.
    EXPECT_EQ(parts[0].box.lines + parts[1].box.lines, text);
}

// The mark is positioned text and takes no room in the flow, so the page still counts as blank
// when "first" asks for a break, and the request has no effect. "second" then finds used space
// above it and really opens page 1, where "third" simply follows.
TEST(PdfFlowLayout, PageBreakBeforeStartsANewPageButNeverABlankOne)
{
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(PageText{PositionedText{QStringLiteral("метка")}}).withId(QStringLiteral("mark")));
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("первый"))).withId(QStringLiteral("first")).breakBefore());
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("второй"))).withId(QStringLiteral("second")).breakBefore());
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("третий"))).withId(QStringLiteral("third")));
    const LayoutResult layout = layoutDocument(doc);
    ASSERT_EQ(layout.pageCount(), 2);
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("first"), 0}, {QStringLiteral("second"), 1}, {QStringLiteral("third"), 1}};
    for (const auto& [id, page] : expected) {
        const auto found = boxesOf(layout, PlacedBox::Kind::Paragraph, id);
        ASSERT_EQ(found.size(), 1u) << id.toStdString();
        EXPECT_EQ(found[0].page, page) << id.toStdString();
    }
    EXPECT_NEAR(boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("second"))[0].box.rect.top(), kContentTop, 0.01);
}

// Builds three one-line paragraphs that share the id "line", so a single lookup returns them all
// in flow order. The flag decides whether the group may be split across pages.
Group threeLines(bool keepTogether)
{
    Group group;
    group.keepTogether = keepTogether;
    for (int i = 1; i <= 3; ++i)
        group.blocks.push_back(Block(Paragraph::text(QStringLiteral("пункт %1").arg(i))).withId(QStringLiteral("line")));
    return group;
}

// Runs the same content with and without keepTogether, so the flag is the only cause of the
// different page numbers.
TEST(PdfFlowLayout, UnsplittableGroupMovesWhole)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Document doc = portraitDocument();
        doc.blocks.push_back(Spacer{730}); // room for two of the three lines
        doc.blocks.push_back(Block(threeLines(keep)).withId(QStringLiteral("g")));
        const LayoutResult layout = layoutDocument(doc);
        const auto lines = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("line"));
        ASSERT_EQ(lines.size(), 3u);
        const std::vector<int> pages = {lines[0].page, lines[1].page, lines[2].page};
        // The kept group leaves the free room on page 0 unused and goes to page 1 as a whole. The
        // splittable one fills that room with two lines and sends only the third on.
        EXPECT_EQ(pages, keep ? (std::vector<int>{1, 1, 1}) : (std::vector<int>{0, 0, 1}));
        const auto groups = boxesOf(layout, PlacedBox::Kind::Group, QStringLiteral("g"));
        // A group yields one box for each page it touches, so the split group is found twice under
        // the same id.
        ASSERT_EQ(groups.size(), keep ? 1u : 2u);
        for (const Found& line : lines)
            EXPECT_EQ(line.box.depth, 1);
        if (keep) {
            EXPECT_NEAR(groups[0].box.rect.top(), kContentTop, 0.01);
        }
    }
}

// A group that cannot fit on any page has to be split, but it first moves past the page already
// begun by the intro and starts on page 1 instead of filling the rest of page 0.
TEST(PdfFlowLayout, GroupTallerThanAPageStartsOnANewPage)
{
    Group group;
    for (int i = 0; i < 100; ++i)
        group.blocks.push_back(Block(Paragraph::text(QStringLiteral("строка"))).withId(QStringLiteral("line")));
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("вступление"))).withId(QStringLiteral("intro")));
    doc.blocks.push_back(Block(group).withId(QStringLiteral("g")));
    const LayoutResult layout = layoutDocument(doc);
    const auto groups = boxesOf(layout, PlacedBox::Kind::Group, QStringLiteral("g"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].page, 1);
    EXPECT_EQ(groups[1].page, 2);
    EXPECT_FALSE(groups[0].box.continued);
    EXPECT_TRUE(groups[1].box.continued);
    // Splitting the group must not drop or repeat a child: all 100 lines are still there, counted
    // over both pages.
    EXPECT_EQ(boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("line")).size(), 100u);
}

// With 740 pt taken, the heading alone would still fit on page 0 but the text after it would not.
// keepNext therefore pulls the heading over to page 1, while without it the heading stays behind;
// the text lands on page 1 either way.
TEST(PdfFlowLayout, HeadingKeptWithWhatFollows)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Document doc = portraitDocument();
        doc.blocks.push_back(Spacer{740}); // a line fits, two do not
        doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("I. Раздел"))).withId(QStringLiteral("heading")).keepNext(keep));
        doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("Текст раздела"))).withId(QStringLiteral("text")));
        const LayoutResult layout = layoutDocument(doc);
        const auto heading = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("heading"));
        const auto text = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("text"));
        ASSERT_EQ(heading.size(), 1u);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(heading[0].page, keep ? 1 : 0);
        EXPECT_EQ(text[0].page, 1);
    }
}

// Moving a tall group or a kept heading to a fresh page helps only if the current page already
// holds flowing content. Here it holds just a positioned mark, so a move would gain no room and
// leave the mark alone on page 0. Both variants check that the content starts on the mark's page.
TEST(PdfFlowLayout, MarksAtThePageTopNeverLeaveAPageToThemselves)
{
    Group tall;
    for (int i = 0; i < 100; ++i)
        tall.blocks.push_back(Block(Paragraph::text(QStringLiteral("строка"))).withId(QStringLiteral("line")));
    // The 1:3 view box matches the 400 by 1200 pt box used below, so keeping the aspect ratio does
    // not by itself reduce the drawing's height.
    const QByteArray picture = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 300\"><rect width=\"10\" height=\"10\"/></svg>";
    for (const bool headingFirst : {false, true}) {
        SCOPED_TRACE(headingFirst);
        Document doc = portraitDocument();
        doc.blocks.push_back(Block(PageText{PositionedText{QStringLiteral("ЧЕРНОВИК")}}).withId(QStringLiteral("mark")));
        if (headingFirst) {
            // Followed by a drawing taller than any page: keeping them together cannot work.
            doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("Рисунок"))).withId(QStringLiteral("heading")).keepNext());
            doc.blocks.push_back(SvgImage{picture, 400, 1200});
        } else {
            doc.blocks.push_back(Block(tall).withId(QStringLiteral("g")));
        }
        const LayoutResult layout = layoutDocument(doc);
        const auto marks = boxesOf(layout, PlacedBox::Kind::PageText, QStringLiteral("mark"));
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].page, 0);
        const auto first = boxesOf(layout, headingFirst ? PlacedBox::Kind::Paragraph : PlacedBox::Kind::Group,
                                   headingFirst ? QStringLiteral("heading") : QStringLiteral("g"));
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0].page, 0);
        if (!headingFirst) {
            EXPECT_EQ(layout.pageCount(), 2); // the group continues on the next page
            const auto lines = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("line"));
            EXPECT_EQ(lines.size(), 100u);
            // Starting on page 0 must not be bought by overflowing: every line's bottom stays
            // within the content area, with 0.01 pt allowed for rounding.
            for (const Found& line : lines)
                EXPECT_LE(line.box.rect.bottom(), kContentBottom + 0.01);
        }
    }
}

// A paragraph without text still takes the height of one line. With an empty run the line follows
// the given style, 12 times the factor; with no runs at all it falls back to the default 10 pt.
TEST(PdfFlowLayout, EmptyParagraphKeepsOneLine)
{
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(Paragraph::text(QString(), TextStyle{.size = 12})).withId(QStringLiteral("empty")));
    doc.blocks.push_back(Block(Paragraph{}).withId(QStringLiteral("none")));
    const LayoutResult layout = layoutDocument(doc);
    for (const char* id : {"empty", "none"}) {
        const auto found = boxesOf(layout, PlacedBox::Kind::Paragraph, QString::fromUtf8(id));
        ASSERT_EQ(found.size(), 1u) << id;
        EXPECT_NEAR(found[0].box.rect.height(), (std::string(id) == "empty" ? 12 : 10) * kLineFactor, 0.01) << id;
    }
}

// The space after one block and the space before the next add up, they do not merge: the rule
// starts 4 + 12 = 16 pt below the first paragraph. The space before a block also counts at the top
// of a page, as the first paragraph's 6 pt show.
TEST(PdfFlowLayout, SpacingAndSpacers)
{
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("а"))).withId(QStringLiteral("a")).spacing(6, 4));
    doc.blocks.push_back(Block(Rule{100, 0.5, QColor(0, 0, 0), HAlign::Right}).withId(QStringLiteral("rule")).spacing(12, 0));
    doc.blocks.push_back(Spacer{700}); // 734.2 pt used so far
    doc.blocks.push_back(Block(Spacer{100}).withId(QStringLiteral("gap"))); // cut at the page's end, not carried over
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("б"))).withId(QStringLiteral("b")));
    const LayoutResult layout = layoutDocument(doc);

    const auto a = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("a"));
    const auto rule = boxesOf(layout, PlacedBox::Kind::Rule, QStringLiteral("rule"));
    const auto b = boxesOf(layout, PlacedBox::Kind::Paragraph, QStringLiteral("b"));
    const auto gap = boxesOf(layout, PlacedBox::Kind::Spacer, QStringLiteral("gap"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(rule.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_NEAR(a[0].box.rect.top(), kContentTop + 6, 0.01);
    const double ruleTop = a[0].box.rect.bottom() + 4 + 12;
    EXPECT_NEAR(rule[0].box.rect.top(), ruleTop, 0.01);
    // Right alignment puts the 100 pt rule against the right edge of the content area, whose left
    // edge is at 40 pt; the height of the box is the rule's thickness, 0.5 pt.
    EXPECT_EQ(rule[0].box.rect, QRectF(40 + kContentWidth - 100, ruleTop, 100, 0.5));
    EXPECT_EQ(gap[0].page, 0);
    EXPECT_NEAR(gap[0].box.rect.bottom(), kContentBottom, 0.01);
    EXPECT_EQ(b[0].page, 1);
    // The rest of the 100 pt gap is dropped at the page break, so the next paragraph begins
    // exactly at the content top.
    EXPECT_NEAR(b[0].box.rect.top(), kContentTop, 0.01);
}

// Covers both ways of filling these areas: fixed blocks with placeholders in the footer, and a
// callback called for each page in the header.
TEST(PdfFlowLayout, HeadersAndFootersKnowThePageNumbers)
{
    Document doc = portraitDocument();
    doc.footer.blocks.push_back(Paragraph::text(QStringLiteral("Страница {page} из {pages}")));
    doc.footer.offset = 15;
    std::vector<std::pair<int, int>> calls;
    // The callback stores its arguments through a reference to a local vector, so that vector has
    // to outlive the layout call.
    doc.header.make = [&calls](int page, int pages) {
        calls.emplace_back(page, pages);
        return std::vector<Block>{Paragraph::text(QStringLiteral("Лист %1").arg(page))};
    };
    doc.header.offset = 10;
    for (int i = 0; i < 3; ++i)
        doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("часть"))).breakBefore());
    const LayoutResult layout = layoutDocument(doc);
    ASSERT_EQ(layout.pageCount(), 3);
    // One call per page, in page order, each already with the final total. The total is known only
    // once the body has been divided into pages, so the headers cannot be made while the body is
    // still flowing.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const auto& boxes = layout.pages[static_cast<std::size_t>(page)].boxes;
        QStringList header;
        QStringList footer;
        // Remembers which area the walk is in. A Header or Footer box comes before the blocks
        // inside it, so paragraphs are credited to the last such box seen; the start value stands
        // for neither.
        PlacedBox::Kind section = PlacedBox::Kind::Paragraph;
        for (const PlacedBox& box : boxes) {
            if (box.kind == PlacedBox::Kind::Header || box.kind == PlacedBox::Kind::Footer) {
                section = box.kind;
                if (box.kind == PlacedBox::Kind::Header)
                    EXPECT_NEAR(box.rect.top(), 10, 0.01);
                else
                    EXPECT_NEAR(box.rect.bottom(), 842 - 15, 0.01);
                EXPECT_NEAR(box.rect.left(), 40, 0.01);
                continue;
            }
            // Depth 1 selects paragraphs directly inside a header or footer; the body paragraphs
            // of this document lie at depth 0 and are skipped.
            if (box.kind == PlacedBox::Kind::Paragraph && box.depth == 1)
                (section == PlacedBox::Kind::Header ? header : footer) += box.lines;
        }
        EXPECT_EQ(header, QStringList{QStringLiteral("Лист %1").arg(page + 1)});
        EXPECT_EQ(footer, QStringList{QStringLiteral("Страница %1 из 3").arg(page + 1)});
    }
}

// Things placed outside the flow: an overlay with page -1 appears on all pages, one with page 1
// only on the second, and the watermark on both.
TEST(PdfFlowLayout, PositionedTextsOverlaysAndWatermark)
{
    Document doc = portraitDocument();
    doc.overlays.push_back(Overlay{PositionedText{QStringLiteral("всегда"), {}, QPointF(10, 20)}, -1});
    doc.overlays.push_back(Overlay{PositionedText{QStringLiteral("вторая"), {}, QPointF(30, 40)}, 1});
    doc.watermark = Watermark{QStringLiteral("ЧЕРНОВИК"), TextStyle{.bold = true}};
    doc.blocks.push_back(Paragraph::text(QStringLiteral("начало")));
    PositionedText mark{QStringLiteral("ЧЕРНОВИК"), TextStyle{.size = 90, .bold = true}, QPointF(190, 250), 0.22, 0};
    // Unlike flowing text this block takes no height, yet its breakBefore still opens page 1,
    // because page 0 already holds a paragraph. The text after it shares that page, which keeps
    // the count at two.
    doc.blocks.push_back(Block(PageText{mark}).withId(QStringLiteral("mark")).breakBefore());
    doc.blocks.push_back(Paragraph::text(QStringLiteral("вторая страница")));
    const LayoutResult layout = layoutDocument(doc);
    ASSERT_EQ(layout.pageCount(), 2);

    std::vector<std::vector<QString>> texts(2);
    for (const Found& f : boxesOf(layout, PlacedBox::Kind::PageText))
        texts[static_cast<std::size_t>(f.page)].push_back(f.box.lines.join(QString()));
    EXPECT_EQ(texts[0], (std::vector<QString>{QStringLiteral("всегда")}));
    // The order matters too: positioned text from the body comes first, then the overlays in the
    // order they were added.
    EXPECT_EQ(texts[1], (std::vector<QString>{QStringLiteral("ЧЕРНОВИК"), QStringLiteral("всегда"), QStringLiteral("вторая")}));

    const auto marks = boxesOf(layout, PlacedBox::Kind::PageText, QStringLiteral("mark"));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].box.rect.topLeft(), QPointF(190, 250));
    EXPECT_NEAR(marks[0].box.rect.height(), 90 * kLineFactor, 0.01);

    const auto watermarks = boxesOf(layout, PlacedBox::Kind::Watermark);
    ASSERT_EQ(watermarks.size(), 2u);
    for (const Found& w : watermarks) {
        EXPECT_NEAR(w.box.rect.center().x(), 595 / 2.0, 0.01);
        EXPECT_NEAR(w.box.rect.center().y(), 842 / 2.0, 0.01);
        // Without a size of its own, the watermark is scaled to 0.7 of the page diagonal:
        // hypot(595, 842) is about 1031, giving about 721.7 pt. The 2 pt tolerance is wider than
        // elsewhere in these tests.
        EXPECT_NEAR(w.box.rect.width(), 0.7 * std::hypot(595.0, 842.0), 2.0);
    }
}

// Builds a drawing whose size and view box agree. The first arg call replaces both occurrences of
// %1 and the second both of %2, so two calls fill four places. The extra body is added after that,
// so a percent sign in it is not taken for a placeholder.
QByteArray svgOf(double width, double height, const QByteArray& body = {})
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">")
               .arg(width)
               .arg(height)
               .toUtf8()
           + "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>" + body + "</svg>";
}

// A width or height of 0 means that side is not prescribed. With the ratio kept, 200 x 100 in a
// 100 x 100 box scales by min(0.5, 1) to 100 x 50; with only the height of 30 given it scales by
// 0.3 to 60 x 30. A drawing wider than the content area shrinks to its width, and the height
// follows.
TEST(PdfFlowLayout, SvgDrawingsScaleToTheirBox)
{
    struct Case {
        const char* name;
        SvgImage image;
        QSizeF size;
        double left;
    };
    const std::vector<Case> cases = {
        {"aspect kept inside the box", SvgImage{svgOf(200, 100), 100, 100, true, HAlign::Left}, {100, 50}, 40},
        {"stretched", SvgImage{svgOf(200, 100), 100, 100, false, HAlign::Left}, {100, 100}, 40},
        {"own size", SvgImage{svgOf(200, 100), 0, 0, true, HAlign::Center}, {200, 100}, 40 + (kContentWidth - 200) / 2},
        {"height only", SvgImage{svgOf(200, 100), 0, 30, true, HAlign::Right}, {60, 30}, 40 + kContentWidth - 60},
        {"shrunk to the room", SvgImage{svgOf(200, 100), 1030, 600, true, HAlign::Left}, {kContentWidth, kContentWidth / 2}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = portraitDocument();
        doc.blocks.push_back(Block(c.image).withId(QStringLiteral("svg")));
        const auto found = boxesOf(layoutDocument(doc), PlacedBox::Kind::Svg, QStringLiteral("svg"));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].box.rect.width(), c.size.width(), 0.01);
        EXPECT_NEAR(found[0].box.rect.height(), c.size.height(), 0.01);
        EXPECT_NEAR(found[0].box.rect.left(), c.left, 0.01);
    }
}

// Texts in a drawing are reported as the box's lines, in document order. Entities are decoded and
// the pieces of a tspan joined to the text around them, while text inside defs or with no fill is
// left out because it is not painted.
TEST(PdfFlowLayout, SvgTextsAreReadAndBrokenSvgIsRefused)
{
    Document doc = portraitDocument();
    const QByteArray body = "<g transform=\"translate(5,5)\"><text x=\"1\" y=\"9\" font-size=\"8\">Заезд 1 &amp; &lt;2&gt;</text></g>"
                            "<defs><text x=\"0\" y=\"0\">скрытый</text></defs>"
                            "<text x=\"1\" y=\"20\" fill=\"none\">невидимый</text>"
                            "<text x=\"1\" y=\"30\" style=\"font-weight:bold\"><tspan>Финал</tspan> А</text>";
    doc.blocks.push_back(Block(SvgImage{svgOf(200, 100, body), 200, 100}).withId(QStringLiteral("svg")));
    const auto found = boxesOf(layoutDocument(doc), PlacedBox::Kind::Svg, QStringLiteral("svg"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].box.lines, (QStringList{QStringLiteral("Заезд 1 & <2>"), QStringLiteral("Финал А")}));

    // Two different failures: XML with mismatched tags, and input that is no XML at all. Both must
    // end in an Error whose message names the block's id, so the user can tell which drawing is
    // meant.
    for (const QByteArray& broken : {QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>"), QByteArray("не svg")}) {
        Document bad = portraitDocument();
        bad.blocks.push_back(Block(SvgImage{broken, 100, 100}).withId(QStringLiteral("сетка")));
        try {
            layoutDocument(bad);
            // Reached only if no exception was thrown; without this line the test would pass
            // silently when broken input is accepted.
            ADD_FAILURE() << "accepted " << broken.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Рисунок SVG «сетка» не читается"))) << e.message().toStdString();
        }
    }
}

// Sizes are whole points, so exact comparison works. Landscape swaps the two sides, A4 becoming
// 842 x 595, and the margins are then taken off the turned sheet.
TEST(PdfFlowLayout, PageSetupGivesSizeAndContentArea)
{
    struct Case {
        PageSetup setup;
        QSizeF size;
    };
    const std::vector<Case> cases = {
        {PageSetup{PageSize::A4, Orientation::Portrait, Margins{40, 30, 30, 30}}, {595, 842}},
        {PageSetup{PageSize::A4, Orientation::Landscape, Margins{24, 24, 24, 24}}, {842, 595}},
        {PageSetup{PageSize::A3, Orientation::Portrait, Margins{10, 10, 10, 10}}, {842, 1191}},
        {PageSetup{PageSize::A5, Orientation::Landscape, Margins{10, 10, 10, 10}}, {595, 420}},
        {PageSetup{PageSize::Letter, Orientation::Portrait, Margins{10, 10, 10, 10}}, {612, 792}},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.page = c.setup;
        EXPECT_EQ(pageSizePoints(c.setup), c.size);
        const LayoutResult layout = layoutDocument(doc);
        EXPECT_EQ(layout.pageCount(), 1); // an empty document still has a page
        EXPECT_EQ(layout.pageSize, c.size);
        const Margins& m = c.setup.margins;
        EXPECT_EQ(layout.contentRect,
                  QRectF(m.left, m.top, c.size.width() - m.left - m.right, c.size.height() - m.top - m.bottom));
    }
    Document tooNarrow;
    tooNarrow.page.margins = Margins{300, 10, 300, 10};
    // Margins that use up the page are refused with an Error instead of producing an empty or
    // negative content area.
    EXPECT_THROW(layoutDocument(tooNarrow), Error);
}

// Accepted forms are points with an optional "pt", a star with an optional factor, and "auto" in
// any of the cases shown. Spaces around the text or before the star are ignored. Negative widths,
// a zero share, other words and empty text give nullopt instead of a default width.
TEST(PdfDescription, ColumnWidthsParseFromText)
{
    const std::vector<std::pair<QString, std::optional<ColumnWidth>>> cases = {
        {QStringLiteral("40"), ColumnWidth::fixed(40)},       {QStringLiteral(" 12.5pt "), ColumnWidth::fixed(12.5)},
        {QStringLiteral("*"), ColumnWidth::star(1)},          {QStringLiteral("2*"), ColumnWidth::star(2)},
        {QStringLiteral("0.5 *"), ColumnWidth::star(0.5)},    {QStringLiteral("auto"), ColumnWidth::automatic()},
        {QStringLiteral("Auto"), ColumnWidth::automatic()},   {QStringLiteral("-3"), std::nullopt},
        {QStringLiteral("0*"), std::nullopt},                 {QStringLiteral("широко"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ColumnWidth::parse(text), expected) << text.toStdString();
}

// The shorthands must fill the same structures as writing them out by hand: text() yields one run,
// and a table cell holds one paragraph block and spans a single row and column.
TEST(PdfDescription, ParagraphAndCellShorthands)
{
    const Paragraph p = Paragraph::text(QStringLiteral("Итог"), TextStyle{.size = 12, .bold = true}, HAlign::Center);
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.plainText(), QStringLiteral("Итог"));
    EXPECT_EQ(p.style.size, 12);
    EXPECT_EQ(p.style.bold, true);
    EXPECT_EQ(p.align, HAlign::Center);

    Paragraph runs;
    runs.runs = {pdf::Run{QStringLiteral("а")}, pdf::Run{QStringLiteral("б"), TextStyle{.italic = true}}};
    // Runs are joined without any separator, so spaces between them have to be part of their text.
    EXPECT_EQ(runs.plainText(), QStringLiteral("аб"));

    const TableCell cell = TableCell::text(QStringLiteral("Очки"), {}, HAlign::Right);
    ASSERT_EQ(cell.content.size(), 1u);
    // The block's content is a variant, and get_if gives null when it holds another type. The
    // assertion below has to stop the test before the pointer is used.
    const auto* inner = std::get_if<Paragraph>(&cell.content.front().content);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->plainText(), QStringLiteral("Очки"));
    EXPECT_EQ(inner->align, HAlign::Right);
    EXPECT_EQ(cell.columnSpan, 1);
    EXPECT_EQ(cell.rowSpan, 1);
}

} // namespace
} // namespace plyx::pdf
