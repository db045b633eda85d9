/*
 * Checks start protocols from the database to the saved PDF, along with documents that join
 * several categories. startProtocolDocument builds a description from the saved start list or
 * bracket, layoutDocument places it on pages and renderPdf makes the bytes; most checks look at
 * the description or the layout, and a few read the finished PDF back with poppler.
 * disciplineDocument puts categories one after another and takes result pages from a source the
 * caller supplies. Start lists and seedings must be saved before a document is built from them.
 * The print option lives in a single shared object, so its test clears what it stored.
 */
#include "documents/protocols/StartProtocol.h"

#include "ProtocolFixture.h"
#include "documents/protocols/PrintSettings.h"
#include "documents/protocols/SavePdf.h"
#include "host/Error.h"
#include "support/FakeDialogService.h"
#include "support/FaultyFileService.h"

#include <QSettings>
#include <QSignalSpy>

#include <map>

namespace plyx {
namespace {

using namespace test;
using pdf::testing::boxesOf;
using pdf::testing::extractedText;
using pdf::testing::poppler;

// Holds an ampersand, angle brackets and quotes, which have a meaning of their own in XML. It
// shows whether a name survives the SVG bracket and the PDF unchanged.
const QString kAwkwardName = u"Щука & Co <\"Лидер\">"_s;

// Column widths as plain numbers for comparing. A star column has no fixed width and is shown as
// -1, which no real width can equal.
std::vector<double> fixedWidths(const pdf::Table& table)
{
    std::vector<double> out;
    for (const pdf::ColumnWidth& w : table.columns)
        out.push_back(w.kind == pdf::ColumnWidth::Kind::Star ? -1 : w.value);
    return out;
}

class ProtocolStartTest : public ProtocolFixture {
protected:
    // Four sprint crews; the second in the start list is out of competition.
    void makeSprintField()
    {
        // Built by hand because this team needs a club besides its name and region; the protocol
        // then prints "Бия, СШОР № 1".
        Team club;
        club.id = newId();
        club.name = u"Бия"_s;
        club.club = u"СШОР № 1"_s;
        club.region = u"Алтайский край"_s;
        upsertTeam(db, club);
        a = namedCrew(cat, kAwkwardName, 1, u"Республика Алтай"_s);
        b = namedCrew(cat, u"Вне зачёта"_s, 2);
        c = namedCrew(cat, u"Катунь"_s, 3);
        // The crew has no number, so its number cell must come out empty.
        d = crew(cat, club.id, std::nullopt, {athlete(u"Безномеров"_s)});
        setOutOfCompetition(db, b, true);
        // Starts are two minutes apart in the order a, b, c, d. Since b is out of competition, the
        // protocol must print a, c, d, b with each crew keeping its own time.
        saveStartList(db, u"sprint"_s, cat,
                      {{a, 1, u"10:00:00"_s, {}}, {b, 2, u"10:02:00"_s, {}}, {c, 3, u"10:04:00"_s, {}},
                       {d, 4, u"10:06:00"_s, {}}});
    }

