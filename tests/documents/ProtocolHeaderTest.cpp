/*
 * Checks how the heading, signatures and footer of a protocol are derived from the competition's
 * data. The fixture fills a database, buildProtocolHeader turns it into a ProtocolHeader of
 * finished texts, and headerLines turns those into styled lines, so the tests look at values first
 * and at printed lines after. Signatures take a similar path: buildSignatures finds the chiefs,
 * footerTexts words them and footerBlocks lays them out. Tests of pure wording fill the structs by
 * hand and need no database. The expected clock times hold only in the Novosibirsk time zone.
 */
#include "documents/protocols/ProtocolHeader.h"

#include "ProtocolFixture.h"
#include "core/startlists.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"

#include <QDateTime>
#include <QTimeZone>

namespace plyx {
namespace {

using namespace test;
using Role = HeaderLine::Role;

// Finds the first line with the role, so of several Organization lines only the first is
// reachable. The result points into the caller's vector: keep that vector in a named variable,
// since a temporary from headerLines would be gone before the pointer is read.
const HeaderLine* lineOf(const std::vector<HeaderLine>& lines, Role role)
{
    for (const HeaderLine& line : lines)
        if (line.role == role)
            return &line;
    // Null stands for a role that printed no line; the tests for blank fields and hidden codes
    // compare against it.
    return nullptr;
}

class ProtocolHeaderTest : public ProtocolFixture {
protected:
    // Reads the competition and the category anew on each call, so a setting saved between two
    // calls shows in the second header. With the defaults it gives the header of a start protocol,
    // which has no status.
    ProtocolHeader sprintHeader(const QString& kind = kStartProtocolKind,
                                const std::optional<ProtocolStatusInfo>& status = std::nullopt)
    {
        return buildProtocolHeader(db, readCompetition(db), u"sprint"_s, categoryRecord(cat), kind, status);
    }
};

TEST_F(ProtocolHeaderTest, HeaderCarriesTheCompetitionsData)
{
    // This code is stored for the pair of sprint and R4 and comes out as vrvsCode. It is separate
    // from sportCode, which belongs to the competition as a whole.
    setDisciplineCode(db, u"sprint"_s, u"R4"_s, u"1890011811Я"_s);
    const ProtocolHeader h = sprintHeader();
    // The fixture's text holds a blank line and spaces around the second name. It is split by
    // line, trimmed and rid of blanks, which leaves two entries.
    EXPECT_EQ(h.organizations, (QStringList{u"Министерство спорта"_s, u"Клуб «Катунь»"_s}));
    EXPECT_EQ(h.websites, QStringList{u"https://raft.example"_s});
    EXPECT_EQ(h.kind, u"СТАРТОВЫЙ ПРОТОКОЛ"_s);
    EXPECT_EQ(h.competitionTitle, u"Кубок Алтая по рафтингу"_s);
    EXPECT_EQ(h.ekp, u"12345"_s);
    EXPECT_EQ(h.ekpStatus, u"Всероссийские"_s);
    EXPECT_EQ(h.sportCode, u"1890001411Я"_s);
    EXPECT_EQ(h.vrvsCode, u"1890011811Я"_s);
    // Both days lie in one month, so month and year are printed once: 2024-07-05 and 2024-07-07
    // become "05 - 07 июля 2024 г.".
    EXPECT_EQ(h.dates, u"05 - 07 июля 2024 г."_s);
    EXPECT_EQ(h.place, u"Республика Алтай, с. Чемал, р. Катунь, Шабаш"_s);
    EXPECT_EQ(h.discipline, u"Спринт-R4"_s);
    EXPECT_EQ(h.categoryTitle, u"Мужчины"_s);
    EXPECT_EQ(h.territoryHeader, u"Субъект РФ"_s);
    EXPECT_EQ(h.status, std::nullopt); // start protocols have no status
    EXPECT_EQ(h.startDate, std::nullopt);

    // The start date comes from the saved start order settings of the discipline and category, not
    // from the competition's dates. It is absent above because nothing is saved yet, and the next
    // header built picks it up.
    StartOrderSettings settings = startOrderDefaults(u"sprint"_s);
    settings.startDate = u"2024-07-06"_s;
    saveStartOrderSettings(db, u"sprint"_s, cat, settings);
    EXPECT_EQ(sprintHeader().startDate, u"06 июля 2024 г."_s);
    // The combined standing prints no start date.
    EXPECT_EQ(buildProtocolHeader(db, readCompetition(db), u"combined"_s, categoryRecord(cat), kCombinedProtocolKind)
                  .startDate,
              std::nullopt);

    // A second category tells the sources apart: the title follows age group and sex (u24 and F
    // give "Юниорки до 24 лет"), while the discipline text joins the discipline with the boat
    // class (slalom and R6 give "Слалом-R6").
    const CategoryId juniors = category(u"R6"_s, u"u24"_s, u"F"_s);
    const ProtocolHeader j = buildProtocolHeader(db, readCompetition(db), u"slalom"_s, categoryRecord(juniors),
                                                 kStartProtocolKind);
    EXPECT_EQ(j.categoryTitle, u"Юниорки до 24 лет"_s);
    EXPECT_EQ(j.discipline, u"Слалом-R6"_s);
}

// All four codes are stored and still expected empty, which proves that the header holds them back
// and that they are not merely missing.
TEST(ProtocolHeaderPlainTest, CompetitionThatIsNoSportEventPrintsNoCodes)
{
    Database db;
    // The order matters: the tables must exist before initCompetition writes the competition, and
    // the competition must exist before updateCompetition changes it.
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    // The last argument sets this competition apart from the fixture's. It also brings in the age
    // group gv18 used below and the extra words in rulesText.
    initCompetition(db, u"uid"_s, kCreatedAt, u"gornaya-voda"_s);
    CompetitionChanges changes;
    changes.ekpNumber = u"12345"_s;
    changes.ekpStatus = u"Всероссийские"_s;
    changes.sportCode = u"1890001411Я"_s;
    updateCompetition(db, changes, kCreatedAt);
    setDisciplineCode(db, u"sprint"_s, u"R6"_s, u"1890011811Я"_s);
    const CategoryId id = createCategory(db, {u"R6"_s, u"gv18"_s, u"M"_s});
    Category category;
    for (const Category& c : listCategories(db))
        if (c.id == id)
            category = c;

    const ProtocolHeader h = buildProtocolHeader(db, readCompetition(db), u"sprint"_s, category, kStartProtocolKind);
    EXPECT_TRUE(h.ekp.isEmpty());
    EXPECT_TRUE(h.ekpStatus.isEmpty());
    EXPECT_TRUE(h.sportCode.isEmpty());
    EXPECT_TRUE(h.vrvsCode.isEmpty());
    // Empty values must not leave a bare label such as "ЕКП №" behind, so the lines are checked as
    // well as the fields.
    const std::vector<HeaderLine> lines = headerLines(h);
    for (const Role role : {Role::Ekp, Role::EkpStatus, Role::SportCode, Role::VrvsCode})
        EXPECT_EQ(lineOf(lines, role), nullptr);
    EXPECT_EQ(h.categoryTitle, u"Мужчины 18–35 лет"_s);
    // The edition's label is asked for, not written out, so a new current edition does not break
    // this check.
    EXPECT_EQ(rulesText(readCompetition(db)),
              rulesEditionLabel(currentRulesEditionId()) +
                  u", с возрастными группами по Положению фестиваля «Горная вода»"_s);
}

TEST_F(ProtocolHeaderTest, StatusLineFollowsThePublication)
{
    struct Case {
        const char* name;
        // Left empty when the protocol has no publication record at all, which must print the same
        // as a stored draft.
        std::optional<ProtocolStatusInfo> status;
        QString line;
        // Serves twice: as the expected answer of isDraft and as the choice of the line's colour.
        bool red;
    };
    // Instants in UTC; the tests run in Novosibirsk, seven hours ahead.
    const Case cases[] = {
        {"no record", std::nullopt, u"ЧЕРНОВИК, не для публикации"_s, true},
        {"draft", ProtocolStatusInfo{u"draft"_s, u"2024-07-05T02:00:00.000Z"_s, {}}, u"ЧЕРНОВИК, не для публикации"_s, true},
        {"preliminary", ProtocolStatusInfo{u"preliminary"_s, u"2024-07-05T03:05:00.000Z"_s, u"2024-07-05T03:25:00.000Z"_s},
         u"ПРЕДВАРИТЕЛЬНЫЙ, опубликован 10:05, протесты до 10:25"_s, false},
        {"preliminary without times", ProtocolStatusInfo{u"preliminary"_s, {}, {}}, u"ПРЕДВАРИТЕЛЬНЫЙ"_s, false},
        {"official", ProtocolStatusInfo{u"official"_s, u"2024-07-05T16:59:00.000Z"_s, u"2024-07-05T17:10:00.000Z"_s},
         u"Официальный протокол, опубликован 23:59"_s, false},
        {"official without time", ProtocolStatusInfo{u"official"_s, {}, {}}, u"Официальный протокол"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtocolHeader h = sprintHeader(kResultProtocolKind, c.status);
        // Set even when no record was passed: for a result protocol a missing record counts as a
        // draft, while the same call for a start protocol leaves the status empty.
        ASSERT_TRUE(h.status);
        EXPECT_EQ(isDraft(h), c.red);
        const std::vector<HeaderLine> lines = headerLines(h);
        const HeaderLine* line = lineOf(lines, Role::Status);
        // Must stop the case on null, because the checks below read the line and also the one
        // before it.
        ASSERT_NE(line, nullptr);
        // 03:05 UTC prints as 10:05 and the protest limit 03:25 as 10:25. An official protocol
        // prints no protest limit even if its record has one: 16:59 and 17:10 UTC give only
        // "опубликован 23:59".
        EXPECT_EQ(line->text, c.line);
        EXPECT_TRUE(line->bold);
        EXPECT_EQ(line->fontSize, 11);
        // A default QColor is invalid, so a published status sets no colour of its own.
        EXPECT_EQ(line->color, c.red ? QColor(u"#c62828"_s) : QColor());
        // Right under the protocol's title.
        EXPECT_EQ((line - 1)->role, Role::Kind);
        EXPECT_EQ((line - 1)->text, u"Протокол результатов"_s);
    }
}

// Pins the whole heading in print order, so a line that is added, dropped or moved fails here.
TEST_F(ProtocolHeaderTest, HeaderLinesComeInOrderWithTheirStyles)
{
    setDisciplineCode(db, u"sprint"_s, u"R4"_s, u"1890011811Я"_s);
    ProtocolHeader h = sprintHeader();
    // Set by hand because no start order settings are saved here, and without a date the last
    // expected line would not be printed.
    h.startDate = u"06 июля 2024 г."_s;
    const std::vector<HeaderLine> lines = headerLines(h);

    struct Expected {
        Role role;
        QString text;
        bool bold;
        double size;
        // The last of the four numbers is the space below the line, as the category's 2 and 4
        // points show.
        LineMargin margin;
        pdf::HAlign align = pdf::HAlign::Center;
    };
    // The organizer is stored with spaces around it and printed without them. Each organization
    // gets a line of its own, which is why that role occurs twice.
    const Expected expected[] = {
        {Role::Organizer, u"Федерация рафтинга Республики Алтай"_s, true, 11, {}},
        {Role::Organization, u"Министерство спорта"_s, false, 10, {}},
        {Role::Organization, u"Клуб «Катунь»"_s, false, 10, {}},
        {Role::Website, u"https://raft.example"_s, false, 10, {}},
        {Role::Title, u"Кубок Алтая по рафтингу"_s, true, 12, {0, 6, 0, 0}},
        {Role::Ekp, u"ЕКП № 12345"_s, false, 10, {}},
        {Role::EkpStatus, u"Всероссийские"_s, false, 10, {}},
        {Role::SportCode, u"Код вида спорта 1890001411Я"_s, false, 10, {0, 4, 0, 0}},
        {Role::Kind, u"СТАРТОВЫЙ ПРОТОКОЛ"_s, true, 14, {}},
        {Role::Discipline, u"спортивная дисциплина \"Спринт-R4\""_s, false, 11, {}},
        {Role::VrvsCode, u"Код ВРВС 1890011811Я"_s, false, 10, {}},
        {Role::Dates, u"05 - 07 июля 2024 г."_s, false, 0, {0, 6, 0, 0}},
        {Role::Place, u"Республика Алтай, с. Чемал, р. Катунь, Шабаш"_s, false, 0, {}},
        {Role::Category, u"Мужчины"_s, true, 12, {0, 10, 0, 2}, pdf::HAlign::Left},
        {Role::StartDate, u"Дата старта: 06 июля 2024 г."_s, true, 0, {0, 0, 0, 4}, pdf::HAlign::Left},
    };
    // Must stop the test on a mismatch: the loop runs over lines and would read past the end of
    // expected if there were more of them.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].text.toStdString());
        EXPECT_EQ(lines[i].role, expected[i].role);
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(lines[i].bold, expected[i].bold);
        EXPECT_EQ(lines[i].fontSize, expected[i].size);
        EXPECT_EQ(lines[i].margin, expected[i].margin);
        EXPECT_EQ(lines[i].align, expected[i].align);
    }
    // The caption is kept apart from the text, so the text stays the bare dates or place.
    EXPECT_EQ(lineOf(lines, Role::Dates)->caption, u"дата проведения"_s);
    EXPECT_EQ(lineOf(lines, Role::Place)->caption, u"место проведения"_s);

    // Blank fields print no line; the category keeps 4 pt below without a start date.
    h.organizer = u"   "_s;
    // These two are lists, so they are emptied, while the organizer above is only blanked with
    // spaces and must vanish too.
    h.organizations.clear();
    h.websites.clear();
    h.ekp.clear();
    h.startDate.reset();
    const std::vector<HeaderLine> fewer = headerLines(h);
    EXPECT_EQ(fewer.front().role, Role::Title);
    EXPECT_EQ(lineOf(fewer, Role::Ekp), nullptr);
    EXPECT_EQ(lineOf(fewer, Role::StartDate), nullptr);
    // The gap below moves with the last line: the category has 2 points when the start date
    // follows with its own 4, and takes the 4 itself when it comes last.
    EXPECT_EQ(lineOf(fewer, Role::Category)->margin, (LineMargin{0, 10, 0, 4}));
}

// The chiefs are found by their panel positions, chief_judge and chief_secretary, which the
// fixture assigns.
TEST_F(ProtocolHeaderTest, SignaturesNameThePanelsChiefs)
{
    const ProtocolSignatures s = buildSignatures(db);
    // Surname, initials, then the category in brackets. The secretary below has no middle name and
    // so gets a single initial.
    EXPECT_EQ(s.chiefJudge, u"Соколова А.И. (ВК)"_s);
    EXPECT_EQ(s.chiefSecretary, u"Орлов П."_s); // "б/к" is not printed
    // No time was passed, so none is set; the later call with a second argument gets its text back
    // unchanged.
    EXPECT_EQ(s.publishedAt, std::nullopt);
    EXPECT_EQ(s.rules, rulesEditionLabel(currentRulesEditionId()));
    EXPECT_FALSE(s.rules.isEmpty());
    EXPECT_EQ(localDateTimeText(u"2024-07-05T03:05:00.000Z"_s), u"05.07.2024 10:05"_s);
    // Published at 17:30 UTC on 4 July: already 00:30 on 5 July in Novosibirsk.
    EXPECT_EQ(localDateTimeText(u"2024-07-04T17:30:00.000Z"_s), u"05.07.2024 00:30"_s);
    // Text that is no date and time gives an empty string, not an error.
    EXPECT_EQ(localDateTimeText(u"не время"_s), QString());
    EXPECT_EQ(buildSignatures(db, localDateTimeText(u"2024-07-05T03:05:00.000Z"_s)).publishedAt, u"05.07.2024 10:05"_s);

    // Takes the positions from everyone on the panel. A post without a holder must give an empty
    // name, so that a protocol can still be printed.
    for (const PanelEntry& entry : listPanel(db))
        setJudgePositions(db, entry.judge.id, {});
    const ProtocolSignatures empty = buildSignatures(db);
    EXPECT_TRUE(empty.chiefJudge.isEmpty());
    EXPECT_TRUE(empty.chiefSecretary.isEmpty());

    Judge noCategory = makeJudge(u"Ким"_s, u"Олег"_s);
    // Cleared so that the check does not depend on what makeJudge fills in. Without a category the
    // brackets go as well.
    noCategory.judgeCategory.clear();
    EXPECT_EQ(judgeSignatureName(noCategory), u"Ким О."_s);
    // A missing judge is accepted, so the result of a search can be passed on without a test
    // first.
    EXPECT_EQ(judgeSignatureName(std::nullopt), QString());
}

TEST(ProtocolFooterTest, FooterTextsPrintWhatTheSignaturesCarry)
{
    const QString line = u"______________"_s;
    // Given in member order: chief judge, chief secretary, publication time, rules.
    ProtocolSignatures s{u"Соколова А.И. (ВК)"_s, QString(), std::nullopt, QString()};
    FooterTexts f = footerTexts(s);
    EXPECT_EQ(f.chiefJudge, u"Главный судья "_s + line + u" Соколова А.И. (ВК)"_s);
    // The line to sign on stays when nobody is named, and so does the space that would come before
    // the name.
    EXPECT_EQ(f.chiefSecretary, u"Главный секретарь "_s + line + u' ');
    EXPECT_EQ(f.published, std::nullopt);
    // Empty rules become an absent text, so no label is printed without a value.
    EXPECT_EQ(f.rules, std::nullopt);
    EXPECT_EQ(f.program, u"Сформировано в программе «Плайксора»"_s);

    s.publishedAt = u"05.07.2024 10:05"_s;
    s.rules = u"Правила"_s;
    f = footerTexts(s);
    EXPECT_EQ(f.published, u"Время публикации: 05.07.2024 10:05"_s);
    EXPECT_EQ(f.rules, u"Расчёты выполнены по: Правила"_s);

    // On the page: signatures row, publication time, rules, program line.
    const std::vector<pdf::Block> blocks = footerBlocks(s);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].spaceBefore, 14);
    const auto& row = std::get<pdf::Table>(blocks[0].content);
    EXPECT_EQ(rowTexts(row.rows.at(0)), (QStringList{f.chiefJudge, f.chiefSecretary}));
    EXPECT_EQ(std::get<pdf::Paragraph>(row.rows[0].cells[1].content.at(0).content).align, pdf::HAlign::Right);
    // The signatures are a table, which paragraphTexts skips, so four blocks give three texts.
    EXPECT_EQ(paragraphTexts(blocks), (QStringList{*f.published, *f.rules, f.program}));
    EXPECT_EQ(std::get<pdf::Paragraph>(blocks[1].content).style.size, 9);
    EXPECT_EQ(std::get<pdf::Paragraph>(blocks[2].content).style.size, 7);
    EXPECT_EQ(std::get<pdf::Paragraph>(blocks[3].content).style.size, 6);
    // Without a time and rules only the signatures row and the program line are left: 4 - 2 = 2.
    EXPECT_EQ(footerBlocks(ProtocolSignatures{}).size(), 2u);
}

