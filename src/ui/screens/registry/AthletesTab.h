#pragma once

#include "ui/screens/registry/RegistryTab.h"

namespace plyx {
struct Athlete;
}

namespace plyx::ui {

class AthleteForm;

// The athletes of the registry ("Спортсмены"). Filters: sex, country,
// region, district, club, rank and the age group this year; the name, birth
// date, country, region, club and rank sort, records without a value last
// in either direction.
//
// "+ Добавить спортсмена" opens "Новый спортсмен" (a new id, country
// "Россия", rank "б/р", nothing else); saving asks first when the registry
// has an athlete of the same name and birth date, and a "no" keeps the form
// open with its contents. "Изменить" opens "Изменить данные" and saves
// without that question.
//
// Object names: "athletesTab", the filters "athleteSexFilter",
// "athleteCountryFilter", "athleteRegionFilter", "athleteDistrictFilter",
// "athleteClubFilter", "athleteRankFilter", "athleteAgeGroupFilter",
// "athleteResetButton", "athleteMergeButton", "addAthleteButton",
// "athleteCountsLabel", "athletesTable", "athleteMergeDialog",
// "newAthleteForm", "editAthleteForm" (AthleteForms).
class AthletesTab final : public RegistryTab {
    Q_OBJECT
public:
    // Field (and column after the tick) order.
    enum Field { NameField, BirthDateField, SexField, CountryField, RegionField, DistrictField, ClubField, RankField };
    // Filter order.
    enum Filter { SexFilter, CountryFilter, RegionFilter, DistrictFilter, ClubFilter, RankFilter, AgeGroupFilter };

    explicit AthletesTab(AppContext& ctx, QWidget* parent = nullptr);
    ~AthletesTab() override;

    AthleteForm* addForm() const { return m_addForm; }
    AthleteForm* editForm() const { return m_editForm; }

protected:
    std::vector<RegistryRow> readRows(const QString& search) const override;
    void openAddForm() override;
    void openEditForm(const QString& id) override;
    void closeForms() override;
    void deleteFromRegistry(const QString& id) override;
    QString mergeDetails(const RegistryRow& row) const override;

private:
    void saveNew(const Athlete& athlete);
    void saveEdited(const Athlete& athlete);

    AthleteForm* m_addForm = nullptr;
    AthleteForm* m_editForm = nullptr;
};

} // namespace plyx::ui
