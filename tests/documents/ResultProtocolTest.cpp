/*
 * Checks the printed form of result protocols: columns, header rows, cell texts, fills, page
 * breaks and watermarks. Runs and penalties go into the fixture's database, publish sets the
 * state, and the protocol functions turn both into pdf blocks, in which the helpers find a table
 * by its first text. Tests that render go on through renderPdf and read the text back from the
 * finished file. References to tables and cells point into the block list, so the list has to stay
 * in a variable while they are used. The expected shape depends on the state: slalom and parallel
 * protocols lose detail once they are official.
 */
#include "documents/ResultFixture.h"

#include "core/parallel/parallel.h"
#include "documents/results/ResultProtocol.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace plyx::test {
namespace {

using namespace Qt::StringLiterals;
using W = pdf::ColumnWidth;

// Builds the expected columns: the given points in order, with one star column put in front of the
// value at index starAt. {28, 108, 30, 60} with 3 gives 28, 108, 30, star, 60, one column more
// than there are values. An index past the last value adds no star, so a star at the very end
// cannot be written this way.
std::vector<W> fixedWidths(std::initializer_list<double> points, int starAt)
{
    std::vector<W> out;
    int i = 0;
    for (double p : points) {
        if (i++ == starAt)
            out.push_back(W::star());
        out.push_back(W::fixed(p));
    }
    return out;
}

// Top-level tables whose first row begins with the text (a caption or a column title).
std::vector<const pdf::Table*> tablesStartingWith(const std::vector<pdf::Block>& blocks, const QString& text)
{
    // Holds pointers into blocks, which are good as long as the caller keeps that list unchanged.
    // Tables inside groups or cells are not searched, and a table without rows is passed over
    // before its first row is read.
    std::vector<const pdf::Table*> out;
    for (const pdf::Block& block : blocks)
        if (const auto* t = std::get_if<pdf::Table>(&block.content);
            t && !t->rows.empty() && rowTexts(t->rows.front()).value(0) == text)
            out.push_back(t);
    return out;
}

// Gives a reference into blocks, so blocks must outlive its use. The count is checked with EXPECT
// because ASSERT works just in functions that return void. With several matches the test fails and
// goes on with the first.
const pdf::Table& onlyTable(const std::vector<pdf::Block>& blocks, const QString& text)
{
    const std::vector<const pdf::Table*> tables = tablesStartingWith(blocks, text);
    EXPECT_EQ(tables.size(), 1u) << text.toStdString();
    // Static, so that the reference stays valid after the return when no table was found.
    static const pdf::Table none;
    return tables.empty() ? none : *tables.front();
}

// Looks at the top level of the list. A block inside a group is seen only if the predicate itself
// looks into groups, as isSvg does.
int countOf(const std::vector<pdf::Block>& blocks, auto predicate)
{
    return static_cast<int>(std::count_if(blocks.begin(), blocks.end(), predicate));
}

// A drawing, alone or inside a group (a titled drawing).
bool isSvg(const pdf::Block& block)
{
    // Follows groups inside groups too. With countOf, a group counts once however many drawings it
    // holds.
    if (const auto* group = std::get_if<pdf::Group>(&block.content))
        return std::any_of(group->blocks.begin(), group->blocks.end(), isSvg);
    return std::holds_alternative<pdf::SvgImage>(block.content);
}

// Needs a cell whose first block is a paragraph, as header cells have. std::get throws for another
// block, such as the inner table in a slalom row.
double headerSize(const pdf::TableCell& cell)
{
    return std::get<pdf::Paragraph>(cell.content.front().content).style.size;
}

// ---- Standard --------------------------------------------------------------------------------

class StandardProtocolTest : public ResultFixture {
protected:
    void SetUp() override
    {
        ResultFixture::SetUp();
        fast = namedCrew(cat, u"Алтай"_s, 1);
        dnf = namedCrew(cat, u"Катунь"_s, 2);
        // seconds multiplies by 100 and cuts off the rest. 91.25 is exact in binary, so it gives
        // 9125 and cannot lose a hundredth.
        runOf(fast, kSprintId, seconds(91.25));
        runOf(dnf, kSprintId, std::nullopt, u"dnf"_s);
        // Adds 10 s to the finisher, which takes the result from 01:31,25 to 01:41,25.
        savePenalties(db, fast, kSprintId, 1, {{u"corridor"_s, 1, std::nullopt}});
    }

