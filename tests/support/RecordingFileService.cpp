/*
 * Logs the disk steps behind file calls and works out what a power cut could leave of them.
 * RecordingFileService forwards calls to an inner service and, while recording, logs steps such as
 * create, write, fsync and rename after the inner call. crashStates() replays the start of such a
 * log over a DiskImage in a Model, which keeps the visible state apart from the durable one, and
 * returns distinct possible disks. snapshotFolder() and materialise() carry images between real
 * folders and memory, so a test can reopen its storage on such a disk.
 */
#include "support/RecordingFileService.h"

#include "host/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace plyx::test {

namespace {

using Kind = FileOp::Kind;

// Logged paths are later compared as plain strings, so they need one spelling: forward slashes and
// no redundant parts.
QString cleaned(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// "a/b.txt" gives "a", and a name without a slash gives an empty path, which ends the loops that
// climb through parents.
QString parentOf(const QString& path)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut < 0 ? QString() : path.left(cut);
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::MakeFolder:
        return QStringLiteral("mkdir");
    case Kind::Create:
        return QStringLiteral("create");
    case Kind::Write:
        return QStringLiteral("write");
    case Kind::SyncFile:
        return QStringLiteral("fsync");
    case Kind::Rename:
        return QStringLiteral("rename");
    case Kind::Remove:
        return QStringLiteral("remove");
    case Kind::SyncFolder:
        return QStringLiteral("sync folder");
    case Kind::Mark:
        return QStringLiteral("mark");
    }
    return {};
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray rawRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString describe(const FileOp& op)
{
    QString text = kindName(op.kind);
    if (op.kind == Kind::Mark)
        return text + u' ' + QString::number(op.mark);
    text += u' ' + QFileInfo(op.path).fileName();
    if (op.kind == Kind::Rename)
        text += QStringLiteral(" → ") + QFileInfo(op.target).fileName();
    if (op.kind == Kind::Write)
        text += QStringLiteral(" (%1 bytes)").arg(op.bytes.size());
    return text;
}

// ---- RecordingFileService -------------------------------------------------------

RecordingFileService::RecordingFileService(FileService& inner)
    : m_inner(inner)
{
}

void RecordingFileService::startRecording()
{
    const std::lock_guard lock(m_mutex);
    // Starts a new log each time, while stopRecording() keeps the log for operations(). The
    // settings from leaveOutSyncs() survive both.
    m_ops.clear();
    m_recording = true;
}

void RecordingFileService::stopRecording()
{
    const std::lock_guard lock(m_mutex);
    m_recording = false;
}

// Puts a tag between the steps of a test so that a position in the log can be tied to what the
// test had done by then. The crash model skips marks, but they do take up an index in the log, and
// they are dropped while recording is off.
void RecordingFileService::mark(int tag)
{
    FileOp op;
    op.kind = Kind::Mark;
    op.mark = tag;
    record({op});
}

std::vector<FileOp> RecordingFileService::operations() const
{
    const std::lock_guard lock(m_mutex);
    return m_ops;
}

// Changes only what is logged from now on: the inner service is called as before. With syncs left
// out, the crash model treats the data or names as still at risk.
void RecordingFileService::leaveOutSyncs(bool files, bool folders)
{
    const std::lock_guard lock(m_mutex);
    m_noFileSyncs = files;
    m_noFolderSyncs = folders;
}

// Takes all steps of one call under a single lock, so steps from other threads cannot land between
// them.
void RecordingFileService::record(std::vector<FileOp> ops)
{
    const std::lock_guard lock(m_mutex);
    if (!m_recording)
        return;
    for (FileOp& op : ops) {
        if ((op.kind == Kind::SyncFile && m_noFileSyncs) || (op.kind == Kind::SyncFolder && m_noFolderSyncs))
            continue;
        m_ops.push_back(std::move(op));
    }
}

// Splits one write into the steps a crash can separate. A new file stored by writeFile() logs
// create, write, fsync and sync folder; overwriting an existing one drops the create. createFile()
// passes Synced::Data, so its log has no folder sync and the new name stays at risk until a later
// step syncs the folder.
void RecordingFileService::recordWrite(const QString& path, bool existed, const QByteArray& bytes, Synced synced)
{
    const QString file = cleaned(path);
    std::vector<FileOp> ops;
    if (!existed)
        ops.push_back({Kind::Create, file, {}, {}, -1});
    ops.push_back({Kind::Write, file, {}, bytes, -1});
    if (synced != Synced::Nothing)
        ops.push_back({Kind::SyncFile, file, {}, {}, -1});
    if (synced == Synced::DataAndFolder)
        ops.push_back({Kind::SyncFolder, parentOf(file), {}, {}, -1});
    record(std::move(ops));
}

void RecordingFileService::recordRename(const QString& from, const QString& to)
{
    const QString source = cleaned(from);
    const QString target = cleaned(to);
    std::vector<FileOp> ops{{Kind::Rename, source, target, {}, -1}, {Kind::SyncFolder, parentOf(target), {}, {}, -1}};
    // Moving a/x to b/x changes two folders, so it logs a sync of b and then of a. Within one
    // folder a single sync is enough.
    if (parentOf(source) != parentOf(target))
        ops.push_back({Kind::SyncFolder, parentOf(source), {}, {}, -1});
    record(std::move(ops));
}

QString RecordingFileService::documentsFolder()
{
    return m_inner.documentsFolder();
}

QString RecordingFileService::separator()
{
    return m_inner.separator();
}

bool RecordingFileService::exists(const QString& path)
{
    return m_inner.exists(path);
}

void RecordingFileService::createDirectory(const QString& path, bool recursive)
{
    // The folders this call makes, outermost first.
    QStringList missing;
    // Must run before the inner call, after which nothing would be missing. With /r present and
    // /r/a/b requested, the climb stops at /r and collects /r/a and /r/a/b. The log then holds
    // both mkdir steps and a sync of /r/a, which leaves the name /r/a itself unsynced.
    for (QString folder = cleaned(path); !folder.isEmpty() && !QFileInfo::exists(folder); folder = parentOf(folder))
        missing.prepend(folder);
    m_inner.createDirectory(path, recursive);
    std::vector<FileOp> ops;
    for (const QString& folder : std::as_const(missing))
        ops.push_back({Kind::MakeFolder, folder, {}, {}, -1});
    // Like the real service: only the parent of the last one is synced.
    if (!missing.isEmpty())
        ops.push_back({Kind::SyncFolder, parentOf(cleaned(path)), {}, {}, -1});
    record(std::move(ops));
}

QByteArray RecordingFileService::readFile(const QString& path)
{
    return m_inner.readFile(path);
}

std::optional<qint64> RecordingFileService::fileSize(const QString& path)
{
    return m_inner.fileSize(path);
}

void RecordingFileService::writeFile(const QString& path, const QByteArray& bytes)
{
    // Has to be asked before the write, since afterwards the file would exist either way and the
    // create step would be lost.
    const bool existed = QFileInfo::exists(path);
    try {
        m_inner.writeFile(path, bytes);
    } catch (...) {
        // A failed write may have left part of the data, so the log takes what is really in the
        // file now, with no syncs. If no file is there, nothing is logged. The error still reaches
        // the caller.
        if (QFileInfo::exists(path))
            recordWrite(path, existed, rawRead(path), Synced::Nothing);
        throw;
    }
    recordWrite(path, existed, bytes, Synced::DataAndFolder);
}

void RecordingFileService::createFile(const QString& path, const QByteArray& bytes)
{
    try {
        m_inner.createFile(path, bytes);
    } catch (const FileExistsError&) {
        throw; // touched nothing
    } catch (...) {
        // An existing file was ruled out by the handler above, so a file found here is treated as
        // created by this call.
        if (QFileInfo::exists(path))
            recordWrite(path, false, rawRead(path), Synced::Nothing);
        throw;
    }
    recordWrite(path, false, bytes, Synced::Data);
}

void RecordingFileService::rename(const QString& from, const QString& to)
{
    m_inner.rename(from, to);
    // Reached only when the inner call did not throw, so a failed rename leaves no step in the
    // log.
    recordRename(from, to);
}

void RecordingFileService::renameNew(const QString& from, const QString& to)
{
    m_inner.renameNew(from, to);
    recordRename(from, to);
}

void RecordingFileService::remove(const QString& path)
{
    m_inner.remove(path);
    record({{Kind::Remove, cleaned(path), {}, {}, -1}});
}

void RecordingFileService::syncFolder(const QString& path)
{
    m_inner.syncFolder(path);
    record({{Kind::SyncFolder, cleaned(path), {}, {}, -1}});
}

std::vector<DirEntry> RecordingFileService::readDirectory(const QString& path)
{
    return m_inner.readDirectory(path);
}

void RecordingFileService::moveToTrash(const QString& path)
{
    m_inner.moveToTrash(path);
    // From the folder's point of view the file is gone, like a removal.
    record({{Kind::Remove, cleaned(path), {}, {}, -1}});
}

// ---- Disk images ------------------------------------------------------------------

DiskImage snapshotFolder(const QString& root)
{
    DiskImage image;
    const QDir base(root);
    // Hidden and System are included so that dot files, which the default listing leaves out, are
    // part of the image.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys let an image taken under one root be written out under another.
        const QString relative = base.relativeFilePath(path);
        if (it.fileInfo().isDir())
            image.folders.insert(relative);
        else
            image.files[relative] = rawRead(path);
    }
    return image;
}

