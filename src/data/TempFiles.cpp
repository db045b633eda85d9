/*
 * Builds temporary file names that carry their creation time, creates such files, and later finds
 * leftovers by reading the time back out of the name. temporaryPath() and the pattern in
 * temporaryCreatedAt() must describe the same format, or removeStaleTemporaries() stops
 * recognising what writeTemporary() made. Nothing here renames: the caller of writeTemporary()
 * takes over the returned file.
 */
#include "data/TempFiles.h"

#include "data/FileSystemBridge.h"
#include "host/Error.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace plyx {
namespace {

constexpr int kCreateAttempts = 8;

const QString kSuffix = QStringLiteral(".tmp");

// Accepts both separators; with neither, -1 + 1 gives 0 and the whole path is the name.
qsizetype nameStart(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

} // namespace

QString temporaryPath(const QString& path, const QDateTime& now)
{
    const qsizetype cut = nameStart(path);
    const quint32 random = QRandomGenerator::global()->generate();
    // For C:/data/a.plyx, cut is 8; with random 42 the name ends in -0000002a.a.plyx.tmp, in the
    // same folder.
    return QStringLiteral("%1.%2-%3.%4%5")
        .arg(path.left(cut))
        .arg(now.toMSecsSinceEpoch())
        .arg(random, 8, 16, QChar(u'0'))
        .arg(path.mid(cut), kSuffix);
}

std::optional<QDateTime> temporaryCreatedAt(const QString& fileName)
{
    // At most 15 digits, so toLongLong() below cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^\\.(\\d{1,15})-[0-9a-f]{8}\\..+\\.tmp$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(match.captured(1).toLongLong(), Qt::UTC);
}

void removeQuietly(const FileSystemBridge& fs, const QString& path)
{
    try {
        if (fs.exists(path))
            fs.remove(path);
    } catch (const std::exception&) {
    }
}

QString writeTemporary(const FileSystemBridge& fs, const QString& path, const QByteArray& bytes,
                       const QDateTime& now)
{
    for (int attempt = 1;; ++attempt) {
        // `now` is the same on every attempt; only the random part makes the next name differ.
        const QString temporary = temporaryPath(path, now);
        try {
            fs.createFile(temporary, bytes);
            return temporary;
        } catch (const FileExistsError&) {
            // Someone else's file: never remove it. Another name, then.
            if (attempt == kCreateAttempts)
                throw;
        } catch (...) {
            // Part of the bytes may have reached it; nobody needs them.
            removeQuietly(fs, temporary);
            throw;
        }
    }
}

int removeStaleTemporaries(const FileSystemBridge& fs, const QString& folder, const QDateTime& now, qint64 staleMs)
{
    QStringList names;
    try {
        names = fs.listFiles(folder);
    } catch (const std::exception&) {
        return 0;
    }
    int removed = 0;
    for (const QString& name : std::as_const(names)) {
        const auto createdAt = temporaryCreatedAt(name);
        // With staleMs of 0 or more, an age of exactly staleMs is kept, and so is a name dated
        // after `now`, whose age is negative.
        if (!createdAt || createdAt->msecsTo(now) <= staleMs)
            continue;
        try {
            fs.remove(fs.join({folder, name}));
            ++removed;
        } catch (const std::exception&) {
            // Perhaps its writer finished and renamed it just now.
        }
    }
    return removed;
}

} // namespace plyx