    CrewId fast = 0, dnf = 0;
};

TEST_F(StandardProtocolTest, TableHasTheResultColumnsAndPlaceTexts)
{
    publish(kSprintId, ProtocolStatus::Preliminary);
    const pdf::Document doc = resultProtocolDocument(db, kSprintId, categoryRecord(cat));
    const pdf::Table& table = onlyTable(doc.blocks, u"№ п/п"_s);
    // Ten fixed widths and the star for Состав at index 3 make the eleven columns titled below.
    EXPECT_EQ(table.columns, fixedWidths({28, 108, 30, 60, 42, 42, 46, 28, 28, 56}, 3));
    EXPECT_EQ(table.headerRows, 1);
    EXPECT_TRUE(table.keepHeaderWithFirstRow);
    // The header and two crews. The check is fatal because the rows are indexed right after it.
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(rowTexts(table.rows[0]),
              (QStringList{u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, u"Субъект РФ"_s, u"Время"_s,
                           u"Штраф"_s, u"Результат"_s, u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s}));
    EXPECT_EQ(table.rows[0].cells[0].fill, QColor(0xee, 0xee, 0xee));
    // Columns 5 to 9: time, penalty, result, place and points.
    EXPECT_EQ(rowTexts(table.rows[1]).mid(5, 5),
              (QStringList{u"01:31,25"_s, u"00:10,00"_s, u"01:41,25"_s, u"1"_s, u"100"_s}));
    EXPECT_EQ(rowTexts(table.rows[2]).mid(5, 5),
              (QStringList{QString(), QString(), u"Н/ФИН"_s, u"Н/ФИН\n2"_s, u"Н/ФИН\n95"_s}));
    // Samples of the centred columns: list number, start number, time and place. The team name in
    // column 1 is set to the left.
    for (int c : {0, 2, 5, 8})
        EXPECT_EQ(std::get<pdf::Paragraph>(table.rows[1].cells[static_cast<std::size_t>(c)].content.front().content).align,
                  pdf::HAlign::Center);
    EXPECT_EQ(std::get<pdf::Paragraph>(table.rows[1].cells[1].content.front().content).align, pdf::HAlign::Left);
}

TEST_F(StandardProtocolTest, OnlyADraftCarriesTheWatermarkAndMark)
{
    // Nothing is published yet, so this is a draft. It is marked twice, by the watermark and by a
    // PageText as the first block, and publishing it as preliminary removes both.
    const pdf::Document draft = resultProtocolDocument(db, kSprintId, categoryRecord(cat));
    ASSERT_TRUE(draft.watermark.has_value());
    EXPECT_EQ(draft.watermark->text, u"ЧЕРНОВИК"_s);
    EXPECT_TRUE(std::holds_alternative<pdf::PageText>(draft.blocks.front().content));

    publish(kSprintId, ProtocolStatus::Preliminary);
    const pdf::Document preliminary = resultProtocolDocument(db, kSprintId, categoryRecord(cat));
    EXPECT_FALSE(preliminary.watermark.has_value());
    EXPECT_EQ(countOf(preliminary.blocks, [](const pdf::Block& b) { return std::holds_alternative<pdf::PageText>(b.content); }),
              0);
}

TEST_F(StandardProtocolTest, RendersAndReadsBack)
{
    // The checks below read the file through poppler, so this stands before the rendering.
    PLYX_REQUIRE_READER(popplerMissing());
    publish(kSprintId, ProtocolStatus::Preliminary);
    const pdf::RenderedPdf pdf = pdf::renderPdf(resultProtocolDocument(db, kSprintId, categoryRecord(cat)));
    keepPdf(pdf.bytes, u"sprint"_s);
    EXPECT_EQ(pdf.layout.pageCount(), 1);
    const std::optional<QString> text = layoutText(pdf.bytes);
    ASSERT_TRUE(text);
    // Neighbouring cells are expected with a single space between them, so squeezed has to even
    // out the gaps of the layout before a table row can be matched as one string.
    const QString flat = squeezed(*text);
    for (const QString& expected : {u"Протокол результатов"_s, u"ПРЕДВАРИТЕЛЬНЫЙ"_s, u"Выполнение"_s,
                                    u"01:31,25 00:10,00 01:41,25 1 100"_s, u"Н/ФИН"_s, u"Главный судья"_s})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
}

// ---- Slalom ----------------------------------------------------------------------------------

class SlalomProtocolTest : public ResultFixture {
protected:
    // Crew a is faster in attempt 2 but loses more at the gates there, so the attempt that counts
    // is the one with the longer time. Crew b has one finished attempt and one without a finish.
    void SetUp() override
    {
        ResultFixture::SetUp();
        CompetitionChanges changes;
        changes.slalomGates = 10;
        updateCompetition(db, changes, kCreatedAt);
        a = namedCrew(cat, u"Алтай"_s, 1);
        b = namedCrew(cat, u"Бийск"_s, 2);
        runOf(a, kSlalomId, seconds(120), u"ok"_s, 1);
        runOf(a, kSlalomId, seconds(100), u"ok"_s, 2);
        // Gate 3 costs 5 s, so attempt 1 is 120 + 5 = 125 s. The list may be shorter than the
        // number of gates.
        saveGatePenalties(db, a, kSlalomId, 1, {0, 0, 5});
        // Gate 12 costs 50 s, so attempt 2 is 100 + 50 = 150 s. It lies beyond the ten gates set
        // above and widens the table to twelve.
        saveGatePenalties(db, a, kSlalomId, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50});
        runOf(b, kSlalomId, seconds(130), u"ok"_s, 1);
        runOf(b, kSlalomId, std::nullopt, u"dnf"_s, 2);
    }

