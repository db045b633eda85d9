/*
 * Runs the command-line tool in-process through runTool and checks what comes back: the exit code,
 * the JSON on the output stream and the text on the error stream. The demo tests share one
 * generated file and a Database built from its bytes; a command reads the file by path, the query
 * functions run on that Database, and the two answers are compared. The other tests make their own
 * files, or deliberately none, in a directory that lives for a single test. Tests must leave the
 * shared file unchanged, because the others depend on its contents.
 */
#include "CliTestSupport.h"
#include "cli/Cli.h"

#include "core/combined.h"
#include "core/entities.h"
#include "core/results.h"
#include "data/CompetitionSchema.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <memory>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

using clitest::Outcome;
using clitest::runTool;

// The open is checked with EXPECT because ASSERT macros need a void function. After a failed open
// the failure is recorded, readAll yields an empty array and the test goes on with that.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// WriteOnly truncates, so the file ends up holding exactly these bytes, and the QFile closes it on
// return, before a command opens it. A failed ASSERT leaves only this helper; the calling test
// carries on with the failure recorded.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Json is the ordered variant, which keeps keys in the order they were printed. Comparing this
// list therefore checks the order of the fields as well as their names.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

// Applies the full list of competition migrations but adds no competition data. The result becomes
// a file only when a test passes its exportImage() to writeBytes, so a test can still alter it
// first.
std::unique_ptr<Database> currentFile()
{
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    return db;
}

// GoogleTest builds a new fixture object for each test, so m_dir starts empty every time and is
// deleted with its contents afterwards. Checks that list the whole directory rely on this.
class CliTest : public ::testing::Test {
protected:
    // Only composes a name and creates nothing, which lets tests pass the path of a file that does
    // not exist.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// One demo file with results serves every query; each answer is compared
// with what the program itself computes from the same file.
class CliDemoTest : public CliTest {
protected:
    // Runs once before the first demo test. Other tests repeat these arguments or their effects:
    // the same seed and counts for the byte comparison, 7 as the crew count, and the six-heat
    // bracket. Change them together.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_file = s_dir->filePath(u"demo.plyx"_s);
        const Outcome made = runTool({u"demo"_s, s_file, u"--categories"_s, u"2"_s, u"--crews"_s, u"7"_s,
                                      u"--seed"_s, u"3"_s, u"--results"_s});
        ASSERT_EQ(made.code, kCliOk) << made.err.toStdString();
        // Built from bytes read before any test body runs, so expected values come from a snapshot
        // of the file as the demo command left it.
        s_db = std::make_unique<Database>(readBytes(s_file));
    }
    static void TearDownTestSuite()
    {
        // The statics outlive the fixture objects, so they are released here. Resetting s_dir
        // deletes the directory and demo.plyx with it; s_file then names a file that is gone.
        s_db.reset();
        s_dir.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_file;
    static inline std::unique_ptr<Database> s_db;
};

// Gives the same options in another order and over an existing file. Equal bytes mean that neither
// option order, nor the old contents, nor anything that varies between runs may reach the output.
TEST_F(CliDemoTest, DemoWritesTheSameFileForTheSameSeedAndLeavesNoTemporaryFile)
{
    const QString again = path(u"again.plyx"_s);
    writeBytes(again, "old contents");
    const Outcome made = runTool({u"demo"_s, again, u"--results"_s, u"--seed"_s, u"3"_s, u"--crews"_s, u"7"_s,
                                  u"--categories"_s, u"2"_s});
    ASSERT_EQ(made.code, kCliOk) << made.err.toStdString();
    EXPECT_EQ(readBytes(again), readBytes(s_file));
    // The listing is compared whole, so a visible leftover next to the target would fail the test
    // even if the target itself were right.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"again.plyx"_s});
}

TEST_F(CliDemoTest, InfoSummarisesTheFile)
{
    const Outcome info = runTool({u"info"_s, s_file});
    ASSERT_EQ(info.code, kCliOk) << info.err.toStdString();
    const Json json = info.json();
    // A change in the order of these fields fails here too, not only a missing or extra one.
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"kind", "formatVersion", "title", "dateStart", "dateEnd", "categories"}));
    EXPECT_EQ(json["kind"], "competition");
    EXPECT_EQ(json["formatVersion"], kCompetitionFormatVersion);
    const CompetitionInfo stored = readCompetition(*s_db);
    EXPECT_EQ(json["title"], stored.title.toStdString());
    EXPECT_EQ(json["dateStart"], stored.dateStart.toStdString());

    const std::vector<Category> categories = listCategories(*s_db);
    // ASSERT rather than EXPECT, because the loop indexes both lists by the same i and must not
    // run past the shorter one. Matching by position also requires the answer to keep the order of
    // listCategories.
    ASSERT_EQ(json["categories"].size(), categories.size());
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Json& item = json["categories"][i];
        EXPECT_EQ(keysOf(item), (std::vector<std::string>{"id", "label", "disciplines", "crewCount"}));
        EXPECT_EQ(item["id"], categories[i].id);
        EXPECT_EQ(item["label"], categoryLabel(categories[i].key()).toStdString());
        EXPECT_EQ(item["disciplines"], Json({"sprint", "parallel", "slalom", "long", "combined"}));
        // The demo was made with --crews 7, and the count applies to each category rather than to
        // the file as a whole.
        EXPECT_EQ(item["crewCount"], 7);
    }
}

