#pragma once

// The combined standing of a category: its crews ranked by the points they
// earned in the category's run disciplines. Nothing is stored; the standing is
// computed from the result rows of the disciplines on every read. Only held
// disciplines (at least one result or place) count, so a discipline not yet
// run adds nothing and gives nobody a place.

#include "core/entities.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// A crew's standing in one held discipline.
struct CombinedCell {
    std::optional<int> place;
    int points = 0;
    // The crew does not take part there (no result row): place is one more
    // than the crews placed in that discipline, points 0. The place only
    // serves the slalom tie-break and is never shown.
    bool notEntered = false;

    bool operator==(const CombinedCell&) const = default;
};

struct CombinedRow {
    CrewId crewId = 0;
    Crew crew;
    std::map<QString, CombinedCell> results; // held disciplines only
    bool finishedAny = false;                // a result in some held discipline
    bool outOfCompetition = false;
    std::optional<QString> disqualifiedFrom; // first held discipline with dsq_event
    int total = 0;                           // computed for unranked rows too
    std::optional<int> place;
    QString rankEarned;                      // rank earned in the combined standing
    std::map<QString, QString> statuses;     // held discipline → status of the crew's row
    bool showNoFinishRule = false;           // unplaced only for want of a finish (V.18.5)
};

// The category's disciplines among sprint, parallel, slalom and long, in that
// order; empty for an unknown category.
QStringList combinedDisciplines(const Database& db, CategoryId categoryId);
// The combined disciplines where some result row has a result or a place.
QStringList heldDisciplines(const Database& db, CategoryId categoryId);

// One row per crew of the category, out-of-competition crews included:
// ranked rows by place, then the others by crewId.
std::vector<CombinedRow> combinedStanding(const Database& db, CategoryId categoryId);

// Fills total and place and returns the rows in standing order. The total
// sums the points of the held disciplines before disqualifiedFrom (all held
// ones without it). Ranked are rows that finished somewhere, are not
// disqualified from the event and not out of competition: by total
// descending, then the better slalom place (when both have one), then crewId.
// Equal totals with no slalom difference share a place and the next one is
// skipped (1, 1, 3). Unranked rows follow by crewId.
std::vector<CombinedRow> rankCombined(std::vector<CombinedRow> rows, const QStringList& held);

// One discipline's cells in a protocol row; both none when the discipline is
// not held or the crew is not entered there.
struct CombinedProtocolCell {
    QString discipline;
    std::optional<int> place;
    std::optional<int> points;

    bool operator==(const CombinedProtocolCell&) const = default;
};

// What a combined protocol prints and publishes for one crew.
struct CombinedProtocolRow {
    CrewId crewId = 0;
    QString label; // crewLabel
    std::optional<int> number;
    QString team;
    QString roster; // line-up for the combined standing
    int total = 0;
    std::optional<int> place;
    QString rank;   // rank earned
    std::vector<CombinedProtocolCell> cells; // one per discipline of `disciplines`, in that order
};

// The rows flattened in the same order; `disciplines` is the category's
// combinedDisciplines.
std::vector<CombinedProtocolRow> combinedProtocolRows(const Database& db, const std::vector<CombinedRow>& rows,
                                                      const QStringList& disciplines);

} // namespace plyx