TEST(ProtocolTextsTest, PlaceTextAddsTheRiverPrefixOnlyWhenMissing)
{
    struct Case {
        QString river;
        QString expected;
    };
    // The prefix is recognised whatever the letter case and the spaces around it, and is kept as
    // typed. A blank river drops out together with its comma.
    const Case cases[] = {
        {u"Белая"_s, u"Адыгея, Хамышки, р. Белая, Топорики"_s},
        {u" река Белая "_s, u"Адыгея, Хамышки, река Белая, Топорики"_s},
        {u"РЕКА Белая"_s, u"Адыгея, Хамышки, РЕКА Белая, Топорики"_s},
        {u"р. Белая"_s, u"Адыгея, Хамышки, р. Белая, Топорики"_s},
        {u"  "_s, u"Адыгея, Хамышки, Топорики"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.river.toStdString());
        CompetitionInfo competition;
        // The stray spaces here and in the locality show that parts are trimmed before they are
        // joined.
        competition.region = u" Адыгея"_s;
        competition.locality = u"Хамышки "_s;
        competition.river = c.river;
        competition.rapid = u"Топорики"_s;
        EXPECT_EQ(competitionPlaceText(competition), c.expected);
    }
    EXPECT_EQ(competitionPlaceText(CompetitionInfo{}), QString());
}

