/*
 * Stores the hand-entered part of the chief judge's report and assembles the whole report from
 * crews, results and the judges' panel. buildChiefReport is where the data meets: it walks the
 * categories, gathering athletes and crew sexes for the counting functions and placed crews for
 * podiumPlaces, then reads the panel for the judges' table, the two chief officers and the
 * warnings. The counting, grouping and sorting functions work on plain values and leave the
 * database alone. Default section texts are laid over blank ones only when the report is built, so
 * the stored row keeps what was typed.
 */
#include "core/chief_report.h"

#include "core/combined.h"
#include "core/lineups.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/territory.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <map>
#include <set>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

const QString kCombined = u"combined"_s;
const QString kChiefJudge = u"chief_judge"_s;
const QString kChiefSecretary = u"chief_secretary"_s;

// Plain QString comparison goes by character code, which puts Ё (U+0401) before А (U+0410); the
// collator gives the order of the Russian alphabet.
QCollator russianCollator()
{
    return QCollator(QLocale(QLocale::Russian, QLocale::Russia));
}

// Every athlete raises total, but a blank or unlisted rank raises nothing else, so the rank
// columns may add up to less than total. КМС, II and a blank rank give total 3, kms 1, mass 1. The
// match is exact, so the caller trims the rank first.
void countRank(ParticipantCounts& counts, const QString& rank)
{
    ++counts.total;
    if (rank == u"МС"_s || rank == u"МСМК"_s)
        ++counts.ms;
    else if (rank == u"КМС"_s)
        ++counts.kms;
    else if (rank == u"I"_s)
        ++counts.first;
    else if (rank == u"II"_s || rank == u"III"_s || rank == u"1ю"_s || rank == u"2ю"_s || rank == u"3ю"_s)
        ++counts.mass;
}

// The values are matched to the fields of ParticipantCounts by position, and all are int, so
// reordering the struct would compile and silently swap columns here.
ParticipantCounts sum(const ParticipantCounts& a, const ParticipantCounts& b)
{
    return {a.total + b.total, a.ms + b.ms, a.kms + b.kms, a.first + b.first, a.mass + b.mass, a.teams + b.teams};
}

// Only I, II and III are rewritten; КМС, 1ю and the rest pass through unchanged.
QString podiumRank(const QString& rank)
{
    if (rank == u"I"_s)
        return u"1"_s;
    if (rank == u"II"_s)
        return u"2"_s;
    if (rank == u"III"_s)
        return u"3"_s;
    return rank;
}

bool holdsPosition(const PanelEntry& entry, const QString& position)
{
    return entry.positions.contains(position);
}

// The first entry in panel order wins if several judges hold the position. A copy is returned, so
// it stays valid after the panel vector is gone.
std::optional<PanelEntry> holderOf(const std::vector<PanelEntry>& panel, const QString& position)
{
    for (const PanelEntry& entry : panel)
        if (holdsPosition(entry, position))
            return entry;
    return std::nullopt;
}

// The names come from the line-up for this discipline, not from crew.members, which the
// participant figures use.
QString crewPodiumText(const Database& db, const Crew& crew, const QString& discipline)
{
    QStringList names;
    for (const Athlete& athlete : lineupAthletes(db, crew, discipline))
        names.append(podiumName(athlete));
    return names.join(u", "_s);
}

bool onPodium(const std::optional<int>& place)
{
    return place && *place >= 1 && *place <= 3;
}

} // namespace

// ---- Hand-entered fields -----------------------------------------------------

const ChiefReportDefaults& chiefReportDefaults()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries follow the field order of ChiefReportDefaults: sport base, doctor's
    // conclusion, conclusion.
    static const ChiefReportDefaults defaults = {
        {u"Дистанция подготовлена в соответствии с правилами соревнований, акт готовности имеется."_s,
         u"состояние и подготовка мест соревнований, гигиенические условия, наличие акта готовности, дата"_s},
        {u"Травм зафиксировано не было."_s,
         u"указать ФИО спортсменов, получивших травму, характер травмы; если травм не было — так и написать"_s},
        {u"Соревнования прошли на хорошем уровне, протестов подано не было, судейская и комендантская бригада "
         "отработала квалифицированно."_s,
         u"выводы, предложения и их решение, информация о поступивших протестах"_s},
    };
    return defaults;
}

