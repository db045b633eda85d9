/*
 * Refuses a competition file that holds numbers outside the ranges listed here. Each entry of the
 * list pairs a column with an SQL condition and the texts for the user, and
 * checkCompetitionValues() turns it into a query for one offending row, throwing when there is
 * one. The schema must be current by then, since the queries name tables and columns directly.
 */
#include "data/StoredValues.h"

#include "core/parallel/bracket.h"
#include "core/penalties.h"
#include "core/times.h"

#include <limits>

namespace plyx {
namespace {

constexpr int kShownValueChars = 40;

QString between(qint64 low, qint64 high)
{
    return QStringLiteral("BETWEEN %1 AND %2").arg(low).arg(high);
}

// Builds an entry with both ends included: "count" with 0 and 9999 gives the condition "count
// BETWEEN 0 AND 9999" and the text "от 0 до 9999". A `rangeText` replaces that text where bare
// numbers would tell the user little.
StoredRange range(const char* table, const char* column, qint64 low, qint64 high, bool nullable, const QString& what,
                  const QString& rangeText = {})
{
    const QString name = QLatin1String(column);
    return {QLatin1String(table), name, name + u' ' + between(low, high), nullable, what,
            rangeText.isEmpty() ? QStringLiteral("от %1 до %2").arg(low).arg(high) : rangeText};
}

} // namespace

DamagedValueError::DamagedValueError(const QString& detail)
    : Error(QStringLiteral("Файл повреждён: %1").arg(detail))
{
}

const std::vector<StoredRange>& competitionRanges()
{
    // SQLite integers have 64 bits; this bound keeps columns without a tighter limit within an
    // int.
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    // A clock reading or a time: within one day, as the time fields read them.
    constexpr qint64 lastCs = kCsPerDay - 1;
    // A day has 24 × 3600 × 100 = 8640000 hundredths, so the last one allowed is 8639999.
    const QString dayText = QStringLiteral("от 0 до %1 сотых секунды, меньше суток").arg(lastCs);
    // The penalty dialog takes at most four digits.
    constexpr qint64 penaltyMax = 9999;
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<StoredRange> ranges{
        range("competition", "slalom_gates", 0, kMaxSlalomGates, false, QStringLiteral("число ворот слалома")),
        range("gate_penalty", "gate", 1, kMaxSlalomGates, false, QStringLiteral("номер ворот в штрафе слалома")),
        {QStringLiteral("gate_penalty"), QStringLiteral("seconds"), QStringLiteral("seconds IN (5, 50)"), false,
         QStringLiteral("штраф на воротах, секунд"), QStringLiteral("5 или 50")},
        // Slalom has two attempts; a parallel-sprint run is numbered by its heat.
        range("run", "attempt", 1, kBracketMaxCrews, false, QStringLiteral("номер попытки или заезда")),
        range("run", "time_cs", 0, lastCs, true, QStringLiteral("время заезда"), dayText),
        range("run", "start_cs", 0, lastCs, true, QStringLiteral("время старта по часам"), dayText),
        range("run", "finish_cs", 0, lastCs, true, QStringLiteral("время финиша по часам"), dayText),
        range("run_penalty", "count", 0, penaltyMax, false, QStringLiteral("число штрафов")),
        range("run_penalty", "seconds", 0, penaltyMax, true, QStringLiteral("секунды штрафа")),
        // A bracket of n crews has n heats.
        range("parallel_heat", "heat", 1, kBracketMaxCrews, false, QStringLiteral("номер заезда параллельного спринта")),
        range("parallel_heat", "start_cs", 0, lastCs, true, QStringLiteral("старт заезда по часам"), dayText),
        range("crew", "start_number", 1, intMax, true, QStringLiteral("стартовый номер")),
        range("crew_member", "position", 0, intMax, false, QStringLiteral("место в составе экипажа")),
        range("start_list", "position", 0, intMax, false, QStringLiteral("место в стартовом протоколе")),
        range("start_order", "interval_minutes", 0, intMax, false, QStringLiteral("интервал старта, минут")),
        range("publication", "protest_minutes", 0, intMax, false, QStringLiteral("срок приёма протестов, минут")),
        range("chief_report", "spectators", 0, intMax, true, QStringLiteral("число зрителей")),
    };
    return ranges;
}

void checkCompetitionValues(const Database& db)
{
    // The first entry with an offending row ends the check, so the order of the list decides which
    // damage is reported. For a nullable column the query skips NULL cells; elsewhere typeof gives
    // 'null' for them, which is not 'integer', so they are caught.
    for (const StoredRange& r : competitionRanges()) {
        // typeof first: a text or a fraction compares with numbers in ways of its own.
        // The value is shown cut short: a stray text may be megabytes long.
        const QString sql =
            QStringLiteral("SELECT substr(quote(%1), 1, %5) AS v, length(quote(%1)) > %5 AS cut FROM %2 "
                           "WHERE %3NOT (typeof(%1) = 'integer' AND %4) LIMIT 1")
                .arg(r.column, r.table, r.nullable ? r.column + QStringLiteral(" IS NOT NULL AND ") : QString(),
                     r.valid, QString::number(kShownValueChars));
        if (const auto row = db.get(sql)) {
            // The lengths include the quotes: a text of 50 plain characters counts as 52, so 40
            // are shown, followed by an ellipsis.
            QString value = row->text("v");
            // quote() gives a bare NULL only for an empty cell; a stored text "NULL" arrives with
            // quotes around it and is shown as it is.
            if (value == QLatin1String("NULL"))
                value = QStringLiteral("пусто");
            else if (row->boolean("cut"))
                value += QStringLiteral("…");
            throw DamagedValueError(QStringLiteral("%1 — %2 (бывает %3)").arg(r.what, value, r.rangeText));
        }
    }
}

} // namespace plyx
