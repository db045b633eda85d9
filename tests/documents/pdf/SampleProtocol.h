/*
 * Builds two complete Document objects in memory: protocol() gives a landscape results sheet and
 * report() a portrait judges' report. Content comes from fixed text and the loop counters, so
 * equal arguments give equal documents. headerCell() and centred() supply table cells to both,
 * bracketSvg() supplies the drawing in the protocol, and underlinedField() the filled-in lines of
 * the report. Nothing is laid out or rendered here: blocks are appended in reading order, and some
 * carry an id by which a caller can tell them apart.
 */
#pragma once

// A protocol-like document for rendering tests: a header block, a wide table
// with two header rows, spans and fills, a bracket-like drawing, a draft mark,
// a watermark and page footers.

#include "documents/pdf/Document.h"

#include <QStringList>

namespace plyx::pdf::sample {

// protocol() indexes this array with i % 4, so the modulus and the number of entries must change
// together: a shorter list would be read past its end, and names added to a longer one would not
// appear.
inline const QString kCyrillicTeams[] = {
    QStringLiteral("Школа гребного слалома «Ёлкин Бор»"),
    QStringLiteral("Рафтинг-клуб «Щучья заводь», г. Петрозаводск"),
    QStringLiteral("Сборная Республики Алтай"),
    QStringLiteral("Команда «Жёлтый щит»"),
};

// A cell that spans rows or columns takes the place of the cells it covers, so the caller must
// leave those out. With rowSpan 2, the next row has no entry for this column at all.
inline TableCell headerCell(const QString& text, int columnSpan = 1, int rowSpan = 1)
{
    // The size is set here and not left to the document, because the two documents using this
    // helper set different font sizes, 8 and 10.
    TableCell cell = TableCell::text(text, TextStyle{.size = 7.5, .bold = true}, HAlign::Center);
    cell.columnSpan = columnSpan;
    cell.rowSpan = rowSpan;
    cell.fill = QColor(0xee, 0xee, 0xee);
    cell.vAlign = VAlign::Middle;
    return cell;
}

// Empty text still produces a cell. Rows rely on this to hold a column with nothing in it, such as
// a row without a penalty; dropping the cell would move the later ones one column to the left.
inline TableCell centred(const QString& text)
{
    TableCell cell = TableCell::text(text, {}, HAlign::Center);
    cell.vAlign = VAlign::Middle;
    return cell;
}

// Draws two semi-final boxes on the left, one final box on the right and the lines joining them.
// All coordinates are in a 420 × 120 space, the same numbers that protocol() passes to SvgImage.
inline QByteArray bracketSvg()
{
    // There is no XML declaration, so the bytes are read as UTF-8. The Cyrillic literals here and
    // the toUtf8() output in the loop must therefore both be UTF-8.
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" height=\"120\" viewBox=\"0 0 420 120\">"
                     "<text x=\"85\" y=\"12\" font-family=\"Roboto\" font-size=\"10\" font-weight=\"bold\" "
                     "text-anchor=\"middle\">1/2 финала</text>"
                     "<text x=\"311\" y=\"12\" font-family=\"Roboto\" font-size=\"10\" font-weight=\"bold\" "
                     "text-anchor=\"middle\">Финал А</text>";
    for (int i = 0; i < 2; ++i) {
        // The boxes are 30 high and start at y = 25 and y = 80. Their middle lines, at y + 15,
        // fall on 40 and 95, which is where the connecting lines begin.
        const int y = 25 + i * 55;
        // Each arg() call replaces the lowest-numbered marker left, at every place it occurs, so
        // the calls must follow the order %1 to %6. For i = 1 they supply 80, 95, 90.5, 12, 105.5
        // and 2.
        svg += QStringLiteral("<rect x=\"0\" y=\"%1\" width=\"170\" height=\"15\" fill=\"#e3efe6\"/>"
                              "<rect x=\"0\" y=\"%1\" width=\"170\" height=\"30\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>"
                              "<line x1=\"0\" y1=\"%2\" x2=\"170\" y2=\"%2\" stroke=\"#000\" stroke-width=\"0.5\"/>"
                              "<text x=\"4\" y=\"%3\" font-family=\"Roboto\" font-size=\"8\" font-weight=\"bold\">%4 · Ёлкин Бор</text>"
                              "<text x=\"4\" y=\"%5\" font-family=\"Roboto\" font-size=\"8\" fill=\"#777\">Победитель заезда %6</text>"
                              "<polyline points=\"170,%2 205,%2 205,62 225,62\" fill=\"none\" stroke=\"#333\" stroke-width=\"0.8\"/>")
                   .arg(y)
                   .arg(y + 15)
                   .arg(y + 10.5)
                   .arg(11 + i)
                   .arg(y + 25.5)
                   .arg(i + 1)
                   .toUtf8();
    }
    // The final's box runs from y = 47 to 77, so its middle is 62, the height at which both
    // connecting lines end, at x = 225, just before its left edge. The ampersand has to be written
    // as an entity, since a bare one would make the XML malformed.
    svg += "<rect x=\"226\" y=\"47\" width=\"170\" height=\"30\" fill=\"none\" stroke=\"#000\"/>"
           "<text x=\"230\" y=\"57.5\" font-family=\"Roboto\" font-size=\"8\">Щучья заводь &amp; Co</text>"
           "</svg>";
    return svg;
}

// The argument sets the number of body rows in the results table, and everything else is the same
// for any value. Zero gives a table with just its two header rows.
inline Document protocol(int rows)
{
    Document doc;
    doc.page = PageSetup{PageSize::A4, Orientation::Landscape, Margins{24, 24, 24, 24}};
    doc.fontSize = 8;
    doc.title = QStringLiteral("Протокол результатов");
    doc.creator = QStringLiteral("Плайксора");
    // The same word appears three ways in this document: as this document-level watermark, as the
    // positioned text with the id "mark", and at the start of a paragraph in the heading. A test
    // that searches for the word has to tell them apart.
    doc.watermark = Watermark{QStringLiteral("ЧЕРНОВИК"), TextStyle{.bold = true, .color = QColor(0xc6, 0x28, 0x28)}, 0.12, {}};
    // The braces go into the paragraph as written, because the number of pages is not known while
    // the document is being built.
    doc.footer.blocks.push_back(
        Paragraph::text(QStringLiteral("Страница {page} из {pages}"), TextStyle{.size = 7, .color = QColor(0x66, 0x66, 0x66)},
                        HAlign::Right));
    doc.footer.offset = 8;

    // This text has a fixed position, unlike the paragraphs after it, whose places follow from
    // their order in the list.
    doc.blocks.push_back(Block(PageText{PositionedText{QStringLiteral("ЧЕРНОВИК"),
                                                       TextStyle{.size = 90, .bold = true, .color = QColor(0xc6, 0x28, 0x28)},
                                                       QPointF(190, 250), 0.22, 0}})
                             .withId(QStringLiteral("mark")));
    doc.blocks.push_back(
        Block(Paragraph::text(QStringLiteral("Федерация рафтинга России"), TextStyle{.size = 11, .bold = true}, HAlign::Center))
            .withId(QStringLiteral("organizer")));
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("Кубок России по рафтингу — III этап"),
                                               TextStyle{.size = 12, .bold = true}, HAlign::Center))
                             .spacing(6, 0));
    doc.blocks.push_back(Paragraph::text(QStringLiteral("Протокол результатов"), TextStyle{.size = 14, .bold = true}, HAlign::Center));
    doc.blocks.push_back(Paragraph::text(QStringLiteral("ЧЕРНОВИК, не для публикации"),
                                         TextStyle{.size = 11, .bold = true, .color = QColor(0xc6, 0x28, 0x28)}, HAlign::Center));
    doc.blocks.push_back(
        Paragraph::text(QStringLiteral("спортивная дисциплина \"Слалом-R4\""), TextStyle{.size = 11}, HAlign::Center));

    // Dates and place: two equal columns, no lines.
    Table when;
    when.columns = {ColumnWidth::star(), ColumnWidth::star()};
    when.lines = TableLines{0, 0, 0, QColor(0, 0, 0)};
    // Each cell holds two paragraphs, the value and its caption below, so one table row is enough
    // and a caption stays in the column of its value.
    TableCell dates;
    dates.content.push_back(Paragraph::text(QStringLiteral("12–15 июня 2025 г."), {}, HAlign::Center));
    dates.content.push_back(
        Paragraph::text(QStringLiteral("дата проведения"), TextStyle{.size = 8, .color = QColor(0x66, 0x66, 0x66)}, HAlign::Center));
    TableCell place;
    place.content.push_back(Paragraph::text(QStringLiteral("Республика Карелия, р. Шуя, порог Бесовец"), {}, HAlign::Center));
    place.content.push_back(
        Paragraph::text(QStringLiteral("место проведения"), TextStyle{.size = 8, .color = QColor(0x66, 0x66, 0x66)}, HAlign::Center));
    when.rows.push_back(TableRow{{dates, place}});
    doc.blocks.push_back(Block(when).spacing(6, 0));
    // keepNext() refers to whatever block is pushed next, so the results table has to stay
    // directly after this heading.
    doc.blocks.push_back(
        Block(Paragraph::text(QStringLiteral("Мужчины"), TextStyle{.size = 12, .bold = true})).spacing(10, 4).keepNext());

    Table table;
    // The eleven fixed widths add up to 494. An A4 page on its side is about 842 points wide, less
    // 48 for the margins, which leaves the star column about 300 points for the longest text, the
    // list of crew members.
    table.columns = {ColumnWidth::fixed(24), ColumnWidth::fixed(100), ColumnWidth::fixed(30), ColumnWidth::star(),
                     ColumnWidth::fixed(60), ColumnWidth::fixed(42), ColumnWidth::fixed(40), ColumnWidth::fixed(46),
                     ColumnWidth::fixed(40), ColumnWidth::fixed(28), ColumnWidth::fixed(28), ColumnWidth::fixed(56)};
    // Must equal the number of header rows pushed below, before the first body row.
    table.headerRows = 2;
    // Five cells of one column plus spans of three and four make up the twelve columns.
    table.rows.push_back(TableRow{{headerCell(QStringLiteral("№ п/п"), 1, 2), headerCell(QStringLiteral("Команда"), 1, 2),
                                   headerCell(QStringLiteral("Номер"), 1, 2), headerCell(QStringLiteral("Состав"), 1, 2),
                                   headerCell(QStringLiteral("Субъект РФ"), 1, 2), headerCell(QStringLiteral("Лучшая попытка"), 3),
                                   headerCell(QStringLiteral("Итог"), 4)}});
    // Seven cells are enough here: the first five columns are already taken by the cells reaching
    // down from the row above. They line up under the two wide headings, three and then four.
    table.rows.push_back(TableRow{{headerCell(QStringLiteral("Время")), headerCell(QStringLiteral("Штраф")),
                                   headerCell(QStringLiteral("Результат")), headerCell(QStringLiteral("Лучшая")),
                                   headerCell(QStringLiteral("Место")), headerCell(QStringLiteral("Очки")),
                                   headerCell(QStringLiteral("Выполнение разряда"))}});
    const QStringList people = {QStringLiteral("Иванов Пётр"), QStringLiteral("Смирнова Алёна"), QStringLiteral("Фёдоров Артём"),
                                QStringLiteral("Ёлкина Наталья")};
    for (int i = 0; i < rows; ++i) {
        TableRow row;
        row.cells.push_back(centred(QString::number(i + 1)));
        row.cells.push_back(TableCell::text(kCyrillicTeams[i % 4]));
        row.cells.push_back(centred(QString::number(100 + i)));
        row.cells.push_back(TableCell::text(people.join(QStringLiteral(", "))));
        row.cells.push_back(TableCell::text(i % 3 ? QStringLiteral("Республика Карелия") : QStringLiteral("г. Санкт-Петербург")));
        const bool bestFirst = i % 2 == 0;
        // The seconds stay within 10 to 59, and the hundredths are padded to two digits so that
        // the text keeps its width. For i = 7 this gives 01:17,07.
        TableCell time = centred(QStringLiteral("01:%1,%2").arg(10 + i % 50).arg(i % 100, 2, 10, QLatin1Char('0')));
        TableCell penalty = centred(i % 5 ? QStringLiteral("00:05,00") : QString());
        // The result follows its own formula and is not the sum of the two cells before it: i = 7
        // gives 01:22,00. Its seconds run from 15 to 54.
        TableCell result = centred(QStringLiteral("01:%1,00").arg(15 + i % 40));
        // The fill is set through pointers before the cells are pushed, because push_back() stores
        // copies and a later change would not reach the row. A default QColor is invalid, which
        // leaves odd values of i without a colour.
        for (TableCell* c : {&time, &penalty, &result})
            c->fill = bestFirst ? QColor(0xe3, 0xef, 0xe6) : QColor();
        row.cells.push_back(time);
        row.cells.push_back(penalty);
        row.cells.push_back(result);
        // Decides the ninth column. Row i = 4 adds a cell two rows high, row 5 adds nothing
        // because that cell covers its place, and the others add a dash. The same repeats at 14
        // and 15, so rows such as 5 and 15 hold eleven cells and still fill twelve columns.
        if (i % 10 == 4) {
            // Two crews sharing a place: one cell over two rows.
            TableCell shared = centred(QStringLiteral("Н/ФИН\n%1").arg(i + 1));
            shared.rowSpan = 2;
            row.cells.push_back(shared);
        } else if (i % 10 != 5) {
            row.cells.push_back(centred(QStringLiteral("—")));
        }
        row.cells.push_back(centred(QString::number(i + 1)));
        // Points fall by one per row from 100, and the lower bound keeps them at 0 from i = 100 on
        // instead of going negative.
        row.cells.push_back(centred(QString::number(std::max(0, 100 - i))));
        row.cells.push_back(centred(i < 3 ? QStringLiteral("КМС") : QString()));
        table.rows.push_back(std::move(row));
    }
    doc.blocks.push_back(Block(table).withId(QStringLiteral("results")));

    Group bracket;
    bracket.blocks.push_back(Paragraph::text(QStringLiteral("Второй этап"), TextStyle{.size = 10, .bold = true}));
    // The size repeats the width and height written in the SVG, so change them together to keep
    // the proportions.
    bracket.blocks.push_back(Block(SvgImage{bracketSvg(), 420, 120, true, HAlign::Left}).withId(QStringLiteral("bracket")));
    doc.blocks.push_back(Block(bracket).spacing(8, 0).withId(QStringLiteral("bracket-group")));

    // Signatures: two equal columns, the right one right-aligned.
    Table signatures;
    signatures.columns = {ColumnWidth::star(), ColumnWidth::star()};
    signatures.lines = TableLines{0, 0, 0, QColor(0, 0, 0)};
    signatures.rows.push_back(TableRow{{TableCell::text(QStringLiteral("Главный судья ______________ Петров П. П. (ВК)")),
                                        TableCell::text(QStringLiteral("Главный секретарь ______________ Сидорова А. А. (1К)"), {},
                                                        HAlign::Right)}});
    doc.blocks.push_back(Block(signatures).spacing(14, 0).withId(QStringLiteral("signatures")));
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("Сформировано в программе «Плайксора»"),
                                               TextStyle{.size = 6, .color = QColor(0x66, 0x66, 0x66)}))
                             .spacing(10, 0));
    return doc;
}

