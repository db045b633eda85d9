#pragma once

#include "core/entities.h"
#include "ui/controls/AutocompleteField.h"
#include "ui/controls/DateField.h"
#include "ui/controls/ModalDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace plyx {
class Database;
}

namespace plyx::ui {

// An athlete's details in a modal window. The caller owns the open flag, as
// with every ModalDialog: "Отмена", "✕" and Escape only call the close
// callback. "Сохранить" is enabled while the last and the first name hold
// more than blanks and a sex is chosen; it hands the caller the record with
// collapseSpaces applied to the names, the country, the region, the
// district and the club (birth date and rank as they stand, id kept). Enter
// moves to the next field and on the last one saves; the last name has the
// keyboard on opening.
//
// The country, district and club suggestions are read from the registry
// each time the form opens, the regions are the federal subjects. Nothing
// here knows about a competition, so the registry screens use the same form.
//
// Object names: "athleteForm" (this window), "lastNameEdit",
// "firstNameEdit", "middleNameEdit", "sexCombo", "birthDateEdit",
// "countryEdit", "regionEdit", "districtEdit", "clubEdit", "sportRankCombo",
// "athleteFormCancelButton", "athleteFormSaveButton".
class AthleteForm : public ModalDialog {
    Q_OBJECT
public:
    using SaveCallback = std::function<void(const Athlete& athlete)>;

    explicit AthleteForm(const Database& registry, QWidget* parent = nullptr);

    // The record the fields start from. While the form is open, a different
    // record fills the fields afresh; the same one leaves the typing alone.
    void setAthlete(const Athlete& athlete);
    const Athlete& athlete() const { return m_initial; }
    void setOnSave(SaveCallback onSave);
    // Called by "Отмена" as well as by "✕" and Escape.
    void setOnClose(std::function<void()> onClose);

    // What the fields hold now, uncleaned; the initial record while closed.
    Athlete editedAthlete() const;
    // collapseSpaces on the names, the country, the region, the district and
    // the club.
    static Athlete cleaned(const Athlete& athlete);
    // Both names hold more than blanks and the sex is "M" or "F".
    static bool canSave(const Athlete& athlete);

private:
    Content buildContent();
    void updateSaveButton();
    void save();

    const Database& m_registry;
    Athlete m_initial;
    SaveCallback m_onSave;
    std::function<void()> m_onClose;

    // The fields of the current opening; null while closed.
    QPointer<QLineEdit> m_lastName;
    QPointer<QLineEdit> m_firstName;
    QPointer<QLineEdit> m_middleName;
    QPointer<QComboBox> m_sex;
    QPointer<DateField> m_birthDate;
    QPointer<AutocompleteField> m_country;
    QPointer<AutocompleteField> m_region;
    QPointer<AutocompleteField> m_district;
    QPointer<AutocompleteField> m_club;
    QPointer<QComboBox> m_rank;
    QPointer<QPushButton> m_save;
};

} // namespace plyx::ui
