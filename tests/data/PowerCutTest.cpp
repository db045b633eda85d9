// Power cuts at every step of the storage layer's writes: each disk state a
// cut could leave must open, be sound, and hold what the program last
// reported saved (or what it was saving then).

#include "StorageTestSupport.h"

#include "data/Backups.h"
#include "data/Locks.h"
#include "support/RecordingFileService.h"
#include "support/ScopedEnv.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace plyx::test {
namespace {

using Kind = FileOp::Kind;

// A Documents folder on tmpfs when there is one: the checks open every state
// through the real services, which sync every write.
class FastHome {
public:
    // The folder's path feeds the variable, so this works only because m_dir is declared, and so
    // built, before m_env. Members go away in reverse order: the variable is dropped while the
    // folder still exists.
    FastHome()
        : m_dir(pattern())
        , m_env("PLYXORA_HOME", QFile::encodeName(m_dir.path()))
    {
    }
    QString path() const { return m_dir.path(); }
    QString appFolder() const { return m_dir.path() + QStringLiteral("/Плайксора"); }

private:
    static QString pattern()
    {
        // Without a writable /dev/shm the ordinary temporary folder serves as well, only slower.
        // QTemporaryDir replaces the X's with random letters, so the home of a rig and the home of
        // a state being checked can exist side by side.
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        return base + QStringLiteral("/plyx-powercut-XXXXXX");
    }

    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// What any state left by a cut at some moment must show.
struct Expectation {
    struct Stored {
        QStringList titles; // the competition's title is one of these
        // When false, the file may be absent, but if it is there and opens it must still hold one
        // of the titles. Scenarios start a new file as not required and turn this on once the call
        // that makes it has returned.
        bool required = true;
        // A file written in place, in a folder the user picked, may be cut
        // while it is being written: no temporary file can be made beside it
        // there (only the picked path is granted).
        bool mayBeCut = false;
    };
    // Competition file name → what it holds.
    std::map<QString, Stored> competitions;
    // Athletes of the registry by last name, sorted and joined by ",": one of these.
    QStringList registry{QString()};
    // Competition files outside the application folder, by path below the
    // Documents folder, and what they hold.
    std::map<QString, Stored> elsewhere;
    // Paths below the backups folder that must be there and sound.
    QStringList backups;
    // A backup folder below the backups folder and how many backups it keeps at least.
    std::optional<std::pair<QString, int>> backupCount;
    // While the file (below the application folder) no longer holds
    // `original`, a backup in `folder` (below the backups folder) does.
    struct Guard {
        // Compared byte for byte with `original`, so a migration that keeps the title still counts
        // as a replacement and needs its backup.
        QString file;
        QByteArray original;
        QString folder;
    };
    std::vector<Guard> guards;
    // The lock of this competition file is there and names one of `lockOwners`.
    QString lockedFile;
    // Two names stand here while a takeover is under way, since either window may own the lock
    // then; one name once it is done.
    QStringList lockOwners;
    // The lock of this competition file is not there.
    QString unlockedFile;
};

// The fixed start makes the names of new backups predictable: they are dated in May and sort after
// the April ones that backupPruning lays out.
const QDateTime kScenarioStart(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());

// A storage service writing through the recorder in a throw-away folder.
class Rig {
public:
    // The folders and the registry made here exist before begin() takes its snapshot, so they
    // belong to the starting image and are not among the steps being cut.
    explicit Rig(std::shared_ptr<SaveWorker> worker = nullptr)
    {
        StorageService::Options options;
        options.saveWorker = std::move(worker);
        options.clock = timers.clock();
        options.timers = timers.factory();
        // Ids count up from 1, which lets a scenario name a file before it exists: the first
        // competition created is nameOf(1), its duplicate nameOf(2). The lambda holds `this`, so a
        // rig has to stay where it was built.
        options.newId = [this] { return testUuid(++idCounter); };
        options.ownerId = QStringLiteral("это-окно");
        storage = std::make_unique<StorageService>(FileSystemBridge(recorder), std::move(options));
        storage->init();
        // Open for the whole run, as in the program.
        registry = storage->openRegistry();
    }

    QString competitions() const { return home.appFolder() + QStringLiteral("/Соревнования"); }
    QString backups() const { return home.appFolder() + QStringLiteral("/Резервные копии"); }

    // Everything a scenario writes before this call is taken as safely on disk. The snapshot comes
    // before the recording starts, because the recorded steps are later replayed on top of it; a
    // write between the two would be in neither.
    void begin(Expectation first)
    {
        start = snapshotFolder(home.path());
        recorder.startRecording();
        expect(std::move(first));
    }
    // The mark goes into the same log as the writes, so its position says from which step on the
    // expectation counts. Call this before an action with both the old and the new outcome
    // allowed, and again after it with only the new one.
    void expect(Expectation next)
    {
        expectations.push_back(std::move(next));
        // The mark carries the index into `expectations`: the first one, from begin(), is 0. It is
        // taken after the push, hence the minus one.
        recorder.mark(int(expectations.size()) - 1);
    }
    void end() { recorder.stopRecording(); }

