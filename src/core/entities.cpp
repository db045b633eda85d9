/*
 * Reads and writes the competition record, its categories, athletes, judges, teams, crews and
 * judges' panel through SQL on a Database that the caller passes in. Reads turn rows into plain
 * structs through the fromRow helpers, and list functions run one query for the parents and one
 * for the children, joining them in memory by id. Writes that take several dependent statements
 * run inside one transaction, while a write of a single statement relies on that statement alone.
 * No state is kept between calls, so each answer reflects the database at that moment. The
 * competition row has the fixed id 1 and has to be created by initCompetition before
 * readCompetition or anything built on it can work.
 */
#include "core/entities.h"

#include "core/penalties.h"
#include "core/territory.h"
#include "core/text.h"
#include "db/Database.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <map>
#include <set>

namespace plyx {
namespace {

// A date column: no date is NULL, never empty text.
Value dateValue(const QString& date)
{
    if (date.isEmpty())
        return {};
    return date;
}

// Keeps a missing number apart from 0: NULL in the column comes back as nullopt, and a stored 0
// comes back as 0.
std::optional<int> optionalNumber(const Row& row, const char* column)
{
    const std::optional<std::int64_t> value = row.optionalInt(column);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Depends on indexOf giving -1 for a value that is not in the list; categoryOrderKey carries that
// -1 into its arithmetic.
int indexOrMinusOne(const QStringList& list, const QString& value)
{
    return static_cast<int>(list.indexOf(value));
}

// Sorts its own copy, so the caller's list is untouched. An unknown id is ranked at the size of
// the vocabulary, one past the last known index, and the stable sort leaves several unknown ids in
// the order in which they came.
QStringList inDisciplineOrder(QStringList disciplines)
{
    const QStringList& order = disciplineIds();
    std::stable_sort(disciplines.begin(), disciplines.end(), [&](const QString& a, const QString& b) {
        // Ids the vocabulary does not know go last.
        const auto rank = [&](const QString& id) {
            const qsizetype i = order.indexOf(id);
            return i < 0 ? order.size() : i;
        };
        return rank(a) < rank(b);
    });
    return disciplines;
}

// Looks the template up anew on each call, so a change made by changeTemplate takes effect at
// once. With no competition row the lookup is still made, with an empty id, and templateById
// decides the result.
const CompetitionTemplate& competitionTemplate(const Database& db)
{
    const std::optional<Row> row = db.get(QStringLiteral("SELECT template FROM competition WHERE id = 1"));
    return templateById(row ? row->text("template") : QString());
}

// ---- Column lists: one order for every insert and select ----

const QString kAthleteColumns = QStringLiteral(
    "id, last_name, first_name, middle_name, sex, birth_date, country, region, district, club, sport_rank");
// Nine names, matched by position in upsertJudge. The judge table's grade column is not among
// them: listPanel selects it separately, and upsertJudge leaves it unchanged when it updates an
// existing judge.
const QString kJudgeColumns = QStringLiteral(
    "id, last_name, first_name, middle_name, country, region, district, judge_category, certificate");
const QString kTeamColumns = QStringLiteral("id, name, country, region, district, club");

// Reads by column name rather than position, which lets it serve both the plain list of athletes
// and the member join in listCrews. Any query that feeds it must expose all of these names without
// a prefix.
Athlete athleteFromRow(const Row& row)
{
    Athlete a;
    a.id = row.text("id");
    a.lastName = row.text("last_name");
    a.firstName = row.text("first_name");
    a.middleName = row.text("middle_name");
    a.sex = row.text("sex");
    a.birthDate = row.text("birth_date");
    a.country = row.text("country");
    a.region = row.text("region");
    a.district = row.text("district");
    a.club = row.text("club");
    a.sportRank = row.text("sport_rank");
    return a;
}

Judge judgeFromRow(const Row& row)
{
    Judge j;
    j.id = row.text("id");
    j.lastName = row.text("last_name");
    j.firstName = row.text("first_name");
    j.middleName = row.text("middle_name");
    j.country = row.text("country");
    j.region = row.text("region");
    j.district = row.text("district");
    j.judgeCategory = row.text("judge_category");
    j.certificate = row.text("certificate");
    return j;
}

// The prefix tells team columns from others in a joined row. In listCrews the crew already owns
// "id", so the team's is selected as "team_id" and found here as "team_" + "id"; listTeams passes
// no prefix and reads "id" itself.
Team teamFromRow(const Row& row, const QString& prefix = {})
{
    const auto col = [&](const char* name) { return prefix + QLatin1String(name); };
    Team t;
    t.id = row.text(col("id"));
    t.name = row.text(col("name"));
    t.country = row.text(col("country"));
    t.region = row.text(col("region"));
    t.district = row.text(col("district"));
    t.club = row.text(col("club"));
    return t;
}

// Leaves the disciplines empty, since they live in category_discipline; listCategories and
// findCategory fill them with a second query.
Category categoryFromRow(const Row& row)
{
    Category c;
    c.id = row.integer("id");
    c.boatClass = row.text("boat_class");
    c.ageGroup = row.text("age_group");
    c.sex = row.text("sex");
    return c;
}

// Opens no transaction of its own. Both callers wrap it in theirs, so a failed insert part of the
// way through the list does not leave the category with half of its disciplines.
void insertDisciplines(Database& db, CategoryId categoryId, const QStringList& disciplines)
{
    for (const QString& discipline : disciplines)
        db.run(QStringLiteral("INSERT INTO category_discipline (category_id, discipline) VALUES (?, ?)"),
               {categoryId, discipline});
}

// Finds only crews with an explicit participates = 0. A crew with no crew_discipline row takes
// part by default and is therefore not in the set.
std::set<CrewId> nonParticipatingIds(const Database& db, CategoryId categoryId, const QString& discipline)
{
    std::set<CrewId> ids;
    const Rows rows = db.all(QStringLiteral("SELECT d.crew_id FROM crew_discipline d JOIN crew c ON c.id = d.crew_id "
                                            "WHERE c.category_id = ? AND d.discipline = ? AND d.participates = 0"),
                             {categoryId, discipline});
    for (const Row& row : rows)
        ids.insert(row.integer("crew_id"));
    return ids;
}

// The query text is spliced in as it stands and takes no parameters, so it must be a fixed
// literal, as it is at the calls here. Values from the user need a bound query of their own.
bool exists(const Database& db, const QString& sql)
{
    const std::optional<Row> row = db.get(QStringLiteral("SELECT EXISTS (%1) AS found").arg(sql));
    return row && row->boolean("found");
}

} // namespace

// ---- Competition record ----------------------------------------------------

void initCompetition(Database& db, const QString& uid, const QString& now, const QString& templateId)
{
    // The template is resolved before the transaction opens, so nothing has been written yet if
    // the lookup fails.
    const CompetitionTemplate& tpl = templateById(templateId);
    db.transaction([&] {
        // The id is written as the literal 1 because the other statements on this table address
        // the row by that id. Both timestamps start at the same instant.
        db.run(QStringLiteral("INSERT INTO competition (id, uid, rules_edition, created_at, updated_at) "
                              "VALUES (1, ?, ?, ?, ?)"),
               {uid, currentRulesEditionId(), now, now});
        // Leaves only the lambda: the insert above still stands, and the row keeps the column
        // defaults of the table for its template, status and allow_nc.
        if (tpl.id == QLatin1String("standard"))
            return;
        db.run(QStringLiteral("UPDATE competition SET template = ? WHERE id = 1"), {tpl.id});
        // A template may come without defaults; status and allow_nc then stay as the insert left
        // them, and only the template id is recorded.
        if (tpl.defaults)
            db.run(QStringLiteral("UPDATE competition SET status = ?, allow_nc = ? WHERE id = 1"),
                   {tpl.defaults->status, tpl.defaults->allowOutOfCompetition});
    });
}

CompetitionInfo readCompetition(const Database& db)
{
    const std::optional<Row> row = db.get(QStringLiteral(
        "SELECT uid, title, status, date_start, date_end, river, rapid, locality, region, organizer, "
        "territory_mode, allow_nc, ekp_number, ekp_status, organizations, websites, rules_edition, sport_code, "
        "slalom_gates, template, created_at, updated_at FROM competition WHERE id = 1"));
    // A missing row is an error here, whereas competitionTemplate tolerates it. Functions that
    // start from this one, such as territoryGaps, throw in the same case.
    if (!row)
        throw Error(QStringLiteral("В файле нет сведений о соревновании"));
    CompetitionInfo info;
    info.uid = row->text("uid");
    info.title = row->text("title");
    info.status = row->text("status");
    info.dateStart = row->text("date_start");
    info.dateEnd = row->text("date_end");
    info.river = row->text("river");
    info.rapid = row->text("rapid");
    info.locality = row->text("locality");
    info.region = row->text("region");
    info.organizer = row->text("organizer");
    info.territoryDisplay = row->text("territory_mode");
    info.allowOutOfCompetition = row->integer("allow_nc") == 1;
    info.ekpNumber = row->text("ekp_number");
    info.ekpStatus = row->text("ekp_status");
    info.organizations = row->text("organizations");
    info.websites = row->text("websites");
    info.rulesEdition = row->text("rules_edition");
    info.sportCode = row->text("sport_code");
    // The count sizes the gate columns of screens and documents: a stored one
    // the program cannot choose reads as none (files holding one are refused
    // when opened).
    const std::int64_t gates = row->integer("slalom_gates");
    // Both ends of the range are accepted: a stored kMaxSlalomGates is kept, while kMaxSlalomGates
    // + 1 or -1 is read as 0. The stored value itself is not rewritten.
    info.slalomGates = gates >= 0 && gates <= kMaxSlalomGates ? static_cast<int>(gates) : 0;
    info.templateId = row->text("template");
    info.createdAt = row->text("created_at");
    info.updatedAt = row->text("updated_at");
    return info;
}

// Builds the UPDATE from only those fields that hold a value, so an unset field keeps what is
// stored and a field set to empty text is cleared. Assignments and params must grow together,
// because the placeholders are matched by position: a change of title and river gives "title = ?,
// river = ?, updated_at = ?" with three values in that order.
void updateCompetition(Database& db, const CompetitionChanges& changes, const QString& now)
{
    // Column names are fixed here; values always travel as parameters.
    QStringList assignments;
    Params params;
    const auto text = [&](const std::optional<QString>& value, const char* column) {
        if (!value)
            return;
        assignments.append(QString::fromLatin1(column) + QStringLiteral(" = ?"));
        params.emplace_back(*value);
    };
    // Differs from text in passing the value through dateValue: clearing a date has to store NULL,
    // where clearing a text field stores an empty string.
    const auto date = [&](const std::optional<QString>& value, const char* column) {
        if (!value)
            return;
        assignments.append(QString::fromLatin1(column) + QStringLiteral(" = ?"));
        params.push_back(dateValue(*value));
    };
    text(changes.title, "title");
    text(changes.status, "status");
    date(changes.dateStart, "date_start");
    date(changes.dateEnd, "date_end");
    text(changes.river, "river");
    text(changes.rapid, "rapid");
    text(changes.locality, "locality");
    text(changes.region, "region");
    text(changes.organizer, "organizer");
    text(changes.territoryDisplay, "territory_mode");
    if (changes.allowOutOfCompetition) {
        assignments.append(QStringLiteral("allow_nc = ?"));
        params.emplace_back(*changes.allowOutOfCompetition);
    }
    text(changes.ekpNumber, "ekp_number");
    text(changes.ekpStatus, "ekp_status");
    text(changes.organizations, "organizations");
    text(changes.websites, "websites");
    text(changes.sportCode, "sport_code");
    if (changes.slalomGates) {
        assignments.append(QStringLiteral("slalom_gates = ?"));
        params.emplace_back(*changes.slalomGates);
    }
    // Must come before updated_at is added. Otherwise an empty set of changes would still produce
    // a statement and move the modification time.
    if (assignments.isEmpty())
        return;
    assignments.append(QStringLiteral("updated_at = ?"));
    params.emplace_back(now);
    db.run(QStringLiteral("UPDATE competition SET %1 WHERE id = 1").arg(assignments.join(QStringLiteral(", "))),
           params);
}

void changeTemplate(Database& db, const QString& templateId, const QString& now)
{
    // Existing categories were checked by createCategory against the template of their time, and a
    // new template might not allow their boat class or age group. Hence the change is possible
    // only while there are no categories at all.
    if (exists(db, QStringLiteral("SELECT 1 FROM category")))
        throw Error(QStringLiteral("Шаблон нельзя сменить: в соревновании уже есть зачёты"));
    // Stores the id of the template that the lookup returned, not the argument. Unlike
    // initCompetition, this does not apply the template's default status and allow_nc, so the
    // values already in the record stay.
    db.run(QStringLiteral("UPDATE competition SET template = ?, updated_at = ? WHERE id = 1"),
           {templateById(templateId).id, now});
}

// ---- Categories ------------------------------------------------------------

int categoryOrderKey(const CategoryKey& key)
{
    // Packs three ranks into one number so that boat class outweighs age group and age group
    // outweighs sex. Boat index 2, age index 1 and sex "F" give 2 * 100 + 1 * 10 + 1 = 211; the
    // same with any other sex gives 210 and comes first. The weights keep the fields apart as long
    // as the age index stays below 10. A value missing from its list counts as -1 and so sorts
    // ahead of the known ones.
    const int boat = indexOrMinusOne(boatClasses(), key.boatClass);
    const int age = indexOrMinusOne(standardAgeGroupOrder(), key.ageGroup);
    const int sex = key.sex == QLatin1String("F") ? 1 : 0;
    return boat * 100 + age * 10 + sex;
}

std::vector<Category> listCategories(const Database& db)
{
    std::vector<Category> categories;
    // Maps a category id to its position in the vector, so that one query over all disciplines can
    // be shared out without a query per category. The positions hold only until the sort at the
    // end, which is why the disciplines are attached first.
    std::map<CategoryId, std::size_t> indexById;
    for (const Row& row : db.all(QStringLiteral("SELECT id, boat_class, age_group, sex FROM category ORDER BY id"))) {
        indexById[row.integer("id")] = categories.size();
        categories.push_back(categoryFromRow(row));
    }
    for (const Row& row : db.all(QStringLiteral("SELECT category_id, discipline FROM category_discipline"))) {
        const auto it = indexById.find(row.integer("category_id"));
        if (it != indexById.end())
            categories[it->second].disciplines.append(row.text("discipline"));
    }
    for (Category& category : categories)
        category.disciplines = inDisciplineOrder(category.disciplines);
    // The order for display comes from the vocabularies, which SQL does not know. Being stable,
    // the sort leaves categories with equal keys in the id order of the first query.
    std::stable_sort(categories.begin(), categories.end(), [](const Category& a, const Category& b) {
        return categoryOrderKey(a.key()) < categoryOrderKey(b.key());
    });
    return categories;
}

CategoryId createCategory(Database& db, const CategoryKey& key, const QStringList& disciplines)
{
    // Both template checks run before anything is written, so a refused category leaves no trace
    // in the database.
    const CompetitionTemplate& tpl = competitionTemplate(db);
    if (!tpl.ageGroups.contains(key.ageGroup)) {
        // The message prefers the group's short label; an id that the vocabulary does not know has
        // no label and is shown as it was given.
        const AgeGroup* group = ageGroupById(key.ageGroup);
        throw Error(QStringLiteral("Возрастная группа «%1» не входит в шаблон «%2»")
                        .arg(group ? group->shortLabel : key.ageGroup, tpl.title));
    }
    if (!tpl.boatClasses.contains(key.boatClass))
        throw Error(QStringLiteral("Класс судов %1 не входит в шаблон «%2»").arg(key.boatClass, tpl.title));
    return db.transaction([&] {
        db.run(QStringLiteral("INSERT INTO category (boat_class, age_group, sex) VALUES (?, ?, ?)"),
               {key.boatClass, key.ageGroup, key.sex});
        // Has to be read before the disciplines are inserted: those inserts add rows of their own,
        // and the last insert id could then belong to one of them.
        const CategoryId id = db.lastInsertId();
        insertDisciplines(db, id, disciplines);
        return id;
    });
}

// Replaces the whole set instead of working out the difference. The transaction keeps the old
// disciplines if an insert fails after the delete. An empty list leaves the category without
// disciplines.
void setCategoryDisciplines(Database& db, CategoryId categoryId, const QStringList& disciplines)
{
    db.transaction([&] {
        db.run(QStringLiteral("DELETE FROM category_discipline WHERE category_id = ?"), {categoryId});
        insertDisciplines(db, categoryId, disciplines);
    });
}

// Names the category row alone; what becomes of the crews and disciplines that refer to it is
// settled by the database schema, not by this function.
void deleteCategory(Database& db, CategoryId categoryId)
{
    db.run(QStringLiteral("DELETE FROM category WHERE id = ?"), {categoryId});
}

// Counts all crews of the category, including those out of competition and those that sit out some
// discipline.
int crewCount(const Database& db, CategoryId categoryId)
{
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT COUNT(*) AS n FROM crew WHERE category_id = ?"), {categoryId});
    return row ? static_cast<int>(row->integer("n")) : 0;
}

// Matches all three parts of the key exactly and returns the disciplines in the same order as
// listCategories, so the two results can be compared directly.
std::optional<Category> findCategory(const Database& db, const CategoryKey& key)
{
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT id, boat_class, age_group, sex FROM category "
                              "WHERE boat_class = ? AND age_group = ? AND sex = ?"),
               {key.boatClass, key.ageGroup, key.sex});
    if (!row)
        return std::nullopt;
    Category category = categoryFromRow(*row);
    for (const Row& d : db.all(QStringLiteral("SELECT discipline FROM category_discipline WHERE category_id = ?"),
                               {category.id}))
        category.disciplines.append(d.text("discipline"));
    category.disciplines = inDisciplineOrder(category.disciplines);
    return category;
}

