#pragma once

#include <QTableView>

#include <functional>

namespace plyx::ui {

class RegistryTableModel;

// The table of a registry tab over a RegistryTableModel. The row buttons
// "Изменить" and "Удалить" are painted, not widgets, so 100,000 rows cost
// what the visible ones cost. The same actions from the keyboard: Enter
// edits the current row, Delete deletes it, Space ticks or unticks it; a
// double click on a data cell edits too. A click on a sortable caption asks
// for that sort. Column widths follow the view's width: fixed columns keep
// theirs, the others share the rest by weight.
class RegistryTableView final : public QTableView {
    Q_OBJECT
public:
    enum class RowAction { Edit, Delete };

    explicit RegistryTableView(QWidget* parent = nullptr);
    ~RegistryTableView() override;

    void setRegistryModel(RegistryTableModel* model);
    RegistryTableModel* registryModel() const { return m_model; }

    void setOnRowAction(std::function<void(RowAction action, const QString& id)> onAction);
    void setOnSortRequested(std::function<void(int field)> onSort);

    // The painted button under a point of the viewport: the row and the
    // action, or row -1.
    struct ButtonHit {
        int row = -1;
        RowAction action = RowAction::Edit;
    };
    ButtonHit buttonAt(const QPoint& viewportPos) const;
    // Where a row's button is painted, in viewport coordinates.
    QRect buttonRect(int row, RowAction action) const;
    const ButtonHit& hoveredButton() const { return m_hovered; }
    // Width of the buttons column.
    int actionsWidth() const;
    // Presses a row's button: the row becomes current, then the action
    // callback runs.
    void trigger(RowAction action, int row);

    // Shown in the empty table, muted, where the first rows would be.
    void setEmptyText(const QString& text);
    const QString& emptyText() const { return m_emptyText; }

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitColumns();
    void setHovered(const ButtonHit& hit);
    QString idAt(int row) const;

    RegistryTableModel* m_model = nullptr;
    std::function<void(RowAction, const QString&)> m_onAction;
    std::function<void(int)> m_onSort;
    ButtonHit m_hovered;
    QString m_emptyText;
};

} // namespace plyx::ui
