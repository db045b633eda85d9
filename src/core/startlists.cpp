/*
 * Keeps the start order settings of a discipline and category, the start list built under them,
 * and the checks run on both. Every change to a list takes the same path: load all entries, alter
 * them in memory, and hand the full set to saveStartList, which validates it and replaces the
 * stored rows. startTimes produces the time series for either attempt. The checks at the end only
 * report clashes and date issues and write nothing.
 */
#include "core/startlists.h"

#include "core/dates.h"
#include "core/sql_reader.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace plyx {
namespace {

const QString kSlalom = QStringLiteral("slalom");
const QString kLong = QStringLiteral("long");

bool isKnownMode(const QString& mode)
{
    return mode == StartModeId::draw || mode == StartModeId::rating || mode == StartModeId::copy
        || mode == StartModeId::manual;
}

bool isKnownDirection(const QString& direction)
{
    return direction == RatingDirectionId::reverse || direction == RatingDirectionId::direct;
}

// NULL for the empty text of a nullable column.
Value nullIfEmpty(const QString& text)
{
    if (text.isEmpty())
        return {};
    return text;
}

StartOrderSettings settingsFromRow(const Row& row)
{
    StartOrderSettings s;
    s.mode = row.text("mode");
    s.direction = row.text("direction");
    s.sourceDiscipline = row.text("source_discipline");
    s.firstStart = row.text("first_start");
    s.intervalMinutes = static_cast<int>(row.integer("interval_minutes"));
    s.massStart = row.integer("mass_start") != 0;
    s.secondStart = row.text("second_start");
    s.startDate = row.text("start_date");
    return s;
}

// The typed start-time forms: "HH:MM" or "HH:MM:SS".
const QRegularExpression& typedTimePattern()
{
    static const QRegularExpression re(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2})?$"));
    return re;
}

QString withSeconds(const QString& time)
{
    // Five characters can only be the short form here, so "09:30" becomes "09:30:00" and a longer
    // time passes through unchanged.
    return time.size() == 5 ? time + QStringLiteral(":00") : time;
}

// The crew belongs to the category and takes part in the discipline.
bool isParticipant(const Database& db, const QString& discipline, CategoryId categoryId, CrewId crewId)
{
    // Participation is the default: a crew with no crew_discipline row counts as taking part, and
    // only a row with participates = 0 excludes it. The category condition also rejects a crew id
    // from another category.
    const std::optional<Row> row = db.get(
        QStringLiteral("SELECT c.id FROM crew c WHERE c.id = ? AND c.category_id = ? AND NOT EXISTS ("
                       "SELECT 1 FROM crew_discipline d WHERE d.crew_id = c.id AND d.discipline = ? "
                       "AND d.participates = 0)"),
        {crewId, categoryId, discipline});
    return row.has_value();
}

} // namespace

// ---- Modes and directions ----------------------------------------------------

QString startModeLabel(const QString& mode)
{
    if (mode == StartModeId::draw)
        return QStringLiteral("Жеребьёвка");
    if (mode == StartModeId::rating)
        return QStringLiteral("По рейтингу");
    if (mode == StartModeId::copy)
        return QStringLiteral("Как в предыдущей дисциплине");
    if (mode == StartModeId::manual)
        return QStringLiteral("Вручную");
    return mode;
}

QString ratingDirectionLabel(const QString& direction)
{
    if (direction == RatingDirectionId::reverse)
        return QStringLiteral("Обратный (слабые первыми)");
    if (direction == RatingDirectionId::direct)
        return QStringLiteral("Прямой (сильные первыми)");
    return direction;
}

// The direction is filled only where the default mode is rating; for a draw it stays empty, and
// startOrderDeviates relies on that to know when a direction matters.
StartOrderDefault defaultStartOrder(const QString& discipline)
{
    if (discipline == QLatin1String("sprint"))
        return {StartModeId::draw, {}};
    if (discipline == kLong)
        return {StartModeId::rating, RatingDirectionId::direct};
    if (discipline == QLatin1String("parallel") || discipline == kSlalom || discipline == QLatin1String("combined"))
        return {StartModeId::rating, RatingDirectionId::reverse};
    // An id the vocabulary does not know gets the plainest order.
    return {StartModeId::draw, {}};
}

