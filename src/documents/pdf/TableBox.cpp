/*
 * Turns a table description into boxes that can be divided between pages and drawn, and answers
 * how wide a table wants to be. Laying out resolves the cells to grid positions, fixes the column
 * widths, lays out each cell's content for its width and groups rows joined by row spans into
 * units. The resulting box splits between units where it can and inside a unit where it must; the
 * parts share the column geometry, and each carries the header units again. Placing derives row
 * positions from the unit heights, then paints fills, content and rules. Heights must be fitted
 * before a box is built, since the box sums them once.
 */
#include "documents/pdf/LayoutBox.h"

#include "host/Error.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

namespace plyx::pdf::detail {

namespace {

// A cell of the description at its place in the grid (source null for a grid
// position no cell covers).
struct GridCell {
    const TableCell* source = nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

QString tableName(const QString& id)
{
    return id.isEmpty() ? QStringLiteral("Таблица") : QStringLiteral("Таблица «%1»").arg(id);
}

// Each cell takes the first free position in its row, skipping those held by row spans from above.
// With three columns and a first cell spanning two rows, the first cell of the second row lands in
// column 1. The result points into the table, so the table must outlive it.
std::vector<GridCell> resolveGrid(const Table& table, const QString& id)
{
    const int columns = static_cast<int>(table.columns.size());
    const int rows = static_cast<int>(table.rows.size());
    if (columns == 0)
        throw Error(tableName(id) + QStringLiteral(": нет столбцов"));
    // One flag per position, row by row. The element type is char because at() hands out a plain
    // reference, which a vector of bool could not give.
    std::vector<char> taken(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0);
    auto at = [&](int r, int c) -> char& {
        return taken[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
    };
    std::vector<GridCell> cells;
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        for (const TableCell& cell : table.rows[static_cast<std::size_t>(r)].cells) {
            while (c < columns && at(r, c))
                ++c;
            if (c >= columns)
                throw Error(tableName(id) + QStringLiteral(": в строке %1 ячеек больше, чем столбцов").arg(r + 1));
            // A span of zero or less counts as one.
            const int columnSpan = std::max(1, cell.columnSpan);
            const int rowSpan = std::max(1, cell.rowSpan);
            // Both range checks must come before the marking loop, which would otherwise write
            // outside the flags. A span that is too long is an error and is not clipped.
            if (c + columnSpan > columns)
                throw Error(tableName(id) + QStringLiteral(": ячейка в строке %1 выходит за последний столбец").arg(r + 1));
            if (r + rowSpan > rows)
                throw Error(tableName(id) + QStringLiteral(": ячейка в строке %1 выходит за последнюю строку").arg(r + 1));
            for (int rr = r; rr < r + rowSpan; ++rr) {
                for (int cc = c; cc < c + columnSpan; ++cc) {
                    // Only the starting position is known to be free. If column 1 is held by a row
                    // span from above, a cell of this row that starts in column 0 with a column
                    // span of 2 runs into it here.
                    if (at(rr, cc))
                        throw Error(tableName(id) + QStringLiteral(": ячейки строки %1 перекрываются").arg(r + 1));
                    at(rr, cc) = 1;
                }
            }
            cells.push_back({&cell, r, c, rowSpan, columnSpan});
            c += columnSpan;
        }
    }
    // Uncovered positions become empty cells, so they too get padding and rules. They follow all
    // described cells in the list, which is why layoutTable sorts the pieces later.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (!at(r, c))
                cells.push_back({nullptr, r, c, 1, 1});
    return cells;
}

// A cell's own padding replaces the table's on all four sides together; the two are not mixed side
// by side.
const Padding& paddingOf(const GridCell& cell, const Table& table)
{
    return cell.source && cell.source->padding ? *cell.source->padding : table.padding;
}

Extent measureCell(const GridCell& cell, const Table& table, FontContext& fonts)
{
    const Padding& pad = paddingOf(cell, table);
    Extent e = cell.source ? measureBlocks(cell.source->content, fonts) : Extent{};
    e.min += pad.left + pad.right;
    e.max += pad.left + pad.right;
    return e;
}

// Widths on paper: each column is its content width plus the table's side
// padding. Fixed widths and star shares are content widths.
std::vector<double> columnWidths(const Table& table, const std::vector<GridCell>& cells, double room,
                                 FontContext& fonts)
{
    const std::size_t count = table.columns.size();
    // Fixed and star columns count the table's padding even where a cell brings its own. A fixed
    // width of 100 with sides of 4 and 4 gives 108 on paper, and a cell with 10 and 10 then has 88
    // left for content.
    const double sides = table.padding.left + table.padding.right;
    std::vector<double> widths(count, 0);
    double weights = 0;
    int stars = 0;
    bool anyAuto = false;
    for (std::size_t c = 0; c < count; ++c) {
        const ColumnWidth& column = table.columns[c];
        switch (column.kind) {
        case ColumnWidth::Kind::Fixed:
            widths[c] = std::max(0.0, column.value) + sides;
            break;
        case ColumnWidth::Kind::Star:
            // A weight of zero or less counts as 1, so the sum is positive as soon as there is a
            // star column. The distribution at the end must apply the same rule, or the shares
            // would not add up.
            weights += column.value > 0 ? column.value : 1;
            ++stars;
            break;
        case ColumnWidth::Kind::Auto:
            anyAuto = true;
            break;
        }
    }
    // Reads the widths at the time of the call: before the auto columns are set it yields the
    // fixed columns alone, afterwards fixed and auto together.
    auto fixedTotal = [&] {
        double used = 0;
        for (std::size_t c = 0; c < count; ++c)
            if (table.columns[c].kind != ColumnWidth::Kind::Star)
                used += widths[c];
        return used;
    };
    // A star column keeps at least a point of content.
    const double starFloor = stars * (sides + 1);

    if (anyAuto) {
        // Starting from the side padding keeps an auto column at least that wide when no
        // single-column cell stands in it.
        std::vector<Extent> extent(count, Extent{sides, sides});
        std::vector<std::pair<const GridCell*, Extent>> spanning;
        for (const GridCell& cell : cells) {
            const auto c = static_cast<std::size_t>(cell.column);
            // A single-column cell in a fixed or star column has no influence on any width, so
            // measuring it is skipped.
            if (cell.columnSpan == 1 && table.columns[c].kind != ColumnWidth::Kind::Auto)
                continue;
            const Extent e = measureCell(cell, table, fonts);
            if (cell.columnSpan == 1) {
                extent[c].min = std::max(extent[c].min, e.min);
                extent[c].max = std::max(extent[c].max, e.max);
            } else {
                spanning.emplace_back(&cell, e);
            }
        }
        double sumMin = 0;
        double sumMax = 0;
        for (std::size_t c = 0; c < count; ++c) {
            if (table.columns[c].kind == ColumnWidth::Kind::Auto) {
                sumMin += extent[c].min;
                sumMax += extent[c].max;
            }
        }
        const double autoRoom = room - fixedTotal() - starFloor;
        for (std::size_t c = 0; c < count; ++c) {
            if (table.columns[c].kind != ColumnWidth::Kind::Auto)
                continue;
            // With minima 40 and 60, maxima 100 and 200 and a room of 200, half of the range can
            // be granted: the widths become 70 and 130. The middle case has sumMin below and
            // sumMax above the room, so the divisor is positive. In the last case the columns stay
            // at their minima, even if the table then exceeds the room.
            if (sumMax <= autoRoom)
                widths[c] = extent[c].max;
            else if (sumMin < autoRoom)
                widths[c] = extent[c].min + (extent[c].max - extent[c].min) * (autoRoom - sumMin) / (sumMax - sumMin);
            else
                widths[c] = extent[c].min;
        }
        // A spanning cell wider than the columns it spans widens its auto columns evenly.
        for (const auto& [cell, e] : spanning) {
            // Star columns are left out because their widths are not known yet. A cell that needs
            // 120 over two auto columns holding 90 adds 15 to each. Widths change as the loop
            // goes, so a later spanning cell sees what earlier ones added.
            double have = 0;
            std::vector<std::size_t> autos;
            for (int c = cell->column; c < cell->column + cell->columnSpan; ++c) {
                const auto index = static_cast<std::size_t>(c);
                if (table.columns[index].kind == ColumnWidth::Kind::Auto)
                    autos.push_back(index);
                if (table.columns[index].kind != ColumnWidth::Kind::Star)
                    have += widths[index];
            }
            if (!autos.empty() && e.min > have) {
                const double add = (e.min - have) / static_cast<double>(autos.size());
                for (std::size_t index : autos)
                    widths[index] += add;
            }
        }
    }

    // Content width left for the stars, taken after the auto columns are final. With a room of
    // 500, 200 used, sides of 8 in total and weights 1 and 2, 284 remains; the columns get about
    // 102.7 and 197.3, which fills the room.
    const double left = std::max(0.0, room - fixedTotal() - stars * sides);
    for (std::size_t c = 0; c < count; ++c) {
        const ColumnWidth& column = table.columns[c];
        if (column.kind == ColumnWidth::Kind::Star) {
            const double weight = column.value > 0 ? column.value : 1;
            // The floor of one point applies to each column separately, so a table with too little
            // room grows past it instead of losing a column.
            widths[c] = sides + std::max(1.0, left * weight / weights);
        }
    }
    return widths;
}

// What stays the same however often a cell is split; the parts share one instance. Row, column and
// spans are those of the whole cell in the table. The values are copied from the description, so a
// box keeps no pointer to it.
struct CellInfo {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    Padding padding;
    QColor fill;
    VAlign vAlign = VAlign::Top;
    CellBorders borders;
};

// A cell's part in one unit: whole, or the part of a cell split at a page end.
struct Piece {
    std::shared_ptr<const CellInfo> cell;
    int row = 0;     // first row, counted within the unit
    int rowSpan = 1; // rows within the unit
    BoxPtr content;  // null: nothing (left) to show
    // Set on the part that follows a cut, and on everything later cut from that part.
    bool continued = false;