TEST(ProtocolTextsTest, TeamLabelAddsADifferentClub)
{
    Crew crew;
    crew.team.name = u"Алтай"_s;
    EXPECT_EQ(teamLabel(crew), u"Алтай"_s);
    // A club named like its team would only repeat it as "Алтай, Алтай", so it is left out.
    crew.team.club = u"Алтай"_s;
    EXPECT_EQ(teamLabel(crew), u"Алтай"_s);
    crew.team.club = u"СШОР № 1"_s;
    EXPECT_EQ(teamLabel(crew), u"Алтай, СШОР № 1"_s);
}

TEST(ProtocolDraftTest, DraftProtocolsCarryThePlacedMark)
{
    ProtocolHeader header;
    header.kind = kResultProtocolKind;
    header.status = ProtocolStatusId::draft;
    std::vector<pdf::Block> content;
    content.push_back(pdf::Block(pdf::Paragraph::text(u"таблица"_s)));
    // The last argument starts the frame on a new page. The break has to sit on the first block,
    // here the mark: on a later block it would leave the mark behind on the page before.
    const std::vector<pdf::Block> frame = protocolFrame(header, content, ProtocolSignatures{}, true);
    const auto* mark = std::get_if<pdf::PageText>(&frame.front().content);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(frame.front().pageBreakBefore);
    EXPECT_EQ(mark->text.text, u"ЧЕРНОВИК"_s);
    EXPECT_EQ(mark->text.position, QPointF(190, 250));
    EXPECT_EQ(mark->text.style.size, 90);
    EXPECT_EQ(mark->text.style.bold, true);
    EXPECT_EQ(mark->text.style.color, QColor(u"#c62828"_s));
    EXPECT_DOUBLE_EQ(mark->text.opacity, 0.22);

    // The watermark shares the mark's word, weight and colour but is fainter, 0.12 against 0.22.
    const pdf::Watermark watermark = draftWatermark();
    EXPECT_EQ(watermark.text, u"ЧЕРНОВИК"_s);
    EXPECT_EQ(watermark.style.bold, true);
    EXPECT_EQ(watermark.style.color, QColor(u"#c62828"_s));
    EXPECT_DOUBLE_EQ(watermark.opacity, 0.12);

    for (const QString& status : {ProtocolStatusId::preliminary, ProtocolStatusId::official}) {
        header.status = status;
        const std::vector<pdf::Block> clean = protocolFrame(header, content, ProtocolSignatures{});
        // The first block is the one to look at, because that is where a draft carries its mark.
        EXPECT_FALSE(std::holds_alternative<pdf::PageText>(clean.front().content)) << status.toStdString();
    }
    header.status.reset(); // start protocols
    EXPECT_FALSE(std::holds_alternative<pdf::PageText>(protocolFrame(header, content, {}).front().content));
}

} // namespace
} // namespace plyx
