#pragma once

#include "core/entities.h"
#include "ui/controls/EntityPicker.h"

#include <functional>

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class AthleteForm;

// Brings an athlete into the competition, from the registry or new. The
// search is the registry's (8 entries), each entry the full name in bold
// with "· {дата} · {регион} · {клуб} · {разряд}" (the non-empty ones) after
// it. Picking an entry writes the athlete into the competition and the
// registry (saveCompetitionAthlete) and hands it to the pick callback. The
// create entry "+ Новый спортсмен: «{текст}»" opens the athlete form
// "Новый спортсмен" filled from the typed words (last name, first name, the
// rest as middle name), the default sex, Россия and б/р under a new id;
// saving it first offers a registry record of the same name and birth date
// instead, then writes and hands on the chosen record as a pick does,
// closing the form before the callback runs. Cancelling the form puts the
// typed text back into the box. A failed write is reported as an error
// notification and hands nothing on.
//
// Object names: the form is "athleteForm" (see AthleteForm); the picker
// keeps whatever name its owner gives it.
class AthletePicker : public EntityPicker {
    Q_OBJECT
public:
    using PickCallback = std::function<void(const Athlete& athlete)>;
    static constexpr int kLimit = 8;

    AthletePicker(AppContext& ctx, CompetitionFile& file, const QString& placeholder, const QString& defaultSex,
                  PickCallback onPick, bool autoFocus = false, QWidget* parent = nullptr);

    // The form for a new athlete; null until the create entry is first chosen.
    AthleteForm* newAthleteForm() const { return m_form; }
    const QString& defaultSex() const { return m_defaultSex; }

    static SuggestionItem entryFor(const Athlete& athlete);
    // "+ Новый спортсмен: «{текст}»".
    static QString createLabel(const QString& query);
    // The new athlete the typed text describes, under the given id.
    static Athlete athleteFromText(const QString& text, const QString& id, const QString& sex);
    // The question offering a registry record of the same name and birth date.
    static QString duplicateQuestion(const Athlete& duplicate);

private:
    void pickAthlete(const Athlete& athlete);
    void startNewAthlete(const QString& query);
    void saveNewAthlete(const Athlete& athlete);
    void takeFocusBack();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_defaultSex;
    PickCallback m_onPick;
    AthleteForm* m_form = nullptr;
    QString m_query; // what the create entry was chosen with
};

} // namespace plyx::ui
