#include "ui/screens/crews/TeamPicker.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/Clock.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/crews/TeamForm.h"

using namespace Qt::StringLiterals;

namespace plyx::ui {

TeamPicker::TeamPicker(AppContext& ctx, CompetitionFile& file, PickCallback onPick, bool autoFocus, QWidget* parent)
    : EntityPicker(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_onPick(std::move(onPick))
{
    setPlaceholderText(u"Команда: начните вводить название"_s);
    setAutoFocus(autoFocus);
    setSource(
        [this](const QString& query) -> std::vector<Team> {
            // Typing must never end in an exception inside the event loop.
            try {
                return matchingTeams(listTeams(m_file.db()), query);
            } catch (const std::exception& e) {
                qWarning("TeamPicker: %s", e.what());
                return {};
            }
        },
        [](const Team& team) { return entryFor(team); }, [this](const Team& team) { pickTeam(team); });
    setOnCreate([this](const QString& query) { startNewTeam(query); });
    setCreateLabel([](const QString& query) { return createLabel(query); });
}

std::vector<Team> TeamPicker::matchingTeams(const std::vector<Team>& teams, const QString& query, int limit)
{
    const QString key = searchKey(query);
    std::vector<Team> found;
    for (const Team& team : teams) {
        if (static_cast<int>(found.size()) >= limit)
            break;
        if (searchKey(team.name).contains(key))
            found.push_back(team);
    }
    return found;
}

SuggestionItem TeamPicker::entryFor(const Team& team)
{
    // The list leaves a gap between the name and its detail; that gap is
    // the blank before the "·".
    SuggestionItem item(team.name, team.region.isEmpty() ? QString() : u"· "_s + team.region);
    item.strong = true;
    return item;
}

QString TeamPicker::createLabel(const QString& query)
{
    return u"+ Новая команда: «%1»"_s.arg(query);
}

QString TeamPicker::duplicateQuestion(const Team& existing)
{
    return u"Команда «%1» уже есть в этом соревновании. Использовать её?"_s.arg(existing.name);
}

void TeamPicker::pickTeam(const Team& team)
{
    try {
        upsertTeam(m_file.db(), team);
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить команду: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    if (const PickCallback onPick = m_onPick)
        onPick(team);
}

void TeamPicker::takeFocusBack()
{
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    // The keyboard may have come back before the text did: the list follows
    // the text now.
    refreshEntries();
}

void TeamPicker::startNewTeam(const QString& query)
{
    if (!m_form) {
        // Made on first use: a screen holds many pickers and most never
        // create anything.
        m_form = new TeamForm(m_ctx.registry.db(), this);
        m_form->setTitle(u"Новая команда"_s);
        m_form->setOnClose([this] {
            m_form->setOpen(false);
            // Back in the box, as typed, to be corrected or searched again.
            setText(m_query);
            takeFocusBack();
        });
        m_form->setOnSave([this](const Team& team) { saveNewTeam(team); });
    }
    m_query = query;
    Team team;
    team.id = randomUuid();
    team.name = query;
    team.country = defaultCountry();
    m_form->setTeam(team);
    m_form->setOpen(true);
}

void TeamPicker::saveNewTeam(const Team& team)
{
    Team chosen = team;
    try {
        const QString key = searchKey(team.name);
        std::optional<Team> existing;
        for (const Team& other : listTeams(m_file.db())) {
            if (other.id != team.id && searchKey(other.name) == key) {
                existing = other;
                break;
            }
        }
        if (existing) {
            // "No" leaves the form open: the name must change first.
            if (!confirmAction(*m_ctx.host.dialogs, duplicateQuestion(*existing), u"Использовать"_s))
                return;
            chosen = *existing;
        }
        upsertTeam(m_file.db(), chosen);
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить команду: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_form->setOpen(false);
    takeFocusBack();
    if (const PickCallback onPick = m_onPick)
        onPick(chosen);
}

} // namespace plyx::ui
