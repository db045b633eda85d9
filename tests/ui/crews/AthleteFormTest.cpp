// The athlete form as the crews editor and the registry screens use it: it
// edits a copy, hands back a cleaned record and never writes anything.

#include "ui/screens/crews/AthleteForm.h"

#include "ui/SetupTestSupport.h"
#include "data/Registry.h"
#include "ui/controls/FormField.h"

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Holds one form per test, built by the first open() and reused by later ones. Its two callbacks
// are the tests' evidence: saved collects the records handed over, closeRequests counts the
// requests to close. Tests find the form's widgets by object name through field(), so renaming a
// widget breaks them at run time, not at compile time.
class AthleteFormTest : public test::SetupScreenFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it provides the host. The host window must be on
        // screen before open() can wait for it to become active.
        SetupScreenFixture::SetUp();
        ASSERT_TRUE(host->show());
    }

    void TearDown() override
    {
        // The form is deleted before the base teardown, because it was built on the registry's
        // database and the host window. Deleting null is harmless when a test never opened the
        // form.
        delete form;
        form = nullptr;
        SetupScreenFixture::TearDown();
    }

    // Loads the record, shows the form and returns once the last name has the keyboard. A failed
    // ASSERT here leaves open() alone, so the test goes on and its own checks fail too.
    void open(const Athlete& athlete)
    {
        if (!form) {
            form = new AthleteForm(registry->db(), host->get());
            form->setTitle(u"Новый спортсмен"_s);
            // The form merely asks to be closed, so this callback does the closing. It also
            // activates the host again, without which the wait for the host in a second open()
            // could time out.
            form->setOnClose([this] {
                ++closeRequests;
                form->setOpen(false);
                host->get()->activateWindow();
            });
            form->setOnSave([this](const Athlete& athlete) { saved.push_back(athlete); });
        }
        // Until deferred deletions run, findChild() could still return an old widget of the same
        // name, and a test would read or type into the wrong field.
        test::flushDeferredDeletes(); // the fields of an earlier opening
        // The host has to be active first, so that the form turning active below is the effect of
        // this opening.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == host->get(); }, 1000));
        form->setAthlete(athlete);
        form->setOpen(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form; }, 1000));
        // Keyboard tests send keys to the focused widget, so opening counts as finished when focus
        // has arrived, not when the window appears.
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit("lastNameEdit")->hasFocus(); }, 1000));
    }

    // Looks the widget up by name and by type, so a widget of another class counts as missing. The
    // failure is recorded with the name, but null is still returned, and callers dereference it
    // without a check.
    template <typename W>
    W* field(const char* name) const
    {
        auto* found = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QLineEdit* edit(const char* name) const { return field<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return field<QComboBox>(name); }
    QPushButton* saveButton() const { return field<QPushButton>("athleteFormSaveButton"); }

    // Reads the entries in display order, so a comparison covers both their wording and their
    // sequence.
    static QStringList itemsOf(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        return items;
    }

    // A record filled in except for the country, which is left as Athlete has it. Returned by
    // value, so a test can change its copy without touching another's.
    static Athlete orlova()
    {
        Athlete a;
        a.id = u"a-orlova"_s;
        a.lastName = u"Орлова"_s;
        a.firstName = u"Дарья"_s;
        a.middleName = u"Игоревна"_s;
        a.sex = u"F"_s;
        a.birthDate = u"2003-11-05"_s;
        a.region = u"Республика Карелия"_s;
        a.district = u"Кондопога"_s;
        a.club = u"Онего"_s;
        a.sportRank = u"КМС"_s;
        return a;
    }

    // Null until the first open(), so field() must not be called before that.
    AthleteForm* form = nullptr;
    std::vector<Athlete> saved;
    int closeRequests = 0;
};