    // Zero until makeSprintField fills them, so call it before using them.
    CrewId a = 0, b = 0, c = 0, d = 0;
};

TEST_F(ProtocolStartTest, OrdinaryStartProtocolListsCrewsInStartOrder)
{
    makeSprintField();
    const pdf::Document doc = startProtocolDocument(db, u"sprint"_s, categoryRecord(cat));
    EXPECT_EQ(doc.page.orientation, pdf::Orientation::Landscape);
    // A4 on its side in points: 297 x 210 mm at 72 points to the inch is about 842 x 595.
    EXPECT_EQ(pdf::pageSizePoints(doc.page), QSizeF(842, 595));
    EXPECT_EQ(doc.page.margins.left, 24);
    EXPECT_EQ(doc.page.margins.bottom, 24);
    EXPECT_EQ(doc.fontSize, 8);
    EXPECT_FALSE(doc.watermark);
    EXPECT_TRUE(boxesOf(pdf::layoutDocument(doc), pdf::PlacedBox::Kind::PageText).empty()); // never a draft

    const std::vector<const pdf::Table*> tables = tablesOf(doc);
    // Dates-and-place row, the start table, the signatures row.
    ASSERT_EQ(tables.size(), 3u);
    // Index 1 is the start table, since the heading's dates-and-place row is a table too and comes
    // first.
    const pdf::Table& table = *tables[1];
    // The fixed columns take 22 + 130 + 36 + 90 + 60 = 338 points and the crew members' column
    // stretches over the rest.
    EXPECT_EQ(fixedWidths(table), (std::vector<double>{22, 130, 36, -1, 90, 60}));
    // One header row here; the tables of the parallel sprint have two, as a caption row comes
    // first.
    EXPECT_EQ(table.headerRows, 1);
    EXPECT_TRUE(table.keepHeaderWithFirstRow);
    // One header row and four crews. The loop below relies on this count when it reads row i + 1.
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(rowTexts(table.rows[0]),
              (QStringList{u"#"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, u"Субъект РФ"_s, u"Время старта"_s}));
    const pdf::TableCell& headerCell = table.rows[0].cells[1];
    EXPECT_EQ(headerCell.fill, QColor(u"#eeeeee"_s));
    const auto& headerText = std::get<pdf::Paragraph>(headerCell.content.at(0).content);
    EXPECT_EQ(headerText.align, pdf::HAlign::Center);
    EXPECT_EQ(headerText.style.bold, true);
    EXPECT_EQ(headerText.style.size, 8);

    // The crew out of competition moves last and takes that position.
    const QStringList expected[] = {
        {u"1"_s, kAwkwardName, u"1"_s, u"Республика Алтай"_s, u"10:00:00"_s},
        {u"2"_s, u"Катунь"_s, u"3"_s, u"Алтайский край"_s, u"10:04:00"_s},
        {u"3"_s, u"Бия, СШОР № 1"_s, QString(), u"Алтайский край"_s, u"10:06:00"_s},
        {u"4"_s, u"Вне зачёта\nвне конкурса"_s, u"2"_s, u"Алтайский край"_s, u"10:02:00"_s},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        QStringList texts = rowTexts(table.rows[i + 1]);
        // The fixture makes members' names from the team's, so only their beginning is checked.
        // The column is then removed, which leaves the five texts that the expected rows list.
        EXPECT_TRUE(texts.at(3).startsWith(u"Гребцов"_s) || texts.at(3).startsWith(u"Безномеров"_s));
        texts.removeAt(3);
        EXPECT_EQ(texts, expected[i]);
        // Position, number and start time. These indexes count the table's own cells, not the
        // texts above, which have lost a column.
        for (const std::size_t centred : {0u, 2u, 5u}) {
            const pdf::TableCell& cell = table.rows[i + 1].cells[centred];
            EXPECT_EQ(std::get<pdf::Paragraph>(cell.content.at(0).content).align, pdf::HAlign::Center);
        }
    }
    // The team cell holds two paragraphs, the name and then the mark, which is why its text above
    // reads "Вне зачёта\nвне конкурса".
    const auto& mark = std::get<pdf::Paragraph>(table.rows[4].cells[1].content.at(1).content);
    EXPECT_EQ(mark.style.italic, true);
    EXPECT_EQ(mark.style.size, 7);
    EXPECT_EQ(mark.style.color, QColor(u"#c62828"_s));
}

TEST_F(ProtocolStartTest, SlalomPrintsASecondStartColumnOnlyWhenNeeded)
{
    makeSprintField();
    const Category category = categoryRecord(cat);
    struct Case {
        const char* name;
        // Goes to the first crew only; the second crew's is empty in both cases.
        std::optional<QString> secondTime;
        QStringList startColumns;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {"one attempt timed", QString(), {u"Время старта"_s}, {22, 130, 36, -1, 90, 60}},
        {"second attempt timed", u"12:00:00"_s, {u"Старт 1-й попытки"_s, u"Старт 2-й попытки"_s},
         {22, 130, 36, -1, 90, 50, 50}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // In the second case one crew of two has a second time, and that is enough to bring in the
        // extra column for both.
        saveStartList(db, u"slalom"_s, cat, {{a, 1, u"11:00:00"_s, k.secondTime}, {c, 2, u"11:02:00"_s, QString()}});
        const pdf::Document doc = startProtocolDocument(db, u"slalom"_s, category);
        const pdf::Table& table = *tablesOf(doc)[1];
        // One start column of 60 points gives way to two of 50, so the stretching column loses 40.
        EXPECT_EQ(fixedWidths(table), k.widths);
        // The five columns before the start times are the same in both cases and are skipped.
        EXPECT_EQ(rowTexts(table.rows[0]).mid(5), k.startColumns);
        // An optional that holds an empty string still counts as set, so both tests are needed to
        // pick the second case.
        if (k.secondTime && !k.secondTime->isEmpty()) {
            EXPECT_EQ(rowTexts(table.rows[1]).mid(5), (QStringList{u"11:00:00"_s, *k.secondTime}));
            // The crew without a second time gets an empty cell, not a shorter row.
            EXPECT_EQ(rowTexts(table.rows[2]).mid(5), (QStringList{u"11:02:00"_s, QString()}));
        }
    }
}

TEST_F(ProtocolStartTest, RenderedStartProtocolKeepsItsTextsAndEmbedsRoboto)
{
    // Stands first because the text and font checks below need poppler's tools.
    PLYX_REQUIRE_READER(popplerMissing());
    makeSprintField();
    const QByteArray bytes = pdf::renderPdf(startProtocolDocument(db, u"sprint"_s, categoryRecord(cat))).bytes;
    // Kept before the checks, so the file is there to look at even when one of them fails.
    keepPdf(bytes, u"start-protocol"_s);

    const std::optional<QString> text = layoutText(bytes);
    ASSERT_TRUE(text);
    // Layout mode pads columns with spaces. Squeezing them makes a phrase such as the signature
    // line searchable as one string.
    const QString flat = squeezed(*text);
    for (const QString& expected :
         {u"Федерация рафтинга Республики Алтай"_s, u"Кубок Алтая по рафтингу"_s, u"ЕКП № 12345"_s,
          u"СТАРТОВЫЙ ПРОТОКОЛ"_s, u"спортивная дисциплина \"Спринт-R4\""_s, u"дата проведения"_s,
          u"место проведения"_s, u"05 - 07 июля 2024 г."_s, u"р. Катунь"_s, kAwkwardName, u"вне конкурса"_s,
          u"Бия, СШОР № 1"_s, u"Главный судья ______________ Соколова А.И. (ВК)"_s,
          u"Главный секретарь ______________ Орлов П."_s, u"Сформировано в программе «Плайксора»"_s}) {
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    }
    EXPECT_FALSE(flat.contains(u"ЧЕРНОВИК"_s));
    EXPECT_EQ(pdfPageCount(bytes), 1);

    const std::optional<QString> fonts = poppler(u"pdffonts"_s, bytes);
    ASSERT_TRUE(fonts);
    // The output of pdffonts opens with a heading and a ruled line, which are dropped here.
    const QStringList rows = fonts->split(u'\n', Qt::SkipEmptyParts).mid(2);
    // Without this an empty list would pass the loop below with nothing checked.
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& row : rows) {
        EXPECT_TRUE(row.contains(u"Roboto"_s)) << row.toStdString();
        const QStringList cells = row.simplified().split(u' ');
        // Counted from the end, because a font type such as "CID TrueType" splits into several
        // pieces. The last five are emb, sub, uni and the two numbers of the object ID, so emb
        // stands at size - 5.
        ASSERT_GE(cells.size(), 5);
        EXPECT_EQ(cells[cells.size() - 5], u"yes"_s) << row.toStdString(); // emb
    }
}

TEST_F(ProtocolStartTest, ParallelSprintPrintsTheBracketAndOptionalTables)
{
    const std::vector<CrewId> crews = makeCrews(6);
    Team awkward;
    awkward.id = newId();
    awkward.name = kAwkwardName;
    upsertTeam(db, awkward);
    // Moves the first crew to the team with the awkward name, so the name has to pass through the
    // drawn bracket as well as the tables.
    updateCrew(db, crews[0], CrewChanges{awkward.id, {}, {}});
    // Only the first three crews get a sprint result: 9000, 9100 and 9200. The other three are
    // seeded without a place.
    for (int i = 0; i < 3; ++i)
        sprint(crews[static_cast<std::size_t>(i)], 9000 + 100 * i);
    // Seeding comes after the results, since the seed table prints the places they give.
    seedWith(crews);
    const Category category = categoryRecord(cat);

    // Tables off: the bracket page alone.
    const pdf::Document bracketOnly = startProtocolDocument(db, u"parallel"_s, category, PrintOptions{false});
    EXPECT_EQ(tablesOf(bracketOnly).size(), 2u); // dates-and-place and signatures rows
    const pdf::LayoutResult layout = pdf::layoutDocument(bracketOnly);
    EXPECT_EQ(layout.pageCount(), 1);
    // The bracket is drawn as two SVG pictures, and both must fit on the single page.
    EXPECT_EQ(boxesOf(layout, pdf::PlacedBox::Kind::Svg).size(), 2u);

    // Tables on: two more frames, each on its own page.
    const pdf::Document withTables = startProtocolDocument(db, u"parallel"_s, category, PrintOptions{true});
    // Picks the optional tables by their two header rows, caption and column titles. The dates and
    // signatures rows that come with each frame drop out.
    std::vector<const pdf::Table*> tables;
    for (const pdf::Table* t : tablesOf(withTables))
        if (t->headerRows == 2)
            tables.push_back(t);
    ASSERT_EQ(tables.size(), 2u);

    const pdf::Table& seeding = *tables[0];
    EXPECT_EQ(fixedWidths(seeding), (std::vector<double>{40, 130, 36, -1, 100, 60}));
    const pdf::TableCell& caption = seeding.rows[0].cells.at(0);
    EXPECT_EQ(blocksText(caption.content), u"Посев по результатам спринта"_s);
    // Equal to the number of columns, so the caption runs across the whole table. With no top or
    // left border it reads as a title above the grid.
    EXPECT_EQ(caption.columnSpan, 6);
    EXPECT_EQ(caption.borders.top, 0.0);
    EXPECT_EQ(caption.borders.left, 0.0);
    ASSERT_TRUE(caption.padding);
    // The caption's padding is set against the table's own: 4 less on the left, 6 more above and 2
    // more below. If the table's padding changes, the caption moves with it.
    EXPECT_EQ(caption.padding->left, seeding.padding.left - 4);
    EXPECT_EQ(caption.padding->top, seeding.padding.top + 6);
    EXPECT_EQ(caption.padding->bottom, seeding.padding.bottom + 2);
    EXPECT_EQ(rowTexts(seeding.rows[1]), (QStringList{u"№ посева"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s,
                                                      u"Субъект РФ"_s, u"Место в спринте"_s}));
    // Two header rows come first, so seed n stands in row n + 1.
    ASSERT_EQ(seeding.rows.size(), 2u + 6u);
    // The crew with 9000, the lowest result, is both seed 1 and first in the sprint.
    QStringList seed1 = rowTexts(seeding.rows[2]);
    EXPECT_EQ(seed1[0], u"1"_s);
    EXPECT_EQ(seed1[1], kAwkwardName);
    EXPECT_EQ(seed1[5], u"1"_s);
    // Row 7 is the sixth seed, one of the crews without a sprint result, so a dash takes the
    // place's cell.
    EXPECT_EQ(rowTexts(seeding.rows[7])[5], u"—"_s); // no sprint place

    const pdf::Table& heats = *tables[1];
    EXPECT_EQ(fixedWidths(heats), (std::vector<double>{50, 110, 70, -1, -1}));
    EXPECT_EQ(blocksText(heats.rows[0].cells[0].content), u"Заезды"_s);
    // The expected heats are read from the same database, so this test checks how they are printed
    // and does not repeat the rules of the bracket.
    const std::optional<ParallelView> view = parallelView(db, cat);
    ASSERT_TRUE(view);
    ASSERT_EQ(heats.rows.size(), 2u + view->heats.size());
    for (std::size_t i = 0; i < view->heats.size(); ++i) {
        const HeatView& heat = view->heats[i];
        const QStringList texts = rowTexts(heats.rows[i + 2]);
        SCOPED_TRACE(heat.heat);
        EXPECT_EQ(texts[0], QString::number(heat.heat));
        EXPECT_EQ(texts[1], roundLabel(heat.round));
        EXPECT_EQ(texts[2], heat.plannedTime);
        for (std::size_t k = 0; k < 2; ++k) {
            // Columns 3 and 4 hold the two sides of the heat.
            const QString& label = texts[3 + static_cast<int>(k)];
            // A side that is already known prints the crew with its number in brackets; otherwise
            // the cell prints the source from which the crew will come.
            if (heat.crews[k]) {
                EXPECT_TRUE(label.contains(u"(№ "_s)) << label.toStdString();
            } else {
                EXPECT_EQ(label, heat.sources[k]);
            }
        }
    }

    // Placed after the checks of the description and layout, which do not need poppler.
    PLYX_REQUIRE_READER(popplerMissing());
    const QByteArray bytes = pdf::renderPdf(withTables).bytes;
    keepPdf(bytes, u"parallel-start"_s);
    // The bracket page and one page for each of the two tables.
    EXPECT_EQ(pdfPageCount(bytes), 3);
    // Pages are counted from 1 here, while the layout counts them from 0.
    const std::optional<QString> page1 = extractedText(bytes, 1);
    const std::optional<QString> page2 = extractedText(bytes, 2);
    const std::optional<QString> page3 = extractedText(bytes, 3);
    ASSERT_TRUE(page1 && page2 && page3);
    EXPECT_TRUE(page1->contains(u"Первый этап"_s));
    EXPECT_TRUE(page1->contains(u"Второй этап"_s));
    // On this page the name has gone through SVG markup and must read back exactly as typed.
    EXPECT_TRUE(page1->contains(u"1 · "_s + kAwkwardName));
    EXPECT_TRUE(page2->contains(u"Посев по результатам спринта"_s));
    // The team column is narrow and may break the name over lines, so white space is evened out
    // before the search.
    EXPECT_TRUE(squeezed(*page2).contains(kAwkwardName));
    EXPECT_TRUE(page3->contains(u"Заезды"_s));
    EXPECT_TRUE(page3->contains(u"СТАРТОВЫЙ ПРОТОКОЛ"_s)); // every page is a full frame
    EXPECT_TRUE(page3->contains(u"Сформировано в программе «Плайксора»"_s));
}

TEST_F(ProtocolStartTest, LargeBracketsStayInsideThePage)
{
    // 32 is a power of two and fills a bracket; 20 lies between 16 and 32 and leaves places open.
    for (const int n : {20, 32}) {
        SCOPED_TRACE(n);
        const std::vector<CrewId> crews = makeCrews(n);
        seedWith(crews);
        const pdf::Document doc = startProtocolDocument(db, u"parallel"_s, categoryRecord(cat));
        const pdf::LayoutResult layout = pdf::layoutDocument(doc);
        const auto svgs = boxesOf(layout, pdf::PlacedBox::Kind::Svg);
        // Keeps the loop from passing with nothing checked, and makes svgs.back() below valid.
        ASSERT_FALSE(svgs.empty());
        for (const auto& svg : svgs)
            EXPECT_TRUE(layout.contentRect.contains(svg.box.rect))
                << svg.box.rect.width() << " x " << svg.box.rect.height();
        // The footer stays on the page of the last drawing.
        const auto paragraphs = boxesOf(layout, pdf::PlacedBox::Kind::Paragraph);
        EXPECT_EQ(paragraphs.back().box.lines.join(u' '), u"Сформировано в программе «Плайксора»"_s);
        EXPECT_EQ(paragraphs.back().page, svgs.back().page);
        if (qEnvironmentVariableIsSet("PLYX_KEEP_PDF")) // rendering a large bracket takes a while
            keepPdf(pdf::renderPdf(doc).bytes, u"bracket-%1"_s.arg(n));
        // Both rounds share one database. Without this the second round would find 20 + 32 = 52
        // crews in the category.
        for (const CrewId crew : crews)
            deleteCrew(db, crew);
    }
}

TEST_F(ProtocolStartTest, DisciplineDocumentStartsEveryCategoryOnANewPage)
{
    makeSprintField();
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s);
    // This category has a crew but no saved start list, and must still get its page.
    namedCrew(women, u"Нева"_s, 1);
    const std::vector<Category> categories = {categoryRecord(cat), categoryRecord(women)};

