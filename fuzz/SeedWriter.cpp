// Writes the seed corpora of the fuzz targets into <root>/<target>/:
// competition files from the demo generator and of every older format
// version (two of them holding the records their code steps migrate),
// registry files, lock files, parser texts and hostile-cell choices.
// Images are written with small pages, so that they stay small and the
// fuzzer's mutations land on records rather than on empty page space.

#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace plyx;
using namespace Qt::StringLiterals;

namespace {

// Set in main before any seeds are written; write builds its paths from it.
QString g_root;

void write(const QString& target, const QString& name, const QByteArray& bytes)
{
    const QString folder = g_root + u'/' + target;
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    // Opening for writing empties an existing file, so a second run replaces the seeds. A short
    // count is treated like a failed open and ends the program with status 1.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// An empty database whose pages will be the smallest SQLite allows; the
// size is fixed by the first table, so it is set before anything else.
std::unique_ptr<Database> smallPagedDatabase()
{
    auto db = std::make_unique<Database>();
    db->exec(u"PRAGMA page_size = 512"_s);
    return db;
}

// Keeps the order of the full list. Passing the result to ensureCurrent stops the database at an
// older format: upTo(all, 9) leaves out the step of version 10, so that step is still due when the
// image is opened.
MigrationList upTo(const MigrationList& all, int version)
{
    MigrationList list;
    for (const Migration& m : all)
        if (m.version <= version)
            list.push_back(m);
    return list;
}

// Crew ids are the category number times 100 plus the start number, so crew 3 of category 1 is
// 103; beyond 100 crews they would run into the next category. The seeds below rely on these ids.
// The team is shared, and OR IGNORE lets a second category be added to the same database.
void addCategory(Database& db, int category, int crews, const QString& boatClass)
{
    db.run(u"INSERT INTO category (id, boat_class, age_group, sex) VALUES (?, ?, 'open', 'M')"_s, {category, boatClass});
    db.run(u"INSERT OR IGNORE INTO team (id, name) VALUES ('t1', 'Вега')"_s);
    for (int i = 1; i <= crews; ++i)
        db.run(u"INSERT INTO crew (id, category_id, team_id, start_number) VALUES (?, ?, 't1', ?)"_s,
               {category * 100 + i, category, i});
}

void competitionSeeds()
{
    const QString target = u"fuzz_competition_image"_s;
    const MigrationList& all = competitionMigrations();
    for (int version = 1; version < kCompetitionFormatVersion; ++version) {
        const auto made = smallPagedDatabase();
        Database& db = *made;
        ensureCurrent(db, kKindCompetition, upTo(all, version));
        if (version == 9) {
            // Slalom lists whose second-attempt times the version-10 step fills.
            addCategory(db, 1, 3, u"R4"_s);
            // The positions leave gaps and disagree with the crew ids: 103 is at 2, 101 at 5 and
            // 102 at 9. A migration that counted from 1 or went by id would meet a case here where
            // that differs from the order by position.
            db.exec(uR"(
INSERT INTO start_order (discipline, category_id, mode, interval_minutes, mass_start, second_start)
    VALUES ('slalom', 1, 'draw', 2, 0, '10:00');
INSERT INTO start_list (discipline, crew_id, position, start_time) VALUES
    ('slalom', 101, 5, '09:02:00'), ('slalom', 103, 2, '09:00:00'), ('slalom', 102, 9, '09:04:00');
)"_s);
        }
        if (version == 16) {
            // A parallel sprint of six crews numbered by seed, renumbered by the version-17 step.
            addCategory(db, 1, 6, u"R4"_s);
            for (int i = 1; i <= 6; ++i)
                db.run(u"INSERT INTO start_list (discipline, crew_id, position) VALUES ('parallel', ?, ?)"_s,
                       {100 + i, i});
            // Heat 1 gives crew 103 run 10 with time 1000 and crew 105 run 11 with 1001; heat 2
            // gives crew 104 run 20 with 2000 and crew 106 run 21 with 2001. The attempt column
            // carries the heat number. Crews 101 and 102 get no run, so the step also meets list
            // entries without one.
            for (int heat = 1; heat <= 2; ++heat) {
                db.run(u"INSERT INTO run (id, crew_id, discipline, attempt, time_cs) VALUES (?, ?, 'parallel', ?, ?)"_s,
                       {heat * 10, 102 + heat, heat, heat * 1000});
                db.run(u"INSERT INTO run (id, crew_id, discipline, attempt, time_cs) VALUES (?, ?, 'parallel', ?, ?)"_s,
                       {heat * 10 + 1, 104 + heat, heat, heat * 1000 + 1});
                db.run(u"INSERT INTO run_penalty (run_id, code, count) VALUES (?, 'water_touch', 1)"_s, {heat * 10});
                // The winner, 102 + heat, is the crew with the lower time of the pair and also the
                // one given the penalty above. Category 1 is written into the SQL and has to match
                // the addCategory call.
                db.run(u"INSERT INTO parallel_heat (category_id, heat, planned_time, start_cs, winner_crew_id, "
                       u"decision_reason) VALUES (1, ?, '10:00', ?, ?, 'Причина')"_s,
                       {heat, heat * 100, 102 + heat});
            }
        }
        write(target, u"version-%1.plyx"_s.arg(version, 2, 10, QLatin1Char('0')), db.exportImage());
    }
    struct Demo {
        const char* name;
        DemoOptions options;
    };
    const Demo demos[] = {
        {"demo-empty.plyx", {.categories = 1, .crews = 2, .seed = 1, .withResults = false}},
        {"demo-results.plyx", {.categories = 1, .crews = 6, .seed = 2, .withResults = true}},
        {"demo-two-categories.plyx", {.categories = 2, .crews = 4, .seed = 5, .withResults = true}},
    };
    for (const Demo& demo : demos) {
        const auto db = smallPagedDatabase();
        ensureCurrent(*db, kKindCompetition, all);
        fillDemoCompetition(*db, demo.options);
        write(target, QLatin1String(demo.name), db->exportImage());
    }
}

void registrySeeds()
{
    const QString target = u"fuzz_registry_image"_s;
    const MigrationList& all = registryMigrations();
    // Includes the current version, unlike the competition loop, whose current format is covered
    // by the demo files. The last file here is therefore a registry of the current format without
    // people.
    for (int version = 1; version <= kRegistryFormatVersion; ++version) {
        const auto db = smallPagedDatabase();
        ensureCurrent(*db, kKindRegistry, upTo(all, version));
        write(target, u"version-%1.plyx"_s.arg(version), db->exportImage());
    }
    const auto made = smallPagedDatabase();
    Database& db = *made;
    ensureCurrent(db, kKindRegistry, all);
    // Fixed rather than read from the clock, so each run saves the people with the same time.
    const QString now = u"2024-07-05T12:00:00.000Z"_s;
    Athlete athlete;
    athlete.id = u"00000000-0000-4000-8000-000000000001"_s;
    athlete.lastName = u"Иванов"_s;
    athlete.firstName = u"Пётр"_s;
    athlete.sex = u"M"_s;
    athlete.birthDate = u"2001-02-03"_s;
    athlete.club = u"Вега"_s;
    saveRegistryAthlete(db, athlete, now);
    // The same object is reused, so fields not set again keep their values: the second athlete has
    // the first one's club. Clearing the birth date gives a record without one.
    athlete.id = u"00000000-0000-4000-8000-000000000002"_s;
    athlete.lastName = u"Смирнова"_s;
    athlete.firstName = u"Анна"_s;
    athlete.sex = u"F"_s;
    athlete.birthDate.clear();
    saveRegistryAthlete(db, athlete, now);
    Judge judge;
    judge.id = u"00000000-0000-4000-8000-000000000003"_s;
    judge.lastName = u"Кузнецов"_s;
    judge.firstName = u"Олег"_s;
    judge.certificate = u"123456"_s;
    saveRegistryJudge(db, judge, now);
    write(target, u"people.plyx"_s, db.exportImage());
}

void lockSeeds()
{
    const QString target = u"fuzz_lock_file"_s;
    // Measured from the time in "own", "live" is 30 seconds older and "stale" four hours older.
    write(target, u"live"_s, R"({"owner":"00000000-0000-4000-8000-000000000009","at":"2024-07-05T11:59:30.000Z"})");
    write(target, u"stale"_s, R"({"owner":"someone","at":"2024-07-05T08:00:00.000Z"})");
    write(target, u"own"_s, R"({"owner":"00000000-0000-4000-8000-000000000001","at":"2024-07-05T12:00:00.000Z"})");
    write(target, u"undated"_s, R"({"owner":"someone","at":"вчера"})");
    // Still well-formed JSON, but the owner is an object and the number lies beyond the range of a
    // double.
    write(target, u"nested"_s, R"({"owner":{"a":[1,2,{"b":null}]},"at":1e400})");
    write(target, u"empty"_s, QByteArray());
}

void parserSeeds()
{
    const QString target = u"fuzz_parsers"_s;
    // Puts the group number in front as one raw byte, not as a digit, followed by the input in
    // UTF-8.
    const auto text = [&](char group, const QString& name, const QString& input) {
        write(target, name, QByteArray(1, group) + input.toUtf8());
    };
    text(0, u"clock-full"_s, u"12:34:56,78"_s);
    text(0, u"clock-short"_s, u"0930"_s);
    text(0, u"time-of-day"_s, u" 23:59:59 "_s);
    text(0, u"spectators"_s, u"120 человек"_s);
    text(0, u"instant"_s, u"2024-07-05T12:00:00.000Z"_s);
    text(1, u"dates"_s, u"2024-07-05|2024-07-07|2024-07-06"_s);
    text(1, u"dates-reversed"_s, u"2024-07-07|2024-07-05|2024-07-05"_s);
    // The hex seeds go to write directly, so no group byte is added and the hex has to hold the
    // whole input.
    write(target, u"durations"_s, QByteArray::fromHex("02000000000001e240fffffffffffffc18"));
    write(target, u"penalties"_s, QByteArray::fromHex("03030001000000030100000005020000000a01000000070405050a0f0f0f"));
    write(target, u"gate-keys"_s, QByteArray::fromHex("040e05000500ff0d0c0a"));
    text(5, u"snapshot"_s, uR"([{"place":"1","team":"Вега","result":"1:02,03"},{"place":"2"}])"_s);
}

void hostileSeeds()
{
    // The bytes must follow the order in which fuzz_hostile_cells.cpp reads them. Columns are
    // numbered there over the tables sorted by name, so a migration that adds a table or a column
    // can shift which cell a seed hits.
    const QString target = u"fuzz_hostile_cells"_s;
    // flags, cell count, column (4 bytes), row, value kind and its argument.
    write(target, u"one-null"_s, QByteArray::fromHex("0300000000050000"));
    write(target, u"huge-all-rows"_s, QByteArray::fromHex("03010000000aff0300000000ff07"));
    // 1024 letters in column 151 (team.name at format version 17) of every row.
    write(target, u"long-text"_s, QByteArray::fromHex("030000000097ff0b03"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <corpus root>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    competitionSeeds();
    registrySeeds();
    lockSeeds();
    parserSeeds();
    hostileSeeds();
    return 0;
}
