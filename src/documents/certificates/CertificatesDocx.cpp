/*
 * Builds a Word file in memory from a CertificateSet and, as a separate step, saves finished bytes
 * where the user chooses. documentXml walks the certificates in pairs and drives DocumentWriter,
 * which emits one two-row table per sheet with thin spacer paragraphs between the tables; the
 * other XML builders produce the small parts a DOCX package needs around the body.
 * judgeCertificatesDocx gathers the parts and zipParts packs them with libzip into a byte array.
 * DocumentWriter needs begin first and end last, and the layout holds only while two rows, the
 * page margins and the spacers fit one sheet.
 */
#include "documents/certificates/CertificatesDocx.h"

#include "host/DialogService.h"
#include "host/Error.h"
#include "host/FileService.h"

#include <QXmlStreamWriter>

#include <zip.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace plyx {

using namespace Qt::StringLiterals;
using namespace certificate_docx;

namespace {

const QString kCreator = QStringLiteral("Плайксора");
// Word takes the six hex digits without a leading #. The dashed border and its caption share this
// value, so they stay the same shade.
const QString kGrey = QStringLiteral("808080");
const QString kUnderscores12 = QString(12, u'_');
// Printed in place of the issue date when the set has none, leaving room to write it by hand.
const QString kUnderscores8 = QString(8, u'_');

const QString kNsW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kNsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kNsRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Drops what XML 1.0 cannot carry (C0 controls other than tab, line feed and
// carriage return; lone surrogates; U+FFFE and U+FFFF) and turns every line
// ending into "\n".
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A valid pair is copied whole and ++i steps over its second half; otherwise the next
            // round would meet that half alone and drop it as a lone surrogate.
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u == u'\r') {
            out.append(u'\n');
            // "\r\n" counts as one line ending: "a\r\nb" becomes "a\nb", while "a\rb" also becomes
            // "a\nb". Without the skip, Windows line endings would print as two breaks.
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            continue;
        }
        if (u < 0x20 && u != u'\t' && u != u'\n')
            continue;
        out.append(c);
    }
    return out;
}

// Filled by position in brace lists such as {14, true, {}}, so the order of the fields matters.
// The default of 12 points matches the 24 half-points set in stylesXml.
struct RunStyle {
    int points = 12;
    bool bold = false;
    QString color; // RRGGBB; empty: automatic
};

// For before and after, 0 and -1 differ: 0 is written out as an explicit value, while -1 leaves
// the attribute away so that the defaults from stylesXml apply. The other numbers use 0 as "not
// set".
struct ParagraphStyle {
    QString align;     // "center", "both", "right"; empty: left
    int before = -1;   // twips; -1: not set
    int after = -1;
    int exactLine = 0; // twips; 0: not set
    int firstLine = 0;
    int rightTab = 0;
    bool pageBreakBefore = false;
};

// Streams word/document.xml into the caller's byte array, which it does not own and which must
// outlive it. begin leaves w:document and w:body open and end closes them; the other methods close
// what they open, so tables and paragraphs can follow one another freely in between.
class DocumentWriter {
public:
    explicit DocumentWriter(QByteArray* out) : m_xml(out) {}

    void begin()
    {
        m_xml.writeStartDocument(u"1.0"_s, true);
        // Prefixes are written as part of the element names, so the namespaces are declared as
        // ordinary attributes. They must follow the start element directly, before any child is
        // opened.
        m_xml.writeStartElement(u"w:document"_s);
        m_xml.writeAttribute(u"xmlns:w"_s, kNsW);
        m_xml.writeAttribute(u"xmlns:r"_s, kNsR);
        m_xml.writeStartElement(u"w:body"_s);
    }

