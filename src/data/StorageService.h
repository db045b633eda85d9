#pragma once

// The application's folders and files under the user's Documents folder:
//
//   <Documents>/Плайксора/                     root
//       Справочник.db                          the registry
//       Соревнования/{uid}.plyx                one file per competition
//       Соревнования/{uid}.plyx.lock           while open in some window
//       Резервные копии/{uid}/…                backups of a competition
//       Резервные копии/Справочник/…           backups of the registry
//
// Files are never edited in place: each is read whole into a Database,
// changed in memory and written back whole through a temporary file and a
// rename. All file access goes through the FileSystemBridge.
//
// Every operation completes or throws; failures carry the text for the user
// (shown through errorText). Single-threaded, except that the writes of the
// open files' saves run on Options::saveWorker when one is given.

#include "data/Clock.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/Timer.h"
#include "db/FileIdentity.h"
#include "host/Error.h"

#include <QString>

#include <memory>
#include <vector>

namespace plyx {

// The largest competition or registry file that is read. A demo of 8
// categories with 60 crews each and every result entered takes about 1.3 MB;
// 256 MB leaves room for two hundred times that, yet a file this large is
// read whole into memory and opened there a second time, so anything above
// it is not this program's file and must not exhaust memory on the way in.
inline constexpr qint64 kMaxDataFileBytes = qint64(256) * 1024 * 1024;

// An imported file names a competition that is already in the list.
class AlreadyExistsError : public Error {
public:
    explicit AlreadyExistsError(QString fileName);
    // The name the imported file would take.
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

struct CompetitionListItem {
    QString fileName;
    QString uid;
    QString title;
    QString status;
    QString dateStart; // empty: none
    QString dateEnd;   // empty: none
    QString place;     // river, rapid and locality, the non-empty ones joined by ", "
    QString templateId;
    QString createdAt;

    bool operator==(const CompetitionListItem&) const = default;
};

struct BrokenFileItem {
    QString fileName;
    QString error; // errorText of the failure

    bool operator==(const BrokenFileItem&) const = default;
};

struct CompetitionList {
    std::vector<CompetitionListItem> items; // latest start (or creation) first
    std::vector<BrokenFileItem> broken;     // in file-name order
};

struct ImportResult {
    QString fileName;
    int athletesAdded = 0;
    int judgesAdded = 0;
};

class StorageService {
public:
    struct Options {
        Clock clock = systemClock;
        IdSource newId = randomUuid;
        TimerFactory timers = qtTimers();
        QString ownerId; // empty: a fresh random UUID
        // Where the files' saves write; none: inline, done when the save returns.
        std::shared_ptr<SaveWorker> saveWorker;
    };

    explicit StorageService(FileSystemBridge fs);
    StorageService(FileSystemBridge fs, Options options);

    // Resolves the folders, creates the missing ones and deletes temporary
    // files that crashed windows left behind. Once, at start-up.
    void init();

    const QString& root() const { return m_root; }
    const QString& competitionsDir() const { return m_competitionsDir; }
    const QString& backupsDir() const { return m_backupsDir; }
    // Identifies this window as the holder of competition locks.
    const QString& ownerId() const { return m_ownerId; }
    const FileSystemBridge& fileSystem() const { return m_fs; }

    // The registry file, created when missing, migrated after a backup when old.
    std::unique_ptr<RegistryFile> openRegistry();

    QString competitionPath(const QString& fileName) const;

    // A new competition file, written, locked by this window.
    std::unique_ptr<CompetitionFile> createCompetition(const QString& templateId = QStringLiteral("standard"));
    // Locks (FileLockedError while another live window holds the lock and
    // `force` is off), reads, migrates when old (with a backup before and
    // after), backs up, and starts the lock heartbeat. A file holding a
    // number the program never writes is refused (DamagedValueError, see
    // StoredValues.h), here as in listing, import and duplicate. On failure
    // the lock is given back and the file on disk is as it was.
    std::unique_ptr<CompetitionFile> openCompetition(const QString& fileName, bool force = false);
    // Every "*.plyx" of the competitions folder, read and identified in
    // memory; files that fail are listed as broken. Writes nothing.
    CompetitionList listCompetitions();
    // A byte-for-byte copy of the stored file (the last saved state).
    void exportCompetition(const QString& fileName, const QString& destination);
    // Brings a competition file from elsewhere into the list and adds its
    // unknown people to the registry. Throws AlreadyExistsError when its uid
    // is listed and `overwrite` is off; with it, backs the listed one up and
    // replaces it. Takes no lock.
    ImportResult importCompetition(const QString& source, RegistryFile& registry, bool overwrite = false);
    // A copy under a new uid without dates, start numbers, results, start
    // lists and publications; gives the new file name. Not opened, not locked.
    QString duplicateCompetition(const QString& fileName);
    // Writes what `file` holds in memory to `destination` as a competition
    // of its own: a new uid (so that importing it later neither replaces nor
    // collides with the original) and " (копия)" after the title. The open
    // file, its stored file and its lock are left as they are. For a window
    // whose competition another window took over.
    void saveCompetitionCopy(CompetitionFile& file, const QString& destination);
    // To the recycle bin; backups and any lock file stay.
    void deleteCompetition(const QString& fileName);
    // Saves the open competition (throws when that fails), then backs up the
    // stored file.
    void backupCompetition(CompetitionFile& file);

    // A backup of `bytes` in the folder `backupName` of the backups folder,
    // pruned to the newest kBackupsKept; gives the backup's path.
    QString writeBackup(const QString& backupName, const QByteArray& bytes, const QString& extension);

private:
    template <typename File>
    std::unique_ptr<File> openExisting(const QString& path, const QString& kind, const MigrationList& migrations,
                                       const QString& backupName, const QString& extension, QByteArray* stored);
    std::unique_ptr<Database> readDatabase(const QString& path) const;
    void removeLeftoverTemporaries();

    FileSystemBridge m_fs;
    Clock m_clock;
    IdSource m_newId;
    TimerFactory m_timers;
    QString m_ownerId;
    std::shared_ptr<SaveWorker> m_saveWorker;
    QString m_root;
    QString m_competitionsDir;
    QString m_backupsDir;
};

} // namespace plyx
