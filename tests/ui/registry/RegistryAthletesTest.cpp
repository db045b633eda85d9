// The athletes' tab of the registry as the secretary uses it: searching,
// filtering and sorting five athletes, ticking records, adding, correcting,
// deleting and merging, each scenario ending with the registry read back
// from disk.

#include "RegistryTestSupport.h"

#include "core/text.h"
#include "ui/screens/crews/AthleteForm.h"
#include "ui/screens/registry/MergeDialog.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using test::SetupToast;
using RowAction = RegistryTableView::RowAction;

// Drives the athletes' tab through its real widgets and compares what it shows with the registry.
// athlete() builds a record, by default from Россия, and addFive() stores the five that the
// expected lists are worked out from. Most tests add the records, call makeScreen() and then act
// through clicks and keys. Writes and searches reach the table through queued work, so runQueued()
// stands between such an action and its check. Tests that change records mostly finish with
// registryFromDisk(), which shows what was stored and not just what the screen holds.
Athlete athlete(const QString& id, const QString& last, const QString& first, const QString& middle,
                const QString& sex, const QString& birth, const QString& region, const QString& district,
                const QString& club, const QString& rank, const QString& country = u"Россия"_s)
{
    return Athlete{.id = id, .lastName = last, .firstName = first, .middleName = middle, .sex = sex,
                   .birthDate = birth, .country = country, .region = region, .district = district, .club = club,
                   .sportRank = rank};
}

// Names as the table shows them: last, first and middle name, with nothing added where the middle
// name is missing.
const QString kSokolov = u"Соколов Иван Петрович"_s;
const QString kYolkina = u"Ёлкина Мария"_s;
const QString kAndreev = u"Андреев Пётр Ильич"_s;
const QString kBerg = u"Берг Анна"_s;
const QString kSokolova = u"Соколова Ольга"_s;

// Adds the five athletes and shortcuts for the athletes' tab to the registry fixture. The expected
// lists in the tests depend on the exact values in addFive(), so a changed field there changes
// filters, sorting and counts together.
class RegistryAthletesTest : public test::RegistryScreenFixture {
protected:
    // Ages this year (2026): Соколов 20, Ёлкина 15, Андреев unknown,
    // Берг 36, Соколова 18.
    void addFive()
    {
        // The gaps are deliberate test data: Андреев has no birth date, district or club, and Берг
        // has no region. Two athletes share the club Алтай and two the rank КМС, which gives the
        // sorting tests equal values to order.
        add(athlete(u"a-sokolov"_s, u"Соколов"_s, u"Иван"_s, u"Петрович"_s, u"M"_s, u"2006-03-01"_s, u"Москва"_s, {},
                    u"Вымпел"_s, u"КМС"_s));
        add(athlete(u"a-yolkina"_s, u"Ёлкина"_s, u"Мария"_s, {}, u"F"_s, u"2011-07-15"_s, u"Республика Алтай"_s,
                    u"Горно-Алтайск"_s, u"Алтай"_s, u"I"_s));
        add(athlete(u"a-andreev"_s, u"Андреев"_s, u"Пётр"_s, u"Ильич"_s, u"M"_s, {}, u"Москва"_s, {}, {}, u"б/р"_s));
        add(athlete(u"a-berg"_s, u"Берг"_s, u"Анна"_s, {}, u"F"_s, u"1990-05-05"_s, {}, u"Алматы"_s, u"Алтай"_s,
                    u"МС"_s, u"Казахстан"_s));
        add(athlete(u"a-sokolova"_s, u"Соколова"_s, u"Ольга"_s, {}, u"F"_s, u"2008-01-01"_s, u"Алтайский край"_s,
                    u"Бийск"_s, u"Бурлак"_s, u"КМС"_s));
    }

    QComboBox* filter(AthletesTab::Filter f) const { return athletes()->filterCombo(f); }
    QString counts() const { return athletes()->countsLabel()->text(); }

    template <typename W>
    W* formField(const AthleteForm* form, const char* name) const
    {
        // The lookup is limited to the given form, since the add form and the edit form have
        // fields of the same names. A missing field is reported by its name.
        auto* found = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Types into a form field as the secretary does: into what it holds,
    // after selecting it all.
    void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus(Qt::TabFocusReason);
        // With everything selected the first typed character replaces the old value; otherwise the
        // new text would be joined to it.
        edit->selectAll();
        test::typeText(edit, text);
    }

    // The second number is how many records the search found, not the size of the registry. After
    // a search that finds one athlete the line reads 1 из 1, and if a filter then hides that
    // athlete, 0 из 1.
    static QString countsLine(int shown, int of)
    {
        return u"Показано: %1 из %2. Отметьте две записи одного человека, чтобы объединить их."_s.arg(shown).arg(of);
    }
};