TEST_F(CliDemoTest, ResultsAreTheDisciplineRowsInTheirOrder)
{
    // These fields come first in every row, in this order; fields specific to a discipline are
    // appended after them. A parallel row thus ends with rankEarned, round, heat.
    const std::vector<std::string> common{"crewId",  "startNumber", "team",      "startOrder", "startTime",
                                          "startCs", "finishCs",    "timeCs",    "penaltyCs",  "resultCs",
                                          "status",  "forcedLast",  "place",     "points",     "rankEarned"};
    struct Case {
        QString discipline;
        QStringList extra; // further arguments
        std::vector<std::string> extraKeys;
        // The same choice as in extra, but as the number handed to disciplineResults. Both must
        // agree: --attempt 2 pairs with 2, and no option pairs with nullopt.
        std::optional<int> attempt;
    };
    const std::vector<Case> cases{
        {u"sprint"_s, {}, {}, std::nullopt},
        {u"slalom"_s, {}, {"bestAttempt"}, std::nullopt},
        {u"slalom"_s, {u"--attempt"_s, u"2"_s}, {"bestAttempt"}, 2},
        {u"long"_s, {}, {}, std::nullopt},
        {u"parallel"_s, {}, {"round", "heat"}, std::nullopt},
    };
    // Takes the last category, while the combined test takes the first, so between them both of
    // the demo's two categories are queried.
    const Category category = listCategories(*s_db).back();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discipline.toStdString());
        // The category by its label, as a person would type it, and by its id.
        for (const QString& which : {categoryLabel(category.key()), QString::number(category.id)}) {
            const Outcome answer = runTool(QStringList{u"results"_s, s_file, u"--discipline"_s, c.discipline,
                                                       u"--category"_s, which} + c.extra);
            ASSERT_EQ(answer.code, kCliOk) << answer.err.toStdString();
            const Json json = answer.json();
            // The expected rows are computed from the snapshot with the id, even when the command
            // was given the label. Both spellings must therefore lead to the same rows.
            const std::vector<ResultRow> rows = disciplineResults(*s_db, c.discipline, category.id, c.attempt);
            ASSERT_EQ(json.size(), rows.size());
            std::vector<std::string> keys = common;
            keys.insert(keys.end(), c.extraKeys.begin(), c.extraKeys.end());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Json& item = json[i];
                EXPECT_EQ(keysOf(item), keys);
                EXPECT_EQ(item["crewId"], rows[i].crew.id);
                EXPECT_EQ(item["status"], rows[i].status.toStdString());
                EXPECT_EQ(item["points"], rows[i].points);
                // A crew without a place must still have the key, with null as its value. The null
                // check runs for every row, and the optional is read only when it holds a value;
                // resultCs follows the same pattern.
                EXPECT_EQ(item["place"].is_null(), !rows[i].place.has_value());
                if (rows[i].place) {
                    EXPECT_EQ(item["place"], *rows[i].place);
                }
                EXPECT_EQ(item["resultCs"].is_null(), !rows[i].resultCs.has_value());
                if (rows[i].resultCs) {
                    EXPECT_EQ(item["resultCs"], *rows[i].resultCs);
                }
                EXPECT_EQ(item["team"], rows[i].crew.team.name.toStdString());
                EXPECT_TRUE(item["rankEarned"].is_null()); // the demo earns no ranks
                if (c.discipline == u"slalom"_s) {
                    EXPECT_EQ(item["bestAttempt"].is_null(), !rows[i].bestAttempt.has_value());
                }
                // A placed crew in the parallel discipline is described by round and heat instead
                // of a start time. Rows without a place are left out of this check and are covered
                // only by the common ones.
                if (c.discipline == u"parallel"_s && rows[i].place) {
                    EXPECT_TRUE(item["startTime"].is_null());
                    EXPECT_TRUE(item["round"].is_string());
                    EXPECT_TRUE(item["heat"].is_number_integer());
                }
            }
        }
    }
}

