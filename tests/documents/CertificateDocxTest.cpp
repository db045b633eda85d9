// The certificates' Word file: a well-formed package, the layout as a word
// processor reads it back (python-docx, when installed), texts that XML would
// choke on, and saving through the host's dialog.

#include "documents/certificates/CertificatesDocx.h"

#include "core/CompetitionFixture.h"
#include "support/Readers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <zip.h>

#include <map>

namespace plyx::test {
namespace {

using namespace certificate_docx;

// ---- Reading the package back -------------------------------------------------------

// Every entry of the archive by name; fails the test when it is no zip.
std::map<QString, QByteArray> unzip(const QByteArray& bytes)
{
    std::map<QString, QByteArray> entries;
    zip_error_t error;
    // libzip needs the error object initialised before it writes to it, and both ways out of this
    // function release it with zip_error_fini.
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, so it reads straight from the caller's
    // QByteArray. The bytes have to stay alive until zip_close below.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    // ZIP_CHECKCONS asks for extra consistency checks between the archive's headers, so a package
    // that a lenient reader would still open can fail here. A null source skips the open and ends
    // in the same failure branch.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        ADD_FAILURE() << "not a zip archive: " << zip_error_strerror(&error);
        // The archive takes over the source only when the open succeeds. After a failed open the
        // source still belongs to this function and has to be freed here.
        zip_source_free(source);
        zip_error_fini(&error);
        return entries;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A bad entry is reported and skipped without ending the loop, so one run can show several
        // broken entries.
        if (zip_stat_index(archive, index, 0, &stat) != 0) {
            ADD_FAILURE() << "unreadable entry " << i;
            continue;
        }
        // stat.size is the uncompressed size, so one zip_fread can fill the buffer. The memory
        // starts uninitialised, which is why the count that was read is compared with the size
        // below.
        QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        // The -1 stands for an entry that would not open. It makes the comparison fail even for an
        // entry of size 0, where a result of 0 would have looked like success.
        const zip_int64_t read = file ? zip_fread(file, data.data(), stat.size) : -1;
        if (file)
            zip_fclose(file);
        EXPECT_EQ(read, static_cast<zip_int64_t>(stat.size)) << stat.name;
        entries[QString::fromUtf8(stat.name)] = data;
    }
    zip_close(archive); // read-only: frees the source too
    return entries;
}

// Empty when the XML reads to its end without an error.
QString xmlError(const QByteArray& xml)
{
    // QXmlStreamReader finds errors as it advances, so the whole document has to be read before
    // hasError means anything. atEnd also turns true after an error, so malformed input ends the
    // loop.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() + u" at line "_s + QString::number(reader.lineNumber()) : QString();
}

// The text of every paragraph of the body, cells included; a tab reads "\t",
// a line break "\n".
QStringList paragraphTexts(const QByteArray& documentXml)
{
    // Paragraphs land in one flat list in document order, table cells and body alike. Each w:p
    // pushes an empty string that later text is appended to, so an empty paragraph still counts as
    // an entry, and text has to sit inside a paragraph for back() to be valid.
    QStringList texts;
    QXmlStreamReader reader(documentXml);
    // w:tab has two meanings in WordprocessingML: inside a run it is a tab character, while under
    // the paragraph's w:tabs it defines a tab stop. The date line has both, and without this flag
    // its stop would add a second "\t" to the text.
    bool inRun = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Names are compared with their literal "w:" prefix, not by namespace, so the writer has
        // to keep that prefix for this helper to find anything.
        const QStringView name = reader.qualifiedName();
        if (reader.isStartElement()) {
            if (name == u"w:p")
                texts.push_back({});
            else if (name == u"w:r")
                inRun = true;
            else if (name == u"w:t")
                texts.back() += reader.readElementText();
            else if (name == u"w:tab" && inRun)
                texts.back() += u'\t';
            else if (name == u"w:br" && inRun)
                texts.back() += u'\n';
        } else if (reader.isEndElement() && name == u"w:r") {
            inRun = false;
        }
    }
    // Broken XML fails the test here, but the paragraphs gathered before the error are still
    // returned, so the caller's comparison shows how far the reader got.
    EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    return texts;
}

