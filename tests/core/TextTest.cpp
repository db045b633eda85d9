/*
 * Pins down the text helpers by running tables of inputs with their expected results. A table test
 * walks its rows with non-fatal checks and a trace naming the row, so one bad row does not hide
 * the rest. Two tests instead sweep the BMP and take Qt's character tables as the reference. The
 * white-space rule checked for collapseSpaces carries over to the search key and the name
 * builders, whose rows mix in the same odd blanks. The tests share row types but no state, so they
 * can run in any order.
 */
#include "core/text.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

// Row for the three tables whose function turns one string into another: rule references, space
// collapsing and search keys.
struct TextCase {
    QString input;
    QString expected;
};

// The first dot splits a reference: the Roman numeral before it is the section, all the numbers
// after it are the clause. So "(I.1.2.3, X.4)" gives section I, clause 1.2.3, then section X,
// clause 4. The word for "rules" is written once per pair of parentheses, and the comma between
// references becomes a semicolon.
TEST(Text, FormatRuleReferences)
{
    // The unchanged rows fix how strict the match is: both parentheses, a well-formed numeral, at
    // least one clause number, and exactly a comma and one space between references. One bad item
    // leaves the whole group as it was, never half rewritten.
    const std::vector<TextCase> cases = {
        {u"нужно не менее 3 (II.3.1)"_s, u"нужно не менее 3 (правила, раздел II, п. 3.1)"_s},
        {u"(V.15.17, V.17.9)"_s, u"(правила, раздел V, п. 15.17; раздел V, п. 17.9)"_s},
        {u"(II.1.2, II.4.5)"_s, u"(правила, раздел II, п. 1.2; раздел II, п. 4.5)"_s},
        {u"состав (II.2.4), запасной (II.2.5)."_s,
         u"состав (правила, раздел II, п. 2.4), запасной (правила, раздел II, п. 2.5)."_s},
        {u"(XIV.2)"_s, u"(правила, раздел XIV, п. 2)"_s},
        {u"(I.1.2.3, X.4)"_s, u"(правила, раздел I, п. 1.2.3; раздел X, п. 4)"_s},
        // Anything else inside the parentheses leaves them alone.
        {u"(см. II.3.1)"_s, u"(см. II.3.1)"_s},
        {u"(II.3.1; II.3.2)"_s, u"(II.3.1; II.3.2)"_s},
        {u"(II.3.1,II.3.2)"_s, u"(II.3.1,II.3.2)"_s},
        {u"(II.3.1,  II.3.2)"_s, u"(II.3.1,  II.3.2)"_s},
        {u"( II.3.1)"_s, u"( II.3.1)"_s},
        {u"(II.3.1.)"_s, u"(II.3.1.)"_s},
        {u"(II)"_s, u"(II)"_s},
        {u"(IIIII.1)"_s, u"(IIIII.1)"_s},
        {u"(II.3.1"_s, u"(II.3.1"_s},
        {u"II.3.1"_s, u"II.3.1"_s},
        {u"(C.3.1)"_s, u"(C.3.1)"_s},
        {u""_s, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(formatRuleReferences(c.input), c.expected);
    }
}

// A run of white space of whatever kind and length becomes one plain space, and runs at either end
// vanish, so a blank-only string becomes empty. "\tИванов\r\nПётр\n" loses its tab and last
// newline, and the "\r\n" in the middle counts as one run.
TEST(Text, CollapseSpaces)
{
    const std::vector<TextCase> cases = {
        {u""_s, u""_s},
        {u"   "_s, u""_s},
        {u"Иванов"_s, u"Иванов"_s},
        {u"Иванов Пётр"_s, u"Иванов Пётр"_s},
        {u"  Иванов   Пётр  "_s, u"Иванов Пётр"_s},
        {u"\tИванов\r\nПётр\n"_s, u"Иванов Пётр"_s},
        {u"Иванов\u00a0Пётр"_s, u"Иванов Пётр"_s},          // no-break space
        {u"Иванов\u00a0 \u2009Пётр"_s, u"Иванов Пётр"_s},   // mixed run
        {u"\u3000Иванов\u202fПётр\u2028"_s, u"Иванов Пётр"_s},
        {u"\ufeffИванов"_s, u"Иванов"_s},                   // byte-order mark from a CSV paste
        {u"Иванов \u0085Пётр"_s, u"Иванов Пётр"_s},
        {u"Иванов\u200bПётр"_s, u"Иванов\u200bПётр"_s},     // zero-width space is not white space
        {u"a b c"_s, u"a b c"_s},
        {u" a"_s, u"a"_s},
        {u"a "_s, u"a"_s},
    };
    for (const auto& c : cases) {
        // Several rows expect the same text, so the trace shows the input, which tells them apart.
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(collapseSpaces(c.input), c.expected);
    }
}

// Which characters count as white space, checked for the whole BMP against
// Qt's Unicode tables (plus the byte-order mark).
TEST(Text, CollapseSpacesKnowsEveryWhiteSpaceCharacter)
{
    // The counter is wider than 16 bits on purpose: a char16_t would wrap to 0 after 0xffff and
    // the loop would never end.
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Half of a surrogate pair is not a character by itself.
        if (QChar::isSurrogate(c))
            continue;
        // QChar::isSpace does not count U+FEFF, while collapseSpaces treats it as a blank, so it
        // is added by hand.
        const bool white = QChar::isSpace(c) || c == 0xfeff;
        // The character stands between two letters because at an end it would simply be trimmed.
        // Here white space must turn into exactly one plain space, and anything else must come
        // through untouched.
        const QString text = u"a"_s + QChar(char16_t(c)) + u"b"_s;
        const QString expected = white ? u"a b"_s : text;
        // Lower-casing comes first, so that a capital Ё has already become ё when the replacement
        // runs. Checking the key in the same pass proves that searchKey follows the same
        // white-space rule as collapseSpaces.
        QString expectedKey = expected.toLower();
        expectedKey.replace(u'ё', u'е');
        if (collapseSpaces(text) != expected || searchKey(text) != expectedKey) {
            // Only the first mismatch is reported, since one wrong rule could otherwise fail for
            // thousands of characters.
            ADD_FAILURE() << "U+" << std::hex << int(c) << (white ? " is" : " is not") << " white space";
            break;
        }
    }
}

