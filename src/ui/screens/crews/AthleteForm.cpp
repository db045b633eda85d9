/*
 * Edits a copy of an athlete record inside a modal window and hands the result to a callback,
 * without writing anything itself. setAthlete() stores the starting record, buildContent() creates
 * the fields from it, and editedAthlete() reads them back over that same record. The save button's
 * state and save() both rest on canSave(), and cleaned() is applied only at the final hand-over.
 * The field pointers are QPointers because the content can be rebuilt or destroyed while the form
 * lives on.
 */
#include "ui/screens/crews/AthleteForm.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/Registry.h"
#include "ui/controls/FormField.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/controls/RecordFormFields.h"

#include <QDebug>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
AthleteForm::AthleteForm(const Database& registry, QWidget* parent)
    : ModalDialog(parent)
    , m_registry(registry)
{
    setObjectName(u"athleteForm"_s);
    setContentFactory([this] { return buildContent(); });
}

void AthleteForm::setAthlete(const Athlete& athlete)
{
    // An equal record returns early, so a caller may pass the same athlete repeatedly without
    // wiping what the user has typed.
    if (athlete == m_initial)
        return;
    m_initial = athlete;
    // While closed, storing the record is enough, since buildContent() reads m_initial.
    if (!isOpen())
        return;
    // Replaces the fields, so m_lastName must be read after this call, not before it.
    rebuild();
    if (m_lastName)
        m_lastName->setFocus(Qt::OtherFocusReason);
}

void AthleteForm::setOnClose(std::function<void()> onClose)
{
    // Copied before the argument is moved into the base class. The base needs it for its own ways
    // of closing, and the cancel button calls the copy kept here.
    m_onClose = onClose;
    ModalDialog::setOnClose(std::move(onClose));
}

void AthleteForm::setOnSave(SaveCallback onSave)
{
    m_onSave = std::move(onSave);
}

Athlete AthleteForm::editedAthlete() const
{
    // Starting from the initial record keeps the id and whatever else has no field here.
    Athlete athlete = m_initial;
    if (!isOpen() || !m_lastName)
        return athlete;
    athlete.lastName = m_lastName->text();
    athlete.firstName = m_firstName->text();
    athlete.middleName = m_middleName->text();
    athlete.sex = m_sex->currentData().toString();
    athlete.birthDate = m_birthDate->value();
    athlete.country = m_country->text();
    athlete.region = m_region->text();
    athlete.district = m_district->text();
    athlete.club = m_club->text();
    athlete.sportRank = m_rank->currentData().toString();
    return athlete;
}

Athlete AthleteForm::cleaned(const Athlete& athlete)
{
    Athlete clean = athlete;
    clean.lastName = collapseSpaces(athlete.lastName);
    clean.firstName = collapseSpaces(athlete.firstName);
    clean.middleName = collapseSpaces(athlete.middleName);
    clean.country = collapseSpaces(athlete.country);
    clean.region = collapseSpaces(athlete.region);
    clean.district = collapseSpaces(athlete.district);
    clean.club = collapseSpaces(athlete.club);
    return clean;
}

bool AthleteForm::canSave(const Athlete& athlete)
{
    // A last name of blanks only collapses to an empty string and fails. An empty sex, as the
    // "выберите" entry carries, fails as well because it is not among sexes().
    return !collapseSpaces(athlete.lastName).isEmpty() && !collapseSpaces(athlete.firstName).isEmpty()
        && sexes().contains(athlete.sex);
}