QByteArray documentPart(const QByteArray& docx)
{
    // A missing part is reported without a fatal assertion and gives an empty array. xmlError then
    // calls that a premature end of document, so callers cannot mistake it for a valid body.
    const auto entries = unzip(docx);
    const auto it = entries.find(u"word/document.xml"_s);
    if (it == entries.end()) {
        ADD_FAILURE() << "no word/document.xml";
        return {};
    }
    return it->second;
}

// ---- Sets of certificates without a database ------------------------------------------

CertificateSet sampleSet(int count)
{
    // Two header lines and two paragraphs per certificate fix the line counts the tests rely on.
    // With count 0 the header, signature and date are still set, but there is no certificate to
    // print them on.
    CertificateSet set;
    set.header = {{u"Федерация рафтинга"_s, true, 11}, {u"Министерство спорта"_s, false, 10}};
    for (int i = 1; i <= count; ++i)
        set.certificates.push_back(
            {i, {u"Настоящая справка подтверждает, что Судья "_s + QString::number(i) + u" работал."_s,
                 u"Организатор: Федерация рафтинга."_s}});
    set.signature = u"Соколова А.И. (ВК)"_s;
    set.issueDate = u"07.05.2024"_s;
    return set;
}

// The paragraphs of one certificate cell, in order.
QStringList certificateLines(const CertificateSet& set, const JudgeCertificate& certificate, bool upper)
{
    // This is the expected layout spelled out apart from the writer, so a change of wording or
    // spacing there has to be repeated here. For sampleSet an upper cell has 2 header lines, 3
    // around the title, 2 paragraphs, a blank, the signature, the date and the caption: 11 lines.
    // A lower cell has 10.
    QStringList lines;
    for (const CertificateHeaderLine& line : set.header)
        lines.push_back(line.text);
    lines << QString() << u"СПРАВКА № "_s + QString::number(certificate.number) << QString();
    lines += certificate.paragraphs;
    lines << QString();
    // The space before the name belongs to the name: without a signature the line ends at the
    // underscores, and a trailing space would make the exact comparisons fail.
    lines << u"Главный судья соревнований ____________"_s + (set.signature.isEmpty() ? QString() : u' ' + set.signature);
    lines << u"М.П.\tДата выдачи: "_s + (set.issueDate.isEmpty() ? u"________"_s : set.issueDate);
    // The caption belongs to the half above the cut, and it is there even when the lower half of
    // the sheet stays empty.
    if (upper)
        lines << u"линия разреза"_s;
    return lines;
}

TEST(CertificateDocxTest, PackageHoldsWellFormedParts)
{
    // The counts cover a document with no certificates, a half-filled sheet, and a full sheet
    // followed by a half-filled one.
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        const auto entries = unzip(judgeCertificatesDocx(sampleSet(count)));
        for (const QString& part : {u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"word/document.xml"_s,
                                    u"word/_rels/document.xml.rels"_s, u"word/styles.xml"_s, u"docProps/core.xml"_s})
            EXPECT_TRUE(entries.contains(part)) << qPrintable(part);
        // All entries go through the XML check, not just the parts named above, so adding a part
        // that is not XML, such as an image, would fail this loop.
        for (const auto& [name, bytes] : entries)
            EXPECT_EQ(xmlError(bytes), QString()) << qPrintable(name);
    }
}

