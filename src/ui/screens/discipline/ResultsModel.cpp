/*
 * Shows the result lines as a table, edits them in place and passes user actions on. The model
 * turns each line into texts, tones and raw values under separate roles; the delegate paints from
 * those roles and creates the editors. An edit travels from the editor through the delegate to
 * setData(), which only checks it and calls the edit callback, so the rows change when their owner
 * supplies new ones. The view adds what is not a cell edit: pressing button cells and pasting a
 * column of times, both sent out as signals.
 */
#include "ui/screens/discipline/ResultsModel.h"

#include "core/runs.h"
#include "core/vocabulary.h"
#include "ui/Theme.h"
#include "ui/screens/discipline/ResultFields.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace plyx::ui {

namespace {

using Column = ResultsModel::Column;

const QString kTimeTip = QStringLiteral(
    "Время на дистанции считается как разница финиша и старта и вручную не правится");
const QString kPlaceOutTip = QStringLiteral("Вне конкурса: места и очки не начисляются");
// Stands for an empty rank on screen only; the value behind it is an empty string.
const QString kNoRank = QStringLiteral("—");
const QString kPlaceElsewhereTip = QStringLiteral("Место считается по лучшей попытке: смотрите сводку под таблицей");

bool isClock(Column column)
{
    return column == Column::Start || column == Column::Finish;
}

// No time becomes an invalid variant, while a time of 0 stays a valid one. Readers must therefore
// test isValid() and not compare with zero.
QVariant csVariant(OptCs cs)
{
    return cs ? QVariant::fromValue<qint64>(*cs) : QVariant();
}

} // namespace

// ---- Model -------------------------------------------------------------------------------

ResultsModel::ResultsModel(QObject* parent)
    : CrewRowsModel(parent)
{
}

bool ResultsModel::isEditableColumn(Column column)
{
    return isClock(column) || column == Column::Status || column == Column::Rank;
}

