/*
 * Holds the layout items and turns Qt's layout calls into doLayout passes: heightForWidth only
 * measures, setGeometry places.
 */
#include "ui/controls/ItemListLayout.h"

namespace plyx::ui {

ItemListLayout::ItemListLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout()
{
    // A layout owns its items, but deleting an item leaves its widget alive.
    qDeleteAll(m_items);
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int ItemListLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    // Gives null for an index out of range, which Qt relies on when it walks a layout until null.
    return m_items.value(index);
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    // The caller takes over ownership of the returned item.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

bool ItemListLayout::hasHeightForWidth() const
{
    return true;
}

int ItemListLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

void ItemListLayout::setGeometry(const QRect& rect)
{
    // The base class records the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

QSize ItemListLayout::largestMinimum(int minWidth) const
{
    QSize size(minWidth, 0);
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

} // namespace plyx::ui