    // Builds a new list at each call, so a test keeps the result in a local before it takes
    // references to the tables in it.
    std::vector<pdf::Block> blocks() { return resultProtocolContent(db, kSlalomId, categoryRecord(cat)); }

    CrewId a = 0, b = 0;
};

TEST_F(SlalomProtocolTest, BeforeApprovalEachCrewHoldsAnInnerTableOfItsAttempts)
{
    publish(kSlalomId, ProtocolStatus::Preliminary);
    const std::vector<pdf::Block> content = blocks();
    const pdf::Table& table = onlyTable(content, u"№ п/п"_s);
    const int gates = 12;
    // Five leading columns, the attempt number, twelve gates, then time, penalty and result, then
    // place, points and rank: 24 together. The check is fatal because fixed indexes follow.
    ASSERT_EQ(table.columns.size(), static_cast<std::size_t>(5 + 1 + gates + 3 + 3));
    EXPECT_EQ(table.columns[0], W::fixed(14));
    EXPECT_EQ(table.columns[3], W::star());
    EXPECT_EQ(table.columns[5], W::fixed(16));
    EXPECT_EQ(table.columns[6], W::fixed(13));
    // Index 18 is the first column after the gates, which holds the time.
    EXPECT_EQ(table.columns[5 + 1 + gates], W::fixed(34));
    EXPECT_EQ(table.columns.back(), W::fixed(44));

    const pdf::TableRow& header = table.rows[0];
    EXPECT_EQ(rowTexts(header).mid(5, 3), (QStringList{u"Поп."_s, u"1"_s, u"2"_s}));
    // The title of gate n is at index 5 + n, so gate 12 is at 17.
    EXPECT_EQ(rowTexts(header).value(5 + gates), u"12"_s);
    // The titles of the attempt and gate columns are set in 6.5 points, the outer ones in 7.
    EXPECT_EQ(headerSize(header.cells[0]), 7);
    EXPECT_EQ(headerSize(header.cells[5]), 6.5);
    EXPECT_EQ(headerSize(header.cells[6]), 6.5);
    EXPECT_EQ(headerSize(header.cells.back()), 7);

    // Row of crew a: attempt 1 = 125 s, attempt 2 = 150 s; attempt 1 counts.
    const pdf::TableRow& row = table.rows[1];
    // Five single cells, one holder and three single cells. The holder spans 16 columns, so 5 + 16
    // + 3 fills the 24 columns of the header.
    ASSERT_EQ(row.cells.size(), 9u);
    const pdf::TableCell& holder = row.cells[5];
    EXPECT_EQ(holder.columnSpan, 1 + gates + 3);
    // Side padding in the holder would narrow the inner table and shift its columns away from the
    // titles above them.
    ASSERT_TRUE(holder.padding.has_value());
    EXPECT_EQ(holder.padding->left, 0);
    EXPECT_EQ(holder.padding->right, 0);
    ASSERT_EQ(holder.content.size(), 1u);
    const pdf::Table& inner = std::get<pdf::Table>(holder.content.front().content);
    // Compares with the outer columns from index 5 up to, but without, index 21. The two tables
    // have to change together when the number of gates or a width changes.
    EXPECT_EQ(inner.columns, std::vector<W>(table.columns.begin() + 5, table.columns.begin() + 5 + 1 + gates + 3))
        << "inner columns line up with the header";
    EXPECT_EQ(inner.padding.left, table.padding.left);
    // The inner table lies inside a cell of the outer one and draws no frame of its own. The line
    // between the attempts remains.
    EXPECT_EQ(inner.lines.outer, 0);
    EXPECT_EQ(inner.lines.horizontal, 1);
    ASSERT_EQ(inner.rows.size(), 2u);
    const QStringList first = rowTexts(inner.rows[0]);
    // The attempt number, then gates 1 to 3. A gate without a penalty prints 0 here, although the
    // row data holds it as an empty value.
    EXPECT_EQ(first.mid(0, 4), (QStringList{u"1"_s, u"0"_s, u"0"_s, u"5"_s}));
    EXPECT_EQ(first.mid(1 + gates), (QStringList{u"02:00,00"_s, u"00:05,00"_s, u"02:05,00"_s}));
    // Index 0 is the attempt number, so gate 12 is at index 12.
    EXPECT_EQ(rowTexts(inner.rows[1]).value(gates), u"50"_s);
    EXPECT_EQ(inner.rows[0].cells.front().padding->left, 0);
    EXPECT_EQ(inner.rows[0].cells.back().padding->right, 0);
    // The attempt that counts is tinted over its whole row. The other has an invalid QColor, which
    // stands for no fill.
    for (const pdf::TableCell& cell : inner.rows[0].cells)
        EXPECT_EQ(cell.fill, QColor(0xe3, 0xef, 0xe6));
    for (const pdf::TableCell& cell : inner.rows[1].cells)
        EXPECT_FALSE(cell.fill.isValid());
    // The three cells after the holder: place 1, its 300 points in the slalom and an empty rank,
    // as none was entered.
    EXPECT_EQ(rowTexts(row).mid(6), (QStringList{u"1"_s, u"300"_s, QString()}));

    // Attempt 2 of crew b, reached through the holder cell of its row. Time and penalty stay empty
    // and the status takes the result cell.
    const QStringList second = rowTexts(std::get<pdf::Table>(table.rows[2].cells[5].content.front().content).rows[1]);
    EXPECT_EQ(second.mid(1 + gates), (QStringList{QString(), QString(), u"Н/ФИН"_s}));
}

