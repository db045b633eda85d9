// The documents as plyxora-cli writes them, on a large competition: 8
// categories of 40 crews with every discipline raced and nothing published
// yet, and a panel of 60 judges. Each measured run does the whole job of the
// command: read the file, check its format (migrating when old), build the
// document, render it and write it atomically.
//
// Targets: the sprint's result protocols of all categories as PDF under
// 600 ms, the slalom's (with the gate detail of unapproved protocols) under
// 900 ms, the sprint as XLSX under 300 ms, the certificates as DOCX under
// 150 ms. The phases are measured apart to show where the time goes.
//
// With PLYX_DOCUMENTS_BENCH_FILE set, the competition is also written to that
// path, so the command itself can be measured on the same file.

#include "core/demo.h"
#include "core/entities.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "documents/certificates/CertificatesDocx.h"
#include "documents/certificates/JudgeCertificates.h"
#include "documents/pdf/PdfRenderer.h"
#include "documents/protocols/StartProtocol.h"
#include "documents/results/ResultProtocol.h"
#include "documents/spreadsheet/ResultWorkbook.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace plyx;
using namespace Qt::StringLiterals;

constexpr int kJudges = 60;

struct Fixture {
    QTemporaryDir dir;
    QString file;
    QString out;
};

// The demo's panel topped up to 60 judges, the extra ones on the ordinary
// positions a large competition fills several times over.
void addJudges(Database& db)
{
    const std::vector<JudgePosition>& positions = judgePositions();
    QStringList shared;
    for (const JudgePosition& position : positions)
        if (!position.single)
            shared.append(position.id);
    const QStringList surnames{u"Абрамов"_s, u"Белова"_s, u"Гришин"_s, u"Данилова"_s, u"Ершов"_s,
                               u"Жукова"_s,  u"Зуев"_s,   u"Ильина"_s, u"Климов"_s,   u"Лаптева"_s};
    for (int i = int(listPanel(db).size()); i < kJudges; ++i) {
        Judge judge;
        judge.id = u"00000000-0000-4000-8000-%1"_s.arg(i, 12, 10, QLatin1Char('0'));
        judge.lastName = surnames[i % surnames.size()];
        judge.firstName = i % 2 ? u"Анна"_s : u"Пётр"_s;
        judge.middleName = i % 2 ? u"Сергеевна"_s : u"Ильич"_s;
        judge.judgeCategory = i % 3 == 0 ? u"ВК"_s : u"1К"_s;
        judge.certificate = QString::number(100000 + i);
        upsertJudge(db, judge);
        QStringList held{shared[i % shared.size()]};
        if (i % 3 == 0)
            held.append(shared[(i + 5) % shared.size()]);
        setJudgePositions(db, judge.id, held);
    }
}

Fixture& fixture()
{
    static const std::unique_ptr<Fixture> made = [] {
        auto f = std::make_unique<Fixture>();
        f->file = f->dir.filePath(u"competition.plyx"_s);
        f->out = f->dir.filePath(u"document"_s);
        Database db;
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        fillDemoCompetition(db, DemoOptions{.categories = 8, .crews = 40, .seed = 1, .withResults = true});
        addJudges(db);
        const QByteArray image = db.exportImage();
        QFile file(f->file);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
            qFatal("cannot write the benchmark's competition file");
        if (const QString copy = qEnvironmentVariable("PLYX_DOCUMENTS_BENCH_FILE"); !copy.isEmpty()) {
            QFile extra(copy);
            if (!extra.open(QIODevice::WriteOnly) || extra.write(image) != image.size())
                qFatal("cannot write PLYX_DOCUMENTS_BENCH_FILE");
        }
        return f;
    }();
    return *made;
}

// What the command does before building: read, identify, migrate in memory.
std::unique_ptr<Database> openFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the benchmark's competition file");
    auto db = std::make_unique<Database>(file.readAll());
    if (formatVersion(*db) == 0)
        qFatal("the benchmark's competition file has no format version");
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    return db;
}

void writeOut(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write the document");
}

std::vector<Category> holding(const Database& db, const QString& discipline)
{
    std::vector<Category> categories;
    for (Category& category : listCategories(db))
        if (category.disciplines.contains(discipline))
            categories.push_back(std::move(category));
    return categories;
}

