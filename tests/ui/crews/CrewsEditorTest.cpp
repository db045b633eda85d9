// The crews editor as the secretary fills it: crews of teams, their main
// rowers and reserves from the registry or typed in new, start numbers,
// coaches, crews out of competition, and every finding of the entry checks
// on the card it concerns. Scenarios run on a real competition file and end
// by reading the file back.

#include "ui/crews/CrewsTestSupport.h"

#include "core/publication.h"
#include "core/runs.h"
#include "ui/Theme.h"
#include "ui/controls/CommitNumberField.h"
#include "ui/screens/crews/AthleteForm.h"
#include "ui/screens/crews/CrewWidgets.h"
#include "ui/screens/crews/TeamForm.h"
#include "ui/screens/crews/TeamPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTextDocumentFragment>

#include <map>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using test::SetupToast;
using Members = std::vector<std::pair<Athlete, bool>>;
using FileMembers = std::vector<std::pair<QString, bool>>;

// Ends with an empty line because the tests put it directly in front of the ordinary question. Any
// change of the wording or the line breaks shows up in each of those comparisons.
const QString kStarted = u"Соревнование уже началось: в дисциплинах сохранены результаты или решения. Изменение "
                         u"состава может повлиять на уже проведённые заезды.\n\n"_s;

// Some labels hold rich text with links or emphasis. Comparing the plain text checks the words and
// leaves the markup free to change.
QString plain(const QLabel* label)
{
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// Supplies registry people and teams. A test usually writes its crews straight into the
// competition file, opens the editor on them, acts through the widgets, lets queued work run and
// then compares cards with file. Data is prepared before makeEditor() unless the test is about the
// editor noticing a change.
class CrewsEditorTest : public test::CrewsFixture {
protected:
    // People of the open age group, all in the registry.
    void SetUp() override
    {
        CrewsFixture::SetUp();
        // The ids matter beyond the database: the object names of member rows, links and buttons
        // end in them, as in memberRow_r-m1.
        m1 = inRegistry(person(u"r-m1"_s, u"Алексеев"_s, u"Антон"_s, u"Андреевич"_s, u"M"_s, u"2000-01-15"_s,
                               u"Москва"_s, u"КМС"_s));
        m2 = inRegistry(person(u"r-m2"_s, u"Борисов"_s, u"Борис"_s, u"Борисович"_s, u"M"_s, u"1999-02-02"_s));
        m3 = inRegistry(person(u"r-m3"_s, u"Волков"_s, u"Виктор"_s, u"Викторович"_s, u"M"_s, u"2001-03-03"_s));
        m4 = inRegistry(person(u"r-m4"_s, u"Гусев"_s, u"Глеб"_s, u"Геннадьевич"_s, u"M"_s, u"1998-04-04"_s,
                               u"Тверская область"_s));
        m5 = inRegistry(person(u"r-m5"_s, u"Дмитриев"_s, u"Денис"_s, u"Денисович"_s, u"M"_s, u"2002-05-05"_s));
        w1 = inRegistry(person(u"r-w1"_s, u"Жукова"_s, u"Жанна"_s, u"Олеговна"_s, u"F"_s, u"2001-01-01"_s));
        w2 = inRegistry(person(u"r-w2"_s, u"Зайцева"_s, u"Зоя"_s, u"Петровна"_s, u"F"_s, u"2002-02-02"_s));
        w3 = inRegistry(person(u"r-w3"_s, u"Ильина"_s, u"Ирина"_s, u"Игоревна"_s, u"F"_s, u"2003-03-03"_s));
        w4 = inRegistry(person(u"r-w4"_s, u"Киселёва"_s, u"Ксения"_s, u"Кирилловна"_s, u"F"_s, u"2000-04-04"_s));
        w5 = inRegistry(person(u"r-w5"_s, u"Лебедева"_s, u"Лада"_s, u"Львовна"_s, u"F"_s, u"1999-05-05"_s));
        // Turns 13 in 2026, below the 15 years the open group asks for, so he draws the age
        // warning.
        young = inRegistry(person(u"r-young"_s, u"Юнов"_s, u"Юрий"_s, u"Юрьевич"_s, u"M"_s, u"2013-01-01"_s));
        // Has neither a patronymic nor a birth date, so his age cannot be checked and his short
        // name is "Безднев Б.".
        noDate = inRegistry(person(u"r-nodate"_s, u"Безднев"_s, u"Борис"_s, {}, u"M"_s, {}));
        // Of the three teams this one alone has a region. The others serve where a missing
        // territory matters.
        vega = team(u"t-vega"_s, u"Вега"_s, u"Москва"_s);
        ladoga = team(u"t-ladoga"_s, u"Ладога"_s);
        onega = team(u"t-onega"_s, u"Онега"_s);
    }

    // "+ Добавить экипаж", the team typed into the new crew's picker and
    // taken with Enter; gives the new crew's id.
    CrewId addCrewThroughScreen(const QString& teamQuery)
    {
        // The ids are noted beforehand because the screen does not hand back the new id. It is
        // found as the one that was not there before.
        const QList<CrewId> before = editor->crewIds();
        editor->addCrewButton()->click();
        EXPECT_TRUE(find<QWidget>(u"newCrewCard"_s)->isVisible());
        EXPECT_FALSE(editor->addCrewButton()->isVisible());
        // Focus has to arrive in the picker by itself, since the secretary goes on typing straight
        // after pressing the button.
        EXPECT_TRUE(QTest::qWaitFor([this] { return editor->newCrewPicker()->hasFocus(); }, 1000));
        test::typeText(editor->newCrewPicker(), teamQuery);
        QTest::keyClick(editor->newCrewPicker(), Qt::Key_Return);
        // The list of crews is read after the queued updates have run, otherwise the new crew
        // could be missing from it.
        test::runQueued();
        for (const CrewId id : editor->crewIds()) {
            if (!before.contains(id))
                return id;
        }
        // Zero is returned along with a recorded failure, so the caller carries on with an id that
        // stands for no crew.
        ADD_FAILURE() << "no crew was added";
        return 0;
    }

    // Replaces the number as a person would and commits it with Enter. An empty text is allowed
    // and clears the number.
    void typeStartNumber(CrewCard* c, const QString& text)
    {
        CommitNumberField* field = c->startNumberField();
        ASSERT_TRUE(test::focusByTab(field));
        // Backspace is needed for the empty case: typing nothing over a selection would leave the
        // old number in place.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        test::typeText(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        test::runQueued();
    }

    // Empties the crews of all categories but keeps the categories and the athletes' copies. Tests
    // that loop over cases call it with the editor closed, so every case starts from the same
    // file.
    void clearCrews()
    {
        for (const Category& category : listCategories(db()))
            for (const Crew& c : listCrews(db(), category.id))
                deleteCrew(db(), c.id);
    }

    // Maps athlete id to marker for the rows shown on the card. Rows without a marker are left
    // out, so an empty map means that nobody is marked.
    std::map<QString, QString> markers(CrewCard* c)
    {
        std::map<QString, QString> found;
        for (const QWidget* row : c->findChildren<QWidget*>()) {
            // Visibility is asked relative to the card, so a row still counts when something above
            // the card is hidden.
            if (row->objectName().startsWith(u"memberRow_"_s) && row->isVisibleTo(c)
                && !row->property("marker").toString().isEmpty())
                found[row->objectName().mid(10)] = row->property("marker").toString();
        }
        return found;
    }

    // Lists the athletes copied into the competition file, not those of the registry. Tests use it
    // to see whether a person was brought in, whatever became of the crew.
    QStringList athleteIdsInFile()
    {
        QStringList ids;
        for (const Athlete& a : listAthletes(db()))
            ids.append(a.id);
        return ids;
    }

    Athlete m1, m2, m3, m4, m5, w1, w2, w3, w4, w5, young, noDate;
    Team vega, ladoga, onega;
};

TEST_F(CrewsEditorTest, WithoutCategoriesOnlyTheHintShows)
{
    // Both categories the fixture provides have to go before the editor is built, so that it
    // starts with nothing to show.
    deleteCategory(db(), men);
    deleteCategory(db(), women);
    makeEditor();
    auto* hint = find<QLabel>(u"noCategoriesLabel"_s);
    EXPECT_EQ(hint->text(), u"Сначала отметьте зачёты на шаге «Зачёты и дисциплины»."_s);
    EXPECT_EQ(hint->property("plyxRole").toString(), u"muted"_s);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(editor->categoryTabs()->isVisible());
    EXPECT_FALSE(editor->addCrewButton()->isVisible());

    // Ticking a category elsewhere brings the editor to life.
    const CategoryId r6 = createCategory(db(), {u"R6"_s, u"u20"_s, u"F"_s});
    // The editor is not told about the new category. It has to pick up the change from the
    // database once queued work runs.
    test::runQueued();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(editor->categoryTabs()->isVisible());
    // The sole category must be selected without a click, otherwise the tabs would show with no
    // crews area behind them.
    EXPECT_EQ(editor->selectedCategory(), r6);
    EXPECT_EQ(editor->categoryTabs()->tabText(0), u"R6 юниорки до 20 лет"_s);
}

// Follows one long session: a crew from the registry with one new person, a crew of two typed
// people who match registry entries, and a women's crew. The ids collected on the way are compared
// with the file after it has been reopened.
TEST_F(CrewsEditorTest, SecretaryEntersThreeCrewsFromTheRegistryAndNewPeople)
{
    const Athlete gusevNamesake = m4; // same name and birth date as typed below
    // Has no birth date, so the later match with a typed Егоров rests on the name alone.
    const Athlete egorov = inRegistry(person(u"r-egorov"_s, u"Егоров"_s, u"Егор"_s, {}, u"M"_s, {}));
    makeEditor();
    CategoryTabs* tabs = editor->categoryTabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), u"R4 мужчины"_s);
    EXPECT_EQ(tabs->tabText(1), u"R4 женщины"_s);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(editor->addCrewButton()->text(), u"+ Добавить экипаж"_s);
    EXPECT_EQ(find<QLabel>(u"newCrewTitle"_s)->text(), u"Новый экипаж"_s);

    // Crew 1: Вега, three rowers from the registry, a new one, a reserve.
    const CrewId first = addCrewThroughScreen(u"вега"_s);
    CrewCard* a = card(first);
    // After the team is taken the keyboard moves to the rowers, so the next name can be typed at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->mainPicker()->hasFocus(); }, 1000));
    EXPECT_EQ(a->mainPicker()->placeholderText(), u"Добавить гребца: начните вводить фамилию"_s);
    EXPECT_EQ(a->reservePicker()->placeholderText(), u"Добавить запасного"_s);
    EXPECT_EQ(in<QLabel>(a, u"mainHeading"_s)->text(), u"Основной состав: 0 из 4"_s);
    // The queries vary on purpose: the start of a name, a full surname and one in lower case must
    // each find their person.
    pick(a->mainPicker(), u"Алекс"_s);
    pick(a->mainPicker(), u"Борисов"_s);
    pick(a->mainPicker(), u"волков"_s);
    // The two blanks between the names are deliberate. They must survive in the box after a
    // cancel, yet the form has to split surname and first name correctly.
    create(a->mainPicker(), u"Новиков  Никита"_s);
    AthleteForm* form = a->mainPicker()->newAthleteForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isOpen());
    // Cancelled: what was typed is back in the box, to be chosen again.
    form->findChild<QPushButton*>(u"athleteFormCancelButton"_s)->click();
    EXPECT_FALSE(form->isOpen());
    EXPECT_EQ(a->mainPicker()->text(), u"Новиков  Никита"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->mainPicker()->hasFocus(); }, 1000));
    // Enter on the restored text opens the form again, and it is the same form object, so the
    // pointer taken earlier is still used.
    QTest::keyClick(a->mainPicker(), Qt::Key_Return);
    ASSERT_TRUE(form->isOpen());
    test::flushDeferredDeletes(); // the fields of the first opening
    EXPECT_EQ(form->title(), u"Новый спортсмен"_s);
    EXPECT_EQ(form->findChild<QLineEdit*>(u"lastNameEdit"_s)->text(), u"Новиков"_s);
    EXPECT_EQ(form->findChild<QLineEdit*>(u"firstNameEdit"_s)->text(), u"Никита"_s);
    // The sex is already chosen because this is a men's category. The women's picker further down
    // defaults to F in the same way.
    EXPECT_EQ(form->findChild<QComboBox*>(u"sexCombo"_s)->currentText(), u"Мужской"_s);
    EXPECT_EQ(form->findChild<QComboBox*>(u"sportRankCombo"_s)->currentText(), u"б/р"_s);
    // The new person has an id before being saved. It is kept here to find the same record in the
    // competition and in the registry later.
    const QString novikov = form->athlete().id;
    auto* birth = form->findChild<QLineEdit*>(u"birthDateEdit"_s);
    birth->setFocus();
    // The digits 12032001 stand for 12 March 2001 and are stored as 2001-03-12.
    test::typeText(birth, u"12032001"_s);
    form->findChild<QPushButton*>(u"athleteFormSaveButton"_s)->click();
    EXPECT_FALSE(form->isOpen());
    test::runQueued();
    pick(a->reservePicker(), u"Дмитриев"_s);
    EXPECT_EQ(in<QLabel>(a, u"mainHeading"_s)->text(), u"Основной состав: 4 из 4"_s);
    // Four main rowers and one reserve fill the crew, so neither picker has anything left to add
    // and both are hidden.
    EXPECT_FALSE(a->mainPicker()->isVisible());
    EXPECT_FALSE(a->reservePicker()->isVisible());
    typeStartNumber(a, u"1"_s);
    ASSERT_TRUE(test::focusByTab(a->coachEdit()));
    // No Enter follows: the coach's name is written as it is typed, unlike the start number, which
    // is committed.
    test::typeText(a->coachEdit(), u"Петров П.П."_s);
    test::runQueued();

    // Crew 2: Ладога, two new people who turn out to be in the registry.
    const CrewId second = addCrewThroughScreen(u"лад"_s);
    CrewCard* b = card(second);
    // Name and birth date both equal those of Гусев in the registry, so saving must offer that
    // entry instead of quietly making a double.
    create(b->mainPicker(), u"Гусев Глеб Геннадьевич"_s);
    form = b->mainPicker()->newAthleteForm();
    ASSERT_TRUE(form->isOpen());
    birth = form->findChild<QLineEdit*>(u"birthDateEdit"_s);
    birth->setFocus();
    test::typeText(birth, u"04041998"_s);
    // The answer is queued before the click because the question is asked and answered while the
    // click is being handled.
    dialogs.queueMessageAnswer(u"Использовать"_s);
    form->findChild<QPushButton*>(u"athleteFormSaveButton"_s)->click();
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"Похоже, этот спортсмен уже есть в справочнике:\nГусев Глеб Геннадьевич, 04.04.1998, Тверская "
              u"область\n\nИспользовать существующую запись?"_s);
    EXPECT_FALSE(form->isOpen());
    test::runQueued();
    create(b->mainPicker(), u"Егоров Егор"_s);
    ASSERT_TRUE(form->isOpen());
    // Read before saving, because refusing the offered entry must put the person into the crew
    // under this very id.
    const QString newEgorov = form->athlete().id;
    // Here the refusal concerns the existing entry, not the new athlete: the form still closes and
    // the second Егоров joins the crew.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    form->findChild<QPushButton*>(u"athleteFormSaveButton"_s)->click();
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"Похоже, этот спортсмен уже есть в справочнике:\nЕгоров Егор, дата рождения не указана\n\n"
              u"Использовать существующую запись?"_s);
    EXPECT_FALSE(form->isOpen());
    test::runQueued();
    typeStartNumber(b, u"2"_s);
    // Two of four seats are filled, and the new Егоров has no birth date. Гусев adds no line,
    // since the registry entry that was used has one.
    EXPECT_EQ(issueLines(b), (QStringList{u"⚠ Состав неполный: 2 из 4 основных"_s,
                                          u"⚠ Егоров Е.: Не указана дата рождения — возраст не проверен"_s}));

    // Crew 3 in the women's category, number 1 again: it is free there.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    test::runQueued();
    EXPECT_EQ(editor->selectedCategory(), women);
    EXPECT_TRUE(editor->crewIds().isEmpty());
    const CrewId third = addCrewThroughScreen(u"онега"_s);
    CrewCard* c = card(third);
    EXPECT_EQ(c->mainPicker()->defaultSex(), u"F"_s);
    // "Киселева" is typed with е although the registry spells it with ё, and the search has to
    // treat the two as the same letter.
    for (const QString& who : {u"Жукова"_s, u"Зайцева"_s, u"Ильина"_s, u"Киселева"_s})
        pick(c->mainPicker(), who);
    pick(c->reservePicker(), u"Лебедева"_s);
    typeStartNumber(c, u"1"_s);
    // A full crew of women with known ages has no findings, and number 1 is accepted because start
    // numbers are unique within a category, not across the competition.
    EXPECT_TRUE(issueLines(c).isEmpty());
    EXPECT_TRUE(errorToasts().empty());
    EXPECT_EQ(find<QLabel>(u"crewCountBadge_%1"_s.arg(men))->text(), u"2"_s);
    EXPECT_EQ(find<QLabel>(u"crewCountBadge_%1"_s.arg(women))->text(), u"1"_s);

    // The editor is closed before the file is reopened. From here on everything is read from the
    // file, so a change that lived only on the screen would be caught.
    closeEditor();
    reopen();
    const std::vector<Crew> menCrews = listCrews(db(), men);
    ASSERT_EQ(menCrews.size(), 2u);
    EXPECT_EQ(menCrews[0].id, first);
    EXPECT_EQ(menCrews[0].startNumber, 1);
    EXPECT_EQ(menCrews[0].team.name, u"Вега"_s);
    EXPECT_EQ(menCrews[0].representative, u"Петров П.П."_s);
    // Members keep the order they were added in, with the reserve last.
    EXPECT_EQ(membersInFile(first),
              (FileMembers{{u"r-m1"_s, false}, {u"r-m2"_s, false}, {u"r-m3"_s, false}, {novikov, false},
                           {u"r-m5"_s, true}}));
    EXPECT_EQ(menCrews[1].startNumber, 2);
    EXPECT_EQ(menCrews[1].team.name, u"Ладога"_s);
    // The first member is the registry's own entry, the second the new record. Had the refusal
    // been ignored, the registry's Егоров would stand here.
    EXPECT_EQ(membersInFile(second), (FileMembers{{gusevNamesake.id, false}, {newEgorov, false}}));
    EXPECT_NE(newEgorov, egorov.id);
    EXPECT_EQ(listCrews(db(), women).size(), 1u);
    EXPECT_EQ(crewInFile(third)->startNumber, 1);
    EXPECT_EQ(membersInFile(third), (FileMembers{{u"r-w1"_s, false}, {u"r-w2"_s, false}, {u"r-w3"_s, false},
                                                 {u"r-w4"_s, false}, {u"r-w5"_s, true}}));
    // The new athlete went into the registry as well.
    const std::optional<Athlete> registered = getRegistryAthlete(registry->db(), novikov);
    ASSERT_TRUE(registered.has_value());
    // The two blanks typed between the names have been reduced to one on the way through the form.
    EXPECT_EQ(fullName(*registered), u"Новиков Никита"_s);
    EXPECT_EQ(registered->birthDate, u"2001-03-12"_s);
}

