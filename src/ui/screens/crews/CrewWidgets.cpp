/*
 * Draws a clickable name and a wrapping bar of tabs by hand, and holds two setters that skip
 * unchanged values. The link elides its text to the current width, so a new text and a resize both
 * recompute the tooltip. The bar stores a rectangle per tab; one placement routine yields both
 * these rectangles and the height for a width, so layout and drawing agree. Changes of label,
 * badge, font or width go through relayout(), and painting, hit tests and tooltips then read the
 * stored rectangles. Mouse and keyboard choices both end in setCurrentIndex(), which emits the
 * change.
 */
#include "ui/screens/crews/CrewWidgets.h"

#include "ui/Theme.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace plyx::ui {

NameLink::NameLink(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void NameLink::setLinkText(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    setAccessibleName(text);
    // A new text need not cause a resize, so the tooltip is recomputed here as well as in
    // resizeEvent().
    updateToolTip();
    updateGeometry();
    update();
}

void NameLink::setDanger(bool danger)
{
    if (danger == m_danger)
        return;
    m_danger = danger;
    update();
}

QSize NameLink::sizeHint() const
{
    // The 12 px cover the 5 px that paintEvent() leaves on both sides plus 2 px of slack: a text
    // 80 px wide asks for 92 px and has 82 px before it is cut.
    const QFontMetrics fm(font());
    // A little slack: the advance is rounded, the elision is not.
    return {fm.horizontalAdvance(text()) + 12, fm.height() + 10};
}

QSize NameLink::minimumSizeHint() const
{
    // A layout may squeeze the link to 40 px, which leaves 30 px for the elided text.
    return {40, sizeHint().height()};
}

void NameLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ThemePalette& p = currentPalette();
    const QColor colour = m_danger ? p.danger : p.primary;
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(rect().adjusted(5, 0, -5, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixel puts the middle of the 1 px pen on the middle of the edge pixels, so the
        // frame is sharp and stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void NameLink::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    updateToolTip();
}

void NameLink::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

QString NameLink::shownText() const
{
    // The 10 must equal the left and right insets of the text rectangle in paintEvent(), or the
    // text is cut too early or too late.
    return fontMetrics().elidedText(text(), Qt::ElideRight, width() - 10);
}

void NameLink::updateToolTip()
{
    setToolTip(shownText() == text() ? QString() : text());
}

namespace {

// The tab's padding around its label and badge, as the other tab bars of
// the program have it.
constexpr int kTabPadX = 14;
constexpr int kTabPadY = 8;
constexpr int kBadgeGap = 8;
constexpr int kTabGap = 4;
constexpr int kRowGap = 2;
// Reserved in the height of every tab, though drawn under the current one, so a choice changes no
// height.
constexpr int kUnderline = 2;

} // namespace

CategoryTabs::CategoryTabs(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CategoryTabs::setTabs(const QList<TabEntry>& tabs)
{
    // The badges are children of this widget, so clearing the list alone would leave the old
    // labels on screen.
    for (Tab& tab : m_tabs)
        delete tab.badge;
    m_tabs.clear();
    for (const TabEntry& entry : tabs) {
        Tab tab;
        tab.label = entry.label;
        tab.badge = new QLabel(this);
        tab.badge->setObjectName(entry.badgeName);
        tab.badge->setProperty("plyxRole", QStringLiteral("badge"));
        // A press or move over the badge goes to the bar itself, so the badge counts as part of
        // its tab.
        tab.badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child made after its parent was shown stays hidden until it is shown itself.
        tab.badge->show();
        m_tabs.push_back(tab);
    }
    // The index is kept, not the tab: with 4 current, a new list of five keeps 4 even if another
    // label stands there, and a list of three falls back to 0.
    if (m_tabs.empty())
        m_current = -1;
    else if (m_current < 0 || m_current >= count())
        m_current = 0;
    m_hovered = -1;
    relayout();
}

QString CategoryTabs::tabText(int index) const
{
    return index >= 0 && index < count() ? m_tabs[static_cast<std::size_t>(index)].label : QString();
}

void CategoryTabs::setTabText(int index, const QString& text)
{
    if (index < 0 || index >= count() || m_tabs[static_cast<std::size_t>(index)].label == text)
        return;
    m_tabs[static_cast<std::size_t>(index)].label = text;
    relayout();
}

QLabel* CategoryTabs::badge(int index) const
{
    return index >= 0 && index < count() ? m_tabs[static_cast<std::size_t>(index)].badge : nullptr;
}

void CategoryTabs::setBadgeText(int index, const QString& text)
{
    QLabel* label = badge(index);
    if (!label || label->text() == text)
        return;
    label->setText(text);
    // A count going from 9 to 10 can widen the badge, which shifts the tabs after it or wraps one
    // onto the next row.
    relayout();
}

QString CategoryTabs::tabToolTip(int index) const
{
    return index >= 0 && index < count() ? m_tabs[static_cast<std::size_t>(index)].tip : QString();
}

void CategoryTabs::setTabToolTip(int index, const QString& tip)
{
    if (index >= 0 && index < count())
        m_tabs[static_cast<std::size_t>(index)].tip = tip;
}

QRect CategoryTabs::tabRect(int index) const
{
    return index >= 0 && index < count() ? m_tabs[static_cast<std::size_t>(index)].rect : QRect();
}

int CategoryTabs::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_tabs[static_cast<std::size_t>(i)].rect.contains(pos))
            return i;
    }
    return -1;
}

