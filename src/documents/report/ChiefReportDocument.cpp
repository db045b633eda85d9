/*
 * Turns the data of a chief judge's report into a page description, reading only its argument and
 * drawing nothing itself. chiefReportDocument sets up the page and then appends blocks to a single
 * vector from top to bottom, so the order of its calls is the order on paper. The helpers before
 * it each build one cell, text or finished block from plain values and share no state beyond the
 * constants. Thin data still gives a usable form: blank fields keep their line, a report without
 * results gets a sentence instead of podiums, and the tables keep their header rows.
 */
#include "documents/report/ChiefReportDocument.h"

#include "core/dates.h"
#include "documents/protocols/ProtocolHeader.h"

#include <QColor>

#include <algorithm>
#include <array>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using pdf::Block;
using pdf::HAlign;
using pdf::Paragraph;
using pdf::TableCell;
using pdf::TextStyle;

// Serves both as the width of the approval group and as the length of its rules, so the lines span
// the whole group.
constexpr double kApprovalWidth = 220;
constexpr double kLineThickness = 0.5;
constexpr double kHeaderSize = 9;
constexpr int kPodiumsPerTable = 3;
const QColor kCaptionColor = QColor(0x44, 0x44, 0x44);
const QColor kHeaderFill = QColor(0xee, 0xee, 0xee);

// Text over a thin line, with a small caption under the line when given. The
// blank line of an empty field stays to be filled in by hand.
Block underlinedField(const QString& text, const QString& caption = {}, HAlign align = HAlign::Center,
                      bool italic = false)
{
    // The caption acts as a switch as well as a text. With one, this is a short labelled field
    // held together and followed by a gap; without one, it is free text that may break across
    // pages and adds no space after itself.
    pdf::Group group;
    TextStyle style;
    if (italic)
        style.italic = true;
    // Empty or all-blank text becomes a single space character, so a text line still stands above
    // the rule. Other text loses its outer blanks.
    const QString shown = text.trimmed().isEmpty() ? u" "_s : text.trimmed();
    // keepNext ties the text to its rule even in the form without a caption, where the group as a
    // whole is allowed to split.
    group.blocks.push_back(Block(Paragraph::text(shown, style, align)).spacing(1, 1).keepNext());
    group.blocks.push_back(Block(pdf::Rule{.thickness = kLineThickness}));
    if (!caption.isEmpty())
        group.blocks.push_back(Paragraph::text(caption, TextStyle{.size = 7, .color = kCaptionColor}, HAlign::Center));
    // A long section text may run over a page; a short field never does.
    group.keepTogether = !caption.isEmpty();
    // The gap keeps a caption from reading as part of the field below it.
    return Block(std::move(group)).withId(ChiefReportBlock::field).spacing(0, caption.isEmpty() ? 0 : 3);
}

// The roman numeral is part of the text passed in, so adding or moving a section means renumbering
// the strings in chiefReportDocument by hand.
Block heading(const QString& text)
{
    // Kept with what follows, so a heading never ends a page alone.
    return Block(Paragraph::text(text, TextStyle{.bold = true})).withId(ChiefReportBlock::heading).spacing(8, 4).keepNext();
}

// Shared by the participants, podium and panel tables, so a change of size, fill or alignment
// shows in all three.
TableCell headerCell(const QString& text)
{
    TableCell cell = TableCell::text(text, TextStyle{.size = kHeaderSize, .bold = true}, HAlign::Center);
    cell.fill = kHeaderFill;
    cell.vAlign = pdf::VAlign::Middle;
    return cell;
}

TableCell centred(const QString& text, bool bold = false)
{
    TextStyle style;
    if (bold)
        style.bold = true;
    return TableCell::text(text, style, HAlign::Center);
}

