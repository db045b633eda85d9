/*
 * Checks the fixed lists of the domain and the functions that look things up in them, by comparing
 * against literal ids, labels and sizes. Label lookups hand back an unknown id unchanged, while
 * lookups of whole entries give a null pointer, except for templates, which fall back to the
 * standard one. Lists that refer to each other are checked together, such as the age groups named
 * by templates and the disciplines named by codes. Order is part of the contract for many lists,
 * so these are compared position by position.
 */
#include "core/vocabulary.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

bool isCyrillic(const QString& text)
{
    // The empty check is needed because all_of is true for an empty range. Digits, blanks and
    // slashes lie outside U+0400 to U+04FF and make the result false.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x400 && c.unicode() <= 0x4ff;
    });
}

// The lookup yields a usable template even for an empty or unknown id, which is why the tests read
// its fields without a null check.
TEST(Vocabulary, TemplateByIdFallsBackToStandard)
{
    struct Case {
        QString id;
        QString expected;
    };
    const std::vector<Case> cases = {
        {u""_s, u"standard"_s},
        {u"no-such-template"_s, u"standard"_s},
        {u"Standard"_s, u"standard"_s},
        {u"standard"_s, u"standard"_s},
        {u"gornaya-voda"_s, u"gornaya-voda"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(templateById(c.id).id, c.expected);
    }
}

TEST(Vocabulary, TemplatesFixGroupsClassesAndDefaults)
{
    // The standard template takes over the complete lists, so a new boat class must show up in it
    // as well. The festival template below narrows both lists and puts the older group first.
    const auto& standard = templateById(u"standard"_s);
    EXPECT_EQ(standard.ageGroups, standardAgeGroupOrder());
    EXPECT_EQ(standard.boatClasses, boatClasses());
    EXPECT_TRUE(standard.sportEvent);
    EXPECT_TRUE(standard.badge.isEmpty());
    EXPECT_TRUE(standard.rulesNote.isEmpty());
    EXPECT_FALSE(standard.defaults.has_value());

    const auto& festival = templateById(u"gornaya-voda"_s);
    EXPECT_EQ(festival.ageGroups, (QStringList{u"gv18"_s, u"gv14"_s}));
    EXPECT_EQ(festival.boatClasses, QStringList{u"R6"_s});
    EXPECT_FALSE(festival.sportEvent);
    EXPECT_EQ(festival.badge, u"Горная вода"_s);
    // Fatal because the next checks read through the optional.
    ASSERT_TRUE(festival.defaults.has_value());
    EXPECT_EQ(festival.defaults->status, u"other"_s);
    EXPECT_TRUE(festival.defaults->allowOutOfCompetition);
    // Every age group a template names must exist, or its categories get no label.
    for (const auto& tmpl : competitionTemplates()) {
        for (const QString& group : tmpl.ageGroups)
            EXPECT_NE(ageGroupById(group), nullptr) << group.toStdString();
    }
}

TEST(Vocabulary, RulesEditionLabelOrId)
{
    EXPECT_EQ(currentRulesEditionId(), u"minsport-349-2022"_s);
    EXPECT_EQ(rulesEditionLabel(u"minsport-349-2022"_s),
              u"Правила вида спорта «рафтинг», приказ Минспорта России от 15.04.2022 № 349"_s);
    // An unknown edition shows its id instead of an empty label.
    EXPECT_EQ(rulesEditionLabel(u"minsport-1-2030"_s), u"minsport-1-2030"_s);
}

// An unknown class gives a crew of 0, which callers have to tell apart from a real size. Ids are
// case-sensitive, so "r4" is unknown.
TEST(Vocabulary, CrewSizeByBoatClass)
{
    EXPECT_EQ(boatClasses(), (QStringList{u"R4"_s, u"R6"_s}));
    EXPECT_EQ(crewSize(u"R4"_s), 4);
    EXPECT_EQ(crewSize(u"R6"_s), 6);
    EXPECT_EQ(crewSize(u"R2"_s), 0);
    EXPECT_EQ(crewSize(u"r4"_s), 0);
}

// Both bounds are inclusive, and an absent maximum means there is no upper limit. Groups may
// overlap: 17 fits "open", "u26", "u24", "u20" and "gv14" as far as the numbers go.
TEST(Vocabulary, AgeGroupBounds)
{
    struct Case {
        QString id;
        int min;
        std::optional<int> max;
        AgeBy ageBy;
    };
    const std::vector<Case> cases = {
        {u"open"_s, 15, std::nullopt, AgeBy::Year},
        {u"u26"_s, 17, 25, AgeBy::Year},
        {u"u24"_s, 14, 23, AgeBy::Year},
        {u"u20"_s, 14, 19, AgeBy::Year},
        {u"u16"_s, 12, 15, AgeBy::Year},
        {u"gv14"_s, 14, 17, AgeBy::FirstDay},
        {u"gv18"_s, 18, 35, AgeBy::FirstDay},
    };
    // Comparing sizes first makes a newly added group fail here until it gets a row of its own.
    ASSERT_EQ(ageGroups().size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const AgeGroup* group = ageGroupById(c.id);
        // Stops the test before a null pointer is read.
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->min, c.min);
        EXPECT_EQ(group->max, c.max);
        EXPECT_EQ(group->ageBy, c.ageBy);
    }
    EXPECT_EQ(ageGroupById(u"u18"_s), nullptr);
    EXPECT_EQ(standardAgeGroupOrder(), (QStringList{u"open"_s, u"u26"_s, u"u24"_s, u"u20"_s, u"u16"_s}));
}

