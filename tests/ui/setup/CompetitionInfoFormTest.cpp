// The competition details form over a real competition file: a secretary
// types, picks and clears, and the file holds every change at once.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "ui/controls/FormField.h"
#include "ui/screens/setup/CompetitionInfoForm.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// The time expected in updatedAt after a write made by the form. The tests that write to the
// database themselves pass other times, so the two can be told apart.
const QString kFixedNowText = u"2026-05-01T09:00:00.000Z"_s;

// The tests type into the controls, run the queued work and read the competition back, either from
// the open database or, through reopenAndRead, from the file opened anew. Some write to the
// database first and create the form themselves, to see what it makes of stored values.
class CompetitionInfoFormTest : public test::SetupScreenFixture {
protected:
    // For tests that start from a fresh competition. Those that need stored dates call
    // createCompetition, write the dates and add the form on their own, so that the form meets
    // them on its first fill.
    void openForm(const QString& templateId = u"standard"_s)
    {
        createCompetition(templateId);
        form = host->add(new CompetitionInfoForm(*ctx, *file));
        ASSERT_TRUE(host->show());
    }

    // The form lets go of the file before it is read back from disk.
    CompetitionInfo reopenAndRead()
    {
        // The form was built over *file, so it has to go before the reopening. Controls found
        // earlier in the test die with it and must not be used after this call.
        delete form;
        form = nullptr;
        reopen();
        return readCompetition(db());
    }

    // Types into a date edit as the secretary does, digits only: the
    // control moves on by itself after the day and the month.
    void typeDate(const QString& editName, const QString& digits)
    {
        // The digits are day, month, year: 10072026 is stored as 2026-07-10. Fewer will do where
        // the form fills in the rest. The edit is reached by Tab, so the typing starts where a
        // keyboard user would start.
        auto* edit = find<QDateEdit>(editName);
        ASSERT_TRUE(test::focusByTab(edit));
        test::typeText(edit, digits);
        test::runQueued();
    }

    // Asks about the whole field around the control, relative to the form, so it doesn't depend on
    // the window being on screen. The name must be one that fieldOf knows, since the result is
    // used without a null check.
    bool shown(const QString& controlName) const { return form->fieldOf(controlName)->isVisibleTo(form); }

    CompetitionInfoForm* form = nullptr;
};