// Asks for the category by label, so the demo must contain R4 men. The seven crews of the demo
// yield only six places here.
TEST_F(CliDemoTest, BracketShowsEveryHeatDecidedAndThePlaces)
{
    const Outcome answer = runTool({u"bracket"_s, s_file, u"--category"_s, u"R4 мужчины"_s});
    ASSERT_EQ(answer.code, kCliOk) << answer.err.toStdString();
    const Json json = answer.json();
    ASSERT_EQ(json["heats"].size(), 6u); // six crews in competition race six heats
    for (std::size_t i = 0; i < json["heats"].size(); ++i) {
        const Json& heat = json["heats"][i];
        EXPECT_EQ(keysOf(heat), (std::vector<std::string>{"heat", "round", "crews", "winner", "state"}));
        // Heats are numbered from 1 in the order listed, so index 0 must carry heat 1 and the last
        // one heat 6.
        EXPECT_EQ(heat["heat"], int(i) + 1);
        EXPECT_EQ(heat["state"], "done");
        EXPECT_TRUE(heat["crews"][0] == heat["winner"] || heat["crews"][1] == heat["winner"]);
    }
    // The deciding heat must come last, because the final assertion takes its winner as the crew
    // in first place.
    EXPECT_EQ(json["heats"].back()["round"], "finalA");
    ASSERT_EQ(json["places"].size(), 6u);
    for (std::size_t i = 0; i < json["places"].size(); ++i)
        EXPECT_EQ(json["places"][i]["place"], int(i) + 1);
    EXPECT_EQ(json["places"][0]["crewId"], json["heats"].back()["winner"]);
}

TEST_F(CliDemoTest, CombinedGivesTheStandingWithEveryHeldDiscipline)
{
    const Category category = listCategories(*s_db).front();
    const Outcome answer = runTool({u"combined"_s, s_file, u"--category"_s, QString::number(category.id)});
    ASSERT_EQ(answer.code, kCliOk) << answer.err.toStdString();
    const Json json = answer.json();
    const std::vector<CombinedRow> rows = combinedStanding(*s_db, category.id);
    ASSERT_EQ(json.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& item = json[i];
        EXPECT_EQ(keysOf(item),
                  (std::vector<std::string>{"crewId", "startNumber", "team", "total", "place", "results"}));
        EXPECT_EQ(item["crewId"], rows[i].crewId);
        EXPECT_EQ(item["total"], rows[i].total);
        // The combined discipline is listed by the info command but has no cell here, since the
        // total is made from the other four.
        EXPECT_EQ(keysOf(item["results"]), (std::vector<std::string>{"sprint", "parallel", "slalom", "long"}));
        for (const auto& [discipline, cell] : item["results"].items()) {
            EXPECT_EQ(keysOf(cell), (std::vector<std::string>{"place", "points", "notEntered"}));
            EXPECT_EQ(cell["points"], rows[i].results.at(QString::fromStdString(discipline)).points);
        }
    }
    // The loop would also pass for equal but unsorted lists; this pins the leader to the first row
    // and requires that at least one row exists.
    EXPECT_EQ(json[0]["place"], 1);
}