// The word for the crew depends on sex and age group together: F is "женщины", "юниорки" or
// "девушки". The "u" groups name the first age that is too old, one more than the stored maximum,
// so u24 with a maximum of 23 reads "до 24 лет". The "gv" groups show both bounds with an en dash,
// and "open" shows no age. An unknown group appears as its id, without a word for sex.
TEST(Vocabulary, CategoryLabels)
{
    struct Case {
        CategoryKey key;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{u"R6"_s, u"gv18"_s, u"F"_s}, u"R6 женщины 18\u201335 лет"_s},
        {{u"R6"_s, u"gv14"_s, u"F"_s}, u"R6 девушки 14\u201317 лет"_s},
        {{u"R4"_s, u"open"_s, u"M"_s}, u"R4 мужчины"_s},
        {{u"R4"_s, u"open"_s, u"F"_s}, u"R4 женщины"_s},
        {{u"R6"_s, u"u24"_s, u"F"_s}, u"R6 юниорки до 24 лет"_s},
        {{u"R4"_s, u"u16"_s, u"M"_s}, u"R4 юноши до 16 лет"_s},
        {{u"R4"_s, u"u16"_s, u"F"_s}, u"R4 девушки до 16 лет"_s},
        // Unknown age group or sex: still something readable.
        {{u"R4"_s, u"u99"_s, u"M"_s}, u"R4 u99"_s},
        {{u"R4"_s, u"u20"_s, u""_s}, u"R4 до 20 лет"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(categoryLabel(c.key), c.expected);
    }
}

// The list order is fixed as well, M before F.
TEST(Vocabulary, SexLabels)
{
    EXPECT_EQ(sexes(), (QStringList{u"M"_s, u"F"_s}));
    EXPECT_EQ(sexLabel(u"M"_s), u"Мужской"_s);
    EXPECT_EQ(sexLabel(u"F"_s), u"Женский"_s);
    EXPECT_EQ(sexLabel(u"X"_s), u"X"_s);
}

// The first four ids follow the run order checked in the times tests, with "combined" after them.
TEST(Vocabulary, DisciplinesInFixedOrder)
{
    EXPECT_EQ(disciplineIds(),
              (QStringList{u"sprint"_s, u"parallel"_s, u"slalom"_s, u"long"_s, u"combined"_s}));
    EXPECT_EQ(disciplineLabel(u"parallel"_s), u"Параллельный спринт"_s);
    EXPECT_EQ(disciplineLabel(u"combined"_s), u"Многоборье"_s);
    EXPECT_EQ(disciplineLabel(u"relay"_s), u"relay"_s);
}