TEST_F(CompetitionInfoFormTest, TitleIsStoredOnEveryKeystrokeAndTheCaretSurvivesTheRefresh)
{
    openForm();
    auto* title = find<QLineEdit>(u"titleEdit"_s);
    // The form puts the focus here by itself. Window activation is asynchronous on some platforms,
    // hence the wait instead of a direct check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }));

    const QString typed = u"Кубок Мсты"_s;
    // One character at a time, with a read after each: after the second keystroke the file must
    // hold exactly the first two letters. Typing the whole title at once would not show a write
    // that comes late.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        test::typeText(title, typed.mid(i, 1));
        test::runQueued();
        EXPECT_EQ(readCompetition(db()).title, typed.left(i + 1));
    }

    // A correction in the middle: the refresh after the write leaves the
    // caret where the secretary put it.
    title->setCursorPosition(5);
    // The caret stands after the five letters of the first word, and three typed characters take
    // it to 8. A refresh that set the text again would send it to the end, at 13.
    test::typeText(title, u" II"_s);
    test::runQueued();
    EXPECT_EQ(readCompetition(db()).title, u"Кубок II Мсты"_s);
    EXPECT_EQ(title->text(), u"Кубок II Мсты"_s);
    EXPECT_EQ(title->cursorPosition(), 8);
    EXPECT_TRUE(title->hasFocus());

    const CompetitionInfo stored = reopenAndRead();
    EXPECT_EQ(stored.title, u"Кубок II Мсты"_s);
    EXPECT_EQ(stored.updatedAt, kFixedNowText);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CompetitionInfoFormTest, EveryTextFieldWritesItsOwnColumn)
{
    openForm();
    // The pointer to member ties a control to the column it should fill, so one table serves both
    // the typing loop and the check after reopening.
    struct Case {
        QString control;
        QString typed;
        QString CompetitionInfo::*column;
    };
    const Case cases[] = {
        {u"riverEdit"_s, u"Мста"_s, &CompetitionInfo::river},
        {u"rapidEdit"_s, u"Бурга"_s, &CompetitionInfo::rapid},
        {u"localityEdit"_s, u"Опеченский Посад"_s, &CompetitionInfo::locality},
        {u"regionEdit"_s, u"Новгородская область"_s, &CompetitionInfo::region},
        {u"organizerEdit"_s, u"Федерация рафтинга"_s, &CompetitionInfo::organizer},
        {u"ekpStatusEdit"_s, u"Всероссийские"_s, &CompetitionInfo::ekpStatus},
        {u"ekpNumberEdit"_s, u"2024-117"_s, &CompetitionInfo::ekpNumber},
        {u"sportCodeEdit"_s, u"1740001811Я"_s, &CompetitionInfo::sportCode},
    };
    // Everything is typed before anything is checked, and the texts all differ, so a field that
    // wrote into another one's column would show up as a mismatch.
    for (const Case& c : cases) {
        auto* edit = find<QLineEdit>(c.control);
        ASSERT_TRUE(test::focusByTab(edit));
        test::typeText(edit, c.typed);
        test::runQueued();
    }
    // Enter in a multi-line box starts a new line instead of moving on.
    auto* organizations = find<QPlainTextEdit>(u"organizationsEdit"_s);
    ASSERT_TRUE(test::focusByTab(organizations));
    test::typeText(organizations, u"ФРР"_s);
    QTest::keyClick(organizations, Qt::Key_Return);
    test::typeText(organizations, u"Минспорт"_s);
    QTest::keyClick(organizations, Qt::Key_Return);
    test::typeText(organizations, u"Федерация Карелии"_s);
    auto* websites = find<QPlainTextEdit>(u"websitesEdit"_s);
    ASSERT_TRUE(test::focusByTab(websites));
    test::typeText(websites, u"raftrussia.ru"_s);
    QTest::keyClick(websites, Qt::Key_Return);
    test::typeText(websites, u"onego-raft.ru"_s);
    test::runQueued();
    // Three lines and two lines show whole, without scrolling.
    EXPECT_EQ(organizations->verticalScrollBar()->maximum(), 0);
    // A scroll bar maximum of 0 means that the content fits into the box.
    EXPECT_EQ(websites->verticalScrollBar()->maximum(), 0);

    const CompetitionInfo stored = reopenAndRead();
    for (const Case& c : cases)
        EXPECT_EQ(stored.*c.column, c.typed) << c.control.toStdString();
    EXPECT_EQ(stored.organizations, u"ФРР\nМинспорт\nФедерация Карелии"_s);
    EXPECT_EQ(stored.websites, u"raftrussia.ru\nonego-raft.ru"_s);
    // The title was not touched, so it must still be empty after the writes to the other columns.
    EXPECT_EQ(stored.title, QString());
}

TEST_F(CompetitionInfoFormTest, DropDownsAndTheCheckBoxWriteOnChange)
{
    openForm();
    auto* level = find<QComboBox>(u"levelCombo"_s);
    auto* territory = find<QComboBox>(u"territoryCombo"_s);
    auto* outOfCompetition = find<QCheckBox>(u"outOfCompetitionCheck"_s);
    EXPECT_EQ(level->currentText(), u"Другие соревнования"_s);
    EXPECT_EQ(territory->currentText(), u"Автоматически по уровню соревнований"_s);
    EXPECT_TRUE(outOfCompetition->isChecked());

    // findText gives -1 for a missing entry, which would clear the selection; the checks on the
    // text and on the stored values would then fail.
    level->setCurrentIndex(level->findText(u"Чемпионат России"_s));
    territory->setCurrentIndex(territory->findText(u"Субъект РФ"_s));
    // Clicked 8 pixels from the left edge, where the tick box is: the widget can be wider than its
    // text, and a click in the empty part beyond it doesn't toggle.
    QTest::mouseClick(outOfCompetition, Qt::LeftButton, {}, QPoint(8, outOfCompetition->height() / 2));
    test::runQueued();
    EXPECT_EQ(level->currentText(), u"Чемпионат России"_s);

    const CompetitionInfo stored = reopenAndRead();
    // The file keeps short codes, not the texts shown in the drop-downs.
    EXPECT_EQ(stored.status, u"ЧР"_s);
    EXPECT_EQ(stored.territoryDisplay, u"region"_s);
    EXPECT_FALSE(stored.allowOutOfCompetition);
}