TEST_F(SlalomProtocolTest, AfterApprovalTheSameDataPrintsCompactly)
{
    PLYX_REQUIRE_READER(popplerMissing());
    publish(kSlalomId, ProtocolStatus::Official);
    const std::vector<pdf::Block> content = blocks();
    const pdf::Table& table = onlyTable(content, u"№ п/п"_s);
    // Fourteen widths and the star: five leading columns, three for each attempt, the best result,
    // place, points and rank. The gates have no columns here, so their number does not matter and
    // their sum shows as the penalty.
    EXPECT_EQ(table.columns,
              fixedWidths({24, 60, 26, 56, 36, 34, 44, 36, 34, 44, 40, 24, 24, 50}, 3));
    EXPECT_EQ(table.headerRows, 2);
    EXPECT_EQ(table.padding.left, 3);
    EXPECT_EQ(table.padding.right, 3);
    EXPECT_EQ(rowTexts(table.rows[0]),
              (QStringList{u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, u"Субъект РФ"_s, u"1-я попытка"_s,
                           u"2-я попытка"_s, u"Лучшая попытка"_s, u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s}));
    // A title without subtitles spans both header rows. That is why the second header row holds
    // just six cells, three for each attempt.
    EXPECT_EQ(table.rows[0].cells[0].rowSpan, 2);
    EXPECT_EQ(table.rows[0].cells[5].columnSpan, 3);
    EXPECT_EQ(rowTexts(table.rows[1]), (QStringList{u"Время"_s, u"Штраф"_s, u"Результат"_s, u"Время"_s, u"Штраф"_s,
                                                    u"Результат"_s}));
    // Rows 0 and 1 are the header, so the first crew is in row 2.
    const pdf::TableRow& row = table.rows[2];
    EXPECT_EQ(rowTexts(row).mid(5),
              (QStringList{u"02:00,00"_s, u"00:05,00"_s, u"02:05,00"_s, u"01:40,00"_s, u"00:50,00"_s, u"02:30,00"_s,
                           u"02:05,00"_s, u"1"_s, u"300"_s, QString()}));
    // Cells 5 to 7 are attempt 1, which counts with 125 s and is tinted. Cells 8 to 10 are attempt
    // 2 and have no fill.
    for (int c = 5; c < 11; ++c)
        EXPECT_EQ(row.cells[static_cast<std::size_t>(c)].fill.isValid(), c < 8) << c;
    // Goes through every cell, the header included, as an inner table would mean that the detailed
    // form is still printed after approval.
    for (const pdf::TableRow& r : table.rows) {
        for (const pdf::TableCell& cell : r.cells) {
            for (const pdf::Block& inner : cell.content) {
                EXPECT_FALSE(std::holds_alternative<pdf::Table>(inner.content)) << "no gate detail";
            }
        }
    }

    const pdf::RenderedPdf pdf = pdf::renderPdf(resultProtocolDocument(db, kSlalomId, categoryRecord(cat)));
    keepPdf(pdf.bytes, u"slalom-official"_s);
    const std::optional<QString> text = layoutText(pdf.bytes);
    ASSERT_TRUE(text);
    const QString flat = squeezed(*text);
    // The long string holds both attempts and the best result, so it matches only if the seven
    // times follow each other in the printed text.
    for (const QString& expected : {u"1-я попытка"_s, u"02:00,00 00:05,00 02:05,00 01:40,00 00:50,00 02:30,00 02:05,00"_s})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
}