// The disciplines are used only when the category has to be created. For one that already exists
// they are ignored, and its stored set stays as it is. The template checks of createCategory are
// likewise skipped for an existing category.
CategoryId findOrCreateCategory(Database& db, const CategoryKey& key, const QStringList& disciplines)
{
    if (const std::optional<Category> found = findCategory(db, key))
        return found->id;
    return createCategory(db, key, disciplines);
}

std::vector<CategorySummary> categorySummaries(const Database& db)
{
    // Grouping yields no row for a category without crews, so such a category is missing from this
    // map and gets its 0 when the summaries are built below.
    std::map<CategoryId, int> counts;
    for (const Row& row :
         db.all(QStringLiteral("SELECT category_id, COUNT(*) AS n FROM crew GROUP BY category_id")))
        counts[row.integer("category_id")] = static_cast<int>(row.integer("n"));
    std::vector<CategorySummary> summaries;
    for (const Category& category : listCategories(db)) {
        const auto it = counts.find(category.id);
        summaries.push_back({category.key(), category.disciplines, it == counts.end() ? 0 : it->second});
    }
    return summaries;
}

// ---- People and teams ------------------------------------------------------

void upsertAthlete(Database& db, const Athlete& a)
{
    // The update on conflict changes the existing row in place instead of deleting and inserting
    // it again. Its rowid therefore stays the same, which keeps the athlete's place in
    // listAthletes, and crew_member rows that refer to the id are not disturbed. The other ten
    // fields are all overwritten, so the caller must pass a complete athlete, not just the changed
    // parts.
    db.run(QStringLiteral("INSERT INTO athlete (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (id) DO UPDATE SET last_name = excluded.last_name, "
                          "first_name = excluded.first_name, middle_name = excluded.middle_name, "
                          "sex = excluded.sex, birth_date = excluded.birth_date, country = excluded.country, "
                          "region = excluded.region, district = excluded.district, club = excluded.club, "
                          "sport_rank = excluded.sport_rank")
               .arg(kAthleteColumns),
           {a.id, a.lastName, a.firstName, a.middleName, a.sex, dateValue(a.birthDate), a.country, a.region,
            a.district, a.club, a.sportRank});
}

