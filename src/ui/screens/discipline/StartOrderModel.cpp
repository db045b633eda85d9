/*
 * Shows crews in a table as tall as its rows and passes edits out instead of storing them. A typed
 * text goes from the delegate's editor to setData, which drops locked and unchanged edits and then
 * asks the callback; m_rows stay as they are until new rows are set. A participation tick takes
 * the same path from editorEvent, with no editor opened. The delegate casts the index's model to
 * StartOrderModel, so a proxy model in between would lose the special cells. The table fits its
 * height again when its width, font or style changes.
 */
#include "ui/screens/discipline/StartOrderModel.h"

#include "core/times.h"
#include "ui/Theme.h"
#include "ui/screens/discipline/DisciplineFields.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace plyx::ui {

namespace {

const QString kParticipates = QStringLiteral("Участвует в дисциплине");
const QString kOutOfCompetitionTip =
    QStringLiteral("Вне конкурса: экипаж проходит дистанцию без зачёта, мест и очков не получает");
const QString kOutOfCompetitionMark = QStringLiteral("ВК");

bool isStart(StartOrderModel::Column column)
{
    return column == StartOrderModel::Column::Start || column == StartOrderModel::Column::Start2;
}

} // namespace

// ---- Model -------------------------------------------------------------------------------

StartOrderModel::StartOrderModel(bool listed, bool secondAttempt, QObject* parent)
    : CrewRowsModel(parent)
    , m_listed(listed)
{
    // The order here is the section order on screen; columnAt and sectionOf translate through it.
    // In the start list Team is section 2, in the other table section 1.
    if (listed) {
        m_columns = {Column::Position, Column::Number, Column::Team, Column::Participation, Column::Start};
        if (secondAttempt)
            m_columns.push_back(Column::Start2);
    } else {
        m_columns = {Column::Number, Column::Team, Column::Participation};
    }
}

// Returns -1 for a column this table lacks, such as Start2 without a second attempt; columnAt, by
// contrast, throws on a section out of range.
int StartOrderModel::sectionOf(Column column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == column)
            return static_cast<int>(i);
    return -1;
}

// Whether the position cells can be edited comes from flags(), so the views are told that all
// cells changed. An empty model has no valid corner index to report, hence the check.
void StartOrderModel::setManualPositions(bool manual)
{
    if (manual == m_manual)
        return;
    m_manual = manual;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The lock acts through flags(): setData checks them too, so an edit begun before the lock is
// refused when it is committed.
void StartOrderModel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void StartOrderModel::setStartHeader(const QString& header)
{
    if (header == m_startHeader)
        return;
    m_startHeader = header;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int StartOrderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StartOrderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant StartOrderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const StartOrderRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const Column column = columnAt(index.column());
    switch (role) {
    case CrewIdRole:
        return QVariant::fromValue<qint64>(row.crewId);
    case OutOfCompetitionRole:
        return row.outOfCompetition;
    // Each start column has its own clash flag, so a crew may be framed in one attempt and plain
    // in the other.
    case ClashRole:
        return (column == Column::Start && row.clash) || (column == Column::Start2 && row.clash2);
    case ToFillRole:
        return (column == Column::Start && row.startTime.isEmpty())
            || (column == Column::Start2 && row.startTime2.isEmpty());
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case Column::Position:
            return QString::number(row.startOrder);
        case Column::Number:
            return row.startNumber ? QString::number(*row.startNumber) : QString();
        case Column::Team:
            return row.teamName;
        case Column::Participation:
            return {};
        case Column::Start:
            return row.startTime;
        case Column::Start2:
            return row.startTime2;
        }
        return {};
    // The tick is not stored per row: being in the start list is what it means, so one table is
    // all ticked and the other all clear.
    case Qt::CheckStateRole:
        if (column == Column::Participation)
            return m_listed ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        if (column == Column::Participation)
            return kParticipates;
        return {};
    case Qt::ToolTipRole:
        if (column == Column::Team && row.outOfCompetition)
            return kOutOfCompetitionTip;
        if (column == Column::Participation)
            return kParticipates;
        return {};
    case Qt::TextAlignmentRole:
        if (column == Column::Team)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if (!m_listed)
            return currentPalette().muted;
        return {};
    default:
        return {};
    }
}

QVariant StartOrderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAt(section) == Column::Team ? Qt::AlignLeft | Qt::AlignVCenter
                                                                     : Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (columnAt(section)) {
    case Column::Position:
        return QStringLiteral("№");
    case Column::Number:
        return QStringLiteral("Ст. №");
    case Column::Team:
        return QStringLiteral("Команда");
    case Column::Participation:
        return QStringLiteral("Участие");
    case Column::Start:
        return m_startHeader;
    case Column::Start2:
        return QStringLiteral("Старт 2-й попытки");
    }
    return {};
}

// A locked cell can still be selected. Unlocked, the tick cell is checkable, the start cells are
// editable, and the position cell is editable while positions are set by hand.
Qt::ItemFlags StartOrderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_locked)
        return f;
    const Column column = columnAt(index.column());
    if (column == Column::Participation)
        f |= Qt::ItemIsUserCheckable;
    if (isStart(column) || (column == Column::Position && m_manual))
        f |= Qt::ItemIsEditable;
    return f;
}

