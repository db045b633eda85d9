/*
 * Floats a list of suggestions in a window of its own while the keyboard stays in the line edit.
 * SuggestionInput holds the entries and the highlight that counts: updateList asks the subclass
 * for entries, then hides the popup or fills, highlights and shows it. SuggestionPopup displays
 * the rows, works out its place from the anchor and reports a press by row number, which the input
 * passes to takeEntry. The popup is created when first needed, and while open it follows the
 * anchor through event filters on the anchor and its ancestors up to the window.
 */
#include "ui/controls/SuggestionPopup.h"

#include "ui/Theme.h"
#include "ui/controls/KeyboardNavigation.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace plyx::ui {
namespace {

constexpr int kRowPadding = 7;
constexpr int kSidePadding = 10;

// Blends channel by channel: share 0 gives a, 1 gives b. A share of 0.14 between channel values
// 1.0 and 0.0 gives 0.86.
QColor mix(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                            static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                            static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

// Draws entries in the theme's colours: the highlighted one on a tint with
// an accent bar, the create entry below a line in the accent colour.
class SuggestionDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ThemePalette& p = currentPalette();
        const bool create = index.data(SuggestionPopup::kCreateRole).toBool();
        QRect r = option.rect;
        // The view paints its rows with the same painter, so the pen and font set here must not
        // leak into the next row.
        painter->save();
        if (create) {
            painter->setPen(p.border);
            painter->drawLine(r.left(), r.top(), r.right(), r.top());
            // The line takes the top pixel; sizeHint adds that pixel back, so the text keeps the
            // height it has in other rows.
            r.adjust(0, 1, 0, 0);
        }
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(r, mix(p.surface, p.primary, 0.14));
            painter->fillRect(QRect(r.left(), r.top(), 3, r.height()), p.primary);
        }
        QFont font = option.font;
        if (create || index.data(SuggestionPopup::kStrongRole).toBool())
            font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        const QFontMetrics fm(font);
        const QRect textArea = r.adjusted(kSidePadding, 0, -kSidePadding, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QString detail = index.data(SuggestionPopup::kDetailRole).toString();
        const int textWidth = std::min(fm.horizontalAdvance(text), textArea.width());
        painter->setPen(create ? p.primary : p.text);
        painter->drawText(QRect(textArea.left(), textArea.top(), textWidth, textArea.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(text, Qt::ElideRight, textArea.width()));
        // The detail needs room after a 12 px gap. In a 200 px area a 150 px text leaves it 38 px,
        // while a 190 px text leaves none and the detail is dropped.
        if (!detail.isEmpty() && textWidth + 12 < textArea.width()) {
            QFont small = option.font;
            // pixelSize() is -1 for a font set in points, and the lower bound then gives 11; a 14
            // px font gives 12.
            small.setPixelSize(std::max(11, option.font.pixelSize() - 2));
            painter->setFont(small);
            const QFontMetrics sfm(small);
            const QRect detailArea(textArea.left() + textWidth + 12, textArea.top(), textArea.width() - textWidth - 12,
                                   textArea.height());
            painter->setPen(p.muted);
            painter->drawText(detailArea, Qt::AlignVCenter | Qt::AlignLeft,
                              sfm.elidedText(detail, Qt::ElideRight, detailArea.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool create = index.data(SuggestionPopup::kCreateRole).toBool();
        const QFontMetrics fm(option.font);
        // A font 17 px high gives rows of 17 + 14 = 31 px, and 32 px for the create entry with its
        // line.
        return QSize(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kSidePadding,
                     fm.height() + 2 * kRowPadding + (create ? 1 : 0));
    }
};

} // namespace

SuggestionPopup::Placement SuggestionPopup::place(const QRect& anchor, int windowHeight, int contentHeight)
{
    const int roomBelow = windowHeight - (anchor.y() + anchor.height());
    const int roomAbove = anchor.y();
    Placement placement;
    // An input at y = 650, 30 px high, in an 800 px window has 120 px below and 650 above, so the
    // list opens upwards. Its limit is 320, and 200 px of content starts at 650 - 2 - 200 = 448.
    // With 70 px below and 50 above it stays below, as the room above is not larger.
    placement.upwards = roomBelow < kOpenUpBelow && roomAbove > roomBelow;
    const int room = placement.upwards ? roomAbove : roomBelow;
    // The lower bound can exceed the room: 70 px less the margin is 62, yet the limit is 120. The
    // list may then reach past the window's edge, which works because it is a window itself.
    placement.maxHeight = std::clamp(room - kRoomMargin, kMinHeight, kMaxHeight);
    const int height = std::min(contentHeight, placement.maxHeight);
    const int y = placement.upwards ? anchor.y() - kGap - height : anchor.y() + anchor.height() + kGap;
    placement.geometry = QRect(anchor.x(), y, anchor.width(), height);
    return placement;
}

SuggestionPopup::SuggestionPopup(QWidget* anchor)
    : QListWidget(nullptr)
    , m_anchor(anchor)
{
    // A window of its own, owned by the anchor's window: never clipped by
    // it, stacked above it, and not blocked when that window is modal.
    setParent(anchor->window(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    // Showing the list must not activate its window, or the input would lose the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("suggestionPopup"));
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new SuggestionDelegate(this));
    // Mouse events arrive at the viewport, so the filter there sees them before the list's own
    // handling.
    viewport()->installEventFilter(this);
}

SuggestionPopup::~SuggestionPopup()
{
    watchAncestors(false);
}

void SuggestionPopup::setItems(const QList<SuggestionItem>& items)
{
    // The highlight is kept by position, not by entry, so after a change it may stand on a
    // different text.
    const int keep = highlight();
    m_items = items;
    // takeItem hands the row over to the caller, so it has to be deleted here.
    while (count() > items.size())
        delete takeItem(count() - 1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QListWidgetItem* row = i < count() ? item(static_cast<int>(i)) : nullptr;
        if (!row) {
            // Constructing the row with the list as parent appends it, so count() grows along with
            // i.
            row = new QListWidgetItem(this);
        }
        row->setText(items[i].text);
        row->setData(kDetailRole, items[i].detail);
        row->setData(kCreateRole, items[i].create);
        row->setData(kStrongRole, items[i].strong);
        row->setToolTip(items[i].detail.isEmpty() ? QString() : items[i].text + QStringLiteral(" — ") + items[i].detail);
    }
    // For an empty list this passes 0, which setHighlight finds out of range and turns into no
    // current row.
    setHighlight(std::clamp(keep, 0, std::max(0, static_cast<int>(count()) - 1)));
    // The number of rows changes the height, and a list that opens upwards must also move to keep
    // its bottom edge at the input.
    if (isVisible())
        reposition();
}

void SuggestionPopup::setHighlight(int index)
{
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

void SuggestionPopup::popUp()
{
    if (!m_anchor)
        return;
    // The input may have moved to another window since the popup was built. The flags are passed
    // along because setParent without them would drop the window type and embed the list as an
    // ordinary child.
    if (parentWidget() != m_anchor->window()) {
        const Qt::WindowFlags flags = windowFlags();
        setParent(m_anchor->window(), flags);
    }
    reposition();
    watchAncestors(true);
    show();
    raise();
}

void SuggestionPopup::dismiss()
{
    watchAncestors(false);
    hide();
}

int SuggestionPopup::contentHeight()
{
    // Style sheet fonts and frames apply only once the widget is polished; measuring a list not
    // yet shown would otherwise use the wrong sizes.
    ensurePolished();
    int height = 2 * frameWidth();
    for (int row = 0; row < count(); ++row)
        height += sizeHintForRow(row);
    return height;
}

void SuggestionPopup::reposition()
{
    if (!m_anchor)
        return;
    QWidget* window = m_anchor->window();
    const QRect anchor(m_anchor->mapTo(window, QPoint(0, 0)), m_anchor->size());
    const Placement placement = place(anchor, window->height(), contentHeight());
    // The place is computed in the window's coordinates, but a top-level window is positioned on
    // the screen.
    setGeometry(QRect(window->mapToGlobal(placement.geometry.topLeft()), placement.geometry.size()));
}

void SuggestionPopup::watchAncestors(bool watch)
{
    // The old filters are removed first in either case, so repeated calls do not pile up and a
    // changed parent chain is picked up afresh. Widgets destroyed meanwhile have become null.
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    if (!watch || !m_anchor)
        return;
    for (QWidget* w = m_anchor; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
        if (w->isWindow())
            break;
    }
}

bool SuggestionPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex index = indexAt(mouse->position().toPoint());
                if (index.isValid())
                    emit entryPressed(index.row());
            }
            // Presses of other buttons and beside the rows are swallowed too, so the list itself
            // does not change its current row.
            return true;
        }
        // The second press of a double click arrives as MouseButtonDblClick, so swallowing it
        // means an entry is reported once.
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
            return true;
        return QListWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (isVisible())
            reposition();
        break;
    case QEvent::Hide:
        // Hiding an ancestor sends a hide event to the visible anchor as well, so watching for the
        // anchor's own is enough.
        if (watched == m_anchor)
            dismiss();
        break;
    default:
        break;
    }
    return QListWidget::eventFilter(watched, event);
}

SuggestionInput::SuggestionInput(QWidget* parent)
    : QLineEdit(parent)
{
    // textEdited fires for the user's edits but not for setText, so setting the text from code
    // does not open the list.
    connect(this, &QLineEdit::textEdited, this, [this] { updateList(true); });
}

SuggestionInput::~SuggestionInput()
{
    // The popup belongs to the window, not to this input, so it would outlive the input; the
    // pointer is null if the window has already deleted it.
    delete m_popup.data();
}

bool SuggestionInput::isListShown() const
{
    return m_popup && m_popup->isVisible();
}

int SuggestionInput::highlight() const
{
    return isListShown() ? m_highlight : -1;
}

void SuggestionInput::refreshEntries()
{
    updateList(false);
}

void SuggestionInput::setAutoFocus(bool autoFocus)
{
    if (autoFocus)
        autoFocusOnShow(this);
}

bool SuggestionInput::shouldShow(const QList<SuggestionItem>& entries) const
{
    return !entries.isEmpty();
}

void SuggestionInput::ensurePopup()
{
    // Waiting until the list is needed lets the input first be placed in its form, as the popup's
    // constructor looks up the window.
    if (m_popup)
        return;
    m_popup = new SuggestionPopup(this);
    connect(m_popup, &SuggestionPopup::entryPressed, this, &SuggestionInput::onEntryPressed);
}

void SuggestionInput::updateList(bool resetHighlight)
{
    if (resetHighlight)
        m_highlight = 0;
    // Nothing to show without focus; the picker's search is not free.
    if (!hasFocus()) {
        hideList();
        return;
    }
    m_entries = computeEntries();
    // If the list has shrunk below the highlight, it returns to the first entry: position 4 with 3
    // entries becomes 0.
    if (m_highlight >= m_entries.size())
        m_highlight = 0;
    if (!shouldShow(m_entries)) {
        hideList();
        return;
    }
    ensurePopup();
    m_popup->setItems(m_entries);
    // setItems keeps the popup's own row, so the input's highlight is applied afterwards to bring
    // the two in line.
    m_popup->setHighlight(m_highlight);
    // A visible list was already repositioned by setItems.
    if (!m_popup->isVisible())
        m_popup->popUp();
}

void SuggestionInput::hideList()
{
    if (m_popup)
        m_popup->dismiss();
}

void SuggestionInput::onEntryPressed(int index)
{
    if (index >= 0 && index < m_entries.size())
        takeEntry(index);
}

bool SuggestionInput::event(QEvent* event)
{
    // Window shortcuts must not steal the list's keys while it is shown.
    if (event->type() == QEvent::ShortcutOverride && isListShown()) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Accepting the override makes Qt deliver the key as an ordinary press, and
            // keyPressEvent then acts on it.
            key->accept();
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(event);
}

void SuggestionInput::keyPressEvent(QKeyEvent* event)
{
    if (isListShown() && !m_entries.isEmpty()) {
        const int n = static_cast<int>(m_entries.size());
        switch (event->key()) {
        case Qt::Key_Down:
            m_highlight = (m_highlight + 1) % n;
            m_popup->setHighlight(m_highlight);
            event->accept();
            return;
        case Qt::Key_Up:
            // Adding n avoids a negative remainder: with 3 entries, Up from 0 gives (0 - 1 + 3) %
            // 3 = 2.
            m_highlight = (m_highlight - 1 + n) % n;
            m_popup->setHighlight(m_highlight);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            takeEntry(m_highlight);
            return;
        case Qt::Key_Escape:
            // An accepted key does not travel on to the parents, so the first Escape hides the
            // list and leaves an enclosing ModalDialog open.
            event->accept();
            hideList();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SuggestionInput::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    updateList(false);
}

void SuggestionInput::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes focus with this reason and gives it back on closing, so the list stays.
    if (event->reason() != Qt::PopupFocusReason)
        hideList();
}

} // namespace plyx::ui
