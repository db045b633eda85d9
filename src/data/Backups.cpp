#include "data/Backups.h"

#include "data/FileSystemBridge.h"
#include "data/TempFiles.h"
#include "host/Error.h"

#include <algorithm>

namespace plyx {
namespace {

constexpr int kCounterWidth = 3;
constexpr int kPublishAttempts = 8;

QStringList withExtension(const QStringList& names, const QString& extension)
{
    QStringList matching;
    for (const QString& name : names) {
        if (name.endsWith(extension))
            matching.append(name);
    }
    return matching;
}

} // namespace

QString backupTimestamp(const QDateTime& instant)
{
    return instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString stripExtension(const QString& fileName)
{
    const QString extension = QStringLiteral(".plyx");
    return fileName.endsWith(extension) ? fileName.chopped(extension.size()) : fileName;
}

QString backupFileName(const QStringList& existing, const QString& timestamp, const QString& extension)
{
    // The plain name counts as number 1 of its second.
    int highest = 0;
    for (const QString& name : existing) {
        if (!name.startsWith(timestamp) || !name.endsWith(extension))
            continue;
        const QString middle = name.mid(timestamp.size(), name.size() - timestamp.size() - extension.size());
        if (middle.isEmpty()) {
            highest = std::max(highest, 1);
        } else if (middle.startsWith(u'_')) {
            bool ok = false;
            const int counter = middle.mid(1).toInt(&ok);
            if (ok)
                highest = std::max(highest, counter);
        }
    }
    if (highest == 0)
        return timestamp + extension;
    return QStringLiteral("%1_%2%3").arg(timestamp).arg(highest + 1, kCounterWidth, 10, QChar(u'0')).arg(extension);
}

QString writeBackup(const FileSystemBridge& fs, const QString& folder, const QByteArray& bytes,
                    const QString& extension, const QDateTime& now)
{
    fs.mkdir(folder);
    // The backup appears under its name only complete and synced: a write cut
    // short leaves no truncated file among the kept ones. The name is taken
    // exclusively, so a backup made at the same moment by another window is
    // never replaced; on a clash the next counter is tried.
    QString path = fs.join({folder, backupFileName(fs.listFiles(folder), backupTimestamp(now), extension)});
    const QString temporary = writeTemporary(fs, path, bytes, now);
    try {
        for (int attempt = 1;; ++attempt) {
            try {
                fs.renameNew(temporary, path);
                break;
            } catch (const FileExistsError&) {
                if (attempt == kPublishAttempts)
                    throw;
            }
            path = fs.join({folder, backupFileName(fs.listFiles(folder), backupTimestamp(now), extension)});
        }
    } catch (...) {
        removeQuietly(fs, temporary);
        throw;
    }

    QStringList backups = withExtension(fs.listFiles(folder), extension);
    std::sort(backups.begin(), backups.end());
    for (qsizetype i = 0; i + kBackupsKept < backups.size(); ++i)
        fs.remove(fs.join({folder, backups[i]}));
    return path;
}

} // namespace plyx
