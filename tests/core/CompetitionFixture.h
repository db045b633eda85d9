/*
 * Each test works on its own Database member, which SetUp brings to the current schema and gives
 * its one competition before the test body runs. The member builders then write to that database
 * in order of dependency: a category and a team, a crew that joins the two, and last its runs.
 * Each returns the id that the next one takes. The free make functions only fill a record in
 * memory, so a test can change it before storing it.
 */
#pragma once

// A real competition file in memory, at the current format version, with
// small builders for the records most tests need.

#include "core/entities.h"
#include "core/runs.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "support/CrewRows.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <ostream>

namespace plyx {

// Readable stored values in failures.
inline void PrintTo(const Value& value, std::ostream* os)
{
    // Null is tested first, so a missing value prints as null and an empty text as a pair of
    // quotes. The quotes also tell the text "5" from the number 5.
    if (value.isNull())
        *os << "null";
    else if (value.isText())
        *os << '"' << value.toText().toStdString() << '"';
    else
        *os << value.toText().toStdString();
}

} // namespace plyx

namespace plyx::test {

using namespace Qt::StringLiterals;

// Fixed rather than read from the clock, so the creation time passed to initCompetition is the
// same in each run.
inline const QString kCreatedAt = u"2024-05-01T08:00:00.000Z"_s;

inline QString newId()
{
    // Random, so a test has to keep the returned id and cannot expect a literal one.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline Athlete makeAthlete(const QString& lastName, const QString& sex, const QString& birthDate = {},
                           const QString& firstName = u"Иван"_s)
{
    Athlete a;
    a.id = newId();
    a.lastName = lastName;
    a.firstName = firstName;
    a.middleName = u"Петрович"_s;
    a.sex = sex;
    a.birthDate = birthDate;
    return a;
}

inline Judge makeJudge(const QString& lastName, const QString& firstName = u"Анна"_s)
{
    Judge j;
    j.id = newId();
    j.lastName = lastName;
    j.firstName = firstName;
    return j;
}

class CompetitionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema must be in place before initCompetition writes to it. A derived fixture with
        // its own SetUp has to call this one before using the builders.
        ensureCurrent(db, kKindCompetition, competitionMigrations());
        initCompetition(db, u"11111111-2222-3333-4444-555555555555"_s, kCreatedAt, templateId());
    }

    // Called from SetUp and not from a constructor, so an override in a derived fixture takes
    // effect.
    virtual QString templateId() const { return u"standard"_s; }

    CategoryId category(const QString& boatClass, const QString& ageGroup, const QString& sex,
                        const QStringList& disciplines = disciplineIds())
    {
        return createCategory(db, {boatClass, ageGroup, sex}, disciplines);
    }

    QString team(const QString& name, const QString& region = u"Алтайский край"_s)
    {
        Team t;
        t.id = newId();
        t.name = name;
        t.region = region;
        t.district = u"Бийск"_s;
        upsertTeam(db, t);
        return t.id;
    }

    QString athlete(const QString& lastName, const QString& sex = u"M"_s, const QString& birthDate = {})
    {
        const Athlete a = makeAthlete(lastName, sex, birthDate);
        upsertAthlete(db, a);
        return a.id;
    }

    // A crew of the category with the given members, all main members.
    CrewId crew(CategoryId categoryId, const QString& teamId, std::optional<int> number,
                const QStringList& athleteIds = {})
    {
        const CrewId id = addCrew(db, categoryId, teamId, number);
        for (const QString& athleteId : athleteIds)
            addCrewMember(db, id, athleteId, false);
        return id;
    }

    // A bare time on the course: a start at 00:00:00,00 and the finish at `time`.
    RunId finishRun(CrewId crewId, const QString& discipline, Cs time, int attempt = 1)
    {
        RunWrite w;
        w.crewId = crewId;
        w.discipline = discipline;
        w.attempt = attempt;
        // With the start at zero the finish is also the elapsed time.
        w.startCs = OptCs(0);
        w.finishCs = OptCs(time);
        return saveRun(db, w);
    }

    std::int64_t count(const QString& sql, const Params& params = {}) const
    {
        const std::optional<Row> row = db.get(sql, params);
        // The first cell of the first row is the answer, so the query must select its number
        // first. No row gives -1, which a COUNT query cannot return.
        return row ? row->cells().front().second.toInt() : -1;
    }

    Database db;
};

} // namespace plyx::test
