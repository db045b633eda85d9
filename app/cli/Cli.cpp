/*
 * Runs one command of the tool from an argument list and turns its outcome into an exit code.
 * parse checks the arguments against two tables, the options per command and the options without a
 * value, and fills a CommandLine; runCli then picks the handler by name. A query handler checks
 * its options, opens the competition as an in-memory database, calls the core functions and prints
 * their answer as JSON, while the demo command builds a database and writes it out. Failures
 * travel as exceptions up to runCli, where UsageError means a wrong command line and other
 * exceptions mean that the file or data refused.
 */
#include "cli/Cli.h"

#include "cli/CliCommon.h"
#include "cli/DocumentCommands.h"

#include "core/combined.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/findings.h"
#include "core/lineups.h"
#include "core/parallel/parallel.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/startlists.h"
#include "core/startorder.h"
#include "core/text.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/Error.h"

#include <QSet>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace plyx {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

using cli::CommandLine;
using cli::OpenedFile;
using cli::UsageError;
using cli::findCategoryByText;
using cli::openCompetition;
using cli::readFile;
using cli::required;
using cli::writeFile;

namespace {

// Printed after the message of a UsageError. The text is kept by hand beside commandOptions and
// flagOptions, so a new command or option has to be entered here as well as there.
const QString kUsage = u"Использование:\n"
                       "  plyxora-cli demo ФАЙЛ.plyx [--categories N] [--crews M] [--seed S] [--results]\n"
                       "  plyxora-cli info ФАЙЛ\n"
                       "  plyxora-cli results ФАЙЛ --discipline ДИСЦИПЛИНА --category ЗАЧЁТ [--attempt N]\n"
                       "  plyxora-cli combined ФАЙЛ --category ЗАЧЁТ\n"
                       "  plyxora-cli bracket ФАЙЛ --category ЗАЧЁТ\n"
                       "  plyxora-cli protocol ФАЙЛ --discipline ДИСЦИПЛИНА (--category ЗАЧЁТ | --all)\n"
                       "                       --kind start|result --format pdf|xlsx --out ПУТЬ [--tables]\n"
                       "  plyxora-cli report ФАЙЛ --out ПУТЬ.pdf\n"
                       "  plyxora-cli certificates ФАЙЛ --out ПУТЬ.docx\n"
                       "  plyxora-cli startorder ФАЙЛ --discipline ДИСЦИПЛИНА --category ЗАЧЁТ\n"
                       "                         [--mode draw|rating|copy|manual] [--direction direct|reverse]\n"
                       "                         [--source ДИСЦИПЛИНА] [--first ЧЧ:ММ[:СС]] [--interval МИНУТ]\n"
                       "                         [--mass-start] [--seed N]\n"
                       "  plyxora-cli warnings ФАЙЛ --discipline ДИСЦИПЛИНА\n"
                       "  plyxora-cli lineups ФАЙЛ --discipline ДИСЦИПЛИНА --category ЗАЧЁТ\n"
                       "  plyxora-cli checks ФАЙЛ\n"
                       "  plyxora-cli snapshot ФАЙЛ --discipline ДИСЦИПЛИНА --category ЗАЧЁТ [--diff ПРЕЖНИЙ.json]\n"
                       "ЗАЧЁТ — номер зачёта в файле или его название (например, «R4 мужчины»);\n"
                       "ДИСЦИПЛИНА — sprint, parallel, slalom или long; протоколу результатов, составам и снимку\n"
                       "протокола также combined; порядку старта — только sprint, slalom или long;\n"
                       "--mass-start — только для long.\n"
                       "Команды startorder, warnings, lineups, checks и snapshot только читают файл.\n"
                       "Стартовые протоколы пишутся только в PDF; --tables добавляет таблицы посева и заездов\n"
                       "параллельного спринта."_s;

// ---- Command line ----------------------------------------------------------------------------

// Options that take no value.
const QSet<QString>& flagOptions()
{
    // parse stores these without looking at the next argument. An option with no value that is
    // absent from this set would swallow whatever follows it. The set is shared by the commands;
    // whether a given command accepts the flag is decided by commandOptions.
    static const QSet<QString> flags{u"--results"_s, u"--all"_s, u"--tables"_s, u"--mass-start"_s};
    return flags;
}

// Options each command accepts.
const std::map<QString, QStringList>& commandOptions()
{
    // The keys double as the list of known commands, since parse refuses a name that is not found
    // here. An empty list, as for info and checks, means that every option is refused for that
    // command.
    static const std::map<QString, QStringList> options{
        {u"demo"_s, {u"--categories"_s, u"--crews"_s, u"--seed"_s, u"--results"_s}},
        {u"info"_s, {}},
        {u"results"_s, {u"--discipline"_s, u"--category"_s, u"--attempt"_s}},
        {u"combined"_s, {u"--category"_s}},
        {u"bracket"_s, {u"--category"_s}},
        {u"protocol"_s,
         {u"--discipline"_s, u"--category"_s, u"--all"_s, u"--kind"_s, u"--format"_s, u"--out"_s, u"--tables"_s}},
        {u"report"_s, {u"--out"_s}},
        {u"certificates"_s, {u"--out"_s}},
        {u"startorder"_s,
         {u"--discipline"_s, u"--category"_s, u"--mode"_s, u"--direction"_s, u"--source"_s, u"--first"_s,
          u"--interval"_s, u"--mass-start"_s, u"--seed"_s}},
        {u"warnings"_s, {u"--discipline"_s}},
        {u"lineups"_s, {u"--discipline"_s, u"--category"_s}},
        {u"checks"_s, {}},
        {u"snapshot"_s, {u"--discipline"_s, u"--category"_s, u"--diff"_s}},
    };
    // The caller keeps an iterator into this map while it parses, which works because the map is
    // static and constant.
    return options;
}

// Walks the arguments once, splitting them into the command, one file and options, which may stand
// before or after the file. For "results a.plyx --attempt 2" the file becomes a.plyx and values
// maps --attempt to the text 2. Values stay text here; their ranges and meaning are checked by the
// handlers.
CommandLine parse(const QStringList& args)
{
    if (args.isEmpty())
        throw UsageError(u"Не указана команда"_s);
    CommandLine line;
    line.command = args.front();
    // The command is looked up before the loop because the loop tests each option against the list
    // found here.
    const auto known = commandOptions().find(line.command);
    if (known == commandOptions().end())
        throw UsageError(u"Неизвестная команда «%1»"_s.arg(line.command));

    // Starts at 1, since args[0] is the command name.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Whatever does not begin with two dashes is taken as the file, and a second such argument
        // is refused rather than replacing the first.
        if (!arg.startsWith(u"--"_s)) {
            if (!line.file.isEmpty())
                throw UsageError(u"Лишний аргумент «%1»"_s.arg(arg));
            line.file = arg;
            continue;
        }
        if (!known->second.contains(arg))
            throw UsageError(u"Команда %1 не знает параметра «%2»"_s.arg(line.command, arg));
        // An option ends up in either values or flags, so both are asked before a repeat can be
        // ruled out.
        if (line.has(arg) || line.flag(arg))
            throw UsageError(u"Параметр %1 указан дважды"_s.arg(arg));
        if (flagOptions().contains(arg)) {
            line.flags.insert(arg);
            continue;
        }
        // The bound is checked before the index moves on. The next argument is then taken as it
        // stands, so a value may itself begin with dashes.
        if (i + 1 >= args.size())
            throw UsageError(u"После %1 нужно значение"_s.arg(arg));
        // The increment consumes the value, so that the next turn of the loop does not mistake it
        // for the file.
        line.values[arg] = args[++i];
    }
    // Tested after the loop because the file may come last. Every command needs one; for demo it
    // is the file to be written.
    if (line.file.isEmpty())
        throw UsageError(u"Не указан файл"_s);
    return line;
}

