/*
 * Opening and closing both run through setOpen: opening builds the content, dims and watches the
 * host window, sizes the dialog and shows it, and closing hides it and undoes those steps. The ✕
 * button, Escape and the window manager's close all end in requestClose, which only calls the
 * callback, so the dialog stays up until setOpen(false) arrives. Size and position come from
 * updateGeometryForWindow alone, which also runs on rebuild, on a width change and, through the
 * event filter, when the host window or the body's layout changes. Content is held in QPointers,
 * which turn null if a widget is destroyed elsewhere.
 */
#include "ui/controls/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace plyx::ui {
namespace {

// Dims the covered window whatever the style sheet says.
class DimOverlay final : public QWidget {
public:
    explicit DimOverlay(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("modalDimOverlay"));
        // Clicks pass through the overlay; it is the dialog's modality that keeps input from the
        // window beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Alpha 110 of 255 darkens the window by about 43 %.
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

} // namespace

ModalDialog::ModalDialog(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("modalDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowModality(Qt::ApplicationModal);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("modalHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 16, 14, 8);
    headerLayout->setSpacing(12);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("modalTitleLabel"));
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_closeButton = new QToolButton(header);
    m_closeButton->setObjectName(QStringLiteral("modalCloseButton"));
    m_closeButton->setText(QStringLiteral("✕"));
    m_closeButton->setAccessibleName(QStringLiteral("Закрыть"));
    m_closeButton->setToolTip(QStringLiteral("Закрыть"));
    // Escape closes from the keyboard; the button never takes the first focus.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    headerLayout->addWidget(m_title, 1);
    headerLayout->addWidget(m_closeButton, 0, Qt::AlignTop);
    connect(m_closeButton, &QToolButton::clicked, this, &ModalDialog::requestClose);
    m_layout->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("modalBodyScroll"));
    // The holder takes the viewport's width, so texts in the body wrap to it; this matters because
    // the horizontal scroll bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(m_scroll);
    holder->setObjectName(QStringLiteral("modalBodyHolder"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(24, 8, 24, 20);
    holderLayout->setSpacing(0);
    m_scroll->setWidget(holder);
    holder->installEventFilter(this);
    m_layout->addWidget(m_scroll);
}

ModalDialog::~ModalDialog()
{
    // The overlay is a child of the host window, not of this dialog, so it has to be deleted here.
    // The pointer is already null if the host went first.
    if (m_dim)
        delete m_dim.data();
}

void ModalDialog::setTitle(const QString& title)
{
    m_titleText = title;
    m_title->setText(title);
    setWindowTitle(title);
    setAccessibleName(title);
}

QString ModalDialog::title() const
{
    return m_titleText;
}

void ModalDialog::setOnClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
}

void ModalDialog::setContentFactory(ContentFactory factory)
{
    m_factory = std::move(factory);
}

void ModalDialog::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    // While closed only the flag changes; the next opening computes the geometry with it.
    if (m_open)
        updateGeometryForWindow();
}

int ModalDialog::widthFor(int windowWidth, bool wide)
{
    const int preferred = wide ? 1100 : 760;
    const double share = wide ? 0.96 : 0.92;
    // The fixed width wins once the window is large enough: normal width gives 759 for a window of
    // 826 px and 760 from 827 px on.
    return std::min(preferred, static_cast<int>(std::floor(windowWidth * share)));
}

int ModalDialog::maxBodyHeightFor(int windowHeight)
{
    // This limits the body alone; header and footer add to it, so the whole dialog may be taller
    // than 70 % of the window.
    return static_cast<int>(std::floor(windowHeight * 0.7));
}

