/*
 * Describes how a competition file grows from an empty database to version 17, one numbered step
 * at a time. A step is SQL text, a C++ function over the database, or both; buildMigrations lists
 * them in order and competitionMigrations hands out that list. Each step relies on the exact
 * tables its predecessors left, and steps 5, 8 and 12 rebuild run through a shared SQL builder
 * because its status list changes. An old step is part of the stored format: altering it would
 * make newly created files differ from those already upgraded.
 */
#include "data/CompetitionSchema.h"

#include "core/parallel/heat_migration.h"
#include "core/startlist_migration.h"
#include "core/territory.h"
#include "core/vocabulary.h"
#include "db/Database.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace plyx {
namespace {

// ---- Version 1: the first shape, with one table of people ------------------

constexpr char16_t kV1[] = uR"sql(
CREATE TABLE competition (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    uid TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'other',
    date_start TEXT,
    date_end TEXT,
    river TEXT NOT NULL DEFAULT '',
    rapid TEXT NOT NULL DEFAULT '',
    locality TEXT NOT NULL DEFAULT '',
    region TEXT NOT NULL DEFAULT '',
    organizer TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE team (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    region TEXT NOT NULL DEFAULT '',
    club TEXT NOT NULL DEFAULT ''
);
CREATE TABLE category (
    id INTEGER PRIMARY KEY,
    boat_class TEXT NOT NULL CHECK (boat_class IN ('R4', 'R6')),
    age_group TEXT NOT NULL CHECK (age_group IN ('open', 'u26', 'u24', 'u20', 'u16')),
    sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
    UNIQUE (boat_class, age_group, sex)
);
CREATE TABLE category_discipline (
    category_id INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    discipline TEXT NOT NULL CHECK (discipline IN ('sprint', 'parallel', 'slalom', 'long', 'combined')),
    PRIMARY KEY (category_id, discipline)
);
CREATE TABLE crew (
    id INTEGER PRIMARY KEY,
    category_id INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    team_id TEXT NOT NULL REFERENCES team(id),
    start_number INTEGER,
    representative TEXT NOT NULL DEFAULT '',
    UNIQUE (category_id, start_number)
);
CREATE TABLE person (
    id TEXT PRIMARY KEY,
    last_name TEXT NOT NULL,
    first_name TEXT NOT NULL,
    middle_name TEXT NOT NULL DEFAULT '',
    sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
    birth_date TEXT,
    region TEXT NOT NULL DEFAULT '',
    club TEXT NOT NULL DEFAULT '',
    sport_rank TEXT NOT NULL DEFAULT '',
    judge_category TEXT NOT NULL DEFAULT ''
);
CREATE TABLE crew_member (
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    person_id TEXT NOT NULL REFERENCES person(id),
    is_reserve INTEGER NOT NULL DEFAULT 0 CHECK (is_reserve IN (0, 1)),
    position INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (crew_id, person_id)
);
CREATE TABLE judge_assignment (
    person_id TEXT NOT NULL REFERENCES person(id),
    position TEXT NOT NULL,
    PRIMARY KEY (person_id, position)
);
)sql";

// ---- Version 2: people split into athletes and judges -----------------------

// A person who was both a crew member and a judge becomes both. The new link
// tables are filled before the old ones go, so the order is safe with
// enforcement on as well as off.
constexpr char16_t kV2[] = uR"sql(
ALTER TABLE team ADD COLUMN district TEXT NOT NULL DEFAULT '';
CREATE TABLE athlete (
    id TEXT PRIMARY KEY,
    last_name TEXT NOT NULL,
    first_name TEXT NOT NULL,
    middle_name TEXT NOT NULL DEFAULT '',
    sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
    birth_date TEXT,
    region TEXT NOT NULL DEFAULT '',
    district TEXT NOT NULL DEFAULT '',
    club TEXT NOT NULL DEFAULT '',
    sport_rank TEXT NOT NULL DEFAULT 'б/р'
);
CREATE TABLE judge (
    id TEXT PRIMARY KEY,
    last_name TEXT NOT NULL,
    first_name TEXT NOT NULL,
    middle_name TEXT NOT NULL DEFAULT '',
    region TEXT NOT NULL DEFAULT '',
    district TEXT NOT NULL DEFAULT '',
    judge_category TEXT NOT NULL DEFAULT 'б/к'
);
INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, region, district, club, sport_rank)
    SELECT id, last_name, first_name, middle_name, sex, birth_date, region, '', club,
           CASE WHEN sport_rank = '' THEN 'б/р' ELSE sport_rank END
    FROM person
    WHERE id NOT IN (SELECT person_id FROM judge_assignment) OR id IN (SELECT person_id FROM crew_member)
    ORDER BY rowid;