TEST_F(CompetitionInfoFormTest, EndBeforeStartIsShownUnderTheEndDateAndBothAreStored)
{
    openForm();
    auto* error = find<QLabel>(u"dateOrderError"_s);
    auto* endEdit = find<QDateEdit>(u"dateEndEdit"_s);
    EXPECT_FALSE(error->isVisibleTo(form));

    // With only a start date there is nothing to compare; the error is expected once the end date,
    // five days earlier, is stored as well. The wrong order doesn't stop either write.
    typeDate(u"dateStartEdit"_s, u"10072026"_s);
    EXPECT_EQ(readCompetition(db()).dateStart, u"2026-07-10"_s);
    typeDate(u"dateEndEdit"_s, u"05072026"_s);
    EXPECT_EQ(readCompetition(db()).dateEnd, u"2026-07-05"_s);

    EXPECT_TRUE(error->isVisibleTo(form));
    EXPECT_EQ(error->text(), u"Дата окончания (05.07.2026) раньше даты начала (10.07.2026)"_s);
    EXPECT_TRUE(endEdit->property("invalid").toBool());
    // Under the end date, not anywhere else.
    EXPECT_GT(error->mapTo(form, QPoint(0, 0)).y(), endEdit->mapTo(form, QPoint(0, 0)).y());
    // Both positions are mapped to the form because the label and the edit may have different
    // parents. The same x puts the message at the left edge of the end date.
    EXPECT_EQ(error->mapTo(form, QPoint(0, 0)).x(), endEdit->mapTo(form, QPoint(0, 0)).x());

    // A later end date takes the error away, an earlier one brings it back.
    typeDate(u"dateEndEdit"_s, u"12072026"_s);
    // 12 July is after 10 July, so the message and the mark on the edit both go; 9 July below
    // brings the message back with the new date in it.
    EXPECT_FALSE(error->isVisibleTo(form));
    EXPECT_FALSE(endEdit->property("invalid").toBool());
    typeDate(u"dateEndEdit"_s, u"09072026"_s);
    EXPECT_EQ(error->text(), u"Дата окончания (09.07.2026) раньше даты начала (10.07.2026)"_s);

    const CompetitionInfo stored = reopenAndRead();
    EXPECT_EQ(stored.dateStart, u"2026-07-10"_s);
    EXPECT_EQ(stored.dateEnd, u"2026-07-09"_s);
}

TEST_F(CompetitionInfoFormTest, ClearingADateStoresNoDate)
{
    createCompetition();
    // The dates are stored in the wrong order before the form exists, so the error has to come
    // from the first fill and not from typing.
    CompetitionChanges dates;
    dates.dateStart = u"2026-07-10"_s;
    dates.dateEnd = u"2026-07-05"_s;
    updateCompetition(db(), dates, u"2026-04-01T00:00:00.000Z"_s);
    form = host->add(new CompetitionInfoForm(*ctx, *file));
    ASSERT_TRUE(host->show());

    auto* startEdit = find<QDateEdit>(u"dateStartEdit"_s);
    auto* clearEnd = find<QToolButton>(u"dateEndClearButton"_s);
    EXPECT_EQ(startEdit->text(), u"10.07.2026"_s);
    EXPECT_TRUE(find<QLabel>(u"dateOrderError"_s)->isVisibleTo(form));

    QTest::mouseClick(clearEnd, Qt::LeftButton);
    test::runQueued();
    // A QDateEdit holds a date internally even when the field is empty, so the test tells
    // emptiness by the text shown.
    EXPECT_EQ(find<QDateEdit>(u"dateEndEdit"_s)->text(), u"дд.мм.гггг"_s);
    // With nothing left to clear, the button switches itself off.
    EXPECT_FALSE(clearEnd->isEnabled());
    EXPECT_FALSE(find<QLabel>(u"dateOrderError"_s)->isVisibleTo(form));

    const CompetitionInfo stored = reopenAndRead();
    EXPECT_EQ(stored.dateStart, u"2026-07-10"_s);
    EXPECT_EQ(stored.dateEnd, QString());
    // An empty QString equals a null one, so the check above can't tell an empty text in the
    // column from NULL. The query can.
    EXPECT_TRUE(db().get(u"SELECT 1 FROM competition WHERE date_end IS NULL"_s).has_value());
}

