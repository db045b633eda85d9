/*
 * Edits one judge in a modal dialog. m_initial is the record the form starts from: buildContent
 * fills the fields from it, and editedJudge lays the typed values over a copy of it, so values
 * without a field, such as the id, survive. save passes the cleaned record to the save callback
 * and stores nothing itself. Neither the save nor the cancel button closes the form directly; that
 * is left to the owner's callbacks.
 */
#include "ui/screens/setup/JudgeForm.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/Registry.h"
#include "ui/controls/FormField.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/controls/RecordFormFields.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace plyx::ui {
JudgeForm::JudgeForm(const Database& registry, QWidget* parent)
    : ModalDialog(parent)
    , m_registry(registry)
{
    setObjectName(u"judgeForm"_s);
    setContentFactory([this] { return buildContent(); });
}

void JudgeForm::setJudge(const Judge& judge)
{
    // Setting the same record again keeps what the user has typed. A different one replaces it,
    // and an open form is rebuilt at once, dropping the edits.
    if (judge == m_initial)
        return;
    m_initial = judge;
    if (!isOpen())
        return;
    rebuild();
    if (m_lastName)
        m_lastName->setFocus(Qt::OtherFocusReason);
}

void JudgeForm::setOnClose(std::function<void()> onClose)
{
    // Kept twice: the cancel button calls m_onClose, while the base class gets its own copy. The
    // copy has to come before the move, which leaves onClose in an unspecified state.
    m_onClose = onClose;
    ModalDialog::setOnClose(std::move(onClose));
}

void JudgeForm::setOnSave(SaveCallback onSave)
{
    m_onSave = std::move(onSave);
}

Judge JudgeForm::editedJudge() const
{
    Judge judge = m_initial;
    // Without fields to read, the answer is the initial record unchanged.
    if (!isOpen() || !m_lastName)
        return judge;
    judge.lastName = m_lastName->text();
    judge.firstName = m_firstName->text();
    judge.middleName = m_middleName->text();
    judge.judgeCategory = m_category->currentData().toString();
    judge.certificate = m_certificate->text();
    judge.country = m_country->text();
    judge.region = m_region->text();
    judge.district = m_district->text();
    return judge;
}

Judge JudgeForm::cleaned(const Judge& judge)
{
    // Starting from a full copy lets the id, the category and the certificate pass through exactly
    // as entered.
    Judge clean = judge;
    clean.lastName = collapseSpaces(judge.lastName);
    clean.firstName = collapseSpaces(judge.firstName);
    clean.middleName = collapseSpaces(judge.middleName);
    clean.country = collapseSpaces(judge.country);
    clean.region = collapseSpaces(judge.region);
    clean.district = collapseSpaces(judge.district);
    return clean;
}

bool JudgeForm::canSave(const Judge& judge)
{
    // Tests the same collapsed text that cleaned produces, so a name that cleaning would empty is
    // refused beforehand.
    return !collapseSpaces(judge.lastName).isEmpty() && !collapseSpaces(judge.firstName).isEmpty();
}

ModalDialog::Content JudgeForm::buildContent()
{
    auto* body = new QWidget;
    auto* grid = new FormGridLayout(body);

    m_lastName = makeEdit(u"lastNameEdit"_s, m_initial.lastName);
    m_firstName = makeEdit(u"firstNameEdit"_s, m_initial.firstName);
    m_middleName = makeEdit(u"middleNameEdit"_s, m_initial.middleName);

    m_category = new QComboBox;
    m_category->setObjectName(u"judgeCategoryCombo"_s);
    // The text doubles as the item's data, which editedJudge reads back through currentData.
    for (const QString& category : judgeCategories())
        m_category->addItem(category, category);
    // A value from an older file or another program is kept, not replaced.
    if (m_category->findData(m_initial.judgeCategory) < 0)
        m_category->addItem(m_initial.judgeCategory, m_initial.judgeCategory);
    // The value is in the list by now, so an untouched form returns the category it was given.
    m_category->setCurrentIndex(m_category->findData(m_initial.judgeCategory));

    m_certificate = makeEdit(u"certificateEdit"_s, m_initial.certificate);
    m_certificate->setPlaceholderText(u"Приказ 65 от 27.06.2017"_s);
    // Country and district suggestions are read from the registry each time the content is built;
    // those for the region come from federalSubjects.
    m_country = makeSuggestingEdit(u"countryEdit"_s, m_initial.country, readSpellings(m_registry, listRegistryCountries));
    m_region = makeSuggestingEdit(u"regionEdit"_s, m_initial.region, federalSubjects());
    m_district = makeSuggestingEdit(u"districtEdit"_s, m_initial.district,
                                    readSpellings(m_registry, listRegistryDistricts));

    grid->addWidget(new FormField(u"Фамилия *"_s, m_lastName));
    grid->addWidget(new FormField(u"Имя *"_s, m_firstName));
    grid->addWidget(new FormField(u"Отчество"_s, m_middleName));
    grid->addWidget(new FormField(u"Судейская категория"_s, m_category));
    grid->addWidget(new FormField(u"Удостоверение / приказ"_s, m_certificate));
    grid->addWidget(new FormField(u"Страна"_s, m_country));
    grid->addWidget(new FormField(u"Субъект РФ"_s, m_region));
    grid->addWidget(new FormField(u"Район, город"_s, m_district));
    advanceOnEnter(body);

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"judgeFormCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Runs a local copy, so the callback may replace m_onClose or close the form while it is
        // still executing.
        if (const std::function<void()> onClose = m_onClose)
            onClose();
    });
    m_save = new QPushButton(u"Сохранить"_s);
    m_save->setObjectName(u"judgeFormSaveButton"_s);
    m_save->setProperty("kind", u"primary"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // canSave depends on these two names only, so the other fields need no connection.
    for (QLineEdit* name : {m_lastName.data(), m_firstName.data()})
        connect(name, &QLineEdit::textChanged, this, [this] { updateSaveButton(); });
    // Sets the button's first state, as filling the fields above happened before the signals were
    // connected. If the form does not count as open yet, editedJudge returns m_initial, which
    // holds the same names.
    updateSaveButton();
    return Content{body, {cancel, m_save}, m_save};
}

void JudgeForm::updateSaveButton()
{
    if (m_save)
        m_save->setEnabled(canSave(editedJudge()));
}

void JudgeForm::save()
{
    const Judge edited = editedJudge();
    // Repeats the button's check, so a record without both names is not handed on, however save is
    // reached.
    if (!canSave(edited))
        return;
    // A copy: the callback may close the form or replace it.
    if (const SaveCallback onSave = m_onSave)
        onSave(cleaned(edited));
}

} // namespace plyx::ui
