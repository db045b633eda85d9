#pragma once

#include "ui/screens/registry/RegistryTab.h"

namespace plyx {
struct Judge;
}

namespace plyx::ui {

class JudgeForm;

// The judges of the registry ("Судьи"). Filters: country, region, district
// and category; the name and the category sort, by plain collation.
//
// "+ Добавить судью" opens "Новый судья" (a new id, country "Россия",
// category "б/к", nothing else); saving asks first when the registry has a
// judge of the same name, and a "no" keeps the form open with its contents.
// "Изменить" opens "Изменить данные" and saves without that question.
//
// Object names: "judgesTab", the filters "judgeCountryFilter",
// "judgeRegionFilter", "judgeDistrictFilter", "judgeCategoryFilter",
// "judgeResetButton", "judgeMergeButton", "addJudgeButton",
// "judgeCountsLabel", "judgesTable", "judgeMergeDialog", "newJudgeForm",
// "editJudgeForm" (JudgeForms).
class JudgesTab final : public RegistryTab {
    Q_OBJECT
public:
    enum Field { NameField, CategoryField, CountryField, RegionField, DistrictField };
    enum Filter { CountryFilter, RegionFilter, DistrictFilter, CategoryFilter };

    explicit JudgesTab(AppContext& ctx, QWidget* parent = nullptr);
    ~JudgesTab() override;

    JudgeForm* addForm() const { return m_addForm; }
    JudgeForm* editForm() const { return m_editForm; }

protected:
    std::vector<RegistryRow> readRows(const QString& search) const override;
    void openAddForm() override;
    void openEditForm(const QString& id) override;
    void closeForms() override;
    void deleteFromRegistry(const QString& id) override;
    QString mergeDetails(const RegistryRow& row) const override;

private:
    void saveNew(const Judge& judge);
    void saveEdited(const Judge& judge);

    JudgeForm* m_addForm = nullptr;
    JudgeForm* m_editForm = nullptr;
};

} // namespace plyx::ui
