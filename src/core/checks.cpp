/*
 * Computes lists of Issue values from its arguments and the vocabulary lookups, keeping no state
 * between calls, so the checks may run in any order. checkPanel and checkLineup give errors only,
 * checkCrew mixes errors and warnings, and checkCompetition takes over the panel errors after
 * lowering them to warnings. newErrorsOnAdd runs checkCrew before and after an addition and
 * compares the message texts, so these texts serve as identity as well as display. checkAllCrews
 * gets its findings from crewFindings and keeps just the issue of each.
 */
#include "core/checks.h"

#include "core/dates.h"
#include "core/findings.h"
#include "core/text.h"

#include <QDate>

#include <algorithm>
#include <set>

namespace plyx {
namespace {

// Compared exactly with the stored sex. A member with any other value, or an empty one, counts as
// neither man nor woman in the checks below.
const QString kMale = QStringLiteral("M");
const QString kFemale = QStringLiteral("F");

// Without a personId the finding concerns a crew, a line-up or the panel as a whole rather than
// one athlete.
Issue error(QString message, std::optional<QString> personId = std::nullopt,
            std::optional<QString> code = std::nullopt)
{
    return {IssueLevel::Error, std::move(message), std::move(personId), std::move(code)};
}

Issue warning(QString message, std::optional<QString> personId = std::nullopt)
{
    return {IssueLevel::Warning, std::move(message), std::move(personId), std::nullopt};
}

// Shared by checkCrew and checkLineup, so both carry the same text and code. The code lets a
// caller recognise the case without reading the message.
Issue mixedCrewError(const CrewEntryMember& man)
{
    return error(QStringLiteral("%1: в женском зачёте мужчина выступать не может — такой экипаж выступает в "
                                "мужском зачёте (II.1.2, II.4.5)")
                     .arg(man.name),
                 man.personId, kMixedCrewCode);
}

// Names no athlete, because the fault lies in the crew as a whole.
Issue womenOnlyError()
{
    return error(QStringLiteral(
        "Женщины допускаются в мужской экипаж только при наличии хотя бы одного мужчины (II.4.5)"));
}

bool holdsPosition(const std::vector<PanelMember>& panel, const QString& position)
{
    return std::any_of(panel.begin(), panel.end(),
                       [&](const PanelMember& judge) { return judge.positions.contains(position); });
}

// "не указан субъект РФ" and the like, for the field a protocol shows.
QString missingTerritory(TerritoryLevel level)
{
    // District leaves the switch and shares the final return, so the function has a text for any
    // value it is given.
    switch (level) {
    case TerritoryLevel::Country:
        return QStringLiteral("не указана страна");
    case TerritoryLevel::Region:
        return QStringLiteral("не указан субъект РФ");
    case TerritoryLevel::District:
        break;
    }
    return QStringLiteral("не указан район или город");
}

// Empty or malformed text gives an invalid QDate instead of an exception, so callers have to test
// isValid before using the result.
QDate isoDate(const QString& text)
{
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace

// Works in two passes: first each judge alone for exclusive positions, then the whole panel for
// single positions with several holders. The errors come out in that order.
std::vector<Issue> checkPanel(const std::vector<PanelMember>& panel)
{
    std::vector<Issue> issues;
    for (const PanelMember& judge : panel) {
        // Finds the first exclusive position, the one the message names, so a judge gets at most
        // one such error. An id that judgePositionById does not know counts as not exclusive.
        const auto exclusive = std::find_if(judge.positions.begin(), judge.positions.end(), [](const QString& id) {
            const JudgePosition* position = judgePositionById(id);
            return position && position->exclusive;
        });
        // Counts distinct positions: an exclusive one listed twice leaves one entry and no error,
        // while an exclusive one beside another leaves two and is reported. The copy is needed
        // because exclusive points into judge.positions, which must stay unchanged.
        QStringList held = judge.positions;
        held.removeDuplicates();
        if (exclusive != judge.positions.end() && held.size() > 1)
            issues.push_back(error(QStringLiteral("%1: должность «%2» нельзя совмещать с другими (III.6.1)")
                                       .arg(judge.name, positionLabel(*exclusive))));
    }

    QStringList singleOrder; // single positions in the order first met
    // Runs parallel to singleOrder: holders[i] has the panel indexes of the judges with
    // singleOrder[i]. Both must grow together, or the lookup by index below goes wrong.
    std::vector<std::vector<std::size_t>> holders;
    for (std::size_t j = 0; j < panel.size(); ++j) {
        for (const QString& id : panel[j].positions) {
            const JudgePosition* position = judgePositionById(id);
            if (!position || !position->single)
                continue;
            // First meeting of an id opens a new slot in both lists, which keeps the errors in
            // panel order rather than sorted by id.
            qsizetype index = singleOrder.indexOf(id);
            if (index < 0) {
                index = singleOrder.size();
                singleOrder.append(id);
                holders.emplace_back();
            }
            std::vector<std::size_t>& list = holders[static_cast<std::size_t>(index)];
            // A judge who lists the same position twice is counted once. Panel indexes are
            // compared instead of names, so two judges with the same name still count as two
            // holders.
            if (std::find(list.begin(), list.end(), j) == list.end())
                list.push_back(j);
        }
    }
    for (qsizetype i = 0; i < singleOrder.size(); ++i) {
        const std::vector<std::size_t>& list = holders[static_cast<std::size_t>(i)];
        if (list.size() < 2)
            continue;
        QStringList names;
        for (std::size_t j : list)
            names.append(panel[j].name);
        issues.push_back(error(QStringLiteral("«%1» назначен нескольким судьям: %2")
                                   .arg(positionLabel(singleOrder[i]), names.join(QStringLiteral(", ")))));
    }
    return issues;
}

// Everything here is a warning, so the list informs and does not block. An empty category list
// gives its own warning and the remaining checks still run.
std::vector<Issue> checkCompetition(const QString& level, const std::vector<CategorySummary>& categories,
                                    const std::vector<PanelMember>& panel,
                                    const std::optional<TerritoryGaps>& gaps)
{
    std::vector<Issue> issues;
    if (categories.empty())
        issues.push_back(warning(QStringLiteral("Не выбран ни один зачёт")));

    const bool federal = isFederalLevel(level);
    for (const CategorySummary& category : categories) {
        const QString label = categoryLabel(category.key);
        // Two crews give the warning, three do not. It applies at any level, unlike the discipline
        // check after it.
        if (category.crewCount < 3)
            issues.push_back(
                warning(QStringLiteral("«%1»: заявлено команд — %2, по правилам нужно не менее 3 (II.3.1)")
                            .arg(label, QString::number(category.crewCount))));
        if (!federal)
            continue;
        // Collected in the order of disciplines(), not in the order the category stores them, and
        // reported in one message per category.
        QStringList missing;
        for (const Discipline& discipline : disciplines())
            if (!category.disciplines.contains(discipline.id))
                missing.append(discipline.label);
        if (!missing.isEmpty())
            issues.push_back(
                warning(QStringLiteral("«%1»: на %2 обязательны все дисциплины, не выбраны: %3 (I.4.1)")
                            .arg(label, level, missing.join(QStringLiteral(", ")))));
    }

    // Takes each issue by value so its level can be lowered before it is moved on. The same
    // findings remain errors for direct callers of checkPanel.
    for (Issue issue : checkPanel(panel)) {
        issue.level = IssueLevel::Warning;
        issues.push_back(std::move(issue));
    }

    if (!holdsPosition(panel, QStringLiteral("chief_judge")))
        issues.push_back(warning(QStringLiteral("Не назначен главный судья")));
    if (!holdsPosition(panel, QStringLiteral("chief_secretary")))
        issues.push_back(warning(QStringLiteral("Не назначен главный секретарь")));

    // Without gaps the territory part is skipped altogether.
    if (gaps) {
        const QString gap = missingTerritory(gaps->level);
        const QString consequence = QStringLiteral("в протоколе колонка будет пустой");
        // Adds a line only for a positive count, so teams and athletes appear independently. The
        // two word forms are passed in because the noun has to agree with the number.
        const auto report = [&](int count, const QString& one, const QString& many) {
            if (count > 0)
                issues.push_back(warning(QStringLiteral("У %1 %2 %3 — %4")
                                             .arg(count)
                                             .arg(pluralTwoForms(count, one, many), gap, consequence)));
        };
        report(gaps->teams, QStringLiteral("команды"), QStringLiteral("команд"));
        report(gaps->athletes, QStringLiteral("спортсмена"), QStringLiteral("спортсменов"));
    }
    return issues;
}

// Collects all findings instead of stopping at the first, in a fixed order: sizes, repeated
// athletes, sex, other crews, ages. Callers that must block a change have to look at the level.
std::vector<Issue> checkCrew(const CategoryKey& category, const CrewEntry& crew,
                             const std::vector<CrewEntry>& comparison, const QString& startDate)
{
    std::vector<Issue> issues;
    const int size = crewSize(category.boatClass);
    // Whoever is not a reserve is a main rower, and the rest follows by subtraction. With a size
    // of 2, three members of whom one is a reserve give 2 and 1 and no size finding.
    const auto mainCount = static_cast<int>(
        std::count_if(crew.members.begin(), crew.members.end(), [](const auto& m) { return !m.isReserve; }));
    const auto reserveCount = static_cast<int>(crew.members.size()) - mainCount;

    if (mainCount > size)
        issues.push_back(error(QStringLiteral("В экипаже %1 должно быть %2 основных гребцов, указано %3 (II.2.1)")
                                   .arg(category.boatClass)
                                   .arg(size)
                                   .arg(mainCount)));
    if (reserveCount > 1)
        issues.push_back(error(QStringLiteral("Допускается не более одного запасного (II.2.2)")));
    // Too few rowers is a warning where too many is an error. That way newErrorsOnAdd, which looks
    // at errors only, lets a crew be filled one member at a time.
    if (mainCount < size)
        issues.push_back(warning(QStringLiteral("Состав неполный: %1 из %2 основных").arg(mainCount).arg(size)));

    std::set<QString> seen;
    for (const CrewEntryMember& member : crew.members) {
        // insert reports false for an id already seen, so the finding appears for each repetition
        // and not for the first occurrence.
        if (!seen.insert(member.personId).second)
            issues.push_back(error(QStringLiteral("%1 указан(а) в экипаже дважды").arg(member.name), member.personId));
    }

    if (category.sex == kFemale) {
        // Each man gets an error of his own, and a reserve is not exempt.
        for (const CrewEntryMember& member : crew.members)
            if (member.sex == kMale)
                issues.push_back(mixedCrewError(member));
    } else if (category.sex == kMale && mainCount >= size) {
        // Reached only once the main places are full, since before that a man may still join. The
        // reserve counts here too: two women with a male reserve pass, while checkLineup looks
        // again at those who actually race.
        const bool anyMan = std::any_of(crew.members.begin(), crew.members.end(),
                                        [](const CrewEntryMember& m) { return m.sex == kMale; });
        if (!anyMan)
            issues.push_back(womenOnlyError());
    }

    for (const CrewEntry& other : comparison) {
        // The comparison includes this crew itself. Without the skip each member would be found in
        // their own crew and reported.
        if (other.id == crew.id)
            continue;
        // The category is added in brackets when the other entry has one; otherwise the message
        // names only the crew.
        const QString where = other.category ? QStringLiteral(" (%1)").arg(*other.category) : QString();
        for (const CrewEntryMember& member : crew.members) {
            // Athletes are matched by personId, not by name. Someone entered in two other crews
            // gets two errors, one for each.
            const bool alsoThere = std::any_of(other.members.begin(), other.members.end(),
                                               [&](const CrewEntryMember& m) { return m.personId == member.personId; });
            if (alsoThere)
                issues.push_back(error(QStringLiteral("%1 уже заявлен(а) в экипаже «%2»%3: в одном классе судов и "
                                                      "возрастной группе участник выступает только в одном "
                                                      "экипаже (II.1.3)")
                                           .arg(member.name, other.label, where),
                                       member.personId));
        }
    }

    for (const CrewEntryMember& member : crew.members) {
        // Age findings are warnings, including the note that a birth date is missing, so they
        // never show up in newErrorsOnAdd.
        if (const std::optional<QString> age = checkAge(member.birthDate, startDate, category.ageGroup))
            issues.push_back(warning(QStringLiteral("%1: %2").arg(member.name, *age), member.personId));
    }
    return issues;
}

// Takes the difference of two checkCrew runs by message text. An unchanged fault has the same text
// and drops out, while a count inside the message makes it new: with a size of 2, going from 3
// main rowers to 4 changes the text and is reported.
std::vector<Issue> newErrorsOnAdd(const CategoryKey& category, const CrewEntry& crew,
                                  const CrewEntryMember& newMember, const std::vector<CrewEntry>& comparison,
                                  const QString& startDate)
{
    QStringList before;
    for (const Issue& issue : checkCrew(category, crew, comparison, startDate))
        if (issue.level == IssueLevel::Error)
            before.append(issue.message);

    // The member is added to a copy, so the caller's crew stays as it was.
    CrewEntry after = crew;
    after.members.push_back(newMember);
    std::vector<Issue> added;
    for (Issue& issue : checkCrew(category, after, comparison, startDate))
        if (issue.level == IssueLevel::Error && !before.contains(issue.message))
            added.push_back(std::move(issue));
    return added;
}

std::vector<Issue> checkLineup(const CategoryKey& category, const std::vector<CrewEntryMember>& members,
                               const QStringList& lineup)
{
    std::vector<Issue> issues;
    const int size = crewSize(category.boatClass);
    // Unlike checkCrew, a line-up that is too short is an error here just as one that is too long.
    if (lineup.size() != size)
        issues.push_back(
            error(QStringLiteral("В составе на дисциплину %1 из %2 гребцов (II.2.4)").arg(lineup.size()).arg(size)));

    // Gives a pointer into members, or null for an id outside the crew. The pointers kept in
    // racing stay valid because members is not changed during the call.
    const auto memberById = [&](const QString& id) -> const CrewEntryMember* {
        const auto it = std::find_if(members.begin(), members.end(),
                                     [&](const CrewEntryMember& m) { return m.personId == id; });
        return it == members.end() ? nullptr : &*it;
    };

    std::set<QString> seen;
    std::vector<const CrewEntryMember*> racing; // line-up athletes who are crew members, in line-up order
    for (const QString& id : lineup) {
        const CrewEntryMember* member = memberById(id);
        // The id itself stands in for the name, as no member is there to supply one. Such an id
        // does not enter racing, so the sex checks skip it.
        if (!member)
            issues.push_back(error(QStringLiteral("%1 не заявлен в составе экипажа (II.2.3)").arg(id), id));
        else
            racing.push_back(member);
        // Tested for unknown ids as well, so an unknown id listed twice is reported as not entered
        // both times and as repeated once.
        if (!seen.insert(id).second)
            issues.push_back(
                error(QStringLiteral("%1 указан(а) в составе дважды").arg(member ? member->name : id), id));
    }

    if (category.sex == kFemale) {
        for (const CrewEntryMember* member : racing)
            if (member->sex == kMale)
                issues.push_back(mixedCrewError(*member));
    } else if (category.sex == kMale && lineup.size() == size && racing.size() == static_cast<std::size_t>(size)) {
        // Judged only when the line-up has the right length and each id was found. With a size of
        // 2 and one unknown id, racing holds one athlete and the test is skipped, because the
        // unknown one could be the man.
        const bool anyMan =
            std::any_of(racing.begin(), racing.end(), [](const CrewEntryMember* m) { return m->sex == kMale; });
        if (!anyMan)
            issues.push_back(womenOnlyError());
    }
    return issues;
}

std::vector<Issue> checkAllCrews(const std::vector<Category>& categories,
                                 const std::map<CategoryId, std::vector<CrewEntry>>& entries,
                                 const QString& startDate)
{
    std::vector<Issue> issues;
    // The findings are a temporary of this loop, so each issue can be moved out instead of copied.
    for (Finding& finding : crewFindings(categories, entries, startDate))
        issues.push_back(std::move(finding.issue));
    return issues;
}

std::optional<QString> checkAge(const QString& birthDate, const QString& startDate, const QString& ageGroup)
{
    // The start date is tested first: without it no age can be worked out, and a missing birth
    // date is not mentioned either.
    const QDate start = isoDate(startDate);
    if (!start.isValid())
        return std::nullopt;
    const QDate birth = isoDate(birthDate);
    if (!birth.isValid())
        return QStringLiteral("Не указана дата рождения — возраст не проверен");
    // An unknown group has no limits to compare with, so it passes without a finding.
    const AgeGroup* group = ageGroupById(ageGroup);
    if (!group)
        return std::nullopt;

    // The year difference is the age reached during the start year. For AgeBy::FirstDay one year
    // is taken off if the birthday is still to come: born 2009-07-06 with a start on 2024-07-05
    // gives 15, then 14, while a birthday on the start day itself keeps 15.
    int age = start.year() - birth.year();
    if (group->ageBy == AgeBy::FirstDay
        && (start.month() < birth.month() || (start.month() == birth.month() && start.day() < birth.day())))
        --age;
    // Both limits are inclusive, and a group without a maximum is open upwards. For 12 to 15, the
    // ages 12 and 15 pass and 16 does not.
    if (age >= group->min && (!group->max || age <= *group->max))
        return std::nullopt;

    // The wording follows the way the age was counted: one text speaks of the year, the other of
    // full years on the start date, so the number shown matches its explanation.
    if (group->ageBy == AgeBy::Year)
        return QStringLiteral("в %1 году исполняется %2 — для группы «%3» нужно %4 (II.1.1)")
            .arg(start.year())
            .arg(age)
            .arg(group->shortLabel, ageRangeText(ageGroup));
    return QStringLiteral("на %1 исполнится %2 полных лет — для группы «%3» нужно %4")
        .arg(formatDate(startDate))
        .arg(age)
        .arg(group->shortLabel, ageRangeText(ageGroup));
}

QString ageRangeText(const QString& ageGroup)
{
    const AgeGroup* group = ageGroupById(ageGroup);
    if (!group)
        return {};
    // max is optional and may be read only after this test.
    if (!group->max)
        return QStringLiteral("от %1 лет").arg(group->min);
    return QStringLiteral("%1–%2 лет").arg(group->min).arg(*group->max);
}

// Looks at the members alone, whatever the category. Members whose sex is neither of the two codes
// do not contribute.
bool isMixedCrew(const CrewEntry& crew)
{
    const auto has = [&](const QString& sex) {
        return std::any_of(crew.members.begin(), crew.members.end(),
                           [&](const CrewEntryMember& m) { return m.sex == sex; });
    };
    return has(kMale) && has(kFemale);
}

// Sex is left out on purpose of the comparison: a men's and a women's category of one boat class
// and age group match, which is the scope checkCrew expects of its comparison entries.
bool sameClassAndAge(const CategoryKey& a, const CategoryKey& b)
{
    return a.boatClass == b.boatClass && a.ageGroup == b.ageGroup;
}

} // namespace plyx
