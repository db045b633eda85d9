// Result workbooks as a spreadsheet program reads them (openpyxl): sheet names, merged ranges, widths, heights, fonts, fills,
// print titles and page setup of each kind of protocol, and texts that XML
// would otherwise break.

#include "documents/spreadsheet/ResultWorkbook.h"
#include "core/vocabulary.h"
#include "documents/ResultFixture.h"
#include "support/Readers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace plyx::test {
namespace {

using namespace Qt::StringLiterals;

// Every sheet with its merged ranges, column widths, row heights, page
// setup and each written cell's value and style.
const char kDumpScript[] = R"PY(
import json, sys
import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])

def color(c):
    return None if c is None or c.type != 'rgb' else c.rgb

sheets = []
for ws in wb.worksheets:
    widths = {}
    for dim in ws.column_dimensions.values():
        if dim.width:
            for i in range(dim.min, dim.max + 1):
                widths[openpyxl.utils.get_column_letter(i)] = dim.width
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            b = c.border
            cells[c.coordinate] = {
                'v': c.value,
                'font': c.font.name, 'size': c.font.sz, 'bold': bool(c.font.b), 'color': color(c.font.color),
                'fill': c.fill.fgColor.rgb if c.fill.fill_type == 'solid' else None,
                'h': c.alignment.horizontal, 'v_align': c.alignment.vertical, 'wrap': bool(c.alignment.wrap_text),
                'border': [s.style for s in (b.left, b.right, b.top, b.bottom)],
                'borderColor': color(b.left.color) if b.left is not None else None,
            }
    m = ws.page_margins
    sheets.append({
        'name': ws.title,
        'merged': sorted(str(r) for r in ws.merged_cells.ranges),
        'widths': widths,
        'heights': {str(k): v.height for k, v in ws.row_dimensions.items() if v.height is not None},
        'cells': cells,
        'titles': ws.print_title_rows,
        'orientation': ws.page_setup.orientation,
        'paper': str(ws.page_setup.paperSize),
        'fitToPage': bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
        # An absent attribute holds the format's default of 1.
        'fitToWidth': 1 if ws.page_setup.fitToWidth is None else ws.page_setup.fitToWidth,
        'fitToHeight': 1 if ws.page_setup.fitToHeight is None else ws.page_setup.fitToHeight,
        'margins': [m.left, m.right, m.top, m.bottom, m.header, m.footer],
        'grid': ws.sheet_view.showGridLines,
    })
print(json.dumps({'creator': wb.properties.creator,
                  'created': wb.properties.created.strftime('%Y-%m-%dT%H:%M:%S'),
                  'sheets': sheets}, ensure_ascii=False))
)PY";

// Widths are stored in whole pixels of a 7-pixel character, so rounding can move one by at most
// half a pixel, 0.5 / 7 or about 0.071 characters. The extra 0.001 absorbs decimal rounding in the
// stored number.
constexpr double kHalfPixel = 0.5 / 7 + 1e-3;

// Holds the five characters XML reserves: double quote, ampersand, both angle brackets and
// apostrophe. Comparing it after reading back catches a missing escape, which breaks the XML, as
// well as a double one, which leaves entities in the text.
const QString kHostile = u"Клуб \"Порог\" & <Шивера> 'А'"_s;

// A sheet as read back; rows count from 1 as the spreadsheet shows them.
struct ReadSheet {
    // One entry of the script's `sheets` array. Missing keys turn into Qt's default values, so a
    // lookup that fails shows up as a failed expectation and not as a crash.
    QJsonObject json;

    QString name() const { return json[u"name"].toString(); }
    // Gives an empty object for a cell the script left out, that is, one with neither a value nor
    // a style.
    QJsonObject cell(const QString& ref) const { return json[u"cells"][ref].toObject(); }
    // The lookup runs on a temporary, non-const object, where a missing key reads as null. So
    // `isNull()` holds for a cell never written as well as for one written empty; a test that must
    // tell them apart has to look at the style too.
    QJsonValue value(const QString& ref) const { return cell(ref)[u"v"]; }
    // Empty for a numeric cell as well, because `toString()` does not convert numbers. Comparing
    // with "1" here therefore also proves that the cell holds text.
    QString text(const QString& ref) const { return value(ref).toString(); }
    // A row without a height of its own gives -1, which can't match an expected height.
    double height(int row) const { return json[u"heights"][QString::number(row)].toDouble(-1); }
    // Excel stores a width w as w plus the 5-pixel cell padding in 7-pixel
    // characters, and keeps widths in whole pixels.
    double width(const QString& column) const { return json[u"widths"][column].toDouble(-1) - 5.0 / 7; }
    // Needs the exact range, top left to bottom right, as in "A1:K1"; a larger range that covers
    // it does not count.
    bool merged(const QString& range) const { return json[u"merged"].toArray().contains(range); }
    // A sheet without repeated rows gives JSON null or an empty text, and both become an empty
    // string here.
    QString titles() const { return json[u"titles"].toString(); }
    // The first row whose column A reads `text`; 0 when none.
    int rowOf(const QString& text) const
    {
        // Taken out once, so that the loop does not look up the whole cell map again for each row.
        const QJsonObject cells = json[u"cells"].toObject();
        // Rows up to 999 are searched, far beyond the few rows these tests write. Gaps don't stop
        // the search, because empty rows separate the blocks of a sheet.
        for (int row = 1; row < 1000; ++row)
            if (cells[u"A"_s + QString::number(row)][u"v"].toString() == text)
                return row;
        return 0;
    }
};

// The whole output of the dump script: the workbook's properties and its sheets in workbook order.
struct ReadBook {
    QJsonObject json;

