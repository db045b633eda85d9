/*
 * Turns paths into a form that can be compared, and names the application's folders. resolvePath
 * walks a path one component at a time, keeping the resolved part in one variable and the
 * components still to visit in a queue, and splices link targets into the front of that queue.
 * isSameOrInside then compares two such results as plain text, so it depends on resolution having
 * been done first. Failures are thrown as Error with text built by fileErrorText.
 */
#include "host/Paths.h"

#include "host/Error.h"

#include <QDir>
#include <QStandardPaths>

#include <deque>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace plyx {

namespace {

// POSIX allows 40 links in one lookup; more means a loop.
constexpr int kMaxLinks = 40;

fs::path toFsPath(const QString& path)
{
    return fs::path(path.toStdU16String());
}

QString fromFsPath(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

QString reasonOf(const std::error_code& ec)
{
    return QString::fromStdString(ec.message());
}

// Puts the components of a relative path ahead of those still waiting, in their own order. Empty
// parts, such as the one a trailing slash yields, and "." are dropped; ".." stays for the caller
// to apply.
void pushFront(std::deque<fs::path>& pending, const fs::path& relative)
{
    std::deque<fs::path> parts;
    for (const fs::path& part : relative) {
        if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

} // namespace

QString appFolderName()
{
    return QStringLiteral("Плайксора");
}

QString competitionsFolderName()
{
    return QStringLiteral("Соревнования");
}

QString backupsFolderName()
{
    return QStringLiteral("Резервные копии");
}

QString documentsFolder()
{
    const QString home = qEnvironmentVariable("PLYXORA_HOME");
    // A relative value is taken from the current working directory.
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString appFolder()
{
    return documentsFolder() + QLatin1Char('/') + appFolderName();
}

QString resolvePath(const QString& path, LastLink last)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(toFsPath(path), ec);
    if (ec)
        throw Error(fileErrorText(QStringLiteral("Не удалось определить путь"), path, reasonOf(ec)));

    fs::path result = absolute.root_path();
    std::deque<fs::path> pending;
    pushFront(pending, absolute.relative_path());

    // Once a component is missing nothing below it exists either, so the rest
    // is joined without asking the file system.
    bool existing = true;
    int links = 0;
    while (!pending.empty()) {
        const fs::path part = pending.front();
        pending.pop_front();
        if (part == "..") {
            // `result` holds only real directories (links already replaced),
            // so its lexical parent is its physical parent.
            if (result != result.root_path())
                result = result.parent_path();
            continue;
        }
        fs::path next = result / part;
        if (!existing) {
            result = std::move(next);
            continue;
        }
        const fs::file_status status = fs::symlink_status(next, ec);
        // Tested before ec, because a missing component may also set ec, and here that is a normal
        // outcome rather than an error.
        if (status.type() == fs::file_type::not_found) {
            existing = false;
            result = std::move(next);
            continue;
        }
        if (ec)
            throw Error(fileErrorText(QStringLiteral("Не удалось определить путь"), path, reasonOf(ec)));
        const bool isLast = pending.empty();
        // With LastLink::Keep a link is left alone only when nothing follows it; in "link/file" it
        // is still replaced.
        if (fs::is_symlink(status) && (!isLast || last == LastLink::Follow)) {
            if (++links > kMaxLinks) {
                const std::error_code loop = std::make_error_code(std::errc::too_many_symbolic_link_levels);
                throw Error(fileErrorText(QStringLiteral("Не удалось определить путь"), path, reasonOf(loop)));
            }
            const fs::path target = fs::read_symlink(next, ec);
            if (ec)
                throw Error(fileErrorText(QStringLiteral("Не удалось определить путь"), path, reasonOf(ec)));
            // A relative target starts from the link's own directory, which result still holds
            // because next was not stored. For /a/link/f with link -> ../b, the queue becomes
            // "..", "b", "f" and the result /b/f. An absolute target restarts from its root.
            if (target.is_absolute())
                result = target.root_path();
            pushFront(pending, target.relative_path());
            continue;
        }
        result = std::move(next);
    }
    return fromFsPath(result);
}

bool isSameOrInside(const QString& path, const QString& folder)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    const QString p = QDir::fromNativeSeparators(path);
    QString f = QDir::fromNativeSeparators(folder);
    if (p.compare(f, cs) == 0)
        return true;
    // The added slash makes "/x/a" match as "/x/a/", which "/x/ab" does not start with. A root
    // such as "/" already ends in one.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return p.startsWith(f, cs);
}

QString fileErrorText(const QString& what, const QString& path, const QString& reason)
{
    // The three-argument arg() substitutes in a single pass, so a "%3" inside a path stays as
    // text.
    return QStringLiteral("%1 «%2»: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

} // namespace plyx
