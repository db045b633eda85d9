#pragma once

// The bar above every screen: 56 px, dark in both themes, its contents on the
// right. In order: the save indicator of the open competition, the button
// back to the competitions list, the theme switch (always, last).
//
// Object names: "topBar", "saveIndicator" with "saveDot", "saveStatusLabel",
// "retrySaveButton" and "saveCopyButton"; "backToListButton";
// "themeSwitchButton".

#include "data/DatabaseFile.h"
#include "ui/Theme.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace plyx::ui {

// The indicator's text for a save state: "Сохраняется…", "Сохранено",
// "Сохранено в {ЧЧ:ММ}" (local time of the last save), "Не сохранено", or,
// once another window took the file over, "Не сохранено: открыто в другом окне".
QString saveStatusText(const SaveState& state);

// The save state of one competition file, kept up to date while shown.
class SaveIndicator : public QWidget {
    Q_OBJECT
public:
    explicit SaveIndicator(QWidget* parent = nullptr);

    // Follows `file` (none: nothing to follow, hidden by the bar).
    void setFile(DatabaseFile* file);
    // Called by "Повторить" after a failed save.
    void setOnRetry(std::function<void()> retry) { m_onRetry = std::move(retry); }
    // Called by "Сохранить копию…", offered instead of "Повторить" once
    // another window took the file over.
    void setOnSaveCopy(std::function<void()> saveCopy) { m_onSaveCopy = std::move(saveCopy); }

    QString text() const;

private:
    void showState(const SaveState& state);

    Subscription m_subscription;
    std::function<void()> m_onRetry;
    std::function<void()> m_onSaveCopy;
    QLabel* m_dot = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_saveCopy = nullptr;
};

class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit TopBar(QWidget* parent = nullptr);

    SaveIndicator* saveIndicator() const { return m_saveIndicator; }

    // What the bar shows for the current screen: the file's indicator (none:
    // hidden) and whether the way back to the list is offered.
    void setFile(DatabaseFile* file);
    void setBackVisible(bool visible);
    void setTheme(Theme theme);

signals:
    void backToListClicked();
    void themeToggled();

private:
    SaveIndicator* m_saveIndicator = nullptr;
    QPushButton* m_back = nullptr;
    QToolButton* m_themeSwitch = nullptr;
};

} // namespace plyx::ui