void CategoryTabs::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    // Stored before the signal, so a slot that asks for currentIndex() gets the new tab.
    m_current = index;
    // The bold label of the chosen tab is wider.
    relayout();
    emit currentChanged(index);
}

QFont CategoryTabs::labelFont(bool selected) const
{
    QFont f = font();
    if (selected)
        f.setWeight(QFont::DemiBold);
    return f;
}

QSize CategoryTabs::tabSize(const Tab& tab) const
{
    // Measured bold, so choosing a tab never moves the others.
    const QFontMetrics fm(labelFont(true));
    const QSize badge = tab.badge->sizeHint();
    // A label of 100 px with a badge of 20 px gives 14 + 100 + 8 + 20 + 14 = 156 px.
    const int width = kTabPadX + fm.horizontalAdvance(tab.label) + kBadgeGap + badge.width() + kTabPadX;
    const int height = std::max(fm.height(), badge.height()) + 2 * kTabPadY + kUnderline;
    return {width, height};
}

// Fills rows from left to right and starts a new one when a tab no longer fits. At width 300 three
// tabs of 140 by 36 land at x 0, x 144 and, since 288 + 140 exceeds 300, at x 0 of a second row
// with y 38; the result is 74. A null rects only measures.
int CategoryTabs::place(int width, std::vector<QRect>* rects) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const Tab& tab : m_tabs) {
        const QSize size = tabSize(tab);
        // Without x > 0 a tab wider than the whole bar would wrap away from an empty row; this way
        // it takes a row of its own.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + kRowGap;
            rowHeight = 0;
        }
        if (rects)
            rects->emplace_back(QPoint(x, y), size);
        x += size.width() + kTabGap;
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

void CategoryTabs::relayout()
{
    std::vector<QRect> rects;
    place(width(), &rects);
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        Tab& tab = m_tabs[i];
        tab.rect = rects[i];
        const QSize badge = tab.badge->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1. The badge is centred in the
        // height above the underline.
        tab.badge->setGeometry(tab.rect.right() + 1 - kTabPadX - badge.width(),
                               tab.rect.top() + (tab.rect.height() - kUnderline - badge.height()) / 2, badge.width(),
                               badge.height());
    }
    updateGeometry();
    update();
}

