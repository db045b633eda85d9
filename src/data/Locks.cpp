#include "data/Locks.h"

#include "data/FileSystemBridge.h"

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

} // namespace

FileLockedError::FileLockedError()
    : Error(QStringLiteral("Соревнование уже открыто в другом окне приложения"))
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
    nlohmann::ordered_json json;
    json["owner"] = owner.toStdString();
    json["at"] = instantText(clock()).toStdString();
    const std::string text = json.dump();
    fs.writeFile(lockFile, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void acquireLock(const FileSystemBridge& fs, const QString& path, const QString& owner, const Clock& clock,
                 bool force)
{
    const QString file = lockPath(path);
    const auto lock = readLock(fs, file);
    if (heldByOther(lock, owner) && !force) {
        // A time stamp that is not an instant cannot prove the holder alive.
        if (const auto at = parseInstant(lock->at); at && at->msecsTo(clock()) <= kLockStaleMs)
            throw FileLockedError();
    }
    writeLock(fs, file, owner, clock);
}

void refreshLock(const FileSystemBridge& fs, const QString& path, const QString& owner, const Clock& clock)
{
    const QString file = lockPath(path);
    if (heldByOther(readLock(fs, file), owner))
        return;
    writeLock(fs, file, owner, clock);
}

void removeOwnLock(const FileSystemBridge& fs, const QString& path, const QString& owner)
{
    const QString file = lockPath(path);
    if (heldByOther(readLock(fs, file), owner))
        return;
    if (fs.exists(file))
        fs.remove(file);
}

} // namespace plyx
