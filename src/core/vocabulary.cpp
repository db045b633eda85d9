/*
 * Holds the program's fixed lists of ids and labels and the lookups over them. The tables are
 * function-local statics, built on the first call and handed out by const reference, so a row
 * pointer or reference from a lookup stays valid while the program runs. Row lookups share one
 * linear scan, and the label functions built on it show the raw id when no row matches. Order
 * carries meaning in several tables: the first template, the last rules edition, the first
 * territory mode and the index of a judge position are all read by position.
 */
#include "core/vocabulary.h"

#include <algorithm>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// Works for any row type with an id member. The result points into the vector passed in, so that
// vector must outlive the pointer and must not be a temporary. With duplicate ids the first row
// wins.
template <typename Row>
const Row* findById(const std::vector<Row>& rows, const QString& id)
{
    // Ids are compared exactly, case included, so "r4" would not match "R4".
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == id; });
    return it == rows.end() ? nullptr : &*it;
}

} // namespace

// ---- Competition templates -------------------------------------------------

const std::vector<CompetitionTemplate>& competitionTemplates()
{
    // Rows are positional aggregates: a new member in the middle of CompetitionTemplate shifts
    // every value after it. The standard row has to stay first, because templateById falls back to
    // the front of the list. Age group ids here must exist in ageGroups(), or labels show the bare
    // id.
    static const std::vector<CompetitionTemplate> templates = {
        {
            u"standard"_s,
            u"Стандартное соревнование"_s,
            u"По правилам ФРР: возрастные группы по разделу II"_s,
            QString(),
            {u"open"_s, u"u26"_s, u"u24"_s, u"u20"_s, u"u16"_s},
            {u"R4"_s, u"R6"_s},
            true,
            QString(),
            std::nullopt,
        },
        {
            u"gornaya-voda"_s,
            u"Фестиваль «Горная вода»"_s,
            u"Правила ФРР, но свои возрастные группы: 14–17 и 18–35 лет, возраст — полных лет "
            u"на первый день соревнований"_s,
            u"Горная вода"_s,
            {u"gv18"_s, u"gv14"_s},
            {u"R6"_s},
            false,
            u"с возрастными группами по Положению фестиваля «Горная вода»"_s,
            TemplateDefaults{u"other"_s, true},
        },
    };
    return templates;
}

const CompetitionTemplate& templateById(const QString& id)
{
    // Bound by reference on purpose: a copy of the vector would die at return and leave the
    // returned row dangling.
    const auto& templates = competitionTemplates();
    if (const auto* found = findById(templates, id))
        return *found;
    // An empty id matches no row and ends here too, so callers get a usable template without a
    // null check.
    return templates.front();
}

// ---- Rules editions --------------------------------------------------------

const std::vector<RulesEdition>& rulesEditions()
{
    // A newer edition goes at the end, since the last row is the current one. Older rows must
    // stay, or files that name them would show the id instead of the label.
    static const std::vector<RulesEdition> editions = {
        {u"minsport-349-2022"_s,
         u"Правила вида спорта «рафтинг», приказ Минспорта России от 15.04.2022 № 349"_s},
    };
    return editions;
}

const QString& currentRulesEditionId()
{
    // Needs at least one row in the table; back() on an empty vector is undefined.
    return rulesEditions().back().id;
}

QString rulesEditionLabel(const QString& id)
{
    // Returns by value because the fallback is the caller's own argument, which may be a
    // temporary.
    const auto* edition = findById(rulesEditions(), id);
    return edition ? edition->label : id;
}

// ---- Fixed defaults --------------------------------------------------------

const QString& defaultCountry()
{
    static const QString value = u"Россия"_s;
    return value;
}

const QString& noSportRank()
{
    // The same text closes sportRanks() and is written into athlete.sport_rank by version 2 of the
    // competition schema. These are separate literals, so a change here does not reach them.
    static const QString value = u"б/р"_s;
    return value;
}

const QString& noJudgeCategory()
{
    // Matches the last entry of judgeCategories() and the column default of judge.judge_category
    // in the competition schema, again as separate literals.
    static const QString value = u"б/к"_s;
    return value;
}

// ---- Boat classes ----------------------------------------------------------

const QStringList& boatClasses()
{
    static const QStringList classes = {u"R4"_s, u"R6"_s};
    return classes;
}

// The sizes are not derived from boatClasses(): a class added there keeps returning 0 here until
// it gets its own branch.
int crewSize(const QString& boatClass)
{
    if (boatClass == u"R4")
        return 4;
    if (boatClass == u"R6")
        return 6;
    return 0;
}