// Gives none when the option is absent, so each caller decides on its own default. Both bounds
// belong to the range: with 0 and 1440, the value 1440 passes and 1441 is a UsageError. Callers
// rely on the range when they narrow the result to a smaller type.
std::optional<qint64> wholeNumber(const CommandLine& line, const QString& option, qint64 low, qint64 high)
{
    const auto found = line.values.find(option);
    if (found == line.values.end())
        return std::nullopt;
    bool ok = false;
    const qint64 value = found->second.toLongLong(&ok);
    // A number too large for 64 bits also clears ok, so it gets the same message as text that is
    // no number at all.
    if (!ok || value < low || value > high)
        throw UsageError(u"Параметру %1 нужно целое число от %2 до %3, указано «%4»"_s.arg(option)
                             .arg(low)
                             .arg(high)
                             .arg(found->second));
    return value;
}

// The value of an option that must be one of `allowed`; none when not given.
std::optional<QString> choice(const CommandLine& line, const QString& option, const QStringList& allowed)
{
    const auto found = line.values.find(option);
    if (found == line.values.end())
        return std::nullopt;
    // The comparison is exact, including letter case.
    if (!allowed.contains(found->second))
        throw UsageError(u"Параметру %1 нужно одно из значений %2, указано «%3»"_s.arg(
            option, allowed.join(u", "_s), found->second));
    return found->second;
}

