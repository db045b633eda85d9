#pragma once

// Power cuts, simulated. RecordingFileService performs every operation on the
// real file system and writes down, in order, the steps a disk sees: a file
// made, its bytes written, its data synced, a rename, a removal, a folder made
// and a folder synced. crashStates() then replays a prefix of those steps and
// gives the disk contents a power cut at that point could leave behind.
//
// The model is deliberately pessimistic about what is durable:
// - bytes written to a file survive only once that file was synced; until
//   then the file may hold its old bytes, nothing, half of the new ones or
//   all of them;
// - a new name (a file made, a rename, a folder made) or a removal survives
//   only once its folder was synced; until then either outcome is possible.
// Instead of every combination (2^n · 4^m), each cut gives a bounded,
// deterministic set: all old, all new, and every single step flipped against
// both, plus the in-order prefixes of the unsynced names (what a journalling
// file system keeps).

#include "host/FileService.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace plyx::test {

struct FileOp {
    enum class Kind { MakeFolder, Create, Write, SyncFile, Rename, Remove, SyncFolder, Mark };

    Kind kind = Kind::Mark;
    QString path;     // absolute, cleaned
    QString target;   // Rename only
    QByteArray bytes; // Write only: the whole new content
    int mark = -1;    // Mark only: the test's tag
};

QString describe(const FileOp& op);

// Passes every call to `inner`; while recording, writes down the steps that
// FileService promises for each call (writeFile: data and folder synced;
// createFile: data synced; rename: folders synced; remove: nothing synced;
// syncFolder: that folder). Calls that fail record nothing, except that a
// failed write is recorded as the bytes the file then holds, unsynced.
// Thread safety: any thread.
class RecordingFileService final : public FileService {
public:
    explicit RecordingFileService(FileService& inner);

    void startRecording();
    void stopRecording();
    // A point in the recording at which the test learnt something (a save was
    // reported done, a new one began): a Mark carrying `tag`.
    void mark(int tag);
    std::vector<FileOp> operations() const;
    // TEST hook for the simulation's own tests: leaves the syncs out of the
    // record, as if the service under it never synced, so that a test can
    // show the simulation notices what such a service would lose.
    void leaveOutSyncs(bool files, bool folders);

    QString documentsFolder() override;
    QString separator() override;
    bool exists(const QString& path) override;
    void createDirectory(const QString& path, bool recursive) override;
    QByteArray readFile(const QString& path) override;
    std::optional<qint64> fileSize(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    void createFile(const QString& path, const QByteArray& bytes) override;
    void rename(const QString& from, const QString& to) override;
    void renameNew(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    void syncFolder(const QString& path) override;
    std::vector<DirEntry> readDirectory(const QString& path) override;
    void moveToTrash(const QString& path) override;

private:
    void record(std::vector<FileOp> ops);
    // What the service promises to have synced after a write.
    enum class Synced { Nothing, Data, DataAndFolder };
    void recordWrite(const QString& path, bool existed, const QByteArray& bytes, Synced synced);
    void recordRename(const QString& from, const QString& to);

    FileService& m_inner;
    mutable std::mutex m_mutex;
    bool m_recording = false;   // guarded by m_mutex
    bool m_noFileSyncs = false; // guarded by m_mutex
    bool m_noFolderSyncs = false; // guarded by m_mutex
    std::vector<FileOp> m_ops;  // guarded by m_mutex
};

// Files and folders beneath a root, by relative path ("a/b.plyx").
struct DiskImage {
    std::map<QString, QByteArray> files;
    std::set<QString> folders;

    bool operator==(const DiskImage&) const = default;
};

// Everything beneath `root` as it is now.
DiskImage snapshotFolder(const QString& root);
// Writes the image beneath `root`, which must be empty.
void materialise(const DiskImage& image, const QString& root);

struct CrashState {
    DiskImage disk;
    QString how; // which outcome each unsynced step took, for failure messages
};

// The distinct disk states a power cut right after the first `count` of
// `ops` could leave, starting from `start` (all durable). Operations on paths
// outside `root` are ignored.
std::vector<CrashState> crashStates(const DiskImage& start, const QString& root, const std::vector<FileOp>& ops,
                                    std::size_t count);

} // namespace plyx::test
