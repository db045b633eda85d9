#include "ui/screens/crews/AthletePicker.h"

#include "core/dates.h"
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

AthletePicker::AthletePicker(AppContext& ctx, CompetitionFile& file, const QString& placeholder,
                             const QString& defaultSex, PickCallback onPick, bool autoFocus, QWidget* parent)
    : EntityPicker(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_defaultSex(defaultSex)
    , m_onPick(std::move(onPick))
{
    setPlaceholderText(placeholder);
    setAutoFocus(autoFocus);
    setSource(
        [this](const QString& query) -> std::vector<Athlete> {
            // Typing must never end in an exception inside the event loop.
            try {
                return searchRegistryAthletes(m_ctx.registry.db(), query, kLimit);
            } catch (const std::exception& e) {
                qWarning("AthletePicker: %s", e.what());
                return {};
            }
        },
        [](const Athlete& athlete) { return entryFor(athlete); },
        [this](const Athlete& athlete) { pickAthlete(athlete); });
    setOnCreate([this](const QString& query) { startNewAthlete(query); });
    setCreateLabel([](const QString& query) { return createLabel(query); });
}

SuggestionItem AthletePicker::entryFor(const Athlete& athlete)
{
    QStringList details;
    for (const QString& part : {formatDate(athlete.birthDate), athlete.region, athlete.club, athlete.sportRank}) {
        if (!part.isEmpty())
            details.append(part);
    }
    // The list leaves a gap between the name and its detail; that gap is
    // the blank before the first "·".
    SuggestionItem item(fullName(athlete), details.isEmpty() ? QString() : u"· "_s + details.join(u" · "_s));
    item.strong = true;
    return item;
}

QString AthletePicker::createLabel(const QString& query)
{
    return u"+ Новый спортсмен: «%1»"_s.arg(query);
}

Athlete AthletePicker::athleteFromText(const QString& text, const QString& id, const QString& sex)
{
    const QString collapsed = collapseSpaces(text);
    QStringList words = collapsed.isEmpty() ? QStringList() : collapsed.split(u' ');
    Athlete athlete;
    athlete.id = id;
    if (!words.isEmpty())
        athlete.lastName = words.takeFirst();
    if (!words.isEmpty())
        athlete.firstName = words.takeFirst();
    athlete.middleName = words.join(u' ');
    athlete.sex = sex;
    athlete.country = defaultCountry();
    athlete.sportRank = noSportRank();
    return athlete;
}

QString AthletePicker::duplicateQuestion(const Athlete& duplicate)
{
    const QString date = duplicate.birthDate.isEmpty() ? u"дата рождения не указана"_s : formatDate(duplicate.birthDate);
    const QString region = duplicate.region.isEmpty() ? QString() : u", "_s + duplicate.region;
    return u"Похоже, этот спортсмен уже есть в справочнике:\n%1, %2%3\n\nИспользовать существующую запись?"_s.arg(
        fullName(duplicate), date, region);
}

void AthletePicker::pickAthlete(const Athlete& athlete)
{
    try {
        saveCompetitionAthlete(m_file.db(), m_ctx.registry.db(), athlete, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось добавить спортсмена: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    if (const PickCallback onPick = m_onPick)
        onPick(athlete);
}

void AthletePicker::takeFocusBack()
{
    // The next athlete is typed here; the window behind the form may not
    // get its focus back by itself.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    // The keyboard may have come back before the text did: the list follows
    // the text now.
    refreshEntries();
}

void AthletePicker::startNewAthlete(const QString& query)
{
    if (!m_form) {
        // Made on first use: a crew card holds two pickers and most never
        // create anyone.
        m_form = new AthleteForm(m_ctx.registry.db(), this);
        m_form->setTitle(u"Новый спортсмен"_s);
        m_form->setOnClose([this] {
            m_form->setOpen(false);
            // Back in the box, as typed, to be corrected or searched again.
            setText(m_query);
            takeFocusBack();
        });
        m_form->setOnSave([this](const Athlete& athlete) { saveNewAthlete(athlete); });
    }
    m_query = query;
    m_form->setAthlete(athleteFromText(query, randomUuid(), m_defaultSex));
    m_form->setOpen(true);
}

void AthletePicker::saveNewAthlete(const Athlete& athlete)
{
    Athlete chosen = athlete;
    try {
        if (const std::optional<Athlete> duplicate = findRegistryAthleteDuplicate(m_ctx.registry.db(), athlete)) {
            if (confirmAction(*m_ctx.host.dialogs, duplicateQuestion(*duplicate), u"Использовать"_s))
                chosen = *duplicate;
        }
        saveCompetitionAthlete(m_file.db(), m_ctx.registry.db(), chosen, m_ctx.now());
    } catch (...) {
        // The form stays open with what was typed.
        m_ctx.error(u"Не удалось сохранить спортсмена: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    // Closed first: the caller may ask a question of its own.
    m_form->setOpen(false);
    takeFocusBack();
    if (const PickCallback onPick = m_onPick)
        onPick(chosen);
}

} // namespace plyx::ui