void ModalDialog::setOpen(bool open)
{
    // Opening an open dialog keeps its content; rebuild() is the way to replace it.
    if (open == m_open)
        return;
    m_open = open;
    QWidget* host = hostWindow();
    if (open) {
        buildContent();
        if (host) {
            if (!m_dim)
                m_dim = new DimOverlay(host);
            m_dim->setGeometry(host->rect());
            m_dim->show();
            m_dim->raise();
            host->installEventFilter(this);
            m_watchedWindow = host;
        }
        // Runs after buildContent because the height is measured from the content, and before
        // show() so that the dialog appears at its final place.
        updateGeometryForWindow();
        show();
        raise();
        activateWindow();
        if (!focusWidget() && m_body) {
            // The first field takes the keyboard, as a secretary expects.
            for (QWidget* w = m_body->nextInFocusChain(); w && w != m_body; w = w->nextInFocusChain()) {
                // The focus chain is circular and covers the whole dialog, so widgets outside the
                // body are skipped and the loop ends on returning to the body. The mask test
                // accepts strong and wheel focus too, but not click-only focus.
                if (m_body->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    } else {
        // While this is set, closeEvent lets a close event through instead of turning it into
        // another request.
        m_closingForReal = true;
        hide();
        m_closingForReal = false;
        if (m_dim)
            m_dim->hide();
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = nullptr;
        // The content goes only after the dialog is hidden, so an emptied dialog is not seen.
        dropContent();
        // Not every window system hands activation back by itself; without
        // it the keyboard would stay with the hidden dialog.
        if (host && host->isVisible())
            host->activateWindow();
    }
}

void ModalDialog::rebuild()
{
    if (!m_open)
        return;
    // The old content must go first, since buildContent only adds to the layouts and overwrites
    // the pointers.
    dropContent();
    buildContent();
    updateGeometryForWindow();
}

void ModalDialog::buildContent()
{
    // Without a factory the dialog shows just its header.
    Content content = m_factory ? m_factory() : Content{};
    auto* holder = m_scroll->widget();
    if (content.body) {
        m_body = content.body;
        // Adding the body to the layout makes it a child of the holder, which owns it from here
        // on.
        holder->layout()->addWidget(content.body);
        m_body->installEventFilter(this);
        // During rebuild() the holder is already visible and a newly added child starts hidden.
        // Hidden widgets do not count in a layout's size, so without this call the geometry
        // computed next would miss the body.
        content.body->show();
    }
    if (!content.footer.isEmpty()) {
        auto* footer = new QWidget(this);
        footer->setObjectName(QStringLiteral("modalFooter"));
        footer->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(24, 12, 24, 16);
        row->setSpacing(10);
        row->addStretch(1);
        for (QWidget* button : content.footer)
            row->addWidget(button);
        m_layout->addWidget(footer);
        m_footer = footer;
    }
    m_defaultButton = content.defaultButton;
}

void ModalDialog::dropContent()
{
    // Deferred: the close often comes from a signal of a button inside.
    if (m_body) {
        m_body->removeEventFilter(this);
        m_body->hide();
        // Deletion waits for the event loop, so the old body is hidden and taken out of the layout
        // now; otherwise it would still count when the new content is measured.
        m_scroll->widget()->layout()->removeWidget(m_body);
        m_body->deleteLater();
        m_body = nullptr;
    }
    if (m_footer) {
        m_footer->hide();
        m_layout->removeWidget(m_footer);
        m_footer->deleteLater();
        m_footer = nullptr;
    }
    m_defaultButton = nullptr;
}

QWidget* ModalDialog::hostWindow() const
{
    // The parent is asked because the dialog is itself a top-level window and its own window()
    // would return the dialog.
    return parentWidget() ? parentWidget()->window() : nullptr;
}

QSize ModalDialog::hostSize() const
{
    if (const QWidget* host = hostWindow())
        return host->size();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return QSize(1280, 800);
}

void ModalDialog::updateGeometryForWindow()
{
    const QSize host = hostSize();
    const int width = widthFor(host.width(), m_wide);

    QWidget* holder = m_scroll->widget();
    QLayout* holderLayout = holder->layout();
    // Applies pending layout changes first, so that the measurements below are not stale.
    holderLayout->activate();
    // Wrapped text gets taller as it gets narrower, so the height is asked for the target width.
    // The dialog's full width fits here because the outer layout has no margins.
    const int contentHeight = holderLayout->hasHeightForWidth() ? holderLayout->totalHeightForWidth(width)
                                                                : holderLayout->totalSizeHint().height();
    m_scroll->setFixedHeight(std::min(contentHeight, maxBodyHeightFor(host.height())));

    // Must follow the fixed body height above, which is part of the total measured here.
    m_layout->activate();
    const int height = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width)
                                                     : m_layout->totalSizeHint().height();
    setFixedSize(width, height);

    QRect area;
    if (const QWidget* hostWidget = hostWindow())
        area = QRect(hostWidget->mapToGlobal(QPoint(0, 0)), hostWidget->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // For a host area starting at x = 100 and 1000 px wide, the centre is 599, and a 760 px dialog
    // starts at 599 - 380 = 219. With neither host nor screen the area is invalid and the position
    // stays as it is.
    if (area.isValid())
        move(area.center() - QPoint(width / 2, height / 2));
    if (m_dim && hostWindow())
        m_dim->setGeometry(hostWindow()->rect());
}

void ModalDialog::requestClose()
{
    // The callback may call setOpen(false) right away, even from a button inside the dialog,
    // because dropContent defers the deletion. Without a callback the request has no effect.
    if (m_onClose)
        m_onClose();
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestClose();
        event->accept();
        return;
    }
    // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; Ctrl+Enter
    // and the like go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A focused push or tool button is pressed by Enter, as on the web;
        // otherwise the content's default button, if it may be pressed.
        QWidget* focused = focusWidget();
        auto* button = qobject_cast<QAbstractButton*>(focused);
        // Check boxes and radio buttons are abstract buttons too, but fail this test, so Enter on
        // them reaches the default button. A disabled push or tool button still consumes the key.
        if (button && (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
            if (button->isEnabled())
                button->click();
            event->accept();
            return;
        }
        if (m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
            m_defaultButton->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ModalDialog::closeEvent(QCloseEvent* event)
{
    if (m_closingForReal || !m_open) {
        QWidget::closeEvent(event);
        return;
    }
    // The window manager's close is a request like the ✕ button.
    event->ignore();
    requestClose();
}

bool ModalDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        if (m_open)
            updateGeometryForWindow();
    } else if ((watched == m_body || watched == m_scroll->widget()) && event->type() == QEvent::LayoutRequest) {
        // A text that wraps anew or a row added to the body ends up here, and the dialog grows or
        // shrinks with it.
        if (m_open)
            updateGeometryForWindow();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace plyx::ui