// Locking changes what flags() returns. The view is told through dataChanged over the whole table,
// which needs at least one row to form its corner indexes.
void ResultsModel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return {};
    const ResultsLine& row = m_rows[static_cast<std::size_t>(index.row())];
    const Column column = columnAt(index.column());
    switch (role) {
    case CrewIdRole:
        return QVariant::fromValue<qint64>(row.crewId);
    case OutOfCompetitionRole:
        return row.outOfCompetition;
    // True only for a start or finish that is required and still missing. It drives both the red
    // line in the cell and the required state of its editor.
    case ToFillRole:
        return (column == Column::Start && row.startRequired && !row.startCs)
            || (column == Column::Finish && row.finishRequired && !row.finishCs);
    // The time as a number, so that the editor does not have to parse the displayed text.
    case ValueRole:
        if (column == Column::Start)
            return csVariant(row.startCs);
        if (column == Column::Finish)
            return csVariant(row.finishCs);
        return {};
    case ReasonRole:
        return column == Column::Status ? QVariant(row.forcedLastReason) : QVariant();
    case ToneRole:
        // An error outranks a warning, and a warning outranks the usual muted tone.
        if (column == Column::Time)
            return !row.timeError.isEmpty() ? QStringLiteral("danger")
                : !row.timeWarning.isEmpty() ? QStringLiteral("warning")
                                             : QStringLiteral("muted");
        if (column == Column::Result || column == Column::Lineup
            || (row.placeElsewhere && (column == Column::Place || column == Column::Points)))
            return QStringLiteral("muted");
        return {};
    case BoldRole:
        // Matches exactly the case in which the place cell shows "ВК" instead of a number or a
        // dash.
        return column == Column::Place && row.outOfCompetition && !row.place && !row.placeElsewhere;
    case Qt::DisplayRole:
        switch (column) {
        case Column::Position:
            return QString::number(row.startOrder);
        case Column::Number:
            return row.startNumber ? QString::number(*row.startNumber) : QString();
        case Column::Team:
            return row.teamName;
        case Column::Lineup:
            return row.lineupNote;
        case Column::Start:
            return formatClockCs(row.startCs);
        case Column::Finish:
            return formatClockCs(row.finishCs);
        case Column::Time:
            return row.timeError.isEmpty() ? row.timeText : row.timeError;
        case Column::Penalties:
            return row.penaltyText;
        case Column::Status: {
            const RunOutcome& outcome = outcomeOf(row.status, row.forcedLast, row.forcedLastReason);
            if (outcome.id == kLastOtherOutcome && !row.forcedLastReason.isEmpty())
                return outcome.label + QStringLiteral(": ") + row.forcedLastReason;
            return outcome.label;
        }
        case Column::Result:
            return row.resultText;
        case Column::Place:
            // The dash is tested first, so a place that is counted elsewhere hides any number held
            // in this line.
            if (row.placeElsewhere)
                return QStringLiteral("—");
            if (row.place)
                return QString::number(*row.place);
            return row.outOfCompetition ? QStringLiteral("ВК") : QString();
        case Column::Points:
            // Points appear only beside a visible place. Without one the cell is empty rather than
            // 0, which would read as an earned score.
            return row.place && !row.placeElsewhere ? QString::number(row.points) : QString();
        case Column::Rank:
            return row.rankEarned.isEmpty() ? kNoRank : row.rankEarned;
        }
        return {};
    // Gives what the editors work with: an outcome id instead of its label, and an empty string
    // instead of the dash for no rank. Both are looked up among the item data of the drop-downs.
    case Qt::EditRole:
        switch (column) {
        case Column::Start:
            return formatClockCs(row.startCs);
        case Column::Finish:
            return formatClockCs(row.finishCs);
        case Column::Status:
            return outcomeOf(row.status, row.forcedLast, row.forcedLastReason).id;
        case Column::Rank:
            return row.rankEarned;
        default:
            return data(index, Qt::DisplayRole);
        }
    case Qt::ToolTipRole:
        switch (column) {
        case Column::Team:
            return row.outOfCompetition ? CrewNameCell::kToolTip : QString();
        case Column::Time:
            // An error is already visible as the cell's text, but a warning is not, so it takes
            // the place of the general explanation here.
            return row.timeWarning.isEmpty() ? kTimeTip : row.timeWarning;
        case Column::Place:
            if (row.placeElsewhere)
                return kPlaceElsewhereTip;
            return row.outOfCompetition && !row.place ? kPlaceOutTip : QString();
        case Column::Penalties:
            return row.penaltyTip;
        case Column::Status:
            // The outcome with its reason may be cut short in the cell; the tooltip gives it in
            // full.
            return data(index, Qt::DisplayRole);
        case Column::Lineup:
            return row.lineupNote;
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (column == Column::Team || column == Column::Status || column == Column::Lineup)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    const Column column = columnAt(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column == Column::Team || column == Column::Status || column == Column::Lineup
                                       ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignCenter);
    if (role == Qt::ToolTipRole && column == Column::Time)
        return kTimeTip;
    if (role != Qt::DisplayRole)
        return {};
    // Indexed by the section number, so the titles must stand in the order of the Column values,
    // and a new column needs its title at the same position.
    static const char16_t* const titles[kColumnCount] = {u"№",      u"Ст. №",  u"Команда", u"Состав",    u"Старт",
                                                         u"Финиш",  u"Время",  u"Штрафы",  u"Статус",    u"Результат",
                                                         u"Место",  u"Очки",   u"Разряд"};
    return QString::fromUtf16(titles[section]);
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This flag is the single lock: without it the view opens no editor, and setData() refuses a
    // write that was queued before the lock.
    if (!m_locked && isEditableColumn(columnAt(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes nothing into m_rows and sends no dataChanged. The callback decides about the edit, and
// its answer is returned as the result.
bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || !m_onEdit || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // ReasonRole is accepted besides EditRole because the status column carries two separate
    // edits, the outcome and its free reason.
    if (role != Qt::EditRole && role != ReasonRole)
        return false;
    const CrewId crewId = m_rows[static_cast<std::size_t>(index.row())].crewId;
    return m_onEdit(crewId, columnAt(index.column()), role, value);
}

// ---- Delegate ------------------------------------------------------------------------------

QWidget* ResultsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Column column = ResultsModel::columnAt(index.column());
    // The write happens later, when rows may have moved or gone. A persistent index follows its
    // row and turns invalid if the row is removed.
    const QPersistentModelIndex at(index);
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    // A drop-down choice writes once the list has closed, outside the
    // editor's own event handling (a question may follow).
    const auto writeLater = [model, at](const QVariant& value, int role) {
        // The model is the context object, so a pending call is dropped if the model is destroyed
        // first.
        QMetaObject::invokeMethod(
            model,
            [model, at, value, role] {
                if (at.isValid())
                    model->setData(at, value, role);
            },
            Qt::QueuedConnection);
    };
    if (isClock(column)) {
        // No change callback is set on the field here, so its commit() writes nothing. The typed
        // time reaches the model through setModelData().
        auto* field = new ClockCsField(parent);
        field->setObjectName(column == Column::Start ? QStringLiteral("startClockField")
                                                     : QStringLiteral("finishClockField"));
        field->setColumnKey(column == Column::Start ? QStringLiteral("start") : QStringLiteral("finish"));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        // The field's constructor fixes its width at 130 pixels. Both limits are lifted so that
        // the editor can take the width of its cell.
        field->setMinimumWidth(0);
        field->setMaximumWidth(QWIDGETSIZE_MAX);
        return field;
    }
    if (column == Column::Status) {
        auto* select = new OutcomeSelect(parent);
        select->setOnOutcome([writeLater](const QString& id) { writeLater(id, Qt::EditRole); });
        select->setOnReason([writeLater](const QString& reason) { writeLater(reason, ResultsModel::ReasonRole); });
        return select;
    }
    if (column == Column::Rank) {
        auto* select = new ChoiceSelect(parent);
        select->setObjectName(QStringLiteral("rankSelect"));
        // The dash is a real choice: its data is an empty string, so picking it clears the rank.
        select->addItem(kNoRank, QString());
        for (const QString& rank : sportRanks())
            select->addItem(rank, rank);
        QObject::connect(select, &QComboBox::activated, select, [select, writeLater](int i) {
            writeLater(select->itemData(i).toString(), Qt::EditRole);
        });
        return select;
    }
    // The remaining columns have no editor; button cells are handled by the view.
    return nullptr;
}

void ResultsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* field = qobject_cast<ClockCsField*>(editor)) {
        const QVariant v = index.data(ResultsModel::ValueRole);
        const OptCs cs = v.isValid() ? OptCs(v.toLongLong()) : OptCs();
        // Reopened by a refresh while typing: the typed text stays.
        field->setValue(cs);
        // The modified flag is what marks unsaved typing. setValue() also leaves the text alone
        // when the field has focus, so a focused but untouched field is updated here.
        if (!field->isModified())
            field->setText(formatClockCs(cs));
        // ToFillRole turns false as soon as a time is stored. Keeping an earlier true means that
        // clearing the text again in the same editor still marks it as missing.
        field->setRequired(index.data(ResultsModel::ToFillRole).toBool() || field->isRequired());
        return;
    }
    if (auto* select = qobject_cast<OutcomeSelect*>(editor)) {
        const auto* model = qobject_cast<const ResultsModel*>(index.model());
        if (!model)
            return;
        // Read from the line itself, because the outcome depends on three of its values together.
        const ResultsLine& row = model->rows()[static_cast<std::size_t>(index.row())];
        select->setRun(row.status, row.forcedLast, row.forcedLastReason);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int i = combo->findData(index.data(Qt::EditRole).toString());
        // An unknown value gives -1 and leaves the selection as it is. setCurrentIndex() does not
        // send activated, so filling the editor writes nothing.
        if (i >= 0 && i != combo->currentIndex())
            combo->setCurrentIndex(i);
    }
}

void ResultsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* field = qobject_cast<ClockCsField*>(editor)) {
        const std::optional<OptCs> typed = field->parsed();
        // An untouched or unreadable text is replaced by the last value the field was given, and
        // nothing is written. An emptied field is different: it parses as "no time" and goes on as
        // an edit.
        if (!field->isModified() || !typed) {
            field->setText(formatClockCs(field->value()));
            field->setModified(false);
            return;
        }
        // Cleared before the write, so that a refresh caused by the write may replace the text in
        // this editor.
        field->setModified(false);
        // The text may differ while the time does not, for example 123456 typed over 12:34:56,00.
        // Such an edit is not written.
        if (*typed == field->value())
            return;
        model->setData(index, csVariant(*typed), Qt::EditRole);
        return;
    }
    if (auto* select = qobject_cast<OutcomeSelect*>(editor))
        select->commitReason();
    // Drop-down choices were written when chosen.
}

void ResultsDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    // Two pixels are left free on every side: a cell of 100 by 30 gets an editor of 96 by 26.
    editor->setGeometry(option.rect.adjusted(2, 2, -2, -2));
}

void ResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ThemePalette& palette = currentPalette();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const Column column = ResultsModel::columnAt(index.column());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The text is taken out before the style draws the cell. The style then paints only the
    // background, selection and focus, and the text follows below in its own form.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect area = option.rect.adjusted(8, 0, -8, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    QColor color = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (column == Column::Team) {
        CrewNameCell::paint(painter, area, opt.font, color, text, index.data(ResultsModel::OutOfCompetitionRole).toBool());
    } else if (ResultsModel::isButtonColumn(column)) {
        // A small button; under "Состав" the substitution note, muted.
        const bool withNote = column == Column::Lineup && !text.isEmpty();
        const QString caption = column == Column::Lineup ? QStringLiteral("Состав") : text;
        QFont font = opt.font;
        // One pixel smaller than the cell's font but not under 11: 13 becomes 12, and 11 stays 11.
        font.setPixelSize(std::max(11, QFontInfo(opt.font).pixelSize() - 1));
        const QFontMetrics metrics(font);
        // As wide as the caption plus 16, but at most the cell less 4 pixels on each side. In a
        // cell of 100 the area is 84: a caption of 40 gives min(92, 56) = 56, and one of 100 gives
        // 92 and is shortened to 84.
        const int width = std::min(area.width() + 8, metrics.horizontalAdvance(caption) + 16);
        const int height = withNote ? 18 : 24;
        // With a note the button moves to the top to leave room below. In a cell whose top is 100
        // it starts at 102 and is 18 high, so the note starts at 120.
        const int top = withNote ? option.rect.top() + 2 : option.rect.center().y() - height / 2;
        // The half-pixel shift puts the one-pixel border on pixel centres, which keeps it from
        // blurring under antialiasing.
        const QRectF chip(option.rect.center().x() - width / 2.0 + 0.5, top + 0.5, width - 1, height - 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette.border, 1));
        painter->setBrush(palette.surface);
        painter->drawRoundedRect(chip, 4, 4);
        painter->setPen(palette.text);
        painter->setFont(font);
        painter->drawText(chip, Qt::AlignCenter, metrics.elidedText(caption, Qt::ElideRight, width - 8));
        if (withNote) {
            QFont small = opt.font;
            small.setPixelSize(11);
            painter->setFont(small);
            painter->setPen(selected ? color : palette.muted);
            const QRect noteArea(option.rect.left() + 2, top + height, option.rect.width() - 4,
                                 option.rect.bottom() - top - height);
            painter->drawText(noteArea, Qt::AlignHCenter | Qt::AlignTop,
                              QFontMetrics(small).elidedText(text, Qt::ElideRight, noteArea.width()));
        }
        painter->restore();
    } else {
        const QString tone = index.data(ResultsModel::ToneRole).toString();
        // In a selected cell the tone colours are skipped and the highlight's own text colour
        // stays, so the text remains readable on the selection.
        if (!selected) {
            if (tone == QLatin1String("danger"))
                color = palette.danger;
            else if (tone == QLatin1String("warning"))
                color = palette.warningText;
            else if (tone == QLatin1String("muted"))
                color = palette.muted;
        }
        QFont font = opt.font;
        if (index.data(ResultsModel::BoldRole).toBool() || tone == QLatin1String("warning"))
            font.setBold(true);
        // Line-up text and errors are set two pixels smaller, again not under 11, as they are
        // words rather than short numbers.
        if (column == Column::Lineup || tone == QLatin1String("danger"))
            font.setPixelSize(std::max(11, QFontInfo(opt.font).pixelSize() - 2));
        painter->save();
        if (tone == QLatin1String("warning") && !selected) {
            // Over the limit: the time sits on the warning colour, as the
            // warning under the table does.
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.warningBackground);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->drawRoundedRect(QRectF(option.rect).adjusted(6, 6, -6, -6), 4, 4);
        }
        painter->setPen(color);
        painter->setFont(font);
        const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        painter->drawText(area, static_cast<int>(align),
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
    }

    // Drawn after the cell's content and whatever its column, so an empty required time shows a
    // red line near its lower edge, 16 pixels in from both sides.
    if (!index.data(ResultsModel::ToFillRole).toBool())
        return;
    painter->save();
    painter->setPen(QPen(palette.danger, 2));
    const qreal y = option.rect.bottom() - 7.5;
    painter->drawLine(QPointF(option.rect.left() + 16, y), QPointF(option.rect.right() - 16, y));
    painter->restore();
}

