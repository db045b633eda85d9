#pragma once

// The frame the discipline screens share: back to the dashboard and the
// discipline's name, the line shown when no category runs it, one tab per
// category that does, the lock message and the scroll page that holds the
// selected category's cards. The screen fills the page; the frame keeps the
// tabs in step with the categories.
//
// Object names (with the screen's prefix, "discipline" or "combined"):
// "backButton", "{prefix}TitleLabel", the empty line as given,
// "{prefix}CategoryTabs" (QTabBar), "{prefix}LockLabel", "{prefix}Page".

#include "core/entities.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QTabBar;
class QWidget;

namespace plyx {
class Database;
}

namespace plyx::ui {

class CategoryTabsFrame : public QObject {
    Q_OBJECT
public:
    struct Shape {
        QString discipline;
        QString prefix;
        QString emptyName; // object name of the line shown when no category runs it
        QString emptyText;
        bool withLock = true;
    };

    // Lays the frame out on `screen`. `back` is the back button's action;
    // `chosen` is called with the category whose tab the user picked.
    CategoryTabsFrame(QWidget* screen, Shape shape, std::function<void()> back,
                      std::function<void(CategoryId)> chosen);

    // Re-reads the categories running the discipline and updates the tabs in
    // place. Returns the category to show: `current` while it still runs the
    // discipline, else the first (0 when none).
    CategoryId sync(const Database& db, CategoryId current);
    // Selects the category's tab, as a click on it would.
    void showCategory(CategoryId categoryId);
    void setLocked(bool locked);

    const std::vector<CategoryId>& categoryIds() const { return m_categoryIds; }
    QScrollArea* page() const { return m_page; }

private:
    Shape m_shape;
    QLabel* m_empty = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_lock = nullptr;
    QScrollArea* m_page = nullptr;
    std::vector<CategoryId> m_categoryIds;
    bool m_syncing = false;
};

} // namespace plyx::ui
