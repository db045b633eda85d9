#pragma once

// A protocol competition with helpers to enter runs, slalom gates and
// publication states, and to find things in result protocol descriptions.

#include "core/publication.h"
#include "core/runs.h"
#include "documents/ProtocolFixture.h"
#include "documents/results/ResultDocumentData.h"


namespace plyx::test {

inline const QString kSlalomId = QStringLiteral("slalom");
inline const QString kLongId = QStringLiteral("long");
inline const QString kCombinedId = QStringLiteral("combined");
inline const QString kPublishedAt = QStringLiteral("2024-07-05T07:05:00.000Z");

inline constexpr Cs seconds(double s)
{
    return static_cast<Cs>(s * 100);
}

class ResultFixture : public ProtocolFixture {
protected:
    // A finished run by its time on the course (no clock readings).
    void runOf(CrewId crew, const QString& discipline, OptCs timeCs, const QString& status = QStringLiteral("ok"),
               int attempt = 1)
    {
        RunWrite run;
        run.crewId = crew;
        run.discipline = discipline;
        run.attempt = attempt;
        run.timeCs = timeCs;
        run.status = status;
        saveRun(db, run);
    }

    void publish(const QString& discipline, ProtocolStatus status, CategoryId category = 0)
    {
        upsertPublication(db, discipline, category ? category : cat, kResultProtocol, status, kPublishedAt, 20);
    }

    ResultDocumentData build(const QString& discipline) { return buildResultDocumentData(db, discipline, categoryRecord(cat)); }
};

template <typename Row>
std::vector<CrewId> crewOrder(const std::vector<Row>& rows)
{
    std::vector<CrewId> out;
    for (const Row& row : rows)
        out.push_back(row.crewId);
    return out;
}

} // namespace plyx::test
