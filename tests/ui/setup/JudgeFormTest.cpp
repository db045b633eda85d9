// The judge form as the registry screens and the judges' panel use it: it
// edits a copy, hands back a cleaned record and never writes anything.

#include "ui/screens/setup/JudgeForm.h"

#include "ui/SetupTestSupport.h"
#include "data/Registry.h"

#include "ui/controls/FormField.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Plays the part of the form's caller: it opens the form over the host window, keeps the records
// handed over and does the closing itself. The form is built at the first open() and reused after
// that, so a second opening in one test works on the same object.
class JudgeFormTest : public test::SetupScreenFixture {
protected:
    void SetUp() override
    {
        SetupScreenFixture::SetUp();
        // The host window has to be on screen, because open() waits for it to be the active
        // window.
        ASSERT_TRUE(host->show());
    }

    void TearDown() override
    {
        // The form goes before the base class tears down the host window, its parent, and the
        // registry whose database it was given. Deleting null is harmless if no test opened it.
        delete form;
        form = nullptr;
        SetupScreenFixture::TearDown();
    }

    void makeForm()
    {
        form = new JudgeForm(registry->db(), host->get());
        form->setTitle(u"Изменить данные"_s);
        // The form only asks to be closed; this handler does it, counts the request and gives
        // activation back to the host, which the next open() waits for.
        form->setOnClose([this] {
            ++closeRequests;
            form->setOpen(false);
            host->get()->activateWindow();
        });
        // Saving stores the record and leaves the form open, so a test can see that the form does
        // not close itself.
        form->setOnSave([this](const Judge& judge) { saved.push_back(judge); });
    }

    // Fills the form before showing it, then waits up to a second each for activation and for
    // focus on the last name. Both can arrive later than the call that causes them, and key
    // presses sent too early would miss the field.
    void open(const Judge& judge)
    {
        if (!form)
            makeForm();
        test::flushDeferredDeletes(); // the fields of an earlier opening
        // A closing hands activation back to the host window; it must have
        // arrived before the form asks for it again.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == host->get(); }, 1000));
        form->setJudge(judge);
        form->setOpen(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form; }, 1000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit("lastNameEdit")->hasFocus(); }, 1000));
    }

    // Looks a child up by type and object name. A miss is reported with the name, but null is
    // still returned.
    template <typename W>
    W* field(const char* name) const
    {
        auto* found = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QLineEdit* edit(const char* name) const { return field<QLineEdit>(name); }
    QPushButton* saveButton() const { return field<QPushButton>("judgeFormSaveButton"); }

    // A filled record with the country left unset; the form is still expected to show "Россия".
    static Judge sokolova()
    {
        Judge j;
        j.id = u"j-sokolova"_s;
        j.lastName = u"Соколова"_s;
        j.firstName = u"Анна"_s;
        j.middleName = u"Викторовна"_s;
        j.judgeCategory = u"СС2К"_s;
        j.certificate = u"Приказ 12 от 01.02.2020"_s;
        j.region = u"Республика Карелия"_s;
        j.district = u"Кондопога"_s;
        return j;
    }

    JudgeForm* form = nullptr;
    std::vector<Judge> saved;
    int closeRequests = 0;
};

TEST_F(JudgeFormTest, OpensWithTheRecordAndTheLastNameFocused)
{
    open(sokolova());
    EXPECT_EQ(form->title(), u"Изменить данные"_s);
    EXPECT_EQ(edit("lastNameEdit")->text(), u"Соколова"_s);
    EXPECT_EQ(edit("firstNameEdit")->text(), u"Анна"_s);
    EXPECT_EQ(edit("middleNameEdit")->text(), u"Викторовна"_s);
    EXPECT_EQ(field<QComboBox>("judgeCategoryCombo")->currentText(), u"СС2К"_s);
    EXPECT_EQ(edit("certificateEdit")->text(), u"Приказ 12 от 01.02.2020"_s);
    // The placeholder is checked although the field has text, as it is kept apart from it.
    EXPECT_EQ(edit("certificateEdit")->placeholderText(), u"Приказ 65 от 27.06.2017"_s);
    EXPECT_EQ(edit("countryEdit")->text(), u"Россия"_s);
    EXPECT_EQ(edit("regionEdit")->text(), u"Республика Карелия"_s);
    EXPECT_EQ(edit("districtEdit")->text(), u"Кондопога"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit("lastNameEdit")->hasFocus(); }, 1000));

    QStringList captions;
    for (const FormField* f : form->findChildren<FormField*>())
        captions.append(f->caption());
    // The asterisks stand on the two names that Save requires. Comparing the whole list also fixes
    // the order of the fields.
    EXPECT_EQ(captions, (QStringList{u"Фамилия *"_s, u"Имя *"_s, u"Отчество"_s, u"Судейская категория"_s,
                                     u"Удостоверение / приказ"_s, u"Страна"_s, u"Субъект РФ"_s, u"Район, город"_s}));
    QStringList categories;
    for (int i = 0; i < field<QComboBox>("judgeCategoryCombo")->count(); ++i)
        categories.append(field<QComboBox>("judgeCategoryCombo")->itemText(i));
    EXPECT_EQ(categories, (QStringList{u"ССВК"_s, u"СС1К"_s, u"СС2К"_s, u"СС3К"_s, u"б/к"_s}));
}

