#pragma once

// Small widgets the crew cards are made of.

#include <QLabel>
#include <QList>
#include <QPushButton>

#include <vector>

namespace plyx::ui {

// A name drawn as a link: the accent colour (or the danger colour), underlined
// under the mouse or the keyboard, cut with "…" to its width with the whole
// text as tooltip then. Enter presses it as Space does.
class NameLink final : public QPushButton {
    Q_OBJECT
public:
    explicit NameLink(QWidget* parent = nullptr);

    void setLinkText(const QString& text);
    // Drawn in the danger colour instead of the accent.
    void setDanger(bool danger);
    bool isDanger() const { return m_danger; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString shownText() const;
    void updateToolTip();

    bool m_danger = false;
};

// The category tabs of the crews editor: a tab per category with its crew
// count as a badge, wrapping onto more rows rather than hiding tabs behind
// scroll arrows (a competition may hold 20 categories). One stop for the
// keyboard: Left and Right (Home, End) choose the neighbouring tab; a click
// chooses the tab under the mouse. currentChanged is emitted for the user's
// choices and for setCurrentIndex.
//
// Object names: badges "crewCountBadge_{key}" as given to setTabs.
class CategoryTabs final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryTabs(QWidget* parent = nullptr);

    struct TabEntry {
        QString label;
        QString badgeName;
    };
    // Replaces the tabs; the current index is kept when still valid, else 0
    // (-1 without tabs). Emits nothing.
    void setTabs(const QList<TabEntry>& tabs);
    int count() const { return static_cast<int>(m_tabs.size()); }
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    QLabel* badge(int index) const;
    void setBadgeText(int index, const QString& text);
    QString tabToolTip(int index) const;
    void setTabToolTip(int index, const QString& tip);
    // Where the tab stands, in this widget's coordinates.
    QRect tabRect(int index) const;
    int tabAt(const QPoint& pos) const;

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Tab {
        QString label;
        QString tip;
        QLabel* badge = nullptr;
        QRect rect;
    };
    QSize tabSize(const Tab& tab) const;
    // The tabs' rectangles at a width; the height they take.
    int place(int width, std::vector<QRect>* rects) const;
    void relayout();
    QFont labelFont(bool selected) const;

    std::vector<Tab> m_tabs;
    int m_current = -1;
    int m_hovered = -1;
};

// Sets a label's text, and its role when given, only when they change, so
// an unchanged refresh costs no relayout or restyle.
void setLabel(QLabel* label, const QString& text);
void setRole(QWidget* widget, const QString& role);

} // namespace plyx::ui
