// The picker that adds people: search on every keystroke, a create entry
// after the results, and a box that always empties after a choice.

#include "ui/controls/EntityPicker.h"

#include "UiTestSupport.h"

#include <vector>

namespace plyx::ui {
namespace {

using test::HostWindow;
using test::typeText;

// Drives one picker through simulated keys and mouse presses, with a source made of three
// callbacks: a search, a function that turns a record into a list entry, and a pick handler. The
// fixture's lambdas append to queries, picked and created, and the tests read from these lists
// what the picker asked for and what it reported. The search filters people by a case-insensitive
// name prefix and hands back copies. A test that needs the create entry has to call enableCreate
// before typing, because the fixture leaves it off.
struct Person {
    QString id;
    QString name;
    int year = 0;
};

class EntityPickerTest : public ::testing::Test {
protected:
    // The window is shown before focus is requested, as a hidden widget cannot hold the keyboard.
    // A failed ASSERT here makes the test framework skip the test body, so no test runs on an
    // unfocused picker.
    void SetUp() override
    {
        picker = host.add(new EntityPicker);
        picker->setObjectName(QStringLiteral("athletePicker"));
        picker->setPlaceholderText(QStringLiteral("Найти спортсмена"));
        picker->setSource(
            [this](const QString& query) {
                // Recorded before filtering, so a search that finds nobody still leaves its trace.
                queries.append(query);
                std::vector<Person> found;
                for (const Person& p : people) {
                    if (p.name.startsWith(query, Qt::CaseInsensitive))
                        found.push_back(p);
                }
                return found;
            },
            [](const Person& p) { return SuggestionItem(p.name, QString::number(p.year)); },
            [this](const Person& p) { picked.append(p.id); });
        ASSERT_TRUE(host.show());
        ASSERT_TRUE(test::focusByTab(picker));
    }

    // Decides what an unmatched query does: with this callback set, «Петров» shows one create
    // entry; without it the list stays closed.
    void enableCreate()
    {
        picker->setOnCreate([this](const QString& query) { created.append(query); });
    }

    // The order matters to the tests. «Ив» matches a1 and then a2, «Си» matches only a3, and
    // «Петров» matches nobody, since the search looks at the beginning of the name.
    std::vector<Person> people{
        {QStringLiteral("a1"), QStringLiteral("Иванов Иван"), 2001},
        {QStringLiteral("a2"), QStringLiteral("Иванова Мария"), 2003},
        {QStringLiteral("a3"), QStringLiteral("Сидоров Пётр"), 1999},
    };
    QStringList queries;
    QStringList picked;
    QStringList created;
    // After the data: the picker may still search while the window goes.
    HostWindow host;
    EntityPicker* picker = nullptr;
};

TEST_F(EntityPickerTest, EmptyQueryHasNoEntriesAndSearchesEveryKeystrokeWithTrimmedText)
{
    enableCreate();
    EXPECT_FALSE(picker->isListShown());
    typeText(picker, QStringLiteral("  "));
    // The create callback is set here, so a blank query holds back the create entry as well as the
    // results.
    EXPECT_TRUE(picker->entries().isEmpty());
    EXPECT_FALSE(picker->isListShown());
    EXPECT_TRUE(queries.isEmpty()); // a blank query is never searched

    typeText(picker, QStringLiteral("Ив"));
    // The two blanks are still in front of the letters in the box, yet the search receives «И» and
    // «Ив» without them.
    EXPECT_EQ(queries, (QStringList{QStringLiteral("И"), QStringLiteral("Ив")}));
    ASSERT_TRUE(picker->isListShown());
    const QList<SuggestionItem> entries = picker->entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], SuggestionItem(QStringLiteral("Иванов Иван"), QStringLiteral("2001")));
    EXPECT_EQ(entries[1].text, QStringLiteral("Иванова Мария"));
    // The create entry comes after both results, has an empty second text, and carries true as its
    // third argument. Its label quotes the trimmed query.
    EXPECT_EQ(entries[2], SuggestionItem(QStringLiteral("+ Создать «Ив»"), {}, true));
    // The same flag has to reach the popup's own row, where it is read by role. Row 0 is a result
    // and must not have it.
    EXPECT_TRUE(picker->popup()->item(2)->data(SuggestionPopup::kCreateRole).toBool());
    EXPECT_FALSE(picker->popup()->item(0)->data(SuggestionPopup::kCreateRole).toBool());
}

TEST_F(EntityPickerTest, EnterOnAResultPicksThatRecordAndEmptiesTheBox)
{
    typeText(picker, QStringLiteral("Ив"));
    // The highlight starts on entry 0, which is a1, so one Down puts it on a2.
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(picked, QStringList{QStringLiteral("a2")});
    EXPECT_TRUE(picker->text().isEmpty());
    EXPECT_FALSE(picker->isListShown());
    EXPECT_TRUE(picker->hasFocus());
    EXPECT_TRUE(created.isEmpty());

    // The next search starts on the first entry again.
    typeText(picker, QStringLiteral("Ив"));
    // The pick above was made at entry 1, so a 0 here shows that the position is not carried over
    // into the next search.
    EXPECT_EQ(picker->highlight(), 0);
}

