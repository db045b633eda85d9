/*
 * Supplies the athlete-specific half of a registry list whose common behaviour sits in the
 * RegistryTab base. A description of columns and filters goes to the base constructor, and the
 * overrides then deliver rows, open the forms, delete records and describe a record for merging.
 * Adding and editing use two separate forms that hand a finished Athlete back through callbacks,
 * and the save methods write it to the registry database. A form is closed only after its write
 * has succeeded, so a database error is reported while the entries are still on screen.
 */
#include "ui/screens/registry/AthletesTab.h"

#include "core/dates.h"
#include "core/entities.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/Clock.h"
#include "data/DatabaseFile.h"
#include "data/Registry.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/crews/AthleteForm.h"

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Builds the description once per tab, before the base class is constructed, so it can use only
// free functions and the enums of AthletesTab, no members.
RegistryTabKind athletesKind()
{
    RegistryTabKind kind;
    kind.objectName = u"athletesTab"_s;
    kind.prefix = u"athlete"_s;
    kind.tableName = u"athletesTable"_s;
    // The order has to equal AthletesTab::Field. The filters and mergeDetails() address values by
    // that enum, and readRows() fills them by position, so a column added in only one of these
    // places shifts the values after it.
    kind.fields = {
        {u"ФИО"_s, FieldFormat::Text, true, 0, 34, 150},
        {u"Дата рождения"_s, FieldFormat::Date, true, 110, 0, 0},
        {u"Пол"_s, FieldFormat::Sex, false, 56, 0, 0},
        {u"Страна"_s, FieldFormat::Text, true, 0, 8, 72},
        {u"Субъект РФ"_s, FieldFormat::Text, true, 0, 18, 100},
        {u"Район, город"_s, FieldFormat::Text, false, 0, 12, 80},
        {u"Клуб"_s, FieldFormat::Text, true, 0, 13, 80},
        {u"Разряд"_s, FieldFormat::Text, true, 80, 0, 0},
    };

    // Each option is a pair of shown label and compared value. A rank is its own label, so the
    // same text goes in twice; an age group shows its short label but carries its id.
    std::vector<std::pair<QString, QString>> ranks;
    for (const QString& rank : sportRanks())
        ranks.emplace_back(rank, rank);
    std::vector<std::pair<QString, QString>> ageGroups;
    // Every id in the standard order must be known to ageGroupById(), because the result is
    // dereferenced straight away.
    for (const QString& id : standardAgeGroupOrder())
        ageGroups.emplace_back(ageGroupById(id)->shortLabel, id);
    using Match = RegistryFilter::Match;
    // Listed in the order of AthletesTab::Filter. Country, region, district and club come with an
    // empty option list and the flag set to true, while sex, rank and age group bring fixed
    // options. The age group has no column of its own: it is matched against the birth date with
    // Match::AgeGroup instead of Match::Equal.
    kind.filters = {
        {u"athleteSexFilter"_s, u"Пол"_s, AthletesTab::SexField, Match::Equal,
         {{sexLabel(u"M"_s), u"M"_s}, {sexLabel(u"F"_s), u"F"_s}}, false, 8},
        {u"athleteCountryFilter"_s, u"Страна"_s, AthletesTab::CountryField, Match::Equal, {}, true, 10},
        {u"athleteRegionFilter"_s, u"Субъект РФ"_s, AthletesTab::RegionField, Match::Equal, {}, true, 14},
        {u"athleteDistrictFilter"_s, u"Район, город"_s, AthletesTab::DistrictField, Match::Equal, {}, true, 12},
        {u"athleteClubFilter"_s, u"Клуб"_s, AthletesTab::ClubField, Match::Equal, {}, true, 12},
        {u"athleteRankFilter"_s, u"Разряд"_s, AthletesTab::RankField, Match::Equal, ranks, false, 6},
        {u"athleteAgeGroupFilter"_s, u"Возрастная группа (возраст на {год} год)"_s, AthletesTab::BirthDateField,
         Match::AgeGroup, ageGroups, false, 14},
    };
    kind.emptyLast = true;
    kind.addText = u"+ Добавить спортсмена"_s;
    kind.emptyText = u"В справочнике пока нет спортсменов."_s;
    kind.addButtonName = u"addAthleteButton"_s;
    kind.countsHint = u"Отметьте две записи одного человека, чтобы объединить их."_s;
    return kind;
}

} // namespace

// Both forms are children of the tab, so Qt deletes them with it and the callbacks may capture
// this.
AthletesTab::AthletesTab(AppContext& ctx, QWidget* parent)
    : RegistryTab(ctx, athletesKind(), parent)
{
    m_addForm = new AthleteForm(ctx.registry.db(), this);
    m_addForm->setObjectName(u"newAthleteForm"_s);
    m_addForm->setTitle(u"Новый спортсмен"_s);
    m_addForm->setOnClose([this] {
        m_addForm->setOpen(false);
        returnFocus();
    });
    // Saving does not close the form here; saveNew() does that itself once the record is stored.
    m_addForm->setOnSave([this](const Athlete& athlete) { saveNew(athlete); });

    m_editForm = new AthleteForm(ctx.registry.db(), this);
    m_editForm->setObjectName(u"editAthleteForm"_s);
    m_editForm->setTitle(u"Изменить данные"_s);
    m_editForm->setOnClose([this] {
        m_editForm->setOpen(false);
        returnFocus();
    });
    m_editForm->setOnSave([this](const Athlete& athlete) { saveEdited(athlete); });
}