// Returns void because the ASSERT macros leave the function with a plain return; the caller
// carries on after a failure and has to check for it. Nothing already under the root is deleted,
// so the result equals the image only if the root starts out empty.
void materialise(const DiskImage& image, const QString& root)
{
    const QDir base(root);
    // Folders come first, because opening a file for writing does not create its parent folder.
    for (const QString& folder : image.folders)
        ASSERT_TRUE(base.mkpath(folder)) << folder.toStdString();
    for (const auto& [relative, bytes] : image.files) {
        QFile file(base.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size()) << relative.toStdString();
    }
}

// ---- The crash model --------------------------------------------------------------

namespace {

// What an unsynced file's data turned out as after the cut.
enum class Data { Old, Empty, Half, Whole };
constexpr Data kAllData[] = {Data::Old, Data::Empty, Data::Half, Data::Whole};

QString dataName(Data data)
{
    switch (data) {
    case Data::Old:
        return QStringLiteral("old");
    case Data::Empty:
        return QStringLiteral("empty");
    case Data::Half:
        return QStringLiteral("half");
    case Data::Whole:
        return QStringLiteral("whole");
    }
    return {};
}

// File contents, kept apart from names so that unsynced data follows a file through a rename. A
// clean entry has current equal to durable; a write changes current alone, and an fsync copies it
// to durable.
struct Inode {
    QByteArray current;
    QByteArray durable;
    bool dirty = false;
};

// A change of names not yet made durable by syncing every folder it touches.
struct PendingName {
    Kind kind;
    QString path;
    QString target;
    // Index into the model's m_inodes; -1 for folders, which have no contents here.
    int inode = -1;
    // Parent folders still to be synced. A rename within one folder lists it once, and a rename
    // across two folders needs both.
    std::set<QString> unsynced;
};

struct Names {
    std::map<QString, int> files;
    std::set<QString> folders;

