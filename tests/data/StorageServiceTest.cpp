// The storage service end to end on real files in a throw-away Documents
// folder: folders, the registry, creating, opening (locks, migration,
// backups), listing with broken files, import, duplicate, export, delete.

#include "StorageTestSupport.h"

#include "CompetitionFill.h"
#include "data/Backups.h"
#include "data/DatabaseFile.h"
#include "data/Locks.h"
#include "support/ScopedEnv.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

namespace plyx {
namespace {

using namespace test;
using Op = FaultyFileService::Op;

// Maps each path under `root`, relative to it, to the file's bytes, or to "<dir>" for a folder.
// Two snapshots are equal only if no entry was added, removed or altered between them. Hidden
// entries are included, so a stray file counts whatever its name, and the sorted map makes the
// disk's listing order irrelevant. File times are not compared.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(base.relativeFilePath(path), QFileInfo(path).isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return tree;
}

// Runs `action` and turns its outcome into text, so that one EXPECT_EQ checks both the type and
// the message of an error. An exception of type E, or of a class derived from it, gives its
// message(); another std::exception gives its what() behind a prefix; no exception gives "без
// ошибки". Handlers are tried in order, so the one for E has to stand first.
template <typename E>
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("другая ошибка: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("без ошибки");
}

// The id is new on each call, so two records with the same name still differ in it. Fields not set
// here keep the defaults of Judge.
Judge makeJudgeRecord(const QString& lastName = QStringLiteral("Судейкина"))
{
    Judge judge;
    judge.id = randomUuid();
    judge.lastName = lastName;
    judge.firstName = QStringLiteral("Анна");
    return judge;
}

// Last name and birth date are left to the caller and the id is random, so the athletes of one
// test can be told apart; first name and sex are the same in each record.
Athlete makeAthleteRecord(const QString& lastName, const QString& birthDate)
{
    Athlete athlete;
    athlete.id = randomUuid();
    athlete.lastName = lastName;
    athlete.firstName = QStringLiteral("Иван");
    athlete.sex = QStringLiteral("M");
    athlete.birthDate = birthDate;
    return athlete;
}

// The table name is put into the SQL text because a name cannot be bound as a parameter, so pass
// only literals. COUNT(*) yields one row even for an empty table, which is why the result is
// dereferenced without a check.
qint64 count(const Database& db, const QString& table)
{
    return db.get(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table))->integer("n");
}

// Adds to the common fixture what these tests share: reading the backups of one competition,
// counting changes made through the recording file service, a folder outside the application
// folder, and registry images of a chosen version. Time comes from the virtual clock `timers`, so
// backup names and lock times are exact and move only when a test advances it.
class StorageServiceTest : public StorageFixture {
protected:
    // The tests take index 0 for the oldest backup and the last index for the newest, so they
    // depend on this list being in name order.
    QStringList backupFiles(const QString& name) const { return filesIn(backups(name)); }
    QByteArray backup(const QString& name, const QString& file) const { return readFile(backups(name) + u'/' + file); }

    // Writes of any kind since the call number `from`.
    int writesSince(size_t from) const
    {
        // `from` is the size of calls() noted before the action. With 10 calls then and 13 now,
        // the entries 10, 11 and 12 are looked at. Operations outside the condition below, reads
        // among them, are not counted.
        const auto calls = faulty.calls();
        int n = 0;
        for (size_t i = from; i < calls.size(); ++i) {
            const Op op = calls[i].op;
            n += op == Op::Write || op == Op::Rename || op == Op::Remove || op == Op::CreateDirectory
                 || op == Op::MoveToTrash;
        }
        return n;
    }

    // A folder outside the application folder, as picked in a dialog.
    QString pickedFolder()
    {
        // The folder is made on the first call and shared by later ones, so files a test wrote
        // there earlier are still present when it asks again.
        if (!outside)
            outside = std::make_unique<QTemporaryDir>();
        // Granted before the path is handed out, so that a test never gives the service a folder
        // without this permission.
        rule->grantFolder(outside->path());
        return outside->path();
    }

    // Starts from an empty database and runs the registry migrations up to `version`, so a lower
    // number gives a file with the tables of that older format and not just an older number in it.
    QByteArray registryImage(int version = kRegistryFormatVersion)
    {
        Database db;
        ensureCurrent(db, kKindRegistry, registryMigrationsUpTo(version));
        return db.exportImage();
    }

    // Empty until pickedFolder() is first called. QTemporaryDir deletes the folder with its
    // contents when the test object goes away.
    std::unique_ptr<QTemporaryDir> outside;
};

// ---- Folders and registry ------------------------------------------------------------

TEST_F(StorageServiceTest, InitMakesTheFoldersAndKeepsWhatIsThere)
{
    // No init() is called before these checks: the fixture has done it already. The call further
    // down is therefore a repeated one, over folders that exist.
    EXPECT_EQ(storage->root(), home.appFolder());
    EXPECT_EQ(storage->competitionsDir(), competitions());
    EXPECT_EQ(storage->backupsDir(), home.appFolder() + QStringLiteral("/Резервные копии"));
    EXPECT_TRUE(QFileInfo(competitions()).isDir());
    EXPECT_TRUE(QFileInfo(storage->backupsDir()).isDir());
    EXPECT_EQ(storage->competitionPath(QStringLiteral("a.plyx")), competitions() + QStringLiteral("/a.plyx"));

    // The content is not a database on purpose: init() has to leave a file in the folder alone
    // whatever it holds.
    place(QStringLiteral("a.plyx"), "keep");
    storage->init();
    EXPECT_EQ(readFile(pathOf(QStringLiteral("a.plyx"))), QByteArray("keep"));
}

