/*
 * Runs the command-line tool on a demo competition and reads the PDF, XLSX and DOCX files it
 * writes back with outside programs. The fixture makes the competition once and keeps its bytes
 * and a Database built from them; the expected categories, teams, headings and statuses come from
 * that database. Output goes to a temporary folder of the running case, and after each case the
 * shared file is compared with the stored bytes. Command lines that must be refused are checked by
 * exit code, message and the absence of output.
 */
#include "CliTestSupport.h"
#include "cli/Cli.h"

#include "core/combined.h"
#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "documents/certificates/JudgeCertificates.h"
#include "documents/protocols/ProtocolHeader.h"
#include "support/Readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <optional>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

using clitest::Outcome;
using clitest::runTool;

// A file that cannot be opened reads as empty, so the checks on its first bytes fail in the
// ordinary way. A caller cannot tell it from a file that is really empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Standard output of a helper program; none when it is not installed or fails.
std::optional<QString> runProgram(const QString& program, const QStringList& args)
{
    // Looked up first, so a missing program gives none without a process being started.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, args);
    // waitForFinished is false when the program did not start or ran longer than 60000
    // milliseconds, one minute. The exit status is tested before the exit code because the code
    // means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The packages of workbooks and documents are read with unzip.
QString unzipMissing()
{
    // A null string says that unzip was found; otherwise the text names the program and the
    // package that brings it, ready to be handed to PLYX_REQUIRE_READER.
    return QStandardPaths::findExecutable(u"unzip"_s).isEmpty() ? u"unzip (Debian: unzip)"_s : QString();
}

// Gives -1 both when pdfinfo could not be run and when its output has no page count, so a failed
// read does not pass a check for a minimum number of pages.
int pdfPageCount(const QString& path)
{
    const std::optional<QString> info = runProgram(u"pdfinfo"_s, {path});
    if (!info)
        return -1;
    // With the multiline option ^ matches at the start of every line, which is needed because the
    // page count is one line among others. A line "Pages: 3" gives 3.
    const QRegularExpressionMatch match = QRegularExpression(u"^Pages:\\s+(\\d+)"_s,
                                                             QRegularExpression::MultilineOption)
                                              .match(*info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text with every run of white space as one space, so words a table cell
// wrapped still match.
QString squeezed(const QString& text)
{
    return text.simplified();
}

QString pdfText(const QString& path)
{
    // The "-" makes pdftotext write to standard output, where runProgram collects it. A failed
    // read becomes empty text, so a check that a name is present fails.
    return squeezed(runProgram(u"pdftotext"_s, {path, u"-"_s}).value_or(QString()));
}

// A file inside the zip package (XLSX, DOCX), read with unzip.
std::optional<QString> packagePart(const QString& path, const QString& part)
{
    // -p prints the bare content of the part to standard output, without the file names unzip
    // would otherwise list.
    return runProgram(u"unzip"_s, {u"-p"_s, path, part});
}

QStringList sheetNames(const QString& xlsxPath)
{
    QStringList names;
    const std::optional<QString> workbook = packagePart(xlsxPath, u"xl/workbook.xml"_s);
    if (!workbook)
        return names;
    // The space after "sheet" keeps the enclosing "<sheets>" tag out, and [^>]* keeps the match
    // inside one tag: <sheet name="A" sheetId="1"/> gives A. Names come in workbook order and as
    // written in the XML, with entities left undecoded.
    auto it = QRegularExpression(u"<sheet [^>]*name=\"([^\"]*)\""_s).globalMatch(*workbook);
    while (it.hasNext())
        names.append(it.next().captured(1));
    return names;
}

// One demo competition with every discipline raced, shared by all the cases;
// what each document must show is read from the same file.
class CliDocumentsTest : public ::testing::Test {
protected:
    // The order matters: the tool has to write the file before its bytes are read, and the
    // database and the categories are then made from those bytes. The fixed options mean that the
    // cases share one known set of three categories.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_file = s_dir->filePath(u"demo.plyx"_s);
        const Outcome made = runTool({u"demo"_s, s_file, u"--categories"_s, u"3"_s, u"--crews"_s, u"8"_s,
                                      u"--seed"_s, u"11"_s, u"--results"_s});
        // A failed assertion only leaves this function, so the database and the categories would
        // stay unset; SetUp checks for that.
        ASSERT_EQ(made.code, kCliOk) << made.err.toStdString();
        s_bytes = readBytes(s_file);
        s_db = std::make_unique<Database>(s_bytes);
        s_categories = listCategories(*s_db);
    }
    static void TearDownTestSuite()
    {
        // The members are static and would otherwise live until the program exits. Resetting the
        // folder object removes the temporary folder with the demo file now.
        s_db.reset();
        s_dir.reset();
    }

    void SetUp() override
    {
        // The cases use category indexes 0 to 2 and dereference s_db. A fatal failure here keeps
        // the test body from running without them.
        ASSERT_EQ(s_categories.size(), 3u);
    }
    void TearDown() override
    {
        // Documents only read the competition file.
        EXPECT_EQ(readBytes(s_file), s_bytes);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The text form of a category, used as a --category value, as the expected sheet name and as
    // the text looked for in the report.
    static QString label(const Category& category) { return categoryLabel(category.key()); }
    // The teams of the crews the discipline ranks: for the parallel sprint
    // those in its bracket, for the combined standing those it stands.
    static QStringList teamsOf(const Category& category, const QString& discipline)
    {
        QStringList teams;
        // The combined standing has its own source, so this branch returns before the results of a
        // single discipline are asked for.
        if (discipline == u"combined"_s) {
            for (const CombinedRow& row : combinedStanding(*s_db, category.id))
                teams.append(row.crew.team.name);
            return teams;
        }
        QSet<CrewId> bracket;
        if (discipline == u"parallel"_s) {
            // Without a view the bracket stays empty and the parallel sprint yields no teams,
            // which the caller's check for a non-empty list reports.
            if (const std::optional<ParallelView> view = parallelView(*s_db, category.id))
                for (const ParallelPlace& place : view->places)
                    bracket.insert(place.crewId);
        }
        // The bracket filters only the parallel sprint. If its results list crews 1, 2 and 3 and
        // the bracket holds 1 and 3, the teams of 1 and 3 are returned; for another discipline all
        // three would be.
        for (const ResultRow& row : disciplineResults(*s_db, discipline, category.id))
            if (discipline != u"parallel"_s || bracket.contains(row.crew.id))
                teams.append(row.crew.team.name);
        return teams;
    }
    // A protocol page names its category by the discipline line ("Спринт-R4")
    // and the category title under the place.
    static bool namesCategory(const QString& text, const QString& discipline, const Category& category,
                              const QString& kind)
    {
        // The combined standing takes its own title whatever the kind; only for the other
        // disciplines does the kind choose between the start and the result title.
        const QString title = discipline == u"combined"_s ? kCombinedProtocolKind
                              : kind == u"start"_s        ? kStartProtocolKind
                                                          : kResultProtocolKind;
        const ProtocolHeader header = buildProtocolHeader(*s_db, readCompetition(*s_db), discipline, category, title);
        // pdfText has already squeezed the page text, so the header strings need the same
        // treatment, or a double space or line break in them would prevent a match. Both lines
        // have to be found for the category to count as named.
        return text.contains(squeezed(header.discipline)) && text.contains(squeezed(header.categoryTitle));
    }
    // One status per category, in the order of s_categories, as the input for the expected summary
    // line.
    static std::vector<ProtocolStatus> statuses(const QString& discipline)
    {
        std::vector<ProtocolStatus> all;
        for (const Category& category : s_categories)
            all.push_back(resultStatus(*s_db, discipline, category.id));
        return all;
    }

    // The test framework makes a new fixture object for every test, so each one starts with an
    // empty folder and its listings show only its own files.
    QTemporaryDir m_dir;

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_file;
    static inline QByteArray s_bytes;
    static inline std::unique_ptr<Database> s_db;
    static inline std::vector<Category> s_categories;
};

// Every PDF protocol a command line can ask for: one category (by row id or
// by label) or all of them, start and result, the combined standing; each file
// replaces an older one whole and shows its categories and their crews.
TEST_F(CliDocumentsTest, ProtocolPdfsShowTheirCategoriesAndCrews)
{
    // The two programs used below, pdfinfo and pdftotext, both come with poppler. Nearly
    // everything here depends on them, so their absence is dealt with before the tool is run.
    PLYX_REQUIRE_READER(test::popplerMissing());
    struct Case {
        QString discipline;
        QString kind;
        std::optional<int> category; // index into the categories; none: --all
        bool byLabel = false;
        bool tables = false;
    };
    // Members left out take their defaults: {sprint, start, 0} selects the first category by row
    // id and asks for no tables. The rows without an index go through --all.
    const Case cases[] = {
        {u"sprint"_s, u"start"_s, 0},
        {u"sprint"_s, u"result"_s, 1, true},
        {u"slalom"_s, u"result"_s, 2},
        {u"parallel"_s, u"start"_s, 0, false, true},
        {u"parallel"_s, u"result"_s, 1},
        {u"combined"_s, u"result"_s, 2, true},
        {u"sprint"_s, u"start"_s, std::nullopt},
        {u"sprint"_s, u"result"_s, std::nullopt},
        {u"long"_s, u"result"_s, std::nullopt},
        {u"parallel"_s, u"start"_s, std::nullopt, false, true},
        {u"combined"_s, u"result"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        // The name is built from the case: index 1 of the sprint results gives
        // sprint-result-1.pdf, and all categories give sprint-result-all.pdf. No two rows share a
        // name, so one case cannot pass on the file of another.
        const QString name = u"%1-%2-%3.pdf"_s.arg(c.discipline, c.kind,
                                                   c.category ? QString::number(*c.category) : u"all"_s);
        SCOPED_TRACE(name.toStdString());
        const QString out = path(name);
        {
            // Plants a file at the output path. The inner block closes it before the tool runs,
            // and the later check for "%PDF-" at the very start shows that the old text was not
            // kept in front.
            QFile old(out);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        QStringList args{u"protocol"_s, s_file, u"--discipline"_s, c.discipline, u"--kind"_s, c.kind,
                         u"--format"_s, u"pdf"_s, u"--out"_s, out};
        std::vector<Category> shown;
        if (c.category) {
            const Category& category = s_categories[std::size_t(*c.category)];
            // Both spellings of --category have to lead to the same kind of page, so some rows
            // pass the label and others the row id.
            args << u"--category"_s << (c.byLabel ? label(category) : QString::number(category.id));
            shown.push_back(category);
        } else {
            args << u"--all"_s;
            shown = s_categories;
        }
        if (c.tables)
            args << u"--tables"_s;

        const Outcome outcome = runTool(args);
        ASSERT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.contains(out));
        EXPECT_TRUE(readBytes(out).startsWith("%PDF-"));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).filter(u".pdf"_s).size(),
                  QDir(m_dir.path()).entryList(QDir::Files).size()) << "a temporary file was left behind";
        // At least one page per category: with --all that is 3. A count of -1 from a failed read
        // does not pass either.
        EXPECT_GE(pdfPageCount(out), int(shown.size()));

        const QString text = pdfText(out);
        // Runs over all the categories, not just the requested ones, so it also proves absence.
        // With only index 1 requested, indexes 0 and 2 must not be named in the text.
        for (const Category& category : s_categories) {
            const bool expected = std::find_if(shown.begin(), shown.end(), [&](const Category& s) {
                                      return s.id == category.id;
                                  }) != shown.end();
            EXPECT_EQ(namesCategory(text, c.discipline, category, c.kind), expected) << label(category).toStdString();
        }
        for (const Category& category : shown) {
            const QStringList teams = teamsOf(category, c.discipline);
            // An empty list would let the loop below pass without comparing anything.
            EXPECT_FALSE(teams.isEmpty());
            for (const QString& team : teams)
                EXPECT_TRUE(text.contains(squeezed(team))) << team.toStdString();
        }
        // The status summary is looked for only in result protocols that cover all categories; the
        // other rows skip this check.
        if (!c.category && c.kind == u"result"_s) {
            EXPECT_TRUE(text.contains(documentStatusSummary(statuses(c.discipline))));
        }
    }
}

// --tables gives the parallel sprint's seeding and heats their own pages.
TEST_F(CliDocumentsTest, TablesOptionAddsTheSeedingPages)
{
    PLYX_REQUIRE_READER(test::popplerMissing());
    // The two command lines differ only in --tables and the output name, so a difference between
    // the files comes from the option. The lambda returns the path, which rules out ASSERT_EQ, as
    // that needs a void function; hence EXPECT_EQ.
    const auto render = [&](bool tables) {
        const QString out = path(tables ? u"with.pdf"_s : u"without.pdf"_s);
        QStringList args{u"protocol"_s, s_file, u"--discipline"_s, u"parallel"_s, u"--category"_s,
                         label(s_categories[0]), u"--kind"_s, u"start"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out};
        if (tables)
            args << u"--tables"_s;
        const Outcome outcome = runTool(args);
        EXPECT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
        return out;
    };
    const QString without = render(false);
    const QString with = render(true);
    // The page count alone would not say what was added. The two heading checks below tie the
    // extra pages to the seeding: the heading must be there with the option and missing without
    // it.
    EXPECT_GT(pdfPageCount(with), pdfPageCount(without));
    EXPECT_TRUE(pdfText(with).contains(u"Посев по результатам спринта"_s));
    EXPECT_FALSE(pdfText(without).contains(u"Посев по результатам спринта"_s));
}

TEST_F(CliDocumentsTest, ResultWorkbookHasASheetPerCategory)
{
    const QString out = path(u"sprint.xlsx"_s);
    const Outcome outcome = runTool({u"protocol"_s, s_file, u"--discipline"_s, u"sprint"_s, u"--all"_s,
                                     u"--kind"_s, u"result"_s, u"--format"_s, u"xlsx"_s, u"--out"_s, out});
    ASSERT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
    // XLSX is a zip package, and zip files begin with "PK". This needs no outside program, so it
    // comes before the reader is required.
    ASSERT_TRUE(readBytes(out).startsWith("PK"));
    PLYX_REQUIRE_READER(unzipMissing());
    QStringList expected;
    for (const Category& category : s_categories)
        expected.append(label(category));
    // The lists are compared in order, so besides having the right names the sheets must follow
    // the order of listCategories.
    EXPECT_EQ(sheetNames(out), expected);

    const QString one = path(u"slalom.xlsx"_s);
    const Outcome single = runTool({u"protocol"_s, s_file, u"--discipline"_s, u"slalom"_s, u"--category"_s,
                                    label(s_categories[1]), u"--kind"_s, u"result"_s, u"--format"_s, u"xlsx"_s,
                                    u"--out"_s, one});
    ASSERT_EQ(single.code, kCliOk) << single.err.toStdString();
    // A single requested category has to give a workbook with exactly one sheet, not one with
    // empty sheets for the others.
    EXPECT_EQ(sheetNames(one), QStringList{label(s_categories[1])});
}

TEST_F(CliDocumentsTest, ChiefReportIsAPdf)
{
    const QString out = path(u"report.pdf"_s);
    const Outcome outcome = runTool({u"report"_s, s_file, u"--out"_s, out});
    ASSERT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
    // The exit code and the file signature are checked before poppler is required, so these two
    // checks do not depend on it.
    ASSERT_TRUE(readBytes(out).startsWith("%PDF-"));
    PLYX_REQUIRE_READER(test::popplerMissing());
    // Rules out both an unreadable file, reported as -1, and a document without pages.
    EXPECT_GT(pdfPageCount(out), 0);
    const QString text = pdfText(out);
    EXPECT_TRUE(text.contains(u"ОТЧЁТ ГЛАВНОГО СУДЬИ"_s)) << text.toStdString();
    for (const Category& category : s_categories)
        EXPECT_TRUE(text.contains(label(category))) << label(category).toStdString();
}

TEST_F(CliDocumentsTest, CertificatesHaveOneStatementPerJudge)
{
    const QString out = path(u"certificates.docx"_s);
    const Outcome outcome = runTool({u"certificates"_s, s_file, u"--out"_s, out});
    ASSERT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
    ASSERT_TRUE(readBytes(out).startsWith("PK"));
    PLYX_REQUIRE_READER(unzipMissing());
    const std::optional<QString> document = packagePart(out, u"word/document.xml"_s);
    // Fatal, because the optional is dereferenced below.
    ASSERT_TRUE(document) << "word/document.xml could not be read from the file";
    // The expected set is built from the same competition data the command reads, so the number of
    // statements is not written into the test.
    const CertificateSet set = buildJudgeCertificates(*s_db);
    ASSERT_FALSE(set.certificates.empty());
    // Each statement carries this heading once, so 5 certificates must give a count of 5. The
    // search runs on the raw XML, which means the words have to lie unbroken in one piece of text
    // to be counted.
    EXPECT_EQ(document->count(u"СПРАВКА № "_s), qsizetype(set.certificates.size()));
    // Warnings of the set reach the user but do not fail the command.
    for (const QString& issue : set.issues)
        EXPECT_TRUE(outcome.err.contains(issue)) << issue.toStdString();
}

// Command lines no document answers are refused before anything is read or
// written, with the reason and the usage text.
TEST_F(CliDocumentsTest, WrongDocumentCommandLinesAreUsageErrors)
{
    const QString out = path(u"out.pdf"_s);
    const QString category = QString::number(s_categories[0].id);
    // Holds only the file and the discipline. The rows built on it add the rest with one mistake
    // each, such as both --category and --all, or no --out, so the expected message can be about
    // that mistake alone.
    const QStringList base{u"protocol"_s, s_file, u"--discipline"_s, u"sprint"_s};
    struct Case {
        QStringList args;
        QString message;
    };
    // The rows for the combined standing and the unknown discipline are spelled out in full,
    // because base already fixes the discipline as sprint. The last three rows cover the other
    // commands.
    const Case cases[] = {
        {base + QStringList{u"--category"_s, category, u"--kind"_s, u"start"_s, u"--format"_s, u"xlsx"_s,
                            u"--out"_s, out},
         u"Стартовый протокол сохраняется только в PDF"_s},
        {base + QStringList{u"--category"_s, category, u"--all"_s, u"--kind"_s, u"result"_s, u"--format"_s,
                            u"pdf"_s, u"--out"_s, out},
         u"либо --category, либо --all"_s},
        {base + QStringList{u"--kind"_s, u"result"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out},
         u"Укажите зачёт (--category) или все зачёты дисциплины (--all)"_s},
        {base + QStringList{u"--all"_s, u"--kind"_s, u"result"_s, u"--format"_s, u"pdf"_s},
         u"Не указан параметр --out"_s},
        {base + QStringList{u"--all"_s, u"--kind"_s, u"final"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out},
         u"Неизвестный вид протокола «final»"_s},
        {base + QStringList{u"--all"_s, u"--kind"_s, u"result"_s, u"--format"_s, u"docx"_s, u"--out"_s, out},
         u"Неизвестный формат «docx»"_s},
        {base + QStringList{u"--all"_s, u"--all"_s, u"--kind"_s, u"result"_s, u"--format"_s, u"pdf"_s,
                            u"--out"_s, out},
         u"Параметр --all указан дважды"_s},
        {QStringList{u"protocol"_s, s_file, u"--discipline"_s, u"combined"_s, u"--all"_s, u"--kind"_s,
                     u"start"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out},
         u"У многоборья нет стартового протокола"_s},
        {QStringList{u"protocol"_s, s_file, u"--discipline"_s, u"relay"_s, u"--all"_s, u"--kind"_s, u"result"_s,
                     u"--format"_s, u"pdf"_s, u"--out"_s, out},
         u"Неизвестная дисциплина «relay»"_s},
        {base + QStringList{u"--all"_s, u"--kind"_s, u"result"_s, u"--format"_s, u"pdf"_s, u"--out"_s, s_file},
         u"поверх файла соревнования"_s},
        {QStringList{u"report"_s, s_file}, u"Не указан параметр --out"_s},
        {QStringList{u"certificates"_s, s_file, u"--out"_s, out, u"--tables"_s},
         u"Команда certificates не знает параметра «--tables»"_s},
        {QStringList{u"info"_s, s_file, u"--all"_s}, u"Команда info не знает параметра «--all»"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome outcome = runTool(c.args);
        // A malformed command line has its own exit code, different in meaning from the kCliFailed
        // expected when the data or the file system refuses.
        EXPECT_EQ(outcome.code, kCliBadUsage);
        EXPECT_TRUE(outcome.err.contains(c.message)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(u"Использование:"_s));
        // The message and the usage text belong on the error stream; standard output has to stay
        // empty.
        EXPECT_TRUE(outcome.out.isEmpty());
        // One row names the competition file itself as --out, which this check does not cover;
        // there the byte comparison in TearDown shows whether the file was overwritten.
        EXPECT_FALSE(QFile::exists(out));
    }
}

// The data refuses: an unknown category, or an --out the system will not
// write (its folder is missing, or is a file). Nothing is left behind.
TEST_F(CliDocumentsTest, RefusedDocumentsEndWithTheReason)
{
    // An ordinary file that one case below uses as if it were a folder. A path beneath it cannot
    // be created whatever rights the user has, so the write is sure to fail.
    const QString blocker = path(u"plain-file"_s);
    {
        // Opening for writing is enough to create the file, which stays empty, and the inner block
        // closes it.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QStringList args;
        QString message;
    };
    const QString missingFolder = path(u"no-such-folder/out.pdf"_s);
    const QString underFile = blocker + u"/out.docx"_s;
    // The first and last rows give an output path that could be written, so their refusal has to
    // come from the unknown category and the missing input. The other three fail on the output
    // path, one for each command that writes documents.
    const Case cases[] = {
        {{u"protocol"_s, s_file, u"--discipline"_s, u"sprint"_s, u"--category"_s, u"R6 нет такого"_s,
          u"--kind"_s, u"start"_s, u"--format"_s, u"pdf"_s, u"--out"_s, path(u"x.pdf"_s)},
         u"Зачёт «R6 нет такого» не найден"_s},
        {{u"protocol"_s, s_file, u"--discipline"_s, u"sprint"_s, u"--all"_s, u"--kind"_s, u"result"_s,
          u"--format"_s, u"pdf"_s, u"--out"_s, missingFolder},
         u"Не удалось записать файл %1"_s.arg(missingFolder)},
        {{u"report"_s, s_file, u"--out"_s, missingFolder}, u"Не удалось записать файл %1"_s.arg(missingFolder)},
        {{u"certificates"_s, s_file, u"--out"_s, underFile}, u"Не удалось записать файл %1"_s.arg(underFile)},
        {{u"report"_s, path(u"missing.plyx"_s), u"--out"_s, path(u"x.pdf"_s)}, u"Файл не найден"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome outcome = runTool(c.args);
        EXPECT_EQ(outcome.code, kCliFailed);
        EXPECT_TRUE(outcome.err.contains(c.message)) << outcome.err.toStdString();
        // The command lines are well formed, so the usage text would only hide the real reason.
        EXPECT_FALSE(outcome.err.contains(u"Использование:"_s));
    }
    // Lists folders as well as files, so it catches a partial document and also a missing folder
    // created on the way. It runs once after all the cases, as they share the folder, and expects
    // only the file planted at the start.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{u"plain-file"_s});
}

} // namespace
} // namespace plyx
