/*
 * Draws the bracket stages from SVG text side by side in a strip that scrolls sideways, and opens
 * an enlarged copy of one in a modal window. setDrawings feeds the two pictures, hides the first
 * stage when it is absent and refreshes an open zoom window. A click or key press on a picture
 * leads to zoom(), whose content factory builds a fresh picture from the chosen stage each time it
 * runs. The factory reads the remembered stage number, so that number has to be set before the
 * window opens.
 */
#include "ui/screens/parallel/BracketFigures.h"

#include "ui/controls/ModalDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace plyx::ui {

namespace {

const QString kStage1 = QStringLiteral("Первый этап");
const QString kStage2 = QStringLiteral("Второй этап");
constexpr double kZoomScale = 1.6;

// A click on the zoom window's body beside the drawing closes the window.
class OutsideClick : public QObject {
public:
    // The filter is a child of the body it serves, so it is destroyed with that body when the
    // window's content is replaced.
    OutsideClick(QWidget* body, QWidget* drawing, std::function<void()> close)
        : QObject(body)
        , m_drawing(drawing)
        , m_close(std::move(close))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The QPointer turns null once the drawing is deleted; without it the geometry below would
        // be read from a dead widget.
        if (event->type() != QEvent::MouseButtonRelease || !m_drawing)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!widget || mouse->button() != Qt::LeftButton)
            return false;
        // Both the click and the drawing are mapped to window coordinates, because the drawing
        // moves inside the viewport as it is panned. The test is needed since SvgPicture passes
        // releases on to QWidget, which ignores them, so a click on the drawing also travels up to
        // the viewport watched here.
        const QPoint at = widget->mapTo(widget->window(), mouse->position().toPoint());
        const QRect drawing(m_drawing->mapTo(m_drawing->window(), QPoint(0, 0)), m_drawing->size());
        if (drawing.contains(at))
            return false;
        m_close();
        // Consumes the release, so the viewport doesn't handle it after the window has been told
        // to close.
        return true;
    }

private:
    QPointer<QWidget> m_drawing;
    std::function<void()> m_close;
};

} // namespace

// ---- SvgPicture ----------------------------------------------------------------------------

SvgPicture::SvgPicture(QWidget* parent)
    : QWidget(parent)
    , m_renderer(std::make_unique<QSvgRenderer>())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Defined here, where QSvgRenderer is a complete type, as the unique_ptr needs that to delete it.
SvgPicture::~SvgPicture() = default;

void SvgPicture::setDrawing(const BracketDrawing& drawing)
{
    // The SVG text alone decides whether the drawing changed; with equal text the passed width and
    // height are not looked at, and the reload and relayout are skipped.
    if (drawing.svg == m_svg)
        return;
    m_svg = drawing.svg;
    m_renderer->load(m_svg.toUtf8());
    m_natural = QSizeF(drawing.width, drawing.height);
    updateGeometry();
    // sizeHint() is computed from m_natural, so the new natural size must be stored before this
    // call.
    setFixedSize(sizeHint());
    update();
}

void SvgPicture::setScale(double scale)
{
    m_scale = scale;
    setFixedSize(sizeHint());
    update();
}

bool SvgPicture::isValidDrawing() const
{
    return m_renderer->isValid();
}

QSize SvgPicture::sizeHint() const
{
    // Rounds up so that a fractional size never cuts off the last pixel: a natural width of 301 at
    // scale 1.6 gives 481.6, hence 482.
    return {static_cast<int>(std::ceil(m_natural.width() * m_scale)),
            static_cast<int>(std::ceil(m_natural.height() * m_scale))};
}

void SvgPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawings are black on white like the printed page, in both themes.
    painter.fillRect(rect(), Qt::white);
    // The drawing is stretched to the whole widget, which is how the scale takes effect. Text that
    // failed to load leaves a plain white area.
    if (m_renderer->isValid())
        m_renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(width(), height())));
}

void SvgPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // A button pressed on the picture but released outside it does not count as a click, so the
    // user can still back out by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void SvgPicture::keyPressEvent(QKeyEvent* event)
{
    // Only pictures that accept focus act as buttons. The strip's pictures get StrongFocus, while
    // the enlarged copy keeps the default NoFocus and leaves these keys to the base class.
    if (focusPolicy() != Qt::NoFocus
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- BracketFigures ------------------------------------------------------------------------

BracketFigures::BracketFigures(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bracketFigures"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bracketFiguresScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // No vertical bar is needed because setDrawings() keeps the minimum height large enough for
    // the taller drawing.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(scroll);

    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(24);

    // Builds one stage column, heading line above picture, and returns its box; the picture and
    // heading label are handed back through the reference parameters, which fill the members.
    const auto makeStage = [this, row](const QString& heading, const QString& name, SvgPicture*& picture,
                                       QLabel*& label) {
        auto* box = new QWidget(row);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        label = new QLabel(heading, box);
        label->setObjectName(name + QStringLiteral("Heading"));
        label->setProperty("plyxRole", QStringLiteral("caption"));
        line->addWidget(label);
        auto* hint = new QLabel(QStringLiteral("— нажмите, чтобы увеличить"), box);
        hint->setProperty("plyxRole", QStringLiteral("muted"));
        line->addWidget(hint);
        line->addStretch(1);
        stack->addLayout(line);
        picture = new SvgPicture(box);
        picture->setObjectName(name);
        picture->setToolTip(QStringLiteral("Увеличить"));
        picture->setCursor(Qt::PointingHandCursor);
        picture->setFocusPolicy(Qt::StrongFocus);
        picture->setAccessibleName(heading);
        stack->addWidget(picture, 0, Qt::AlignLeft | Qt::AlignTop);
        stack->addStretch(1);
        return box;
    };
    m_stage1Box = makeStage(kStage1, QStringLiteral("bracketStage1"), m_stage1, m_stage1Heading);
    line->addWidget(m_stage1Box, 0, Qt::AlignTop);
    // Only the first stage's box is kept in a member, since the second stage is never hidden.
    line->addWidget(makeStage(kStage2, QStringLiteral("bracketStage2"), m_stage2, m_stage2Heading), 0, Qt::AlignTop);
    line->addStretch(1);
    scroll->setWidget(row);

    connect(m_stage1, &SvgPicture::clicked, this, [this] { zoom(1); });
    connect(m_stage2, &SvgPicture::clicked, this, [this] { zoom(2); });
}

void BracketFigures::setDrawings(const BracketDrawings& drawings)
{
    if (drawings.stage1)
        m_stage1->setDrawing(*drawings.stage1);
    // isVisibleTo(this) ignores whether the strip itself is on screen. Plain isVisible() would be
    // false for a strip not shown yet, and the comparison would then be wrong.
    if (m_stage1Box->isVisibleTo(this) != drawings.stage1.has_value())
        m_stage1Box->setVisible(drawings.stage1.has_value());
    m_stage2->setDrawing(drawings.stage2);
    // The block is as tall as the taller drawing; it scrolls only sideways.
    const int height = std::max(drawings.stage1 ? m_stage1->sizeHint().height() : 0, m_stage2->sizeHint().height())
        + m_stage2Heading->sizeHint().height() + 28;
    if (minimumHeight() != height)
        setMinimumHeight(height);
    // An open zoom window holds its own copy of the drawing, so it has to be rebuilt to show the
    // new one.
    if (m_zoom && m_zoom->isOpen())
        m_zoom->rebuild();
}

ModalDialog* BracketFigures::zoomWindow() const
{
    // Null while the window is closed, even though the object is kept for reuse.
    return m_zoom && m_zoom->isOpen() ? m_zoom : nullptr;
}

void BracketFigures::closeZoom()
{
    if (m_zoom)
        m_zoom->setOpen(false);
}

void BracketFigures::zoom(int stage)
{
    // Ignores unknown stage numbers, and the first stage while its box is hidden, since its
    // picture may be empty or outdated.
    if ((stage != 1 && stage != 2) || (stage == 1 && !m_stage1Box->isVisibleTo(this)))
        return;
    // Created on the first zoom and reused afterwards; as a child of this widget it is deleted
    // along with it.
    if (!m_zoom) {
        m_zoom = new ModalDialog(this);
        m_zoom->setObjectName(QStringLiteral("bracketZoom"));
        m_zoom->setWide(true);
        m_zoom->setOnClose([this] { closeZoom(); });
    }
    m_zoomStage = stage;
    m_zoom->setTitle(stage == 1 ? kStage1 : kStage2);
    // The lambda captures only this and looks up the stage and its picture when run, so a rebuild
    // picks up the current drawing.
    m_zoom->setContentFactory([this] {
        SvgPicture* shown = m_zoomStage == 1 ? m_stage1 : m_stage2;
        // The larger drawing pans inside a view that fits the window.
        auto* body = new QScrollArea;
        body->setObjectName(QStringLiteral("bracketZoomScroll"));
        body->setFrameShape(QFrame::NoFrame);
        body->setAlignment(Qt::AlignCenter);
        auto* picture = new SvgPicture;
        picture->setObjectName(QStringLiteral("bracketZoomDrawing"));
        // Dividing the shown size by its scale gives back the natural size, apart from the
        // rounding up in sizeHint(). The copy therefore gets enlarged from the natural size, not
        // from an already scaled one.
        picture->setDrawing(BracketDrawing{shown->svg(), shown->sizeHint().width() / shown->scale(),
                                           shown->sizeHint().height() / shown->scale()});
        // Must come before the body is measured below, as it fixes the picture's final width and
        // height.
        picture->setScale(kZoomScale);
        body->setWidget(picture);
        const QSize window = this->window()->size();
        const int width = ModalDialog::widthFor(window.width(), true) - 48;
        const int height = ModalDialog::maxBodyHeightFor(window.height()) - 8;
        // The view hugs a small drawing with 14 pixels to spare and stops at the window's limit
        // for a large one. A picture 482 wide asks for 496; if only 400 is available, the view is
        // 400 wide and the rest is reached by scrolling.
        body->setFixedSize(std::min(width, picture->width() + 14), std::min(height, picture->height() + 14));
        auto* filter = new OutsideClick(body, picture, [this] { closeZoom(); });
        // Installed on the viewport because that is the widget surrounding the drawing, where
        // clicks beside it land.
        body->viewport()->installEventFilter(filter);
        auto* close = new QPushButton(QStringLiteral("Закрыть"));
        close->setObjectName(QStringLiteral("bracketZoomCloseButton"));
        connect(close, &QPushButton::clicked, this, [this] { closeZoom(); });
        return ModalDialog::Content{body, {close}, close};
    });
    // Opened last, once the stage, title and factory all describe the requested drawing.
    m_zoom->setOpen(true);
}

} // namespace plyx::ui