    const pdf::Document doc = disciplineDocument(db, u"sprint"_s, categories, ProtocolKind::Start);
    EXPECT_FALSE(doc.watermark);
    const pdf::LayoutResult layout = pdf::layoutDocument(doc);
    ASSERT_EQ(layout.pageCount(), 2);
    // Collects the index of the page for each title found. The result 0, 1 means one title on each
    // page, so neither category shares a page or repeats its heading.
    QStringList firstLines;
    for (int page = 0; page < 2; ++page)
        for (const pdf::PlacedBox& box : layout.pages[static_cast<std::size_t>(page)].boxes)
            if (box.kind == pdf::PlacedBox::Kind::Paragraph && box.depth == 0 &&
                box.lines.contains(u"СТАРТОВЫЙ ПРОТОКОЛ"_s))
                firstLines << QString::number(page);
    EXPECT_EQ(firstLines, (QStringList{u"0"_s, u"1"_s}));
    const QStringList texts = paragraphTexts(doc.blocks);
    EXPECT_TRUE(texts.contains(u"Мужчины"_s));
    EXPECT_TRUE(texts.contains(u"Женщины"_s));
}

TEST_F(ProtocolStartTest, ResultDocumentTakesItsProtocolsFromTheSource)
{
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s);
    const std::vector<Category> categories = {categoryRecord(cat), categoryRecord(women)};
    // Result pages can come only from the source, so a call without one must fail and not give an
    // empty document.
    EXPECT_THROW(disciplineDocument(db, u"sprint"_s, categories, ProtocolKind::Result), Error);