TEST_F(AthleteFormTest, OpensWithTheRecordAndTheLastNameFocused)
{
    open(orlova());
    EXPECT_EQ(form->objectName(), u"athleteForm"_s);
    EXPECT_EQ(form->title(), u"Новый спортсмен"_s);
    EXPECT_EQ(edit("lastNameEdit")->text(), u"Орлова"_s);
    EXPECT_EQ(edit("firstNameEdit")->text(), u"Дарья"_s);
    EXPECT_EQ(edit("middleNameEdit")->text(), u"Игоревна"_s);
    EXPECT_EQ(combo("sexCombo")->currentText(), u"Женский"_s);
    // The record keeps dates as year-month-day, the form shows day.month.year: 2003-11-05 becomes
    // 05.11.2003.
    EXPECT_EQ(edit("birthDateEdit")->text(), u"05.11.2003"_s);
    // orlova() sets no country, so this checks the value a record has when nobody filled it in.
    EXPECT_EQ(edit("countryEdit")->text(), u"Россия"_s);
    EXPECT_EQ(edit("regionEdit")->text(), u"Республика Карелия"_s);
    EXPECT_EQ(edit("districtEdit")->text(), u"Кондопога"_s);
    EXPECT_EQ(edit("clubEdit")->text(), u"Онего"_s);
    EXPECT_EQ(combo("sportRankCombo")->currentText(), u"КМС"_s);

    QStringList captions;
    // The captions come in the order findChildren() walks the object tree, so adding or reordering
    // a field breaks this comparison as much as a changed caption.
    for (const FormField* f : form->findChildren<FormField*>())
        captions.append(f->caption());
    EXPECT_EQ(captions, (QStringList{u"Фамилия *"_s, u"Имя *"_s, u"Отчество"_s, u"Пол *"_s, u"Дата рождения"_s,
                                     u"Страна"_s, u"Субъект РФ"_s, u"Район, город"_s, u"Клуб, организация"_s,
                                     u"Спортивный разряд"_s}));
    EXPECT_EQ(itemsOf(combo("sexCombo")), (QStringList{u"— выберите —"_s, u"Мужской"_s, u"Женский"_s}));
    EXPECT_EQ(itemsOf(combo("sportRankCombo")), (QStringList{u"МСМК"_s, u"МС"_s, u"КМС"_s, u"I"_s, u"II"_s, u"III"_s,
                                                             u"1ю"_s, u"2ю"_s, u"3ю"_s, u"б/р"_s}));
}

TEST_F(AthleteFormTest, SaveNeedsBothNamesBeyondBlanksAndASex)
{
    struct Case {
        QString last, first;
        int sexIndex; // 0 "— выберите —", 1 Мужской, 2 Женский
        bool enabled;
    };
    // The refused rows each break one condition: no sex chosen, an empty last name, a first name
    // of blanks, a last name of a no-break space and a tab. The last row must stay valid, because
    // the click after the loop saves that state.
    const Case cases[] = {
        {u"Орлова"_s, u"Дарья"_s, 2, true},
        {u"Орлова"_s, u"Дарья"_s, 0, false},
        {{}, u"Дарья"_s, 2, false},
        {u"Орлова"_s, u"  "_s, 1, false},
        {u"\u00a0\t"_s, u"Дарья"_s, 1, false},
        {u" О "_s, u" Д"_s, 1, true},
    };
    // With the sex cleared the combo falls back to its prompt entry, and both names being present
    // is not enough to save.
    Athlete unknownSex = orlova();
    unknownSex.sex.clear();
    open(unknownSex);
    EXPECT_EQ(combo("sexCombo")->currentText(), u"— выберите —"_s);
    EXPECT_FALSE(saveButton()->isEnabled());
    // One form goes through all the rows, so the button must switch both ways as the fields
    // change, not just start out right.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last.toStdString() + "|" + c.first.toStdString() + "|" + std::to_string(c.sexIndex));
        edit("lastNameEdit")->setText(c.last);
        edit("firstNameEdit")->setText(c.first);
        combo("sexCombo")->setCurrentIndex(c.sexIndex);
        EXPECT_EQ(saveButton()->isEnabled(), c.enabled);
    }
    saveButton()->click();
    ASSERT_EQ(saved.size(), 1u); // only the last, valid, state
    EXPECT_EQ(saved[0].sex, u"M"_s);
}