TEST_F(StorageServiceTest, MissingRegistryIsCreatedCurrentAndOpensAgain)
{
    const QString path = home.appFolder() + QStringLiteral("/Справочник.db");
    {
        // The inner scope destroys the first registry before the second is opened, so the judge
        // found afterwards can only have come from the file.
        auto registry = storage->openRegistry();
        EXPECT_EQ(registry->path(), path);
        // Read from disk before any change is made, which shows that opening writes the new
        // registry at once and does not wait for the first save.
        const Database db(readFile(path));
        EXPECT_EQ(fileKind(db), kKindRegistry);
        EXPECT_EQ(formatVersion(db), kRegistryFormatVersion);
        // Creating the tables does not count as a change: the version starts at 0 and nothing
        // waits to be saved.
        EXPECT_EQ(registry->getVersion(), 0u);
        EXPECT_FALSE(registry->isDirty());
        saveRegistryJudge(registry->db(), makeJudgeRecord(), QStringLiteral("2024-05-01T08:00:00.000Z"));
        // The virtual clock stands still in this test, so no automatic save would run; without the
        // flush the judge would be lost with the object.
        registry->flush();
    }
    auto again = storage->openRegistry();
    EXPECT_EQ(listRegistryJudges(again->db()).size(), 1u);
    // A current registry is not backed up.
    EXPECT_FALSE(QFileInfo::exists(backups(QStringLiteral("Справочник"))));
}

TEST_F(StorageServiceTest, OldRegistryIsBackedUpBeforeItIsMigrated)
{
    const QString path = home.appFolder() + QStringLiteral("/Справочник.db");
    // Kept as bytes so that the backup can be compared with it exactly. A backup taken after the
    // migration would carry the new version and differ.
    const QByteArray old = registryImage(3);
    writeFile(path, old);

    auto registry = storage->openRegistry();
    const QStringList saved = backupFiles(QStringLiteral("Справочник"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0], QStringLiteral("2024-05-01_15-00-00.db")); // 08:00 UTC in Novosibirsk
    EXPECT_EQ(backup(QStringLiteral("Справочник"), saved[0]), old);
    EXPECT_EQ(formatVersion(Database(readFile(path))), kRegistryFormatVersion);
    EXPECT_FALSE(registry->isDirty());
}

TEST_F(StorageServiceTest, NewerRegistryIsRefusedAndLeftAlone)
{
    const QString path = home.appFolder() + QStringLiteral("/Справочник.db");
    Database db(registryImage());
    // Only the stored number is raised while the tables stay current, so the refusal can come from
    // nothing but the version.
    db.run(QStringLiteral("UPDATE meta SET value = '7' WHERE key = 'format_version'"));
    const QByteArray newer = db.exportImage();
    writeFile(path, newer);
    EXPECT_THROW(storage->openRegistry(), NewerFormatError);
    // Equal bytes show that the check comes before any migration or save writes to the file.
    EXPECT_EQ(readFile(path), newer);
}

// ---- Creating and opening -------------------------------------------------------------

TEST_F(StorageServiceTest, CreatedCompetitionIsWrittenAndLocked)
{
    // Moves the clock off its start of 08:00:00, so that 08:01:30 in the creation time and in the
    // lock shows that both are read when the competition is created, not when the service is.
    timers.advance(90s);
    auto file = storage->createCompetition();
    // The new uid is the first id the service asks for, and the file is named after it.
    const QString name = testUuid(1) + QStringLiteral(".plyx");
    EXPECT_EQ(file->path(), pathOf(name));
    const Database db(readFile(pathOf(name)));
    EXPECT_EQ(fileKind(db), kKindCompetition);
    EXPECT_EQ(formatVersion(db), kCompetitionFormatVersion);
    const CompetitionInfo info = readCompetition(db);
    EXPECT_EQ(info.uid, testUuid(1));
    EXPECT_EQ(info.createdAt, QStringLiteral("2024-05-01T08:01:30.000Z"));
    EXPECT_EQ(info.templateId, QStringLiteral("standard"));
    EXPECT_EQ(readLock(storage->fileSystem(), lockOf(name)),
              (LockInfo{storage->ownerId(), QStringLiteral("2024-05-01T08:01:30.000Z")}));
    EXPECT_EQ(file->lockOwner(), storage->ownerId());
    EXPECT_TRUE(file->isHeartbeatActive());
    // A default SaveState means that the write made on creation is not reported to the window as a
    // save.
    EXPECT_EQ(file->getSaveState(), SaveState{});
    // A leftover temporary file would mean that the write was not carried through to its rename.
    EXPECT_FALSE(QFile::exists(pathOf(name) + QStringLiteral(".tmp")));
}

TEST_F(StorageServiceTest, OpeningLocksAndLeavesABackupOfTheFileAsStored)
{
    // The image already has the current format, so opening has nothing to migrate and the stored
    // bytes must stay exactly as they are, in the file and in its backup.
    const QByteArray image = competitionImage(testUuid(50), QStringLiteral("Кубок"));
    const QString name = place(testUuid(50) + QStringLiteral(".plyx"), image);

    auto file = storage->openCompetition(name);
    EXPECT_EQ(readCompetition(file->db()).title, QStringLiteral("Кубок"));
    EXPECT_EQ(readFile(pathOf(name)), image);
    const QStringList saved = backupFiles(testUuid(50));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(backup(testUuid(50), saved[0]), image);
    EXPECT_EQ(readLock(storage->fileSystem(), lockOf(name))->owner, storage->ownerId());
    EXPECT_TRUE(file->isHeartbeatActive());
    // Opening is no change: edits are counted from 0 for each opened file.
    EXPECT_EQ(file->getVersion(), 0u);
}