// Overwrites all listed fields but the id, empty ones included. The judge's positions are in
// judge_assignment and are not touched; setJudgePositions changes those.
void upsertJudge(Database& db, const Judge& j)
{
    db.run(QStringLiteral("INSERT INTO judge (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (id) DO UPDATE SET last_name = excluded.last_name, "
                          "first_name = excluded.first_name, middle_name = excluded.middle_name, "
                          "country = excluded.country, region = excluded.region, district = excluded.district, "
                          "judge_category = excluded.judge_category, certificate = excluded.certificate")
               .arg(kJudgeColumns),
           {j.id, j.lastName, j.firstName, j.middleName, j.country, j.region, j.district, j.judgeCategory,
            j.certificate});
}

// Crews hold only the team's id, so a changed name or territory shows up in listCrews for each
// crew of this team at the next read.
void upsertTeam(Database& db, const Team& t)
{
    db.run(QStringLiteral("INSERT INTO team (%1) VALUES (?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (id) DO UPDATE SET name = excluded.name, country = excluded.country, "
                          "region = excluded.region, district = excluded.district, club = excluded.club")
               .arg(kTeamColumns),
           {t.id, t.name, t.country, t.region, t.district, t.club});
}

std::vector<Athlete> listAthletes(const Database& db)
{
    std::vector<Athlete> result;
    for (const Row& row : db.all(QStringLiteral("SELECT %1 FROM athlete ORDER BY rowid").arg(kAthleteColumns)))
        result.push_back(athleteFromRow(row));
    return result;
}

