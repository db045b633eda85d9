#pragma once

#include <QLayout>
#include <QList>

namespace plyx::ui {

// A layout that keeps its items in a plain list and places them with one
// pass, doLayout(), which also tells the height a width needs. Subclasses
// decide the placement; hidden items take no place.
class ItemListLayout : public QLayout {
public:
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

protected:
    explicit ItemListLayout(QWidget* parent);

    // Places the items in `rect` (only measures unless `apply`) and returns
    // the height used, margins included.
    virtual int doLayout(const QRect& rect, bool apply) const = 0;
    // The largest minimum size of the shown items, at least `minWidth` wide,
    // with the margins.
    QSize largestMinimum(int minWidth = 0) const;
    const QList<QLayoutItem*>& items() const { return m_items; }

private:
    QList<QLayoutItem*> m_items;
};

} // namespace plyx::ui
