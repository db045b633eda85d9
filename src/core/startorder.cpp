/*
 * Builds a start list for one discipline and category from its settings, and looks across
 * categories for starts that collide. Generation turns participating crews into an order by mode,
 * moves out-of-competition crews to the end, attaches times and hands the entries to
 * saveStartList. Rating mode draws on first-attempt runs of other disciplines, while copy and
 * renumbering read a stored list. The warnings run in two stages: startWindows reads the stored
 * lists and settings, then overlappingWindows and closeAthleteStarts work on its output without
 * touching the database.
 */
#include "core/startorder.h"

#include "core/lineups.h"
#include "core/results.h"
#include "core/text.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "db/Database.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace plyx {
namespace {

// Two disciplines get special handling in generation: slalom entries carry a second-attempt time,
// and long entries get a start time only under a mass start.
const QString kSlalom = QStringLiteral("slalom");
const QString kLong = QStringLiteral("long");

// A missing last place sorts after every real one.
constexpr int kNoPlace = 999;

// Strict "direct" order: more points, then the better last place, then the lower id.
bool directBefore(const RatingRow& a, const RatingRow& b)
{
    // With equal points the smaller place number wins: 50 points and place 1 goes ahead of 50
    // points and place 2.
    if (a.points != b.points)
        return a.points > b.points;
    const int placeA = a.lastPlace.value_or(kNoPlace);
    const int placeB = b.lastPlace.value_or(kNoPlace);
    if (placeA != placeB)
        return placeA < placeB;
    // The id settles the remaining ties, so no two different crews compare equal and the unstable
    // std::sort still gives a repeatable order.
    return a.crewId < b.crewId;
}

std::vector<CrewId> idsOf(const std::vector<Crew>& crews)
{
    std::vector<CrewId> ids;
    ids.reserve(crews.size());
    for (const Crew& c : crews)
        ids.push_back(c.id);
    return ids;
}

// The ids of `order` that are in `keep`, each once, in their order.
std::vector<CrewId> keepOnly(const std::vector<CrewId>& order, const std::set<CrewId>& keep)
{
    std::vector<CrewId> kept;
    std::set<CrewId> seen;
    for (CrewId id : order)
        if (keep.contains(id) && seen.insert(id).second)
            kept.push_back(id);
    return kept;
}

// `head` followed by the crews of `all` (in their order) that it lacks.
std::vector<CrewId> appendMissing(std::vector<CrewId> head, const std::vector<CrewId>& all)
{
    const std::set<CrewId> present(head.begin(), head.end());
    for (CrewId id : all)
        if (!present.contains(id))
            head.push_back(id);
    return head;
}

// Relies on loadStartList returning entries ascending by position. A discipline without a stored
// list gives an empty vector, and appendMissing then falls back to the plain crew order.
std::vector<CrewId> listOrder(const Database& db, const QString& discipline, CategoryId categoryId)
{
    std::vector<CrewId> ids;
    for (const StartListEntry& e : loadStartList(db, discipline, categoryId))
        ids.push_back(e.crewId);
    return ids;
}

// An empty date means the day is not set and matches every day, so undated starts are still
// compared instead of dropping out of the warnings.
bool sameOrOpenDay(const QString& a, const QString& b)
{
    return a.isEmpty() || b.isEmpty() || a == b;
}

} // namespace

// ---- Randomness ------------------------------------------------------------------------

UniformRandom systemRandom()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

// The same seed reproduces the same sequence. The generator is held by shared pointer, so copies
// of the returned callable advance one common sequence instead of each restarting from the seed.
UniformRandom seededRandom(quint32 seed)
{
    auto generator = std::make_shared<QRandomGenerator>(seed);
    return [generator] { return generator->generateDouble(); };
}

// A stable partition: both groups keep their relative order. Order 4, 1, 3, 2 with 1 and 3 out of
// competition becomes 4, 2, 1, 3.
std::vector<CrewId> outOfCompetitionLast(const std::vector<CrewId>& order, const std::set<CrewId>& outOfCompetition)
{
    std::vector<CrewId> result;
    result.reserve(order.size());
    for (CrewId id : order)
        if (!outOfCompetition.contains(id))
            result.push_back(id);
    for (CrewId id : order)
        if (outOfCompetition.contains(id))
            result.push_back(id);
    return result;
}

// ---- Rating ------------------------------------------------------------------------------

