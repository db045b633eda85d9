/*
 * Places widgets left to right and wraps them into lines whose widgets share a bottom edge. The
 * base class runs doLayout once without applying to learn the height for a width, and again with
 * applying to set geometry, so both answers come from the same arithmetic.
 */
#include "ui/controls/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace plyx::ui {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : ItemListLayout(parent)
    , m_hSpacing(horizontalSpacing)
    , m_vSpacing(verticalSpacing)
{
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QSize FlowLayout::minimumSize() const
{
    return largestMinimum();
}

QSize FlowLayout::sizeHint() const
{
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap is added only before the second and later shown items, so widths 100 and 50 with
        // a gap of 12 give 162.
        width += hint.width() + (shown++ > 0 ? m_hSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
        int x;
    };
    QList<Placed> line;
    int y = area.top();
    int lineHeight = 0;
    int x = area.left();

    // A line is buffered until it is complete, because the bottom edge depends on its tallest
    // item.
    const auto finishLine = [&] {
        if (apply) {
            for (const Placed& p : line)
                p.item->setGeometry(QRect(QPoint(p.x, y + lineHeight - p.size.height()), p.size));
        }
        line.clear();
    };

    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is narrowed to it, even below its own minimum, and the floor
        // of 1 keeps the width positive when the area has none.
        size.setWidth(std::min(size.width(), std::max(1, area.width())));
        // QRect::right() is left + width - 1, hence the + 1: in an area 200 wide starting at 0, an
        // item of 88 at x 112 still fits and one of 89 wraps. The first item of a line is placed
        // without this test.
        if (!line.isEmpty() && x + size.width() > area.right() + 1) {
            finishLine();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
            x = area.left();
        }
        line.append({item, size, x});
        x += size.width() + m_hSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    finishLine();
    const QMargins m = contentsMargins();
    // The top margin is already in y, which started at area.top(), so only the bottom one is
    // added.
    return y + lineHeight - rect.top() + m.bottom();
}

} // namespace plyx::ui