TEST(CertificateDocxTest, ParagraphsFollowThePairs)
{
    // Three certificates: a full first sheet, then one certificate above the
    // cut line and an empty lower half; spacers between and after the tables.
    const CertificateSet set = sampleSet(3);
    // Comparing the complete list catches a stray paragraph anywhere as well as a missing one.
    // Three certificates give 11 + 10 lines, 1 spacer, 11 lines and 2 closing blanks, 35 entries
    // in all.
    QStringList expected = certificateLines(set, set.certificates[0], true);
    expected += certificateLines(set, set.certificates[1], false);
    expected << QString(); // spacer starting the second sheet
    expected += certificateLines(set, set.certificates[2], true);
    expected << QString() << QString(); // the empty lower cell, the closing spacer
    EXPECT_EQ(paragraphTexts(documentPart(judgeCertificatesDocx(set))), expected);
}

TEST(CertificateDocxTest, SignatureAndIssueDateFallBackToBlanks)
{
    const struct {
        QString signature;
        QString issueDate;
        QString signatureLine;
        QString dateLine;
    } cases[] = {
        {u"Юдин Г.И."_s, u"12.05.2024"_s, u"Главный судья соревнований ____________ Юдин Г.И."_s,
         u"М.П.\tДата выдачи: 12.05.2024"_s},
        {u""_s, u""_s, u"Главный судья соревнований ____________"_s, u"М.П.\tДата выдачи: ________"_s},
    };
    // contains() on a string list matches whole paragraphs, so a trailing space after the
    // underscores or a leftover piece of the sample signature would fail these checks.
    for (const auto& c : cases) {
        CertificateSet set = sampleSet(1);
        set.signature = c.signature;
        set.issueDate = c.issueDate;
        const QStringList texts = paragraphTexts(documentPart(judgeCertificatesDocx(set)));
        EXPECT_TRUE(texts.contains(c.signatureLine)) << qPrintable(c.signatureLine);
        EXPECT_TRUE(texts.contains(c.dateLine)) << qPrintable(c.dateLine);
    }
}

// Unlike the tests built on sampleSet, this one needs a database: the texts have to pass through
// storage and buildJudgeCertificates before they reach the Word writer.
class CertificateEscapingTest : public CompetitionFixture {};

TEST_F(CertificateEscapingTest, MarkupAndControlCharactersSurvive)
{
    // Names and the organizer come from user input: markup characters must be
    // escaped, and characters XML 1.0 cannot hold must go without breaking
    // the file.
    const QString organizer = u"ООО \"Рафт & <Ко>\" 'Порог'"_s;
    CompetitionChanges changes;
    changes.title = u"Кубок <Тест> & \"Ко\""_s;
    // The two control characters are appended after the visible text, so the organizer should read
    // back exactly as the plain string above. In the next line the newline splits the
    // organizations into two header paragraphs, and the second loses its 0x02 to become "XY".
    changes.organizer = organizer + QChar(0x01) + u"\x0b"_s;
    changes.organizations = u"Клуб \"А&Б\"\nX"_s + QChar(0x02) + u"Y"_s;
    changes.dateStart = u"2024-05-12"_s;
    updateCompetition(db, changes, kCreatedAt);
    Judge judge = makeJudge(u"О'Нил <&>"_s, u"Анна"_s);
    judge.middleName = u"Сергеевна"_s;
    upsertJudge(db, judge);
    // The position does two jobs: a judge without one gets no certificate, and the chief judge
    // also supplies the signature checked at the end.
    setJudgePositions(db, judge.id, {u"chief_judge"_s});

    const QByteArray docx = judgeCertificatesDocx(buildJudgeCertificates(db));
    const QByteArray xml = documentPart(docx);
    // This one is fatal because a parse error would cut the paragraph list short and bury the real
    // cause under failed text checks.
    ASSERT_EQ(xmlError(xml), QString());
    const QStringList texts = paragraphTexts(xml);
    EXPECT_TRUE(texts.contains(organizer)) << qPrintable(texts.join(u" | "));
    EXPECT_TRUE(texts.contains(u"XY"_s));
    EXPECT_TRUE(texts.contains(u"Клуб \"А&Б\""_s));
    EXPECT_TRUE(texts.contains(u"Организатор: "_s + organizer + u'.'));
    // The sentence joins several rules: «работала» comes from the middle name ending in «на», and
    // a lone start date prints as a single day. The markup characters must come back as typed, not
    // as entities.
    const QString statement = u"Настоящая справка подтверждает, что О'Нил <&> Анна Сергеевна работала в составе "
                              u"судейской коллегии в должности «Главный судья» на соревнованиях "
                              u"«Кубок <Тест> & \"Ко\"» 12 мая 2024 г."_s;
    EXPECT_TRUE(texts.contains(statement)) << qPrintable(texts.join(u" | "));
    EXPECT_TRUE(texts.contains(u"Главный судья соревнований ____________ О'Нил <&> А.С."_s));
}

