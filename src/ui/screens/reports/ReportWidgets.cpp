/*
 * Gives the report screens their common parts: a top row, titled cards, and tables that grow to
 * their full height so that the page around them scrolls. A table made here gets its own delegate,
 * which adds padding and bold text. Callers fill it with setReportCell(), let the rows take their
 * height, and then call fitReportTable(), which relies on those row heights.
 */
#include "ui/screens/reports/ReportWidgets.h"

#include "host/HostServices.h"
#include "ui/app/AppContext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plyx::ui {

// The base class calls initStyleOption(), so bold cells are measured in bold. The 12 added to the
// height matches the 6 that paint() removes at top and bottom: a 40 pixel text asks for 52, while
// a 20 pixel one asks for 32 and is raised to the table's 34 minimum.
QSize ReportCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Wrapped text is measured in the width left inside the padding.
    opt.rect.adjust(0, 0, -2 * kPadding, 0);
    const QSize base = QStyledItemDelegate::sizeHint(opt, index);
    return {base.width() + 2 * kPadding, base.height() + 12};
}

// Applies the bold role in one place for both measuring and painting, so the two cannot disagree
// about the text's width.
void ReportCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(kBoldRole).toBool())
        option->font.setBold(true);
}

// Draws the item twice, since shrinking the rectangle for a single pass would shrink the
// background too.
void ReportCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The row's background across the whole cell, the text inside the padding.
    QStyleOptionViewItem background = opt;
    // Without its text, this pass leaves the words to the second one, which places them inside the
    // padding.
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, opt.widget);
    opt.rect.adjust(kPadding, 6, -kPadding, -6);
    // The background, stripe and selection are already painted; left on, they would be drawn again
    // as a smaller box around the text.
    opt.backgroundBrush = Qt::NoBrush;
    opt.features &= ~QStyleOptionViewItem::Alternate;
    opt.state &= ~QStyle::State_Selected;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

// Connects no signals: the caller gets both buttons back and wires them itself. The title takes
// the spare width, which pushes the action button to the right edge.
ReportTopRow addReportTopRow(QWidget* owner, QVBoxLayout* column, const QString& title, const QString& action,
                             const QString& actionName)
{
    ReportTopRow row;
    auto* layout = new QHBoxLayout;
    layout->setSpacing(16);
    row.back = new QPushButton(QStringLiteral("← К справкам"), owner);
    row.back->setObjectName(QStringLiteral("backButton"));
    row.back->setCursor(Qt::PointingHandCursor);
    layout->addWidget(row.back);
    row.title = new QLabel(title, owner);
    row.title->setProperty("plyxRole", QStringLiteral("screenTitle"));
    layout->addWidget(row.title, 1);
    row.action = new QPushButton(action, owner);
    row.action->setObjectName(actionName);
    row.action->setProperty("kind", QStringLiteral("primary"));
    row.action->setCursor(Qt::PointingHandCursor);
    layout->addWidget(row.action);
    column->addLayout(layout);
    return row;
}

// Returns the layout inside the card, not the card, so whatever the caller adds goes below the
// heading.
QVBoxLayout* addReportCard(QWidget* parent, QVBoxLayout* column, const QString& title, const QString& name)
{
    auto* card = new QWidget(parent);
    card->setObjectName(name);
    card->setProperty("plyxRole", QStringLiteral("card"));
    // Has the card's background drawn by the style, so that style sheet rules for the card show.
    card->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 18, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, card);
    heading->setProperty("plyxRole", QStringLiteral("cardTitle"));
    layout->addWidget(heading);
    column->addWidget(card);
    return layout;
}

QTableWidget* makeReportTable(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // With both scroll bars off, rows beyond the table's height could not be reached, so the
    // height must be kept right by fitReportTable().
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setMinimumSectionSize(34);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A view does not take ownership of its delegate, so the table is made its parent to have it
    // deleted with the table.
    table->setItemDelegate(new ReportCellDelegate(table));
    return table;
}

// Alignment and boldness are set only when the item is created. A later call for the same cell
// changes just the text, so a cell should keep the same two flags between refreshes.
void setReportCell(QTableWidget* table, int row, int column, const QString& text, bool centred, bool bold)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        item->setTextAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        item->setData(ReportCellDelegate::kBoldRole, bold);
        table->setItem(row, column, item);
        return;
    }
    // Skips equal text, which spares the table a change notification and repaint for cells that
    // stayed the same.
    if (item->text() != text)
        item->setText(text);
}

// Call after the rows have their final heights. A header of 30, a frame of 1 and two rows of 34
// give 30 + 2 + 68 = 100.
void fitReportTable(QTableWidget* table)
{
    // The style sheet can change the header's font and padding, so it is applied before the size
    // hint is read.
    table->horizontalHeader()->ensurePolished();
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->verticalHeader()->sectionSize(row);
    // The minimum is compared too, because a height that happens to match may not be fixed yet.
    // When both match, no new layout pass is set off, which matters when this runs from a resize.
    if (table->height() != height || table->minimumHeight() != height)
        table->setFixedHeight(height);
}

} // namespace plyx::ui