// ---- Age groups and sex ----------------------------------------------------

const QString& AgeGroup::label(const QString& sex) const
{
    // The three returns are references to members, so the text lives only as long as this
    // AgeGroup. For rows of ageGroups() that is the whole run.
    if (sex == u"M")
        return labelM;
    if (sex == u"F")
        return labelF;
    return shortLabel;
}

const std::vector<AgeGroup>& ageGroups()
{
    // The upper bound is the last age that fits: "до 26 лет" carries 25, so by the year rule a
    // start in 2024 takes birth year 1999 (25) but not 1998 (26). Ranges overlap, so an age does
    // not pick a group: 17 lies within open, u26, u24, u20 and gv14.
    static const std::vector<AgeGroup> groups = {
        {u"open"_s, 15, std::nullopt, AgeBy::Year, u"мужчины, женщины"_s, u"мужчины"_s, u"женщины"_s},
        {u"u26"_s, 17, 25, AgeBy::Year, u"до 26 лет"_s, u"юниоры до 26 лет"_s, u"юниорки до 26 лет"_s},
        {u"u24"_s, 14, 23, AgeBy::Year, u"до 24 лет"_s, u"юниоры до 24 лет"_s, u"юниорки до 24 лет"_s},
        {u"u20"_s, 14, 19, AgeBy::Year, u"до 20 лет"_s, u"юниоры до 20 лет"_s, u"юниорки до 20 лет"_s},
        {u"u16"_s, 12, 15, AgeBy::Year, u"до 16 лет"_s, u"юноши до 16 лет"_s, u"девушки до 16 лет"_s},
        {u"gv14"_s, 14, 17, AgeBy::FirstDay, u"14–17 лет"_s, u"юноши 14–17 лет"_s, u"девушки 14–17 лет"_s},
        {u"gv18"_s, 18, 35, AgeBy::FirstDay, u"18–35 лет"_s, u"мужчины 18–35 лет"_s, u"женщины 18–35 лет"_s},
    };
    return groups;
}

// Finds the festival groups gv14 and gv18 as well as the standard ones.
const AgeGroup* ageGroupById(const QString& id)
{
    return findById(ageGroups(), id);
}

const QStringList& standardAgeGroupOrder()
{
    // Repeats the age group list of the standard template as a literal of its own. gv14 and gv18
    // are absent, so code that walks this list does not meet the festival groups.
    static const QStringList order = {u"open"_s, u"u26"_s, u"u24"_s, u"u20"_s, u"u16"_s};
    return order;
}

const QStringList& sexes()
{
    // The competition schema accepts exactly these two values in its sex columns.
    static const QStringList values = {u"M"_s, u"F"_s};
    return values;
}

QString sexLabel(const QString& sex)
{
    if (sex == u"M")
        return u"Мужской"_s;
    if (sex == u"F")
        return u"Женский"_s;
    return sex;
}

// ---- Disciplines -----------------------------------------------------------

const std::vector<Discipline>& disciplines()
{
    // "combined" is the standing over the other disciplines and has no place in
    // disciplineRunOrder(), so this list is one longer than the run order.
    static const std::vector<Discipline> rows = {
        {u"sprint"_s, u"Спринт"_s},
        {u"parallel"_s, u"Параллельный спринт"_s},
        {u"slalom"_s, u"Слалом"_s},
        {u"long"_s, u"Длинная гонка"_s},
        {u"combined"_s, u"Многоборье"_s},
    };
    return rows;
}

const QStringList& disciplineIds()
{
    // The lambda runs once and copies the ids out of disciplines(), so the two lists cannot drift
    // apart. Calling disciplines() here is what guarantees that its table exists before this one
    // is filled.
    static const QStringList ids = [] {
        QStringList list;
        for (const auto& discipline : disciplines())
            list << discipline.id;
        return list;
    }();
    return ids;
}

QString disciplineLabel(const QString& id)
{
    const auto* discipline = findById(disciplines(), id);
    return discipline ? discipline->label : id;
}

// ---- Territory -------------------------------------------------------------

QString territoryLevelId(TerritoryLevel level)
{
    // There is no default branch, so a compiler with switch warnings on can point out an
    // enumerator that was added but not handled.
    switch (level) {
    case TerritoryLevel::Country:
        return u"country"_s;
    case TerritoryLevel::Region:
        return u"region"_s;
    case TerritoryLevel::District:
        return u"district"_s;
    }
    // Reached only by a value outside the enumerators, such as a cast integer; without it the
    // function would run off its end, which is undefined.
    return u"district"_s;
}