    QString creator() const { return json[u"creator"].toString(); }
    // Formatted without a time zone, so a caller that compares it with a real time must say which
    // zone it is in.
    QString created() const { return json[u"created"].toString(); }
    int count() const { return int(json[u"sheets"].toArray().size()); }
    // Counts from 0. An index past the end gives an empty sheet whose checks then fail.
    ReadSheet sheet(int i) const { return {json[u"sheets"][i].toObject()}; }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < count(); ++i)
            out.push_back(sheet(i).name());
        return out;
    }
};

// Builds a cell reference from a column letter and a row counted from 1: ("F", 12) gives "F12".
QString ref(const char* column, int row)
{
    return QString::fromLatin1(column) + QString::number(row);
}

// A small protocol of each kind, with a preliminary header.
ResultDocumentData protocol(decltype(ResultDocumentData::content) content)
{
    // The parameter has the type of the `content` member itself, so each test passes the data of
    // its own protocol kind and shares the same header and signatures.
    ResultDocumentData data;
    data.discipline = u"sprint"_s;
    // The status is held twice, here as an enum and below in `meta` as an id. Keep the two in step
    // when changing either.
    data.status = ProtocolStatus::Preliminary;
    data.meta.kind = kResultProtocolKind;
    data.meta.competitionTitle = u"Кубок Алтая"_s;
    data.meta.status = ProtocolStatusId::preliminary;
    // The standard test finds this row by its exact text, including the en dash, and counts the
    // following header rows from it.
    data.meta.dates = u"5–7 июля 2024 г."_s;
    data.meta.place = u"Республика Алтай, р. Катунь"_s;
    data.meta.discipline = u"Спринт-R4"_s;
    data.meta.categoryTitle = u"R4 мужчины"_s;
    data.signatures.chiefJudge = u"Соколова А.И. (ВК)"_s;
    data.signatures.chiefSecretary = u"Орлов П."_s;
    data.signatures.rules = u"Правила 2022"_s;
    data.content = std::move(content);
    return data;
}

// Makes a finished crew, or one without a result when `resultCs` is empty: it then has no place
// and carries a short status instead. Times are in hundredths of a second, so 9000 is 01:30,00.
ProtocolResultRow resultRow(int position, const QString& team, std::optional<int> number, OptCs resultCs)
{
    ProtocolResultRow row;
    row.position = position;
    row.team = team;
    row.number = number;
    row.roster = u"Иванов И.И., Петров П.П."_s;
    row.territory = u"Алтайский край"_s;
    // Time and result are equal because the row gets no penalty.
    row.timeCs = resultCs;
    row.resultCs = resultCs;
    // The position doubles as the place, so rows must be passed in order of result.
    row.place = resultCs ? std::optional<int>(position) : std::nullopt;
    row.statusShort = resultCs ? QString() : u"Н/СТ"_s;
    return row;
}

class WorkbookExcelTest : public ResultFixture {
protected:
    void SetUp() override
    {
        PLYX_REQUIRE_READER(openpyxlMissing());
        ResultFixture::SetUp();
    }

    // The script opens the path it gets as its first argument; the Cyrillic file name makes the
    // reading side cope with a name outside ASCII.
    ReadBook read(const QByteArray& xlsx) { return {pythonReadBack(kDumpScript, xlsx, u"протокол.xlsx"_s)}; }

    // Writes the sheets with a fixed creation time, which lets the properties be compared with an
    // exact string.
    ReadBook read(std::vector<ResultSheetSource> sheets, const PrintOptions& print = {})
    {
        return read(resultWorkbook(sheets, WorkbookOptions{print, kCreated}));
    }

    // Given in UTC so that the expected text does not depend on the time zone of the machine
    // running the tests.
    const QDateTime kCreated = QDateTime(QDate(2024, 7, 5), QTime(9, 30, 15), QTimeZone::utc());
};

// ---- Every sheet ----------------------------------------------------------------------------

TEST_F(WorkbookExcelTest, PropertiesPageSetupAndSheetNames)
{
    const ResultDocumentData data = protocol(StandardResultData{{resultRow(1, u"Бия"_s, 1, 9000)}});
    // 20 letters, 10 characters of " [юниоры] " and 10 more letters make 40, beyond the 31 a sheet
    // name may have. The square brackets are not allowed in a sheet name either.
    const QString long40 = QString(20, u'ж') + u" [юниоры] "_s + QString(10, u'щ');
    // The first two names differ in a colon, a double space and letter case, the last two not at
    // all, so both pairs collide once they are cleaned up.
    const ReadBook book = read({{u"R4: мужчины"_s, data}, {u"r4  МУЖЧИНЫ"_s, data}, {long40, data}, {long40, data}});

    EXPECT_EQ(book.creator(), u"Плайксора"_s);
    EXPECT_EQ(book.created(), u"2024-07-05T09:30:15"_s);
    // Without the brackets, 20 + 8 characters leave room for 3 of the trailing letters: 31 in
    // total.
    const QString cleaned = QString(20, u'ж') + u" юниоры "_s + QString(3, u'щ');
    // Sheet names must differ by more than letter case, hence the suffix on the second. On the
    // last one the suffix has to fit within the limit, so the base is cut to 27 characters and "
    // (2)" fills it up to 31.
    EXPECT_EQ(book.names(), (QStringList{u"R4 мужчины"_s, u"r4 МУЖЧИНЫ (2)"_s, cleaned, cleaned.left(27) + u" (2)"_s}));
    for (int i = 0; i < book.count(); ++i) {
        const ReadSheet sheet = book.sheet(i);
        EXPECT_EQ(sheet.json[u"orientation"].toString(), u"landscape"_s) << i;
        EXPECT_EQ(sheet.json[u"paper"].toString(), u"9"_s) << i;
        EXPECT_TRUE(sheet.json[u"fitToPage"].toBool()) << i;
        EXPECT_EQ(sheet.json[u"fitToWidth"].toInt(), 1) << i;
        // Zero leaves the number of pages in height open. With 1, a long protocol would be shrunk
        // onto a single page.
        EXPECT_EQ(sheet.json[u"fitToHeight"].toInt(), 0) << i;
        EXPECT_EQ(sheet.json[u"margins"].toArray(), (QJsonArray{0.3, 0.3, 0.4, 0.4, 0.2, 0.2})) << i;
        // The default of true makes a missing flag fail the check, just as visible grid lines
        // would.
        EXPECT_FALSE(sheet.json[u"grid"].toBool(true)) << i;
    }
}

