// Competition files from elsewhere that the storage service must refuse
// before they reach the list: uids that are not file names of ours, schemas
// with triggers or views, files too large to be ours.

#include "StorageTestSupport.h"

#include <QDirIterator>

#include <QTemporaryDir>

namespace plyx {
namespace {

using namespace test;

// Passes everything to the real service and counts the reads of competition
// files (lock files are read too, and do not count).
class CountingFileService final : public FileService {
public:
    explicit CountingFileService(FileService& inner) : m_inner(inner) {}

    // The test sets this back to zero once its setup is done and then compares it with an exact
    // number, so a second read of the same file would show as well.
    int reads = 0;

    QString documentsFolder() override { return m_inner.documentsFolder(); }
    QString separator() override { return m_inner.separator(); }
    bool exists(const QString& path) override { return m_inner.exists(path); }
    void createDirectory(const QString& path, bool recursive) override { m_inner.createDirectory(path, recursive); }
    QByteArray readFile(const QString& path) override
    {
        // Adds a bool to an int: 1 for a path ending in ".plyx", 0 for the rest, so "a.plyx.lock"
        // adds nothing. Counted before the call, so a read that throws counts too.
        reads += path.endsWith(QStringLiteral(".plyx"));
        return m_inner.readFile(path);
    }
    // Has to be passed on: a caller can refuse a huge file unread only if it learns the size from
    // here.
    std::optional<qint64> fileSize(const QString& path) override { return m_inner.fileSize(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override { m_inner.writeFile(path, bytes); }
    void rename(const QString& from, const QString& to) override { m_inner.rename(from, to); }
    void remove(const QString& path) override { m_inner.remove(path); }
    void syncFolder(const QString& path) override { m_inner.syncFolder(path); }
    std::vector<DirEntry> readDirectory(const QString& path) override { return m_inner.readDirectory(path); }
    void moveToTrash(const QString& path) override { m_inner.moveToTrash(path); }

private:
    // Not owned; the wrapped service must outlive this object.
    FileService& m_inner;
};

// Runs the action and returns the message of the E it throws. Another std::exception gives its
// what() behind a prefix, and no exception gives a fixed phrase, so one EXPECT_EQ checks type and
// text together and a failure shows what came instead. The handler for E stands first because the
// general one would otherwise catch an E derived from std::exception. E must be named at the call,
// as the argument does not tell it.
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

// Full paths of the files and folders at any depth below root, hidden ones included, so leftovers
// show too. Sorted because QDirIterator promises no order, and two lists are compared for
// equality. Only names are compared: a change inside a file does not show.
QStringList treeOf(const QString& root)
{
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(it.next());
    names.sort();
    return names;
}

// Builds a database from the bytes, runs the script in it and returns a new image; the image
// passed in stays as it was.
QByteArray withScript(const QByteArray& image, const QString& script)
{
    Database db(image);
    db.exec(script);
    return db.exportImage();
}

class ForeignFileTest : public StorageFixture {
protected:
    // Creates the folder on the first call and returns the same one afterwards. Access is granted
    // before the path is handed out, so no caller gets a path the access rule does not know yet.
    QString outsideFolder()
    {
        if (!outside)
            outside = std::make_unique<QTemporaryDir>();
        rule->grantFolder(outside->path());
        return outside->path();
    }

    // Deletes the folder with its contents when the fixture goes, after each test.
    std::unique_ptr<QTemporaryDir> outside;
};

TEST_F(ForeignFileTest, ImportTakesOnlyUidsInTheFormTheProgramGivesThem)
{
    auto registry = storage->openRegistry();
    const QString source = outsideFolder() + QStringLiteral("/чужой.plyx");
    // Taken once the registry is open, so whatever opening it puts on disk belongs to the starting
    // point.
    const auto before = treeOf(home.appFolder());
    // NUL and COM1 are device names on Windows, which also drops a trailing dot or space from a
    // file name. Several others are exactly 36 characters long, so a check of the length alone
    // would let them through.
    for (const QString& uid : {
             QStringLiteral("NUL"),
             QStringLiteral("COM1"),
             QStringLiteral("name."),
             QStringLiteral("00000000-0000-4000-8000-00000000001."), // 36 characters, a trailing dot
             QStringLiteral("00000000-0000-4000-8000-00000000001 "),
             QStringLiteral("00000000-0000-4000-8000-00000000001g"),
             QStringLiteral("00000000-0000-4000-8000_000000000001"),
             QStringLiteral("000000000000400080000000000000000001"), // no hyphens, padded to 36
             QStringLiteral("{00000000-0000-4000-8000-000000000001}"),
             QStringLiteral("00000000-0000-4000-8000-0000000000010"),
             QStringLiteral("ABCDEF01-2345-4789-8ABC-DEF012345678"), // the program writes lower case
         }) {
        SCOPED_TRACE(uid.toStdString());
        writeFile(source, competitionImage(uid, QStringLiteral("Чужой")));
        EXPECT_EQ(messageOf<FileKindError>([&] { storage->importCompetition(source, *registry); }),
                  QStringLiteral("Файл повреждён или не является файлом соревнования"));
    }
    // One check after the loop is enough: a leftover of any refused import would be an extra name.
    EXPECT_EQ(treeOf(home.appFolder()), before);

    // The last refused uid in lower case. That it goes in shows that only the case stood in its
    // way, and that images built like those above can otherwise be imported.
    const QString uid = QStringLiteral("abcdef01-2345-4789-8abc-def012345678");
    writeFile(source, competitionImage(uid, QStringLiteral("Свой")));
    EXPECT_EQ(storage->importCompetition(source, *registry).fileName, uid + QStringLiteral(".plyx"));
    EXPECT_TRUE(QFile::exists(pathOf(uid + QStringLiteral(".plyx"))));
}

TEST_F(ForeignFileTest, TriggersAndViewsAreRefusedAtImportOpenAndListing)
{
    auto registry = storage->openRegistry();
    // Not the answer a bad uid gets: that is a FileKindError whose text ends differently.
    const QString damaged = QStringLiteral("Файл повреждён или не является файлом приложения");
    const QStringList scripts = {
        QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON competition BEGIN DELETE FROM athlete; END;"),
        QStringLiteral("CREATE VIEW titles AS SELECT title FROM competition;"),
    };
    for (int i = 0; i < scripts.size(); ++i) {
        SCOPED_TRACE(scripts[i].toStdString());
        // Uids 90 and 91, one for each script, so the rounds do not share a file name.
        const QString uid = testUuid(90 + i);
        const QByteArray image = withScript(competitionImage(uid, QStringLiteral("С подвохом")), scripts[i]);
        const QByteArray old = withScript(oldCompetitionImage(uid, QStringLiteral("С подвохом")), scripts[i]);

        const QString source = outsideFolder() + QStringLiteral("/подвох.plyx");
        for (const QByteArray& bytes : {image, old}) {
            writeFile(source, bytes);
            EXPECT_EQ(messageOf<DamagedFileError>([&] { storage->importCompetition(source, *registry); }), damaged);
        }
        EXPECT_FALSE(QFile::exists(pathOf(uid + QStringLiteral(".plyx"))));

        for (const QByteArray& bytes : {image, old}) {
            const QString name = place(uid + QStringLiteral(".plyx"), bytes);
            EXPECT_EQ(messageOf<DamagedFileError>([&] { storage->openCompetition(name); }), damaged);
            // The refusal has to come before opening changes anything: same bytes, no lock, no
            // backup path for this uid.
            EXPECT_EQ(readFile(pathOf(name)), bytes);
            EXPECT_FALSE(QFile::exists(lockOf(name)));
            EXPECT_FALSE(QFileInfo::exists(backups(uid)));

            const CompetitionList list = storage->listCompetitions();
            EXPECT_TRUE(list.items.empty());
            // ASSERT, because the next lines index broken[0], which an empty list does not have.
            ASSERT_EQ(list.broken.size(), 1u);
            EXPECT_EQ(list.broken[0].fileName, name);
            EXPECT_EQ(list.broken[0].error, damaged);
            // Otherwise the file of uid 90 would still be there in the round of uid 91, and the
            // listing would hold two broken entries instead of one.
            QFile::remove(pathOf(name));
        }
    }
}

TEST_F(ForeignFileTest, AFileAboveTheLimitIsRefusedWithoutBeingRead)
{
    // Declared before the service so that it is destroyed after it: the service's bridge works
    // through this object.
    CountingFileService counting(real);
    StorageService::Options options;
    options.clock = timers.clock();
    options.timers = timers.factory();
    options.ownerId = QStringLiteral("owner-this-window");
    StorageService service(FileSystemBridge(counting), std::move(options));
    service.init();
    auto registry = service.openRegistry();

    // Sparse: the size is there, the disk space is not.
    const auto makeHuge = [](const QString& path) {
        QFile file(path);
        // A failed ASSERT leaves only this lambda, not the test, and needs the lambda to return
        // void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over is the smallest size to be refused; the end of the test tries the limit
        // itself.
        ASSERT_TRUE(file.resize(kMaxDataFileBytes + 1));
    };
    const QString tooLarge = QStringLiteral("Файл слишком большой: файлы приложения не бывают больше 256 МБ");

    const QString source = outsideFolder() + QStringLiteral("/огромный.plyx");
    makeHuge(source);
    const QString name = testUuid(95) + QStringLiteral(".plyx");
    makeHuge(pathOf(name));
    // Reset after the setup, so that only the three calls below are counted.
    counting.reads = 0;

    EXPECT_EQ(messageOf<FileTooLargeError>([&] { service.importCompetition(source, *registry); }), tooLarge);
    EXPECT_EQ(messageOf<FileTooLargeError>([&] { service.openCompetition(name); }), tooLarge);
    EXPECT_FALSE(QFile::exists(lockOf(name)));
    const CompetitionList list = service.listCompetitions();
    ASSERT_EQ(list.broken.size(), 1u);
    EXPECT_EQ(list.broken[0].error, tooLarge);
    EXPECT_EQ(counting.reads, 0);

    // Exactly at the limit is still read (and then found not to be a database).
    QFile::resize(source, kMaxDataFileBytes);
    // The other exception type is the proof that the size check let the file pass.
    EXPECT_EQ(messageOf<FileKindError>([&] { service.importCompetition(source, *registry); }),
              QStringLiteral("Файл повреждён или не является файлом соревнования"));
    // The count was still 0 after the refusals, so this one read belongs to the last import.
    EXPECT_EQ(counting.reads, 1);
}

TEST(FileSizeLimit, ServicesThatCannotTellTheSizeAreCheckedAfterReading)
{
    TempHome home;
    auto rule = std::make_shared<AccessRule>();
    QtFileService real{rule};
    FaultyFileService faulty{real}; // does not pass fileSize on
    rule->grantFolder(home.path());
    const QString path = home.path() + QStringLiteral("/a.bin");
    const qint64 mb = 1024 * 1024;
    writeFile(path, QByteArray(mb + 1, 'x'));

    const FileSystemBridge bridge(faulty);
    // The limit is inclusive: 1 048 577 bytes pass with a limit of 1 048 577.
    EXPECT_EQ(bridge.readFileUpTo(path, mb + 1).size(), mb + 1);
    // The text names the limit passed in, here 1 048 576 bytes as 1 МБ, and not a fixed 256.
    EXPECT_EQ(messageOf<FileTooLargeError>([&] { bridge.readFileUpTo(path, mb); }),
              QStringLiteral("Файл слишком большой: файлы приложения не бывают больше 1 МБ"));
}

} // namespace
} // namespace plyx