INSERT INTO judge (id, last_name, first_name, middle_name, region, district, judge_category)
    SELECT id, last_name, first_name, middle_name, region, '',
           CASE WHEN judge_category = '' THEN 'б/к' ELSE judge_category END
    FROM person
    WHERE id IN (SELECT person_id FROM judge_assignment)
    ORDER BY rowid;
CREATE TABLE crew_member_v2 (
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    athlete_id TEXT NOT NULL REFERENCES athlete(id),
    is_reserve INTEGER NOT NULL DEFAULT 0 CHECK (is_reserve IN (0, 1)),
    position INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (crew_id, athlete_id)
);
INSERT INTO crew_member_v2 (crew_id, athlete_id, is_reserve, position)
    SELECT crew_id, person_id, is_reserve, position FROM crew_member ORDER BY rowid;
CREATE TABLE judge_assignment_v2 (
    judge_id TEXT NOT NULL REFERENCES judge(id),
    position TEXT NOT NULL,
    PRIMARY KEY (judge_id, position)
);
INSERT INTO judge_assignment_v2 (judge_id, position)
    SELECT person_id, position FROM judge_assignment ORDER BY rowid;
DROP TABLE crew_member;
DROP TABLE judge_assignment;
ALTER TABLE crew_member_v2 RENAME TO crew_member;
ALTER TABLE judge_assignment_v2 RENAME TO judge_assignment;
DROP TABLE person;
)sql";

// ---- Version 3: one spelling of every territory ------------------------------

constexpr char16_t kV3[] = uR"sql(
ALTER TABLE competition ADD COLUMN territory_display TEXT NOT NULL DEFAULT 'auto'
    CHECK (territory_display IN ('auto', 'region', 'district'));
)sql";

// Code half of version 3. The competition row has only a region to normalize and is handled
// directly; the other tables go through the shared routine with their columns named. Country is
// not in the lists because those columns arrive with version 4.
void normalizeTerritoriesV3(Database& db)
{
    // The table's CHECK allows one row at most, and the loop simply does nothing when it is still
    // empty.
    for (const Row& row : db.all(u"SELECT id, region FROM competition"_s)) {
        const QString region = row.text("region");
        const QString normalized = normalizeRegion(region);
        // Writes only on a real change, so a region already in the normal spelling causes no
        // update.
        if (normalized != region)
            db.run(u"UPDATE competition SET region = ? WHERE id = ?"_s, {normalized, row.integer("id")});
    }
    // Spelled out here rather than taken from the shared pass list: this step
    // is part of the stored format and must not follow later changes to it.
    normalizeTerritories(db, {
                                 {u"athlete"_s, {u"region"_s, u"district"_s, u"club"_s}},
                                 {u"judge"_s, {u"region"_s, u"district"_s}},
                                 {u"team"_s, {u"region"_s, u"district"_s, u"club"_s}},
                             });
}

// ---- Version 4: calendar fields, country, results tables ---------------------

