// Where the printed pages of a workbook sheet start: rows kept together
// never part, the repeated title rows take room on every later page, and
// the print scale of a sheet fitted one page wide.

#include "documents/spreadsheet/ResultWorkbook.h"
#include "documents/spreadsheet/XlsxWriter.h"

#include <gtest/gtest.h>

namespace plyx::test {
namespace {

// A row that prints on the same page as the next one.
PrintRow kept(double height)
{
    return {height, true};
}

PrintRow row(double height)
{
    return {height, false};
}

struct BreakCase {
    const char* what;
    std::vector<PrintRow> rows;
    double titleHeight;
    double pageHeight;
    double scale;
    std::vector<int> breaks;
};

TEST(PageBreakRowsTest, MovesWholeCrewsToTheNextPage)
{
    const std::vector<BreakCase> cases = {
        {"nothing to print", {}, 10, 100, 1, {}},
        {"all on one page: 30 + 60", {row(30), kept(30), row(30)}, 10, 100, 1, {}},
        // 30 + 60 = 90; the second crew would reach 150.
        {"a crew straddling the page end moves whole",
         {row(30), kept(30), row(30), kept(30), row(30)}, 10, 100, 1, {3}},
        // 40 + 60 = 100 fills the page exactly.
        {"a crew ending at the page end stays",
         {row(40), kept(30), row(30), kept(30), row(30)}, 10, 100, 1, {3}},
        // Page 2 holds the titles (20) and the second crew (50); the third
        // would reach 120.
        {"the repeated titles take room on later pages",
         {row(50), kept(25), row(25), kept(25), row(25), kept(25), row(25)}, 20, 100, 1, {3, 5}},
        {"without titles the third crew fits",
         {row(50), kept(25), row(25), kept(25), row(25), kept(25), row(25)}, 0, 100, 1, {3}},
        // At half size the page holds 200 points of rows: 150 fit.
        {"the print scale enlarges the page",
         {row(30), kept(30), row(30), kept(30), row(30)}, 10, 100, 0.5, {}},
        // 0.8 holds 125: 30 + 60 + 60 = 150 does not fit.
        {"a scale that does not enlarge enough",
         {row(30), kept(30), row(30), kept(30), row(30)}, 10, 100, 0.8, {3}},
        // 40, 80, then 120 would cross: page 2 holds 10 + 40 + 40.
        {"single rows break where the page runs out", {row(40), row(40), row(40), row(40)}, 10, 100, 1, {2}},
        // The crew (120) cannot fit any page: it starts after the 30 and is
        // cut after its first row (30 + 60 = 90); page 2: 10 + 60 + 30.
        {"a crew taller than a page is left to split",
         {row(30), kept(60), row(60), row(30)}, 10, 100, 1, {2}},
        // A first row taller than the page stays on page 1.
        {"no break at the very first row", {row(150), row(30)}, 10, 100, 1, {1}},
        // The header (40) kept with the first crew fills 100; the next
        // crew goes to page 2.
        {"a header kept with the first crew",
         {kept(40), kept(30), row(30), kept(30), row(30)}, 10, 100, 1, {3}},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(pageBreakRows(c.rows, c.titleHeight, c.pageHeight, c.scale), c.breaks) << c.what;
}

struct WidthCase {
    const char* what;
    double width;
    double points;
};

TEST(PageBreakRowsTest, ColumnsPrintAtExcelsPixelWidths)
{
    const std::vector<WidthCase> cases = {
        {"6 characters: 42 + 5 pixels", 6, 35.25},
        {"4.6 characters: 32 + 5 pixels", 4.6, 27.75},
        {"22 characters: 154 + 5 pixels", 22, 119.25},
        {"under one character: 12 pixels a character", 0.5, 4.5},
        {"hidden", 0, 0},
    };
    for (const WidthCase& c : cases)
        EXPECT_DOUBLE_EQ(xlsx::columnPoints(c.width), c.points) << c.what;
}

struct ScaleCase {
    const char* what;
    std::vector<double> widths;
    double printWidth;
    double scale;
};

TEST(PageBreakRowsTest, FitToWidthScale)
{
    // The slalom sheet with 10 gates: 47 + 159 + 61 + 257 + 117 + 47 + 10 × 37
    // + 75 + 75 + 82 + 61 + 54 + 89 = 1494 pixels, 1120.5 points.
    std::vector<double> slalom = {6, 22, 8, 36, 16, 6};
    slalom.insert(slalom.end(), 10, 4.6);
    slalom.insert(slalom.end(), {10, 10, 11, 8, 7, 12});
    const std::vector<ScaleCase> cases = {
        {"slalom with 10 gates", slalom, 747, 2.0 / 3},
        {"narrower than the page: full size", {6, 22}, 747, 1},
        {"an unset column counts as 9: 68 pixels", {0}, 25.5, 0.5},
    };
    for (const ScaleCase& c : cases)
        EXPECT_NEAR(fitToWidthScale(c.widths, c.printWidth), c.scale, 1e-12) << c.what;
}

} // namespace
} // namespace plyx::test