// Checks the findings with crews written directly to the file, because several of these line-ups
// could not be entered through the pickers.
TEST_F(CrewsEditorTest, EveryCrewFindingShowsOnItsCard)
{
    // A second crew that creates a conflict. It may belong to the other category, as a woman can
    // be entered in a mixed men's crew and a women's crew.
    struct Other {
        bool womenCategory;
        Team team;
        int number;
        Members members;
    };
    // The lines are compared in order with their signs, the markers by athlete id. The last two
    // flags say which pickers must still be offered.
    struct Case {
        const char* what;
        bool womenCategory;
        Members members;
        std::optional<Other> other;
        QStringList lines;
        std::map<QString, QString> markers;
        bool mainPicker, reservePicker;
    };
    // Names for the bool of a member pair, where false is a main rower and true a reserve.
    const auto main = [](const Athlete& a) { return std::pair<Athlete, bool>{a, false}; };
    const auto reserve = [](const Athlete& a) { return std::pair<Athlete, bool>{a, true}; };
    const QString inOneCrew = u": в одном классе судов и возрастной группе участник выступает только в одном "
                              u"экипаже (правила, раздел II, п. 1.3)"_s;
    // The main picker is offered below four main rowers and the reserve picker while there is no
    // reserve. A finding about the crew as a whole marks no row. A person with an error and a
    // warning, such as Юнов, is marked as an error.
    const Case cases[] = {
        {"five main rowers", false, {main(m1), main(m2), main(m3), main(m4), main(m5)}, std::nullopt,
         {u"⛔ В экипаже R4 должно быть 4 основных гребцов, указано 5 (правила, раздел II, п. 2.1)"_s}, {}, false, true},
        {"two reserves", false, {main(m1), main(m2), main(m3), main(m4), reserve(m5), reserve(w1)}, std::nullopt,
         {u"⛔ Допускается не более одного запасного (правила, раздел II, п. 2.2)"_s}, {}, false, false},
        {"women only in a men's crew", false, {main(w1), main(w2), main(w3), main(w4)}, std::nullopt,
         {u"⛔ Женщины допускаются в мужской экипаж только при наличии хотя бы одного мужчины (правила, раздел II, "
          u"п. 4.5)"_s},
         {}, false, true},
        {"a man in a women's crew", true, {main(w1), main(w2), main(w3), main(m1)}, std::nullopt,
         {u"⛔ Алексеев А.А.: в женском зачёте мужчина выступать не может — такой экипаж выступает в мужском зачёте "
          u"(правила, раздел II, п. 1.2; раздел II, п. 4.5)"_s},
         {{u"r-m1"_s, u"error"_s}}, false, true},
        {"one athlete in two crews, too young as well", false, {main(young), main(m2), main(m3), main(m4)},
         Other{false, ladoga, 7, {main(young)}},
         {u"⛔ Юнов Ю.Ю. уже заявлен(а) в экипаже «№7 Ладога» (R4 мужчины)"_s + inOneCrew,
          u"⚠ Юнов Ю.Ю.: в 2026 году исполняется 13 — для группы «мужчины, женщины» нужно от 15 лет (правила, "
          u"раздел II, п. 1.1)"_s},
         {{u"r-young"_s, u"error"_s}}, false, true},
        {"a woman of a mixed crew also in a women's crew", false, {main(m1), main(m2), main(m3), main(w1)},
         Other{true, onega, 3, {main(w1), main(w2), main(w3), main(w4)}},
         {u"⛔ Жукова Ж.О. уже заявлен(а) в экипаже «№3 Онега» (R4 женщины)"_s + inOneCrew}, {{u"r-w1"_s, u"error"_s}},
         false, true},
        {"incomplete, a birth date missing", false, {main(m1), main(noDate)}, std::nullopt,
         {u"⚠ Состав неполный: 2 из 4 основных"_s, u"⚠ Безднев Б.: Не указана дата рождения — возраст не проверен"_s},
         {{u"r-nodate"_s, u"warning"_s}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The editor is closed before its data is replaced, so that each case is shown by a newly
        // built one.
        closeEditor();
        clearCrews();
        const CrewId id = crew(c.womenCategory ? women : men, vega, 1, c.members);
        if (c.other)
            crew(c.other->womenCategory ? women : men, c.other->team, c.other->number, c.other->members);
        makeEditor();
        // The editor opens on the men's category, so a women's crew has no card until its category
        // is selected.
        editor->selectCategory(c.womenCategory ? women : men);
        CrewCard* shown = card(id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(issueLines(shown), c.lines);
        EXPECT_EQ(markers(shown), c.markers);
        EXPECT_EQ(shown->mainPicker()->isVisible(), c.mainPicker);
        EXPECT_EQ(shown->reservePicker()->isVisible(), c.reservePicker);
    }

    // A mixed men's crew: the banner, the mark and the women's notes.
    closeEditor();
    clearCrews();
    // Two men and two women form a permitted mixed crew, so this is about information, not about a
    // finding.
    const CrewId mixed = crew(men, vega, 1, {main(m1), main(m2), main(w1), main(w2)});
    makeEditor();
    CrewCard* shown = card(mixed);
    EXPECT_TRUE(in<QLabel>(shown, u"mixedCrewBanner"_s)->isVisible());
    EXPECT_EQ(plain(in<QLabel>(shown, u"mixedCrewBanner"_s)),
              u"Смешанный экипаж — выступает в зачёте «R4 мужчины». Экипаж, в котором есть мужчины и женщины, "
              u"выступает в мужском зачёте (правила, раздел II, п. 1.2). Его участницы не могут быть заявлены ещё и в "
              u"женских экипажах того же класса и возраста (п. 1.3)."_s);
    EXPECT_TRUE(in<QLabel>(shown, u"mixedMark"_s)->isVisible());
    EXPECT_EQ(in<QLabel>(shown, u"mixedMark"_s)->text(), u"СМЕШАННЫЙ"_s);
    // The note exists for all four members, and its visibility alone tells the women from the men.
    for (const Athlete& a : {m1, m2, w1, w2})
        EXPECT_EQ(in<QLabel>(shown, u"womanNote_"_s + a.id)->isVisible(), a.sex == u"F"_s) << a.id.toStdString();
    EXPECT_EQ(in<QLabel>(shown, u"womanNote_r-w1"_s)->text(), u" (жен.)"_s);
}

// Adding someone is refused when that step itself breaks a rule. A fault the crew already had and
// a mere warning both let the addition through, so a faulty crew can still be worked on.
TEST_F(CrewsEditorTest, AMemberIsRefusedOnlyForAFaultTheAdditionWouldCause)
{
    // Describes the crew before the pick, the pick itself and its outcome. An empty error list
    // goes with a successful addition.
    struct Case {
        const char* what;
        Members members;
        bool otherCrew; // Ладога №7 with Алексеев
        Athlete picked;
        bool reserve;
        std::vector<SetupToast> errors;
        bool added;
    };
    const auto main = [](const Athlete& a) { return std::pair<Athlete, bool>{a, false}; };
    // Three women alone are left standing, and it is the fourth that would fill the crew without a
    // man. In the last case the five main rowers are an existing fault that a reserve neither
    // causes nor worsens, so the addition goes through without a toast.
    const Case cases[] = {
        {"a fourth woman where no man is", {main(w1), main(w2), main(w3)}, false, w4, false,
         {{u"Женщины допускаются в мужской экипаж только при наличии хотя бы одного мужчины (II.4.5)"_s,
           ToastKind::Error}},
         false},
        {"an athlete of another crew of the class and age", {main(m2)}, true, m1, false,
         {{u"Алексеев А.А. уже заявлен(а) в экипаже «№7 Ладога» (R4 мужчины): в одном классе судов и возрастной "
           u"группе участник выступает только в одном экипаже (II.1.3)"_s,
           ToastKind::Error}},
         false},
        {"the same athlete again", {main(m2)}, false, m2, true,
         {{u"Борисов Б.Б. указан(а) в экипаже дважды"_s, ToastKind::Error}}, false},
        {"too young is only a warning", {main(m1)}, false, young, false, {}, true},
        {"a reserve for a crew already over full", {main(m1), main(m2), main(m3), main(m4), main(m5)}, false, w1, true,
         {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeEditor();
        clearCrews();
        // Toasts pile up over the cases, so they are cleared to keep an earlier refusal out of the
        // comparison.
        toasts.clear();
        const CrewId id = crew(men, vega, 1, c.members);
        if (c.otherCrew)
            crew(men, ladoga, 7, {main(m1)});
        makeEditor();
        CrewCard* shown = card(id);
        // Picks through the box that belongs to the role. The crew with five main rowers still
        // offers the one for the reserve.
        pick(c.reserve ? shown->reservePicker() : shown->mainPicker(), c.picked.lastName);
        EXPECT_EQ(errorToasts(), c.errors);
        // The expectation starts from the crew as it was created and grows by the picked athlete
        // if the addition was allowed, so a refusal must leave the old members in their order.
        FileMembers expected;
        for (const auto& [athlete, reserve] : c.members)
            expected.emplace_back(athlete.id, reserve);
        if (c.added)
            expected.emplace_back(c.picked.id, c.reserve);
        EXPECT_EQ(membersInFile(id), expected);
        // Picked means written into the competition, refused or not.
        EXPECT_TRUE(athleteIdsInFile().contains(c.picked.id));
    }
}

// Picking a man for a women's crew raises a question instead of an error, since the crew can go on
// in the men's category of the same class and age. The cases cover a refusal, a target that must
// be created first and a target where the number is in use.
TEST_F(CrewsEditorTest, AManInAWomensCrewMovesItToTheMensCategoryOnRequest)
{
    // notice is the expected toast, if any. number is the crew's start number afterwards, where no
    // value means that it was dropped in the move.
    struct Case {
        const char* what;
        bool mensExists;
        QString answer;
        QString question;
        std::optional<QString> notice;
        bool moved;
        std::optional<int> number;
    };
    const QString head = u"Экипаж со смешанным составом выступает в мужском зачёте (II.1.2).\n"_s;
    // The number 3 survives a refusal and a move into a newly created category. When Вега already
    // holds 3 there, the crew arrives without a number and the toast asks the secretary to check
    // it.
    const Case cases[] = {
        {"declined", false, u"Отмена"_s,
         head + u"Зачёта «R4 юниоры до 20 лет» в соревновании нет. Создать его и перенести туда экипаж?"_s,
         std::nullopt, false, 3},
        {"created and moved", false, u"Перенести"_s,
         head + u"Зачёта «R4 юниоры до 20 лет» в соревновании нет. Создать его и перенести туда экипаж?"_s,
         u"Экипаж перенесён в зачёт «R4 юниоры до 20 лет»."_s, true, 3},
        {"moved where its number is taken", true, u"Перенести"_s,
         head + u"Перенести «№3 Онега» в зачёт «R4 юниоры до 20 лет»?"_s,
         u"Экипаж перенесён в зачёт «R4 юниоры до 20 лет». Проверьте стартовый номер"_s, true, std::nullopt},
    };
    // All four are born in 2008 and turn 18 in 2026, so they fit the group up to 20 and their age
    // adds nothing to the findings.
    const Athlete g1 = inRegistry(person(u"r-g1"_s, u"Панова"_s, u"Полина"_s, {}, u"F"_s, u"2008-01-01"_s));
    const Athlete g2 = inRegistry(person(u"r-g2"_s, u"Рябова"_s, u"Рита"_s, {}, u"F"_s, u"2008-02-02"_s));
    const Athlete g3 = inRegistry(person(u"r-g3"_s, u"Сомова"_s, u"Софья"_s, {}, u"F"_s, u"2008-03-03"_s));
    const Athlete boy = inRegistry(person(u"r-boy"_s, u"Тихонов"_s, u"Тимур"_s, {}, u"M"_s, u"2008-04-04"_s));
    const CategoryKey mensKey{u"R4"_s, u"u20"_s, u"M"_s};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeEditor();
        // Removes what the previous case left behind, including a category created by the move, so
        // that mensExists alone decides whether the target is there.
        for (const Category& category : listCategories(db()))
            if (category.ageGroup == u"u20"_s)
                deleteCategory(db(), category.id);
        toasts.clear();
        // Two disciplines are given so that a men's category created by the editor can be checked
        // to have taken them over.
        const CategoryId girls = createCategory(db(), {u"R4"_s, u"u20"_s, u"F"_s}, {u"sprint"_s, u"slalom"_s});
        if (c.mensExists) {
            const CategoryId boys = createCategory(db(), mensKey);
            // Takes number 3 in the target beforehand, the same number the girls' crew has.
            crew(boys, vega, 3);
        }
        const CrewId id = crew(girls, onega, 3, {{g1, false}, {g2, false}, {g3, false}});
        makeEditor();
        editor->selectCategory(girls);
        dialogs.queueMessageAnswer(c.answer);
        // The pick asks the question at once, which is why the answer had to be queued before it.
        pick(card(id)->mainPicker(), u"Тихонов"_s);

        EXPECT_EQ(dialogs.messageQuestions().back().message, c.question);
        EXPECT_EQ(dialogs.messageQuestions().back().buttons.labels, (QStringList{u"Перенести"_s, u"Отмена"_s}));
        std::vector<SetupToast> expectedToasts;
        if (c.notice)
            expectedToasts.push_back({*c.notice, ToastKind::Info});
        EXPECT_EQ(toasts, expectedToasts);
        const std::optional<Category> mens = findCategory(db(), mensKey);
        // A refusal must not leave an empty men's category behind: it exists if it was there
        // before or if the crew moved.
        EXPECT_EQ(mens.has_value(), c.mensExists || c.moved);
        // A category that existed earlier keeps its own disciplines, so the comparison is limited
        // to one the editor created.
        if (mens && !c.mensExists) {
            EXPECT_EQ(mens->disciplines, (QStringList{u"sprint"_s, u"slalom"_s}));
        }
        const std::optional<Crew> after = crewInFile(id);
        ASSERT_TRUE(after.has_value());
        // mens is dereferenced for a moved crew alone, since after a refusal in the first case it
        // holds no value.
        EXPECT_EQ(after->categoryId, c.moved ? mens->id : girls);
        EXPECT_EQ(after->startNumber, c.number);
        FileMembers expected{{u"r-g1"_s, false}, {u"r-g2"_s, false}, {u"r-g3"_s, false}};
        if (c.moved)
            expected.emplace_back(u"r-boy"_s, false);
        EXPECT_EQ(membersInFile(id), expected);
        // The editor stays on the girls' category, so its list is empty exactly when the crew has
        // left.
        EXPECT_EQ(editor->crewIds().isEmpty(), c.moved);
        EXPECT_TRUE(athleteIdsInFile().contains(boy.id));
    }
}

// Drives one card through a series of entries, each starting from the number the previous one
// left. Besides number and message it checks whether the file was written at all.
TEST_F(CrewsEditorTest, AStartNumberIsCommittedUnlessZeroOrTaken)
{
    struct Case {
        QString typed;
        std::optional<int> stored;
        QString shown;
        std::vector<SetupToast> errors;
        bool written;
    };
    // Traced in order: 2 is unchanged and writes nothing, 0 and the taken 1 both fall back to 2,
    // 17 is stored, and an empty text clears the number. In the last row the letter is ignored, so
    // 1a is refused as 1 and the field returns to being empty.
    const Case cases[] = {
        {u"2"_s, 2, u"2"_s, {}, false},
        {u"0"_s, 2, u"2"_s, {}, false},
        {u"1"_s, 2, u"2"_s, {{u"Стартовый номер 1 уже занят в этом зачёте"_s, ToastKind::Error}}, false},
        {u"17"_s, 17, u"17"_s, {}, true},
        {{}, std::nullopt, {}, {}, true},
        {u"1a"_s, std::nullopt, {}, {{u"Стартовый номер 1 уже занят в этом зачёте"_s, ToastKind::Error}}, false},
    };
    const CrewId first = crew(men, vega, 1);
    const CrewId id = crew(men, ladoga, 2);
    crew(women, onega, 17); // another category's numbers do not count
    makeEditor();
    CrewCard* shown = card(id);
    EXPECT_EQ(in<QLabel>(shown, u"startNumberCaption"_s)->text(), u"Старт. №"_s);
    EXPECT_EQ(shown->startNumberField()->text(), u"2"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        toasts.clear();
        // The file's version is compared before and after typing, which also catches a needless
        // write of the same value.
        const std::uint64_t version = file->getVersion();
        typeStartNumber(shown, c.typed);
        EXPECT_EQ(crewInFile(id)->startNumber, c.stored);
        EXPECT_EQ(shown->startNumberField()->text(), c.shown);
        EXPECT_EQ(errorToasts(), c.errors);
        EXPECT_EQ(file->getVersion() != version, c.written);
        // The card is the same one and keeps the keyboard, wherever its
        // number puts it.
        EXPECT_EQ(card(id), shown);
    }
    // The crew ends without a number and stands behind the one with number 1.
    EXPECT_EQ(editor->crewIds(), (QList<CrewId>{first, id}));
}

// Runs the same steps twice, before and after something has been recorded. Removing a member and
// deleting a crew ask in both runs, adding a member in the second alone.
TEST_F(CrewsEditorTest, QuestionsCarryTheStartedPrefixOnceResultsExist)
{
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "started" : "not started");
        closeEditor();
        clearCrews();
        const CrewId id = crew(men, vega, 1, {{m1, false}, {m2, false}});
        const CrewId other = crew(men, ladoga, 2);
        // The rank is recorded for the other crew, so the warning depends on the competition
        // having started, not on results of the crew being changed.
        if (started)
            setRankEarned(db(), other, u"sprint"_s, u"КМС"_s);
        const QString prefix = started ? kStarted : QString();
        makeEditor();
        CrewCard* shown = card(id);

        // The question is first declined and then confirmed. It must have the same text both
        // times, and after the loop the member has been removed once.
        for (const QString& answer : {u"Отмена"_s, u"Убрать"_s}) {
            dialogs.queueMessageAnswer(answer);
            in<QPushButton>(shown, u"removeMemberButton_r-m1"_s)->click();
            EXPECT_EQ(dialogs.messageQuestions().back().message, prefix + u"Убрать Алексеев Антон Андреевич из экипажа?"_s);
            test::runQueued();
        }
        EXPECT_EQ(membersInFile(id), (FileMembers{{u"r-m2"_s, false}}));

        // Adding asks only once something is recorded.
        const std::size_t asked = dialogs.messageQuestions().size();
        if (started)
            dialogs.queueMessageAnswer(u"Отмена"_s);
        pick(shown->mainPicker(), u"Волков"_s);
        if (started) {
            EXPECT_EQ(dialogs.messageQuestions().back().message,
                      prefix + u"Добавить Волков Виктор Викторович в состав экипажа?"_s);
            EXPECT_EQ(membersInFile(id), (FileMembers{{u"r-m2"_s, false}}));
            // After the refusal the same person is picked again and confirmed, so both runs reach
            // the same crew and the check below serves both.
            dialogs.queueMessageAnswer(u"Добавить"_s);
            pick(shown->mainPicker(), u"Волков"_s);
        } else {
            EXPECT_EQ(dialogs.messageQuestions().size(), asked);
        }
        EXPECT_EQ(membersInFile(id), (FileMembers{{u"r-m2"_s, false}, {u"r-m3"_s, false}}));

        // Declining first shows that the button does not delete before the answer: the crew must
        // still be there to be asked about again.
        for (const QString& answer : {u"Отмена"_s, u"Удалить"_s}) {
            dialogs.queueMessageAnswer(answer);
            in<QPushButton>(shown, u"deleteCrewButton"_s)->click();
            EXPECT_EQ(dialogs.messageQuestions().back().message, prefix + u"Удалить экипаж «№1 Вега»?"_s);
            EXPECT_EQ(dialogs.messageQuestions().back().buttons.labels, (QStringList{u"Удалить"_s, u"Отмена"_s}));
            test::runQueued();
        }
        EXPECT_FALSE(crewInFile(id).has_value());
        EXPECT_EQ(editor->crewIds(), QList<CrewId>{other});
        // The athletes' copies stay in the file.
        EXPECT_TRUE(athleteIdsInFile().contains(u"r-m1"_s));
    }
}

TEST_F(CrewsEditorTest, OutOfCompetitionIsTickedWhereTheCompetitionAllowsIt)
{
    const CrewId id = crew(men, vega, 1, {{m1, false}});
    // Marked before the editor opens, so the later cases have a crew whose mark did not come from
    // the screen.
    const CrewId marked = crew(men, ladoga, 2);
    setOutOfCompetition(db(), marked, true);
    makeEditor();
    CrewCard* shown = card(id);
    auto* box = in<QCheckBox>(shown, u"outOfCompetitionCheck"_s);
    EXPECT_EQ(box->text(), u"Вне конкурса (ВК)"_s);
    EXPECT_EQ(in<QLabel>(shown, u"outOfCompetitionHint"_s)->text(),
              u"Экипаж проходит дистанцию без зачёта: мест и очков не получает."_s);
    EXPECT_FALSE(in<QLabel>(shown, u"outOfCompetitionMark"_s)->isVisible());
    EXPECT_FALSE(in<NameLink>(shown, u"teamLink"_s)->isDanger());

    ASSERT_TRUE(test::focusByTab(box));
    // Toggled with the Space key after reaching the box by Tab, so the keyboard path is tested
    // rather than a direct call.
    QTest::keyClick(box, Qt::Key_Space);
    test::runQueued();
    EXPECT_TRUE(crewInFile(id)->outOfCompetition);
    auto* mark = in<QLabel>(shown, u"outOfCompetitionMark"_s);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), u"ВК"_s);
    EXPECT_EQ(mark->toolTip(), u"Вне конкурса: экипаж проходит дистанцию без зачёта"_s);
    EXPECT_TRUE(in<NameLink>(shown, u"teamLink"_s)->isDanger());
    // The card is updated by the change it has just made. Focus must survive that, or the
    // secretary would lose their place in the form.
    EXPECT_TRUE(box->hasFocus());

    // A competition without crews out of competition shows the box only
    // where a crew is already marked, so it can be unmarked.
    struct Case {
        CrewId crew;
        bool allowed;
        bool boxShown;
    };
    // Takes the mark off again, so that for this crew the box depends on the competition's setting
    // alone.
    setOutOfCompetition(db(), id, false);
    // Of the four combinations one hides the box: an unmarked crew where the setting is off. The
    // marked crew keeps its box in both settings.
    const Case cases[] = {{id, true, true}, {marked, true, true}, {id, false, false}, {marked, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crew) + (c.allowed ? " allowed" : " not allowed"));
        CompetitionChanges changes;
        changes.allowOutOfCompetition = c.allowed;
        // The setting is changed in the database while the editor is open, so the cards have to
        // follow without being rebuilt by the test.
        updateCompetition(db(), changes, ctx->now());
        test::runQueued();
        EXPECT_EQ(in<QCheckBox>(card(c.crew), u"outOfCompetitionCheck"_s)->isVisible(), c.boxShown);
    }
}

