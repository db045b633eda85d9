// Forms: captions and hints, the column grid, the save button that waits
// for required fields, and Enter that walks the secretary through a form.

#include "ui/controls/FormField.h"

#include "ui/controls/AutocompleteField.h"
#include "ui/controls/DateField.h"
#include "ui/controls/KeyboardNavigation.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace plyx::ui {
namespace {

using test::HostWindow;

// Builds real widgets and checks forms from the single field up to the whole window. A FormField
// tells from its caption and control whether it is required and filled, FormGridLayout places such
// fields by the width it gets, and bindSaveButton enables a button from the required fields and an
// extra condition. AdvanceOnEnterTest then shares one form between its tests: SetUp mixes inputs
// that Enter should reach with ones it should pass over, and the tests follow the keyboard focus
// through them.
TEST(FormFieldTest, CaptionHintThenControlAndRequiredMark)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("lastNameEdit"));
    FormField field(QStringLiteral("Фамилия *"), edit, QStringLiteral("Как в паспорте"));
    EXPECT_TRUE(field.isRequired());
    EXPECT_EQ(field.captionLabel()->text(), QStringLiteral("Фамилия *"));
    EXPECT_EQ(field.hintLabel()->text(), QStringLiteral("Как в паспорте"));
    EXPECT_EQ(field.hintLabel()->property("plyxRole").toString(), QStringLiteral("hint"));
    // The field becomes the control's parent, so a field on the stack also deletes its control,
    // and the tests never delete one by hand.
    EXPECT_EQ(edit->parentWidget(), &field);
    // The mark stays in the visible caption but is dropped from the name given to assistive tools.
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Фамилия"));
    EXPECT_EQ(field.captionLabel()->buddy(), edit);

    // In the field's layout the caption comes first, then the hint, then the control.
    field.resize(300, 200);
    // Positions can be compared only after the layout has run, which showing the field brings
    // about.
    field.show();
    EXPECT_LT(field.captionLabel()->geometry().top(), field.hintLabel()->geometry().top());
    EXPECT_LT(field.hintLabel()->geometry().top(), edit->geometry().top());

    FormField optional(QStringLiteral("Отчество"), new QLineEdit);
    EXPECT_FALSE(optional.isRequired());
    // Asks isHidden because this field is never shown: isVisible would be false for its children
    // whatever their own state.
    EXPECT_TRUE(optional.hintLabel()->isHidden());
    // "*" without the blank is part of a caption, not a mark.
    FormField star(QStringLiteral("Разряд*"), new QLineEdit);
    EXPECT_FALSE(star.isRequired());
}

TEST(FormFieldTest, FilledDependsOnTheKindOfControl)
{
    auto* date = new DateField;
    FormField dateField(QStringLiteral("Дата рождения *"), date);
    EXPECT_FALSE(dateField.isFilled());
    date->setText(QStringLiteral("12.03")); // typed but not a date
    EXPECT_FALSE(dateField.isFilled());
    // Only a complete date counts. The partial text above would have passed a plain check for
    // non-empty text.
    date->setValue(QStringLiteral("2001-03-12"));
    EXPECT_TRUE(dateField.isFilled());

    auto* edit = new QLineEdit;
    FormField text(QStringLiteral("Фамилия *"), edit);
    // Three blanks count as empty, so a required field cannot be satisfied with the space bar.
    edit->setText(QStringLiteral("   "));
    EXPECT_FALSE(text.isFilled());
    edit->setText(QStringLiteral("Иванов"));
    EXPECT_TRUE(text.isFilled());

    auto* combo = new QComboBox;
    FormField choice(QStringLiteral("Разряд *"), combo);
    EXPECT_FALSE(choice.isFilled());
    // Qt makes the first item current when items are added to an empty combo box, so the field
    // becomes filled without a choice by the user.
    combo->addItems({QStringLiteral("КМС"), QStringLiteral("МС")});
    EXPECT_TRUE(choice.isFilled());
    // The items are still there; it is the current index that decides.
    combo->setCurrentIndex(-1);
    EXPECT_FALSE(choice.isFilled());
}

