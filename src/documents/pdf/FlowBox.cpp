/*
 * Turns a list of blocks into a tree of boxes with settled heights, which can then be cut at page
 * ends and placed on an output. layoutStack lays out each block through layoutContent, which calls
 * layoutStack again for the inside of a group. Splitting leaves a box unchanged and answers with
 * two parts: what goes on this page and what is left for the next. An empty first part means that
 * nothing is placed here, an empty rest that the box is finished. measureBlocks works apart from
 * this and only reports the widths that blocks ask for.
 */
#include "documents/pdf/LayoutBox.h"

#include <QPainter>

#include <algorithm>

namespace plyx::pdf::detail {

// The rule for boxes that cannot be cut: they stay if they fit and otherwise move on whole. A
// forced request places the box even when it is too tall, since moving it again would never end.
Split Box::split(const SplitRequest& request) const
{
    if (m_height <= request.available + kFitTolerance || request.forced)
        return {self(), nullptr};
    return {nullptr, self()};
}

namespace {

// With a room of 500 and a width of 200, centring gives 150 and right alignment 300. Content wider
// than the room starts at 0 instead of sticking out to the left.
double alignOffset(HAlign align, double room, double width)
{
    const double free = std::max(0.0, room - width);
    switch (align) {
    case HAlign::Center:
        return free / 2;
    case HAlign::Right:
        return free;
    case HAlign::Left:
    case HAlign::Justify:
        break;
    }
    return 0;
}

struct StackItem {
    BoxPtr box;
    double spaceBefore = 0;
    double spaceAfter = 0;
    bool pageBreakBefore = false;
    bool keepWithNext = false;
};

class StackBox final : public Box {
public:
    StackBox(std::vector<StackItem> items, bool honourBreaks)
        : m_items(std::move(items))
        , m_honourBreaks(honourBreaks)
    {
        // This sum has to match the steps in place(), or the box would claim a different height
        // from the one it draws.
        for (const StackItem& item : m_items)
            m_height += item.spaceBefore + item.box->height() + item.spaceAfter;
    }

    double firstPieceHeight() const override
    {
        return m_items.empty() ? 0 : m_items.front().spaceBefore + m_items.front().box->firstPieceHeight();
    }

    // Walks down the items with y as the height used so far, and ends at the first item that must
    // start a new page, must stay with its successor or does not fit. That item is then either cut
    // itself or becomes the start of the rest.
    Split split(const SplitRequest& request) const override
    {
        const double available = request.available + kFitTolerance;
        const std::size_t count = m_items.size();
        double y = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const StackItem& item = m_items[i];
            // Only zero-height items (page marks) so far on a fresh page: moving on
            // would leave a page with nothing but them.
            const bool pageStillEmpty = request.forced && y <= 0;
            // The first item never triggers a break. After a cut the item that asked for the break
            // leads the rest with its flag still set, so honouring it there would cut before it
            // again without end.
            if (i > 0 && m_honourBreaks && item.pageBreakBefore && !pageStillEmpty)
                return cut(i);
            // The space after an item is left out of the need, so trailing space alone never
            // pushes an item to the next page.
            const double need = item.spaceBefore + item.box->height();
            if (y + need <= available) {
                // A break before the next item already separates the two, so keepWithNext has no
                // effect there.
                if (item.keepWithNext && i + 1 < count && !(m_honourBreaks && m_items[i + 1].pageBreakBefore)) {
                    const StackItem& next = m_items[i + 1];
                    const double follow = item.spaceAfter + next.spaceBefore + next.box->firstPieceHeight();
                    // With 100 available, y at 70, a heading of 20 and 15 needed for the start of
                    // its successor, the total is 105 and the cut falls before the heading. On a
                    // page that is still empty the heading stays, as a new page would offer no
                    // more room.
                    if (y + need + follow > available && !pageStillEmpty)
                        return i > 0 ? cut(i) : Split{nullptr, self()};
                }
                y += need + item.spaceAfter;
                continue;
            }
            // The plain available height is passed on, because the inner box adds the tolerance
            // itself. Only an item at the top of a fresh page is forced; one further down can
            // still move to the next page.
            const SplitRequest inner{request.available - y - item.spaceBefore, pageStillEmpty};
            const Split part = item.box->split(inner);
            if (!part.first) {
                if (i > 0)
                    return cut(i);
                return request.forced ? Split{self(), nullptr} : Split{nullptr, self()};
            }
            std::vector<StackItem> first(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(i));
            // The two pieces share the item's settings: the first keeps the space before and the
            // break, the remainder takes the space after and keepWithNext. Otherwise the spacing
            // would show up again in the middle of the item.
            first.push_back({part.first, item.spaceBefore, 0, item.pageBreakBefore, false});
            std::vector<StackItem> rest;
            if (part.rest)
                rest.push_back({part.rest, 0, item.spaceAfter, false, item.keepWithNext});
            rest.insert(rest.end(), m_items.begin() + static_cast<std::ptrdiff_t>(i + 1), m_items.end());
            return {std::make_shared<StackBox>(std::move(first), m_honourBreaks),
                    rest.empty() ? nullptr : std::make_shared<StackBox>(std::move(rest), m_honourBreaks)};
        }
        return {self(), nullptr};
    }