ChiefReportFields readChiefReport(const Database& db)
{
    const std::optional<Row> row =
        db.get(u"SELECT spectators, sport_base, doctor_conclusion, conclusion, doctor_name, responsible_name "
               "FROM chief_report WHERE id = 1"_s);
    ChiefReportFields fields;
    if (!row)
        return fields;
    // A NULL column leaves the field empty, which is distinct from a stored 0.
    if (const std::optional<std::int64_t> spectators = row->optionalInt("spectators"))
        fields.spectators = static_cast<int>(*spectators);
    fields.sportBase = row->text("sport_base");
    fields.doctorConclusion = row->text("doctor_conclusion");
    fields.conclusion = row->text("conclusion");
    fields.doctorName = row->text("doctor_name");
    fields.responsibleName = row->text("responsible_name");
    return fields;
}

void updateChiefReport(Database& db, const ChiefReportChanges& changes)
{
    // Column names are fixed here; values always travel as parameters.
    QStringList assignments;
    Params params;
    // The assignment and its parameter are appended together because each "?" is bound by
    // position; adding one without the other would shift later values into the wrong columns.
    const auto text = [&](const std::optional<QString>& value, const char* column) {
        if (!value)
            return;
        assignments.append(QString::fromLatin1(column) + u" = ?"_s);
        params.emplace_back(*value);
    };
    if (changes.spectators) {
        // The outer optional tells whether to touch the column, the inner one holds the number, so
        // clearing it passes this check. The error is thrown before the transaction opens, leaving
        // the stored row as it was.
        if (*changes.spectators && **changes.spectators < 0)
            throw Error(u"Число зрителей не может быть отрицательным"_s);
        assignments.append(u"spectators = ?"_s);
        params.emplace_back(*changes.spectators);
    }
    text(changes.sportBase, "sport_base");
    text(changes.doctorConclusion, "doctor_conclusion");
    text(changes.conclusion, "conclusion");
    text(changes.doctorName, "doctor_name");
    text(changes.responsibleName, "responsible_name");
    // With no assignments the UPDATE would have an empty SET list, which is not valid SQL.
    if (assignments.isEmpty())
        return;
    db.transaction([&] {
        // A file that lost its row would otherwise take the edit silently and keep nothing.
        db.run(u"INSERT OR IGNORE INTO chief_report (id) VALUES (1)"_s);
        // Changing sportBase and conclusion, for example, produces "SET sport_base = ?, conclusion
        // = ?" with the two texts in that order.
        db.run(u"UPDATE chief_report SET "_s + assignments.join(u", "_s) + u" WHERE id = 1"_s, params);
    });
}

// Works on its own copy of the fields. The spectators and the two names have no default and stay
// blank if they were blank.
ChiefReportFields withReportDefaults(ChiefReportFields fields)
{
    const ChiefReportDefaults& defaults = chiefReportDefaults();
    const auto apply = [](QString& text, const ReportSectionDefault& fallback) {
        // Trimming serves only the test; a text with any content keeps its own spacing.
        if (text.trimmed().isEmpty())
            text = fallback.text;
    };
    apply(fields.sportBase, defaults.sportBase);
    apply(fields.doctorConclusion, defaults.doctorConclusion);
    apply(fields.conclusion, defaults.conclusion);
    return fields;
}