// False means that nothing was accepted: the cell is locked, no callback is set, the value is the
// same as shown, or the callback refused it. This method does not change the row itself even on
// true; the new content comes with the next rows.
bool StartOrderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || !m_onEdit || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const StartOrderRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const Column column = columnAt(index.column());
    if (column == Column::Participation) {
        if (role != Qt::CheckStateRole)
            return false;
        // A tick can only move a crew to the other table, so a value equal to the present state is
        // dropped. Unticking a listed crew sends "0".
        const bool ticked = value.toInt() == Qt::Checked;
        if (ticked == m_listed)
            return false;
        return m_onEdit(row.crewId, column, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    if (text == data(index, Qt::EditRole).toString())
        return false;
    return m_onEdit(row.crewId, column, text);
}

// ---- Delegate ------------------------------------------------------------------------------

QWidget* StartOrderDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* model = qobject_cast<const StartOrderModel*>(index.model());
    auto* editor = new QLineEdit(parent);
    editor->setAlignment(Qt::AlignCenter);
    editor->setInputMethodHints(Qt::ImhDigitsOnly);
    editor->setFrame(false);
    const bool start = model && isStart(model->columnAt(index.column()));
    editor->setObjectName(start ? QStringLiteral("startTimeEditor") : QStringLiteral("startPositionEditor"));
    QObject::connect(editor, &QLineEdit::textEdited, editor, [editor, start](const QString& typed) {
        const QString masked = start ? maskClockInput(typed) : digitsOnly(typed);
        if (masked != typed) {
            // textEdited fires for typing and not for setText, so correcting the text does not
            // call this again. setText clears the modified flag, which setEditorData and
            // setModelData rely on, so it is set back by hand.
            editor->setText(masked);
            editor->setModified(true);
        }
    });
    return editor;
}

void StartOrderDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    // Reopened by a refresh while typing: the typed text stays.
    if (edit && !edit->isModified())
        edit->setText(index.data(Qt::EditRole).toString());
}

// An editor opened and left without typing writes nothing. A refused text is replaced by the
// stored one, and the cleared flag lets later refreshes fill the editor again.
void StartOrderDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || !edit->isModified())
        return;
    if (!model->setData(index, edit->text(), Qt::EditRole))
        edit->setText(index.data(Qt::EditRole).toString());
    edit->setModified(false);
}

namespace {

// The check box of a participation cell, centred in it.
QRect checkRect(const QStyleOptionViewItem& option)
{
    // Both paint and editorEvent take the rectangle from here, so the area that reacts to a click
    // is the one that is drawn. The widget's style decides its size; without a widget the
    // application's style is used.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionButton box;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
    QRect rect(QPoint(0, 0), indicator.size());
    rect.moveCenter(option.rect.center());
    return rect;
}

bool isParticipation(const QModelIndex& index)
{
    auto* model = qobject_cast<const StartOrderModel*>(index.model());
    return model && model->columnAt(index.column()) == StartOrderModel::Column::Participation;
}

} // namespace

void StartOrderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ThemePalette& palette = currentPalette();
    auto* model = qobject_cast<const StartOrderModel*>(index.model());
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const bool team = model && model->columnAt(index.column()) == StartOrderModel::Column::Team;
    if (isParticipation(index)) {
        // The cell is drawn in two passes: first its background without the built-in indicator,
        // which the style would place by itself, then the box on its own in the centre.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QStyleOptionViewItem box = opt;
        box.rect = checkRect(option);
        // The box shares the cell's option, so hover, selection and focus are taken out of its
        // state; they belong to the cell and are already painted.
        box.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_MouseOver);
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // A box that cannot be ticked now (a locked category) looks so.
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            box.state &= ~QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
    } else if (team) {
        // Drawn here so that the name lines up with its header and a crew out
        // of competition gets its mark.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString name = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const bool out = index.data(StartOrderModel::OutOfCompetitionRole).toBool();
        painter->save();
        const QRect area = option.rect.adjusted(8, 0, -8, 0);
        QFont bold = opt.font;
        bold.setBold(true);
        const int markWidth = out ? QFontMetrics(bold).horizontalAdvance(kOutOfCompetitionMark) : 0;
        const int gap = out ? 6 : 0;
        const QFontMetrics metrics(opt.font);
        // The mark and its gap are set aside before the name is cut. In a cell 200 wide the area
        // is 184; with a mark of 20 and a gap of 6 the name gets 158.
        const QString shown = metrics.elidedText(name, Qt::ElideRight, area.width() - markWidth - gap);
        painter->setPen(out ? palette.danger : opt.palette.color(QPalette::Text));
        painter->setFont(opt.font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (out) {
            const int x = area.left() + metrics.horizontalAdvance(shown) + gap;
            painter->setFont(bold);
            painter->drawText(QRect(x, area.top(), markWidth + 2, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              kOutOfCompetitionMark);
        }
        painter->restore();
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }

    // Drawn last, over whichever branch painted the cell. A clash takes precedence with a frame;
    // an unfilled time gets a line near the bottom.
    const bool clash = index.data(StartOrderModel::ClashRole).toBool();
    const bool toFill = index.data(StartOrderModel::ToFillRole).toBool();
    if (!clash && !toFill)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette.danger, clash ? 1.5 : 2));
    painter->setBrush(Qt::NoBrush);
    if (clash) {
        painter->drawRoundedRect(QRectF(option.rect).adjusted(6, 5, -6, -5), 4, 4);
    } else {
        const qreal y = option.rect.bottom() - 7.5;
        painter->drawLine(QPointF(option.rect.left() + 24, y), QPointF(option.rect.right() - 24, y));
    }
    painter->restore();
}