    // The order of these members matters. The home sets the environment before any service runs,
    // the recorder refers to `real`, and the registry is declared after the storage it came from,
    // so it is destroyed first.
    FastHome home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService real{rule};
    RecordingFileService recorder{real};
    ManualTimers timers{kScenarioStart};
    int idCounter = 0;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<RegistryFile> registry;
    DiskImage start;
    std::vector<Expectation> expectations;
};

// Sorting makes the text independent of the order in which the athletes are listed: Петров and
// Иванов give "Иванов,Петров" either way. A registry without athletes gives an empty text, which
// is what an Expectation allows by default.
QString registryNames(const Database& registry)
{
    QStringList names;
    for (const Athlete& a : listRegistryAthletes(registry))
        names.append(a.lastName);
    names.sort();
    return names.join(u',');
}

Athlete athleteNamed(const QString& id, const QString& lastName)
{
    Athlete a;
    a.id = id;
    a.lastName = lastName;
    a.firstName = QStringLiteral("Иван");
    a.sex = QStringLiteral("M");
    return a;
}

// "ok", or what is wrong with the image, also when it is no database at all.
QString soundness(const QByteArray& image)
{
    // A cut file may not even be readable as a database. Turning the exception into text lets the
    // caller report it as one more problem and go on with the remaining files.
    try {
        return integrityCheck(image);
    } catch (const std::exception& error) {
        return errorText(error);
    }
}

QString joinTitles(const QStringList& titles)
{
    return u'«' + titles.join(QStringLiteral("», «")) + u'»';
}

// Opens the state the way the next start of the program would and lists what
// is wrong with it.
QStringList checkState(const DiskImage& disk, const Expectation& expect)
{
    // Each state gets a folder of its own, because opening it can change it: a migration rewrites
    // files and an opened competition gets a lock. The files go through a plain service, so
    // nothing done here reaches the rig's recording.
    FastHome home;
    materialise(disk, home.path());
    const QString app = home.appFolder();
    const QString competitions = app + QStringLiteral("/Соревнования");
    const QString backups = app + QStringLiteral("/Резервные копии");
    QStringList problems;
    auto rule = std::make_shared<AccessRule>();
    QtFileService files(rule);

    // Read before the checking window touches anything.
    if (!expect.lockedFile.isEmpty()) {
        const QString lock = competitions + u'/' + expect.lockedFile + QStringLiteral(".lock");
        const auto info = readLock(FileSystemBridge(files), lock);
        // Existence is asked separately from readLock(), so that a lock that vanished and a lock
        // that is there but cannot be read give different messages.
        if (!QFile::exists(lock))
            problems.append(QStringLiteral("the lock is gone"));
        else if (!info || !expect.lockOwners.contains(info->owner))
            problems.append(QStringLiteral("the lock names %1").arg(info ? info->owner : QStringLiteral("nobody")));
    }
    if (!expect.unlockedFile.isEmpty()
        && QFile::exists(competitions + u'/' + expect.unlockedFile + QStringLiteral(".lock")))
        problems.append(QStringLiteral("the lock is still there"));
    // An untouched original needs no backup. Once its bytes differ, one file in the backup folder
    // must equal the original exactly; its name does not matter, since the scenario cannot know it
    // before the backup is made.
    for (const auto& guard : expect.guards) {
        if (readFile(app + u'/' + guard.file) == guard.original)
            continue;
        bool saved = false;
        for (const QString& name : filesIn(backups + u'/' + guard.folder))
            saved = saved || readFile(backups + u'/' + guard.folder + u'/' + name) == guard.original;
        if (!saved)
            problems.append(QStringLiteral("%1 was replaced without its backup").arg(guard.file));
    }
    if (expect.backupCount) {
        // Only the number of files counts here. Whether a given backup is sound is checked through
        // `backups`, whose names a scenario adds once they are written.
        const qsizetype kept = filesIn(backups + u'/' + expect.backupCount->first).size();
        if (kept < expect.backupCount->second)
            problems.append(QStringLiteral("only %1 backups are left").arg(kept));
    }
    for (const QString& backup : expect.backups) {
        const QString path = backups + u'/' + backup;
        if (!QFile::exists(path))
            problems.append(QStringLiteral("backup %1 is gone").arg(backup));
        else if (const QString check = soundness(readFile(path)); check != QStringLiteral("ok"))
            problems.append(QStringLiteral("backup %1 is damaged: %2").arg(backup, check));
    }
    for (const auto& [relative, stored] : expect.elsewhere) {
        const QString path = home.path() + u'/' + relative;
        if (!QFile::exists(path)) {
            if (stored.required)
                problems.append(QStringLiteral("%1 is gone").arg(relative));
            continue;
        }
        // `mayBeCut` excuses only a file that cannot be opened. One that opens and shows a foreign
        // title is a problem even while it is being written.
        try {
            const QString title = readCompetition(Database(readFile(path))).title;
            if (!stored.titles.contains(title))
                problems.append(
                    QStringLiteral("%1 holds «%2» instead of %3").arg(relative, title, joinTitles(stored.titles)));
        } catch (const std::exception& error) {
            if (!stored.mayBeCut)
                problems.append(QStringLiteral("%1 does not open: %2").arg(relative, errorText(error)));
        }
    }
    // Noted before the storage service starts, because openRegistry() makes a new registry in an
    // empty folder, as it does for a fresh Rig, and a lost file would then look like a registry
    // without athletes.
    const bool hadRegistry = QFile::exists(app + QStringLiteral("/Справочник.db"));

    ManualTimers timers(QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc()));
    StorageService::Options options;
    options.clock = timers.clock();
    options.timers = timers.factory();
    options.ownerId = QStringLiteral("проверка");
    // A failure in here ends the checks with a single problem, while the inner try around each
    // competition keeps one bad file from hiding the others.
    try {
        StorageService storage(FileSystemBridge(files), options);
        storage.init();
        if (!hadRegistry)
            problems.append(QStringLiteral("the registry is gone"));
        auto registry = storage.openRegistry();
        if (const QString names = registryNames(registry->db()); !expect.registry.contains(names))
            problems.append(QStringLiteral("the registry holds [%1]").arg(names));
        registry->close();

        const CompetitionList list = storage.listCompetitions();
        for (const BrokenFileItem& broken : list.broken)
            problems.append(QStringLiteral("listed as broken: %1: %2").arg(broken.fileName, broken.error));
        QSet<QString> present;
        for (const QString& name : filesIn(competitions)) {
            // Lock files end in ".plyx.lock" and are skipped here, as are leftovers with other
            // endings: a cut may leave those behind without harm to the result.
            if (!name.endsWith(QStringLiteral(".plyx")))
                continue;
            // Entered before the soundness check, so a damaged file is reported as damaged and not
            // a second time as gone.
            present.insert(name);
            // The bytes are checked as the cut left them, before openCompetition() gets a chance
            // to migrate and rewrite the file.
            if (const QString check = soundness(readFile(competitions + u'/' + name));
                check != QStringLiteral("ok")) {
                problems.append(QStringLiteral("%1 is damaged: %2").arg(name, check));
                continue;
            }
            try {
                // The cut may have left the lock of the window that was running, so the
                // competition is opened with takeover, as lockTakeover does.
                auto file = storage.openCompetition(name, true);
                const QString title = readCompetition(file->db()).title;
                // A competition the scenario did not name is no problem in itself; it still has to
                // be sound and open.
                const auto expected = expect.competitions.find(name);
                if (expected != expect.competitions.end() && !expected->second.titles.contains(title)) {
                    problems.append(QStringLiteral("%1 holds «%2» instead of %3")
                                        .arg(name, title, joinTitles(expected->second.titles)));
                }
                file->close();
            } catch (const std::exception& error) {
                problems.append(QStringLiteral("%1 does not open: %2").arg(name, errorText(error)));
            }
        }
        for (const auto& [name, stored] : expect.competitions) {
            if (stored.required && !present.contains(name))
                problems.append(QStringLiteral("%1 is gone").arg(name));
        }
    } catch (const std::exception& error) {
        problems.append(QStringLiteral("the folder does not open: ") + errorText(error));
    }
    return problems;
}

// Two states with equal fingerprints are treated as the same disk. Each file adds its path, its
// length and then its bytes: "a" holding "old!" gives a, \1, 4, \1, old!. The length fixes where
// the bytes end, so a path and the content before it cannot run together.
QByteArray fingerprint(const DiskImage& disk)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& folder : disk.folders)
        hash.addData(folder.toUtf8() + '\0');
    for (const auto& [path, bytes] : disk.files) {
        hash.addData(path.toUtf8() + '\1' + QByteArray::number(bytes.size()) + '\1');
        hash.addData(bytes);
    }
    return hash.result();
}

