#include "cli/Cli.h"

#include "cli/CliCommon.h"
#include "cli/DocumentCommands.h"

#include "core/combined.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "core/results.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "data/db/Database.h"
#include "data/db/FileIdentity.h"
#include "host/Error.h"

#include <QSet>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <algorithm>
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
using cli::required;
using cli::writeFile;

namespace {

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
                       "ЗАЧЁТ — номер зачёта в файле или его название (например, «R4 мужчины»);\n"
                       "ДИСЦИПЛИНА — sprint, parallel, slalom или long; протоколу результатов также combined.\n"
                       "Стартовые протоколы пишутся только в PDF; --tables добавляет таблицы посева и заездов\n"
                       "параллельного спринта."_s;

// ---- Command line ----------------------------------------------------------------------------

// Options that take no value.
const QSet<QString>& flagOptions()
{
    static const QSet<QString> flags{u"--results"_s, u"--all"_s, u"--tables"_s};
    return flags;
}

// Options each command accepts.
const std::map<QString, QStringList>& commandOptions()
{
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
    };
    return options;
}

CommandLine parse(const QStringList& args)
{
    if (args.isEmpty())
        throw UsageError(u"Не указана команда"_s);
    CommandLine line;
    line.command = args.front();
    const auto known = commandOptions().find(line.command);
    if (known == commandOptions().end())
        throw UsageError(u"Неизвестная команда «%1»"_s.arg(line.command));

    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(u"--"_s)) {
            if (!line.file.isEmpty())
                throw UsageError(u"Лишний аргумент «%1»"_s.arg(arg));
            line.file = arg;
            continue;
        }
        if (!known->second.contains(arg))
            throw UsageError(u"Команда %1 не знает параметра «%2»"_s.arg(line.command, arg));
        if (line.has(arg) || line.flag(arg))
            throw UsageError(u"Параметр %1 указан дважды"_s.arg(arg));
        if (flagOptions().contains(arg)) {
            line.flags.insert(arg);
            continue;
        }
        if (i + 1 >= args.size())
            throw UsageError(u"После %1 нужно значение"_s.arg(arg));
        line.values[arg] = args[++i];
    }
    if (line.file.isEmpty())
        throw UsageError(u"Не указан файл"_s);
    return line;
}

std::optional<qint64> wholeNumber(const CommandLine& line, const QString& option, qint64 low, qint64 high)
{
    const auto found = line.values.find(option);
    if (found == line.values.end())
        return std::nullopt;
    bool ok = false;
    const qint64 value = found->second.toLongLong(&ok);
    if (!ok || value < low || value > high)
        throw UsageError(u"Параметру %1 нужно целое число от %2 до %3, указано «%4»"_s.arg(option)
                             .arg(low)
                             .arg(high)
                             .arg(found->second));
    return value;
}

// ---- JSON ----------------------------------------------------------------------------------------

std::string utf8(const QString& text)
{
    return text.toStdString();
}

template <typename T>
Json orNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json textOrNull(const QString& text)
{
    return text.isEmpty() ? Json(nullptr) : Json(utf8(text));
}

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
    if (discipline == u"slalom"_s)
        item["bestAttempt"] = orNull(row.bestAttempt);
    if (discipline == u"parallel"_s) {
        item["round"] = row.parallel && row.parallel->round ? Json(utf8(*row.parallel->round)) : Json(nullptr);
        item["heat"] = row.parallel ? orNull(row.parallel->heat) : Json(nullptr);
    }
    return item;
}

void print(QTextStream& out, const Json& json)
{
    out << QString::fromStdString(json.dump(2)) << '\n';
}

// ---- Commands ------------------------------------------------------------------------------------

int demoCommand(const CommandLine& line, QTextStream& out)
{
    DemoOptions options;
    options.categories = int(wholeNumber(line, u"--categories"_s, 1, kDemoMaxCategories).value_or(options.categories));
    options.crews = int(wholeNumber(line, u"--crews"_s, kDemoMinCrews, kDemoMaxCrews).value_or(options.crews));
    options.seed = std::uint32_t(wholeNumber(line, u"--seed"_s, 0, 0xFFFFFFFFLL).value_or(options.seed));
    options.withResults = line.flag(u"--results"_s);

    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(db, options);
    writeFile(line.file, db.exportImage());
    out << u"Записан демонстрационный файл %1"_s.arg(line.file) << '\n';
    return kCliOk;
}

int infoCommand(const CommandLine& line, QTextStream& out)
{
    const OpenedFile file = openCompetition(line.file);
    const Database& db = *file.db;
    const CompetitionInfo info = readCompetition(db);
    Json json;
    json["kind"] = utf8(kKindCompetition);
    json["formatVersion"] = file.storedVersion;
    json["title"] = utf8(info.title);
    json["dateStart"] = textOrNull(info.dateStart);
    json["dateEnd"] = textOrNull(info.dateEnd);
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

int resultsCommand(const CommandLine& line, QTextStream& out)
{
    const QString& discipline = required(line, u"--discipline"_s);
    if (!disciplineRunOrder().contains(discipline))
        throw UsageError(u"Неизвестная дисциплина «%1»: нужна одна из %2"_s.arg(discipline,
                                                                                 disciplineRunOrder().join(u", "_s)));
    const QString& categoryText = required(line, u"--category"_s);
    const std::optional<qint64> attempt = wholeNumber(line, u"--attempt"_s, 1, 1000);

    const OpenedFile file = openCompetition(line.file);
    const Category category = findCategoryByText(*file.db, categoryText);
    if (!category.disciplines.contains(discipline))
        throw Error(u"В зачёте «%1» нет дисциплины «%2»"_s.arg(categoryLabel(category.key()),
                                                               disciplineLabel(discipline)));
    Json rows = Json::array();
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
    const Category category = findCategoryByText(*file.db, categoryText);
    const std::vector<CombinedRow> standing = combinedStanding(*file.db, category.id);
    // Every row carries the held disciplines; reading them off the rows spares
    // a second computation of every discipline's results.
    QStringList held;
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
        Json results = Json::object();
        for (const QString& discipline : held) {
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
            item["round"] = place.round ? Json(utf8(*place.round)) : Json(nullptr);
            item["heat"] = orNull(place.heat);
            json["places"].push_back(item);
        }
    }
    print(out, json);
    return kCliOk;
}

} // namespace

int runCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    try {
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
        if (line.command == u"report"_s)
            return cli::reportCommand(line, out, err);
        return cli::certificatesCommand(line, out, err);
    } catch (const UsageError& error) {
        err << error.message() << '\n' << kUsage << '\n';
        return kCliBadUsage;
    } catch (const std::exception& error) {
        err << errorText(error) << '\n';
        return kCliFailed;
    }
}

} // namespace plyx
