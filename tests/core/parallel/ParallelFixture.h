#pragma once

// A competition with one category and crews numbered 1, 2, …, and helpers to
// seed a bracket and race its heats through the stored runs.

#include "core/parallel/parallel.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/startlists.h"

#include "core/CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plyx::test {

inline const QString kParallelId = QStringLiteral("parallel");
inline const QString kSprintId = QStringLiteral("sprint");
inline constexpr Cs kTen = 10 * kCsPerHour; // 10:00:00,00 by the clock

class ParallelFixture : public CompetitionFixture {
protected:
    void SetUp() override
    {
        CompetitionFixture::SetUp();
        cat = category(QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M"));
    }

    // n crews with start numbers 1..n, each of its own team.
    std::vector<CrewId> makeCrews(int n)
    {
        std::vector<CrewId> ids;
        for (int i = 1; i <= n; ++i)
            ids.push_back(crew(cat, team(QStringLiteral("Команда %1").arg(i)), i));
        return ids;
    }

    // Stores the seeding directly: crews[0] is seed 1.
    void seedWith(const std::vector<CrewId>& crews)
    {
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < crews.size(); ++i)
            entries.push_back({crews[i], static_cast<int>(i) + 1, QString(), QString()});
        saveStartList(db, kParallelId, cat, entries);
    }

    void sprint(CrewId crew, OptCs timeCs, const QString& status = QStringLiteral("ok"))
    {
        RunWrite run;
        run.crewId = crew;
        run.discipline = kSprintId;
        run.timeCs = timeCs;
        run.status = status;
        saveRun(db, run);
    }

    // The crew's run in a heat that started at 10:00 by the clock: finished after `timeCs`.
    void race(int heat, CrewId crew, OptCs timeCs, const QString& status = QStringLiteral("ok"),
              bool forcedLast = false)
    {
        setHeatStart(db, cat, heat, kTen);
        RunWrite run;
        run.crewId = crew;
        run.discipline = kParallelId;
        run.attempt = heat;
        run.finishCs = timeCs ? OptCs(kTen + *timeCs) : OptCs();
        run.status = status;
        run.forcedLast = forcedLast;
        run.forcedLastReason = forcedLast ? QStringLiteral("Переворот рафта") : QString();
        saveRun(db, run);
    }

    // Races every heat of the current view in order: the crew with the
    // smaller time in `times` wins.
    void raceAll(const std::map<CrewId, Cs>& times)
    {
        for (;;) {
            const std::optional<ParallelView> view = parallelView(db, cat);
            bool raced = false;
            for (const HeatView& heat : view->heats) {
                if (heat.state != HeatState::Ready)
                    continue;
                for (const std::optional<CrewId>& c : heat.crews)
                    race(heat.heat, *c, times.at(*c));
                raced = true;
            }
            if (!raced)
                return;
        }
    }

    int runCount(int heat)
    {
        return static_cast<int>(count(QStringLiteral("SELECT COUNT(*) FROM run WHERE discipline = 'parallel' "
                                                     "AND attempt = ?"),
                                      {heat}));
    }

    const HeatView& heatOf(const ParallelView& view, int heat) { return view.heats.at(static_cast<std::size_t>(heat - 1)); }

    CategoryId cat = 0;
};

} // namespace plyx::test
