#pragma once

// Making a whole start list from the start order settings (draw, current
// rating, copy of another discipline's order or renumbering the current one,
// crews out of competition always last), and the two warnings that look
// across categories: start windows that overlap and athletes who start in two
// categories close together.

#include "core/entities.h"
#include "core/startlists.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace plyx {

class Database;

// ---- Randomness ------------------------------------------------------------------------

// A uniform value in [0, 1). The draw takes it as a parameter so that a seeded
// source can replay one.
using UniformRandom = std::function<double()>;

// Backed by the system's global generator.
UniformRandom systemRandom();
// Reproducible: the same seed gives the same sequence.
UniformRandom seededRandom(quint32 seed);

// A uniformly random permutation: walking i from the last index down to 1,
// element i is swapped with element floor(random × (i + 1)).
template <typename T>
std::vector<T> shuffle(std::vector<T> list, const UniformRandom& random)
{
    for (std::size_t i = list.size(); i-- > 1;) {
        auto j = static_cast<std::size_t>(random() * static_cast<double>(i + 1));
        // A source that hands out 1.0 (or more) must not reach past i.
        if (j > i)
            j = i;
        std::swap(list[i], list[j]);
    }
    return list;
}

// The crews of `order` that are not out of competition, in their order,
// followed by those that are, in their order.
std::vector<CrewId> outOfCompetitionLast(const std::vector<CrewId>& order, const std::set<CrewId>& outOfCompetition);

// ---- Rating ------------------------------------------------------------------------------

struct RatingRow {
    CrewId crewId = 0;
    int points = 0;
    std::optional<int> lastPlace;

    bool operator==(const RatingRow&) const = default;
};

// The disciplines, in discipline order and other than `discipline`, in which
// some crew of the category has a first run (a heat-1 run in the parallel
// sprint). A later discipline counts as well as an earlier one.
QStringList ratingSources(const Database& db, CategoryId categoryId, const QString& discipline);

// Every crew of the category with the points it earned over the sources and
// its place in the last of them in discipline order (none without one).
std::vector<RatingRow> ratingTable(const Database& db, CategoryId categoryId, const QStringList& sources);

// direct: most points first, then the better last place (none counts as 999),
// then the lower crew id. reverse is its exact mirror; any direction other
// than direct sorts in reverse.
std::vector<RatingRow> sortByRating(std::vector<RatingRow> rows, const QString& direction);

// ---- Generation --------------------------------------------------------------------------

inline const QString kNoRatingYetMessage =
    QStringLiteral("Рейтинга ещё нет: сначала проведите хотя бы одну дисциплину");
inline const QString kNoCopySourceMessage = QStringLiteral("Выберите дисциплину, порядок которой нужно повторить");
inline const QString kFirstStartFormatMessage = QStringLiteral("Время первого старта нужно указать как ЧЧ:ММ");

// Builds and stores the category's start list for the discipline from the
// settings: positions 1, 2, 3, … and start times from the first start (none in
// the long race without a mass start; slalom second attempts from the second
// start). Recorded results are not touched. Returns the message of a refusal
// (no rating yet, no discipline to copy, an unreadable first start), in which
// case nothing is written; none when the list was stored.
[[nodiscard]] std::optional<QString> generateStartOrder(Database& db, const QString& discipline,
                                                        CategoryId categoryId, const StartOrderSettings& settings,
                                                        const UniformRandom& random = systemRandom());

// ---- Warnings across categories ------------------------------------------------------------

struct StartWindow {
    CategoryId categoryId = 0;
    QString label;
    QString from; // start time texts
    QString to;
    QString date; // ISO date or empty

    bool operator==(const StartWindow&) const = default;
};

struct AthleteStart {
    QString athleteId;
    QString name; // short name
    CategoryId categoryId = 0;
    QString categoryLabel;
    QString start; // start time text
    QString date;

    bool operator==(const AthleteStart&) const = default;
};

struct StartWindows {
    std::vector<StartWindow> windows;
    std::vector<AthleteStart> athleteStarts;
};

// For every category running the discipline with at least one start time in
// its list: its window from the earliest to the latest start, and one start
// per athlete of each timed crew's line-up.
StartWindows startWindows(const Database& db, const QString& discipline);

// One warning per pair of windows of different categories on the same day (or
// without a day) that overlap; a window of one start lasts one centisecond.
QStringList overlappingWindows(const std::vector<StartWindow>& windows);

// "минуту", "минуты" or "минут" after the number n.
QString minutesWord(int n);

// One warning per pair of starts of the same athlete in different categories
// on the same day (or without a day) at most `minutes` apart, inclusive.
QStringList closeAthleteStarts(const std::vector<AthleteStart>& starts, int minutes = 10);

} // namespace plyx
