// The free-text field with suggestions over the federal subjects, driven
// from the keyboard only, and where its list opens.

#include "ui/controls/AutocompleteField.h"

#include "core/vocabulary.h"
#include "UiTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace plyx::ui {
namespace {

using test::HostWindow;

// Reduces entries to their texts, so one comparison covers content, order and count together.
QStringList texts(const QList<SuggestionItem>& items)
{
    QStringList out;
    for (const SuggestionItem& item : items)
        out.append(item.text);
    return out;
}

// Reads the rows the widget really shows, while texts() reads the field's own entries. The focus
// test compares both against the same options, so neither can drift from the other unnoticed.
QStringList popupTexts(const SuggestionPopup* popup)
{
    QStringList out;
    for (int i = 0; i < popup->count(); ++i)
        out.append(popup->item(i)->text());
    return out;
}

TEST(AutocompleteSuggestionsTest, MatchBySearchKeyInOptionOrderAtMostEight)
{
    const QStringList& subjects = federalSubjects();
    EXPECT_EQ(AutocompleteField::suggestionsFor(QStringLiteral("мос"), subjects),
              (QStringList{QStringLiteral("Москва"), QStringLiteral("Московская область")}));
    // Case and blanks at the ends do not count. "Московская область" drops out here because it
    // does not contain "москва".
    EXPECT_EQ(AutocompleteField::suggestionsFor(QStringLiteral("  МОСКВА "), subjects),
              QStringList{QStringLiteral("Москва")});

    // The expected list is built from the options themselves. Nine matches are one more than the
    // limit of eight, so the cut is really exercised; the assertion on the size stops the test if
    // the vocabulary no longer provides that.
    QStringList allKrai;
    for (const QString& s : subjects) {
        if (s.contains(QStringLiteral("край")))
            allKrai.append(s);
    }
    ASSERT_EQ(allKrai.size(), 9);
    EXPECT_EQ(AutocompleteField::suggestionsFor(QStringLiteral("край"), subjects), allKrai.mid(0, 8));

    // An empty query filters nothing out and gives the first eight options, the same ones the
    // field offers on focus.
    EXPECT_EQ(AutocompleteField::suggestionsFor(QString(), subjects), subjects.mid(0, 8));
    // "ё" and "е" are the same letter for the search.
    EXPECT_EQ(AutocompleteField::suggestionsFor(QStringLiteral("ёлк"), {QStringLiteral("Елкино"), QStringLiteral("Дуб")}),
              QStringList{QStringLiteral("Елкино")});
    EXPECT_TRUE(AutocompleteField::suggestionsFor(QStringLiteral("zzz"), subjects).isEmpty());
}

// Puts the field and a plain line edit into one shown window and focuses the field, so the tests
// start with the list already open. The fixture itself deletes neither widget.
class AutocompleteFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        field = host.add(new AutocompleteField);
        field->setObjectName(QStringLiteral("regionEdit"));
        field->setOptions(federalSubjects());
        // Added after the field, so that Tab out of the field lands here.
        next = host.add(new QLineEdit);
        next->setObjectName(QStringLiteral("nextEdit"));
        host.layout()->addStretch(1);
        // The window has to be shown first, since a hidden widget cannot take the keyboard focus.
        // A fatal failure in SetUp() keeps the test body from running.
        ASSERT_TRUE(host.show());
        ASSERT_TRUE(test::focusByTab(field));
    }

    HostWindow host;
    AutocompleteField* field = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(AutocompleteFieldTest, FocusOpensTheListWithTheFirstOptions)
{
    ASSERT_TRUE(field->isListShown());
    EXPECT_EQ(texts(field->entries()), federalSubjects().mid(0, 8));
    EXPECT_EQ(popupTexts(field->popup()), federalSubjects().mid(0, 8));
    // The field's highlight and the popup's current row are separate values that must agree.
    EXPECT_EQ(field->highlight(), 0);
    EXPECT_EQ(field->popup()->currentRow(), 0);
    // The list never takes the keyboard from the field.
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(AutocompleteFieldTest, TypingNarrowsAndHidesOnTheOnlyEqualSuggestion)
{
    test::typeText(field, QStringLiteral("мос"));
    ASSERT_TRUE(field->isListShown());
    EXPECT_EQ(popupTexts(field->popup()), (QStringList{QStringLiteral("Москва"), QStringLiteral("Московская область")}));

    // The text is now "москва", equal but for case to the one suggestion left. The list hides, yet
    // entries() still holds that suggestion, so hidden does not mean empty.
    test::typeText(field, QStringLiteral("ква"));
    EXPECT_EQ(texts(field->entries()), QStringList{QStringLiteral("Москва")});
    EXPECT_FALSE(field->isListShown());

    // Selecting everything makes the next typed text replace the old one instead of being added to
    // it.
    field->selectAll();
    test::typeText(field, QStringLiteral("край"));
    ASSERT_TRUE(field->isListShown());
    EXPECT_EQ(field->popup()->count(), 8);
    EXPECT_EQ(field->popup()->item(0)->text(), QStringLiteral("Алтайский край"));

    // "крайqq" matches nothing, which is the other reason for the list to hide.
    test::typeText(field, QStringLiteral("qq"));
    EXPECT_FALSE(field->isListShown());
    EXPECT_EQ(field->text(), QStringLiteral("крайqq")); // free text stays
}

TEST_F(AutocompleteFieldTest, ArrowsCycleAndEnterTakesTheHighlightedSuggestion)
{
    QSignalSpy edited(field, &AutocompleteField::valueEdited);
    // "мос" leaves two entries, so the highlight can be 0 or 1 and a single key press is enough to
    // wrap round either end.
    test::typeText(field, QStringLiteral("мос"));
    ASSERT_TRUE(field->isListShown());
    EXPECT_EQ(field->highlight(), 0);

    QTest::keyClick(field, Qt::Key_Up); // from the first to the last
    EXPECT_EQ(field->highlight(), 1);
    EXPECT_EQ(field->popup()->currentRow(), 1);
    QTest::keyClick(field, Qt::Key_Down); // from the last back to the first
    EXPECT_EQ(field->highlight(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->highlight(), 1);

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("Московская область"));
    EXPECT_FALSE(field->isListShown());
    EXPECT_TRUE(field->hasFocus());
    // Guards last() below, which must not be called on an empty spy.
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("Московская область"));

    // Typing again opens the list with the highlight on the first entry.
    field->selectAll();
    // The highlight was on 1 when Enter was pressed, so a 0 here shows a reset and not a leftover.
    test::typeText(field, QStringLiteral("мо"));
    ASSERT_TRUE(field->isListShown());
    EXPECT_EQ(field->highlight(), 0);
}

