/*
 * Turns a computed standing into display strings and shows them as a table under a two-row header.
 * combinedLines() makes one line per crew, the model answers for these lines by section and role,
 * and the delegate and header read them from the model to paint. The disciplines must be set
 * before the rows, since section arithmetic and the cells of a line both follow their order. A
 * rank picked in the drop-down goes through setData() to the callback and shows up once new rows
 * arrive; a click on a rule cell becomes a signal.
 */
#include "ui/screens/combined/CombinedModel.h"

#include "core/vocabulary.h"
#include "ui/Theme.h"
#include "ui/screens/discipline/ResultFields.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>

namespace plyx::ui {

namespace {

const QString kNoRank = QStringLiteral("—");
const QString kDisqualifiedTip = QStringLiteral("Дисквалификация на соревнования с дисциплины «%1»");

constexpr int kTeamMinimum = 180;
constexpr int kNumberWidth = 60;
constexpr int kCellWidth = 68; // a discipline's place and its points, at least
constexpr int kTotalWidth = 92;
constexpr int kPlaceWidth = 160;
constexpr int kRankWidth = 124;

QFont smallFont(const QFont& base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// Each line gets exactly one cell per discipline, in the order given, even when there is nothing
// to show. CombinedModel::data() finds a cell by its position alone, so skipping one would shift
// the later disciplines or run past the end.
std::vector<CombinedLine> combinedLines(const std::vector<CombinedRow>& rows, const QStringList& disciplines)
{
    std::vector<CombinedLine> lines;
    lines.reserve(rows.size());
    for (const CombinedRow& row : rows) {
        CombinedLine line;
        line.crewId = row.crewId;
        line.label = crewLabel(row.crew);
        line.teamName = row.crew.team.name;
        line.number = row.crew.startNumber;
        line.outOfCompetition = row.outOfCompetition;
        for (const QString& d : disciplines) {
            const auto cell = row.results.find(d);
            // A crew without a result, one not entered and one without a place all give a pair of
            // empty strings. Place 3 with 45 points gives "3" and "45".
            if (cell == row.results.end() || cell->second.notEntered || !cell->second.place)
                line.cells.emplace_back();
            else
                line.cells.emplace_back(QString::number(*cell->second.place), QString::number(cell->second.points));
        }
        // The order of the branches decides which mark wins. A crew both out of competition and
        // disqualified shows "ВК", and its disqualifiedFrom stays empty, so neither note nor
        // tooltip appears. At most one of the two under-mark notes can therefore be set. If no
        // branch applies, total and place stay empty.
        if (row.place) {
            line.total = QString::number(row.total);
            line.place = QString::number(*row.place);
        } else if (row.outOfCompetition) {
            line.place = kOutOfCompetitionMark;
        } else if (row.disqualifiedFrom) {
            line.place = kDisqualifiedMark;
            line.disqualifiedFrom = disciplineLabel(*row.disqualifiedFrom);
        } else if (row.showNoFinishRule) {
            line.place = kNoFinishMark;
            line.noFinishRule = true;
        }
        line.rankEarned = row.rankEarned;
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---- Model -------------------------------------------------------------------------------

CombinedModel::CombinedModel(QObject* parent)
    : CrewRowsModel(parent)
{
}

// The old rows are dropped within the reset because their cells match the old disciplines; with a
// longer list data() would index past them. The table is empty until the caller sets rows again.
// An equal list leaves rows and selection alone.
void CombinedModel::setDisciplines(const QStringList& disciplines)
{
    if (disciplines == m_disciplines)
        return;
    beginResetModel();
    m_disciplines = disciplines;
    m_rows.clear();
    endResetModel();
}

void CombinedModel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    // Locking changes just the rank column's flags and look, so that column alone is repainted.
    // With no rows there would be no valid last index to report.
    if (!m_rows.empty())
        emit dataChanged(index(0, rankSection()), index(rowCount() - 1, rankSection()));
}

int CombinedModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CombinedModel::columnCount(const QModelIndex& parent) const
{
    // The rank is the last section. Three disciplines put the total at 8, the place at 9 and the
    // rank at 10, which makes 11 columns.
    return parent.isValid() ? 0 : rankSection() + 1;
}

QVariant CombinedModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const CombinedLine& row = m_rows[static_cast<std::size_t>(index.row())];
    const int section = index.column();
    const bool isPlace = section == placeSection();
    switch (role) {
    case CrewIdRole:
        return QVariant::fromValue<qint64>(row.crewId);
    case OutOfCompetitionRole:
        return row.outOfCompetition;
    case NoFinishRuleRole:
        return isPlace && row.noFinishRule;
    case DisqualifiedRole:
        return isPlace && !row.disqualifiedFrom.isEmpty();
    case BoldRole:
        return section == totalSection() || isPlace;
    case Qt::DisplayRole:
        if (section == teamSection())
            return row.teamName;
        if (section == numberSection())
            return row.number ? QString::number(*row.number) : QString();
        if (section == totalSection())
            return row.total;
        if (isPlace)
            return row.place;
        if (section == rankSection())
            return row.rankEarned.isEmpty() ? kNoRank : row.rankEarned;
        {
            // What remains are the discipline pairs, which start at section 2. Section 5 gives (5
            // - 2) / 2 = 1 and remainder 1: the points of the second discipline.
            const auto& cell = row.cells[static_cast<std::size_t>((section - 2) / 2)];
            return (section - 2) % 2 == 0 ? cell.first : cell.second;
        }
    case Qt::EditRole:
        // The rank is edited as stored, with an empty string for none, while the display shows a
        // dash. The editor looks its entry up by this value, so the dash must not leak in here.
        return section == rankSection() ? QVariant(row.rankEarned) : data(index, Qt::DisplayRole);
    case Qt::ToolTipRole:
        if (section == teamSection() && row.outOfCompetition)
            return CrewNameCell::kToolTip;
        if (isPlace && !row.disqualifiedFrom.isEmpty())
            return kDisqualifiedTip.arg(row.disqualifiedFrom);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(section == teamSection() ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    default:
        return {};
    }
}

QString CombinedModel::groupOf(int section) const
{
    // With two disciplines the total is section 6, so 2 and 3 map to the first label, 4 and 5 to
    // the second. The range check also keeps the list access within bounds.
    if (section < 2 || section >= totalSection())
        return {};
    return disciplineLabel(m_disciplines[(section - 2) / 2]);
}

QVariant CombinedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == teamSection() ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section == teamSection())
        return QStringLiteral("Команда");
    if (section == numberSection())
        return QStringLiteral("Номер");
    if (section == totalSection())
        return QStringLiteral("Общая сумма");
    if (section == placeSection())
        return QStringLiteral("Место");
    if (section == rankSection())
        return QStringLiteral("Выполнение разряда");
    return (section - 2) % 2 == 0 ? QStringLiteral("Место") : QStringLiteral("Очки");
}

Qt::ItemFlags CombinedModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_locked && index.column() == rankSection())
        f |= Qt::ItemIsEditable;
    return f;
}