TEST_F(SlalomProtocolTest, DraftWithGateDetailRendersWithWatermark)
{
    PLYX_REQUIRE_READER(popplerMissing());
    const pdf::RenderedPdf pdf = pdf::renderPdf(resultProtocolDocument(db, kSlalomId, categoryRecord(cat)));
    keepPdf(pdf.bytes, u"slalom-draft"_s);
    const auto watermarks = pdf::testing::boxesOf(pdf.layout, pdf::PlacedBox::Kind::Watermark);
    // One watermark for each page, however many pages the gate detail takes.
    EXPECT_EQ(static_cast<int>(watermarks.size()), pdf.layout.pageCount());
    const std::optional<QString> text = layoutText(pdf.bytes);
    ASSERT_TRUE(text);
    const QString flat = squeezed(*text);
    for (const QString& expected : {u"ЧЕРНОВИК, не для публикации"_s, u"Поп."_s, u"02:00,00 00:05,00 02:05,00"_s,
                                    u"Н/ФИН"_s})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
}

// ---- Parallel sprint -----------------------------------------------------------------------------

class ParallelProtocolTest : public ResultFixture {
protected:
    // Times are given by crew and not by heat, so the winner of a heat follows from which crews
    // meet in it.
    void SetUp() override
    {
        ResultFixture::SetUp();
        crews = makeCrews(4);
        seedWith(crews);
        raceAll({{crews[0], seconds(60)}, {crews[1], seconds(70)}, {crews[2], seconds(65)}, {crews[3], seconds(80)}});
    }

    // The flag asks for the table of heats beside the bracket. It matters before approval; an
    // official protocol leaves that table out either way.
    std::vector<pdf::Block> blocks(bool tables)
    {
        return resultProtocolContent(db, kParallelId, categoryRecord(cat), PrintOptions{tables});
    }

    std::vector<CrewId> crews;
};