TEST_F(StorageServiceTest, OpeningAnOldFileLeavesBackupsBeforeAndAfterMigration)
{
    // Opening has to take the first backup before it migrates and the second after the migrated
    // image is stored. The virtual clock does not move in between, so both get the same timestamp
    // and the second name needs the suffix _002.
    const QByteArray old = oldCompetitionImage(testUuid(51), QStringLiteral("Старый"));
    const QString name = place(testUuid(51) + QStringLiteral(".plyx"), old);

    auto file = storage->openCompetition(name);
    const QByteArray migrated = readFile(pathOf(name));
    EXPECT_EQ(formatVersion(Database(migrated)), kCompetitionFormatVersion);
    EXPECT_EQ(readCompetition(Database(migrated)).title, QStringLiteral("Старый"));

    // Both within one second; the names still sort in the order taken.
    const QStringList saved = backupFiles(testUuid(51));
    EXPECT_EQ(saved, (QStringList{QStringLiteral("2024-05-01_15-00-00.plyx"), QStringLiteral("2024-05-01_15-00-00_002.plyx")}));
    // The EXPECT_EQ above lets the test go on after a mismatch, so this stops it before saved[1]
    // could be read past the end.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(backup(testUuid(51), saved[0]), old);
    EXPECT_EQ(backup(testUuid(51), saved[1]), migrated);
    // Migrating is not a change of the open file.
    EXPECT_EQ(file->getVersion(), 0u);
    EXPECT_EQ(file->getSaveState(), SaveState{});
}

TEST_F(StorageServiceTest, FailedMigrationLeavesTheFileAsStoredWithOneBackupAndNoLock)
{
    // An old file with a broken reference: the check after the table rebuild
    // of version 15 fails the migration.
    Database old(oldCompetitionImage(testUuid(55), QStringLiteral("Старый")));
    // With enforcement on, SQLite would reject the row below, as there is no category 999. The
    // setting belongs to this connection and is not stored in the image, so only the broken row
    // travels with the file.
    old.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    old.run(QStringLiteral("INSERT INTO start_order (discipline, category_id, mode) VALUES ('slalom', 999, 'draw')"));
    const QByteArray image = old.exportImage();
    const QString name = place(testUuid(55) + QStringLiteral(".plyx"), image);

    // The number in brackets counts the broken references, here the single row just inserted, and
    // the arrow leads from the table holding it to the table it refers to.
    EXPECT_EQ(messageOf<Error>([&] { storage->openCompetition(name); }),
              QStringLiteral("Миграция нарушила связи таблиц (1): start_order → category"));
    EXPECT_EQ(readFile(pathOf(name)), image);
    // The one backup is that taken before the migration. The second is never reached, because the
    // error ends the opening first.
    const QStringList saved = backupFiles(testUuid(55));
    ASSERT_EQ(saved, QStringList{QStringLiteral("2024-05-01_15-00-00.plyx")});
    EXPECT_EQ(backup(testUuid(55), saved[0]), image);
    EXPECT_EQ(filesIn(competitions()), QStringList{name}); // no lock, no temporary file
}