TEST_F(CrewsEditorTest, TheHeadRowShowsTheTeamAndTheLinksOpenTheForms)
{
    CompetitionChanges level;
    level.status = u"ЧР"_s; // the territory of a federal competition is the region
    updateCompetition(db(), level, ctx->now());
    // Жукова is the reserve and has no region or rank of her own, which gives the second row its
    // muted territory and its б/р.
    const CrewId withRegion = crew(men, vega, 1, {{m1, false}, {m2, false}, {w1, true}});
    // Ладога has no region, so its card must say so in muted text instead of leaving a gap.
    const CrewId without = crew(men, ladoga, 2);
    makeEditor();
    CrewCard* a = card(withRegion);
    EXPECT_EQ(in<NameLink>(a, u"teamLink"_s)->text(), u"Вега"_s);
    EXPECT_EQ(in<QLabel>(a, u"teamTerritoryLabel"_s)->text(), u"Москва"_s);
    EXPECT_EQ(in<QLabel>(a, u"teamTerritoryLabel"_s)->property("plyxRole").toString(), QString());
    EXPECT_EQ(in<QLabel>(card(without), u"teamTerritoryLabel"_s)->text(), u"территория не указана"_s);
    EXPECT_EQ(in<QLabel>(card(without), u"teamTerritoryLabel"_s)->property("plyxRole").toString(), u"muted"_s);
    EXPECT_EQ(in<QPushButton>(a, u"deleteCrewButton"_s)->text(), u"Удалить экипаж"_s);
    EXPECT_EQ(in<QLabel>(a, u"reserveHeading"_s)->text(), u"Запасной"_s);

    // Member rows: the name, the date or its muted absence, rank, territory.
    struct Row {
        QString id, name, date, dateRole, rank, territory, territoryRole;
    };
    const Row rows[] = {
        {u"r-m1"_s, u"Алексеев Антон Андреевич"_s, u"15.01.2000"_s, {}, u"КМС"_s, u"Москва"_s, {}},
        {u"r-w1"_s, u"Жукова Жанна Олеговна"_s, u"01.01.2001"_s, {}, u"б/р"_s, u"не указано"_s, u"muted"_s},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id.toStdString());
        EXPECT_EQ(in<NameLink>(a, u"memberLink_"_s + r.id)->text(), r.name);
        EXPECT_EQ(in<QLabel>(a, u"birthDate_"_s + r.id)->text(), r.date);
        EXPECT_EQ(in<QLabel>(a, u"birthDate_"_s + r.id)->property("plyxRole").toString(), r.dateRole);
        EXPECT_EQ(in<QLabel>(a, u"sportRank_"_s + r.id)->text(), r.rank);
        EXPECT_EQ(in<QLabel>(a, u"territory_"_s + r.id)->text(), r.territory);
        EXPECT_EQ(in<QLabel>(a, u"territory_"_s + r.id)->property("plyxRole").toString(), r.territoryRole);
    }
    // The reserve is listed under its heading, not with the main crew.
    EXPECT_TRUE(in<QWidget>(a, u"reserveMembers"_s)->isAncestorOf(in<QWidget>(a, u"memberRow_r-w1"_s)));

    // The team's name opens "Изменить команду"; saving writes the team.
    in<NameLink>(a, u"teamLink"_s)->click();
    TeamForm* teamForm = a->teamForm();
    // The pointer is checked along with the open state, so a form that was never made ends the
    // test here instead of crashing it below.
    ASSERT_TRUE(teamForm && teamForm->isOpen());
    EXPECT_EQ(teamForm->title(), u"Изменить команду"_s);
    EXPECT_EQ(teamForm->findChild<QLineEdit*>(u"teamNameEdit"_s)->text(), u"Вега"_s);
    teamForm->findChild<QLineEdit*>(u"teamNameEdit"_s)->setText(u"Вега-Москва"_s);
    teamForm->findChild<QLineEdit*>(u"regionEdit"_s)->setText(u"Московская область"_s);
    teamForm->findChild<QPushButton*>(u"teamFormSaveButton"_s)->click();
    EXPECT_FALSE(teamForm->isOpen());
    // The card is read after the queued updates, because the new team data comes back to it
    // through the database.
    test::runQueued();
    EXPECT_EQ(in<NameLink>(a, u"teamLink"_s)->text(), u"Вега-Москва"_s);
    EXPECT_EQ(in<QLabel>(a, u"teamTerritoryLabel"_s)->text(), u"Московская область"_s);

    // A member's name opens "Изменить данные"; saving writes the copy and
    // the registry.
    in<NameLink>(a, u"memberLink_r-m1"_s)->click();
    AthleteForm* athleteForm = a->athleteForm();
    ASSERT_TRUE(athleteForm && athleteForm->isOpen());
    EXPECT_EQ(athleteForm->title(), u"Изменить данные"_s);
    athleteForm->findChild<QLineEdit*>(u"lastNameEdit"_s)->setText(u"Алексеев-Орлов"_s);
    // AthleteForm leaves closing to its caller, so the check after this click is about the card
    // having closed it.
    athleteForm->findChild<QPushButton*>(u"athleteFormSaveButton"_s)->click();
    EXPECT_FALSE(athleteForm->isOpen());
    test::runQueued();
    EXPECT_EQ(in<NameLink>(a, u"memberLink_r-m1"_s)->text(), u"Алексеев-Орлов Антон Андреевич"_s);

    // The editor is closed and the file reopened, so the values below come from the stored
    // competition and not from the cards.
    closeEditor();
    reopen();
    EXPECT_EQ(crewInFile(withRegion)->team.name, u"Вега-Москва"_s);
    EXPECT_EQ(crewInFile(withRegion)->team.region, u"Московская область"_s);
    EXPECT_EQ(crewInFile(withRegion)->members[0].athlete.lastName, u"Алексеев-Орлов"_s);
    // The same edit has to reach the registry too, otherwise the next competition would start from
    // the old surname.
    EXPECT_EQ(getRegistryAthlete(registry->db(), u"r-m1"_s)->lastName, u"Алексеев-Орлов"_s);
}