    void apply(const PendingName& change)
    {
        switch (change.kind) {
        case Kind::MakeFolder:
            folders.insert(change.path);
            break;
        case Kind::Create:
            files[change.path] = change.inode;
            break;
        case Kind::Rename:
            // Pending changes may be replayed with earlier ones left out, so the old name can be
            // absent. If the create of a.tmp is lost but its rename to a.json is kept, nothing is
            // erased and a.json still gets the file.
            if (const auto it = files.find(change.path); it != files.end() && it->second == change.inode)
                files.erase(it);
            files[change.target] = change.inode;
            break;
        case Kind::Remove:
            // Erases the name only if it still refers to the removed file. If a rename onto x was
            // lost, x holds the older file, and replaying the later removal of x leaves that one
            // in place.
            if (const auto it = files.find(change.path); it != files.end() && it->second == change.inode)
                files.erase(it);
            break;
        default:
            break;
        }
    }
};

// Tracks names twice: m_current as the running program sees them and m_durable as they are sure to
// survive. Name changes wait in m_pending until their folders are synced, and data changes wait in
// the inodes until the file is synced. apply() feeds in logged steps in order, after which
// states() combines kept and lost changes into possible disks.
class Model {
public:
    Model(const DiskImage& start, QString root)
        : m_root(std::move(root))
    {
        for (const auto& [relative, bytes] : start.files) {
            // The starting image counts as fully durable, so neither its names nor its data can be
            // lost by the cut itself.
            m_inodes.push_back({bytes, bytes, false});
            m_current.files[relative] = int(m_inodes.size()) - 1;
        }
        m_current.folders = start.folders;
        m_durable = m_current;
    }

