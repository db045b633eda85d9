#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// A declarative description of a printed document: plain values that can be
// built, copied and inspected without rendering. The renderer (PdfRenderer.h)
// lays it out into pages.
//
// Units: every length, position and font size is in points (1/72 inch).
// Coordinates on a page have their origin at the page's top-left corner, x to
// the right, y downwards.

namespace plyx::pdf {

enum class PageSize { A3, A4, A5, Letter };
enum class Orientation { Portrait, Landscape };

struct Margins {
    double left = 40;
    double top = 40;
    double right = 40;
    double bottom = 40;
};

struct PageSetup {
    PageSize size = PageSize::A4;
    Orientation orientation = Orientation::Portrait;
    Margins margins = Margins();
};

// Page size in points after orientation (A4 portrait: 595 × 842).
QSizeF pageSizePoints(const PageSetup& page);

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };

// Character style. Unset members inherit: a run from its paragraph, a
// paragraph from the document (size = Document::fontSize, regular, upright,
// no underline, black). Bold is drawn with the font's medium weight.
struct TextStyle {
    double size = 0; // points, honoured to 1/20 pt; 0 inherits
    std::optional<bool> bold = std::nullopt;
    std::optional<bool> italic = std::nullopt;
    std::optional<bool> underline = std::nullopt;
    QColor color = QColor(); // invalid inherits
};

struct Run {
    QString text = QString(); // "\n" forces a line break
    TextStyle style = TextStyle();
};

// A paragraph wraps at spaces and after a hyphen joining two words, never at
// a slash ("Н/ФИН" stays whole); a word is cut inside only when it alone is
// wider than the line, and the cut is marked with a hyphen. The height of a line is the font's natural
// line height (ascent + descent, 1.17 × size for Roboto) of its largest run,
// times lineHeight.
struct Paragraph {
    std::vector<Run> runs = {};
    TextStyle style = TextStyle();
    HAlign align = HAlign::Left;
    double lineHeight = 1.0; // factor of the natural line height

    // One run of plain text.
    static Paragraph text(QString text, TextStyle style = {}, HAlign align = HAlign::Left);
    // Concatenated text of the runs.
    QString plainText() const;
};

struct Block;

// Column width: a fixed width, a share of the room the other columns leave
// ("*" = 1 share, "2*" = 2 shares), or "auto": as wide as the content wants
// (never narrower than its longest word when room allows).
struct ColumnWidth {
    enum class Kind { Fixed, Star, Auto };
    Kind kind = Kind::Star;
    double value = 1; // points for Fixed, weight for Star

    static ColumnWidth fixed(double points) { return {Kind::Fixed, points}; }
    static ColumnWidth star(double weight = 1) { return {Kind::Star, weight}; }
    static ColumnWidth automatic() { return {Kind::Auto, 0}; }
    // "40", "40pt", "*", "2*", "auto"; nullopt for anything else.
    static std::optional<ColumnWidth> parse(QStringView text);
    bool operator==(const ColumnWidth&) const = default;
};

// Space between a cell's edges (its grid lines) and its content.
struct Padding {
    double left = 4;
    double top = 2;
    double right = 4;
    double bottom = 2;
};

// Table grid lines, drawn centred on the cell edges; 0 draws no line.
struct TableLines {
    double outer = 1;      // the frame of the table (and of each page's piece of it)
    double horizontal = 1; // between rows
    double vertical = 1;   // between columns
    QColor color = QColor(0, 0, 0);
};

// Per-side line widths of one cell, replacing the table's rule for that side.
// Where two cells share an edge the wider of their two widths is drawn.
struct CellBorders {
    std::optional<double> left = std::nullopt;
    std::optional<double> top = std::nullopt;
    std::optional<double> right = std::nullopt;
    std::optional<double> bottom = std::nullopt;

    static CellBorders none() { return {0.0, 0.0, 0.0, 0.0}; }
};

// Text in a cell whose longest word is wider than the cell shrinks to fit
// (down to 70 % of its size) before that word is cut.
struct TableCell {
    // No "= {}" on the vectors of a Block, incomplete here: clang would
    // instantiate the vector's constructor with it (the fuzz build is clang's).
    std::vector<Block> content; // paragraphs, nested tables, drawings…
    int columnSpan = 1;
    int rowSpan = 1;
    QColor fill = QColor(); // invalid: no fill
    VAlign vAlign = VAlign::Top;
    std::optional<Padding> padding = std::nullopt; // replaces the table's padding
    CellBorders borders = CellBorders();

    static TableCell text(QString text, TextStyle style = {}, HAlign align = HAlign::Left);
};

struct TableRow {
    // Cells from left to right. Grid positions covered by a span from a row
    // above are skipped; positions left over at the end of a row stay empty.
    std::vector<TableCell> cells = {};
    // A row that does not fit the rest of a page moves to the next page whole;
    // only a row taller than a whole page is split. Rows joined by a row span
    // move together.
    bool keepTogether = true;
    double minHeight = 0;
};