TEST_F(CrewsEditorTest, TabsCountCrewsAndTheMixedNoticeLeadsToTheMensCategory)
{
    // Вега counts two women, as the reserve is included. Онега has a man and no number, so it must
    // appear in the badge but not in the notice.
    crew(men, vega, 1, {{m1, false}, {m2, false}, {w1, false}, {w2, true}});
    crew(men, ladoga, 2, {{m3, false}, {w3, false}});
    crew(men, onega, std::nullopt, {{m4, false}});
    makeEditor();
    EXPECT_EQ(find<QLabel>(u"crewCountBadge_%1"_s.arg(men))->text(), u"3"_s);
    // Women in mixed crews do not raise this count: the badge counts the crews entered in the
    // category.
    EXPECT_EQ(find<QLabel>(u"crewCountBadge_%1"_s.arg(women))->text(), u"0"_s);
    EXPECT_FALSE(editor->mixedNotice()->isVisible()); // only above women's categories

    editor->selectCategory(women);
    QLabel* notice = editor->mixedNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->property("plyxRole").toString(), u"warning"_s);
    // The notice names the mixed crews with the number of women in each, so the secretary can see
    // who is already taken before entering women's crews.
    EXPECT_EQ(plain(notice),
              u"Смешанные экипажи выступают в зачёте «R4 мужчины»: «№1 Вега» (женщин в составе: 2), «№2 Ладога» "
              u"(женщин в составе: 1). Их участницы не могут быть заявлены ещё и в экипажах этого зачёта (правила, "
              u"раздел II, пп. 1.2 и 1.3). Открыть зачёт «R4 мужчины»"_s);

    // The link takes the secretary to the men's category.
    emit notice->linkActivated(u"#mens"_s);
    test::runQueued();
    EXPECT_EQ(editor->selectedCategory(), men);
    EXPECT_EQ(editor->categoryTabs()->currentIndex(), 0);

    // A category that goes away takes its tab; the first is selected.
    editor->selectCategory(women);
    // The selected category is the one deleted, so the editor has to choose another instead of
    // pointing at one that is gone.
    deleteCategory(db(), women);
    test::runQueued();
    EXPECT_EQ(editor->categoryTabs()->count(), 1);
    EXPECT_EQ(editor->selectedCategory(), men);
    EXPECT_EQ(editor->crewIds().size(), 3);
}