std::optional<int> parseSpectators(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    // Only the ASCII digits count, and the scan stops at the first other character: "1 200" gives
    // 1, while "-5" leaves end at 0 and gives none.
    while (end < trimmed.size() && trimmed.at(end) >= u'0' && trimmed.at(end) <= u'9')
        ++end;
    if (end == 0)
        return std::nullopt;
    bool ok = false;
    // The conversion fails above 2147483647, the largest int, and ok then turns the result into
    // none.
    const int value = trimmed.left(end).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void setJudgeGrade(Database& db, const QString& judgeId, const QString& grade)
{
    if (!judgeGrades().contains(grade))
        throw Error(u"Неизвестная оценка судьи: «%1»"_s.arg(grade));
    // An UPDATE that matches no row succeeds without changing anything, so an unknown judge has to
    // be caught beforehand.
    if (!db.get(u"SELECT 1 AS found FROM judge WHERE id = ?"_s, {judgeId}))
        throw Error(u"Судья не найден в соревновании"_s);
    db.run(u"UPDATE judge SET grade = ? WHERE id = ?"_s, {grade, judgeId});
}

// ---- Report figures ------------------------------------------------------------

ParticipantStats countParticipants(const std::vector<ReportAthlete>& athletes, const QStringList& teamSexes)
{
    ParticipantStats stats;
    std::set<QString> seen;
    for (const ReportAthlete& athlete : athletes) {
        // The insert reports false for an id already seen, so an athlete entered in several crews
        // is counted once, with the sex and rank of the first entry.
        if (!seen.insert(athlete.id).second)
            continue;
        countRank(athlete.sex == u"M"_s ? stats.men : stats.women, athlete.sportRank.trimmed());
    }
    // Teams are not reduced by id as athletes are: two crews with the same athlete add two teams
    // but one participant. The sex here is the category's, not the athlete's.
    for (const QString& sex : teamSexes)
        ++(sex == u"M"_s ? stats.men : stats.women).teams;
    stats.total = sum(stats.men, stats.women);
    return stats;
}

std::vector<TerritoryCount> countTerritories(const std::vector<ReportAthlete>& athletes)
{
    std::set<QString> seen;
    std::map<QString, int> counts;
    for (const ReportAthlete& athlete : athletes) {
        if (!seen.insert(athlete.id).second)
            continue;
        const QString territory = athlete.territory.trimmed();
        ++counts[territory.isEmpty() ? kUnknownTerritory : territory];
    }
    std::vector<TerritoryCount> out;
    for (const auto& [territory, count] : counts)
        out.push_back({territory, count});
    // The map has grouped the names by character code, so they are sorted again for the reader.
    const QCollator collator = russianCollator();
    std::sort(out.begin(), out.end(), [&](const TerritoryCount& a, const TerritoryCount& b) {
        const bool unknownA = a.territory == kUnknownTerritory;
        const bool unknownB = b.territory == kUnknownTerritory;
        // When just one side is the unknown territory, a goes first exactly when b is that one,
        // which pushes it to the end whatever its spelling.
        if (unknownA != unknownB)
            return unknownB;
        return collator.compare(a.territory, b.territory) < 0;
    });
    return out;
}

// Rows are scanned once per place, so the input need not be sorted, and a row without a place
// matches none. Places 1, 1 and 3 give an entry for 1 with two crews and an entry for 3, with
// nothing for 2.
std::vector<PodiumPlace> podiumPlaces(const std::vector<PlacedCrew>& rows)
{
    std::vector<PodiumPlace> places;
    for (int place = 1; place <= 3; ++place) {
        PodiumPlace entry{place, {}};
        for (const PlacedCrew& row : rows)
            if (row.place == place)
                entry.crews.append(row.text);
        if (!entry.crews.isEmpty())
            places.push_back(std::move(entry));
    }
    return places;
}

QString podiumName(const Athlete& athlete)
{
    QString name = athlete.lastName.trimmed();
    const QString firstName = athlete.firstName.trimmed();
    if (!firstName.isEmpty())
        name += (name.isEmpty() ? QString() : u" "_s) + firstName;
    QStringList details;
    const QString rank = athlete.sportRank.trimmed();
    // The "no rank" value is dropped before podiumRank could pass it through as text. Rank II with
    // birth date 2005-03-14 ends as "(2, 2005)"; with neither known the brackets are left out.
    if (!rank.isEmpty() && rank != noSportRank())
        details.append(podiumRank(rank));
    // Birth dates are stored as YYYY-MM-DD.
    if (athlete.birthDate.size() >= 4)
        details.append(athlete.birthDate.left(4));
    if (!details.isEmpty())
        name += u" ("_s + details.join(u", "_s) + u')';
    return name;
}

std::vector<JudgeReportRow> judgeReportRows(const std::vector<PanelEntry>& panel)
{
    // Carries the sort key beside the row, because JudgeReportRow holds only position labels and
    // not their rank.
    struct Sorted {
        JudgeReportRow row;
        int rank = 0;
    };
    std::vector<Sorted> sorted;
    for (const PanelEntry& entry : panel) {
        // The panel is const, so a copy is sorted. Its first element then supplies the judge's
        // rank in the table, and the labels follow the same order.
        QStringList positions = entry.positions;
        std::stable_sort(positions.begin(), positions.end(),
                         [](const QString& a, const QString& b) { return positionRank(a) < positionRank(b); });
        JudgeReportRow row;
        row.id = entry.judge.id;
        row.name = fullName(entry.judge);
        row.category = entry.judge.judgeCategory;
        row.certificate = entry.judge.certificate;
        QStringList labels;
        for (const QString& position : positions) {
            labels.append(positionLabel(position));
            const JudgePosition* known = judgePositionById(position);
            // One board position is enough to make the judge a board member. The lookup can return
            // null, and such a position then leaves the flag unchanged.
            row.board = row.board || (known && known->board);
        }
        row.position = labels.join(u", "_s);
        row.grade = entry.grade;
        // front() must not be called on an empty list, so a judge without positions takes the rank
        // of an empty position id.
        sorted.push_back({row, positions.isEmpty() ? positionRank(QString()) : positionRank(positions.front())});
    }
    const QCollator collator = russianCollator();
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.row.board != b.row.board)
            return a.row.board;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return collator.compare(a.row.name, b.row.name) < 0;
    });
    std::vector<JudgeReportRow> rows;
    for (Sorted& entry : sorted)
        rows.push_back(std::move(entry.row));
    return rows;
}