// Inverse of territoryLevelId. "auto" gives nullopt as well, because it is a mode and not a level:
// the caller then has to take the level from CompetitionLevel::autoTerritory.
std::optional<TerritoryLevel> territoryLevelFromId(const QString& id)
{
    if (id == u"country")
        return TerritoryLevel::Country;
    if (id == u"region")
        return TerritoryLevel::Region;
    if (id == u"district")
        return TerritoryLevel::District;
    return std::nullopt;
}

const std::vector<TerritoryMode>& territoryModes()
{
    // The ids after "auto" must equal the texts of territoryLevelId, so that a stored mode such as
    // "region" converts straight to TerritoryLevel::Region. "auto" must stay in front for
    // autoTerritoryMode().
    static const std::vector<TerritoryMode> modes = {
        {u"auto"_s, u"Автоматически по уровню соревнований"_s},
        {u"country"_s, u"Страна"_s},
        {u"region"_s, u"Субъект РФ"_s},
        {u"district"_s, u"Район, город"_s},
    };
    return modes;
}

const QString& autoTerritoryMode()
{
    return territoryModes().front().id;
}

const QStringList& federalSubjects()
{
    // Alphabetical by full name, so "Республика Татарстан" stands under Р and "Чеченская
    // Республика" under Ч. Nothing sorts the list at run time; a new entry has to be put in its
    // place by hand.
    static const QStringList subjects = {
        u"Алтайский край"_s, u"Амурская область"_s, u"Архангельская область"_s,
        u"Астраханская область"_s, u"Белгородская область"_s, u"Брянская область"_s,
        u"Владимирская область"_s, u"Волгоградская область"_s, u"Вологодская область"_s,
        u"Воронежская область"_s, u"Еврейская автономная область"_s, u"Забайкальский край"_s,
        u"Ивановская область"_s, u"Иркутская область"_s, u"Кабардино-Балкарская Республика"_s,
        u"Калининградская область"_s, u"Калужская область"_s, u"Камчатский край"_s,
        u"Карачаево-Черкесская Республика"_s, u"Кемеровская область"_s, u"Кировская область"_s,
        u"Костромская область"_s, u"Краснодарский край"_s, u"Красноярский край"_s,
        u"Курганская область"_s, u"Курская область"_s, u"Ленинградская область"_s,
        u"Липецкая область"_s, u"Магаданская область"_s, u"Москва"_s, u"Московская область"_s,
        u"Мурманская область"_s, u"Ненецкий автономный округ"_s, u"Нижегородская область"_s,
        u"Новгородская область"_s, u"Новосибирская область"_s, u"Омская область"_s,
        u"Оренбургская область"_s, u"Орловская область"_s, u"Пензенская область"_s,
        u"Пермский край"_s, u"Приморский край"_s, u"Псковская область"_s, u"Республика Адыгея"_s,
        u"Республика Алтай"_s, u"Республика Башкортостан"_s, u"Республика Бурятия"_s,
        u"Республика Дагестан"_s, u"Республика Ингушетия"_s, u"Республика Калмыкия"_s,
        u"Республика Карелия"_s, u"Республика Коми"_s, u"Республика Крым"_s,
        u"Республика Марий Эл"_s, u"Республика Мордовия"_s, u"Республика Саха (Якутия)"_s,
        u"Республика Северная Осетия — Алания"_s, u"Республика Татарстан"_s, u"Республика Тыва"_s,
        u"Республика Хакасия"_s, u"Ростовская область"_s, u"Рязанская область"_s,
        u"Самарская область"_s, u"Санкт-Петербург"_s, u"Саратовская область"_s,
        u"Сахалинская область"_s, u"Свердловская область"_s, u"Севастополь"_s,
        u"Смоленская область"_s, u"Ставропольский край"_s, u"Тамбовская область"_s,
        u"Тверская область"_s, u"Томская область"_s, u"Тульская область"_s, u"Тюменская область"_s,
        u"Удмуртская Республика"_s, u"Ульяновская область"_s, u"Хабаровский край"_s,
        u"Ханты-Мансийский автономный округ — Югра"_s, u"Челябинская область"_s,
        u"Чеченская Республика"_s, u"Чувашская Республика"_s, u"Чукотский автономный округ"_s,
        u"Ямало-Ненецкий автономный округ"_s, u"Ярославская область"_s,
    };
    return subjects;
}

// ---- Competition levels ----------------------------------------------------

