/*
 * Lets the user edit one team in a modal window and passes the result to a callback; nothing is
 * stored here. The inputs are filled from m_initial, and editedTeam() lays their texts over a copy
 * of it. The save button follows the name field, and save() hands over the cleaned team, leaving
 * it to the callback to store it and close the form.
 */
#include "ui/screens/crews/TeamForm.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/Registry.h"
#include "ui/controls/FormField.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/controls/RecordFormFields.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace plyx::ui {

TeamForm::TeamForm(const Database& registry, QWidget* parent)
    : ModalDialog(parent)
    , m_registry(registry)
{
    setObjectName(u"teamForm"_s);
    setContentFactory([this] { return buildContent(); });
}

void TeamForm::setTeam(const Team& team)
{
    // The comparison is with the team last set, not with what has been typed. Setting the same
    // team again therefore keeps the user's input, while a different one rebuilds an open form and
    // drops it.
    if (team == m_initial)
        return;
    m_initial = team;
    if (!isOpen())
        return;
    rebuild();
    if (m_name)
        m_name->setFocus(Qt::OtherFocusReason);
}

void TeamForm::setOnClose(std::function<void()> onClose)
{
    // Copied before the move below, because "Отмена" calls this one itself.
    m_onClose = onClose;
    ModalDialog::setOnClose(std::move(onClose));
}

void TeamForm::setOnSave(SaveCallback onSave)
{
    m_onSave = std::move(onSave);
}

Team TeamForm::editedTeam() const
{
    // Starting from m_initial preserves the members of the team that have no input here. While the
    // form is closed the inputs are ignored and the initial team is returned. The texts are as
    // typed; cleaned() is applied only on saving.
    Team team = m_initial;
    if (!isOpen() || !m_name)
        return team;
    team.name = m_name->text();
    team.country = m_country->text();
    team.region = m_region->text();
    team.district = m_district->text();
    team.club = m_club->text();
    return team;
}

Team TeamForm::cleaned(const Team& team)
{
    Team clean = team;
    clean.name = collapseSpaces(team.name);
    clean.country = collapseSpaces(team.country);
    clean.region = collapseSpaces(team.region);
    clean.district = collapseSpaces(team.district);
    clean.club = collapseSpaces(team.club);
    return clean;
}

bool TeamForm::canSave(const Team& team)
{
    // The same collapsing as in cleaned(), so a team that passes here still has a name after
    // cleaning.
    return !collapseSpaces(team.name).isEmpty();
}

ModalDialog::Content TeamForm::buildContent()
{
    auto* body = new QWidget;
    auto* grid = new FormGridLayout(body);

    m_name = new QLineEdit(m_initial.name);
    m_name->setObjectName(u"teamNameEdit"_s);
    // The suggestions for country, district and club are read from the registry on each build, so
    // a rebuilt form offers current spellings. Regions come from a fixed vocabulary instead.
    m_country = makeSuggestingEdit(u"countryEdit"_s, m_initial.country, readSpellings(m_registry, listRegistryCountries));
    m_region = makeSuggestingEdit(u"regionEdit"_s, m_initial.region, federalSubjects());
    m_district = makeSuggestingEdit(u"districtEdit"_s, m_initial.district,
                                    readSpellings(m_registry, listRegistryDistricts));
    m_club = makeSuggestingEdit(u"clubEdit"_s, m_initial.club, readSpellings(m_registry, listRegistryClubs));

    grid->addWidget(new FormField(u"Название команды *"_s, m_name, {}, true));
    grid->addWidget(new FormField(u"Страна"_s, m_country));
    grid->addWidget(new FormField(u"Субъект РФ"_s, m_region));
    grid->addWidget(new FormField(u"Район, город"_s, m_district));
    grid->addWidget(new FormField(u"Клуб, организация"_s, m_club));
    advanceOnEnter(body);

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"teamFormCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (const std::function<void()> onClose = m_onClose)
            onClose();
    });
    m_save = new QPushButton(u"Сохранить"_s);
    m_save->setObjectName(u"teamFormSaveButton"_s);
    m_save->setProperty("kind", u"primary"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    // The text given to the constructor of the name field emits no textChanged, so the first state
    // is set by hand. A team without a name starts with the button disabled. If the form does not
    // count as open yet, editedTeam() returns m_initial, whose name is the one in the field.
    updateSaveButton();
    return Content{body, {cancel, m_save}, m_save};
}

void TeamForm::updateSaveButton()
{
    if (m_save)
        m_save->setEnabled(canSave(editedTeam()));
}

void TeamForm::save()
{
    // Read once, so the check and the callback see the same values.
    const Team edited = editedTeam();
    if (!canSave(edited))
        return;
    // A copy: the callback may close the form or replace it.
    if (const SaveCallback onSave = m_onSave)
        onSave(cleaned(edited));
}

} // namespace plyx::ui
