#include "documents/pdf/LineBreaking.h"

#include "PdfTestSupport.h"
#include "documents/pdf/LayoutBox.h"
#include "core/vocabulary.h"
#include "documents/results/ResultProtocol.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>

namespace plyx::pdf {
namespace {

using namespace Qt::StringLiterals;
using namespace testing;

// Every character one unit wide, the hyphen too: widths count characters.
double monospace(QStringView text)
{
    return static_cast<double>(text.size());
}

TEST(LineBreaking, BreaksAtSpacesAndJoiningHyphensAndCutsOnlyAWordWiderThanTheLine)
{
    struct Case {
        const char* name;
        QString text;
        double width;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"fits on one line", u"Н/ФИН 38"_s, 8, {u"Н/ФИН 38"_s}},
        {"slash never breaks", u"Н/ФИН 38"_s, 5, {u"Н/ФИН"_s, u"38"_s}},
        {"break at the space, not inside the word", u"Новосибирская область"_s, 15,
         {u"Новосибирская"_s, u"область"_s}},
        {"words fill a line greedily", u"Республика Марий Эл"_s, 16, {u"Республика Марий"_s, u"Эл"_s}},
        {"after a hyphen joining two words", u"Кабардино-Балкарская Республика"_s, 12,
         {u"Кабардино-"_s, u"Балкарская"_s, u"Республика"_s}},
        {"hyphenated word that fits stays whole", u"Ханты-Мансийский округ"_s, 16,
         {u"Ханты-Мансийский"_s, u"округ"_s}},
        {"hyphen between digits holds", u"стр. 10-15"_s, 8, {u"стр."_s, u"10-15"_s}},
        {"a word wider than the line is cut with a hyphen", u"Щщщщщщщщщщ"_s, 4,
         {u"Щщщ-"_s, u"щщщ-"_s, u"щщщщ"_s}},
        {"a short word before a long one is not cut", u"в Калининградская"_s, 15,
         {u"в"_s, u"Калининградская"_s}},
        {"cut continues on a line with the next word", u"ааааа бб"_s, 4, {u"ааа-"_s, u"аа"_s, u"бб"_s}},
        {"spaces at a break are dropped", u"аа   бб"_s, 3, {u"аа"_s, u"бб"_s}},
        {"forced breaks keep their lines", u"Н/ФИН\n2\n\nа б"_s, 10, {u"Н/ФИН"_s, u"2"_s, QString(), u"а б"_s}},
        {"a single character wider than the line stays", u"Ж"_s, 0.5, {u"Ж"_s}},
        {"empty text is one empty line", QString(), 10, {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrappedLines(c.text, c.width, monospace), c.lines) << c.name;
}

// Lines as "start..end", a cut marked "-": "0..3-, 3..5".
QString describe(const std::vector<BrokenLine>& lines)
{
    QStringList out;
    for (const BrokenLine& line : lines)
        out.push_back(u"%1..%2%3"_s.arg(line.start).arg(line.end).arg(line.cut ? u"-"_s : QString()));
    return out.join(u", "_s);
}

TEST(LineBreaking, AWordIsCutAtTheLastPlaceWhereItAndItsHyphenStillFit)
{
    // Every UTF-16 unit 1 wide, the hyphen 0.5: a cut line of k units is
    // k + 0.5 wide; widths within 0.01 of the line count as fitting.
    const MeasureRange measure = [](int from, int to) { return static_cast<double>(to - from); };
    const MeasureHyphen hyphen = [](int) { return 0.5; };
    struct Case {
        const char* name;
        QString text;
        double width;
        QString lines;
    };
    const std::vector<Case> cases = {
        {"three letters and a hyphen fill 3.5", u"аааааааа"_s, 3.5, u"0..3-, 3..6-, 6..8"_s},
        {"the rest is not cut once it fits without a hyphen", u"ааааааааа"_s, 3, u"0..2-, 2..4-, 4..6-, 6..9"_s},
        {"a cut line exactly as wide as the line fits", u"ааааа"_s, 2.5, u"0..2-, 2..4-, 4..5"_s},
        {"within the tolerance still fits", u"ааааа"_s, 2.49, u"0..2-, 2..4-, 4..5"_s},
        {"past the tolerance does not", u"ааааа"_s, 2.48, u"0..1-, 1..2-, 2..3-, 3..5"_s},
        {"never before a combining mark", u"аа\u0301аа"_s, 2.5, u"0..1-, 1..3-, 3..5"_s},
        {"never inside a surrogate pair", u"а\U0001D538\U0001D538а"_s, 2.5, u"0..1-, 1..3-, 3..5-, 5..6"_s},
        {"at least one character a line", u"ааа"_s, 0.5, u"0..1-, 1..2-, 2..3"_s},
        {"a word after a fitting one starts a new line", u"аа ббббббб"_s, 4, u"0..2, 3..6-, 6..10"_s},
        {"the rest of a cut word ends its line before the next word", u"ааааа бб"_s, 4, u"0..3-, 3..5, 6..8"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(breakLines(c.text, c.width, measure, hyphen)), c.lines) << c.name;
}

// The pieces of a name no line may break inside: its words, a word joined by
// a hyphen counting as two.
QStringList piecesOf(const QString& name)
{
    QStringList out;
    for (const auto& [start, end] : unbreakablePieces(name))
        out.push_back(name.mid(start, end - start));
    return out;
}

TEST(LineBreaking, UnbreakablePiecesAreWordsAndHyphenatedHalves)
{
    EXPECT_EQ(piecesOf(u"Ханты-Мансийский автономный округ — Югра"_s),
              (QStringList{u"Ханты-"_s, u"Мансийский"_s, u"автономный"_s, u"округ"_s, u"—"_s, u"Югра"_s}));
    EXPECT_EQ(piecesOf(u" Н/ФИН\n38 "_s), (QStringList{u"Н/ФИН"_s, u"38"_s}));
    EXPECT_EQ(piecesOf(u"10\u00a0км"_s), (QStringList{u"10\u00a0км"_s}));
}

// One cell of `width` points of content at 8 pt.
Document cellDocument(const QString& text, double width)
{
    Table table;
    table.columns = {ColumnWidth::fixed(width)};
    table.rows.push_back(TableRow{{TableCell::text(text, TextStyle{.size = 8})}});
    Document doc = portraitDocument();
    doc.blocks.push_back(Block(std::move(table)).withId(u"t"_s));
    return doc;
}

TEST(LineBreaking, CellTextShrinksBeforeAWordIsCut)
{
    struct Case {
        const char* name;
        QString text;
        double width;
        QStringList lines;
        double minSize; // the text is set between minSize and maxSize
        double maxSize;
    };
    const std::vector<Case> cases = {
        {"fits at full size", u"Н/ФИН\n38"_s, 40, {u"Н/ФИН"_s, u"38"_s}, 8, 8},
        {"status shrinks", u"Н/ФИН\n38"_s, 22, {u"Н/ФИН"_s, u"38"_s}, 5.6, 7.95},
        {"region shrinks", u"Калининградская область"_s, 56, {u"Калининградская"_s, u"область"_s}, 5.6, 7.95},
    };
    for (const Case& c : cases) {
        const LayoutResult layout = layoutDocument(cellDocument(c.text, c.width));
        const auto paragraphs = boxesOf(layout, PlacedBox::Kind::Paragraph);
        ASSERT_EQ(paragraphs.size(), 1u) << c.name;
        const PlacedBox& box = paragraphs[0].box;
        EXPECT_EQ(box.lines, c.lines) << c.name;
        const double lineHeight = box.rect.height() / static_cast<double>(box.lines.size());
        EXPECT_GE(lineHeight, c.minSize * kLineFactor - 0.01) << c.name;
        EXPECT_LE(lineHeight, c.maxSize * kLineFactor + 0.01) << c.name;
    }

    // Below 70 % of its size the word would still not fit: it is set at the
    // floor and cut, each cut marked.
    const LayoutResult layout = layoutDocument(cellDocument(u"Калининградская"_s, 30));
    const auto paragraphs = boxesOf(layout, PlacedBox::Kind::Paragraph);
    ASSERT_EQ(paragraphs.size(), 1u);
    const QStringList lines = paragraphs[0].box.lines;
    ASSERT_GE(lines.size(), 2);
    QString joined;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (i + 1 < lines.size()) {
            EXPECT_TRUE(line.endsWith(u'-')) << line.toStdString();
            line.chop(1);
        }
        joined += line;
    }
    EXPECT_EQ(joined, u"Калининградская"_s);
    EXPECT_NEAR(paragraphs[0].box.rect.height(), static_cast<double>(lines.size()) * 5.6 * kLineFactor, 0.01);
}

// A word of `letters` letters going round the alphabet, so that every pair
// of neighbours (and its kerning) occurs.
QString longWord(int letters)
{
    const QString alphabet = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_s;
    QString word;
    word.reserve(letters);
    for (int i = 0; i < letters; ++i)
        word += alphabet[i % alphabet.size()];
    return word;
}

TEST(LineBreaking, AHugeWordIsCutIntoFullLinesWithoutLosingALetter)
{
    const QString word = longWord(16000);
    const double width = 40 * 72 / 25.4; // a 40 mm column
    const LayoutResult layout = layoutDocument(cellDocument(word, width));
    const auto paragraphs = boxesOf(layout, PlacedBox::Kind::Paragraph);
    ASSERT_FALSE(paragraphs.empty());
    QStringList lines;
    for (const Found& found : paragraphs)
        lines += found.box.lines;
    // 8 pt shrunk to its floor, 70 %: lines of 5.6 pt.
    const double lineHeight = 5.6 * kLineFactor;
    EXPECT_NEAR(paragraphs[0].box.rect.height(),
                static_cast<double>(paragraphs[0].box.lines.size()) * lineHeight, 0.01);
    // About 45 letters of 5.6 pt (2.3–3 pt each) fit in 113 pt.
    ASSERT_GT(lines.size(), 16000 / 60);
    ASSERT_LT(lines.size(), 16000 / 30);

    detail::FontContext fonts(8);
    auto widthOf = [&](const QString& text) {
        return detail::measureParagraph(Paragraph::text(text, TextStyle{.size = 5.6}), fonts).max;
    };
    // Set on its own, a piece loses the kerning with its neighbours in the
    // word: a few hundredths of a point.
    const double kerning = 0.1;
    QString joined;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const bool last = i + 1 == lines.size();
        ASSERT_EQ(line.endsWith(u'-'), !last) << i << ": " << line.toStdString();
        EXPECT_LE(widthOf(line), width + kerning) << i << ": " << line.toStdString();
        const QString piece = last ? line : line.chopped(1);
        if (!last) {
            // Full: one letter more and the hyphen would not fit.
            const QChar next = word[joined.size() + piece.size()];
            EXPECT_GT(widthOf(piece + next + u'-'), width - kerning) << i << ": " << line.toStdString();
        }
        joined += piece;
    }
    EXPECT_EQ(joined.size(), word.size());
    EXPECT_EQ(joined, word);
}

TEST(LineBreaking, ALongParagraphFillsEachLineWithAsManyWordsAsFit)
{
    // Some 1,800 characters on one line of text: the words of the region
    // names, one after another.
    QString text;
    for (const QString& region : federalSubjects())
        text += (text.isEmpty() ? QString() : u" "_s) + region;
    ASSERT_GT(text.size(), 1500);

    detail::FontContext fonts(8);
    auto widthOf = [&](const QString& line) {
        return detail::measureParagraph(Paragraph::text(line, TextStyle{.size = 8}), fonts).max;
    };
    // Many widths, so that many lines end close to the edge.
    for (double width = 90; width <= 240; width += 10) {
        const LayoutResult layout = layoutDocument(cellDocument(text, width));
        QStringList lines;
        for (const Found& found : boxesOf(layout, PlacedBox::Kind::Paragraph))
            lines += found.box.lines;
        ASSERT_GT(lines.size(), 10) << width;
        QString joined;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // A line begins and ends at a space (or after a joining hyphen),
            // so set on its own it is exactly as wide as it was measured.
            EXPECT_LE(widthOf(line), width + detail::kFitTolerance) << width << ", " << line.toStdString();
            if (i + 1 < lines.size()) {
                const QString nextWord = piecesOf(lines[i + 1]).value(0);
                const QString longer = line + (line.endsWith(u'-') ? QString() : u" "_s) + nextWord;
                EXPECT_GT(widthOf(longer), width + detail::kFitTolerance) << width << ", " << longer.toStdString();
            }
            joined += (joined.isEmpty() || joined.endsWith(u'-') ? QString() : u" "_s) + line;
        }
        EXPECT_EQ(joined, text) << width;
    }
}

// The combined protocol's territory column is the narrowest that prints
// region names (56 pt at 8 pt); every subject of the list goes through it.
CombinedResultData everyRegion()
{
    CombinedResultData data;
    data.disciplines = {u"sprint"_s, u"slalom"_s};
    data.heldCount = 2;
    int position = 0;
    for (const QString& region : federalSubjects()) {
        CombinedDocumentRow row;
        row.crewId = ++position;
        row.position = position;
        row.team = u"Команда %1"_s.arg(position);
        row.number = position;
        row.roster = u"Иванов И. И."_s;
        row.territory = region;
        row.cells[u"sprint"_s] = CombinedDocumentCell{38, 10, u"Н/ФИН"_s};
        row.cells[u"slalom"_s] = CombinedDocumentCell{1, 100, QString()};
        data.rows.push_back(std::move(row));
    }
    return data;
}

Document combinedDocument()
{
    ProtocolHeader meta;
    meta.territoryHeader = u"Субъект РФ"_s;
    meta.status = u"preliminary"_s;
    Document doc;
    doc.fontSize = 8;
    doc.page = PageSetup{PageSize::A4, Orientation::Landscape, Margins{24, 24, 24, 24}};
    doc.blocks = combinedTableBlocks(meta, everyRegion());
    return doc;
}

TEST(LineBreaking, RegionNamesAndStatusesStayWholeInTheCombinedProtocol)
{
    const QStringList regions = federalSubjects();
    ASSERT_EQ(regions.size(), 85);
    const LayoutResult layout = layoutDocument(combinedDocument());
    std::map<QString, QStringList> printed; // text with lines joined by spaces → lines
    int statuses = 0;
    for (const Found& found : boxesOf(layout, PlacedBox::Kind::Paragraph)) {
        QString joined = found.box.lines.join(u' ');
        joined.replace(u"- "_s, u"-"_s); // a break after a joining hyphen
        printed[joined] = found.box.lines;
        if (found.box.lines.value(0).startsWith(u"Н/"_s)) {
            // place and points of a crew that did not finish
            EXPECT_TRUE(found.box.lines == (QStringList{u"Н/ФИН"_s, u"38"_s})
                        || found.box.lines == (QStringList{u"Н/ФИН"_s, u"10"_s}))
                << found.box.lines.join(u'|').toStdString();
            ++statuses;
        }
    }
    EXPECT_EQ(statuses, 2 * 85);
    for (const QString& region : regions) {
        // A word cut inside would leave a hyphen or a space in it.
        ASSERT_TRUE(printed.count(region)) << "split inside a word: " << region.toStdString();
        const QStringList pieces = piecesOf(region);
        for (const QString& line : printed[region])
            for (const QString& piece : piecesOf(line))
                EXPECT_TRUE(pieces.contains(piece)) << region.toStdString() << ": " << line.toStdString();
    }
    for (const QString& region : {u"Новосибирская область"_s, u"Ленинградская область"_s, u"Нижегородская область"_s})
        EXPECT_EQ(printed[region], (QStringList{region.section(u' ', 0, 0), u"область"_s}));
    EXPECT_EQ(printed[u"Кабардино-Балкарская Республика"_s],
              (QStringList{u"Кабардино-"_s, u"Балкарская"_s, u"Республика"_s}));
}

TEST(LineBreaking, CombinedProtocolReadsBackWithWholeWords)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    const RenderedPdf pdf = renderPdf(combinedDocument());
    const std::optional<QString> text = extractedText(pdf.bytes);
    ASSERT_TRUE(text);
    const QStringList words = text->split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    const std::set<QString> read(words.begin(), words.end());
    std::set<QString> hyphenHalves;
    for (const QString& region : federalSubjects()) {
        const QStringList pieces = piecesOf(region);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString& piece = pieces[i];
            if (piece.endsWith(u'-')) {
                hyphenHalves.insert(piece);
                continue;
            }
            // The reader joins a line ending in a hyphen to the next one, with
            // or without that hyphen.
            const QString before = i > 0 && pieces[i - 1].endsWith(u'-') ? pieces[i - 1] : QString();
            const bool whole = read.count(piece) || (!before.isEmpty() && (read.count(before + piece)
                                                                           || read.count(before.chopped(1) + piece)));
            EXPECT_TRUE(whole) << piece.toStdString() << " of " << region.toStdString();
        }
    }
    // The only words ending in a hyphen are the first halves of hyphenated names.
    for (const QString& word : words) {
        if (word.endsWith(u'-')) {
            EXPECT_TRUE(hyphenHalves.count(word)) << word.toStdString();
        }
    }
    EXPECT_EQ(words.count(u"Н/ФИН"_s), 2 * 85);
    EXPECT_FALSE(read.count(u"Н/"_s));
}

} // namespace
} // namespace plyx::pdf