TEST_F(StorageServiceTest, FreshLockOfAnotherWindowRefusesBeforeAnythingIsRead)
{
    const QString name = place(testUuid(52) + QStringLiteral(".plyx"), competitionImage(testUuid(52), QString()));
    // Writes the lock file directly, as another window would have left it. The age is counted back
    // from the virtual clock: with 90'000 the time in the lock is a minute and a half before now.
    const auto lockBy = [&](const QString& owner, qint64 ageMs) {
        writeFile(lockOf(name), QStringLiteral(R"({"owner":"%1","at":"%2"})")
                                    .arg(owner, instantText(timers.now().addMSecs(-ageMs)))
                                    .toUtf8());
    };

    // A lock 90 seconds old still refuses, one of 180 seconds further down no longer does. The two
    // cases bracket the age at which a lock goes stale without fixing its exact value.
    lockBy(QStringLiteral("other"), 90'000);
    const QByteArray lockBefore = readFile(lockOf(name));
    // Marks where the calls of this opening begin, since the service has used the files before.
    // Reading the lock is allowed afterwards, reading the competition is not.
    const auto from = faulty.calls().size();
    EXPECT_THROW(storage->openCompetition(name), FileLockedError);
    const auto calls = faulty.calls();
    for (auto i = from; i < calls.size(); ++i)
        EXPECT_FALSE(calls[i].op == Op::Read && calls[i].path == pathOf(name)) << "the file was read";
    // A refused opening must neither renew nor remove the other window's lock, and it leaves no
    // backup either.
    EXPECT_EQ(readFile(lockOf(name)), lockBefore);
    EXPECT_FALSE(QFileInfo::exists(backups(testUuid(52))));

    // The lock is released at once because the opened file is a temporary that dies at the end of
    // the statement, and its destruction alone would leave the lock behind.
    lockBy(QStringLiteral("other"), 180'000);
    EXPECT_NO_THROW(storage->openCompetition(name)->releaseLock());

    // One second old, so certainly fresh: the opening succeeds only because of the force argument,
    // and the lock then names this window.
    lockBy(QStringLiteral("other"), 1'000);
    auto forced = storage->openCompetition(name, true);
    EXPECT_EQ(readLock(storage->fileSystem(), lockOf(name))->owner, storage->ownerId());
    forced->releaseLock();

    // A fresh lock is no obstacle when it carries this service's own owner id, so no force is
    // needed here.
    lockBy(storage->ownerId(), 1'000);
    EXPECT_NO_THROW(storage->openCompetition(name)->releaseLock());
}

TEST_F(StorageServiceTest, FailedOpeningGivesTheLockBackAndLeavesTheFile)
{
    Database newerDb(competitionImage(testUuid(53), QString()));
    // The tables stay those of the current format; the raised number alone makes the file a newer
    // one.
    newerDb.run(QStringLiteral("UPDATE meta SET value = '18' WHERE key = 'format_version'"));
    const QString newer = place(QStringLiteral("newer.plyx"), newerDb.exportImage());
    const QString registry = place(QStringLiteral("registry.plyx"), registryImage());
    const QString current = place(QStringLiteral("current.plyx"), competitionImage(testUuid(54), QString()));
    // Taken once all three files are in place. The comparison at the end then covers each failed
    // opening together: a lock left by any of them would show as an extra entry.
    const auto before = snapshot(competitions());

    EXPECT_EQ(messageOf<NewerFormatError>([&] { storage->openCompetition(newer); }),
              QStringLiteral("Файл создан более новой версией приложения — обновите приложение"));
    EXPECT_EQ(messageOf<FileKindError>([&] { storage->openCompetition(registry); }),
              QStringLiteral("Файл не является файлом соревнования"));
    EXPECT_THROW(storage->openCompetition(QStringLiteral("missing.plyx")), Error);
    // The backup taken on opening fails.
    FaultyFileService::Fault fault;
    // The file is already current, so opening does not rewrite it and the backup's is the
    // temporary file this suffix hits. The lock's temporary name ends in .plyx.lock.tmp and does
    // not match, so the lock is taken first and has to be given back.
    fault.pathSuffix = QStringLiteral(".plyx.tmp");
    faulty.inject(Op::Write, fault);
    EXPECT_THROW(storage->openCompetition(current), Error);

    EXPECT_EQ(snapshot(competitions()), before); // no lock left, no file touched
}

// ---- Listing ----------------------------------------------------------------------------

TEST_F(StorageServiceTest, ListPutsTheLatestStartOrCreationFirst)
{
    // An empty `date` leaves the competition without a start, and the list then has to fall back
    // on `created`.
    const auto add = [&](int n, const QString& title, const QString& date, const QString& created) {
        place(testUuid(n) + QStringLiteral(".plyx"), competitionImage(testUuid(n), title, date, created));
    };
    // Sorted by start date, or by creation when there is none, the keys are 2024-07-01 for file 2,
    // 2024-06-01 for 1, 2024-05-01 for 3 and 2024-03-01 for 4. File 3 was created last, in August,
    // yet comes third because its start date counts.
    add(1, QStringLiteral("Июнь"), QStringLiteral("2024-06-01"), QStringLiteral("2024-01-01T00:00:00.000Z"));
    add(2, QStringLiteral("Без дат, создано в июле"), {}, QStringLiteral("2024-07-01T08:00:00.000Z"));
    add(3, QStringLiteral("Май"), QStringLiteral("2024-05-01"), QStringLiteral("2024-08-01T00:00:00.000Z"));
    add(4, QStringLiteral("Без дат, создано в марте"), {}, QStringLiteral("2024-03-01T08:00:00.000Z"));
    {
        // competitionImage() is given only title and dates here, so the other columns that the
        // list shows are set by SQL and the image is written back over the file.
        Database db(readFile(pathOf(testUuid(3) + QStringLiteral(".plyx"))));
        db.run(QStringLiteral("UPDATE competition SET river = 'Катунь', rapid = '', locality = 'Чемал', "
                              "date_end = '2024-05-03', status = 'ЧР' WHERE id = 1"));
        writeFile(pathOf(testUuid(3) + QStringLiteral(".plyx")), db.exportImage());
    }

    const CompetitionList list = storage->listCompetitions();
    EXPECT_TRUE(list.broken.empty());
    QStringList titles;
    for (const auto& item : list.items)
        titles.append(item.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Без дат, создано в июле"), QStringLiteral("Июнь"),
                                   QStringLiteral("Май"), QStringLiteral("Без дат, создано в марте")}));
    // The place is joined from river, rapid and locality. The rapid is empty, so "Катунь, Чемал"
    // also shows that an empty part leaves no extra comma.
    const CompetitionListItem expected{testUuid(3) + QStringLiteral(".plyx"),
                                       testUuid(3),
                                       QStringLiteral("Май"),
                                       QStringLiteral("ЧР"),
                                       QStringLiteral("2024-05-01"),
                                       QStringLiteral("2024-05-03"),
                                       QStringLiteral("Катунь, Чемал"),
                                       QStringLiteral("standard"),
                                       QStringLiteral("2024-08-01T00:00:00.000Z")};
    EXPECT_EQ(list.items[2], expected);
}

TEST_F(StorageServiceTest, BrokenFilesAreListedWithTheirReasonAndNeverTouched)
{
    const QString damaged = QStringLiteral("Файл повреждён или не является файлом приложения");
    // The letters in front of the names fix their order, so the broken files can be compared as
    // one list from c to h.
    place(QStringLiteral("a-good.plyx"), competitionImage(testUuid(1), QStringLiteral("Хороший")));
    // An old file is listed as good. The snapshot comparison below shows that listing reads it
    // without migrating the stored file.
    place(QStringLiteral("b-old.plyx"), oldCompetitionImage(testUuid(2), QStringLiteral("Старый")));
    {
        Database foreign;
        foreign.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
        place(QStringLiteral("c-foreign.plyx"), foreign.exportImage());
    }
    place(QStringLiteral("d-registry.plyx"), registryImage());
    place(QStringLiteral("e-text.plyx"), "Протокол соревнований\nне база данных\n");
    {
        Database big(competitionImage(testUuid(3), QStringLiteral("Обрезанный")));
        // Filled first so that cutting the image in half loses real content while the start of the
        // file, with the SQLite header, is still there.
        fillCompetition(big);
        const QByteArray image = big.exportImage();
        place(QStringLiteral("f-truncated.plyx"), image.left(image.size() / 2));
    }
    {
        Database newer(competitionImage(testUuid(4), QString()));
        newer.run(QStringLiteral("UPDATE meta SET value = '18' WHERE key = 'format_version'"));
        place(QStringLiteral("g-newer.plyx"), newer.exportImage());
    }
    // SQLite takes zero bytes for an empty database, so this file is not reported as damaged; it
    // gets a reason of its own.
    place(QStringLiteral("h-empty.plyx"), QByteArray());
    // Not competition files at all: ignored.
    place(QStringLiteral("notes.txt"), "x");
    place(testUuid(1) + QStringLiteral(".plyx.tmp"), "x");
    place(testUuid(1) + QStringLiteral(".plyx.lock"), "x");
    // A folder with the right ending: the name alone must not make it a competition, nor a broken
    // one.
    ASSERT_TRUE(QDir().mkpath(pathOf(QStringLiteral("folder.plyx"))));

    const auto before = snapshot(home.appFolder());
    const auto from = faulty.calls().size();
    const CompetitionList list = storage->listCompetitions();
    EXPECT_EQ(snapshot(home.appFolder()), before);
    // The snapshot shows only the final state. Counting the calls also catches a file that was
    // written and removed again during the listing.
    EXPECT_EQ(writesSince(from), 0);

    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].fileName, QStringLiteral("a-good.plyx"));
    EXPECT_EQ(list.items[1].title, QStringLiteral("Старый"));
    const std::vector<BrokenFileItem> expected = {
        {QStringLiteral("c-foreign.plyx"), QStringLiteral("Файл не является файлом соревнования")},
        {QStringLiteral("d-registry.plyx"), QStringLiteral("Файл не является файлом соревнования")},
        {QStringLiteral("e-text.plyx"), damaged},
        {QStringLiteral("f-truncated.plyx"), damaged},
        {QStringLiteral("g-newer.plyx"),
         QStringLiteral("Файл создан более новой версией приложения — обновите приложение")},
        {QStringLiteral("h-empty.plyx"), QStringLiteral("В файле нет сведений о соревновании")},
    };
    EXPECT_EQ(list.broken, expected);
}