// Hands the rank to the callback and returns its answer. The stored row is not changed and no
// dataChanged is emitted here: the new rank becomes visible when the rows are next set.
bool CombinedModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The editability test matters for queued choices too: a rank picked just before the table was
    // locked is refused when it arrives.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || !m_onRank
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const CombinedLine& row = m_rows[static_cast<std::size_t>(index.row())];
    const QString rank = value.toString();
    // Picking the rank already held counts as no edit, so the callback is not bothered with it.
    if (rank == row.rankEarned)
        return false;
    // The row reference must not be used after this call, as the callback may refresh the rows it
    // points into.
    return m_onRank(row.crewId, rank);
}

// ---- Header ---------------------------------------------------------------------------------

TwoRowHeader::TwoRowHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setHighlightSections(false);
    setSectionsClickable(false);
    setMinimumSectionSize(40);
}

QFont TwoRowHeader::captionFont() const
{
    QFont font = smallFont(this->font(), 13);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Two equal rows, each a text line plus 14 pixels. A line height of 16 gives 2 * 30 = 60, and
// painting splits the height in half again.
QSize TwoRowHeader::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    return {QHeaderView::sizeHint().width(), 2 * (metrics.height() + 14)};
}

// Paints the whole header itself rather than section by section, because a discipline's label has
// to span two sections.
void TwoRowHeader::paintEvent(QPaintEvent*)
{
    const auto* combined = qobject_cast<const CombinedModel*>(model());
    if (!combined)
        return;
    const ThemePalette& palette = currentPalette();
    QPainter painter(viewport());
    const QRect all = viewport()->rect();
    painter.fillRect(all, palette.page);
    const QFont font = captionFont();
    painter.setFont(font);
    const int half = all.height() / 2;

    for (int section = 0; section < count(); ++section) {
        const int x = sectionViewportPosition(section);
        const int width = sectionSize(section);
        // Sections scrolled out of the viewport are skipped; the position already takes the scroll
        // offset into account.
        if (x + width < all.left() || x > all.right())
            continue;
        const QString caption = combined->headerData(section, Qt::Horizontal).toString();
        const QString group = combined->groupOf(section);
        const Qt::Alignment align = section == combined->teamSection() ? Qt::AlignLeft | Qt::AlignVCenter
                                                                         : Qt::AlignCenter;
        painter.setPen(palette.muted);
        // A section without a discipline uses the full height and may wrap its caption.
        if (group.isEmpty()) {
            painter.drawText(QRect(x + 8, 0, width - 16, all.height()), static_cast<int>(align | Qt::TextWordWrap),
                             caption);
            continue;
        }
        painter.drawText(QRect(x + 4, half, width - 8, all.height() - half), Qt::AlignCenter, caption);
        // The discipline's label once over its pair, with a rule beneath it.
        if ((section - 2) % 2 == 0) {
            // The second column of a pair directly follows the first, so section + 1 exists here.
            // Two columns of 68 give a pair of 136 and a label area of 124.
            const int pairWidth = width + sectionSize(section + 1);
            const QRect top(x + 6, 0, pairWidth - 12, half);
            painter.setPen(palette.text);
            painter.drawText(top, Qt::AlignCenter,
                             QFontMetrics(font).elidedText(group, Qt::ElideRight, top.width()));
            painter.setPen(palette.border);
            painter.drawLine(x + 10, half, x + pairWidth - 10, half);
        }
    }
    painter.setPen(palette.border);
    painter.drawLine(all.left(), all.bottom(), all.right(), all.bottom());
}

