/*
 * Keeps a table of judges in step with the competition file and writes the user's changes back to
 * that file. Data runs one way: refresh() reads listPanel, setEntries() turns the result into row
 * changes, and then the row widgets, the tab order and the keyboard focus are brought into line,
 * in that order. The editing methods write to the database and leave the model alone, so a change
 * shows up in the table through the next refresh. Judge ids tie everything together: they key the
 * model rows, the widget map and the object names, because row numbers shift.
 */
#include "ui/screens/setup/JudgesPanelEditor.h"

#include "core/checks.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "data/Registry.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/setup/JudgeForm.h"
#include "ui/screens/setup/JudgePicker.h"
#include "ui/screens/setup/PositionsDialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

constexpr int kRowHeight = 46;
// These prefixes are read back as well as written: refresh() cuts the prefix off the focused
// widget's object name to get the judge id. No prefix may be the beginning of another, or the
// wrong kind of button would be matched.
const QString kNamePrefix = u"judgeNameLink_"_s;
const QString kPositionsPrefix = u"judgePositionsButton_"_s;
const QString kRemovePrefix = u"judgeRemoveButton_"_s;

// Keeps the order of the stored list. No positions give an empty string, for which the model then
// shows no tooltip.
QString positionLabels(const QStringList& positions)
{
    QStringList labels;
    for (const QString& id : positions)
        labels.append(positionLabel(id));
    return labels.join(u", "_s);
}

// Decides whether a kept row is rewritten on refresh. The order of positions counts, and so does
// the grade, although no column shows it; a difference in a field not compared here would leave
// the old value in the model.
bool sameEntry(const PanelEntry& a, const PanelEntry& b)
{
    return a.judge == b.judge && a.positions == b.positions && a.grade == b.grade;
}

// A name drawn as a link: the accent colour, underlined under the mouse or
// the keyboard, cut with "…" to its cell (the whole name is the tooltip
// then). Enter presses it as Space does.
class LinkButton final : public QPushButton {
public:
    explicit LinkButton(QWidget* parent = nullptr)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Makes Qt repaint when the mouse enters or leaves, which the underline in paintEvent()
        // depends on.
        setAttribute(Qt::WA_Hover);
    }

    void setLinkText(const QString& text)
    {
        // Called for each row on each refresh, so an unchanged name must cost no relayout or
        // repaint.
        if (text == this->text())
            return;
        setText(text);
        setAccessibleName(text);
        updateToolTip();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Measures the whole name, not the cut one. The 8 is the 4 pixels of padding that
        // paintEvent() leaves on either side.
        return {fm.horizontalAdvance(text()) + 8, fm.height() + 10};
    }
    QSize minimumSizeHint() const override { return {24, sizeHint().height()}; }

protected:
    // Replaces the push button's own drawing completely, so the focus outline has to be drawn here
    // too.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const ThemePalette& p = currentPalette();
        QFont f = font();
        // Only this local copy of the font is underlined; setting it on the widget would trigger a
        // font change from inside painting.
        f.setUnderline(underMouse() || hasFocus());
        painter.setFont(f);
        painter.setPen(p.primary);
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(p.primary, 1));
            painter.setBrush(Qt::NoBrush);
            // The half pixel inset centres the 1 pixel pen inside the widget: at a width of 100
            // the outline runs from 0.5 to 99.5 and its outer edge is not clipped.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QPushButton::resizeEvent(event);
        // The width decides whether the name is cut, so a column resize can make the tooltip
        // necessary or needless.
        updateToolTip();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            // Goes through the clicked signal, so the keyboard and the mouse reach the same
            // handler.
            click();
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    // Must use the same 8 pixels as the drawing rectangle: a link 120 wide has 112 for its text.
    // Both painting and the tooltip ask here, so they agree on whether the name is cut.
    QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8); }
    void updateToolTip() { setToolTip(shownText() == text() ? QString() : text()); }
};

// As tall as its rows, so a page around it scrolls as a whole; squeezed,
// it scrolls itself.
class PanelTableView final : public QTableView {
public:
    using QTableView::QTableView;

    QSize sizeHint() const override
    {
        const QSize hint = QTableView::sizeHint();
        const int rows = model() ? model()->rowCount() : 0;
        // Relies on all rows having the default section size, which the editor fixes at
        // kRowHeight: 5 rows take 5 * 46 = 230 pixels, plus the header and the frame. The result
        // changes with the row count, so the layout must be told after each refresh.
        const int height = horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize()
                         + 2 * frameWidth();
        return {hint.width(), height};
    }
};

} // namespace