QSize CategoryTabs::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const Tab& tab : m_tabs) {
        const QSize size = tabSize(tab);
        // The gap after the last tab is counted too, so this width holds all tabs in one row when
        // place() is given it.
        width += size.width() + kTabGap;
        height = std::max(height, size.height());
    }
    return {width, height};
}

QSize CategoryTabs::minimumSizeHint() const
{
    int width = 0;
    for (const Tab& tab : m_tabs)
        width = std::max(width, tabSize(tab).width());
    // The narrowest bar still shows its widest tab whole, with the height that the wrapping then
    // needs.
    return {width, heightForWidth(width)};
}

int CategoryTabs::heightForWidth(int width) const
{
    return place(width, nullptr);
}

bool CategoryTabs::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const int at = tabAt(static_cast<QHelpEvent*>(event)->pos());
        // Passing the tab's rectangle makes Qt hide the tip when the mouse moves on to another
        // tab.
        if (at >= 0 && !tabToolTip(at).isEmpty())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tabToolTip(at), this, tabRect(at));
        else
            QToolTip::hideText();
        return true;
    }
    // A theme or font change resizes the labels and badges.
    case QEvent::StyleChange:
    case QEvent::FontChange:
    // Sent when a badge changes its size hint, as this widget has no layout of its own. relayout()
    // calls updateGeometry(), which notifies the parent and not this widget, so it does not loop.
    case QEvent::LayoutRequest:
        relayout();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CategoryTabs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& p = currentPalette();
    for (int i = 0; i < count(); ++i) {
        const Tab& tab = m_tabs[static_cast<std::size_t>(i)];
        const bool selected = i == m_current;
        const QRect box = tab.rect.adjusted(0, 0, 0, -kUnderline);
        // The label ends kBadgeGap before the badge, whose place relayout() has already set.
        const QRect text(box.left() + kTabPadX, box.top(), tab.badge->x() - kBadgeGap - box.left() - kTabPadX,
                         box.height());
        painter.setFont(labelFont(selected));
        // The bar is a single keyboard stop, so the focus is drawn on the current tab.
        const bool focused = selected && hasFocus();
        painter.setPen(focused ? p.primary : selected || i == m_hovered ? p.text : p.muted);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, tab.label);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.primary);
            painter.drawRect(QRect(tab.rect.left(), tab.rect.bottom() + 1 - kUnderline, tab.rect.width(), kUnderline));
        }
        if (focused) {
            painter.setPen(QPen(p.primary, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
}

void CategoryTabs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CategoryTabs::mousePressEvent(QMouseEvent* event)
{
    // Other buttons and presses between the tabs count as no tab and go to the base class.
    const int at = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    if (at < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setCurrentIndex(at);
    event->accept();
}

void CategoryTabs::mouseMoveEvent(QMouseEvent* event)
{
    const int at = tabAt(event->position().toPoint());
    // Moves within one tab cost no repaint; they arrive without a button held because of the mouse
    // tracking.
    if (at != m_hovered) {
        m_hovered = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CategoryTabs::leaveEvent(QEvent* event)
{
    m_hovered = -1;
    update();
    QWidget::leaveEvent(event);
}

void CategoryTabs::keyPressEvent(QKeyEvent* event)
{
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        target = m_current - 1;
        break;
    case Qt::Key_Right:
        target = m_current + 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The keys stop at the ends: Left on tab 0 gives -1 and is dropped, as is Home or End without
    // tabs. The key is accepted even then, so a surrounding widget does not act on it.
    if (target >= 0 && target < count())
        setCurrentIndex(target);
    event->accept();
}

void setLabel(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setRole(QWidget* widget, const QString& role)
{
    if (widget->property("plyxRole").toString() == role)
        return;
    // An invalid QVariant removes the property. A style sheet does not re-evaluate property
    // selectors on its own, hence the repolish.
    widget->setProperty("plyxRole", role.isEmpty() ? QVariant() : QVariant(role));
    repolish(widget);
}

} // namespace plyx::ui