ModalDialog::Content AthleteForm::buildContent()
{
    auto* body = new QWidget;
    auto* grid = new FormGridLayout(body);

    m_lastName = makeEdit(u"lastNameEdit"_s, m_initial.lastName);
    m_firstName = makeEdit(u"firstNameEdit"_s, m_initial.firstName);
    m_middleName = makeEdit(u"middleNameEdit"_s, m_initial.middleName);

    m_sex = new QComboBox;
    m_sex->setObjectName(u"sexCombo"_s);
    m_sex->addItem(u"— выберите —"_s, QString());
    for (const QString& sex : sexes())
        m_sex->addItem(sexLabel(sex), sex);
    // findData() returns -1 for a sex not in the list; max() turns that into 0, the "выберите"
    // entry, so the user has to choose before saving.
    m_sex->setCurrentIndex(std::max(0, m_sex->findData(m_initial.sex)));

    m_birthDate = new DateField;
    m_birthDate->setObjectName(u"birthDateEdit"_s);
    m_birthDate->setValue(m_initial.birthDate);

    m_country = makeSuggestingEdit(u"countryEdit"_s, m_initial.country, readSpellings(m_registry, listRegistryCountries));
    m_region = makeSuggestingEdit(u"regionEdit"_s, m_initial.region, federalSubjects());
    m_district = makeSuggestingEdit(u"districtEdit"_s, m_initial.district,
                                    readSpellings(m_registry, listRegistryDistricts));
    m_club = makeSuggestingEdit(u"clubEdit"_s, m_initial.club, readSpellings(m_registry, listRegistryClubs));

    m_rank = new QComboBox;
    m_rank->setObjectName(u"sportRankCombo"_s);
    for (const QString& rank : sportRanks())
        m_rank->addItem(rank, rank);
    // A value from an older file or another program is kept, not replaced.
    if (m_rank->findData(m_initial.sportRank) < 0)
        m_rank->addItem(m_initial.sportRank, m_initial.sportRank);
    // Always finds an entry, as a missing rank has just been added above.
    m_rank->setCurrentIndex(m_rank->findData(m_initial.sportRank));

    grid->addWidget(new FormField(u"Фамилия *"_s, m_lastName));
    grid->addWidget(new FormField(u"Имя *"_s, m_firstName));
    grid->addWidget(new FormField(u"Отчество"_s, m_middleName));
    grid->addWidget(new FormField(u"Пол *"_s, m_sex));
    grid->addWidget(new FormField(u"Дата рождения"_s, m_birthDate));
    grid->addWidget(new FormField(u"Страна"_s, m_country));
    grid->addWidget(new FormField(u"Субъект РФ"_s, m_region));
    grid->addWidget(new FormField(u"Район, город"_s, m_district));
    grid->addWidget(new FormField(u"Клуб, организация"_s, m_club));
    grid->addWidget(new FormField(u"Спортивный разряд"_s, m_rank));
    advanceOnEnter(body);

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"athleteFormCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Runs a copy, because the callback may replace m_onClose or close the form while it is
        // still executing.
        if (const std::function<void()> onClose = m_onClose)
            onClose();
    });
    m_save = new QPushButton(u"Сохранить"_s);
    m_save->setObjectName(u"athleteFormSaveButton"_s);
    m_save->setProperty("kind", u"primary"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The two names and the sex are the only inputs canSave() looks at, so the other fields need
    // no connection. A new required field needs one here too.
    for (QLineEdit* name : {m_lastName.data(), m_firstName.data()})
        connect(name, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    connect(m_sex, &QComboBox::currentIndexChanged, this, [this] { updateSaveButton(); });
    // The fields were filled before the signals were connected, so the button's first state has to
    // be set by hand.
    updateSaveButton();
    return Content{body, {cancel, m_save}, m_save};
}

void AthleteForm::updateSaveButton()
{
    if (m_save)
        m_save->setEnabled(canSave(editedAthlete()));
}

void AthleteForm::save()
{
    const Athlete edited = editedAthlete();
    // Checked again here so that the rule holds however save() is reached, not just through an
    // enabled button. The form is not closed afterwards; that is left to the callback, which can
    // keep it open when its write fails.
    if (!canSave(edited))
        return;
    // A copy: the callback may close the form or replace it.
    if (const SaveCallback onSave = m_onSave)
        onSave(cleaned(edited));
}

} // namespace plyx::ui