TEST_F(WorkbookExcelTest, TheWholePathFromTheDatabaseNamesSheetsByCategory)
{
    const CategoryId women = category(u"R6"_s, u"open"_s, u"F"_s);
    const CrewId a = namedCrew(cat, kHostile, 7);
    const CrewId b = namedCrew(women, u"Катунь"_s, 3);
    runOf(a, kSprintId, seconds(95.5));
    runOf(b, kSprintId, seconds(101));
    // Taken before the workbook is written, with two seconds of slack, as the lower bound for its
    // creation time.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);

    // The women's category is asked for first although its crew was created second, so the names
    // also show that sheets follow the order of the request. The men's sheet is therefore at index
    // 1.
    const ReadBook book = read(resultWorkbook(db, kSprintId, {categoryRecord(women), categoryRecord(cat)}));
    EXPECT_EQ(book.names(), (QStringList{categoryLabel(categoryRecord(women).key()),
                                         categoryLabel(categoryRecord(cat).key())}));
    // Text without a zone is parsed as local time. Setting the zone below keeps the clock reading
    // and declares it to be UTC; converting it instead would shift the time on a machine outside
    // UTC.
    QDateTime created = QDateTime::fromString(book.created(), Qt::ISODate);
    ASSERT_TRUE(created.isValid()) << qPrintable(book.created());
    created.setTimeZone(QTimeZone::utc());
    // Written now: no earlier than the start of this test (whole seconds).
    EXPECT_GE(created, before.addMSecs(-before.time().msec()));
    EXPECT_LE(created, QDateTime::currentDateTimeUtc());

    const ReadSheet men = book.sheet(1);
    const int header = men.rowOf(u"№ п/п"_s);
    ASSERT_GT(header, 0);
    EXPECT_EQ(men.value(ref("A", header + 1)).toInt(), 1);
    EXPECT_EQ(men.text(ref("B", header + 1)), kHostile);
    EXPECT_EQ(men.value(ref("C", header + 1)).toInt(), 7);
    // 95.5 seconds, the run time stored above, with a comma before the hundredths.
    EXPECT_EQ(men.text(ref("F", header + 1)), u"01:35,50"_s);
    // Nothing published yet: the draft line stands in the header in red.
    bool draftLine = false;
    // The draft line's row depends on which header lines are present, so all rows above the table
    // are searched.
    for (int row = 1; row < header; ++row)
        if (men.text(ref("A", row)) == u"ЧЕРНОВИК, не для публикации"_s) {
            draftLine = true;
            EXPECT_EQ(men.cell(ref("A", row))[u"color"].toString(), u"FFC62828"_s);
            EXPECT_TRUE(men.cell(ref("A", row))[u"bold"].toBool());
        }
    // Without this flag the test would pass when the line is missing altogether, since the checks
    // inside the loop would never run.
    EXPECT_TRUE(draftLine);
}

// ---- Standard -------------------------------------------------------------------------------