TEST(FormGridLayoutTest, ColumnsOfAtLeast260AndWideFieldsTakeARow)
{
    // Each column needs 260 and each gap 16: two columns take 2 × 260 + 16 = 536, so 535 gives
    // one, and three take 3 × 260 + 2 × 16 = 812. A width of 259 is too narrow even for one, yet
    // the answer is still 1.
    EXPECT_EQ(FormGridLayout::columnsFor(259, 16), 1);
    EXPECT_EQ(FormGridLayout::columnsFor(536, 16), 2);
    EXPECT_EQ(FormGridLayout::columnsFor(535, 16), 1);
    EXPECT_EQ(FormGridLayout::columnsFor(812, 16), 3);

    QWidget form;
    auto* grid = new FormGridLayout(&form);
    auto* a = new FormField(QStringLiteral("Фамилия *"), new QLineEdit);
    auto* b = new FormField(QStringLiteral("Имя *"), new QLineEdit, QStringLiteral("Полностью"));
    auto* c = new FormField(QStringLiteral("Отчество"), new QLineEdit);
    // The last argument makes this field wide, so it takes a row to itself.
    auto* wide = new FormField(QStringLiteral("Примечание"), new QLineEdit, {}, true);
    auto* d = new FormField(QStringLiteral("Разряд"), new QLineEdit);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(wide), static_cast<QWidget*>(d)})
        grid->addWidget(w);
    form.resize(560, 600);
    form.show();
    // Runs the layout at once instead of waiting for a queued layout event, so the positions below
    // are up to date.
    grid->activate();

    // Two columns: a b / c / wide / d.
    EXPECT_EQ(a->y(), b->y());
    EXPECT_GE(a->width(), 260);
    EXPECT_EQ(a->width(), b->width());
    EXPECT_LT(a->x(), b->x());
    EXPECT_GT(c->y(), a->y());
    EXPECT_EQ(c->x(), a->x());
    // The wide field cannot share a row, so the cell beside c stays empty even though d would fit
    // there; the order of the fields is kept.
    EXPECT_GT(wide->y(), c->y());
    // The full form width, so the layout leaves no margin at the sides.
    EXPECT_EQ(wide->width(), 560);
    EXPECT_GT(d->y(), wide->y());
    // Controls of one row line up although only one field has a hint.
    EXPECT_EQ(a->control()->mapTo(&form, QPoint(0, 0)).y(), b->control()->mapTo(&form, QPoint(0, 0)).y());

    // Narrow: one column.
    form.resize(400, 800);
    grid->activate();
    EXPECT_EQ(a->x(), b->x());
    EXPECT_GT(b->y(), a->y());
    // Fewer columns mean more rows, so the narrower width must ask for more height.
    EXPECT_EQ(grid->heightForWidth(400) > grid->heightForWidth(560), true);

    // Hidden fields take no place: c moves up beside a.
    form.resize(560, 600);
    // Until now b stood between a and c, which put c on the second row.
    b->hide();
    grid->activate();
    EXPECT_EQ(c->y(), a->y());
    EXPECT_GT(c->x(), a->x());
}

TEST(FormFieldTest, SaveButtonWaitsForRequiredFields)
{
    HostWindow host;
    auto* form = host.add(new QWidget);
    auto* grid = new FormGridLayout(form);
    auto* last = new QLineEdit;
    auto* birth = new DateField;
    auto* region = new AutocompleteField;
    grid->addWidget(new FormField(QStringLiteral("Фамилия *"), last));
    grid->addWidget(new FormField(QStringLiteral("Дата рождения *"), birth));
    // This caption has no mark, so the region stays empty throughout the test without holding the
    // button back.
    grid->addWidget(new FormField(QStringLiteral("Регион"), region));
    auto* save = host.add(new QPushButton(QStringLiteral("Сохранить")));
    bool extra = true;
    // Bound while the required fields are still empty, so the button has to start out disabled.
    // The lambda reads extra by reference, which lets the second binding below prove that this one
    // is gone.
    bindSaveButton(form, save, [&] { return extra; });
    ASSERT_TRUE(host.show());

    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(test::focusByTab(last));
    test::typeText(last, QStringLiteral("Иванов"));
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(test::focusByTab(birth));
    // Four digits give only a day and a month; the next four add the year and complete the date.
    QTest::keyClicks(birth, QStringLiteral("1203"));
    EXPECT_FALSE(save->isEnabled()); // not a date yet
    QTest::keyClicks(birth, QStringLiteral("2001"));
    EXPECT_TRUE(save->isEnabled());
    birth->selectAll();
    QTest::keyClick(birth, Qt::Key_Backspace);
    EXPECT_FALSE(save->isEnabled());
    // A change made from code must reach the button just as typing does.
    birth->setValue(QStringLiteral("2001-03-12"));
    EXPECT_TRUE(save->isEnabled());

    // Binding again replaces the old condition instead of adding to it.
    extra = false;
    // An empty condition leaves only the required fields to decide. Were the first lambda still
    // consulted, extra being false would keep the button disabled.
    bindSaveButton(form, save, {});
    EXPECT_TRUE(save->isEnabled());
    last->clear();
    EXPECT_FALSE(save->isEnabled());
    // One emptied field is enough to fail the check; the birth date is still set.
    EXPECT_FALSE(requiredFieldsFilled(form));
}

