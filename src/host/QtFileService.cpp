#include "host/QtFileService.h"

#include "host/AccessRule.h"
#include "host/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace plyx {

namespace {

fs::path toFsPath(const QString& path)
{
    return fs::path(path.toStdU16String());
}

QString fromFsPath(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

QString reasonOf(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

QString reasonOf(const std::error_code& ec)
{
    return QString::fromStdString(ec.message());
}

// Forces the file's data out of the OS cache; returns 0 or an errno value.
int syncFile(int handle)
{
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0 ? 0 : errno;
#else
    return ::fsync(handle) == 0 ? 0 : errno;
#endif
}

// A rename is only durable once the folder holding the name is synced too.
// Windows has no such call (MoveFileEx already writes through); some file
// systems reject fsync on a folder (EINVAL), which is not a failure of ours.
int syncFolderAt(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return 0;
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && error != EINVAL)
        return error;
    return 0;
#endif
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Writes all bytes to an open file, forces them to the disk and closes it.
void writeAndSync(QFile& file, const QString& path, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(fileErrorText(QStringLiteral("Не удалось записать файл"), path, file.errorString()));
    if (const int error = syncFile(file.handle()); error != 0)
        throw Error(fileErrorText(QStringLiteral("Не удалось записать файл на диск"), path, reasonOf(error)));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Error(fileErrorText(QStringLiteral("Не удалось закрыть файл"), path, file.errorString()));
}

// Syncs the folders of both ends of a rename, each once.
void syncRenameFolders(const QString& source, const QString& target)
{
    QStringList folders{parentOf(target)};
    if (parentOf(source) != folders.front())
        folders.append(parentOf(source));
    for (const QString& folder : std::as_const(folders)) {
        if (const int error = syncFolderAt(folder); error != 0)
            throw Error(fileErrorText(QStringLiteral("Не удалось записать папку на диск"), folder, reasonOf(error)));
    }
}

// Renames without replacing: 0, EEXIST when `target` exists, or another errno.
int renameNoReplace(const QString& source, const QString& target)
{
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target.
    const QString from = QDir::toNativeSeparators(source);
    const QString to = QDir::toNativeSeparators(target);
    if (::MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                      MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EIO;
#else
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // File systems without the flag: a hard link is just as exclusive.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0)
        return errno; // published, but the old name stays too
    return 0;
#endif
}

[[noreturn]] void failTrash(const QString& reason)
{
    throw Error(QStringLiteral("Error during a `trash` operation: ") + reason);
}

// Qt 6.4 on freedesktop systems falls back to the working directory as the
// "trash" when it cannot set up the real one (for instance when the user's
// data folder does not exist yet), reporting success with a relative path.
// Creating the data folder first avoids the common case; the check after the
// call catches the rest and puts the file back.
void prepareTrash()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
#endif
}

void undoMisplacedTrash(const QString& misplaced, const QString& original)
{
    const QFileInfo moved(misplaced);
    std::error_code ec;
    fs::rename(toFsPath(moved.absoluteFilePath()), toFsPath(original), ec);
    if (ec) {
        failTrash(QStringLiteral("no trash folder could be set up, and the file was left at %1: %2")
                      .arg(QDir::toNativeSeparators(moved.absoluteFilePath()), reasonOf(ec)));
    }
    QDir filesDir = moved.absoluteDir();
    QDir infoDir(filesDir.absoluteFilePath(QStringLiteral("../info")));
    infoDir.remove(moved.fileName() + QStringLiteral(".trashinfo"));
    // Only removes them when empty, i.e. when Qt created them just now.
    const QString infoPath = infoDir.absolutePath();
    const QString filesPath = filesDir.absolutePath();
    QDir().rmdir(infoPath);
    QDir().rmdir(filesPath);
    failTrash(QStringLiteral("no trash folder could be set up"));
}

} // namespace

QtFileService::QtFileService(std::shared_ptr<const AccessRule> rule)
    : m_rule(std::move(rule))
{
}

QString QtFileService::allowed(const QString& path, LastLink last) const
{
    const QString resolved = resolvePath(path, last);
    const QString root = resolvePath(appFolder());
    if (isSameOrInside(resolved, root) || (m_rule && m_rule->isGranted(resolved)))
        return resolved;
    throw Error(QStringLiteral("Доступ к файлу запрещён: ") + QDir::toNativeSeparators(path));
}

QString QtFileService::documentsFolder()
{
    return plyx::documentsFolder();
}

QString QtFileService::separator()
{
    return QString(QDir::separator());
}

bool QtFileService::exists(const QString& path)
{
    const QString target = allowed(path, LastLink::Follow);
    std::error_code ec;
    const bool found = fs::exists(toFsPath(target), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось проверить путь"), path, reasonOf(ec)));
    return found;
}

void QtFileService::createDirectory(const QString& path, bool recursive)
{
    const QString target = allowed(path, LastLink::Follow);
    std::error_code ec;
    if (recursive)
        fs::create_directories(toFsPath(target), ec);
    else
        fs::create_directory(toFsPath(target), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось создать папку"), path, reasonOf(ec)));
    // The new folder's name must survive a crash like a renamed file's does.
    if (const int error = syncFolderAt(parentOf(target)); error != 0)
        throw Error(fileErrorText(QStringLiteral("Не удалось записать папку на диск"), parentOf(target),
                                  reasonOf(error)));
}

QByteArray QtFileService::readFile(const QString& path)
{
    const QString target = allowed(path, LastLink::Follow);
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(fileErrorText(QStringLiteral("Не удалось открыть файл"), path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(fileErrorText(QStringLiteral("Не удалось прочитать файл"), path, file.errorString()));
    return bytes;
}

std::optional<qint64> QtFileService::fileSize(const QString& path)
{
    const QFileInfo info(allowed(path, LastLink::Follow));
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

void QtFileService::writeFile(const QString& path, const QByteArray& bytes)
{
    const QString target = allowed(path, LastLink::Follow);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(fileErrorText(QStringLiteral("Не удалось открыть файл для записи"), path, file.errorString()));
    writeAndSync(file, path, bytes);
    // A file written here is published as it is (an export, a saved copy):
    // without this its new name can vanish in a power cut after success.
    if (const int error = syncFolderAt(parentOf(target)); error != 0)
        throw Error(fileErrorText(QStringLiteral("Не удалось записать папку на диск"), parentOf(target),
                                  reasonOf(error)));
}

void QtFileService::createFile(const QString& path, const QByteArray& bytes)
{
    // The final component is judged as it is: an existing link, even a
    // dangling one, is an existing name and is refused like any other.
    const QString target = allowed(path, LastLink::Keep);
    QFile file(target);
    // NewOnly is the system's exclusive create (O_EXCL, CREATE_NEW).
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        std::error_code ec;
        if (fs::symlink_status(toFsPath(target), ec).type() != fs::file_type::not_found && !ec)
            throw FileExistsError(path);
        throw Error(fileErrorText(QStringLiteral("Не удалось создать файл"), path, file.errorString()));
    }
    writeAndSync(file, path, bytes);
}

void QtFileService::rename(const QString& from, const QString& to)
{
    // Neither end follows a final link: the link itself is renamed or replaced.
    const QString source = allowed(from, LastLink::Keep);
    const QString target = allowed(to, LastLink::Keep);
    // QFile::rename refuses an existing target; POSIX rename replaces it in
    // one step, which is the point of "write temp, then rename".
    std::error_code ec;
    fs::rename(toFsPath(source), toFsPath(target), ec);
    if (ec) {
        throw Error(QStringLiteral("Не удалось переименовать «%1» в «%2»: %3")
                        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), reasonOf(ec)));
    }
    syncRenameFolders(source, target);
}

void QtFileService::renameNew(const QString& from, const QString& to)
{
    const QString source = allowed(from, LastLink::Keep);
    const QString target = allowed(to, LastLink::Keep);
    if (const int error = renameNoReplace(source, target); error == EEXIST) {
        throw FileExistsError(to);
    } else if (error != 0) {
        throw Error(QStringLiteral("Не удалось переименовать «%1» в «%2»: %3")
                        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), reasonOf(error)));
    }
    syncRenameFolders(source, target);
}

void QtFileService::remove(const QString& path)
{
    const QString target = allowed(path, LastLink::Keep);
    QFile file(target);
    if (!file.remove())
        throw Error(fileErrorText(QStringLiteral("Не удалось удалить файл"), path, file.errorString()));
}

void QtFileService::syncFolder(const QString& path)
{
    const QString target = allowed(path, LastLink::Follow);
    if (const int error = syncFolderAt(target); error != 0)
        throw Error(fileErrorText(QStringLiteral("Не удалось записать папку на диск"), path, reasonOf(error)));
}

std::vector<DirEntry> QtFileService::readDirectory(const QString& path)
{
    const QString target = allowed(path, LastLink::Follow);
    std::error_code ec;
    fs::directory_iterator it(toFsPath(target), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось прочитать папку"), path, reasonOf(ec)));
    std::vector<DirEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (status.type() == fs::file_type::not_found)
            continue; // removed while we were listing
        DirEntry entry;
        entry.name = fromFsPath(it->path().filename());
        entry.isSymlink = fs::is_symlink(status);
        entry.isFile = fs::is_regular_file(status);
        entry.isDirectory = fs::is_directory(status);
        entries.push_back(std::move(entry));
    }
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось прочитать папку"), path, reasonOf(ec)));
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

void QtFileService::moveToTrash(const QString& path)
{
    // Its own rule, stricter than the access rule: only a regular file beneath
    // the competitions or the backups folder, judged by canonical forms, never
    // a dialog-picked path, a folder of the application or the registry.
    const QString folder = appFolder();
    std::error_code ec;
    const fs::path canonicalFolder = fs::canonical(toFsPath(folder), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось найти папку приложения"), folder, reasonOf(ec)));
    const fs::file_status given = fs::symlink_status(toFsPath(path), ec);
    const fs::path canonicalPath = ec ? fs::path() : fs::canonical(toFsPath(path), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось найти файл"), path, reasonOf(ec)));
    const QString victim = fromFsPath(canonicalPath);
    const auto strictlyInside = [&](const QString& name) {
        std::error_code missing;
        const fs::path place = fs::canonical(canonicalFolder / toFsPath(name), missing);
        if (missing)
            return false; // a folder that is not there holds nothing
        const QString resolved = fromFsPath(place);
        return victim != resolved && isSameOrInside(victim, resolved);
    };
    if (!fs::is_regular_file(given) || !fs::is_regular_file(fs::symlink_status(canonicalPath, ec)) || ec
        || !(strictlyInside(competitionsFolderName()) || strictlyInside(backupsFolderName())))
        throw Error(QStringLiteral("Удалять можно только файлы приложения"));

    prepareTrash();
    QFile file(victim);
    errno = 0;
    const bool moved = file.moveToTrash();
    const int error = errno;
    if (!moved) {
        // QFile keeps the system's reason in errorString when it has one.
        QString reason = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        if (reason.isEmpty() && error != 0)
            reason = reasonOf(error);
        if (reason.isEmpty())
            reason = QStringLiteral("the system gave no reason");
        failTrash(reason);
    }
    if (QDir::isRelativePath(file.fileName()))
        undoMisplacedTrash(file.fileName(), victim);
}

} // namespace plyx