// The panel as rows keyed by judge id, refreshed by difference: rows move,
// come and go with the judges, so the view's row widgets stay with their
// judge and the selection is not reset.
class JudgesPanelModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Lets a row be recognised by its judge rather than its number, so a selection can be found
    // again after rows have moved. Only the name column answers this role.
    static constexpr int kIdRole = Qt::UserRole;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    // Must match the Column enum of the editor, the captions in headerData() and the cases in
    // data().
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Turns away invalid, foreign and out of range indexes, so the unchecked access to m_rows
        // below stays in bounds.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const PanelEntry& entry = m_rows[static_cast<std::size_t>(index.row())];
        if (role == kIdRole && index.column() == JudgesPanelEditor::NameColumn)
            return entry.judge.id;
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
            return {};
        QString text;
        switch (index.column()) {
        case JudgesPanelEditor::NameColumn:
            // Drawn by the link over the cell; only screen readers read it here.
            return role == Qt::AccessibleTextRole ? QVariant(fullName(entry.judge)) : QVariant();
        case JudgesPanelEditor::CategoryColumn:
            text = entry.judge.judgeCategory.isEmpty() ? u"—"_s : entry.judge.judgeCategory;
            break;
        case JudgesPanelEditor::RegionColumn:
            text = entry.judge.region;
            break;
        case JudgesPanelEditor::DistrictColumn:
            text = entry.judge.district;
            break;
        case JudgesPanelEditor::PositionsColumn:
            text = positionLabels(entry.positions);
            break;
        // The actions column has no data of its own; buttons lie over it.
        default:
            return {};
        }
        // An empty region, district or position list gets no tooltip at all, while the display
        // role still returns the empty text.
        if (role == Qt::ToolTipRole && text.isEmpty())
            return {};
        return text;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList captions{u"ФИО"_s,         u"Категория"_s, u"Субъект РФ"_s,
                                          u"Район, город"_s, u"Должности"_s, QString()};
        // value() yields an empty string for a section outside the list instead of asserting.
        return captions.value(section);
    }

    // Does no range check: pass a row from rowOf() that is not -1, or one below rowCount(). The
    // reference is good only until the next setEntries().
    const PanelEntry& entry(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // Searches from the top and returns -1 for a judge who is not in the panel, which callers must
    // test before using entry().
    int rowOf(const QString& judgeId) const
    {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].judge.id == judgeId)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Removes the judges who left, then walks the target order and makes each row right before
    // going on. Rows A, B, C with the target C, A, D: B goes, leaving A, C; C moves from 1 to 0; A
    // is already at 1; D is inserted at 2. Ids in the entries must be distinct, since a repeated
    // one would be found at a row already settled.
    void setEntries(const std::vector<PanelEntry>& entries)
    {
        std::set<QString> wanted;
        for (const PanelEntry& e : entries)
            wanted.insert(e.judge.id);
        // Goes from the bottom up, so that a removal does not shift the rows still to be visited.
        for (int row = rowCount() - 1; row >= 0; --row) {
            if (!wanted.count(m_rows[static_cast<std::size_t>(row)].judge.id)) {
                beginRemoveRows({}, row, row);
                m_rows.erase(m_rows.begin() + row);
                endRemoveRows();
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int row = static_cast<int>(i);
            const int at = rowOf(entries[i].judge.id);
            if (at < 0) {
                // The rows before this one are already settled, so there are at least that many
                // and the insert position is in range.
                beginInsertRows({}, row, row);
                m_rows.insert(m_rows.begin() + row, entries[i]);
                endInsertRows();
                continue;
            }
            if (at != row) {
                // Only later rows are still out of place, so `at` is after `row`.
                beginMoveRows({}, at, at, {}, row);
                // Taking the row out first does not shift the destination, because that lies
                // before it. Between the begin and end calls Qt carries persistent indexes along,
                // which keeps the index widgets with their judge.
                PanelEntry moved = std::move(m_rows[static_cast<std::size_t>(at)]);
                m_rows.erase(m_rows.begin() + at);
                m_rows.insert(m_rows.begin() + row, std::move(moved));
                endMoveRows();
            }
            // By now the row holds the right judge, moved or not, so only its contents can differ.
            // Freshly inserted rows never get here.
            if (!sameEntry(m_rows[i], entries[i])) {
                m_rows[i] = entries[i];
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
        }
    }

private:
    // In panel order after each setEntries(), the only method that changes it.
    std::vector<PanelEntry> m_rows;
};

// The order matters at the end: refresh() uses the picker, the label, the model and the table, so
// the first reading comes after they all exist.
JudgesPanelEditor::JudgesPanelEditor(AppContext& ctx, CompetitionFile& file, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
{
    setObjectName(u"judgesPanelEditor"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // A judge from the picker need not be in the panel yet; choosing one writes nothing until
    // positions are saved.
    m_picker = new JudgePicker(ctx, file, u"Добавить судью: начните вводить фамилию"_s,
                               [this](const Judge& judge) { editPositions(judge); }, false, this);
    m_picker->setObjectName(u"judgePicker"_s);
    m_picker->newJudgeForm()->setObjectName(u"newJudgeForm"_s);
    column->addWidget(m_picker);

    m_empty = new QLabel(u"Судьи ещё не добавлены."_s, this);
    m_empty->setObjectName(u"emptyPanelLabel"_s);
    m_empty->setProperty("plyxRole", u"muted"_s);
    column->addWidget(m_empty);

    m_model = new JudgesPanelModel(this);
    m_table = new PanelTableView(this);
    // With Maximum the table gets no taller than its size hint, and the stretch added after it
    // takes the spare height.
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_table->setObjectName(u"judgesTable"_s);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keyboard goes through the row widgets, not cell by cell.
    m_table->setTabKeyNavigation(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    // Equal, fixed row heights are what the height calculation in PanelTableView multiplies by.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = m_table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(60);
    // The name and positions columns share the width the others leave. The actions column is
    // fixed, and ensureRowWidgets() widens it to fit its buttons.
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(CategoryColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(RegionColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(DistrictColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(PositionsColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ActionsColumn, QHeaderView::Fixed);
    header->resizeSection(RegionColumn, 190);
    header->resizeSection(DistrictColumn, 150);
    column->addWidget(m_table);
    column->addStretch(1);

    m_positions = new PositionsDialog(this);
    m_positions->setOnClose([this] {
        m_positions->setOpen(false);
        returnFocus();
    });
    m_positions->setOnSave([this](const QStringList& positions) {
        // Without a judge in the dialog nothing is written and the save counts as refused.
        return m_positions->judge() && savePositions(*m_positions->judge(), positions);
    });

    m_editForm = new JudgeForm(ctx.registry.db(), this);
    m_editForm->setObjectName(u"editJudgeForm"_s);
    m_editForm->setTitle(u"Изменить данные"_s);
    m_editForm->setOnClose([this] {
        m_editForm->setOpen(false);
        returnFocus();
    });
    m_editForm->setOnSave([this](const Judge& judge) { saveEditedJudge(judge); });

    m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    // refresh() does not catch a failed read itself; run by the scheduler, its error is reported
    // here.
    m_refresh->setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось прочитать судейскую коллегию: %1"_s.arg(errorText(error)));
    });
    m_refresh->watch(file);
    m_refresh->refreshNow();
}

JudgesPanelEditor::~JudgesPanelEditor() = default;

void JudgesPanelEditor::refresh()
{
    // Reads before touching anything, so if this throws, the table stays as it was.
    const std::vector<PanelEntry> panel = listPanel(m_file.db());

    // A row button with the keyboard whose judge leaves the panel hands the
    // keyboard to the same button of the row taking its place.
    QString focusPrefix;
    int focusRow = -1;
    // The row has to be noted before the model changes: afterwards a judge who left can no longer
    // be looked up.
    if (QWidget* focused = QApplication::focusWidget(); focused && m_table->isAncestorOf(focused)) {
        const QString name = focused->objectName();
        for (const QString& prefix : {kNamePrefix, kPositionsPrefix, kRemovePrefix}) {
            if (name.startsWith(prefix)) {
                focusPrefix = prefix;
                focusRow = m_model->rowOf(name.mid(prefix.size()));
            }
        }
    }
    {
        // The inner block limits the keeper's life to the changes of rows and widgets, so it is
        // gone before the tab order and focus are handled.
        SelectionKeeper keep(m_table, JudgesPanelModel::kIdRole);
        m_model->setEntries(panel);
        // Needs the new rows in place, as widgets are attached to model indexes.
        ensureRowWidgets();
    }
    updateTabOrder();
    m_empty->setVisible(panel.empty());
    m_table->setVisible(!panel.empty());
    // The size hint depends on the number of rows, and the layout does not ask for it again unless
    // told.
    m_table->updateGeometry();

    if (focusRow >= 0) {
        // Asked anew, because removing a row can hide its focused button and Qt may have moved the
        // focus elsewhere.
        const QWidget* focused = QApplication::focusWidget();
        const bool lost = !focused || !focused->isVisible() || !m_table->isAncestorOf(focused);
        // Focus that stayed in the table on the same kind of button is left alone, which is the
        // usual case when the judge is still there.
        if (lost || !focused->objectName().startsWith(focusPrefix)) {
            QWidget* next = m_picker;
            if (m_model->rowCount() > 0) {
                // When the last row went, the new last one takes over: row 3 of 4 removed leaves 3
                // rows, and min(3, 2) gives row 2. An empty panel sends the focus to the picker.
                const QString id = m_model->entry(std::min(focusRow, m_model->rowCount() - 1)).judge.id;
                if (QWidget* same = m_table->findChild<QWidget*>(focusPrefix + id))
                    next = same;
            }
            next->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Builds widgets once per judge and afterwards only updates their texts, so a button keeps its
// focus across refreshes. Must run after setEntries().
void JudgesPanelEditor::ensureRowWidgets()
{
    std::set<QString> present;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const PanelEntry& entry = m_model->entry(row);
        const QString id = entry.judge.id;
        present.insert(id);
        RowWidgets& widgets = m_rowWidgets[id];
        // The guarded pointer is null both for a new judge and after the view has deleted the
        // widget; either way the row is built afresh.
        if (!widgets.name) {
            auto* link = new LinkButton;
            link->setObjectName(kNamePrefix + id);
            // Captures the id, not the row, since the row may have moved by the time of the click.
            connect(link, &QPushButton::clicked, this, [this, id] { editJudge(id); });
            // The view takes ownership and keeps the link over its cell as the index moves.
            m_table->setIndexWidget(m_model->index(row, NameColumn), link);
            widgets.name = link;

            auto* cell = new QWidget;
            auto* buttons = new QHBoxLayout(cell);
            buttons->setContentsMargins(6, 0, 6, 0);
            buttons->setSpacing(8);
            widgets.positions = new QPushButton(u"Должности"_s, cell);
            widgets.positions->setObjectName(kPositionsPrefix + id);
            widgets.remove = new QPushButton(u"Убрать"_s, cell);
            widgets.remove->setObjectName(kRemovePrefix + id);
            for (QPushButton* b : {widgets.positions.data(), widgets.remove.data()}) {
                // Lets Enter press the button as well as Space, even outside a dialog.
                b->setAutoDefault(true);
                b->setAccessibleDescription(fullName(entry.judge));
                buttons->addWidget(b);
            }
            buttons->addStretch(1);
            connect(widgets.positions, &QPushButton::clicked, this, [this, id] {
                // Looks the judge up at the time of the click, so edits made since the button was
                // built are picked up.
                const int at = m_model->rowOf(id);
                if (at >= 0)
                    editPositions(m_model->entry(at).judge);
            });
            connect(widgets.remove, &QPushButton::clicked, this, [this, id] { removeJudge(id); });
            m_table->setIndexWidget(m_model->index(row, ActionsColumn), cell);
            QHeaderView* header = m_table->horizontalHeader();
            // The width only grows: with the column at 200, a cell asking for 180 leaves it
            // unchanged.
            header->resizeSection(ActionsColumn, std::max(header->sectionSize(ActionsColumn), cell->sizeHint().width()));
        }
        // The cast holds because this method alone fills the name slot, always with a LinkButton;
        // the header knows only the base class.
        static_cast<LinkButton*>(widgets.name.data())->setLinkText(fullName(entry.judge));
        // The captions are the same in each row, so the description tells a screen reader which
        // judge a button belongs to.
        for (QPushButton* b : {widgets.positions.data(), widgets.remove.data()})
            b->setAccessibleDescription(fullName(entry.judge));
    }
    // Forgets judges who left. Only the handles are erased here; the widgets belong to the view. A
    // judge who comes back gets new widgets.
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        if (present.count(it->first))
            ++it;
        else
            it = m_rowWidgets.erase(it);
    }
}

// Chains the picker, then the link and both buttons of each row from the top down. Qt's tab order
// follows creation, not position, so it is set again after each refresh.
void JudgesPanelEditor::updateTabOrder()
{
    QWidget* previous = m_picker;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const RowWidgets& widgets = m_rowWidgets[m_model->entry(row).judge.id];
        for (QWidget* w : {static_cast<QWidget*>(widgets.name.data()), static_cast<QWidget*>(widgets.positions.data()),
                           static_cast<QWidget*>(widgets.remove.data())}) {
            if (!w)
                continue;
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void JudgesPanelEditor::editJudge(const QString& judgeId)
{
    const int row = m_model->rowOf(judgeId);
    if (row < 0)
        return;
    // Has to come before the form opens, since opening can move the focus.
    rememberFocus();
    m_editForm->setJudge(m_model->entry(row).judge);
    m_editForm->setOpen(true);
}

// Serves both the row button and the picker. It reads the file rather than the model, so the
// dialog starts from what is stored even if a refresh is still due.
void JudgesPanelEditor::editPositions(const Judge& judge)
{
    std::vector<PanelEntry> panel;
    try {
        panel = listPanel(m_file.db());
    } catch (...) {
        m_ctx.error(u"Не удалось прочитать судейскую коллегию: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    // Stays empty for a judge who is not in the panel yet.
    QStringList held;
    for (const PanelEntry& entry : panel) {
        if (entry.judge.id == judge.id)
            held = entry.positions;
    }
    rememberFocus();
    m_positions->openFor(judge, held, PositionsDialog::takenPositions(panel));
}

// Returns true only when the positions were written; a refused check and a failed write both
// report an error and return false.
bool JudgesPanelEditor::savePositions(const Judge& judge, const QStringList& positions)
{
    try {
        std::vector<PanelMember> members;
        for (const PanelEntry& entry : listPanel(m_file.db())) {
            // The judge's stored positions are left out and the proposed ones added below;
            // otherwise the judge would be checked twice, once with the old positions.
            if (entry.judge.id != judge.id)
                members.push_back({fullName(entry.judge), entry.positions});
        }
        members.push_back({fullName(judge), positions});
        const std::vector<Issue> issues = checkPanel(members);
        if (!issues.empty()) {
            m_ctx.error(issues.front().message);
            return false;
        }
        setJudgePositions(m_file.db(), judge.id, positions);
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить должности: %1"_s.arg(errorText(std::current_exception())));
        return false;
    }
    return true;
}

void JudgesPanelEditor::removeJudge(const QString& judgeId)
{
    const int row = m_model->rowOf(judgeId);
    if (row < 0)
        return;
    // Copied before the question is asked, since the row may change while it is open.
    const QString name = fullName(m_model->entry(row).judge);
    if (!confirmAction(*m_ctx.host.dialogs, u"Убрать %1 из судейской коллегии?"_s.arg(name), u"Убрать"_s))
        return;
    try {
        // An empty list takes the judge off the panel. If this fails, the row stays, as the table
        // shows what the file holds.
        setJudgePositions(m_file.db(), judgeId, {});
    } catch (...) {
        m_ctx.error(u"Не удалось убрать судью: %1"_s.arg(errorText(std::current_exception())));
    }
}

void JudgesPanelEditor::saveEditedJudge(const Judge& judge)
{
    try {
        // Gets both the competition file and the registry. If it throws, the form stays open and
        // the entered data is not lost.
        saveCompetitionJudge(m_file.db(), m_ctx.registry.db(), judge, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить судью: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_editForm->setOpen(false);
    returnFocus();
}

void JudgesPanelEditor::rememberFocus()
{
    QWidget* focused = QApplication::focusWidget();
    // A focus outside this editor is not remembered; the picker stands in for it.
    m_returnFocus = focused && isAncestorOf(focused) ? focused : m_picker;
}

void JudgesPanelEditor::returnFocus()
{
    // Back where the dialog was opened from; the picker when that row is gone.
    QWidget* target = m_returnFocus && m_returnFocus->isVisible() ? m_returnFocus.data() : m_picker;
    // Focus set in a window that is not active takes effect only when that window is activated, so
    // the window comes first.
    window()->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace plyx::ui
