/*
 * Joins a search box over the judge registry to the competition file. A picked entry goes through
 * addToCompetition; a create request goes through startNewJudge, the form and then saveNewJudge.
 * Both paths write with saveCompetitionJudge first and call the pick callback only once that has
 * succeeded. Failures are caught here: a failed search is logged and gives an empty list, a failed
 * write is shown to the user.
 */
#include "ui/screens/setup/JudgePicker.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/Clock.h"
#include "data/DatabaseFile.h"
#include "data/Registry.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/setup/JudgeForm.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace plyx::ui {

JudgePicker::JudgePicker(AppContext& ctx, CompetitionFile& file, const QString& placeholder, PickCallback onPick,
                         bool autoFocus, QWidget* parent)
    : EntityPicker(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_onPick(std::move(onPick))
{
    setPlaceholderText(placeholder);
    setAutoFocus(autoFocus);

    // One form, owned by the picker, serves every new judge; startNewJudge refills it.
    m_form = new JudgeForm(ctx.registry.db(), this);
    m_form->setTitle(u"Новый судья"_s);
    m_form->setOnClose([this] {
        // The form only reports the wish to close, so it has to be closed here before the focus
        // returns.
        m_form->setOpen(false);
        takeFocusBack();
    });
    m_form->setOnSave([this](const Judge& judge) { saveNewJudge(judge); });

    setSource(
        [this](const QString& query) -> std::vector<Judge> {
            // Typing must never end in an exception inside the event loop.
            try {
                return searchRegistryJudges(m_ctx.registry.db(), query, 8);
            } catch (const std::exception& e) {
                qWarning("JudgePicker: %s", e.what());
                return {};
            }
        },
        [](const Judge& judge) { return entryFor(judge); },
        [this](const Judge& judge) { addToCompetition(judge); });
    setOnCreate([this](const QString& query) { startNewJudge(query); });
    setCreateLabel([](const QString& query) { return createLabel(query); });
}

SuggestionItem JudgePicker::entryFor(const Judge& judge)
{
    QStringList details;
    for (const QString& part : {judge.judgeCategory, judge.region}) {
        if (!part.isEmpty())
            details.append(part);
    }
    // The list leaves a gap between the name and its detail; that gap is
    // the blank before the first "·".
    SuggestionItem item(fullName(judge), details.isEmpty() ? QString() : u"· "_s + details.join(u" · "_s));
    item.strong = true;
    return item;
}

QString JudgePicker::createLabel(const QString& query)
{
    return u"+ Новый судья: «%1»"_s.arg(query);
}

Judge JudgePicker::judgeFromText(const QString& text, const QString& id)
{
    const QString collapsed = collapseSpaces(text);
    // Splitting an empty string yields one empty word rather than none, hence the check. Four
    // words "А Б В Г" give last name "А", first name "Б" and middle name "В Г"; a single word
    // fills the last name only, and the form then waits for a first name.
    QStringList words = collapsed.isEmpty() ? QStringList() : collapsed.split(u' ');
    Judge judge;
    judge.id = id;
    if (!words.isEmpty())
        judge.lastName = words.takeFirst();
    if (!words.isEmpty())
        judge.firstName = words.takeFirst();
    judge.middleName = words.join(u' ');
    judge.country = defaultCountry();
    judge.judgeCategory = noJudgeCategory();
    return judge;
}

QString JudgePicker::duplicateQuestion(const Judge& duplicate)
{
    const QString region = duplicate.region.isEmpty() ? QString() : u", "_s + duplicate.region;
    // Both values go into one arg call, which replaces the markers in a single pass, so a "%2"
    // inside a name would not be taken for a marker.
    return u"Похоже, этот судья уже есть в справочнике:\n%1%2\n\nИспользовать существующую запись?"_s.arg(
        fullName(duplicate), region);
}

void JudgePicker::addToCompetition(const Judge& judge)
{
    try {
        saveCompetitionJudge(m_file.db(), m_ctx.registry.db(), judge, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось добавить судью: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    // Runs a copy as the last step, so the callback may replace this picker: no member is used
    // afterwards.
    if (const PickCallback onPick = m_onPick)
        onPick(judge);
}

void JudgePicker::takeFocusBack()
{
    // The next judge is typed here; the window behind the form may not get
    // its focus back by itself.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void JudgePicker::startNewJudge(const QString& query)
{
    // The record is set before opening, so the form starts from the typed words. Each request gets
    // an id of its own.
    m_form->setJudge(judgeFromText(query, randomUuid()));
    m_form->setOpen(true);
}

void JudgePicker::saveNewJudge(const Judge& judge)
{
    Judge chosen = judge;
    try {
        // The lookup sits inside the try as well, so a registry that cannot be read is reported
        // like a failed write and leaves the form open.
        if (const std::optional<Judge> duplicate = findRegistryJudgeDuplicate(m_ctx.registry.db(), judge)) {
            if (confirmAction(*m_ctx.host.dialogs, duplicateQuestion(*duplicate), u"Использовать"_s))
                chosen = *duplicate;
        }
        saveCompetitionJudge(m_file.db(), m_ctx.registry.db(), chosen, m_ctx.now());
    } catch (...) {
        // The form stays open with what was typed.
        m_ctx.error(u"Не удалось сохранить судью: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    // Closed first: the caller usually opens a dialog of its own.
    m_form->setOpen(false);
    takeFocusBack();
    // The callback gets the record that was written, which may be the registry's rather than the
    // typed one.
    if (const PickCallback onPick = m_onPick)
        onPick(chosen);
}

} // namespace plyx::ui