// Takes no data: the three rules and the date line are blanks to be completed on paper.
Block approvalBlock()
{
    pdf::Group group;
    group.width = kApprovalWidth;
    group.align = HAlign::Right;
    group.blocks.push_back(
        Block(Paragraph::text(u"УТВЕРЖДАЮ"_s, TextStyle{.bold = true}, HAlign::Center)).spacing(0, 8));
    // The first rule asks for no space of its own because the paragraph above already leaves 8;
    // the other two ask for 12 each, which leaves room to write between the lines.
    for (int i = 0; i < 3; ++i)
        group.blocks.push_back(
            Block(pdf::Rule{.length = kApprovalWidth, .thickness = kLineThickness}).spacing(i == 0 ? 0 : 12, 0));
    group.blocks.push_back(
        Block(Paragraph::text(u"« ___ » ________ 20__ г."_s, {}, HAlign::Center)).spacing(8, 0));
    return Block(std::move(group)).withId(ChiefReportBlock::approval);
}

QString countText(int value)
{
    return QString::number(value);
}

// The label column takes the width left over by the seven fixed columns, which add up to 290. A
// new column needs a width here, a header text and a value in the row loop, all at the same index.
Block participantsTable(const ChiefReportData& data)
{
    pdf::Table table;
    table.columns = {pdf::ColumnWidth::star(),      pdf::ColumnWidth::fixed(40), pdf::ColumnWidth::fixed(30),
                     pdf::ColumnWidth::fixed(30),   pdf::ColumnWidth::fixed(45), pdf::ColumnWidth::fixed(55),
                     pdf::ColumnWidth::fixed(40),   pdf::ColumnWidth::fixed(50)};
    table.headerRows = 1;
    pdf::TableRow header;
    // The first text is empty because that column holds the row labels. The rest must keep the
    // order in which the loop below pushes its values: total, ms, kms, first, mass, teams, then
    // spectators.
    for (const QString& text : {QString(), u"Всего"_s, u"МС"_s, u"КМС"_s, u"I разряд"_s, u"Массовые"_s,
                                u"Команд"_s, u"Зрителей"_s})
        header.cells.push_back(headerCell(text));
    table.rows.push_back(std::move(header));

    // The pointers refer into `data`, which outlives this array, so no counts are copied. The bold
    // row is recognised by being last, not by its label, so a further line belongs before the
    // total.
    const std::array<std::pair<QString, const ParticipantCounts*>, 3> lines = {{
        {u"Мужчины"_s, &data.participants.men},
        {u"Женщины"_s, &data.participants.women},
        {u"ИТОГО:"_s, &data.participants.total},
    }};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [label, counts] = lines[i];
        const bool total = i + 1 == lines.size();
        pdf::TableRow row;
        TextStyle labelStyle;
        if (total)
            labelStyle.bold = true;
        row.cells.push_back(TableCell::text(label, labelStyle));
        for (int value : {counts->total, counts->ms, counts->kms, counts->first, counts->mass, counts->teams})
            row.cells.push_back(centred(countText(value)));
        // The spectator count belongs to the whole event, so its cell is added once and spans all
        // three rows. The first row therefore holds eight cells and the other two seven; pushing
        // the cell again would give those rows one too many. An unset count leaves the cell blank,
        // while a count of zero prints as 0.
        if (i == 0) {
            TableCell spectators =
                centred(data.report.spectators ? QString::number(*data.report.spectators) : QString());
            spectators.rowSpan = static_cast<int>(lines.size());
            spectators.padding = pdf::Padding{4, 18, 4, 2};
            row.cells.push_back(std::move(spectators));
        }
        table.rows.push_back(std::move(row));
    }

    // The id stays on the table and the outer spacing goes on the group around it, so looking up
    // the participants id finds the table itself.
    pdf::Group group;
    group.blocks.push_back(Block(std::move(table)).withId(ChiefReportBlock::participants));
    return Block(std::move(group)).spacing(6, 0);
}