// The allowed list comes from the caller because commands differ in the disciplines they can
// handle. A wrong name is a UsageError and so ends with the usage text, unlike a known discipline
// that the category does not run.
QString disciplineArgument(const CommandLine& line, const QStringList& allowed)
{
    const QString& discipline = required(line, u"--discipline"_s);
    if (!allowed.contains(discipline))
        throw UsageError(u"Неизвестная дисциплина «%1»: нужна одна из %2"_s.arg(discipline, allowed.join(u", "_s)));
    return discipline;
}

// The category named on the command line; Error when it does not run the discipline.
Category categoryRunning(const Database& db, const QString& categoryText, const QString& discipline)
{
    const Category category = findCategoryByText(db, categoryText);
    // A plain Error, not a UsageError: the command line is well formed and it is the file that
    // cannot answer it, so runCli returns kCliFailed.
    if (!category.disciplines.contains(discipline))
        throw Error(u"В зачёте «%1» нет дисциплины «%2»"_s.arg(categoryLabel(category.key()),
                                                               disciplineLabel(discipline)));
    return category;
}

// ---- JSON ----------------------------------------------------------------------------------------

std::string utf8(const QString& text)
{
    // The JSON library expects its strings in UTF-8, which toStdString produces; text goes through
    // here on its way into a Json value.
    return text.toStdString();
}

// An absent value becomes null instead of dropping the key, so scripts find the same keys in every
// row. The test is on the optional and not on its content, hence a stored 0 is printed as 0.
template <typename T>
Json orNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// For fields where empty text stands for no value; fields that should show an empty string use
// utf8 directly.
Json textOrNull(const QString& text)
{
    return text.isEmpty() ? Json(nullptr) : Json(utf8(text));
}

// Json is the ordered variant of the library type, so the keys are printed in the order assigned
// here. Rows of one discipline share one set of keys; slalom and parallel add their own at the
// end.
Json resultRowJson(const ResultRow& row, const QString& discipline)
{
    Json item;
    item["crewId"] = row.crew.id;
    item["startNumber"] = orNull(row.crew.startNumber);
    item["team"] = utf8(row.crew.team.name);
    item["startOrder"] = row.startOrder;
    item["startTime"] = textOrNull(row.startTime);
    item["startCs"] = orNull(row.startCs);
    item["finishCs"] = orNull(row.finishCs);
    item["timeCs"] = orNull(row.timeCs);
    item["penaltyCs"] = row.penaltyCs;
    item["resultCs"] = orNull(row.resultCs);
    item["status"] = utf8(row.status);
    item["forcedLast"] = row.forcedLast;
    item["place"] = orNull(row.place);
    item["points"] = row.points;
    item["rankEarned"] = textOrNull(row.rankEarned);
    // The key itself is present only for slalom. A slalom row without a best attempt still has it,
    // holding null.
    if (discipline == u"slalom"_s)
        item["bestAttempt"] = orNull(row.bestAttempt);
    if (discipline == u"parallel"_s) {
        // Two levels can be absent: the row may have no parallel data, and that data may have no
        // round. Both cases give null, and the first test keeps the second from dereferencing an
        // empty value.
        item["round"] = row.parallel && row.parallel->round ? Json(utf8(*row.parallel->round)) : Json(nullptr);
        item["heat"] = row.parallel ? orNull(row.parallel->heat) : Json(nullptr);
    }
    return item;
}