// ---- Delegate ------------------------------------------------------------------------------

QWidget* CombinedDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Sections other than the rank get no editor, and neither does a foreign model, whose sections
    // could not be interpreted.
    const auto* combined = qobject_cast<const CombinedModel*>(index.model());
    if (!combined || index.column() != combined->rankSection())
        return nullptr;
    auto* select = new ChoiceSelect(parent);
    select->setObjectName(QStringLiteral("combinedRankSelect"));
    // The entry reads as a dash but carries an empty string, the same value the model's edit role
    // gives for no rank, so setEditorData() can select it.
    select->addItem(kNoRank, QString());
    for (const QString& rank : sportRanks())
        select->addItem(rank, rank);
    // The choice is written once the list has closed, outside the editor's
    // own event handling: the refresh that follows may replace the row.
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    // A persistent index follows its row if rows are inserted or moved before the queued call
    // runs. If the row is removed or the model reset, it turns invalid and the choice is dropped
    // instead of reaching another crew.
    const QPersistentModelIndex at(index);
    QObject::connect(select, &QComboBox::activated, select, [select, model, at](int i) {
        // Read now, because the editor may already be destroyed when the queued call runs. That
        // call is bound to the model and so does not depend on the editor.
        const QString rank = select->itemData(i).toString();
        QMetaObject::invokeMethod(
            model,
            [model, at, rank] {
                if (at.isValid())
                    model->setData(at, rank, Qt::EditRole);
            },
            Qt::QueuedConnection);
    });
    return select;
}

void CombinedDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A rank not in the list gives -1 and leaves the selection as it is. Selecting from code
        // does not emit activated, so filling the editor never writes a rank.
        const int i = combo->findData(index.data(Qt::EditRole).toString());
        if (i >= 0 && i != combo->currentIndex())
            combo->setCurrentIndex(i);
    }
}

// The base version would pass the combo box's current text to setData() when the editor commits,
// which for no rank is the dash rather than an empty string.
void CombinedDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // The choice was written when made.
}

void CombinedDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    // In a row of 46 pixels this leaves an editor 36 high.
    editor->setGeometry(option.rect.adjusted(4, 5, -4, -5));
}

void CombinedDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* combined = qobject_cast<const CombinedModel*>(index.model());
    if (!combined) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ThemePalette& palette = currentPalette();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style draws the background, selection and focus with the text removed; the text is then
    // drawn below by column. Leaving it in would print it twice.
    const QString text = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect area = option.rect.adjusted(8, 0, -8, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor color = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const int column = index.column();
    painter->save();
    if (column == combined->teamSection()) {
        CrewNameCell::paint(painter, area, opt.font, color, text,
                            index.data(CombinedModel::OutOfCompetitionRole).toBool());
    } else if (column == combined->rankSection()) {
        // A drop-down at rest: the rank and the arrow, muted while locked.
        const bool editable = index.flags() & Qt::ItemIsEditable;
        // The half pixels centre the one-pixel border on the pixel grid, which keeps it sharp
        // under antialiasing.
        const QRectF box = QRectF(option.rect).adjusted(8.5, 8.5, -8.5, -8.5);
        if (editable) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(palette.border, 1));
            painter->setBrush(palette.surface);
            painter->drawRoundedRect(box, 5, 5);
        }
        // The editable flag carries the lock: a locked rank loses its box and arrow and is left as
        // plain muted text.
        painter->setPen(editable ? color : palette.muted);
        painter->setFont(opt.font);
        // The 24 pixels on the right are kept free for the arrow, so a rank's text area ends
        // before it.
        const QRectF inner = box.adjusted(10, 0, -24, 0);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text);
        if (editable) {
            painter->setPen(palette.muted);
            painter->drawText(box.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("▾"));
        }
    } else {
        QFont font = opt.font;
        if (index.data(CombinedModel::BoldRole).toBool())
            font.setBold(true);
        const bool rule = index.data(CombinedModel::NoFinishRuleRole).toBool();
        const bool disqualified = index.data(CombinedModel::DisqualifiedRole).toBool();
        painter->setFont(font);
        painter->setPen(color);
        if (!rule && !disqualified) {
            painter->drawText(area, static_cast<int>(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt())),
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        } else {
            // The mark above, the link or the note below it.
            const QFont small = smallFont(opt.font, 12);
            const int lineHeight = QFontMetrics(font).height();
            const int smallHeight = QFontMetrics(small).height();
            // Centres both lines as one block. In a row of 46 with heights 20 and 14, top is (46 -
            // 20 - 14) / 2 = 6, so the mark takes 6 to 26 and the note 26 to 40.
            const int top = option.rect.top() + (option.rect.height() - lineHeight - smallHeight) / 2;
            painter->drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignCenter, text);
            painter->setFont(small);
            QFont under = small;
            if (rule) {
                under.setUnderline(true);
                painter->setFont(under);
                // On a selected row the note takes the highlighted text colour, as link blue or
                // muted grey could vanish against the selection.
                painter->setPen(selected ? color : palette.primary);
            } else {
                painter->setPen(selected ? color : palette.muted);
            }
            const QString note = rule ? kNoFinishRuleLink : kDisqualifiedNote;
            // The note may reach 4 pixels past the text area on either side before it is elided,
            // and is measured with the font it is drawn in.
            painter->drawText(QRect(area.left() - 4, top + lineHeight, area.width() + 8, smallHeight), Qt::AlignCenter,
                              QFontMetrics(under).elidedText(note, Qt::ElideRight, area.width() + 8));
        }
    }
    painter->restore();
}

// ---- View ----------------------------------------------------------------------------------

