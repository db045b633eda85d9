/*
 * Turns the best-of-two rows of a category into ready display strings and shows them in a
 * fixed-width table. Rows handed to the widget are first put in standing order, then flattened
 * into lines, then stored in the model, and last the table height is fitted to them. After that
 * the model answers the view from the stored lines alone, so a changed result appears only once
 * the rows are set again. Team cells take a separate paint path, which reads the
 * out-of-competition flag through a model role.
 */
#include "ui/screens/discipline/SlalomSummary.h"

#include "core/penalties.h"
#include "core/times.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/discipline/StartOrderModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

using Column = SlalomSummaryModel::Column;

// The team cell carries the out-of-competition mark as in the results table.
class SummaryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell is drawn in two passes: the style paints the item with its text removed, so
    // background and selection look native, and the name with its mark goes on top. Leaving the
    // text in would draw the name twice.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (static_cast<Column>(index.column()) != Column::Team) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Must be copied before the clear below, since initStyleOption has just filled it from the
        // display role.
        const QString text = opt.text;
        opt.text.clear();
        // A style option may carry no widget, in which case the application style stands in.
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const bool selected = opt.state & QStyle::State_Selected;
        CrewNameCell::paint(painter, option.rect.adjusted(8, 0, -8, 0), opt.font,
                            opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), text,
                            index.data(SlalomSummaryModel::OutOfCompetitionRole).toBool());
    }
};

} // namespace

// Keeps the order of its input and does no ranking, so the caller has to sort first. A crew with
// place 1 and best attempt 2 yields "1", "2-я", its time and its points; an out-of-competition
// crew with a time but no place yields "ВК", the time and empty points.
std::vector<SlalomSummaryLine> slalomSummaryLines(const std::vector<ResultRow>& bestOrder)
{
    std::vector<SlalomSummaryLine> lines;
    lines.reserve(bestOrder.size());
    for (const ResultRow& r : bestOrder) {
        SlalomSummaryLine line;
        line.crewId = r.crew.id;
        // A place wins over the mark. A crew with neither a place nor a counted out-of-competition
        // result keeps an empty cell.
        if (r.place)
            line.place = QString::number(*r.place);
        else if (r.crew.outOfCompetition && r.resultCs)
            line.place = QStringLiteral("ВК");
        line.teamName = r.crew.team.name;
        line.outOfCompetition = r.crew.outOfCompetition;
        if (r.bestAttempt)
            line.attempt = QStringLiteral("%1-я").arg(*r.bestAttempt);
        // Without a time the cell explains why by showing the short run status.
        line.result = r.resultCs ? formatDuration(r.resultCs) : runStatusShort(r.status);
        // Points are tied to the place, so an unplaced crew shows a blank instead of a number.
        if (r.place)
            line.points = QString::number(r.points);
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---- Model -------------------------------------------------------------------------------

int SlalomSummaryModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no children, as Qt expects of table models.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SlalomSummaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SlalomSummaryModel::data(const QModelIndex& index, int role) const
{
    // A valid index already has a non-negative row and column, so only the upper bounds are
    // checked before the row is used as a subscript.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return {};
    const SlalomSummaryLine& row = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case CrewIdRole:
        // Stored explicitly as qint64, so the variant's type does not depend on how CrewId is
        // declared.
        return QVariant::fromValue<qint64>(row.crewId);
    case OutOfCompetitionRole:
        return row.outOfCompetition;
    case Qt::DisplayRole:
        switch (column) {
        case Column::Place:
            return row.place;
        case Column::Team:
            return row.teamName;
        case Column::Attempt:
            return row.attempt;
        case Column::Result:
            return row.result;
        case Column::Points:
            return row.points;
        }
        return {};
    case Qt::ToolTipRole:
        return column == Column::Team && row.outOfCompetition ? CrewNameCell::kToolTip : QString();
    case Qt::FontRole:
        if (column == Column::Place && row.place == QLatin1String("ВК")) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column == Column::Team ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant SlalomSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check also protects the titles lookup below; vertical headers get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(static_cast<Column>(section) == Column::Team ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                : Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Subscripted by section, so the titles must stay in the order of the Column enum.
    static const char16_t* const titles[kColumnCount] = {u"Место", u"Команда", u"Зачётная попытка", u"Результат",
                                                         u"Очки"};
    return QString::fromUtf16(titles[section]);
}

// ---- Widget ------------------------------------------------------------------------------

SlalomSummary::SlalomSummary(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("slalomSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Зачёт по лучшей попытке"), this);
    title->setObjectName(QStringLiteral("slalomSummaryTitle"));
    title->setProperty("plyxRole", QStringLiteral("heading"));
    column->addWidget(title);

    m_model = new SlalomSummaryModel(this);
    m_table = new StartOrderTable(this);
    m_table->setObjectName(QStringLiteral("slalomSummaryTable"));
    // setItemDelegate neither owns nor deletes the delegate it replaces, so the old one is removed
    // by hand, and only after the table has stopped using it.
    QAbstractItemDelegate* old = m_table->itemDelegate();
    m_table->setItemDelegate(new SummaryDelegate(m_table));
    delete old;
    // Has to come before the header setup, because the sections exist only once a model supplies
    // columns. The column count is constant, so an empty model is enough.
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = m_table->horizontalHeader();
    // Zero marks the stretching column. The fixed ones take 70 + 150 + 110 + 70 = 400 pixels,
    // leaving the team name about 320 of the 720 set below, less any frame.
    static const int widths[SlalomSummaryModel::kColumnCount] = {70, 0, 150, 110, 70};
    for (int i = 0; i < SlalomSummaryModel::kColumnCount; ++i) {
        if (widths[i] == 0) {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(i, QHeaderView::Fixed);
        header->resizeSection(i, widths[i]);
    }
    // Five short columns: across a wide card the results would drift far
    // from the names, and a page scrolled sideways would hide them.
    m_table->setFixedWidth(720);
    column->addWidget(m_table, 0, Qt::AlignLeft);
}

// Accepts rows in any order, as the sorting happens here. The height is fitted last because it
// depends on the rows just set.
void SlalomSummary::setRows(const std::vector<ResultRow>& bestOfTwo)
{
    m_model->setRows(slalomSummaryLines(slalomBestOrder(bestOfTwo)));
    m_table->fitHeight();
}

} // namespace plyx::ui