    void apply(const FileOp& op)
    {
        if (op.kind == Kind::Mark)
            return;
        const QString path = relative(op.path);
        // Steps outside the root do not affect the image.
        if (path.isNull())
            return;
        switch (op.kind) {
        case Kind::MakeFolder:
            change({Kind::MakeFolder, path, {}, -1, {parentOf(path)}});
            break;
        case Kind::Create:
            // The new inode starts empty and clean; if its name survives without any later write,
            // the file is empty.
            m_inodes.push_back({});
            change({Kind::Create, path, {}, int(m_inodes.size()) - 1, {parentOf(path)}});
            break;
        case Kind::Write:
            if (const auto it = m_current.files.find(path); it != m_current.files.end()) {
                // The logged bytes are the whole new content and replace what was there. A write
                // to a name the model does not know is ignored.
                m_inodes[it->second].current = op.bytes;
                m_inodes[it->second].dirty = true;
            }
            break;
        case Kind::SyncFile:
            if (const auto it = m_current.files.find(path); it != m_current.files.end()) {
                Inode& inode = m_inodes[it->second];
                // Makes the data durable but not the name: a file whose create is still pending
                // can vanish even after its fsync.
                inode.durable = inode.current;
                inode.dirty = false;
            }
            break;
        case Kind::Rename: {
            const QString target = relative(op.target);
            const auto it = m_current.files.find(path);
            if (it == m_current.files.end() || target.isNull())
                break;
            // The inode is read before change() runs, because that erases the old name and
            // invalidates the iterator.
            change({Kind::Rename, path, target, it->second, {parentOf(path), parentOf(target)}});
            break;
        }
        case Kind::Remove:
            if (const auto it = m_current.files.find(path); it != m_current.files.end())
                change({Kind::Remove, path, {}, it->second, {parentOf(path)}});
            break;
        case Kind::SyncFolder:
            syncFolder(path);
            break;
        case Kind::Mark:
            break;
        }
    }

    // Picks telling combinations instead of all of them, as the full number doubles with every
    // pending change. For two pending changes and one dirty file it tries 8 + 2 + 4 + 8 = 22
    // choices, from which equal disks are then dropped.
    std::vector<CrashState> states() const
    {
        const std::size_t n = m_pending.size();
        std::vector<int> dirty;
        for (int i = 0; i < int(m_inodes.size()); ++i) {
            if (m_inodes[i].dirty)
                dirty.push_back(i);
        }
        std::vector<CrashState> out;
        const auto add = [&](const std::vector<bool>& applied, const std::map<int, Data>& data) {
            CrashState state{build(applied, data), describeChoice(applied, data)};
            // Keeps the first choice that leads to a given disk, so the description in the result
            // is one explanation and others may exist.
            if (std::none_of(out.begin(), out.end(), [&](const CrashState& s) { return s.disk == state.disk; }))
                out.push_back(std::move(state));
        };
        const auto uniform = [&](Data d) {
            std::map<int, Data> data;
            for (int i : dirty)
                data[i] = d;
            return data;
        };
        const std::vector<bool> none(n, false);
        const std::vector<bool> all(n, true);
        for (const auto& names : {none, all}) {
            for (Data d : kAllData)
                add(names, uniform(d));
        }
        // Names kept in the order they were made, as a journal commits them.
        for (std::size_t k = 1; k < n; ++k) {
            std::vector<bool> prefix(n, false);
            std::fill(prefix.begin(), prefix.begin() + std::ptrdiff_t(k), true);
            add(prefix, uniform(Data::Whole));
            add(prefix, uniform(Data::Old));
        }
        // Each unsynced step on its own against the best and the worst case.
        for (std::size_t k = 0; k < n; ++k) {
            std::vector<bool> flipped = all;
            flipped[k] = false;
            add(flipped, uniform(Data::Whole));
            // Finds renames that outrun their data. For a new a.tmp written without fsync and
            // renamed to a.json, keeping the rename alone with old data gives an empty a.json.
            flipped = none;
            flipped[k] = true;
            add(flipped, uniform(Data::Old));
        }
        // Varies one file while the others stay whole or old. With a single dirty file this
        // repeats the uniform choices and adds nothing; it matters from two files on.
        for (int i : dirty) {
            for (Data d : kAllData) {
                std::map<int, Data> best = uniform(Data::Whole);
                best[i] = d;
                add(all, best);
                std::map<int, Data> worst = uniform(Data::Old);
                worst[i] = d;
                add(none, worst);
            }
        }
        return out;
    }

private:
    // The path beneath the root; null outside it.
    QString relative(const QString& path) const
    {
        if (path == m_root)
            return QStringLiteral("");
        // The added slash keeps a sibling such as /data2 from counting as part of /data.
        if (!path.startsWith(m_root + u'/'))
            return {};
        return path.mid(m_root.size() + 1);
    }

