/*
 * Builds the chief judge's report from a filled-in ChiefReportData and checks it at three depths.
 * The first tests walk the block tree that chiefReportDocument returns and compare ids, texts and
 * measurements. The heading test lays the document out and looks at page ends, and the render
 * tests produce a PDF and read its text, page size and fonts back with external tools. Most cases
 * start from a new sampleData() and change just the field under test, so an edit to that sample
 * shifts the expected texts of several tests.
 */
#include "documents/report/ChiefReportDocument.h"

#include "ProtocolFixture.h"
#include "core/chief_report.h"

#include <QDir>

namespace plyx {
namespace {

using namespace test;
using pdf::testing::boxesOf;
using pdf::testing::poppler;

// The last name doubles as the judge id, so two entries with the same last name would share an id.
// The grade is fixed.
PanelEntry judgeEntry(const QString& lastName, const QString& firstName, const QString& middleName,
                      const QString& category, const QStringList& positions)
{
    PanelEntry entry;
    entry.judge.id = lastName;
    entry.judge.lastName = lastName;
    entry.judge.firstName = firstName;
    entry.judge.middleName = middleName;
    entry.judge.judgeCategory = category;
    entry.positions = positions;
    entry.grade = u"отлично"_s;
    return entry;
}

// The second field is the same for every podium made here, while the podium test expects table
// headers to show the category text alone.
CategoryPodium podium(const QString& category, std::vector<PodiumPlace> places)
{
    return {category, u"многоборье"_s, std::move(places)};
}

// The baseline is returned by value, so a test may clear or overwrite parts of it without
// affecting another. Its figures agree with each other: the 10 men and 6 women make the total of
// 16, and so do the territories with 9 + 7.
ChiefReportData sampleData()
{
    ChiefReportData data;
    data.info.title = u"Кубок Алтая по рафтингу"_s;
    data.info.region = u"Республика Алтай"_s;
    data.info.locality = u"с. Чемал"_s;
    data.info.river = u"Катунь"_s;
    data.info.dateStart = u"2024-07-05"_s;
    data.info.dateEnd = u"2024-07-07"_s;
    data.info.organizer = u"Федерация рафтинга"_s;
    // This assignment replaces the whole report, so it has to come before the lines that set
    // single report fields; placed after them, it would wipe the spectators and the doctor's name.
    data.report = withReportDefaults({});
    data.report.spectators = 150;
    data.report.doctorName = u"Врачова А.А."_s;
    // The six counts follow the columns of the participants table: Всего, МС, КМС, I разряд,
    // Массовые, Команд. The total row is given as data too, so a change to men or women needs the
    // matching change there, as in 4 + 1 = 5 for Массовые.
    data.participants.men = {10, 1, 2, 3, 4, 2};
    data.participants.women = {6, 0, 1, 2, 1, 1};
    data.participants.total = {16, 1, 3, 5, 5, 3};
    // The second entry uses the shared constant for an unknown territory, which the participants
    // test expects to print as "не указано".
    data.territories = {{u"Алтайский край"_s, 9}, {kUnknownTerritory, 7}};
    // Four categories are one more than a podium table holds, which forces a second table. The
    // places are uneven on purpose of coverage: the first category has two crews sharing place 2,
    // and the third has nobody but a third place.
    data.results = {
        podium(u"R4 мужчины"_s, {{1, {u"Иванов Олег (КМС, 2001)"_s}}, {2, {u"Петров Олег"_s, u"Сидоров Олег"_s}}}),
        podium(u"R4 женщины"_s, {{1, {u"Гребцова Анна (1)"_s}}}),
        podium(u"R6 мужчины"_s, {{3, {u"Третьяков Иван"_s}}}),
        podium(u"R6 женщины"_s, {{1, {u"Шестакова Вера"_s}}}),
    };
    // The sixth field is true for the first judge alone, and the panel test expects that judge's
    // position to carry the "ГСК · " prefix. The second judge has no certificate, which must give
    // an empty cell.
    data.judges = {
        {u"1"_s, u"Соколова Анна Игоревна"_s, u"б/к"_s, u"Приказ №5"_s, u"Главный судья"_s, true, u"отлично"_s},
        {u"2"_s, u"Стартов Пётр"_s, u"СС3К"_s, QString(), u"Стартер"_s, false, u"хорошо"_s},
    };
    // The chief judge is supplied separately from the judges list: the list fills the panel table,
    // while this entry is what the first signature row shows as "Соколова А.И.".
    data.chiefJudge = judgeEntry(u"Соколова"_s, u"Анна"_s, u"Игоревна"_s, u"б/к"_s, {u"chief_judge"_s});
    return data;
}

// Top-level blocks with the id, in order.
std::vector<const pdf::Block*> blocksWithId(const pdf::Document& doc, const QString& id)
{
    // The pointers refer into doc.blocks, so the document must outlive the result and stay
    // unchanged. Passing a temporary document would leave them dangling. Blocks nested in groups
    // are not visited.
    std::vector<const pdf::Block*> out;
    for (const pdf::Block& block : doc.blocks)
        if (block.id == id)
            out.push_back(&block);
    return out;
}

// Follows the first block of each group until it reaches something that is not a group. A group on
// the way must not be empty, since front() is called unchecked, and content other than a table
// makes std::get throw, which fails the test. The reference lives as long as the block.
const pdf::Table& tableOf(const pdf::Block& block)
{
    if (const auto* group = std::get_if<pdf::Group>(&block.content))
        return tableOf(group->blocks.front());
    return std::get<pdf::Table>(block.content);
}

QString paragraphText(const pdf::Block& block)
{
    return std::get<pdf::Paragraph>(block.content).plainText();
}

// A field's text and its caption, "" for a field without one.
std::pair<QString, QString> fieldTexts(const pdf::Block& block)
{
    // QStringList::value gives an empty string for an index past the end, so a missing caption
    // shows up as a failed comparison and not as an out-of-range access.
    const auto& group = std::get<pdf::Group>(block.content);
    const QStringList texts = paragraphTexts(group.blocks);
    return {texts.value(0), texts.value(1)};
}

TEST(ChiefReportDocument, PageFieldsAndSectionOrder)
{
    ChiefReportData data = sampleData();
    // With the organizer cleared, the fourth field must still be there; the expected list below
    // has it as a single space above its caption.
    data.info.organizer = QString();
    const pdf::Document doc = chiefReportDocument(data);

    EXPECT_EQ(doc.page.size, pdf::PageSize::A4);
    EXPECT_EQ(doc.page.orientation, pdf::Orientation::Portrait);
    EXPECT_EQ(doc.page.margins.left, 40);
    EXPECT_EQ(doc.page.margins.top, 30);
    EXPECT_EQ(doc.page.margins.right, 30);
    EXPECT_EQ(doc.page.margins.bottom, 30);
    EXPECT_EQ(doc.fontSize, 10);

    const auto headings = blocksWithId(doc, ChiefReportBlock::heading);
    QStringList titles;
    for (const pdf::Block* heading : headings) {
        titles.append(paragraphText(*heading));
        EXPECT_TRUE(heading->keepWithNext);
        EXPECT_EQ(heading->spaceBefore, 8);
        EXPECT_EQ(heading->spaceAfter, 4);
    }
    EXPECT_EQ(titles, (QStringList{u"I. Количество участников соревнований"_s, u"II. Спортивная база"_s,
                                   u"III. Результаты соревнований"_s, u"IV. Заключение врача"_s,
                                   u"V. Заключение главного судьи"_s, u"VI. Судейская коллегия"_s}));

    const auto title = blocksWithId(doc, ChiefReportBlock::title);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(paragraphText(*title[0]), u"ОТЧЁТ ГЛАВНОГО СУДЬИ"_s);

    const auto fields = blocksWithId(doc, ChiefReportBlock::field);
    // The count is asserted, not just expected, because the loop below indexes the four expected
    // pairs by position in fields.
    ASSERT_EQ(fields.size(), 4u);
    // The place line joins region, locality and river, the river with "р. " before it. Both dates
    // fall in July 2024, so month and year are printed once: 2024-07-05 and 2024-07-07 become "05
    // - 07 июля 2024 г.".
    const std::vector<std::pair<QString, QString>> expected = {
        {u"Кубок Алтая по рафтингу"_s, u"наименование соревнований"_s},
        {u"Республика Алтай, с. Чемал, р. Катунь"_s, u"место проведения"_s},
        {u"05 - 07 июля 2024 г."_s, u"сроки проведения"_s},
        {u" "_s, u"организатор соревнований"_s}, // kept as a blank line to write in
    };
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fieldTexts(*fields[i]), expected[i]);