TEST_F(RegistryAthletesTest, ScreenShowsItsPartsAndTheAthletesByName)
{
    addFive();
    makeScreen();

    EXPECT_EQ(find<QLabel>(u"registryHeading"_s)->text(), u"Справочник"_s);
    QLineEdit* search = screen->searchEdit();
    EXPECT_EQ(search->placeholderText(), u"Поиск"_s);
    EXPECT_EQ(search->width(), 320);
    EXPECT_TRUE(search->hasFocus());
    auto* note = find<QLabel>(u"registryNoteLabel"_s);
    EXPECT_EQ(note->text(), u"Изменения в справочнике не меняют прошедшие соревнования."_s);
    EXPECT_EQ(note->property("plyxRole").toString(), u"muted"_s);
    EXPECT_EQ(screen->tabBar()->tabText(0), u"Спортсмены"_s);
    EXPECT_EQ(screen->tabBar()->tabText(1), u"Судьи"_s);
    EXPECT_EQ(screen->tabBar()->currentIndex(), 0);
    EXPECT_TRUE(athletes()->isVisible());
    EXPECT_FALSE(judges()->isVisible());

    // One drop-down with its caption and its full list of entries in order, so a missing, extra or
    // misplaced entry fails the comparison.
    struct FilterCase {
        AthletesTab::Filter filter;
        QString caption;
        QStringList entries;
    };
    // Country, region, district and club offer the values that occur in the records, sorted after
    // Все, and an empty value adds no entry. Алматы is therefore listed although Берг has no
    // region. The sex, rank and age lists also hold entries that no athlete here has, such as МСМК
    // or III.
    const FilterCase filters[] = {
        {AthletesTab::SexFilter, u"Пол"_s, {u"Все"_s, u"Мужской"_s, u"Женский"_s}},
        {AthletesTab::CountryFilter, u"Страна"_s, {u"Все"_s, u"Казахстан"_s, u"Россия"_s}},
        {AthletesTab::RegionFilter, u"Субъект РФ"_s,
         {u"Все"_s, u"Алтайский край"_s, u"Москва"_s, u"Республика Алтай"_s}},
        {AthletesTab::DistrictFilter, u"Район, город"_s, {u"Все"_s, u"Алматы"_s, u"Бийск"_s, u"Горно-Алтайск"_s}},
        {AthletesTab::ClubFilter, u"Клуб"_s, {u"Все"_s, u"Алтай"_s, u"Бурлак"_s, u"Вымпел"_s}},
        {AthletesTab::RankFilter, u"Разряд"_s,
         {u"Все"_s, u"МСМК"_s, u"МС"_s, u"КМС"_s, u"I"_s, u"II"_s, u"III"_s, u"1ю"_s, u"2ю"_s, u"3ю"_s, u"б/р"_s}},
        {AthletesTab::AgeGroupFilter, u"Возрастная группа (возраст на 2026 год)"_s,
         {u"Все"_s, u"мужчины, женщины"_s, u"до 26 лет"_s, u"до 24 лет"_s, u"до 20 лет"_s, u"до 16 лет"_s}},
    };
    for (const FilterCase& c : filters) {
        QComboBox* combo = filter(c.filter);
        // A caption label is found by the drop-down's own object name with Caption added, so the
        // two names must change together.
        EXPECT_EQ(athletes()->findChild<QLabel*>(combo->objectName() + u"Caption"_s)->text(), c.caption);
        EXPECT_EQ(entries(combo), c.entries) << c.caption.toStdString();
        EXPECT_EQ(combo->currentIndex(), 0);
    }

    EXPECT_EQ(athletes()->resetButton()->text(), u"Сбросить"_s);
    EXPECT_EQ(athletes()->mergeButton()->text(), u"Объединить выбранных"_s);
    // Nothing is ticked yet, and merging needs two records.
    EXPECT_FALSE(athletes()->mergeButton()->isEnabled());
    EXPECT_EQ(athletes()->addButton()->text(), u"+ Добавить спортсмена"_s);
    EXPECT_EQ(athletes()->addButton()->property("kind").toString(), u"primary"_s);
    EXPECT_EQ(counts(), countsLine(5, 5));
    EXPECT_EQ(athletes()->countsLabel()->property("plyxRole").toString(), u"muted"_s);

    // The first column holds the ticks and the last the row buttons, so neither has a caption. The
    // mark on ФИО shows that the table opens sorted by name.
    EXPECT_EQ(headers(athletes()), (QStringList{QString(), u"ФИО ▲"_s, u"Дата рождения"_s, u"Пол"_s, u"Страна"_s,
                                                u"Субъект РФ"_s, u"Район, город"_s, u"Клуб"_s, u"Разряд"_s, QString()}));
    // Ёлкина stands between Берг and Соколов, as in the Russian alphabet. Sorting by character
    // codes would put Ё before А and so at the top.
    EXPECT_EQ(names(athletes()), (QStringList{kAndreev, kBerg, kYolkina, kSokolov, kSokolova}));
    // Empty fields keep their place between the bars, here the birth date, district and club.
    // Dates are stored as 2006-03-01 but shown as 01.03.2006.
    EXPECT_EQ(rowText(athletes(), 0), u"Андреев Пётр Ильич |  | М | Россия | Москва |  |  | б/р"_s);
    EXPECT_EQ(rowText(athletes(), 1), u"Берг Анна | 05.05.1990 | Ж | Казахстан |  | Алматы | Алтай | МС"_s);
    EXPECT_EQ(rowText(athletes(), 3), u"Соколов Иван Петрович | 01.03.2006 | М | Россия | Москва |  | Вымпел | КМС"_s);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(RegistryAthletesTest, EachFilterKeepsTheMatchingAthletes)
{
    addFive();
    makeScreen();
    struct Case {
        AthletesTab::Filter filter;
        QString entry;
        QStringList expected;
    };
    // The age rows also show the limits of the groups. Соколов, 20, is in до 24 but not in до 20,
    // so the upper age itself is outside. Ёлкина, 15, is in до 24 but not in до 26, so that group
    // has a lower limit as well. The rank II is offered although nobody holds it, and choosing it
    // gives an empty table.
    const Case cases[] = {
        {AthletesTab::SexFilter, u"Мужской"_s, {kAndreev, kSokolov}},
        {AthletesTab::SexFilter, u"Женский"_s, {kBerg, kYolkina, kSokolova}},
        {AthletesTab::CountryFilter, u"Казахстан"_s, {kBerg}},
        {AthletesTab::RegionFilter, u"Москва"_s, {kAndreev, kSokolov}},
        {AthletesTab::DistrictFilter, u"Бийск"_s, {kSokolova}},
        {AthletesTab::ClubFilter, u"Алтай"_s, {kBerg, kYolkina}},
        {AthletesTab::RankFilter, u"КМС"_s, {kSokolov, kSokolova}},
        {AthletesTab::RankFilter, u"II"_s, {}},
        // No birth date, no age group: Андреев is in none.
        {AthletesTab::AgeGroupFilter, u"мужчины, женщины"_s, {kBerg, kYolkina, kSokolov, kSokolova}},
        {AthletesTab::AgeGroupFilter, u"до 26 лет"_s, {kSokolov, kSokolova}},
        {AthletesTab::AgeGroupFilter, u"до 24 лет"_s, {kYolkina, kSokolov, kSokolova}},
        // Born 20 years ago: in до 24, до 26 and open, not in до 20.
        {AthletesTab::AgeGroupFilter, u"до 20 лет"_s, {kYolkina, kSokolova}},
        {AthletesTab::AgeGroupFilter, u"до 16 лет"_s, {kYolkina}},
    };
    for (const Case& c : cases) {
        choose(filter(c.filter), c.entry);
        EXPECT_EQ(names(athletes()), c.expected) << c.entry.toStdString();
        EXPECT_EQ(counts(), countsLine(static_cast<int>(c.expected.size()), 5)) << c.entry.toStdString();
        // Each filter goes back to Все before the next case, since filters add up and the next
        // result would otherwise be narrowed by this one. The check for five rows proves that the
        // filter let go.
        choose(filter(c.filter), u"Все"_s);
        EXPECT_EQ(names(athletes()).size(), 5);
    }
}

TEST_F(RegistryAthletesTest, FiltersCombineWithTheSearchAndResetClearsAll)
{
    addFive();
    makeScreen();
    choose(filter(AthletesTab::SexFilter), u"Женский"_s);
    choose(filter(AthletesTab::ClubFilter), u"Алтай"_s);
    // A record must pass both filters: of the three women only Берг and Ёлкина belong to Алтай, so
    // Соколова drops out.
    EXPECT_EQ(names(athletes()), (QStringList{kBerg, kYolkina}));
    EXPECT_EQ(counts(), countsLine(2, 5));

    // The search reads again; the filters stay and work on what it found.
    test::typeText(screen->searchEdit(), u"ел"_s);
    test::runQueued();
    // The typed ел finds Ёлкина, so the search takes е for ё and ignores case. Берг passes both
    // filters but not the search.
    EXPECT_EQ(names(athletes()), (QStringList{kYolkina}));
    // Both numbers fall to 1, because the second one counts what the search found and not the five
    // records of the registry.
    EXPECT_EQ(counts(), countsLine(1, 1));
    // The drop-downs offer what the search found.
    EXPECT_EQ(entries(filter(AthletesTab::ClubFilter)), (QStringList{u"Все"_s, u"Алтай"_s}));
    EXPECT_EQ(entries(filter(AthletesTab::RegionFilter)), (QStringList{u"Все"_s, u"Республика Алтай"_s}));

    // One button clears the search text as well as the filters, so all five records must come back
    // without any further step.
    athletes()->resetButton()->click();
    test::runQueued();
    EXPECT_EQ(screen->searchEdit()->text(), QString());
    EXPECT_EQ(filter(AthletesTab::SexFilter)->currentText(), u"Все"_s);
    EXPECT_EQ(filter(AthletesTab::ClubFilter)->currentText(), u"Все"_s);
    EXPECT_EQ(names(athletes()), (QStringList{kAndreev, kBerg, kYolkina, kSokolov, kSokolova}));
    EXPECT_EQ(counts(), countsLine(5, 5));
}

TEST_F(RegistryAthletesTest, AChosenValueTheSearchNoLongerFindsStaysInForce)
{
    addFive();
    makeScreen();
    choose(filter(AthletesTab::ClubFilter), u"Вымпел"_s);
    test::typeText(screen->searchEdit(), u"берг"_s);
    test::runQueued();
    // The search finds only Берг, whose club is Алтай, while the filter still asks for Вымпел.
    // Nothing passes both.
    EXPECT_EQ(names(athletes()), QStringList());
    // The chosen club is kept even though no found record has it. Dropping it would widen the
    // table to Берг without the secretary having asked for that.
    EXPECT_EQ(filter(AthletesTab::ClubFilter)->currentText(), u"Вымпел"_s);
    EXPECT_EQ(counts(), countsLine(0, 1));
}

TEST_F(RegistryAthletesTest, AnEmptyTableSaysWhyItIsEmpty)
{
    makeScreen();
    RegistryTableView* table = athletes()->table();
    // An empty registry and a search or filter without a match have different texts, so the
    // secretary can tell whether there is anything to find.
    EXPECT_EQ(table->emptyText(), u"В справочнике пока нет спортсменов."_s);
    EXPECT_EQ(counts(), countsLine(0, 0));

    // The records arrive while the screen is open, so the table has to pick them up from the
    // registry before the filter is chosen.
    addFive();
    test::runQueued();
    choose(filter(AthletesTab::RankFilter), u"II"_s);
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(table->emptyText(), u"Никого не найдено — измените поиск или фильтры."_s);
    athletes()->resetButton()->click();
    test::typeText(screen->searchEdit(), u"Щукин"_s);
    test::runQueued();
    // The counts are 0 and 0 as they were for the empty registry, yet the text below differs. The
    // counts alone therefore cannot decide which text to show.
    EXPECT_EQ(counts(), countsLine(0, 0));
    EXPECT_EQ(table->emptyText(), u"Никого не найдено — измените поиск или фильтры."_s);
}

TEST_F(RegistryAthletesTest, CaptionClicksSortWithEmptyValuesLast)
{
    addFive();
    makeScreen();
    // column is the caption that is clicked, and headerColumn is the one that must carry the sort
    // mark afterwards. They differ where the clicked column does not sort.
    struct Step {
        int column;
        QString header; // of the sorting column afterwards
        int headerColumn;
        QStringList expected;
    };
    // The steps build on each other and must stay in this order. A first click on a column sorts
    // upwards and a second click on it turns the order round. Equal values stay in name order both
    // ways: Берг comes before Ёлкина within Алтай under ▲ and under ▼. Андреев, who has no club
    // and no birth date, comes last in either direction.
    const Step steps[] = {
        {7, u"Клуб ▲"_s, 7, {kBerg, kYolkina, kSokolova, kSokolov, kAndreev}},
        {7, u"Клуб ▼"_s, 7, {kSokolov, kSokolova, kBerg, kYolkina, kAndreev}},
        {2, u"Дата рождения ▲"_s, 2, {kBerg, kSokolov, kSokolova, kYolkina, kAndreev}},
        {2, u"Дата рождения ▼"_s, 2, {kYolkina, kSokolova, kSokolov, kBerg, kAndreev}},
        // Region: Берг has none.
        {5, u"Субъект РФ ▲"_s, 5, {kSokolova, kAndreev, kSokolov, kYolkina, kBerg}},
        {5, u"Субъект РФ ▼"_s, 5, {kYolkina, kAndreev, kSokolov, kSokolova, kBerg}},
        {4, u"Страна ▲"_s, 4, {kBerg, kAndreev, kYolkina, kSokolov, kSokolova}},
        // Ranks by their text, not by strength: б/р, КМС, МС, then the Latin I.
        {8, u"Разряд ▲"_s, 8, {kAndreev, kSokolov, kSokolova, kBerg, kYolkina}},
        // "Пол" and "Район, город" do not sort.
        {3, u"Разряд ▲"_s, 8, {kAndreev, kSokolov, kSokolova, kBerg, kYolkina}},
        {6, u"Разряд ▲"_s, 8, {kAndreev, kSokolov, kSokolova, kBerg, kYolkina}},
        {1, u"ФИО ▲"_s, 1, {kAndreev, kBerg, kYolkina, kSokolov, kSokolova}},
        {1, u"ФИО ▼"_s, 1, {kSokolova, kSokolov, kYolkina, kBerg, kAndreev}},
    };
    for (const Step& s : steps) {
        clickCaption(athletes(), s.column);
        const QStringList captions = headers(athletes());
        EXPECT_EQ(captions[s.headerColumn], s.header);
        // Counts the captions with either mark. Exactly one may have it, so the previous sorting
        // column must have lost its own.
        EXPECT_EQ(captions.filter(u"▲"_s).size() + captions.filter(u"▼"_s).size(), 1) << captions.join(u", "_s).toStdString();
        EXPECT_EQ(names(athletes()), s.expected) << s.header.toStdString();
    }
}

// The row buttons are always in view: in a wide window every caption is
// whole, in a narrow one the columns give up room instead of the table
// scrolling sideways.
TEST_F(RegistryAthletesTest, ColumnsFitTheTableWidth)
{
    addFive();
    makeScreen();
    RegistryTableView* table = athletes()->table();
    QHeaderView* header = table->horizontalHeader();
    QFont captionFont = header->font();
    // The captions are measured in demi-bold. Measuring them in a lighter weight could give a
    // smaller width and let a cut caption pass.
    captionFont.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(captionFont);
    const int actions = athletes()->model()->actionsColumn();
    for (const int width : {1360, 1024}) {
        host->get()->resize(width, 720);
        test::runQueued();
        // Right edge of the button column, which is the last one. If it lies inside the viewport,
        // the row buttons can be reached without scrolling sideways.
        const int right = header->sectionViewportPosition(actions) + header->sectionSize(actions);
        EXPECT_LE(right, table->viewport()->width()) << width;
        // Together with the check above this leaves one pixel of play: the columns must fill the
        // viewport without running past it.
        EXPECT_GE(right, table->viewport()->width() - 1) << width; // no gap either
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << width;
        // Whole captions are promised for the wide window only. At 1024 the columns may shrink
        // below their captions, so the loop below would not hold there.
        if (width != 1360)
            continue;
        for (int column = 1; column < actions; ++column) {
            // Fields start at column 1, after the column of ticks, so the field of a column is
            // found one place lower.
            const RegistryField& field = athletes()->model()->fields()[static_cast<std::size_t>(column - 1)];
            const QString caption = field.sortable ? field.caption + u" ▼"_s : field.caption;
            // Room for the caption, a sort mark where it can come and the
            // 8 px padding each side.
            EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(caption) + 16)
                << caption.toStdString();
        }
    }
}