TEST_F(AutocompleteFieldTest, TypingMovesTheHighlightBackToTheFirst)
{
    test::typeText(field, QStringLiteral("край"));
    // "край" gives eight entries, so two steps down reach 2 without wrapping.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(field->highlight(), 2);
    // The search ignores blanks at the ends, so "край " finds the same entries as before. The
    // highlight must therefore go back because of the edit itself, not because the list changed.
    test::typeText(field, QStringLiteral(" "));
    EXPECT_EQ(field->highlight(), 0);
}

TEST_F(AutocompleteFieldTest, KeysPassThroughWhileTheListIsHidden)
{
    test::typeText(field, QStringLiteral("мос"));
    ASSERT_TRUE(field->isListShown());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isListShown());
    EXPECT_EQ(field->text(), QStringLiteral("мос"));

    // Hidden: Enter is the form's, not the list's.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    enter.setAccepted(true);
    QApplication::sendEvent(field, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(field->text(), QStringLiteral("мос"));

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    down.setAccepted(true);
    QApplication::sendEvent(field, &down);
    EXPECT_FALSE(down.isAccepted());
}

TEST_F(AutocompleteFieldTest, TabLeavesTheFreeTextAndClosesTheList)
{
    // "Моск" still matches two subjects and equals neither, so the list is open when Tab arrives.
    // Unlike Enter, Tab must not take the highlighted entry.
    test::typeText(field, QStringLiteral("Моск"));
    ASSERT_TRUE(field->isListShown());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_FALSE(field->isListShown());
    EXPECT_EQ(field->value(), QStringLiteral("Моск"));
}

