/*
 * Builds the strip of controls above a screen and keeps its save status in step with the open
 * file. A file given to the bar goes on to the indicator, which subscribes to its save states and
 * turns each one into a text, a style role and a choice of visible buttons. Clicks are passed
 * outwards: the back and theme buttons emit signals, the retry and copy buttons run callbacks if
 * these are set. The look of the theme switch is decided in setTheme, which the constructor runs
 * once with the light theme.
 */
#include "ui/app/TopBar.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plyx::ui {
namespace {

// Without a colour emoji font the sun and the moon come out as empty boxes;
// then the switch shows drawn ones (its text stays for assistive tools).
bool hasEmojiFont()
{
    // The font families are searched on the first call and the answer is kept, so a font added
    // while the program runs is not noticed.
    static const bool found = [] {
        const QStringList families = QFontDatabase::families();
        return std::any_of(families.begin(), families.end(),
                           [](const QString& f) { return f.contains(QStringLiteral("emoji"), Qt::CaseInsensitive); });
    }();
    return found;
}

QIcon drawnThemeIcon(bool dark)
{
    constexpr int kSize = 20;
    constexpr qreal kScale = 2; // sharp on high-density screens too
    // 40 x 40 device pixels. With the ratio set before the painter opens, the drawing below works
    // in 20 x 20 logical units with the centre at (10, 10).
    QPixmap pixmap(QSize(kSize, kSize) * kScale);
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kSize / 2.0, kSize / 2.0);
    if (dark) {
        // A disc of radius 7 minus one of radius 6 moved 4 right and 3 up (y grows downwards)
        // leaves a crescent that is thickest at the lower left.
        QPainterPath moon;
        moon.addEllipse(centre, 7, 7);
        QPainterPath bite;
        bite.addEllipse(centre + QPointF(4, -3), 6, 6);
        p.fillPath(moon.subtracted(bite), QColor(0xff, 0xd2, 0x7a));
    } else {
        const QColor sun(0xff, 0xc1, 0x4d);
        p.setBrush(sun);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 4.2, 4.2);
        p.setPen(QPen(sun, 1.8, Qt::SolidLine, Qt::RoundCap));
        // Eight rays, 45 degrees apart. They start 2.3 beyond the disc's edge (6.5 against 4.2)
        // and, with the round cap of half the pen width, reach 8.8 + 0.9 = 9.7, just inside the
        // half-size of 10.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * std::numbers::pi / 4;
            const QPointF dir(std::cos(a), std::sin(a));
            p.drawLine(centre + dir * 6.5, centre + dir * 8.8);
        }
    }
    return QIcon(pixmap);
}

} // namespace

QString saveStatusText(const SaveState& state)
{
    // Tested before the status, so a takeover wins over whatever the status says, even Saved.
    if (state.takenOver)
        return QStringLiteral("Не сохранено: открыто в другом окне");
    switch (state.status) {
    case SaveStatus::Error:
        return QStringLiteral("Не сохранено");
    case SaveStatus::Dirty:
    case SaveStatus::Saving:
        return QStringLiteral("Сохраняется…");
    case SaveStatus::Saved:
        break;
    }
    // Saved leaves the switch and ends here. The time is added only when one is known: a last save
    // at 09:05 local time gives "Сохранено в 09:05".
    if (!state.lastSavedAt)
        return QStringLiteral("Сохранено");
    return QStringLiteral("Сохранено в %1").arg(state.lastSavedAt->toLocalTime().toString(QStringLiteral("HH:mm")));
}