TEST_F(WorkbookExcelTest, StandardSheetHeaderTableAndFooter)
{
    // The second crew has neither a number nor a result. Its roster of 160 characters and the next
    // one's 130 wrap to different numbers of lines, which the row heights below must reflect.
    ProtocolResultRow tall = resultRow(2, kHostile, std::nullopt, std::nullopt);
    tall.roster = QString(160, u'р');
    ProtocolResultRow wrapped = resultRow(3, u"Бия"_s, 12, 12345);
    wrapped.roster = QString(130, u'р');
    ResultDocumentData data =
        protocol(StandardResultData{{resultRow(1, u"Катунь"_s, 5, 9000), tall, wrapped}});
    // Replaces the title of the fifth column, checked in the list of titles below.
    data.meta.territoryHeader = u"Субъект РФ"_s;
    data.signatures.publishedAt = u"05.07.2024 10:00"_s;
    const ReadSheet sheet = read({{u"R4"_s, data}}).sheet(0);

    // Header block: one merged row per line across the 11 columns.
    const int title = 1;
    EXPECT_EQ(sheet.text(ref("A", title)), u"Кубок Алтая"_s);
    EXPECT_TRUE(sheet.merged(u"A1:K1"_s));
    EXPECT_EQ(sheet.cell(ref("A", title))[u"size"].toDouble(), 12);
    EXPECT_TRUE(sheet.cell(ref("A", title))[u"bold"].toBool());
    EXPECT_EQ(sheet.cell(ref("A", title))[u"font"].toString(), u"Arial"_s);
    EXPECT_EQ(sheet.cell(ref("A", title))[u"h"].toString(), u"center"_s);
    // 17.4 + 8 is 25.4, which rounds to 25 points. The date line below, at size 10, comes to 22.5
    // and rounds up to 23.
    EXPECT_EQ(sheet.height(title), std::round(12 * 1.45 + 6 + 2));
    // Looked up by its text, since the number of header lines between the title and the dates is
    // not fixed here. The rows after it are counted from this one.
    const int dates = sheet.rowOf(u"5–7 июля 2024 г."_s);
    ASSERT_GT(dates, 0);
    EXPECT_EQ(sheet.cell(ref("A", dates))[u"size"].toDouble(), 10);
    EXPECT_EQ(sheet.height(dates), std::round(10 * 1.45 + 6 + 2));
    EXPECT_EQ(sheet.text(ref("A", dates + 1)), u"дата проведения"_s);
    EXPECT_EQ(sheet.cell(ref("A", dates + 1))[u"size"].toDouble(), 8);
    EXPECT_EQ(sheet.cell(ref("A", dates + 1))[u"color"].toString(), u"FF666666"_s);
    EXPECT_EQ(sheet.height(dates + 1), 14);
    EXPECT_EQ(sheet.text(ref("A", dates + 2)), u"Республика Алтай, р. Катунь"_s);
    EXPECT_EQ(sheet.text(ref("A", dates + 3)), u"место проведения"_s);
    // Two pairs of a value and its small caption, dates and place, take the four rows before it.
    const int category = dates + 4;
    EXPECT_EQ(sheet.text(ref("A", category)), u"R4 мужчины"_s);
    EXPECT_EQ(sheet.cell(ref("A", category))[u"h"].toString(), u"left"_s);
    // 17.4 + 16 is 33.4, so 33 points: the category line gets more space around it than the title
    // in the same size.
    EXPECT_EQ(sheet.height(category), std::round(12 * 1.45 + 10 + 4 + 2));

    // The table follows at once, its header repeated on every printed page.
    const int header = category + 1;
    EXPECT_EQ(sheet.rowOf(u"№ п/п"_s), header);
    // Absolute row references, for example "$9:$9" for a header in row 9.
    EXPECT_EQ(sheet.titles(), u"$%1:$%1"_s.arg(header));
    const QStringList titles{u"№ п/п"_s, u"Команда"_s, u"Номер"_s, u"Состав"_s, u"Субъект РФ"_s, u"Время"_s,
                             u"Штраф"_s, u"Результат"_s, u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s};
    const std::vector<double> widths = {6, 24, 8, 44, 18, 11, 11, 12, 9, 8, 14};
    for (int c = 0; c < 11; ++c) {
        // Adding to the letter works up to column Z, enough for the 11 columns here.
        const QString column(QChar(u'A' + c));
        const QJsonObject cell = sheet.cell(column + QString::number(header));
        EXPECT_EQ(cell[u"v"].toString(), titles[c]) << c;
        EXPECT_TRUE(cell[u"bold"].toBool()) << c;
        EXPECT_EQ(cell[u"size"].toDouble(), 9) << c;
        EXPECT_EQ(cell[u"fill"].toString(), u"FFEEEEEE"_s) << c;
        EXPECT_EQ(cell[u"border"].toArray(), (QJsonArray{u"thin"_s, u"thin"_s, u"thin"_s, u"thin"_s})) << c;
        EXPECT_EQ(cell[u"borderColor"].toString(), u"FF000000"_s) << c;
        EXPECT_NEAR(sheet.width(column), widths[std::size_t(c)], kHalfPixel) << c;
    }

    // Body: numbers stay numbers, a missing number leaves the cell empty,
    // heights follow the roster's wrapped lines.
    const int first = header + 1;
    EXPECT_EQ(sheet.value(ref("A", first)).toInt(), 1);
    // A number stored as text would sort wrongly and be left out of sums in a spreadsheet. The
    // place in column I, in contrast, is expected as text.
    EXPECT_TRUE(sheet.value(ref("A", first)).isDouble());
    EXPECT_TRUE(sheet.value(ref("C", first)).isDouble());
    EXPECT_EQ(sheet.text(ref("F", first)), u"01:30,00"_s);
    EXPECT_EQ(sheet.text(ref("I", first)), u"1"_s);
    EXPECT_EQ(sheet.cell(ref("B", first))[u"h"].toString(), u"left"_s);
    EXPECT_EQ(sheet.cell(ref("C", first))[u"h"].toString(), u"center"_s);
    EXPECT_EQ(sheet.cell(ref("C", first))[u"v_align"].toString(), u"center"_s);
    EXPECT_TRUE(sheet.cell(ref("D", first))[u"wrap"].toBool());
    // The script reports null unless the fill is solid, so a value that is not a string means no
    // background.
    EXPECT_FALSE(sheet.cell(ref("D", first))[u"fill"].isString());
    EXPECT_EQ(sheet.height(first), 16);
    EXPECT_EQ(sheet.text(ref("B", first + 1)), kHostile);
    EXPECT_TRUE(sheet.value(ref("C", first + 1)).isNull());
    // An empty value alone would also be read from a cell that was never written. The border
    // proves that the cell is there and the table grid has no hole.
    EXPECT_EQ(sheet.cell(ref("C", first + 1))[u"border"].toArray().first().toString(), u"thin"_s);
    // A crew without a result shows its short status in the result column.
    EXPECT_EQ(sheet.text(ref("H", first + 1)), u"Н/СТ"_s);
    // The longest roster gives 53 points and the one of 130 characters 40, against 16 for the
    // single line above.
    EXPECT_EQ(sheet.height(first + 1), 53);
    EXPECT_EQ(sheet.height(first + 2), 40);

    // Footer: one empty row, the signatures split at column 5, the small print.
    const int signatures = first + 4;
    EXPECT_TRUE(sheet.value(ref("A", first + 3)).isNull());
    EXPECT_TRUE(sheet.text(ref("A", signatures)).startsWith(u"Главный судья "_s));
    EXPECT_TRUE(sheet.text(ref("F", signatures)).startsWith(u"Главный секретарь "_s));
    // The 11 columns are split 5 to 6, and the two halves must not overlap, because a spreadsheet
    // program rejects overlapping merged ranges.
    EXPECT_TRUE(sheet.merged(u"A%1:E%1"_s.arg(signatures)));
    EXPECT_TRUE(sheet.merged(u"F%1:K%1"_s.arg(signatures)));
    EXPECT_EQ(sheet.cell(ref("F", signatures))[u"h"].toString(), u"right"_s);
    EXPECT_EQ(sheet.cell(ref("A", signatures))[u"size"].toDouble(), 10);
    EXPECT_EQ(sheet.height(signatures), 22);
    EXPECT_EQ(sheet.text(ref("A", signatures + 1)), u"Время публикации: 05.07.2024 10:00"_s);
    EXPECT_EQ(sheet.cell(ref("A", signatures + 1))[u"size"].toDouble(), 9);
    EXPECT_EQ(sheet.text(ref("A", signatures + 2)), u"Расчёты выполнены по: Правила 2022"_s);
    EXPECT_EQ(sheet.cell(ref("A", signatures + 2))[u"size"].toDouble(), 7);
    EXPECT_EQ(sheet.text(ref("A", signatures + 3)), u"Сформировано в программе «Плайксора»"_s);
    EXPECT_EQ(sheet.cell(ref("A", signatures + 3))[u"size"].toDouble(), 6);
    EXPECT_EQ(sheet.cell(ref("A", signatures + 3))[u"color"].toString(), u"FF666666"_s);
    EXPECT_TRUE(sheet.merged(u"A%1:K%1"_s.arg(signatures + 3)));
}