// A column on paper is as wide as its width plus the table's left and right
// padding: fixed widths and star shares measure the content. Star columns
// share the room the fixed and auto columns leave (each keeping at least a
// point; the table then grows past the room). Grid lines are centred on the
// column edges and take no room. A table narrower than the room is placed by
// `align`. A cell with its own padding keeps its column's width on paper.
struct Table {
    std::vector<ColumnWidth> columns = {};
    std::vector<TableRow> rows = {};
    int headerRows = 0;                 // the first rows, repeated at the top of every page
    bool keepHeaderWithFirstRow = true; // never leave the header alone at a page's end
    Padding padding = Padding();
    TableLines lines = TableLines();
    HAlign align = HAlign::Left;
};

// Blocks shown one below the other. With keepTogether the group is never
// split: it moves to the next page whole (a group taller than a page starts
// on a new page and continues on the following ones). A width above 0 makes
// the group that narrow, placed by `align`.
struct Group {
    std::vector<Block> blocks; // no "= {}": see TableCell
    bool keepTogether = true;
    double width = 0;
    HAlign align = HAlign::Left;
};

struct Spacer {
    double height = 0;
};

// A horizontal line; its height is its thickness. Length 0 spans the room.
struct Rule {
    double length = 0;
    double thickness = 0.5;
    QColor color = QColor(0, 0, 0);
    HAlign align = HAlign::Left;
};

// An SVG picture scaled to a box of width × height. With keepAspect it takes
// the largest size of its own proportions inside the box; a size of 0 follows
// from the other one, or from the picture's own size (viewBox units = points)
// when both are 0. A picture wider than the room shrinks to it, keeping its
// proportions, and is placed by `align`.
// Texts of the picture are set in the document font as real text: a weight of
// 500 or more (or "bold") uses the medium face; x, y, dx, dy, font-size,
// font-weight, font-style, fill, fill-opacity, opacity, text-anchor and
// transforms of the enclosing groups are honoured.
struct SvgImage {
    QByteArray svg = QByteArray();
    double width = 0;
    double height = 0;
    bool keepAspect = true;
    HAlign align = HAlign::Left;
};

// Text at an absolute position on a page. `position` is the top-left corner
// of the text's line box; the text turns about it by `rotation` degrees
// (clockwise). Single line, no wrapping.
struct PositionedText {
    QString text = QString();
    TextStyle style = TextStyle();
    QPointF position = QPointF();
    double opacity = 1;
    double rotation = 0;
};

// A positioned text placed on the page where the flow stands when it reaches
// this block (e.g. a mark at the start of each part). Takes no room.
struct PageText {
    PositionedText text = PositionedText();
};

struct Block {
    using Content = std::variant<Paragraph, Table, Group, Spacer, Rule, SvgImage, PageText>;

    Content content;
    QString id;              // reported in the layout result; free text
    double spaceBefore = 0;  // kept at the top of a page as well
    double spaceAfter = 0;
    bool pageBreakBefore = false; // honoured in the page flow and groups, not inside table cells
    bool keepWithNext = false;    // never the last block of a page while a block follows

    Block(Paragraph p) : content(std::move(p)) {}
    Block(Table t) : content(std::move(t)) {}
    Block(Group g) : content(std::move(g)) {}
    Block(Spacer s) : content(std::move(s)) {}
    Block(Rule r) : content(std::move(r)) {}
    Block(SvgImage s) : content(std::move(s)) {}
    Block(PageText t) : content(std::move(t)) {}

    Block& withId(QString value) { id = std::move(value); return *this; }
    Block& spacing(double before, double after) { spaceBefore = before; spaceAfter = after; return *this; }
    Block& breakBefore(bool on = true) { pageBreakBefore = on; return *this; }
    Block& keepNext(bool on = true) { keepWithNext = on; return *this; }
};

// A text on every page, or on one page (0-based index).
struct Overlay {
    PositionedText text = PositionedText();
    int page = -1; // -1: every page
};

// A large light text across the centre of every page, drawn over the content.
struct Watermark {
    QString text = QString();
    TextStyle style = TextStyle(); // size 0: as large as 70 % of the page's diagonal allows
    double opacity = 0.12;
    std::optional<double> angle = std::nullopt; // degrees clockwise; default along the diagonal, rising to the right
};

// Page header or footer, laid out in the content width between the side
// margins, `offset` from the top (header) or bottom (footer) edge of the page.
// It must fit in the margin; nothing checks this. `make` (1-based page,
// page count) wins over `blocks`; in `blocks` the texts "{page}" and
// "{pages}" are replaced in every run.
struct PageDecoration {
    std::vector<Block> blocks = {};
    std::function<std::vector<Block>(int page, int pageCount)> make = nullptr;
    double offset = 12;

    bool empty() const { return blocks.empty() && !make; }
};

struct Document {
    PageSetup page = PageSetup();
    double fontSize = 10;
    std::vector<Block> blocks = {};
    std::vector<Overlay> overlays = {};
    std::optional<Watermark> watermark = std::nullopt;
    PageDecoration header = PageDecoration();
    PageDecoration footer = PageDecoration();
    QString title = QString();   // PDF metadata
    QString creator = QString(); // PDF metadata
};

} // namespace plyx::pdf