TEST(CertificateDocxTest, CharactersXmlCannotHoldAreDropped)
{
    // XML 1.0 allows tab, line feed and carriage return below 0x20, and excludes surrogates,
    // 0xFFFE and 0xFFFF. The emoji takes two UTF-16 units in a QString, so a filter that dropped
    // surrogates one by one would lose it. "\r\n" has to count as one line break, not two.
    const struct {
        QString text;
        QString read;
    } cases[] = {
        {u"A"_s + QChar(0x01) + u"B"_s + QChar(0x1F), u"AB"_s},
        {u"A"_s + QChar(0xD800) + u"B"_s + QChar(0xDC00), u"AB"_s}, // lone surrogates
        {u"A"_s + QChar(0xFFFE) + QChar(0xFFFF) + u"B"_s, u"AB"_s},
        {u"Рафт 🛶"_s, u"Рафт 🛶"_s},                                  // a proper pair stays
        {u"A\r\nB\rC\nD"_s, u"A\nB\nC\nD"_s},
        {u"A\tB"_s, u"A\tB"_s},
    };
    for (const auto& c : cases) {
        CertificateSet set = sampleSet(1);
        // Replacing the header with the case text makes it the first paragraph of the first cell,
        // which is why front() finds it below.
        set.header = {{c.text, false, 10}};
        const QByteArray xml = documentPart(judgeCertificatesDocx(set));
        ASSERT_EQ(xmlError(xml), QString()) << qPrintable(c.text);
        EXPECT_EQ(paragraphTexts(xml).front(), c.read) << qPrintable(c.text);
    }
}

// ---- Read back by python-docx ------------------------------------------------------------

// Dumps what a word processor sees: core properties, default font, the
// section, and every body block with its rows, cells and paragraphs.
const char kDumpScript[] = R"PY(
import json, sys
import docx
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph

d = docx.Document(sys.argv[1])

def twips(length):
    return None if length is None else length.twips

def para(p):
    f = p.paragraph_format
    mark = p._p.xpath('./w:pPr/w:rPr/w:sz/@w:val')
    run = p.runs[0] if p.runs else None
    return {
        'text': p.text,
        'align': None if p.alignment is None else str(p.alignment).split('.')[-1].split(' ')[0],
        'before': twips(f.space_before), 'after': twips(f.space_after),
        'firstLine': twips(f.first_line_indent),
        'line': twips(f.line_spacing) if f.line_spacing_rule is not None and 'EXACTLY' in str(f.line_spacing_rule) else None,
        'pageBreakBefore': bool(f.page_break_before),
        'tabs': [[t.position.twips, str(t.alignment).split('.')[-1].split(' ')[0]] for t in f.tab_stops],
        'markSize': int(mark[0]) if mark else None,
        'size': run.font.size.pt if run is not None and run.font.size is not None else None,
        'bold': bool(run.font.bold) if run is not None else None,
        'color': str(run.font.color.rgb) if run is not None and run.font.color.rgb is not None else None,
    }

