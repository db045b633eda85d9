/*
 * Checks the rules for judges' panels, competitions, crews, ages, line-ups and whole sets of
 * crews, mostly through tables of cases. Small builders make members and crews as input and the
 * matching findings as expected output; the loop at the end of a test runs each case and compares
 * the complete list. The order of findings, and not just their presence, is therefore part of what
 * is tested. Member ids are derived from names, which ties input and expectation together. One
 * test takes its crews from a database instead, to cover the conversion into the input form.
 */
#include "core/checks.h"

#include "CompetitionFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace plyx {

// Readable failures for whole lists of findings.
static void PrintTo(const Issue& issue, std::ostream* os)
{
    *os << (issue.level == IssueLevel::Error ? "error " : "warning ") << '"' << issue.message.toStdString() << '"';
    // The person and the code are optional and are printed only when set, so findings with equal
    // text but a different person can be told apart in a failure.
    if (issue.personId)
        *os << " person=" << issue.personId->toStdString();
    if (issue.code)
        *os << " code=" << issue.code->toStdString();
}

namespace {

using namespace Qt::StringLiterals;

// The common tail of each message about a second crew. alreadyIn puts the person, the crew and, if
// known, the category in front of it.
const QString kSameCrewRule =
    u": в одном классе судов и возрастной группе участник выступает только в одном экипаже (II.1.3)"_s;
const QString kWomenOnly = u"Женщины допускаются в мужской экипаж только при наличии хотя бы одного мужчины (II.4.5)"_s;

// A member whose id is derived from the name, so expected findings can name it.
CrewEntryMember man(const QString& name, const QString& birthDate = {})
{
    // The same name gives the same id, so two calls with one name mean one athlete. An empty birth
    // date stands for one that is not known, and the member starts as a main one.
    return {u"id:"_s + name, name, u"M"_s, birthDate, false};
}

// Sex is not part of the id, so a woman must not share a full name with a man in the same case, or
// both would count as one person.
CrewEntryMember woman(const QString& name, const QString& birthDate = {})
{
    return {u"id:"_s + name, name, u"F"_s, birthDate, false};
}

// Works on a copy and keeps the id. reserve(ivanov) is still the same athlete as ivanov, which the
// cases about someone listed twice rely on.
CrewEntryMember reserve(CrewEntryMember member)
{
    member.isReserve = true;
    return member;
}

// Names are numbered from 1, so men(2) is the start of men(5) and two crews built this way share
// people. Such crews clash if they are compared within one class and age group; the prefix
// parameter can keep them apart.
std::vector<CrewEntryMember> men(int count, const QString& prefix = u"Гребцов"_s)
{
    std::vector<CrewEntryMember> result;
    for (int i = 1; i <= count; ++i)
        result.push_back(man(prefix + QString::number(i) + u" И."_s));
    return result;
}

// Uses a different surname from men(), so the ids of the two lists do not overlap when they are
// joined.
std::vector<CrewEntryMember> women(int count)
{
    std::vector<CrewEntryMember> result;
    for (int i = 1; i <= count; ++i)
        result.push_back(woman(u"Гребцова"_s + QString::number(i) + u" А."_s));
    return result;
}

// Keeps the members of a first and those of b after them. Findings about members are expected in
// member order, so swapping the arguments changes the expected list.
std::vector<CrewEntryMember> join(std::vector<CrewEntryMember> a, const std::vector<CrewEntryMember>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Without a category the entry carries nullopt, and a message that refers to this crew leaves out
// the part in brackets.
CrewEntry entry(CrewId id, const QString& label, std::vector<CrewEntryMember> members,
                std::optional<QString> category = std::nullopt)
{
    return {id, label, std::move(category), std::move(members)};
}

Issue err(const QString& message, std::optional<QString> personId = std::nullopt,
          std::optional<QString> code = std::nullopt)
{
    return {IssueLevel::Error, message, std::move(personId), std::move(code)};
}

// Takes no code, because none of the warnings expected here carries one.
Issue warn(const QString& message, std::optional<QString> personId = std::nullopt)
{
    return {IssueLevel::Warning, message, std::move(personId), std::nullopt};
}

// The one builder that sets a code: the finding is identified by kMixedCrewCode in addition to its
// text. It names the man, not the crew, so two men in a women's crew need two of these.
Issue mixed(const CrewEntryMember& m)
{
    return err(m.name + u": в женском зачёте мужчина выступать не может — такой экипаж выступает в мужском зачёте "
                        "(II.1.2, II.4.5)"_s,
               m.personId, kMixedCrewCode);
}

// For Петрова А., crew «№2 Алтай» and category R4 женщины, the text gets « (R4 женщины)» after the
// crew name; with an empty category the brackets vanish too. The person reported is the member
// being checked.
Issue alreadyIn(const CrewEntryMember& m, const QString& crew, const QString& category = {})
{
    const QString where = category.isEmpty() ? QString() : u" ("_s + category + u')';
    return err(m.name + u" уже заявлен(а) в экипаже «"_s + crew + u'»' + where + kSameCrewRule, m.personId);
}

// Each differs from the first in exactly one part: kR4Women in sex, kR6Men in boat class. The
// tests of sameClassAndAge depend on that.
const CategoryKey kR4Men{u"R4"_s, u"open"_s, u"M"_s};
const CategoryKey kR4Women{u"R4"_s, u"open"_s, u"F"_s};
const CategoryKey kR6Men{u"R6"_s, u"open"_s, u"M"_s};

// ---- Panel -----------------------------------------------------------------

TEST(ChecksPanel, FindsCombinedAndSharedPositions)
{
    struct Case {
        const char* name;
        std::vector<PanelMember> panel;
        std::vector<Issue> expected;
    };
    // A judge gets at most one finding for combined positions, named after the first exclusive
    // position in that judge's own list: secretary, tech_delegate, chief_judge reports
    // tech_delegate. Findings about shared positions follow after all judges, in the order in
    // which the positions were first met, so course_chief precedes chief_judge in the last case.
    const std::vector<Case> cases = {
        {"chief judge alone", {{u"Иванов И."_s, {u"chief_judge"_s}}}, {}},
        {"chief judge also secretary",
         {{u"Иванов И."_s, {u"chief_judge"_s, u"secretary"_s}}},
         {err(u"Иванов И.: должность «Главный судья» нельзя совмещать с другими (III.6.1)"_s)}},
        {"first exclusive position in the judge's own order",
         {{u"Иванов И."_s, {u"secretary"_s, u"tech_delegate"_s, u"chief_judge"_s}}},
         {err(u"Иванов И.: должность «Технический делегат» нельзя совмещать с другими (III.6.1)"_s)}},
        {"deputy for organisation may combine",
         {{u"Иванов И."_s, {u"deputy_chief_judge_org"_s, u"course_chief"_s}}},
         {}},
        {"deputy for organisation is single",
         {{u"Иванов И."_s, {u"deputy_chief_judge_org"_s}}, {u"Петров П."_s, {u"deputy_chief_judge_org"_s}}},
         {err(u"«Зам. главного судьи по организационным вопросам» назначен нескольким судьям: Иванов И., "
              "Петров П."_s)}},
        {"two chief secretaries in panel order",
         {{u"Сидоров С."_s, {u"chief_secretary"_s}},
          {u"Иванов И."_s, {u"gate_judge"_s}},
          {u"Петров П."_s, {u"chief_secretary"_s}}},
         {err(u"«Главный секретарь» назначен нескольким судьям: Сидоров С., Петров П."_s)}},
        {"many gate judges are fine",
         {{u"А"_s, {u"gate_judge"_s}}, {u"Б"_s, {u"gate_judge"_s}}, {u"В"_s, {u"gate_judge"_s}}},
         {}},
        {"combined first, then shared positions in the order first met",
         {{u"Андреев А."_s, {u"course_chief"_s}},
          {u"Борисов Б."_s, {u"chief_judge"_s}},
          {u"Волков В."_s, {u"chief_judge"_s, u"course_chief"_s}}},
         {err(u"Волков В.: должность «Главный судья» нельзя совмещать с другими (III.6.1)"_s),
          err(u"«Начальник дистанции» назначен нескольким судьям: Андреев А., Волков В."_s),
          err(u"«Главный судья» назначен нескольким судьям: Борисов Б., Волков В."_s)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkPanel(c.panel), c.expected);
    }
}

// ---- Competition -----------------------------------------------------------

TEST(ChecksCompetition, WarnsInTheFixedOrder)
{
    // Fills both chief positions and nothing else, so cases that use it get no panel warnings and
    // show only the rule they are about.
    const std::vector<PanelMember> fullPanel = {{u"Иванов И."_s, {u"chief_judge"_s}},
                                                {u"Петров П."_s, {u"chief_secretary"_s}}};
    // Two crews are one below the required three, while all disciplines are present, so only the
    // crew count can be reported.
    const CategorySummary small{kR4Men, disciplineIds(), 2};
    // Has enough crews but lacks slalom as well as the combined event, despite its name. It yields
    // a warning at a federal level and none at the level "other".
    const CategorySummary noCombined{{u"R6"_s, u"u20"_s, u"F"_s},
                                     {u"sprint"_s, u"parallel"_s, u"long"_s},
                                     3};
    struct Case {
        const char* name;
        QString level;
        std::vector<CategorySummary> categories;
        std::vector<PanelMember> panel;
        // nullopt means that no territory data is handed over. A count of 0 inside the struct also
        // produces no line, as the cases with 11 teams and with 2 athletes show.
        std::optional<TerritoryGaps> gaps;
        QStringList expected;
    };
    // The fixed order is categories, then panel, then missing chiefs, then territory. Both
    // findings of one category stay next to each other before the next category starts. The counts
    // 1, 11 and 21 cover the Russian plural: 1 and 21 take «команды», 11 takes «команд».
    const std::vector<Case> cases = {
        {"nothing set up",
         u"other"_s,
         {},
         {},
         std::nullopt,
         {u"Не выбран ни один зачёт"_s, u"Не назначен главный судья"_s, u"Не назначен главный секретарь"_s}},
        {"three crews are enough", u"other"_s, {{kR4Men, disciplineIds(), 3}}, fullPanel, std::nullopt, {}},
        {"small category and missing disciplines at a federal level",
         u"ЧР"_s,
         {small, noCombined},
         fullPanel,
         std::nullopt,
         {u"«R4 мужчины»: заявлено команд — 2, по правилам нужно не менее 3 (II.3.1)"_s,
          u"«R6 юниорки до 20 лет»: на ЧР обязательны все дисциплины, не выбраны: Слалом, Многоборье (I.4.1)"_s}},
        {"disciplines are optional below federal level",
         u"other"_s,
         {noCombined},
         fullPanel,
         std::nullopt,
         {}},
        {"both findings of one category stay together",
         u"КР"_s,
         {{kR4Women, {u"sprint"_s, u"parallel"_s, u"slalom"_s, u"long"_s}, 0}, small},
         fullPanel,
         std::nullopt,
         {u"«R4 женщины»: заявлено команд — 0, по правилам нужно не менее 3 (II.3.1)"_s,
          u"«R4 женщины»: на КР обязательны все дисциплины, не выбраны: Многоборье (I.4.1)"_s,
          u"«R4 мужчины»: заявлено команд — 2, по правилам нужно не менее 3 (II.3.1)"_s}},
        {"panel findings, then missing chiefs",
         u"other"_s,
         {{kR4Men, disciplineIds(), 3}},
         {{u"Иванов И."_s, {u"chief_judge"_s, u"secretary"_s}},
          {u"Петров П."_s, {u"deputy_chief_secretary"_s}},
          {u"Сидоров С."_s, {u"deputy_chief_secretary"_s}}},
         std::nullopt,
         {u"Иванов И.: должность «Главный судья» нельзя совмещать с другими (III.6.1)"_s,
          u"«Зам. главного секретаря» назначен нескольким судьям: Петров П., Сидоров С."_s,
          u"Не назначен главный секретарь"_s}},
        {"territory gaps of one team and one athlete",
         u"ЧР"_s,
         {{kR4Men, disciplineIds(), 3}},
         fullPanel,
         TerritoryGaps{TerritoryLevel::Region, 1, 1},
         {u"У 1 команды не указан субъект РФ — в протоколе колонка будет пустой"_s,
          u"У 1 спортсмена не указан субъект РФ — в протоколе колонка будет пустой"_s}},
        {"eleven teams, no athlete",
         u"other"_s,
         {{kR4Men, disciplineIds(), 3}},
         fullPanel,
         TerritoryGaps{TerritoryLevel::District, 11, 0},
         {u"У 11 команд не указан район или город — в протоколе колонка будет пустой"_s}},
        {"twenty-one teams, five athletes",
         u"international"_s,
         {{kR4Men, disciplineIds(), 3}},
         fullPanel,
         TerritoryGaps{TerritoryLevel::Country, 21, 5},
         {u"У 21 команды не указана страна — в протоколе колонка будет пустой"_s,
          u"У 5 спортсменов не указана страна — в протоколе колонка будет пустой"_s}},
        {"everything at once",
         u"ВС"_s,
         {},
         {{u"Иванов И."_s, {u"chief_secretary"_s, u"starter"_s}}},
         TerritoryGaps{TerritoryLevel::Region, 0, 2},
         {u"Не выбран ни один зачёт"_s,
          u"Иванов И.: должность «Главный секретарь» нельзя совмещать с другими (III.6.1)"_s,
          u"Не назначен главный судья"_s,
          u"У 2 спортсменов не указан субъект РФ — в протоколе колонка будет пустой"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Issue> issues = checkCompetition(c.level, c.categories, c.panel, c.gaps);
        QStringList messages;
        for (const Issue& issue : issues) {
            // checkPanel returns its findings as errors, but the same texts must arrive here as
            // warnings. The level is checked separately because the final comparison looks at
            // texts only.
            EXPECT_EQ(issue.level, IssueLevel::Warning) << issue.message.toStdString();
            messages.append(issue.message);
        }
        EXPECT_EQ(messages, c.expected);
    }
}

// ---- Crew ------------------------------------------------------------------

TEST(ChecksCrew, FindsEachRuleInOrder)
{
    const CrewEntryMember ivanov = man(u"Иванов И."_s);
    const CrewEntryMember petrova = woman(u"Петрова А."_s);
    // Born on the last day of 2008, so still 15 at the start on 10 January 2024, but turning 16
    // that year. That is one over the limit of the group up to 16, which goes by the year.
    const CrewEntryMember young = man(u"Юнов Ю."_s, u"2008-12-31"_s);
    const CrewEntryMember noBirth = man(u"Безднев Б."_s);
    const CategoryKey r4u16Men{u"R4"_s, u"u16"_s, u"M"_s};

    struct Case {
        const char* name;
        CategoryKey category;
        std::vector<CrewEntryMember> members;
        std::vector<CrewEntry> comparison;
        // An empty date turns the age check off, so most cases need no birth dates.
        QString startDate;
        std::vector<Issue> expected;
    };
    // Findings come in a fixed order: main members, reserves, duplicates, other crews, age. In the
    // last case five main members and two reserves are reported first. The athlete listed twice
    // then gives one duplicate finding, but two about the other crew and two about age, one for
    // each appearance. A women-only crew is reported only once it is complete: three women in an
    // R4 men's crew give just the warning about numbers.
    const std::vector<Case> cases = {
        {"full men's crew", kR4Men, men(4), {}, {}, {}},
        {"too many main members",
         kR4Men,
         men(5),
         {},
         {},
         {err(u"В экипаже R4 должно быть 4 основных гребцов, указано 5 (II.2.1)"_s)}},
        {"one reserve is allowed", kR6Men, join(men(6), {reserve(man(u"Запасов З."_s))}), {}, {}, {}},
        {"two reserves",
         kR6Men,
         join(men(6), {reserve(man(u"Запасов З."_s)), reserve(man(u"Резервов Р."_s))}),
         {},
         {},
         {err(u"Допускается не более одного запасного (II.2.2)"_s)}},
        {"incomplete crew", kR6Men, men(5), {}, {}, {warn(u"Состав неполный: 5 из 6 основных"_s)}},
        {"the same athlete twice, the reserve included",
         kR4Men,
         join(men(3), {ivanov, reserve(ivanov)}),
         {},
         {},
         {err(u"Иванов И. указан(а) в экипаже дважды"_s, ivanov.personId)}},
        {"a man in a women's crew, even as reserve",
         kR4Women,
         join(women(4), {reserve(ivanov)}),
         {},
         {},
         {mixed(ivanov)}},
        {"women with a male reserve in a men's crew", kR4Men, join(women(4), {reserve(ivanov)}), {}, {}, {}},
        {"women only in a men's crew", kR4Men, women(4), {}, {}, {err(kWomenOnly)}},
        {"an incomplete women-only men's crew is only incomplete",
         kR4Men,
         women(3),
         {},
         {},
         {warn(u"Состав неполный: 3 из 4 основных"_s)}},
        {"entered in another crew, this crew itself ignored",
         kR4Men,
         join(men(3), {petrova}),
         {entry(1, u"№1 Вега"_s, join(men(3), {petrova}), u"R4 мужчины"_s),
          entry(2, u"№2 Алтай"_s, join(women(3), {petrova}), u"R4 женщины"_s),
          entry(3, u"Катунь"_s, {petrova})},
         {},
         {alreadyIn(petrova, u"№2 Алтай"_s, u"R4 женщины"_s), alreadyIn(petrova, u"Катунь"_s)}},
        {"age outside the group",
         r4u16Men,
         join(men(3), {young}),
         {},
         u"2024-01-10"_s,
         {warn(u"Гребцов1 И.: Не указана дата рождения — возраст не проверен"_s, u"id:Гребцов1 И."_s),
          warn(u"Гребцов2 И.: Не указана дата рождения — возраст не проверен"_s, u"id:Гребцов2 И."_s),
          warn(u"Гребцов3 И.: Не указана дата рождения — возраст не проверен"_s, u"id:Гребцов3 И."_s),
          warn(u"Юнов Ю.: в 2024 году исполняется 16 — для группы «до 16 лет» нужно 12–15 лет (II.1.1)"_s,
               young.personId)}},
        {"no age finding without a start date", r4u16Men, join(men(3), {noBirth}), {}, {}, {}},
        {"every rule at once, in order",
         r4u16Men,
         {young, young, man(u"Б."_s, u"2010-01-01"_s), man(u"В."_s, u"2010-01-01"_s), man(u"Г."_s, u"2010-01-01"_s),
          reserve(woman(u"Д."_s, u"2010-01-01"_s)), reserve(woman(u"Е."_s, u"2010-01-01"_s))},
         {entry(9, u"№9 Бия"_s, {young}, u"R4 юниорки до 16 лет"_s)},
         u"2024-01-10"_s,
         {err(u"В экипаже R4 должно быть 4 основных гребцов, указано 5 (II.2.1)"_s),
          err(u"Допускается не более одного запасного (II.2.2)"_s),
          err(u"Юнов Ю. указан(а) в экипаже дважды"_s, young.personId),
          alreadyIn(young, u"№9 Бия"_s, u"R4 юниорки до 16 лет"_s),
          alreadyIn(young, u"№9 Бия"_s, u"R4 юниорки до 16 лет"_s),
          warn(u"Юнов Ю.: в 2024 году исполняется 16 — для группы «до 16 лет» нужно 12–15 лет (II.1.1)"_s,
               young.personId),
          warn(u"Юнов Ю.: в 2024 году исполняется 16 — для группы «до 16 лет» нужно 12–15 лет (II.1.1)"_s,
               young.personId)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The crew under test has id 1 in every case. A comparison entry with id 1 is therefore
        // the crew itself and must be skipped, even though it lists the same people.
        const CrewEntry crew = entry(1, u"№1 Вега"_s, c.members);
        EXPECT_EQ(checkCrew(c.category, crew, c.comparison, c.startDate), c.expected);
    }
}

// ---- Age -------------------------------------------------------------------

TEST(ChecksAge, AgeByYearAndByFirstDay)
{
    struct Case {
        QString birthDate;
        QString startDate;
        QString group;
        // nullopt means there is nothing to object to, which covers both a fitting age and a check
        // that cannot be made for lack of a start date or a known group.
        std::optional<QString> expected;
    };
    // Two ways of counting are covered. The u groups and open use the start year minus the birth
    // year: 2024 − 2008 = 16 is refused for u16 whatever the day. The gv groups use full years on
    // the first day: born 2008-12-31 is 15 on 2024-01-10 and fits gv14. For gv18, born 1988-07-06
    // is still 35 on 2024-07-05 and passes, while one day earlier makes 36 and fails.
    const std::vector<Case> cases = {
        {u"2008-12-31"_s, u"2024-01-10"_s, u"u16"_s,
         u"в 2024 году исполняется 16 — для группы «до 16 лет» нужно 12–15 лет (II.1.1)"_s},
        {u"2008-12-31"_s, u"2024-01-10"_s, u"gv14"_s, std::nullopt},
        {u"2009-01-01"_s, u"2024-12-31"_s, u"u16"_s, std::nullopt},
        {u"2012-06-01"_s, u"2024-01-10"_s, u"u16"_s, std::nullopt},
        {u"2013-01-01"_s, u"2024-01-10"_s, u"u16"_s,
         u"в 2024 году исполняется 11 — для группы «до 16 лет» нужно 12–15 лет (II.1.1)"_s},
        {u"2010-05-05"_s, u"2024-07-05"_s, u"open"_s,
         u"в 2024 году исполняется 14 — для группы «мужчины, женщины» нужно от 15 лет (II.1.1)"_s},
        {u"1950-05-05"_s, u"2024-07-05"_s, u"open"_s, std::nullopt},
        {u"2004-12-31"_s, u"2024-01-01"_s, u"u20"_s, u"в 2024 году исполняется 20 — для группы «до 20 лет» нужно "
                                                     "14–19 лет (II.1.1)"_s},
        // Birthday on the first day counts as reached.
        {u"2006-07-05"_s, u"2024-07-05"_s, u"gv14"_s,
         u"на 05.07.2024 исполнится 18 полных лет — для группы «14–17 лет» нужно 14–17 лет"_s},
        {u"2006-07-06"_s, u"2024-07-05"_s, u"gv14"_s, std::nullopt},
        {u"2006-08-01"_s, u"2024-07-05"_s, u"gv18"_s,
         u"на 05.07.2024 исполнится 17 полных лет — для группы «18–35 лет» нужно 18–35 лет"_s},
        {u"2006-07-05"_s, u"2024-07-05"_s, u"gv18"_s, std::nullopt},
        {u"1988-07-06"_s, u"2024-07-05"_s, u"gv18"_s, std::nullopt},
        {u"1988-07-05"_s, u"2024-07-05"_s, u"gv18"_s,
         u"на 05.07.2024 исполнится 36 полных лет — для группы «18–35 лет» нужно 18–35 лет"_s},
        {QString(), u"2024-07-05"_s, u"u20"_s, u"Не указана дата рождения — возраст не проверен"_s},
        {QString(), QString(), u"u20"_s, std::nullopt},
        {u"2000-01-01"_s, QString(), u"u16"_s, std::nullopt},
        {u"2000-01-01"_s, u"2024-07-05"_s, u"no-such-group"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the three inputs identify a failing one.
        SCOPED_TRACE((c.birthDate + u" / "_s + c.startDate + u" / "_s + c.group).toStdString());
        EXPECT_EQ(checkAge(c.birthDate, c.startDate, c.group), c.expected);
    }
}

// A group without an upper limit reads «от 15 лет» instead of a range, and an unknown group gives
// an empty text rather than an error.
TEST(ChecksAge, RangeTexts)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {u"open"_s, u"от 15 лет"_s}, {u"u26"_s, u"17–25 лет"_s},   {u"u16"_s, u"12–15 лет"_s},
        {u"gv14"_s, u"14–17 лет"_s}, {u"gv18"_s, u"18–35 лет"_s}, {u"none"_s, QString()},
    };
    for (const auto& [group, text] : cases)
        EXPECT_EQ(ageRangeText(group), text) << group.toStdString();
}

// ---- Adding a member -------------------------------------------------------

TEST(ChecksAdd, OnlyNewErrorsBlockAnAddition)
{
    const CrewEntryMember ivanov = man(u"Иванов И."_s);
    const CrewEntryMember petrov = man(u"Петров П."_s);
    const CrewEntryMember petrova = woman(u"Петрова А."_s);
    struct Case {
        const char* name;
        CategoryKey category;
        std::vector<CrewEntryMember> members;
        CrewEntryMember added;
        std::vector<CrewEntry> comparison;
        std::vector<Issue> expected;
    };
    // What blocks is an error that the crew did not have before. Five main members already break
    // the rule, so a reserve adds nothing new; a sixth main member changes the text from 5 to 6
    // and counts as new. In the mixed women's crew only the man being added is named, not the one
    // already there. Three women are merely incomplete, and the fourth completes a women-only crew
    // and brings that error.
    const std::vector<Case> cases = {
        {"a reserve for an oversized crew", kR4Men, men(5), reserve(ivanov), {}, {}},
        {"a sixth main member",
         kR4Men,
         men(5),
         ivanov,
         {},
         {err(u"В экипаже R4 должно быть 4 основных гребцов, указано 6 (II.2.1)"_s)}},
        {"someone already in the crew",
         kR4Men,
         {ivanov},
         reserve(ivanov),
         {},
         {err(u"Иванов И. указан(а) в экипаже дважды"_s, ivanov.personId)}},
        {"a man into a women's crew", kR4Women, women(2), ivanov, {}, {mixed(ivanov)}},
        {"a second man into a mixed women's crew",
         kR4Women,
         join(women(2), {ivanov}),
         petrov,
         {},
         {mixed(petrov)}},
        {"a fourth woman into a men's crew", kR4Men, women(3), petrova, {}, {err(kWomenOnly)}},
        {"someone entered elsewhere",
         kR4Men,
         men(2),
         petrova,
         {entry(7, u"№7 Бия"_s, {petrova}, u"R4 женщины"_s)},
         {alreadyIn(petrova, u"№7 Бия"_s, u"R4 женщины"_s)}},
        {"warnings never block", kR4Men, {}, ivanov, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CrewEntry crew = entry(1, u"№1 Вега"_s, c.members);
        // A start date is passed, so the age check is active. The members have no birth dates, and
        // the expected lists still hold errors only.
        EXPECT_EQ(newErrorsOnAdd(c.category, crew, c.added, c.comparison, u"2024-07-05"_s), c.expected);
    }
}

// ---- Line-up ---------------------------------------------------------------

TEST(ChecksLineup, FindsLengthMembershipAndSex)
{
    // Four main members and one reserve; the women's crew gets the same man as its reserve, so a
    // single id r serves both.
    const std::vector<CrewEntryMember> menCrew = join(men(4), {reserve(man(u"Запасов З."_s))});
    const std::vector<CrewEntryMember> womenCrew = join(women(4), {reserve(man(u"Запасов З."_s))});
    // Written out by hand, these ids must match what man() and men() build from the names. If the
    // naming there changes, every line-up below turns into one of strangers.
    const QString m1 = u"id:Гребцов1 И."_s, m2 = u"id:Гребцов2 И."_s, m3 = u"id:Гребцов3 И."_s,
                  m4 = u"id:Гребцов4 И."_s, r = u"id:Запасов З."_s;
    const QString w1 = u"id:Гребцова1 А."_s, w2 = u"id:Гребцова2 А."_s, w3 = u"id:Гребцова3 А."_s,
                  w4 = u"id:Гребцова4 А."_s;

    struct Case {
        const char* name;
        CategoryKey category;
        std::vector<CrewEntryMember> members;
        QStringList lineup;
        std::vector<Issue> expected;
    };
    // A stranger is reported at each appearance, a repeated person once: ghost, m2, ghost, m4, m3
    // gives two findings for the stranger and one for the duplicate. Having no name in the crew,
    // the stranger is shown by id. A man in a women's line-up is again reported for each
    // appearance. The rule about women-only crews stays silent while a stranger is present, since
    // that person's sex is not known.
    const std::vector<Case> cases = {
        {"main members", kR4Men, menCrew, {m1, m2, m3, m4}, {}},
        {"reserve comes in", kR4Men, menCrew, {m1, m2, r, m4}, {}},
        {"too short", kR4Men, menCrew, {m1, m2, m3}, {err(u"В составе на дисциплину 3 из 4 гребцов (II.2.4)"_s)}},
        {"a stranger",
         kR4Men,
         menCrew,
         {m1, m2, u"ghost"_s, m4},
         {err(u"ghost не заявлен в составе экипажа (II.2.3)"_s, u"ghost"_s)}},
        {"a member twice",
         kR4Men,
         menCrew,
         {m1, m2, m1, m4},
         {err(u"Гребцов1 И. указан(а) в составе дважды"_s, m1)}},
        {"a stranger twice",
         kR4Men,
         menCrew,
         {u"ghost"_s, m2, u"ghost"_s, m4, m3},
         {err(u"В составе на дисциплину 5 из 4 гребцов (II.2.4)"_s),
          err(u"ghost не заявлен в составе экипажа (II.2.3)"_s, u"ghost"_s),
          err(u"ghost не заявлен в составе экипажа (II.2.3)"_s, u"ghost"_s),
          err(u"ghost указан(а) в составе дважды"_s, u"ghost"_s)}},
        {"a man races for women", kR4Women, womenCrew, {w1, w2, r, w4}, {mixed(man(u"Запасов З."_s))}},
        {"women only for men",
         kR4Men,
         join(menCrew, women(4)),
         {w1, w2, w3, w4},
         {err(kWomenOnly)}},
        {"women and a stranger are judged on the stranger only",
         kR4Men,
         join(menCrew, women(4)),
         {w1, w2, w3, u"ghost"_s},
         {err(u"ghost не заявлен в составе экипажа (II.2.3)"_s, u"ghost"_s)}},
        {"every rule at once, in order",
         kR4Women,
         womenCrew,
         {r, u"ghost"_s, r},
         {err(u"В составе на дисциплину 3 из 4 гребцов (II.2.4)"_s),
          err(u"ghost не заявлен в составе экипажа (II.2.3)"_s, u"ghost"_s),
          err(u"Запасов З. указан(а) в составе дважды"_s, r), mixed(man(u"Запасов З."_s)),
          mixed(man(u"Запасов З."_s))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkLineup(c.category, c.members, c.lineup), c.expected);
    }
}

// ---- All crews -------------------------------------------------------------

TEST(ChecksAllCrews, ComparesCategoriesOfTheSameClassAndAgeAndPrefixes)
{
    const CrewEntryMember mikhailov = man(u"Михайлов М."_s);
    const CrewEntryMember petrova = woman(u"Петрова А."_s);
    const std::vector<Category> categories = {
        {1, u"R4"_s, u"open"_s, u"M"_s, disciplineIds()},
        {2, u"R4"_s, u"open"_s, u"F"_s, disciplineIds()},
        {3, u"R6"_s, u"open"_s, u"M"_s, disciplineIds()},
        {4, u"R4"_s, u"u20"_s, u"M"_s, disciplineIds()},
    };
    // Михайлов and Петрова are in both R4 open crews and must be reported from each side. Петрова
    // is also in the R6 crew, which shares two numbered men with the first one as well, but
    // another boat class does not count. Category 4 has no entry in the map, which must be
    // accepted. All crews are complete, so no warnings about numbers mix in.
    const std::map<CategoryId, std::vector<CrewEntry>> entries = {
        {1, {entry(10, u"№1 Вега"_s, join({mikhailov}, join(men(2), {petrova})))}},
        {2, {entry(20, u"№1 Алтай"_s, join({petrova}, join(women(3), {reserve(mikhailov)})))}},
        {3, {entry(30, u"№2 Вега"_s, join({petrova}, men(5)))}},
    };
    const QString men4 = u"R4 мужчины, №1 Вега: "_s;
    const QString women4 = u"R4 женщины, №1 Алтай: "_s;
    // Takes the finding by value and changes only its text; level, person and code stay as the
    // builders set them.
    const auto prefixed = [](const QString& prefix, Issue issue) {
        issue.message = prefix + issue.message;
        return issue;
    };
    // Findings run category by category and, within one rule, in member order. In the women's crew
    // the finding about the man comes before those about other crews, although he is listed last
    // as the reserve.
    const std::vector<Issue> expected = {
        prefixed(men4, alreadyIn(mikhailov, u"№1 Алтай"_s, u"R4 женщины"_s)),
        prefixed(men4, alreadyIn(petrova, u"№1 Алтай"_s, u"R4 женщины"_s)),
        prefixed(women4, mixed(mikhailov)),
        prefixed(women4, alreadyIn(petrova, u"№1 Вега"_s, u"R4 мужчины"_s)),
        prefixed(women4, alreadyIn(mikhailov, u"№1 Вега"_s, u"R4 мужчины"_s)),
    };
    // The empty start date keeps the age check out, as these members have no birth dates.
    EXPECT_EQ(checkAllCrews(categories, entries, {}), expected);
}

// The inherited fixture supplies the database and the helpers that fill it with categories,
// athletes, teams and crews.
class ChecksFile : public test::CompetitionFixture {};

TEST_F(ChecksFile, AllCrewsOfCrewsReadFromTheFile)
{
    // Only the first athlete is outside the group: 2024 − 2008 = 16, while the other three give
    // 2024 − 2010 = 14 within 12–15. The three share a surname and a birth date, yet must count as
    // separate people, or a duplicate would be reported.
    const CategoryId cat = category(u"R4"_s, u"u16"_s, u"M"_s);
    const QString young = athlete(u"Юнов"_s, u"M"_s, u"2008-12-31"_s);
    QStringList members{young};
    for (int i = 0; i < 3; ++i)
        members.append(athlete(u"Ровесник"_s, u"M"_s, u"2010-03-03"_s));
    crew(cat, team(u"Бия"_s), 4, members);

    // crewEntry turns each stored crew into the form the checks take. The expected text proves the
    // result: number 4 and team Бия become the label «№4 Бия», and the person is the id that
    // athlete() returned.
    std::map<CategoryId, std::vector<CrewEntry>> entries;
    for (const Crew& c : listCrews(db, cat))
        entries[cat].push_back(crewEntry(c));
    EXPECT_EQ(checkAllCrews(listCategories(db), entries, u"2024-01-10"_s),
              std::vector<Issue>{warn(u"R4 юноши до 16 лет, №4 Бия: Юнов И.П.: в 2024 году исполняется 16 — "
                                      "для группы «до 16 лет» нужно 12–15 лет (II.1.1)"_s,
                                      young)});
}

// ---- Small predicates ------------------------------------------------------

TEST(ChecksPredicates, MixedCrewAndSameClassAndAge)
{
    // A crew is mixed once both sexes occur in it, and the reserve counts: four women with a male
    // reserve are mixed. An empty crew is not.
    EXPECT_FALSE(isMixedCrew(entry(1, u"a"_s, men(4))));
    EXPECT_FALSE(isMixedCrew(entry(1, u"a"_s, women(4))));
    EXPECT_FALSE(isMixedCrew(entry(1, u"a"_s, {})));
    EXPECT_TRUE(isMixedCrew(entry(1, u"a"_s, join(men(4), {woman(u"Ж."_s)}))));
    EXPECT_TRUE(isMixedCrew(entry(1, u"a"_s, join(women(4), {reserve(man(u"М."_s))}))));

    // Sex is ignored, so men's and women's categories of one class and age group belong together,
    // and a category matches itself. A different boat class or age group is enough to separate
    // them.
    EXPECT_TRUE(sameClassAndAge(kR4Men, kR4Women));
    EXPECT_TRUE(sameClassAndAge(kR4Men, kR4Men));
    EXPECT_FALSE(sameClassAndAge(kR4Men, kR6Men));
    EXPECT_FALSE(sameClassAndAge(kR4Men, {u"R4"_s, u"u20"_s, u"M"_s}));
}

} // namespace
} // namespace plyx