// Indents by two spaces and ends with a line break. The dump leaves non-ASCII letters as UTF-8,
// which fromStdString decodes before the stream applies its own encoding.
void print(QTextStream& out, const Json& json)
{
    out << QString::fromStdString(json.dump(2)) << '\n';
}

// ---- Commands ------------------------------------------------------------------------------------

int demoCommand(const CommandLine& line, QTextStream& out)
{
    // The defaults live in DemoOptions; each option given replaces its own field, and value_or
    // puts the old value back for the rest.
    DemoOptions options;
    options.categories = int(wholeNumber(line, u"--categories"_s, 1, kDemoMaxCategories).value_or(options.categories));
    options.crews = int(wholeNumber(line, u"--crews"_s, kDemoMinCrews, kDemoMaxCrews).value_or(options.crews));
    // The upper bound 0xFFFFFFFF is the largest 32-bit unsigned number, so the cast loses nothing.
    // The check itself runs in 64 signed bits, where that bound still fits.
    options.seed = std::uint32_t(wholeNumber(line, u"--seed"_s, 0, 0xFFFFFFFFLL).value_or(options.seed));
    options.withResults = line.flag(u"--results"_s);

    Database db;
    // Has to come before the filling, because the migrations set up the tables that the demo data
    // goes into.
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(db, options);
    // Reached after the whole competition has been built, so an error while filling leaves an
    // existing file at this path untouched.
    writeFile(line.file, db.exportImage());
    out << u"Записан демонстрационный файл %1"_s.arg(line.file) << '\n';
    return kCliOk;
}

int infoCommand(const CommandLine& line, QTextStream& out)
{
    const OpenedFile file = openCompetition(line.file);
    // The database belongs to file, which must therefore stay alive for as long as this reference
    // is used.
    const Database& db = *file.db;
    const CompetitionInfo info = readCompetition(db);
    Json json;
    json["kind"] = utf8(kKindCompetition);
    // The version found in the file before openCompetition upgraded the copy in memory, so an
    // older file shows its own number here although the rest is read from the upgraded data.
    json["formatVersion"] = file.storedVersion;
    json["title"] = utf8(info.title);
    json["dateStart"] = textOrNull(info.dateStart);
    json["dateEnd"] = textOrNull(info.dateEnd);
    // Set to an array up front, so that a competition without categories prints an empty list
    // rather than lacking the key.
    json["categories"] = Json::array();
    for (const Category& category : listCategories(db)) {
        Json item;
        item["id"] = category.id;
        item["label"] = utf8(categoryLabel(category.key()));
        item["disciplines"] = Json::array();
        for (const QString& discipline : category.disciplines)
            item["disciplines"].push_back(utf8(discipline));
        item["crewCount"] = crewCount(db, category.id);
        json["categories"].push_back(item);
    }
    print(out, json);
    return kCliOk;
}

// Prints one row per entry of disciplineResults, in the order it returns them. Without --attempt
// that function receives none and not a made-up number.
int resultsCommand(const CommandLine& line, QTextStream& out)
{
    const QString discipline = disciplineArgument(line, disciplineRunOrder());
    const QString& categoryText = required(line, u"--category"_s);
    const std::optional<qint64> attempt = wholeNumber(line, u"--attempt"_s, 1, 1000);

    const OpenedFile file = openCompetition(line.file);
    const Category category = categoryRunning(*file.db, categoryText, discipline);
    Json rows = Json::array();
    // The limit of 1000 set above makes the narrowing to int lossless.
    for (const ResultRow& row : disciplineResults(*file.db, discipline, category.id,
                                                  attempt ? std::optional<int>(int(*attempt)) : std::nullopt))
        rows.push_back(resultRowJson(row, discipline));
    print(out, rows);
    return kCliOk;
}