TEST_F(CompetitionInfoFormTest, AnEmptyEndDateStartsFromTheStartDateInTheCalendarAndWhenTyped)
{
    createCompetition();
    CompetitionChanges start;
    // Only the start date is stored, so whatever date the end field offers has to be taken from
    // it.
    start.dateStart = u"2026-07-10"_s;
    updateCompetition(db(), start, u"2026-04-01T00:00:00.000Z"_s);
    form = host->add(new CompetitionInfoForm(*ctx, *file));
    ASSERT_TRUE(host->show());
    auto* end = find<CalendarDateField>(u"dateEndField"_s);
    auto* endEdit = find<QDateEdit>(u"dateEndEdit"_s);
    EXPECT_EQ(endEdit->text(), u"дд.мм.гггг"_s);

    // Two days on from the start date, picked with the keyboard.
    QTest::mouseClick(find<QToolButton>(u"dateEndCalendarButton"_s), Qt::LeftButton);
    ASSERT_TRUE(end->isCalendarOpen());
    test::runQueued(); // the popup is on screen before the secretary looks at it
    QCalendarWidget* calendar = end->calendar();
    // The end date is still empty, yet the calendar opens on the start date. Two steps to the
    // right from 10 July give the 12th, which Return accepts.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 7, 10));
    // Keys go to whichever widget has the focus, because with the popup open that is inside the
    // calendar and not the date edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::runQueued();
    EXPECT_FALSE(end->isCalendarOpen());
    // The window gets the keyboard back once the popup has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return endEdit->hasFocus(); }));
    EXPECT_EQ(readCompetition(db()).dateEnd, u"2026-07-12"_s);

    // F4 opens it on the stored date; Escape leaves it unchanged.
    QTest::keyClick(endEdit, Qt::Key_F4);
    ASSERT_TRUE(end->isCalendarOpen());
    test::runQueued();
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 7, 12));
    // The selection moves to 11 July, but Escape drops it, so the stored date must still be the
    // 12th.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    test::runQueued();
    EXPECT_FALSE(end->isCalendarOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return endEdit->hasFocus(); }));
    EXPECT_EQ(readCompetition(db()).dateEnd, u"2026-07-12"_s);

    // Cleared, then a day typed: month and year come from the start date.
    QTest::mouseClick(find<QToolButton>(u"dateEndClearButton"_s), Qt::LeftButton);
    test::runQueued();
    EXPECT_EQ(readCompetition(db()).dateEnd, QString());
    // Only the day is typed. Without the start date's July 2026 behind it, the two digits would
    // not make a full date.
    typeDate(u"dateEndEdit"_s, u"15"_s);
    EXPECT_EQ(endEdit->text(), u"15.07.2026"_s);
    EXPECT_EQ(reopenAndRead().dateEnd, u"2026-07-15"_s);
}