QStringList allowedStartModes(const QString& discipline)
{
    if (discipline == kLong)
        return {StartModeId::rating, StartModeId::copy, StartModeId::manual};
    return {StartModeId::draw, StartModeId::rating, StartModeId::copy, StartModeId::manual};
}

// ---- Settings ------------------------------------------------------------------

StartOrderSettings startOrderDefaults(const QString& discipline)
{
    const StartOrderDefault d = defaultStartOrder(discipline);
    StartOrderSettings s;
    s.mode = d.mode;
    s.direction = d.direction;
    s.firstStart = QStringLiteral("14:00");
    s.intervalMinutes = 2;
    return s;
}

std::optional<StartOrderSettings> loadStartOrderSettings(const Database& db, const QString& discipline,
                                                         CategoryId categoryId)
{
    const std::optional<Row> row = db.get(
        QStringLiteral("SELECT mode, direction, source_discipline, first_start, interval_minutes, mass_start, "
                       "second_start, start_date FROM start_order WHERE discipline = ? AND category_id = ?"),
        {discipline, categoryId});
    if (!row)
        return std::nullopt;
    return settingsFromRow(*row);
}

StartOrderSettings startOrderSettingsOrDefaults(const Database& db, const QString& discipline,
                                                CategoryId categoryId)
{
    return loadStartOrderSettings(db, discipline, categoryId).value_or(startOrderDefaults(discipline));
}

void saveStartOrderSettings(Database& db, const QString& discipline, CategoryId categoryId,
                            const StartOrderSettings& settings)
{
    // All checks come before the write, so rejected settings leave the stored row as it was. An
    // empty direction is accepted because a draw has none.
    if (!isKnownMode(settings.mode))
        throw Error(QStringLiteral("Неизвестный способ порядка старта: %1").arg(settings.mode));
    if (!settings.direction.isEmpty() && !isKnownDirection(settings.direction))
        throw Error(QStringLiteral("Неизвестное направление рейтинга: %1").arg(settings.direction));
    if (settings.intervalMinutes < 0)
        throw Error(QStringLiteral("Интервал между стартами не может быть отрицательным"));
    // One row exists per discipline and category: the first save inserts it and later saves
    // overwrite every setting. The conflict clause needs a unique key on that pair.
    db.run(QStringLiteral("INSERT INTO start_order (discipline, category_id, mode, direction, source_discipline, "
                          "first_start, interval_minutes, mass_start, second_start, start_date) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (discipline, category_id) DO UPDATE SET mode = excluded.mode, "
                          "direction = excluded.direction, source_discipline = excluded.source_discipline, "
                          "first_start = excluded.first_start, interval_minutes = excluded.interval_minutes, "
                          "mass_start = excluded.mass_start, second_start = excluded.second_start, "
                          "start_date = excluded.start_date"),
           {discipline, categoryId, settings.mode, nullIfEmpty(settings.direction),
            nullIfEmpty(settings.sourceDiscipline), settings.firstStart, settings.intervalMinutes, settings.massStart,
            settings.secondStart, settings.startDate});
}

// Only federal-level competitions are held to the default order; at other levels nothing counts as
// a deviation. With a default of rating in reverse, as for slalom, both a draw and a direct rating
// deviate. For sprint the default is a draw without a direction, so a direction left in the
// settings is ignored.
bool startOrderDeviates(const QString& level, const QString& discipline, const StartOrderSettings& settings)
{
    if (!isFederalLevel(level))
        return false;
    const StartOrderDefault d = defaultStartOrder(discipline);
    if (settings.mode != d.mode)
        return true;
    return !d.direction.isEmpty() && settings.direction != d.direction;
}

// ---- Start list ------------------------------------------------------------------