const std::vector<CompetitionLevel>& competitionLevels()
{
    using enum TerritoryLevel;
    // The last column follows the reach of the event: international shows the country, national
    // and interregional events the region, and events within a region or below it the district.
    // The short ids are Cyrillic, and Latin letters of the same look would not match.
    static const std::vector<CompetitionLevel> levels = {
        {u"international"_s, u"Международные соревнования"_s, Country},
        {u"ЧР"_s, u"Чемпионат России"_s, Region},
        {u"КР"_s, u"Кубок России"_s, Region},
        {u"ПР"_s, u"Первенство России"_s, Region},
        {u"ВС"_s, u"Всероссийские соревнования"_s, Region},
        {u"interregional"_s, u"Межрегиональные соревнования (федеральный округ)"_s, Region},
        {u"region_champ"_s, u"Чемпионат субъекта РФ"_s, District},
        {u"region_first"_s, u"Первенство субъекта РФ"_s, District},
        {u"region_cup"_s, u"Кубок субъекта РФ"_s, District},
        {u"municipal"_s, u"Муниципальные, городские соревнования"_s, District},
        {u"other"_s, u"Другие соревнования"_s, District},
    };
    return levels;
}

const CompetitionLevel* competitionLevelById(const QString& id)
{
    return findById(competitionLevels(), id);
}

QString competitionLevelLabel(const QString& id)
{
    // The null check is needed because files may carry a level id that has no row here.
    const auto* level = competitionLevelById(id);
    return level ? level->label : id;
}

const QStringList& federalLevels()
{
    // Each id must also be a row of competitionLevels(). "interregional" is left out although it
    // shows the region like these four, so autoTerritory cannot stand in for this test.
    static const QStringList levels = {u"ЧР"_s, u"КР"_s, u"ПР"_s, u"ВС"_s};
    return levels;
}

bool isFederalLevel(const QString& id)
{
    return federalLevels().contains(id);
}

// ---- People ----------------------------------------------------------------

const QStringList& sportRanks()
{
    // Strength is given by position alone, so inserting a rank in the wrong place changes the
    // ranking without any error.
    static const QStringList ranks = {
        u"МСМК"_s, u"МС"_s, u"КМС"_s, u"I"_s, u"II"_s, u"III"_s, u"1ю"_s, u"2ю"_s, u"3ю"_s, u"б/р"_s,
    };
    return ranks;
}

const QStringList& judgeCategories()
{
    static const QStringList categories = {u"ССВК"_s, u"СС1К"_s, u"СС2К"_s, u"СС3К"_s, u"б/к"_s};
    return categories;
}

const QStringList& judgeGrades()
{
    // The first entry is repeated as the column default of judge.grade in version 14 of the
    // competition schema; the two have to be kept equal.
    static const QStringList grades = {
        u"отлично"_s, u"хорошо"_s, u"удовлетворительно"_s, u"неудовлетворительно"_s,
    };
    return grades;
}

// The flags are independent of each other. The technical delegate is single and exclusive yet not
// on the board, while the course chief is on the board and single but may hold another position.
// From "gate_senior" down all three are false. Moving a row changes positionRank for it and its
// neighbours.
const std::vector<JudgePosition>& judgePositions()
{
    // id, label, board, single, exclusive
    static const std::vector<JudgePosition> positions = {
        {u"tech_delegate"_s, u"Технический делегат"_s, false, true, true},
        {u"chief_judge"_s, u"Главный судья"_s, true, true, true},
        {u"chief_secretary"_s, u"Главный секретарь"_s, true, true, true},
        {u"deputy_chief_judge_org"_s, u"Зам. главного судьи по организационным вопросам"_s, true, true, false},
        {u"deputy_chief_judge_judging"_s, u"Зам. главного судьи по судейству"_s, true, true, true},
        {u"deputy_chief_secretary"_s, u"Зам. главного секретаря"_s, true, true, true},
        {u"course_chief"_s, u"Начальник дистанции"_s, true, true, false},
        {u"rescue_chief"_s, u"Начальник спасательной службы"_s, true, true, false},
        {u"gate_senior"_s, u"Старший судья на связке ворот (на буе)"_s, false, false, false},
        {u"start_senior"_s, u"Старший судья старта"_s, false, false, false},
        {u"finish_senior"_s, u"Старший судья финиша"_s, false, false, false},
        {u"info_senior"_s, u"Старший судья по информации"_s, false, false, false},
        {u"tech_commission"_s, u"Судья технической комиссии"_s, false, false, false},
        {u"course_setter"_s, u"Судья-постановщик"_s, false, false, false},
        {u"gate_judge"_s, u"Судья на воротах (на буе)"_s, false, false, false},
        {u"starter"_s, u"Стартер"_s, false, false, false},
        {u"starter_assistant"_s, u"Помощник стартера"_s, false, false, false},
        {u"finish_judge"_s, u"Судья финиша"_s, false, false, false},
        {u"timekeeper"_s, u"Судья-хронометрист"_s, false, false, false},
        {u"prestart_controller"_s, u"Предстартовый контролёр"_s, false, false, false},
        {u"informer"_s, u"Судья-информатор"_s, false, false, false},
        {u"secretary"_s, u"Секретарь"_s, false, false, false},
        {u"course_controller"_s, u"Судья-контролёр на дистанции"_s, false, false, false},
        {u"rescuer"_s, u"Судья-спасатель"_s, false, false, false},
        {u"dispatcher"_s, u"Судья-диспетчер"_s, false, false, false},
        {u"console_judge"_s, u"Судья на пульте"_s, false, false, false},
    };
    return positions;
}