TEST_F(AutocompleteFieldTest, MousePressTakesASuggestionWithoutTakingFocus)
{
    test::typeText(field, QStringLiteral("мос"));
    ASSERT_TRUE(field->isListShown());
    SuggestionPopup* popup = field->popup();
    // visualItemRect() answers in viewport coordinates, so the press goes to the viewport and not
    // to the popup. The second row is used because the first is highlighted already and would not
    // prove that the position decides.
    const QRect second = popup->visualItemRect(popup->item(1));
    // There is no release: the suggestion has to be taken on the press alone.
    QTest::mousePress(popup->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(field->text(), QStringLiteral("Московская область"));
    EXPECT_FALSE(field->isListShown());
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(AutocompleteFieldTest, CallerValueReplacesTheTextOnlyWhenDifferent)
{
    test::typeText(field, QStringLiteral("Тверская"));
    // QLineEdit::setText() would move the cursor to the end, here 8, so a cursor still at 3 proves
    // that the equal value was not written again.
    field->setCursorPosition(3);
    field->setValue(QStringLiteral("Тверская"));
    EXPECT_EQ(field->cursorPosition(), 3);
    field->setValue(QStringLiteral("Москва"));
    EXPECT_EQ(field->text(), QStringLiteral("Москва"));
}

TEST(SuggestionPopupPlacementTest, OpensDownUnlessCrampedBelowAndRoomierAbove)
{
    const int contentHeight = 400;
    // Plenty of room below: down, 2 px under the input, capped at 320.
    auto p = SuggestionPopup::place(QRect(10, 100, 300, 30), 800, contentHeight);
    EXPECT_FALSE(p.upwards);
    EXPECT_EQ(p.geometry, QRect(10, 132, 300, 320));
    EXPECT_EQ(p.maxHeight, 320);

    // 150 px below and 620 above: up, bottom 2 px above the input.
    p = SuggestionPopup::place(QRect(10, 620, 300, 30), 800, contentHeight);
    EXPECT_TRUE(p.upwards);
    // QRect::bottom() is the last row inside the rectangle, so the edge is one more: 620 - 2 =
    // 618.
    EXPECT_EQ(p.geometry.bottom() + 1, 618);
    EXPECT_EQ(p.geometry.height(), 320);

    // Cramped both ways but more room below: down, room less 8 px.
    p = SuggestionPopup::place(QRect(0, 60, 300, 30), 260, contentHeight);
    EXPECT_FALSE(p.upwards);
    EXPECT_EQ(p.maxHeight, 260 - 90 - 8);

    // Exactly 200 px below is not cramped.
    p = SuggestionPopup::place(QRect(0, 570, 300, 30), 800, contentHeight);
    EXPECT_FALSE(p.upwards);
    EXPECT_EQ(p.maxHeight, 192);

    // Very little room: never under 120 px.
    p = SuggestionPopup::place(QRect(0, 20, 300, 30), 100, contentHeight);
    EXPECT_FALSE(p.upwards);
    EXPECT_EQ(p.maxHeight, 120);

    // A short list keeps its own height.
    p = SuggestionPopup::place(QRect(0, 620, 300, 30), 800, 90);
    EXPECT_TRUE(p.upwards);
    EXPECT_EQ(p.geometry, QRect(0, 620 - 2 - 90, 300, 90));
}

TEST(SuggestionPopupWindowTest, FollowsTheInputInWindowCoordinatesOnResizeAndScroll)
{
    HostWindow host(QSize(600, 900));
    auto* scroll = host.add(new QScrollArea);
    scroll->setObjectName(QStringLiteral("formScroll"));
    auto* content = new QWidget;
    // Taller than the window, so that the scroll bar has a range to move in.
    content->setMinimumHeight(2000);
    auto* field = new AutocompleteField(content);
    field->setObjectName(QStringLiteral("regionEdit"));
    field->setGeometry(20, 300, 250, 30);
    field->setOptions(federalSubjects());
    scroll->setWidget(content);
    ASSERT_TRUE(host.show());
    ASSERT_TRUE(test::focusByTab(field));
    ASSERT_TRUE(field->isListShown());
    SuggestionPopup* popup = field->popup();
    QWidget* window = host.get();

    // These helpers measure anew on each call, which lets qWaitFor() poll them while the window
    // changes.
    auto anchor = [&] { return QRect(field->mapTo(window, QPoint(0, 0)), field->size()); };
    // The popup's geometry is read as screen coordinates and mapped into the window, where it can
    // be compared with the input.
    auto inWindow = [&] { return QRect(window->mapFromGlobal(popup->geometry().topLeft()), popup->size()); };
    auto isBelow = [&] {
        return inWindow().top() == anchor().bottom() + 1 + SuggestionPopup::kGap && inWindow().left() == anchor().left();
    };
    auto isAbove = [&] {
        return inWindow().bottom() + 1 + SuggestionPopup::kGap == anchor().top() && inWindow().left() == anchor().left();
    };

    EXPECT_EQ(popup->parentWidget(), window);
    EXPECT_TRUE(isBelow());
    EXPECT_EQ(inWindow().width(), field->width());
    EXPECT_EQ(popup->height(), 8 * popup->sizeHintForRow(0) + 2 * popup->frameWidth());

    // Scrolling moves the input up; the list follows.
    const int before = inWindow().top();
    scroll->verticalScrollBar()->setValue(200);
    // The popup may move only once events are processed, so the test waits for a change before it
    // checks the place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inWindow().top() != before; }, 1000));
    EXPECT_TRUE(isBelow());

    // A short window leaves little room below: the list opens upwards and
    // no higher than the room above less 8 px.
    scroll->verticalScrollBar()->setValue(0);
    // With the scroll bar back at 0 the input ends roughly 330 px down. A height of 420 leaves
    // about 90 px below, under the 200 limit and far less than above.
    window->resize(600, 420);
    ASSERT_TRUE(QTest::qWaitFor(isAbove, 1000)) << inWindow().top() << " " << anchor().top();
    EXPECT_LE(popup->height(), anchor().top() - SuggestionPopup::kRoomMargin);
}

} // namespace
} // namespace plyx::ui