int combinedCommand(const CommandLine& line, QTextStream& out)
{
    const QString& categoryText = required(line, u"--category"_s);
    const OpenedFile file = openCompetition(line.file);
    // No discipline is named on this command line, so the category is looked up without the check
    // made by categoryRunning.
    const Category category = findCategoryByText(*file.db, categoryText);
    const std::vector<CombinedRow> standing = combinedStanding(*file.db, category.id);
    // Every row carries the held disciplines; reading them off the rows spares
    // a second computation of every discipline's results.
    QStringList held;
    // Keeps the order of combinedDisciplines and drops a discipline that no row has a result for.
    // With sprint, slalom and long listed but long missing from every row, held becomes sprint and
    // slalom.
    for (const QString& discipline : combinedDisciplines(*file.db, category.id))
        if (std::any_of(standing.begin(), standing.end(),
                        [&](const CombinedRow& row) { return row.results.contains(discipline); }))
            held.append(discipline);

    Json rows = Json::array();
    for (const CombinedRow& row : standing) {
        Json item;
        item["crewId"] = row.crewId;
        item["startNumber"] = orNull(row.crew.startNumber);
        item["team"] = utf8(row.crew.team.name);
        item["total"] = row.total;
        item["place"] = orNull(row.place);
        // Created as an object explicitly, so a row with no held discipline prints empty braces
        // instead of null.
        Json results = Json::object();
        for (const QString& discipline : held) {
            // Looked up with find because the rows are constant; a missing entry leaves the
            // discipline out of this crew's object.
            const auto cell = row.results.find(discipline);
            if (cell == row.results.end())
                continue;
            Json entry;
            // The place of a crew not entered only breaks ties; it is never shown.
            entry["place"] = cell->second.notEntered ? Json(nullptr) : orNull(cell->second.place);
            entry["points"] = cell->second.points;
            entry["notEntered"] = cell->second.notEntered;
            results[utf8(discipline)] = entry;
        }
        item["results"] = results;
        rows.push_back(item);
    }
    print(out, rows);
    return kCliOk;
}

// A missing bracket is an answer and not a failure: the command still prints both keys and returns
// kCliOk.
int bracketCommand(const CommandLine& line, QTextStream& out)
{
    const QString& categoryText = required(line, u"--category"_s);
    const OpenedFile file = openCompetition(line.file);
    const Category category = findCategoryByText(*file.db, categoryText);

    Json json;
    json["heats"] = Json::array();
    json["places"] = Json::array();
    // A category without a seeding of 2 to 32 crews has no bracket: both lists stay empty.
    if (const std::optional<ParallelView> view = parallelView(*file.db, category.id)) {
        for (const HeatView& heat : view->heats) {
            Json item;
            item["heat"] = heat.heat;
            item["round"] = utf8(heat.round);
            // The pair has two slots whatever is known, so an unfilled side shows as null and the
            // other crew keeps its position.
            item["crews"] = Json::array({orNull(heat.crews[0]), orNull(heat.crews[1])});
            item["winner"] = orNull(heat.winner);
            item["state"] = utf8(heatStateId(heat.state));
            json["heats"].push_back(item);
        }
        for (const ParallelPlace& place : view->places) {
            Json item;
            item["crewId"] = place.crewId;
            item["place"] = orNull(place.place);
            item["points"] = place.points;
            // Tested by hand instead of through orNull, because the text has to be converted to
            // UTF-8 first.
            item["round"] = place.round ? Json(utf8(*place.round)) : Json(nullptr);
            item["heat"] = orNull(place.heat);
            json["places"].push_back(item);
        }
    }
    print(out, json);
    return kCliOk;
}