TEST_F(ParallelProtocolTest, BeforeApprovalBracketThenHeatsThenPlaces)
{
    publish(kParallelId, ProtocolStatus::Preliminary);
    const std::vector<pdf::Block> without = blocks(false);
    EXPECT_GE(countOf(without, isSvg), 1);
    EXPECT_TRUE(tablesStartingWith(without, u"Заезды"_s).empty());
    const pdf::Table& places = onlyTable(without, u"Итоговые места"_s);
    // The caption and the column titles both belong to the header, so the four crews follow after
    // two rows.
    EXPECT_EQ(places.headerRows, 2);
    EXPECT_EQ(places.columns, fixedWidths({24, 100, 30, 60, 40, 40, 46, 26, 28, 52}, 3));
    EXPECT_EQ(places.rows.size(), 2u + 4u);

    const std::vector<pdf::Block> with = blocks(true);
    const pdf::Table& heats = onlyTable(with, u"Заезды"_s);
    EXPECT_EQ(rowTexts(heats.rows[1]), (QStringList{u"№ заезда"_s, u"Круг"_s, u"Экипаж"_s, u"Результат"_s,
                                                    u"Экипаж"_s, u"Результат"_s, u"Проходит"_s}));
    // Written out because fixedWidths can place just one star. The two crew columns and the one
    // for the crew that goes on share the free width.
    EXPECT_EQ(heats.columns, (std::vector<W>{W::fixed(40), W::fixed(90), W::star(), W::fixed(64), W::star(),
                                             W::fixed(64), W::star()}));
    // The expected heats and winner are read from the database, so the checks below do not depend
    // on which lane won.
    const ParallelView view = *parallelView(db, cat);
    ASSERT_EQ(heats.rows.size(), 2 + view.heats.size());
    const pdf::TableRow& first = heats.rows[2];
    // lanes[0] is the top lane, printed in cells 2 and 3; the bottom lane follows in cells 4 and
    // 5. In the first heat the top crew has 80 s against 70 s, so the name in cell 4 is the bold
    // one.
    const bool topWon = view.heats.front().winner == view.heats.front().lanes[0]->crew;
    // bold is an optional in the style, and one that is not set counts as not bold.
    auto bold = [](const pdf::TableCell& cell) {
        return std::get<pdf::Paragraph>(cell.content.front().content).style.bold.value_or(false);
    };
    EXPECT_EQ(bold(first.cells[2]), topWon);
    EXPECT_EQ(bold(first.cells[4]), !topWon);

    // Bracket page, heats page, places page: each after the first on a new page.
    EXPECT_EQ(countOf(with, [](const pdf::Block& b) { return b.pageBreakBefore; }), 2);
    // Found by address, which works because heats refers to the table inside with and not to a
    // copy.
    const auto heatsAt = std::find_if(with.begin(), with.end(), [&](const pdf::Block& b) {
        return std::get_if<pdf::Table>(&b.content) == &heats;
    });
    const auto placesAt = std::find_if(with.begin(), with.end(), [](const pdf::Block& b) {
        const auto* t = std::get_if<pdf::Table>(&b.content);
        return t && rowTexts(t->rows.front()).value(0) == u"Итоговые места"_s;
    });
    // Iterators into the same vector compare by position, so the two checks give the order
    // bracket, heats, places.
    EXPECT_LT(std::find_if(with.begin(), with.end(), isSvg), heatsAt);
    EXPECT_LT(heatsAt, placesAt);
}

TEST_F(ParallelProtocolTest, OfficialPrintsOnlyTheFinalPlaces)
{
    publish(kParallelId, ProtocolStatus::Official);
    // Asks for the heats and still must not get them, because approval outweighs the print option.
    const std::vector<pdf::Block> content = blocks(true);
    EXPECT_EQ(countOf(content, isSvg), 0);
    EXPECT_TRUE(tablesStartingWith(content, u"Заезды"_s).empty());
    EXPECT_TRUE(tablesStartingWith(content, u"Итоговые места"_s).empty());
    // The caption is gone as well, so the table is found by its first column title and has one
    // header row instead of two.
    const pdf::Table& places = onlyTable(content, u"№ п/п"_s);
    EXPECT_EQ(places.headerRows, 1);
    EXPECT_EQ(countOf(content, [](const pdf::Block& b) { return b.pageBreakBefore; }), 0);
}

TEST_F(ParallelProtocolTest, RendersBracketAndPlacesPages)
{
    PLYX_REQUIRE_READER(popplerMissing());
    publish(kParallelId, ProtocolStatus::Preliminary);
    const pdf::RenderedPdf pdf =
        pdf::renderPdf(resultProtocolDocument(db, kParallelId, categoryRecord(cat), PrintOptions{true}));
    keepPdf(pdf.bytes, u"parallel"_s);
    // One page each for bracket, heats and places, or more where a part runs over.
    EXPECT_GE(pdf.layout.pageCount(), 3);
    const std::optional<QString> info = pdf::testing::poppler(u"pdfinfo"_s, pdf.bytes, {}, {});
    ASSERT_TRUE(info);
    // Compares the page count written in the file with that of the layout. The word boundary keeps
    // 3 from matching the start of 30.
    EXPECT_TRUE(info->contains(QRegularExpression(u"Pages:\\s+%1\\b"_s.arg(pdf.layout.pageCount()))))
        << info->toStdString();
    // A failed read turns into an empty text, so the checks below fail instead of reading an empty
    // optional.
    const QString flat = squeezed(layoutText(pdf.bytes).value_or(QString()));
    for (const QString& expected : {u"Итоговые места"_s, u"Заезды"_s, u"Проходит"_s, u"01:00,00"_s})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
}