constexpr char16_t kV4[] = uR"sql(
ALTER TABLE competition ADD COLUMN ekp_number TEXT NOT NULL DEFAULT '';
ALTER TABLE competition ADD COLUMN ekp_status TEXT NOT NULL DEFAULT '';
ALTER TABLE competition ADD COLUMN organizations TEXT NOT NULL DEFAULT '';
ALTER TABLE competition ADD COLUMN websites TEXT NOT NULL DEFAULT '';
ALTER TABLE athlete ADD COLUMN country TEXT NOT NULL DEFAULT 'Россия';
ALTER TABLE judge ADD COLUMN country TEXT NOT NULL DEFAULT 'Россия';
ALTER TABLE team ADD COLUMN country TEXT NOT NULL DEFAULT 'Россия';
ALTER TABLE competition ADD COLUMN territory_mode TEXT NOT NULL DEFAULT 'auto';
CREATE TABLE discipline_code (
    discipline TEXT NOT NULL,
    boat_class TEXT NOT NULL CHECK (boat_class IN ('R4', 'R6')),
    code TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (discipline, boat_class)
);
CREATE TABLE start_order (
    discipline TEXT NOT NULL,
    category_id INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    mode TEXT NOT NULL CHECK (mode IN ('rating', 'draw', 'copy', 'manual')),
    direction TEXT CHECK (direction IN ('reverse', 'direct')),
    source_discipline TEXT,
    first_start TEXT NOT NULL DEFAULT '',
    interval_minutes INTEGER NOT NULL DEFAULT 2,
    PRIMARY KEY (discipline, category_id)
);
CREATE TABLE start_list (
    discipline TEXT NOT NULL,
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    start_time TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (discipline, crew_id)
);
CREATE TABLE run (
    id INTEGER PRIMARY KEY,
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    discipline TEXT NOT NULL,
    attempt INTEGER NOT NULL DEFAULT 1,
    time_cs INTEGER,
    status TEXT NOT NULL DEFAULT 'ok' CHECK (status IN ('ok', 'dns', 'dnf', 'dsq_run', 'dsq_event')),
    forced_last INTEGER NOT NULL DEFAULT 0 CHECK (forced_last IN (0, 1)),
    forced_last_reason TEXT NOT NULL DEFAULT '',
    UNIQUE (crew_id, discipline, attempt)
);
CREATE TABLE run_penalty (
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    code TEXT NOT NULL,
    count INTEGER NOT NULL DEFAULT 1,
    seconds INTEGER,
    PRIMARY KEY (run_id, code)
);
CREATE TABLE crew_discipline (
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    discipline TEXT NOT NULL,
    rank_earned TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (crew_id, discipline)
);
CREATE TABLE publication (
    discipline TEXT NOT NULL,
    category_id INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('start', 'result')),
    status TEXT NOT NULL CHECK (status IN ('draft', 'preliminary', 'official')),
    published_at TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (discipline, category_id, kind)
);
CREATE TABLE change_log (
    id INTEGER PRIMARY KEY,
    at TEXT NOT NULL,
    discipline TEXT,
    category_id INTEGER,
    description TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT ''
);
)sql";

// Needs the discipline_code table and the territory_mode column, so it has to run after the SQL of
// version 4. It leaves a row for every discipline and boat class, including those without a code
// yet.
void seedCodesV4(Database& db)
{
    // At this version only the long race, slalom and combined had register
    // codes; the sprint ones arrive with version 16.
    for (const DisciplineCode& entry : defaultDisciplineCodes()) {
        // For example, slalom R4 is stored with its code and sprint R4 with an empty one; version
        // 16 later looks for exactly those empty codes.
        const bool known = entry.discipline != u"sprint"_s && entry.discipline != u"parallel"_s;
        // A plain INSERT is enough: the table was created in this same version, so no row can be
        // in the way.
        db.run(u"INSERT INTO discipline_code (discipline, boat_class, code) VALUES (?, ?, ?)"_s,
               {entry.discipline, entry.boatClass, known ? entry.code : QString()});
    }
    // Carries over the setting that version 3 kept in territory_display. The old column stays, but
    // its CHECK refuses 'country'; territory_mode has no CHECK and can hold it.
    db.run(u"UPDATE competition SET territory_mode = territory_display"_s);
}

// ---- Rebuilding run ----------------------------------------------------------