    void change(PendingName pending)
    {
        // Must come before the move, which would leave the change without its paths.
        m_current.apply(pending);
        m_pending.push_back(std::move(pending));
    }

    // Settles the changes for which this was the last unsynced folder. The others stay pending in
    // their old order, which later replays rely on.
    void syncFolder(const QString& folder)
    {
        std::vector<PendingName> still;
        for (PendingName& pending : m_pending) {
            pending.unsynced.erase(folder);
            if (pending.unsynced.empty())
                m_durable.apply(pending);
            else
                still.push_back(std::move(pending));
        }
        m_pending = std::move(still);
    }

    // Expects one flag per pending change and a data choice for each dirty inode; a missing choice
    // would make data.at() throw.
    DiskImage build(const std::vector<bool>& applied, const std::map<int, Data>& data) const
    {
        Names names = m_durable;
        for (std::size_t k = 0; k < m_pending.size(); ++k) {
            if (applied[k])
                names.apply(m_pending[k]);
        }
        // Whatever lies in a folder whose mkdir was lost is gone too: if a is lost, a/x is left
        // out even when its own create was kept.
        const auto reachable = [&](const QString& path) {
            for (QString folder = parentOf(path); !folder.isEmpty(); folder = parentOf(folder)) {
                if (!names.folders.count(folder))
                    return false;
            }
            return true;
        };
        DiskImage image;
        for (const QString& folder : names.folders) {
            if (reachable(folder))
                image.folders.insert(folder);
        }
        for (const auto& [path, index] : names.files) {
            if (!reachable(path))
                continue;
            const Inode& inode = m_inodes[index];
            QByteArray bytes = inode.current;
            // A clean file has just one possible content, so the data choice applies to dirty ones
            // alone.
            if (inode.dirty) {
                switch (data.at(index)) {
                case Data::Old:
                    bytes = inode.durable;
                    break;
                case Data::Empty:
                    bytes.clear();
                    break;
                case Data::Half:
                    // Rounds down: five bytes leave two, and one byte leaves none, the same disk
                    // as Empty.
                    bytes = inode.current.left(inode.current.size() / 2);
                    break;
                case Data::Whole:
                    break;
                }
            }
            image.files[path] = bytes;
        }
        return image;
    }

    // Builds text such as "rename a.tmp → a.json: kept; data of a.json: half", so a failing test
    // can show which cut broke it.
    QString describeChoice(const std::vector<bool>& applied, const std::map<int, Data>& data) const
    {
        QStringList parts;
        for (std::size_t k = 0; k < m_pending.size(); ++k) {
            const PendingName& p = m_pending[k];
            QString step = kindName(p.kind) + u' ' + p.path;
            if (p.kind == Kind::Rename)
                step += QStringLiteral(" → ") + p.target;
            parts.append(step + (applied[k] ? QStringLiteral(": kept") : QStringLiteral(": lost")));
        }
        for (const auto& [index, d] : data) {
            // A file that was removed or replaced has no current name, and its number is shown
            // instead.
            QString name = QStringLiteral("inode %1").arg(index);
            for (const auto& [path, i] : m_current.files) {
                if (i == index)
                    name = path;
            }
            parts.append(QStringLiteral("data of %1: %2").arg(name, dataName(d)));
        }
        return parts.isEmpty() ? QStringLiteral("everything durable") : parts.join(QStringLiteral("; "));
    }

    QString m_root;
    // Entries are not removed, even when a file loses its name, so indices held by names and
    // pending changes stay valid.
    std::vector<Inode> m_inodes;
    Names m_current;
    Names m_durable;
    std::vector<PendingName> m_pending;
};

} // namespace

// Models a cut after the first count steps. The start image must show the folder as it was when
// recording began. A count of 0 gives just that image, and a count past the end uses the whole
// log, so running count from 0 to ops.size() covers a cut at each point between steps.
std::vector<CrashState> crashStates(const DiskImage& start, const QString& root, const std::vector<FileOp>& ops,
                                    std::size_t count)
{
    Model model(start, cleaned(root));
    for (std::size_t i = 0; i < count && i < ops.size(); ++i)
        model.apply(ops[i]);
    return model.states();
}

} // namespace plyx::test
