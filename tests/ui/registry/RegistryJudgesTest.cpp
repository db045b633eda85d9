// The judges' tab of the registry: the same screen over the judge table,
// with its own filters, its sort without the empty-last rule, the name-only
// duplicate question and the judge's summary in the merge dialog.

#include "RegistryTestSupport.h"

#include "core/text.h"
#include "ui/screens/registry/MergeDialog.h"
#include "ui/screens/setup/JudgeForm.h"

#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using test::SetupToast;
using RowAction = RegistryTableView::RowAction;

// The parameters follow what the tests vary, not the order of the Judge fields: category comes
// before region and district, and country is last because nearly all the judges here share the
// default. The certificate is left empty.
Judge judge(const QString& id, const QString& last, const QString& first, const QString& middle,
            const QString& category, const QString& region, const QString& district,
            const QString& country = u"Россия"_s)
{
    return Judge{.id = id, .lastName = last, .firstName = first, .middleName = middle, .country = country,
                 .region = region, .district = district, .judgeCategory = category, .certificate = {}};
}

const QString kKuznetsov = u"Кузнецов Олег"_s;
const QString kSokolov = u"Соколов Иван Петрович"_s;
const QString kArsenyev = u"Арсеньев Лев"_s;
const QString kSokolova = u"Соколова Дарья"_s;

// Gives each test four judges whose countries, regions, districts and categories differ enough for
// a filter to single some of them out, and opens the screen on the judges' tab. Two of them share
// the beginning "Соколов", which serves the search and the sort order.
class RegistryJudgesTest : public test::RegistryScreenFixture {
protected:
    void SetUp() override
    {
        RegistryScreenFixture::SetUp();
        add(judge(u"j-kuznetsov"_s, u"Кузнецов"_s, u"Олег"_s, {}, u"ССВК"_s, u"Москва"_s, {}));
        add(judge(u"j-sokolov"_s, u"Соколов"_s, u"Иван"_s, u"Петрович"_s, u"СС1К"_s, u"Республика Алтай"_s,
                  u"Горно-Алтайск"_s));
        // The only judge from abroad, with a district but no region, so blank cells and missing
        // filter values are covered as well.
        add(judge(u"j-arsenyev"_s, u"Арсеньев"_s, u"Лев"_s, {}, u"б/к"_s, {}, u"Минск"_s, u"Беларусь"_s));
        add(judge(u"j-sokolova"_s, u"Соколова"_s, u"Дарья"_s, {}, u"СС3К"_s, u"Москва"_s, {}));
        // An athlete, so that the search is seen to narrow both tabs.
        Athlete athlete;
        athlete.id = u"a-sokolov"_s;
        athlete.lastName = u"Соколов"_s;
        athlete.firstName = u"Иван"_s;
        athlete.sex = u"M"_s;
        saveRegistryAthlete(registry->db(), athlete, now());
        // The screen is made only after the records are saved, so the tests start with a filled
        // table. The tab is then switched from athletes, index 0, to judges, index 1. A failed
        // ASSERT in SetUp keeps the test body from running on the wrong tab.
        makeScreen();
        screen->tabBar()->setCurrentIndex(1);
        test::runQueued();
        ASSERT_TRUE(judges()->isVisible());
    }

    QComboBox* filter(JudgesTab::Filter f) const { return judges()->filterCombo(f); }
    QString counts() const { return judges()->countsLabel()->text(); }

