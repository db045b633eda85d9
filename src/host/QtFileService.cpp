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
#else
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
int syncFolder(const QString& folder)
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

void QtFileService::writeFile(const QString& path, const QByteArray& bytes)
{
    const QString target = allowed(path, LastLink::Follow);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(fileErrorText(QStringLiteral("Не удалось открыть файл для записи"), path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(fileErrorText(QStringLiteral("Не удалось записать файл"), path, file.errorString()));
    if (const int error = syncFile(file.handle()); error != 0)
        throw Error(fileErrorText(QStringLiteral("Не удалось записать файл на диск"), path, reasonOf(error)));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Error(fileErrorText(QStringLiteral("Не удалось закрыть файл"), path, file.errorString()));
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
    QStringList folders{parentOf(target)};
    if (parentOf(source) != folders.front())
        folders.append(parentOf(source));
    for (const QString& folder : std::as_const(folders)) {
        if (const int error = syncFolder(folder); error != 0)
            throw Error(fileErrorText(QStringLiteral("Не удалось записать папку на диск"), folder, reasonOf(error)));
    }
}

void QtFileService::remove(const QString& path)
{
    const QString target = allowed(path, LastLink::Keep);
    QFile file(target);
    if (!file.remove())
        throw Error(fileErrorText(QStringLiteral("Не удалось удалить файл"), path, file.errorString()));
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
    // Its own rule, stricter than the access rule: only the application's
    // files, judged by their canonical form, never a dialog-picked path.
    const QString folder = appFolder();
    std::error_code ec;
    const fs::path canonicalFolder = fs::canonical(toFsPath(folder), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось найти папку приложения"), folder, reasonOf(ec)));
    const fs::path canonicalPath = fs::canonical(toFsPath(path), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось найти файл"), path, reasonOf(ec)));
    const QString victim = fromFsPath(canonicalPath);
    if (!isSameOrInside(victim, fromFsPath(canonicalFolder)))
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
