/*
 * Moves competition and registry files between disk and in-memory databases: a file is read whole,
 * brought to the current schema, checked and written back whole, with a backup before a stored
 * file is migrated or overwritten by an import. openExisting() is the shared path for opening
 * either kind, while listing, import and duplication run the schema and value checks themselves.
 * init() must come first, because the paths of stored files are built from the folders it sets.
 * The clock, timers and save worker given at construction are handed on to the files opened here.
 */
#include "data/StorageService.h"

#include "core/entities.h"
#include "data/Backups.h"
#include "data/CompetitionSchema.h"
#include "data/Locks.h"
#include "data/Registry.h"
#include "data/StoredValues.h"
#include "data/TempFiles.h"
#include "host/Paths.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace plyx {
namespace {

const QString kCompetitionExtension = QStringLiteral(".plyx");
const QString kRegistryExtension = QStringLiteral(".db");
const QString kRegistryFileName = QStringLiteral("Справочник.db");
const QString kRegistryBackupName = QStringLiteral("Справочник");

QString damagedImportText()
{
    return QStringLiteral("Файл повреждён или не является файлом соревнования");
}

// The last component of a path built by FileSystemBridge::join.
QString fileNameOf(const QString& path, const QString& separator)
{
    // The later of the two separators counts. lastIndexOf gives -1 when there is none, so a bare
    // name is returned whole, while "a/b.plyx" gives "b.plyx".
    const qsizetype cut = std::max(path.lastIndexOf(separator), path.lastIndexOf(u'/'));
    return cut < 0 ? path : path.mid(cut + 1);
}

// An imported file's uid becomes a file name. Only the form the program
// gives uids is accepted: 36 characters, lower-case hex digits in groups of
// 8-4-4-4-12 joined by hyphens. That shuts out paths elsewhere (separators,
// ".."), the device names of Windows (NUL, COM1), names it cannot store (a
// trailing dot or blank), and upper-case twins that a case-blind file system
// would take for another competition's file.
bool isCanonicalUuid(const QString& uid)
{
    if (uid.size() != 36)
        return false;
    for (qsizetype i = 0; i < uid.size(); ++i) {
        const char16_t c = uid[i].unicode();
        // The hyphens follow from the group lengths: 8, then 8 + 1 + 4 = 13, 18 and 23, which
        // leaves indexes 24 to 35 for the last group of 12.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

QString placeOf(const CompetitionInfo& info)
{
    QStringList parts;
    for (const QString& part : {info.river, info.rapid, info.locality}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

AlreadyExistsError::AlreadyExistsError(QString fileName)
    : Error(QStringLiteral("Это соревнование уже есть в списке"))
    , m_fileName(std::move(fileName))
{
}

StorageService::StorageService(FileSystemBridge fs)
    : StorageService(fs, Options{})
{
}

// The owner id is settled once, here: taking a lock, keeping it and giving it back must all name
// the same holder.
StorageService::StorageService(FileSystemBridge fs, Options options)
    : m_fs(fs)
    , m_clock(std::move(options.clock))
    , m_newId(std::move(options.newId))
    , m_timers(std::move(options.timers))
    , m_ownerId(options.ownerId.isEmpty() ? randomUuid() : std::move(options.ownerId))
    , m_saveWorker(std::move(options.saveWorker))
{
}

void StorageService::init()
{
    m_root = m_fs.join({m_fs.documentsDir(), appFolderName()});
    m_competitionsDir = m_fs.join({m_root, competitionsFolderName()});
    m_backupsDir = m_fs.join({m_root, backupsFolderName()});
    // The root comes first, since the other two folders are made inside it.
    for (const QString& folder : {m_root, m_competitionsDir, m_backupsDir}) {
        if (!m_fs.exists(folder))
            m_fs.mkdir(folder);
    }
    removeLeftoverTemporaries();
}

void StorageService::removeLeftoverTemporaries()
{
    // A window that crashed mid-write leaves its temporary file behind; one
    // older than a lock may be (kLockStaleMs) has no live writer.
    const QDateTime now = m_clock();
    QStringList folders{m_root, m_competitionsDir, m_backupsDir};
    // If listing the backup subfolders fails, the folders gathered so far are still tidied below.
    try {
        for (const QString& name : m_fs.listFolders(m_backupsDir))
            folders.append(m_fs.join({m_backupsDir, name}));
    } catch (const std::exception&) {
        // Tidying up is no reason to fail the start.
    }
    for (const QString& folder : std::as_const(folders))
        removeStaleTemporaries(m_fs, folder, now, kLockStaleMs);
}

QString StorageService::competitionPath(const QString& fileName) const
{
    return m_fs.join({m_competitionsDir, fileName});
}

QString StorageService::writeBackup(const QString& backupName, const QByteArray& bytes, const QString& extension)
{
    // Qualified, because inside the class the plain name finds this member and hides the free
    // function.
    return plyx::writeBackup(m_fs, m_fs.join({m_backupsDir, backupName}), bytes, extension, m_clock());
}

std::unique_ptr<Database> StorageService::readDatabase(const QString& path) const
{
    return std::make_unique<Database>(m_fs.readFileUpTo(path, kMaxDataFileBytes));
}

// Reads a file into memory, brings it to the current schema and wraps it in a File. Only a file
// that needs migrating is written, in the order backup, migration, value check, replacement, so a
// failure before the last step leaves the stored file as it was. `stored`, when given, receives
// the bytes the file on disk holds afterwards; it may be null, as for the registry.
template <typename File>
std::unique_ptr<File> StorageService::openExisting(const QString& path, const QString& kind,
                                                   const MigrationList& migrations, const QString& backupName,
                                                   const QString& extension, QByteArray* stored)
{
    QByteArray bytes = m_fs.readFileUpTo(path, kMaxDataFileBytes);
    auto db = std::make_unique<Database>(bytes);
    // The database closes with `db` when anything below throws.
    if (needsMigration(*db, migrations) && fileKind(*db) == kind) {
        // A file refused anyway must not push a good backup out of the kept ones.
        checkOwnSchema(*db);
        writeBackup(backupName, bytes, extension);
        ensureCurrent(*db, kind, migrations);
        // Before the migrated file replaces the stored one.
        if (kind == kKindCompetition)
            checkCompetitionValues(*db);
        // From here on `bytes` is the migrated image, for the disk and for `stored`; the backup
        // above needed the old bytes.
        bytes = db->exportImage();
        writeAtomically(m_fs, path, bytes, m_clock());
    } else {
        // The file is either current already or of another kind; this branch writes nothing to
        // disk in both cases.
        ensureCurrent(*db, kind, migrations);
        if (kind == kKindCompetition)
            checkCompetitionValues(*db);
    }
    if (stored)
        *stored = std::move(bytes);
    return std::make_unique<File>(m_fs, path, std::move(db), m_clock, m_timers, m_saveWorker);
}

std::unique_ptr<RegistryFile> StorageService::openRegistry()
{
    const QString path = m_fs.join({m_root, kRegistryFileName});
    if (!m_fs.exists(path)) {
        auto db = std::make_unique<Database>();
        // A new file gets its schema from the same migrations that update old ones, so there is no
        // separate definition to keep in step.
        ensureCurrent(*db, kKindRegistry, registryMigrations());
        writeAtomically(m_fs, path, db->exportImage(), m_clock());
        return std::make_unique<RegistryFile>(m_fs, path, std::move(db), m_clock, m_timers, m_saveWorker);
    }
    return openExisting<RegistryFile>(path, kKindRegistry, registryMigrations(), kRegistryBackupName,
                                      kRegistryExtension, nullptr);
}

std::unique_ptr<CompetitionFile> StorageService::createCompetition(const QString& templateId)
{
    const QString uid = m_newId();
    auto db = std::make_unique<Database>();
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    initCompetition(*db, uid, instantText(m_clock()), templateId);

    const QString fileName = uid + kCompetitionExtension;
    const QString path = competitionPath(fileName);
    // A new id never names an existing file; if it ever did, that file stays.
    if (m_fs.exists(path))
        throw AlreadyExistsError(fileName);
    writeAtomically(m_fs, path, db->exportImage(), m_clock());
    acquireLock(m_fs, path, m_ownerId, m_clock);
    auto file = std::make_unique<CompetitionFile>(m_fs, path, std::move(db), m_clock, m_timers, m_saveWorker);
    // The lock itself was taken above; this second step needs the file object, which keeps the
    // lock from here on.
    file->startLock(m_ownerId, m_clock);
    return file;
}

std::unique_ptr<CompetitionFile> StorageService::openCompetition(const QString& fileName, bool force)
{
    const QString path = competitionPath(fileName);
    // Taken before the file is read: a save by another window between reading and locking would
    // otherwise be missing from what is opened here.
    acquireLock(m_fs, path, m_ownerId, m_clock, force);
    try {
        const QString backupName = stripExtension(fileName);
        // Filled by openExisting() for the backup below. A file that was migrated thus gets two
        // backups on opening, the old bytes inside openExisting() and the new ones here.
        QByteArray stored;
        auto file = openExisting<CompetitionFile>(path, kKindCompetition, competitionMigrations(), backupName,
                                                  kCompetitionExtension, &stored);
        // `stored` is what the file on disk now holds, migrated or not.
        writeBackup(backupName, stored, kCompetitionExtension);
        file->startLock(m_ownerId, m_clock);
        return file;
    } catch (...) {
        try {
            // Without this a failed opening would leave the competition locked, although no window
            // has it open.
            removeOwnLock(m_fs, path, m_ownerId);
        } catch (const std::exception&) {
            // The failure to report is the one that stopped the opening.
        }
        throw;
    }
}

CompetitionList StorageService::listCompetitions()
{
    CompetitionList list;
    for (const QString& name : m_fs.listFiles(m_competitionsDir)) {
        // This also passes over the lock files, since "x.plyx.lock" does not end in ".plyx".
        if (!name.endsWith(kCompetitionExtension))
            continue;
        try {
            const auto db = readDatabase(competitionPath(name));
            // In memory only: listing never writes a file.
            ensureCurrent(*db, kKindCompetition, competitionMigrations());
            checkCompetitionValues(*db);
            const CompetitionInfo info = readCompetition(*db);
            list.items.push_back({name, info.uid, info.title, info.status, info.dateStart, info.dateEnd,
                                  placeOf(info), info.templateId, info.createdAt});
        } catch (const std::exception& error) {
            list.broken.push_back({name, errorText(error)});
        }
    }
    // The keys are compared as text, the greater first, so "2024-06-01" comes before "2024-05-10".
    // A competition without a start date is placed by its creation instant, and items with equal
    // keys keep the order in which the folder listing gave them.
    const auto key = [](const CompetitionListItem& item) {
        return item.dateStart.isEmpty() ? item.createdAt : item.dateStart;
    };
    std::stable_sort(list.items.begin(), list.items.end(),
                     [&key](const CompetitionListItem& a, const CompetitionListItem& b) { return key(a) > key(b); });
    return list;
}

void StorageService::exportCompetition(const QString& fileName, const QString& destination)
{
    m_fs.writeFile(destination, m_fs.readFile(competitionPath(fileName)));
}

// Whatever can refuse the file is checked before the first write: its size, kind, schema, values
// and uid, then whether the name is taken. People are added to the registry last, once the
// competition file is in place, so an import that stops earlier adds nobody.
ImportResult StorageService::importCompetition(const QString& source, RegistryFile& registry, bool overwrite)
{
    std::unique_ptr<Database> db;
    std::optional<QString> kind;
    try {
        db = readDatabase(source);
        kind = fileKind(*db);
    } catch (const FileTooLargeError&) {
        // Passed on as it is, because the next handler would report the file as damaged instead of
        // too large.
        throw;
    } catch (const std::exception&) {
        throw FileKindError(damagedImportText());
    }
    // An empty `kind` compares unequal as well, so a file without a recognised kind is refused
    // here too.
    if (kind != kKindCompetition)
        throw FileKindError(QStringLiteral("Этот файл не является файлом соревнования"));
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    checkCompetitionValues(*db);

    const QString uid = readCompetition(*db).uid;
    if (!isCanonicalUuid(uid))
        throw FileKindError(damagedImportText());
    const QString fileName = uid + kCompetitionExtension;
    const QString target = competitionPath(fileName);
    if (m_fs.exists(target)) {
        if (!overwrite)
            throw AlreadyExistsError(fileName);
        // The uid is the file name without its extension, so this backup lands in the folder that
        // openCompetition() uses for the same competition.
        writeBackup(uid, m_fs.readFile(target), kCompetitionExtension);
    }
    writeAtomically(m_fs, target, db->exportImage(), m_clock());

    const RegistryImportCounts counts = addCompetitionPeopleToRegistry(*db, registry.db(), instantText(m_clock()));
    return {fileName, counts.athletesAdded, counts.judgesAdded};
}

QString StorageService::duplicateCompetition(const QString& fileName)
{
    const auto db = readDatabase(competitionPath(fileName));
    ensureCurrent(*db, kKindCompetition, competitionMigrations());
    checkCompetitionValues(*db);

    const QString uid = m_newId();
    const QString now = instantText(m_clock());
    QString title = readCompetition(*db).title;
    if (title.isEmpty())
        title = QStringLiteral("Без названия");

    // The changes are made to the database in memory, and the original file is only read. A
    // statement that fails throws past the write below, so a half-cleared copy does not reach the
    // disk.
    db->transaction([&] {
        db->run(QStringLiteral("UPDATE competition SET uid = ?, title = ?, date_start = NULL, date_end = NULL, "
                               "created_at = ?, updated_at = ? WHERE id = 1"),
                {uid, title + QStringLiteral(" (копия)"), now, now});
        db->run(QStringLiteral("UPDATE crew SET start_number = NULL"));
        // Children before parents, so that no row is left pointing at a deleted one.
        for (const char* table : {"run_penalty", "gate_penalty", "run", "parallel_heat", "start_list", "start_order",
                                  "crew_discipline", "publication", "publication_snapshot", "change_log"})
            db->run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db->run(QStringLiteral("UPDATE judge SET grade = 'отлично'"));
        // The report is replaced by a row with nothing but its id, so that its other columns fall
        // back to their defaults without being named here.
        db->run(QStringLiteral("DELETE FROM chief_report"));
        db->run(QStringLiteral("INSERT INTO chief_report (id) VALUES (1)"));
    });

    const QString copyName = uid + kCompetitionExtension;
    const QString path = competitionPath(copyName);
    if (m_fs.exists(path))
        throw AlreadyExistsError(copyName);
    writeAtomically(m_fs, path, db->exportImage(), m_clock());
    return copyName;
}

void StorageService::saveCompetitionCopy(CompetitionFile& file, const QString& destination)
{
    // A second database opened from the image, so that the UPDATE below does not touch the one
    // being edited.
    Database copy(file.db().exportImage());
    const QString now = instantText(m_clock());
    QString title = readCompetition(copy).title;
    if (title.isEmpty())
        title = QStringLiteral("Без названия");
    // Unlike duplicateCompetition(), this keeps the dates, results and created_at: the copy has to
    // preserve the work done in the window.
    copy.run(QStringLiteral("UPDATE competition SET uid = ?, title = ?, updated_at = ? WHERE id = 1"),
             {m_newId(), title + QStringLiteral(" (копия)"), now});
    m_fs.writeFile(destination, copy.exportImage());
}

void StorageService::deleteCompetition(const QString& fileName)
{
    m_fs.moveToTrash(competitionPath(fileName));
}

void StorageService::backupCompetition(CompetitionFile& file)
{
    // The backup is read from the disk, not from memory, so unsaved changes must be written first;
    // when that throws, no backup is made.
    file.flush();
    const QString name = fileNameOf(file.path(), m_fs.sep());
    writeBackup(stripExtension(name), m_fs.readFile(file.path()), kCompetitionExtension);
}

} // namespace plyx
