/*
 * Puts the search field, the tab bar and the two stacked tabs together and sends each read to the
 * tab that is shown. Edits of the search text and changes of ctx.registry go to the
 * RefreshScheduler, whose callback is refresh(), and that passes the search text to the shown
 * tab's reload. m_tab decides which tab that is; showTab keeps it in step with the bar and the
 * stack and empties the tab being left.
 */
#include "ui/screens/registry/RegistryScreen.h"

#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/Refresh.h"
#include "ui/app/AppContext.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/screens/registry/AthletesTab.h"
#include "ui/screens/registry/JudgesTab.h"
#include "ui/screens/registry/RegistryTableModel.h"
#include "ui/screens/registry/RegistryTableView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

constexpr int kPageMargin = 32;
constexpr int kSearchWidth = 320;

} // namespace

RegistryScreen::RegistryScreen(AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
{
    setObjectName(u"registryScreen"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPageMargin, 24, kPageMargin, 24);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* heading = new QLabel(u"Справочник"_s, this);
    heading->setObjectName(u"registryHeading"_s);
    heading->setProperty("plyxRole", u"heading"_s);
    heading->setStyleSheet(u"font-size: 26px;"_s);
    header->addWidget(heading);
    header->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"registrySearchEdit"_s);
    m_search->setPlaceholderText(u"Поиск"_s);
    m_search->setAccessibleName(u"Поиск"_s);
    m_search->setFixedWidth(kSearchWidth);
    m_search->setClearButtonEnabled(true);
    // The filter lets eventFilter see the Down key before the line edit handles it.
    m_search->installEventFilter(this);
    header->addWidget(m_search);
    column->addLayout(header);
    column->addSpacing(6);

    auto* note = new QLabel(u"Изменения в справочнике не меняют прошедшие соревнования."_s, this);
    note->setObjectName(u"registryNoteLabel"_s);
    note->setProperty("plyxRole", u"muted"_s);
    column->addWidget(note);
    column->addSpacing(12);

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(u"registryTabBar"_s);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->addTab(u"Спортсмены"_s);
    m_tabBar->addTab(u"Судьи"_s);
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);
    column->addSpacing(12);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(u"registryTabs"_s);
    m_athletes = new AthletesTab(ctx, m_stack);
    m_judges = new JudgesTab(ctx, m_stack);
    m_stack->addWidget(m_athletes);
    m_stack->addWidget(m_judges);
    column->addWidget(m_stack, 1);

    // The casts give the list one element type. Clearing the search emits textChanged, which asks
    // for a read; if the field is already empty, nothing is emitted, and the tab has applied its
    // own filter reset by then.
    for (RegistryTab* tab : {static_cast<RegistryTab*>(m_athletes), static_cast<RegistryTab*>(m_judges)})
        tab->setOnReset([this] { m_search->clear(); });
    connect(m_tabBar, &QTabBar::currentChanged, this,
            [this](int index) { showTab(index == 1 ? Tab::Judges : Tab::Athletes); });

    m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    // A failed read ends up as a message to the user, carrying the text of the exception.
    m_refresh->setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось прочитать справочник: %1"_s.arg(errorText(error)));
    });
    m_refresh->watch(ctx.registry);
    // A change of the records, not of the search, makes the tabs read again.
    m_refresh->keep(ctx.registry.subscribe([this] {
        // Without this, a reload with an empty search would keep showing the full list the tab
        // cached before the change.
        m_athletes->forgetWhole();
        m_judges->forgetWhole();
    }));
    // Each keystroke asks; keystrokes of one event-loop turn cost one read.
    connect(m_search, &QLineEdit::textChanged, m_refresh, [this] { m_refresh->requestRefresh(); });
    autoFocusOnShow(m_search);
    // The first read comes last, once the tabs, the search field and the error handler it relies
    // on are in place.
    m_refresh->refreshNow();
}

RegistryScreen::~RegistryScreen() = default;

RegistryTab* RegistryScreen::shownTab() const
{
    return m_tab == Tab::Judges ? static_cast<RegistryTab*>(m_judges) : static_cast<RegistryTab*>(m_athletes);
}

void RegistryScreen::refresh()
{
    shownTab()->reload(m_search->text());
}

void RegistryScreen::showTab(Tab tab)
{
    // This also ends the call when the bar reports the tab that is already shown.
    if (tab == m_tab)
        return;
    // The keyboard must not fall into the other tab's first drop-down.
    const QWidget* focused = QApplication::focusWidget();
    // The focus is checked before the switch, because shownTab() answers for the other tab as soon
    // as m_tab changes and the old tab's widgets get hidden.
    const bool focusInTab = focused && shownTab()->isAncestorOf(focused);
    // These two calls still reach the tab being left; m_tab must not change before them.
    shownTab()->startAfresh();
    shownTab()->release();
    m_tab = tab;
    const int index = tab == Tab::Judges ? 1 : 0;
    if (m_tabBar->currentIndex() != index) {
        // When the switch was asked for by code and not by a click, the bar is moved silently, so
        // that currentChanged does not call showTab again.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    m_stack->setCurrentWidget(shownTab());
    // From here shownTab() is the new tab. It is reset before the read, so that its rows come in
    // with no filter and sorted by the first field.
    shownTab()->startAfresh();
    if (focusInTab)
        m_tabBar->setFocus(Qt::OtherFocusReason);
    // The new tab is read at once instead of waiting for a scheduled refresh, since release()
    // empties a tab when it is left.
    m_refresh->refreshNow();
}

bool RegistryScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Down from the search field goes into the table: search, then pick.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            RegistryTableView* table = shownTab()->table();
            // With an empty table the key goes on to the line edit and the focus stays in the
            // search. Returning true consumes the key, so the field does not act on it as well.
            if (table->model()->rowCount() > 0) {
                table->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace plyx::ui