// The key is the collapsed text in lower case with ё turned into е, so both spellings of a name
// meet. "  Ёлкин   Пётр " becomes "Ёлкин Пётр", then "ёлкин пётр", then "елкин петр". Hyphens,
// apostrophes and parentheses stay, and so do other special letters such as ї and ў. The Deseret
// row needs a surrogate pair lower-cased as one character.
TEST(Text, SearchKey)
{
    const std::vector<TextCase> cases = {
        {u"  Ёлкин   Пётр "_s, u"елкин петр"_s},
        {u"елкин петр"_s, u"елкин петр"_s},
        {u"ЁЛКИН\u00a0ПЁТР"_s, u"елкин петр"_s},
        {u"Горно-Алтайск"_s, u"горно-алтайск"_s},
        {u"Республика  Саха (Якутия)"_s, u"республика саха (якутия)"_s},
        {u"McDonald O'Brien"_s, u"mcdonald o'brien"_s},
        {u"ЇЖАК Ўсё"_s, u"їжак ўсе"_s},                     // outside the Russian alphabet
        {u"ΣΟΦΙΑ"_s, u"σοφια"_s},
        {u"\U00010400x"_s, u"\U00010428x"_s},               // beyond the BMP: Deseret
        {u""_s, u""_s},
        {u" \t "_s, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(searchKey(c.input), c.expected);
    }
}

// The fast paths must agree with Qt's own lower-casing for every BMP character.
TEST(Text, SearchKeyAgreesWithQtLowerCaseAcrossBmp)
{
    QString all;
    for (char32_t c = 1; c < 0x10000; ++c) {
        // White space is left out because searchKey would collapse or trim it, and the two strings
        // would no longer line up index by index.
        if (QChar::isSurrogate(c) || QChar::isSpace(c) || c == 0xfeff)
            continue;
        all += QChar(char16_t(c));
    }
    QString expected = all.toLower();
    expected.replace(u'ё', u'е');
    const QString actual = searchKey(all);
    // Fatal on purpose: the loop below reads both strings with the same index, so unequal lengths
    // could send it past the end of the expected text.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // Comparing by hand names the first differing character, where a plain string comparison
        // would print two texts of tens of thousands of characters.
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "differs at index " << i << ": expected U+" << std::hex << int(expected[i].unicode())
                          << ", got U+" << int(actual[i].unicode());
            break;
        }
    }
}

struct NameCase {
    QString last;
    QString first;
    QString middle;
    QString full;
    QString brief;
};

// Parts are collapsed, empty ones are skipped, and the rest are joined with one space. The full
// name keeps the letter case as entered, while initials are raised to capitals: "Петров",
// "сергей", "иванович" gives "Петров С.И.". A missing first name does not block the middle
// initial, as "Ким Ё." shows, and a part holding only a no-break space or a byte-order mark counts
// as empty.
TEST(Text, FullAndShortNames)
{
    const std::vector<NameCase> cases = {
        {u"Иванова"_s, u"анна"_s, u""_s, u"Иванова анна"_s, u"Иванова А."_s},
        {u"Иванова"_s, u""_s, u""_s, u"Иванова"_s, u"Иванова"_s},
        {u"Петров"_s, u"Сергей"_s, u"Иванович"_s, u"Петров Сергей Иванович"_s, u"Петров С.И."_s},
        {u"  Петров "_s, u" сергей"_s, u"  иванович  "_s, u"Петров сергей иванович"_s, u"Петров С.И."_s},
        {u"Ким"_s, u""_s, u"Ёнович"_s, u"Ким Ёнович"_s, u"Ким Ё."_s},
        {u"Ёлкин"_s, u"ёжик"_s, u"\u00a0"_s, u"Ёлкин ёжик"_s, u"Ёлкин Ё."_s},
        {u"Ван  дер  Берг"_s, u"Ян"_s, u""_s, u"Ван дер Берг Ян"_s, u"Ван дер Берг Я."_s},
        {u"Петров-Водкин"_s, u"Кузьма"_s, u""_s, u"Петров-Водкин Кузьма"_s, u"Петров-Водкин К."_s},
        {u"Müller"_s, u"Jürgen"_s, u""_s, u"Müller Jürgen"_s, u"Müller J."_s},
        {u"Ли"_s, u"\t李\n"_s, u""_s, u"Ли 李"_s, u"Ли 李."_s},
        {u"Асанов"_s, u"Нурлан\u2003"_s, u"\ufeff"_s, u"Асанов Нурлан"_s, u"Асанов Н."_s},
        {u""_s, u""_s, u""_s, u""_s, u""_s},
    };
    // The same row is also encoded and passed to the UTF-8 variant, which must give the same text
    // as fullName.
    auto utf8 = [](const QString& text) { return text.toUtf8().toStdString(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full.toStdString());
        EXPECT_EQ(fullName(c.last, c.first, c.middle), c.full);
        EXPECT_EQ(shortName(c.last, c.first, c.middle), c.brief);
        EXPECT_EQ(fullNameFromUtf8(utf8(c.last), utf8(c.first), utf8(c.middle)), c.full);
    }
}

