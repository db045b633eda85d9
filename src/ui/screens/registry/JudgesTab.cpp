/*
 * Fills in the judge-specific half of a registry list on top of the RegistryTab base, in parallel
 * with the athletes' list. The base receives the columns and filters at construction and calls the
 * overrides for rows, forms, deletion and merge details. New and existing judges are edited in two
 * separate forms, whose save callbacks lead to the methods that write to the registry database.
 * Those methods close the form only after a successful write; on an error they report it and
 * return.
 */
#include "ui/screens/registry/JudgesTab.h"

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
#include "ui/screens/setup/JudgeForm.h"

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

RegistryTabKind judgesKind()
{
    RegistryTabKind kind;
    kind.objectName = u"judgesTab"_s;
    kind.prefix = u"judge"_s;
    kind.tableName = u"judgesTable"_s;
    // The positions must agree with the JudgesTab field constants and with the value order in
    // readRows(), because filters and mergeDetails() pick values by index.
    kind.fields = {
        {u"ФИО"_s, FieldFormat::Text, true, 0, 34, 180},
        {u"Категория"_s, FieldFormat::Text, true, 110, 0, 0},
        {u"Страна"_s, FieldFormat::Text, false, 0, 10, 80},
        {u"Субъект РФ"_s, FieldFormat::Text, false, 0, 20, 110},
        {u"Район, город"_s, FieldFormat::Text, false, 0, 14, 100},
    };
    // Label and compared value are the same text for a category, hence the doubled argument.
    std::vector<std::pair<QString, QString>> categories;
    for (const QString& category : judgeCategories())
        categories.emplace_back(category, category);
    using Match = RegistryFilter::Match;
    // The three place filters start with no options and the flag set to true; only the category
    // has a fixed list. All four compare by equality.
    kind.filters = {
        {u"judgeCountryFilter"_s, u"Страна"_s, JudgesTab::CountryField, Match::Equal, {}, true, 10},
        {u"judgeRegionFilter"_s, u"Субъект РФ"_s, JudgesTab::RegionField, Match::Equal, {}, true, 14},
        {u"judgeDistrictFilter"_s, u"Район, город"_s, JudgesTab::DistrictField, Match::Equal, {}, true, 12},
        {u"judgeCategoryFilter"_s, u"Категория"_s, JudgesTab::CategoryField, Match::Equal, categories, false, 6},
    };
    // Differs from the athletes' list, which sets this to true.
    kind.emptyLast = false;
    kind.addText = u"+ Добавить судью"_s;
    kind.emptyText = u"В справочнике пока нет судей."_s;
    kind.addButtonName = u"addJudgeButton"_s;
    return kind;
}

} // namespace

// The tab is the parent of both forms and so owns them; their callbacks rely on it through this.
JudgesTab::JudgesTab(AppContext& ctx, QWidget* parent)
    : RegistryTab(ctx, judgesKind(), parent)
{
    m_addForm = new JudgeForm(ctx.registry.db(), this);
    m_addForm->setObjectName(u"newJudgeForm"_s);
    m_addForm->setTitle(u"Новый судья"_s);
    m_addForm->setOnClose([this] {
        m_addForm->setOpen(false);
        returnFocus();
    });
    // The form stays open during the save, so a declined duplicate question or a failed write does
    // not close it.
    m_addForm->setOnSave([this](const Judge& judge) { saveNew(judge); });

    m_editForm = new JudgeForm(ctx.registry.db(), this);
    m_editForm->setObjectName(u"editJudgeForm"_s);
    m_editForm->setTitle(u"Изменить данные"_s);
    m_editForm->setOnClose([this] {
        m_editForm->setOpen(false);
        returnFocus();
    });
    m_editForm->setOnSave([this](const Judge& judge) { saveEdited(judge); });
}

JudgesTab::~JudgesTab() = default;

// A single query serves both the full list and a search; the search text is passed on unchanged,
// even when empty. The values follow the column order of judgesKind().
std::vector<RegistryRow> JudgesTab::readRows(const QString& search) const
{
    const std::vector<Judge> judges = listRegistryJudges(m_ctx.registry.db(), search);
    std::vector<RegistryRow> rows;
    rows.reserve(judges.size());
    for (const Judge& j : judges)
        rows.push_back({j.id, {fullName(j), j.judgeCategory, j.country, j.region, j.district}});
    return rows;
}

void JudgesTab::openAddForm()
{
    // The defaults of a new Judge: country "Россия", category "б/к".
    Judge judge;
    // Assigned before the form opens, so saveNew() can name the stored record by judge.id.
    judge.id = randomUuid();
    m_addForm->setJudge(judge);
    m_addForm->setOpen(true);
}

// Loads the full record by id, as the row has just the joined name and not a complete Judge.
void JudgesTab::openEditForm(const QString& id)
{
    std::optional<Judge> judge;
    try {
        judge = getRegistryJudge(m_ctx.registry.db(), id);
    } catch (...) {
        m_ctx.error(u"Не удалось прочитать запись: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    // A record that no longer exists is passed over silently; only a failed read gives a message.
    if (!judge)
        return;
    m_editForm->setJudge(*judge);
    m_editForm->setOpen(true);
}

void JudgesTab::closeForms()
{
    m_addForm->setOpen(false);
    m_editForm->setOpen(false);
}

// Everything that touches the database is inside the try, including the duplicate search, so the
// lines after it run only when the judge has been stored.
void JudgesTab::saveNew(const Judge& judge)
{
    try {
        Database& db = m_ctx.registry.db();
        if (const std::optional<Judge> twin = findRegistryJudgeDuplicate(db, judge)) {
            const QString question = u"Такой судья уже есть в справочнике: %1.\n"
                                     u"Всё равно добавить ещё одну запись?"_s.arg(fullName(*twin));
            // A refusal returns before the write, and the form is not closed.
            if (!confirmAction(*m_ctx.host.dialogs, question, u"Добавить"_s))
                return;
        }
        saveRegistryJudge(db, judge, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить судью: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_addForm->setOpen(false);
    // Hands the base just the new id; the rows themselves are not changed here.
    showWhenListed(judge.id);
    returnFocus();
    m_ctx.info(u"Судья добавлен"_s);
}

// Writes at once, with no search for a duplicate, and confirms success only by closing the form.
void JudgesTab::saveEdited(const Judge& judge)
{
    try {
        saveRegistryJudge(m_ctx.registry.db(), judge, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить судью: %1"_s.arg(errorText(std::current_exception())));
        return;
    }
    m_editForm->setOpen(false);
    returnFocus();
}

// Exceptions pass through to the caller, which has to handle them.
void JudgesTab::deleteFromRegistry(const QString& id)
{
    deleteRegistryJudge(m_ctx.registry.db(), id);
}

// Skips empty parts and leads with a separator, so the text can be appended to a name. A judge
// with only the region "Москва" gives " · Москва"; one with neither value gives an empty string.
QString JudgesTab::mergeDetails(const RegistryRow& row) const
{
    QStringList parts;
    for (const QString& part : {row.values.value(CategoryField), row.values.value(RegionField)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? QString() : u" · "_s + parts.join(u" · "_s);
}

} // namespace plyx::ui