// A field written on a line, its caption under it (report style).
inline Table underlinedField(const QString& text, const QString& caption, bool italic = false,
                             HAlign align = HAlign::Center)
{
    Table field;
    field.columns = {ColumnWidth::star()};
    // With the table's own lines at zero, the one line drawn is the bottom border given to the
    // value cell below.
    field.lines = TableLines{0, 0, 0, QColor(0, 0, 0)};
    field.padding = Padding{0, 1, 0, 1};
    // A blank field gets a single space, so the cell above the line holds some text even when
    // there is no value. report() uses this for the organizer.
    TableCell value = TableCell::text(text.isEmpty() ? QStringLiteral(" ") : text, TextStyle{.italic = italic}, align);
    value.borders.bottom = 0.5;
    field.rows.push_back(TableRow{{value}});
    // Without a caption the table has one row, not a second empty one.
    if (!caption.isEmpty())
        field.rows.push_back(TableRow{{TableCell::text(caption, TextStyle{.size = 7, .color = QColor(0x44, 0x44, 0x44)},
                                                       HAlign::Center)}});
    return field;
}

// The argument sets the number of rows in the judges' panel, and zero leaves its header alone. The
// rest of the report does not depend on it.
inline Document report(int judges)
{
    Document doc;
    doc.page = PageSetup{PageSize::A4, Orientation::Portrait, Margins{40, 30, 30, 30}};
    doc.fontSize = 10;

    Group approval;
    // The lines inside this group are also 220 long, so they fill its width; change the numbers
    // together.
    approval.width = 220;
    approval.align = HAlign::Right;
    approval.blocks.push_back(Block(Paragraph::text(QStringLiteral("УТВЕРЖДАЮ"), TextStyle{.bold = true}, HAlign::Center))
                                  .spacing(0, 8));
    approval.blocks.push_back(Rule{220, 0.5});
    approval.blocks.push_back(Block(Rule{220, 0.5}).spacing(12, 0));
    approval.blocks.push_back(Block(Rule{220, 0.5}).spacing(12, 0));
    approval.blocks.push_back(Block(Paragraph::text(QStringLiteral("« ___ » ________ 20__ г."))).spacing(8, 0));
    doc.blocks.push_back(Block(approval).withId(QStringLiteral("approval")));
    doc.blocks.push_back(Block(Paragraph::text(QStringLiteral("ОТЧЁТ ГЛАВНОГО СУДЬИ"), TextStyle{.size = 14, .bold = true},
                                               HAlign::Center))
                             .spacing(8, 6));
    doc.blocks.push_back(underlinedField(QStringLiteral("Кубок России по рафтингу — III этап"),
                                         QStringLiteral("наименование соревнований")));
    doc.blocks.push_back(underlinedField(QString(), QStringLiteral("организатор соревнований")));

    // All headings share one id, so a search for it finds each of them, in document order. Each is
    // also tied to the block pushed after it.
    auto heading = [](const QString& text) {
        return Block(Paragraph::text(text, TextStyle{.bold = true})).spacing(8, 4).keepNext().withId(QStringLiteral("heading"));
    };
    doc.blocks.push_back(heading(QStringLiteral("I. Количество участников соревнований")));
    Table participants;
    // The fixed widths add up to 290. With about 525 points between the margins, the first column
    // gets about 235.
    participants.columns = {ColumnWidth::star(), ColumnWidth::fixed(40), ColumnWidth::fixed(30), ColumnWidth::fixed(30),
                            ColumnWidth::fixed(45), ColumnWidth::fixed(55), ColumnWidth::fixed(40), ColumnWidth::fixed(50)};
    participants.headerRows = 1;
    TableRow head;
    for (const char* title : {"", "Всего", "МС", "КМС", "I разряд", "Массовые", "Команд", "Зрителей"})
        head.cells.push_back(headerCell(QString::fromUtf8(title)));
    participants.rows.push_back(head);
    const QStringList labels = {QStringLiteral("Мужчины"), QStringLiteral("Женщины"), QStringLiteral("ИТОГО:")};
    for (int r = 0; r < 3; ++r) {
        TableRow row;
        row.cells.push_back(TableCell::text(labels[r], TextStyle{.bold = r == 2}));
        // The totals row really is the sum of the two above it, since its factor is 3 = 1 + 2. The
        // first number column, for example, reads 3, 6 and 9.
        for (int c = 0; c < 6; ++c)
            row.cells.push_back(centred(QString::number((r + 1) * (c + 3))));
        // The spectators cell reaches down over all three body rows, so just the first row adds
        // it: that row has eight cells and the other two have seven.
        if (r == 0) {
            TableCell spectators = centred(QStringLiteral("120"));
            spectators.rowSpan = 3;
            spectators.vAlign = VAlign::Top;
            spectators.padding = Padding{4, 18, 4, 2};
            row.cells.push_back(spectators);
        }
        participants.rows.push_back(row);
    }
    // The id belongs to the table inside the group and the spacing to the group around it.
    doc.blocks.push_back(Block(Group{{Block(participants).withId(QStringLiteral("participants"))}}).spacing(6, 0));
    doc.blocks.push_back(heading(QStringLiteral("II. Спортивная база")));
    doc.blocks.push_back(underlinedField(
        QStringLiteral("Дистанция подготовлена в соответствии с правилами соревнований, акт готовности имеется."),
        QString(), true, HAlign::Left));
    doc.blocks.push_back(heading(QStringLiteral("VI. Судейская коллегия")));
    Table panel;
    // The fixed widths add up to 338, leaving about 187 points for the names.
    panel.columns = {ColumnWidth::fixed(20), ColumnWidth::star(), ColumnWidth::fixed(58), ColumnWidth::fixed(90),
                     ColumnWidth::fixed(115), ColumnWidth::fixed(55)};
    panel.headerRows = 1;
    TableRow panelHead;
    for (const char* title : {"№", "Ф.И.О.", "Категория", "Удостоверение (приказ)", "Должность", "Оценка"})
        panelHead.cells.push_back(headerCell(QString::fromUtf8(title)));
    panel.rows.push_back(panelHead);
    for (int i = 0; i < judges; ++i) {
        // The row number is repeated at the end of the name, so no two rows have the same text
        // there and a row can be found by it.
        panel.rows.push_back(TableRow{{centred(QString::number(i + 1)),
                                       TableCell::text(QStringLiteral("Фёдорова А. П. %1").arg(i + 1)),
                                       centred(QStringLiteral("ВК")), TableCell::text(QStringLiteral("№ 123-к от 01.02.2024")),
                                       TableCell::text(i == 0 ? QStringLiteral("ГСК · главный судья")
                                                              : QStringLiteral("судья на старте")),
                                       centred(QStringLiteral("отлично"))}});
    }
    doc.blocks.push_back(Block(panel).withId(QStringLiteral("panel")));
    return doc;
}

} // namespace plyx::pdf::sample
