/*
 * Shows the stored categories and their disciplines as two grids of check boxes and writes a click
 * straight to the database. A click goes to toggleCategory() or toggleDiscipline(), which don't
 * redraw the tables themselves; m_refresh watches the file and runs refresh(), which reads the
 * stored state and brings both grids in line with it. Within a refresh the boxes must exist before
 * they are ticked, so building and laying out come before the states. Boxes are held by raw
 * pointer in m_categoryChecks and m_disciplineRows, so deleting a box and dropping its entry go
 * together.
 */
#include "ui/screens/setup/CategoriesEditor.h"

#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "host/DialogService.h"
#include "host/HostServices.h"
#include "ui/Refresh.h"
#include "ui/controls/ConfirmAction.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// The floor for the caption column of both grids. The captions wrap, so without it the column
// could be squeezed into a narrow strip of short lines.
constexpr int kCaptionColumnMinWidth = 180;

// The same key must give the same name, because buildCategoryTable() finds the focused box again
// by it after the old boxes are deleted.
QString categoryCheckName(const CategoryKey& key)
{
    return u"categoryCheck_%1_%2_%3"_s.arg(key.boatClass, key.ageGroup, key.sex);
}

QString disciplineCheckName(CategoryId id, const QString& discipline)
{
    return u"disciplineCheck_%1_%2"_s.arg(id).arg(discipline);
}

// `alignment` gives the horizontal part alone; the bottom is added here, so a caption of one line
// ends level with a neighbour that wraps to two.
QLabel* makeHeader(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", u"caption"_s);
    label->setTextFormat(Qt::PlainText);
    // "Параллельный спринт" may take two lines rather than widen the screen.
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignBottom);
    return label;
}