// ---- Slalom ---------------------------------------------------------------------------------

SlalomProtocolRow slalomRow(int position, const QString& team, int bestAttempt)
{
    // Attempt 1 takes 10000 + 500 = 10500 hundredths and attempt 2 takes 10100 + 0 = 10100.
    // `bestAttempt`, 1 or 2, says which one is marked as best; it is not derived from these sums,
    // so a test can mark either.
    SlalomProtocolRow row;
    row.position = position;
    row.team = team;
    row.number = position + 10;
    row.roster = QString(100, u'р');
    row.territory = u"Алтай"_s;
    for (std::size_t k = 0; k < 2; ++k) {
        AttemptCells& a = row.attempts[k];
        a.timeCs = 10000 + Cs(k) * 100;
        a.penaltyCs = k == 0 ? 500 : 0;
        // Reading through the optional is allowed because the time was set just above.
        a.resultCs = *a.timeCs + a.penaltyCs;
        // The first gate is empty in both attempts, the second has 5 in the first attempt alone
        // and the third has 50 in both. The penalty above is set separately and is not the sum of
        // the gates.
        a.gates = {std::nullopt, k == 0 ? std::optional<int>(5) : std::nullopt, std::optional<int>(50)};
        a.best = int(k) + 1 == bestAttempt;
    }
    // Turns the 1-based attempt into an index, so a `bestAttempt` of 0 would read outside the
    // array.
    row.bestCs = row.attempts[std::size_t(bestAttempt - 1)].resultCs;
    row.place = position;
    row.points = 100;
    return row;
}

