/*
 * Fills a database with an invented rafting competition: its details, a panel of judges, and
 * categories with crews, start lists and, if asked for, results. fillDemoCompetition checks the
 * options and runs one DemoBuilder inside a transaction; the builder finishes one category before
 * it begins the next. Each step stores its data through the core functions, and later steps read
 * it back, so the sprint must be stored before the bracket is seeded and earlier results before a
 * rating order is made. One seeded generator supplies the random choices, so a draw added, removed
 * or moved changes those that follow it. The day schedules and the team ids are shared by the
 * categories.
 */
#include "core/demo.h"

#include "core/entities.h"
#include "core/lineups.h"
#include "core/parallel/parallel.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/startlists.h"
#include "core/text.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "db/Database.h"
#include "host/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// ---- Chance -------------------------------------------------------------------------------

// std::mt19937 is specified to the bit, unlike the standard distributions, so
// the numbers are drawn from the raw engine to give the same file everywhere.
class Chance {
public:
    explicit Chance(std::uint32_t seed) : m_engine(seed) {}

    // Both ends are included: between(5, 9) has a span of 5, so the remainder is 0 to 4 and the
    // result 5 to 9. high must not be below low, since a span of zero would divide by zero.
    int between(int low, int high)
    {
        return low + static_cast<int>(m_engine() % static_cast<std::uint32_t>(high - low + 1));
    }
    // Takes one number from the engine whether the answer is yes or no, so the answer itself does
    // not shift later draws.
    bool oneIn(int n) { return between(1, n) == 1; }
    // The list must not be empty, as between(0, -1) has no span. The result refers into the list,
    // which therefore has to outlive it.
    const QString& pick(const QStringList& list) { return list[between(0, int(list.size()) - 1)]; }

    // Walks from the last element down to the second and swaps each with one at or before its own
    // position. Three elements take two draws, for i = 2 and i = 1; an empty list or a single
    // element takes none. std::shuffle is no substitute, because its use of the engine is not
    // fixed by the standard.
    template <typename T>
    void shuffle(std::vector<T>& list)
    {
        for (std::size_t i = list.size(); i-- > 1;)
            std::swap(list[i], list[static_cast<std::size_t>(between(0, static_cast<int>(i)))]);
    }