TEST_F(CrewsEditorTest, EveryCategoryTabStaysInSightAndTheKeyboardWalksThem)
{
    // Eight categories do not fit one row of a small window: the tabs wrap,
    // and a theme change restyling the badges keeps them within their tabs.
    const CategoryKey more[] = {{u"R6"_s, u"open"_s, u"M"_s},  {u"R6"_s, u"open"_s, u"F"_s},
                                {u"R4"_s, u"u24"_s, u"M"_s},   {u"R4"_s, u"u24"_s, u"F"_s},
                                {u"R4"_s, u"u20"_s, u"M"_s},   {u"R4"_s, u"u20"_s, u"F"_s}};
    // Six categories are added to the two of the fixture, which makes the eight tabs expected
    // below.
    for (const CategoryKey& key : more)
        createCategory(db(), key);
    // Twelve crews, numbered 10 to 21, give the first badge two digits, so that it is wider than
    // the others and more likely to outgrow its tab.
    for (int i = 0; i < 12; ++i)
        crew(men, vega, 10 + i);
    // The window is narrowed before the editor is built, so the tabs must already wrap in their
    // first layout.
    host->get()->resize(900, 700);
    makeEditor();
    CategoryTabs* tabs = editor->categoryTabs();
    ASSERT_EQ(tabs->count(), 8);
    // Both themes are applied in turn, so the badges are restyled while the tabs are on screen.
    // The loop ends on the light theme.
    for (const Theme theme : {Theme::Dark, Theme::Light}) {
        SCOPED_TRACE(themeSettingValue(theme).toStdString());
        applyTheme(*qApp, theme);
        // Two rounds, so that work queued while the first one runs is done before any geometry is
        // read.
        test::runQueued();
        test::runQueued();
        // The last tab lying lower than the first proves that the tabs have wrapped. Without it
        // the checks below could pass on a single row.
        EXPECT_GT(tabs->tabRect(7).top(), tabs->tabRect(0).top());
        for (int i = 0; i < tabs->count(); ++i) {
            SCOPED_TRACE(tabs->tabText(i).toStdString());
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i)));
            // A badge that kept its size from the former theme would differ from its current size
            // hint and could cut off the number.
            EXPECT_EQ(tabs->badge(i)->size(), tabs->badge(i)->sizeHint());
            EXPECT_TRUE(tabs->tabRect(i).contains(tabs->badge(i)->geometry()));
        }
    }
    EXPECT_EQ(tabs->badge(0)->text(), u"12"_s);

    // One stop for Tab; the arrows choose the neighbours.
    ASSERT_TRUE(test::focusByTab(tabs));
    // Right moves from the men's tab to its neighbour, and the selection follows at once without
    // Enter.
    QTest::keyClick(tabs, Qt::Key_Right);
    test::runQueued();
    EXPECT_EQ(editor->selectedCategory(), women);
    QTest::keyClick(tabs, Qt::Key_End);
    test::runQueued();
    EXPECT_EQ(tabs->currentIndex(), 7);
    // The women's R6 tab comes last although its category was created before the R4 junior ones,
    // so the tabs are sorted and not shown in order of creation.
    EXPECT_EQ(tabs->tabText(7), u"R6 женщины"_s);
    QTest::keyClick(tabs, Qt::Key_Home);
    test::runQueued();
    EXPECT_EQ(editor->selectedCategory(), men);
    EXPECT_EQ(editor->crewIds().size(), 12);
    // The tab bar keeps the keyboard while the crews below it are exchanged, so the arrows can go
    // on.
    EXPECT_TRUE(tabs->hasFocus());
}