// ---- Backups --------------------------------------------------------------------------------

TEST(StorageBackupNames, TimestampsAndNamesWithinOneSecondSortInOrder)
{
    // The 999 milliseconds are cut off, not rounded: the second stays 09.
    EXPECT_EQ(backupTimestamp(QDateTime(QDate(2024, 5, 1), QTime(8, 3, 9, 999))), QStringLiteral("2024-05-01_08-03-09"));
    // Names read in local time: 20:03 UTC on 1 May is 03:03 on 2 May in
    // Novosibirsk, where the tests run.
    EXPECT_EQ(backupTimestamp(QDateTime(QDate(2024, 5, 1), QTime(20, 3, 9), QTimeZone::utc())),
              QStringLiteral("2024-05-02_03-03-09"));
    EXPECT_EQ(stripExtension(QStringLiteral("abc.plyx")), QStringLiteral("abc"));
    // Only one ending is taken off, and only .plyx: a name ending in .db comes back whole.
    EXPECT_EQ(stripExtension(QStringLiteral("abc.plyx.plyx")), QStringLiteral("abc.plyx"));
    EXPECT_EQ(stripExtension(QStringLiteral("abc.db")), QStringLiteral("abc.db"));

    const QString ts = QStringLiteral("2024-05-01_08-03-09");
    const QString ext = QStringLiteral(".plyx");
    // Each new name is chosen against those already in the list. Twelve calls with one timestamp
    // give the plain name, then _002 up to _012.
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names.append(backupFileName(names, ts, ext));
    EXPECT_EQ(names[0], ts + ext);
    EXPECT_EQ(names[1], ts + QStringLiteral("_002.plyx"));
    EXPECT_EQ(names[11], ts + QStringLiteral("_012.plyx"));
    // A text sort has to equal the order of creation. The plain name comes first because '.' sorts
    // before '_', and three digits keep _010 behind _009. The neighbouring seconds added here must
    // end up outside the whole group, which is why mid(1, 12) skips one entry.
    QStringList sorted = names;
    sorted.append(QStringLiteral("2024-05-01_08-03-08.plyx"));
    sorted.append(QStringLiteral("2024-05-01_08-03-10.plyx"));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.mid(1, 12), names);
    EXPECT_EQ(sorted.front(), QStringLiteral("2024-05-01_08-03-08.plyx"));
    EXPECT_EQ(sorted.back(), QStringLiteral("2024-05-01_08-03-10.plyx"));

    // Pruned early names of the second do not bring the counter back.
    EXPECT_EQ(backupFileName({ts + QStringLiteral("_005.plyx")}, ts, ext), ts + QStringLiteral("_006.plyx"));
    // A name with another extension does not take the timestamp: the .plyx name is still free and
    // needs no suffix.
    EXPECT_EQ(backupFileName({ts + QStringLiteral(".db")}, ts, ext), ts + ext);
}

TEST_F(StorageServiceTest, ManyBackupsWithinOneSecondKeepTheNewestTwenty)
{
    // The clock stands still, so the names differ only in their counter, and pruning sets in while
    // it is still counting. The contents 1 to 25 tell the backups apart: 1 to 5 go, saved[0] holds
    // 6 and saved[19] holds 25.
    for (int i = 1; i <= 25; ++i)
        storage->writeBackup(QStringLiteral("x"), QByteArray::number(i), QStringLiteral(".plyx"));
    const QStringList saved = backupFiles(QStringLiteral("x"));
    ASSERT_EQ(saved.size(), kBackupsKept);
    for (int i = 0; i < kBackupsKept; ++i)
        EXPECT_EQ(backup(QStringLiteral("x"), saved[i]), QByteArray::number(i + 6));
}

