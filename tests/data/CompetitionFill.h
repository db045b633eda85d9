/*
 * Fills the tables in one transaction, walking from category to crew to discipline to run and
 * inserting parent rows before the rows that refer to them. Running counters supply the ids and
 * most of the varying values, with neither clock nor random input, so two fills of the same size
 * hold the same data. The counters carry on across categories, and the rows written after the crew
 * loop rely on them still pointing at the last crew and athlete.
 */
#pragma once

// A competition filled the way a finished event leaves it: categories with
// crews, members, start orders and lists, every run entered with penalties,
// parallel heats, publications with snapshots, a journal, judges and the chief
// judge's report. Written with plain SQL in the current file shape, so it
// depends on nothing but the schema. Used by the storage tests and benchmarks.

#include "db/Database.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace plyx::test {

// The other amounts follow from these. A crew brings four athletes and five runs, two of them in
// slalom, so the defaults give 8 crews, 32 athletes and 40 runs.
struct FillSize {
    int categories = 2; // at most 8
    int crewsPerCategory = 4;
    int judges = 6;
};

// Builds text ids of fixed width: "team" and 7 give team-00000007. The zeros make text order agree
// with number order up to eight digits, and the prefix keeps ids of different kinds apart.
inline QString fillId(const char* prefix, int n)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(n, 8, 10, QChar(u'0'));
}