TEST_F(AthleteFormTest, SavingHandsOverTheRecordWithBlanksCollapsed)
{
    open(orlova());
    // Blanks at the ends go, and the no-break space followed by a plain one shrinks to a single
    // space, giving "Орлова- Белая". The hyphen stays where it was typed.
    edit("lastNameEdit")->setText(u"  Орлова-\u00a0 Белая "_s);
    edit("firstNameEdit")->setText(u"Дарья  Мария"_s);
    // A field holding nothing but a blank is handed over as an empty string.
    edit("middleNameEdit")->setText(u" "_s);
    edit("countryEdit")->setText(u" Россия "_s);
    edit("regionEdit")->setText(u"Санкт-Петербург  "_s);
    edit("districtEdit")->setText(u"\tВыборг"_s);
    edit("clubEdit")->setText(u" Нева  Рафт "_s);
    combo("sportRankCombo")->setCurrentText(u"МС"_s);
    saveButton()->click();

    ASSERT_EQ(saved.size(), 1u);
    Athlete expected;
    expected.id = u"a-orlova"_s;
    expected.lastName = u"Орлова- Белая"_s;
    expected.firstName = u"Дарья Мария"_s;
    expected.middleName = QString();
    expected.sex = u"F"_s;
    expected.birthDate = u"2003-11-05"_s;
    expected.country = u"Россия"_s;
    expected.region = u"Санкт-Петербург"_s;
    expected.district = u"Выборг"_s;
    expected.club = u"Нева Рафт"_s;
    expected.sportRank = u"МС"_s;
    // The whole record is compared, so the id and the untouched birth date must come back
    // unchanged, the date in its stored form.
    EXPECT_EQ(saved[0], expected);
    // The form hands over; closing is the caller's call.
    EXPECT_TRUE(form->isOpen());
}

TEST_F(AthleteFormTest, EnterWalksTheFieldsAndSavesOnTheLast)
{
    // Nothing but the id is set, so sex and rank start at the form's own defaults, and the key
    // presses below count from there.
    Athlete blank;
    blank.id = u"a-new"_s;
    open(blank);
    struct Step {
        const char* field;
        QString typed;
    };
    // The drop-downs are set from the keyboard before Enter moves on.
    const Step steps[] = {
        {"lastNameEdit", u"Тест"_s},
        {"firstNameEdit", u"Иван"_s},
        {"middleNameEdit", {}},
        {"sexCombo", {}},
        {"birthDateEdit", u"01022004"_s},
        {"countryEdit", {}},
        // The one suggestion equals the text, so no list takes the Enter.
        {"regionEdit", u"Тверская область"_s},
        {"districtEdit", u"Торжок"_s},
        {"clubEdit", u"Тверца"_s},
        {"sportRankCombo", {}},
    };
    // The focused widget is checked by name before anything is typed, so the table is also the
    // expected focus order. saved must still be empty at the start of each step, which leaves the
    // Enter on the rank as the one that saves.
    for (const Step& step : steps) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->objectName(), QString::fromLatin1(step.field));
        EXPECT_TRUE(saved.empty());
        // The birth date is typed as digits alone: 01022004 ends up as 2004-02-01 in the saved
        // record.
        test::typeText(focused, step.typed);
        if (focused->objectName() == u"sexCombo"_s) {
            // One step down leaves the prompt entry for the first real choice, without which
            // saving would stay disabled.
            QTest::keyClick(focused, Qt::Key_Down);
            EXPECT_EQ(combo("sexCombo")->currentText(), u"Мужской"_s);
        }
        // Moving off the default shows that the rank saved at the end came from the keyboard.
        if (focused->objectName() == u"sportRankCombo"_s)
            QTest::keyClick(focused, Qt::Key_Up); // from б/р to 3ю
        QTest::keyClick(focused, Qt::Key_Return);
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].lastName, u"Тест"_s);
    EXPECT_EQ(saved[0].firstName, u"Иван"_s);
    EXPECT_EQ(saved[0].sex, u"M"_s);
    EXPECT_EQ(saved[0].birthDate, u"2004-02-01"_s);
    EXPECT_EQ(saved[0].country, u"Россия"_s);
    EXPECT_EQ(saved[0].region, u"Тверская область"_s);
    EXPECT_EQ(saved[0].district, u"Торжок"_s);
    EXPECT_EQ(saved[0].club, u"Тверца"_s);
    EXPECT_EQ(saved[0].sportRank, u"3ю"_s);
}