CombinedTable::CombinedTable(QWidget* parent)
    : StartOrderTable(parent)
{
    // A view does not own its delegate, so the previous one is fetched before it is replaced and
    // deleted afterwards.
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(new CombinedDelegate(this));
    delete old;
    // layoutColumns() casts the horizontal header to this type without a check, so another header
    // must not be installed later.
    setHorizontalHeader(new TwoRowHeader(this));
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Without tracking, move events arrive only while a button is held, and the pointing hand
    // would not appear on hover.
    setMouseTracking(true);
}

// Has to run again whenever the disciplines change, since the sections shift with them. Without a
// CombinedModel it does nothing.
void CombinedTable::layoutColumns()
{
    const auto* combined = qobject_cast<const CombinedModel*>(model());
    if (!combined)
        return;
    auto* header = static_cast<TwoRowHeader*>(horizontalHeader());
    const QFontMetrics captions(header->captionFont());
    for (int section = 0; section < combined->columnCount(); ++section) {
        if (section == combined->teamSection())
            continue;
        // A label 183 pixels wide gives (183 + 17) / 2 = 100 per column. The pair of 200 still
        // holds it after the header trims 12 pixels. Short labels fall back to kCellWidth, and the
        // sections outside the pairs get their own width next.
        header->setSectionResizeMode(section, QHeaderView::Fixed);
        // A discipline's pair is as wide as its label needs.
        int width = std::max(kCellWidth, (captions.horizontalAdvance(combined->groupOf(section)) + 17) / 2);
        if (section == combined->numberSection())
            width = kNumberWidth;
        else if (section == combined->totalSection())
            width = kTotalWidth;
        else if (section == combined->placeSection())
            width = kPlaceWidth;
        else if (section == combined->rankSection())
            width = kRankWidth;
        header->resizeSection(section, width);
    }
    // The team column takes the width the fixed columns leave, down to its minimum.
    setStretchColumn(combined->teamSection(), kTeamMinimum);
    updateGeometry();
}

// No column test is needed, because the model answers true for this role in the place section
// alone.
bool CombinedTable::isRuleCell(const QModelIndex& index) const
{
    return index.isValid() && index.data(CombinedModel::NoFinishRuleRole).toBool();
}

void CombinedTable::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    const bool pressKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Enter on the numeric keypad carries the keypad modifier, so that one is ignored while Ctrl,
    // Shift and Alt still rule the shortcut out. During editing the keys belong to the editor.
    if (pressKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState
        && isRuleCell(current)) {
        event->accept();
        // Emitted last: the cell is not touched after the receiver has run.
        emit ruleLinkActivated(current.data(CombinedModel::CrewIdRole).toLongLong());
        return;
    }
    StartOrderTable::keyPressEvent(event);
}

void CombinedTable::mouseReleaseEvent(QMouseEvent* event)
{
    // The cell is the one under the pointer at release, looked up before the base class handles
    // the event.
    const QModelIndex pressed = indexAt(event->position().toPoint());
    StartOrderTable::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    if (isRuleCell(pressed)) {
        emit ruleLinkActivated(pressed.data(CombinedModel::CrewIdRole).toLongLong());
        return;
    }
    // One click opens the rank's drop-down.
    if ((pressed.flags() & Qt::ItemIsEditable) && state() != EditingState) {
        // The cell is made current and its editor opened before indexWidget() can return that
        // editor. If none was created the cast gives null and no list pops up. An edit already
        // running is left alone.
        setCurrentIndex(pressed);
        edit(pressed);
        if (auto* select = qobject_cast<QComboBox*>(indexWidget(pressed)))
            select->showPopup();
    }
}

void CombinedTable::mouseMoveEvent(QMouseEvent* event)
{
    StartOrderTable::mouseMoveEvent(event);
    const QModelIndex over = indexAt(event->position().toPoint());
    // Outside the cells the index is invalid and has no flags, so the arrow returns. A locked rank
    // is not editable and shows the arrow as well.
    viewport()->setCursor(isRuleCell(over) || (over.flags() & Qt::ItemIsEditable) ? Qt::PointingHandCursor
                                                                                   : Qt::ArrowCursor);
}

} // namespace plyx::ui
