/*
 * Shows registry rows in a table whose tick boxes and row buttons are painted, and turns clicks
 * and keys into requests to the owner instead of changing records. Mouse events reach the column
 * delegates through the view; a button click ends in trigger(), which Enter, Delete and a double
 * click share, while ticks go through the model's setData(). One geometry function serves both
 * painting and hit testing, so the two agree. setRegistryModel() has to come before the table can
 * do anything useful; from then on fitColumns() splits the width again at each viewport resize.
 */
#include "ui/screens/registry/RegistryTableView.h"

#include "ui/Theme.h"
#include "ui/screens/registry/RegistryTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Height of a row: the 26-pixel buttons sit centred in it with 6 pixels above and below.
constexpr int kRowHeight = 38;
constexpr int kTickWidth = 40;
constexpr int kButtonHeight = 26;
constexpr int kButtonPadding = 10;
constexpr int kButtonGap = 6;
// Used for the text indent, the margin around the buttons and the caption reserve in fitColumns();
// a change here moves them all together.
constexpr int kCellPadding = 8;
constexpr int kButtonFontPixels = 13;
// The least a squeezed column keeps in a narrow window.
constexpr int kSqueezedWidth = 48;

const QString kEditText = u"Изменить"_s;
const QString kDeleteText = u"Удалить"_s;

// Keeps the family and style of the base font but fixes the size, so button widths do not follow
// the table's font size.
QFont buttonFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(kButtonFontPixels);
    return font;
}

int buttonWidth(const QFontMetrics& fm, const QString& text)
{
    return fm.horizontalAdvance(text) + 2 * kButtonPadding;
}

// The one place that knows where a button lies: the delegate paints with it and buttonRect()
// hit-tests with it. Delete starts after Edit: in a cell at x = 500 with an 80-pixel Edit button,
// Edit starts at 508 and Delete at 594.
QRect buttonRectIn(const QRect& cell, const QFont& font, RegistryTableView::RowAction action)
{
    const QFontMetrics fm(buttonFont(font));
    const int top = cell.top() + (cell.height() - kButtonHeight) / 2;
    const int editWidth = buttonWidth(fm, kEditText);
    if (action == RegistryTableView::RowAction::Edit)
        return {cell.left() + kCellPadding, top, editWidth, kButtonHeight};
    return {cell.left() + kCellPadding + editWidth + kButtonGap, top, buttonWidth(fm, kDeleteText), kButtonHeight};
}

// Every cell: the text indented as far as the captions above it, cut with
// an ellipsis; a cut text shows itself whole as a tooltip, a whole one none.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Rows are current as a whole; a focus frame around one cell would
    // suggest the cell can be edited.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.state &= ~QStyle::State_HasFocus;
        // The text is taken out so that the style draws just the background and selection; it is
        // then drawn by hand with this class's own indent and cut.
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (text.isEmpty())
            return;
        const QRect room = textRect(option.rect);
        painter->save();
        painter->setFont(opt.font);
        // The Normal colour group is asked for by name, so the text keeps its active colours when
        // the window loses focus.
        painter->setPen(opt.palette.color(QPalette::Normal, (opt.state & QStyle::State_Selected)
                                                                ? QPalette::HighlightedText
                                                                : QPalette::Text));
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, room.width()));
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The limit is the padded width that paint() cuts to: in a 100-pixel column a text of 84
        // pixels is whole and one of 85 gets a tooltip. Hiding clears a tooltip left from a
        // neighbouring cell.
        if (text.isEmpty() || option.fontMetrics.horizontalAdvance(text) <= textRect(option.rect).width()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), text, view);
        return true;
    }

private:
    static QRect textRect(const QRect& cell) { return cell.adjusted(kCellPadding, 0, -kCellPadding, 0); }
};

