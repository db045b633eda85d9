#pragma once

// Which territory a protocol shows for a crew or a person, and how typed
// territories are brought to one spelling.

#include "core/vocabulary.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <vector>

namespace plyx {

class Database;

// The territory fields of an athlete, a judge or a team.
struct Territory {
    QString country;
    QString region;
    QString district;
};

template <typename T>
concept TerritoryRecord = requires(const T& record) {
    { record.country } -> std::convertible_to<const QString&>;
    { record.region } -> std::convertible_to<const QString&>;
    { record.district } -> std::convertible_to<const QString&>;
};

// The field to show: under the mode "auto" (or an unknown mode) the one the
// competition level calls for, an unknown level counting as "other";
// otherwise the field the mode names.
TerritoryLevel resolveTerritoryLevel(const QString& mode, const QString& level);

// Caption of the territory column: "Страна", "Субъект РФ", "Район, город".
QString territoryColumnLabel(TerritoryLevel level);

QString territoryOf(const Territory& territory, TerritoryLevel level);
QString territoryOf(const Territory& territory, const QString& mode, const QString& level);

template <TerritoryRecord R>
QString territoryOf(const R& record, TerritoryLevel level)
{
    switch (level) {
    case TerritoryLevel::Country:
        return record.country;
    case TerritoryLevel::Region:
        return record.region;
    case TerritoryLevel::District:
        break;
    }
    return record.district;
}

template <TerritoryRecord R>
QString territoryOf(const R& record, const QString& mode, const QString& level)
{
    return territoryOf(record, resolveTerritoryLevel(mode, level));
}

// The federal subject's own spelling when the text names one (spaces, case
// and "ё" aside); otherwise the text with its spaces collapsed.
QString normalizeRegion(const QString& text);
// The first of `known` with the same search key; otherwise the collapsed text.
QString normalizeToKnown(const QString& text, const QStringList& known);

// A table and the territory columns to normalise in it.
struct TerritoryColumns {
    QString table;
    QStringList columns;
};

// athlete (region, district, club), judge (region, district), team (region,
// district, club): the pass both file kinds run when they migrate.
const std::vector<TerritoryColumns>& peopleTerritoryColumns();

// Rewrites the listed columns of every row of the listed tables, in order, in
// one transaction: "region" through normalizeRegion, any other column against
// the spellings met so far in columns of that name during this pass, so the
// first spelling met wins for every later row of every table. Rows are met in
// insertion order. Table and column names must come from code, never from
// user input. Writes only rows that change.
void normalizeTerritories(Database& db, const std::vector<TerritoryColumns>& tables);

} // namespace plyx