std::vector<Judge> listJudges(const Database& db)
{
    std::vector<Judge> result;
    for (const Row& row : db.all(QStringLiteral("SELECT %1 FROM judge ORDER BY rowid").arg(kJudgeColumns)))
        result.push_back(judgeFromRow(row));
    return result;
}

std::vector<Team> listTeams(const Database& db)
{
    std::vector<Team> result;
    for (const Row& row : db.all(QStringLiteral("SELECT %1 FROM team ORDER BY rowid").arg(kTeamColumns)))
        result.push_back(teamFromRow(row));
    return result;
}

// ---- Crews -----------------------------------------------------------------

std::vector<Crew> listCrews(const Database& db, CategoryId categoryId)
{
    std::vector<Crew> crews;
    // Remembers where each crew sits in the vector, so that the members of the whole category can
    // be fetched in one query and handed out below.
    std::map<CrewId, std::size_t> indexById;
    // "start_number IS NULL" is 0 for a numbered crew and 1 for one without, which puts unnumbered
    // crews last; plain ascending order in SQLite would put NULL first. Numbers 3, NULL, 1 come
    // out as 1, 3, NULL. The id settles ties and orders the unnumbered crews among themselves.
    const Rows rows = db.all(
        QStringLiteral("SELECT c.id, c.category_id, c.start_number, c.representative, c.out_of_competition, "
                       "t.id AS team_id, t.name AS team_name, t.country AS team_country, "
                       "t.region AS team_region, t.district AS team_district, t.club AS team_club "
                       "FROM crew c JOIN team t ON t.id = c.team_id WHERE c.category_id = ? "
                       "ORDER BY c.start_number IS NULL, c.start_number, c.id"),
        {categoryId});
    for (const Row& row : rows) {
        Crew crew;
        crew.id = row.integer("id");
        crew.categoryId = row.integer("category_id");
        crew.startNumber = optionalNumber(row, "start_number");
        crew.representative = row.text("representative");
        crew.outOfCompetition = row.integer("out_of_competition") == 1;
        crew.team = teamFromRow(row, QStringLiteral("team_"));
        // Must be taken before push_back: at this moment the size is exactly the index that the
        // new crew is about to get.
        indexById[crew.id] = crews.size();
        crews.push_back(std::move(crew));
    }
    // Main members come before reserves, then each group goes by position, with rowid breaking
    // ties. Rows of different crews are interleaved in this order, but appending them one by one
    // still leaves each crew's own list correctly ordered.
    const Rows members = db.all(
        QStringLiteral("SELECT m.crew_id, m.is_reserve, a.id, a.last_name, a.first_name, a.middle_name, a.sex, "
                       "a.birth_date, a.country, a.region, a.district, a.club, a.sport_rank "
                       "FROM crew_member m JOIN crew c ON c.id = m.crew_id JOIN athlete a ON a.id = m.athlete_id "
                       "WHERE c.category_id = ? ORDER BY m.is_reserve, m.position, m.rowid"),
        {categoryId});
    for (const Row& row : members) {
        const auto it = indexById.find(row.integer("crew_id"));
        if (it != indexById.end())
            crews[it->second].members.push_back({athleteFromRow(row), row.integer("is_reserve") == 1});
    }
    return crews;
}