// SQLite cannot change a CHECK in place, and dropping run with enforcement on
// would delete its rows one by one and cascade into the penalties. So the
// penalties are set aside first and restored under the same run ids.
struct RunShape {
    // Must be a name not in use, because the old and the new table exist side by side until the
    // rows are copied.
    QString tableName;     // temporary name of the new table
    // Pasted as it stands into IN (...), so it needs its own quotes and commas: 'ok', 'dns'. Any
    // stored status missing from it makes the copy fail on the CHECK, so old values have to be
    // converted before the rebuild.
    QString statuses;      // the status list of the CHECK
    // Used for both sides of the copy. A column left out takes its default in the new table:
    // version 5 omits start_cs, finish_cs and time_manual, which become NULL, NULL and 0.
    QString copiedColumns; // columns the old table already has
    // True only once gate_penalty exists, that is from version 9 on; earlier the script would fail
    // on the missing table.
    bool gatePenalties = false;
};

// Returns a script and touches no database itself. The order is fixed: save and drop the penalty
// tables, create and fill the new table, drop run, give the new table its name, then recreate the
// penalty tables. Because run ids are copied unchanged, the saved run_id values still find their
// runs.
QString rebuildRun(const RunShape& shape)
{
    // CREATE TABLE AS keeps the data but neither keys nor checks, so the copies serve only as
    // storage and the real table is declared again below. Temporary tables belong to one
    // connection, so the whole script must run on the same one.
    QString sql = uR"sql(
CREATE TEMP TABLE run_penalty_tmp AS
    SELECT run_id, code, count, seconds FROM run_penalty ORDER BY rowid;
DROP TABLE run_penalty;
)sql"_s;
    // gate_penalty references run with the same cascade, so left in place it would lose its rows
    // when run is dropped with enforcement on.
    if (shape.gatePenalties)
        sql += uR"sql(
CREATE TEMP TABLE gate_penalty_tmp AS
    SELECT run_id, gate, seconds FROM gate_penalty ORDER BY rowid;
DROP TABLE gate_penalty;
)sql"_s;
    // The three-argument arg() replaces every occurrence of each marker in one pass and applies to
    // this literal only, not to the text gathered before it. Naming the columns on both sides of
    // the copy pairs them by name, so the different column order of the old table does no harm.
    // run_penalty is created after the rename, when "run" already means the new table.
    sql += uR"sql(
CREATE TABLE %1 (
    id INTEGER PRIMARY KEY,
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    discipline TEXT NOT NULL,
    attempt INTEGER NOT NULL DEFAULT 1,
    time_cs INTEGER,
    start_cs INTEGER,
    finish_cs INTEGER,
    time_manual INTEGER NOT NULL DEFAULT 0 CHECK (time_manual IN (0, 1)),
    status TEXT NOT NULL DEFAULT 'ok' CHECK (status IN (%2)),
    forced_last INTEGER NOT NULL DEFAULT 0 CHECK (forced_last IN (0, 1)),
    forced_last_reason TEXT NOT NULL DEFAULT '',
    UNIQUE (crew_id, discipline, attempt)
);
INSERT INTO %1 (%3) SELECT %3 FROM run ORDER BY id;
DROP TABLE run;
ALTER TABLE %1 RENAME TO run;
CREATE TABLE run_penalty (
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    code TEXT NOT NULL,
    count INTEGER NOT NULL DEFAULT 1,
    seconds INTEGER,
    PRIMARY KEY (run_id, code)
);
INSERT INTO run_penalty (run_id, code, count, seconds)
    SELECT run_id, code, count, seconds FROM run_penalty_tmp ORDER BY rowid;
DROP TABLE run_penalty_tmp;
)sql"_s.arg(shape.tableName, shape.statuses, shape.copiedColumns);
    // Has to repeat the definition from version 9 exactly, CHECK included: files created later
    // pass through both, and this one is what remains.
    if (shape.gatePenalties)
        sql += uR"sql(
CREATE TABLE gate_penalty (
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    gate INTEGER NOT NULL,
    seconds INTEGER NOT NULL CHECK (seconds IN (5, 50)),
    PRIMARY KEY (run_id, gate)
);
INSERT INTO gate_penalty (run_id, gate, seconds)
    SELECT run_id, gate, seconds FROM gate_penalty_tmp ORDER BY rowid;
