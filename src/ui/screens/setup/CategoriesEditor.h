#pragma once

#include "core/entities.h"
#include "ui/app/AppContext.h"

#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;

namespace plyx {
class CompetitionFile;
} // namespace plyx

namespace plyx::ui {

class RefreshScheduler;

// Which categories the competition holds and which disciplines each runs.
// The first table has a row per age group of the template and sex (men
// first) and a column per boat class of the template; ticking a box creates
// the category with every discipline, clearing it deletes the category,
// asking first when crews are entered. The second table, shown while any
// category exists, has a row per category and a column per discipline.
//
// Both tables are grids of check boxes updated in place: the first is built
// anew only when the template changes, rows of the second come and go with
// their categories while the other rows' boxes stay, so a secretary ticking
// boxes with Tab and Space keeps the keyboard.
//
// Object names: "categoriesEditor", "categoriesHint" (the muted line),
// "categoryTable" with "categoryCheck_<boatClass>_<ageGroup>_<sex>" boxes
// ("categoryCheck_R6_open_M"), "disciplinesHeading", "disciplineTable" with
// "disciplineCheck_<categoryId>_<disciplineId>" boxes
// ("disciplineCheck_3_sprint"). Row captions are "categoryRow_<ageGroup>_<sex>"
// and "disciplineRow_<categoryId>".
class CategoriesEditor : public QWidget {
    Q_OBJECT
public:
    CategoriesEditor(AppContext& ctx, CompetitionFile& file, QWidget* parent = nullptr);
    ~CategoriesEditor() override;

    // Reads the categories and updates both tables.
    void refresh();

    // Null when the table has no such box.
    QCheckBox* categoryCheck(const CategoryKey& key) const;
    QCheckBox* disciplineCheck(CategoryId categoryId, const QString& discipline) const;

private:
    struct DisciplineRow {
        QLabel* caption = nullptr;
        std::vector<QCheckBox*> boxes; // in discipline order
    };

    void buildCategoryTable(const CompetitionTemplate& tpl);
    void syncCategoryTable(const std::vector<Category>& categories);
    void syncDisciplineTable(const std::vector<Category>& categories);
    DisciplineRow makeDisciplineRow(const Category& category);
    void updateTabOrder();

    void toggleCategory(const CategoryKey& key, bool checked);
    void toggleDiscipline(CategoryId categoryId, const QString& discipline, bool checked);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    RefreshScheduler* m_refresh = nullptr;

    QWidget* m_categoryTable = nullptr;
    QGridLayout* m_categoryGrid = nullptr;
    QString m_tableTemplate; // the template the category table was built for
    std::vector<std::pair<CategoryKey, QCheckBox*>> m_categoryChecks; // in table order

    QLabel* m_disciplinesHeading = nullptr;
    QWidget* m_disciplineTable = nullptr;
    QGridLayout* m_disciplineGrid = nullptr;
    std::map<CategoryId, DisciplineRow> m_disciplineRows;
    std::vector<CategoryId> m_disciplineOrder; // rows as laid out
};

} // namespace plyx::ui