struct Simulation {
    int cuts = 0;   // points at which the power was cut
    int states = 0; // distinct (state, expectation) pairs checked
    QStringList problems;
};

// Cuts the recorded run after each step in turn, asks crashStates() what the disk could look like
// then, and checks each result against the expectation in force. The rig must have finished its
// recording and still be alive, as its start image and home path are needed here.
Simulation simulate(const Rig& rig)
{
    const std::vector<FileOp> ops = rig.recorder.operations();
    Simulation result;
    std::set<std::pair<QByteArray, int>> seen;
    // No expectation is in force until the first mark. Steps before it, if there are any, are
    // passed over and not counted as cuts.
    int expectation = -1;
    // `cut` is the number of steps done, so cut 1 is the state after ops[0]. With the log Mark 0,
    // Create, Write, Mark 1, the cut after Write is judged by expectation 0; the next cut has the
    // same disks but is judged by expectation 1.
    for (std::size_t cut = 1; cut <= ops.size(); ++cut) {
        if (ops[cut - 1].kind == Kind::Mark)
            expectation = ops[cut - 1].mark;
        if (expectation < 0)
            continue;
        ++result.cuts;
        for (const CrashState& state : crashStates(rig.start, rig.home.path(), ops, cut)) {
            // Many cuts leave the same disk, and opening one is the slow part. The expectation is
            // part of the key because a disk that was fine before a save was reported may be wrong
            // after it.
            if (!seen.insert({fingerprint(state.disk), expectation}).second)
                continue;
            ++result.states;
            for (const QString& problem : checkState(state.disk, rig.expectations[std::size_t(expectation)])) {
                result.problems.append(QStringLiteral("cut after «%1» (step %2), %3: %4")
                                           .arg(describe(ops[cut - 1]))
                                           .arg(cut)
                                           .arg(state.how, problem));
            }
        }
    }
    return result;
}