DROP TABLE gate_penalty_tmp;
)sql"_s;
    return sql;
}

// All eleven columns of run since version 5, for rebuilds that lose nothing. Version 5 cannot use
// it, because the run table of version 4 lacks the clock readings and time_manual. A column added
// to run in a later version does not belong here either: versions 8 and 12 would then select
// something that does not exist yet.
constexpr char16_t kAllRunColumns[] =
    u"id, crew_id, discipline, attempt, time_cs, start_cs, finish_cs, time_manual, status, forced_last, forced_last_reason";

// ---- Version 5: rules edition, snapshots, line-ups, clock readings ------------

QString v5()
{
    // The rebuild adds start_cs, finish_cs and time_manual, and lets a run have the status 'nc'.
    // Existing times stay in time_cs with unknown clock readings. publication_snapshot has no
    // unique key over discipline, category and kind, so several snapshots of the same list can
    // stand side by side, but a draft is refused. Line-ups and their changes reference athletes
    // without a delete rule, so with enforcement on an athlete named there cannot be deleted.
    return uR"sql(
ALTER TABLE competition ADD COLUMN rules_edition TEXT NOT NULL DEFAULT 'minsport-349-2022';
ALTER TABLE publication ADD COLUMN protest_minutes INTEGER NOT NULL DEFAULT 20;
ALTER TABLE competition ADD COLUMN sport_code TEXT NOT NULL DEFAULT '';
CREATE TABLE publication_snapshot (
    id INTEGER PRIMARY KEY,
    discipline TEXT NOT NULL,
    category_id INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('start', 'result')),
    status TEXT NOT NULL CHECK (status IN ('preliminary', 'official')),
    published_at TEXT NOT NULL,
    payload TEXT NOT NULL
);
CREATE TABLE discipline_lineup (
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    discipline TEXT NOT NULL,
    athlete_id TEXT NOT NULL REFERENCES athlete(id),
    PRIMARY KEY (crew_id, discipline, athlete_id)
);
CREATE TABLE lineup_change (
    id INTEGER PRIMARY KEY,
    crew_id INTEGER NOT NULL REFERENCES crew(id) ON DELETE CASCADE,
    discipline TEXT NOT NULL,
    out_athlete_id TEXT NOT NULL REFERENCES athlete(id),
    in_athlete_id TEXT NOT NULL REFERENCES athlete(id),
    at TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    approved_by TEXT NOT NULL DEFAULT ''
);
)sql"_s
        + rebuildRun({u"run_v5"_s, u"'ok', 'nc', 'dns', 'dnf', 'dsq_run', 'dsq_event'"_s,
                      u"id, crew_id, discipline, attempt, time_cs, status, forced_last, forced_last_reason"_s});
}

// ---- Versions 6 and 7 --------------------------------------------------------

constexpr char16_t kV6[] = uR"sql(
ALTER TABLE start_order ADD COLUMN mass_start INTEGER NOT NULL DEFAULT 0 CHECK (mass_start IN (0, 1));
)sql";

// SQLite adds a NOT NULL column only with a non-null default, and that default also fills existing
// rows: files from before this version come out with 'nc' allowed.
constexpr char16_t kV7[] = uR"sql(
ALTER TABLE competition ADD COLUMN allow_nc INTEGER NOT NULL DEFAULT 1 CHECK (allow_nc IN (0, 1));
)sql";

// ---- Version 8: out of competition belongs to the crew, not to a run ---------

QString v8()
{
    // The order of the updates matters. Crews are marked while their runs still say 'nc';
    // resetting the runs first would leave the subquery empty. The reset in turn must precede the
    // rebuild, whose CHECK no longer knows 'nc'. A crew with one 'nc' run and one 'ok' run ends
    // with out_of_competition = 1 and both runs 'ok', so a mark from a single discipline now
    // covers them all.
    return uR"sql(
ALTER TABLE crew ADD COLUMN out_of_competition INTEGER NOT NULL DEFAULT 0 CHECK (out_of_competition IN (0, 1));
ALTER TABLE crew_discipline ADD COLUMN participates INTEGER NOT NULL DEFAULT 1 CHECK (participates IN (0, 1));
UPDATE crew SET out_of_competition = 1 WHERE id IN (SELECT crew_id FROM run WHERE status = 'nc');
UPDATE run SET status = 'ok' WHERE status = 'nc';
)sql"_s
        + rebuildRun({u"run_v8"_s, u"'ok', 'dns', 'dnf', 'dsq_run', 'dsq_event'"_s, QString::fromUtf16(kAllRunColumns)});
}