// The rule commands below work on the in-memory copy of the file; whatever
// they compute there is never written back.

int startOrderCommand(const CommandLine& line, QTextStream& out)
{
    // The parallel sprint's order is its seeding, made on its own screen.
    const QString discipline = disciplineArgument(line, {u"sprint"_s, u"slalom"_s, u"long"_s});
    const QString& categoryText = required(line, u"--category"_s);
    // The accepted modes depend on the discipline, so the discipline has to be validated before
    // this line.
    const std::optional<QString> mode = choice(line, u"--mode"_s, allowedStartModes(discipline));
    const std::optional<QString> direction =
        choice(line, u"--direction"_s, {RatingDirectionId::direct, RatingDirectionId::reverse});
    const std::optional<QString> source = choice(line, u"--source"_s, disciplineRunOrder());
    // Counted in minutes, from 0 up to 1440, which is one full day.
    const std::optional<qint64> interval = wholeNumber(line, u"--interval"_s, 0, 24 * 60);
    // Only the long race starts all at once; the screens offer it nowhere else.
    if (line.flag(u"--mass-start"_s) && discipline != u"long"_s)
        throw UsageError(u"Параметр --mass-start есть только у длинной гонки (long)"_s);
    // Read apart from wholeNumber because the seed uses the whole unsigned 64-bit range. The value
    // 9223372036854775808 is accepted here, while a signed 64-bit number could not hold it.
    std::optional<std::uint64_t> seed;
    if (const auto found = line.values.find(u"--seed"_s); found != line.values.end()) {
        bool ok = false;
        seed = found->second.toULongLong(&ok);
        if (!ok)
            throw UsageError(u"Параметру --seed нужно целое число от 0 до %1, указано «%2»"_s.arg(
                QString::number(UINT64_MAX), found->second));
    }

    const OpenedFile file = openCompetition(line.file);
    // Not constant, since the generation below stores its start list in the database before it is
    // read back.
    Database& db = *file.db;
    const Category category = categoryRunning(db, categoryText, discipline);

    // The settings stored for the category, or the defaults, are the starting point, and the
    // options given are laid over them. With a stored interval of 2 and only --mode on the command
    // line, the interval stays 2.
    StartOrderSettings settings = startOrderSettingsOrDefaults(db, discipline, category.id);
    if (mode)
        settings.mode = *mode;
    if (direction)
        settings.direction = *direction;
    if (source)
        settings.sourceDiscipline = *source;
    if (line.has(u"--first"_s))
        settings.firstStart = line.values.at(u"--first"_s); // checked by the generation itself
    if (interval)
        settings.intervalMinutes = int(*interval);
    // The flag can switch the mass start on but not off; without it the value from the settings
    // stays in force.
    if (line.flag(u"--mass-start"_s))
        settings.massStart = true;

    // With a seed the sequence of random numbers is repeatable, so the same file and options can
    // be drawn again. Without one the program's usual source is used.
    const UniformRandom random = seed ? cli::splitMix64Random(*seed) : systemRandom();
    // A refusal comes back as text and not as an exception. It is thrown here so that it ends with
    // kCliFailed, and no list is printed after a generation that was refused.
    if (const std::optional<QString> refusal = generateStartOrder(db, discipline, category.id, settings, random))
        throw Error(*refusal);

    // Start numbers are taken from the crews, because the rows below are built from start list
    // entries and look the number up by crew id.
    std::map<CrewId, std::optional<int>> numbers;
    for (const Crew& crew : listCrews(db, category.id))
        numbers[crew.id] = crew.startNumber;
    Json rows = Json::array();
    for (const StartListEntry& entry : loadStartList(db, discipline, category.id)) {
        Json item;
        item["crewId"] = entry.crewId;
        // Indexing adds an empty number for a crew that is not in the map, which then prints as
        // null.
        item["startNumber"] = orNull(numbers[entry.crewId]);
        item["position"] = entry.position;
        item["startTime"] = textOrNull(entry.startTime);
        // The second time appears for slalom alone. An absent time and an empty one both print as
        // null.
        if (discipline == u"slalom"_s)
            item["startTime2"] = textOrNull(entry.startTime2.value_or(QString()));
        rows.push_back(item);
    }
    print(out, rows);
    return kCliOk;
}