QLabel* makeRowCaption(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The box has no text of its own: its row and column explain it on the screen, and the accessible
// name and the tooltip do so for a screen reader and the mouse.
QCheckBox* makeCheck(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    box->setToolTip(accessibleName);
    return box;
}

// Shows a stored state. The handlers of this editor listen to clicked(), which setChecked()
// doesn't emit, and the blocker holds back toggled() too, so a refresh can't write back what it
// has just read.
void setCheckedSilently(QCheckBox* box, bool checked)
{
    if (box->isChecked() == checked)
        return;
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

QGridLayout* makeGrid(QWidget* table)
{
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(0, kCaptionColumnMinWidth);
    return grid;
}

} // namespace

// Makes the parts that don't depend on the template, then reads the file. The discipline header is
// made here once, while the category table waits for refresh(), which knows the template.
CategoriesEditor::CategoriesEditor(AppContext& ctx, CompetitionFile& file, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
{
    setObjectName(u"categoriesEditor"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* hint = new QLabel(u"Отметьте зачёты, которые проводятся на соревновании."_s, this);
    hint->setObjectName(u"categoriesHint"_s);
    hint->setProperty("plyxRole", u"muted"_s);
    hint->setWordWrap(true);
    column->addWidget(hint);

    m_categoryTable = new QWidget(this);
    m_categoryTable->setObjectName(u"categoryTable"_s);
    m_categoryGrid = makeGrid(m_categoryTable);
    // Aligned left, the grid keeps its own width instead of spreading its columns over the screen.
    column->addWidget(m_categoryTable, 0, Qt::AlignLeft);

    m_disciplinesHeading = new QLabel(u"Дисциплины в зачётах"_s, this);
    m_disciplinesHeading->setObjectName(u"disciplinesHeading"_s);
    m_disciplinesHeading->setProperty("plyxRole", u"heading"_s);
    column->addSpacing(8);
    column->addWidget(m_disciplinesHeading);

    m_disciplineTable = new QWidget(this);
    m_disciplineTable->setObjectName(u"disciplineTable"_s);
    m_disciplineGrid = makeGrid(m_disciplineTable);
    // Row 0 holds the captions and column 0 the category names, so the first discipline stands in
    // column 1.
    m_disciplineGrid->addWidget(makeHeader(u"Зачёт"_s, m_disciplineTable), 0, 0);
    int headerColumn = 1;
    for (const Discipline& discipline : disciplines())
        m_disciplineGrid->addWidget(makeHeader(discipline.label, m_disciplineTable, Qt::AlignHCenter), 0,
                                    headerColumn++);
    column->addWidget(m_disciplineTable, 0, Qt::AlignLeft);
    column->addStretch(1);

    m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    m_refresh->setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось прочитать зачёты: %1"_s.arg(errorText(error)));
    });
    m_refresh->watch(m_file);
    // Comes last because refresh() uses both grids, the heading and the discipline table.
    m_refresh->refreshNow();
}

CategoriesEditor::~CategoriesEditor() = default;

QCheckBox* CategoriesEditor::categoryCheck(const CategoryKey& key) const
{
    for (const auto& [k, box] : m_categoryChecks)
        if (k == key)
            return box;
    return nullptr;
}

// The position in disciplineIds() is used as the index into the row's boxes, which
// makeDisciplineRow() adds in the order of disciplines(); the two lists must therefore keep the
// same order. An unknown discipline has the index -1 and gives null, as does a category without a
// row.
QCheckBox* CategoriesEditor::disciplineCheck(CategoryId categoryId, const QString& discipline) const
{
    const auto row = m_disciplineRows.find(categoryId);
    const qsizetype column = disciplineIds().indexOf(discipline);
    if (row == m_disciplineRows.end() || column < 0)
        return nullptr;
    return row->second.boxes[static_cast<std::size_t>(column)];
}

// ---- Reading ----------------------------------------------------------------------

void CategoriesEditor::refresh()
{
    // Everything is read before a widget is touched, so a failed read leaves both tables as they
    // were.
    const Database& db = m_file.db();
    const CompetitionTemplate& tpl = templateById(readCompetition(db).templateId);
    const std::vector<Category> categories = listCategories(db);
    if (tpl.id != m_tableTemplate)
        buildCategoryTable(tpl);
    // After the build, since new boxes start unticked.
    syncCategoryTable(categories);
    syncDisciplineTable(categories);
}

void CategoriesEditor::buildCategoryTable(const CompetitionTemplate& tpl)
{
    // Boxes are found again by name: the same category keeps the keyboard.
    QWidget* focus = QApplication::focusWidget();
    // Taken before the boxes are deleted, and left empty when the focus is outside this table, so
    // that a rebuild doesn't pull the keyboard away from another widget.
    const QString focusName = focus && m_categoryTable->isAncestorOf(focus) ? focus->objectName() : QString();

    // Deleting a layout item leaves its widget alive, so the two are deleted separately. takeAt(0)
    // returns null once the grid is empty.
    while (QLayoutItem* item = m_categoryGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers in it now lead to deleted boxes; updateTabOrder() below walks this list.
    m_categoryChecks.clear();

    m_categoryGrid->addWidget(makeHeader(u"Группа"_s, m_categoryTable), 0, 0);
    for (int c = 0; c < tpl.boatClasses.size(); ++c)
        m_categoryGrid->addWidget(makeHeader(tpl.boatClasses[c], m_categoryTable, Qt::AlignHCenter), 0, c + 1);
    // Rows are counted through age groups and sexes together: with two of each, the second age
    // group's first row is grid row 3. Boat class c stands in column c + 1, after the captions.
    int row = 1;
    for (const QString& ageGroup : tpl.ageGroups) {
        const AgeGroup* group = ageGroupById(ageGroup);
        for (const QString& sex : sexes()) {
            // An age group without a known entry is still shown, with its id as the caption.
            const QString caption = group ? group->label(sex) : ageGroup;
            m_categoryGrid->addWidget(
                makeRowCaption(caption, u"categoryRow_%1_%2"_s.arg(ageGroup, sex), m_categoryTable), row, 0);
            for (int c = 0; c < tpl.boatClasses.size(); ++c) {
                const CategoryKey key{tpl.boatClasses[c], ageGroup, sex};
                QCheckBox* box = makeCheck(categoryCheckName(key), categoryLabel(key), m_categoryTable);
                // The key is captured by value, as the local one ends with this pass of the loop.
                connect(box, &QCheckBox::clicked, this, [this, key](bool checked) { toggleCategory(key, checked); });
                m_categoryGrid->addWidget(box, row, c + 1, Qt::AlignHCenter);
                m_categoryChecks.emplace_back(key, box);
            }
            ++row;
        }
    }
    // Set after the boxes are made: if the building throws, the old id stays and the next refresh
    // builds the table again.
    m_tableTemplate = tpl.id;
    updateTabOrder();

    if (!focusName.isEmpty()) {
        // The new template may lack the focused category; the keyboard then goes to the first box
        // rather than being lost.
        if (auto* again = m_categoryTable->findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
        else if (!m_categoryChecks.empty())
            m_categoryChecks.front().second->setFocus(Qt::OtherFocusReason);
    }
}

// Goes by the boxes, not by the categories: a stored category whose key has no box in this
// template changes nothing here, though it still gets its row in the second table.
void CategoriesEditor::syncCategoryTable(const std::vector<Category>& categories)
{
    for (const auto& [key, box] : m_categoryChecks) {
        const bool exists = std::any_of(categories.begin(), categories.end(),
                                        [&key](const Category& c) { return c.key() == key; });
        setCheckedSilently(box, exists);
    }
}

// Makes the widgets of a row without placing or ticking them; syncDisciplineTable() does both. The
// handlers hold the ids by value, so they don't depend on `category`, which belongs to the list of
// one refresh.
CategoriesEditor::DisciplineRow CategoriesEditor::makeDisciplineRow(const Category& category)
{
    const QString label = categoryLabel(category.key());
    DisciplineRow row;
    row.caption = makeRowCaption(label, u"disciplineRow_%1"_s.arg(category.id), m_disciplineTable);
    for (const Discipline& discipline : disciplines()) {
        QCheckBox* box = makeCheck(disciplineCheckName(category.id, discipline.id),
                                   u"%1: %2"_s.arg(label, discipline.label), m_disciplineTable);
        connect(box, &QCheckBox::clicked, this, [this, id = category.id, d = discipline.id](bool checked) {
            toggleDiscipline(id, d, checked);
        });
        row.boxes.push_back(box);
    }
    return row;
}

void CategoriesEditor::syncDisciplineTable(const std::vector<Category>& categories)
{
    m_disciplinesHeading->setVisible(!categories.empty());
    m_disciplineTable->setVisible(!categories.empty());

    std::vector<CategoryId> order;
    for (const Category& category : categories)
        order.push_back(category.id);

    // The same ids in the same order mean the rows stand right already, and a refresh then touches
    // nothing but the ticks further down.
    if (order != m_disciplineOrder) {
        // Where the keyboard was, in case its row goes.
        QWidget* focus = QApplication::focusWidget();
        std::ptrdiff_t focusRow = -1;
        std::ptrdiff_t focusColumn = 0;

        // Rows of the categories that remain keep their boxes; only the
        // gone ones are deleted and the new ones made.
        for (auto it = m_disciplineRows.begin(); it != m_disciplineRows.end();) {
            if (std::find(order.begin(), order.end(), it->first) != order.end()) {
                ++it;
                continue;
            }
            const auto focused = std::find(it->second.boxes.begin(), it->second.boxes.end(), focus);
            if (focused != it->second.boxes.end()) {
                // Counted in the old order, which is why m_disciplineOrder is replaced only after
                // this loop.
                focusRow = std::find(m_disciplineOrder.begin(), m_disciplineOrder.end(), it->first)
                    - m_disciplineOrder.begin();
                focusColumn = focused - it->second.boxes.begin();
            }
            delete it->second.caption;
            for (QCheckBox* box : it->second.boxes)
                delete box;
            // erase() gives the next valid position; stepping on from the erased one is not
            // allowed.
            it = m_disciplineRows.erase(it);
        }
        for (const Category& category : categories) {
            if (!m_disciplineRows.count(category.id))
                m_disciplineRows.emplace(category.id, makeDisciplineRow(category));
        }

        // Taking a widget out of the grid neither deletes nor hides it, so the remaining boxes
        // keep their ticks and the focus while they change rows. Rows just made aren't in the grid
        // yet, and for them this does nothing.
        for (const auto& [id, row] : m_disciplineRows) {
            m_disciplineGrid->removeWidget(row.caption);
            for (QCheckBox* box : row.boxes)
                m_disciplineGrid->removeWidget(box);
        }
        int gridRow = 1; // under the header
        for (CategoryId id : order) {
            // The loops above have left exactly one entry for each id in `order`, so at() finds
            // it. The map is sorted by id; the rows on the screen follow `order`.
            const DisciplineRow& row = m_disciplineRows.at(id);
            m_disciplineGrid->addWidget(row.caption, gridRow, 0);
            int gridColumn = 1;
            for (QCheckBox* box : row.boxes)
                m_disciplineGrid->addWidget(box, gridRow, gridColumn++, Qt::AlignHCenter);
            ++gridRow;
        }
        m_disciplineOrder = order;
        updateTabOrder();

        // The same discipline of the row that took the gone row's place.
        if (focusRow >= 0 && !order.empty()) {
            // If the order 3, 5, 8 becomes 3, 8 with the focus in row 5, focusRow is 1 and the
            // focus goes to row 8. If the order 3, 5 becomes 3, the 1 is cut down to 0 and row 3
            // gets it.
            const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(focusRow), order.size() - 1);
            m_disciplineRows.at(order[at]).boxes[static_cast<std::size_t>(focusColumn)]->setFocus(Qt::OtherFocusReason);
        }
    }

    // Runs on each refresh, also when the rows are unchanged, since a category's disciplines can
    // change without its id. ids[c] names the discipline of boxes[c].
    const QStringList& ids = disciplineIds();
    for (const Category& category : categories) {
        const std::vector<QCheckBox*>& boxes = m_disciplineRows.at(category.id).boxes;
        for (std::size_t c = 0; c < boxes.size(); ++c)
            setCheckedSilently(boxes[c], category.disciplines.contains(ids[static_cast<qsizetype>(c)]));
    }
}

// Qt's own tab order follows the creation of the widgets, which stops matching the screen once
// rows are added later or moved. The boxes are linked in pairs: for a, b, c first a to b, then b
// to c. Both lists must be up to date before the call.
void CategoriesEditor::updateTabOrder()
{
    // Row by row through the first table, then through the second.
    QList<QWidget*> chain;
    for (const auto& [key, box] : m_categoryChecks)
        chain << box;
    for (CategoryId id : m_disciplineOrder)
        for (QCheckBox* box : m_disciplineRows.at(id).boxes)
            chain << box;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// ---- Writing ----------------------------------------------------------------------

void CategoriesEditor::toggleCategory(const CategoryKey& key, bool checked)
{
    // The box has already changed when clicked() arrives, so success needs nothing more here; a
    // refusal or an error has to put it back. Exceptions are caught because they must not pass
    // through Qt's event handling.
    Database& db = m_file.db();
    try {
        if (checked) {
            createCategory(db, key);
            return;
        }
        // The box knows the key but not the id, so the category is looked up at the click. If it
        // is already gone, there is nothing to delete.
        const std::optional<Category> category = findCategory(db, key);
        if (!category)
            return;
        const int crews = crewCount(db, category->id);
        if (crews > 0) {
            const QString question = u"В зачёте «%1» уже есть экипажи: %2. Удалить зачёт вместе с ними?"_s.arg(
                categoryLabel(key), QString::number(crews));
            // A refusal leaves the database untouched, so the cleared box is ticked again by hand.
            if (!confirmAction(*m_ctx.host.dialogs, question, u"Удалить"_s)) {
                // Found again: the question ran an event loop of its own.
                if (QCheckBox* box = categoryCheck(key))
                    setCheckedSilently(box, true);
                return;
            }
        }
        deleteCategory(db, category->id);
    } catch (...) {
        const QString prefix = checked ? u"Не удалось добавить зачёт"_s : u"Не удалось удалить зачёт"_s;
        m_ctx.error(u"%1: %2"_s.arg(prefix, errorText(std::current_exception())));
        m_refresh->requestRefresh(); // the box shows what is stored
    }
}

void CategoriesEditor::toggleDiscipline(CategoryId categoryId, const QString& discipline, bool checked)
{
    // Starts from the stored disciplines and not from the other boxes of the row, so a box that is
    // out of date can't change a discipline that wasn't clicked.
    Database& db = m_file.db();
    try {
        const std::vector<Category> categories = listCategories(db);
        const auto category = std::find_if(categories.begin(), categories.end(),
                                           [categoryId](const Category& c) { return c.id == categoryId; });
        if (category == categories.end())
            return;
        // The whole list is made anew in the order of disciplineIds(), with the clicked one taken
        // from `checked` and the others from the stored category. With a and c stored, ticking b
        // gives a, b, c; clearing a instead gives c alone.
        QStringList held;
        for (const QString& id : disciplineIds()) {
            const bool holds = id == discipline ? checked : category->disciplines.contains(id);
            if (holds)
                held << id;
        }
        setCategoryDisciplines(db, categoryId, held);
    } catch (...) {
        m_ctx.error(u"Не удалось изменить дисциплины зачёта: %1"_s.arg(errorText(std::current_exception())));
        m_refresh->requestRefresh();
    }
}

} // namespace plyx::ui
