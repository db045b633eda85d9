/*
 * Sits in front of another FileService and makes chosen calls fail on request. Tests arm faults,
 * which wait in a list; a file operation first goes through record(), which logs it and looks for
 * a matching fault, and then either throws or forwards to the inner service. The mutex guards the
 * fault list and the call log, and is released before the inner service runs, so slow file work
 * does not block other threads.
 */
#include "support/FaultyFileService.h"

#include "host/Error.h"
#include "host/Paths.h"

#include <algorithm>
#include <utility>

namespace plyx::test {

namespace {

QString actionText(FaultyFileService::Op op)
{
    using Op = FaultyFileService::Op;
    switch (op) {
    case Op::Exists:
        return QStringLiteral("Не удалось проверить путь");
    case Op::CreateDirectory:
        return QStringLiteral("Не удалось создать папку");
    case Op::Read:
        return QStringLiteral("Не удалось прочитать файл");
    case Op::Write:
        return QStringLiteral("Не удалось записать файл");
    case Op::Rename:
        return QStringLiteral("Не удалось переименовать файл");
    case Op::Remove:
        return QStringLiteral("Не удалось удалить файл");
    case Op::ReadDirectory:
        return QStringLiteral("Не удалось прочитать папку");
    case Op::MoveToTrash:
        return QStringLiteral("Error during a `trash` operation");
    }
    // With no default case a compiler can warn about an unhandled enumerator; this return covers
    // values outside the enum.
    return {};
}

// Replaces only the reason, so the fault keeps the defaults: any path, one failure, no partial
// write.
FaultyFileService::Fault faultBecause(const QString& reason)
{
    FaultyFileService::Fault fault;
    fault.reason = reason;
    return fault;
}

[[noreturn]] void fail(FaultyFileService::Op op, const QString& path, const FaultyFileService::Fault& fault)
{
    throw Error(fileErrorText(actionText(op), path, fault.reason));
}

} // namespace

FaultyFileService::FaultyFileService(FileService& inner)
    : m_inner(inner)
{
}

void FaultyFileService::inject(Op op, Fault fault)
{
    const std::lock_guard lock(m_mutex);
    // Faults are tried in the order they were armed, so two failNextWrite() calls make the next
    // two writes fail, using the first fault's settings first.
    m_faults.push_back({op, std::move(fault)});
}

void FaultyFileService::failNextWrite(std::optional<qsizetype> bytesWritten)
{
    Fault fault;
    fault.bytesWritten = bytesWritten;
    inject(Op::Write, std::move(fault));
}

void FaultyFileService::failNextRename()
{
    inject(Op::Rename, faultBecause(QStringLiteral("Input/output error")));
}

void FaultyFileService::failNextRemove()
{
    inject(Op::Remove, faultBecause(QStringLiteral("Permission denied")));
}

void FaultyFileService::failNextRead()
{
    inject(Op::Read, faultBecause(QStringLiteral("Input/output error")));
}

void FaultyFileService::clearFaults()
{
    const std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<FaultyFileService::Call> FaultyFileService::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

int FaultyFileService::count(Op op) const
{
    const std::lock_guard lock(m_mutex);
    // Failed calls count too, since record() logs them like the others.
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [op](const Call& c) { return c.op == op; }));
}

// Runs before the inner call, so an error thrown by the inner service itself still leaves an entry
// with failed set to false. The search and the countdown share one lock, so two threads cannot
// both use up the last failure of a fault.
std::optional<FaultyFileService::Fault> FaultyFileService::record(Op op, const QString& path, const QString& target)
{
    const std::lock_guard lock(m_mutex);
    std::optional<Fault> hit;
    const auto matches = [&](const Armed& armed) {
        if (armed.op != op)
            return false;
        const QString& suffix = armed.fault.pathSuffix;
        // A rename can match by its source or its target; the other operations pass no target.
        return suffix.isEmpty() || path.endsWith(suffix) || (!target.isEmpty() && target.endsWith(suffix));
    };
    const auto it = std::find_if(m_faults.begin(), m_faults.end(), matches);
    if (it != m_faults.end()) {
        // Copied before the countdown, because erasing the entry would invalidate the iterator.
        hit = it->fault;
        // With times = 2 the first match leaves 1 and the second erases the entry. A count of zero
        // or below is not decremented, so that fault stays armed until clearFaults().
        if (it->fault.times > 0 && --it->fault.times == 0)
            m_faults.erase(it);
    }
    m_calls.push_back({op, path, target, hit.has_value()});
    return hit;
}

QString FaultyFileService::documentsFolder()
{
    return m_inner.documentsFolder();
}

QString FaultyFileService::separator()
{
    return m_inner.separator();
}

bool FaultyFileService::exists(const QString& path)
{
    if (const auto fault = record(Op::Exists, path))
        fail(Op::Exists, path, *fault);
    return m_inner.exists(path);
}

void FaultyFileService::createDirectory(const QString& path, bool recursive)
{
    if (const auto fault = record(Op::CreateDirectory, path))
        fail(Op::CreateDirectory, path, *fault);
    m_inner.createDirectory(path, recursive);
}

QByteArray FaultyFileService::readFile(const QString& path)
{
    if (const auto fault = record(Op::Read, path))
        fail(Op::Read, path, *fault);
    return m_inner.readFile(path);
}

void FaultyFileService::writeFile(const QString& path, const QByteArray& bytes)
{
    // With bytesWritten = 4 and ten bytes of data, the inner service stores the first four before
    // the throw. A negative count is clamped to zero and leaves an empty file, while nullopt
    // leaves the stored file untouched.
    if (const auto fault = record(Op::Write, path)) {
        // A full disk leaves the start of the data behind, not nothing.
        if (fault->bytesWritten)
            m_inner.writeFile(path, bytes.left(std::max<qsizetype>(0, *fault->bytesWritten)));
        fail(Op::Write, path, *fault);
    }
    m_inner.writeFile(path, bytes);
}

void FaultyFileService::rename(const QString& from, const QString& to)
{
    // The error text names the source path even when the fault matched the target.
    if (const auto fault = record(Op::Rename, from, to))
        fail(Op::Rename, from, *fault);
    m_inner.rename(from, to);
}

void FaultyFileService::remove(const QString& path)
{
    if (const auto fault = record(Op::Remove, path))
        fail(Op::Remove, path, *fault);
    m_inner.remove(path);
}

void FaultyFileService::syncFolder(const QString& path)
{
    m_inner.syncFolder(path);
}

std::vector<DirEntry> FaultyFileService::readDirectory(const QString& path)
{
    if (const auto fault = record(Op::ReadDirectory, path))
        fail(Op::ReadDirectory, path, *fault);
    return m_inner.readDirectory(path);
}

void FaultyFileService::moveToTrash(const QString& path)
{
    if (const auto fault = record(Op::MoveToTrash, path))
        fail(Op::MoveToTrash, path, *fault);
    m_inner.moveToTrash(path);
}

} // namespace plyx::test
