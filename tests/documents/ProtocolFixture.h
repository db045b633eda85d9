#pragma once

// A competition with everything a protocol prints: the competition's details,
// the chief judge and chief secretary, crews with members and territories;
// and helpers to read the texts out of a document description.

#include "core/entities.h"
#include "core/parallel/ParallelFixture.h"
#include "documents/pdf/Document.h"
#include "documents/pdf/PdfRenderer.h"
#include "documents/pdf/PdfTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace plyx::test {

using namespace Qt::StringLiterals;

class ProtocolFixture : public ParallelFixture {
protected:
    void SetUp() override
    {
        ParallelFixture::SetUp();
        CompetitionChanges changes;
        changes.title = u"Кубок Алтая по рафтингу"_s;
        changes.dateStart = u"2024-07-05"_s;
        changes.dateEnd = u"2024-07-07"_s;
        changes.region = u"Республика Алтай"_s;
        changes.locality = u"с. Чемал"_s;
        changes.river = u"Катунь"_s;
        changes.rapid = u"Шабаш"_s;
        changes.organizer = u"  Федерация рафтинга Республики Алтай "_s;
        changes.organizations = u"Министерство спорта\n\n  Клуб «Катунь»  \n"_s;
        changes.websites = u"https://raft.example\n"_s;
        changes.ekpNumber = u"12345"_s;
        changes.ekpStatus = u"Всероссийские"_s;
        changes.sportCode = u"1890001411Я"_s;
        changes.territoryDisplay = u"region"_s;
        updateCompetition(db, changes, kCreatedAt);

        Judge chief = makeJudge(u"Соколова"_s, u"Анна"_s);
        chief.middleName = u"Игоревна"_s;
        chief.judgeCategory = u"ВК"_s;
        upsertJudge(db, chief);
        setJudgePositions(db, chief.id, {u"chief_judge"_s});
        Judge secretary = makeJudge(u"Орлов"_s, u"Пётр"_s);
        secretary.judgeCategory = u"б/к"_s;
        upsertJudge(db, secretary);
        setJudgePositions(db, secretary.id, {u"chief_secretary"_s});
    }

    Category categoryRecord(CategoryId id) const
    {
        for (const Category& c : listCategories(db))
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no category " << id;
        return {};
    }

    // A crew of its own team in the region, with one member.
    CrewId namedCrew(CategoryId categoryId, const QString& teamName, std::optional<int> number,
                     const QString& region = u"Алтайский край"_s)
    {
        return crew(categoryId, team(teamName, region), number, {athlete(u"Гребцов"_s + teamName.left(3))});
    }
};

// Plain text of the blocks of a cell or group, paragraphs joined by "\n".
inline QString blocksText(const std::vector<pdf::Block>& blocks)
{
    QStringList parts;
    for (const pdf::Block& block : blocks) {
        if (const auto* p = std::get_if<pdf::Paragraph>(&block.content))
            parts.push_back(p->plainText());
        else if (const auto* g = std::get_if<pdf::Group>(&block.content))
            parts.push_back(blocksText(g->blocks));
    }
    return parts.join(u'\n');
}

inline QStringList rowTexts(const pdf::TableRow& row)
{
    QStringList texts;
    for (const pdf::TableCell& cell : row.cells)
        texts.push_back(blocksText(cell.content));
    return texts;
}

// The tables of the document's top-level blocks, in order.
inline std::vector<const pdf::Table*> tablesOf(const pdf::Document& doc)
{
    std::vector<const pdf::Table*> out;
    for (const pdf::Block& block : doc.blocks)
        if (const auto* t = std::get_if<pdf::Table>(&block.content))
            out.push_back(t);
    return out;
}

inline QStringList paragraphTexts(const std::vector<pdf::Block>& blocks)
{
    QStringList out;
    for (const pdf::Block& block : blocks)
        if (const auto* p = std::get_if<pdf::Paragraph>(&block.content))
            out.push_back(p->plainText());
    return out;
}

// pdftotext -layout of the whole PDF; nullopt when poppler is missing.
inline std::optional<QString> layoutText(const QByteArray& pdf)
{
    return pdfText(pdf, 0, PdfTextMode::Layout);
}

// Collapses runs of white space so texts split over layout columns compare.
inline QString squeezed(const QString& text)
{
    return text.simplified();
}

// With PLYX_KEEP_PDF set, keeps the rendered bytes in that folder to look at.
inline void keepPdf(const QByteArray& bytes, const QString& name)
{
    const QString dir = qEnvironmentVariable("PLYX_KEEP_PDF");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name + QStringLiteral(".pdf"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace plyx::test