TEST_F(WorkbookExcelTest, SlalomBeforeApprovalTakesTwoRowsPerCrewWithGates)
{
    // The 3 is the number of gates and decides how many gate columns stand between the attempt
    // number and the time.
    const ReadSheet sheet =
        read({{u"R4"_s, protocol(SlalomResultData{3, {slalomRow(1, kHostile, 2), slalomRow(2, u"Бия"_s, 1)}})}})
            .sheet(0);
    const int header = sheet.rowOf(u"№ п/п"_s);
    ASSERT_GT(header, 0);
    EXPECT_EQ(sheet.height(header), 30);
    EXPECT_EQ(sheet.titles(), u"$%1:$%1"_s.arg(header));
    // 6 crew columns, 3 gates, then time, penalty, result, place, points, rank: A..O.
    const QStringList titles{u"Поп."_s, u"1"_s, u"2"_s, u"3"_s, u"Время"_s, u"Штраф"_s, u"Результат"_s,
                             u"Место"_s, u"Очки"_s, u"Выполнение разряда"_s};
    // Ten titles starting at column F end at O, the last of the 15 columns.
    for (int k = 0; k < titles.size(); ++k) {
        const QString column(QChar(u'F' + k));
        EXPECT_EQ(sheet.text(column + QString::number(header)), titles[k]) << k;
        EXPECT_EQ(sheet.cell(column + QString::number(header))[u"size"].toDouble(), 8) << k;
    }
    EXPECT_TRUE(sheet.merged(u"A1:O1"_s));
    const std::vector<std::pair<QString, double>> widths = {
        {u"A"_s, 6}, {u"B"_s, 22}, {u"D"_s, 36}, {u"F"_s, 6}, {u"J"_s, 10}, {u"L"_s, 11}, {u"M"_s, 8}, {u"O"_s, 12}};
    for (const auto& [column, width] : widths)
        EXPECT_NEAR(sheet.width(column), width, kHalfPixel) << qPrintable(column);
    for (const char* column : {"G", "H", "I"})
        EXPECT_NEAR(sheet.width(QString::fromLatin1(column)), 4.6, kHalfPixel) << column;

    const int first = header + 1;
    // What belongs to the crew as a whole spans both attempt rows. Columns F to L stay unmerged
    // because they differ between attempts.
    for (const char* column : {"A", "B", "C", "D", "E", "M", "N", "O"})
        EXPECT_TRUE(sheet.merged(u"%1%2:%1%3"_s.arg(QLatin1String(column)).arg(first).arg(first + 1))) << column;
    EXPECT_EQ(sheet.text(ref("B", first)), kHostile);
    EXPECT_EQ(sheet.cell(ref("B", first))[u"size"].toDouble(), 9);
    EXPECT_EQ(sheet.cell(ref("A", first))[u"h"].toString(), u"center"_s);
    // Attempt rows: number, gate seconds (0 for a clean gate), time triple.
    EXPECT_EQ(sheet.value(ref("F", first)).toInt(), 1);
    EXPECT_EQ(sheet.value(ref("F", first + 1)).toInt(), 2);
    // The default of -1 keeps a missing value from passing as the expected 0.
    EXPECT_EQ(sheet.value(ref("G", first)).toInt(-1), 0);
    EXPECT_EQ(sheet.value(ref("H", first)).toInt(), 5);
    EXPECT_EQ(sheet.value(ref("H", first + 1)).toInt(-1), 0);
    EXPECT_EQ(sheet.value(ref("I", first)).toInt(), 50);
    EXPECT_EQ(sheet.text(ref("J", first)), u"01:40,00"_s);
    EXPECT_EQ(sheet.text(ref("K", first)), u"00:05,00"_s);
    EXPECT_EQ(sheet.cell(ref("J", first))[u"size"].toDouble(), 8);
    // The best attempt, second for the first crew and first for the next.
    for (const char* column : {"F", "G", "J", "L"}) {
        // Row `first` is the first crew's slower attempt and must stay plain, `first + 1` is its
        // best. `first + 2` is already the second crew, whose first attempt is the marked one.
        EXPECT_FALSE(sheet.cell(ref(column, first))[u"bold"].toBool()) << column;
        EXPECT_FALSE(sheet.cell(ref(column, first))[u"fill"].isString()) << column;
        EXPECT_TRUE(sheet.cell(ref(column, first + 1))[u"bold"].toBool()) << column;
        EXPECT_EQ(sheet.cell(ref(column, first + 1))[u"fill"].toString(), u"FFE3EFE6"_s) << column;
        EXPECT_EQ(sheet.cell(ref(column, first + 2))[u"fill"].toString(), u"FFE3EFE6"_s) << column;
    }
    // 100 roster characters at 8 pt in 36 wide: 3 lines, 36 points shared by both rows.
    EXPECT_EQ(sheet.height(first), 18);
    EXPECT_EQ(sheet.height(first + 1), 18);
    // Two crews of two rows end at `first + 3`, followed by one empty row.
    EXPECT_TRUE(sheet.text(ref("A", first + 5)).startsWith(u"Главный судья"_s));
}

TEST_F(WorkbookExcelTest, ApprovedSlalomShowsBothAttemptsSideBySide)
{
    ResultDocumentData data = protocol(SlalomResultData{3, {slalomRow(1, u"Бия"_s, 2)}});
    // This flag alone switches the layout here: the status set by `protocol()` is still
    // preliminary.
    data.official = true;
    const ReadSheet sheet = read({{u"R4"_s, data}}).sheet(0);
    const int header = sheet.rowOf(u"№ п/п"_s);
    ASSERT_GT(header, 0);
    // Joins two corners into a range, for example "F9:H9" from ("F", 9, "H", 9).
    const auto range = [&](const char* from, int r1, const char* to, int r2) {
        return u"%1%2:%3%4"_s.arg(QLatin1String(from)).arg(r1).arg(QLatin1String(to)).arg(r2);
    };
    for (const char* column : {"A", "B", "C", "D", "E", "L", "M", "N", "O"})
        EXPECT_TRUE(sheet.merged(range(column, header, column, header + 1))) << column;
    EXPECT_TRUE(sheet.merged(range("F", header, "H", header)));
    EXPECT_TRUE(sheet.merged(range("I", header, "K", header)));
    EXPECT_EQ(sheet.text(ref("F", header)), u"1-я попытка"_s);
    EXPECT_EQ(sheet.text(ref("I", header)), u"2-я попытка"_s);
    EXPECT_EQ(sheet.text(ref("K", header + 1)), u"Результат"_s);
    EXPECT_EQ(sheet.text(ref("L", header)), u"Лучшая попытка"_s);
    EXPECT_EQ(sheet.height(header), 18);
    EXPECT_EQ(sheet.height(header + 1), 18);
    // Both header rows must repeat, or later pages would show the column titles without the
    // attempt they belong to.
    EXPECT_EQ(sheet.titles(), u"$%1:$%2"_s.arg(header).arg(header + 1));

    // The header takes two rows and each crew now takes one.
    const int row = header + 2;
    // The result of the second attempt, 10100 hundredths.
    EXPECT_EQ(sheet.text(ref("L", row)), u"01:41,00"_s);
    for (const char* column : {"I", "J", "K"}) {
        EXPECT_TRUE(sheet.cell(ref(column, row))[u"bold"].toBool()) << column;
        EXPECT_EQ(sheet.cell(ref(column, row))[u"fill"].toString(), u"FFE3EFE6"_s) << column;
    }
    // The first attempt is not the best one, so its cells stay plain.
    EXPECT_FALSE(sheet.cell(ref("F", row))[u"bold"].toBool());
    EXPECT_NEAR(sheet.width(u"D"_s), 36, kHalfPixel);
    // 100 characters at 9 pt in 36 wide: 3 lines.
    EXPECT_EQ(sheet.height(row), 40);
}

