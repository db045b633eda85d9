#include "data/Locks.h"

#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/TempFiles.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QStringDecoder>

#include <string>

namespace plyx {
namespace {

std::optional<LockInfo> parseLock(const QByteArray& bytes)
{
    // Strict UTF-8: a lock with broken bytes is as good as no lock.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const std::string utf8 = text.toStdString();
    const auto json = nlohmann::ordered_json::parse(utf8, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto owner = json.find("owner");
    const auto at = json.find("at");
    if (owner == json.end() || at == json.end() || !owner->is_string() || !at->is_string())
        return std::nullopt;
    return LockInfo{QString::fromStdString(owner->get<std::string>()), QString::fromStdString(at->get<std::string>())};
}

bool heldByOther(const std::optional<LockInfo>& lock, const QString& owner)
{
    return lock && lock->owner != owner;
}

QByteArray lockBytes(const QString& owner, const QDateTime& now)
{
    nlohmann::ordered_json json;
    json["owner"] = owner.toStdString();
    json["at"] = instantText(now).toStdString();
    const std::string text = json.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether something has the lock's name. When that cannot be told, assume it
// does: replacing a lock is always allowed, creating one must be exclusive.
bool lockPresent(const FileSystemBridge& fs, const QString& lockFile)
{
    try {
        return fs.exists(lockFile);
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

FileLockedError::FileLockedError()
    : Error(QStringLiteral("Соревнование уже открыто в другом окне приложения"))
{
}

LockTakenOverError::LockTakenOverError()
    : Error(QStringLiteral("Соревнование открыто в другом окне приложения: изменения этого окна в файл больше не "
                           "записываются. Сохраните их копией."))
{
}

QString lockPath(const QString& path)
{
    return path + QStringLiteral(".lock");
}

std::optional<LockInfo> readLock(const FileSystemBridge& fs, const QString& lockFile)
{
    try {
        if (!fs.exists(lockFile))
            return std::nullopt;
        return parseLock(fs.readFile(lockFile));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeLock(const FileSystemBridge& fs, const QString& lockFile, const QString& owner, const Clock& clock)
{
    // Through a temporary file and a rename: a reader sees the old lock or the
    // new one, never a half-written one that would look like no lock at all.
    const QDateTime now = clock();
    writeAtomically(fs, lockFile, lockBytes(owner, now), now);
}

void createLock(const FileSystemBridge& fs, const QString& lockFile, const QString& owner, const Clock& clock)
{
    const QDateTime now = clock();
    const QString temporary = writeTemporary(fs, lockFile, lockBytes(owner, now), now);
    try {
        fs.renameNew(temporary, lockFile);
    } catch (...) {
        removeQuietly(fs, temporary);
        throw;
    }
}

void acquireLock(const FileSystemBridge& fs, const QString& path, const QString& owner, const Clock& clock,
                 bool force)
{
    const QString file = lockPath(path);
    const bool present = lockPresent(fs, file);
    const auto lock = present ? readLock(fs, file) : std::nullopt;
    if (heldByOther(lock, owner) && !force) {
        // A time stamp that is not an instant cannot prove the holder alive.
        if (const auto at = parseInstant(lock->at); at && at->msecsTo(clock()) <= kLockStaleMs)
            throw FileLockedError();
    }
    if (present) {
        writeLock(fs, file, owner, clock);
    } else {
        try {
            createLock(fs, file, owner, clock);
        } catch (const FileExistsError&) {
            // Another window took the free competition since we looked.
            if (!force)
                throw FileLockedError();
            writeLock(fs, file, owner, clock);
        }
    }
    // Two windows that both judged the lock free or stale both replace it;
    // the one whose lock is not the one on disk now must back off.
    if (heldByOther(readLock(fs, file), owner))
        throw FileLockedError();
}

bool refreshLock(const FileSystemBridge& fs, const QString& path, const QString& owner, const Clock& clock)
{
    const QString file = lockPath(path);
    if (!lockPresent(fs, file)) {
        try {
            createLock(fs, file, owner, clock);
        } catch (const FileExistsError&) {
            // Another window created it meanwhile: it is theirs now.
            return !heldByOther(readLock(fs, file), owner);
        }
        return true;
    }
    if (heldByOther(readLock(fs, file), owner))
        return false;
    writeLock(fs, file, owner, clock);
    return true;
}

void removeOwnLock(const FileSystemBridge& fs, const QString& path, const QString& owner)
{
    const QString file = lockPath(path);
    if (heldByOther(readLock(fs, file), owner))
        return;
    if (!fs.exists(file))
        return;
    fs.remove(file);
    // Without this a power cut can bring the lock back, and the next start
    // would find the competition open elsewhere until the lock goes stale.
    fs.syncFolderOf(file);
}

} // namespace plyx