QStringList ratingSources(const Database& db, CategoryId categoryId, const QString& discipline)
{
    // One first-attempt run by one crew of the category is enough to make a discipline a source.
    // The set only answers membership; the order of the result comes from disciplineIds. The
    // discipline being generated is left out so that its own results cannot shape its start order.
    std::set<QString> run;
    for (const Row& row : db.all(QStringLiteral("SELECT DISTINCT r.discipline FROM run r JOIN crew c ON c.id = r.crew_id "
                                                "WHERE c.category_id = ? AND r.attempt = 1"),
                                 {categoryId}))
        run.insert(row.text("discipline"));
    QStringList sources;
    for (const QString& id : disciplineIds())
        if (id != discipline && run.contains(id))
            sources.append(id);
    return sources;
}

std::vector<RatingRow> ratingTable(const Database& db, CategoryId categoryId, const QStringList& sources)
{
    // The last source in discipline order decides the last place, whatever
    // order the sources were given in.
    QString last;
    for (const QString& id : disciplineIds())
        if (sources.contains(id))
            last = id;

    // Points add up over the sources, so 40 in one and 35 in another make 75. The place is taken
    // from the last source alone and may be absent even for a crew that has points.
    std::map<CrewId, int> points;
    std::map<CrewId, std::optional<int>> lastPlaces;
    for (const QString& source : sources) {
        for (const ResultRow& row : disciplineResults(db, source, categoryId)) {
            points[row.crew.id] += row.points;
            if (source == last)
                lastPlaces[row.crew.id] = row.place;
        }
    }

    std::vector<RatingRow> table;
    // Walking the category's crews rather than the results gives a row to crews without results
    // too; those keep RatingRow's initial values. Crews not taking part in the target discipline
    // are also here, and generateStartOrder filters them out.
    for (const Crew& crew : listCrews(db, categoryId)) {
        RatingRow r;
        r.crewId = crew.id;
        if (const auto it = points.find(crew.id); it != points.end())
            r.points = it->second;
        if (const auto it = lastPlaces.find(crew.id); it != lastPlaces.end())
            r.lastPlace = it->second;
        table.push_back(r);
    }
    return table;
}

std::vector<RatingRow> sortByRating(std::vector<RatingRow> rows, const QString& direction)
{
    // Any direction other than direct sorts in reverse. Swapping the arguments mirrors the whole
    // order, tie-breaks included: if direct gives crews 2, 1, 3, reverse gives 3, 1, 2. Negating
    // the result instead would make equal elements precede each other, which std::sort does not
    // allow.
    if (direction == RatingDirectionId::direct)
        std::sort(rows.begin(), rows.end(), directBefore);
    else
        std::sort(rows.begin(), rows.end(), [](const RatingRow& a, const RatingRow& b) { return directBefore(b, a); });
    return rows;
}

// ---- Generation --------------------------------------------------------------------------