QStringList kinds(const std::vector<FileOp>& ops)
{
    QStringList out;
    for (const FileOp& op : ops) {
        const QString text = describe(op);
        // The first word of the description is enough to compare the order of steps. A description
        // without a space is kept whole, since left() with -1 returns all of the text.
        out.append(text.left(text.indexOf(u' ')));
    }
    return out;
}

// ---- The model on its own, worked out by hand ---------------------------------------

FileOp op(Kind kind, const QString& path, const QString& target = {}, const QByteArray& bytes = {})
{
    // An empty path becomes "/r/", the root folder itself, which is how the cases sync the top
    // folder. An empty target stays empty, and -1 means that the step carries no mark.
    return {kind, QStringLiteral("/r/") + path, target.isEmpty() ? QString() : QStringLiteral("/r/") + target,
            bytes, -1};
}

// Both sides are compared sorted, so the order in which crashStates() lists its results is free.
// Equal entries are not merged, so a state returned twice would fail the test. Folders are left
// out of the comparison.
std::vector<std::map<QString, QByteArray>> filesOf(const std::vector<CrashState>& states)
{
    std::vector<std::map<QString, QByteArray>> out;
    for (const CrashState& s : states)
        out.push_back(s.disk.files);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PowerCutModelTest, WhatACutCanLeave)
{
    using Files = std::map<QString, QByteArray>;
    const DiskImage start{{{QStringLiteral("a"), QByteArray("old!")}}, {}};
    const std::vector<FileOp> publish{
        op(Kind::Create, QStringLiteral("t")),
        op(Kind::Write, QStringLiteral("t"), {}, "new!"),
        op(Kind::SyncFile, QStringLiteral("t")),
        op(Kind::Rename, QStringLiteral("t"), QStringLiteral("a")),
        op(Kind::SyncFolder, QString()),
    };
    // The same as `publish` but without syncing the file, to show that a synced rename does not
    // protect the data behind the name.
    const std::vector<FileOp> unsyncedRename{
        op(Kind::Create, QStringLiteral("t")),
        op(Kind::Write, QStringLiteral("t"), {}, "new!"),
        op(Kind::Rename, QStringLiteral("t"), QStringLiteral("a")),
        op(Kind::SyncFolder, QString()),
    };
    const std::vector<FileOp> removal{op(Kind::Remove, QStringLiteral("a"))};
    const std::vector<FileOp> newFolder{
        op(Kind::MakeFolder, QStringLiteral("d")),
        op(Kind::Create, QStringLiteral("d/b")),
        op(Kind::Write, QStringLiteral("d/b"), {}, "bb"),
        op(Kind::SyncFile, QStringLiteral("d/b")),
        op(Kind::SyncFolder, QStringLiteral("d")),
    };
    const Files old{{QStringLiteral("a"), "old!"}};
    struct Case {
        const char* name;
        std::vector<FileOp> ops;
        // The number of steps done before the cut: 0 leaves the starting image, and for `publish`
        // 5 is the whole list.
        std::size_t cut;
        std::vector<Files> expected; // sorted
    };
    // How the second case comes out: after Create and Write nothing is synced, so the name "t" may
    // be missing, or show none, half or all of the 4 bytes written: "", "ne" or "new!". Once the
    // file is synced, the partial contents drop out and only the name is uncertain. In each of
    // these states "a" keeps "old!".
    const Case cases[] = {
        {"nothing done", publish, 0, {old}},
        {"made, not synced",
         publish,
         2,
         {old,
          {{QStringLiteral("a"), "old!"}, {QStringLiteral("t"), ""}},
          {{QStringLiteral("a"), "old!"}, {QStringLiteral("t"), "ne"}},
          {{QStringLiteral("a"), "old!"}, {QStringLiteral("t"), "new!"}}}},
        {"data synced, name not", publish, 3, {old, {{QStringLiteral("a"), "old!"}, {QStringLiteral("t"), "new!"}}}},
        {"renamed, folder not synced",
         publish,
         4,
         {{{QStringLiteral("a"), "new!"}},
          old,
          {{QStringLiteral("a"), "old!"}, {QStringLiteral("t"), "new!"}}}},
        {"published", publish, 5, {{{QStringLiteral("a"), "new!"}}}},
        // Renaming before the data is synced: the new name may show a cut file.
        {"renamed before the data was synced",
         unsyncedRename,
         4,
         {{{QStringLiteral("a"), ""}}, {{QStringLiteral("a"), "ne"}}, {{QStringLiteral("a"), "new!"}}}},
        {"removed, folder not synced", removal, 1, {Files{}, old}},
        // The file inside a folder whose own name was never synced is lost with it.
        {"folder not synced", newFolder, 5, {old, {{QStringLiteral("a"), "old!"}, {QStringLiteral("d/b"), "bb"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filesOf(crashStates(start, QStringLiteral("/r"), c.ops, c.cut)), c.expected);
    }
}

TEST(PowerCutModelTest, RecordsWhatReachesTheDisk)
{
    FastHome home;
    auto rule = std::make_shared<AccessRule>();
    QtFileService real(rule);
    RecordingFileService recorder(real);
    const QString app = home.appFolder();
    real.createDirectory(app, true);
    recorder.writeFile(app + QStringLiteral("/before"), "not recorded");
    recorder.startRecording();
    // Two folders are missing, so this gives two mkdir steps and one sync. The calls after it give
    // create, write, fsync; then rename with two folder syncs; then write, fsync, sync; then the
    // mark and the removal: 3 + 3 + 3 + 3 + 1 + 1 = 14.
    recorder.createDirectory(app + QStringLiteral("/x/y"), true);
    recorder.createFile(app + QStringLiteral("/x/y/t"), "abc");
    recorder.rename(app + QStringLiteral("/x/y/t"), app + QStringLiteral("/x/f"));
    recorder.writeFile(app + QStringLiteral("/x/f"), "de");
    recorder.mark(7);
    recorder.remove(app + QStringLiteral("/x/f"));
    // A call that fails must leave no step behind, or the simulation would replay a write that did
    // not happen. The same goes for the removal after the recording has stopped.
    EXPECT_THROW(recorder.createFile(app + QStringLiteral("/before"), "x"), FileExistsError);
    recorder.stopRecording();
    recorder.remove(app + QStringLiteral("/before"));

    const std::vector<FileOp> ops = recorder.operations();
    EXPECT_EQ(kinds(ops), QStringLiteral("mkdir mkdir sync create write fsync rename sync sync write fsync sync mark remove")
                              .split(u' '));
    ASSERT_EQ(ops.size(), 14u);
    EXPECT_EQ(ops[0].path, app + QStringLiteral("/x"));
    EXPECT_EQ(ops[2].path, app + QStringLiteral("/x"));   // the parent of the last folder made
    EXPECT_EQ(ops[7].path, app + QStringLiteral("/x"));   // the target's folder
    EXPECT_EQ(ops[8].path, app + QStringLiteral("/x/y")); // and the source's
    EXPECT_EQ(ops[9].bytes, QByteArray("de"));
    EXPECT_EQ(ops[11].path, app + QStringLiteral("/x")); // a file written in place is published at once
    EXPECT_EQ(ops[12].mark, 7);
}

// ---- The storage layer's scenarios ---------------------------------------------------------

QString nameOf(int id)
{
    // Matches the names the service builds from its ids: 1 gives
    // 00000000-0000-4000-8000-000000000001.plyx.
    return testUuid(id) + QStringLiteral(".plyx");
}

Expectation holding(const QString& file, QStringList titles)
{
    Expectation e;
    e.competitions[file] = {std::move(titles), true};
    return e;
}

// Changes only the open database. The title gets to the file when the autosave timer fires or when
// flush() or close() is called, so a scenario can put a mark between the change and its saving.
void setTitle(CompetitionFile& file, const QString& title)
{
    file.db().run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {title});
}

void autosave(Rig& rig)
{
    auto file = rig.storage->createCompetition();
    const QString name = nameOf(1);
    setTitle(*file, QStringLiteral("Первый"));
    // Saved before the recording starts, so the first title is already in the starting image and
    // no cut may lose it.
    file->flush();
    rig.begin(holding(name, {QStringLiteral("Первый")}));
    for (const auto& [before, after] : {std::pair{QStringLiteral("Первый"), QStringLiteral("Второй")},
                                        std::pair{QStringLiteral("Второй"), QStringLiteral("Третий")}}) {
        setTitle(*file, after);
        // Marked before the timer fires: from here the file may show either title, in the first
        // round «Первый» or «Второй». After the save is reported, only «Второй» is accepted.
        rig.expect(holding(name, {before, after}));
        rig.timers.advance(std::chrono::milliseconds(kAutosaveDelayMs));
        // On a save thread the outcome comes back through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isSaving(); }, 10000));
        // The next mark claims that the save succeeded, so a failed one has to stop the scenario
        // here.
        ASSERT_EQ(file->getSaveState().status, SaveStatus::Saved);
        rig.expect(holding(name, {after}));
    }
    file->close();
    rig.end();
}

void migration(Rig& rig)
{
    const QString name = nameOf(5);
    const QByteArray old = oldCompetitionImage(testUuid(5), QStringLiteral("Прошлогодний"));
    writeFile(rig.competitions() + u'/' + name, old);
    Expectation e = holding(name, {QStringLiteral("Прошлогодний")});
    // The migrated file keeps its title, so the title alone could not show whether the old image
    // was lost. The guard demands its exact bytes in the backups as soon as the file differs.
    e.guards.push_back({QStringLiteral("Соревнования/") + name, old, testUuid(5)});
    rig.begin(e);
    auto file = rig.storage->openCompetition(name);
    // If opening left the file as it was, the guard would hold without any backup and the scenario
    // would prove nothing.
    ASSERT_NE(readFile(rig.competitions() + u'/' + name), old);
    const QStringList written = filesIn(rig.backups() + u'/' + testUuid(5));
    ASSERT_EQ(written.size(), 2); // the old file and the migrated one
    // The names are known only after the migration, so the backups are demanded from the next mark
    // on; until then the guard alone covers the old file.
    for (const QString& backup : written)
        e.backups.append(testUuid(5) + u'/' + backup);
    rig.expect(e);
    file->close();
    rig.end();
}

void registrySave(Rig& rig)
{
    RegistryFile* registry = rig.registry.get();
    saveRegistryAthlete(registry->db(), athleteNamed(QStringLiteral("a1"), QStringLiteral("Иванов")),
                        QStringLiteral("2024-05-01T08:00:00.000Z"));
    registry->flush();
    Expectation e;
    e.registry = QStringList{QStringLiteral("Иванов")};
    rig.begin(e);
    saveRegistryAthlete(registry->db(), athleteNamed(QStringLiteral("a2"), QStringLiteral("Петров")),
                        QStringLiteral("2024-05-01T08:00:00.000Z"));
    // The second athlete is so far only in the open registry. Until flush() returns, both the old
    // and the new list are right; a registry that lost Иванов would be wrong at either mark.
    e.registry = QStringList{QStringLiteral("Иванов"), QStringLiteral("Иванов,Петров")};
    rig.expect(e);
    registry->flush();
    e.registry = QStringList{QStringLiteral("Иванов,Петров")};
    rig.expect(e);
    rig.end();
}

void duplicate(Rig& rig)
{
    auto file = rig.storage->createCompetition();
    setTitle(*file, QStringLiteral("Оригинал"));
    file->close();
    const QString original = nameOf(1);
    Expectation e = holding(original, {QStringLiteral("Оригинал")});
    // The copy may be missing until the call returns, but a file under that name must not show up
    // half made: it has to be sound and already carry the title of a copy.
    e.competitions[nameOf(2)] = {{QStringLiteral("Оригинал (копия)")}, false};
    rig.begin(e);
    ASSERT_EQ(rig.storage->duplicateCompetition(original), nameOf(2));
    e.competitions[nameOf(2)].required = true;
    rig.expect(e);
    rig.end();
}

void importReplacing(Rig& rig)
{
    const QString name = nameOf(7);
    const QByteArray listed = competitionImage(testUuid(7), QStringLiteral("Как было"));
    writeFile(rig.competitions() + u'/' + name, listed);
    const QString source = rig.home.path() + QStringLiteral("/Входящие/присланный.plyx");
    writeFile(source, competitionImage(testUuid(7), QStringLiteral("Присланный")));
    // The file lies outside the application folder, so its path is granted first, as when the user
    // picks it.
    rig.rule->grantPath(source);
    Expectation e = holding(name, {QStringLiteral("Как было"), QStringLiteral("Присланный")});
    e.guards.push_back({QStringLiteral("Соревнования/") + name, listed, testUuid(7)});
    rig.begin(e);
    EXPECT_EQ(rig.storage->importCompetition(source, *rig.registry, true).fileName, name);
    e.competitions[name].titles = QStringList{QStringLiteral("Присланный")};
    rig.expect(e);
    // The import was handed the registry, so writing the registry out is part of the recorded run
    // too. The expectation still asks for a registry without athletes.
    rig.registry->flush();
    rig.end();
}

void backupPruning(Rig& rig)
{
    const QString name = nameOf(9);
    writeFile(rig.competitions() + u'/' + name, competitionImage(testUuid(9), QStringLiteral("Сохранённый")));
    const QString folder = rig.backups() + u'/' + testUuid(9);
    // Fills the folder to the limit, so that opening the competition has to drop a backup. The day
    // is padded to two digits, 2 giving 2024-04-02, which makes the order of names the order of
    // dates.
    for (int day = 1; day <= kBackupsKept; ++day) {
        writeFile(folder + QStringLiteral("/2024-04-%1_10-00-00.plyx").arg(day, 2, 10, QChar(u'0')),
                  competitionImage(testUuid(9), QStringLiteral("Копия %1").arg(day)));
    }
    Expectation e = holding(name, {QStringLiteral("Сохранённый")});
    // Holds at each cut, so the new backup has to be safely in place before the oldest is removed;
    // the other way round, a cut in between would leave one too few.
    e.backupCount = std::pair{testUuid(9), kBackupsKept};
    rig.begin(e);
    auto file = rig.storage->openCompetition(name);
    QStringList kept = filesIn(folder);
    ASSERT_EQ(kept.size(), kBackupsKept);
    // The backup of April 1 has made way for the new one, which is dated at the start of the
    // scenario and therefore comes last.
    EXPECT_EQ(kept.front(), QStringLiteral("2024-04-02_10-00-00.plyx"));
    e.backups.append(testUuid(9) + u'/' + kept.back()); // the one just written
    rig.expect(e);
    file->close();
    rig.end();
}

void lockTakeover(Rig& rig)
{
    const QString name = nameOf(11);
    writeFile(rig.competitions() + u'/' + name, competitionImage(testUuid(11), QStringLiteral("Занятый")));
    writeLock(FileSystemBridge(rig.real), rig.competitions() + u'/' + name + QStringLiteral(".lock"),
              QStringLiteral("другое-окно"), rig.timers.clock());
    Expectation e = holding(name, {QStringLiteral("Занятый")});
    e.lockedFile = name;
    // Either owner will do while the lock changes hands, but it must be there and readable at each
    // cut: a moment without a lock would fail the check.
    e.lockOwners = QStringList{QStringLiteral("другое-окно"), QStringLiteral("это-окно")};
    rig.begin(e);
    auto file = rig.storage->openCompetition(name, true);
    e.lockOwners = QStringList{QStringLiteral("это-окно")};
    rig.expect(e);
    setTitle(*file, QStringLiteral("Наш"));
    e.competitions[name].titles.append(QStringLiteral("Наш"));
    rig.expect(e);
    file->flush();
    e.competitions[name].titles = QStringList{QStringLiteral("Наш")};
    rig.expect(e);
    // The recording ends before close(), which removes the lock while the expectation in force
    // still demands it.
    rig.end();
    file->close();
}

// Closing removes the lock; a cut after that must not bring it back, or the
// next start would find the competition open elsewhere.
void closing(Rig& rig)
{
    const QString name = nameOf(13);
    writeFile(rig.competitions() + u'/' + name, competitionImage(testUuid(13), QStringLiteral("Закрываемый")));
    auto file = rig.storage->openCompetition(name);
    Expectation e = holding(name, {QStringLiteral("Закрываемый")});
    // From here until close() returns, the lock may be there or not. Only the mark after it
    // demands that it stays away.
    rig.begin(e);
    file->close();
    e.unlockedFile = name;
    rig.expect(e);
    rig.end();
}

void creation(Rig& rig)
{
    Expectation e;
    e.competitions[nameOf(1)] = {{QString()}, false};
    rig.begin(e);
    auto file = rig.storage->createCompetition();
    e.competitions[nameOf(1)].required = true;
    rig.expect(e);
    setTitle(*file, QStringLiteral("Новое"));
    e.competitions[nameOf(1)].titles.append(QStringLiteral("Новое"));
    rig.expect(e);
    // There is no flush() before this, so it is close() itself that must bring the new title
    // safely to the disk.
    file->close();
    e.competitions[nameOf(1)].titles = QStringList{QStringLiteral("Новое")};
    rig.expect(e);
    rig.end();
}

void registryMigration(Rig& rig)
{
    // The rig opened a current registry in its constructor. It is let go before the file is
    // replaced by an old one, so that no open registry stands behind the exchanged file.
    rig.registry.reset();
    const QString path = rig.home.appFolder() + QStringLiteral("/Справочник.db");
    Database old;
    // Applies only the migrations up to 3, which gives a registry the service has to migrate when
    // it opens it again below.
    ensureCurrent(old, kKindRegistry, registryMigrationsUpTo(3));
    const QByteArray image = old.exportImage();
    writeFile(path, image);
    Expectation e;
    e.guards.push_back({QStringLiteral("Справочник.db"), image, QStringLiteral("Справочник")});
    rig.begin(e);
    rig.registry = rig.storage->openRegistry();
    ASSERT_NE(readFile(path), image);
    rig.end();
}

// A window whose competition another window took keeps its changes by
// saving them as a copy elsewhere: the copy it reports saved must stay.
void copyOfTakenOver(Rig& rig)
{
    auto file = rig.storage->createCompetition();
    setTitle(*file, QStringLiteral("Мои правки"));
    const QString copy = QStringLiteral("Флешка/копия.plyx");
    QDir().mkpath(rig.home.path() + QStringLiteral("/Флешка"));
    rig.rule->grantPath(rig.home.path() + u'/' + copy);
    Expectation e;
    // The competition's own file must stay, but its title is left open: the edit had not been
    // flushed when the recording began.
    e.competitions[nameOf(1)] = {{QString(), QStringLiteral("Мои правки")}, true};
    e.elsewhere[copy] = {{QStringLiteral("Мои правки (копия)")}, false, true};
    rig.begin(e);
    rig.storage->saveCompetitionCopy(*file, rig.home.path() + u'/' + copy);
    // Both allowances end with the report: the copy must now exist and open completely. The folder
    // around it was made before the recording, so only the file's own name and data are at stake.
    e.elsewhere[copy] = {{QStringLiteral("Мои правки (копия)")}, true, false};
    rig.expect(e);
    rig.end();
}

void exportCopy(Rig& rig)
{
    auto file = rig.storage->createCompetition();
    setTitle(*file, QStringLiteral("На флешку"));
    // Closing saves the title, so the export starts from a finished file and the competition has
    // just one permitted title throughout. Unlike a saved copy, the exported file keeps the title
    // unchanged.
    file->close();
    const QString copy = QStringLiteral("Флешка/соревнование.plyx");
    QDir().mkpath(rig.home.path() + QStringLiteral("/Флешка"));
    rig.rule->grantPath(rig.home.path() + u'/' + copy);
    Expectation e = holding(nameOf(1), {QStringLiteral("На флешку")});
    e.elsewhere[copy] = {{QStringLiteral("На флешку")}, false, true};
    rig.begin(e);
    rig.storage->exportCompetition(nameOf(1), rig.home.path() + u'/' + copy);
    e.elsewhere[copy] = {{QStringLiteral("На флешку")}, true, false};
    rig.expect(e);
    rig.end();
}

TEST(PowerCutTest, EveryCutKeepsWhatWasReportedSaved)
{
    struct Scenario {
        const char* name;
        void (*run)(Rig&);
        bool saveThread;
        int minStates; // fewer would mean the recording missed the writes
    };
    const Scenario scenarios[] = {
        {"autosave", autosave, false, 10},
        {"autosave on the save thread", autosave, true, 10},
        {"open with migration", migration, false, 14},
        {"registry save", registrySave, false, 5},
        {"duplicate", duplicate, false, 4},
        {"import replacing", importReplacing, false, 8},
        {"backup pruning", backupPruning, false, 10},
        {"lock takeover", lockTakeover, false, 12},
        {"closing", closing, false, 3},
        {"new competition", creation, false, 12},
        {"registry migration", registryMigration, false, 7},
        {"copy of a taken-over competition", copyOfTakenOver, false, 4},
        {"export", exportCopy, false, 4},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Rig rig(scenario.saveThread ? threadSaveWorker() : nullptr);
        scenario.run(rig);
        // An ASSERT inside a scenario leaves only that function. Without this check, a run broken
        // off halfway would be simulated and judged by expectations that no longer fit.
        if (::testing::Test::HasFatalFailure())
            return;
        const Simulation result = simulate(rig);
        EXPECT_GE(result.states, scenario.minStates);
        // A single mistake in the order of writes can show up in many states, so the first eight
        // problems are printed and the rest only counted.
        EXPECT_EQ(result.problems.mid(0, 8), QStringList()) << result.problems.size() << " problems in all";
        std::printf("[ power cut ] %s: %d cuts, %d states\n", scenario.name, result.cuts, result.states);
    }
}

// The simulation itself: a service that never synced would lose reported
// saves, and the simulation has to say so.
TEST(PowerCutTest, NoticesWritesThatWereNeverSynced)
{
    struct Case {
        const char* name;
        void (*run)(Rig&);
        bool files;
        bool folders;
        QString problem; // part of one of the problems reported
    };
    // Without file syncs a saved competition can turn up damaged. Without folder syncs its data is
    // whole, but the rename may be undone: the old title returns after the new one was reported
    // saved, or a backup or copy has no name on the disk.
    const Case cases[] = {
        {"data of an autosave", autosave, true, false,
         QStringLiteral("00000000-0000-4000-8000-000000000001.plyx is damaged: ")},
        {"name of an autosave", autosave, false, true,
         QStringLiteral("00000000-0000-4000-8000-000000000001.plyx holds «Первый» instead of «Второй»")},
        {"names of a migration", migration, false, true,
         QStringLiteral("Соревнования/00000000-0000-4000-8000-000000000005.plyx was replaced without its backup")},
        {"name of a saved copy", copyOfTakenOver, false, true, QStringLiteral("Флешка/копия.plyx is gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Has to come before the scenario runs, since it decides which syncs get into the
        // recording that simulate() replays.
        rig.recorder.leaveOutSyncs(c.files, c.folders);
        c.run(rig);
        const QStringList problems = simulate(rig).problems;
        // Leaving out syncs brings up many problems at once, so one that contains the text is
        // enough. Each problem begins with the cut it was found at, which is why the text is
        // searched for and not compared whole.
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const QString& p) { return p.contains(c.problem); }))
            << problems.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace plyx::test
