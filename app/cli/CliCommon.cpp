/*
 * Gives the commands their access to files, options and categories. A competition is read whole
 * into memory, upgraded and checked there, and handed over as a database that owns its copy;
 * writing replaces a target in one step. Failures are thrown, not returned, so callers use the
 * results without testing them.
 */
#include "cli/CliCommon.h"

#include "core/text.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "data/StoredValues.h"
#include "db/Database.h"
#include "db/FileIdentity.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

namespace plyx::cli {

using namespace Qt::StringLiterals;

// Returns a reference into the command line's own map, so the CommandLine has to outlive it.
const QString& required(const CommandLine& line, const QString& option)
{
    const auto found = line.values.find(option);
    if (found == line.values.end())
        throw UsageError(u"Не указан параметр %1"_s.arg(option));
    return found->second;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw Error(u"Файл не найден: %1"_s.arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Не удалось открыть файл %1: %2"_s.arg(path, file.errorString()));
    return file.readAll();
}

OpenedFile openCompetition(const QString& path)
{
    OpenedFile opened{std::make_unique<Database>(readFile(path)), 0};
    // Read before ensureCurrent, which raises the version in memory.
    opened.storedVersion = formatVersion(*opened.db);
    // An empty database would otherwise be taken for a new file and set up.
    if (opened.storedVersion == 0 && !hasTables(*opened.db))
        throw FileKindError(fileKindMessage(kKindCompetition));
    ensureCurrent(*opened.db, kKindCompetition, competitionMigrations());
    // Comes after the upgrade, so the values are checked in the current format whatever version
    // was stored.
    checkCompetitionValues(*opened.db);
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
    // A text that is wholly a number is compared with ids and not with labels: 12 finds the
    // category with id 12 and no category labelled 12.
    const CategoryId id = text.toLongLong(&numeric);
    const QString key = searchKey(text);
    for (const Category& category : categories) {
        if (numeric ? category.id == id : searchKey(categoryLabel(category.key())) == key)
            return category;
    }
    throw Error(u"Зачёт «%1» не найден"_s.arg(text));
}

UniformRandom splitMix64Random(std::uint64_t seed)
{
    // Held by a shared pointer, so copies of the returned function continue one sequence instead
    // of each restarting it.
    auto state = std::make_shared<std::uint64_t>(seed);
    return [state] {
        *state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = *state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // The largest result is 1 minus 2 to the power of -53, so 1 itself is not reached.
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    };
}

} // namespace plyx::cli