TEST(Vocabulary, CompetitionLevels)
{
    EXPECT_EQ(competitionLevels().size(), 11u);
    EXPECT_EQ(federalLevels(), (QStringList{u"ЧР"_s, u"КР"_s, u"ПР"_s, u"ВС"_s}));
    // Stored ids: a Latin look-alike letter would silently break every old file.
    for (const QString& id : federalLevels()) {
        EXPECT_TRUE(isCyrillic(id)) << id.toStdString();
        EXPECT_TRUE(isFederalLevel(id));
        // The federal ids must also be in the full list; otherwise their labels would fall back to
        // the bare ids.
        EXPECT_NE(competitionLevelById(id), nullptr);
    }
    EXPECT_FALSE(isFederalLevel(u"international"_s));
    EXPECT_FALSE(isFederalLevel(u"other"_s));
    EXPECT_EQ(competitionLevelLabel(u"КР"_s), u"Кубок России"_s);
    EXPECT_EQ(competitionLevelLabel(u"olympic"_s), u"olympic"_s);
}

// The entries meaning "none" close their lists: the last sport rank must equal noSportRank and the
// last judge category noJudgeCategory, so list and helper cannot drift apart.
TEST(Vocabulary, PeopleLists)
{
    EXPECT_EQ(sportRanks().size(), 10);
    EXPECT_EQ(sportRanks().front(), u"МСМК"_s);
    EXPECT_EQ(sportRanks().back(), noSportRank());
    EXPECT_EQ(noSportRank(), u"б/р"_s);
    EXPECT_EQ(judgeCategories(), (QStringList{u"ССВК"_s, u"СС1К"_s, u"СС2К"_s, u"СС3К"_s, u"б/к"_s}));
    // Only the first category can be tested this way, since the others contain a digit or a slash.
    EXPECT_TRUE(isCyrillic(judgeCategories().front()));
    EXPECT_EQ(judgeCategories().back(), noJudgeCategory());
    EXPECT_EQ(judgeGrades().front(), u"отлично"_s);
    EXPECT_EQ(judgeGrades().size(), 4);
    EXPECT_EQ(defaultCountry(), u"Россия"_s);
}

// Known positions rank from 0 to 25, and an unknown or empty id gets 26, so it sorts after all of
// them. The flags are independent: the technical delegate is single and exclusive but not on the
// board, while the organising deputy is on the board and single but not exclusive.
TEST(Vocabulary, JudgePositionFlagsAndRanks)
{
    struct Case {
        QString id;
        int rank;
        bool board;
        bool single;
        bool exclusive;
    };
    const std::vector<Case> cases = {
        {u"tech_delegate"_s, 0, false, true, true},
        {u"chief_judge"_s, 1, true, true, true},
        {u"chief_secretary"_s, 2, true, true, true},
        {u"deputy_chief_judge_org"_s, 3, true, true, false},
        {u"deputy_chief_judge_judging"_s, 4, true, true, true},
        {u"deputy_chief_secretary"_s, 5, true, true, true},
        {u"course_chief"_s, 6, true, true, false},
        {u"rescue_chief"_s, 7, true, true, false},
        {u"gate_senior"_s, 8, false, false, false},
        {u"console_judge"_s, 25, false, false, false},
    };
    ASSERT_EQ(judgePositions().size(), 26u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const JudgePosition* position = judgePositionById(c.id);
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(positionRank(c.id), c.rank);
        EXPECT_EQ(position->board, c.board);
        EXPECT_EQ(position->single, c.single);
        EXPECT_EQ(position->exclusive, c.exclusive);
    }
    // Past the first eight, no position is single or on the board.
    for (std::size_t i = 8; i < judgePositions().size(); ++i)
        EXPECT_FALSE(judgePositions()[i].single || judgePositions()[i].board) << i;

    EXPECT_EQ(positionRank(u"mascot"_s), 26);
    EXPECT_EQ(positionRank(u""_s), 26);
    EXPECT_EQ(positionLabel(u"prestart_controller"_s), u"Предстартовый контролёр"_s);
    EXPECT_EQ(positionLabel(u"mascot"_s), u"mascot"_s);

    // A set drops duplicates, so 26 ids left means no two positions share one.
    QSet<QString> ids;
    for (const auto& position : judgePositions())
        ids.insert(position.id);
    EXPECT_EQ(ids.size(), 26);
}

