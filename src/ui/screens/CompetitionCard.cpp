/*
 * Shows one competition as a card and supplies the two small widgets it is built from, a label
 * that elides its text and a coloured pill. The constructor builds the fixed structure once and
 * then passes the data to setItem(), the same route later updates take. Child widgets stay in
 * place; only their texts, tooltips, style properties and visibility change. A button click leaves
 * the card through the callback it was given, with the file name held in m_item at that moment.
 */
#include "ui/screens/CompetitionCard.h"

#include "core/vocabulary.h"
#include "ui/Theme.h"
#include "ui/screens/CompetitionLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

void setStyleProperty(QWidget* widget, const char* name, const QString& value)
{
    // An unset property reads as an empty string, so clearing one that was never set stops here
    // without a restyle.
    if (widget->property(name).toString() == value)
        return;
    widget->setProperty(name, value);
    // Qt does not match style sheet selectors again when a dynamic property changes, so the widget
    // has to be repolished.
    repolish(widget);
}

// ---- ElidedLabel ---------------------------------------------------------------

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout choose the width whatever sizeHint() says, while Fixed holds the
    // height at one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // QLabel's own painting is bypassed because it would draw the whole text(), cut off at the
    // edge without an ellipsis.
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// ---- Badge ----------------------------------------------------------------------

namespace {

constexpr int kBadgePaddingX = 10;
constexpr int kBadgePaddingY = 3;

// Mixes each channel linearly and returns an opaque colour. With alpha 0.14, a channel of 1.0 over
// 0.0 gives 0.14, and 0.0 over 1.0 gives 0.86.
QColor blend(const QColor& over, const QColor& under, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(over.redF() * alpha + under.redF() * (1 - alpha)),
                            static_cast<float>(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            static_cast<float>(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

} // namespace

Badge::Badge(Tone tone, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
{
    QFont small = font();
    small.setPixelSize(13);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Badge::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size policy is Fixed, so the layout takes the badge's width from sizeHint(), which
    // depends on the text. Without this call a new text would be painted in the old width.
    updateGeometry();
    update();
}

QSize Badge::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2 * kBadgePaddingX, fm.height() + 2 * kBadgePaddingY};
}

void Badge::paintEvent(QPaintEvent*)
{
    const ThemePalette& p = currentPalette();
    const QColor ink = m_tone == Tone::Primary ? p.primary : p.warningText;
    const QColor fill = m_tone == Tone::Primary ? blend(p.primary, p.surface, 0.14) : p.warningBackground;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height turns the short sides into half circles: a box 20 high gets a
    // radius of 10.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- CompetitionCard ---------------------------------------------------------------

CompetitionCard::CompetitionCard(const CompetitionListItem& item, Actions actions, QWidget* parent)
    : QWidget(parent)
{
    makeCard(this, u"competitionCard"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);

    m_title = new ElidedLabel(this);
    m_title->setObjectName(u"cardTitle"_s);
    m_title->setProperty("plyxRole", u"heading"_s);
    column->addWidget(m_title);
    column->addSpacing(4);

    m_dates = new QLabel(this);
    m_dates->setObjectName(u"cardDates"_s);
    m_dates->setTextFormat(Qt::PlainText);
    column->addWidget(m_dates);

    m_place = new ElidedLabel(this);
    m_place->setObjectName(u"cardPlace"_s);
    column->addWidget(m_place);

    auto* badges = new QHBoxLayout;
    badges->setContentsMargins(0, 6, 0, 0);
    badges->setSpacing(6);
    m_level = new Badge(Badge::Tone::Primary, this);
    m_level->setObjectName(u"levelBadge"_s);
    m_template = new Badge(Badge::Tone::Warning, this);
    m_template->setObjectName(u"templateBadge"_s);
    badges->addWidget(m_level);
    badges->addWidget(m_template);
    badges->addStretch(1);
    column->addLayout(badges);

    // Takes up spare height, so the button row stays at the bottom when the card is made taller
    // than its contents.
    column->addStretch(1);
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_open = addButton(buttons, u"Открыть"_s, u"openButton"_s, std::move(actions.open));
    m_open->setProperty("kind", u"primary"_s);
    m_duplicate = addButton(buttons, u"Дублировать"_s, u"duplicateButton"_s, std::move(actions.duplicate));
    m_saveCopy = addButton(buttons, u"Сохранить копию"_s, u"saveCopyButton"_s, std::move(actions.saveCopy));
    buttons->addStretch(1);
    m_delete = addButton(buttons, u"Удалить"_s, u"deleteButton"_s, std::move(actions.remove));
    m_delete->setProperty("kind", u"danger"_s);
    column->addLayout(buttons);

    // Has to come after all children exist, since setItem() writes to the labels and badges
    // through their pointers.
    setItem(item);
}

QPushButton* CompetitionCard::addButton(QHBoxLayout* row, const QString& text, const QString& name,
                                        std::function<void(const QString&)> action)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // Enter on a focused button acts like Space, as on a dialog.
    button->setAutoDefault(true);
    // The file name is read at click time, not captured, so the action follows the latest
    // setItem(). An empty callback leaves a button that does nothing.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (action)
            action(m_item.fileName);
    });
    row->addWidget(button);
    return button;
}

void CompetitionCard::setItem(const CompetitionListItem& item)
{
    m_item = item;

    const QString title = item.title.isEmpty() ? u"Без названия"_s : item.title;
    if (m_title->text() != title) {
        m_title->setText(title);
        m_title->update();
    }
    // The tooltip gets the raw title, not the placeholder, so an untitled competition shows no
    // tooltip.
    m_title->setToolTip(item.title);

    const QString dates = formatShortDateRange(item.dateStart, item.dateEnd);
    m_dates->setText(dates.isEmpty() ? u"даты не указаны"_s : dates);
    // Only the placeholder is muted; the empty value takes the role away again once a date is
    // known.
    setStyleProperty(m_dates, "plyxRole", dates.isEmpty() ? u"muted"_s : QString());

    const QString place = item.place.isEmpty() ? u"место не указано"_s : item.place;
    if (m_place->text() != place) {
        m_place->setText(place);
        m_place->update();
    }
    m_place->setToolTip(item.place);
    setStyleProperty(m_place, "plyxRole", item.place.isEmpty() ? u"muted"_s : QString());

    // An unknown level id hides the badge and empties its text, so no label is looked up for it.
    const bool levelKnown = competitionLevelById(item.status) != nullptr;
    m_level->setText(levelKnown ? competitionLevelLabel(item.status) : QString());
    m_level->setVisible(levelKnown);
    const QString badge = templateById(item.templateId).badge;
    m_template->setText(badge);
    m_template->setVisible(!badge.isEmpty());
}

} // namespace plyx::ui