// Sees the keys of an open editor before the editor does. Returning true stops a key there; the
// rest goes to the base class, which among other things commits and closes on Enter.
bool ResultsDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        auto* field = qobject_cast<ClockCsField*>(object);
        if (field && (key == Qt::Key_Return || key == Qt::Key_Enter) && !field->parsed())
            return true; // Enter on a text that is not a time does nothing
        if (field && keyEvent->matches(QKeySequence::Paste)) {
            // Several lines are a column, not one time: the table takes them.
            const QString text = QGuiApplication::clipboard()->text().trimmed();
            auto* table = qobject_cast<ResultsTable*>(parent());
            // The text was trimmed first, so one copied time with a line break at its end is still
            // pasted into the field as usual. A break or tab left inside means several cells.
            if (table && (text.contains(u'\n') || text.contains(u'\t'))) {
                const QPersistentModelIndex at(table->currentIndex());
                // Queued because closing the editor disposes of the very widget whose key event is
                // being handled. The editor is closed before the signal, so that the paste starts
                // with no cell being edited.
                QMetaObject::invokeMethod(
                    table,
                    [table, at] {
                        table->closeOpenEditor();
                        if (at.isValid())
                            emit table->pasteRequested(at);
                    },
                    Qt::QueuedConnection);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- View ----------------------------------------------------------------------------------

ResultsTable::ResultsTable(QWidget* parent)
    : StartOrderTable(parent)
{
    // setItemDelegate() does not delete the delegate it replaces, so the old one is removed here,
    // after the new one is in place.
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(new ResultsDelegate(this));
    delete old;
}

void ResultsTable::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // While a cell is being edited, the paste belongs to its editor and to the delegate's event
    // filter.
    if (event->matches(QKeySequence::Paste) && state() != EditingState && current.isValid()) {
        event->accept();
        emit pasteRequested(current);
        return;
    }
    const int key = event->key();
    const bool pressKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 || key == Qt::Key_Space;
    // Enter on the numeric keypad carries KeypadModifier, so that one is ignored; any other
    // modifier leaves the key to the base class.
    if (pressKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState
        && current.isValid() && ResultsModel::isButtonColumn(ResultsModel::columnAt(current.column()))) {
        event->accept();
        emit buttonCellPressed(current);
        return;
    }
    StartOrderTable::keyPressEvent(event);
}

void ResultsTable::mouseReleaseEvent(QMouseEvent* event)
{
    // The cell is looked up before the base class handles the release, and the signal is sent
    // after it, when the view has finished with the click.
    const QModelIndex pressed = indexAt(event->position().toPoint());
    StartOrderTable::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressed.isValid()
        && ResultsModel::isButtonColumn(ResultsModel::columnAt(pressed.column())))
        emit buttonCellPressed(pressed);
}