    ResultProtocolSource source;
    source.statusSummary = u"Статусы: 1 черновик, 1 официальный"_s;
    // Records the calls, to show that each category is asked for once and in the given order.
    QStringList asked;
    // Captures by reference, so the source must not be used after asked and the fixture are gone.
    source.frames = [&](const Category& category) {
        asked << categoryLabel(category.key());
        // The men's protocol is official, the women's still a draft.
        const std::optional<ProtocolStatusInfo> status =
            category.id == cat ? std::optional(ProtocolStatusInfo{u"official"_s, {}, {}}) : std::nullopt;
        // The women's status is empty, and for the result kind that makes a draft; this is what
        // produces the one mark expected below.
        const ProtocolHeader header =
            buildProtocolHeader(db, readCompetition(db), u"sprint"_s, category, kResultProtocolKind, status);
        std::vector<pdf::Block> content;
        content.push_back(pdf::Block(pdf::Paragraph::text(u"результаты "_s + header.categoryTitle)));
        return protocolFrame(header, std::move(content), buildSignatures(db));
    };
    const pdf::Document doc = disciplineDocument(db, u"sprint"_s, categories, ProtocolKind::Result, {}, source);
    EXPECT_EQ(asked, (QStringList{u"R4 мужчины"_s, u"R4 женщины"_s}));
    EXPECT_FALSE(doc.watermark); // several categories: only the placed marks
    // The summary comes before the first frame, at the very start of the document.
    const auto& summary = std::get<pdf::Paragraph>(doc.blocks.at(0).content);
    EXPECT_EQ(summary.plainText(), source.statusSummary);
    EXPECT_EQ(summary.style.bold, true);
    EXPECT_EQ(summary.align, pdf::HAlign::Center);
    EXPECT_EQ(doc.blocks[0].spaceAfter, 6);