// Handles the mouse and keys of the tick cell. A press inside the box is swallowed and the change
// waits for the left button's release, which must also be inside; Space and Select do the same
// from the keyboard. The result of setData is passed on, so a refused tick counts as not handled.
bool StartOrderDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (!isParticipation(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return checkRect(option).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!checkable || mouse->button() != Qt::LeftButton || !checkRect(option).contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (!checkable || (key != Qt::Key_Space && key != Qt::Key_Select))
            return false;
        break;
    }
    default:
        return false;
    }
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---- View ----------------------------------------------------------------------------------

StartOrderTable::StartOrderTable(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new StartOrderDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(36);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StartOrderTable::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    horizontalHeader()->ensurePolished();
    // The larger of the hint and the present height is taken, so a header that has not been laid
    // out yet does not make the table too short.
    const int header = std::max(horizontalHeader()->sizeHint().height(), horizontalHeader()->height());
    // With a header of 40, ten rows of 36 and a frame of 1 the height is 40 + 360 + 2 = 402, plus
    // the sideways bar if the columns overflow.
    int height = header + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
    if (overflows())
        height += horizontalScrollBar()->sizeHint().height();
    return {QTableView::sizeHint().width(), height};
}

// The minimum height equals the full height, so a layout cannot squeeze rows out of view; the
// width can shrink below the columns, as the table then scrolls.
QSize StartOrderTable::minimumSizeHint() const
{
    return {std::max(200, m_stretchMinimum + 2 * frameWidth()), sizeHint().height()};
}

void StartOrderTable::setStretchColumn(int section, int minimum)
{
    m_stretchSection = section;
    m_stretchMinimum = minimum;
    fitStretchColumn();
}

int StartOrderTable::columnsWidth() const
{
    const QHeaderView* header = horizontalHeader();
    int width = 0;
    // The stretching column counts with its minimum: its present width fills whatever is free and
    // would hide that the others no longer fit. With 380 for the others and a minimum of 180 the
    // sum is 560, and a table with a frame of 1 overflows below a width of 562.
    for (int i = 0; i < header->count(); ++i)
        width += i == m_stretchSection ? m_stretchMinimum : header->sectionSize(i);
    return width;
}

bool StartOrderTable::overflows() const
{
    return columnsWidth() > width() - 2 * frameWidth();
}

void StartOrderTable::fitStretchColumn()
{
    QHeaderView* header = horizontalHeader();
    if (m_stretchSection >= 0 && m_stretchSection < header->count()) {
        if (overflows()) {
            // The mode is changed first, because a section in Stretch mode gets its size from the
            // header and ignores resizeSection. With the initial section of -1 all this is skipped
            // and just the height is fitted.
            header->setSectionResizeMode(m_stretchSection, QHeaderView::Fixed);
            header->resizeSection(m_stretchSection, m_stretchMinimum);
        } else {
            header->setSectionResizeMode(m_stretchSection, QHeaderView::Stretch);
        }
    }
    // Crossing the overflow limit adds or removes the sideways bar, which changes the height.
    fitHeight();
}

void StartOrderTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // fitHeight itself causes resizes; reacting to width alone keeps them from coming back here.
    if (event->size().width() != event->oldSize().width())
        fitStretchColumn();
}

void StartOrderTable::fitHeight()
{
    const int height = sizeHint().height();
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

bool StartOrderTable::event(QEvent* event)
{
    // The base class goes first so that the measurements below see the new style or font.
    const bool handled = QTableView::event(event);
    // The theme's header is taller than the unstyled one.
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Show:
    case QEvent::Polish:
        fitHeight();
        break;
    default:
        break;
    }
    return handled;
}

void StartOrderTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Read before the base call, which can move the current cell itself for the next and previous
    // hints.
    const QModelIndex current = currentIndex();
    // Moving to another row closes the editor left behind with the same hint
    // as Enter does; only Enter in the current cell's editor moves on.
    const bool enterHere = editor && current.isValid() && visualRect(current).contains(editor->geometry().center());
    QTableView::closeEditor(editor, hint);
    // Enter: on to the same cell of the next row, ready to type.
    if (hint == QAbstractItemDelegate::SubmitModelCache && enterHere) {
        const QModelIndex next = current.sibling(current.row() + 1, current.column());
        if (next.isValid())
            setCurrentIndex(next);
    }
}

} // namespace plyx::ui