std::optional<QString> generateStartOrder(Database& db, const QString& discipline, CategoryId categoryId,
                                          const StartOrderSettings& settings, const UniformRandom& random)
{
    // Every crew in the finished list comes from this set, whichever mode orders it. A returned
    // message means generation was refused; nullopt means the list was saved.
    const std::vector<Crew> crews = participatingCrews(db, categoryId, discipline);
    const std::vector<CrewId> crewOrder = idsOf(crews);

    std::vector<CrewId> order;
    if (settings.mode == StartModeId::draw) {
        order = shuffle(crewOrder, random);
    } else if (settings.mode == StartModeId::rating) {
        const QStringList sources = ratingSources(db, categoryId, discipline);
        if (sources.isEmpty())
            return kNoRatingYetMessage;
        // An empty direction counts as reverse, so the weakest crews start first.
        const QString direction = settings.direction.isEmpty() ? RatingDirectionId::reverse : settings.direction;
        for (const RatingRow& r : sortByRating(ratingTable(db, categoryId, sources), direction))
            order.push_back(r.crewId);
    } else if (settings.mode == StartModeId::copy) {
        if (settings.sourceDiscipline.isEmpty())
            return kNoCopySourceMessage;
        const std::set<CrewId> taking(crewOrder.begin(), crewOrder.end());
        // The source list may name crews that skip this discipline and lack ones that take part.
        // Source order 7, 3, 9 with participants 3, 5, 7 gives 7, 3, 5.
        order = appendMissing(keepOnly(listOrder(db, settings.sourceDiscipline, categoryId), taking), crewOrder);
    } else {
        // Renumbering: the current sequence, crews not yet listed after it.
        const std::set<CrewId> taking(crewOrder.begin(), crewOrder.end());
        order = appendMissing(keepOnly(listOrder(db, discipline, categoryId), taking), crewOrder);
    }

    std::set<CrewId> taking;
    std::set<CrewId> outside;
    for (const Crew& c : crews) {
        taking.insert(c.id);
        if (c.outOfCompetition)
            outside.insert(c.id);
    }
    // The rating table covers the whole category, so non-participants are dropped here before
    // positions are handed out. Out-of-competition crews move last in every mode, including a
    // copied or manual sequence.
    order = outOfCompetitionLast(keepOnly(order, taking), outside);
    const int count = static_cast<int>(order.size());

    // A long race without a mass start is saved with positions only, and its first start is not
    // validated.
    const bool timed = discipline != kLong || settings.massStart;
    QStringList times;
    if (timed) {
        static const QRegularExpression firstStartPattern(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2})?$"));
        // Two-digit hours are required here, so 9:30 is refused although startTimes itself can
        // read it. An empty first start is refused as well, even when there are no crews.
        if (!firstStartPattern.match(settings.firstStart).hasMatch())
            return kFirstStartFormatMessage;
        times = startTimesFor(settings, count);
        // The series reads only a real HH:MM; a first start such as 25:00 or
        // 14:00:30 would otherwise leave the whole list without times.
        if (times.size() < count)
            return kFirstStartFormatMessage;
    }

    QStringList secondTimes;
    // Uses the interval directly, so second attempts stay spaced even under a mass start: 13:00
    // with interval 2 gives 13:00:00, 13:02:00 and so on. An unreadable or empty second start
    // gives an empty series and does not stop generation.
    if (discipline == kSlalom)
        secondTimes = startTimes(settings.secondStart, settings.intervalMinutes, count);

    std::vector<StartListEntry> entries;
    entries.reserve(order.size());
    for (int k = 0; k < count; ++k) {
        StartListEntry e;
        e.crewId = order[static_cast<std::size_t>(k)];
        e.position = k + 1;
        if (timed)
            e.startTime = times[k];
        // An empty string, not an absent value, is stored when there is no second series:
        // saveStartList would keep the crew's old second time for an absent one.
        if (discipline == kSlalom)
            e.startTime2 = k < secondTimes.size() ? secondTimes[k] : QString();
        entries.push_back(e);
    }
    // The only write, reached after all the checks, so a refused generation leaves the stored list
    // as it was. With no participating crews this replaces the list with an empty one.
    saveStartList(db, discipline, categoryId, entries);
    return std::nullopt;
}

// ---- Warnings across categories ------------------------------------------------------------

StartWindows startWindows(const Database& db, const QString& discipline)
{
    StartWindows result;
    for (const Category& category : listCategories(db)) {
        if (!category.disciplines.contains(discipline))
            continue;
        const std::vector<StartListEntry> list = loadStartList(db, discipline, category.id);
        bool timed = false;
        QString from;
        QString to;
        for (const StartListEntry& e : list) {
            if (e.startTime.isEmpty())
                continue;
            timed = true;
            // Comparing as text matches time order because stored times are zero-padded HH:MM:SS:
            // "09:58:00" sorts before "10:00:00".
            if (from.isEmpty() || e.startTime < from)
                from = e.startTime;
            if (to.isEmpty() || e.startTime > to)
                to = e.startTime;
        }
        // A category with positions but no times yields neither a window nor athlete starts.
        if (!timed)
            continue;

        const QString label = categoryLabel(category.key());
        const QString date = startOrderSettingsOrDefaults(db, discipline, category.id).startDate;
        result.windows.push_back({category.id, label, from, to, date});

        // Crews in list order, so the athletes' starts follow the list.
        std::map<CrewId, Crew> crewsById;
        for (Crew& crew : listCrews(db, category.id))
            crewsById.emplace(crew.id, std::move(crew));
        // The stored line-ups of the whole category at once (lineupAthletes
        // per crew costs a query or two each); a crew without stored rows
        // races with its main members.
        std::map<CrewId, QSet<QString>> stored;
        db.forEachRow(QStringLiteral("SELECT l.crew_id, l.athlete_id FROM discipline_lineup l "
                                     "JOIN crew c ON c.id = l.crew_id WHERE c.category_id = ? AND l.discipline = ?"),
                      {category.id, discipline},
                      [&](const RowCursor& row) { stored[row.text(0).toLongLong()].insert(row.text(1)); });
        for (const StartListEntry& e : list) {
            if (e.startTime.isEmpty())
                continue;
            const auto crew = crewsById.find(e.crewId);
            if (crew == crewsById.end())
                continue;
            const auto lineup = stored.find(e.crewId);
            for (const CrewMember& member : crew->second.members) {
                // Once a crew has stored line-up rows they alone decide: a listed reserve races
                // and an unlisted main member does not.
                const bool races = lineup != stored.end() ? lineup->second.contains(member.athlete.id)
                                                          : !member.isReserve;
                if (races)
                    result.athleteStarts.push_back({member.athlete.id, shortName(member.athlete), category.id, label,
                                                    e.startTime, date});
            }
        }
    }
    return result;
}