// Lays the widgets out in a fixed order: first, disabled, hidden, combo, region, notes, button,
// last. Enter is expected to go from first to combo, region and last, passing over the others. A
// widget added in between changes the paths that the tests follow.
class AdvanceOnEnterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = host.add(new QWidget);
        form->setObjectName(QStringLiteral("athleteForm"));
        auto* layout = new QVBoxLayout(form);
        // Returns a plain QWidget pointer, so each static_cast below must name the very type just
        // created; nothing checks it at run time.
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
            return w;
        };
        first = static_cast<QLineEdit*>(add(new QLineEdit, "lastNameEdit"));
        disabled = static_cast<QLineEdit*>(add(new QLineEdit, "disabledEdit"));
        disabled->setEnabled(false);
        hidden = static_cast<QLineEdit*>(add(new QLineEdit, "hiddenEdit"));
        combo = static_cast<QComboBox*>(add(new QComboBox, "rankCombo"));
        combo->addItems({QStringLiteral("КМС"), QStringLiteral("МС")});
        region = static_cast<AutocompleteField*>(add(new AutocompleteField, "regionEdit"));
        region->setOptions({QStringLiteral("Москва"), QStringLiteral("Московская область")});
        notes = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit, "notesEdit"));
        button = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("Добавить")), "addButton"));
        last = static_cast<QLineEdit*>(add(new QLineEdit, "lastEdit"));
        advanceOnEnter(form);
        advanceOnEnter(form); // a second attach changes nothing
        ASSERT_TRUE(host.show());
        // Hidden only after advanceOnEnter was attached, so visibility has to be judged when Enter
        // is pressed and not when the form is set up.
        hidden->hide();
    }

    HostWindow host;
    QWidget* form = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* disabled = nullptr;
    QLineEdit* hidden = nullptr;
    QComboBox* combo = nullptr;
    AutocompleteField* region = nullptr;
    QPlainTextEdit* notes = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* last = nullptr;
};

TEST_F(AdvanceOnEnterTest, EnterSkipsDisabledAndHiddenInputsAndSelectsTheNext)
{
    ASSERT_TRUE(test::focusByTab(first));
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(combo->hasFocus());
    // Key_Enter is the keypad key and Key_Return the main one; both must move on.
    QTest::keyClick(combo, Qt::Key_Enter);
    ASSERT_TRUE(region->hasFocus());
    ASSERT_TRUE(region->isListShown()); // focusing opened the suggestions
    // An open list would take the next Enter for itself, so it is closed first.
    QTest::keyClick(region, Qt::Key_Escape);
    // This text is not among the two options; a value of the user's own must not hold Enter back.
    region->setText(QStringLiteral("Тверь"));
    region->selectAll();
    QTest::keyClick(region, Qt::Key_Return);
    EXPECT_TRUE(last->hasFocus()); // the multi-line box and the button are not fields
}

TEST_F(AdvanceOnEnterTest, EnterTakenByAnOpenListDoesNotMoveOn)
{
    ASSERT_TRUE(test::focusByTab(region));
    test::typeText(region, QStringLiteral("мос"));
    ASSERT_TRUE(region->isListShown());
    // «мос» matches both options whatever the case. This Enter is used up by the list, which fills
    // in the first match and keeps the focus; the next one finds no list and moves on.
    QTest::keyClick(region, Qt::Key_Return);
    EXPECT_EQ(region->text(), QStringLiteral("Москва"));
    EXPECT_TRUE(region->hasFocus());
    QTest::keyClick(region, Qt::Key_Return);
    EXPECT_TRUE(last->hasFocus());
}

TEST_F(AdvanceOnEnterTest, LastFieldMultiLineBoxAndButtonKeepTheirEnter)
{
    ASSERT_TRUE(test::focusByTab(last));
    // Built by hand because the test reads afterwards whether the event was accepted, which
    // keyClick does not reveal.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(last, &enter);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_FALSE(enter.isAccepted()); // the window may still use it

    ASSERT_TRUE(test::focusByTab(notes));
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_TRUE(notes->hasFocus());
    // The box was empty, so its whole text is now the single line break that Enter put in.
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("\n"));

    // A button is pressed by Enter, as on a web page, and focus stays.
    QSignalSpy clicked(button, &QPushButton::clicked);
    ASSERT_TRUE(test::focusByTab(button));
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(AdvanceOnEnterTest, ShiftEnterAndOutsideFocusAreLeftAlone)
{
    ASSERT_TRUE(test::focusByTab(first));
    // The same key from the same field moves on when Shift is not held, as the first test of this
    // fixture shows.
    QTest::keyClick(first, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());

    // Placed in the same window but not inside form, so it is outside the widget that
    // advanceOnEnter was attached to.
    auto* outside = host.add(new QLineEdit);
    outside->setObjectName(QStringLiteral("outsideEdit"));
    outside->show();
    ASSERT_TRUE(test::focusByTab(outside));
    QTest::keyClick(outside, Qt::Key_Return);
    EXPECT_TRUE(outside->hasFocus());
}

TEST(AutoFocusTest, FocusesWhenFirstShown)
{
    HostWindow host;
    host.add(new QLineEdit)->setObjectName(QStringLiteral("firstEdit"));
    // Another input stands in front of it, so its focus cannot simply come from being the first
    // widget.
    auto* date = host.add(new DateField);
    date->setAutoFocus(true);
    ASSERT_TRUE(host.show());
    // Focus may arrive only once the window is activated, after show has returned, hence the wait
    // of up to a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return date->hasFocus(); }, 1000));
}

} // namespace
} // namespace plyx::ui