SaveIndicator::SaveIndicator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("saveIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_dot = new QLabel(this);
    m_dot->setObjectName(QStringLiteral("saveDot"));
    m_dot->setProperty("plyxRole", QStringLiteral("saveDot"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("saveStatusLabel"));
    m_label->setProperty("plyxRole", QStringLiteral("muted"));
    m_retry = new QPushButton(QStringLiteral("Повторить"), this);
    m_retry->setObjectName(QStringLiteral("retrySaveButton"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(QStringLiteral("padding: 2px 10px; min-height: 18px; font-size: 13px;"));
    // The callback is looked up at the click, so it may be set or replaced after construction;
    // with none set the click does nothing.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    m_saveCopy = new QPushButton(QStringLiteral("Сохранить копию…"), this);
    m_saveCopy->setObjectName(QStringLiteral("saveCopyButton"));
    m_saveCopy->setCursor(Qt::PointingHandCursor);
    m_saveCopy->setStyleSheet(m_retry->styleSheet());
    connect(m_saveCopy, &QPushButton::clicked, this, [this] {
        if (m_onSaveCopy)
            m_onSaveCopy();
    });
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_label);
    row->addWidget(m_retry);
    row->addWidget(m_saveCopy);
    // Gives the dot and both buttons their visibility before a file is set. Has to stay last, as
    // showState uses all four widgets.
    showState(SaveState{});
}

void SaveIndicator::setFile(DatabaseFile* file)
{
    // The old subscription is replaced first, also when there is no new file. With null the label
    // keeps its last text; TopBar::setFile hides the whole indicator in that case.
    m_subscription = {};
    if (!file)
        return;
    m_subscription = file->subscribeSave([this](const SaveState& state) { showState(state); });
    // Shows the present state at once instead of counting on the subscription to report it;
    // otherwise the previous file's text could stay until the next save event.
    showState(file->getSaveState());
}

QString SaveIndicator::text() const
{
    return m_label->text();
}

void SaveIndicator::showState(const SaveState& state)
{
    const bool failed = state.status == SaveStatus::Error;
    m_label->setText(saveStatusText(state));
    const QString role = failed ? QStringLiteral("danger") : QStringLiteral("muted");
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so a new role
    // needs a repolish. States that keep the role skip that work.
    if (m_label->property("plyxRole").toString() != role) {
        m_label->setProperty("plyxRole", role);
        repolish(m_label);
    }
    m_label->setToolTip(state.takenOver ? QStringLiteral("Это соревнование открыли в другом окне приложения. Изменения "
                                                         "этого окна в файл больше не записываются — сохраните их "
                                                         "копией.")
                                        : QString());
    // The green dot belongs to the calm texts only.
    m_dot->setVisible(!failed);
    // Retrying cannot help a file another window holds now.
    m_retry->setVisible(failed && !state.takenOver);
    m_saveCopy->setVisible(state.takenOver);
}

TopBar::TopBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(16);
    // Takes up the free width, which pushes the widgets added after it to the right edge.
    row->addStretch(1);

    m_saveIndicator = new SaveIndicator(this);
    m_saveIndicator->hide();
    row->addWidget(m_saveIndicator);

    m_back = new QPushButton(QStringLiteral("← К списку соревнований"), this);
    m_back->setObjectName(QStringLiteral("backToListButton"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, &TopBar::backToListClicked);
    row->addWidget(m_back);

    m_themeSwitch = new QToolButton(this);
    m_themeSwitch->setObjectName(QStringLiteral("themeSwitchButton"));
    m_themeSwitch->setCheckable(true);
    m_themeSwitch->setCursor(Qt::PointingHandCursor);
    m_themeSwitch->setFixedSize(36, 36);
    m_themeSwitch->setStyleSheet(QStringLiteral("QToolButton#themeSwitchButton { border-radius: 18px; padding: 0; "
                                                "font-size: 17px; }"));
    // The checked state follows the theme, not the click: the root decides.
    connect(m_themeSwitch, &QToolButton::clicked, this, [this] {
        // The click has already flipped the checkable button, so this flips it back. It must come
        // before the signal: if a handler calls setTheme straight away, a later flip would undo
        // the state set there.
        m_themeSwitch->setChecked(!m_themeSwitch->isChecked());
        emit themeToggled();
    });
    row->addWidget(m_themeSwitch);
    setTheme(Theme::Light);
}

void TopBar::setFile(DatabaseFile* file)
{
    m_saveIndicator->setFile(file);
    m_saveIndicator->setVisible(file != nullptr);
}

void TopBar::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void TopBar::setTheme(Theme theme)
{
    const bool dark = theme == Theme::Dark;
    m_themeSwitch->setText(dark ? QStringLiteral("🌙") : QStringLiteral("☀️"));
    // Both the picture and the icon-only style are needed: the style keeps the text set above from
    // being drawn. The icon is made anew on each call because it depends on the theme.
    if (!hasEmojiFont()) {
        m_themeSwitch->setIcon(drawnThemeIcon(dark));
        m_themeSwitch->setIconSize(QSize(20, 20));
        m_themeSwitch->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // The symbol shows the present theme, while the tooltip and the accessible name tell what a
    // click leads to.
    m_themeSwitch->setToolTip(dark ? QStringLiteral("Светлая тема") : QStringLiteral("Тёмная тема"));
    m_themeSwitch->setAccessibleName(dark ? QStringLiteral("Переключить на светлую тему")
                                          : QStringLiteral("Переключить на тёмную тему"));
    m_themeSwitch->setChecked(dark);
}

} // namespace plyx::ui