TEST_F(JudgeFormTest, SaveNeedsBothNamesBeyondBlanks)
{
    struct Case {
        QString last, first;
        bool enabled;
    };
    // A name of blanks only counts as missing, and a no-break space or a tab is a blank too.
    // Blanks around a letter do no harm, so the last row enables Save.
    const Case cases[] = {
        {u"Петров"_s, u"Иван"_s, true},
        {{}, u"Иван"_s, false},
        {u"Петров"_s, {}, false},
        {u"   "_s, u"Иван"_s, false},
        {u"Петров"_s, u"\u00a0\t"_s, false},
        {u" П "_s, u" И"_s, true},
    };
    open(sokolova());
    // One opening serves all rows, since each overwrites both names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last.toStdString() + "|" + c.first.toStdString());
        edit("lastNameEdit")->setText(c.last);
        edit("firstNameEdit")->setText(c.first);
        EXPECT_EQ(saveButton()->isEnabled(), c.enabled);
    }
    saveButton()->click();
    EXPECT_EQ(saved.size(), 1u); // only the last, valid, state
}

TEST_F(JudgeFormTest, SavingHandsOverTheRecordWithBlanksCollapsed)
{
    open(sokolova());
    // The outer blanks go, and the no-break space with the space after it become one plain space:
    // "Соколова- Белая". The hyphen does not swallow the blank.
    edit("lastNameEdit")->setText(u"  Соколова-\u00a0 Белая "_s);
    edit("firstNameEdit")->setText(u"Анна  Мария"_s);
    edit("middleNameEdit")->setText(u" "_s);
    field<QComboBox>("judgeCategoryCombo")->setCurrentText(u"ССВК"_s);
    edit("certificateEdit")->setText(u"  Приказ  7 "_s);
    edit("countryEdit")->setText(u" Россия "_s);
    edit("regionEdit")->setText(u"Санкт-Петербург  "_s);
    edit("districtEdit")->setText(u"\tВыборг"_s);
    saveButton()->click();

    ASSERT_EQ(saved.size(), 1u);
    // The expected record is written out in full. The id comes from the record that was opened, a
    // middle name of one blank becomes empty, and the certificate alone keeps its blanks.
    Judge expected;
    expected.id = u"j-sokolova"_s;
    expected.lastName = u"Соколова- Белая"_s;
    expected.firstName = u"Анна Мария"_s;
    expected.middleName = QString();
    expected.judgeCategory = u"ССВК"_s;
    expected.certificate = u"  Приказ  7 "_s; // as it stands
    expected.country = u"Россия"_s;
    expected.region = u"Санкт-Петербург"_s;
    expected.district = u"Выборг"_s;
    EXPECT_EQ(saved[0], expected);
    // The form hands over; closing is the caller's call.
    EXPECT_TRUE(form->isOpen());
}