TEST(Vocabulary, TerritoryModesAndLevels)
{
    QStringList ids;
    for (const auto& mode : territoryModes())
        ids << mode.id;
    EXPECT_EQ(ids, (QStringList{u"auto"_s, u"country"_s, u"region"_s, u"district"_s}));
    EXPECT_EQ(autoTerritoryMode(), u"auto"_s);
    // The first mode, "auto", is skipped because it is a choice of mode and not a level. The
    // others must survive the trip from id to level and back.
    for (const QString& id : ids.mid(1)) {
        const auto level = territoryLevelFromId(id);
        ASSERT_TRUE(level.has_value()) << id.toStdString();
        EXPECT_EQ(territoryLevelId(*level), id);
    }
    EXPECT_FALSE(territoryLevelFromId(u"auto"_s).has_value());
}

TEST(Vocabulary, FederalSubjects)
{
    const QStringList& subjects = federalSubjects();
    ASSERT_EQ(subjects.size(), 85);
    EXPECT_EQ(subjects.front(), u"Алтайский край"_s);
    EXPECT_EQ(subjects.back(), u"Ярославская область"_s);
    // The order is that of QString's own comparison, by character code and not by locale. A new
    // name has to be placed that way: ё, for one, comes after я.
    EXPECT_TRUE(std::is_sorted(subjects.begin(), subjects.end()));
    // Sorting alone allows equal neighbours, so duplicates are ruled out separately.
    EXPECT_EQ(QSet<QString>(subjects.begin(), subjects.end()).size(), 85);
    // Em dashes with blanks around them, exactly.
    EXPECT_TRUE(subjects.contains(u"Республика Северная Осетия \u2014 Алания"_s));
    EXPECT_TRUE(subjects.contains(u"Ханты-Мансийский автономный округ \u2014 Югра"_s));
    EXPECT_TRUE(subjects.contains(u"Республика Саха (Якутия)"_s));
    EXPECT_TRUE(subjects.contains(u"Москва"_s));
    EXPECT_TRUE(subjects.contains(u"Севастополь"_s));
    for (const QString& subject : subjects)
        EXPECT_EQ(subject, subject.trimmed());
}

TEST(Vocabulary, DefaultDisciplineCodes)
{
    const auto& codes = defaultDisciplineCodes();
    // Ten is five disciplines times two boat classes.
    ASSERT_EQ(codes.size(), 10u);
    QSet<QString> distinct;
    for (const auto& entry : codes) {
        SCOPED_TRACE(entry.code.toStdString());
        EXPECT_EQ(entry.code.size(), 11);
        EXPECT_EQ(entry.code.back(), QChar(0x042f)); // Cyrillic Я
        // An entry naming an id outside the vocabulary would never be found by a lookup with valid
        // ids.
        EXPECT_TRUE(disciplineIds().contains(entry.discipline));
        EXPECT_TRUE(boatClasses().contains(entry.boatClass));
        distinct.insert(entry.code);
    }
    EXPECT_EQ(distinct.size(), 10);
    EXPECT_EQ(defaultDisciplineCode(u"sprint"_s, u"R4"_s), u"1740091811Я"_s);
    EXPECT_EQ(defaultDisciplineCode(u"sprint"_s, u"R6"_s), u"1740101811Я"_s);
    EXPECT_EQ(defaultDisciplineCode(u"long"_s, u"R4"_s), u"1740011811Я"_s);
    EXPECT_EQ(defaultDisciplineCode(u"combined"_s, u"R6"_s), u"1740081811Я"_s);
    // An unknown pair gives no code at all, not that of another boat class.
    EXPECT_EQ(defaultDisciplineCode(u"sprint"_s, u"R8"_s), QString());
}

TEST(Vocabulary, CalendarWords)
{
    // Fatal because the checks below index into the list. Positions count from 0, so a month
    // number needs 1 subtracted: May, the fifth month, is at 4.
    ASSERT_EQ(monthNamesGenitive().size(), 12);
    EXPECT_EQ(monthNamesGenitive().front(), u"января"_s);
    EXPECT_EQ(monthNamesGenitive()[4], u"мая"_s);
    EXPECT_EQ(monthNamesGenitive().back(), u"декабря"_s);
    // The week starts with Sunday at 0. Qt numbers days from Monday as 1 to Sunday as 7, so a Qt
    // day number has to be taken modulo 7 to fit: 7 becomes 0, and 1 stays Monday.
    EXPECT_EQ(weekdayAbbreviations(), (QStringList{u"вс"_s, u"пн"_s, u"вт"_s, u"ср"_s, u"чт"_s, u"пт"_s, u"сб"_s}));
}

} // namespace
} // namespace plyx
