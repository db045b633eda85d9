#pragma once

// The storage layer's view of the host's file services: the operations it
// needs, under the names it uses, and nothing else. Every file the storage
// service touches goes through here.

#include "host/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace plyx {

class FileService;

// A file above the size a reader accepts, refused before it was read.
class FileTooLargeError : public Error {
public:
    explicit FileTooLargeError(qint64 maxBytes);
};

// Borrows the file service; whoever builds the bridge keeps the service
// alive. Every operation throws the service's Error on failure.
class FileSystemBridge {
public:
    explicit FileSystemBridge(FileService& files);

    // The host's path separator.
    QString sep() const;
    // The parts joined with the separator.
    QString join(std::initializer_list<QString> parts) const;

    QString documentsDir() const;
    bool exists(const QString& path) const;
    // Creates the folder and any missing parents; nothing when it exists.
    void mkdir(const QString& path) const;
    QByteArray readFile(const QString& path) const;
    // Like readFile, but a file above `maxBytes` is refused with
    // FileTooLargeError, before reading when the service can tell its size.
    QByteArray readFileUpTo(const QString& path, qint64 maxBytes) const;
    // Creates or overwrites the file; the bytes are on disk when it returns.
    void writeFile(const QString& path, const QByteArray& bytes) const;
    // Like writeFile for a name nothing has yet; FileExistsError otherwise.
    void createFile(const QString& path, const QByteArray& bytes) const;
    // Replaces an existing file at `to`; the new name is on disk when it returns.
    void rename(const QString& from, const QString& to) const;
    // Like rename when nothing has the name `to`; FileExistsError otherwise.
    void renameNew(const QString& from, const QString& to) const;
    void remove(const QString& path) const;
    // Syncs the folder holding `path`, so that a removal from it survives a
    // crash.
    void syncFolderOf(const QString& path) const;
    // Names (not paths) of the folder's files, sorted; folders and links are
    // left out.
    QStringList listFiles(const QString& folder) const;
    // Names of the folder's subfolders, sorted; links are left out.
    QStringList listFolders(const QString& folder) const;
    // Only a file beneath the competitions or backups folder may go to the
    // recycle bin.
    void moveToTrash(const QString& path) const;

private:
    FileService* m_files;
};

} // namespace plyx
