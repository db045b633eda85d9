// Certificates of judging for a large panel: 60 judges (one chief judge, the
// rest spread over the positions, one to three each), read from a competition
// file and written as a Word document. Target: the whole save under 150 ms.

#include "core/entities.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "documents/certificates/CertificatesDocx.h"
#include "documents/certificates/JudgeCertificates.h"

#include <benchmark/benchmark.h>

#include <QUuid>

#include <memory>

namespace {

using namespace plyx;
using namespace Qt::StringLiterals;

constexpr int kJudges = 60;

const Database& panelOf60()
{
    // Built on the first call and shared by the three benchmarks, which only read it. They call
    // this ahead of their timed loops, so filling the panel is never measured.
    static const std::unique_ptr<Database> db = [] {
        auto d = std::make_unique<Database>();
        ensureCurrent(*d, kKindCompetition, competitionMigrations());
        initCompetition(*d, u"11111111-2222-3333-4444-555555555555"_s, u"2024-05-01T08:00:00.000Z"_s);
        CompetitionChanges changes;
        changes.title = u"Чемпионат России по рафтингу"_s;
        changes.dateStart = u"2024-06-28"_s;
        changes.dateEnd = u"2024-07-03"_s;
        changes.organizer = u"Федерация рафтинга России"_s;
        changes.organizations = u"Министерство спорта Российской Федерации\nМинистерство спорта Республики Алтай"_s;
        changes.region = u"Республика Алтай"_s;
        changes.locality = u"с. Чемал"_s;
        changes.river = u"Катунь"_s;
        updateCompetition(*d, changes, u"2024-05-01T08:00:00.000Z"_s);

        const auto& positions = judgePositions();
        const QStringList surnames = {u"Иванов"_s, u"Смирнова"_s, u"Кузнецов"_s, u"Попова"_s, u"Ёлкин"_s,
                                      u"Соколова"_s, u"Лебедев"_s, u"Козлова"_s, u"Новиков"_s, u"Морозова"_s};
        for (int i = 0; i < kJudges; ++i) {
            Judge j;
            j.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // The number keeps names distinct after the ten surnames run out: judge 12 takes
            // surnames[2] and becomes "Кузнецов12".
            j.lastName = surnames[i % surnames.size()] + QString::number(i);
            j.firstName = i % 2 ? u"Анна"_s : u"Пётр"_s;
            // Judges 0, 7, 14 and so on have no middle name, so names of two parts are measured
            // too.
            j.middleName = i % 7 == 0 ? QString() : (i % 2 ? u"Сергеевна"_s : u"Ильич"_s);
            j.judgeCategory = i % 3 == 0 ? u"ВК"_s : u"1К"_s;
            upsertJudge(*d, j);
            QStringList held;
            if (i == 0) {
                held = {u"chief_judge"_s};
            } else {
                // Judge i gets i % 3 + 1 positions, taken from indices 8 to 25, so the list needs
                // at least 26 entries. For i = 14 the offsets 14, 19 and 24 wrap to 14, 1 and 6,
                // giving positions 22, 9 and 14. Steps of 5 within 18 never give one judge the
                // same position twice.
                for (int k = 0; k <= i % 3; ++k)
                    held.push_back(positions[8 + static_cast<std::size_t>((i + k * 5) % 18)].id);
            }
            setJudgePositions(*d, j.id, held);
        }
        return d;
    }();
    return *db;
}

void BM_BuildCertificates60(benchmark::State& state)
{
    const Database& db = panelOf60();
    for (auto _ : state) {
        CertificateSet set = buildJudgeCertificates(db);
        benchmark::DoNotOptimize(set.certificates.data());
    }
}
BENCHMARK(BM_BuildCertificates60)->Unit(benchmark::kMillisecond);

void BM_CertificatesDocx60(benchmark::State& state)
{
    // Read once ahead of the loop, so only the making of the Word document is timed.
    const CertificateSet set = buildJudgeCertificates(panelOf60());
    // An error set here leaves the loop below with no iterations, so a short panel is reported as
    // an error and not as a fast time.
    if (set.certificates.size() != kJudges)
        state.SkipWithError("the panel is incomplete");
    for (auto _ : state) {
        QByteArray bytes = judgeCertificatesDocx(set);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_CertificatesDocx60)->Unit(benchmark::kMillisecond);

// What the save button does before the dialog opens.
void BM_Certificates60EndToEnd(benchmark::State& state)
{
    const Database& db = panelOf60();
    for (auto _ : state) {
        // Reading and document making in one iteration, the figure to hold against the target. The
        // bytes stay in memory, so no disk write is included.
        QByteArray bytes = judgeCertificatesDocx(buildJudgeCertificates(db));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_Certificates60EndToEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