// ---- Versions 9 to 11: slalom course, second attempt, parallel heats ---------

constexpr char16_t kV9[] = uR"sql(
ALTER TABLE competition ADD COLUMN slalom_gates INTEGER NOT NULL DEFAULT 0;
ALTER TABLE competition ADD COLUMN slalom_reverse_gates TEXT NOT NULL DEFAULT '';
ALTER TABLE start_order ADD COLUMN second_start TEXT NOT NULL DEFAULT '';
CREATE TABLE gate_penalty (
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    gate INTEGER NOT NULL,
    seconds INTEGER NOT NULL CHECK (seconds IN (5, 50)),
    PRIMARY KEY (run_id, gate)
);
)sql";

// Leaves start_time2 empty in existing rows; the function listed with version 10 runs after it.
// The shared second_start of the category dates from version 9.
constexpr char16_t kV10[] = uR"sql(
ALTER TABLE start_order ADD COLUMN start_date TEXT NOT NULL DEFAULT '';
ALTER TABLE start_list ADD COLUMN start_time2 TEXT NOT NULL DEFAULT '';
)sql";

// The two references behave differently on purpose: deleting a category removes its heats, while
// deleting a crew keeps the heat and only clears its winner. Heat numbers are unique within a
// category, not across the file.
constexpr char16_t kV11[] = uR"sql(
CREATE TABLE parallel_heat (
    category_id INTEGER NOT NULL REFERENCES category(id) ON DELETE CASCADE,
    heat INTEGER NOT NULL,
    planned_time TEXT NOT NULL DEFAULT '',
    start_cs INTEGER,
    winner_crew_id INTEGER REFERENCES crew(id) ON DELETE SET NULL,
    decision_reason TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (category_id, heat)
);
)sql";

// ---- Version 12: disqualification for the whole discipline -------------------

QString v12()
{
    // Only the status list grows, by 'dsq_discipline'. Every status allowed since version 8 is
    // still in it, so the rows copy without conversion. The last argument is needed here because
    // gate_penalty has existed since version 9.
    return rebuildRun({u"run_v12"_s, u"'ok', 'dns', 'dnf', 'dsq_run', 'dsq_discipline', 'dsq_event'"_s,
                       QString::fromUtf16(kAllRunColumns), true});
}

// ---- Versions 13 and 14 ------------------------------------------------------

constexpr char16_t kV13[] = uR"sql(
ALTER TABLE publication ADD COLUMN auto_approve INTEGER NOT NULL DEFAULT 0 CHECK (auto_approve IN (0, 1));
)sql";

// chief_report holds a single row: the CHECK forbids any id but 1, and the row is inserted at once
// with defaults, so later code can update it without first creating it. spectators stays NULL
// until a number is known, which keeps "not entered" apart from zero.
constexpr char16_t kV14[] = uR"sql(
ALTER TABLE judge ADD COLUMN certificate TEXT NOT NULL DEFAULT '';
ALTER TABLE judge ADD COLUMN grade TEXT NOT NULL DEFAULT 'отлично';
CREATE TABLE chief_report (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    spectators INTEGER CHECK (spectators IS NULL OR spectators >= 0),
    sport_base TEXT NOT NULL DEFAULT '',
    doctor_conclusion TEXT NOT NULL DEFAULT '',
    conclusion TEXT NOT NULL DEFAULT '',
    doctor_name TEXT NOT NULL DEFAULT '',
    responsible_name TEXT NOT NULL DEFAULT ''
);
INSERT INTO chief_report (id) VALUES (1);
)sql";

// ---- Version 15: age groups follow the template ------------------------------