TEST_F(StorageServiceTest, TwentyFirstBackupDeletesTheOldestOfThatCompetitionOnly)
{
    // The two competitions get the ids testUuid(1) and testUuid(2) in this order; the backup
    // folders below are looked up by them.
    auto first = storage->createCompetition();
    auto second = storage->createCompetition();
    // Gives the second competition a backup to lose, so that pruning across folders would be
    // noticed.
    storage->backupCompetition(*second);
    const auto othersBefore = snapshot(backups(testUuid(2)));

    QStringList names;
    // One backup a second, so the names run from 15-00-00 to 15-00-19 without a suffix. Twenty are
    // allowed, so none has been deleted when the loop ends.
    for (int i = 0; i < 20; ++i) {
        storage->backupCompetition(*first);
        names.append(QStringLiteral("2024-05-01_15-00-%1.plyx").arg(i, 2, 10, QLatin1Char('0')));
        timers.advance(1s);
    }
    EXPECT_EQ(backupFiles(testUuid(1)), names);

    // Taken at 15-00-20 as number 21: the oldest name, 15-00-00, leaves the list and the new one
    // joins at the end.
    storage->backupCompetition(*first);
    names.removeFirst();
    names.append(QStringLiteral("2024-05-01_15-00-20.plyx"));
    EXPECT_EQ(backupFiles(testUuid(1)), names);
    EXPECT_EQ(snapshot(backups(testUuid(2))), othersBefore);
}

TEST_F(StorageServiceTest, BackupSavesPendingChangesFirst)
{
    auto file = storage->createCompetition();
    file->db().run(QStringLiteral("UPDATE competition SET title = 'ещё не сохранено' WHERE id = 1"));
    storage->backupCompetition(*file);
    // The clock has not moved since the change, so the automatic save cannot have run: the backup
    // itself made the file save.
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Saved);
    const QStringList saved = backupFiles(testUuid(1));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(backup(testUuid(1), saved[0]), readFile(file->path()));
    EXPECT_EQ(readCompetition(Database(backup(testUuid(1), saved[0]))).title, QStringLiteral("ещё не сохранено"));

    // A failed save stops the backup.
    file->db().run(QStringLiteral("UPDATE competition SET title = 'второе' WHERE id = 1"));
    // This failure is for the automatic save. It runs 300 ms after the change and its retry a
    // second later, at 1300 ms, so advancing by one second stops between the two and the state is
    // still Error.
    faulty.failNextWrite();
    timers.advance(1s);
    EXPECT_EQ(file->getSaveState().status, SaveStatus::Error);
    // Armed again because the first failure is used up. This one hits the save that the backup
    // starts, and the error has to reach the caller before a backup is written.
    faulty.failNextWrite();
    EXPECT_THROW(storage->backupCompetition(*file), Error);
    EXPECT_EQ(backupFiles(testUuid(1)).size(), 1);
}

// ---- Import -------------------------------------------------------------------------------------

TEST_F(StorageServiceTest, ImportRefusesFilesThatAreNotCompetitions)
{
    // Opened before the snapshot is taken, because opening creates the registry file and would
    // otherwise show up as a difference.
    auto registry = storage->openRegistry();
    const QString folder = pickedFolder();
    writeFile(folder + QStringLiteral("/registry.plyx"), registryImage());
    writeFile(folder + QStringLiteral("/notes.plyx"), "Стартовый протокол\n");
    {
        Database foreign;
        foreign.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY)"));
        writeFile(folder + QStringLiteral("/foreign.plyx"), foreign.exportImage());
    }
    const auto before = snapshot(home.appFolder());

    const QString notCompetition = QStringLiteral("Этот файл не является файлом соревнования");
    const QString damaged = QStringLiteral("Файл повреждён или не является файлом соревнования");
    const auto import = [&](const QString& name) {
        // `name` is captured by value because the action runs after the outer call has returned
        // and its parameter is gone.
        return [&, name] { storage->importCompetition(folder + u'/' + name, *registry); };
    };
    EXPECT_EQ(messageOf<FileKindError>(import(QStringLiteral("registry.plyx"))), notCompetition);
    EXPECT_EQ(messageOf<FileKindError>(import(QStringLiteral("foreign.plyx"))), notCompetition);
    // Text that is no database and a file that does not exist give the same message; only a
    // readable database of another kind gets the other one.
    EXPECT_EQ(messageOf<FileKindError>(import(QStringLiteral("notes.plyx"))), damaged);
    EXPECT_EQ(messageOf<FileKindError>(import(QStringLiteral("missing.plyx"))), damaged);
    EXPECT_EQ(snapshot(home.appFolder()), before);
}

TEST_F(StorageServiceTest, ImportAddsTheFileAndItsUnknownPeopleToTheRegistry)
{
    auto registry = storage->openRegistry();
    const Athlete known = makeAthleteRecord(QStringLiteral("Известный"), QStringLiteral("2000-01-01"));
    saveRegistryAthlete(registry->db(), known, QStringLiteral("2024-01-01T00:00:00.000Z"));
    // Leaves the registry with nothing unsaved, so that isDirty() at the end can only come from
    // the import.
    registry->flush();

    Database source(oldCompetitionImage(testUuid(70), QStringLiteral("Привезённое")));
    // Migrated only to version 16, which is still behind the current format, so the import has a
    // migration left to do.
    ensureCurrent(source, kKindCompetition, competitionMigrationsUpTo(16));
    // The same record, id included, as in the registry. Of the three athletes in the file only the
    // two others are new, so athletesAdded is 2 and the registry ends with three.
    upsertAthlete(source, known);
    upsertAthlete(source, makeAthleteRecord(QStringLiteral("Новиков"), QStringLiteral("2001-01-01")));
    upsertAthlete(source, makeAthleteRecord(QStringLiteral("Новикова"), QStringLiteral("2002-02-02")));
    upsertJudge(source, makeJudgeRecord());
    // This file name has nothing to do with the uid; the stored file is named after the uid
    // inside.
    const QString path = pickedFolder() + QStringLiteral("/привезённое.plyx");
    writeFile(path, source.exportImage());

    const ImportResult result = storage->importCompetition(path, *registry);
    EXPECT_EQ(result.fileName, testUuid(70) + QStringLiteral(".plyx"));
    EXPECT_EQ(result.athletesAdded, 2);
    EXPECT_EQ(result.judgesAdded, 1);
    const Database stored(readFile(pathOf(result.fileName)));
    EXPECT_EQ(formatVersion(stored), kCompetitionFormatVersion); // migrated on the way in
    EXPECT_EQ(readCompetition(stored).title, QStringLiteral("Привезённое"));
    EXPECT_EQ(listAthletes(stored).size(), 3u);
    EXPECT_EQ(listRegistryAthletes(registry->db()).size(), 3u);
    EXPECT_TRUE(registry->isDirty()); // the registry saves itself as usual
    // No lock is taken by an import.
    EXPECT_FALSE(QFile::exists(lockOf(result.fileName)));
    EXPECT_EQ(storage->listCompetitions().items.size(), 1u);
}

