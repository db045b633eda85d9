/*
 * Lays out a header, a tab bar and a stack with one scroll area per tab. A tab change, by the user
 * or through showTab(), runs one handler that builds the screen if it is still missing and then
 * turns the page. The tab bar, the pages, m_scrolls, m_screens and kTabs share one index, equal to
 * the value of Tab. refresh() reads the header alone; the screens are given the context and the
 * file to work with themselves.
 */
#include "ui/screens/setup/CompetitionDashboard.h"

#include "core/entities.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"
#include "ui/screens/crews/CrewsEditor.h"
#include "ui/screens/setup/CategoriesEditor.h"
#include "ui/screens/setup/CompetitionInfoForm.h"
#include "ui/screens/setup/DashboardData.h"
#include "ui/screens/setup/DashboardOverview.h"
#include "ui/screens/setup/JudgesPanelEditor.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

// Must keep the order of the enum: showTab() and tabScreen() cast a Tab to an index, while the tab
// handler turns the index back through this array. Judges, for example, is 3 in both.
constexpr CompetitionDashboard::Tab kTabs[] = {
    CompetitionDashboard::Tab::Overview, CompetitionDashboard::Tab::Info, CompetitionDashboard::Tab::Categories,
    CompetitionDashboard::Tab::Judges, CompetitionDashboard::Tab::Crews,
};

QString tabTitle(CompetitionDashboard::Tab tab)
{
    switch (tab) {
    case CompetitionDashboard::Tab::Overview:
        return QStringLiteral("Обзор");
    case CompetitionDashboard::Tab::Info:
        return QStringLiteral("Сведения");
    case CompetitionDashboard::Tab::Categories:
        return QStringLiteral("Зачёты и дисциплины");
    case CompetitionDashboard::Tab::Judges:
        return QStringLiteral("Судейская коллегия");
    case CompetitionDashboard::Tab::Crews:
        return QStringLiteral("Команды и экипажи");
    }
    return {};
}

// A label that elides its one line and shows the whole text as a tooltip.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The whole text is kept apart from the shown one, so a label that was cut can grow back when
    // it gets wider. Screen readers get the whole text too.
    void setFullText(const QString& text)
    {
        m_full = text;
        setAccessibleName(text);
        updateText();
    }
    QString fullText() const { return m_full; }
    // A plain label asks for the width of its text, which would keep the window from getting
    // narrower and the text from being cut.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateText();
    }

private:
    void updateText()
    {
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(width(), 40));
        // setText() can ask for a new layout, and this also runs from resizeEvent(), so an
        // unchanged text is left alone.
        if (shown != text())
            setText(shown);
        setToolTip(shown == m_full ? QString() : m_full);
    }

    QString m_full;
};

} // namespace

// The card becomes the parent of `screen` and deletes it with itself. With a null `parent` the
// card belongs to the caller until it is put into a layout.
QWidget* setupCard(QWidget* screen, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setProperty("plyxRole", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 22);
    screen->setParent(card);
    column->addWidget(screen);
    return card;
}

