#pragma once

// Start orders and start lists: the settings of how a discipline's order is
// made in a category, the stored list (positions and start times), the start
// time series, manual edits of positions and times, and the warnings about
// equal start times and start dates. Generating a whole list from the settings
// lives elsewhere; everything after the list reads only the list.

#include "core/entities.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plyx {

class Database;

// ---- Modes and directions ----------------------------------------------------

namespace StartModeId {
inline const QString draw = QStringLiteral("draw");
inline const QString rating = QStringLiteral("rating");
inline const QString copy = QStringLiteral("copy");
inline const QString manual = QStringLiteral("manual");
} // namespace StartModeId

namespace RatingDirectionId {
inline const QString reverse = QStringLiteral("reverse");
inline const QString direct = QStringLiteral("direct");
} // namespace RatingDirectionId

// "Жеребьёвка", "По рейтингу", …; an unknown id is returned as it is.
QString startModeLabel(const QString& mode);
// "Обратный (слабые первыми)", "Прямой (сильные первыми)"; an unknown id as it is.
QString ratingDirectionLabel(const QString& direction);

struct StartOrderDefault {
    QString mode;
    QString direction; // empty when the default mode has none
};

StartOrderDefault defaultStartOrder(const QString& discipline);
// The modes offered for the discipline, in display order.
QStringList allowedStartModes(const QString& discipline);

// ---- Settings ------------------------------------------------------------------

struct StartOrderSettings {
    QString mode;
    QString direction;        // for rating; may be empty otherwise
    QString sourceDiscipline; // for copy; empty otherwise
    QString firstStart;       // HH:MM
    int intervalMinutes = 2;
    bool massStart = false;
    QString secondStart;      // slalom second attempt, HH:MM, or empty
    QString startDate;        // ISO date or empty

    bool operator==(const StartOrderSettings&) const = default;
};

// What stands in for a discipline and category without a stored row.
StartOrderSettings startOrderDefaults(const QString& discipline);

std::optional<StartOrderSettings> loadStartOrderSettings(const Database& db, const QString& discipline,
                                                         CategoryId categoryId);
// The stored settings, or the defaults while none are stored.
StartOrderSettings startOrderSettingsOrDefaults(const Database& db, const QString& discipline,
                                                CategoryId categoryId);
// Insert, or update every field of the existing row. Refuses an unknown mode
// or direction and a negative interval.
void saveStartOrderSettings(Database& db, const QString& discipline, CategoryId categoryId,
                            const StartOrderSettings& settings);

// True at a federal level when the mode differs from the discipline's default,
// or the default has a direction and the settings' direction differs from it.
bool startOrderDeviates(const QString& level, const QString& discipline, const StartOrderSettings& settings);

// ---- Start list ------------------------------------------------------------------

struct StartListEntry {
    CrewId crewId = 0;
    int position = 0;      // 1-based; unique within a discipline and category
    QString startTime;     // HH:MM:SS or empty
    // Slalom second attempt. Always present when loaded; when saving, an
    // absent value keeps the crew's stored second-attempt time.
    std::optional<QString> startTime2;

    bool operator==(const StartListEntry&) const = default;
};

// The entries of the category's crews, ascending by position.
std::vector<StartListEntry> loadStartList(const Database& db, const QString& discipline, CategoryId categoryId);
// Replaces the category's list in one transaction. Refuses crews of another
// category, repeated crews and positions, and positions below 1.
void saveStartList(Database& db, const QString& discipline, CategoryId categoryId,
                   const std::vector<StartListEntry>& entries);
// Stores the settings and re-times every second attempt of the current list
// from settings.secondStart; an empty second start clears them all.
void saveSecondStart(Database& db, const QString& discipline, CategoryId categoryId,
                     const StartOrderSettings& settings);

// ---- Start times -----------------------------------------------------------------

// HH:MM:00 times from `first` ("H:MM" or "HH:MM") every intervalMinutes,
// wrapping past midnight; empty for an unreadable first time or an interval
// that is negative or not finite.
QStringList startTimes(const QString& first, double intervalMinutes, int count);
// startTimes with interval 0 under a mass start.
QStringList startTimesFor(const StartOrderSettings& settings, int count);

// ---- Manual edits ----------------------------------------------------------------

enum class StartAttempt { First, Second };

// Sets the crew's position from typed text. Returns false (nothing written)
// unless the text is a positive whole number and the crew takes part in the
// discipline in this category; throws "Порядковый номер {N} уже занят" when
// another crew holds that position. Other positions stay, gaps allowed.
bool setStartPosition(Database& db, const QString& discipline, CategoryId categoryId, CrewId crewId,
                      const QString& text);
// Sets the crew's start time of one attempt from typed text: empty, HH:MM
// (stored as HH:MM:00) or HH:MM:SS. Returns false (nothing written) for any
// other text or a crew that does not take part.
bool setStartTime(Database& db, const QString& discipline, CategoryId categoryId, CrewId crewId,
                  const QString& text, StartAttempt which);

// ---- Checks ------------------------------------------------------------------------

inline const QString kFirstAttemptLabel = QStringLiteral("1-я попытка");
inline const QString kSecondAttemptLabel = QStringLiteral("2-я попытка");

struct StartTimeEntry {
    CrewId crewId = 0;
    QString label; // clashCrewLabel
    QString time;  // start time text as stored
};

struct StartTimeClashes {
    std::vector<CrewId> crewIds; // every crew named in a warning, in entry order
    QStringList messages;
};

// The label of a crew in a same-time warning: the team name followed by
// " №{number}" when the crew has a start number.
QString clashCrewLabel(const Crew& crew);
// One warning per group of two or more crews whose times parse to the same
// value; unreadable times are left out.
StartTimeClashes sameStartTimeClashes(const std::vector<StartTimeEntry>& entries, const QString& attemptLabel);
// The first-attempt check is not run for the long race nor under a mass start.
bool checksFirstAttemptClashes(const QString& discipline, const StartOrderSettings& settings);

struct StartDateIssue {
    QString discipline;
    CategoryId categoryId = 0;
    QString message;

    bool operator==(const StartDateIssue&) const = default;
};

// Stored start dates outside the competition's days, by category id and then
// discipline order.
std::vector<StartDateIssue> startDateIssues(const Database& db);

} // namespace plyx
