#pragma once

#include "core/entities.h"
#include "ui/controls/EntityPicker.h"

#include <functional>
#include <vector>

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class TeamForm;

// Finds a team of the competition or creates one; teams live only in
// competitions. The search is the competition's teams whose name contains
// the query by search key, the first 8 in table order, each the name in
// bold with "· {регион}" after it. Picking writes the team (upsertTeam) and
// hands it to the pick callback. The create entry
// "+ Новая команда: «{текст}»" opens the team form "Новая команда" with the
// query as name under a new id; saving it first offers a team of the same
// name (by search key) instead: "yes" writes and hands on that team, "no"
// keeps the form open with what was typed. Cancelling the form puts the
// query back into the box, so nothing typed is lost.
// A failed write is reported as an error notification and hands nothing on.
//
// Object names: the form is "teamForm" (see TeamForm); the picker keeps
// whatever name its owner gives it.
class TeamPicker : public EntityPicker {
    Q_OBJECT
public:
    using PickCallback = std::function<void(const Team& team)>;
    static constexpr int kLimit = 8;

    TeamPicker(AppContext& ctx, CompetitionFile& file, PickCallback onPick, bool autoFocus = false,
               QWidget* parent = nullptr);

    // The form for a new team; null until the create entry is first chosen.
    TeamForm* newTeamForm() const { return m_form; }

    // The first `limit` teams whose name contains the query by search key.
    static std::vector<Team> matchingTeams(const std::vector<Team>& teams, const QString& query, int limit = kLimit);
    static SuggestionItem entryFor(const Team& team);
    // "+ Новая команда: «{текст}»".
    static QString createLabel(const QString& query);
    static QString duplicateQuestion(const Team& existing);

private:
    void pickTeam(const Team& team);
    void startNewTeam(const QString& query);
    void saveNewTeam(const Team& team);
    void takeFocusBack();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    PickCallback m_onPick;
    TeamForm* m_form = nullptr;
    QString m_query; // what the create entry was chosen with
};

} // namespace plyx::ui