// ---- Combined --------------------------------------------------------------------------------------

class CombinedProtocolTest : public ResultFixture {
protected:
    // Crew a finishes in both disciplines, with one slalom attempt being enough to count. Crew b
    // finishes in neither, so it has a place in each of them but no combined place.
    void SetUp() override
    {
        ResultFixture::SetUp();
        a = namedCrew(cat, u"Алтай"_s, 1);
        b = namedCrew(cat, u"Бийск"_s, 2);
        runOf(a, kSprintId, seconds(90));
        runOf(b, kSprintId, std::nullopt, u"dnf"_s);
        runOf(a, kSlalomId, seconds(120), u"ok"_s, 1);
        runOf(b, kSlalomId, std::nullopt, u"dnf"_s, 1);
        runOf(b, kSlalomId, std::nullopt, u"dnf"_s, 2);
    }

    CrewId a = 0, b = 0;
};

TEST_F(CombinedProtocolTest, TableHasTwoColumnsPerDisciplineAndTheNoFinishRule)
{
    publish(kCombinedId, ProtocolStatus::Preliminary);
    const std::vector<pdf::Block> content = resultProtocolContent(db, kCombinedId, categoryRecord(cat));
    const pdf::Table& table = onlyTable(content, u"№ п/п"_s);
    // Fifteen widths and the star: five leading columns, a pair of 24 for each of the four
    // disciplines, then sum, place and rank.
    EXPECT_EQ(table.columns, fixedWidths({26, 100, 28, 56, 24, 24, 24, 24, 24, 24, 24, 24, 34, 26, 52}, 3));
    EXPECT_EQ(table.headerRows, 2);
    EXPECT_EQ(rowTexts(table.rows[0]),
              (QStringList{u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, u"Субъект РФ"_s,
                           disciplineLabel(kSprintId), disciplineLabel(kParallelId), disciplineLabel(kSlalomId),
                           disciplineLabel(kLongId), u"Общая сумма"_s, u"Место"_s, u"Выполнение разряда"_s}));
    // A discipline title spans its place and points columns, which gives 4 x 2 = 8 cells in the
    // second header row.
    EXPECT_EQ(table.rows[0].cells[5].columnSpan, 2);
    EXPECT_EQ(table.rows[1].cells.size(), 8u);
    // Pairs of place and points for sprint, parallel sprint, slalom and long race. The two that
    // were not held leave empty pairs, and 100 + 300 gives the sum of 400.
    EXPECT_EQ(rowTexts(table.rows[2]).mid(5), (QStringList{u"1"_s, u"100"_s, {}, {}, u"1"_s, u"300"_s, {}, {},
                                                          u"400"_s, u"1"_s, {}}));
    // Only Н/ФИН everywhere: no combined place, the rule's dash, and the rule below the table.
    EXPECT_EQ(rowTexts(table.rows[3]).mid(5), (QStringList{u"Н/ФИН\n2"_s, u"Н/ФИН\n95"_s, {}, {}, u"Н/ФИН\n2"_s,
                                                          u"Н/ФИН\n285"_s, {}, {}, {}, u"—"_s, {}}));
    // Finds the table by address to reach the block right after it, where the rule has to stand.
    // This works because table refers into content.
    const auto tableAt = std::find_if(content.begin(), content.end(),
                                      [&](const pdf::Block& b) { return std::get_if<pdf::Table>(&b.content) == &table; });
    // Checked before tableAt + 1 is read, as the end of a list must not be dereferenced.
    ASSERT_NE(tableAt + 1, content.end());
    const auto* note = std::get_if<pdf::Paragraph>(&(tableAt + 1)->content);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->plainText(), kNoFinishRuleNote);
    EXPECT_EQ(note->style.size, 7);
    EXPECT_EQ((tableAt + 1)->spaceBefore, 3);
    EXPECT_TRUE(paragraphTexts(content).contains(u"Предварительный протокол, проведено 2 из 4 дисциплин"_s));
}