// Enter moves on from each field, the category box included, and saves only on the eighth and
// last.
TEST_F(JudgeFormTest, EnterWalksTheFieldsAndSavesOnTheLast)
{
    // Only the id is set, so the category "б/к" and the country "Россия" at the end come from
    // defaults, not from typing.
    Judge blank;
    blank.id = u"j-new"_s;
    open(blank);
    struct Step {
        const char* field;
        QString typed;
    };
    const Step steps[] = {
        {"lastNameEdit", u"Тест"_s},    {"firstNameEdit", u"Иван"_s},
        {"middleNameEdit", {}},         {"judgeCategoryCombo", {}},
        {"certificateEdit", u"Приказ 1"_s}, {"countryEdit", {}},
        // The one suggestion equals the text, so no list takes the Enter.
        {"regionEdit", u"Тверская область"_s}, {"districtEdit", u"Торжок"_s},
    };
    // Each round first checks that the previous Enter brought focus to the expected field and that
    // nothing has been saved yet. A step with no text leaves the field as it is and just presses
    // Enter.
    for (const Step& step : steps) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_EQ(focused->objectName(), QString::fromLatin1(step.field));
        EXPECT_TRUE(saved.empty());
        test::typeText(focused, step.typed);
        QTest::keyClick(focused, Qt::Key_Return);
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].lastName, u"Тест"_s);
    EXPECT_EQ(saved[0].firstName, u"Иван"_s);
    EXPECT_EQ(saved[0].judgeCategory, u"б/к"_s);
    EXPECT_EQ(saved[0].certificate, u"Приказ 1"_s);
    EXPECT_EQ(saved[0].country, u"Россия"_s);
    EXPECT_EQ(saved[0].region, u"Тверская область"_s);
    EXPECT_EQ(saved[0].district, u"Торжок"_s);
}

TEST_F(JudgeFormTest, CountryAndDistrictSuggestTheRegistrySpellings)
{
    Judge minsk = sokolova();
    minsk.id = u"j-minsk"_s;
    minsk.country = u"Беларусь"_s;
    minsk.district = u"Минск"_s;
    // Stored before the form opens, so that its spellings are there when the suggestions are read.
    saveRegistryJudge(registry->db(), minsk, instantText(fixedNow()));

    open(sokolova());
    auto* country = field<AutocompleteField>("countryEdit");
    // Only the stored judge's country is offered. Neither "Россия" nor the opened record's
    // district "Кондопога" appears, as that record was never saved to the registry.
    EXPECT_EQ(country->options(), (QStringList{u"Беларусь"_s}));
    auto* district = field<AutocompleteField>("districtEdit");
    EXPECT_EQ(district->options(), (QStringList{u"Минск"_s}));
    auto* region = field<AutocompleteField>("regionEdit");
    // One stored judge could not supply 85 regions, so this list does not come from the registry
    // judges.
    EXPECT_EQ(region->options().size(), 85);

    ASSERT_TRUE(test::focusByTab(country));
    // Selecting everything makes the typed letters replace "Россия" instead of joining it. The
    // lower-case "бел" must still find "Беларусь".
    country->selectAll();
    test::typeText(country, u"бел"_s);
    ASSERT_TRUE(country->isListShown());
    ASSERT_EQ(country->entries().size(), 1);
    EXPECT_EQ(country->entries()[0].text, u"Беларусь"_s);
}

TEST_F(JudgeFormTest, AnotherRecordRefillsTheFieldsAndAnUnknownCategoryIsKept)
{
    open(sokolova());
    edit("lastNameEdit")->setText(u"Черновик"_s);
    form->setJudge(sokolova()); // the same record: the typing stays
    EXPECT_EQ(edit("lastNameEdit")->text(), u"Черновик"_s);

    // A different id makes the form take over the new values and drop the unsaved typing.
    Judge other = sokolova();
    other.id = u"j-other"_s;
    other.lastName = u"Орлов"_s;
    other.judgeCategory = u"спортивный судья 1 категории"_s;
    form->setJudge(other);
    // Replaced fields are deleted later; clearing them now keeps lookups by name from finding an
    // old one.
    test::flushDeferredDeletes();
    EXPECT_EQ(edit("lastNameEdit")->text(), u"Орлов"_s);
    EXPECT_EQ(field<QComboBox>("judgeCategoryCombo")->currentText(), u"спортивный судья 1 категории"_s);
    // The five standard categories plus the unknown one, which is added so that saving does not
    // lose it.
    EXPECT_EQ(field<QComboBox>("judgeCategoryCombo")->count(), 6);
    saveButton()->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, u"j-other"_s);
    EXPECT_EQ(saved[0].judgeCategory, u"спортивный судья 1 категории"_s);
}

// Neither way out may hand over a record.
TEST_F(JudgeFormTest, CancelCloseButtonAndEscapeOnlyAskTheCaller)
{
    open(sokolova());
    field<QPushButton>("judgeFormCancelButton")->click();
    EXPECT_EQ(closeRequests, 1);
    // Closed by the handler set in makeForm, not by the button itself.
    EXPECT_FALSE(form->isOpen());
    open(sokolova());
    // Escape goes to the field that has focus and must still reach the form from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 2);
    EXPECT_TRUE(saved.empty());
}

} // namespace
} // namespace plyx::ui