// The tick box, centred in its column; a click anywhere in the cell ticks
// or unticks, which is easier to hit than the box alone.
class TickDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in two steps: the cell background with check box and text taken out, then the box
    // alone in the middle. Left in, the style would draw a second box at its own place.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.state &= ~QStyle::State_HasFocus;
        const bool ticked = opt.checkState == Qt::Checked;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        QStyleOptionViewItem box(option);
        const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
        box.rect = QRect(0, 0, size, size);
        box.rect.moveCenter(option.rect.center());
        // Built anew from enabled and on or off, so selection, hover and focus do not alter the
        // look of the box.
        box.state = (option.state & QStyle::State_Enabled) | (ticked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    // Asks for the opposite of the shown state on a left release inside the cell. The box is not
    // flipped here: setData() passes the wish on, and painting follows whatever the model then
    // reports.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const auto type = event->type();
        if (type == QEvent::MouseButtonDblClick)
            return true;
        if (type != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        const bool ticked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

// The row buttons: painted as the theme's small buttons ("Удалить" in the
// danger colour), pressed by a click inside them.
class RowActionsDelegate final : public CellDelegate {
public:
    // The view is both the parent, which deletes this delegate, and the source of the hover state
    // and the hit test.
    explicit RowActionsDelegate(RegistryTableView* view)
        : CellDelegate(view)
        , m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        background.text.clear();
        background.state &= ~QStyle::State_HasFocus;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const ThemePalette& p = currentPalette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setFont(buttonFont(option.font));
        // With nothing hovered the row is -1, which equals no index.row(), so the default action
        // Edit lights no button.
        const RegistryTableView::ButtonHit& hovered = m_view->hoveredButton();
        for (const auto action : {RegistryTableView::RowAction::Edit, RegistryTableView::RowAction::Delete}) {
            const bool danger = action == RegistryTableView::RowAction::Delete;
            // Half a pixel in on each side puts the 1-pixel pen on pixel centres; without it
            // antialiasing would smear the border over two pixels.
            const QRectF r = QRectF(buttonRectIn(option.rect, option.font, action)).adjusted(0.5, 0.5, -0.5, -0.5);
            const bool hot = hovered.row == index.row() && hovered.action == action;
            painter->setPen(QPen(danger ? p.danger : p.border, 1));
            painter->setBrush(hot ? p.page : p.surface);
            painter->drawRoundedRect(r, 5, 5);
            painter->setPen(danger ? p.danger : p.text);
            painter->drawText(r, Qt::AlignCenter, danger ? kDeleteText : kEditText);
        }
        painter->restore();
    }

    // The width is the one fitColumns() gives this column; the height fits the taller of button
    // and text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {m_view->actionsWidth(), std::max(kButtonHeight, option.fontMetrics.height())};
    }

    // Takes presses, releases and double clicks on a button, whichever mouse button made them, but
    // acts on a left release alone. Beside the buttons it returns false and leaves the event to
    // the view.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const RegistryTableView::ButtonHit hit = m_view->buttonAt(mouse->position().toPoint());
        if (hit.row < 0)
            return false;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            m_view->trigger(hit.action, hit.row);
        return true;
    }

private:
    RegistryTableView* m_view;
};

} // namespace

RegistryTableView::RegistryTableView(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell opens an editor, yet mouse events still reach the delegates' editorEvent(), which
    // the tick box and the buttons depend on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; arrows move inside it.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setAlternatingRowColors(true);
    // Without tracking, move events come just while a mouse button is held, and the row buttons
    // would not light up under the pointer.
    setMouseTracking(true);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    // The sort mark is part of the caption text, so the header's own arrow stays off.
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    // Lower than the narrowest widths fitColumns() aims for: 40 for the tick column and 48 for a
    // squeezed one.
    header->setMinimumSectionSize(24);
    header->setTextElideMode(Qt::ElideRight);
    // Translates the clicked column into a field: section 3 is field 2, while the tick and button
    // columns give -1 and are ignored. Nothing is sorted here; the callback's owner does that.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_model || !m_onSort)
            return;
        const int field = m_model->fieldOf(section);
        if (field >= 0 && m_model->fields()[static_cast<std::size_t>(field)].sortable)
            m_onSort(field);
    });
    setItemDelegate(new CellDelegate(this));
}

RegistryTableView::~RegistryTableView() = default;

// Expects a non-null model, which the view does not come to own. The place of the buttons column
// follows from the number of fields.
void RegistryTableView::setRegistryModel(RegistryTableModel* model)
{
    m_model = model;
    setModel(model);
    // setItemDelegateForColumn() takes no ownership, so it is the view, as their parent, that
    // deletes these delegates.
    setItemDelegateForColumn(RegistryTableModel::kTickColumn, new TickDelegate(this));
    setItemDelegateForColumn(model->actionsColumn(), new RowActionsDelegate(this));
    // Stops the user from dragging the columns; fitColumns() can still set widths in code.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitColumns();
}

void RegistryTableView::setOnRowAction(std::function<void(RowAction action, const QString& id)> onAction)
{
    m_onAction = std::move(onAction);
}

void RegistryTableView::setOnSortRequested(std::function<void(int field)> onSort)
{
    m_onSort = std::move(onSort);
}

// Padding, Edit, gap, Delete, padding: texts of 60 and 50 pixels give 8 + 80 + 6 + 70 + 8 = 172.
// It has to stay in step with buttonRectIn(), or Delete would run past the cell.
int RegistryTableView::actionsWidth() const
{
    const QFontMetrics fm(buttonFont(font()));
    return 2 * kCellPadding + buttonWidth(fm, kEditText) + kButtonGap + buttonWidth(fm, kDeleteText);
}