const JudgePosition* judgePositionById(const QString& id)
{
    return findById(judgePositions(), id);
}

int positionRank(const QString& id)
{
    const auto& positions = judgePositions();
    // Searches here rather than through findById because the index is wanted, not the row. With 26
    // rows "chief_judge" gives 1, and an unknown id leaves the iterator at the end and gives 26,
    // so unknown ids tie with one another.
    const auto it = std::find_if(positions.begin(), positions.end(),
                                 [&](const JudgePosition& position) { return position.id == id; });
    return static_cast<int>(it - positions.begin());
}

QString positionLabel(const QString& id)
{
    const auto* position = judgePositionById(id);
    return position ? position->label : id;
}

// ---- Categories ------------------------------------------------------------

QString categoryLabel(const CategoryKey& key)
{
    const auto* group = ageGroupById(key.ageGroup);
    // {R6, gv14, F} gives "R6 девушки 14–17 лет". A known group with an unknown sex falls to the
    // short label, as in "R4 мужчины, женщины" for open; an unknown group drops the sex
    // altogether. The inner parentheses keep the conditional from swallowing the concatenation.
    return key.boatClass + u' ' + (group ? group->label(key.sex) : key.ageGroup);
}

// ---- Sport codes -----------------------------------------------------------

const std::vector<DisciplineCode>& defaultDisciplineCodes()
{
    // Also the source for seeding discipline_code in new and upgraded competition files. That
    // table has discipline and boat class as its key, so a pair listed twice here would make the
    // plain insert of version 4 fail.
    static const std::vector<DisciplineCode> codes = {
        {u"sprint"_s, u"R4"_s, u"1740091811Я"_s},
        {u"sprint"_s, u"R6"_s, u"1740101811Я"_s},
        {u"parallel"_s, u"R4"_s, u"1740051811Я"_s},
        {u"parallel"_s, u"R6"_s, u"1740061811Я"_s},
        {u"slalom"_s, u"R4"_s, u"1740031811Я"_s},
        {u"slalom"_s, u"R6"_s, u"1740041811Я"_s},
        {u"long"_s, u"R4"_s, u"1740011811Я"_s},
        {u"long"_s, u"R6"_s, u"1740021811Я"_s},
        {u"combined"_s, u"R4"_s, u"1740071811Я"_s},
        {u"combined"_s, u"R6"_s, u"1740081811Я"_s},
    };
    return codes;
}

QString defaultDisciplineCode(const QString& discipline, const QString& boatClass)
{
    for (const auto& entry : defaultDisciplineCodes()) {
        // Both parts must match: the code differs between R4 and R6 of the same discipline.
        if (entry.discipline == discipline && entry.boatClass == boatClass)
            return entry.code;
    }
    return QString();
}

// ---- Calendar words --------------------------------------------------------

const QStringList& monthNamesGenitive()
{
    // Zero-based, while QDate::month() counts from 1: May is month 5 and index 4.
    static const QStringList months = {
        u"января"_s, u"февраля"_s, u"марта"_s, u"апреля"_s, u"мая"_s, u"июня"_s,
        u"июля"_s, u"августа"_s, u"сентября"_s, u"октября"_s, u"ноября"_s, u"декабря"_s,
    };
    return months;
}

const QStringList& weekdayAbbreviations()
{
    // QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the day modulo 7 is the index:
    // Sunday 7 gives 0, Monday 1 gives 1.
    static const QStringList days = {u"вс"_s, u"пн"_s, u"вт"_s, u"ср"_s, u"чт"_s, u"пт"_s, u"сб"_s};
    return days;
}

} // namespace plyx