    // Padding counts in full for each part, so a split cell has its top and bottom padding on both
    // pages.
    double needed() const
    {
        return (content ? content->height() : 0) + cell->padding.top + cell->padding.bottom;
    }
};

// Rows that move between pages together: one row, or the rows a row span joins.
struct Unit {
    // Row of the table that heights[0] stands for; it lets a part after a cut still report table
    // rows.
    int firstRow = 0;
    std::vector<double> heights;
    // Lower bounds from which fitHeights starts afresh. This vector, heights and continuedRows
    // have one entry per row and must stay in step.
    std::vector<double> minHeights;
    // Nonzero for a row whose beginning was shown by an earlier part.
    std::vector<char> continuedRows;
    std::vector<Piece> pieces;
    // Given to single rows that need not stay together. Other units are divided only when a split
    // is forced and they come first.
    bool splittable = false;

    double height() const { return std::accumulate(heights.begin(), heights.end(), 0.0); }

    // Single-row pieces set the heights first; a spanning piece then adds only what is still
    // lacking, to its last row. With rows of 20 and 30 and a spanning piece needing 70, the second
    // row becomes 50. Since it starts from the minima, it may be run again after the pieces
    // change.
    void fitHeights()
    {
        heights = minHeights;
        std::vector<const Piece*> spanning;
        for (const Piece& p : pieces) {
            if (p.rowSpan == 1)
                heights[static_cast<std::size_t>(p.row)] = std::max(heights[static_cast<std::size_t>(p.row)], p.needed());
            else
                spanning.push_back(&p);
        }
        // Shorter spans go first so that what they add already counts for longer spans over the
        // same rows, which then add less.
        std::stable_sort(spanning.begin(), spanning.end(),
                         [](const Piece* a, const Piece* b) { return a->rowSpan < b->rowSpan; });
        for (const Piece* p : spanning) {
            const auto from = heights.begin() + p->row;
            const double have = std::accumulate(from, from + p->rowSpan, 0.0);
            if (p->needed() > have)
                heights[static_cast<std::size_t>(p->row + p->rowSpan - 1)] += p->needed() - have;
        }
    }
};

// Splits a unit so that its first part is at most `room` high: whole rows
// first, then the row at the cut with each cell's content divided between
// the pages. nullopt when nothing would go on this page.
std::optional<std::pair<Unit, Unit>> splitUnit(const Unit& unit, double room)
{
    // top[i] is where row i begins, measured from the unit's top; the extra last entry is the
    // unit's full height.
    const int count = static_cast<int>(unit.heights.size());
    std::vector<double> top(static_cast<std::size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        top[static_cast<std::size_t>(i) + 1] = top[static_cast<std::size_t>(i)] + unit.heights[static_cast<std::size_t>(i)];
    // k counts the rows that fit whole, and row k is where the cut falls. Heights of 30, 40 and 50
    // with a room of 90 give k = 2 and 20 points left for the third row.
    int k = 0;
    while (k < count && top[static_cast<std::size_t>(k) + 1] <= room + kFitTolerance)
        ++k;
    if (k >= count)
        return std::nullopt;
    // May come out slightly negative, because the loop above accepts rows up to the tolerance
    // beyond the room. That also counts as a clean cut.
    const double rest = room - top[static_cast<std::size_t>(k)];
    // Less than a point of room shows nothing of the row: cut above it.
    const bool clean = rest < 1;
    if (clean && k == 0)
        return std::nullopt;
    // After a clean cut the first part has k rows and the second begins with an untouched row k.
    // Otherwise row k appears in both parts.
    const double cutAt = clean ? top[static_cast<std::size_t>(k)] : room;
    const int firstRows = clean ? k : k + 1;

    Unit first;
    first.firstRow = unit.firstRow;
    first.heights.assign(unit.heights.begin(), unit.heights.begin() + k);
    if (!clean)
        first.heights.push_back(rest);
    // The first part is not fitted again: its last row ends at the cut, whatever its cells hold.
    // Should it be split once more, these heights serve as the minima of the remainder.
    first.minHeights = first.heights;
    first.continuedRows.assign(unit.continuedRows.begin(), unit.continuedRows.begin() + firstRows);

    Unit second;
    second.firstRow = unit.firstRow + k;
    second.minHeights.assign(unit.minHeights.begin() + k, unit.minHeights.end());
    second.continuedRows.assign(unit.continuedRows.begin() + k, unit.continuedRows.end());
    if (!clean) {
        // The row's minimum height is not asked for a second time; on the next page only what is
        // left in its cells decides.
        second.minHeights.front() = 0;
        second.continuedRows.front() = 1;
    }
    // Inherited, so that a very tall row can run on over more than two pages.
    second.splittable = unit.splittable;

    // Guards against a cut that moves nothing. Without a whole row above it, at least one cell
    // must put content of some height on this page; otherwise the caller could go on splitting the
    // same rows without end.
    bool progress = k > 0;
    for (const Piece& p : unit.pieces) {
        const int last = p.row + p.rowSpan - 1;
        // A piece ending above row k stays, one starting below the cut moves on with its row
        // counted from k, and one crossing the cut is divided into head and tail.
        if (last < k) {
            first.pieces.push_back(p);
        } else if (p.row > k || (clean && p.row == k)) {
            Piece moved = p;
            moved.row -= k;
            second.pieces.push_back(std::move(moved));
        } else {
            // The head needs both of its paddings above the cut. With the cut at 90, the piece
            // starting at 30 and padding of 4 and 4, 52 points remain for content.
            const double space = cutAt - top[static_cast<std::size_t>(p.row)] - p.cell->padding.top - p.cell->padding.bottom;
            Split parts;
            // Without space all content goes to the tail, and the head remains as an empty cell
            // that still shows its fill and borders.
            if (p.content)
                parts = space > 0 ? p.content->split({space, false}) : Split{nullptr, p.content};
            Piece head = p;
            // For a piece over rows 0 to 2 with k = 1, a cut inside row 1 gives head and tail two
            // rows each, as row 1 is in both. A clean cut gives one and two.
            head.rowSpan = firstRows - p.row;
            head.content = parts.first;
            Piece tail = p;
            tail.row = 0;
            tail.rowSpan = last - k + 1;
            tail.content = parts.rest;
            tail.continued = true;
            if (parts.first && parts.first->height() > 0)
                progress = true;
            first.pieces.push_back(std::move(head));
            second.pieces.push_back(std::move(tail));
        }
    }
    if (!progress)
        return std::nullopt;
    // Needs all tails and moved pieces in place, since the remaining content determines the new
    // heights.
    second.fitHeights();
    return std::make_pair(std::move(first), std::move(second));
}

// Settled once by layoutTable and then shared unchanged by all fragments, so columns line up from
// page to page.
struct TableShared {
    QString id;
    std::vector<double> edges; // column edges from the table's left, one more than columns
    double offset = 0;         // of the table in its slot
    TableLines lines;
    bool keepHeaderWithFirstRow = true;
};

// One fragment of a table: the header units and a run of body units. Splitting leaves the box as
// it is and builds new ones from copied units, whose content and cell data are shared by pointer.
class TableBox final : public Box {
public:
    TableBox(std::shared_ptr<const TableShared> shared, std::vector<Unit> header, std::vector<Unit> body,
             bool continued)
        : m_shared(std::move(shared))
        , m_header(std::move(header))
        , m_body(std::move(body))
        , m_continued(continued)
    {
        m_height = headerHeight();
        for (const Unit& u : m_body)
            m_height += u.height();
    }

    // The header together with the whole first body unit, even if that unit could be divided.
    double firstPieceHeight() const override
    {
        return headerHeight() + (m_body.empty() ? 0 : m_body.front().height());
    }

    // Header height is deducted first because each fragment shows the header. With a header of 20,
    // units of 50 each and 130 available, two units fit and the third is offered the last 10
    // points. If it cannot be cut, it opens the next fragment.
    Split split(const SplitRequest& request) const override
    {
        if (m_height <= request.available + kFitTolerance)
            return {self(), nullptr};
        const double room = request.available;
        double y = headerHeight();
        std::size_t fitted = 0;
        while (fitted < m_body.size() && y + m_body[fitted].height() <= room + kFitTolerance)
            y += m_body[fitted++].height();
        // Given the check above, this is reached when the body is empty and the header alone is
        // too tall. Header units are not divided, so the box is placed whole or passed on whole.
        if (fitted == m_body.size())
            return request.forced ? Split{self(), nullptr} : Split{nullptr, self()};

        const Unit& next = m_body[fitted];
        std::optional<std::pair<Unit, Unit>> cut;
        // A unit that should stay together is cut only under force and only at the start of the
        // body; further down it can move to the next page instead.
        if ((next.splittable || (request.forced && fitted == 0)) && room - y > 0)
            cut = splitUnit(next, room - y);

        std::vector<Unit> first(m_body.begin(), m_body.begin() + static_cast<std::ptrdiff_t>(fitted));
        std::vector<Unit> rest;
        if (cut) {
            first.push_back(std::move(cut->first));
            rest.push_back(std::move(cut->second));
            rest.insert(rest.end(), m_body.begin() + static_cast<std::ptrdiff_t>(fitted) + 1, m_body.end());
        } else if (fitted > 0) {
            rest.assign(m_body.begin() + static_cast<std::ptrdiff_t>(fitted), m_body.end());
        } else if (request.forced) {
            // Taller than a fresh page and not divisible: placed whole, running past the page's end.
            first.push_back(next);
            rest.assign(m_body.begin() + 1, m_body.end());
        } else if (!m_shared->keepHeaderWithFirstRow && !m_header.empty()
                   && headerHeight() <= room + kFitTolerance) {
            // The first part then has no body and shows the header alone, and the complete body
            // follows under a repeated header.
            rest = m_body;
        } else {
            return {nullptr, self()};
        }
        BoxPtr restBox;
        if (!rest.empty())
            restBox = std::make_shared<TableBox>(m_shared, m_header, std::move(rest), true);
        // The first part inherits the flag, since it may itself be a later fragment, while the
        // remainder is continued in any case. The remainder is null when the last unit was placed
        // whole.
        return {std::make_shared<TableBox>(m_shared, m_header, std::move(first), m_continued), restBox};
    }

    void place(const Output& out, QPointF topLeft, int depth) const override;

private:
    double headerHeight() const
    {
        double h = 0;
        for (const Unit& u : m_header)
            h += u.height();
        return h;
    }

    std::shared_ptr<const TableShared> m_shared;
    std::vector<Unit> m_header;
    std::vector<Unit> m_body;
    bool m_continued;
};

// Serves two outputs that may be present separately: records of placed boxes and a painter. All
// fills precede all content, so no cell's fill covers a neighbour's text, and the rules come last
// because fills reach to the middle of the lines.
void TableBox::place(const Output& out, QPointF topLeft, int depth) const
{
    const TableShared& shared = *m_shared;
    const std::vector<double>& edges = shared.edges;
    const int columns = static_cast<int>(edges.size()) - 1;
    const double left = topLeft.x() + shared.offset;
    const double width = edges.back();

    struct Placed {
        const Piece* piece;
        int row; // first row in this fragment
        bool header;
    };
    // Row r reaches from rowTop[r] to rowTop[r + 1], so there is one more entry than rows.
    std::vector<double> rowTop{topLeft.y()};
    std::vector<Placed> placed;
    auto collect = [&](const std::vector<Unit>& units, bool header) {
        for (const Unit& unit : units) {
            // Must be read before the unit's rows are appended; it turns rows counted within the
            // unit into rows of this fragment.
            const int base = static_cast<int>(rowTop.size()) - 1;
            for (std::size_t i = 0; i < unit.heights.size(); ++i) {
                const double y = rowTop.back();
                if (out.boxes) {
                    PlacedBox box;
                    box.kind = PlacedBox::Kind::Row;
                    box.id = shared.id;
                    box.row = unit.firstRow + static_cast<int>(i);
                    box.repeatedHeader = header && m_continued;
                    box.continued = unit.continuedRows[i] != 0;
                    box.depth = depth;
                    box.rect = QRectF(left, y, width, unit.heights[i]);
                    out.record(std::move(box));
                }
                rowTop.push_back(y + unit.heights[i]);
            }
            for (const Piece& p : unit.pieces)
                placed.push_back({&p, base + p.row, header});
        }
    };
    if (out.boxes) {
        PlacedBox box;
        box.kind = PlacedBox::Kind::Table;
        box.id = shared.id;
        box.continued = m_continued;
        box.depth = depth;
        box.rect = QRectF(left, topLeft.y(), width, m_height);
        out.record(std::move(box));
    }
    collect(m_header, true);
    collect(m_body, false);
    const int rows = static_cast<int>(rowTop.size()) - 1;

    // Valid only after both collect calls, because it looks up the bottom edge of the piece's last
    // row.
    auto rectOf = [&](const Placed& p) {
        const CellInfo& cell = *p.piece->cell;
        const double x0 = left + edges[static_cast<std::size_t>(cell.column)];
        const double x1 = left + edges[static_cast<std::size_t>(cell.column + cell.columnSpan)];
        const double y0 = rowTop[static_cast<std::size_t>(p.row)];
        const double y1 = rowTop[static_cast<std::size_t>(p.row + p.piece->rowSpan)];
        return QRectF(x0, y0, x1 - x0, y1 - y0);
    };

    if (out.painter) {
        for (const Placed& p : placed) {
            // A default QColor is invalid, so grid positions without a cell stay unpainted.
            if (p.piece->cell->fill.isValid())
                out.inPoints()->fillRect(rectOf(p), p.piece->cell->fill);
        }
    }
    for (const Placed& p : placed) {
        const CellInfo& cell = *p.piece->cell;
        const QRectF rect = rectOf(p);
        if (out.boxes) {
            PlacedBox box;
            box.kind = PlacedBox::Kind::Cell;
            box.id = shared.id;
            // Row and spans describe the whole cell, whereas the rectangle covers just the part in
            // this fragment.
            box.row = cell.row;
            box.column = cell.column;
            box.rowSpan = cell.rowSpan;
            box.columnSpan = cell.columnSpan;
            box.repeatedHeader = p.header && m_continued;
            box.continued = p.piece->continued;
            box.depth = depth;
            box.rect = rect;
            out.record(std::move(box));
        }
        if (!p.piece->content)
            continue;
        // In a rectangle 50 high with padding of 4 and 4, content of 22 leaves 20 free: the shift
        // is 10 for Middle and 20 for Bottom. Content taller than the room gets no shift and runs
        // over at the bottom.
        const double room = rect.height() - cell.padding.top - cell.padding.bottom;
        const double free = std::max(0.0, room - p.piece->content->height());
        const double shift = cell.vAlign == VAlign::Middle ? free / 2 : cell.vAlign == VAlign::Bottom ? free : 0;
        p.piece->content->place(out, QPointF(rect.left() + cell.padding.left, rect.top() + cell.padding.top + shift),
                               depth + 1);
    }
    if (!out.painter)
        return;

    // Edge widths on the fragment's grid; a shared edge takes the wider side.
    const auto cols = static_cast<std::size_t>(columns);
    const auto rowCount = static_cast<std::size_t>(rows);
    // Two columns and three rows give 8 horizontal and 9 vertical segments. The vertical ones are
    // stored edge by edge, so g is the fast index there. Segments inside a spanning cell are
    // touched by no piece and stay 0, so no line crosses it.
    std::vector<double> across((rowCount + 1) * cols, 0); // horizontal edge g above row g, column c
    std::vector<double> down((cols + 1) * rowCount, 0);   // vertical edge c left of column c, row g
    const TableLines& rule = shared.lines;
    for (const Placed& p : placed) {
        const CellInfo& cell = *p.piece->cell;
        const int g0 = p.row;
        const int g1 = p.row + p.piece->rowSpan;
        const int c0 = cell.column;
        const int c1 = cell.column + cell.columnSpan;
        // First and last row are those of the fragment, so a page cut gets the outer rule. A
        // cell's own border comes before either default, but the neighbour also has a say: a
        // bottom border of 0 above a cell whose top rule is 0.5 still draws 0.5.
        const double topW = cell.borders.top.value_or(g0 == 0 ? rule.outer : rule.horizontal);
        const double bottomW = cell.borders.bottom.value_or(g1 == rows ? rule.outer : rule.horizontal);
        const double leftW = cell.borders.left.value_or(c0 == 0 ? rule.outer : rule.vertical);
        const double rightW = cell.borders.right.value_or(c1 == columns ? rule.outer : rule.vertical);
        for (int c = c0; c < c1; ++c) {
            double& a = across[static_cast<std::size_t>(g0) * cols + static_cast<std::size_t>(c)];
            a = std::max(a, topW);
            double& b = across[static_cast<std::size_t>(g1) * cols + static_cast<std::size_t>(c)];
            b = std::max(b, bottomW);
        }
        for (int g = g0; g < g1; ++g) {
            double& a = down[static_cast<std::size_t>(c0) * rowCount + static_cast<std::size_t>(g)];
            a = std::max(a, leftW);
            double& b = down[static_cast<std::size_t>(c1) * rowCount + static_cast<std::size_t>(g)];
            b = std::max(b, rightW);
        }
    }
    // Runs of equal width become one line each, grouped by width.
    std::map<double, QList<QLineF>> lines;
    for (std::size_t g = 0; g <= rowCount; ++g) {
        std::size_t c = 0;
        while (c < cols) {
            const double w = across[g * cols + c];
            std::size_t end = c + 1;
            // Comparing doubles exactly works here, because the widths are copied and never
            // computed. Widths of 1, 1, 0, 1 along an edge give two lines.
            while (end < cols && across[g * cols + end] == w)
                ++end;
            // Zero must be left out: Qt draws a pen of width 0 as a hairline, not as nothing.
            if (w > 0)
                lines[w].push_back(QLineF(left + edges[c], rowTop[g], left + edges[end], rowTop[g]));
            c = end;
        }
    }
    for (std::size_t c = 0; c <= cols; ++c) {
        std::size_t g = 0;
        while (g < rowCount) {
            const double w = down[c * rowCount + g];
            std::size_t end = g + 1;
            while (end < rowCount && down[c * rowCount + end] == w)
                ++end;
            if (w > 0)
                lines[w].push_back(QLineF(left + edges[c], rowTop[g], left + edges[c], rowTop[end]));
            g = end;
        }
    }
    QPainter& painter = *out.inPoints();
    painter.save();
    // The map runs from thin to wide, so wider lines lie on top where they cross. Square caps
    // extend each line by half its width, which closes the corners.
    for (const auto& [w, segments] : lines) {
        painter.setPen(QPen(rule.color, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawLines(segments);
    }
    painter.restore();
}

// A table wider than its slot starts at the slot's left edge whatever the alignment. With a room
// of 500 and a width of 300, Center gives 100 and Right gives 200.
double alignOffset(HAlign align, double room, double width)
{
    const double free = std::max(0.0, room - width);
    if (align == HAlign::Center)
        return free / 2;
    if (align == HAlign::Right)
        return free;
    return 0;
}

} // namespace

// Widths come before content, because content is laid out for its column, and heights come last,
// because they depend on all of the content. Throws Error when the cells do not fit the grid.
BoxPtr layoutTable(const Table& table, double width, FontContext& fonts, const QString& id)
{
    const std::vector<GridCell> cells = resolveGrid(table, id);
    const std::vector<double> widths = columnWidths(table, cells, width, fonts);

    auto shared = std::make_shared<TableShared>();
    shared->id = id;
    shared->lines = table.lines;
    shared->keepHeaderWithFirstRow = table.keepHeaderWithFirstRow;
    // Running sums: widths of 50 and 80 give edges 0, 50 and 130.
    shared->edges.push_back(0);
    for (double w : widths)
        shared->edges.push_back(shared->edges.back() + w);
    shared->offset = alignOffset(table.align, width, shared->edges.back());

    // Rows joined by row spans form units.
    const int rows = static_cast<int>(table.rows.size());
    // For each row, the row after the last one reached by a cell that starts there.
    std::vector<int> reach(static_cast<std::size_t>(rows), 0);
    for (int r = 0; r < rows; ++r)
        reach[static_cast<std::size_t>(r)] = r + 1;
    for (const GridCell& cell : cells)
        reach[static_cast<std::size_t>(cell.row)] = std::max(reach[static_cast<std::size_t>(cell.row)], cell.row + cell.rowSpan);
    std::vector<Unit> units;
    std::vector<int> unitOfRow(static_cast<std::size_t>(rows), 0);
    for (int start = 0; start < rows;) {
        int end = reach[static_cast<std::size_t>(start)];
        // The end moves on while the loop runs, so chained spans are followed. With reaches of 2,
        // 3, 3 and 4, rows 0 to 2 form one unit and row 3 the next.
        for (int r = start; r < end; ++r)
            end = std::max(end, reach[static_cast<std::size_t>(r)]);
        Unit unit;
        unit.firstRow = start;
        for (int r = start; r < end; ++r) {
            unit.minHeights.push_back(std::max(0.0, table.rows[static_cast<std::size_t>(r)].minHeight));
            unit.continuedRows.push_back(0);
            unitOfRow[static_cast<std::size_t>(r)] = static_cast<int>(units.size());
        }
        unit.splittable = end - start == 1 && !table.rows[static_cast<std::size_t>(start)].keepTogether;
        units.push_back(std::move(unit));
        start = end;
    }

    for (const GridCell& cell : cells) {
        auto info = std::make_shared<CellInfo>();
        info->row = cell.row;
        info->column = cell.column;
        info->rowSpan = cell.rowSpan;
        info->columnSpan = cell.columnSpan;
        info->padding = paddingOf(cell, table);
        if (cell.source) {
            info->fill = cell.source->fill;
            info->vAlign = cell.source->vAlign;
            info->borders = cell.source->borders;
        }
        Piece piece;
        // A cell without content keeps a null box, yet its padding still counts towards the row
        // height.
        if (cell.source && !cell.source->content.empty()) {
            const double outer = shared->edges[static_cast<std::size_t>(cell.column + cell.columnSpan)]
                                 - shared->edges[static_cast<std::size_t>(cell.column)];
            // Keeps at least a point for the content when the padding uses up the whole column.
            const double inner = std::max(1.0, outer - info->padding.left - info->padding.right);
            piece.content = layoutStack(cell.source->content, inner, fonts, false, kCellTextSmallestScale);
        }
        Unit& unit = units[static_cast<std::size_t>(unitOfRow[static_cast<std::size_t>(cell.row)])];
        // Counted from the unit's first row, since fitHeights and splitUnit use it as an index
        // into the unit's vectors.
        piece.row = cell.row - unit.firstRow;
        piece.rowSpan = cell.rowSpan;
        piece.cell = std::move(info);
        unit.pieces.push_back(std::move(piece));
    }
    for (Unit& unit : units) {
        // Reading order keeps the layout result easy to follow.
        std::stable_sort(unit.pieces.begin(), unit.pieces.end(), [](const Piece& a, const Piece& b) {
            return std::make_pair(a.cell->row, a.cell->column) < std::make_pair(b.cell->row, b.cell->column);
        });
        unit.fitHeights();
    }

    const int headerRows = std::clamp(table.headerRows, 0, rows);
    std::vector<Unit> header;
    std::vector<Unit> body;
    // A unit goes to the header whole if it starts there. With one header row and a cell in it
    // spanning two rows, the second row is repeated as well.
    for (Unit& unit : units)
        (unit.firstRow < headerRows ? header : body).push_back(std::move(unit));
    return std::make_shared<TableBox>(std::move(shared), std::move(header), std::move(body), false);
}

// Adds up the columns: a fixed one counts the same for both bounds, the others follow their
// single-column cells, and spanning cells are left out. A fixed width of 100 with sides of 4 and
// 4, next to an auto column of 30 to 90, gives 138 to 198.
Extent measureTable(const Table& table, FontContext& fonts)
{
    // The id is used only in error messages, so errors found while measuring do not say which
    // table it was.
    const std::vector<GridCell> cells = resolveGrid(table, QString());
    std::vector<Extent> columns(table.columns.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].kind == ColumnWidth::Kind::Fixed) {
            const double w = table.columns[c].value + table.padding.left + table.padding.right;
            columns[c] = {w, w};
        }
    }
    for (const GridCell& cell : cells) {
        const auto c = static_cast<std::size_t>(cell.column);
        if (cell.columnSpan != 1 || table.columns[c].kind == ColumnWidth::Kind::Fixed)
            continue;
        const Extent e = measureCell(cell, table, fonts);
        columns[c].min = std::max(columns[c].min, e.min);
        columns[c].max = std::max(columns[c].max, e.max);
    }
    Extent total;
    for (const Extent& e : columns) {
        total.min += e.min;
        total.max += e.max;
    }
    return total;
}

} // namespace plyx::pdf::detail