def border(tc, side):
    b = tc.xpath('./w:tcPr/w:tcBorders/w:' + side)
    if not b:
        return None
    return {'val': b[0].get(qn('w:val')), 'sz': b[0].get(qn('w:sz')), 'color': b[0].get(qn('w:color'))}

blocks = []
for child in d.element.body.iterchildren():
    if child.tag == qn('w:tbl'):
        t = Table(child, d)
        rows = []
        for r in t.rows:
            tc = r._tr.tc_lst[0]
            cell = r.cells[0]
            rows.append({
                'height': twips(r.height),
                'rule': str(r.height_rule).split('.')[-1].split(' ')[0],
                'cantSplit': bool(r._tr.xpath('./w:trPr/w:cantSplit')),
                'width': twips(cell.width),
                'margins': [int(v) for v in tc.xpath('./w:tcPr/w:tcMar/*/@w:w')],
                'borders': {s: border(tc, s) for s in ('top', 'left', 'bottom', 'right')},
                'paragraphs': [para(p) for p in cell.paragraphs],
            })
        blocks.append({'kind': 'table', 'layout': child.xpath('./w:tblPr/w:tblLayout/@w:type'),
                       'width': child.xpath('./w:tblPr/w:tblW/@w:w'),
                       'grid': child.xpath('./w:tblGrid/w:gridCol/@w:w'), 'rows': rows})
    elif child.tag == qn('w:p'):
        blocks.append(dict(kind='paragraph', **para(Paragraph(child, d))))

s = d.sections[0]
defaults = d.styles.element.xpath('./w:docDefaults/w:rPrDefault/w:rPr')[0]
print(json.dumps({
    'creator': d.core_properties.author,
    'sections': len(d.sections),
    'page': [twips(s.page_width), twips(s.page_height)],
    'orientation': str(s.orientation).split('.')[-1].split(' ')[0],
    'margins': [twips(s.top_margin), twips(s.bottom_margin), twips(s.left_margin), twips(s.right_margin),
                twips(s.header_distance), twips(s.footer_distance)],
    'font': defaults.xpath('./w:rFonts/@w:ascii'),
    'fontSize': defaults.xpath('./w:sz/@w:val'),
    'blocks': blocks,
}, ensure_ascii=False))
)PY";

// Tests here depend on python-docx, so SetUp checks for it before each one runs. dump() returns
// the JSON object printed by the script above, in which lengths are twips, font sizes of runs are
// points, and unset properties are null.
class CertificateWordReadTest : public ::testing::Test {
protected:
    void SetUp() override { PLYX_REQUIRE_READER(pythonDocxMissing()); }

    static QJsonObject dump(const QByteArray& docx) { return pythonReadBack(kDumpScript, docx, u"справки.docx"_s); }
};

QStringList texts(const QJsonArray& paragraphs)
{
    QStringList out;
    for (const QJsonValue& p : paragraphs)
        out.push_back(p[u"text"].toString());
    return out;
}

TEST_F(CertificateWordReadTest, DocumentPropertiesAndSection)
{
    const QJsonObject doc = dump(judgeCertificatesDocx(sampleSet(2)));
    EXPECT_EQ(doc[u"creator"].toString(), u"Плайксора"_s);
    EXPECT_EQ(doc[u"sections"].toInt(), 1);
    // Page and margins are in twips, 1440 to the inch, so 11906 by 16838 is A4. The margins come
    // in the script's order: top, bottom, left, right, header, footer. The side margins leave
    // 11906 - 850 - 850 = 10206, which is the table width expected in the next test.
    EXPECT_EQ(doc[u"page"].toArray(), (QJsonArray{11906, 16838}));
    EXPECT_EQ(doc[u"orientation"].toString(), u"PORTRAIT"_s);
    EXPECT_EQ(doc[u"margins"].toArray(), (QJsonArray{1000, 700, 850, 850, 300, 300}));
    EXPECT_EQ(doc[u"font"].toArray(), QJsonArray{u"Times New Roman"_s});
    // w:sz counts half-points, so "24" is 12 pt. It is compared as a string because the script
    // passes the raw attribute through.
    EXPECT_EQ(doc[u"fontSize"].toArray(), QJsonArray{u"24"_s});
}