// Keeps the order of the texts and gives an empty array for an empty list.
Json textList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(utf8(text));
    return list;
}

// Takes no category, because the windows are compared across the categories of one discipline. The
// windows and the athletes' starts come from a single startWindows call, so both warning lists
// rest on the same reading of the file.
int warningsCommand(const CommandLine& line, QTextStream& out)
{
    const QString discipline = disciplineArgument(line, disciplineRunOrder());
    const OpenedFile file = openCompetition(line.file);
    const StartWindows found = startWindows(*file.db, discipline);

    Json json;
    json["windows"] = Json::array();
    for (const StartWindow& window : found.windows) {
        Json item;
        item["categoryId"] = window.categoryId;
        item["label"] = utf8(window.label);
        item["from"] = utf8(window.from);
        item["to"] = utf8(window.to);
        item["date"] = textOrNull(window.date);
        json["windows"].push_back(item);
    }
    // Computed from the very windows printed above. The list after it comes from athleteStarts,
    // which is not printed itself.
    json["overlaps"] = textList(overlappingWindows(found.windows));
    json["closeStarts"] = textList(closeAthleteStarts(found.athleteStarts));
    print(out, json);
    return kCliOk;
}

int lineupsCommand(const CommandLine& line, QTextStream& out)
{
    const QString discipline = disciplineArgument(line, disciplineIds());
    const QString& categoryText = required(line, u"--category"_s);
    const OpenedFile file = openCompetition(line.file);
    const Database& db = *file.db;
    const Category category = categoryRunning(db, categoryText, discipline);
    // Loaded once for the discipline and then filtered per crew, which avoids a query for every
    // crew.
    const std::vector<LineupChange> changes = loadLineupChanges(db, discipline);

    Json rows = Json::array();
    for (const Crew& crew : listCrews(db, category.id)) {
        Json item;
        item["crewId"] = crew.id;
        item["startNumber"] = orNull(crew.startNumber);
        item["lineup"] = textList(disciplineLineup(db, crew.id, discipline));
        item["roster"] = utf8(disciplineRoster(db, crew, discipline));
        item["note"] = textOrNull(substitutionNote(db, crew, discipline));
        item["changes"] = Json::array();
        for (const LineupChange& change : changes) {
            // The list is not restricted to this category; changes that belong to crews elsewhere
            // match none of the crews walked here and drop out.
            if (change.crewId != crew.id)
                continue;
            Json entry;
            entry["outId"] = utf8(change.outId);
            entry["inId"] = utf8(change.inId);
            entry["at"] = utf8(change.at);
            entry["reason"] = textOrNull(change.reason);
            entry["approvedBy"] = textOrNull(change.approvedBy);
            item["changes"].push_back(entry);
        }
        rows.push_back(item);
    }
    print(out, rows);
    return kCliOk;
}

// Findings do not affect the exit code: a file full of errors still returns kCliOk, so a script
// has to look at the severity values.
int checksCommand(const CommandLine& line, QTextStream& out)
{
    const OpenedFile file = openCompetition(line.file);
    Json rows = Json::array();
    for (const Finding& finding : competitionFindings(*file.db)) {
        Json item;
        // Any level other than Error is reported as a warning.
        item["severity"] = finding.issue.level == IssueLevel::Error ? "error" : "warning";
        item["message"] = utf8(finding.issue.message);
        // Unlike the result rows, the two ids are left out when a finding has none, so a reader
        // has to test for the key and not for null.
        if (finding.categoryId)
            item["categoryId"] = *finding.categoryId;
        if (finding.crewId)
            item["crewId"] = *finding.crewId;
        rows.push_back(item);
    }
    print(out, rows);
    return kCliOk;
}