QStringList panelIssues(const std::vector<PanelEntry>& panel)
{
    QStringList issues;
    if (!holderOf(panel, kChiefJudge))
        issues.append(u"Нет главного судьи"_s);
    if (!holderOf(panel, kChiefSecretary))
        issues.append(u"Нет главного секретаря"_s);
    // Counts judges rather than naming them. An empty panel yields the two missing-officer
    // warnings and no line about certificates.
    const auto missing = std::count_if(panel.begin(), panel.end(), [](const PanelEntry& entry) {
        return entry.judge.certificate.trimmed().isEmpty();
    });
    if (missing > 0)
        issues.append(u"Судей без удостоверения: %1"_s.arg(missing));
    return issues;
}

ChiefReportData buildChiefReport(const Database& db)
{
    ChiefReportData data;
    data.info = readCompetition(db);
    data.report = withReportDefaults(readChiefReport(db));
    const TerritoryLevel level = resolveTerritoryLevel(data.info.territoryDisplay, data.info.status);

    std::vector<ReportAthlete> athletes;
    QStringList teamSexes;
    for (const Category& category : listCategories(db)) {
        const QString label = categoryLabel(category.key());
        for (const Crew& crew : listCrews(db, category.id)) {
            // Gathered before a discipline is chosen, so a category skipped below for lack of a
            // usable standing still counts in participants, teams and territories.
            teamSexes.append(category.sex);
            for (const CrewMember& member : crew.members) {
                const Athlete& a = member.athlete;
                athletes.push_back({a.id, a.sex, a.sportRank, territoryOf(a, level)});
            }
        }

        QString discipline;
        // A combined standing takes precedence over any single discipline. A category with no
        // disciplines at all also falls through to the last branch.
        if (category.disciplines.contains(kCombined)) {
            discipline = kCombined;
        } else if (category.disciplines.size() == 1) {
            discipline = category.disciplines.front();
        } else {
            data.issues.append(label + u": нет многоборья — результаты в отчёт не попали"_s);
            continue;
        }

        std::vector<PlacedCrew> placed;
        if (discipline == kCombined) {
            // Crews off the podium are filtered out first, so the line-up is looked up only for
            // crews that will be printed.
            for (const CombinedRow& row : combinedStanding(db, category.id))
                if (onPodium(row.place))
                    placed.push_back({row.place, crewPodiumText(db, row.crew, discipline)});
        } else {
            for (const ResultRow& row : disciplineResults(db, discipline, category.id))
                if (onPodium(row.place))
                    placed.push_back({row.place, crewPodiumText(db, row.crew, discipline)});
        }
        CategoryPodium podium{label, discipline == kCombined ? u"многоборье"_s : disciplineLabel(discipline),
                              podiumPlaces(placed)};
        if (!podium.places.empty())
            data.results.push_back(std::move(podium));
        // Asks about the same discipline the places came from, and does so even when the category
        // had no places to list.
        if (resultStatus(db, discipline, category.id) != ProtocolStatus::Official)
            data.issues.append(label + u": протокол не утверждён, в отчёте предварительные результаты"_s);
    }
    // Counting waits until the loop ends because repeats of an athlete must be recognised across
    // all categories, not within one.
    data.participants = countParticipants(athletes, teamSexes);
    data.territories = countTerritories(athletes);

    // One reading of the panel feeds the table, both officers and the warnings, so they agree with
    // each other. Panel warnings follow those of the categories.
    const std::vector<PanelEntry> panel = listPanel(db);
    data.judges = judgeReportRows(panel);
    data.chiefJudge = holderOf(panel, kChiefJudge);
    data.chiefSecretary = holderOf(panel, kChiefSecretary);
    data.issues += panelIssues(panel);
    return data;
}

} // namespace plyx