std::vector<StartListEntry> loadStartList(const Database& db, const QString& discipline, CategoryId categoryId)
{
    // The reader below takes columns by index, so the select list and the numbers 0 to 3 must
    // change together. The crew id breaks ties between equal positions and keeps the order
    // repeatable.
    SqlReader reader(db, QStringLiteral("SELECT s.crew_id, s.position, s.start_time, s.start_time2 "
                                        "FROM start_list s JOIN crew c ON c.id = s.crew_id "
                                        "WHERE s.discipline = ? AND c.category_id = ? ORDER BY s.position, s.crew_id"));
    reader.bind(1, discipline).bind(2, categoryId);
    std::vector<StartListEntry> entries;
    // The second time is always set here, with NULL read as empty text. Entries loaded and saved
    // again therefore carry their second times explicitly and do not fall back on the stored ones
    // in saveStartList.
    while (reader.next())
        entries.push_back({reader.integer(0), static_cast<int>(reader.integer(1)), reader.text(2), reader.text(3)});
    return entries;
}

void saveStartList(Database& db, const QString& discipline, CategoryId categoryId,
                   const std::vector<StartListEntry>& entries)
{
    // Replaces the whole list of the category, so a crew left out of entries loses its row and an
    // empty vector clears the list. Positions must be positive and unique but may have gaps. Crews
    // are checked for category only; participation in the discipline is checked by the manual edit
    // functions before they get here.
    db.transaction([&] {
        std::set<CrewId> categoryCrews;
        for (const Row& row : db.all(QStringLiteral("SELECT id FROM crew WHERE category_id = ?"), {categoryId}))
            categoryCrews.insert(row.integer("id"));
        std::set<CrewId> seenCrews;
        std::set<int> seenPositions;
        for (const StartListEntry& e : entries) {
            if (!categoryCrews.contains(e.crewId))
                throw Error(QStringLiteral("Экипаж %1 не относится к этому зачёту").arg(e.crewId));
            if (!seenCrews.insert(e.crewId).second)
                throw Error(QStringLiteral("Экипаж %1 дважды в стартовом протоколе").arg(e.crewId));
            if (e.position < 1)
                throw Error(QStringLiteral("Порядковый номер должен быть положительным: %1").arg(e.position));
            if (!seenPositions.insert(e.position).second)
                throw Error(QStringLiteral("Порядковый номер %1 уже занят").arg(e.position));
        }

        // The stored second times must be read before the delete below removes them. They are
        // needed for entries that come without one.
        std::map<CrewId, QString> previousSecond;
        for (const StartListEntry& e : loadStartList(db, discipline, categoryId))
            previousSecond[e.crewId] = e.startTime2.value_or(QString());

        // The crew subquery limits the delete to this category; lists of other categories in the
        // same discipline stay.
        db.run(QStringLiteral("DELETE FROM start_list WHERE discipline = ? "
                              "AND crew_id IN (SELECT id FROM crew WHERE category_id = ?)"),
               {discipline, categoryId});
        for (const StartListEntry& e : entries) {
            // An absent second time means "keep what was stored", while a present but empty one
            // clears it. A crew new to the list with no second time gets an empty one.
            QString second;
            if (e.startTime2)
                second = *e.startTime2;
            else if (const auto it = previousSecond.find(e.crewId); it != previousSecond.end())
                second = it->second;
            db.run(QStringLiteral("INSERT INTO start_list (discipline, crew_id, position, start_time, start_time2) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {discipline, e.crewId, e.position, e.startTime, second});
        }
    });
}

void saveSecondStart(Database& db, const QString& discipline, CategoryId categoryId,
                     const StartOrderSettings& settings)
{
    // The settings and the times derived from them are written in one outer transaction, and the
    // functions called here may open their own inside it. Only the second times change; positions
    // and first times go back as loaded.
    db.transaction([&] {
        saveStartOrderSettings(db, discipline, categoryId, settings);
        std::vector<StartListEntry> entries = loadStartList(db, discipline, categoryId);
        // The interval is passed as it stands, even for a mass start, unlike in startTimesFor,
        // where a mass start turns it into zero.
        const QStringList times =
            startTimes(settings.secondStart, settings.intervalMinutes, static_cast<int>(entries.size()));
        // When the second start is empty or not a valid time, the series is empty and each crew's
        // second time is cleared rather than kept.
        for (std::size_t k = 0; k < entries.size(); ++k)
            entries[k].startTime2 = k < static_cast<std::size_t>(times.size()) ? times[static_cast<qsizetype>(k)]
                                                                                 : QString();
        saveStartList(db, discipline, categoryId, entries);
    });
}

// ---- Start times -----------------------------------------------------------------

QStringList startTimes(const QString& first, double intervalMinutes, int count)
{
    // One-digit hours are accepted, so "9:05" works, but seconds are not. Bad text, an hour above
    // 23, a minute above 59, or a negative or non-finite interval gives an empty list, which
    // callers must tell apart from a full series by its size.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = re.match(first.trimmed());
    if (!match.hasMatch() || !std::isfinite(intervalMinutes) || intervalMinutes < 0)
        return {};
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    if (hours > 23 || minutes > 59)
        return {};
    const double m0 = hours * 60 + minutes;
    QStringList times;
    for (int k = 0; k < count; ++k) {
        // Reduce within the day before converting, so no interval can overflow.
        const double m = std::fmod(std::floor(m0 + intervalMinutes * k), 24.0 * 60.0);
        const int whole = static_cast<int>(m);
        times.append(QStringLiteral("%1:%2:00")
                         .arg(whole / 60, 2, 10, QLatin1Char('0'))
                         .arg(whole % 60, 2, 10, QLatin1Char('0')));
    }
    return times;
}

QStringList startTimesFor(const StartOrderSettings& settings, int count)
{
    // A zero interval gives every crew of a mass start the same first time.
    return startTimes(settings.firstStart, settings.massStart ? 0 : settings.intervalMinutes, count);
}

// ---- Manual edits ----------------------------------------------------------------

bool setStartPosition(Database& db, const QString& discipline, CategoryId categoryId, CrewId crewId,
                      const QString& text)
{
    // The nine-digit limit keeps toInt in range, as 999999999 still fits a 32-bit int. Zero passes
    // the pattern and is turned away by the check after it.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return false;
    const int position = trimmed.toInt();
    if (position < 1)
        return false;
    if (!isParticipant(db, discipline, categoryId, crewId))
        return false;
    // Text that is no position, or a crew that does not take part, yields false, whereas a
    // position held by another crew throws. Retyping a crew's own position is allowed. Other crews
    // are not renumbered: moving a crew from 3 to 7 leaves 3 free.
    return db.transaction([&] {
        std::vector<StartListEntry> entries = loadStartList(db, discipline, categoryId);
        for (const StartListEntry& e : entries)
            if (e.position == position && e.crewId != crewId)
                throw Error(QStringLiteral("Порядковый номер %1 уже занят").arg(position));
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const StartListEntry& e) { return e.crewId == crewId; });
        // A listed crew keeps both of its times when its position changes; a crew not yet listed
        // is added with empty times.
        if (it != entries.end())
            it->position = position;
        else
            entries.push_back({crewId, position, QString(), QString()});
        saveStartList(db, discipline, categoryId, entries);
        return true;
    });
}

