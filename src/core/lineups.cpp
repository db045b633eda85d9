/*
 * Works out who of a crew starts in each discipline, records substitutions and prints line-ups as
 * text. Rows in discipline_lineup override the crew's main members for one discipline; while there
 * are none, the main members count. A substitution reads the line-up in force, swaps one athlete,
 * stores the whole line-up again and logs the swap in lineup_change. The text functions filter the
 * members of an already loaded Crew by the current line-up, so that Crew has to match the
 * database.
 */
#include "core/lineups.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

QString currentInstant()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The column is picked by name, whatever its place in the row. Row order is kept, so a query's
// ORDER BY becomes the order of the list.
QStringList firstColumn(const Rows& rows, const char* column)
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows)
        result.append(row.text(column));
    return result;
}

// Reserve members count as well, which is what lets a reserve athlete be brought in by
// substitute().
bool isMember(const Database& db, CrewId crewId, const QString& athleteId)
{
    return db.get(u"SELECT 1 AS found FROM crew_member WHERE crew_id = ? AND athlete_id = ?"_s, {crewId, athleteId})
        .has_value();
}

// "I", "II", "III" print as digits; every other rank as stored.
QString rosterRank(const QString& rank)
{
    if (rank == u"I"_s)
        return u"1"_s;
    if (rank == u"II"_s)
        return u"2"_s;
    if (rank == u"III"_s)
        return u"3"_s;
    return rank;
}

QString rosterBirthDate(const QString& isoDate)
{
    // "2004-03-09" becomes "09.03.04". Empty or unreadable text gives an empty string, which
    // rosterText leaves out.
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yy"_s) : QString();
}

QString rosterSex(const QString& sex)
{
    if (sex == u"M"_s)
        return u"м"_s;
    if (sex == u"F"_s)
        return u"ж"_s;
    return {};
}

} // namespace

QStringList mainLineup(const Database& db, CrewId crewId)
{
    return firstColumn(db.all(u"SELECT athlete_id FROM crew_member WHERE crew_id = ? AND is_reserve = 0 "
                              "ORDER BY position, rowid"_s,
                              {crewId}),
                       "athlete_id");
}

QStringList disciplineLineup(const Database& db, CrewId crewId, const QString& discipline)
{
    // Stored rows are looked for before the join, so a line-up whose athletes have all left the
    // crew comes back empty instead of turning into the main line-up.
    const bool stored = db.get(u"SELECT 1 AS found FROM discipline_lineup WHERE crew_id = ? AND discipline = ? "
                               "LIMIT 1"_s,
                               {crewId, discipline})
                            .has_value();
    if (!stored)
        return mainLineup(db, crewId);
    // Joining through crew_member drops athletes who have left the crew since.
    return firstColumn(db.all(u"SELECT m.athlete_id FROM discipline_lineup l "
                              "JOIN crew_member m ON m.crew_id = l.crew_id AND m.athlete_id = l.athlete_id "
                              "WHERE l.crew_id = ? AND l.discipline = ? "
                              "ORDER BY m.is_reserve, m.position, m.rowid"_s,
                              {crewId, discipline}),
                       "athlete_id");
}

// The order of athleteIds is not stored: reading sorts by the crew's own order, reserve last. An
// empty list leaves no rows, which puts the discipline back on the main line-up. substitute()
// calls this inside its own transaction, so db.transaction has to allow nesting.
void setDisciplineLineup(Database& db, CrewId crewId, const QString& discipline, const QStringList& athleteIds)
{
    db.transaction([&] {
        db.run(u"DELETE FROM discipline_lineup WHERE crew_id = ? AND discipline = ?"_s, {crewId, discipline});
        for (const QString& athleteId : athleteIds)
            db.run(u"INSERT INTO discipline_lineup (crew_id, discipline, athlete_id) VALUES (?, ?, ?)"_s,
                   {crewId, discipline, athleteId});
    });
}