    // Blank sections print the defaults; the doctor's conclusion was written by hand.
    data = sampleData();
    data.report.doctorConclusion = u"Ушиб колена у Иванова О."_s;
    const pdf::Document edited = chiefReportDocument(data);
    const auto sections = blocksWithId(edited, ChiefReportBlock::section);
    ASSERT_EQ(sections.size(), 3u);
    // The sections come in heading order: sport base, doctor's conclusion, chief judge's
    // conclusion. Just the middle one was overwritten, so its neighbours show that a hand-written
    // text leaves the other defaults alone.
    EXPECT_EQ(fieldTexts(*sections[0]).first, chiefReportDefaults().sportBase.text);
    EXPECT_EQ(fieldTexts(*sections[1]).first, u"Ушиб колена у Иванова О."_s);
    EXPECT_EQ(fieldTexts(*sections[2]).first, chiefReportDefaults().conclusion.text);
}

TEST(ChiefReportDocument, ApprovalBlockAtTheRight)
{
    const pdf::Document doc = chiefReportDocument(sampleData());
    ASSERT_FALSE(doc.blocks.empty());
    EXPECT_EQ(doc.blocks.front().id, ChiefReportBlock::approval);
    const auto& group = std::get<pdf::Group>(doc.blocks.front().content);
    EXPECT_EQ(group.width, 220);
    EXPECT_EQ(group.align, pdf::HAlign::Right);
    EXPECT_EQ(paragraphTexts(group.blocks), (QStringList{u"УТВЕРЖДАЮ"_s, u"« ___ » ________ 20__ г."_s}));
    // Comparing the whole list checks the number of rules along with their spacing: exactly three,
    // the first with no gap and the next two 12 below what precedes them.
    std::vector<double> gaps;
    for (const pdf::Block& block : group.blocks)
        if (const auto* rule = std::get_if<pdf::Rule>(&block.content)) {
            EXPECT_EQ(rule->length, 220);
            EXPECT_EQ(rule->thickness, 0.5);
            gaps.push_back(block.spaceBefore);
        }
    EXPECT_EQ(gaps, (std::vector<double>{0, 12, 12}));
}

TEST(ChiefReportDocument, ParticipantsTableWithSpectatorsOverAllRows)
{
    // An absent spectator count must give an empty cell, not "0", hence the optional and the two
    // cases.
    struct Case {
        std::optional<int> spectators;
        QString shown;
    };
    for (const Case& c : {Case{150, u"150"_s}, Case{std::nullopt, QString()}}) {
        ChiefReportData data = sampleData();
        data.report.spectators = c.spectators;
        const pdf::Document doc = chiefReportDocument(data);
        const auto territories = blocksWithId(doc, ChiefReportBlock::territory);
        ASSERT_EQ(territories.size(), 2u);
        EXPECT_EQ(paragraphText(*territories[0]), u"Алтайский край — 9"_s);
        EXPECT_EQ(paragraphText(*territories[1]), u"не указано — 7"_s);

        // The table is searched for as the first block of a top-level group, because blocksWithId
        // looks at the ids of top-level blocks alone. The group is what carries keepTogether and
        // the space before.
        const pdf::Block* holder = nullptr;
        for (const pdf::Block& block : doc.blocks)
            if (const auto* group = std::get_if<pdf::Group>(&block.content);
                group && !group->blocks.empty() && group->blocks.front().id == ChiefReportBlock::participants)
                holder = &block;
        // The lines below dereference holder, so the test has to stop here when no group matched.
        ASSERT_NE(holder, nullptr);
        EXPECT_TRUE(std::get<pdf::Group>(holder->content).keepTogether);
        EXPECT_EQ(holder->spaceBefore, 6);

        const pdf::Table& table = tableOf(*holder);
        ASSERT_EQ(table.rows.size(), 4u);
        EXPECT_EQ(rowTexts(table.rows[0]), (QStringList{QString(), u"Всего"_s, u"МС"_s, u"КМС"_s, u"I разряд"_s,
                                                        u"Массовые"_s, u"Команд"_s, u"Зрителей"_s}));
        EXPECT_EQ(table.rows[0].cells[1].fill, QColor(0xee, 0xee, 0xee));
        EXPECT_EQ(rowTexts(table.rows[1]),
                  (QStringList{u"Мужчины"_s, u"10"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"2"_s, c.shown}));
        // The spectators cell spans the men, women and total rows. That is why the row for men has
        // eight cells and the two rows after it have seven; a cell added there would fall outside
        // the grid.
        EXPECT_EQ(table.rows[1].cells[7].rowSpan, 3);
        EXPECT_EQ(rowTexts(table.rows[2]),
                  (QStringList{u"Женщины"_s, u"6"_s, u"0"_s, u"1"_s, u"2"_s, u"1"_s, u"1"_s}));
        EXPECT_EQ(rowTexts(table.rows[3]),
                  (QStringList{u"ИТОГО:"_s, u"16"_s, u"1"_s, u"3"_s, u"5"_s, u"5"_s, u"3"_s}));
    }
}

TEST(ChiefReportDocument, PodiumsInTablesOfThreeWithSharedPlacesOnSeparateLines)
{
    const pdf::Document doc = chiefReportDocument(sampleData());
    const auto podiums = blocksWithId(doc, ChiefReportBlock::podium);
    // Four categories at three to a table give two tables, holding 3 and 1.
    ASSERT_EQ(podiums.size(), 2u);
    EXPECT_EQ(podiums[0]->spaceBefore, 0);
    EXPECT_EQ(podiums[1]->spaceBefore, 6);

    const pdf::Table& first = tableOf(*podiums[0]);
    // One fixed column for the place plus a star column per category: 1 + 3 = 4.
    ASSERT_EQ(first.columns.size(), 4u);
    EXPECT_EQ(first.columns[0], pdf::ColumnWidth::fixed(40));
    EXPECT_EQ(first.columns[1], pdf::ColumnWidth::star());
    EXPECT_EQ(rowTexts(first.rows[0]), (QStringList{u"Место"_s, u"R4 мужчины"_s, u"R4 женщины"_s, u"R6 мужчины"_s}));
    // A header and places 1 to 3. Cells stay in their category's column even when it has no crew
    // for the place, so "R6 мужчины" is empty in the first two place rows and filled in the third.
    ASSERT_EQ(first.rows.size(), 4u);
    EXPECT_EQ(rowTexts(first.rows[1]),
              (QStringList{u"1"_s, u"Иванов Олег (КМС, 2001)"_s, u"Гребцова Анна (1)"_s, QString()}));
    EXPECT_EQ(first.rows[2].cells[1].content.size(), 2u); // one paragraph per crew
    EXPECT_EQ(rowTexts(first.rows[2]), (QStringList{u"2"_s, u"Петров Олег\nСидоров Олег"_s, QString(), QString()}));
    EXPECT_EQ(rowTexts(first.rows[3]), (QStringList{u"3"_s, QString(), QString(), u"Третьяков Иван"_s}));

    const pdf::Table& second = tableOf(*podiums[1]);
    // The last table is not padded to three categories: one place column and one category make 2.
    EXPECT_EQ(second.columns.size(), 2u);
    EXPECT_EQ(rowTexts(second.rows[0]), (QStringList{u"Место"_s, u"R6 женщины"_s}));
    EXPECT_TRUE(blocksWithId(doc, ChiefReportBlock::noResults).empty());

    // With no results at all, a single note takes the place of the tables; the check above made
    // sure the note is absent when there are podiums.
    ChiefReportData empty = sampleData();
    empty.results.clear();
    const pdf::Document without = chiefReportDocument(empty);
    EXPECT_TRUE(blocksWithId(without, ChiefReportBlock::podium).empty());
    const auto note = blocksWithId(without, ChiefReportBlock::noResults);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(paragraphText(*note[0]), u"Результаты не сформированы"_s);
    EXPECT_EQ(note[0]->spaceAfter, 4);
}

TEST(ChiefReportDocument, PanelTableAndSignatureRows)
{
    const pdf::Document doc = chiefReportDocument(sampleData());
    const auto panel = blocksWithId(doc, ChiefReportBlock::panel);
    ASSERT_EQ(panel.size(), 1u);
    const pdf::Table& table = tableOf(*panel[0]);
    // The header row count is what lets the layout repeat the row on later pages, which the long
    // panel test at the end depends on.
    EXPECT_EQ(table.headerRows, 1);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(rowTexts(table.rows[0]), (QStringList{u"№"_s, u"Ф.И.О."_s, u"Категория"_s, u"Удостоверение (приказ)"_s,
                                                    u"Должность"_s, u"Оценка"_s}));
    EXPECT_EQ(rowTexts(table.rows[1]), (QStringList{u"1"_s, u"Соколова Анна Игоревна"_s, u"б/к"_s, u"Приказ №5"_s,
                                                    u"ГСК · Главный судья"_s, u"отлично"_s}));
    EXPECT_EQ(rowTexts(table.rows[2]),
              (QStringList{u"2"_s, u"Стартов Пётр"_s, u"СС3К"_s, QString(), u"Стартер"_s, u"хорошо"_s}));

    const auto signatures = blocksWithId(doc, ChiefReportBlock::signature);
    ASSERT_EQ(signatures.size(), 4u);
    QStringList rows;
    for (const pdf::Block* block : signatures) {
        EXPECT_EQ(block->spaceBefore, 10);
        const pdf::Table& row = tableOf(*block);
        EXPECT_EQ(row.columns[0], pdf::ColumnWidth::fixed(190));
        EXPECT_EQ(row.columns[3], pdf::ColumnWidth::fixed(100));
        // Cells are joined with "|" and paragraphs inside a cell appear separated by a line break,
        // so each row reads as role, name over its caption, an empty cell, and a blank over
        // "подпись". A blank to write on is a single space, not an empty string.
        rows.append(rowTexts(row.rows.front()).join(u'|'));
    }
    // A judge without a category signs with the short name alone; a missing
    // secretary and a blank responsible person leave lines to write on.
    EXPECT_EQ(rows, (QStringList{
                        u"Главный судья|Соколова А.И.\nФИО (категория)||" u" \nподпись"_s,
                        u"Главный секретарь| \nФИО (категория)|| \nподпись"_s,
                        u"Заместитель главного судьи по медицинскому обслуживанию|Врачова А.А.\nФИО (категория)|| "
                        u"\nподпись"_s,
                        u"Ответственный за проведение| \nФИО (категория)|| \nподпись"_s,
                    }));
}

// Whatever the length of the territory list, no page ends with a heading.
TEST(ChiefReportDocument, HeadingsNeverEndAPage)
{
    // Records whether any length made a heading start a later page. Without it the test could pass
    // with headings that never came near a page end.
    bool headingOpenedAPage = false;
    // Lengths 20, 23, up to 80 make 21 layouts, each moving the content after the list by a few
    // more lines so that headings land at different heights on the page.
    for (int territories = 20; territories <= 80; territories += 3) {
        ChiefReportData data = sampleData();
        data.territories.clear();
        for (int i = 0; i < territories; ++i)
            data.territories.push_back({u"Территория %1"_s.arg(i, 3, 10, QChar(u'0')), 1});
        const pdf::LayoutResult layout = pdf::layoutDocument(chiefReportDocument(data));
        for (int p = 0; p < layout.pageCount(); ++p) {
            const std::vector<pdf::PlacedBox>& boxes = layout.pages[static_cast<std::size_t>(p)].boxes;
            const pdf::PlacedBox* first = nullptr;
            const pdf::PlacedBox* last = nullptr;
            // Depth 0 keeps top-level boxes and skips those nested in groups or tables. The first
            // match is held while the last is overwritten, so both are set or neither is, and the
            // assertion on last also covers the use of first.
            for (const pdf::PlacedBox& box : boxes)
                if (box.depth == 0) {
                    first = first ? first : &box;
                    last = &box;
                }
            ASSERT_NE(last, nullptr);
            // The final page is exempt, as nothing follows it that a heading could be separated
            // from.
            if (p + 1 < layout.pageCount()) {
                EXPECT_NE(last->id, ChiefReportBlock::heading)
                    << territories << " territories, page " << p + 1 << ": " << last->lines.join(u' ').toStdString();
            }
            headingOpenedAPage = headingOpenedAPage || (p > 0 && first->id == ChiefReportBlock::heading);
        }
    }
    // The sweep did push some heading over a page end.
    EXPECT_TRUE(headingOpenedAPage);
}

// ---- Rendered from a real competition ----------------------------------------------------

class ChiefReportRenderTest : public ProtocolFixture {};

// Takes the whole path from stored competition data through buildChiefReport and
// chiefReportDocument to PDF bytes, then checks what an outside reader finds in them.
TEST_F(ChiefReportRenderTest, RenderedReportKeepsItsTextsAndEmbedsRoboto)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    const std::vector<CrewId> crews = makeCrews(3);
    // One athlete per crew gives 3 men in 3 teams with no ranks and no territory, which is where
    // "Мужчины 3 0 0 0 0 3" and "не указано — 3" come from.
    for (std::size_t i = 0; i < crews.size(); ++i)
        addCrewMember(db, crews[i], athlete(u"Гребцов%1"_s.arg(i)), false);
    ChiefReportChanges changes;
    changes.spectators = std::optional<int>(240);
    changes.responsibleName = u"Ответов Б.Б."_s;
    // The changes must be stored before buildChiefReport reads the database, or the 240 spectators
    // and the responsible person would be missing from the text.
    updateChiefReport(db, changes);

