/*
 * Stacks the header, empty line, tab bar, optional lock line and scroll page in one column on the
 * screen's widget, and maps tabs to categories by position. m_categoryIds holds the ids in tab
 * order, so a tab index from QTabBar turns into a category id for the chosen callback. sync
 * rewrites tabs and ids from the database with m_syncing set, which keeps its own tab changes from
 * reaching that callback; the screen learns the category from the return value instead. The page
 * starts without content, and the screen sets its widget through page().
 */
#include "ui/screens/discipline/CategoryTabsFrame.h"

#include "core/vocabulary.h"
#include "db/Database.h"
#include "ui/screens/discipline/DisciplineScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace plyx::ui {

CategoryTabsFrame::CategoryTabsFrame(QWidget* screen, Shape shape, std::function<void()> back,
                                     std::function<void(CategoryId)> chosen)
    : QObject(screen)
    , m_shape(std::move(shape))
{
    // The layout is installed on the screen itself, so the screen must not have one of its own.
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(32, 18, 32, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* backButton = new QPushButton(QStringLiteral("← К дашборду"), screen);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setCursor(Qt::PointingHandCursor);
    connect(backButton, &QPushButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    header->addWidget(backButton);
    // Reads m_shape because the shape parameter was moved from in the initializer list.
    auto* title = new QLabel(disciplineLabel(m_shape.discipline), screen);
    title->setObjectName(m_shape.prefix + QStringLiteral("TitleLabel"));
    title->setProperty("plyxRole", QStringLiteral("screenTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(6);

    m_empty = new QLabel(m_shape.emptyText, screen);
    m_empty->setObjectName(m_shape.emptyName);
    m_empty->setProperty("plyxRole", QStringLiteral("muted"));
    m_empty->hide();
    column->addWidget(m_empty);

    m_tabs = new QTabBar(screen);
    m_tabs->setObjectName(m_shape.prefix + QStringLiteral("CategoryTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    column->addWidget(m_tabs);

    // Without the lock line m_lock stays null, and setLocked then does nothing.
    if (m_shape.withLock) {
        m_lock = new QLabel(kOfficialLockMessage, screen);
        m_lock->setObjectName(m_shape.prefix + QStringLiteral("LockLabel"));
        m_lock->setProperty("plyxRole", QStringLiteral("warning"));
        m_lock->setWordWrap(true);
        m_lock->hide();
        column->addWidget(m_lock);
    }

    m_page = new QScrollArea(screen);
    m_page->setObjectName(m_shape.prefix + QStringLiteral("Page"));
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_page, 1);

    // Removing the last tab reports index -1, hence the lower bound. The chosen callback is called
    // unchecked, so it must not be empty.
    connect(m_tabs, &QTabBar::currentChanged, this, [this, chosen = std::move(chosen)](int index) {
        if (m_syncing || index < 0 || index >= static_cast<int>(m_categoryIds.size()))
            return;
        chosen(m_categoryIds[static_cast<std::size_t>(index)]);
    });
}

CategoryId CategoryTabsFrame::sync(const Database& db, CategoryId current)
{
    std::vector<CategoryId> ids;
    QStringList labels;
    // Ids and labels grow in the same pass, so position i means the same category in both.
    for (const Category& category : listCategories(db)) {
        if (!category.disciplines.contains(m_shape.discipline))
            continue;
        ids.push_back(category.id);
        labels << categoryLabel(category.key());
    }

    // The tabs follow the categories in place; the selected one stays selected.
    m_syncing = true;
    // A changed id or a changed order rebuilds the tabs; a mere rename only rewrites the labels
    // that differ, which leaves the selection alone.
    if (ids != m_categoryIds) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(m_tabs->count() - 1);
        for (const QString& label : labels)
            m_tabs->addTab(label);
        m_categoryIds = ids;
    } else {
        for (int i = 0; i < labels.size(); ++i)
            if (m_tabs->tabText(i) != labels[i])
                m_tabs->setTabText(i, labels[i]);
    }
    const auto found = std::find(ids.begin(), ids.end(), current);
    // With ids 3 and 7 and current 7 the answer is 7; once 7 no longer runs the discipline it is
    // 3, and with no ids it is 0.
    const CategoryId wanted = found != ids.end() ? current : (ids.empty() ? 0 : ids.front());
    const int wantedIndex = static_cast<int>(std::find(ids.begin(), ids.end(), wanted) - ids.begin());
    if (!ids.empty() && m_tabs->currentIndex() != wantedIndex)
        m_tabs->setCurrentIndex(wantedIndex);
    m_syncing = false;

    m_empty->setVisible(ids.empty());
    m_tabs->setVisible(!ids.empty());
    m_page->setVisible(!ids.empty());
    return wanted;
}

// Works on the ids of the last sync. An unknown id is ignored, and the tab already selected emits
// no change, so the chosen callback does not run for it.
void CategoryTabsFrame::showCategory(CategoryId categoryId)
{
    const auto found = std::find(m_categoryIds.begin(), m_categoryIds.end(), categoryId);
    if (found != m_categoryIds.end())
        m_tabs->setCurrentIndex(static_cast<int>(found - m_categoryIds.begin()));
}

void CategoryTabsFrame::setLocked(bool locked)
{
    if (m_lock)
        m_lock->setVisible(locked);
}

} // namespace plyx::ui