TEST_F(EntityPickerTest, NoResultsOffersOnlyTheCreateEntry)
{
    enableCreate();
    typeText(picker, QStringLiteral("Петров"));
    ASSERT_TRUE(picker->isListShown());
    ASSERT_EQ(picker->entries().size(), 1);
    EXPECT_EQ(picker->entries()[0].text, QStringLiteral("+ Создать «Петров»"));
    // The sole entry is already highlighted, so Enter runs it without an arrow key first.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(created, QStringList{QStringLiteral("Петров")});
    // Creating reports through its own callback; the pick handler must stay silent.
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(picker->text().isEmpty());
    EXPECT_FALSE(picker->isListShown());
}

TEST_F(EntityPickerTest, WithoutCreateCallbackNoResultsShowsNothing)
{
    typeText(picker, QStringLiteral("Петров"));
    EXPECT_TRUE(picker->entries().isEmpty());
    EXPECT_FALSE(picker->isListShown());
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(picked.isEmpty());
    // With no list open, Enter has nothing to choose and the typed text stays, unlike after a pick
    // or a creation.
    EXPECT_EQ(picker->text(), QStringLiteral("Петров"));
}

TEST_F(EntityPickerTest, HighlightCyclesOverResultsAndTheCreateEntry)
{
    enableCreate();
    picker->setCreateLabel([](const QString& q) { return QStringLiteral("Новый спортсмен: ") + q; });
    typeText(picker, QStringLiteral(" Ив "));
    ASSERT_EQ(picker->entries().size(), 3);
    // The label function gets the query without its outer blanks: the text ends in «Ив» with
    // nothing after it.
    EXPECT_EQ(picker->entries()[2].text, QStringLiteral("Новый спортсмен: Ив"));
    QTest::keyClick(picker, Qt::Key_Up); // first → the create entry
    EXPECT_EQ(picker->highlight(), 2);
    QTest::keyClick(picker, Qt::Key_Down); // create entry → first
    EXPECT_EQ(picker->highlight(), 0);
    // The highlight is back on 0, so Up wraps to 2 again and the Enter that follows creates
    // instead of picking.
    QTest::keyClick(picker, Qt::Key_Up);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(created, QStringList{QStringLiteral("Ив")}); // the query is trimmed
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(EntityPickerTest, EscapeHidesAndMousePressPicksKeepingFocus)
{
    typeText(picker, QStringLiteral("Си"));
    ASSERT_TRUE(picker->isListShown());
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isListShown());
    // Escape closes the list but keeps the text, so the next letter extends «Си» to «Сид» and
    // opens the list again.
    EXPECT_EQ(picker->text(), QStringLiteral("Си"));

    typeText(picker, QStringLiteral("д"));
    ASSERT_TRUE(picker->isListShown());
    SuggestionPopup* popup = picker->popup();
    // A press without a release has to be enough to pick. The point is given to the viewport
    // because visualItemRect works in viewport coordinates.
    QTest::mousePress(popup->viewport(), Qt::LeftButton, Qt::NoModifier, popup->visualItemRect(popup->item(0)).center());
    EXPECT_EQ(picked, QStringList{QStringLiteral("a3")});
    EXPECT_TRUE(picker->text().isEmpty());
    EXPECT_TRUE(picker->hasFocus());
}

TEST_F(EntityPickerTest, PickCallbackMaySearchAgainSafely)
{
    // A pick that adds the person and refreshes the results the picker
    // shows must still receive the record that was drawn.
    picker->setSource(
        [this](const QString& query) {
            std::vector<Person> found;
            for (const Person& p : people) {
                if (p.name.startsWith(query, Qt::CaseInsensitive))
                    found.push_back(p);
            }
            return found;
        },
        [](const Person& p) { return p.name; },
        [this](const Person& p) {
            // The id is stored before the results change underneath this callback.
            picked.append(p.id);
            // Removes a1, the person being picked, from the data. The record in hand came from a
            // copy made by the search, so the erase does not touch it; refreshEntries then
            // searches again while the pick is still running.
            people.erase(people.begin());
            picker->refreshEntries();
        });
    typeText(picker, QStringLiteral("Ив"));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(picked, QStringList{QStringLiteral("a1")});
}

TEST_F(EntityPickerTest, LosingFocusClosesTheList)
{
    auto* other = host.add(new QLineEdit);
    other->setObjectName(QStringLiteral("otherEdit"));
    // A child added to a window that is already shown stays hidden until it is shown itself, and
    // Tab skips hidden widgets.
    other->show();
    typeText(picker, QStringLiteral("Ив"));
    ASSERT_TRUE(picker->isListShown());
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(picker->isListShown());
    // Two results were listed when Tab was pressed; leaving the box must not choose one of them.
    EXPECT_TRUE(picked.isEmpty());
}

} // namespace
} // namespace plyx::ui
