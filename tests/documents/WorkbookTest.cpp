// Sheet names and row height estimates of the result workbooks, and saving
// a workbook through the host's dialog.

#include "documents/spreadsheet/ResultWorkbook.h"

#include <gtest/gtest.h>

namespace plyx::test {
namespace {

using namespace Qt::StringLiterals;

// One run of uniqueSheetName: names[i] is the sheet name expected for labels[i], so the order of
// the labels decides which duplicate gets a number.
struct SheetNameCase {
    const char* what;
    QStringList labels; // given one after another to the same set of used names
    QStringList names;
};

TEST(UniqueSheetNameTest, CleansCutsAndNumbersDuplicates)
{
    // 40 characters, over the 31 a sheet name may have. The first use is cut to 31; the duplicate
    // keeps only 27, as " (2)" takes the other 4.
    const QString long40 = u"Р4 юниоры до 24 лет мужчины открытый класс"_s.left(40);
    // The apostrophe is character 31, so the cut to 31 leaves it at the end, where it has to go
    // too: 30 letters remain.
    const QString apostropheAt31 = QString(30, u'ж') + u"'хвост"_s;
    const std::vector<SheetNameCase> cases = {
        {"plain", {u"R4 мужчины"_s}, {u"R4 мужчины"_s}},
        {"forbidden characters", {u"a[b]c:d*e?f/g\\h"_s}, {u"a b c d e f g h"_s}},
        {"white space", {u"  R4\t\tюниоры \n "_s}, {u"R4 юниоры"_s}},
        {"edge apostrophes", {u"'Кубок'"_s, u"''"_s}, {u"Кубок"_s, u"Протокол"_s}},
        {"nothing left", {QString(), u"[]"_s, u" / "_s}, {u"Протокол"_s, u"Протокол (2)"_s, u"Протокол (3)"_s}},
        {"case-blind duplicates",
         {u"R4 Мужчины"_s, u"r4 мужчины"_s, u"R4 МУЖЧИНЫ"_s},
         {u"R4 Мужчины"_s, u"r4 мужчины (2)"_s, u"R4 МУЖЧИНЫ (3)"_s}},
        {"equal after cleaning", {u"A/B"_s, u"A B"_s}, {u"A B"_s, u"A B (2)"_s}},
        {"long label and its duplicate", {long40, long40}, {long40.left(31), long40.left(27) + u" (2)"_s}},
        {"a suffixed name already taken", {u"X"_s, u"X (2)"_s, u"X"_s}, {u"X"_s, u"X (2)"_s, u"X (3)"_s}},
        {"cut exposing an apostrophe", {apostropheAt31}, {QString(30, u'ж')}},
    };
    for (const SheetNameCase& c : cases) {
        // A new set for each case; a name left from an earlier case would add a number to this
        // one.
        QSet<QString> used;
        QStringList names;
        for (const QString& label : c.labels)
            names.push_back(uniqueSheetName(label, used));
        EXPECT_EQ(names, c.names) << c.what;
        for (const QString& name : names) {
            EXPECT_LE(name.size(), 31) << c.what;
            // The set holds names in lower case, which is how "r4 мужчины" is found to collide
            // with "R4 Мужчины".
            EXPECT_TRUE(used.contains(name.toLower())) << c.what;
        }
    }
}

// firstColumn is a zero-based index into widths, span the number of columns the text runs across,
// size the font size in points, and points the row height expected.
struct HeightCase {
    const char* what;
    QString text;
    std::vector<double> widths;
    int firstColumn;
    int span;
    double size;
    int points;
};

TEST(EstimateRowHeightTest, CountsWrappedLinesOverTheSpannedWidth)
{
    // Most cases use index 3, the column 44 wide.
    const std::vector<double> standard = {6, 24, 8, 44, 18, 11, 11, 12, 9, 8, 14};
    const std::vector<HeightCase> cases = {
        // 44 × 11/9 × 0.95 ≈ 51 characters a line.
        {"160 characters: 4 lines", QString(160, u'я'), standard, 3, 1, 9, 53},
        {"130 characters: 3 lines", QString(130, u'я'), standard, 3, 1, 9, 40},
        {"51 characters: 1 line", QString(51, u'я'), standard, 3, 1, 9, 16},
        {"52 characters: 2 lines", QString(52, u'я'), standard, 3, 1, 9, 28},
        {"empty text is one line", QString(), standard, 0, 1, 9, 16},
        {"each line break starts a line", u"а\n\nб"_s, standard, 3, 1, 9, 40},
        {"a span adds the widths", QString(60, u'я'), {24, 24}, 0, 2, 9, 28},
        {"the same text in one column", QString(60, u'я'), {24, 24}, 0, 1, 9, 40},
        {"an unset column counts as 9", QString(20, u'я'), {6, 0}, 1, 1, 9, 28},
        {"a column past the end counts as 9", QString(20, u'я'), {6}, 3, 1, 9, 28},
        {"smaller font, more per line", QString(100, u'я'), {36}, 0, 1, 8, 36},
        {"never fewer than one character a line", u"ab"_s, {0.1}, 0, 1, 72, 198},
    };
    // The height follows from the line count: at size 9, one to four lines give 16, 28, 40 and 53.
    // Two columns of 24 hold 48 × 11/9 × 0.95 ≈ 55 characters, so 60 need 2 lines (28); one column
    // holds 27, so they need 3 (40).
    for (const HeightCase& c : cases)
        EXPECT_EQ(estimateRowHeight(c.text, c.widths, c.firstColumn, c.span, c.size), c.points) << c.what;
}

} // namespace
} // namespace plyx::test