TEST_F(CompetitionInfoFormTest, TemplateIsADropDownOnlyWhileThereIsNoCategory)
{
    openForm();
    auto* stack = find<QStackedWidget>(u"templateStack"_s);
    auto* combo = find<QComboBox>(u"templateCombo"_s);
    auto* box = find<QLineEdit>(u"templateBox"_s);
    // The field is registered under the name of the stack, not of the drop-down or the box inside
    // it, so it can be found whichever page is showing.
    FormField* field = form->fieldOf(u"templateStack"_s);
    const QString freeHint =
        u"Определяет возрастные группы и оформление протоколов. Сменить можно, пока нет зачётов."_s;
    const QString lockedHint = u"Шаблон нельзя сменить: в соревновании уже есть зачёты. Удалите зачёты, чтобы "
                               u"выбрать другой шаблон."_s;
    EXPECT_EQ(stack->currentWidget(), combo);
    EXPECT_EQ(combo->currentText(), u"Стандартное соревнование"_s);
    EXPECT_EQ(field->hintLabel()->text(), freeHint);

    // Possible only now, while there is no category. The group gv18 used below belongs to this
    // template.
    combo->setCurrentIndex(combo->findText(u"Фестиваль «Горная вода»"_s));
    test::runQueued();
    EXPECT_EQ(readCompetition(db()).templateId, u"gornaya-voda"_s);

    // Created in the database and not through a screen, so the switch to the locked page shows
    // that the form reacts to changes made elsewhere.
    const CategoryId category = createCategory(db(), {u"R6"_s, u"gv18"_s, u"M"_s});
    test::runQueued();
    EXPECT_EQ(stack->currentWidget(), box);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->text(), u"Фестиваль «Горная вода»"_s);
    EXPECT_EQ(field->hintLabel()->text(), lockedHint);

    // With the last category gone the drop-down returns, and it must still show the template
    // chosen earlier, not the one it started with.
    deleteCategory(db(), category);
    test::runQueued();
    EXPECT_EQ(stack->currentWidget(), combo);
    EXPECT_EQ(combo->currentText(), u"Фестиваль «Горная вода»"_s);
    EXPECT_EQ(field->hintLabel()->text(), freeHint);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CompetitionInfoFormTest, CalendarPlanFieldsAndSportCodesOnlyForASportEvent)
{
    openForm();
    const QString sportEventOnly[] = {u"ekpStatusEdit"_s, u"ekpNumberEdit"_s, u"sportCodeEdit"_s,
                                      u"sportCodesTable"_s};
    for (const QString& name : sportEventOnly)
        EXPECT_TRUE(shown(name)) << name.toStdString();

    struct Code {
        QString control, shown;
    };
    // These codes are shown before anything has been typed, so they come with a new competition.
    const Code defaults[] = {
        {u"sportCode_sprint_R4"_s, u"1740091811Я"_s},   {u"sportCode_sprint_R6"_s, u"1740101811Я"_s},
        {u"sportCode_parallel_R4"_s, u"1740051811Я"_s}, {u"sportCode_combined_R6"_s, u"1740081811Я"_s},
    };
    for (const Code& code : defaults)
        EXPECT_EQ(find<QLineEdit>(code.control)->text(), code.shown) << code.control.toStdString();

    auto* slalomR6 = find<QLineEdit>(u"sportCode_slalom_R6"_s);
    ASSERT_TRUE(test::focusByTab(slalomR6));
    // Selected first, so that the typed code replaces the default one instead of being added to
    // it.
    slalomR6->selectAll();
    test::typeText(slalomR6, u"1740041811Я1"_s);
    test::runQueued();
    EXPECT_EQ(disciplineCode(db(), u"slalom"_s, u"R6"_s), u"1740041811Я1"_s);

    // The second entry is a template that isn't a sport event, so the four fields disappear
    // without the form being created again.
    find<QComboBox>(u"templateCombo"_s)->setCurrentIndex(1);
    test::runQueued();
    for (const QString& name : sportEventOnly)
        EXPECT_FALSE(shown(name)) << name.toStdString();

    delete form;
    form = nullptr;
    reopen();
    // The fields were hidden by the template change, but the code typed into the table is still in
    // the file: hiding doesn't erase.
    EXPECT_EQ(disciplineCode(db(), u"slalom"_s, u"R6"_s), u"1740041811Я1"_s);
}

TEST_F(CompetitionInfoFormTest, AMountainWaterCompetitionHasNoCalendarPlanFields)
{
    openForm(u"gornaya-voda"_s);
    // Here the form is created with this template, so the fields must be hidden from the first
    // fill and not only after a switch.
    for (const QString& name : {u"ekpStatusEdit"_s, u"ekpNumberEdit"_s, u"sportCodeEdit"_s, u"sportCodesTable"_s})
        EXPECT_FALSE(shown(name)) << name.toStdString();
    EXPECT_EQ(find<QComboBox>(u"templateCombo"_s)->currentText(), u"Фестиваль «Горная вода»"_s);
    EXPECT_EQ(find<QComboBox>(u"levelCombo"_s)->currentText(), u"Другие соревнования"_s);
    auto* rules = find<QLineEdit>(u"rulesEditionBox"_s);
    EXPECT_EQ(rules->text(), u"Правила вида спорта «рафтинг», приказ Минспорта России от 15.04.2022 № 349"_s);
    EXPECT_TRUE(rules->isReadOnly());
    EXPECT_EQ(form->fieldOf(u"rulesEditionBox"_s)->hintLabel()->text(),
              u"Расчёты этого соревнования выполнены по этой редакции правил. Изменить её нельзя."_s);
}