    template <typename W>
    W* formField(const JudgeForm* form, const char* name) const
    {
        auto* found = form->findChild<W*>(QString::fromLatin1(name));
        // ASSERT macros need a function returning void, so this one records the failure with the
        // field's name and still returns the pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(RegistryJudgesTest, TabShowsItsFiltersColumnsAndCounts)
{
    struct FilterCase {
        JudgesTab::Filter filter;
        QString caption;
        QStringList entries;
    };
    // Country, region and district offer "Все" and then the values found on the judges, sorted,
    // each once and without blanks: "Москва" is listed once for two judges. Categories are
    // different: СС2К is offered though no judge holds it, and their order is not alphabetical,
    // since б/к comes last.
    const FilterCase filters[] = {
        {JudgesTab::CountryFilter, u"Страна"_s, {u"Все"_s, u"Беларусь"_s, u"Россия"_s}},
        {JudgesTab::RegionFilter, u"Субъект РФ"_s, {u"Все"_s, u"Москва"_s, u"Республика Алтай"_s}},
        {JudgesTab::DistrictFilter, u"Район, город"_s, {u"Все"_s, u"Горно-Алтайск"_s, u"Минск"_s}},
        {JudgesTab::CategoryFilter, u"Категория"_s, {u"Все"_s, u"ССВК"_s, u"СС1К"_s, u"СС2К"_s, u"СС3К"_s, u"б/к"_s}},
    };
    for (const FilterCase& c : filters) {
        QComboBox* combo = filter(c.filter);
        // The caption label is found by the combo's own object name with "Caption" appended, so
        // the two names have to change together.
        EXPECT_EQ(judges()->findChild<QLabel*>(combo->objectName() + u"Caption"_s)->text(), c.caption);
        EXPECT_EQ(entries(combo), c.entries) << c.caption.toStdString();
    }
    EXPECT_EQ(judges()->addButton()->text(), u"+ Добавить судью"_s);
    EXPECT_EQ(judges()->addButton()->property("kind").toString(), u"primary"_s);
    EXPECT_EQ(judges()->resetButton()->text(), u"Сбросить"_s);
    EXPECT_EQ(judges()->mergeButton()->text(), u"Объединить выбранных"_s);
    EXPECT_EQ(counts(), u"Показано: 4 из 4."_s);
    // The first and last columns have no heading. The arrow marks the sorted column, so the table
    // opens sorted by name, ascending.
    EXPECT_EQ(headers(judges()), (QStringList{QString(), u"ФИО ▲"_s, u"Категория"_s, u"Страна"_s, u"Субъект РФ"_s,
                                              u"Район, город"_s, QString()}));
    // "Соколов Иван" precedes "Соколова" because the blank after the shorter surname sorts before
    // a letter.
    EXPECT_EQ(names(judges()), (QStringList{kArsenyev, kKuznetsov, kSokolov, kSokolova}));
    // An empty cell keeps its place between the separators: the missing region leaves a gap before
    // "Минск".
    EXPECT_EQ(rowText(judges(), 0), u"Арсеньев Лев | б/к | Беларусь |  | Минск"_s);
    EXPECT_EQ(rowText(judges(), 2), u"Соколов Иван Петрович | СС1К | Россия | Республика Алтай | Горно-Алтайск"_s);
}

TEST_F(RegistryJudgesTest, FiltersKeepTheMatchingJudges)
{
    struct Case {
        JudgesTab::Filter filter;
        QString entry;
        QStringList expected;
    };
    const Case cases[] = {
        {JudgesTab::CountryFilter, u"Беларусь"_s, {kArsenyev}},
        {JudgesTab::RegionFilter, u"Москва"_s, {kKuznetsov, kSokolova}},
        {JudgesTab::DistrictFilter, u"Горно-Алтайск"_s, {kSokolov}},
        {JudgesTab::CategoryFilter, u"СС3К"_s, {kSokolova}},
        {JudgesTab::CategoryFilter, u"СС2К"_s, {}},
    };
    for (const Case& c : cases) {
        choose(filter(c.filter), c.entry);
        EXPECT_EQ(names(judges()), c.expected) << c.entry.toStdString();
        // A filter lowers only the first number; the total stays at 4, even for СС2К, which shows
        // 0 of 4.
        EXPECT_EQ(counts(), u"Показано: %1 из 4."_s.arg(c.expected.size()));
        // Back to "Все" before the next case, as filters of different columns would otherwise
        // combine: "Беларусь" followed by "Москва" would leave no judge.
        choose(filter(c.filter), u"Все"_s);
    }
}

TEST_F(RegistryJudgesTest, SearchNarrowsBothTabsAndResetClearsIt)
{
    test::typeText(screen->searchEdit(), u"сок"_s);
    test::runQueued();
    EXPECT_EQ(names(judges()), (QStringList{kSokolov, kSokolova}));
    // Unlike a filter, the search lowers the total too, so this reads 2 of 2 and not 2 of 4. The
    // typed text is in small letters and still finds "Соколов".
    EXPECT_EQ(counts(), u"Показано: 2 из 2."_s);
    choose(filter(JudgesTab::RegionFilter), u"Москва"_s);
    EXPECT_EQ(names(judges()), QStringList{kSokolova});

    screen->tabBar()->setCurrentIndex(0);
    test::runQueued();
    EXPECT_EQ(names(athletes()), QStringList{u"Соколов Иван"_s});
    screen->tabBar()->setCurrentIndex(1);
    test::runQueued();
    // Going to the other tab and back has dropped the region filter, while the search text is
    // shared by both tabs and remains until the reset below.
    EXPECT_EQ(filter(JudgesTab::RegionFilter)->currentText(), u"Все"_s);

    choose(filter(JudgesTab::CategoryFilter), u"СС1К"_s);
    judges()->resetButton()->click();
    test::runQueued();
    EXPECT_EQ(screen->searchEdit()->text(), QString());
    EXPECT_EQ(filter(JudgesTab::CategoryFilter)->currentText(), u"Все"_s);
    EXPECT_EQ(names(judges()), (QStringList{kArsenyev, kKuznetsov, kSokolov, kSokolova}));
}

TEST_F(RegistryJudgesTest, OnlyNameAndCategorySortByPlainCollation)
{
    // The steps build on each other: each click starts from the sorting the previous one left.
    // column is the one clicked, headerColumn the one expected to carry the arrow afterwards.
    struct Step {
        int column;
        QString header;
        int headerColumn;
        QStringList expected;
    };
    // Categories sort as text, not in the order of the filter's list: б/к, СС1К, СС3К, ССВК, with
    // digits before letters. A second click reverses the direction. The click on column 4, the
    // region, changes nothing, so the arrow and the rows stay as the step before left them. Moving
    // on to the name starts ascending again.
    const Step steps[] = {
        {2, u"Категория ▲"_s, 2, {kArsenyev, kSokolov, kSokolova, kKuznetsov}},
        {2, u"Категория ▼"_s, 2, {kKuznetsov, kSokolova, kSokolov, kArsenyev}},
        {4, u"Категория ▼"_s, 2, {kKuznetsov, kSokolova, kSokolov, kArsenyev}},
        {1, u"ФИО ▲"_s, 1, {kArsenyev, kKuznetsov, kSokolov, kSokolova}},
        {1, u"ФИО ▼"_s, 1, {kSokolova, kSokolov, kKuznetsov, kArsenyev}},
    };
    for (const Step& s : steps) {
        clickCaption(judges(), s.column);
        EXPECT_EQ(headers(judges())[s.headerColumn], s.header);
        EXPECT_EQ(names(judges()), s.expected) << s.header.toStdString();
    }
}

TEST_F(RegistryJudgesTest, AddingAJudgeOfAKnownNameAsksFirst)
{
    struct Case {
        QString answer;
        bool formStaysOpen;
        int kuznetsovs;
    };
    const Case cases[] = {{u"Отмена"_s, true, 1}, {u"Добавить"_s, false, 2}};
    judges()->addButton()->click();
    JudgeForm* form = judges()->addForm();
    ASSERT_TRUE(form->isOpen());
    EXPECT_EQ(form->objectName(), u"newJudgeForm"_s);
    EXPECT_EQ(form->title(), u"Новый судья"_s);
    // The form already has its id before anything is saved. It is kept here to find the new record
    // on disk at the end.
    const QString newId = form->judge().id;
    EXPECT_EQ(newId.size(), 36);
    EXPECT_EQ(formField<QLineEdit>(form, "countryEdit")->text(), u"Россия"_s);
    EXPECT_EQ(formField<QComboBox>(form, "judgeCategoryCombo")->currentText(), u"б/к"_s);
    EXPECT_EQ(formField<QLineEdit>(form, "certificateEdit")->text(), QString());
    // Same name, everything else different: still the judge rule's duplicate.
    test::typeText(formField<QLineEdit>(form, "lastNameEdit"), u"Кузнецов"_s);
    test::typeText(formField<QLineEdit>(form, "firstNameEdit"), u"Олег"_s);
    test::typeText(formField<QLineEdit>(form, "regionEdit"), u"Тверская область"_s);

    // Both answers are given to the same open form. "Отмена" leaves it open with its fields intact
    // and one Кузнецов in the table; saving again repeats the question, and "Добавить" closes the
    // form and makes them two. The answer is queued before the click because the question comes up
    // while the click is handled.
    for (const Case& c : cases) {
        dialogs.queueMessageAnswer(c.answer);
        formField<QPushButton>(form, "judgeFormSaveButton")->click();
        test::runQueued();
        const auto& question = dialogs.messageQuestions().back();
        EXPECT_EQ(question.message,
                  u"Такой судья уже есть в справочнике: Кузнецов Олег.\nВсё равно добавить ещё одну запись?"_s);
        EXPECT_EQ(question.buttons.labels, (QStringList{u"Добавить"_s, u"Отмена"_s}));
        EXPECT_EQ(form->isOpen(), c.formStaysOpen);
        EXPECT_EQ(names(judges()).count(kKuznetsov), c.kuznetsovs);
    }
    // Two presses of the save button, one toast: the cancelled attempt announces nothing.
    EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Судья добавлен"_s, ToastKind::Info}}));
    const auto disk = registryFromDisk();
    ASSERT_TRUE(getRegistryJudge(disk->db(), newId));
    EXPECT_EQ(getRegistryJudge(disk->db(), newId)->region, u"Тверская область"_s);
    // The four judges from SetUp and the one added.
    EXPECT_EQ(listRegistryJudges(disk->db()).size(), 5u);
}

TEST_F(RegistryJudgesTest, EditingAndDeletingAJudge)
{
    clickRowButton(judges(), u"j-arsenyev"_s, RowAction::Edit);
    JudgeForm* form = judges()->editForm();
    ASSERT_TRUE(form->isOpen());
    EXPECT_EQ(form->title(), u"Изменить данные"_s);
    // Renamed after a namesake: editing never asks.
    QLineEdit* last = formField<QLineEdit>(form, "lastNameEdit");
    // Selecting the old text first makes the typing replace it instead of adding to it.
    last->selectAll();
    test::typeText(last, u"Кузнецов"_s);
    QLineEdit* first = formField<QLineEdit>(form, "firstNameEdit");
    first->selectAll();
    test::typeText(first, u"Олег"_s);
    formField<QPushButton>(form, "judgeFormSaveButton")->click();
    test::runQueued();
    EXPECT_TRUE(dialogs.messageQuestions().empty());
    EXPECT_FALSE(form->isOpen());
    // The former Арсеньев now sorts among the others under the new name, beside the judge who
    // already bore it.
    EXPECT_EQ(names(judges()), (QStringList{kKuznetsov, kKuznetsov, kSokolov, kSokolova}));

    dialogs.queueMessageAnswer(u"Удалить"_s);
    clickRowButton(judges(), u"j-sokolova"_s, RowAction::Delete);
    test::runQueued();
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"Удалить «Соколова Дарья» из справочника?\nПрошедшие соревнования не изменятся."_s);
    EXPECT_EQ(names(judges()), (QStringList{kKuznetsov, kKuznetsov, kSokolov}));

    const auto disk = registryFromDisk();
    // The rename keeps the record's id, so it is still found as j-arsenyev, now with the other
    // name.
    EXPECT_EQ(fullName(*getRegistryJudge(disk->db(), u"j-arsenyev"_s)), kKuznetsov);
    EXPECT_FALSE(getRegistryJudge(disk->db(), u"j-sokolova"_s));
}

TEST_F(RegistryJudgesTest, MergeShowsTheJudgeSummaryAndKeepsTheChosenOne)
{
    add(judge(u"j-kuznetsov-2"_s, u"Кузнецов"_s, u"Олег"_s, {}, u"б/к"_s, {}, {}));
    add(judge(u"j-bare"_s, u"Пустов"_s, u"Ян"_s, {}, {}, {}, {}));
    // These two were added with the screen already open, so the queued updates must run before
    // their rows can be ticked.
    test::runQueued();
    clickTick(judges(), u"j-kuznetsov"_s);
    clickTick(judges(), u"j-kuznetsov-2"_s);
    judges()->mergeButton()->click();
    MergeDialog* dialog = judges()->mergeDialog();
    ASSERT_TRUE(dialog->isOpen());
    const auto summary = [dialog](const QString& id) { return dialog->findChild<QLabel*>(u"mergeSummary_"_s + id); };
    // The summary joins name, category and region with a middle dot and leaves out what is empty,
    // so the second judge shows no trailing separator.
    EXPECT_EQ(summary(u"j-kuznetsov"_s)->accessibleName(), u"Кузнецов Олег · ССВК · Москва"_s);
    EXPECT_EQ(summary(u"j-kuznetsov-2"_s)->accessibleName(), u"Кузнецов Олег · б/к"_s);
    dialog->findChild<QPushButton*>(u"mergeKeepButton_j-kuznetsov"_s)->click();
    test::runQueued();
    EXPECT_FALSE(dialog->isOpen());
    // The kept judge stays ticked after the merge, so a single further tick below makes up the
    // next pair.
    EXPECT_EQ(judges()->ticked(), QStringList{u"j-kuznetsov"_s});
    EXPECT_FALSE(getRegistryJudge(registryFromDisk()->db(), u"j-kuznetsov-2"_s));

    // A judge with neither category nor region shows the name alone.
    clickTick(judges(), u"j-bare"_s);
    judges()->mergeButton()->click();
    ASSERT_TRUE(dialog->isOpen());
    // This judge does have the default country, which the summary does not show.
    EXPECT_EQ(summary(u"j-bare"_s)->accessibleName(), u"Пустов Ян"_s);
    EXPECT_EQ(summary(u"j-bare"_s)->text(), u"<b>Пустов Ян</b>"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isOpen());
    // Four judges from SetUp plus two added here, less the one merged away. Escape closed the
    // second dialog without merging, so the count stays at 5.
    EXPECT_EQ(listRegistryJudges(registry->db()).size(), 5u);
}

} // namespace
} // namespace plyx::ui
