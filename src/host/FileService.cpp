/*
 * Supplies fallback behaviour for file services, composing the exclusive operations from exists()
 * and the plain ones.
 */
#include "host/FileService.h"

#include "host/Error.h"

namespace plyx {

void FileService::createFile(const QString& path, const QByteArray& bytes)
{
    if (exists(path))
        throw FileExistsError(path);
    writeFile(path, bytes);
}

std::optional<qint64> FileService::fileSize(const QString&)
{
    return std::nullopt;
}

void FileService::renameNew(const QString& from, const QString& to)
{
    // Checked first because rename() would replace an existing target.
    if (exists(to))
        throw FileExistsError(to);
    rename(from, to);
}

void FileService::syncFolder(const QString&) {}

} // namespace plyx
