/*
 * Builds a start protocol PDF from the database and hands it to the save dialog. The request's
 * wholeDiscipline flag steers each stage: which categories are gathered, the file name, the
 * document builder and the final toast. Exceptions thrown along the way end in one error toast.
 */
#include "ui/screens/discipline/StartProtocolSave.h"

#include "core/vocabulary.h"
#include "documents/protocols/ProtocolFileName.h"
#include "documents/protocols/SavePdf.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"

#include <optional>
#include <vector>

namespace plyx::ui {

void saveStartProtocol(AppContext& ctx, const Database& db, const StartProtocolSave& what)
{
    try {
        const CompetitionInfo info = readCompetition(db);
        // Whole-discipline mode takes each category that lists the discipline; otherwise the id
        // alone decides, giving the single entry read by front() below.
        std::vector<Category> categories;
        for (const Category& c : listCategories(db))
            if (what.wholeDiscipline ? c.disciplines.contains(what.discipline) : c.id == what.categoryId)
                categories.push_back(c);
        // Nothing matched: leave silently, before front() is called on an empty vector.
        if (categories.empty())
            return;
        const QString categoryText
            = what.wholeDiscipline ? QStringLiteral("все зачёты") : categoryLabel(categories.front().key());
        const QString baseName
            = protocolFileName(info.title, disciplineLabel(what.discipline), categoryText, ProtocolKind::Start);
        const pdf::Document document = what.wholeDiscipline
            ? disciplineDocument(db, what.discipline, categories, ProtocolKind::Start, what.options)
            : startProtocolDocument(db, what.discipline, categories.front(), what.options);
        const std::optional<QString> path = savePdfDocument(document, baseName, ctx.host);
        // No path means no file to announce, so neither toast appears.
        if (!path)
            return;
        ctx.saved(what.wholeDiscipline ? what.wholeSavedMessage : QStringLiteral("Стартовый протокол сохранён"), *path);
    } catch (...) {
        ctx.error(QStringLiteral("Не удалось сохранить PDF: %1").arg(errorText(std::current_exception())));
    }
}

} // namespace plyx::ui