TEST_F(CrewsEditorTest, TypingKeepsTheCaretWhileTheCardsAroundChange)
{
    const CrewId a = crew(men, vega, 1, {{m1, false}});
    const CrewId b = crew(men, ladoga, 2, {{m2, false}});
    makeEditor();
    // The card pointers are kept to prove later that the same widgets are still in use. Rebuilding
    // a card would lose caret, selection and focus.
    CrewCard* cardA = card(a);
    CrewCard* cardB = card(b);
    QLineEdit* coach = cardA->coachEdit();
    EXPECT_EQ(in<QLabel>(cardA, u"coachCaption"_s)->text(), u"Тренер"_s);
    ASSERT_TRUE(test::focusByTab(coach));
    test::typeText(coach, u"Сидоров  С."_s);
    test::runQueued();
    EXPECT_EQ(crewInFile(a)->representative, u"Сидоров  С."_s); // as typed, blanks and all
    // Selects four characters from position 2 of "Сидоров", which is "доро". A partial selection
    // would not survive the text being set again.
    coach->setSelection(2, 4);

    // Another crew gains a member who is in B already: B's findings change,
    // a card comes, and A's number moves it behind B.
    const CrewId c = crew(men, onega, 3, {{m2, false}});
    CrewChanges renumber;
    // The numbers become 2, 3 and 5, so the card being typed in has to move from the first place
    // to the last.
    renumber.startNumber = 5;
    updateCrew(db(), a, renumber);
    test::runQueued();

    EXPECT_EQ(editor->crewIds(), (QList<CrewId>{b, c, a}));
    // Both cards must be the same objects as before, moved and updated in place.
    EXPECT_EQ(card(a), cardA);
    EXPECT_EQ(card(b), cardB);
    EXPECT_TRUE(coach->hasFocus());
    EXPECT_EQ(coach->text(), u"Сидоров  С."_s);
    EXPECT_EQ(coach->selectionStart(), 2);
    EXPECT_EQ(coach->selectedText(), u"доро"_s);
    EXPECT_EQ(issueLines(cardB).size(), 2);
    // The new crew is what makes Борисов a double entry, so the finding on this card shows that it
    // reacts to a change in another crew.
    EXPECT_TRUE(issueLines(cardB)[1].startsWith(u"⛔ Борисов Б.Б. уже заявлен(а) в экипаже «№3 Онега»"_s));
    // The card in use is not frozen: its start number follows the database while the coach field
    // beside it stays untouched.
    EXPECT_EQ(in<CommitNumberField>(cardA, u"startNumberEdit"_s)->text(), u"5"_s);
}

} // namespace
} // namespace plyx::ui
