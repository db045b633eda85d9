#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace plyx {

// One entry of a folder listing. The flags describe the entry itself, not what
// a link points to: a symbolic link has isSymlink set and the other two clear.
struct DirEntry {
    QString name; // file name only, no folder
    bool isFile = false;
    bool isDirectory = false;
    bool isSymlink = false;

    friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

// The operating system's file services as the storage layer sees them. It is
// the only way the rest of the program touches the file system.
//
// Paths are absolute, with "/" or the platform separator. Every operation
// either completes or throws Error carrying a text for the user: the system's
// reason with the path for file-system failures, a Russian refusal for paths
// the implementation does not serve (see QtFileService for its access rule).
// A refused operation touches nothing.
//
// Thread safety: implementations must allow concurrent calls; the order of
// writes to one file is the caller's business.
class FileService {
public:
    virtual ~FileService() = default;

    // Absolute path of the user's Documents folder. Never throws.
    virtual QString documentsFolder() = 0;
    // The platform's path separator ("/" here, "\" on Windows).
    virtual QString separator() = 0;

    // Whether a file or folder exists at the path.
    virtual bool exists(const QString& path) = 0;
    // Creates the folder; does nothing when it already exists. With
    // `recursive` missing parents are created too, without it a missing
    // parent is an error.
    virtual void createDirectory(const QString& path, bool recursive) = 0;
    // The whole content of a file.
    virtual QByteArray readFile(const QString& path) = 0;
    // The size of a file in bytes, without reading it; none when the service
    // cannot tell (then a reader learns the size only by reading).
    virtual std::optional<qint64> fileSize(const QString& path);
    // Creates or truncates the file, writes all bytes and syncs them to the
    // disk before returning, so that a following rename publishes complete
    // content; then syncs the folder, so that a new file's name survives a
    // crash too. On failure the file may hold part of the bytes.
    virtual void writeFile(const QString& path, const QByteArray& bytes) = 0;
    // Like writeFile, but only when nothing has that name yet: throws
    // FileExistsError, touching nothing, when something does. Two writers can
    // never both believe they made the file. The folder need not be synced:
    // such a file is a temporary one, published by a rename.
    virtual void createFile(const QString& path, const QByteArray& bytes);
    // Renames a file, atomically replacing an existing file at `to`; then
    // syncs the folder so the new name survives a crash. When the rename
    // fails both paths are as before; a failed folder sync is reported too,
    // although the new name is then already in place.
    virtual void rename(const QString& from, const QString& to) = 0;
    // Like rename, but only when nothing has the name `to` yet: throws
    // FileExistsError, with both paths as before, when something does.
    virtual void renameNew(const QString& from, const QString& to);
    // Deletes a file (a link is deleted, not its target). Not for folders.
    // The folder is not synced: a removal that must survive a crash is
    // followed by syncFolder.
    virtual void remove(const QString& path) = 0;
    // Syncs the folder itself, so that the names removed from it so far stay
    // removed after a crash. The default does nothing, for services with no
    // disk below them (memory, test doubles); a service over a real disk
    // overrides it, and so does a wrapper, passing it on.
    virtual void syncFolder(const QString& path);
    // The entries of a folder, sorted by name, without "." and "..".
    virtual std::vector<DirEntry> readDirectory(const QString& path) = 0;
    // Moves a file into the system's recycle bin. Only a regular file beneath
    // the competitions or the backups folder of the application may go (not
    // the folders themselves, not a link); anything else fails with
    // "Удалять можно только файлы приложения" and stays where it is. A system
    // refusal fails with a text starting "Error during a `trash` operation: ".
    virtual void moveToTrash(const QString& path) = 0;

protected:
    // The defaults of createFile and renameNew check, then act: another
    // writer may slip in between. Services that can do both in one step of
    // the operating system override them; test doubles may keep these.
    FileService() = default;
    FileService(const FileService&) = default;
    FileService& operator=(const FileService&) = default;
};

} // namespace plyx