    const QByteArray bytes = pdf::renderPdf(chiefReportDocument(buildChiefReport(db))).bytes;
    keepPdf(bytes, u"chief-report"_s);

    const std::optional<QString> text = layoutText(bytes);
    ASSERT_TRUE(text);
    const QString flat = squeezed(*text);
    // The chief judge here has a category, so the signature reads "Соколова А.И. (ВК)", unlike the
    // bare short name in the sample data. No results were entered, so the note about missing
    // results is expected.
    for (const QString& expected :
         {u"УТВЕРЖДАЮ"_s, u"ОТЧЁТ ГЛАВНОГО СУДЬИ"_s, u"Кубок Алтая по рафтингу"_s, u"наименование соревнований"_s,
          u"Республика Алтай, с. Чемал, р. Катунь, Шабаш"_s, u"05 - 07 июля 2024 г."_s,
          u"Федерация рафтинга Республики Алтай"_s, u"не указано — 3"_s, u"Мужчины 3 0 0 0 0 3"_s, u"240"_s,
          u"ИТОГО: 3 0 0 0 0 3"_s, chiefReportDefaults().sportBase.text.left(40), u"Результаты не сформированы"_s,
          u"ГСК · Главный судья"_s, u"Главный судья Соколова А.И. (ВК)"_s, u"Главный секретарь Орлов П."_s,
          u"Ответов Б.Б."_s, u"подпись"_s}) {
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    }

