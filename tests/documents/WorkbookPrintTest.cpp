// The slalom workbook as LibreOffice prints it: converted to PDF headless,
// read back page by page, no crew's two attempt rows may land on different
// pages, and every page stays one sheet wide under the repeated titles.

#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "documents/results/ResultDocumentData.h"
#include "documents/spreadsheet/ResultWorkbook.h"
#include "support/Readers.h"

#include <QFile>
#include <QSet>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace plyx::test {
namespace {

using namespace Qt::StringLiterals;

QString sofficeMissing()
{
    return QStandardPaths::findExecutable(u"soffice"_s).isEmpty()
               ? u"libreoffice-calc-nogui is not installed (soffice not found)"_s
               : QString();
}

// The PDF LibreOffice prints of the workbook, or an empty array after a
// failure the test reports.
QByteArray printedByLibreOffice(const QByteArray& workbook)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(u"slalom.xlsx"_s);
    QFile file(book);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(workbook) != workbook.size()) {
        ADD_FAILURE() << "cannot write the workbook";
        return {};
    }
    file.close();

    // A profile and a home of its own, so that nothing of the user's (or a
    // running office) takes part.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, dir.path());
    QProcess soffice;
    soffice.setProcessEnvironment(env);
    soffice.start(u"soffice"_s,
                  {u"-env:UserInstallation="_s + QUrl::fromLocalFile(dir.filePath(u"profile"_s)).toString(),
                   u"--headless"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, dir.path(), book});
    if (!soffice.waitForFinished(60000)) {
        soffice.kill();
        soffice.waitForFinished();
        ADD_FAILURE() << "soffice did not finish in 60 s";
        return {};
    }
    QFile pdf(dir.filePath(u"slalom.pdf"_s));
    if (soffice.exitCode() != 0 || !pdf.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "soffice wrote no PDF: " << soffice.readAllStandardError().toStdString();
        return {};
    }
    return pdf.readAll();
}

struct Attempts {
    QString crew;
    TimeCells first; // the texts of each attempt as printed
    TimeCells second;
};

TEST(WorkbookPrintTest, LibreOfficeNeverSplitsACrewAcrossPages)
{
    PLYX_REQUIRE_READER(popplerMissing());
    PLYX_REQUIRE_READER(sofficeMissing());

    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(db, DemoOptions{4, 40, 1, true});
    const std::vector<Category> categories = listCategories(db);
    ASSERT_EQ(categories.size(), 4u);

    std::vector<Attempts> crews;
    for (const Category& category : categories) {
        const ResultDocumentData data = buildResultDocumentData(db, u"slalom"_s, category);
        // Before approval the sheet gives each crew a row per attempt.
        ASSERT_FALSE(data.official);
        ASSERT_TRUE(data.slalom());
        for (const SlalomProtocolRow& row : data.slalom()->rows) {
            ASSERT_EQ(row.attempts.size(), 2u) << row.team.toStdString();
            auto cells = [](const AttemptCells& a) {
                return timeCells(a.timeCs, a.penaltyCs, a.resultCs, a.statusShort);
            };
            crews.push_back({u"%1 №%2"_s.arg(row.team).arg(row.number.value_or(0)), cells(row.attempts[0]),
                             cells(row.attempts[1])});
        }
    }
    ASSERT_EQ(crews.size(), 160u);

    const QByteArray pdf = printedByLibreOffice(resultWorkbook(db, u"slalom"_s, categories));
    ASSERT_FALSE(pdf.isEmpty());
    const int pages = pdfPageCount(pdf);
    // 80 rows of about 24 points a sheet: more than one page each.
    ASSERT_GT(pages, 4);

    std::vector<QString> texts;
    for (int page = 1; page <= pages; ++page) {
        const std::optional<QString> text = pdfText(pdf, page);
        ASSERT_TRUE(text) << page;
        // One sheet wide: the first and the last column under the titles.
        EXPECT_TRUE(text->contains(u"№ п/п"_s) && text->contains(u"Поп."_s) && text->contains(u"Выполнение"_s))
            << "page " << page;
        texts.push_back(*text);
    }

    // A time no other attempt shows (as its time or its result) tells the
    // page its attempt row printed on.
    std::map<QString, int> attemptsShowing;
    for (const Attempts& crew : crews)
        for (const TimeCells& attempt : {crew.first, crew.second})
            for (const QString& text : QSet<QString>{attempt.time, attempt.result})
                ++attemptsShowing[text];
    auto pagesOf = [&](const QString& time) {
        std::set<int> found;
        for (int page = 1; page <= pages; ++page)
            if (texts[std::size_t(page - 1)].contains(time))
                found.insert(page);
        return found;
    };
    int checked = 0;
    for (const Attempts& crew : crews) {
        const QString first = crew.first.time;
        const QString second = crew.second.time;
        if (first.isEmpty() || second.isEmpty() || attemptsShowing[first] != 1 || attemptsShowing[second] != 1)
            continue;
        ++checked;
        const std::set<int> firstPages = pagesOf(first);
        EXPECT_EQ(firstPages.size(), 1u) << crew.crew.toStdString() << ": attempt 1 " << first.toStdString();
        EXPECT_EQ(firstPages, pagesOf(second))
            << crew.crew.toStdString() << ": attempt 1 " << first.toStdString() << ", attempt 2 "
            << second.toStdString();
    }
    // Equal times and attempts without one leave some crews out; most count.
    EXPECT_GE(checked, 120);
}

} // namespace
} // namespace plyx::test