    const pdf::LayoutResult layout = pdf::layoutDocument(doc);
    ASSERT_EQ(layout.pageCount(), 2);
    const auto marks = boxesOf(layout, pdf::PlacedBox::Kind::PageText);
    ASSERT_EQ(marks.size(), 1u); // the draft alone, on its own page
    EXPECT_EQ(marks[0].page, 1);
    // The mark keeps its absolute position on the page, whatever the margins and the text around
    // it.
    EXPECT_EQ(marks[0].box.rect.topLeft(), QPointF(190, 250));
    // Holds the paragraphs of both pages; the test of f.page picks those of the second.
    const auto secondPage = boxesOf(layout, pdf::PlacedBox::Kind::Paragraph);
    EXPECT_TRUE(std::any_of(secondPage.begin(), secondPage.end(), [](const pdf::testing::Found& f) {
        return f.page == 1 && f.box.lines.join(u' ').contains(u"результаты Женщины"_s);
    }));
}

// ---- Saving ------------------------------------------------------------------------

class MemoryFiles final : public FileService {
public:
    QString documentsFolder() override { return u"/docs"_s; }
    QString separator() override { return u"/"_s; }
    bool exists(const QString& path) override { return files.contains(path); }
    // Folders are not tracked: a file is known by its full path alone, so there is nothing to
    // create.
    void createDirectory(const QString&, bool) override {}
    // A path that was never written throws std::out_of_range and does not read as an empty file.
    QByteArray readFile(const QString& path) override { return files.at(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override { files[path] = bytes; }
    void rename(const QString& from, const QString& to) override
    {
        // An existing target is replaced. The right side is evaluated first, so a missing source
        // throws before an entry for the target appears.
        files[to] = files.at(from);
        files.erase(from);
    }
    void remove(const QString& path) override { files.erase(path); }
    std::vector<DirEntry> readDirectory(const QString&) override { return {}; }
    void moveToTrash(const QString& path) override { files.erase(path); }

    // Full path to content. Public, so that tests can see what was really written.
    std::map<QString, QByteArray> files;
};

TEST_F(ProtocolStartTest, SavePdfAsksWhereAndWritesOnlyWhenChosen)
{
    makeSprintField();
    const pdf::Document doc = startProtocolDocument(db, u"sprint"_s, categoryRecord(cat));
    MemoryFiles memory;
    // Wraps the memory store and passes calls on until it is told to fail, so memory must outlive
    // it.
    FaultyFileService files(memory);
    FakeDialogService dialogs;
    const HostServices host{&files, &dialogs, nullptr};

    // No path stands for a cancelled dialog. Answers are queued before the call, because the save
    // asks during it.
    dialogs.queueSaveAnswer(std::nullopt);
    EXPECT_EQ(savePdfDocument(doc, u"Кубок — Спринт R4 мужчины — стартовый протокол"_s, host), std::nullopt);
    EXPECT_TRUE(memory.files.empty());
    ASSERT_EQ(dialogs.saveQuestions().size(), 1u);
    EXPECT_EQ(dialogs.saveQuestions()[0].title, u"Сохранить протокол"_s);
    // The proposed name gets its ".pdf" ending here; the caller passes the bare title.
    EXPECT_EQ(dialogs.saveQuestions()[0].defaultPath, u"Кубок — Спринт R4 мужчины — стартовый протокол.pdf"_s);
    EXPECT_EQ(dialogs.saveQuestions()[0].filters, (std::vector<FileFilter>{{u"PDF"_s, {u"pdf"_s}}}));

    dialogs.queueSaveAnswer(u"/docs/start.pdf"_s);
    EXPECT_EQ(savePdfDocument(doc, u"start"_s, host), u"/docs/start.pdf"_s);
    // Must stop the test if the file is missing, because the [] below would add an empty entry.
    ASSERT_TRUE(memory.files.contains(u"/docs/start.pdf"_s));
    EXPECT_TRUE(memory.files[u"/docs/start.pdf"_s].startsWith("%PDF"));

    // The dialog is answered as usual and only the write fails. The error has to reach the caller,
    // and no file may be left under the chosen name.
    files.failNextWrite();
    dialogs.queueSaveAnswer(u"/docs/full.pdf"_s);
    EXPECT_THROW(savePdfDocument(doc, u"full"_s, host), Error);
    EXPECT_FALSE(memory.files.contains(u"/docs/full.pdf"_s));
}

TEST(PrintSettingsTest, ParallelTablesOptionIsStoredAndAnnounced)
{
    const QString key = u"plyx.print.parallelTables"_s;
    // One object serves the whole process and remembers the value it has read, so each case must
    // make it forget.
    PrintSettings& settings = PrintSettings::instance();
    // Prepares a state as at program start: the stored value is changed first, then the remembered
    // one is dropped. Without the second step the next read would return the old answer.
    auto storeAndForget = [&](const QVariant& value) {
        QSettings store;
        // A null value removes the key, which gives the state of a setting never stored.
        if (value.isNull())
            store.remove(key);
        else
            store.setValue(key, value);
        // Writes the change out before the value is read again through another QSettings object.
        store.sync();
        settings.TEST_forget();
    };

    struct Case {
        const char* name;
        QVariant stored;
        bool on;
    };
    // Only "1" turns the option on; a missing key, "0" and any unreadable text leave it off.
    const Case cases[] = {{"missing", QVariant(), false}, {"on", u"1"_s, true}, {"off", u"0"_s, false},
                          {"unreadable", u"да"_s, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeAndForget(c.stored);
        EXPECT_EQ(printParallelTables(), c.on);
    }

    // Starts from off, so the first call below is a real change. The spy is made afterwards and
    // counts only what follows.
    storeAndForget(QVariant());
    QSignalSpy spy(&settings, &PrintSettings::parallelTablesChanged);
    setPrintParallelTables(true);
    EXPECT_TRUE(printParallelTables());
    EXPECT_EQ(QSettings().value(key).toString(), u"1"_s);
    setPrintParallelTables(true); // no change, no announcement
    setPrintParallelTables(false);
    EXPECT_EQ(QSettings().value(key).toString(), u"0"_s);
    // Three calls but two changes: off to on, on to on, on to off. The middle one is silent.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toBool(), true);
    EXPECT_EQ(spy[1][0].toBool(), false);

    // Held in memory once read: another writer is not seen until forgotten.
    QSettings().setValue(key, u"1"_s);
    // The store now says on, but the value remembered from the last call is off and wins.
    EXPECT_FALSE(printParallelTables());
    // Clears both the key and the remembered value, so later tests start from the default.
    storeAndForget(QVariant());
}

} // namespace
} // namespace plyx