bool setStartTime(Database& db, const QString& discipline, CategoryId categoryId, CrewId crewId,
                  const QString& text, StartAttempt which)
{
    const QString trimmed = text.trimmed();
    // Blank text is valid input and leaves value empty, which clears the chosen attempt's time.
    QString value;
    if (!trimmed.isEmpty()) {
        // The pattern alone would let 25:70 through into the start protocol.
        if (!typedTimePattern().match(trimmed).hasMatch() || !parseTimeOfDay(trimmed))
            return false;
        value = withSeconds(trimmed);
    }
    if (!isParticipant(db, discipline, categoryId, crewId))
        return false;
    db.transaction([&] {
        std::vector<StartListEntry> entries = loadStartList(db, discipline, categoryId);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const StartListEntry& e) { return e.crewId == crewId; });
        if (it == entries.end()) {
            // The new crew goes after the highest position, not after the number of entries. With
            // positions 1 and 3 in use it gets 4, while counting entries would give 3, which is
            // taken.
            int last = 0;
            for (const StartListEntry& e : entries)
                last = std::max(last, e.position);
            entries.push_back({crewId, last + 1, QString(), QString()});
            // push_back may reallocate the vector and invalidate the old iterator, so it is taken
            // again from the new end.
            it = entries.end() - 1;
        }
        // Only the chosen attempt is altered; the other time was loaded with the entry and is
        // written back unchanged.
        if (which == StartAttempt::First)
            it->startTime = value;
        else
            it->startTime2 = value;
        saveStartList(db, discipline, categoryId, entries);
    });
    return true;
}