    void end()
    {
        // The section properties must be the last child of the body; with a single section they
        // apply to the whole document. The usable height is 16838 − 1000 − 700 = 15138 twips, and
        // two rows take 2 × 7400 = 14800, which leaves 338 for spacers.
        m_xml.writeStartElement(u"w:sectPr"_s);
        m_xml.writeEmptyElement(u"w:pgSz"_s);
        m_xml.writeAttribute(u"w:w"_s, QString::number(kPageWidth));
        m_xml.writeAttribute(u"w:h"_s, QString::number(kPageHeight));
        m_xml.writeAttribute(u"w:orient"_s, u"portrait"_s);
        m_xml.writeEmptyElement(u"w:pgMar"_s);
        m_xml.writeAttribute(u"w:top"_s, QString::number(kMarginTop));
        m_xml.writeAttribute(u"w:right"_s, QString::number(kMarginSide));
        m_xml.writeAttribute(u"w:bottom"_s, QString::number(kMarginBottom));
        m_xml.writeAttribute(u"w:left"_s, QString::number(kMarginSide));
        m_xml.writeAttribute(u"w:header"_s, QString::number(kHeaderFooter));
        m_xml.writeAttribute(u"w:footer"_s, QString::number(kHeaderFooter));
        m_xml.writeAttribute(u"w:gutter"_s, u"0"_s);
        m_xml.writeEndElement(); // sectPr
        m_xml.writeEndElement(); // body
        m_xml.writeEndElement(); // document
        m_xml.writeEndDocument();
    }

    // Keeps two tables apart (adjacent tables would merge into one) and, with
    // a page break, starts the next sheet; 1 pt high so it never pushes a
    // 7400-twip row off the page.
    void spacer(bool pageBreak)
    {
        const RunStyle tiny{1, false, {}};
        ParagraphStyle style;
        style.before = 0;
        style.after = 0;
        // 20 twips are 1 pt. The exact line rule keeps the font from stretching the line. On a
        // last sheet with a spacer above and below the table the sum is 20 + 14800 + 20 = 14840
        // twips, still under the 15138 available.
        style.exactLine = 20;
        // The break is a property of the spacer itself, so a new sheet needs no further paragraph
        // that would take up height.
        style.pageBreakBefore = pageBreak;
        m_xml.writeStartElement(u"w:p"_s);
        paragraphProperties(style, tiny);
        m_xml.writeStartElement(u"w:r"_s);
        runProperties(tiny);
        m_xml.writeEndElement();
        m_xml.writeEndElement();
    }