TEST_F(CompetitionInfoFormTest, EnterMovesThroughTheFieldsInOrder)
{
    openForm();
    // Drop-downs and the read-only box of the rules are stops too. Enter has to move on from them
    // just as it does from a line edit.
    const QString order[] = {u"titleEdit"_s,  u"templateCombo"_s, u"levelCombo"_s,    u"dateStartEdit"_s,
                             u"dateEndEdit"_s, u"riverEdit"_s,    u"rapidEdit"_s,     u"localityEdit"_s,
                             u"regionEdit"_s, u"territoryCombo"_s, u"organizerEdit"_s, u"rulesEditionBox"_s,
                             u"ekpStatusEdit"_s};
    QWidget* title = find<QWidget>(order[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }));
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Stops at the first wrong field, since the later key presses go to whatever has the focus
        // and would mean nothing after a miss.
        ASSERT_EQ(QApplication::focusWidget(), find<QWidget>(order[i])) << order[i].toStdString();
    }
}

TEST_F(CompetitionInfoFormTest, TabStepsThroughADateAndLeavesAnEmptyOneAtOnce)
{
    createCompetition();
    CompetitionChanges start;
    start.dateStart = u"2026-07-10"_s;
    updateCompetition(db(), start, u"2026-04-01T00:00:00.000Z"_s);
    form = host->add(new CompetitionInfoForm(*ctx, *file));
    ASSERT_TRUE(host->show());
    // The drop-down is the stop just before the start date, so the first Tab of the loop enters
    // that date.
    ASSERT_TRUE(test::focusByTab(find<QWidget>(u"levelCombo"_s)));

    // The start date takes a Tab per section; the empty end date lets go at
    // once, and its clear button, with nothing to clear, is passed over.
    const QString expected[] = {u"dateStartEdit"_s,         u"dateStartEdit"_s,       u"dateStartEdit"_s,
                                u"dateStartCalendarButton"_s, u"dateStartClearButton"_s, u"dateEndEdit"_s,
                                u"dateEndCalendarButton"_s,   u"riverEdit"_s};
    for (const QString& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
    }
    // Back from the river field: the calendar button, then the end date. The third Backtab leaves
    // the empty date at once, again past its disabled clear button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"dateEndEdit"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"dateStartClearButton"_s);
    // Passing through the empty end date must not fill it from the start date, as typing a day
    // would.
    EXPECT_EQ(readCompetition(db()).dateEnd, QString());
}

TEST_F(CompetitionInfoFormTest, ARefreshUpdatesOtherFieldsButNotTheOneBeingTyped)
{
    openForm();
    auto* title = find<QLineEdit>(u"titleEdit"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }));
    test::typeText(title, u"Кубок"_s);
    test::runQueued();

    // Another screen of this window writes two columns at once.
    CompetitionChanges elsewhere;
    // The title is changed too, while its box has the focus; that is the value the form must not
    // put in. The river and the organizations are not being edited, so they must follow.
    elsewhere.title = u"Чужое название"_s;
    elsewhere.river = u"Шуя"_s;
    elsewhere.organizations = u"ФРР"_s;
    updateCompetition(db(), elsewhere, u"2026-05-01T10:00:00.000Z"_s);
    test::runQueued();

    // The box keeps what was typed, although the file now holds the other title.
    EXPECT_EQ(title->text(), u"Кубок"_s);
    EXPECT_EQ(title->cursorPosition(), 5);
    EXPECT_TRUE(title->hasFocus());
    EXPECT_EQ(find<QLineEdit>(u"riverEdit"_s)->text(), u"Шуя"_s);
    EXPECT_EQ(find<QPlainTextEdit>(u"organizationsEdit"_s)->toPlainText(), u"ФРР"_s);
    // Filling the box from the file wrote nothing back.
    EXPECT_EQ(readCompetition(db()).updatedAt, u"2026-05-01T10:00:00.000Z"_s);
}

} // namespace
} // namespace plyx::ui