AthletesTab::~AthletesTab() = default;

// Both branches must produce the same value order, since the base cannot tell which one made the
// rows.
std::vector<RegistryRow> AthletesTab::readRows(const QString& search) const
{
    std::vector<RegistryRow> rows;
    // The test is on the search key, not the raw text, so input that reduces to an empty key also
    // gets the full list. That list is read as ready-made lines, without building whole Athlete
    // records.
    if (searchKey(search).isEmpty()) {
        std::vector<RegistryAthleteLine> lines = listRegistryAthleteLines(m_ctx.registry.db());
        rows.reserve(lines.size());
        for (RegistryAthleteLine& a : lines) {
            rows.push_back({std::move(a.id),
                            {std::move(a.fullName), std::move(a.birthDate), std::move(a.sex), std::move(a.country),
                             std::move(a.region), std::move(a.district), std::move(a.club), std::move(a.sportRank)}});
        }
        return rows;
    }
    std::vector<Athlete> athletes = listRegistryAthletes(m_ctx.registry.db(), search);
    rows.reserve(athletes.size());
    for (Athlete& a : athletes) {
        // The name is composed in its own statement, while the record is still whole; the next one
        // moves strings out of it.
        QString name = fullName(a);
        rows.push_back({std::move(a.id),
                        {std::move(name), std::move(a.birthDate), std::move(a.sex), std::move(a.country),
                         std::move(a.region), std::move(a.district), std::move(a.club), std::move(a.sportRank)}});
    }
    return rows;
}

void AthletesTab::openAddForm()
{
    // The defaults of a new Athlete: country "Россия", rank "б/р".
    Athlete athlete;
    // The id is fixed before the form opens, not at saving, which lets saveNew() refer to the new
    // record by athlete.id afterwards.
    athlete.id = randomUuid();
    m_addForm->setAthlete(athlete);
    m_addForm->setOpen(true);
}

// Reads the record again by id, because a table row holds only the composed name and the column
// values, not a complete Athlete.
void AthletesTab::openEditForm(const QString& id)
{
    std::optional<Athlete> athlete;
    try {
        athlete = getRegistryAthlete(m_ctx.registry.db(), id);
    } catch (...) {
        m_ctx.error(u"Не удалось прочитать запись: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    // The record may be gone by now; then no form opens and no message appears.
    if (!athlete)
        return;
    m_editForm->setAthlete(*athlete);
    m_editForm->setOpen(true);
}

// Closes both forms whichever is open, without saving and without the returnFocus() that their own
// close callbacks make.
void AthletesTab::closeForms()
{
    m_addForm->setOpen(false);
    m_editForm->setOpen(false);
}

// Duplicate search, question and write share one try block, so a failing search is also reported
// as a failed save and nothing is written.
void AthletesTab::saveNew(const Athlete& athlete)
{
    try {
        Database& db = m_ctx.registry.db();
        if (const std::optional<Athlete> twin = findRegistryAthleteDuplicate(db, athlete)) {
            const QString question = u"Такой спортсмен уже есть в справочнике: %1.\n"
                                     u"Всё равно добавить ещё одну запись?"_s.arg(fullName(*twin));
            // Leaves the whole method, skipping both the write and the closing below.
            if (!confirmAction(*m_ctx.host.dialogs, question, u"Добавить"_s))
                return;
        }
        saveRegistryAthlete(db, athlete, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить спортсмена: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_addForm->setOpen(false);
    showWhenListed(athlete.id);
    returnFocus();
    m_ctx.info(u"Спортсмен добавлен"_s);
}

// Stores through the same function as saveNew(), but without a duplicate search or a success
// message.
void AthletesTab::saveEdited(const Athlete& athlete)
{
    try {
        saveRegistryAthlete(m_ctx.registry.db(), athlete, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить спортсмена: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_editForm->setOpen(false);
    returnFocus();
}

// Does not catch database errors, unlike the save methods; they reach the caller.
void AthletesTab::deleteFromRegistry(const QString& id)
{
    deleteRegistryAthlete(m_ctx.registry.db(), id);
}

// Joins the non-empty parts and puts a separator in front, so the result can directly follow a
// name: "Москва" and "б/р" give " · Москва · б/р". With no parts it is empty, leaving no stray
// separator.
QString AthletesTab::mergeDetails(const RegistryRow& row) const
{
    QStringList parts;
    for (const QString& part : {formatDate(row.values.value(BirthDateField)), row.values.value(RegionField),
                                row.values.value(ClubField), row.values.value(RankField)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? QString() : u" · "_s + parts.join(u" · "_s);
}

} // namespace plyx::ui
