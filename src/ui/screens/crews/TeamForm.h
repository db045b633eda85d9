#pragma once

#include "core/entities.h"
#include "ui/controls/AutocompleteField.h"
#include "ui/controls/ModalDialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace plyx {
class Database;
}

namespace plyx::ui {

// A team's details in a modal window; the caller owns the open flag, as
// with every ModalDialog. "Сохранить" is enabled while the name holds more
// than blanks and hands the caller the record with collapseSpaces applied
// to all five texts (id kept). Enter moves to the next field and on the
// last one saves; the name has the keyboard on opening. Country and district
// suggestions come from the registry, club suggestions from its athletes,
// regions are the federal subjects.
//
// Object names: "teamForm" (this window), "teamNameEdit", "countryEdit",
// "regionEdit", "districtEdit", "clubEdit", "teamFormCancelButton",
// "teamFormSaveButton".
class TeamForm : public ModalDialog {
    Q_OBJECT
public:
    using SaveCallback = std::function<void(const Team& team)>;

    explicit TeamForm(const Database& registry, QWidget* parent = nullptr);

    // The record the fields start from. While the form is open, a different
    // record fills the fields afresh; the same one leaves the typing alone.
    void setTeam(const Team& team);
    const Team& team() const { return m_initial; }
    void setOnSave(SaveCallback onSave);
    // Called by "Отмена" as well as by "✕" and Escape.
    void setOnClose(std::function<void()> onClose);

    // What the fields hold now, uncleaned; the initial record while closed.
    Team editedTeam() const;
    static Team cleaned(const Team& team);
    // The name holds more than blanks.
    static bool canSave(const Team& team);

private:
    Content buildContent();
    void updateSaveButton();
    void save();

    const Database& m_registry;
    Team m_initial;
    SaveCallback m_onSave;
    std::function<void()> m_onClose;

    QPointer<QLineEdit> m_name;
    QPointer<AutocompleteField> m_country;
    QPointer<AutocompleteField> m_region;
    QPointer<AutocompleteField> m_district;
    QPointer<AutocompleteField> m_club;
    QPointer<QPushButton> m_save;
};

} // namespace plyx::ui