// Without a start number the column is stored as NULL, so the crew sorts after the numbered ones.
// The out-of-competition mark is not part of the insert and is set separately by
// setOutOfCompetition. Whether a number is already used can be asked beforehand through
// startNumberTaken.
CrewId addCrew(Database& db, CategoryId categoryId, const QString& teamId, std::optional<int> startNumber,
               const QString& representative)
{
    db.run(QStringLiteral(
               "INSERT INTO crew (category_id, team_id, start_number, representative) VALUES (?, ?, ?, ?)"),
           {categoryId, teamId, startNumber, representative});
    return db.lastInsertId();
}

// Only fields that hold a value are written, in the same paired way as in updateCompetition. With
// nothing to change no statement is run, as an empty SET list would not be valid SQL.
void updateCrew(Database& db, CrewId crewId, const CrewChanges& changes)
{
    QStringList assignments;
    Params params;
    if (changes.teamId) {
        assignments.append(QStringLiteral("team_id = ?"));
        params.emplace_back(*changes.teamId);
    }
    if (changes.startNumber) {
        assignments.append(QStringLiteral("start_number = ?"));
        params.emplace_back(*changes.startNumber);
    }
    if (changes.representative) {
        assignments.append(QStringLiteral("representative = ?"));
        params.emplace_back(*changes.representative);
    }
    if (assignments.isEmpty())
        return;
    // Added last because the WHERE placeholder comes after all of those in the SET list.
    params.emplace_back(crewId);
    db.run(QStringLiteral("UPDATE crew SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))), params);
}

void deleteCrew(Database& db, CrewId crewId)
{
    db.run(QStringLiteral("DELETE FROM crew WHERE id = ?"), {crewId});
}

// The ignored crew lets an edit keep its own number: if crew 7 holds number 12, asking about 12
// while ignoring crew 7 gives false, unless another crew of the category holds it too. The query
// needs IS NOT rather than <>, since a comparison with NULL through <> matches no row and would
// report each number as free.
bool startNumberTaken(const Database& db, CategoryId categoryId, int number, std::optional<CrewId> ignoreCrewId)
{
    // "id IS NOT NULL" holds for every crew, so no crew is ignored without an id.
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT EXISTS (SELECT 1 FROM crew WHERE category_id = ? AND start_number = ? "
                              "AND id IS NOT ?) AS taken"),
               {categoryId, number, ignoreCrewId});
    return row && row->boolean("taken");
}

// Returns the number the crew has after the move. It is nullopt when the crew does not exist, when
// it had no number, or when its number was taken in the target category, so a caller that needs to
// tell these apart must check beforehand.
std::optional<int> moveCrew(Database& db, CrewId crewId, CategoryId targetCategoryId)
{
    return db.transaction([&]() -> std::optional<int> {
        const std::optional<Row> row =
            db.get(QStringLiteral("SELECT start_number FROM crew WHERE id = ?"), {crewId});
        if (!row)
            return std::nullopt;
        std::optional<int> number = optionalNumber(*row, "start_number");
        // The crew itself is ignored, so a move into the category it is already in does not cost
        // it its number. With number 5 taken by another crew in the target, the moved crew is
        // stored with NULL and waits for a new one.
        if (number && startNumberTaken(db, targetCategoryId, *number, crewId))
            number.reset();
        db.run(QStringLiteral("UPDATE crew SET category_id = ?, start_number = ? WHERE id = ?"),
               {targetCategoryId, number, crewId});
        return number;
    });
}

// A new member goes after the highest position in the crew, main members and reserves counted
// together; for an empty crew MAX is NULL, COALESCE makes it 0 and the first position is 1. The
// crew id is bound twice, once for the row and once for the subquery.
void addCrewMember(Database& db, CrewId crewId, const QString& athleteId, bool isReserve)
{
    db.run(QStringLiteral("INSERT INTO crew_member (crew_id, athlete_id, is_reserve, position) "
                          "VALUES (?, ?, ?, (SELECT COALESCE(MAX(position), 0) + 1 FROM crew_member "
                          "WHERE crew_id = ?))"),
           {crewId, athleteId, isReserve, crewId});
}

// The remaining positions are not renumbered. After removing 2 from 1, 2, 3 the next member gets
// 4; listCrews only compares positions, so gaps do no harm.
void removeCrewMember(Database& db, CrewId crewId, const QString& athleteId)
{
    db.run(QStringLiteral("DELETE FROM crew_member WHERE crew_id = ? AND athlete_id = ?"), {crewId, athleteId});
}

void setOutOfCompetition(Database& db, CrewId crewId, bool outOfCompetition)
{
    db.run(QStringLiteral("UPDATE crew SET out_of_competition = ? WHERE id = ?"), {outOfCompetition, crewId});
}

QString crewLabel(const Crew& crew)
{
    if (!crew.startNumber)
        return crew.team.name;
    // A crew with number 7 and team "Волга" is labelled "№7 Волга". The name is substituted last,
    // so a percent sign followed by a digit inside it is not taken for a placeholder.
    return QStringLiteral("№%1 %2").arg(*crew.startNumber).arg(crew.team.name);
}

CrewEntryMember crewEntryMember(const Athlete& athlete, bool isReserve)
{
    return {athlete.id, shortName(athlete), athlete.sex, athlete.birthDate, isReserve};
}

CrewEntry crewEntry(const Crew& crew, const std::optional<QString>& categoryLabel)
{
    // The members keep the order that listCrews gave them, main ones before reserves. The category
    // label is passed through unchanged, including when there is none.
    CrewEntry entry;
    entry.id = crew.id;
    entry.label = crewLabel(crew);
    entry.category = categoryLabel;
    for (const CrewMember& member : crew.members)
        entry.members.push_back(crewEntryMember(member.athlete, member.isReserve));
    return entry;
}

// ---- Participation ---------------------------------------------------------

bool participates(const Database& db, CrewId crewId, const QString& discipline)
{
    // No row means that the crew takes part. Only an explicit participates = 0 excludes it, which
    // is the same rule that nonParticipatingIds applies to a whole category.
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT participates FROM crew_discipline WHERE crew_id = ? AND discipline = ?"),
               {crewId, discipline});
    return !row || row->integer("participates") != 0;
}