TEST_F(RegistryAthletesTest, TickingAThirdDropsTheFirstAndMergeNeedsTwoShown)
{
    addFive();
    makeScreen();
    // Reads the tick from the model, which is what the table draws, so the test can compare it
    // with the list in ticked(). The row is looked up by id because it depends on the sorting.
    const auto tickState = [this](const QString& id) {
        const int row = athletes()->model()->rowOf(id);
        return athletes()->model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
    };

    clickTick(athletes(), u"a-andreev"_s);
    EXPECT_EQ(athletes()->ticked(), QStringList{u"a-andreev"_s});
    EXPECT_FALSE(athletes()->mergeButton()->isEnabled());
    clickTick(athletes(), u"a-berg"_s);
    EXPECT_EQ(athletes()->ticked(), (QStringList{u"a-andreev"_s, u"a-berg"_s}));
    EXPECT_TRUE(athletes()->mergeButton()->isEnabled());
    // At most two records can be ticked. The list goes from Андреев, Берг to Берг, Соколов: the
    // oldest tick gives way to the new one, and the merge button stays enabled.
    clickTick(athletes(), u"a-sokolov"_s);
    EXPECT_EQ(athletes()->ticked(), (QStringList{u"a-berg"_s, u"a-sokolov"_s}));
    EXPECT_EQ(tickState(u"a-andreev"_s), Qt::Unchecked);
    EXPECT_EQ(tickState(u"a-berg"_s), Qt::Checked);
    EXPECT_EQ(tickState(u"a-sokolov"_s), Qt::Checked);
    EXPECT_TRUE(athletes()->mergeButton()->isEnabled());

    // A filter that hides one of the two leaves nothing to merge; the tick stays.
    choose(filter(AthletesTab::SexFilter), u"Мужской"_s);
    // mergePair() holds the ticked records that are also shown, while ticked() keeps them all.
    // With the men filtered, Берг is hidden and one record is left, too few to merge.
    EXPECT_EQ(athletes()->mergePair(), QStringList{u"a-sokolov"_s});
    EXPECT_FALSE(athletes()->mergeButton()->isEnabled());
    choose(filter(AthletesTab::SexFilter), u"Все"_s);
    // Берг was not ticked again in between. The pair returns in its old order because the tick
    // outlived the filter.
    EXPECT_EQ(athletes()->mergePair(), (QStringList{u"a-berg"_s, u"a-sokolov"_s}));
    EXPECT_TRUE(athletes()->mergeButton()->isEnabled());

    // A click on a ticked record takes its tick away, and the other one stays.
    clickTick(athletes(), u"a-berg"_s);
    EXPECT_EQ(athletes()->ticked(), QStringList{u"a-sokolov"_s});
    EXPECT_FALSE(athletes()->mergeButton()->isEnabled());
}

