#include "cli/CliCommon.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "data/db/Database.h"
#include "data/db/FileIdentity.h"

#include <QFile>
#include <QSaveFile>

namespace plyx::cli {

using namespace Qt::StringLiterals;

const QString& required(const CommandLine& line, const QString& option)
{
    const auto found = line.values.find(option);
    if (found == line.values.end())
        throw UsageError(u"Не указан параметр %1"_s.arg(option));
    return found->second;
}

OpenedFile openCompetition(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw Error(u"Файл не найден: %1"_s.arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Не удалось открыть файл %1: %2"_s.arg(path, file.errorString()));
    OpenedFile opened{std::make_unique<Database>(file.readAll()), 0};
    opened.storedVersion = formatVersion(*opened.db);
    // An empty database would otherwise be taken for a new file and set up.
    if (opened.storedVersion == 0 && !hasTables(*opened.db))
        throw FileKindError(fileKindMessage(kKindCompetition));
    ensureCurrent(*opened.db, kKindCompetition, competitionMigrations());
    return opened;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes a temporary file next to the target, flushes it and
    // renames it over the target only when everything was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(u"Не удалось записать файл %1: %2"_s.arg(path, file.errorString()));
}

Category findCategoryByText(const Database& db, const QString& text)
{
    const std::vector<Category> categories = listCategories(db);
    bool numeric = false;
    const CategoryId id = text.toLongLong(&numeric);
    const QString key = searchKey(text);
    for (const Category& category : categories) {
        if (numeric ? category.id == id : searchKey(categoryLabel(category.key())) == key)
            return category;
    }
    throw Error(u"Зачёт «%1» не найден"_s.arg(text));
}

} // namespace plyx::cli