// Keeps crew_discipline sparse: taking part is the default and needs no row. Withdrawing a crew
// also removes its start list entry for the discipline, and bringing it back does not restore that
// entry.
void setParticipation(Database& db, CrewId crewId, const QString& discipline, bool participating)
{
    db.transaction([&] {
        if (participating) {
            db.run(QStringLiteral("UPDATE crew_discipline SET participates = 1 WHERE crew_id = ? AND discipline = ?"),
                   {crewId, discipline});
            // A row stays only while it carries an earned rank.
            db.run(QStringLiteral("DELETE FROM crew_discipline WHERE crew_id = ? AND discipline = ? "
                                  "AND participates = 1 AND rank_earned = ''"),
                   {crewId, discipline});
            return;
        }
        // On conflict only the flag changes, so an earned rank already stored in the row survives
        // the withdrawal and is still there if the crew returns.
        db.run(QStringLiteral("INSERT INTO crew_discipline (crew_id, discipline, participates) VALUES (?, ?, 0) "
                              "ON CONFLICT (crew_id, discipline) DO UPDATE SET participates = 0"),
               {crewId, discipline});
        // Runs in the same transaction as the flag, so a crew marked as not taking part cannot be
        // left standing in the start list by a failure between the two steps.
        db.run(QStringLiteral("DELETE FROM start_list WHERE crew_id = ? AND discipline = ?"), {crewId, discipline});
    });
}