TEST_F(RegistryAthletesTest, MergingKeepsTheChosenRecordAndDeletesTheOther)
{
    addFive();
    // The same man entered twice, the second time with less.
    add(athlete(u"a-sokolov-2"_s, u"Соколов"_s, u"Иван"_s, u"Петрович"_s, u"M"_s, {}, {}, {}, {}, u"б/р"_s));
    makeScreen();
    // The order of these two clicks matters, since the dialog lays out its cards in ticking order
    // and the positions are compared below.
    clickTick(athletes(), u"a-sokolov"_s);
    clickTick(athletes(), u"a-sokolov-2"_s);
    athletes()->mergeButton()->click();

    MergeDialog* dialog = athletes()->mergeDialog();
    ASSERT_TRUE(dialog->isOpen());
    EXPECT_EQ(dialog->objectName(), u"athleteMergeDialog"_s);
    EXPECT_EQ(dialog->title(), u"Объединить записи"_s);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"mergeText"_s)->text(),
              u"Оставьте правильную запись — вторая будет удалена из справочника. Прошедшие соревнования не "
              u"изменятся."_s);
    // Finds a summary label by record id. Its accessible name is plain text while text() holds
    // markup, so the wording is checked on the first and the styling on the second.
    const auto summary = [dialog](const QString& id) { return dialog->findChild<QLabel*>(u"mergeSummary_"_s + id); };
    EXPECT_EQ(summary(u"a-sokolov"_s)->accessibleName(), u"Соколов Иван Петрович · 01.03.2006 · Москва · Вымпел · КМС"_s);
    // Empty fields are left out together with their separators. This record has no birth date,
    // region or club, so only the rank follows the name.
    EXPECT_EQ(summary(u"a-sokolov-2"_s)->accessibleName(), u"Соколов Иван Петрович · б/р"_s);
    // The name bold, what follows muted.
    EXPECT_TRUE(summary(u"a-sokolov-2"_s)->text().startsWith(u"<b>Соколов Иван Петрович</b><span style=\"color: "_s));
    // Only the start and the end of the markup are compared. The colour between them is left open,
    // so the test does not depend on its value.
    EXPECT_TRUE(summary(u"a-sokolov-2"_s)->text().endsWith(u"\"> · б/р</span>"_s));
    // Cards in ticking order.
    auto* first = dialog->findChild<QWidget*>(u"mergeCard_a-sokolov"_s);
    auto* second = dialog->findChild<QWidget*>(u"mergeCard_a-sokolov-2"_s);
    // Both positions are measured from the dialog, so they can be compared even if the cards have
    // different parents. The smaller y is the upper card.
    EXPECT_LT(first->mapTo(dialog, QPoint()).y(), second->mapTo(dialog, QPoint()).y());

    // The button belongs to the record that is kept. The poorer second record is chosen here, so
    // the test can tell keeping a record from filling it up.
    auto* keep = dialog->findChild<QPushButton*>(u"mergeKeepButton_a-sokolov-2"_s);
    EXPECT_EQ(keep->text(), u"Оставить эту"_s);
    EXPECT_EQ(keep->property("kind").toString(), u"primary"_s);
    keep->click();
    test::runQueued();

    EXPECT_FALSE(dialog->isOpen());
    // The deleted record leaves the ticks and the kept one stays ticked, which is why the merge
    // button is disabled below.
    EXPECT_EQ(athletes()->ticked(), QStringList{u"a-sokolov-2"_s});
    EXPECT_EQ(names(athletes()), (QStringList{kAndreev, kBerg, kYolkina, kSokolov, kSokolova}));
    // Both records show the same name, so the list above would look alike whichever was deleted.
    // The id settles which one is gone.
    EXPECT_EQ(athletes()->model()->rowOf(u"a-sokolov"_s), -1);
    EXPECT_FALSE(athletes()->mergeButton()->isEnabled());

    const auto disk = registryFromDisk();
    EXPECT_FALSE(getRegistryAthlete(disk->db(), u"a-sokolov"_s));
    // Nothing of the deleted record went into the kept one.
    EXPECT_EQ(getRegistryAthlete(disk->db(), u"a-sokolov-2"_s),
              athlete(u"a-sokolov-2"_s, u"Соколов"_s, u"Иван"_s, u"Петрович"_s, u"M"_s, {}, {}, {}, {}, u"б/р"_s));
    // Five athletes and the second Соколов made six, and the merge removed one.
    EXPECT_EQ(listRegistryAthletes(disk->db()).size(), 5u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(RegistryAthletesTest, MergeDialogClosesWithoutChangesOrWhenARecordGoes)
{
    addFive();
    makeScreen();
    clickTick(athletes(), u"a-berg"_s);
    clickTick(athletes(), u"a-yolkina"_s);
    // The dialog is fetched once and used for both openings below, so the tab must keep the same
    // object after it closes.
    MergeDialog* dialog = athletes()->mergeDialog();

    athletes()->mergeButton()->click();
    ASSERT_TRUE(dialog->isOpen());
    // Escape closes the dialog without choosing a record: both ticks stay and all five records are
    // still stored.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(athletes()->ticked(), (QStringList{u"a-berg"_s, u"a-yolkina"_s}));
    EXPECT_EQ(listRegistryAthletes(registry->db()).size(), 5u);

    // Another window deletes one of the two while the dialog is open.
    athletes()->mergeButton()->click();
    ASSERT_TRUE(dialog->isOpen());
    // Written straight to the registry, past the screen. The tab learns of it only when queued
    // work runs, and then closes the dialog because one of its two records no longer exists.
    deleteRegistryAthlete(registry->db(), u"a-berg"_s);
    test::runQueued();
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_FALSE(athletes()->mergeButton()->isEnabled());
}

TEST_F(RegistryAthletesTest, AddingANamesakeWithTheSameBirthDateAsksFirst)
{
    addFive();
    makeScreen();
    struct Case {
        QString answer;
        bool formStaysOpen;
        int sokolovs;
    };
    // Both answers are given to one and the same form, in this order. Отмена leaves it open with
    // the typed values, so the second pass can save again without retyping. The counts follow from
    // that: one Соколов after the first pass and two after the second.
    const Case cases[] = {{u"Отмена"_s, true, 1}, {u"Добавить"_s, false, 2}};

    athletes()->addButton()->click();
    AthleteForm* form = athletes()->addForm();
    ASSERT_TRUE(form->isOpen());
    EXPECT_EQ(form->objectName(), u"newAthleteForm"_s);
    EXPECT_EQ(form->title(), u"Новый спортсмен"_s);
    // The new record has its id as soon as the form opens, in the 36-character text form of a
    // UUID. Keeping it here lets the test find the record after saving.
    const QString newId = form->athlete().id;
    EXPECT_EQ(newId.size(), 36);
    EXPECT_EQ(formField<QLineEdit>(form, "lastNameEdit")->text(), QString());
    EXPECT_EQ(formField<QLineEdit>(form, "countryEdit")->text(), u"Россия"_s);
    EXPECT_EQ(formField<QComboBox>(form, "sportRankCombo")->currentText(), u"б/р"_s);
    // No sex is chosen in advance, so the current entry carries an empty value until the secretary
    // picks one.
    EXPECT_EQ(formField<QComboBox>(form, "sexCombo")->currentData().toString(), QString());

    test::typeText(formField<QLineEdit>(form, "lastNameEdit"), u"Соколов"_s);
    test::typeText(formField<QLineEdit>(form, "firstNameEdit"), u"Иван"_s);
    test::typeText(formField<QLineEdit>(form, "middleNameEdit"), u"Петрович"_s);
    choose(formField<QComboBox>(form, "sexCombo"), u"Мужской"_s);
    // Only the digits are typed. The record read back below must hold them as 2006-03-01.
    test::typeText(formField<QLineEdit>(form, "birthDateEdit"), u"01032006"_s);
    // The club differs from that of the stored Соколов, and the question still comes. A different
    // club does not make him another person.
    test::typeText(formField<QLineEdit>(form, "clubEdit"), u"Бурлак"_s);

    for (const Case& c : cases) {
        // The answer must be queued before the click, because the question comes up while the save
        // is being handled.
        dialogs.queueMessageAnswer(c.answer);
        formField<QPushButton>(form, "athleteFormSaveButton")->click();
        test::runQueued();
        ASSERT_FALSE(dialogs.messageQuestions().empty());
        const auto& question = dialogs.messageQuestions().back();
        EXPECT_EQ(question.message, u"Такой спортсмен уже есть в справочнике: Соколов Иван Петрович.\n"
                                    u"Всё равно добавить ещё одну запись?"_s);
        EXPECT_EQ(question.buttons.labels, (QStringList{u"Добавить"_s, u"Отмена"_s}));
        EXPECT_EQ(form->isOpen(), c.formStaysOpen) << c.answer.toStdString();
        // Counts rows with the same shown name, so an added namesake is seen as a second one.
        EXPECT_EQ(names(athletes()).count(kSokolov), c.sokolovs) << c.answer.toStdString();
        if (c.formStaysOpen) {
            EXPECT_EQ(formField<QLineEdit>(form, "lastNameEdit")->text(), u"Соколов"_s);
        }
    }
    EXPECT_EQ(dialogs.messageQuestions().size(), 2u);
    // Two saves were tried but only one went through, so there must be just one toast.
    EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Спортсмен добавлен"_s, ToastKind::Info}}));
    // The new record is the current row.
    EXPECT_EQ(athletes()->table()->currentIndex().row(), athletes()->model()->rowOf(newId));

    const auto disk = registryFromDisk();
    const auto added = getRegistryAthlete(disk->db(), newId);
    ASSERT_TRUE(added);
    // The whole record is compared, so the untouched fields must hold the form's defaults: Россия
    // as the country, б/р as the rank, and an empty region and district.
    EXPECT_EQ(*added, athlete(newId, u"Соколов"_s, u"Иван"_s, u"Петрович"_s, u"M"_s, u"2006-03-01"_s, {}, {},
                              u"Бурлак"_s, u"б/р"_s));
    EXPECT_TRUE(getRegistryAthlete(disk->db(), u"a-sokolov"_s));
}

TEST_F(RegistryAthletesTest, AddingSomeoneNewAsksNothing)
{
    addFive();
    makeScreen();
    athletes()->addButton()->click();
    AthleteForm* form = athletes()->addForm();
    ASSERT_TRUE(form->isOpen());
    const QString newId = form->athlete().id;
    // Same name as Соколов, another birth date: not the same person.
    test::typeText(formField<QLineEdit>(form, "lastNameEdit"), u"Соколов"_s);
    test::typeText(formField<QLineEdit>(form, "firstNameEdit"), u"Иван"_s);
    test::typeText(formField<QLineEdit>(form, "middleNameEdit"), u"Петрович"_s);
    choose(formField<QComboBox>(form, "sexCombo"), u"Мужской"_s);
    // One day later than the stored Соколов, 02.03.2006 against 01.03.2006. The full name is the
    // same, so the birth date alone decides that no question is asked.
    test::typeText(formField<QLineEdit>(form, "birthDateEdit"), u"02032006"_s);
    formField<QPushButton>(form, "athleteFormSaveButton")->click();
    test::runQueued();

    EXPECT_TRUE(dialogs.messageQuestions().empty());
    EXPECT_FALSE(form->isOpen());
    EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Спортсмен добавлен"_s, ToastKind::Info}}));
    EXPECT_EQ(counts(), countsLine(6, 6));
    const auto disk = registryFromDisk();
    ASSERT_TRUE(getRegistryAthlete(disk->db(), newId));
    EXPECT_EQ(getRegistryAthlete(disk->db(), newId)->birthDate, u"2006-03-02"_s);
}

TEST_F(RegistryAthletesTest, EditingSavesWithoutAskingAboutNamesakes)
{
    addFive();
    // Written with Е where the other record has Ё, and with the same birth date. Adding such a
    // pair would raise the question, which makes the silence below meaningful.
    add(athlete(u"a-yolkina-2"_s, u"Елкина"_s, u"Мария"_s, {}, u"F"_s, u"2011-07-15"_s, {}, {}, {}, u"б/р"_s));
    makeScreen();
    clickRowButton(athletes(), u"a-yolkina"_s, RowAction::Edit);
    AthleteForm* form = athletes()->editForm();
    ASSERT_TRUE(form->isOpen());
    EXPECT_EQ(form->objectName(), u"editAthleteForm"_s);
    EXPECT_EQ(form->title(), u"Изменить данные"_s);
    EXPECT_EQ(formField<QLineEdit>(form, "lastNameEdit")->text(), u"Ёлкина"_s);
    EXPECT_EQ(formField<QLineEdit>(form, "clubEdit")->text(), u"Алтай"_s);

    // The edit form opens with the stored club in the field, so the text has to be replaced and
    // not just typed.
    retype(formField<QLineEdit>(form, "clubEdit"), u"Бурлак"_s);
    formField<QPushButton>(form, "athleteFormSaveButton")->click();
    test::runQueued();

    // Ёлкина and Елкина of one birth date are namesakes; editing never asks.
    EXPECT_TRUE(dialogs.messageQuestions().empty());
    EXPECT_FALSE(form->isOpen());
    // Unlike adding, a saved correction shows no toast. The changed row is the answer.
    EXPECT_TRUE(toasts.empty());
    const int row = athletes()->model()->rowOf(u"a-yolkina"_s);
    EXPECT_EQ(rowText(athletes(), row), u"Ёлкина Мария | 15.07.2011 | Ж | Россия | Республика Алтай | Горно-Алтайск | "
                                        u"Бурлак | I"_s);
    // The corrected record becomes the current row, so the keyboard goes on from there.
    EXPECT_EQ(athletes()->table()->currentIndex().row(), row);

    const auto disk = registryFromDisk();
    EXPECT_EQ(getRegistryAthlete(disk->db(), u"a-yolkina"_s)->club, u"Бурлак"_s);
    // Five athletes and the added namesake make six; the edit changed a record and did not store a
    // copy.
    EXPECT_EQ(listRegistryAthletes(disk->db()).size(), 6u);
}

TEST_F(RegistryAthletesTest, DeletingAsksAndOnYesRemovesTheRecord)
{
    addFive();
    makeScreen();
    // Ticked before the deletion so that the test can see the tick go with the record. After
    // Отмена both must still be there.
    clickTick(athletes(), u"a-berg"_s);
    struct Case {
        QString answer;
        bool kept;
    };
    const Case cases[] = {{u"Отмена"_s, true}, {u"Удалить"_s, false}};
    for (const Case& c : cases) {
        dialogs.queueMessageAnswer(c.answer);
        clickRowButton(athletes(), u"a-berg"_s, RowAction::Delete);
        test::runQueued();
        const auto& question = dialogs.messageQuestions().back();
        EXPECT_EQ(question.message, u"Удалить «Берг Анна» из справочника?\nПрошедшие соревнования не изменятся."_s);
        EXPECT_EQ(question.buttons.labels, (QStringList{u"Удалить"_s, u"Отмена"_s}));
        // rowOf() gives -1 for a record that is not in the table, so a row of 0 or more means that
        // it was kept.
        EXPECT_EQ(athletes()->model()->rowOf(u"a-berg"_s) >= 0, c.kept) << c.answer.toStdString();
        EXPECT_EQ(athletes()->ticked().contains(u"a-berg"_s), c.kept);
        // The registry is read from disk anew in each pass, so a deletion shown on screen but not
        // stored would fail here.
        EXPECT_EQ(static_cast<bool>(getRegistryAthlete(registryFromDisk()->db(), u"a-berg"_s)), c.kept);
    }
    EXPECT_EQ(names(athletes()), (QStringList{kAndreev, kYolkina, kSokolov, kSokolova}));
    EXPECT_EQ(counts(), countsLine(4, 4));
}

// From the keyboard alone: find Ёлкина, go down to her, open her record,
// correct the club and save; the keyboard is back on her row.
TEST_F(RegistryAthletesTest, KeyboardOnlySearchOpenEditSave)
{
    addFive();
    makeScreen();
    QLineEdit* search = screen->searchEdit();
    ASSERT_TRUE(search->hasFocus());
    test::typeText(search, u"Соко"_s);
    test::runQueued();
    EXPECT_EQ(names(athletes()), (QStringList{kSokolov, kSokolova}));

    // Down leaves the search field for the table and makes the first row current. The next Down
    // therefore reaches Соколова in row 1.
    QTest::keyClick(search, Qt::Key_Down);
    RegistryTableView* table = athletes()->table();
    ASSERT_TRUE(table->hasFocus());
    EXPECT_EQ(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 1);
    // Space ticks the current row and Return opens its record. Neither key moves the current row,
    // so both act on Соколова.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(athletes()->ticked(), QStringList{u"a-sokolova"_s});
    QTest::keyClick(table, Qt::Key_Return);

    AthleteForm* form = athletes()->editForm();
    ASSERT_TRUE(form->isOpen());
    // The window system activates a new window in its own time, so the test waits up to a second.
    // Keys sent earlier could still go to the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return formField<QLineEdit>(form, "lastNameEdit")->hasFocus(); }, 1000));
    // Tab through the names, sex, birth date, country, region and district
    // to the club.
    QWidget* club = formField<QLineEdit>(form, "clubEdit");
    // Stops as soon as the club has the keyboard. The limit of 12 keeps a broken tab order from
    // looping for ever; the check after the loop then fails.
    for (int i = 0; i < 12 && !club->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(club->hasFocus());
    // Selects the stored Бурлак so that the typed club replaces it.
    QTest::keyClick(club, Qt::Key_A, Qt::ControlModifier);
    test::typeText(club, u"Вымпел"_s);
    // Enter goes on to the rank, the last field, where it saves.
    QTest::keyClick(club, Qt::Key_Return);
    QWidget* rank = formField<QComboBox>(form, "sportRankCombo");
    ASSERT_TRUE(rank->hasFocus());
    QTest::keyClick(rank, Qt::Key_Return);
    ASSERT_FALSE(form->isOpen());
    test::runQueued();
    // The keyboard returns to the table only after the closing form has given up activation, so
    // this is waited for as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, 1000));
    EXPECT_EQ(table->currentIndex().row(), athletes()->model()->rowOf(u"a-sokolova"_s));
    EXPECT_EQ(getRegistryAthlete(registryFromDisk()->db(), u"a-sokolova"_s)->club, u"Вымпел"_s);

    // Delete from the keyboard too.
    dialogs.queueMessageAnswer(u"Удалить"_s);
    // Delete acts on the current row, still Соколова after the edit. Only Соколов remains because
    // the search for Соко is in force, not because the registry holds nobody else.
    QTest::keyClick(table, Qt::Key_Delete);
    test::runQueued();
    EXPECT_EQ(names(athletes()), QStringList{kSokolov});
    EXPECT_TRUE(table->hasFocus());
}

// Writes arrive from elsewhere (another window, an import): the table takes
// them in place, the current row stays on its record and nothing resets.
TEST_F(RegistryAthletesTest, ChangesOfTheFileUpdateTheTableInPlace)
{
    addFive();
    makeScreen();
    RegistryTableView* table = athletes()->table();
    // Checks the model's signals and indexes at every change and stops the program at the first
    // broken rule, so a faulty in-place update shows even where the text looks right.
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are set up after the screen has been filled, so they count only the changes made
    // below.
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(table->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    table->setFocus();
    // The current cell is set in the club column, not the first one, so the test can see whether
    // the column survives as well as the row.
    table->setCurrentIndex(table->model()->index(athletes()->model()->rowOf(u"a-sokolov"_s), 7));
    // The record id is read from the first column of the current row. It tells whether the
    // selection stayed with the record or merely with the row number.
    const auto currentId = [&] { return table->currentIndex().siblingAtColumn(0).data(Qt::UserRole).toString(); };

    Athlete sokolov = *getRegistryAthlete(registry->db(), u"a-sokolov"_s);
    sokolov.club = u"Бурлак"_s;
    // The id is already in the registry, so this replaces the stored record. The name is
    // unchanged, which keeps him in row 3 and makes it one change of data.
    add(sokolov);
    test::runQueued();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(rowText(athletes(), 3), u"Соколов Иван Петрович | 01.03.2006 | М | Россия | Москва |  | Бурлак | КМС"_s);

    deleteRegistryAthlete(registry->db(), u"a-andreev"_s);
    test::runQueued();
    EXPECT_EQ(removed.size(), 1);
    // Deleting Андреев from the top moves Соколов up from row 3 to row 2, and the current cell has
    // to follow him.
    EXPECT_EQ(currentId(), u"a-sokolov"_s);
    EXPECT_EQ(table->currentIndex().column(), 7);

    // Renamed, he moves to the top, and the current row goes with him.
    sokolov.lastName = u"Абрамов"_s;
    add(sokolov);
    add(athlete(u"a-new"_s, u"Яшин"_s, u"Лев"_s, {}, u"M"_s, {}, {}, {}, {}, u"б/р"_s));
    // The renaming and the new record are handled in one go, so the table has to work out a move
    // and an insertion together.
    test::runQueued();
    // Only Яшин counts as inserted. If the renamed record were taken out and put in again there
    // would be two, and the current row could lose it.
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(names(athletes()), (QStringList{u"Абрамов Иван Петрович"_s, kBerg, kYolkina, kSokolova, u"Яшин Лев"_s}));
    EXPECT_EQ(currentId(), u"a-sokolov"_s);
    EXPECT_EQ(table->currentIndex().row(), 0);
    // Holds for all the changes above: a reset would lose the current row and make views rebuild
    // everything.
    EXPECT_EQ(resets.size(), 0);
    // Five records, less Андреев and plus Яшин.
    EXPECT_EQ(counts(), countsLine(5, 5));
}

// Clearing the search shows the whole registry again without reading it,
// unless the records changed meanwhile.
TEST_F(RegistryAthletesTest, ClearingTheSearchShowsWhatChangedWhileSearching)
{
    addFive();
    makeScreen();
    QLineEdit* search = screen->searchEdit();
    test::typeText(search, u"Соко"_s);
    test::runQueued();
    EXPECT_EQ(names(athletes()), (QStringList{kSokolov, kSokolova}));

    // Neither this record nor the deleted one matches Соко, so the table shows no sign of the
    // changes while the search is on. They must still count once it is cleared.
    add(athlete(u"a-new"_s, u"Яшин"_s, u"Лев"_s, {}, u"M"_s, {}, {}, {}, u"Пороги"_s, u"б/р"_s));
    deleteRegistryAthlete(registry->db(), u"a-andreev"_s);
    test::runQueued();
    search->clear();
    test::runQueued();
    // Яшин is there and Андреев is gone, so the list from before the search was not simply put
    // back.
    EXPECT_EQ(names(athletes()), (QStringList{kBerg, kYolkina, kSokolov, kSokolova, u"Яшин Лев"_s}));
    // The clubs must be fresh too: Пороги came in with the record added during the search.
    EXPECT_GE(filter(AthletesTab::ClubFilter)->findText(u"Пороги"_s), 0);
    EXPECT_EQ(counts(), countsLine(5, 5));
}

TEST_F(RegistryAthletesTest, SwitchingTabsStartsTheOtherAfresh)
{
    addFive();
    makeScreen();
    // Filter, sorting, tick and search are all moved off their defaults first, so each check after
    // the return can tell a reset from a value that was untouched.
    choose(filter(AthletesTab::SexFilter), u"Женский"_s);
    clickCaption(athletes(), 7);
    clickTick(athletes(), u"a-berg"_s);
    test::typeText(screen->searchEdit(), u"а"_s);
    test::runQueued();

    screen->tabBar()->setCurrentIndex(1);
    test::runQueued();
    EXPECT_EQ(screen->currentTab(), RegistryScreen::Tab::Judges);
    EXPECT_TRUE(judges()->isVisible());
    // The hidden tab lets go of its records and has to read them again when it is shown.
    EXPECT_EQ(athletes()->recordCount(), 0);
    screen->tabBar()->setCurrentIndex(0);
    test::runQueued();

    // The search is the screen's and stays; the rest starts again.
    EXPECT_EQ(screen->searchEdit()->text(), u"а"_s);
    EXPECT_EQ(filter(AthletesTab::SexFilter)->currentText(), u"Все"_s);
    // The sort mark is back on the name, and the club caption checked next has lost the one it got
    // from the click.
    EXPECT_EQ(headers(athletes())[1], u"ФИО ▲"_s);
    EXPECT_EQ(headers(athletes())[7], u"Клуб"_s);
    EXPECT_TRUE(athletes()->ticked().isEmpty());
    // The kept search still works on the fresh tab: а finds Андреев and Берг Анна. Ёлкина and
    // Соколова only have the letter later in a name, so a name must begin with it.
    EXPECT_EQ(names(athletes()), (QStringList{kAndreev, kBerg}));
}

// The value lists are worked out only when used (they cost a large part of
// showing 100,000 records); whichever way the secretary reaches a drop-down,
// it offers what the registry holds now.
TEST_F(RegistryAthletesTest, AFilterOffersTheCurrentValuesWhenReached)
{
    addFive();
    makeScreen();
    // Looked up by its object name, so that the focus below is the first thing to reach the
    // drop-down after the new record arrives.
    auto* club = athletes()->findChild<QComboBox*>(u"athleteClubFilter"_s);
    ASSERT_NE(club, nullptr);
    add(athlete(u"a-new"_s, u"Яшин"_s, u"Лев"_s, {}, u"M"_s, {}, {}, {}, u"Пороги"_s, u"б/р"_s));
    test::runQueued();

    // Reaching the drop-down by Tab is enough to refresh its list. Пороги has to appear without
    // the list being opened.
    club->setFocus(Qt::TabFocusReason);
    test::runQueued();
    EXPECT_EQ(entries(club), (QStringList{u"Все"_s, u"Алтай"_s, u"Бурлак"_s, u"Вымпел"_s, u"Пороги"_s}));

    // While the drop-down has the keyboard, a change shows in it at once.
    add(athlete(u"a-newer"_s, u"Юдин"_s, u"Олег"_s, {}, u"M"_s, {}, {}, {}, u"Аврора"_s, u"б/р"_s));
    test::runQueued();
    // Аврора sorts before Алтай, so the new club goes in at its place and not at the end.
    EXPECT_EQ(entries(club), (QStringList{u"Все"_s, u"Аврора"_s, u"Алтай"_s, u"Бурлак"_s, u"Вымпел"_s, u"Пороги"_s}));

    // Arrows on the keyboard walk the fresh list.
    QTest::keyClick(club, Qt::Key_Down);
    test::runQueued();
    // The drop-down stood on Все, so one step down picks the first club. With an outdated list
    // that would be Алтай.
    EXPECT_EQ(club->currentText(), u"Аврора"_s);
    // The arrow key also applies the filter at once, leaving only the athlete whose club was added
    // last.
    EXPECT_EQ(names(athletes()), (QStringList{u"Юдин Олег"_s}));
}

} // namespace
} // namespace plyx::ui