    const std::optional<QString> info = poppler(u"pdfinfo"_s, bytes);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains(u"595 x 842 pts (A4)"_s)) << info->toStdString();
    EXPECT_TRUE(info->contains(u"Отчёт главного судьи"_s)) << info->toStdString();

    const std::optional<QString> fonts = poppler(u"pdffonts"_s, bytes);
    ASSERT_TRUE(fonts);
    // pdffonts prints a line of column titles and a line of dashes before the fonts, and mid(2)
    // drops both. The emptiness check keeps the loop from passing without looking at a single
    // font.
    const QStringList rows = fonts->split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& row : rows) {
        EXPECT_TRUE(row.contains(u"Roboto"_s)) << row.toStdString();
        // The columns are counted from the end because the font type may itself contain spaces.
        // Each line ends with emb, sub, uni and the two numbers of the object id, which puts emb
        // fifth from last.
        const QStringList cells = row.simplified().split(u' ');
        ASSERT_GE(cells.size(), 5);
        EXPECT_EQ(cells[cells.size() - 5], u"yes"_s) << row.toStdString(); // emb
    }
}

// Adds 45 judges to the two in the sample, enough to push the panel over a page end, and checks
// the last page for the repeated header and the complete signatures.
TEST(ChiefReportRender, LongPanelRepeatsItsHeaderAndKeepsSignaturesWhole)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    ChiefReportData data = sampleData();
    for (int i = 0; i < 45; ++i)
        data.judges.push_back({QString::number(i), u"Судьин Судья %1"_s.arg(i), u"СС2К"_s, u"Приказ №%1"_s.arg(i),
                               u"Судья на воротах (на буе)"_s, false, u"хорошо"_s});
    const pdf::Document doc = chiefReportDocument(data);
    const QByteArray bytes = pdf::renderPdf(doc).bytes;
    keepPdf(bytes, u"chief-report-long"_s);

    // The same document is laid out separately to learn its page count, which then serves as the
    // number of the last page when its text is extracted.
    const pdf::LayoutResult layout = pdf::layoutDocument(doc);
    ASSERT_GE(layout.pageCount(), 2);
    const std::optional<QString> last = pdf::testing::extractedText(bytes, layout.pageCount());
    ASSERT_TRUE(last);
    const QString flat = squeezed(*last);
    // The dotted spelling matters: signature captions say "ФИО" without dots, so they cannot
    // satisfy this check in place of the panel header.
    EXPECT_TRUE(flat.contains(u"Ф.И.О."_s)); // the panel's header on its continuation page
    EXPECT_TRUE(flat.contains(u"Судьин Судья 44"_s));
    // Every signature row is on one page with both of its captions.
    for (const auto& found : boxesOf(layout, pdf::PlacedBox::Kind::Row, ChiefReportBlock::signature))
        EXPECT_FALSE(found.box.continued);
    // One caption for each of the four signature rows, so all of them have to stand on the last
    // page.
    EXPECT_EQ(flat.count(u"подпись"_s), 4);
}

} // namespace
} // namespace plyx