// Has two forms of output: without --diff the snapshot payload itself, with it an array of texts
// describing what changed since the earlier payload.
int snapshotCommand(const CommandLine& line, QTextStream& out)
{
    const QString discipline = disciplineArgument(line, disciplineIds());
    const QString& categoryText = required(line, u"--category"_s);
    const OpenedFile file = openCompetition(line.file);
    const Category category = categoryRunning(*file.db, categoryText, discipline);
    const std::vector<SnapshotRow> current = buildSnapshotRows(*file.db, discipline, category.id);

    if (!line.has(u"--diff"_s)) {
        // Written as it is and not through print, because snapshotPayload already returns the
        // finished text.
        out << snapshotPayload(current) << '\n';
        return kCliOk;
    }
    // The presence of --diff was established above, so at cannot fail here. A missing file is
    // reported by readFile under its own path.
    const std::vector<SnapshotRow> previous =
        parseSnapshotPayload(QString::fromUtf8(readFile(line.values.at(u"--diff"_s))));
    Json messages = Json::array();
    // The earlier rows go first, which fixes the direction of the change. The description receives
    // both lists as well, since a change is worded with the rows it refers to.
    for (const SnapshotChange& change : diffSnapshots(previous, current))
        messages.push_back(utf8(describeSnapshotChange(change, previous, current)));
    print(out, messages);
    return kCliOk;
}

} // namespace

// Works on the raw arguments and throws nothing, because the kind of application object has to be
// chosen before runCli can parse the line. It must be kept in step with the commands that render
// PDF.
bool cliNeedsGui(const QStringList& args)
{
    // Guards the calls to first below, which need a non-empty list.
    if (args.isEmpty())
        return false;
    if (args.first() == u"report"_s)
        return true;
    if (args.first() != u"protocol"_s)
        return false;
    // A workbook needs no fonts; anything else a protocol writes is PDF.
    const qsizetype format = args.indexOf(u"--format"_s);
    // With --format xlsx the answer is false, with --format pdf true. The value call returns an
    // empty string when --format is the last argument, where plain indexing would run past the
    // end.
    return !(format >= 0 && args.value(format + 1) == u"xlsx"_s);
}

int runCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    try {
        // Parsed inside the try block, so that errors of the command line itself reach the
        // handlers below.
        const CommandLine line = parse(args);
        if (line.command == u"demo"_s)
            return demoCommand(line, out);
        if (line.command == u"info"_s)
            return infoCommand(line, out);
        if (line.command == u"results"_s)
            return resultsCommand(line, out);
        if (line.command == u"combined"_s)
            return combinedCommand(line, out);
        if (line.command == u"bracket"_s)
            return bracketCommand(line, out);
        if (line.command == u"protocol"_s)
            return cli::protocolCommand(line, out);
        // This command and certificates also receive err, because they report warnings there while
        // still succeeding.
        if (line.command == u"report"_s)
            return cli::reportCommand(line, out, err);
        if (line.command == u"certificates"_s)
            return cli::certificatesCommand(line, out, err);
        if (line.command == u"startorder"_s)
            return startOrderCommand(line, out);
        if (line.command == u"warnings"_s)
            return warningsCommand(line, out);
        if (line.command == u"lineups"_s)
            return lineupsCommand(line, out);
        if (line.command == u"checks"_s)
            return checksCommand(line, out);
        // The one name left: parse has already refused whatever is not in commandOptions. A
        // command added to that table without a branch above would end up here.
        return snapshotCommand(line, out);
    } catch (const UsageError& error) {
        // This handler has to stand before the general one, which would otherwise catch UsageError
        // too and return kCliFailed without the usage text.
        err << error.message() << '\n' << kUsage << '\n';
        return kCliBadUsage;
    } catch (const std::exception& error) {
        // Errors thrown by the libraries arrive here along with the program's own, so they also
        // end as a message and an exit code.
        err << errorText(error) << '\n';
        return kCliFailed;
    }
}

} // namespace plyx