// ---- Checks ------------------------------------------------------------------------

QString clashCrewLabel(const Crew& crew)
{
    if (crew.startNumber)
        return QStringLiteral("%1 №%2").arg(crew.team.name).arg(*crew.startNumber);
    return crew.team.name;
}

// Groups entries by parsed time, then reports each group of two or more. Comparing parsed values
// instead of text makes "10:00" and "10:00:00" clash. Empty and unparseable times are skipped, so
// crews without a time never clash with one another.
StartTimeClashes sameStartTimeClashes(const std::vector<StartTimeEntry>& entries, const QString& attemptLabel)
{
    // The time is shown as the group's first entry spelled it, with seconds added; members are
    // indexes into entries.
    struct Group {
        QString shown;
        std::vector<std::size_t> members;
    };
    std::vector<Group> groups; // in order of first appearance
    std::map<Cs, std::size_t> groupByTime;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString time = entries[i].time.trimmed();
        const OptCs parsed = parseTimeOfDay(time);
        if (!parsed)
            continue;
        // The map stores the index the group will have if it is new. For 10:00, 10:02, 10:00 the
        // first two entries open groups 0 and 1, and the third finds index 0, so group 0 holds
        // entries 0 and 2.
        auto [it, inserted] = groupByTime.try_emplace(*parsed, groups.size());
        if (inserted)
            groups.push_back({withSeconds(time), {}});
        groups[it->second].members.push_back(i);
    }

    StartTimeClashes result;
    std::set<std::size_t> marked;
    for (const Group& g : groups) {
        if (g.members.size() < 2)
            continue;
        QStringList labels;
        for (std::size_t i : g.members) {
            labels.append(QStringLiteral("«%1»").arg(entries[i].label));
            marked.insert(i);
        }
        // The three-argument form of arg substitutes in a single pass, so a percent sign inside a
        // crew label is not taken for a placeholder.
        result.messages.append(QStringLiteral("Время старта %1 совпадает у экипажей %2 (%3)")
                                   .arg(g.shown, labels.join(QStringLiteral(", ")), attemptLabel));
    }
    // The set is ordered by index, so the crew ids come out in the order of entries, not grouped
    // by time.
    for (std::size_t i : marked)
        result.crewIds.push_back(entries[i].crewId);
    return result;
}

// In a mass start equal first times are intended, so comparing them would flag every crew. The
// long discipline is exempt whatever its settings say.
bool checksFirstAttemptClashes(const QString& discipline, const StartOrderSettings& settings)
{
    return discipline != kLong && !settings.massStart;
}

std::vector<StartDateIssue> startDateIssues(const Database& db)
{
    const CompetitionInfo info = readCompetition(db);
    const QStringList& order = disciplineIds();
    // Disciplines sort by their place in the vocabulary; an id not found there ranks after all
    // known ones.
    const auto rank = [&](const QString& id) {
        const qsizetype i = order.indexOf(id);
        return i < 0 ? order.size() : i;
    };
    std::vector<StartDateIssue> issues;
    for (const Row& row : db.all(QStringLiteral("SELECT discipline, category_id, start_date FROM start_order "
                                                "WHERE start_date <> ''"))) {
        // An empty message means the date raises no issue. Start orders without a date are already
        // left out by the query.
        const QString message = startDateIssue(row.text("start_date"), info.dateStart, info.dateEnd);
        if (!message.isEmpty())
            issues.push_back({row.text("discipline"), row.integer("category_id"), message});
    }
    // The query sets no order, so the result is sorted here by category first and then by
    // discipline.
    std::sort(issues.begin(), issues.end(), [&](const StartDateIssue& a, const StartDateIssue& b) {
        if (a.categoryId != b.categoryId)
            return a.categoryId < b.categoryId;
        return rank(a.discipline) < rank(b.discipline);
    });
    return issues;
}

} // namespace plyx