// A file of an older version is answered from its migrated copy in memory;
// the file on disk stays exactly as it was.
TEST_F(CliTest, OlderFileIsMigratedInMemoryOnly)
{
    // Stopping the migrations at version 9 produces a real older file, with that version's tables
    // and version number, instead of a current file with a changed number.
    MigrationList upToNine;
    for (const Migration& m : competitionMigrations())
        if (m.version <= 9)
            upToNine.push_back(m);
    Database old;
    ensureCurrent(old, kKindCompetition, upToNine);
    // The statements are written against the version 9 tables and must go on fitting them,
    // whatever later migrations change. Crew 1 starts first with 9500, crew 2 second with 9100, so
    // start order and place order differ. No end date is given.
    old.exec(uR"(
INSERT INTO competition (id, uid, title, date_start, created_at, updated_at)
    VALUES (1, 'c-9', 'Старый кубок', '2019-06-01', 'x', 'x');
INSERT INTO category (id, boat_class, age_group, sex) VALUES (1, 'R4', 'open', 'M');
INSERT INTO category_discipline (category_id, discipline) VALUES (1, 'sprint');
INSERT INTO team (id, name) VALUES ('t1', 'Вега'), ('t2', 'Бия');
INSERT INTO crew (id, category_id, team_id, start_number) VALUES (1, 1, 't1', 1), (2, 1, 't2', 2);
INSERT INTO start_list (discipline, crew_id, position, start_time) VALUES ('sprint', 1, 1, '10:00:00'),
                                                                         ('sprint', 2, 2, '10:02:00');
INSERT INTO run (crew_id, discipline, attempt, time_cs, status) VALUES (1, 'sprint', 1, 9500, 'ok'),
                                                                       (2, 'sprint', 1, 9100, 'ok');
)"_s);
    const QString file = path(u"old.plyx"_s);
    const QByteArray bytes = old.exportImage();
    writeBytes(file, bytes);

    const Outcome info = runTool({u"info"_s, file});
    ASSERT_EQ(info.code, kCliOk) << info.err.toStdString();
    // The version reported is the one stored on disk, not that of the migrated copy which answers
    // the query.
    EXPECT_EQ(info.json()["formatVersion"], 9);
    EXPECT_EQ(info.json()["title"], "Старый кубок");
    EXPECT_EQ(info.json()["dateEnd"], nullptr);
    EXPECT_EQ(info.json()["categories"][0]["crewCount"], 2);

    // The label is typed in mixed case to show that matching ignores case for Cyrillic as well as
    // Latin letters.
    const Outcome results =
        runTool({u"results"_s, file, u"--discipline"_s, u"sprint"_s, u"--category"_s, u"r4 МУЖЧИНЫ"_s});
    ASSERT_EQ(results.code, kCliOk) << results.err.toStdString();
    const Json rows = results.json();
    ASSERT_EQ(rows.size(), 2u);
    // Rows follow the start order, not the place. Crew 1 with 9500 comes first but is second in
    // place; crew 2 with 9100 follows and holds place 1.
    EXPECT_EQ(rows[0]["crewId"], 1);
    EXPECT_EQ(rows[0]["place"], 2);
    EXPECT_EQ(rows[1]["resultCs"], 9100);
    EXPECT_EQ(rows[1]["place"], 1);

    // Identical bytes show that migration did not reach the file, and the listing shows that no
    // companion file was left beside it.
    EXPECT_EQ(readBytes(file), bytes);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"old.plyx"_s});
}

// Files the tool cannot read end the command with the program's own text,
// print nothing and are left alone.
TEST_F(CliTest, UnreadableFilesAreRefusedWithTheirMessage)
{
    auto newer = currentFile();
    // Only the version number is raised, everything else stays valid, so the refusal can come from
    // the version alone. The number has to stay above kCompetitionFormatVersion.
    newer->run(u"UPDATE meta SET value = '99' WHERE key = 'format_version'"_s);
    // A sound database of the other kind: it opens properly and must be turned away for its kind,
    // not as damaged.
    Database registry;
    ensureCurrent(registry, kKindRegistry, registryMigrations());
    Database empty;

    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file at all
        QString message;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, u"Файл не найден"_s},
        {"broken", QByteArray("this is not a database, just some text that is long enough"),
         u"Файл повреждён или не является файлом приложения"_s},
        {"empty", QByteArray(), u"Файл не является файлом соревнования"_s},
        {"empty database", empty.exportImage(), u"Файл не является файлом соревнования"_s},
        {"registry", registry.exportImage(), u"Файл не является файлом соревнования"_s},
        {"newer", newer->exportImage(), u"Файл создан более новой версией приложения — обновите приложение"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name) + u".plyx"_s);
        if (c.bytes)
            writeBytes(file, *c.bytes);
        // Three commands cover the shared opening step. Category 1 need not exist, because the
        // file has to be refused before the category is looked up.
        for (const QStringList& args :
             {QStringList{u"info"_s, file},
              QStringList{u"results"_s, file, u"--discipline"_s, u"sprint"_s, u"--category"_s, u"1"_s},
              QStringList{u"bracket"_s, file, u"--category"_s, u"1"_s}}) {
            const Outcome answer = runTool(args);
            EXPECT_EQ(answer.code, kCliFailed);
            EXPECT_TRUE(answer.err.contains(c.message)) << answer.err.toStdString();
            // A caller that reads the output stream must not receive partial JSON when the command
            // fails.
            EXPECT_TRUE(answer.out.isEmpty());
        }
        if (c.bytes) {
            EXPECT_EQ(readBytes(file), *c.bytes);
        } else {
            // Asking about a missing file must not create it, which opening a database by path can
            // easily do.
            EXPECT_FALSE(QFile::exists(file));
        }
    }
}