    // Takes sixteen draws, one for each byte, so every new record moves the engine on by the same
    // amount.
    QString uuid()
    {
        QByteArray bytes(16, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(m_engine() & 0xFF);
        // A version 4 (random) UUID, as the program gives to new records.
        bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
        // Sets the two top bits to 10, the variant that goes with version 4; the fourth group of
        // the text then begins with 8, 9, a or b.
        bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
        return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
    }

private:
    std::mt19937 m_engine;
};

// ---- Names, teams and places ------------------------------------------------------------------

const QStringList& maleFirstNames()
{
    // Built once, on the first call, and picked from by position: adding or reordering names
    // changes what a given seed produces. The same holds for the other tables below.
    static const QStringList names{
        u"Александр"_s, u"Алексей"_s, u"Андрей"_s,  u"Антон"_s,    u"Артём"_s,    u"Борис"_s,    u"Вадим"_s,
        u"Василий"_s,   u"Виктор"_s,  u"Владимир"_s, u"Владислав"_s, u"Георгий"_s, u"Дмитрий"_s, u"Евгений"_s,
        u"Егор"_s,      u"Иван"_s,    u"Игорь"_s,   u"Илья"_s,     u"Кирилл"_s,   u"Константин"_s, u"Максим"_s,
        u"Михаил"_s,    u"Никита"_s,  u"Николай"_s, u"Олег"_s,     u"Павел"_s,    u"Роман"_s,    u"Сергей"_s,
        u"Степан"_s,    u"Тимофей"_s, u"Фёдор"_s,   u"Юрий"_s,     u"Ярослав"_s};
    return names;
}

const QStringList& femaleFirstNames()
{
    static const QStringList names{
        u"Александра"_s, u"Алёна"_s,    u"Алина"_s,   u"Анастасия"_s, u"Анна"_s,      u"Валентина"_s, u"Валерия"_s,
        u"Вера"_s,       u"Виктория"_s, u"Дарья"_s,   u"Евгения"_s,   u"Екатерина"_s, u"Елена"_s,     u"Елизавета"_s,
        u"Ирина"_s,      u"Карина"_s,   u"Ксения"_s,  u"Любовь"_s,    u"Марина"_s,    u"Мария"_s,     u"Надежда"_s,
        u"Наталья"_s,    u"Ольга"_s,    u"Полина"_s,  u"Светлана"_s,  u"София"_s,     u"Татьяна"_s,   u"Ульяна"_s,
        u"Юлия"_s,       u"Яна"_s};
    return names;
}

// Fathers' names as the patronymic of a son and of a daughter.
const std::vector<std::pair<QString, QString>>& patronymics()
{
    // One pair stands for one father, so a single draw serves either sex and the caller takes the
    // matching half.
    static const std::vector<std::pair<QString, QString>> names{
        {u"Александрович"_s, u"Александровна"_s}, {u"Алексеевич"_s, u"Алексеевна"_s},
        {u"Анатольевич"_s, u"Анатольевна"_s},     {u"Андреевич"_s, u"Андреевна"_s},
        {u"Валерьевич"_s, u"Валерьевна"_s},       {u"Викторович"_s, u"Викторовна"_s},
        {u"Владимирович"_s, u"Владимировна"_s},   {u"Геннадьевич"_s, u"Геннадьевна"_s},
        {u"Дмитриевич"_s, u"Дмитриевна"_s},       {u"Евгеньевич"_s, u"Евгеньевна"_s},
        {u"Иванович"_s, u"Ивановна"_s},           {u"Игоревич"_s, u"Игоревна"_s},
        {u"Михайлович"_s, u"Михайловна"_s},       {u"Николаевич"_s, u"Николаевна"_s},
        {u"Олегович"_s, u"Олеговна"_s},           {u"Павлович"_s, u"Павловна"_s},
        {u"Петрович"_s, u"Петровна"_s},           {u"Романович"_s, u"Романовна"_s},
        {u"Сергеевич"_s, u"Сергеевна"_s},         {u"Юрьевич"_s, u"Юрьевна"_s}};
    return names;
}

// Men's forms; every one takes "а" for a woman.
const QStringList& lastNames()
{
    // personName only appends a letter for a woman, so a surname that changes its ending, such as
    // one in "-ский", does not belong here.
    static const QStringList names{
        u"Иванов"_s,    u"Смирнов"_s,   u"Кузнецов"_s,  u"Попов"_s,      u"Васильев"_s,  u"Петров"_s,     u"Соколов"_s,
        u"Михайлов"_s,  u"Новиков"_s,   u"Фёдоров"_s,   u"Морозов"_s,    u"Волков"_s,    u"Алексеев"_s,   u"Лебедев"_s,
        u"Семёнов"_s,   u"Егоров"_s,    u"Павлов"_s,    u"Козлов"_s,     u"Степанов"_s,  u"Николаев"_s,   u"Орлов"_s,
        u"Андреев"_s,   u"Макаров"_s,   u"Никитин"_s,   u"Захаров"_s,    u"Зайцев"_s,    u"Соловьёв"_s,   u"Борисов"_s,
        u"Яковлев"_s,   u"Григорьев"_s, u"Романов"_s,   u"Воробьёв"_s,   u"Сергеев"_s,   u"Кузьмин"_s,    u"Фролов"_s,
        u"Александров"_s, u"Дмитриев"_s, u"Королёв"_s,  u"Гусев"_s,      u"Киселёв"_s,   u"Ильин"_s,      u"Максимов"_s,
        u"Поляков"_s,   u"Сорокин"_s,   u"Виноградов"_s, u"Ковалёв"_s,   u"Белов"_s,     u"Медведев"_s,   u"Антонов"_s,
        u"Тарасов"_s,   u"Жуков"_s,     u"Баранов"_s,   u"Филиппов"_s,   u"Комаров"_s,   u"Давыдов"_s,    u"Беляев"_s,
        u"Герасимов"_s, u"Богданов"_s,  u"Осипов"_s,    u"Сидоров"_s,    u"Матвеев"_s,   u"Титов"_s,      u"Марков"_s,
        u"Миронов"_s,   u"Крылов"_s,    u"Куликов"_s,   u"Карпов"_s,     u"Власов"_s,    u"Мельников"_s,  u"Денисов"_s,
        u"Гаврилов"_s,  u"Тихонов"_s,   u"Казаков"_s,   u"Афанасьев"_s,  u"Данилов"_s,   u"Савельев"_s,   u"Тимофеев"_s,
        u"Фомин"_s,     u"Чернов"_s,    u"Абрамов"_s,   u"Мартынов"_s,   u"Ефимов"_s,    u"Федотов"_s,    u"Щербаков"_s,
        u"Назаров"_s,   u"Калинин"_s,   u"Исаев"_s,     u"Быков"_s,      u"Маслов"_s,    u"Родионов"_s,   u"Коновалов"_s,
        u"Лазарев"_s,   u"Воронин"_s,   u"Климов"_s,    u"Филатов"_s,    u"Голубев"_s,   u"Кудрявцев"_s,  u"Прохоров"_s};
    return names;
}

// Where a crew comes from. The region and district go to the team and to its athletes alike.
struct TeamHome {
    // Also used as the club of the team and of its athletes.
    QString name;
    QString region; // spelled as in federalSubjects()
    QString district;
};

// The position in this list identifies a home: enterCrews shuffles positions, and teamOf keeps its
// team ids under them.
const std::vector<TeamHome>& teamHomes()
{
    static const std::vector<TeamHome> homes{
        {u"Белая вода"_s, u"Республика Адыгея"_s, u"Майкоп"_s},
        {u"Хаджох"_s, u"Республика Адыгея"_s, u"Каменномостский"_s},
        {u"Катунь"_s, u"Республика Алтай"_s, u"Горно-Алтайск"_s},
        {u"Бия"_s, u"Алтайский край"_s, u"Бийск"_s},
        {u"Барнаул-Рафт"_s, u"Алтайский край"_s, u"Барнаул"_s},
        {u"Стремнина"_s, u"Москва"_s, u"Москва"_s},
        {u"Нева"_s, u"Санкт-Петербург"_s, u"Санкт-Петербург"_s},
        {u"Онего"_s, u"Республика Карелия"_s, u"Петрозаводск"_s},
        {u"Кивач"_s, u"Республика Карелия"_s, u"Кондопога"_s},
        {u"Исеть"_s, u"Свердловская область"_s, u"Екатеринбург"_s},
        {u"Чусовая"_s, u"Пермский край"_s, u"Пермь"_s},
        {u"Уфимка"_s, u"Республика Башкортостан"_s, u"Уфа"_s},
        {u"Агидель"_s, u"Республика Башкортостан"_s, u"Белорецк"_s},
        {u"Енисей"_s, u"Красноярский край"_s, u"Красноярск"_s},
        {u"Мана"_s, u"Красноярский край"_s, u"Дивногорск"_s},
        {u"Обь"_s, u"Новосибирская область"_s, u"Новосибирск"_s},
        {u"Томь"_s, u"Томская область"_s, u"Томск"_s},
        {u"Кузбасс"_s, u"Кемеровская область"_s, u"Новокузнецк"_s},
        {u"Байкал"_s, u"Иркутская область"_s, u"Иркутск"_s},
        {u"Витим"_s, u"Республика Бурятия"_s, u"Улан-Удэ"_s},
        {u"Кубань"_s, u"Краснодарский край"_s, u"Краснодар"_s},
        {u"Мзымта"_s, u"Краснодарский край"_s, u"Сочи"_s},
        {u"Терек"_s, u"Республика Северная Осетия — Алания"_s, u"Владикавказ"_s},
        {u"Баксан"_s, u"Кабардино-Балкарская Республика"_s, u"Нальчик"_s},
        {u"Волга"_s, u"Нижегородская область"_s, u"Нижний Новгород"_s},
        {u"Кама"_s, u"Республика Татарстан"_s, u"Набережные Челны"_s},
        {u"Казанка"_s, u"Республика Татарстан"_s, u"Казань"_s},
        {u"Мста"_s, u"Новгородская область"_s, u"Великий Новгород"_s},
        {u"Вуокса"_s, u"Ленинградская область"_s, u"Приозерск"_s},
        {u"Умба"_s, u"Мурманская область"_s, u"Апатиты"_s},
        {u"Амур"_s, u"Хабаровский край"_s, u"Хабаровск"_s},
        {u"Приморье"_s, u"Приморский край"_s, u"Владивосток"_s},
        {u"Тверца"_s, u"Тверская область"_s, u"Тверь"_s},
        {u"Угра"_s, u"Калужская область"_s, u"Калуга"_s},
        {u"Истра"_s, u"Московская область"_s, u"Истра"_s},
        {u"Дон"_s, u"Ростовская область"_s, u"Ростов-на-Дону"_s},
        {u"Жигули"_s, u"Самарская область"_s, u"Самара"_s},
        {u"Белокуриха"_s, u"Алтайский край"_s, u"Белокуриха"_s}};
    return homes;
}

// Text copied into the competition's details; the region is also given to every judge of the
// panel.
struct Venue {
    QString title;
    QString river;
    QString rapid;
    QString locality;
    QString region;
};

// The list is static and constant, which lets the builder keep a plain pointer to the chosen
// entry.
const std::vector<Venue>& venues()
{
    static const std::vector<Venue> list{
        {u"Всероссийские соревнования по рафтингу «Белая вода»"_s, u"Белая"_s, u"Гранитный каньон"_s,
         u"пос. Каменномостский"_s, u"Республика Адыгея"_s},
        {u"Всероссийские соревнования по рафтингу «Кубок Катуни»"_s, u"Катунь"_s, u"порог Тельдекпень"_s,
         u"с. Чемал"_s, u"Республика Алтай"_s},
        {u"Всероссийские соревнования по рафтингу «Карельский порог»"_s, u"Шуя"_s, u"порог Бесовец"_s,
         u"пос. Бесовец"_s, u"Республика Карелия"_s},
        {u"Всероссийские соревнования по рафтингу «Мзымта»"_s, u"Мзымта"_s, u"ущелье Ахцу"_s,
         u"пос. Красная Поляна"_s, u"Краснодарский край"_s}};
    return list;
}

// The categories a demo takes, most common first.
std::vector<CategoryKey> demoCategories()
{
    // Ten calls below give twenty keys. build() takes them from the front by index without a range
    // check, so kDemoMaxCategories must not exceed the length of this list.
    std::vector<CategoryKey> keys;
    // Adds the men's key before the women's, so an odd number of categories ends with a men's one:
    // three give R4 open M, R4 open F and R6 open M.
    const auto both = [&keys](const QString& boatClass, const QString& ageGroup) {
        keys.push_back({boatClass, ageGroup, u"M"_s});
        keys.push_back({boatClass, ageGroup, u"F"_s});
    };
    both(u"R4"_s, u"open"_s);
    both(u"R6"_s, u"open"_s);
    both(u"R4"_s, u"u20"_s);
    both(u"R4"_s, u"u24"_s);
    both(u"R4"_s, u"u16"_s);
    both(u"R6"_s, u"u20"_s);
    both(u"R4"_s, u"u26"_s);
    both(u"R6"_s, u"u24"_s);
    both(u"R6"_s, u"u16"_s);
    both(u"R6"_s, u"u26"_s);
    return keys;
}

// One judge to be invented: the position to hold and the judge category to show.
struct PanelSeat {
    QString position;
    QString judgeCategory;
};

// Each row becomes a separate judge, so a position that needs several people is simply repeated.
const std::vector<PanelSeat>& panelSeats()
{
    static const std::vector<PanelSeat> seats{
        {u"chief_judge"_s, u"ССВК"_s},        {u"chief_secretary"_s, u"ССВК"_s},
        {u"deputy_chief_judge_judging"_s, u"СС1К"_s}, {u"deputy_chief_secretary"_s, u"СС1К"_s},
        {u"course_chief"_s, u"СС1К"_s},       {u"rescue_chief"_s, u"СС2К"_s},
        {u"start_senior"_s, u"СС2К"_s},       {u"finish_senior"_s, u"СС2К"_s},
        {u"gate_senior"_s, u"СС2К"_s},        {u"course_setter"_s, u"СС2К"_s},
        {u"starter"_s, u"СС3К"_s},            {u"timekeeper"_s, u"СС3К"_s},
        {u"timekeeper"_s, u"СС3К"_s},         {u"gate_judge"_s, u"СС3К"_s},
        {u"gate_judge"_s, u"СС3К"_s},         {u"gate_judge"_s, u"б/к"_s},
        {u"secretary"_s, u"СС3К"_s},          {u"secretary"_s, u"б/к"_s},
        {u"informer"_s, u"б/к"_s}};
    return seats;
}

// Takes minutes since midnight and wraps after a day: 605 gives "10:05" and 1450 gives "00:10".
// Both numbers are padded to two digits.
QString clockText(int minutes)
{
    return u"%1:%2"_s.arg((minutes / 60) % 24, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Consecutive blocks of starts through one day, so that the categories of a
// discipline follow each other instead of starting at once.
class DaySchedule {
public:
    // m_first is kept beside m_next so that a full day can return to its beginning.
    explicit DaySchedule(int firstMinute) : m_first(firstMinute), m_next(firstMinute) {}

    // The first start of a block lasting `minutes`; a day that would run past
    // 21:00 starts over in the morning (the schedule then overlaps, which the
    // program only warns about).
    int reserve(int minutes)
    {
        // A block that ends exactly at 21:00 still fits. One too long for any day is placed at the
        // first minute, because going back would change nothing there.
        if (m_next != m_first && m_next + minutes > 21 * 60)
            m_next = m_first;
        const int start = m_next;
        // Leaves ten minutes between blocks: with a first minute of 540 (09:00), a block of 30
        // minutes puts the next one at 580 (09:40).
        m_next += minutes + 10;
        return start;
    }

private:
    int m_first;
    int m_next;
};

// ---- The builder ------------------------------------------------------------------------------

class DemoBuilder {
public:
    // The options are copied, but the database is held by reference and must outlive the builder.
    // The generator starts from the seed here, so one builder makes one competition.
    DemoBuilder(Database& db, const DemoOptions& options)
        : m_db(db)
        , m_options(options)
        , m_chance(options.seed)
    {
    }

    void build()
    {
        // Must come first: it sets m_start and m_venue, on which the dates, the ages and the
        // judges' region depend.
        setUpCompetition();
        setUpPanel();
        const std::vector<CategoryKey> keys = demoCategories();
        for (int i = 0; i < m_options.categories; ++i) {
            const CategoryKey& key = keys[static_cast<std::size_t>(i)];
            // Every category is created with the full list from disciplineIds(), since runCategory
            // goes through the disciplines without asking which were chosen.
            const CategoryId category = createCategory(m_db, key, disciplineIds());
            // Crews have to exist before the races: the start lists are made from them, and
            // courseTime looks up the skill drawn here.
            enterCrews(category, key);
            runCategory(category);
        }
    }

private:
    // Day 0 is the first day of the competition.
    QString dayText(int day) const { return m_start.addDays(day).toString(Qt::ISODate); }

    // Counts days from the start of the competition, and a negative day lies before it. The hour
    // is taken as UTC, so the time zone of the computer does not enter the stored text.
    QString instant(int day, int hour, int minute) const
    {
        return QDateTime(m_start.addDays(day), QTime(hour, minute), QTimeZone::utc()).toString(Qt::ISODateWithMs);
    }

    void setUpCompetition()
    {
        // The day goes no further than the 26th, so all three days stay in the same month: 26, 27
        // and 28.
        m_start = QDate(2025, m_chance.between(5, 9), m_chance.between(1, 26));
        const Venue& venue = venues()[static_cast<std::size_t>(m_chance.between(0, int(venues().size()) - 1))];
        m_venue = &venue;
        // Derived from the invented start instead of the clock, so the stored moment does not
        // depend on when the demo is made.
        const QString now = instant(-30, 9, 0);
        initCompetition(m_db, m_chance.uuid(), now);

        CompetitionChanges changes;
        changes.title = venue.title;
        changes.status = u"ВС"_s;
        changes.dateStart = dayText(0);
        // Three days in all: sprint and parallel sprint on day 0, slalom on day 1, long race on
        // day 2. runCategory uses the same day numbers, so the two must change together.
        changes.dateEnd = dayText(2);
        changes.river = venue.river;
        changes.rapid = venue.rapid;
        changes.locality = venue.locality;
        changes.region = venue.region;
        changes.organizer = u"Федерация рафтинга России"_s;
        changes.ekpNumber = QString::number(m_chance.between(10000, 99999));
        changes.organizations = u"Министерство спорта Российской Федерации\nФедерация рафтинга России"_s;
        // runSlalom fills one cell for each of these gates, hence the shared constant.
        changes.slalomGates = kGates;
        updateCompetition(m_db, changes, now);
    }

    // The parts are already in the form for the person's sex, ready to be stored.
    struct PersonName {
        QString last;
        QString first;
        QString middle;
    };

    // Draws a patronymic, a surname and a first name. Any sex other than "F" gives a man's name.
    // Nothing prevents two people from getting the same name; their ids tell them apart.
    PersonName personName(const QString& sex)
    {
        const bool female = sex == u"F"_s;
        const auto& fathers = patronymics();
        const auto& father = fathers[static_cast<std::size_t>(m_chance.between(0, int(fathers.size()) - 1))];
        QString last = m_chance.pick(lastNames());
        if (female)
            last += u"а"_s;
        return {last, m_chance.pick(female ? femaleFirstNames() : maleFirstNames()),
                female ? father.second : father.first};
    }

    // Needs m_venue, as the whole panel comes from the region of the venue. About one judge in
    // three is a woman.
    void setUpPanel()
    {
        for (const PanelSeat& seat : panelSeats()) {
            const PersonName name = personName(m_chance.oneIn(3) ? u"F"_s : u"M"_s);
            Judge judge;
            judge.id = m_chance.uuid();
            judge.lastName = name.last;
            judge.firstName = name.first;
            judge.middleName = name.middle;
            judge.region = m_venue->region;
            judge.judgeCategory = seat.judgeCategory;
            // A judge without a category gets no certificate, and no number is drawn for one.
            if (seat.judgeCategory != noJudgeCategory())
                judge.certificate = u"№ %1"_s.arg(m_chance.between(100, 9999));
            // The judge is stored before the position, which refers to the judge by id.
            upsertJudge(m_db, judge);
            setJudgePositions(m_db, judge.id, {seat.position});
        }
    }

    // Team ids are made the first time a home sends a crew.
    const QString& teamOf(std::size_t home)
    {
        // A home keeps one team for the whole competition, so its crews in different categories
        // share the same team id.
        auto found = m_teamIds.find(home);
        if (found != m_teamIds.end())
            return found->second;
        const TeamHome& where = teamHomes()[home];
        Team team;
        team.id = m_chance.uuid();
        team.name = where.name;
        team.region = where.region;
        team.district = where.district;
        team.club = where.name;
        upsertTeam(m_db, team);
        // The returned reference stays valid while more teams are added, because std::map does not
        // move its elements.
        return m_teamIds.emplace(home, team.id).first->second;
    }

    QString sportRank(const QString& ageGroup)
    {
        // Repeated entries act as weights: two of the eight are "КМС", so it comes up about twice
        // as often as "МС".
        static const QStringList adult{u"МС"_s, u"КМС"_s, u"КМС"_s, u"I"_s, u"I"_s, u"II"_s, u"III"_s, u"б/р"_s};
        static const QStringList youth{u"КМС"_s, u"I"_s, u"II"_s, u"III"_s, u"1ю"_s, u"2ю"_s, u"б/р"_s};
        // Only u16 and u20 use the youth list; the open group, u24 and u26 use the adult one.
        return m_chance.pick(ageGroup == u"u16"_s || ageGroup == u"u20"_s ? youth : adult);
    }

    QString birthDate(const QString& ageGroup)
    {
        // The pointer is used unchecked, so the group must be one that ageGroupById knows; the ids
        // come from demoCategories().
        const AgeGroup* group = ageGroupById(ageGroup);
        // Grown-ups in the open group rather than fifteen-year-olds.
        const int low = ageGroup == u"open"_s ? 18 : group->min;
        // A group without an upper age gets sixteen years above its lower one, so a low of 18
        // gives 18 to 34.
        const int high = group->max.value_or(low + 16);
        // Ages count by the year of the start, so any day of the year fits.
        const int year = m_start.year() - m_chance.between(low, high);
        // Stopping at 28 makes the date valid in every month, February included. For a 2025 start,
        // age 18 gives a birth year of 2007.
        return QDate(year, m_chance.between(1, 12), m_chance.between(1, 28)).toString(Qt::ISODate);
    }

    // Stores a new person at every call and returns the id for addCrewMember, so nobody is shared
    // between crews or categories. The name and rank fit the category, and the region, district
    // and club come from the crew's home.
    QString newAthlete(const CategoryKey& key, const TeamHome& home)
    {
        const PersonName name = personName(key.sex);
        Athlete athlete;
        athlete.id = m_chance.uuid();
        athlete.lastName = name.last;
        athlete.firstName = name.first;
        athlete.middleName = name.middle;
        athlete.sex = key.sex;
        athlete.birthDate = birthDate(key.ageGroup);
        athlete.region = home.region;
        athlete.district = home.district;
        athlete.club = home.name;
        athlete.sportRank = sportRank(key.ageGroup);
        upsertAthlete(m_db, athlete);
        return athlete.id;
    }

    void enterCrews(CategoryId category, const CategoryKey& key)
    {
        // Shuffled anew for every category, so the teams that take part and their order differ
        // from one to the next.
        std::vector<std::size_t> homes(teamHomes().size());
        for (std::size_t i = 0; i < homes.size(); ++i)
            homes[i] = i;
        m_chance.shuffle(homes);

        const int size = crewSize(key.boatClass);
        for (int i = 0; i < m_options.crews; ++i) {
            // Homes are used up before one repeats; with more crews than homes, the count wraps
            // round and a home sends a second crew.
            const std::size_t home = homes[static_cast<std::size_t>(i) % homes.size()];
            const PersonName coach = personName(m_chance.oneIn(4) ? u"F"_s : u"M"_s);
            const CrewId crew = addCrew(m_db, category, teamOf(home), i + 1, shortName(coach.last, coach.first, coach.middle));
            for (int k = 0; k < size; ++k)
                addCrewMember(m_db, crew, newAthlete(key, teamHomes()[home]), false);
            // The reserve is added after the main crew, because substituteForLongRace looks for
            // one only in the last place of the member list.
            if (m_chance.oneIn(3))
                addCrewMember(m_db, crew, newAthlete(key, teamHomes()[home]), true);
            // Stronger crews are faster in every discipline, as in real life.
            m_skill[crew] = m_chance.between(0, 1000);
        }
        // The same limit turns on the three special sprint outcomes. Those need three crews in
        // competition besides the one taken out here, so the limit must be at least four.
        if (m_options.crews >= kDemoSpecialsMinCrews)
            setOutOfCompetition(m_db, listCrews(m_db, category).back().id, true);
    }

    // ---- Start orders ----

    // Crews out of competition always start after the others.
    std::vector<CrewId> competitorsFirst(const std::vector<Crew>& crews, std::vector<CrewId> order) const
    {
        std::set<CrewId> outside;
        for (const Crew& crew : crews)
            if (crew.outOfCompetition)
                outside.insert(crew.id);
        // The stable partition keeps the order within both groups: 4, 2, 7 with crew 2 out of
        // competition becomes 4, 7, 2.
        std::stable_partition(order.begin(), order.end(), [&](CrewId id) { return !outside.contains(id); });
        return order;
    }

    // Stores the settings and the list made from them together, so the saved times agree with the
    // saved first start and interval. Positions count from 1 in the order given.
    void storeList(const QString& discipline, CategoryId category, const StartOrderSettings& settings,
                   const std::vector<CrewId>& order)
    {
        saveStartOrderSettings(m_db, discipline, category, settings);
        const QStringList times = startTimesFor(settings, int(order.size()));
        // An empty second start means one attempt, and no second times are worked out.
        const QStringList second = settings.secondStart.isEmpty()
                                       ? QStringList()
                                       : startTimes(settings.secondStart, settings.intervalMinutes, int(order.size()));
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // value() gives an empty text when there are fewer times than crews, where at() would
            // fail.
            StartListEntry entry{order[i], int(i) + 1, times.value(qsizetype(i)), std::nullopt};
            if (discipline == u"slalom"_s)
                entry.startTime2 = second.value(qsizetype(i));
            entries.push_back(entry);
        }
        saveStartList(m_db, discipline, category, entries);
    }

    // Random order of the crews that take part in the sprint, the first discipline of a category,
    // which has no earlier result to go by.
    std::vector<CrewId> drawOrder(CategoryId category)
    {
        const std::vector<Crew> crews = participatingCrews(m_db, category, u"sprint"_s);
        std::vector<CrewId> order;
        for (const Crew& crew : crews)
            order.push_back(crew.id);
        m_chance.shuffle(order);
        return competitorsFirst(crews, order);
    }

    // Repeats the source list for the crews that take part in this discipline. With 3, 1, 5 in the
    // source and crews 1, 2, 3 taking part, the result is 3, 1, 2: crew 5 is skipped, and crew 2,
    // absent from the source, goes to the end.
    std::vector<CrewId> copiedOrder(const QString& discipline, CategoryId category, const QString& source)
    {
        const std::vector<Crew> crews = participatingCrews(m_db, category, discipline);
        std::set<CrewId> taking;
        for (const Crew& crew : crews)
            taking.insert(crew.id);
        std::vector<CrewId> order;
        // Erasing a crew as it is placed keeps out those not taking part and any second entry, and
        // leaves in the set just those still to be added.
        for (const StartListEntry& entry : loadStartList(m_db, source, category))
            if (taking.erase(entry.crewId))
                order.push_back(entry.crewId);
        for (const Crew& crew : crews)
            if (taking.contains(crew.id))
                order.push_back(crew.id);
        return competitorsFirst(crews, order);
    }

    // Points earned so far, as the rating start orders count them: the sum of
    // the points of every discipline already raced, then the place in the last
    // of them, then the crew id.
    std::vector<CrewId> ratingOrder(const QString& discipline, CategoryId category, const QString& direction)
    {
        struct Rating {
            CrewId crew;
            int points = 0;
            // 999 stands for no place and sorts behind real places.
            int lastPlace = 999;
        };
        std::map<CrewId, Rating> ratings;
        const std::vector<Crew> crews = participatingCrews(m_db, category, discipline);
        // Every participant starts with no points, so a crew without a result still gets a place
        // in the order.
        for (const Crew& crew : crews)
            ratings[crew.id] = {crew.id};
        for (const QString& source : disciplineRunOrder()) {
            // A discipline without runs in attempt 1 has not been raced and must not count as the
            // last one. The discipline being ordered is left out as well.
            if (source == discipline || loadRuns(m_db, source, category, 1).empty())
                continue;
            std::set<CrewId> placed;
            for (const ResultRow& row : disciplineResults(m_db, source, category)) {
                auto rating = ratings.find(row.crew.id);
                if (rating == ratings.end())
                    continue;
                rating->second.points += row.points;
                // Overwritten by each raced discipline in run order, so the place in the last of
                // them remains at the end.
                rating->second.lastPlace = row.place.value_or(999);
                placed.insert(row.crew.id);
            }
            // A crew missing from this discipline loses the place it had from an earlier one;
            // otherwise an old place would pass for the latest.
            for (auto& [crew, rating] : ratings)
                if (!placed.contains(crew))
                    rating.lastPlace = 999;
        }
        std::vector<Rating> rows;
        for (const auto& entry : ratings)
            rows.push_back(entry.second);
        // More points go first, then the better last place: with 150 points each, a crew placed
        // first comes before one placed third. The crew id settles the rest, so no two rows are
        // equal and std::sort, which is not stable, still gives a fixed order.
        const auto strongerFirst = [](const Rating& a, const Rating& b) {
            if (a.points != b.points)
                return a.points > b.points;
            if (a.lastPlace != b.lastPlace)
                return a.lastPlace < b.lastPlace;
            return a.crew < b.crew;
        };
        // Any other direction swaps the arguments, which reverses the tie-breaks along with the
        // points.
        if (direction == RatingDirectionId::direct)
            std::sort(rows.begin(), rows.end(), strongerFirst);
        else
            std::sort(rows.begin(), rows.end(), [&](const Rating& a, const Rating& b) { return strongerFirst(b, a); });
        std::vector<CrewId> order;
        for (const Rating& row : rows)
            order.push_back(row.crew);
        // Done after sorting, so that crews out of competition stay at the end in the reversed
        // order too.
        return competitorsFirst(crews, order);
    }

    // ---- Races ----

    int skillOf(CrewId crew) const { return m_skill.at(crew); }

    // A time on the course: the base for the strongest crew, up to `spread`
    // more for the weakest, and some luck on the day.
    Cs courseTime(CrewId crew, Cs base, Cs spread)
    {
        // Multiplies before dividing so that whole-number division does not lose the skill. Base
        // 9000, spread 3000 and skill 500 give 10500 plus 0 to 600 of luck. Luck reaches a fifth
        // of the spread, so a crew can beat one that is up to about 200 skill steps stronger.
        return base + spread * skillOf(crew) / 1000 + m_chance.between(0, int(spread / 5));
    }

    // Gives the run one penalty of the given code with a chance of one in `oneIn`; otherwise
    // nothing is written.
    void maybePenalise(CrewId crew, const QString& discipline, int attempt, const QString& code, int oneIn)
    {
        if (m_chance.oneIn(oneIn))
            savePenalties(m_db, crew, discipline, attempt, {RunPenalty{code, 1, std::nullopt}});
    }

    // Needs the stored sprint start list, whose planned times come back in the rows. Its results
    // then seed the bracket and count in the rating orders.
    void runSprint(CategoryId category)
    {
        const QString sprint = u"sprint"_s;
        const std::vector<ResultRow> rows = attemptResults(m_db, sprint, category, 1);
        // Three different crews in competition get the special outcomes.
        std::vector<CrewId> candidates;
        for (const ResultRow& row : rows)
            if (!row.crew.outOfCompetition)
                candidates.push_back(row.crew.id);
        // Shuffled so that the special outcomes do not always fall to the crews listed first.
        m_chance.shuffle(candidates);
        const bool specials = m_options.crews >= kDemoSpecialsMinCrews;
        // 0 stands for nobody and relies on no crew having that id. The indexes 0 to 2 are read
        // only with specials on, when enough candidates exist.
        const CrewId dns = specials ? candidates[0] : 0;
        const CrewId dnf = specials ? candidates[1] : 0;
        const CrewId forced = specials ? candidates[2] : 0;

        for (const ResultRow& row : rows) {
            const CrewId crew = row.crew.id;
            // Ten o'clock is the fallback for a row without a planned start.
            const Cs start = row.plannedStartCs.value_or(10 * kCsPerHour);
            RunEdit edit;
            // A crew that did not start gets neither time, and one that did not finish gets a
            // start only. Neither takes a draw for a course time or a penalty.
            if (crew == dns) {
                edit.status = RunStatusId::dns.toString();
            } else if (crew == dnf) {
                edit.startCs = OptCs(start);
                edit.status = RunStatusId::dnf.toString();
            } else {
                edit.startCs = OptCs(start);
                edit.finishCs = OptCs(start + courseTime(crew, 9000, 3000));
                // The crew forced to last place still gets a finish time; the outcome only adds
                // its flag and reason. Status and flag come from applyOutcome together, so they
                // fit each other.
                const OutcomeFields outcome = applyOutcome(
                    outcomeById(crew == forced ? u"last-capsize"_s : u"ok"_s), QString());
                edit.status = outcome.status;
                edit.forcedLast = outcome.forcedLast;
                edit.forcedLastReason = outcome.forcedLastReason;
                maybePenalise(crew, sprint, 1, u"water_touch"_s, 8);
            }
            recordRunEdit(m_db, row, edit, sprint, 1);
        }
    }

    void runSlalom(CategoryId category)
    {
        const QString slalom = u"slalom"_s;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Read again for each attempt, so that the planned starts belong to the attempt being
            // raced.
            for (const ResultRow& row : attemptResults(m_db, slalom, category, attempt)) {
                const CrewId crew = row.crew.id;
                const Cs start = row.plannedStartCs.value_or(10 * kCsPerHour);
                RunEdit edit;
                edit.startCs = OptCs(start);
                edit.finishCs = OptCs(start + courseTime(crew, 14000, 5000));
                edit.status = RunStatusId::ok.toString();
                recordRunEdit(m_db, row, edit, slalom, attempt);

                // One cell for each gate; the count must match the slalomGates saved with the
                // competition.
                std::vector<int> cells(kGates, 0);
                bool touched = false;
                for (int& cell : cells) {
                    // The rare 50 is tried first, and 5 only if it fails, so a gate never gets
                    // both. About one gate in 60 gets 50 and one in nine gets 5.
                    if (m_chance.oneIn(60))
                        cell = 50;
                    else if (m_chance.oneIn(9))
                        cell = 5;
                    touched = touched || cell != 0;
                }
                // A run without touches stores no gate penalties.
                if (touched)
                    saveGatePenalties(m_db, crew, slalom, attempt, cells);
            }
        }
    }

    void runLong(CategoryId category)
    {
        const QString longRace = u"long"_s;
        for (const ResultRow& row : attemptResults(m_db, longRace, category, 1)) {
            const CrewId crew = row.crew.id;
            // A mass start: the common start applies, only the finish is taken.
            const Cs start = row.scheduleStartCs.value_or(11 * kCsPerHour);
            RunEdit edit;
            // The finish is counted from the common start in the schedule, and startCs stays
            // unset. Crews therefore differ only by their course time.
            edit.finishCs = OptCs(start + courseTime(crew, 150000, 60000));
            edit.status = RunStatusId::ok.toString();
            recordRunEdit(m_db, row, edit, longRace, 1);
            maybePenalise(crew, longRace, 1, u"corridor"_s, 12);
        }
    }

    // Seeds the bracket from the sprint and races every heat once both of its
    // crews are known, until the finals are decided.
    void runParallel(CategoryId category, int firstMinute)
    {
        const QString parallel = u"parallel"_s;
        // Needs the sprint results. Seeds past the bracket's limit are taken out of the parallel
        // sprint, so its list of participants matches the crews that can race.
        std::vector<CrewId> seeds = bracketSeeds(m_db, category);
        for (std::size_t i = kBracketMaxCrews; i < seeds.size(); ++i)
            setParticipation(m_db, seeds[i], parallel, false);
        // Too few crews make no bracket, and the category goes on without a parallel sprint.
        if (std::min<std::size_t>(seeds.size(), kBracketMaxCrews) < kBracketMinCrews)
            return;
        buildBracketFromSprint(m_db, category, clockText(firstMinute), kHeatInterval, dayText(0));

        // The view is a snapshot, so a heat that becomes ready through results recorded in this
        // pass is raced in the next one. The loop ends after a pass without a ready heat, which
        // relies on recordHeatEdit taking a raced heat out of the Ready state.
        for (;;) {
            const std::optional<ParallelView> view = parallelView(m_db, category);
            if (!view)
                return;
            bool raced = false;
            for (const HeatView& heat : view->heats) {
                if (heat.state != HeatState::Ready)
                    continue;
                raced = true;
                const Cs start = parseTimeOfDay(heat.plannedTime).value_or(12 * kCsPerHour);
                std::array<Cs, 2> times{};
                std::array<bool, 2> penalised{};
                for (int side = 0; side < 2; ++side) {
                    // Both crews are known in a ready heat, which allows them to be read without a
                    // check.
                    times[side] = courseTime(*heat.crews[side], 6000, 1500);
                    penalised[side] = m_chance.oneIn(10);
                }
                // A tie would wait for the secretary's decision.
                const auto result = [&](int side) { return times[side] + (penalised[side] ? 10 * kCsPerSecond : 0); };
                // Compares the times with ten seconds added for a penalty. Two equal results put
                // side 1 behind by 7, so the heat has a winner.
                if (result(0) == result(1))
                    times[1] += 7;
                for (int side = 0; side < 2; ++side) {
                    const LaneView& lane = *heat.lanes[side];
                    // The penalty is stored ahead of the finish, so it is already there when the
                    // crew's time is recorded. The heat number takes the place of the attempt.
                    if (penalised[side])
                        savePenalties(m_db, lane.crew, parallel, heat.heat,
                                      {RunPenalty{u"water_touch"_s, 1, std::nullopt}});
                    HeatEdit edit;
                    edit.finishCs = OptCs(start + times[side]);
                    recordHeatEdit(m_db, heat.heat, lane, edit);
                }
            }
            if (!raced)
                break;
        }
    }

    // Someone in a crew with a reserve hurts a hand before the long race.
    void substituteForLongRace(CategoryId category)
    {
        // Stops after the first crew that has a reserve, so a category gets at most one
        // substitution, and none if no crew has a reserve.
        for (const Crew& crew : listCrews(m_db, category)) {
            if (crew.members.empty() || !crew.members.back().isReserve)
                continue;
            const QStringList lineup = mainLineup(m_db, crew.id);
            SubstitutionRequest request;
            request.crewId = crew.id;
            request.discipline = u"long"_s;
            // The last of the main lineup goes out and the reserve comes in, for the long race
            // alone.
            request.outId = lineup.back();
            request.inId = crew.members.back().athlete.id;
            request.at = instant(2, 8, 30);
            request.reason = u"Травма кисти"_s;
            substitute(m_db, request);
            return;
        }
    }

    // Takes a category through the disciplines in the order they depend on: the sprint seeds the
    // bracket, both feed the slalom order, and the slalom joins them for the long race. Without
    // results the start lists are still stored, with the later ones copied from the sprint.
    void runCategory(CategoryId category)
    {
        const int crews = m_options.crews;
        const bool results = m_options.withResults;

        StartOrderSettings sprint = startOrderDefaults(u"sprint"_s);
        // The block is as long as the list: 12 crews at one minute take 12 minutes, and the next
        // category starts 22 minutes after this one.
        sprint.firstStart = clockText(m_sprintDay.reserve(crews * kSprintInterval));
        sprint.intervalMinutes = kSprintInterval;
        sprint.startDate = dayText(0);
        storeList(u"sprint"_s, category, sprint, drawOrder(category));
        if (results) {
            runSprint(category);
            // Reserves one heat interval per crew in the bracket, on a schedule of its own that
            // begins at 15:00 on the day of the sprint.
            runParallel(category, m_parallelDay.reserve(std::min(crews, kBracketMaxCrews) * kHeatInterval));
        }

        StartOrderSettings slalom = startOrderDefaults(u"slalom"_s);
        // Covers both attempts and the break. For 12 crews that is 2 * 12 + 20 = 44 minutes; with
        // the first start at 09:00, the second attempt begins at 09:32.
        const int slalomFirst = m_slalomDay.reserve(2 * crews * kSlalomInterval + kSlalomBreak);
        slalom.firstStart = clockText(slalomFirst);
        slalom.secondStart = clockText(slalomFirst + crews * kSlalomInterval + kSlalomBreak);
        slalom.intervalMinutes = kSlalomInterval;
        slalom.startDate = dayText(1);
        if (!results) {
            // Without results there is no rating yet: the sprint order is repeated.
            slalom.mode = StartModeId::copy;
            slalom.direction.clear();
            slalom.sourceDiscipline = u"sprint"_s;
        }
        // The rating is worked out here, after the sprint and the bracket have been raced, because
        // it reads their stored results.
        storeList(u"slalom"_s, category, slalom,
                  results ? ratingOrder(u"slalom"_s, category, slalom.direction)
                          : copiedOrder(u"slalom"_s, category, u"sprint"_s));
        if (results)
            runSlalom(category);

        StartOrderSettings longRace = startOrderDefaults(u"long"_s);
        longRace.massStart = true;
        // A mass start takes no time of its own, so only the ten-minute gap separates the
        // categories: 10:00, 10:10, 10:20.
        longRace.firstStart = clockText(m_longDay.reserve(0));
        longRace.startDate = dayText(2);
        if (!results) {
            longRace.mode = StartModeId::copy;
            longRace.direction.clear();
            longRace.sourceDiscipline = u"sprint"_s;
        }
        storeList(u"long"_s, category, longRace,
                  results ? ratingOrder(u"long"_s, category, longRace.direction)
                          : copiedOrder(u"long"_s, category, u"sprint"_s));
        // Comes before runLong, so the change of crew is on record when the race is. It is made
        // without results too.
        substituteForLongRace(category);
        if (results)
            runLong(category);
    }

    // The number of gates, followed by intervals and a break in minutes.
    static constexpr int kGates = 10;
    static constexpr int kSprintInterval = 1;
    static constexpr int kSlalomInterval = 1;
    static constexpr int kSlalomBreak = 20;
    static constexpr int kHeatInterval = 3;

    Database& m_db;
    DemoOptions m_options;
    Chance m_chance;
    // Day 0 of the competition, from which the other dates are counted; not valid until
    // setUpCompetition has run.
    QDate m_start;
    // Points into the static list of venues and is not owned; null until setUpCompetition has run.
    const Venue* m_venue = nullptr;
    // Team id by position in teamHomes(), kept across categories.
    std::map<std::size_t, QString> m_teamIds;
    // From 0 for the fastest crew to 1000 for the slowest. Every crew needs an entry before it
    // races, because at() throws without one.
    std::map<CrewId, int> m_skill;
    // Each discipline has a schedule of its own, shared by the categories, so that their blocks
    // follow one another through the day.
    DaySchedule m_sprintDay{9 * 60};
    DaySchedule m_parallelDay{15 * 60};
    DaySchedule m_slalomDay{9 * 60};
    DaySchedule m_longDay{10 * 60};
};

} // namespace

void fillDemoCompetition(Database& db, const DemoOptions& options)
{
    // Both limits are checked before the transaction opens, so refused options write nothing. They
    // also keep the category index in build() within its list.
    if (options.categories < 1 || options.categories > kDemoMaxCategories)
        throw Error(u"Число зачётов должно быть от 1 до %1"_s.arg(kDemoMaxCategories));
    if (options.crews < kDemoMinCrews || options.crews > kDemoMaxCrews)
        throw Error(u"Число экипажей в зачёте должно быть от %1 до %2"_s.arg(kDemoMinCrews).arg(kDemoMaxCrews));
    // The builder lives only as long as this call; what it leaves behind is in the database.
    db.transaction([&] { DemoBuilder(db, options).build(); });
}

} // namespace plyx