void substitute(Database& db, const SubstitutionRequest& r)
{
    db.transaction([&] {
        // The first substitution in a discipline writes out the full line-up, and later changes of
        // the main members no longer add anyone to it. With main members A, B, C, D and C replaced
        // by reserve E, the rows A, B, E, D are stored and read back as A, B, D, E.
        QStringList lineup = disciplineLineup(db, r.crewId, r.discipline);
        const qsizetype outIndex = lineup.indexOf(r.outId);
        if (outIndex < 0)
            throw Error(u"Заменяемый гребец не в составе на дисциплину"_s);
        // All three checks come before the first write, so a refusal changes nothing. This one
        // also refuses replacing an athlete by themselves, because the outgoing one is known to be
        // in the line-up.
        if (lineup.contains(r.inId))
            throw Error(u"Гребец уже в составе на дисциплину"_s);
        if (!isMember(db, r.crewId, r.inId))
            throw Error(u"Гребец не заявлен в составе экипажа: заменять можно только среди заявленных (II.2.3)"_s);
        lineup[outIndex] = r.inId;
        setDisciplineLineup(db, r.crewId, r.discipline, lineup);
        db.run(u"INSERT INTO lineup_change (crew_id, discipline, out_athlete_id, in_athlete_id, at, reason, "
               "approved_by) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
               {r.crewId, r.discipline, r.outId, r.inId, r.at, r.reason, r.approvedBy});
    });
}

std::vector<LineupChange> loadLineupChanges(const Database& db, const std::optional<QString>& discipline)
{
    const QString columns =
        u"SELECT id, crew_id, discipline, out_athlete_id, in_athlete_id, at, reason, approved_by FROM lineup_change"_s;
    const Rows rows = discipline ? db.all(columns + u" WHERE discipline = ? ORDER BY id"_s, {*discipline})
                                 : db.all(columns + u" ORDER BY id"_s);
    std::vector<LineupChange> changes;
    changes.reserve(rows.size());
    for (const Row& row : rows) {
        LineupChange c;
        c.id = row.integer("id");
        c.crewId = row.integer("crew_id");
        c.discipline = row.text("discipline");
        c.outId = row.text("out_athlete_id");
        c.inId = row.text("in_athlete_id");
        c.at = row.text("at");
        c.reason = row.text("reason");
        c.approvedBy = row.text("approved_by");
        changes.push_back(std::move(c));
    }
    return changes;
}

// Athletes are paired by their order in the two lists: starting A, B, C, D and working A, E, C, F
// give B→E and D→F. When the numbers differ, the surplus on the longer side gets no pair.
std::vector<SubstitutionPair> substitutionPairs(const QStringList& starting, const QStringList& working)
{
    QStringList wentOut;
    for (const QString& id : starting)
        if (!working.contains(id))
            wentOut.append(id);
    QStringList cameIn;
    for (const QString& id : working)
        if (!starting.contains(id))
            cameIn.append(id);
    std::vector<SubstitutionPair> pairs;
    const qsizetype n = std::min(wentOut.size(), cameIn.size());
    for (qsizetype i = 0; i < n; ++i)
        pairs.push_back({wentOut[i], cameIn[i]});
    return pairs;
}

QStringList remainingDisciplines(const Database& db, const QString& discipline, CategoryId categoryId)
{
    const QStringList& order = disciplineIds();
    const qsizetype from = order.indexOf(discipline);
    // An unknown discipline has to stop here: with an index of −1 the loop below would start at 0
    // and treat every discipline as a later one.
    if (from < 0)
        return {};
    const QStringList held = firstColumn(
        db.all(u"SELECT discipline FROM category_discipline WHERE category_id = ?"_s, {categoryId}), "discipline");
    const QStringList official =
        firstColumn(db.all(u"SELECT discipline FROM publication WHERE category_id = ? AND kind = 'result' "
                           "AND status = 'official'"_s,
                           {categoryId}),
                    "discipline");
    // The result follows disciplineIds(), not the query. Disciplines whose result is already
    // official are left out, so a substitution is not carried into them.
    QStringList result;
    for (qsizetype i = from + 1; i < order.size(); ++i)
        if (held.contains(order[i]) && !official.contains(order[i]))
            result.append(order[i]);
    return result;
}

