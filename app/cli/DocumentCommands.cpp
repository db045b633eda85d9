/*
 * Writes the printed documents of a competition: protocols, the chief judge's report and the
 * judges' certificates. Each command settles its output path first, opens the competition, builds
 * the complete document in memory and only then writes it, so a failure on the way leaves an
 * existing target as it was. Warnings about the data go to the error stream and do not stop the
 * document.
 */
#include "cli/DocumentCommands.h"

#include "cli/Cli.h"

#include "core/chief_report.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "documents/certificates/CertificatesDocx.h"
#include "documents/certificates/JudgeCertificates.h"
#include "documents/pdf/PdfRenderer.h"
#include "documents/protocols/StartProtocol.h"
#include "documents/report/ChiefReportDocument.h"
#include "documents/results/ResultDocumentData.h"
#include "documents/results/ResultProtocol.h"
#include "documents/spreadsheet/ResultWorkbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <vector>

namespace plyx::cli {

using namespace Qt::StringLiterals;

namespace {

const QString kStart = u"start"_s;
const QString kResult = u"result"_s;
const QString kPdf = u"pdf"_s;
const QString kXlsx = u"xlsx"_s;

// A document written over the competition file would destroy it.
const QString& outputPath(const CommandLine& line)
{
    const QString& out = required(line, u"--out"_s);
    const QFileInfo target(out);
    const QFileInfo source(line.file);
    // The absolute paths settle the plain case, and the canonical ones catch a link that leads to
    // the same file. A missing file has an empty canonical path, so without the exists test two
    // missing files would count as the same.
    const bool same = target.absoluteFilePath() == source.absoluteFilePath() ||
                      (target.exists() && target.canonicalFilePath() == source.canonicalFilePath());
    if (same)
        throw UsageError(u"Документ нельзя записать поверх файла соревнования: %1"_s.arg(out));
    return out;
}

QByteArray renderedPdf(const pdf::Document& document)
{
    // The renderer takes its fonts from the GUI application; without one it
    // could not lay a single line out.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error(u"Не удалось подготовить PDF: нет графической среды для шрифтов"_s);
    return pdf::renderPdf(document).bytes;
}

void reportWritten(QTextStream& out, const QString& path)
{
    out << u"Записан файл %1"_s.arg(path) << '\n';
}

void reportWarnings(QTextStream& err, const QStringList& issues)
{
    for (const QString& issue : issues)
        err << u"Предупреждение: %1"_s.arg(issue) << '\n';
}

} // namespace

// Checks every option and combination before the file is opened, so that a wrong command line is
// reported as such even when the file is missing. The later branches rely on these checks, for
// example on a workbook being a result protocol.
int protocolCommand(const CommandLine& line, QTextStream& out)
{
    const QString& discipline = required(line, u"--discipline"_s);
    const QString& kindText = required(line, u"--kind"_s);
    const QString& format = required(line, u"--format"_s);
    const QString& path = outputPath(line);

    if (kindText != kStart && kindText != kResult)
        throw UsageError(u"Неизвестный вид протокола «%1»: нужен start или result"_s.arg(kindText));
    const ProtocolKind kind = kindText == kStart ? ProtocolKind::Start : ProtocolKind::Result;
    // Tested apart from the run order because it is a total over disciplines and not one that is
    // run.
    const bool combined = discipline == kCombinedDiscipline;
    if (!disciplineRunOrder().contains(discipline) && !combined)
        throw UsageError(u"Неизвестная дисциплина «%1»: нужна одна из %2, combined"_s.arg(
            discipline, disciplineRunOrder().join(u", "_s)));
    if (combined && kind == ProtocolKind::Start)
        throw UsageError(u"У многоборья нет стартового протокола: для combined нужен --kind result"_s);
    if (format != kPdf && format != kXlsx)
        throw UsageError(u"Неизвестный формат «%1»: нужен pdf или xlsx"_s.arg(format));
    if (format == kXlsx && kind == ProtocolKind::Start)
        throw UsageError(u"Стартовый протокол сохраняется только в PDF: укажите --format pdf"_s);
    const bool all = line.flag(u"--all"_s);
    // Exactly one of the two has to be given; this test refuses both and the next one refuses
    // neither.
    if (all && line.has(u"--category"_s))
        throw UsageError(u"Укажите либо --category, либо --all, но не оба"_s);
    if (!all && !line.has(u"--category"_s))
        throw UsageError(u"Укажите зачёт (--category) или все зачёты дисциплины (--all)"_s);

    PrintOptions options;
    options.tables = line.flag(u"--tables"_s);

    const OpenedFile file = openCompetition(line.file);
    const Database& db = *file.db;
    std::vector<Category> categories;
    if (all) {
        // Takes its elements by non-constant reference so that they can be moved out of the
        // temporary list, which lives until the loop ends.
        for (Category& category : listCategories(db))
            if (category.disciplines.contains(discipline))
                categories.push_back(std::move(category));
        // An empty selection is an error here, so the document builders below receive at least one
        // category.
        if (categories.empty())
            throw Error(u"Ни в одном зачёте нет дисциплины «%1»"_s.arg(disciplineLabel(discipline)));
    } else {
        Category category = findCategoryByText(db, required(line, u"--category"_s));
        if (!category.disciplines.contains(discipline))
            throw Error(u"В зачёте «%1» нет дисциплины «%2»"_s.arg(categoryLabel(category.key()),
                                                                   disciplineLabel(discipline)));
        categories.push_back(std::move(category));
    }

    QByteArray bytes;
    if (format == kXlsx) {
        bytes = resultWorkbook(db, discipline, categories, options);
    } else if (!all) {
        // A single category uses the builders for one protocol; front is valid because the lookup
        // above either added a category or threw.
        bytes = renderedPdf(kind == ProtocolKind::Start
                                ? startProtocolDocument(db, discipline, categories.front(), options)
                                : resultProtocolDocument(db, discipline, categories.front(), options));
    } else if (kind == ProtocolKind::Start) {
        bytes = renderedPdf(disciplineDocument(db, discipline, categories, kind, options));
    } else if (combined) {
        // A result document by now, since combined together with start was refused above.
        bytes = renderedPdf(combinedAllDocument(db, categories));
    } else {
        // The result protocols need their data gathered over the selected categories first, which
        // the start protocols above do without.
        bytes = renderedPdf(disciplineDocument(db, discipline, categories, kind, options,
                                               resultProtocolSource(db, discipline, categories, options)));
    }
    writeFile(path, bytes);
    reportWritten(out, path);
    return kCliOk;
}

// The warnings are printed after the file has been written, so they accompany a finished report.
// Its issues do not change the exit code.
int reportCommand(const CommandLine& line, QTextStream& out, QTextStream& err)
{
    const QString& path = outputPath(line);
    const OpenedFile file = openCompetition(line.file);
    const ChiefReportData report = buildChiefReport(*file.db);
    const QByteArray bytes = renderedPdf(chiefReportDocument(report));
    writeFile(path, bytes);
    reportWarnings(err, report.issues);
    reportWritten(out, path);
    return kCliOk;
}

int certificatesCommand(const CommandLine& line, QTextStream& out, QTextStream& err)
{
    const QString& path = outputPath(line);
    const OpenedFile file = openCompetition(line.file);
    const CertificateSet set = buildJudgeCertificates(*file.db);
    // Checked before writing, so a competition with no certificates to print creates no empty
    // document.
    if (set.certificates.empty())
        throw Error(u"В судейской коллегии нет судей с должностями"_s);
    // This format is produced without renderedPdf, so the command works without a GUI application.
    writeFile(path, judgeCertificatesDocx(set));
    reportWarnings(err, set.issues);
    reportWritten(out, path);
    return kCliOk;
}

} // namespace plyx::cli