// Expects a current, empty competition (competition row present).
inline void fillCompetition(Database& db, const FillSize& size = {})
{
    const QStringList disciplines = {QStringLiteral("sprint"), QStringLiteral("parallel"), QStringLiteral("slalom"),
                                     QStringLiteral("long"), QStringLiteral("combined")};
    const QStringList boats = {QStringLiteral("R4"), QStringLiteral("R6")};
    const QStringList ages = {QStringLiteral("open"), QStringLiteral("u20")};
    const QStringList sexes = {QStringLiteral("M"), QStringLiteral("F")};
    // Filler that gives each snapshot its bulk, 1500 letters at a time. It is stored for four
    // disciplines in each category, so the default size holds eight copies.
    const QString payload = QStringLiteral("{\"rows\":[%1]}").arg(QString(1500, u'р'));

    db.transaction([&] {
        // The row with id 1 must already exist, since an UPDATE that matches nothing changes
        // nothing.
        db.run(QStringLiteral("UPDATE competition SET title = 'Чемпионат по рафтингу', date_start = '2024-07-05', "
                              "date_end = '2024-07-07', river = 'Катунь', rapid = 'Тельдекпень', "
                              "locality = 'с. Усть-Сема', status = 'ЧР' WHERE id = 1"));
        // These counters live outside the category loop to keep ids unique in the whole
        // competition: by default category 1 has crews 1 to 4 and category 2 has crews 5 to 8.
        int crewId = 0;
        int athleteNo = 0;
        int runId = 0;
        for (int c = 1; c <= size.categories; ++c) {
            // Counting from zero lets k select the combination: the boat changes at each step, the
            // age group every two, the sex every four. k = 5 gives R6, open, F. k = 8 would repeat
            // k = 0, hence the limit of eight categories.
            const int k = c - 1;
            db.run(QStringLiteral("INSERT INTO category (id, boat_class, age_group, sex) VALUES (?, ?, ?, ?)"),
                   {c, boats[k % 2], ages[(k / 2) % 2], sexes[(k / 4) % 2]});
            for (const QString& d : disciplines) {
                db.run(QStringLiteral("INSERT INTO category_discipline (category_id, discipline) VALUES (?, ?)"), {c, d});
                // The combined discipline is only registered for the category. It gets no start
                // order, publication or snapshot here, and no start list or runs further down.
                if (d == u"combined")
                    continue;
                db.run(QStringLiteral("INSERT INTO start_order (discipline, category_id, mode, direction, "
                                      "first_start, interval_minutes) VALUES (?, ?, 'draw', NULL, '10:00:00', 2)"),
                       {d, c});
                db.run(QStringLiteral("INSERT INTO publication (discipline, category_id, kind, status, published_at, "
                                      "protest_minutes, auto_approve) VALUES (?, ?, 'result', 'official', "
                                      "'2024-07-05T12:00:00.000Z', 20, 1)"),
                       {d, c});
                // Repeats the discipline, category, kind, status and time of the publication
                // above, so that the two rows belong together.
                db.run(QStringLiteral("INSERT INTO publication_snapshot (discipline, category_id, kind, status, "
                                      "published_at, payload) VALUES (?, ?, 'result', 'official', "
                                      "'2024-07-05T12:00:00.000Z', ?)"),
                       {d, c, payload});
            }
            for (int n = 1; n <= size.crewsPerCategory; ++n) {
                ++crewId;
                const QString team = fillId("team", crewId);
                db.run(QStringLiteral("INSERT INTO team (id, name, region, club, district, country) "
                                      "VALUES (?, ?, 'Республика Алтай', 'Клуб', 'Майма', 'Россия')"),
                       {team, QStringLiteral("Команда %1").arg(crewId)});
                // The start number begins at 1 again in each category, unlike the crew id. Each
                // tenth crew is out of competition, so a fill with fewer than ten crews per
                // category has none.
                db.run(QStringLiteral("INSERT INTO crew (id, category_id, team_id, start_number, representative, "
                                      "out_of_competition) VALUES (?, ?, ?, ?, 'Тренер Т. Т.', ?)"),
                       {crewId, c, team, n, n % 10 == 0 ? 1 : 0});
                for (int m = 0; m < 4; ++m) {
                    const QString athlete = fillId("athlete", ++athleteNo);
                    // The sex is chosen by the same expression as for the category, so members
                    // match the category they race in.
                    db.run(QStringLiteral("INSERT INTO athlete (id, last_name, first_name, middle_name, sex, "
                                          "birth_date, region, district, club, sport_rank, country) VALUES "
                                          "(?, ?, 'Иван', 'Петрович', ?, '2001-02-03', 'Республика Алтай', "
                                          "'Майма', 'Клуб', 'КМС', 'Россия')"),
                           {athlete, QStringLiteral("Спортсмен%1").arg(athleteNo), sexes[(k / 4) % 2]});
                    db.run(QStringLiteral("INSERT INTO crew_member (crew_id, athlete_id, is_reserve, position) "
                                          "VALUES (?, ?, 0, ?)"),
                           {crewId, athlete, m});
                    // A lineup is stored for the sprint alone, and it names all four members.
                    db.run(QStringLiteral("INSERT INTO discipline_lineup (crew_id, discipline, athlete_id) "
                                          "VALUES (?, 'sprint', ?)"),
                           {crewId, athlete});
                }
                int position = 0;
                for (const QString& d : disciplines) {
                    db.run(QStringLiteral("INSERT INTO crew_discipline (crew_id, discipline, rank_earned, "
                                          "participates) VALUES (?, ?, '', 1)"),
                           {crewId, d});
                    if (d == u"combined")
                        continue;
                    db.run(QStringLiteral("INSERT INTO start_list (discipline, crew_id, position, start_time, "
                                          "start_time2) VALUES (?, ?, ?, '10:00:00', '')"),
                           {d, crewId, ++position});
                    const int attempts = d == u"slalom" ? 2 : 1;
                    for (int a = 1; a <= attempts; ++a) {
                        // The start depends on crew and attempt, and the finish is start plus
                        // time, so the three columns agree. Crew 1, attempt 1 starts at 3612100,
                        // takes 9001 and finishes at 3621101.
                        const int start = 3600000 + crewId * 12000 + a * 100;
                        db.run(QStringLiteral("INSERT INTO run (id, crew_id, discipline, attempt, time_cs, start_cs, "
                                              "finish_cs, time_manual, status) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'ok')"),
                               {++runId, crewId, d, a, 9000 + crewId, start, start + 9000 + crewId});
                        // The penalty is kept in its own row and is not added to the time_cs of
                        // the run.
                        db.run(QStringLiteral("INSERT INTO run_penalty (run_id, code, count, seconds) "
                                              "VALUES (?, 'touch', 1, 5)"),
                               {runId});
                        if (d == u"slalom") {
                            // Gates 1 and 2 cost 5 seconds and gate 3 costs 50, so both sizes of
                            // gate penalty occur in each slalom run.
                            for (int gate = 1; gate <= 3; ++gate)
                                db.run(QStringLiteral("INSERT INTO gate_penalty (run_id, gate, seconds) "
                                                      "VALUES (?, ?, ?)"),
                                       {runId, gate, gate == 3 ? 50 : 5});
                        }
                    }
                }
            }
            // Here crewId is the last crew of the category and the winners count down from it:
            // with four crews, heats 1 to 4 of category 1 go to crews 4, 3, 2 and 1. Without the
            // limit to the number of crews, a fifth heat would name crew 0.
            for (int heat = 1; heat <= std::min(16, size.crewsPerCategory); ++heat)
                db.run(QStringLiteral("INSERT INTO parallel_heat (category_id, heat, planned_time, start_cs, "
                                      "winner_crew_id, decision_reason) VALUES (?, ?, '11:00:00', ?, ?, '')"),
                       {c, heat, 3960000 + heat * 6000, crewId - heat + 1});
            // Uses the last crew of the category and its last two athletes, in category 1 by
            // default crew 4 with athletes 16 and 15. This needs at least one crew per category,
            // as the counters would otherwise point at rows that do not exist.
            db.run(QStringLiteral("INSERT INTO lineup_change (crew_id, discipline, out_athlete_id, in_athlete_id, at, "
                                  "reason) VALUES (?, 'long', ?, ?, '2024-07-06T09:00:00.000Z', 'травма')"),
                   {crewId, fillId("athlete", athleteNo), fillId("athlete", athleteNo - 1)});
            db.run(QStringLiteral("INSERT INTO change_log (at, discipline, category_id, description, reason) "
                                  "VALUES ('2024-07-05T12:30:00.000Z', 'sprint', ?, 'Исправлено время', 'протест')"),
                   {c});
        }
        // Judges belong to the whole competition, so they are added once, after the categories.
        for (int j = 1; j <= size.judges; ++j) {
            const QString judge = fillId("judge", j);
            db.run(QStringLiteral("INSERT INTO judge (id, last_name, first_name, middle_name, region, district, "
                                  "judge_category, country, certificate, grade) VALUES (?, ?, 'Анна', 'Сергеевна', "
                                  "'Алтайский край', 'Бийск', 'ВК', 'Россия', '123', 'хорошо')"),
                   {judge, QStringLiteral("Судья%1").arg(j)});
            // The first judge becomes the chief judge and the rest share one position, so a fill
            // with at least one judge has exactly one chief.
            db.run(QStringLiteral("INSERT INTO judge_assignment (judge_id, position) VALUES (?, ?)"),
                   {judge, j == 1 ? QStringLiteral("chief_judge") : QStringLiteral("judge")});
        }
        // As with the competition, the report row must be there beforehand; only its fields are
        // filled in.
        db.run(QStringLiteral("UPDATE chief_report SET spectators = 300, sport_base = 'База «Кайтанак»', "
                              "doctor_conclusion = 'Без травм', conclusion = 'Проведены успешно', "
                              "doctor_name = 'Врач В. В.', responsible_name = 'Ответственный О. О.' WHERE id = 1"));
    });
}

} // namespace plyx::test