QStringList overlappingWindows(const std::vector<StartWindow>& windows)
{
    struct Span {
        Cs from = 0;
        Cs end = 0;
    };
    // Kept parallel to windows by index, so an unreadable window holds an empty slot instead of
    // being skipped.
    std::vector<std::optional<Span>> spans;
    spans.reserve(windows.size());
    for (const StartWindow& w : windows) {
        const OptCs a = parseTimeOfDay(w.from);
        const OptCs b = parseTimeOfDay(w.to);
        // Spans are half-open, and the end is pushed at least one unit past the start. Without
        // that, a mass start, whose first and last times are equal, would be an empty span and
        // could miss an overlap with another start at the same time.
        if (a && b)
            spans.push_back(Span{*a, std::max(*b, *a + 1)});
        else
            spans.push_back(std::nullopt);
    }

    QStringList messages;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        for (std::size_t j = i + 1; j < windows.size(); ++j) {
            const StartWindow& w1 = windows[i];
            const StartWindow& w2 = windows[j];
            if (w1.categoryId == w2.categoryId || !sameOrOpenDay(w1.date, w2.date) || !spans[i] || !spans[j])
                continue;
            // Windows that only touch do not count: 10:00–10:10 and 10:10–10:20 give no message,
            // while 10:00–10:11 and 10:10–10:20 do.
            if (spans[i]->from < spans[j]->end && spans[j]->from < spans[i]->end)
                messages.append(QStringLiteral("Старты пересекаются: «%1» идут %2–%3, «%4» — %5–%6")
                                    .arg(w1.label, w1.from.left(5), w1.to.left(5), w2.label, w2.from.left(5),
                                         w2.to.left(5)));
        }
    }
    return messages;
}

// Picks the Russian form by the last digits, with 11–14 tested first because they break the
// last-digit rule: 21 gives "минуту", 22 "минуты", but 11 and 112 give "минут".
QString minutesWord(int n)
{
    const int abs = std::abs(n);
    const int mod100 = abs % 100;
    if (mod100 >= 11 && mod100 <= 14)
        return QStringLiteral("минут");
    const int mod10 = abs % 10;
    if (mod10 == 1)
        return QStringLiteral("минуту");
    if (mod10 >= 2 && mod10 <= 4)
        return QStringLiteral("минуты");
    return QStringLiteral("минут");
}

QStringList closeAthleteStarts(const std::vector<AthleteStart>& starts, int minutes)
{
    std::vector<OptCs> parsed;
    parsed.reserve(starts.size());
    for (const AthleteStart& s : starts)
        parsed.push_back(parseTimeOfDay(s.start));
    // Only starts of one athlete are compared: the pairs of each athlete's
    // starts, in the order of the list, instead of every pair of the list.
    QHash<QString, std::vector<std::size_t>> byAthlete;
    for (std::size_t i = 0; i < starts.size(); ++i)
        byAthlete[starts[i].athleteId].push_back(i);

    const Cs limit = static_cast<Cs>(minutes) * kCsPerMinute;
    QStringList messages;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::vector<std::size_t>& same = byAthlete[starts[i].athleteId];
        // Indexes were added in ascending order, so the binary search finds the athlete's starts
        // after i and each pair is examined once.
        for (auto j = std::upper_bound(same.begin(), same.end(), i); j != same.end(); ++j) {
            const AthleteStart& s1 = starts[i];
            const AthleteStart& s2 = starts[*j];
            // Two starts within one category are not reported, even if they are close.
            if (s1.categoryId == s2.categoryId || !sameOrOpenDay(s1.date, s2.date) || !parsed[i] || !parsed[*j])
                continue;
            const Cs diff = *parsed[i] > *parsed[*j] ? *parsed[i] - *parsed[*j] : *parsed[*j] - *parsed[i];
            // The limit is inclusive: with 15 minutes, a gap of exactly 15:00 is reported and
            // 15:01 is not.
            if (diff > limit)
                continue;
            // Rounded to the nearest minute for display only, after the exact comparison: a gap of
            // 14:40 reads as 15, and one of 20 seconds as 0.
            const int n = static_cast<int>(std::lround(static_cast<double>(diff) / kCsPerMinute));
            messages.append(QStringLiteral("%1 стартует в двух зачётах с разницей %2 %3")
                                .arg(s1.name, QString::number(n), minutesWord(n)));
        }
    }
    return messages;
}

} // namespace plyx
