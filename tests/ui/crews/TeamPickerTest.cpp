// Teams come into a competition through the team picker: found among the
// competition's own teams by name, or typed in new through the team form,
// which first offers a team of the same name. Every case ends by reading the
// file.

#include "ui/screens/crews/TeamPicker.h"

#include "ui/SetupTestSupport.h"
#include "core/entities.h"
#include "ui/screens/crews/TeamForm.h"

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Types into a team picker as a user would and follows the chosen team to the callback and the
// database. Cases add their teams with addTeam(), show the picker with makePicker(), then take an
// entry or go on through the new team form. The callback appends to picked, which is compared with
// what listTeams() returns. The form helpers reach the form through the picker, and the cases use
// them after chooseCreateEntry().
class TeamPickerTest : public test::SetupScreenFixture {
protected:
    void SetUp() override
    {
        SetupScreenFixture::SetUp();
        createCompetition();
    }

    void TearDown() override
    {
        // The picker was built on the context and the file, so it goes before the base fixture
        // tears down. Deleting a null pointer does nothing, which covers a test that stopped
        // before makePicker().
        delete picker;
        picker = nullptr;
        test::flushDeferredDeletes();
        SetupScreenFixture::TearDown();
    }

    void makePicker()
    {
        // The callback captures the fixture, whose picked list outlives the picker because
        // TearDown() deletes the picker first.
        picker = host->add(new TeamPicker(*ctx, *file, [this](const Team& team) { picked.push_back(team); }));
        ASSERT_TRUE(host->show());
    }

    Team addTeam(const QString& id, const QString& name, const QString& region = {})
    {
        Team t;
        t.id = id;
        t.name = name;
        t.region = region;
        upsertTeam(db(), t);
        return t;
    }

    void type(const QString& text)
    {
        ASSERT_TRUE(test::focusByTab(picker));
        // Clears what an earlier query left, since typed keys would otherwise be added to it; one
        // test runs three queries in the same picker.
        picker->clear();
        test::typeText(picker, text);
    }

    void chooseCreateEntry()
    {
        ASSERT_TRUE(picker->isListShown());
        // Enter alone takes the first entry, so Up from there wraps round to the last one, which
        // is the create entry.
        QTest::keyClick(picker, Qt::Key_Up);
        QTest::keyClick(picker, Qt::Key_Return);
    }

    TeamForm* form() const { return picker->newTeamForm(); }
    QLineEdit* formEdit(const char* name) const { return form()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* formSave() const { return form()->findChild<QPushButton*>(u"teamFormSaveButton"_s); }

    QStringList teamNames()
    {
        QStringList names;
        for (const Team& t : listTeams(db()))
            names.append(t.name);
        return names;
    }

    TeamPicker* picker = nullptr;
    // Grows by one for each callback call and is not reset within a test, so counts taken in a
    // loop are cumulative.
    std::vector<Team> picked;
};

// Builds the expected entry for an existing team; the create entry is expected without the strong
// flag.
SuggestionItem strong(const QString& text, const QString& detail = {})
{
    SuggestionItem item(text, detail);
    item.strong = true;
    return item;
}

TEST_F(TeamPickerTest, FindsTheCompetitionsTeamsByNameAndPicksOne)
{
    addTeam(u"t-elki"_s, u"Ёлки"_s, u"Москва"_s);
    addTeam(u"t-vega"_s, u"Вега"_s);
    addTeam(u"t-elki2"_s, u"Лесные елки"_s);
    // Nine clubs are one more than the list shows for a single query.
    for (int i = 1; i <= 9; ++i)
        addTeam(u"t-club%1"_s.arg(i), u"Клуб %1"_s.arg(i));
    makePicker();
    EXPECT_EQ(picker->placeholderText(), u"Команда: начните вводить название"_s);

    type(u"ЕЛК"_s);
    ASSERT_TRUE(picker->isListShown());
    // ЕЛК finds Ёлки and also the second word of Лесные елки, so case and the difference between ё
    // and е are ignored. The create entry quotes the query as typed.
    EXPECT_EQ(picker->entries(), (QList<SuggestionItem>{strong(u"Ёлки"_s, u"· Москва"_s), strong(u"Лесные елки"_s),
                                                        SuggestionItem(u"+ Новая команда: «ЕЛК»"_s, {}, true)}));

    type(u"клуб"_s);
    QStringList shown;
    for (const SuggestionItem& item : picker->entries())
        shown.append(item.text);
    // Клуб 9 is cut off: the limit of eight applies to teams, and the create entry comes on top of
    // it.
    EXPECT_EQ(shown, (QStringList{u"Клуб 1"_s, u"Клуб 2"_s, u"Клуб 3"_s, u"Клуб 4"_s, u"Клуб 5"_s, u"Клуб 6"_s,
                                  u"Клуб 7"_s, u"Клуб 8"_s, u"+ Новая команда: «клуб»"_s}));

    type(u"вег"_s);
    QTest::keyClick(picker, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].id, u"t-vega"_s);
    EXPECT_EQ(picker->text(), QString());
    // The 3 named teams and 9 clubs make 12, so picking an existing team adds none.
    EXPECT_EQ(listTeams(db()).size(), 12u);
}

