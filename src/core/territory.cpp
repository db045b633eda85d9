/*
 * Picks the territory level that a protocol column shows and brings typed territories to one
 * spelling. Comparisons go through searchKey, so case, spacing and "ё" do not split one place into
 * two. Regions are matched against the federal subjects, other columns against spellings already
 * met. normalizeTerritories applies both to stored rows inside one transaction, where the order of
 * tables and rows decides which spelling wins.
 */
#include "core/territory.h"

#include "core/text.h"
#include "db/Database.h"

#include <QHash>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QString>& federalSubjectsByKey()
{
    // Built on the first call and then kept. The keys are search keys, so a lookup must pass its
    // text through searchKey too.
    static const QHash<QString, QString> byKey = [] {
        QHash<QString, QString> map;
        for (const QString& subject : federalSubjects())
            map.insert(searchKey(subject), subject);
        return map;
    }();
    return byKey;
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// The first spelling met for every search key, one list per column name.
using Spellings = QHash<QString, QString>;

QString normalizeAgainst(Spellings& seen, const QString& text)
{
    const QString collapsed = collapseSpaces(text);
    if (collapsed.isEmpty())
        return collapsed;
    const QString key = searchKey(collapsed);
    const auto it = seen.constFind(key);
    if (it != seen.constEnd())
        return it.value();
    // Empty text has returned by now, so it is never recorded as a spelling. Once "Пермь" is
    // recorded, " пермь" comes back as "Пермь".
    seen.insert(key, collapsed);
    return collapsed;
}

} // namespace

TerritoryLevel resolveTerritoryLevel(const QString& mode, const QString& level)
{
    if (const auto explicitLevel = territoryLevelFromId(mode))
        return *explicitLevel;
    if (const auto* known = competitionLevelById(level))
        return known->autoTerritory;
    // The level "other" must be among the known ones: its entry is read without a null test.
    return competitionLevelById(u"other"_s)->autoTerritory;
}

QString territoryColumnLabel(TerritoryLevel level)
{
    switch (level) {
    case TerritoryLevel::Country:
        return u"Страна"_s;
    case TerritoryLevel::Region:
        return u"Субъект РФ"_s;
    case TerritoryLevel::District:
        break;
    }
    return u"Район, город"_s;
}

QString territoryOf(const Territory& territory, TerritoryLevel level)
{
    // The explicit template argument selects the header's template; a plain call would prefer this
    // non-template overload and recurse without end.
    return territoryOf<Territory>(territory, level);
}

QString territoryOf(const Territory& territory, const QString& mode, const QString& level)
{
    return territoryOf<Territory>(territory, resolveTerritoryLevel(mode, level));
}

QString normalizeRegion(const QString& text)
{
    const QString collapsed = collapseSpaces(text);
    if (collapsed.isEmpty())
        return collapsed;
    return federalSubjectsByKey().value(searchKey(collapsed), collapsed);
}

QString normalizeToKnown(const QString& text, const QStringList& known)
{
    const QString collapsed = collapseSpaces(text);
    if (collapsed.isEmpty())
        return collapsed;
    const QString key = searchKey(collapsed);
    for (const QString& value : known) {
        if (searchKey(value) == key)
            return value;
    }
    return collapsed;
}

const std::vector<TerritoryColumns>& peopleTerritoryColumns()
{
    // The order matters to normalizeTerritories: a club typed differently in athlete and team ends
    // up with the athlete's spelling.
    static const std::vector<TerritoryColumns> tables = {
        {u"athlete"_s, {u"region"_s, u"district"_s, u"club"_s}},
        {u"judge"_s, {u"region"_s, u"district"_s}},
        {u"team"_s, {u"region"_s, u"district"_s, u"club"_s}},
    };
    return tables;
}

void normalizeTerritories(Database& db, const std::vector<TerritoryColumns>& tables)
{
    db.transaction([&] {
        // Keyed by column name, not by table, so district spellings carry over from one table to
        // the next. A new pass starts empty.
        QHash<QString, Spellings> seenByColumn;
        for (const auto& [table, columns] : tables) {
            if (columns.isEmpty())
                continue;
            QStringList selected{u"id"_s};
            QStringList assignments;
            for (const QString& column : columns) {
                selected << quoteIdentifier(column);
                assignments << quoteIdentifier(column) + u" = ?"_s;
            }
            const QString quotedTable = quoteIdentifier(table);
            // rowid order is insertion order: the earliest record's spelling wins.
            const Rows rows = db.all(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(selected.join(u", "_s), quotedTable));
            // The placeholders follow the order of columns, then the id; params below must be
            // filled in that same order.
            const QString update =
                u"UPDATE %1 SET %2 WHERE id = ?"_s.arg(quotedTable, assignments.join(u", "_s));

            for (const Row& row : rows) {
                Params params;
                params.reserve(columns.size() + 1);
                bool changed = false;
                for (const QString& column : columns) {
                    const Value& stored = row.value(column);
                    const QString text = stored.toText();
                    QString normalized = column == u"region" ? normalizeRegion(text)
                                                             : normalizeAgainst(seenByColumn[column], text);
                    Value value(std::move(normalized));
                    // A NULL becomes empty text too: absent text is stored as ''.
                    if (!(value == stored))
                        changed = true;
                    // Unchanged columns are pushed as well, since the update sets every listed
                    // column.
                    params.push_back(std::move(value));
                }
                if (!changed)
                    continue;
                params.push_back(row.value(u"id"_s));
                db.run(update, params);
            }
        }
    });
}

} // namespace plyx