    // An empty text writes no run at all, just the paragraph with its properties. That is how
    // blank lines are made: the size given in run still sets their height through the paragraph
    // mark.
    void paragraph(const ParagraphStyle& style, const RunStyle& run, const QString& text)
    {
        m_xml.writeStartElement(u"w:p"_s);
        paragraphProperties(style, run);
        if (!text.isEmpty()) {
            m_xml.writeStartElement(u"w:r"_s);
            runProperties(run);
            runContent(text);
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    // Writes one sheet's table. A null lower still produces the second row, empty but of full
    // height, so a single certificate keeps its place and its cut line. The property elements
    // follow the order the WordprocessingML schema prescribes; keep it when adding one.
    void pairTable(const CertificateSet& set, const JudgeCertificate& upper, const JudgeCertificate* lower)
    {
        m_xml.writeStartElement(u"w:tbl"_s);
        m_xml.writeStartElement(u"w:tblPr"_s);
        m_xml.writeEmptyElement(u"w:tblW"_s);
        m_xml.writeAttribute(u"w:w"_s, QString::number(kContentWidth));
        m_xml.writeAttribute(u"w:type"_s, u"dxa"_s);
        m_xml.writeStartElement(u"w:tblBorders"_s);
        // Borders are switched off for the table as a whole; row then sets them per cell, which
        // takes precedence and brings back the dashed line between the two halves.
        for (const QString& side : {u"w:top"_s, u"w:left"_s, u"w:bottom"_s, u"w:right"_s, u"w:insideH"_s,
                                    u"w:insideV"_s})
            noBorder(side);
        m_xml.writeEndElement();
        m_xml.writeEmptyElement(u"w:tblLayout"_s);
        // With a fixed layout Word keeps the column at kContentWidth instead of fitting it to its
        // content, so a long unbroken word cannot widen the table.
        m_xml.writeAttribute(u"w:type"_s, u"fixed"_s);
        m_xml.writeStartElement(u"w:tblCellMar"_s);
        cellMargins();
        m_xml.writeEndElement();
        m_xml.writeEndElement(); // tblPr
        m_xml.writeStartElement(u"w:tblGrid"_s);
        m_xml.writeEmptyElement(u"w:gridCol"_s);
        m_xml.writeAttribute(u"w:w"_s, QString::number(kContentWidth));
        m_xml.writeEndElement();

        row(set, &upper, true);
        row(set, lower, false);
        m_xml.writeEndElement(); // tbl
    }

    bool hasError() const { return m_xml.hasError(); }

private:
    // Writes one half of the sheet. The exact height together with cantSplit keeps the row at 7400
    // twips on one page whatever it holds: short content leaves blank space, and content that is
    // too tall is clipped rather than moving the other half.
    void row(const CertificateSet& set, const JudgeCertificate* certificate, bool upper)
    {
        m_xml.writeStartElement(u"w:tr"_s);
        m_xml.writeStartElement(u"w:trPr"_s);
        m_xml.writeEmptyElement(u"w:cantSplit"_s);
        m_xml.writeEmptyElement(u"w:trHeight"_s);
        m_xml.writeAttribute(u"w:val"_s, QString::number(kRowHeight));
        m_xml.writeAttribute(u"w:hRule"_s, u"exact"_s);
        m_xml.writeEndElement();

        m_xml.writeStartElement(u"w:tc"_s);
        m_xml.writeStartElement(u"w:tcPr"_s);
        m_xml.writeEmptyElement(u"w:tcW"_s);
        m_xml.writeAttribute(u"w:w"_s, QString::number(kContentWidth));
        m_xml.writeAttribute(u"w:type"_s, u"dxa"_s);
        m_xml.writeStartElement(u"w:tcBorders"_s);
        // The cut line: under the upper certificate and over the lower one.
        if (upper)
            noBorder(u"w:top"_s);
        else
            cutLine(u"w:top"_s);
        noBorder(u"w:left"_s);
        if (upper)
            cutLine(u"w:bottom"_s);
        else
            noBorder(u"w:bottom"_s);
        noBorder(u"w:right"_s);
        m_xml.writeEndElement();
        m_xml.writeStartElement(u"w:tcMar"_s);
        cellMargins();
        m_xml.writeEndElement();
        m_xml.writeEndElement(); // tcPr

        if (certificate)
            certificateContent(set, *certificate, upper);
        else
            paragraph({}, {}, {}); // a cell must hold a paragraph
        m_xml.writeEndElement(); // tc
        m_xml.writeEndElement(); // tr
    }

    // Fills a cell from top to bottom: header lines, number, body paragraphs, signature line, then
    // the stamp and date line. All of it shares the fixed row height, so any added line or larger
    // spacing uses up room for long body texts.
    void certificateContent(const CertificateSet& set, const JudgeCertificate& certificate, bool upper)
    {
        ParagraphStyle centred;
        centred.align = u"center"_s;
        centred.after = 0;
        for (const CertificateHeaderLine& line : set.header)
            paragraph(centred, {line.fontSize, line.bold, {}}, line.text);
        ParagraphStyle tight;
        tight.after = 0;
        // A blank 10 pt line between the header and the number; the plain blank paragraphs further
        // down are 12 pt high.
        paragraph(tight, {10, false, {}}, {});
        paragraph(centred, {14, true, {}}, u"СПРАВКА № "_s + QString::number(certificate.number));
        paragraph({}, {}, {});

        ParagraphStyle body;
        body.align = u"both"_s;
        body.after = 120;
        for (qsizetype i = 0; i < certificate.paragraphs.size(); ++i) {
            // The first-line indent of 567 twips, about 1 cm, goes to the opening statement alone;
            // 0 makes paragraphProperties leave the indent out for the paragraphs after it.
            body.firstLine = i == 0 ? 567 : 0;
            paragraph(body, {}, certificate.paragraphs.at(i));
        }
        paragraph({}, {}, {});

        ParagraphStyle signature;
        signature.after = 120;
        QString signatureLine = u"Главный судья соревнований "_s + kUnderscores12;
        // The underscores are printed in any case as the place to sign; the name follows them when
        // there is one, so an empty name adds no trailing blank.
        if (!set.signature.isEmpty())
            signatureLine += u' ' + set.signature;
        paragraph(signature, {}, signatureLine);

        ParagraphStyle dateLine;
        // A right tab at 10206 − 240 = 9966 twips, the cell width less its two side margins of
        // 120. The date therefore ends flush with the right edge of the body text.
        dateLine.rightTab = kDateTab;
        m_xml.writeStartElement(u"w:p"_s);
        paragraphProperties(dateLine, {});
        // This line is built by hand because the tab stands between two texts of one run:
        // runContent closes its w:t, w:tab follows, and the second call opens a new w:t.
        m_xml.writeStartElement(u"w:r"_s);
        runProperties({});
        runContent(u"М.П."_s);
        m_xml.writeEmptyElement(u"w:tab"_s);
        runContent(u"Дата выдачи: "_s + (set.issueDate.isEmpty() ? kUnderscores8 : set.issueDate));
        m_xml.writeEndElement();
        m_xml.writeEndElement();

        // The caption belongs just above the dashed line, so it is the last paragraph of the upper
        // cell and is not repeated in the lower one.
        if (upper) {
            ParagraphStyle cut;
            cut.align = u"right"_s;
            cut.before = 60;
            cut.after = 0;
            paragraph(cut, {8, false, kGrey}, u"линия разреза"_s);
        }
    }

    // Writes w:pPr, which must be the first child of the paragraph. The schema fixes the order of
    // its children (page break, tabs, spacing, indent, alignment, mark properties), so a new
    // property has to go in at its proper place, not at the end.
    void paragraphProperties(const ParagraphStyle& style, const RunStyle& mark)
    {
        m_xml.writeStartElement(u"w:pPr"_s);
        if (style.pageBreakBefore)
            m_xml.writeEmptyElement(u"w:pageBreakBefore"_s);
        if (style.rightTab > 0) {
            m_xml.writeStartElement(u"w:tabs"_s);
            m_xml.writeEmptyElement(u"w:tab"_s);
            m_xml.writeAttribute(u"w:val"_s, u"right"_s);
            m_xml.writeAttribute(u"w:pos"_s, QString::number(style.rightTab));
            m_xml.writeEndElement();
        }
        // One w:spacing element carries all three values, hence the joint test. It uses >= 0 for
        // before and after because an explicit 0 must be written, while an exact line height of 0
        // means none.
        if (style.before >= 0 || style.after >= 0 || style.exactLine > 0) {
            m_xml.writeEmptyElement(u"w:spacing"_s);
            if (style.before >= 0)
                m_xml.writeAttribute(u"w:before"_s, QString::number(style.before));
            if (style.after >= 0)
                m_xml.writeAttribute(u"w:after"_s, QString::number(style.after));
            if (style.exactLine > 0) {
                m_xml.writeAttribute(u"w:line"_s, QString::number(style.exactLine));
                m_xml.writeAttribute(u"w:lineRule"_s, u"exact"_s);
            }
        }
        if (style.firstLine > 0) {
            m_xml.writeEmptyElement(u"w:ind"_s);
            m_xml.writeAttribute(u"w:firstLine"_s, QString::number(style.firstLine));
        }
        if (!style.align.isEmpty()) {
            m_xml.writeEmptyElement(u"w:jc"_s);
            m_xml.writeAttribute(u"w:val"_s, style.align);
        }
        // The paragraph mark carries the run's size too, so an empty
        // paragraph is as high as its text would be.
        runProperties(mark);
        m_xml.writeEndElement();
    }

    // Used both for a run and for a paragraph mark, since the two take the same w:rPr element. The
    // caller must have the enclosing w:r or w:pPr open.
    void runProperties(const RunStyle& run)
    {
        m_xml.writeStartElement(u"w:rPr"_s);
        if (run.bold) {
            m_xml.writeEmptyElement(u"w:b"_s);
            m_xml.writeEmptyElement(u"w:bCs"_s);
        }
        if (!run.color.isEmpty()) {
            m_xml.writeEmptyElement(u"w:color"_s);
            m_xml.writeAttribute(u"w:val"_s, run.color);
        }
        // Word counts font sizes in half-points, so 12 pt is written as 24. The size is repeated
        // in w:szCs, as bold is in w:bCs, because complex scripts read their own elements.
        const QString halfPoints = QString::number(run.points * 2);
        m_xml.writeEmptyElement(u"w:sz"_s);
        m_xml.writeAttribute(u"w:val"_s, halfPoints);
        m_xml.writeEmptyElement(u"w:szCs"_s);
        m_xml.writeAttribute(u"w:val"_s, halfPoints);
        m_xml.writeEndElement();
    }

    // Text runs; a tab or a line break inside a text becomes its own element,
    // since Word reads them as plain blanks inside <w:t>.
    void runContent(const QString& text)
    {
        // Cleaning comes first, so the loop below meets "\n" as the one form of line ending and
        // needs no case for "\r".
        const QString safe = xmlSafe(text);
        qsizetype start = 0;
        // Writes the text from start up to end, and nothing when that stretch is empty.
        // xml:space="preserve" keeps blanks at the edges of a piece, which would otherwise be lost
        // when a text is split.
        auto flush = [&](qsizetype end) {
            if (end > start) {
                m_xml.writeStartElement(u"w:t"_s);
                m_xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
                m_xml.writeCharacters(safe.mid(start, end - start));
                m_xml.writeEndElement();
            }
        };
        for (qsizetype i = 0; i < safe.size(); ++i) {
            const QChar c = safe.at(i);
            if (c != u'\t' && c != u'\n')
                continue;
            // "a\tb\n" gives w:t "a", w:tab, w:t "b", w:br: the text before the separator is
            // flushed, then start moves past it. The final flush finds nothing left here, but
            // writes the tail of a text that ends in ordinary characters.
            flush(i);
            m_xml.writeEmptyElement(c == u'\t' ? u"w:tab"_s : u"w:br"_s);
            start = i + 1;
        }
        flush(safe.size());
    }

    void noBorder(const QString& side)
    {
        m_xml.writeEmptyElement(side);
        m_xml.writeAttribute(u"w:val"_s, u"nil"_s);
    }

    // Called for the bottom of the upper cell and the top of the lower one. Both sides of the
    // shared edge must ask for the same border, or Word has to choose between two different ones.
    void cutLine(const QString& side)
    {
        m_xml.writeEmptyElement(side);
        m_xml.writeAttribute(u"w:val"_s, u"dashed"_s);
        m_xml.writeAttribute(u"w:sz"_s, u"6"_s); // eighths of a point: 0.75 pt
        m_xml.writeAttribute(u"w:space"_s, u"0"_s);
        m_xml.writeAttribute(u"w:color"_s, kGrey);
    }

    // Widths are in twips and the sides follow the schema's order. The two side margins of 120
    // make up the 240 subtracted in kDateTab, so change them together or the date leaves the right
    // edge.
    void cellMargins()
    {
        const std::pair<QString, int> margins[] = {
            {u"w:top"_s, 60}, {u"w:left"_s, 120}, {u"w:bottom"_s, 60}, {u"w:right"_s, 120}};
        for (const auto& [side, width] : margins) {
            m_xml.writeEmptyElement(side);
            m_xml.writeAttribute(u"w:w"_s, QString::number(width));
            m_xml.writeAttribute(u"w:type"_s, u"dxa"_s);
        }
    }

    QXmlStreamWriter m_xml;
};

// Three certificates give two sheets: i = 0 pairs the first two, then i = 2 writes a spacer with a
// page break and a table whose lower half is null. An empty set yields a document with just the
// closing spacer.
QByteArray documentXml(const CertificateSet& set)
{
    QByteArray out;
    DocumentWriter writer(&out);
    writer.begin();
    const auto& certificates = set.certificates;
    for (std::size_t i = 0; i < certificates.size(); i += 2) {
        if (i > 0)
            writer.spacer(true);
        writer.pairTable(set, certificates[i], i + 1 < certificates.size() ? &certificates[i + 1] : nullptr);
    }
    // Word needs a paragraph after a table that ends the document. Supplying a 1 pt one avoids a
    // line of normal height, which could spill onto an extra blank page.
    writer.spacer(false);
    writer.end();
    // Asked after end, so the check covers everything written to the body.
    if (writer.hasError())
        throw Error(u"Не удалось собрать документ Word: ошибка записи XML"_s);
    return out;
}

// Sets what applies where a run or paragraph says nothing: Times New Roman, 24 half-points (12
// pt), no space after a paragraph, and 240 with the auto rule, which means single line spacing.
QByteArray stylesXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(u"1.0"_s, true);
    xml.writeStartElement(u"w:styles"_s);
    xml.writeAttribute(u"xmlns:w"_s, kNsW);
    xml.writeStartElement(u"w:docDefaults"_s);
    xml.writeStartElement(u"w:rPrDefault"_s);
    xml.writeStartElement(u"w:rPr"_s);
    xml.writeEmptyElement(u"w:rFonts"_s);
    // Word picks the font by the kind of character, so all four slots are set; Cyrillic text would
    // not follow the ascii slot alone.
    for (const QString& slot : {u"w:ascii"_s, u"w:hAnsi"_s, u"w:eastAsia"_s, u"w:cs"_s})
        xml.writeAttribute(slot, u"Times New Roman"_s);
    xml.writeEmptyElement(u"w:sz"_s);
    xml.writeAttribute(u"w:val"_s, u"24"_s);
    xml.writeEmptyElement(u"w:szCs"_s);
    xml.writeAttribute(u"w:val"_s, u"24"_s);
    xml.writeEmptyElement(u"w:lang"_s);
    xml.writeAttribute(u"w:val"_s, u"ru-RU"_s);
    xml.writeAttribute(u"w:eastAsia"_s, u"ru-RU"_s);
    xml.writeAttribute(u"w:bidi"_s, u"ar-SA"_s);
    xml.writeEndElement(); // rPr
    xml.writeEndElement(); // rPrDefault
    xml.writeStartElement(u"w:pPrDefault"_s);
    xml.writeStartElement(u"w:pPr"_s);
    xml.writeEmptyElement(u"w:spacing"_s);
    xml.writeAttribute(u"w:after"_s, u"0"_s);
    xml.writeAttribute(u"w:line"_s, u"240"_s);
    xml.writeAttribute(u"w:lineRule"_s, u"auto"_s);
    xml.writeEndElement(); // pPr
    xml.writeEndElement(); // pPrDefault
    xml.writeEndElement(); // docDefaults

    // The default paragraph style defines no formatting of its own, so paragraphs without a style
    // reference fall through to the document defaults above.
    xml.writeStartElement(u"w:style"_s);
    xml.writeAttribute(u"w:type"_s, u"paragraph"_s);
    xml.writeAttribute(u"w:default"_s, u"1"_s);
    xml.writeAttribute(u"w:styleId"_s, u"Normal"_s);
    xml.writeEmptyElement(u"w:name"_s);
    xml.writeAttribute(u"w:val"_s, u"Normal"_s);
    xml.writeEmptyElement(u"w:qFormat"_s);
    xml.writeEndElement();

    xml.writeStartElement(u"w:style"_s);
    xml.writeAttribute(u"w:type"_s, u"table"_s);
    xml.writeAttribute(u"w:default"_s, u"1"_s);
    xml.writeAttribute(u"w:styleId"_s, u"TableNormal"_s);
    xml.writeEmptyElement(u"w:name"_s);
    xml.writeAttribute(u"w:val"_s, u"Normal Table"_s);
    xml.writeEndElement();

    xml.writeEndElement(); // styles
    xml.writeEndDocument();
    return out;
}

// Word 2013 and later put a table's edge, not its text, on the page margin;
// older compatibility modes would push the table out by the cell margin.
QByteArray settingsXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(u"1.0"_s, true);
    xml.writeStartElement(u"w:settings"_s);
    xml.writeAttribute(u"xmlns:w"_s, kNsW);
    xml.writeStartElement(u"w:compat"_s);
    xml.writeEmptyElement(u"w:compatSetting"_s);
    xml.writeAttribute(u"w:name"_s, u"compatibilityMode"_s);
    xml.writeAttribute(u"w:uri"_s, u"http://schemas.microsoft.com/office/word"_s);
    xml.writeAttribute(u"w:val"_s, u"15"_s);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Document properties: the same name is given as author and as last editor, and no creation or
// change time is recorded.
QByteArray coreXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(u"1.0"_s, true);
    xml.writeStartElement(u"cp:coreProperties"_s);
    xml.writeAttribute(u"xmlns:cp"_s, u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties"_s);
    xml.writeAttribute(u"xmlns:dc"_s, u"http://purl.org/dc/elements/1.1/"_s);
    xml.writeAttribute(u"xmlns:dcterms"_s, u"http://purl.org/dc/terms/"_s);
    xml.writeAttribute(u"xmlns:xsi"_s, u"http://www.w3.org/2001/XMLSchema-instance"_s);
    xml.writeTextElement(u"dc:creator"_s, kCreator);
    xml.writeTextElement(u"cp:lastModifiedBy"_s, kCreator);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Builds a .rels part from pairs of type and target. The ids are numbered rId1, rId2 and so on in
// list order and start again in each call, which is enough because they must be unique within one
// .rels part only.
QByteArray relationshipsXml(const std::vector<std::pair<QString, QString>>& typeAndTarget)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(u"1.0"_s, true);
    xml.writeStartElement(u"Relationships"_s);
    xml.writeAttribute(u"xmlns"_s, kNsRels);
    int id = 0;
    for (const auto& [type, target] : typeAndTarget) {
        xml.writeEmptyElement(u"Relationship"_s);
        xml.writeAttribute(u"Id"_s, u"rId"_s + QString::number(++id));
        xml.writeAttribute(u"Type"_s, type);
        xml.writeAttribute(u"Target"_s, target);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Maps the package's parts to their content types. The xml extension defaults to a generic type,
// so a part with a special meaning needs an override here with its full name and leading slash; a
// new part in judgeCertificatesDocx usually needs an entry too.
QByteArray contentTypesXml()
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(u"1.0"_s, true);
    xml.writeStartElement(u"Types"_s);
    xml.writeAttribute(u"xmlns"_s, u"http://schemas.openxmlformats.org/package/2006/content-types"_s);
    xml.writeEmptyElement(u"Default"_s);
    xml.writeAttribute(u"Extension"_s, u"rels"_s);
    xml.writeAttribute(u"ContentType"_s, u"application/vnd.openxmlformats-package.relationships+xml"_s);
    xml.writeEmptyElement(u"Default"_s);
    xml.writeAttribute(u"Extension"_s, u"xml"_s);
    xml.writeAttribute(u"ContentType"_s, u"application/xml"_s);
    const std::pair<QString, QString> overrides[] = {
        {u"/word/document.xml"_s,
         u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"_s},
        {u"/word/styles.xml"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"_s},
        {u"/word/settings.xml"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"_s},
        {u"/docProps/core.xml"_s, u"application/vnd.openxmlformats-package.core-properties+xml"_s},
    };
    for (const auto& [part, type] : overrides) {
        xml.writeEmptyElement(u"Override"_s);
        xml.writeAttribute(u"PartName"_s, part);
        xml.writeAttribute(u"ContentType"_s, type);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

[[noreturn]] void zipFailure(const char* detail)
{
    throw Error(u"Не удалось собрать документ Word: "_s + QString::fromUtf8(detail));
}

// The parts zipped into memory, in the given order.
QByteArray zipParts(const std::vector<std::pair<const char*, QByteArray>>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    // Starts an empty buffer that libzip owns and enlarges as the archive is written.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Error(u"Не удалось собрать документ Word: "_s + message);
    }
    // ZIP_TRUNCATE starts a new archive whatever the buffer holds. On success the archive takes
    // over the buffer; on failure it still belongs to this function, which is why the branch below
    // frees it.
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_source_free(buffer);
        throw Error(u"Не удалось собрать документ Word: "_s + message);
    }
    zip_error_fini(&error);
    // zip_close would otherwise free the buffer holding the result.
    zip_source_keep(buffer);

    // Common exit for errors while the archive is open. The message is copied first because its
    // text belongs to the archive; then the archive is discarded unwritten, and the reference kept
    // above is released. It does not return, since zipFailure throws.
    auto abandon = [&](const char* detail) {
        const QByteArray text = detail ? QByteArray(detail) : QByteArray(zip_error_strerror(zip_get_error(archive)));
        zip_discard(archive);
        zip_source_free(buffer);
        zipFailure(text.constData());
    };
    for (const auto& [name, bytes] : parts) {
        // The bytes outlive zip_close, which is when libzip reads them.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!source)
            abandon(nullptr);
        // From a successful add on, the source belongs to the archive. After a failed add it must
        // be freed here, before abandon discards the archive.
        if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            abandon(nullptr);
        }
    }
    // The archive is written at this point. A failed zip_close leaves it open, so abandon can
    // still read its error and discard it; after success archive must not be used again.
    if (zip_close(archive) < 0)
        abandon(nullptr);

    QByteArray out;
    bool ok = zip_source_open(buffer) == 0;
    if (ok) {
        // The size is found by seeking to the end and asking for the position, then reading
        // restarts at 0. Each step runs only if the previous ones succeeded, and a read shorter
        // than size counts as a failure.
        ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
        const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
        ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
        if (ok) {
            out.resize(static_cast<qsizetype>(size));
            ok = zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size)) == size;
        }
        zip_source_close(buffer);
    }
    if (!ok) {
        // Copied before the buffer is freed, because the error text belongs to it.
        const QByteArray detail(zip_error_strerror(zip_source_error(buffer)));
        zip_source_free(buffer);
        zipFailure(detail.constData());
    }
    zip_source_free(buffer);
    return out;
}

} // namespace

QByteArray judgeCertificatesDocx(const CertificateSet& set)
{
    const QString officeRels = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"_s;
    // Holds all parts until zipParts returns, as zipping reads straight from these arrays.
    // Relationship targets are relative to the folder of their source part: word/document.xml from
    // the package root, but plain styles.xml from inside word.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", contentTypesXml()},
        {"_rels/.rels",
         relationshipsXml({{officeRels + u"officeDocument"_s, u"word/document.xml"_s},
                           {u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"_s,
                            u"docProps/core.xml"_s}})},
        {"word/document.xml", documentXml(set)},
        {"word/_rels/document.xml.rels",
         relationshipsXml({{officeRels + u"styles"_s, u"styles.xml"_s}, {officeRels + u"settings"_s, u"settings.xml"_s}})},
        {"word/styles.xml", stylesXml()},
        {"word/settings.xml", settingsXml()},
        {"docProps/core.xml", coreXml()},
    };
    return zipParts(parts);
}

std::optional<QString> saveWordDocument(const QByteArray& bytes, const QString& baseName, const HostServices& host)
{
    const std::optional<QString> path = host.dialogs->saveDialog(
        u"Сохранить в Word"_s, {FileFilter{u"Word"_s, {u"docx"_s}}}, baseName + u".docx"_s);
    if (!path)
        return std::nullopt;
    // Reached only with a chosen path, so cancelling the dialog touches no file. The path is
    // returned once writeFile has come back without throwing.
    host.files->writeFile(*path, bytes);
    return path;
}

} // namespace plyx