// Bytes no program writes (a damaged or hand-edited file) read as Qt reads
// the joined text: each bad sequence one replacement character.
TEST(Text, FullNameFromBrokenUtf8ReadsAsTheJoinedText)
{
    // Rows hold only the parts; the expected text is computed below. The joining space keeps a cut
    // sequence cut: "\xd0" and "\x98ван" do not merge into "Иван" but read as a replacement
    // character, a space, another replacement character and "ван".
    const std::vector<std::array<std::string, 3>> cases = {
        {"\xd0", "\x98ван", ""},       // a sequence cut by the part boundary
        {"Ив\xd0", "", "Иванович"},
        {"\x80\xbf", "Иван", ""},      // continuation bytes alone
        {"\xc0\xaf", "\xc1\xbf", ""}, // overlong forms
        {"Иванов", "\xdf", ""},         // a lead byte at the very end
        {"Иванов", "Иван\xed\xa0\x80", ""}, // a surrogate
        {"Ива\xc2\xa0нов", "Иван", "\xe2\x80\xa8"}, // a no-break space, a line separator
    };
    for (const auto& [last, first, middle] : cases) {
        std::string joined;
        for (const std::string& part : {last, first, middle}) {
            // Only parts without bytes are skipped here. A part that is just a line separator is
            // joined, and collapseSpaces drops it afterwards.
            if (part.empty())
                continue;
            if (!joined.empty())
                joined += ' ';
            joined += part;
        }
        SCOPED_TRACE(joined);
        const QString expected = collapseSpaces(QString::fromUtf8(joined));
        EXPECT_EQ(fullNameFromUtf8(last, first, middle), expected);
    }
    // The loop takes its expectation from collapseSpaces, so a fault common to both sides would
    // pass there. This literal ties one row to a fixed result.
    EXPECT_EQ(fullNameFromUtf8("Ива\xc2\xa0нов", "Иван", "\xe2\x80\xa8"), u"Ива нов Иван"_s);
}

TEST(Text, NamesOfAnyRecordWithNameFields)
{
    // A type local to the test cannot be known to the header, so the overloads have to work from
    // the three name members alone. The id must not leak into either result.
    struct Person {
        QString id;
        QString lastName;
        QString firstName;
        QString middleName;
    };
    const Person person{u"uuid"_s, u"Смирнова"_s, u"ольга"_s, u"петровна"_s};
    EXPECT_EQ(fullName(person), u"Смирнова ольга петровна"_s);
    EXPECT_EQ(shortName(person), u"Смирнова О.П."_s);
}

// The last two digits decide: 11 to 14 take the third form whatever the last digit, otherwise 1
// takes the first form, 2 to 4 the second, and the rest the third. So 101 gives "запись", but 111
// and 112 give "записей".
TEST(Text, PluralRecords)
{
    struct Case {
        int count;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0, u"0 записей"_s},   {1, u"1 запись"_s},     {2, u"2 записи"_s},     {4, u"4 записи"_s},
        {5, u"5 записей"_s},   {11, u"11 записей"_s},  {12, u"12 записей"_s},  {14, u"14 записей"_s},
        {21, u"21 запись"_s},  {22, u"22 записи"_s},   {101, u"101 запись"_s}, {111, u"111 записей"_s},
        {112, u"112 записей"_s}, {1001, u"1001 запись"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(pluralRecords(c.count), c.expected);
    }
}

// With two forms the first is used only when the number ends in 1 but not in 11: 21 and 101 take
// it, 211 does not, and neither do 2 or 0.
TEST(Text, PluralTwoForms)
{
    const QString one = u"команды"_s;
    const QString many = u"команд"_s;
    struct Case {
        int count;
        bool singular;
    };
    const std::vector<Case> cases = {
        {0, false}, {1, true}, {2, false}, {5, false}, {11, false}, {21, true}, {101, true}, {111, false}, {211, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(pluralTwoForms(c.count, one, many), c.singular ? one : many);
    }
}

} // namespace
} // namespace plyx