// A row out of range gives an empty rectangle, which contains no point.
QRect RegistryTableView::buttonRect(int row, RowAction action) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return {};
    return buttonRectIn(visualRect(m_model->index(row, m_model->actionsColumn())), font(), action);
}

// Finds the cell first, which takes scrolling into account, then tests the button rectangles in
// it. The padding and the gap between the buttons count as no hit and give row -1.
RegistryTableView::ButtonHit RegistryTableView::buttonAt(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!m_model || !index.isValid() || index.column() != m_model->actionsColumn())
        return {};
    for (const auto action : {RowAction::Edit, RowAction::Delete}) {
        if (buttonRect(index.row(), action).contains(viewportPos))
            return {index.row(), action};
    }
    return {};
}

QString RegistryTableView::idAt(int row) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return {};
    return m_model->row(row).id;
}

// Common end of button clicks, keys and double clicks; a row without an id is ignored. The current
// column is kept if it is 1 or more, while the tick column and the -1 of no current index both
// become 1, the first data column.
void RegistryTableView::trigger(RowAction action, int row)
{
    // Fetched before the callback runs, as that may refresh the model and shift the rows.
    const QString id = idAt(row);
    if (id.isEmpty())
        return;
    // The keyboard comes back to this row when the form or question is done.
    setCurrentIndex(m_model->index(row, std::max(1, currentIndex().column())));
    // Runs a local copy, so replacing m_onAction from inside the callback does not destroy the
    // function while it executes.
    if (const auto onAction = m_onAction)
        onAction(action, id);
}

void RegistryTableView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Enter on the number pad carries KeypadModifier and counts as plain; combinations with Ctrl,
    // Shift or Alt go to the base class.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (current.isValid() && plain) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            trigger(RowAction::Edit, current.row());
            event->accept();
            return;
        case Qt::Key_Delete:
            trigger(RowAction::Delete, current.row());
            event->accept();
            return;
        // Takes the same road as a click on the box, whatever column is current: the opposite
        // state is asked for through setData().
        case Qt::Key_Space: {
            const QModelIndex tick = m_model->index(current.row(), RegistryTableModel::kTickColumn);
            const bool ticked = tick.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            m_model->setData(tick, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            return;
        }
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

// Coming in by keyboard with no current row goes to the first one, so Enter and Delete have a
// target. A mouse click is left out because it picks its own row.
void RegistryTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (m_model && !currentIndex().isValid() && m_model->rowCount() > 0 && event->reason() != Qt::MouseFocusReason)
        setCurrentIndex(m_model->index(0, 1));
}

void RegistryTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // fieldOf() is -1 for the tick and button columns, so their double clicks go to the base class
    // instead of asking for an edit.
    if (m_model && index.isValid() && m_model->fieldOf(index.column()) >= 0 && event->button() == Qt::LeftButton) {
        trigger(RowAction::Edit, index.row());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void RegistryTableView::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(buttonAt(event->position().toPoint()));
    QTableView::mouseMoveEvent(event);
}

// The pointer can leave straight from a button with no further move event, which would leave that
// button lit.
void RegistryTableView::leaveEvent(QEvent* event)
{
    setHovered({});
    QTableView::leaveEvent(event);
}