    void place(const Output& out, QPointF topLeft, int depth) const override
    {
        double y = topLeft.y();
        for (const StackItem& item : m_items) {
            y += item.spaceBefore;
            item.box->place(out, QPointF(topLeft.x(), y), depth);
            y += item.box->height() + item.spaceAfter;
        }
    }

private:
    // Both halves point to the same laid out boxes, so nothing is laid out again. The item at the
    // cut keeps its space before, which therefore appears at the top of the next page.
    Split cut(std::size_t at) const
    {
        const auto middle = m_items.begin() + static_cast<std::ptrdiff_t>(at);
        return {std::make_shared<StackBox>(std::vector<StackItem>(m_items.begin(), middle), m_honourBreaks),
                std::make_shared<StackBox>(std::vector<StackItem>(middle, m_items.end()), m_honourBreaks)};
    }

    std::vector<StackItem> m_items;
    bool m_honourBreaks;
};

// Wraps a stack to give it an id, a horizontal offset and the keepTogether rule. It adds no height
// of its own, so split requests reach the stack unchanged.
class GroupBox final : public Box {
public:
    GroupBox(BoxPtr stack, QString id, bool keepTogether, double offset, double width, bool continued)
        : m_stack(std::move(stack))
        , m_id(std::move(id))
        , m_keepTogether(keepTogether)
        , m_offset(offset)
        , m_width(width)
        , m_continued(continued)
    {
        m_height = m_stack->height();
    }

    // A group that must stay whole reports its full height, so a preceding block with keepWithNext
    // moves along unless the entire group fits below it.
    double firstPieceHeight() const override { return m_keepTogether ? m_height : m_stack->firstPieceHeight(); }

    Split split(const SplitRequest& request) const override
    {
        if (m_height <= request.available + kFitTolerance)
            return {self(), nullptr};
        // Only a fresh page may split a group that must stay whole: it is taller than a page.
        if (m_keepTogether && !request.forced)
            return {nullptr, self()};
        const Split part = m_stack->split(request);
        if (!part.first)
            return {nullptr, self()};
        // The first piece keeps the continued mark it came with, while the rest is always marked,
        // so a group over three pages is recorded as false, true, true.
        return {std::make_shared<GroupBox>(part.first, m_id, m_keepTogether, m_offset, m_width, m_continued),
                part.rest ? std::make_shared<GroupBox>(part.rest, m_id, m_keepTogether, m_offset, m_width, true)
                          : nullptr};
    }

    void place(const Output& out, QPointF topLeft, int depth) const override
    {
        const QPointF origin = topLeft + QPointF(m_offset, 0);
        PlacedBox box;
        box.kind = PlacedBox::Kind::Group;
        box.id = m_id;
        box.continued = m_continued;
        box.depth = depth;
        box.rect = QRectF(origin, QSizeF(m_width, m_height));
        // Recorded before its content, so that a group precedes its children in the list, which
        // are one level deeper.
        out.record(std::move(box));
        m_stack->place(out, origin, depth + 1);
    }

private:
    BoxPtr m_stack;
    QString m_id;
    bool m_keepTogether;
    double m_offset;
    double m_width;
    bool m_continued;
};

class SpacerBox final : public Box {
public:
    SpacerBox(double height, double width, QString id)
        : m_width(width)
        , m_id(std::move(id))
    {
        m_height = std::max(0.0, height);
    }

    // Empty space at a page's end is not carried over to the next page.
    Split split(const SplitRequest& request) const override
    {
        if (m_height <= request.available + kFitTolerance)
            return {self(), nullptr};
        // The room left can be negative once the spacing before has used it up, hence the clamp. A
        // spacer of 50 with 20 left becomes 20, and the other 30 are dropped.
        return {std::make_shared<SpacerBox>(std::max(0.0, request.available), m_width, m_id), nullptr};
    }

    void place(const Output& out, QPointF topLeft, int depth) const override
    {
        PlacedBox box;
        box.kind = PlacedBox::Kind::Spacer;
        box.id = m_id;
        box.depth = depth;
        box.rect = QRectF(topLeft, QSizeF(m_width, m_height));
        out.record(std::move(box));
    }

private:
    double m_width;
    QString m_id;
};

class RuleBox final : public Box {
public:
    RuleBox(const Rule& rule, double room, QString id)
        : m_rule(rule)
        , m_id(std::move(id))
    {
        // A length of 0 or less fills the room, which also makes the offset 0 for every alignment.
        m_length = rule.length > 0 ? rule.length : room;
        m_offset = alignOffset(rule.align, room, m_length);
        m_height = std::max(0.0, rule.thickness);
    }