std::vector<Crew> nonParticipatingCrews(const Database& db, CategoryId categoryId, const QString& discipline)
{
    const std::set<CrewId> out = nonParticipatingIds(db, categoryId, discipline);
    // Nearly every crew takes part: reading the whole category for none is
    // what the protocols spent the most on.
    if (out.empty())
        return {};
    std::vector<Crew> crews = listCrews(db, categoryId);
    std::erase_if(crews, [&](const Crew& crew) { return !out.contains(crew.id); });
    return crews;
}

// The complement of nonParticipatingCrews: both filter the same list by the same set, so each
// listed crew falls into exactly one of the two. The order by start number is kept, and crews out
// of competition are included.
std::vector<Crew> participatingCrews(const Database& db, CategoryId categoryId, const QString& discipline)
{
    const std::set<CrewId> out = nonParticipatingIds(db, categoryId, discipline);
    std::vector<Crew> crews = listCrews(db, categoryId);
    std::erase_if(crews, [&](const Crew& crew) { return out.contains(crew.id); });
    return crews;
}

// ---- Judges' panel ---------------------------------------------------------

std::vector<PanelEntry> listPanel(const Database& db)
{
    std::vector<PanelEntry> panel;
    std::map<QString, std::size_t> indexById;
    // The inner join starts from assignments, so a judge without a position does not appear, and
    // each entry built below has at least one. A judge with three positions comes as three rows,
    // which are folded into one entry by id.
    const Rows rows = db.all(
        QStringLiteral("SELECT a.position, j.grade, j.id, j.last_name, j.first_name, j.middle_name, j.country, "
                       "j.region, j.district, j.judge_category, j.certificate "
                       "FROM judge_assignment a JOIN judge j ON j.id = a.judge_id ORDER BY j.rowid, a.position"));
    for (const Row& row : rows) {
        const QString id = row.text("id");
        auto it = indexById.find(id);
        if (it == indexById.end()) {
            it = indexById.emplace(id, panel.size()).first;
            panel.push_back({judgeFromRow(row), {}, row.text("grade")});
        }
        panel[it->second].positions.append(row.text("position"));
    }
    // Has to precede the sort of the panel, which takes the first position of each entry as its
    // highest.
    for (PanelEntry& entry : panel)
        std::stable_sort(entry.positions.begin(), entry.positions.end(),
                         [](const QString& a, const QString& b) { return positionRank(a) < positionRank(b); });

    // Names need Russian collation: by plain code point "Ё" (U+0401) would come before "А"
    // (U+0410), instead of next to "Е".
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    std::stable_sort(panel.begin(), panel.end(), [&](const PanelEntry& a, const PanelEntry& b) {
        // Calling front is valid because entries are created together with their first position. A
        // judge who holds several positions is placed by the one with the lowest rank; names are
        // compared only when these ranks are equal.
        const int rankA = positionRank(a.positions.front());
        const int rankB = positionRank(b.positions.front());
        if (rankA != rankB)
            return rankA < rankB;
        return collator.compare(fullName(a.judge), fullName(b.judge)) < 0;
    });
    return panel;
}