// Repaints the buttons cell of the old row and the new one after m_hovered has changed, since the
// delegate reads it while painting. The old row is checked against rowCount() because a refresh
// may have removed it meanwhile.
void RegistryTableView::setHovered(const ButtonHit& hit)
{
    if (hit.row == m_hovered.row && hit.action == m_hovered.action)
        return;
    const int before = m_hovered.row;
    m_hovered = hit;
    for (const int row : {before, hit.row}) {
        if (m_model && row >= 0 && row < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(row, m_model->actionsColumn())));
    }
    if (hit.row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// Splits the viewport width among the columns. Fixed columns are served first; the flexible ones
// share the rest by weight or, if their minimums do not fit, are squeezed. Without a model it
// returns, which covers resizes before setRegistryModel().
void RegistryTableView::fitColumns()
{
    if (!m_model)
        return;
    const std::vector<RegistryField>& fields = m_model->fields();
    // No caption is cut while there is room: a column is never narrower
    // than its caption with the sort mark and the header's padding.
    QFont captionFont = horizontalHeader()->font();
    captionFont.setWeight(QFont::DemiBold);
    const QFontMetrics captionMetrics(captionFont);
    // The mark is reserved for each sortable field, sorted or not, so a change of sort does not
    // change the widths. Caption and mark of 80 pixels ask for 80 + 16 + 4 = 100.
    const auto captionWidth = [&](const RegistryField& f) {
        const QString caption = f.sortable ? f.caption + u" ▼"_s : f.caption;
        return captionMetrics.horizontalAdvance(caption) + 2 * kCellPadding + 4;
    };

    std::vector<int> widths(fields.size(), 0);
    std::vector<int> minimum(fields.size(), 0);
    std::vector<std::size_t> flexible;
    // A 1000-pixel viewport with 172 for the buttons leaves 788. In a very narrow window this
    // turns negative, and flexible columns are then squeezed.
    int room = viewport()->width() - kTickWidth - actionsWidth();
    int minimumTotal = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].fixedWidth > 0) {
            widths[i] = std::max(fields[i].fixedWidth, captionWidth(fields[i]));
            room -= widths[i];
        } else {
            minimum[i] = std::max(fields[i].minWidth, captionWidth(fields[i]));
            minimumTotal += minimum[i];
            flexible.push_back(i);
        }
    }

    if (!flexible.empty() && room < minimumTotal) {
        // A narrow window: rather than a horizontal scroll bar that hides
        // the row buttons, the columns after the name give up their room
        // (down to kSqueezedWidth), then the name does; captions are cut.
        const std::size_t name = flexible.front();
        // Example: minimums 200 (name), 148 and 98 with room 346. The shortage is 100 and the
        // others can give 100 + 50 = 150, so they give 100 * 100 / 150 = 66 and 50 * 100 / 150 =
        // 33. The last pixel comes from the name: 199 + 82 + 65 = 346.
        int shortage = minimumTotal - room;
        int giveable = 0;
        for (const std::size_t i : flexible) {
            if (i != name)
                giveable += std::max(0, minimum[i] - kSqueezedWidth);
        }
        const int fromOthers = std::min(shortage, giveable);
        int taken = 0;
        for (const std::size_t i : flexible) {
            widths[i] = minimum[i];
            // With nothing to give, the division below would be by zero; the columns keep their
            // minimum and the whole shortage falls on the name.
            if (i == name || giveable == 0)
                continue;
            const int give = std::max(0, minimum[i] - kSqueezedWidth) * fromOthers / giveable;
            widths[i] -= give;
            taken += give;
        }
        shortage -= taken;
        widths[name] = std::max(kSqueezedWidth, widths[name] - shortage);
    } else {
        // Shares by weight; a column below its minimum takes the minimum
        // and the others share what is left.
        bool settled = false;
        // Example: room 600, weights 3, 1, 1 and minimums 100, 150, 100. The second share is 120,
        // below 150, so that column takes 150 and leaves. The next pass splits 450 by 3 and 1 into
        // 337 and 112, and the spare pixel makes the first 338.
        while (!settled && !flexible.empty()) {
            settled = true;
            int weights = 0;
            for (const std::size_t i : flexible)
                weights += std::max(1, fields[i].weight);
            for (auto it = flexible.begin(); it != flexible.end(); ++it) {
                if (room * std::max(1, fields[*it].weight) / std::max(1, weights) < minimum[*it]) {
                    widths[*it] = minimum[*it];
                    room -= minimum[*it];
                    // Erasing invalidates the iterator and changes the other shares, so the pass
                    // starts over. Room covers the minimums on entry and each removal takes out
                    // exactly one minimum, so the last column left still fits and the list does
                    // not run empty.
                    flexible.erase(it);
                    settled = false;
                    break;
                }
            }
            if (!settled)
                continue;
            int given = 0;
            for (const std::size_t i : flexible) {
                widths[i] = room * std::max(1, fields[i].weight) / weights;
                given += widths[i];
            }
            // The rounding goes to the first share (the name), so the
            // columns end exactly at the right edge.
            widths[flexible.front()] += room - given;
        }
    }

    QHeaderView* header = horizontalHeader();
    header->resizeSection(RegistryTableModel::kTickColumn, kTickWidth);
    for (std::size_t i = 0; i < fields.size(); ++i)
        header->resizeSection(RegistryTableModel::columnOf(static_cast<int>(i)), widths[i]);
    header->resizeSection(m_model->actionsColumn(), actionsWidth());
}

bool RegistryTableView::viewportEvent(QEvent* event)
{
    // The viewport narrows when the vertical scroll bar comes.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return QTableView::viewportEvent(event);
}

void RegistryTableView::setEmptyText(const QString& text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    // The text is painted on the viewport, so that is the widget to repaint.
    viewport()->update();
}

void RegistryTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_model || m_model->rowCount() > 0 || m_emptyText.isEmpty())
        return;
    // Opened after the base class has finished painting the viewport, so the text lies on top of
    // the empty table.
    QPainter painter(viewport());
    painter.setPen(currentPalette().muted);
    const QRect area = viewport()->rect().adjusted(24, 24, -24, -24);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

// Room for twelve rows, 12 * 38 = 456 pixels, with the header not counted.
QSize RegistryTableView::sizeHint() const
{
    return {800, 12 * kRowHeight};
}

} // namespace plyx::ui