// ---- Parallel sprint ------------------------------------------------------------------------

// ---- Parallel sprint ------------------------------------------------------------------------

ResultDocumentData parallelProtocol()
{
    ParallelResultData parallel;
    parallel.places = {resultRow(1, kHostile, 4, 8000), resultRow(2, u"Бия"_s, 9, 8500)};
    HeatRow first;
    first.heat = 1;
    first.round = u"1/2 финала"_s;
    first.plannedTime = u"10:30"_s;
    first.top = {kHostile, u"01:20,00"_s, true};
    first.bottom = {u"Бия"_s, u"01:25,00"_s, false};
    first.advances = kHostile;
    // Copies round, planned time, crews, times and `advances`, then swaps the winner. The lane in
    // bold thus has to follow the winner flags, since the times and the advancing crew are the
    // same in both heats.
    HeatRow second = first;
    second.heat = 2;
    second.top.winner = false;
    second.bottom.winner = true;
    parallel.heats = {first, second};
    return protocol(std::move(parallel));
}

TEST_F(WorkbookExcelTest, ParallelSprintWithHeatsTable)
{
    // The print option decides whether the table of heats is written below the places.
    const ReadSheet sheet = read({{u"R4"_s, parallelProtocol()}}, PrintOptions{true}).sheet(0);
    const int places = sheet.rowOf(u"№ п/п"_s);
    ASSERT_GT(places, 0);
    EXPECT_EQ(sheet.text(ref("B", places + 1)), kHostile);
    const int caption = places + 4; // two crews, one empty row
    EXPECT_TRUE(sheet.value(ref("A", places + 3)).isNull());
    EXPECT_EQ(sheet.text(ref("A", caption)), u"Таблица заездов"_s);
    EXPECT_TRUE(sheet.merged(u"A%1:K%1"_s.arg(caption)));
    EXPECT_TRUE(sheet.cell(ref("A", caption))[u"bold"].toBool());
    EXPECT_EQ(sheet.cell(ref("A", caption))[u"size"].toDouble(), 10);
    EXPECT_EQ(sheet.height(caption), 20);

    const int heats = caption + 1;
    EXPECT_EQ(sheet.text(ref("A", heats)), u"Заезд"_s);
    EXPECT_EQ(sheet.text(ref("F", heats)), u"Дорожка 2"_s);
    EXPECT_TRUE(sheet.merged(u"F%1:H%1"_s.arg(heats)));
    EXPECT_EQ(sheet.text(ref("I", heats)), u"Результат"_s);
    EXPECT_TRUE(sheet.merged(u"I%1:J%1"_s.arg(heats)));
    EXPECT_EQ(sheet.text(ref("K", heats)), u"Прошёл дальше"_s);
    // The merges are repeated in each row of the body, as a merged header does not extend to the
    // rows below it.
    EXPECT_TRUE(sheet.merged(u"F%1:H%1"_s.arg(heats + 1)));
    EXPECT_TRUE(sheet.merged(u"I%1:J%1"_s.arg(heats + 2)));
    // Shared columns take the wider of the two tables' widths.
    const std::vector<std::pair<QString, double>> widths = {{u"A"_s, 6},        {u"B"_s, 24},      {u"C"_s, 13},
                                                            {u"D"_s, 44},       {u"F"_s, 34.0 / 3}, {u"G"_s, 34.0 / 3},
                                                            {u"H"_s, 12},       {u"I"_s, 9},       {u"J"_s, 8.5},
                                                            {u"K"_s, 22}};
    for (const auto& [column, width] : widths)
        EXPECT_NEAR(sheet.width(column), width, kHalfPixel) << qPrintable(column);

    EXPECT_EQ(sheet.value(ref("A", heats + 1)).toInt(), 1);
    EXPECT_EQ(sheet.text(ref("C", heats + 1)), u"10:30"_s);
    EXPECT_EQ(sheet.text(ref("D", heats + 1)), kHostile);
    // The winner's lane is bold: D for lane 1 in the first heat, F for lane 2 in the second.
    EXPECT_TRUE(sheet.cell(ref("D", heats + 1))[u"bold"].toBool());
    EXPECT_FALSE(sheet.cell(ref("F", heats + 1))[u"bold"].toBool());
    EXPECT_FALSE(sheet.cell(ref("D", heats + 2))[u"bold"].toBool());
    EXPECT_TRUE(sheet.cell(ref("F", heats + 2))[u"bold"].toBool());
    EXPECT_EQ(sheet.text(ref("I", heats + 1)), u"01:25,00"_s);
    EXPECT_EQ(sheet.cell(ref("I", heats + 1))[u"h"].toString(), u"center"_s);
    EXPECT_TRUE(sheet.text(ref("A", heats + 4)).startsWith(u"Главный судья"_s));
    // The places header must not repeat above the heats.
    EXPECT_EQ(sheet.titles(), QString());
}

TEST_F(WorkbookExcelTest, ParallelSprintWithoutTablesRepeatsThePlacesHeader)
{
    const ReadSheet sheet = read({{u"R4"_s, parallelProtocol()}}, PrintOptions{false}).sheet(0);
    const int places = sheet.rowOf(u"№ п/п"_s);
    ASSERT_GT(places, 0);
    EXPECT_EQ(sheet.titles(), u"$%1:$%1"_s.arg(places));
    // A row of 0 means that the text does not occur in column A.
    EXPECT_EQ(sheet.rowOf(u"Таблица заездов"_s), 0);
    EXPECT_EQ(sheet.rowOf(u"Заезд"_s), 0);
    // The signatures move up to where the caption of the heats would stand: two crews, one empty
    // row, then the footer.
    EXPECT_TRUE(sheet.text(ref("A", places + 4)).startsWith(u"Главный судья"_s));
}