    void place(const Output& out, QPointF topLeft, int depth) const override
    {
        const QRectF rect(topLeft + QPointF(m_offset, 0), QSizeF(m_length, m_height));
        PlacedBox box;
        box.kind = PlacedBox::Kind::Rule;
        box.id = m_id;
        box.depth = depth;
        box.rect = rect;
        out.record(std::move(box));
        // The rule is recorded in any case; painting is skipped without a painter or with zero
        // thickness.
        if (QPainter* painter = out.inPoints(); painter && m_height > 0)
            painter->fillRect(rect, m_rule.color);
    }

private:
    Rule m_rule;
    QString m_id;
    double m_length = 0;
    double m_offset = 0;
};

class PageTextBox final : public Box {
public:
    PageTextBox(PositionedText text, LineText line, QString id)
        : m_text(std::move(text))
        , m_line(std::move(line))
        , m_id(std::move(id))
    {
    }

    // The position handed down by the stack is ignored, since the text carries its own place on
    // the page. The flow only decides which page that is.
    void place(const Output& out, QPointF, int depth) const override
    {
        std::vector<PlacedBox> recorded;
        // Boxes are collected locally first because placePositionedText takes no id; each gets
        // this block's id before it is passed on. If the caller collects no boxes, nothing is
        // recorded here either.
        Output local{out.boxes ? &recorded : nullptr, out.painter, out.space};
        placePositionedText(local, m_line, m_text, PlacedBox::Kind::PageText, depth);
        for (PlacedBox& box : recorded) {
            box.id = m_id;
            out.record(std::move(box));
        }
    }

private:
    PositionedText m_text;
    LineText m_line;
    QString m_id;
};

BoxPtr layoutContent(const Block& block, double width, FontContext& fonts, bool inFlow, double smallestScale)
{
    return std::visit(
        [&](const auto& content) -> BoxPtr {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, Paragraph>) {
                return layoutParagraph(content, width, fonts, block.id, smallestScale);
            } else if constexpr (std::is_same_v<T, Table>) {
                return layoutTable(content, width, fonts, block.id);
            } else if constexpr (std::is_same_v<T, Group>) {
                // A group never gets wider than its room: a width of 300 in a room of 500 is kept
                // and centred at offset 100, while 600 is reduced to 500.
                const double inner = content.width > 0 ? std::min(content.width, width) : width;
                BoxPtr stack = layoutStack(content.blocks, inner, fonts, inFlow, smallestScale);
                return std::make_shared<GroupBox>(std::move(stack), block.id, content.keepTogether,
                                                  alignOffset(content.align, width, inner), inner, false);
            } else if constexpr (std::is_same_v<T, Spacer>) {
                return std::make_shared<SpacerBox>(content.height, width, block.id);
            } else if constexpr (std::is_same_v<T, Rule>) {
                return std::make_shared<RuleBox>(content, width, block.id);
            } else if constexpr (std::is_same_v<T, SvgImage>) {
                return layoutSvg(content, width, fonts, block.id);
            } else {
                // Stops the build when a new kind of content is added to Block without a branch
                // here.
                static_assert(std::is_same_v<T, PageText>);
                const ResolvedStyle style = fonts.resolve(content.text.style);
                return std::make_shared<PageTextBox>(content.text, layoutLineText(content.text.text, style, fonts),
                                                     block.id);
            }
        },
        block.content);
}

} // namespace

BoxPtr layoutStack(const std::vector<Block>& blocks, double width, FontContext& fonts, bool inFlow,
                   double smallestScale)
{
    std::vector<StackItem> items;
    items.reserve(blocks.size());
    for (const Block& block : blocks) {
        // Negative spacing counts as 0, so items never overlap and the height used in split()
        // never shrinks. The inFlow flag decides whether the stack obeys page breaks.
        items.push_back({layoutContent(block, width, fonts, inFlow, smallestScale), std::max(0.0, block.spaceBefore),
                         std::max(0.0, block.spaceAfter), block.pageBreakBefore, block.keepWithNext});
    }
    return std::make_shared<StackBox>(std::move(items), inFlow);
}

// Blocks stand one below the other, so the widest one decides: extents of 30 to 200 and 50 to 120
// combine to 50 to 200.
Extent measureBlocks(const std::vector<Block>& blocks, FontContext& fonts)
{
    Extent extent;
    for (const Block& block : blocks) {
        const Extent e = std::visit(
            [&](const auto& content) -> Extent {
                using T = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<T, Paragraph>) {
                    return measureParagraph(content, fonts);
                } else if constexpr (std::is_same_v<T, Table>) {
                    return measureTable(content, fonts);
                } else if constexpr (std::is_same_v<T, Group>) {
                    // A group with a set width asks for exactly that, whatever it contains.
                    if (content.width > 0)
                        return {content.width, content.width};
                    return measureBlocks(content.blocks, fonts);
                } else if constexpr (std::is_same_v<T, Rule>) {
                    return {content.length, content.length};
                } else if constexpr (std::is_same_v<T, SvgImage>) {
                    return {content.width, content.width};
                } else {
                    // Spacers and page texts ask for no width. A new kind of content would also
                    // end up here without a build error, unlike in layoutContent.
                    return {};
                }
            },
            block.content);
        extent.min = std::max(extent.min, e.min);
        extent.max = std::max(extent.max, e.max);
    }
    return extent;
}

} // namespace plyx::pdf::detail