void saveSubstitutions(Database& db, CrewId crewId, const QString& discipline,
                       const std::vector<SubstitutionPair>& pairs, const QString& reason, bool boardPermission,
                       bool allRemaining)
{
    SubstitutionRequest request;
    request.crewId = crewId;
    // The instant is taken once, so all log rows of one save carry the same time.
    request.at = currentInstant();
    request.reason = reason.trimmed();
    request.approvedBy = boardPermission ? kBoardApproval : QString();

    // Each substitute() is its own transaction, so a refusal keeps the earlier ones.
    request.discipline = discipline;
    // Each pair works on the line-up stored by the one before, so their order matters: with A in
    // the line-up, A→B then B→C succeeds, while B→C first is refused because B is not in yet.
    for (const SubstitutionPair& pair : pairs) {
        request.outId = pair.outId;
        request.inId = pair.inId;
        substitute(db, request);
    }
    if (!allRemaining || pairs.empty())
        return;

    const std::optional<Row> crew = db.get(u"SELECT category_id FROM crew WHERE id = ?"_s, {crewId});
    if (!crew)
        return;
    const QStringList later = remainingDisciplines(db, discipline, crew->integer("category_id"));
    for (const SubstitutionPair& pair : pairs) {
        for (const QString& other : later) {
            // Read again for each pair, since the previous pair may have changed it. The two
            // conditions skipped below are ones substitute() would throw on, so a discipline with
            // a different line-up is passed over instead of ending the save. Crew membership was
            // already proved when the same pair went through the first loop.
            const QStringList lineup = disciplineLineup(db, crewId, other);
            if (!lineup.contains(pair.outId) || lineup.contains(pair.inId))
                continue;
            request.discipline = other;
            request.outId = pair.outId;
            request.inId = pair.inId;
            substitute(db, request);
        }
    }
}

// The athletes come in the order of crew.members, and an id in the line-up that the loaded crew
// lacks is dropped.
std::vector<Athlete> lineupAthletes(const Database& db, const Crew& crew, const QString& discipline)
{
    const QStringList lineup = disciplineLineup(db, crew.id, discipline);
    std::vector<Athlete> athletes;
    for (const CrewMember& member : crew.members)
        if (lineup.contains(member.athlete.id))
            athletes.push_back(member.athlete);
    return athletes;
}

QString rosterText(const std::vector<CrewMember>& members)
{
    QStringList entries;
    for (const CrewMember& member : members) {
        const Athlete& a = member.athlete;
        QStringList details = {rosterBirthDate(a.birthDate), rosterSex(a.sex), rosterRank(a.sportRank),
                               member.isReserve ? u"запасной"_s : QString()};
        // Unknown details are removed before joining so that no stray commas appear. A reserve man
        // born 2004-03-09 with rank "II" gets "(09.03.04, м, 2, запасной)"; with no details left,
        // the brackets go too.
        details.removeAll(QString());
        QString entry = fullName(a);
        if (!details.isEmpty())
            entry += u" ("_s + details.join(u", "_s) + u')';
        entries.append(entry);
    }
    return entries.join(u", "_s);
}

QString disciplineRoster(const Database& db, const Crew& crew, const QString& discipline)
{
    std::vector<CrewMember> members;
    // Everyone in the line-up is passed as a non-reserve, so a reserve athlete who starts is not
    // printed as "запасной".
    for (Athlete& athlete : lineupAthletes(db, crew, discipline))
        members.push_back({std::move(athlete), false});
    return rosterText(members);
}

QString substitutionNote(const Database& db, const Crew& crew, const QString& discipline)
{
    const std::vector<Athlete> lineup = lineupAthletes(db, crew, discipline);
    const auto inLineup = [&](const QString& id) {
        return std::any_of(lineup.begin(), lineup.end(), [&](const Athlete& a) { return a.id == id; });
    };
    QStringList mainIds;
    QStringList wentOut;
    for (const CrewMember& member : crew.members) {
        if (member.isReserve)
            continue;
        mainIds.append(member.athlete.id);
        if (!inLineup(member.athlete.id))
            wentOut.append(shortName(member.athlete));
    }
    // The note depends on a main member being absent: a reserve added beside the complete main
    // crew gives no note.
    if (wentOut.isEmpty())
        return {};
    QStringList cameIn;
    for (const Athlete& athlete : lineup)
        if (!mainIds.contains(athlete.id))
            cameIn.append(shortName(athlete));
    // The two sides are plain lists, each in crew order, so the first name on the left need not be
    // the one replaced by the first on the right.
    return u"замена: "_s + wentOut.join(u", "_s) + u" → "_s + cameIn.join(u", "_s);
}

} // namespace plyx
