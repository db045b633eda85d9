#pragma once

#include "data/StorageService.h"

#include <QLabel>
#include <QWidget>

#include <functional>

class QPushButton;
class QHBoxLayout;

namespace plyx::ui {

// One line of text cut with "…" to the width it gets; text() keeps the whole
// text. Takes no width of its own, so a long title never widens its card.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What is painted at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small rounded label; the colours follow the current theme at paint time.
class Badge : public QWidget {
    Q_OBJECT
public:
    enum class Tone { Primary, Warning };

    explicit Badge(Tone tone, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone m_tone;
    QString m_text;
};

// A competition of the list: title, dates, place, level and template
// badges, and the four actions. setItem() updates it in place, so a focused
// button survives a reload of the list.
//
// Object names: "competitionCard", "cardTitle", "cardDates", "cardPlace",
// "levelBadge", "templateBadge", "openButton", "duplicateButton",
// "saveCopyButton", "deleteButton".
class CompetitionCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& fileName)> open;
        std::function<void(const QString& fileName)> duplicate;
        std::function<void(const QString& fileName)> saveCopy;
        std::function<void(const QString& fileName)> remove;
    };

    CompetitionCard(const CompetitionListItem& item, Actions actions, QWidget* parent = nullptr);

    void setItem(const CompetitionListItem& item);
    const CompetitionListItem& item() const { return m_item; }
    const QString& fileName() const { return m_item.fileName; }

    QPushButton* openButton() const { return m_open; }
    QPushButton* duplicateButton() const { return m_duplicate; }
    QPushButton* saveCopyButton() const { return m_saveCopy; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    QPushButton* addButton(QHBoxLayout* row, const QString& text, const QString& name,
                           std::function<void(const QString&)> action);

    CompetitionListItem m_item;
    ElidedLabel* m_title = nullptr;
    QLabel* m_dates = nullptr;
    ElidedLabel* m_place = nullptr;
    Badge* m_level = nullptr;
    Badge* m_template = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_saveCopy = nullptr;
    QPushButton* m_delete = nullptr;
};

// Sets a dynamic style property and restyles the widget when it changed.
void setStyleProperty(QWidget* widget, const char* name, const QString& value);

} // namespace plyx::ui
