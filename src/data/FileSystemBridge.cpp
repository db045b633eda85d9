/*
 * Passes the storage layer's file operations on to the borrowed FileService and lets its errors
 * travel up uncaught. The few decisions made here are how path parts are joined, how large a file
 * a bounded read accepts, which folder a path belongs to and which directory entries count as
 * files or folders. The bridge holds a bare pointer and no other state, so copies of it work on
 * the same service.
 */
#include "data/FileSystemBridge.h"

#include "host/FileService.h"

#include <algorithm>

namespace plyx {

// The limit is shown in whole megabytes, rounded down: 5242880 bytes read as 5 МБ, and a limit
// below 1048576 would read as 0.
FileTooLargeError::FileTooLargeError(qint64 maxBytes)
    : Error(QStringLiteral("Файл слишком большой: файлы приложения не бывают больше %1 МБ")
                .arg(maxBytes / (1024 * 1024)))
{
}

FileSystemBridge::FileSystemBridge(FileService& files)
    : m_files(&files)
{
}

QString FileSystemBridge::sep() const
{
    return m_files->separator();
}

QString FileSystemBridge::join(std::initializer_list<QString> parts) const
{
    const QString separator = sep();
    QString path;
    for (const QString& part : parts) {
        // A part that already ends in the separator, such as a drive root, gets no second one. A
        // separator at the start of the next part is not removed.
        if (!path.isEmpty() && !path.endsWith(separator))
            path += separator;
        path += part;
    }
    return path;
}

QString FileSystemBridge::documentsDir() const
{
    return m_files->documentsFolder();
}

bool FileSystemBridge::exists(const QString& path) const
{
    return m_files->exists(path);
}

void FileSystemBridge::mkdir(const QString& path) const
{
    m_files->createDirectory(path, true);
}

QByteArray FileSystemBridge::readFile(const QString& path) const
{
    return m_files->readFile(path);
}

QByteArray FileSystemBridge::readFileUpTo(const QString& path, qint64 maxBytes) const
{
    // A file of exactly maxBytes is accepted. An empty size is no refusal; the check after the
    // read then decides.
    if (const auto size = m_files->fileSize(path); size && *size > maxBytes)
        throw FileTooLargeError(maxBytes);
    QByteArray bytes = m_files->readFile(path);
    // The file may have grown since, or the service could not tell its size.
    if (bytes.size() > maxBytes)
        throw FileTooLargeError(maxBytes);
    return bytes;
}

void FileSystemBridge::writeFile(const QString& path, const QByteArray& bytes) const
{
    m_files->writeFile(path, bytes);
}

void FileSystemBridge::createFile(const QString& path, const QByteArray& bytes) const
{
    m_files->createFile(path, bytes);
}

void FileSystemBridge::renameNew(const QString& from, const QString& to) const
{
    m_files->renameNew(from, to);
}

void FileSystemBridge::rename(const QString& from, const QString& to) const
{
    m_files->rename(from, to);
}

void FileSystemBridge::remove(const QString& path) const
{
    m_files->remove(path);
}

void FileSystemBridge::syncFolderOf(const QString& path) const
{
    // The later of the two separators wins, so a\b/c is cut before c. With neither present both
    // searches give -1 and nothing is synced.
    const qsizetype cut = std::max(path.lastIndexOf(sep()), path.lastIndexOf(u'/'));
    // A bare name has no folder of its own to sync.
    if (cut > 0)
        m_files->syncFolder(path.left(cut));
}

QStringList FileSystemBridge::listFiles(const QString& folder) const
{
    QStringList names;
    for (const DirEntry& entry : m_files->readDirectory(folder)) {
        // The names keep the order in which the service lists them; nothing is sorted here.
        if (entry.isFile)
            names.append(entry.name);
    }
    return names;
}

QStringList FileSystemBridge::listFolders(const QString& folder) const
{
    QStringList names;
    for (const DirEntry& entry : m_files->readDirectory(folder)) {
        if (entry.isDirectory)
            names.append(entry.name);
    }
    return names;
}

void FileSystemBridge::moveToTrash(const QString& path) const
{
    m_files->moveToTrash(path);
}

} // namespace plyx