TEST_F(StorageServiceTest, ImportOfAListedCompetitionAsksThenReplacesKeepingABackup)
{
    auto registry = storage->openRegistry();
    const QByteArray listed = competitionImage(testUuid(71), QStringLiteral("В списке"));
    // Both files carry the uid testUuid(71) under different file names, so the import has to
    // recognise the competition by its uid.
    const QString name = place(testUuid(71) + QStringLiteral(".plyx"), listed);
    const QString path = pickedFolder() + QStringLiteral("/из почты.plyx");
    writeFile(path, competitionImage(testUuid(71), QStringLiteral("Из почты")));

    // Caught by hand and not with EXPECT_THROW, because the error also carries the name of the
    // listed file, which the caller needs.
    try {
        storage->importCompetition(path, *registry);
        ADD_FAILURE() << "no AlreadyExistsError";
    } catch (const AlreadyExistsError& e) {
        EXPECT_EQ(e.fileName(), name);
        EXPECT_EQ(e.message(), QStringLiteral("Это соревнование уже есть в списке"));
    }
    // Until the question is answered nothing has happened: the listed file is unchanged and no
    // backup was made.
    EXPECT_EQ(readFile(pathOf(name)), listed);
    EXPECT_FALSE(QFileInfo::exists(backups(testUuid(71))));

    // The last argument is the consent to replace. The backup then has to hold the bytes that were
    // listed before, not those imported.
    const ImportResult result = storage->importCompetition(path, *registry, true);
    EXPECT_EQ(result.fileName, name);
    EXPECT_EQ(readCompetition(Database(readFile(pathOf(name)))).title, QStringLiteral("Из почты"));
    const QStringList saved = backupFiles(testUuid(71));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(backup(testUuid(71), saved[0]), listed);
}

TEST_F(StorageServiceTest, ImportRefusesAUidThatWouldLeaveTheCompetitionsFolder)
{
    auto registry = storage->openRegistry();
    const QString folder = pickedFolder();
    const auto before = snapshot(home.appFolder());
    // The uid becomes the file name, so separators of both kinds, an empty uid and a leading dot
    // are all refused, with the message for a damaged file.
    for (const QString& uid : {QStringLiteral("../../escape"), QStringLiteral("..\\x"), QString(),
                               QStringLiteral("a/b"), QStringLiteral(".hidden")}) {
        SCOPED_TRACE(uid.toStdString());
        writeFile(folder + QStringLiteral("/bad.plyx"), competitionImage(uid, QStringLiteral("Чужой")));
        EXPECT_EQ(messageOf<FileKindError>([&] { storage->importCompetition(folder + QStringLiteral("/bad.plyx"), *registry); }),
                  QStringLiteral("Файл повреждён или не является файлом соревнования"));
    }
    EXPECT_EQ(snapshot(home.appFolder()), before);
    // The first uid would lead to this path, which lies outside the application folder and so is
    // not covered by the snapshot.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/escape.plyx")));
}

// ---- Duplicate, export, delete ----------------------------------------------------------------