pdf::Document wholeDiscipline(const Database& db, const QString& discipline)
{
    const std::vector<Category> categories = holding(db, discipline);
    return disciplineDocument(db, discipline, categories, ProtocolKind::Result, {},
                              resultProtocolSource(db, discipline, categories));
}

// ---- The whole command ----------------------------------------------------------------------

void wholeDisciplinePdf(benchmark::State& state, const QString& discipline)
{
    Fixture& f = fixture();
    qint64 pages = 0;
    for (auto _ : state) {
        const std::unique_ptr<Database> db = openFile(f.file);
        const pdf::RenderedPdf rendered = pdf::renderPdf(wholeDiscipline(*db, discipline));
        writeOut(f.out, rendered.bytes);
        pages = rendered.layout.pageCount();
    }
    state.counters["pages"] = double(pages);
}

void BM_SprintResultsPdf(benchmark::State& state)
{
    wholeDisciplinePdf(state, u"sprint"_s);
}
BENCHMARK(BM_SprintResultsPdf)->Unit(benchmark::kMillisecond);

void BM_SlalomResultsWithGatesPdf(benchmark::State& state)
{
    wholeDisciplinePdf(state, u"slalom"_s);
}
BENCHMARK(BM_SlalomResultsWithGatesPdf)->Unit(benchmark::kMillisecond);

void BM_SprintResultsXlsx(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const std::unique_ptr<Database> db = openFile(f.file);
        writeOut(f.out, resultWorkbook(*db, u"sprint"_s, holding(*db, u"sprint"_s)));
    }
}
BENCHMARK(BM_SprintResultsXlsx)->Unit(benchmark::kMillisecond);

void BM_Certificates60Docx(benchmark::State& state)
{
    Fixture& f = fixture();
    std::size_t count = 0;
    for (auto _ : state) {
        const std::unique_ptr<Database> db = openFile(f.file);
        const CertificateSet set = buildJudgeCertificates(*db);
        writeOut(f.out, judgeCertificatesDocx(set));
        count = set.certificates.size();
    }
    if (count != kJudges)
        state.SkipWithError("the panel does not hold 60 judges");
}
BENCHMARK(BM_Certificates60Docx)->Unit(benchmark::kMillisecond);

// ---- Phases -----------------------------------------------------------------------------------

void BM_PhaseOpenFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        std::unique_ptr<Database> db = openFile(f.file);
        benchmark::DoNotOptimize(db.get());
    }
}
BENCHMARK(BM_PhaseOpenFile)->Unit(benchmark::kMillisecond);

// Arg 0: sprint, 1: slalom.
const QString& phaseDiscipline(const benchmark::State& state)
{
    static const QString sprint = u"sprint"_s;
    static const QString slalom = u"slalom"_s;
    return state.range(0) == 0 ? sprint : slalom;
}

void BM_PhaseBuildDocument(benchmark::State& state)
{
    const std::unique_ptr<Database> db = openFile(fixture().file);
    for (auto _ : state) {
        pdf::Document document = wholeDiscipline(*db, phaseDiscipline(state));
        benchmark::DoNotOptimize(document.blocks.data());
    }
}
BENCHMARK(BM_PhaseBuildDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PhaseLayout(benchmark::State& state)
{
    const std::unique_ptr<Database> db = openFile(fixture().file);
    const pdf::Document document = wholeDiscipline(*db, phaseDiscipline(state));
    for (auto _ : state) {
        pdf::LayoutResult layout = pdf::layoutDocument(document);
        benchmark::DoNotOptimize(layout.pages.data());
    }
}
BENCHMARK(BM_PhaseLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PhaseRender(benchmark::State& state)
{
    const std::unique_ptr<Database> db = openFile(fixture().file);
    const pdf::Document document = wholeDiscipline(*db, phaseDiscipline(state));
    for (auto _ : state) {
        pdf::RenderedPdf rendered = pdf::renderPdf(document);
        benchmark::DoNotOptimize(rendered.bytes.data());
    }
}
BENCHMARK(BM_PhaseRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The fonts need a GUI application; offscreen keeps the benchmark headless.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
