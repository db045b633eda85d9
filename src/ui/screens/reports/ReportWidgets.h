#pragma once

// Pieces the report screens share: the top row, a titled card, a read-only
// table as tall as its rows, and the toast of a saved document.

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace plyx::ui {

struct AppContext;

// The cells of the report tables: padded like their header, bold where the
// item says so (kBoldRole).
class ReportCellDelegate : public QStyledItemDelegate {
public:
    static constexpr int kBoldRole = Qt::UserRole + 1;
    static constexpr int kPadding = 8;

    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

struct ReportTopRow {
    QPushButton* back = nullptr;
    QLabel* title = nullptr;
    QPushButton* action = nullptr; // the primary button at the right
};

// "← К справкам", the title and the primary action, added to `column`.
ReportTopRow addReportTopRow(QWidget* owner, QVBoxLayout* column, const QString& title, const QString& action,
                             const QString& actionName);

// A card with its title; its layout is the returned one.
QVBoxLayout* addReportCard(QWidget* parent, QVBoxLayout* column, const QString& title, const QString& name);

// A table without its own scroll bars or editing, the header captions given.
QTableWidget* makeReportTable(QWidget* parent, const QString& name, const QStringList& headers);
// Sets the text of a cell, creating its item when missing; only a changed text is written.
void setReportCell(QTableWidget* table, int row, int column, const QString& text, bool centred = false,
                   bool bold = false);
// As tall as the header and the rows, which follow their wrapped contents.
void fitReportTable(QTableWidget* table);

} // namespace plyx::ui