TEST_F(CombinedProtocolTest, OfficialHasNoNoteAndFinishersNeedNoRule)
{
    // Gives crew b a finish in the sprint in place of the one missing from SetUp. One finish is
    // enough to drop the rule, since b still has none in the slalom.
    runOf(b, kSprintId, seconds(95));
    publish(kCombinedId, ProtocolStatus::Official);
    const std::vector<pdf::Block> content = resultProtocolContent(db, kCombinedId, categoryRecord(cat));
    const QStringList texts = paragraphTexts(content);
    EXPECT_FALSE(texts.contains(kNoFinishRuleNote));
    // This word is part of the note on drafts and preliminary protocols, so the check finds the
    // note whatever its counts are.
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(u"проведено"_s)) << text.toStdString();
}

TEST_F(CombinedProtocolTest, AllCategoriesDocumentBeginsWithTheStatusSummary)
{
    PLYX_REQUIRE_READER(popplerMissing());
    // A second category with one crew, no runs and no publication, which makes it a draft with
    // none of the four disciplines held.
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s);
    namedCrew(women, u"Чемал"_s, 7);
    // publish without a category means cat, so the women's protocol is not approved with it.
    publish(kCombinedId, ProtocolStatus::Official);
    const pdf::Document doc = combinedAllDocument(db, {categoryRecord(cat), categoryRecord(women)});
    // A watermark on the whole document would mark the official protocol as a draft too, so a
    // mixed document has none.
    EXPECT_FALSE(doc.watermark.has_value());
    const auto* summary = std::get_if<pdf::Paragraph>(&doc.blocks.front().content);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->plainText(), u"В документе: 1 официальный протокол, 1 черновик"_s);
    EXPECT_EQ(summary->style.bold, true);
    EXPECT_EQ(doc.blocks.front().spaceAfter, 6);
    // One break between the two categories. The summary shares the first page with the first of
    // them, which gives the two pages expected below.
    EXPECT_EQ(countOf(doc.blocks, [](const pdf::Block& b) { return b.pageBreakBefore; }), 1);
    // The women's draft keeps its mark in the flow.
    EXPECT_EQ(countOf(doc.blocks, [](const pdf::Block& b) { return std::holds_alternative<pdf::PageText>(b.content); }),
              1);

    const pdf::RenderedPdf pdf = pdf::renderPdf(doc);
    keepPdf(pdf.bytes, u"combined-all"_s);
    EXPECT_EQ(pdf.layout.pageCount(), 2);
    const std::optional<QString> text = layoutText(pdf.bytes);
    ASSERT_TRUE(text);
    const QString flat = squeezed(*text);
    for (const QString& expected : {u"ПРОТОКОЛ РЕЗУЛЬТАТОВ"_s, u"Общая"_s, u"Официальный протокол"_s,
                                    u"Черновик, проведено 0 из 4 дисциплин"_s})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << flat.toStdString();
}

TEST_F(CombinedProtocolTest, EmptyCategoryListGivesAnEmptyDocument)
{
    // With no category there is nothing to sum up, so even the summary paragraph is left out.
    EXPECT_TRUE(combinedAllDocument(db, {}).blocks.empty());
}

// ---- Several categories of one discipline ------------------------------------------------------------

TEST_F(StandardProtocolTest, SourceGivesEachCategorysFramesAndTheSummary)
{
    // Has no crews and no publication. It counts as a draft in the summary and still gets a table
    // of its own in the document.
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s);
    publish(kSprintId, ProtocolStatus::Preliminary);
    const std::vector<Category> categories = {categoryRecord(cat), categoryRecord(women)};
    // Made once for the list of categories. frames then gives the blocks of a single category, and
    // disciplineDocument takes the same source to join them.
    const ResultProtocolSource source = resultProtocolSource(db, kSprintId, categories);
    EXPECT_EQ(source.statusSummary, u"В документе: 1 предварительный, 1 черновик"_s);
    const std::vector<pdf::Block> frames = source.frames(categories[0]);
    // The header and the two crews of the first category, in the one table its frames hold.
    EXPECT_EQ(onlyTable(frames, u"№ п/п"_s).rows.size(), 3u);

    const pdf::Document doc = disciplineDocument(db, kSprintId, categories, ProtocolKind::Result, {}, source);
    EXPECT_FALSE(doc.watermark.has_value());
    EXPECT_EQ(tablesStartingWith(doc.blocks, u"№ п/п"_s).size(), 2u);
}

} // namespace
} // namespace plyx::test