TEST_F(TeamPickerTest, ANewTeamIsTypedIntoTheFormAndWritten)
{
    makePicker();
    type(u"Онега"_s);
    chooseCreateEntry();
    ASSERT_NE(form(), nullptr);
    ASSERT_TRUE(form()->isOpen());
    EXPECT_EQ(form()->title(), u"Новая команда"_s);
    EXPECT_EQ(formEdit("teamNameEdit")->text(), u"Онега"_s);
    EXPECT_EQ(formEdit("countryEdit")->text(), u"Россия"_s);
    EXPECT_EQ(formEdit("regionEdit")->text(), QString());
    EXPECT_EQ(formEdit("districtEdit")->text(), QString());
    EXPECT_EQ(formEdit("clubEdit")->text(), QString());
    // Taken before saving, to check below that the team is written under the id the form already
    // had.
    const QString newId = form()->team().id;
    EXPECT_EQ(newId.size(), 36) << newId.toStdString();

    // Save needs a name beyond blanks; what is handed on is collapsed.
    formEdit("teamNameEdit")->setText(u"  "_s);
    EXPECT_FALSE(formSave()->isEnabled());
    formEdit("teamNameEdit")->setText(u" Онега  Рафт "_s);
    formEdit("regionEdit")->setText(u"Республика  Карелия"_s);
    formEdit("districtEdit")->setText(u" Петрозаводск"_s);
    formEdit("clubEdit")->setText(u"Онего  "_s);
    ASSERT_TRUE(formSave()->isEnabled());
    formSave()->click();

    EXPECT_FALSE(form()->isOpen());
    // Blanks at the ends are dropped and inner runs become one: " Онега  Рафт " is saved as "Онега
    // Рафт".
    Team expected;
    expected.id = newId;
    expected.name = u"Онега Рафт"_s;
    expected.region = u"Республика Карелия"_s;
    expected.district = u"Петрозаводск"_s;
    expected.club = u"Онего"_s;
    EXPECT_EQ(picked, std::vector<Team>{expected});
    // Focus may come back only after further events, so the check waits up to a second.
    EXPECT_TRUE(QTest::qWaitFor([this] { return picker->hasFocus(); }, 1000));
    EXPECT_EQ(listTeams(db()), std::vector<Team>{expected});
}

TEST_F(TeamPickerTest, ATeamOfTheSameNameIsOfferedInstead)
{
    struct Case {
        QString answer;
        bool formOpen;
        QStringList teams;
        std::size_t picks;
    };
    // Отмена leaves the form open with its text, so the second round can save from the same form;
    // the other order would find it closed.
    const Case cases[] = {
        {u"Отмена"_s, true, {u"Ёлки"_s}, 0},
        {u"Использовать"_s, false, {u"Ёлки"_s}, 1},
    };
    const Team elki = addTeam(u"t-elki"_s, u"Ёлки"_s);
    makePicker();
    type(u"ЕЛКИ "_s);
    chooseCreateEntry();
    ASSERT_TRUE(form()->isOpen());
    formEdit("regionEdit")->setText(u"Москва"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // The answer must be queued before the click, because the question is asked and answered
        // while the click is handled.
        dialogs.queueMessageAnswer(c.answer);
        formSave()->click();
        EXPECT_EQ(dialogs.messageQuestions().back().message,
                  u"Команда «Ёлки» уже есть в этом соревновании. Использовать её?"_s);
        EXPECT_EQ(form()->isOpen(), c.formOpen);
        EXPECT_EQ(teamNames(), c.teams);
        EXPECT_EQ(picked.size(), c.picks);
        if (c.formOpen) {
            // Nothing typed is lost.
            EXPECT_EQ(formEdit("teamNameEdit")->text(), u"ЕЛКИ"_s);
            EXPECT_EQ(formEdit("regionEdit")->text(), u"Москва"_s);
        }
    }
    // The team handed on is the stored one with its empty region; the Москва typed into the form
    // is not merged into it.
    EXPECT_EQ(picked, std::vector<Team>{elki});
}

TEST_F(TeamPickerTest, CancellingTheFormPutsTheTypedNameBack)
{
    makePicker();
    type(u"Новая  Ладога"_s);
    chooseCreateEntry();
    ASSERT_TRUE(form()->isOpen());
    EXPECT_EQ(picker->text(), QString());
    // Escape goes to whichever widget has the focus, so the form's field must have it first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return formEdit("teamNameEdit")->hasFocus(); }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form()->isOpen());
    // The double blank survives: the picker gets back the raw query, not the collapsed form that
    // saving would produce.
    EXPECT_EQ(picker->text(), u"Новая  Ладога"_s);
    EXPECT_TRUE(QTest::qWaitFor([this] { return picker->hasFocus(); }, 1000));
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(listTeams(db()).empty());
}

} // namespace
} // namespace plyx::ui