// Up to three categories side by side; rows for places 1 to 3 even when a
// shared place leaves one of them empty.
Block podiumTable(const std::vector<CategoryPodium>& podiums)
{
    // Columns and header cells are added in the same loop, one pair per podium, so their numbers
    // cannot drift apart. The limit of three is kept by the caller, not checked here.
    pdf::Table table;
    table.columns.push_back(pdf::ColumnWidth::fixed(40));
    table.headerRows = 1;
    pdf::TableRow header;
    header.cells.push_back(headerCell(u"Место"_s));
    for (const CategoryPodium& podium : podiums) {
        table.columns.push_back(pdf::ColumnWidth::star());
        header.cells.push_back(headerCell(podium.category));
    }
    table.rows.push_back(std::move(header));
    for (int place = 1; place <= 3; ++place) {
        pdf::TableRow row;
        row.cells.push_back(centred(QString::number(place)));
        for (const CategoryPodium& podium : podiums) {
            TableCell cell;
            // A shared place is one entry with several crews, each written as its own paragraph.
            // If two crews share place 1 and no entry has place 2, row 1 shows both names in one
            // cell and row 2 gets an empty cell. That empty cell is still pushed, or later
            // categories would slide one column to the left.
            const auto it = std::find_if(podium.places.begin(), podium.places.end(),
                                         [&](const PodiumPlace& p) { return p.place == place; });
            if (it != podium.places.end())
                for (const QString& crew : it->crews)
                    cell.content.push_back(Paragraph::text(crew));
            row.cells.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return Block(std::move(table)).withId(ChiefReportBlock::podium);
}

Block panelTable(const std::vector<JudgeReportRow>& judges)
{
    pdf::Table table;
    table.columns = {pdf::ColumnWidth::fixed(20), pdf::ColumnWidth::star(),      pdf::ColumnWidth::fixed(58),
                     pdf::ColumnWidth::fixed(90), pdf::ColumnWidth::fixed(115), pdf::ColumnWidth::fixed(55)};
    table.headerRows = 1;
    pdf::TableRow header;
    for (const QString& text :
         {u"№"_s, u"Ф.И.О."_s, u"Категория"_s, u"Удостоверение (приказ)"_s, u"Должность"_s, u"Оценка"_s})
        header.cells.push_back(headerCell(text));
    table.rows.push_back(std::move(header));
    // Numbers follow the order in which the judges are given; nothing is sorted here, and an empty
    // list leaves only the header row.
    int number = 0;
    for (const JudgeReportRow& judge : judges) {
        pdf::TableRow row;
        row.cells.push_back(centred(QString::number(++number)));
        row.cells.push_back(TableCell::text(judge.name));
        row.cells.push_back(centred(judge.category));
        row.cells.push_back(TableCell::text(judge.certificate));
        // Board members are told apart only by this prefix in the position column; they have no
        // group or heading of their own.
        row.cells.push_back(TableCell::text(judge.board ? u"ГСК · "_s + judge.position : judge.position));
        row.cells.push_back(centred(judge.grade));
        table.rows.push_back(std::move(row));
    }
    return Block(std::move(table)).withId(ChiefReportBlock::panel);
}

// A table without visible borders serves as a layout grid: label, name, gap, signature. It puts
// the name and signature lines side by side, which stacked blocks would not do.
Block signatureRow(const QString& label, const QString& name)
{
    pdf::Table table;
    table.columns = {pdf::ColumnWidth::fixed(190), pdf::ColumnWidth::star(), pdf::ColumnWidth::fixed(15),
                     pdf::ColumnWidth::fixed(100)};
    table.padding = pdf::Padding{0, 0, 0, 0};
    // With the table's own lines at zero, the only strokes in the row are the rules drawn by
    // underlinedField.
    table.lines = pdf::TableLines{0, 0, 0};
    pdf::TableRow row;
    // The label's first line stands level with the name on the line.
    TableCell labelCell = TableCell::text(label);
    labelCell.padding = pdf::Padding{0, 1, 6, 0};
    row.cells.push_back(std::move(labelCell));
    row.cells.push_back(TableCell{.content = {underlinedField(name, u"ФИО (категория)"_s)}});
    // This empty cell fills the 15 wide gap column, keeping the name's rule from running into the
    // signature's.
    row.cells.push_back(TableCell());
    row.cells.push_back(TableCell{.content = {underlinedField(QString(), u"подпись"_s)}});
    table.rows.push_back(std::move(row));
    return Block(std::move(table)).withId(ChiefReportBlock::signature).spacing(10, 0);
}

// An absent entry is passed on as an absent judge, so judgeSignatureName alone decides the text
// for both cases. If that text is blank, the row keeps an empty line to sign on.
QString signatureName(const std::optional<PanelEntry>& entry)
{
    return judgeSignatureName(entry ? std::optional<Judge>(entry->judge) : std::nullopt);
}

} // namespace

pdf::Document chiefReportDocument(const ChiefReportData& data)
{
    pdf::Document doc;
    doc.page = pdf::PageSetup{pdf::PageSize::A4, pdf::Orientation::Portrait, pdf::Margins{40, 30, 30, 30}};
    doc.fontSize = 10;
    doc.title = u"Отчёт главного судьи"_s;
    doc.creator = u"Плайксора"_s;
    std::vector<Block>& blocks = doc.blocks;

    blocks.push_back(approvalBlock());
    blocks.push_back(Block(Paragraph::text(u"ОТЧЁТ ГЛАВНОГО СУДЬИ"_s, TextStyle{.size = 14, .bold = true},
                                           HAlign::Center))
                         .withId(ChiefReportBlock::title)
                         .spacing(8, 6));
    const CompetitionInfo& info = data.info;
    blocks.push_back(underlinedField(info.title, u"наименование соревнований"_s));
    blocks.push_back(underlinedField(competitionPlaceText(info), u"место проведения"_s));
    blocks.push_back(underlinedField(formatDateRange(info.dateStart, info.dateEnd), u"сроки проведения"_s));
    blocks.push_back(underlinedField(info.organizer, u"организатор соревнований"_s));

    blocks.push_back(heading(u"I. Количество участников соревнований"_s));
    // One line per territory in the order given; with no territories the heading is followed
    // directly by the table.
    for (const TerritoryCount& territory : data.territories)
        blocks.push_back(Block(Paragraph::text(territory.territory + u" — "_s + QString::number(territory.count)))
                             .withId(ChiefReportBlock::territory));
    blocks.push_back(participantsTable(data));

    blocks.push_back(heading(u"II. Спортивная база"_s));
    // Leaving out the caption selects the free-text form, here left-aligned and italic. Sections
    // IV and V below use the same call.
    blocks.push_back(underlinedField(data.report.sportBase, {}, HAlign::Left, true).withId(ChiefReportBlock::section));

    blocks.push_back(heading(u"III. Результаты соревнований"_s));
    if (data.results.empty()) {
        blocks.push_back(
            Block(Paragraph::text(u"Результаты не сформированы"_s)).withId(ChiefReportBlock::noResults).spacing(0, 4));
    } else {
        // Categories are cut into runs of at most three, one table per run. With seven categories
        // `first` takes 0, 3 and 6, giving tables of 3, 3 and 1; std::min stops the last run at 7
        // instead of 9, which would be past the end of the vector.
        for (std::size_t first = 0; first < data.results.size(); first += kPodiumsPerTable) {
            const auto begin = data.results.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = data.results.begin() +
                             static_cast<std::ptrdiff_t>(std::min(first + kPodiumsPerTable, data.results.size()));
            blocks.push_back(podiumTable({begin, end}).spacing(first == 0 ? 0 : 6, 0));
        }
    }

    blocks.push_back(heading(u"IV. Заключение врача"_s));
    blocks.push_back(
        underlinedField(data.report.doctorConclusion, {}, HAlign::Left, true).withId(ChiefReportBlock::section));
    blocks.push_back(heading(u"V. Заключение главного судьи"_s));
    blocks.push_back(underlinedField(data.report.conclusion, {}, HAlign::Left, true).withId(ChiefReportBlock::section));

    blocks.push_back(heading(u"VI. Судейская коллегия"_s));
    blocks.push_back(panelTable(data.judges));

    // The first two names come from optional panel entries and go through signatureName; the last
    // two are plain texts of the report and are printed as entered, apart from trimming.
    blocks.push_back(signatureRow(u"Главный судья"_s, signatureName(data.chiefJudge)));
    blocks.push_back(signatureRow(u"Главный секретарь"_s, signatureName(data.chiefSecretary)));
    blocks.push_back(
        signatureRow(u"Заместитель главного судьи по медицинскому обслуживанию"_s, data.report.doctorName));
    blocks.push_back(signatureRow(u"Ответственный за проведение"_s, data.report.responsibleName));
    return doc;
}

} // namespace plyx