TEST_F(AthleteFormTest, CountryDistrictAndClubSuggestTheRegistrySpellings)
{
    // Differs from orlova() in country, district and club, so each list below can be traced to
    // this one record. Орлова herself is not saved, which is why Онего and Кондопога are not
    // suggested.
    Athlete minsk = orlova();
    minsk.id = u"a-minsk"_s;
    minsk.country = u"Беларусь"_s;
    minsk.district = u"Минск"_s;
    minsk.club = u"Свислочь"_s;
    // Saved before the form opens, so that its suggestions can include the record.
    saveRegistryAthlete(registry->db(), minsk, instantText(fixedNow()));

    open(orlova());
    EXPECT_EQ(field<AutocompleteField>("countryEdit")->options(), (QStringList{u"Беларусь"_s}));
    EXPECT_EQ(field<AutocompleteField>("districtEdit")->options(), (QStringList{u"Минск"_s}));
    EXPECT_EQ(field<AutocompleteField>("clubEdit")->options(), (QStringList{u"Свислочь"_s}));
    // The registry gives one spelling for each of the other fields, so 85 regions cannot come from
    // the record saved here.
    EXPECT_EQ(field<AutocompleteField>("regionEdit")->options().size(), 85);

    auto* club = field<AutocompleteField>("clubEdit");
    ASSERT_TRUE(test::focusByTab(club));
    // Selecting the old text lets the typing replace "Онего" instead of adding to it. The
    // lower-case "свис" must still find "Свислочь".
    club->selectAll();
    test::typeText(club, u"свис"_s);
    ASSERT_TRUE(club->isListShown());
    ASSERT_EQ(club->entries().size(), 1);
    EXPECT_EQ(club->entries()[0].text, u"Свислочь"_s);
}

TEST_F(AthleteFormTest, AnotherRecordRefillsTheFieldsAndAnUnknownRankIsKept)
{
    open(orlova());
    edit("lastNameEdit")->setText(u"Черновик"_s);
    // Callers may pass the same record again while the form is in use, and that must not throw
    // away what is being typed.
    form->setAthlete(orlova()); // the same record: the typing stays
    EXPECT_EQ(edit("lastNameEdit")->text(), u"Черновик"_s);

    Athlete other = orlova();
    other.id = u"a-other"_s;
    // A new id and name stand for another person, so now the draft has to give way to the record.
    other.lastName = u"Зуева"_s;
    other.birthDate.clear();
    other.sportRank = u"кандидат в мастера спорта"_s;
    form->setAthlete(other);
    // The refill may leave the replaced widgets waiting for deletion, and the lookups below must
    // reach the new ones.
    test::flushDeferredDeletes();
    EXPECT_EQ(edit("lastNameEdit")->text(), u"Зуева"_s);
    EXPECT_EQ(edit("birthDateEdit")->text(), QString());
    EXPECT_EQ(combo("sportRankCombo")->currentText(), u"кандидат в мастера спорта"_s);
    // The ten usual ranks plus the unknown one, added so that saving does not silently change it.
    EXPECT_EQ(combo("sportRankCombo")->count(), 11);
    saveButton()->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, u"a-other"_s);
    EXPECT_EQ(saved[0].birthDate, QString());
    EXPECT_EQ(saved[0].sportRank, u"кандидат в мастера спорта"_s);
}

TEST_F(AthleteFormTest, CancelCloseButtonAndEscapeOnlyAskTheCaller)
{
    open(orlova());
    // The form ends up closed because the callback of open() closed it. What the form itself does
    // is ask, hence the count.
    field<QPushButton>("athleteFormCancelButton")->click();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(form->isOpen());
    // Opens the same form a second time, which relies on the close callback having activated the
    // host again.
    open(orlova());
    // open() returns with the last name focused, so Escape is pressed inside a text field and must
    // still reach the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 2);
    EXPECT_TRUE(saved.empty());
}

} // namespace
} // namespace plyx::ui
