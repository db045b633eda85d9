/*
 * Carries competition data to the printed page in stages. buildProtocolHeader and buildSignatures
 * read the database into plain values, headerLines and footerTexts word them, and headerBlocks and
 * footerBlocks lay the wording out as PDF blocks. protocolFrame then puts a draft mark, header,
 * content and footer into one sequence. The optional status decides much of this: when it is
 * absent there is neither a status line nor a draft mark.
 */
#include "documents/protocols/ProtocolHeader.h"

#include "core/dates.h"
#include "core/startlists.h"
#include "core/territory.h"
#include "core/text.h"
#include "core/vocabulary.h"

#include <QDateTime>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// Drops blank lines and trims the rest, because headerLines gives each entry a printed line of its
// own.
QStringList nonEmptyLines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out.push_back(trimmed);
    }
    return out;
}

// Works on its own copy and raises the first character only; the rest keeps its case.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The first panel entry holding the position wins when several do; nothing is returned when none
// does.
std::optional<Judge> panelJudge(const std::vector<PanelEntry>& panel, const QString& position)
{
    for (const PanelEntry& entry : panel)
        if (entry.positions.contains(position))
            return entry.judge;
    return std::nullopt;
}

// Text ending in Z is read as UTC and shifted to the machine's zone: 09:30Z at UTC+3 becomes
// 12:30. Text without an offset is taken as local time already. Unreadable text gives an invalid
// value, which the two callers turn into an empty string.
QDateTime localInstant(const QString& isoInstant)
{
    QDateTime t = QDateTime::fromString(isoInstant, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(isoInstant, Qt::ISODate);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

pdf::Paragraph lineParagraph(const HeaderLine& line)
{
    pdf::TextStyle style;
    style.size = line.fontSize;
    // Set only when true, so a line that is not bold keeps the style's own initial value.
    if (line.bold)
        style.bold = true;
    style.color = line.color;
    return pdf::Paragraph::text(line.text, style, line.align);
}

// The dates and the place side by side, each with its caption beneath.
pdf::Block datesPlaceRow(const HeaderLine& dates, const HeaderLine* place)
{
    pdf::Table table;
    table.columns = {pdf::ColumnWidth::star(), pdf::ColumnWidth::star()};
    // Zero padding and zero line values leave just the text of the two halves, with no visible
    // grid.
    table.padding = pdf::Padding{0, 0, 0, 0};
    table.lines = pdf::TableLines{0, 0, 0, QColor(0, 0, 0)};
    pdf::TableRow row;
    // A null place still adds an empty cell, so the row has as many cells as the table has columns
    // and the dates stay in the left half.
    for (const HeaderLine* line : {&dates, place}) {
        pdf::TableCell cell;
        if (line) {
            cell.content.push_back(pdf::Paragraph::text(line->text, {}, pdf::HAlign::Center));
            cell.content.push_back(pdf::Paragraph::text(line->caption, pdf::TextStyle{.size = 8, .color = kMutedColor},
                                                        pdf::HAlign::Center));
        }
        row.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
    // The row takes its spacing from the dates line alone; margins set on the place line have no
    // effect here.
    return pdf::Block(std::move(table)).spacing(dates.margin.top, dates.margin.bottom);
}

// The same invisible two-column grid as the dates row, used by the footer for the two signatures.
pdf::Table twoColumnRow(pdf::TableCell left, pdf::TableCell right)
{
    pdf::Table table;
    table.columns = {pdf::ColumnWidth::star(), pdf::ColumnWidth::star()};
    table.padding = pdf::Padding{0, 0, 0, 0};
    table.lines = pdf::TableLines{0, 0, 0, QColor(0, 0, 0)};
    table.rows.push_back(pdf::TableRow{{std::move(left), std::move(right)}});
    return table;
}

} // namespace

// ---- Texts -------------------------------------------------------------------

QString competitionPlaceText(const CompetitionInfo& competition)
{
    QString river = competition.river.trimmed();
    // "Белая" becomes "р. Белая", while "р. Белая" and "Река Белая" stay as they are. An empty
    // river gets no prefix, so the loop below can still drop it.
    if (!river.isEmpty() && !river.startsWith(u"р."_s) && !river.startsWith(u"река"_s, Qt::CaseInsensitive))
        river = u"р. "_s + river;
    QStringList parts;
    for (const QString& part : {competition.region.trimmed(), competition.locality.trimmed(), river,
                                competition.rapid.trimmed()})
        if (!part.isEmpty())
            parts.push_back(part);
    return parts.join(u", "_s);
}

QString teamLabel(const Crew& crew)
{
    const QString& club = crew.team.club;
    if (!club.isEmpty() && club != crew.team.name)
        return crew.team.name + u", "_s + club;
    return crew.team.name;
}

QString judgeSignatureName(const std::optional<Judge>& judge)
{
    if (!judge)
        return {};
    const QString name = shortName(*judge);
    const QString category = judge->judgeCategory.trimmed();
    // A missing category and the vocabulary's "no category" value are treated alike: the name is
    // printed without brackets.
    if (category.isEmpty() || category == noJudgeCategory())
        return name;
    return name + u" ("_s + category + u')';
}

QString rulesText(const CompetitionInfo& competition)
{
    const QString label = rulesEditionLabel(competition.rulesEdition);
    const QString note = templateById(competition.templateId).rulesNote;
    return note.isEmpty() ? label : label + u", "_s + note;
}

QString localClockText(const QString& isoInstant)
{
    const QDateTime t = localInstant(isoInstant);
    return t.isValid() ? t.toString(u"HH:mm"_s) : QString();
}

QString localDateTimeText(const QString& isoInstant)
{
    const QDateTime t = localInstant(isoInstant);
    return t.isValid() ? t.toString(u"dd.MM.yyyy HH:mm"_s) : QString();
}

// ---- Header and footer ---------------------------------------------------------

ProtocolHeader buildProtocolHeader(const Database& db, const CompetitionInfo& competition, const QString& discipline,
                                   const Category& category, const QString& kind,
                                   const std::optional<ProtocolStatusInfo>& status)
{
    // The note field is not filled here; headerLines prints it when it has been set on the
    // returned value.
    ProtocolHeader h;
    h.organizations = nonEmptyLines(competition.organizations);
    h.organizer = competition.organizer;
    h.websites = nonEmptyLines(competition.websites);
    h.kind = kind;
    h.competitionTitle = competition.title;
    // For templates that are not sport events these four fields stay empty, and headerLines then
    // omits their lines.
    if (templateById(competition.templateId).sportEvent) {
        h.ekp = competition.ekpNumber;
        h.ekpStatus = competition.ekpStatus;
        h.sportCode = competition.sportCode;
        h.vrvsCode = disciplineCode(db, discipline, category.boatClass);
    }
    h.dates = formatDateRange(competition.dateStart, competition.dateEnd);
    h.place = competitionPlaceText(competition);
    h.discipline = disciplineLabel(discipline) + u'-' + category.boatClass;
    const AgeGroup* group = ageGroupById(category.ageGroup);
    // An age group that the lookup does not know is printed by its raw id, capitalized like a
    // proper label.
    h.categoryTitle = capitalized(group ? group->label(category.sex) : category.ageGroup);
    h.territoryHeader =
        territoryColumnLabel(resolveTerritoryLevel(competition.territoryDisplay, competition.status));

    // Start protocols leave the status unset, which is different from a draft: isDraft is false
    // for them and no status line is printed.
    if (kind != kStartProtocolKind) {
        const ProtocolStatusInfo info = status.value_or(ProtocolStatusInfo{});
        // Only the two published states carry times. A missing record, a draft or an unknown id
        // falls to the else branch, so an unrecognised status is marked as a draft and never as
        // published.
        if (info.status == ProtocolStatusId::preliminary || info.status == ProtocolStatusId::official) {
            h.status = info.status;
            h.publishedAt = localClockText(info.publishedAt);
            // An official protocol gets no protest time even when the record still holds one.
            if (info.status == ProtocolStatusId::preliminary)
                h.protestUntil = localClockText(info.protestUntil);
        } else {
            h.status = ProtocolStatusId::draft;
        }
    }

    if (discipline != u"combined"_s) {
        // Without settings, or with an empty date in them, startDate stays unset; headerLines then
        // omits the date line and widens the gap below the category.
        if (const auto settings = loadStartOrderSettings(db, discipline, category.id);
            settings && !settings->startDate.isEmpty())
            h.startDate = formatLongDate(settings->startDate);
    }
    return h;
}

ProtocolSignatures buildSignatures(const Database& db, const std::optional<QString>& publishedAt)
{
    const std::vector<PanelEntry> panel = listPanel(db);
    ProtocolSignatures s;
    // A vacant position gives an empty name, and the footer still prints the caption with its
    // signature line.
    s.chiefJudge = judgeSignatureName(panelJudge(panel, u"chief_judge"_s));
    s.chiefSecretary = judgeSignatureName(panelJudge(panel, u"chief_secretary"_s));
    s.publishedAt = publishedAt;
    s.rules = rulesText(readCompetition(db));
    return s;
}

std::vector<HeaderLine> headerLines(const ProtocolHeader& header)
{
    using Role = HeaderLine::Role;
    std::vector<HeaderLine> lines;
    // The returned pointer refers to the last vector element. The next call may reallocate the
    // vector, so use the pointer before adding another line.
    auto add = [&lines](Role role, QString text, double size, bool bold = false, LineMargin margin = {}) {
        HeaderLine line;
        line.role = role;
        line.text = std::move(text);
        line.fontSize = size;
        line.bold = bold;
        line.margin = margin;
        lines.push_back(std::move(line));
        return &lines.back();
    };

    // buildProtocolHeader copies the organizer as stored, so it is trimmed here and a value of
    // spaces alone prints nothing.
    if (const QString organizer = header.organizer.trimmed(); !organizer.isEmpty())
        add(Role::Organizer, organizer, 11, true);
    for (const QString& organization : header.organizations)
        add(Role::Organization, organization, 10);
    for (const QString& website : header.websites)
        add(Role::Website, website, 10);
    // Margins are ordered left, top, right, bottom, so this title has 6 above it. It is added even
    // when the text is empty.
    add(Role::Title, header.competitionTitle, 12, true, {0, 6, 0, 0});
    if (!header.ekp.isEmpty())
        add(Role::Ekp, u"ЕКП № "_s + header.ekp, 10);
    if (!header.ekpStatus.isEmpty())
        add(Role::EkpStatus, header.ekpStatus, 10);
    if (!header.sportCode.isEmpty())
        add(Role::SportCode, u"Код вида спорта "_s + header.sportCode, 10, false, {0, 4, 0, 0});
    add(Role::Kind, header.kind, 14, true);

    if (header.status) {
        if (*header.status == ProtocolStatusId::preliminary) {
            // Unknown times are left out along with their words. With both known the line reads
            // "ПРЕДВАРИТЕЛЬНЫЙ, опубликован 14:05, протесты до 14:35".
            QStringList parts{u"ПРЕДВАРИТЕЛЬНЫЙ"_s};
            if (!header.publishedAt.isEmpty())
                parts.push_back(u"опубликован "_s + header.publishedAt);
            if (!header.protestUntil.isEmpty())
                parts.push_back(u"протесты до "_s + header.protestUntil);
            add(Role::Status, parts.join(u", "_s), 11, true);
        } else if (*header.status == ProtocolStatusId::official) {
            QString text = u"Официальный протокол"_s;
            if (!header.publishedAt.isEmpty())
                text += u", опубликован "_s + header.publishedAt;
            add(Role::Status, text, 11, true);
        } else {
            // The draft wording also covers any status other than the two above, and is the only
            // status line given a colour.
            add(Role::Status, u"ЧЕРНОВИК, не для публикации"_s, 11, true)->color = kDraftColor;
        }
    }
    if (!header.note.isEmpty())
        add(Role::Note, header.note, 10);
    add(Role::Discipline, u"спортивная дисциплина \""_s + header.discipline + u'"', 11);
    if (!header.vrvsCode.isEmpty())
        add(Role::VrvsCode, u"Код ВРВС "_s + header.vrvsCode, 10);
    // Keep the dates and the place next to each other in this order: headerBlocks looks for the
    // place directly after the dates and would otherwise lose it. Size 0 selects the document's
    // default.
    add(Role::Dates, header.dates, 0, false, {0, 6, 0, 0})->caption = u"дата проведения"_s;
    add(Role::Place, header.place, 0)->caption = u"место проведения"_s;

    // The gap before the content is 4. When a start date follows, the category keeps 2 below it
    // and the date line carries the 4 instead.
    HeaderLine* category = add(Role::Category, header.categoryTitle, 12, true,
                               {0, 10, 0, header.startDate ? 2.0 : 4.0});
    category->align = pdf::HAlign::Left;
    if (header.startDate)
        add(Role::StartDate, u"Дата старта: "_s + *header.startDate, 0, true, {0, 0, 0, 4})->align =
            pdf::HAlign::Left;
    return lines;
}

FooterTexts footerTexts(const ProtocolSignatures& signatures)
{
    const QString line = QString(14, u'_');
    FooterTexts f;
    f.chiefJudge = u"Главный судья "_s + line + u' ' + signatures.chiefJudge;
    f.chiefSecretary = u"Главный секретарь "_s + line + u' ' + signatures.chiefSecretary;
    // The two optional texts stay unset when there is nothing to say, and footerBlocks then adds
    // no block for them.
    if (signatures.publishedAt)
        f.published = u"Время публикации: "_s + *signatures.publishedAt;
    if (!signatures.rules.isEmpty())
        f.rules = u"Расчёты выполнены по: "_s + signatures.rules;
    f.program = u"Сформировано в программе «Плайксора»"_s;
    return f;
}

// ---- PDF frame ---------------------------------------------------------------------

bool isDraft(const ProtocolHeader& header)
{
    // The presence test comes first because start protocols have no status to compare.
    return header.status && *header.status == ProtocolStatusId::draft;
}

pdf::Document protocolDocument(const QString& title)
{
    pdf::Document doc;
    doc.page = pdf::PageSetup{pdf::PageSize::A4, pdf::Orientation::Landscape, pdf::Margins{24, 24, 24, 24}};
    doc.fontSize = kProtocolFontSize;
    doc.title = title;
    doc.creator = u"Плайксора"_s;
    return doc;
}

std::vector<pdf::Block> headerBlocks(const ProtocolHeader& header)
{
    const std::vector<HeaderLine> lines = headerLines(header);
    std::vector<pdf::Block> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const HeaderLine& line = lines[i];
        // Skipped unconditionally, since the dates branch has already taken this line into its
        // row.
        if (line.role == HeaderLine::Role::Place)
            continue; // printed beside the dates
        if (line.role == HeaderLine::Role::Dates) {
            // The bounds check covers dates standing last; a null place then gives a row with an
            // empty right half.
            const HeaderLine* place =
                i + 1 < lines.size() && lines[i + 1].role == HeaderLine::Role::Place ? &lines[i + 1] : nullptr;
            blocks.push_back(datesPlaceRow(line, place));
            continue;
        }
        blocks.push_back(pdf::Block(lineParagraph(line)).spacing(line.margin.top, line.margin.bottom));
    }
    // The category line never ends a page without the protocol's content.
    if (!blocks.empty())
        blocks.back().keepWithNext = true;
    return blocks;
}

std::vector<pdf::Block> footerBlocks(const ProtocolSignatures& signatures)
{
    const FooterTexts texts = footerTexts(signatures);
    std::vector<pdf::Block> blocks;
    // Both signatures share one row, the judge at the left edge and the secretary aligned to the
    // right edge.
    blocks.push_back(pdf::Block(twoColumnRow(pdf::TableCell::text(texts.chiefJudge),
                                             pdf::TableCell::text(texts.chiefSecretary, {}, pdf::HAlign::Right)))
                         .spacing(14, 0));
    if (texts.published)
        blocks.push_back(pdf::Block(pdf::Paragraph::text(*texts.published, pdf::TextStyle{.size = 9})).spacing(6, 0));
    if (texts.rules)
        blocks.push_back(
            pdf::Block(pdf::Paragraph::text(*texts.rules, pdf::TextStyle{.size = 7, .color = kMutedColor}))
                .spacing(4, 0));
    blocks.push_back(
        pdf::Block(pdf::Paragraph::text(texts.program, pdf::TextStyle{.size = 6, .color = kMutedColor}))
            .spacing(10, 0));
    return blocks;
}

pdf::Block draftMark()
{
    pdf::PositionedText text;
    text.text = u"ЧЕРНОВИК"_s;
    text.style = pdf::TextStyle{.size = 90, .bold = true, .color = kDraftColor};
    // A fixed position, not one that depends on the header or content; the low opacity keeps the
    // text around it readable.
    text.position = QPointF(190, 250);
    text.opacity = 0.22;
    return pdf::Block(pdf::PageText{text});
}

std::vector<pdf::Block> protocolFrame(const ProtocolHeader& header, std::vector<pdf::Block> content,
                                      const ProtocolSignatures& signatures, bool newPage)
{
    std::vector<pdf::Block> blocks;
    // The mark goes in first, ahead of the header, so a page break set on the first block moves
    // the mark together with its frame.
    if (isDraft(header))
        blocks.push_back(draftMark());
    for (pdf::Block& block : headerBlocks(header))
        blocks.push_back(std::move(block));
    for (pdf::Block& block : content)
        blocks.push_back(std::move(block));
    for (pdf::Block& block : footerBlocks(signatures))
        blocks.push_back(std::move(block));
    // front() is valid even with empty content, because footerBlocks contributes at least the
    // signature row and the program line. A break on the first block alone is enough, as the rest
    // follows it.
    if (newPage)
        blocks.front().pageBreakBefore = true;
    return blocks;
}

pdf::Watermark draftWatermark()
{
    // Uses the same word and colour as draftMark, but is a separate value for the caller to attach
    // to a document instead of a block in the frame.
    return pdf::Watermark{u"ЧЕРНОВИК"_s, pdf::TextStyle{.bold = true, .color = kDraftColor}, 0.12, std::nullopt};
}

} // namespace plyx