// Returns null for columns without clock times. Otherwise the caller shows the menu, which deletes
// itself on closing.
QMenu* ResultsTable::contextMenuFor(const QModelIndex& index)
{
    if (!index.isValid() || !isClock(ResultsModel::columnAt(index.column())))
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("resultsContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* paste = menu->addAction(QStringLiteral("Вставить столбец времени"));
    paste->setObjectName(QStringLiteral("pasteTimesAction"));
    paste->setShortcut(QKeySequence::Paste);
    // The table may be refreshed while the menu is open; if the row has gone by then, choosing the
    // action does nothing.
    const QPersistentModelIndex at(index);
    connect(paste, &QAction::triggered, this, [this, at] {
        if (at.isValid())
            emit pasteRequested(at);
    });
    return menu;
}

void ResultsTable::contextMenuEvent(QContextMenuEvent* event)
{
    // indexAt() expects viewport coordinates, so the global position is mapped to the viewport and
    // not to the table with its headers.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    QMenu* menu = contextMenuFor(index);
    if (!menu) {
        StartOrderTable::contextMenuEvent(event);
        return;
    }
    // Makes the clicked cell current, so the user sees where the pasted column will begin.
    setCurrentIndex(index);
    event->accept();
    // popup() returns at once, unlike exec(), which is why the menu lives on the heap and is not
    // used after this line.
    menu->popup(event->globalPos());
}

void ResultsTable::closeOpenEditor()
{
    if (state() != EditingState)
        return;
    // Focus may sit on a widget inside the editor, as with the drop-down in OutcomeSelect. The
    // loop climbs to the direct child of the viewport, which is the editor itself, or ends at null
    // if focus is elsewhere.
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    // Closes without committing, so a half-typed time is dropped and not written before the paste.
    if (editor)
        QAbstractItemView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

} // namespace plyx::ui