// ---- Combined -------------------------------------------------------------------------------

TEST_F(WorkbookExcelTest, CombinedSheetPairsPlaceAndPointsPerDiscipline)
{
    CombinedResultData combined;
    combined.disciplines = {u"sprint"_s, u"slalom"_s};
    combined.heldCount = 1;
    CombinedDocumentRow winner;
    winner.position = 1;
    winner.team = kHostile;
    winner.number = 3;
    winner.roster = u"Иванов И.И."_s;
    // Cells are keyed by discipline. Slalom gets none, so its pair has to stay empty in the sheet.
    winner.cells[u"sprint"_s] = CombinedDocumentCell{1, 100, QString()};
    winner.total = 100;
    winner.place = 1;
    // A crew with no number, total or place. Its flag is what calls for the rule note under the
    // table.
    CombinedDocumentRow none;
    none.position = 2;
    none.team = u"Бия"_s;
    none.showNoFinishRule = true;
    combined.rows = {winner, none};
    const ResultDocumentData data = protocol(combined);
    const ReadSheet sheet = read({{u"R4"_s, data}}).sheet(0);

    // The arguments are the disciplines held and planned, 1 of 2. The expected text comes from the
    // production function, so this checks that the note reaches the sheet and not how it is
    // worded.
    const std::optional<QString> note = combinedNote(ProtocolStatus::Preliminary, 1, 2);
    ASSERT_TRUE(note);
    EXPECT_GT(sheet.rowOf(*note), 0);
    const int header = sheet.rowOf(u"№ п/п"_s);
    ASSERT_GT(header, 0);
    // Five crew columns, two for each of the two disciplines, then total, place and rank make 12,
    // so the last is L.
    EXPECT_TRUE(sheet.merged(u"A1:L1"_s));
    EXPECT_EQ(sheet.text(ref("F", header)), disciplineLabel(u"sprint"_s));
    EXPECT_TRUE(sheet.merged(u"F%1:G%1"_s.arg(header)));
    EXPECT_EQ(sheet.text(ref("H", header)), disciplineLabel(u"slalom"_s));
    EXPECT_TRUE(sheet.merged(u"H%1:I%1"_s.arg(header)));
    EXPECT_EQ(sheet.text(ref("F", header + 1)), u"Место"_s);
    EXPECT_EQ(sheet.text(ref("I", header + 1)), u"Очки"_s);
    for (const char* column : {"A", "E", "J", "K", "L"})
        EXPECT_TRUE(sheet.merged(u"%1%2:%1%3"_s.arg(QLatin1String(column)).arg(header).arg(header + 1))) << column;
    EXPECT_EQ(sheet.text(ref("J", header)), u"Общая сумма"_s);
    EXPECT_EQ(sheet.text(ref("L", header)), u"Выполнение разряда"_s);
    EXPECT_EQ(sheet.height(header), 18);
    EXPECT_EQ(sheet.titles(), u"$%1:$%2"_s.arg(header).arg(header + 1));
    const std::vector<std::pair<QString, double>> widths = {
        {u"D"_s, 40}, {u"E"_s, 16}, {u"F"_s, 8}, {u"I"_s, 8}, {u"J"_s, 10}, {u"K"_s, 8}, {u"L"_s, 12}};
    for (const auto& [column, width] : widths)
        EXPECT_NEAR(sheet.width(column), width, kHalfPixel) << qPrintable(column);

    const int row = header + 2;
    EXPECT_EQ(sheet.text(ref("B", row)), kHostile);
    // Place and points of a discipline are written as text, while the total in column J stays a
    // number.
    EXPECT_EQ(sheet.text(ref("F", row)), u"1"_s);
    EXPECT_EQ(sheet.text(ref("G", row)), u"100"_s);
    EXPECT_TRUE(sheet.value(ref("H", row)).isNull());
    EXPECT_EQ(sheet.value(ref("J", row)).toInt(), 100);
    EXPECT_TRUE(sheet.value(ref("J", row)).isDouble());
    EXPECT_EQ(sheet.text(ref("K", row)), combinedPlaceText(winner));
    // A missing total leaves the cell empty; a 0 here would look like a real score.
    EXPECT_TRUE(sheet.value(ref("J", row + 1)).isNull());
    EXPECT_EQ(sheet.text(ref("K", row + 1)), combinedPlaceText(none));
    EXPECT_EQ(sheet.cell(ref("B", row))[u"h"].toString(), u"left"_s);
    EXPECT_EQ(sheet.cell(ref("F", row))[u"h"].toString(), u"center"_s);

    // The note follows the second crew directly. The empty row comes after it, before the
    // signatures.
    const int rule = row + 2;
    EXPECT_EQ(sheet.text(ref("A", rule)), kNoFinishRuleNote);
    EXPECT_TRUE(sheet.merged(u"A%1:L%1"_s.arg(rule)));
    EXPECT_EQ(sheet.cell(ref("A", rule))[u"size"].toDouble(), 7);
    EXPECT_EQ(sheet.cell(ref("A", rule))[u"color"].toString(), u"FF666666"_s);
    EXPECT_TRUE(sheet.text(ref("A", rule + 2)).startsWith(u"Главный судья"_s));
}

} // namespace
} // namespace plyx::test