// Runs with enforcement off: dropping the old category would otherwise
// cascade into every table that references it. The references keep naming
// "category", so they point to the new table once it takes the name.
constexpr char16_t kV15[] = uR"sql(
ALTER TABLE competition ADD COLUMN template TEXT NOT NULL DEFAULT 'standard';
CREATE TABLE category_v15 (
    id INTEGER PRIMARY KEY,
    boat_class TEXT NOT NULL CHECK (boat_class IN ('R4', 'R6')),
    age_group TEXT NOT NULL,
    sex TEXT NOT NULL CHECK (sex IN ('M', 'F')),
    UNIQUE (boat_class, age_group, sex)
);
INSERT INTO category_v15 (id, boat_class, age_group, sex)
    SELECT id, boat_class, age_group, sex FROM category ORDER BY id;
DROP TABLE category;
ALTER TABLE category_v15 RENAME TO category;
)sql";

// ---- Version 16: every discipline gets its register code ---------------------

void fillCodesV16(Database& db)
{
    // Only an empty code is filled: a code the secretary typed stays.
    for (const DisciplineCode& entry : defaultDisciplineCodes()) {
        // Covers three cases. A missing pair is inserted; sprint R4, left empty by version 4,
        // conflicts and takes the new code; slalom R4 with any text in it also conflicts, but the
        // WHERE is false and the row stays as it is. excluded stands for the row that could not be
        // inserted. A code that was cleared by hand counts as empty and is filled too.
        db.run(uR"sql(
INSERT INTO discipline_code (discipline, boat_class, code) VALUES (?, ?, ?)
    ON CONFLICT (discipline, boat_class) DO UPDATE SET code = excluded.code WHERE discipline_code.code = ''
)sql"_s,
               {entry.discipline, entry.boatClass, entry.code});
    }
}

// Composes the texts of versions 5, 8 and 12 at run time and converts the constant ones to
// QString, which is why the list is built by a function and kept by its caller.
MigrationList buildMigrations()
{
    // Each entry gives the version, the SQL or nullopt, the code step or an empty one, and whether
    // foreign key enforcement must be off. Numbers rise by one without gaps; a new step goes at
    // the end. Only 15 sets the flag, since it drops category while other tables still reference
    // it. SQLite ignores a switch of foreign_keys inside an open transaction, so such a need
    // cannot be met from within the SQL of a step that runs in one.
    return {
        {1, QString::fromUtf16(kV1), {}, false},
        {2, QString::fromUtf16(kV2), {}, false},
        {3, QString::fromUtf16(kV3), normalizeTerritoriesV3, false},
        {4, QString::fromUtf16(kV4), seedCodesV4, false},
        {5, v5(), {}, false},
        {6, QString::fromUtf16(kV6), {}, false},
        {7, QString::fromUtf16(kV7), {}, false},
        {8, v8(), {}, false},
        {9, QString::fromUtf16(kV9), {}, false},
        {10, QString::fromUtf16(kV10), migrateStartListsV10, false},
        {11, QString::fromUtf16(kV11), {}, false},
        {12, v12(), {}, false},
        {13, QString::fromUtf16(kV13), {}, false},
        {14, QString::fromUtf16(kV14), {}, false},
        {15, QString::fromUtf16(kV15), {}, true},
        {16, std::nullopt, fillCodesV16, false},
        {17, std::nullopt, migrateParallelHeatsV17, false},
    };
}

} // namespace

const MigrationList& competitionMigrations()
{
    // Built on the first call and then shared, so the reference stays valid and repeated calls
    // cost nothing.
    static const MigrationList migrations = buildMigrations();
    return migrations;
}

// Defined outside the unnamed namespace, unlike the other code steps, so it can be called from
// elsewhere. It expects the columns of version 10 to be present.
void migrateStartListsV10(Database& db)
{
    fillSlalomSecondStartTimes(db);
}

// Version 17 has no SQL of its own: all it does happens in this call, on the parallel_heat table
// that version 11 created.
void migrateParallelHeatsV17(Database& db)
{
    renumberFirstStageHeats(db);
}

} // namespace plyx