CompetitionDashboard::CompetitionDashboard(AppContext& ctx, CompetitionFile& file, Callbacks callbacks,
                                           QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("competitionDashboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 22, 32, 0);
    column->setSpacing(4);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("dashboardBadgeLabel"));
    m_badge->setProperty("plyxRole", QStringLiteral("badge"));
    // Hidden until refresh() finds a badge to show.
    m_badge->hide();
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    auto* title = new ElidedLabel(this);
    m_title = title;
    m_title->setObjectName(QStringLiteral("dashboardTitleLabel"));
    m_title->setProperty("plyxRole", QStringLiteral("screenTitle"));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(m_title);
    auto* subtitle = new ElidedLabel(this);
    m_subtitle = subtitle;
    m_subtitle->setObjectName(QStringLiteral("dashboardSubtitleLabel"));
    m_subtitle->setProperty("plyxRole", QStringLiteral("muted"));
    column->addWidget(m_subtitle);
    column->addSpacing(10);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("dashboardTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    for (const Tab tab : kTabs)
        m_tabs->addTab(tabTitle(tab));
    column->addWidget(m_tabs);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("dashboardPages"));
    for (const Tab tab : kTabs) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setObjectName(QStringLiteral("dashboardPage_%1").arg(tabId(tab)));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_pages->addWidget(scroll);
        m_scrolls.push_back(scroll);
        // Null marks a screen that is not built yet.
        m_screens.push_back(nullptr);
    }
    column->addWidget(m_pages, 1);

    // Connected after the tabs were added, so the change to the first tab made by addTab() isn't
    // handled here. The index is -1 when the bar has no current tab.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(m_scrolls.size()))
            return;
        if (!m_screens[index]) {
            try {
                m_screens[index] = buildTabScreen(kTabs[index]);
            } catch (...) {
                // The entry in m_screens stays null and the page isn't turned, so choosing the tab
                // again later makes another attempt.
                m_ctx.error(QStringLiteral("Не удалось открыть вкладку: %1").arg(errorText(std::current_exception())));
                return;
            }
            // The holder adds the page margins and, by its stretch, keeps a short screen at the
            // top. setWidget() hands it to the scroll area, which then owns the screen as well.
            auto* holder = new QWidget;
            auto* margins = new QVBoxLayout(holder);
            margins->setContentsMargins(0, 16, 0, 24);
            margins->addWidget(m_screens[index]);
            margins->addStretch(1);
            m_scrolls[index]->setWidget(holder);
        }
        m_pages->setCurrentIndex(index);
    });

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
    m_tabs->setCurrentIndex(0);
    // The bar already stands at 0 after the tabs were added, so setCurrentIndex(0) emits nothing;
    // the signal is sent by hand to build the first screen.
    if (!m_screens[0])
        emit m_tabs->currentChanged(0);
}

QString CompetitionDashboard::tabId(Tab tab)
{
    switch (tab) {
    case Tab::Overview:
        return QStringLiteral("overview");
    case Tab::Info:
        return QStringLiteral("info");
    case Tab::Categories:
        return QStringLiteral("categories");
    case Tab::Judges:
        return QStringLiteral("judges");
    case Tab::Crews:
        return QStringLiteral("crews");
    }
    return {};
}

CompetitionDashboard::Tab CompetitionDashboard::currentTab() const
{
    // With no current tab the index -1 becomes 0, the overview. The upper bound is the last index
    // of kTabs and has to follow its length.
    return kTabs[std::clamp(m_tabs->currentIndex(), 0, 4)];
}

void CompetitionDashboard::showTab(Tab tab)
{
    m_tabs->setCurrentIndex(static_cast<int>(tab));
}

// For Info, Categories and Judges this is the card around the editor, not the editor itself.
QWidget* CompetitionDashboard::tabScreen(Tab tab) const
{
    return m_screens[static_cast<std::size_t>(tab)];
}

// Returns a screen without a parent, which the tab handler places in its holder. Info, Categories
// and Judges are wrapped in a card, the other two are not. The overview's callbacks are filled by
// position, so they must follow the order of the fields; the last two lead back into showTab(),
// which builds the target tab if needed.
QWidget* CompetitionDashboard::buildTabScreen(Tab tab)
{
    switch (tab) {
    case Tab::Overview:
        return new DashboardOverview(m_ctx, m_file,
                                     DashboardOverview::Callbacks{
                                         m_callbacks.openDiscipline,
                                         m_callbacks.openReports,
                                         [this] { showTab(Tab::Crews); },
                                         [this] { showTab(Tab::Judges); },
                                     });
    case Tab::Info:
        return setupCard(new CompetitionInfoForm(m_ctx, m_file), nullptr);
    case Tab::Categories:
        return setupCard(new CategoriesEditor(m_ctx, m_file), nullptr);
    case Tab::Judges:
        return setupCard(new JudgesPanelEditor(m_ctx, m_file), nullptr);
    case Tab::Crews:
        return new CrewsEditor(m_ctx, m_file);
    }
    return nullptr;
}

void CompetitionDashboard::refresh()
{
    const CompetitionInfo info = readCompetition(m_file.db());
    const QString badge = templateById(info.templateId).badge;
    m_badge->setText(badge);
    m_badge->setVisible(!badge.isEmpty());
    // The members are plain QLabel pointers because ElidedLabel is local to this file. The cast
    // holds as long as the constructor makes both labels as ElidedLabel.
    static_cast<ElidedLabel*>(m_title)->setFullText(info.title.isEmpty() ? QStringLiteral("Без названия")
                                                                        : info.title);
    static_cast<ElidedLabel*>(m_subtitle)->setFullText(dashboardSubtitle(info));
}

} // namespace plyx::ui
