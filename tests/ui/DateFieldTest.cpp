// The masked date field: what the secretary sees while typing, which texts
// become dates, and that a half-typed or impossible date never replaces the
// value the caller holds.

#include "ui/controls/DateField.h"

#include "UiTestSupport.h"

#include <QClipboard>
#include <QSignalSpy>

#include <optional>

namespace plyx::ui {
namespace {

using test::HostWindow;

// The mask drops everything but digits, keeps the first eight and puts a dot before the third and
// the fifth. A dot appears only once a digit follows it: "12" stays "12", while "120" becomes
// "12.0". Dots typed by the user count for nothing, so "12.." is "12" again.
TEST(MaskDateTest, KeepsDigitsAndGroupsThemAsDayMonthYear)
{
    struct Case {
        const char* input;
        const char* masked;
    };
    const Case cases[] = {
        {"", ""},
        {"1", "1"},
        {"12", "12"},
        {"120", "12.0"},
        {"1203", "12.03"},
        {"12032", "12.03.2"},
        {"12032001", "12.03.2001"},
        {"120320011", "12.03.2001"}, // a ninth digit is dropped
        {"12/03/2001", "12.03.2001"},
        {" 12 . 03 . 2001 ", "12.03.2001"},
        {"ab", ""},
        {"1a2b", "12"},
        {"12..", "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskDate(QString::fromUtf8(c.input)), QString::fromUtf8(c.masked)) << c.input;
}

// Parsing is stricter than masking. Outer spaces are trimmed, but the rest must be two, two and
// four digits with dots between them, so "1.3.2001" and "12-03-2001" are refused. Both ends of the
// year range are included. 2000 is a leap year because it divides by 400; 1900 divides only by
// 100, so its 29 February is refused.
TEST(ParseDateTest, AcceptsOnlyRealDaysOfYears1900To2100)
{
    struct Case {
        const char* input;
        std::optional<const char*> iso;
    };
    const Case cases[] = {
        {"12.03.2001", "2001-03-12"},
        {"  12.03.2001 ", "2001-03-12"},
        {"29.02.2024", "2024-02-29"},
        {"29.02.2023", std::nullopt},
        {"29.02.2000", "2000-02-29"},
        {"29.02.1900", std::nullopt}, // not a leap year
        {"31.04.2024", std::nullopt},
        {"31.12.2024", "2024-12-31"},
        {"31.02.2024", std::nullopt},
        {"00.01.2024", std::nullopt},
        {"01.13.2024", std::nullopt},
        {"01.01.1899", std::nullopt},
        {"01.01.1900", "1900-01-01"},
        {"31.12.2100", "2100-12-31"},
        {"01.01.2101", std::nullopt},
        {"1.3.2001", std::nullopt},
        {"12.03.01", std::nullopt},
        {"12-03-2001", std::nullopt},
        {"12.03", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QString> parsed = parseDate(QString::fromUtf8(c.input));
        // The expected text is wrapped in an optional, so an unexpected refusal shows up as a
        // failed comparison and an empty result is never dereferenced.
        if (c.iso)
            EXPECT_EQ(parsed, std::optional<QString>(QString::fromUtf8(*c.iso))) << c.input;
        else
            EXPECT_EQ(parsed, std::nullopt) << c.input;
    }
}

class DateFieldTest : public ::testing::Test {
protected:
    // The window must be shown and the field focused before any key is sent. The second edit gives
    // Tab somewhere to go, which the tests about leaving the field depend on.
    void SetUp() override
    {
        field = host.add(new DateField);
        field->setObjectName(QStringLiteral("dateEdit"));
        other = host.add(new QLineEdit);
        other->setObjectName(QStringLiteral("otherEdit"));
        ASSERT_TRUE(host.show());
        ASSERT_TRUE(test::focusByTab(field));
    }

    // Types over the whole text, as after Tab into the field.
    void retype(const QString& keys)
    {
        // With the whole text selected, the first key replaces it in one step. Without this,
        // digits would be added to a full date and dropped as surplus. The text also never becomes
        // empty on the way, which would clear the value.
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

    HostWindow host;
    DateField* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DateFieldTest, ShowsPlaceholderAndFormattedValue)
{
    EXPECT_EQ(field->placeholderText(), QStringLiteral("ДД.ММ.ГГГГ"));
    // Callers pass and read ISO dates; only the visible text is in day-month-year order.
    field->setValue(QStringLiteral("2024-07-05"));
    EXPECT_EQ(field->text(), QStringLiteral("05.07.2024"));
    EXPECT_EQ(field->value(), QStringLiteral("2024-07-05"));
}

// Partial and impossible dates are marked invalid alike, and the value stays at the starting date.
// A row that ends in a real date replaces it.
TEST_F(DateFieldTest, KeystrokesAreMaskedAndOnlyValidDatesBecomeTheValue)
{
    struct Case {
        const char* keys;
        const char* shown;
        bool invalid;
        const char* value; // the value afterwards, starting from 2020-01-01
    };
    const Case cases[] = {
        {"1203", "12.03", true, "2020-01-01"},
        {"12032001", "12.03.2001", false, "2001-03-12"},
        {"31022024", "31.02.2024", true, "2020-01-01"},
        {"29022024", "29.02.2024", false, "2024-02-29"},
        {"29022023", "29.02.2023", true, "2020-01-01"},
        {"01011899", "01.01.1899", true, "2020-01-01"},
        {"01012101", "01.01.2101", true, "2020-01-01"},
        {"01011900", "01.01.1900", false, "1900-01-01"},
        {"x1y5z072024", "15.07.2024", false, "2024-07-15"},
        {"15.07.2024", "15.07.2024", false, "2024-07-15"},
        {"150720249", "15.07.2024", false, "2024-07-15"},
    };
    for (const Case& c : cases) {
        // Resets the value but not always the text. After the row "1203" the value is still
        // 2020-01-01, so this call changes nothing and "12.03" stays visible until retype
        // overwrites it.
        field->setValue(QStringLiteral("2020-01-01"));
        retype(QString::fromUtf8(c.keys));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.keys;
        EXPECT_EQ(field->isInvalid(), c.invalid) << c.keys;
        // The mark is also published as a Qt property, which has to agree with the getter after
        // each row.
        EXPECT_EQ(field->property("invalid").toBool(), c.invalid) << c.keys;
        EXPECT_EQ(field->value(), QString::fromUtf8(c.value)) << c.keys;
    }
}

// Typing passes through seven partial texts and ends in a day that does not exist. None of them
// may touch the value or emit the signal.
TEST_F(DateFieldTest, ImpossibleDateKeepsTheValueAndLeavingRestoresItsText)
{
    field->setValue(QStringLiteral("2024-03-05"));
    QSignalSpy edited(field, &DateField::valueEdited);
    retype(QStringLiteral("31022024"));
    EXPECT_EQ(field->text(), QStringLiteral("31.02.2024"));
    EXPECT_TRUE(field->isInvalid());
    EXPECT_EQ(field->value(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(edited.count(), 0);

    QTest::keyClick(field, Qt::Key_Tab);
    // Without the focus change the field has no reason to restore its text, so the checks below
    // would mean nothing.
    ASSERT_TRUE(other->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("05.03.2024"));
    EXPECT_FALSE(field->isInvalid());
}

// No value was set beforehand, so restoring the text of the held value means showing nothing, and
// the mark goes with it.
TEST_F(DateFieldTest, LeavingAnInvalidTextWithoutValueEmptiesIt)
{
    QTest::keyClicks(field, QStringLiteral("31022024"));
    EXPECT_TRUE(field->isInvalid());
    EXPECT_TRUE(field->value().isEmpty());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->isInvalid());
}

// Here the text already matches the held value, so leaving the field has nothing to undo.
TEST_F(DateFieldTest, LeavingAValidTextKeepsIt)
{
    QTest::keyClicks(field, QStringLiteral("12032001"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), QStringLiteral("12.03.2001"));
    EXPECT_EQ(field->value(), QStringLiteral("2001-03-12"));
}

// An empty text is a legitimate "no date", unlike a partial one: it is not marked invalid, it
// replaces the held value, and it is reported with an empty string.
TEST_F(DateFieldTest, ClearingTheTextSetsNoValue)
{
    field->setValue(QStringLiteral("2024-03-05"));
    QSignalSpy edited(field, &DateField::valueEdited);
    field->selectAll();
    // One key press removes the whole selection, so exactly one signal is expected.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->isInvalid());
    EXPECT_TRUE(field->value().isEmpty());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QString());
}

TEST_F(DateFieldTest, ReportsEachNewDateOnce)
{
    QSignalSpy edited(field, &DateField::valueEdited);
    QTest::keyClicks(field, QStringLiteral("12032001"));
    // The first seven digits form no date and stay silent; only the eighth completes 2001-03-12
    // and emits.
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QStringLiteral("2001-03-12"));
    // A ninth digit is dropped: the same date is not reported again.
    QTest::keyClicks(field, QStringLiteral("7"));
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(DateFieldTest, PastingASlashedDateMasksAndSetsIt)
{
    QApplication::clipboard()->setText(QStringLiteral("12/03/2001"));
    // Reads the text back first, because some platforms do not keep clipboard contents; the test
    // is then skipped instead of failing.
    if (QApplication::clipboard()->text() != QStringLiteral("12/03/2001"))
        GTEST_SKIP() << "no clipboard on this platform";
    // The paste arrives as a single edit with slashes in it, and must go through the same mask as
    // typed keys.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("12.03.2001"));
    EXPECT_EQ(field->value(), QStringLiteral("2001-03-12"));
    EXPECT_FALSE(field->isInvalid());
}

// Inserting 0 after the 1 turns the digits 1203 into 10203, shown as "10.20.3". The cursor has two
// digits to its left, so it belongs at position 2, right after "10" and before the dot. Masking
// rewrites the text, so the position has to be set again and not left at the end.
TEST_F(DateFieldTest, CursorStaysAfterTheDigitTypedInTheMiddle)
{
    QTest::keyClicks(field, QStringLiteral("1203"));
    ASSERT_EQ(field->text(), QStringLiteral("12.03"));
    field->setCursorPosition(1); // between 1 and 2
    QTest::keyClicks(field, QStringLiteral("0"));
    EXPECT_EQ(field->text(), QStringLiteral("10.20.3"));
    EXPECT_EQ(field->cursorPosition(), 2);
}

TEST_F(DateFieldTest, TextFollowsTheCallersValueButNotTheSameValue)
{
    QSignalSpy edited(field, &DateField::valueEdited);
    field->setValue(QStringLiteral("2024-03-05"));
    EXPECT_EQ(field->text(), QStringLiteral("05.03.2024"));

    // The user is halfway through a new date when a refresh passes the
    // value the field already holds: the typing stays.
    retype(QStringLiteral("1704"));
    // Passing the value already held must be a no-op. The text stays at "17.04", and so does its
    // invalid mark.
    field->setValue(QStringLiteral("2024-03-05"));
    EXPECT_EQ(field->text(), QStringLiteral("17.04"));
    EXPECT_TRUE(field->isInvalid());

    // A different value from the caller replaces the text and the mark.
    field->setValue(QStringLiteral("2025-01-31"));
    EXPECT_EQ(field->text(), QStringLiteral("31.01.2025"));
    EXPECT_FALSE(field->isInvalid());
    // An empty value from the caller clears the field just as a new date would replace it.
    field->setValue(QString());
    EXPECT_EQ(field->text(), QString());
    // The signal is for user edits only: three changes made through setValue and one unfinished
    // date leave the count at zero.
    EXPECT_EQ(edited.count(), 0);
}

} // namespace
} // namespace plyx::ui