void setJudgePositions(Database& db, const QString& judgeId, const QStringList& positions)
{
    // Repeated positions are dropped before writing, with the first occurrence kept, so each
    // position gives one row. An empty list only deletes, which takes the judge off the panel
    // while the judge record itself remains.
    QStringList distinct = positions;
    distinct.removeDuplicates();
    db.transaction([&] {
        db.run(QStringLiteral("DELETE FROM judge_assignment WHERE judge_id = ?"), {judgeId});
        for (const QString& position : distinct)
            db.run(QStringLiteral("INSERT INTO judge_assignment (judge_id, position) VALUES (?, ?)"),
                   {judgeId, position});
    });
}

std::vector<PanelMember> panelSummary(const Database& db)
{
    std::vector<PanelMember> summary;
    for (const PanelEntry& entry : listPanel(db))
        summary.push_back({shortName(entry.judge), entry.positions});
    return summary;
}

// ---- State queries ---------------------------------------------------------

TerritoryGaps territoryGaps(const Database& db)
{
    const CompetitionInfo info = readCompetition(db);
    TerritoryGaps gaps;
    gaps.level = resolveTerritoryLevel(info.territoryDisplay, info.status);
    // The field is chosen by a parameter, so no column name is spliced into the text.
    const Value level = territoryLevelId(gaps.level);
    // Only teams with at least one crew and athletes who are in at least one crew are counted, so
    // unused records raise no gap. EXISTS counts an athlete once even when they are in several
    // crews. The level is bound once and used twice through ?1; any level other than country or
    // region falls to the district field.
    const std::optional<Row> row = db.get(
        QStringLiteral("SELECT "
                       "(SELECT COUNT(*) FROM team t WHERE EXISTS (SELECT 1 FROM crew c WHERE c.team_id = t.id) "
                       " AND (CASE ?1 WHEN 'country' THEN t.country WHEN 'region' THEN t.region "
                       "      ELSE t.district END) = '') AS teams, "
                       "(SELECT COUNT(*) FROM athlete a "
                       " WHERE EXISTS (SELECT 1 FROM crew_member m WHERE m.athlete_id = a.id) "
                       " AND (CASE ?1 WHEN 'country' THEN a.country WHEN 'region' THEN a.region "
                       "      ELSE a.district END) = '') AS athletes"),
        {level});
    if (row) {
        gaps.teams = static_cast<int>(row->integer("teams"));
        gaps.athletes = static_cast<int>(row->integer("athletes"));
    }
    return gaps;
}

bool anythingPublished(const Database& db)
{
    // A draft does not count as published, but any other status does.
    return exists(db, QStringLiteral("SELECT 1 FROM publication WHERE status <> 'draft'"));
}

// Tells whether real work has been recorded, not whether things were prepared. A run row with
// status "ok" and no times, marks or penalties does not count, nor does a drawn parallel heat
// without a start, winner or decision, and start lists are not looked at. The checks stop at the
// first that holds.
bool competitionStarted(const Database& db)
{
    return anythingPublished(db)
        || exists(db, QStringLiteral("SELECT 1 FROM run WHERE start_cs IS NOT NULL OR finish_cs IS NOT NULL "
                                     "OR time_cs IS NOT NULL OR time_manual = 1 OR status <> 'ok' "
                                     "OR forced_last = 1 OR forced_last_reason <> ''"))
        || exists(db, QStringLiteral("SELECT 1 FROM run_penalty"))
        || exists(db, QStringLiteral("SELECT 1 FROM gate_penalty"))
        || exists(db, QStringLiteral("SELECT 1 FROM crew_discipline WHERE rank_earned <> ''"))
        || exists(db, QStringLiteral("SELECT 1 FROM parallel_heat WHERE start_cs IS NOT NULL "
                                     "OR winner_crew_id IS NOT NULL OR decision_reason <> ''"));
}

// ---- Sport codes -----------------------------------------------------------

QString disciplineCode(const Database& db, const QString& discipline, const QString& boatClass)
{
    const std::optional<Row> row =
        db.get(QStringLiteral("SELECT code FROM discipline_code WHERE discipline = ? AND boat_class = ?"),
               {discipline, boatClass});
    // A pair that was never given a code reads as empty text, the same as a pair whose code was
    // stored empty.
    return row ? row->text("code") : QString();
}

void setDisciplineCode(Database& db, const QString& discipline, const QString& boatClass, const QString& code)
{
    // Holds one code per discipline and boat class. Setting a new one replaces the old, and
    // setting an empty code keeps the row with empty text rather than deleting it.
    db.run(QStringLiteral("INSERT INTO discipline_code (discipline, boat_class, code) VALUES (?, ?, ?) "
                          "ON CONFLICT (discipline, boat_class) DO UPDATE SET code = excluded.code"),
           {discipline, boatClass, code});
}

} // namespace plyx
