#pragma once

#include "core/entities.h"
#include "ui/controls/EntityPicker.h"

#include <functional>

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class JudgeForm;

// Adds a judge to the competition from the registry, or a new one. The
// search is the registry's (8 entries), each entry the full name with the
// category and the region after it. Picking an entry writes the judge into
// the competition and the registry (saveCompetitionJudge) and hands it to the
// pick callback. The create entry "+ Новый судья: «{текст}»" opens the judge
// form "Новый судья" filled from the typed words (last name, first name, the
// rest as middle name; Россия, б/к) under a new id; saving it first offers a
// registry record of the same name instead, then writes and hands on the
// chosen record as a pick does, closing the form before the callback runs.
// When the form closes the keyboard comes back to the box.
// A failed write is reported as an error notification and hands nothing on.
//
// Object names: the form is "judgeForm" (see JudgeForm); the picker keeps
// whatever name its owner gives it.
class JudgePicker : public EntityPicker {
    Q_OBJECT
public:
    using PickCallback = std::function<void(const Judge& judge)>;

    JudgePicker(AppContext& ctx, CompetitionFile& file, const QString& placeholder, PickCallback onPick,
                bool autoFocus = false, QWidget* parent = nullptr);

    JudgeForm* newJudgeForm() const { return m_form; }

    // "Фамилия Имя Отчество" with "· {категория} · {регион}" (the non-empty
    // ones) as the muted detail.
    static SuggestionItem entryFor(const Judge& judge);
    // "+ Новый судья: «{текст}»".
    static QString createLabel(const QString& query);
    // The new judge the typed text describes, under the given id.
    static Judge judgeFromText(const QString& text, const QString& id);
    // The question offering a registry record of the same name.
    static QString duplicateQuestion(const Judge& duplicate);

private:
    void addToCompetition(const Judge& judge);
    void startNewJudge(const QString& query);
    void saveNewJudge(const Judge& judge);
    void takeFocusBack();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    PickCallback m_onPick;
    JudgeForm* m_form = nullptr;
};

} // namespace plyx::ui
