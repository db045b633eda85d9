/*
 * Turns one of two colour palettes into the look of the application: a style sheet, a QPalette,
 * fonts, and a custom style for combo boxes and check indicators. applyTheme drives it: it
 * installs ThemeStyle once, hands it the palette, sets the fonts, records the theme, then sets the
 * QPalette and the sheet. The same ThemePalette feeds all three ways of drawing, so they stay in
 * step. Sheet rules pick widgets by class, object name and dynamic properties such as plyxRole.
 * The current theme and the style's palette are unlocked statics, so use them from the
 * user-interface thread.
 */
#include "ui/Theme.h"

#include "assets/fonts.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace plyx::ui {
namespace {

// The values for the light theme. themeStyleSheet lists these fields by name, so a new field
// reaches the sheet when it is also added to that list and to kDark.
const ThemePalette kLight{
    .page = QColor(0xf2, 0xf3, 0xf0),
    .surface = QColor(0xff, 0xff, 0xff),
    .text = QColor(0x16, 0x20, 0x2a),
    .muted = QColor(0x5f, 0x6b, 0x76),
    .border = QColor(0xdd, 0xe1, 0xe3),
    .primary = QColor(0x0b, 0x6b, 0x7c),
    .danger = QColor(0xb4, 0x23, 0x18),
    .success = QColor(0x21, 0x7a, 0x45),
    .warningBackground = QColor(0xff, 0xf3, 0xdc),
    .warningText = QColor(0x7f, 0x4d, 0x00),
    .topBarBackground = QColor(0x13, 0x26, 0x2e),
    .topBarText = QColor(0xe8, 0xf0, 0xf2),
};

// Accent and danger are light here, so text on them has to be dark: derived pairs them with the
// page colour 0e1519 where the light theme uses white.
const ThemePalette kDark{
    .page = QColor(0x0e, 0x15, 0x19),
    .surface = QColor(0x16, 0x21, 0x27),
    .text = QColor(0xe6, 0xed, 0xf0),
    .muted = QColor(0x9a, 0xab, 0xb4),
    .border = QColor(0x2a, 0x3a, 0x42),
    .primary = QColor(0x4f, 0xc0, 0xcf),
    .danger = QColor(0xff, 0x8a, 0x80),
    .success = QColor(0x6f, 0xd3, 0x9a),
    .warningBackground = QColor(0x3d, 0x30, 0x18),
    .warningText = QColor(0xff, 0xd2, 0x7a),
    .topBarBackground = QColor(0x0a, 0x10, 0x13),
    .topBarText = QColor(0xe6, 0xed, 0xf0),
};

// Written by applyTheme alone and read by currentTheme and currentPalette; before the first
// applyTheme they report the light theme.
Theme s_current = Theme::Light;

// Colours the palette leaves open: text on filled buttons, the tint behind
// error lines, the toast background. Chosen per theme for contrast.
struct Derived {
    // Text on the accent fill: primary buttons, the current step, and selected text in fields and
    // the QPalette.
    QColor onPrimary;
    QColor errorTint;
    // Besides hovered buttons, the fill of selected rows in tables, trees and lists, which is why
    // their text keeps its normal colour.
    QColor hover;
    QColor toast;
    QColor onDanger;
    QColor disabledFill;
    QColor successTint;
};

Derived derived(Theme theme)
{
    // The braces fill Derived by position, and all seven values are QColor, so a reordered field
    // would still compile with the colours swapped. Keep both lists in the order of the struct.
    if (theme == Theme::Dark)
        return {QColor(0x0e, 0x15, 0x19), QColor(0x3a, 0x1e, 0x1f), QColor(0x1d, 0x2b, 0x33),
                QColor(0x26, 0x36, 0x3e), QColor(0x0e, 0x15, 0x19), QColor(0x22, 0x30, 0x37),
                QColor(0x17, 0x36, 0x28)};
    return {QColor(0xff, 0xff, 0xff), QColor(0xfd, 0xec, 0xea), QColor(0xe9, 0xf3, 0xf4),
            QColor(0x13, 0x26, 0x2e), QColor(0xff, 0xff, 0xff), QColor(0xe6, 0xe9, 0xea),
            QColor(0xe2, 0xf3, 0xe8)};
}

// Placeholders are "@name@" so that the sheet reads like CSS.
const char* const kSheet = R"css(
QWidget { color: @text@; }
QToolTip { background: @surface@; color: @text@; border: 1px solid @border@; padding: 4px 6px; }

QLabel { background: transparent; }
QLabel[plyxRole="muted"] { color: @muted@; }
QLabel[plyxRole="hint"] { color: @muted@; font-size: 13px; }
QLabel[plyxRole="caption"] { color: @text@; font-weight: 500; }
QLabel[plyxRole="heading"] { font-size: 20px; font-weight: 600; }
QLabel[plyxRole="danger"] { color: @danger@; }
QLabel[plyxRole="success"] { color: @success@; }
QLabel[plyxRole="warning"] { background: @warningBackground@; color: @warningText@; border-radius: 6px; padding: 8px 12px; }
QLabel[plyxRole="preformatted"] { font-family: "DejaVu Sans Mono", monospace; font-size: 13px; }
QWidget[plyxRole="card"] { background: @surface@; border: 1px solid @border@; border-radius: 10px; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDateEdit {
    background: @surface@; color: @text@;
    border: 1px solid @border@; border-radius: 6px;
    padding: 5px 8px;
    selection-background-color: @primary@; selection-color: @onPrimary@;
}
QLineEdit { min-height: 22px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDateEdit:focus { border-color: @primary@; }
QLineEdit:disabled, QPlainTextEdit:disabled { background: @page@; color: @muted@; }
QLineEdit[invalid="true"], QLineEdit[invalid="true"]:focus,
QDateEdit[invalid="true"], QDateEdit[invalid="true"]:focus { border-color: @danger@; }
QLineEdit[plyxRole="commitNumber"] { font-weight: 700; padding: 5px 4px; }
/* QComboBox itself has no box rules: ThemeStyle draws it like the fields. */
QComboBox:disabled { color: @muted@; }
QComboBox QAbstractItemView { background: @surface@; color: @text@; border: 1px solid @border@;
    selection-background-color: @hover@; selection-color: @text@; outline: 0; }

QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QCheckBox:disabled, QRadioButton:disabled { color: @muted@; }
QCheckBox[plyxRole="success"], QCheckBox[plyxRole="success"]:disabled { color: @success@; }

QPushButton {
    background: @surface@; color: @text@;
    border: 1px solid @border@; border-radius: 6px;
    padding: 6px 14px; min-height: 22px;
}
QPushButton:hover { background: @hover@; }
QPushButton:focus { border-color: @primary@; }
QPushButton:pressed { background: @border@; }
QPushButton:disabled { color: @muted@; background: @page@; }
QPushButton[kind="primary"] { background: @primary@; color: @onPrimary@; border-color: @primary@; font-weight: 600; }
QPushButton[kind="primary"]:focus { border-color: @text@; }
QPushButton[kind="primary"]:disabled { background: @disabledFill@; color: @muted@; border-color: @disabledFill@; }
QPushButton[kind="danger"] { color: @danger@; border-color: @danger@; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 6px; padding: 4px; }
QToolButton:hover { background: @hover@; }
QToolButton:focus { border-color: @primary@; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0; }
QScrollBar::handle:vertical { background: @border@; border-radius: 4px; min-height: 32px; margin: 2px 2px; }
QScrollBar::handle:horizontal { background: @border@; border-radius: 4px; min-width: 32px; margin: 2px 2px; }
QScrollBar::handle:hover { background: @muted@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QTableView, QTreeView, QListView {
    background: @surface@; color: @text@; border: 1px solid @border@;
    gridline-color: @border@; alternate-background-color: @page@;
    selection-background-color: @hover@; selection-color: @text@;
}
QHeaderView::section { background: @page@; color: @muted@; border: none;
    border-bottom: 1px solid @border@; padding: 6px 8px; font-weight: 600; }

QWidget#modalDialog { background: @surface@; border: 1px solid @border@; border-radius: 10px; }
QLabel#modalTitleLabel { font-size: 18px; font-weight: 600; }
QToolButton#modalCloseButton { font-size: 16px; color: @muted@; min-width: 28px; min-height: 28px; }
QToolButton#modalCloseButton:hover { color: @text@; }
QWidget#modalFooter { border-top: 1px solid @border@; }

QListView#suggestionPopup { background: @surface@; border: 1px solid @border@; border-radius: 6px; padding: 2px; }

QLabel[issueLevel="error"] { background: @errorTint@; color: @danger@; border-radius: 6px; padding: 6px 10px; }
QLabel[issueLevel="warning"] { background: @warningBackground@; color: @warningText@; border-radius: 6px; padding: 6px 10px; }

QWidget#topBar { background: @topBarBackground@; }
QWidget#topBar QLabel { color: @topBarText@; }
QWidget#topBar QLabel[plyxRole="muted"] { color: #9aabb4; }
QWidget#topBar QLabel[plyxRole="danger"] { color: #ff8a80; font-weight: 700; }
QWidget#topBar QPushButton, QWidget#topBar QToolButton {
    background: transparent; color: @topBarText@; border: 1px solid rgba(255, 255, 255, 60); border-radius: 6px; }
QWidget#topBar QPushButton:hover, QWidget#topBar QToolButton:hover { background: rgba(255, 255, 255, 25); }
QWidget#topBar QPushButton:focus, QWidget#topBar QToolButton:focus { border-color: @topBarText@; }
QLabel[plyxRole="saveDot"] { background: #3fb871; border-radius: 4px; min-width: 8px; max-width: 8px; min-height: 8px; max-height: 8px; }

QWidget[plyxRole="toast"] { border-radius: 8px; }
QWidget[plyxRole="toast"][toastKind="info"] { background: @toast@; }
QWidget[plyxRole="toast"][toastKind="error"] { background: @danger@; }
QWidget[plyxRole="toast"][toastKind="info"] QLabel { color: #ffffff; }
QWidget[plyxRole="toast"][toastKind="error"] QLabel { color: @onDanger@; }
QWidget[plyxRole="toast"] QPushButton { background: transparent; border: 1px solid rgba(255, 255, 255, 110); }
QWidget[plyxRole="toast"][toastKind="info"] QPushButton { color: #ffffff; }
QWidget[plyxRole="toast"][toastKind="error"] QPushButton { color: @onDanger@; border-color: @onDanger@; }

QLabel[plyxRole="pill"] { border: 1px solid transparent; border-radius: 10px; padding: 1px 9px; font-size: 12px; font-weight: 600; }
QLabel[plyxRole="pill"][pillTone="notStarted"] { color: @muted@; border-color: @border@; }
QLabel[plyxRole="pill"][pillTone="started"] { background: @errorTint@; color: @danger@; }
QLabel[plyxRole="pill"][pillTone="preliminary"] { background: @warningBackground@; color: @warningText@; }
QLabel[plyxRole="pill"][pillTone="closed"] { background: @successTint@; color: @success@; }
QLabel[plyxRole="badge"] { background: @hover@; color: @primary@; border-radius: 10px; padding: 2px 10px; font-size: 12px; font-weight: 600; }
QLabel[plyxRole="cardTitle"] { font-size: 16px; font-weight: 600; }
QLabel[plyxRole="screenTitle"] { font-size: 24px; font-weight: 600; }
QPushButton[plyxRole="cardButton"] { background: @surface@; border: 1px solid @border@; border-radius: 10px; padding: 0; }
QPushButton[plyxRole="cardButton"]:hover { border-color: @primary@; background: @surface@; }
QPushButton[plyxRole="cardButton"]:focus { border: 2px solid @primary@; }
QPushButton[plyxRole="cardButton"]:disabled { background: @page@; }
QPushButton[plyxRole="link"] { background: transparent; border: 1px solid transparent; color: @primary@; padding: 0 2px; min-height: 0; text-align: left; }
QPushButton[plyxRole="link"]:hover { background: transparent; text-decoration: underline; }
QPushButton[plyxRole="link"]:focus { border-color: @primary@; }
QPushButton[stepState="current"] { background: @primary@; color: @onPrimary@; border-color: @primary@; font-weight: 600; }
QPushButton[stepState="done"] { color: @success@; border-color: @success@; }
QTabBar { background: transparent; }
QTabBar::tab { background: transparent; color: @muted@; border: none; border-bottom: 2px solid transparent; padding: 8px 14px; margin-right: 4px; }
QTabBar::tab:hover { color: @text@; }
QTabBar::tab:selected { color: @text@; border-bottom-color: @primary@; font-weight: 600; }
QTabBar::tab:focus { color: @primary@; }
)css";

// The base style under the sheet. Drop-downs are left out of the sheet and
// drawn here instead: a sheet-styled QComboBox draws its arrow only from an
// image file, or as a bevelled Windows button that clashes with the flat
// fields. Here it gets the fields' look: rounded border (accent when
// focused), surface fill, text inset like a line edit, and a chevron.
class ThemeStyle final : public QProxyStyle {
public:
    static constexpr int kFieldHeight = 34; // a line edit under the sheet: 22 + 2 × 5 padding + 2 × 1 border
    static constexpr int kTextInset = 9;    // 8 px padding + 1 px border, as in line edits
    // Reserved at the right edge for the chevron; sizeFromContents and subControlRect both use it,
    // so the text area and the arrow do not overlap.
    static constexpr int kArrowWidth = 28;

    // The proxy takes ownership of the Fusion style and passes on whatever is not overridden
    // below.
    ThemeStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    // Static, so that a theme change recolours the one installed style without replacing it.
    static inline ThemePalette s_palette = kLight;

    // Check boxes and radio buttons as the fields are drawn: a bordered box
    // on the surface that fills with the accent when ticked. Fusion's own
    // box all but vanishes against the white card.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        // A partly checked box counts as on: it gets the accent fill and, further down, a dash in
        // place of the tick.
        const bool on = option->state & (State_On | State_NoChange);
        // The ring needs both flags, so focus gained by a mouse click does not by itself show it.
        const bool focused = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        // The 18 px indicator shrinks to a 15 px box, which leaves a margin of 1.5 px on each side
        // for the focus ring.
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor border = on ? s_palette.primary : s_palette.muted;
        if (!enabled)
            border = s_palette.border;
        QColor fill = on ? s_palette.primary : s_palette.surface;
        if (!enabled)
            fill = on ? s_palette.border : s_palette.page;
        if (focused) {
            painter->setPen(QPen(s_palette.primary, 2));
            painter->setBrush(Qt::NoBrush);
            const QRectF ring = box.adjusted(-1.5, -1.5, 1.5, 1.5);
            if (element == PE_IndicatorRadioButton)
                painter->drawEllipse(ring);
            else
                painter->drawRoundedRect(ring, 5, 5);
        }
        painter->setPen(QPen(border, 1.2));
        painter->setBrush(fill);
        if (element == PE_IndicatorRadioButton) {
            painter->drawEllipse(box);
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(s_palette.surface);
                // The radii are a fifth of the box, 3 px for 15, which gives a dot 6 px across.
                painter->drawEllipse(box.center(), box.width() / 5, box.height() / 5);
            }
        } else {
            painter->drawRoundedRect(box, 4, 4);
            // Tested before on, because on is also true for State_NoChange and would draw a tick.
            if (option->state & State_NoChange) {
                painter->setPen(QPen(s_palette.surface, 2, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
            } else if (on) {
                painter->setPen(QPen(s_palette.surface, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // Fractions of the box, so the tick scales with it. For a 15 px box the points are
                // (3.6, 7.8), (6.45, 10.5) and (11.55, 4.8) from its top left corner.
                const QPointF tick[] = {
                    {box.left() + box.width() * 0.24, box.top() + box.height() * 0.52},
                    {box.left() + box.width() * 0.43, box.top() + box.height() * 0.70},
                    {box.left() + box.width() * 0.77, box.top() + box.height() * 0.32},
                };
                painter->drawPolyline(tick, 3);
            }
        }
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // One size for both kinds of indicator keeps them square and equal. The base style builds
        // the indicator rectangle from these metrics, so drawPrimitive receives 18 by 18 px.
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 18;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // Editable combo boxes hold a line edit of their own and stay with Fusion, here and in
        // subControlRect. The cast gives null for options of another type, so the null test comes
        // before editable is read.
        if (control != CC_ComboBox || !combo || combo->editable) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool focused = option->state & State_HasFocus;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(focused ? s_palette.primary : s_palette.border, 1));
        painter->setBrush(enabled ? s_palette.surface : s_palette.page);
        // A 1 px pen centred on half-pixel coordinates covers whole pixels, so the straight edges
        // stay sharp under antialiasing. The radius of 6 matches the sheet's fields.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // Asking subControlRect centres the chevron in the strip the text leaves free. QComboBox
        // paints the text itself as a separate step.
        const QRectF arrow = subControlRect(control, option, SC_ComboBoxArrow, widget);
        const QPointF centre = arrow.center();
        painter->setPen(QPen(enabled ? s_palette.muted : s_palette.border, 1.6, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        const QPointF chevron[] = {centre + QPointF(-4, -2), centre + QPointF(0, 2), centre + QPointF(4, -2)};
        painter->drawPolyline(chevron, 3);
        painter->restore();
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control == CC_ComboBox && combo && !combo->editable) {
            const QRect r = option->rect;
            switch (sub) {
            case SC_ComboBoxArrow:
                // QRect::right() is left + width - 1, hence the + 1. For a box at 0 and 200 px
                // wide, right() is 199 and the strip runs from 172 to 199.
                return QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height());
            case SC_ComboBoxEditField:
                // In the same box the text starts at 9 and is 163 px wide, so it ends at 171, just
                // short of the arrow. One px is left at top and bottom for the border.
                return QRect(r.left() + kTextInset, r.top() + 1, r.width() - kTextInset - kArrowWidth, r.height() - 2);
            default:
                break;
            }
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ComboBox) {
            // Uses the bare contents width, not Fusion's result, so that subControlRect gives back
            // exactly that width: 100 px of text asks for 137, and 137 - 9 - 28 is 100 again.
            result.setWidth(size.width() + kTextInset + kArrowWidth);
            // A minimum, not a fixed height: when Fusion asks for more, the box grows.
            result.setHeight(std::max(result.height(), kFieldHeight));
        }
        return result;
    }
};

// The widget classes a platform theme may give a font of their own
// (QApplication's font hash, filled from QPlatformTheme::font).
constexpr const char* kPlatformFontClasses[] = {
    "QMenu", "QMenuBar", "QMenuItem", "QMessageBox", "QLabel", "QTipLabel", "QStatusBar",
    "QMdiSubWindowTitleBar", "QMdiSubWindow", "QDockWidgetTitle", "QPushButton", "QCheckBox", "QRadioButton",
    "QToolButton", "QAbstractItemView", "QListView", "QHeaderView", "QListBox", "QComboMenuItem",
    "QComboLineEdit", "QSmallFont", "QMiniFont", "QTabBar", "QLineEdit", "QComboBox", "QAbstractSpinBox",
    "QTextEdit", "QPlainTextEdit", "QGroupBox", "QCalendarWidget",
};

// Gives the #rrggbb form the sheet uses, #0b6b7c for the light accent. HexRgb leaves out alpha, so
// a translucent colour would become opaque here.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// Covers what is painted from the palette and not from the sheet, such as the parts Fusion draws
// itself.
QPalette qtPalette(Theme theme)
{
    const ThemePalette& p = themePalette(theme);
    const Derived d = derived(theme);
    QPalette pal;
    // A role that is not set here keeps what the default QPalette holds, whatever the theme.
    // Disabled differs from the other two groups just in its text roles, which fade to muted.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        pal.setColor(group, QPalette::Window, p.page);
        pal.setColor(group, QPalette::WindowText, disabled ? p.muted : p.text);
        pal.setColor(group, QPalette::Base, p.surface);
        pal.setColor(group, QPalette::AlternateBase, p.page);
        pal.setColor(group, QPalette::Text, disabled ? p.muted : p.text);
        pal.setColor(group, QPalette::PlaceholderText, p.muted);
        pal.setColor(group, QPalette::Button, p.surface);
        pal.setColor(group, QPalette::ButtonText, disabled ? p.muted : p.text);
        pal.setColor(group, QPalette::Highlight, p.primary);
        pal.setColor(group, QPalette::HighlightedText, d.onPrimary);
        pal.setColor(group, QPalette::Link, p.primary);
        pal.setColor(group, QPalette::ToolTipBase, p.surface);
        pal.setColor(group, QPalette::ToolTipText, p.text);
        pal.setColor(group, QPalette::Light, p.surface);
        pal.setColor(group, QPalette::Midlight, p.border);
        pal.setColor(group, QPalette::Mid, p.border);
        pal.setColor(group, QPalette::Dark, p.muted);
        pal.setColor(group, QPalette::Shadow, p.text);
    }
    return pal;
}

} // namespace

// The reference is to a constant that lives as long as the program. A kept one does not follow a
// later theme change.
const ThemePalette& themePalette(Theme theme)
{
    return theme == Theme::Dark ? kDark : kLight;
}

// The comparison is exact: an empty, unknown or differently cased value such as "Dark" gives the
// light theme.
Theme themeFromSetting(const QString& stored)
{
    return stored == QStringLiteral("dark") ? Theme::Dark : Theme::Light;
}

QString themeSettingValue(Theme theme)
{
    return theme == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QString themeStyleSheet(Theme theme)
{
    const ThemePalette& p = themePalette(theme);
    const Derived d = derived(theme);
    // Each name must match its placeholder in kSheet letter for letter. A placeholder missing here
    // would stay in the sheet as literal text and spoil its rule.
    const std::vector<std::pair<const char*, QColor>> colours{
        {"page", p.page},
        {"surface", p.surface},
        {"text", p.text},
        {"muted", p.muted},
        {"border", p.border},
        {"primary", p.primary},
        {"danger", p.danger},
        {"success", p.success},
        {"warningBackground", p.warningBackground},
        {"warningText", p.warningText},
        {"topBarBackground", p.topBarBackground},
        {"topBarText", p.topBarText},
        {"onPrimary", d.onPrimary},
        {"errorTint", d.errorTint},
        {"hover", d.hover},
        {"toast", d.toast},
        {"onDanger", d.onDanger},
        {"disabledFill", d.disabledFill},
        {"successTint", d.successTint},
    };
    QString sheet = QString::fromUtf8(kSheet);
    // Both @ signs belong to the search text, so "text" does not hit inside @warningText@. The
    // inserted values contain no @, so the order of the list does not matter.
    for (const auto& [name, colour] : colours)
        sheet.replace(QString(QLatin1Char('@')) + QLatin1String(name) + QLatin1Char('@'), hex(colour));
    return sheet;
}

void applyTheme(QApplication& app, Theme theme)
{
    // Fusion draws the same on every platform and follows the palette, so
    // both themes look alike on every desktop. Set once: replacing the style
    // re-polishes every widget.
    static bool styleSet = false;
    if (!styleSet) {
        QApplication::setStyle(new ThemeStyle);
        styleSet = true;
    }
    // Must come before the palette and the sheet are set: both make widgets repaint, and
    // ThemeStyle reads its colours from here.
    ThemeStyle::s_palette = themePalette(theme);

    QFont font = QApplication::font();
    const QString family = assets::loadInterfaceFont();
    // With an empty family name the current family stays, and just the style hint and size below
    // take effect.
    if (!family.isEmpty()) {
        // Glyphs the interface font lacks (the findings' marks) come from
        // the bundled symbol font, whatever the system has installed.
        QStringList families{family};
        // Order matters: Qt tries the families in turn, so the symbol font fills gaps and does not
        // replace letters.
        if (const QString symbols = assets::loadSymbolFont(); !symbols.isEmpty())
            families << symbols;
        font.setFamilies(families);
    }
    font.setStyleHint(QFont::SansSerif);
    // The sheet gives its sizes in px too, so their proportions to this base stay fixed.
    font.setPixelSize(15);
    QApplication::setFont(font);
    // A desktop's platform theme sets fonts per widget class (buttons,
    // labels, item views, menus, message boxes…), and those win over the
    // application font. Every such class gets the interface font too.
    for (const char* className : kPlatformFontClasses)
        QApplication::setFont(font, className);
    // Until the event loop runs, Qt does not pass a new application font on
    // to widgets that already exist, and the window with its first screen is
    // built before it runs: every existing widget resolves its font again.
    QEvent fontChange(QEvent::ApplicationFontChange);
    // Sent directly, not posted, so the widgets have handled the change when this loop ends.
    // sendEvent takes no ownership, so one event on the stack serves them all.
    for (QWidget* widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &fontChange);

    // Set before the palette and sheet, so that code reacting to their change events already gets
    // the new colours from currentPalette.
    s_current = theme;
    QApplication::setPalette(qtPalette(theme));
    // Replaces the previous sheet whole, which makes Qt polish existing widgets anew; a theme
    // change needs no repolish calls of its own.
    app.setStyleSheet(themeStyleSheet(theme));
}

Theme currentTheme()
{
    return s_current;
}

const ThemePalette& currentPalette()
{
    return themePalette(s_current);
}

// Call after changing a dynamic property that the sheet selects on, such as kind, invalid or
// stepState: Qt matches such rules when it polishes a widget, not when a property changes. It
// handles this widget alone, not its children, and ignores null.
void repolish(QWidget* widget)
{
    if (!widget)
        return;
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

// Needs a non-null widget. The role picks the card rule of the sheet; on a widget that has been
// polished already, call repolish afterwards.
void makeCard(QWidget* card, const QString& objectName)
{
    card->setObjectName(objectName);
    card->setProperty("plyxRole", QStringLiteral("card"));
    // A QWidget subclass does not paint a sheet background by itself; this attribute makes Qt draw
    // the card's fill and border.
    card->setAttribute(Qt::WA_StyledBackground);
}

// The label becomes a child of card, which deletes it; with a null card the caller owns it. It is
// not put into a layout, which is left to the caller.
QLabel* cardTitle(const QString& text, const QString& objectName, QWidget* card)
{
    auto* title = new QLabel(text, card);
    title->setObjectName(objectName);
    title->setProperty("plyxRole", QStringLiteral("cardTitle"));
    return title;
}

} // namespace plyx::ui