TEST_F(StorageServiceTest, DuplicateKeepsTheSetupAndDropsEverythingOfTheRaces)
{
    Database source(competitionImage(testUuid(80), QStringLiteral("Кубок Сибири"), QStringLiteral("2024-07-05")));
    // The fill also writes the competition's own row: the title, river and status expected in the
    // copy come from it and not from the image made above.
    fillCompetition(source, {3, 5, 4});
    const QByteArray sourceImage = source.exportImage();
    const QString name = place(testUuid(80) + QStringLiteral(".plyx"), sourceImage);
    // Separates the copy's times from the start of the clock: 09:00 shows that they are set when
    // the copy is made.
    timers.advance(1h);

    const QString copyName = storage->duplicateCompetition(name);
    EXPECT_EQ(copyName, testUuid(1) + QStringLiteral(".plyx"));
    // The source is only read, and neither it nor the copy is opened for editing, so the copy has
    // no lock.
    EXPECT_EQ(readFile(pathOf(name)), sourceImage);
    EXPECT_FALSE(QFile::exists(lockOf(copyName)));

    const Database copy(readFile(pathOf(copyName)));
    const CompetitionInfo info = readCompetition(copy);
    EXPECT_EQ(info.uid, testUuid(1));
    EXPECT_EQ(info.title, QStringLiteral("Чемпионат по рафтингу (копия)"));
    EXPECT_EQ(info.dateStart, QString());
    EXPECT_EQ(info.dateEnd, QString());
    EXPECT_EQ(info.createdAt, QStringLiteral("2024-05-01T09:00:00.000Z"));
    EXPECT_EQ(info.updatedAt, QStringLiteral("2024-05-01T09:00:00.000Z"));
    EXPECT_EQ(info.river, QStringLiteral("Катунь"));
    EXPECT_EQ(info.status, QStringLiteral("ЧР"));
    EXPECT_EQ(integrityCheck(readFile(pathOf(copyName))), QStringLiteral("ok"));

    // The crews themselves are kept, as the table counts below show, but their start numbers
    // belong to the draw and are cleared.
    EXPECT_EQ(copy.get(QStringLiteral("SELECT COUNT(*) AS n FROM crew WHERE start_number IS NOT NULL"))->integer("n"), 0);
    // Tables that hold the draw, the results, the publications and the journal. Each must have
    // rows in the source, as an empty table would pass the check for zero without showing
    // anything. A new table of this sort belongs in this list.
    for (const char* table : {"run_penalty", "gate_penalty", "run", "parallel_heat", "start_list", "start_order",
                              "crew_discipline", "publication", "publication_snapshot", "change_log"}) {
        SCOPED_TRACE(table);
        EXPECT_GT(count(source, QLatin1String(table)), 0); // the source had some
        EXPECT_EQ(count(copy, QLatin1String(table)), 0);
    }
    // Tables of the setup, which have to arrive with the same number of rows. Only the counts are
    // compared, not the contents.
    for (const char* table : {"category", "category_discipline", "team", "athlete", "judge", "judge_assignment",
                              "crew", "crew_member", "discipline_lineup", "lineup_change", "discipline_code"}) {
        SCOPED_TRACE(table);
        EXPECT_GT(count(source, QLatin1String(table)), 0);
        EXPECT_EQ(count(copy, QLatin1String(table)), count(source, QLatin1String(table)));
    }
    EXPECT_EQ(copy.get(QStringLiteral("SELECT COUNT(*) AS n FROM crew WHERE out_of_competition = 1"))->integer("n"),
              source.get(QStringLiteral("SELECT COUNT(*) AS n FROM crew WHERE out_of_competition = 1"))->integer("n"));
    EXPECT_EQ(copy.get(QStringLiteral("SELECT COUNT(*) AS n FROM judge WHERE grade <> 'отлично'"))->integer("n"), 0);
    // The chief's report is emptied, not deleted: its single row with id 1 stays, the number of
    // spectators becomes NULL and the texts become empty.
    const auto report = copy.all(QStringLiteral("SELECT * FROM chief_report"));
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].integer("id"), 1);
    EXPECT_TRUE(report[0].isNull("spectators"));
    for (const char* column : {"sport_base", "doctor_conclusion", "conclusion", "doctor_name", "responsible_name"})
        EXPECT_EQ(report[0].text(column), QString()) << column;
}

TEST_F(StorageServiceTest, DuplicateOfAnUntitledCompetitionIsNamedSo)
{
    const QString name = place(testUuid(81) + QStringLiteral(".plyx"), competitionImage(testUuid(81), QString()));
    // With no title to extend, "Без названия" stands in for it before the suffix is added, and the
    // copy is stored with that text.
    const QString copyName = storage->duplicateCompetition(name);
    EXPECT_EQ(readCompetition(Database(readFile(pathOf(copyName)))).title, QStringLiteral("Без названия (копия)"));
    EXPECT_EQ(storage->listCompetitions().items.size(), 2u);
}

TEST_F(StorageServiceTest, ExportCopiesTheLastSavedState)
{
    auto file = storage->createCompetition();
    const QString name = QFileInfo(file->path()).fileName();
    const QString destination = pickedFolder() + QStringLiteral("/копия.plyx");

    // The change is only in memory, as the clock does not move and no save runs. The export copies
    // the file on disk and does not save first, so the title there is still empty.
    file->db().run(QStringLiteral("UPDATE competition SET title = 'не сохранено' WHERE id = 1"));
    storage->exportCompetition(name, destination);
    EXPECT_EQ(readFile(destination), readFile(file->path()));
    EXPECT_EQ(readCompetition(Database(readFile(destination))).title, QString());

    file->flush();
    // Goes to the same destination again, so an existing export is replaced by the newer state.
    storage->exportCompetition(name, destination);
    EXPECT_EQ(readCompetition(Database(readFile(destination))).title, QStringLiteral("не сохранено"));
}

TEST_F(StorageServiceTest, DeleteMovesTheFileToTheRecycleBinAndKeepsBackupsAndLock)
{
    // A throw-away user folder, so the real recycle bin is never touched.
    QTemporaryDir user;
    // On Linux Qt looks for the recycle bin under XDG_DATA_HOME, or under .local/share in HOME
    // when that is not set. Both are pointed at the temporary folder, which is declared first and
    // so outlives them.
    const ScopedEnv userHome("HOME", QFile::encodeName(user.path()));
    const ScopedEnv userData("XDG_DATA_HOME", QFile::encodeName(user.path() + QStringLiteral("/.local/share")));

    const QString name = place(testUuid(90) + QStringLiteral(".plyx"), competitionImage(testUuid(90), QString()));
    storage->openCompetition(name).reset(); // leaves a backup and, not closed, its lock
    ASSERT_TRUE(QFile::exists(lockOf(name)));

    storage->deleteCompetition(name);
    EXPECT_FALSE(QFile::exists(pathOf(name)));
    // The file would be gone after a plain removal too; the recorded call shows that it went to
    // the recycle bin.
    EXPECT_EQ(faulty.count(Op::MoveToTrash), 1);
    EXPECT_TRUE(QFile::exists(lockOf(name)));
    EXPECT_EQ(backupFiles(testUuid(90)).size(), 1);
    // The lock and the backup that stay behind must not make the deleted competition appear in the
    // list.
    EXPECT_TRUE(storage->listCompetitions().items.empty());
}

} // namespace
} // namespace plyx