// The path names a file that does not exist. Getting kCliBadUsage instead of kCliFailed shows that
// arguments are judged before the file is opened.
TEST_F(CliTest, BadCommandLinesExplainThemselves)
{
    const QString file = path(u"some.plyx"_s);
    struct Case {
        QStringList args;
        QString message;
    };
    // Numbers sit just outside their limits where possible: 21 categories against a maximum of 20,
    // attempt 0 below the first. The word combined is a discipline of a category, yet the results
    // command does not accept it.
    const std::vector<Case> cases{
        {{}, u"Не указана команда"_s},
        {{u"frobnicate"_s, file}, u"Неизвестная команда «frobnicate»"_s},
        {{u"info"_s}, u"Не указан файл"_s},
        {{u"info"_s, file, file}, u"Лишний аргумент"_s},
        {{u"info"_s, file, u"--seed"_s, u"2"_s}, u"Команда info не знает параметра «--seed»"_s},
        {{u"results"_s, file, u"--category"_s, u"1"_s}, u"Не указан параметр --discipline"_s},
        {{u"results"_s, file, u"--discipline"_s, u"combined"_s, u"--category"_s, u"1"_s},
         u"Неизвестная дисциплина «combined»"_s},
        {{u"results"_s, file, u"--discipline"_s, u"slalom"_s, u"--category"_s, u"1"_s, u"--attempt"_s, u"0"_s},
         u"Параметру --attempt нужно целое число"_s},
        {{u"bracket"_s, file, u"--category"_s}, u"После --category нужно значение"_s},
        {{u"demo"_s, file, u"--crews"_s, u"много"_s}, u"Параметру --crews нужно целое число от 2 до 100"_s},
        {{u"demo"_s, file, u"--categories"_s, u"21"_s}, u"Параметру --categories нужно целое число от 1 до 20"_s},
        {{u"demo"_s, file, u"--results"_s, u"--results"_s}, u"Параметр --results указан дважды"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome answer = runTool(c.args);
        EXPECT_EQ(answer.code, kCliBadUsage);
        EXPECT_TRUE(answer.err.contains(c.message)) << answer.err.toStdString();
        EXPECT_TRUE(answer.err.contains(u"Использование:"_s));
    }
    // Three of the cases are demo commands with a valid target path; none of them may leave a file
    // behind.
    EXPECT_FALSE(QFile::exists(file));
}

// These command lines are well formed but do not fit the contents of the file, so the code is
// kCliFailed and not kCliBadUsage. The category holds only the sprint, which makes slalom a known
// discipline that is not held here.
TEST_F(CliTest, UnknownCategoryOrDisciplineOfTheFileIsRefused)
{
    auto db = currentFile();
    initCompetition(*db, u"c-1"_s, u"2025-01-01T00:00:00.000Z"_s);
    createCategory(*db, {u"R4"_s, u"open"_s, u"M"_s}, {u"sprint"_s});
    const QString file = path(u"small.plyx"_s);
    writeBytes(file, db->exportImage());

    const Outcome missing = runTool({u"bracket"_s, file, u"--category"_s, u"R6 женщины"_s});
    EXPECT_EQ(missing.code, kCliFailed);
    EXPECT_TRUE(missing.err.contains(u"Зачёт «R6 женщины» не найден"_s)) << missing.err.toStdString();

    const Outcome notHeld =
        runTool({u"results"_s, file, u"--discipline"_s, u"slalom"_s, u"--category"_s, u"R4 мужчины"_s});
    EXPECT_EQ(notHeld.code, kCliFailed);
    EXPECT_TRUE(notHeld.err.contains(u"В зачёте «R4 мужчины» нет дисциплины «Слалом»"_s)) << notHeld.err.toStdString();

    // No seeding yet: the bracket is empty, which is not a failure.
    const Outcome empty = runTool({u"bracket"_s, file, u"--category"_s, u"R4 мужчины"_s});
    ASSERT_EQ(empty.code, kCliOk) << empty.err.toStdString();
    // Both keys must be present with empty arrays, so a reader can loop over them without a
    // special case.
    EXPECT_EQ(empty.json(), Json::parse(R"({"heats": [], "places": []})"));
}

} // namespace
} // namespace plyx