TEST_F(CertificateWordReadTest, PairsOfFixedRowsWithACutLine)
{
    const CertificateSet set = sampleSet(3);
    const QJsonArray blocks = dump(judgeCertificatesDocx(set))[u"blocks"].toArray();

    // table, page-breaking spacer, table, closing spacer
    ASSERT_EQ(blocks.size(), 4);
    const QStringList kinds = {u"table"_s, u"paragraph"_s, u"table"_s, u"paragraph"_s};
    for (qsizetype i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(blocks[i][u"kind"].toString(), kinds[i]) << i;
    // A paragraph has to stand between the tables and after the last one, so the spacers are made
    // as thin as possible. The first also starts the new sheet. The -1 default separates a spacing
    // explicitly set to 0 from one left unset, which the script dumps as null.
    for (const qsizetype i : {1, 3}) {
        const QJsonValue spacer = blocks[i];
        EXPECT_EQ(spacer[u"pageBreakBefore"].toBool(), i == 1);
        EXPECT_EQ(spacer[u"before"].toInt(-1), 0);
        EXPECT_EQ(spacer[u"after"].toInt(-1), 0);
        EXPECT_EQ(spacer[u"line"].toInt(), 20);
        EXPECT_EQ(spacer[u"markSize"].toInt(), 2); // 1 pt
        EXPECT_EQ(spacer[u"text"].toString(), QString());
    }

    // Border sizes are in eighths of a point, so "6" is a 0.75 pt line.
    const QJsonObject dashed{{u"val"_s, u"dashed"_s}, {u"sz"_s, u"6"_s}, {u"color"_s, u"808080"_s}};
    // A null pointer marks the lower half that has no certificate, which must still be a full row
    // with its own border and one blank paragraph.
    const std::vector<std::vector<const JudgeCertificate*>> pairs = {
        {&set.certificates[0], &set.certificates[1]}, {&set.certificates[2], nullptr}};
    for (std::size_t t = 0; t < pairs.size(); ++t) {
        SCOPED_TRACE(t);
        // Tables and spacers alternate, so table t is block t * 2.
        const QJsonValue table = blocks[static_cast<qsizetype>(t * 2)];
        EXPECT_EQ(table[u"layout"].toArray(), QJsonArray{u"fixed"_s});
        EXPECT_EQ(table[u"width"].toArray(), QJsonArray{u"10206"_s});
        EXPECT_EQ(table[u"grid"].toArray(), QJsonArray{u"10206"_s});
        const QJsonArray rows = table[u"rows"].toArray();
        ASSERT_EQ(rows.size(), 2);
        for (qsizetype r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            const QJsonValue row = rows[r];
            const bool upper = r == 0;
            // Two rows take 14800 twips of the 16838 - 1000 - 700 = 15138 between the margins,
            // which leaves 338 for the spacer. The exact height rule keeps long texts from
            // stretching a row, so the cut stays at the same place on each sheet.
            EXPECT_EQ(row[u"height"].toInt(), 7400);
            EXPECT_EQ(row[u"rule"].toString(), u"EXACTLY"_s);
            EXPECT_TRUE(row[u"cantSplit"].toBool());
            EXPECT_EQ(row[u"width"].toInt(), 10206);
            EXPECT_EQ(row[u"margins"].toArray(), (QJsonArray{60, 120, 60, 120}));
            const QJsonObject borders = row[u"borders"].toObject();
            // Comparing the result with `upper` checks both directions: the shared edge is dashed
            // in both cells, and the outer top and bottom edges of the sheet are not.
            EXPECT_EQ(borders[u"bottom"].toObject() == dashed, upper);
            EXPECT_EQ(borders[u"top"].toObject() == dashed, !upper);
            for (const char16_t* side : {u"left", u"right"})
                EXPECT_EQ(borders[QStringView(side)][u"val"].toString(), u"nil"_s);

            const JudgeCertificate* certificate = pairs[t][static_cast<std::size_t>(r)];
            const QJsonArray paragraphs = row[u"paragraphs"].toArray();
            // A table cell must contain at least one paragraph, so the empty half reads back as
            // one empty text and not as an empty list.
            EXPECT_EQ(texts(paragraphs),
                      certificate ? certificateLines(set, *certificate, upper) : QStringList{QString()});
        }
    }
}

TEST_F(CertificateWordReadTest, CertificateParagraphFormats)
{
    const CertificateSet set = sampleSet(1);
    const QJsonArray blocks = dump(judgeCertificatesDocx(set))[u"blocks"].toArray();
    ASSERT_FALSE(blocks.isEmpty());
    const QJsonArray p = blocks[0][u"rows"][0][u"paragraphs"].toArray();
    // The checks below go by index, and 11 is the length of an upper cell for the sample set.
    // Indexes 4 and 7 are the blank lines after the title and before the signature.
    ASSERT_EQ(p.size(), 11);

    // An empty paragraph has no run to carry a font size, so its height comes from the paragraph
    // mark, which is stored in half-points: 10 pt is expected as 20. An empty `align` means the
    // paragraph sets no alignment of its own.
    const auto check = [&](qsizetype i, const QString& align, double size, bool bold) {
        SCOPED_TRACE(p[i][u"text"].toString().toStdString());
        EXPECT_EQ(p[i][u"align"].toString(), align);
        if (p[i][u"text"].toString().isEmpty()) {
            EXPECT_EQ(p[i][u"markSize"].toInt(), static_cast<int>(size * 2));
        } else {
            EXPECT_EQ(p[i][u"size"].toDouble(), size);
            EXPECT_EQ(p[i][u"bold"].toBool(), bold);
        }
    };
    check(0, u"CENTER"_s, 11, true);  // organizer
    check(1, u"CENTER"_s, 10, false); // organization
    check(2, QString(), 10, false);   // empty 10 pt
    check(3, u"CENTER"_s, 14, true);  // СПРАВКА № 1
    check(5, u"JUSTIFY"_s, 12, false);
    check(6, u"JUSTIFY"_s, 12, false);
    check(8, QString(), 12, false);   // signature
    check(9, QString(), 12, false);   // date line
    check(10, u"RIGHT"_s, 8, false);  // cut-line caption
    for (const qsizetype i : {0, 1, 2, 3})
        EXPECT_EQ(p[i][u"after"].toInt(-1), 0) << i;
    // 567 twips is 1 cm. Just the opening statement is indented; the null for the next paragraph
    // shows that no indent is set there at all, rather than one of zero.
    EXPECT_EQ(p[5][u"firstLine"].toInt(), 567);
    EXPECT_TRUE(p[6][u"firstLine"].isNull());
    for (const qsizetype i : {5, 6, 8})
        EXPECT_EQ(p[i][u"after"].toInt(), 120) << i;
    // The right-aligned stop sits at the inner edge of the cell: 10206 wide less 120 of margin on
    // each side is 9966. A change to the table width or the cell margins has to move it too, or
    // the issue date no longer ends at the edge.
    EXPECT_EQ(p[9][u"tabs"].toArray(), (QJsonArray{QJsonArray{9966, u"RIGHT"_s}}));
    EXPECT_EQ(p[10][u"color"].toString(), u"808080"_s);
    EXPECT_EQ(p[10][u"before"].toInt(), 60);
    EXPECT_EQ(p[10][u"after"].toInt(-1), 0);
}

} // namespace
} // namespace plyx::test
