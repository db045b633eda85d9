// A lock file as another window, another program or a damaged disk may
// leave it: read, then taken, renewed and released by this window.

#include "FuzzSupport.h"

#include "data/Clock.h"
#include "data/FileSystemBridge.h"
#include "data/Locks.h"
#include "host/Error.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

using namespace plyx;
using namespace Qt::StringLiterals;

namespace {

// Ends the run through abort when a promise does not hold, which the fuzzer records as a crash
// along with the input. Unlike assert, it stays active when NDEBUG is defined.
void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::MemoryFileService files;
    const FileSystemBridge fs(files);
    const QString competition = u"/fuzz/Соревнования/a.plyx"_s;
    const QString lockFile = lockPath(competition);
    files.files[lockFile] = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString me = u"00000000-0000-4000-8000-000000000001"_s;
    // The time stands still at noon, so the same bytes give the same outcome on each run.
    const Clock clock = [] { return QDateTime(QDate(2024, 7, 5), QTime(12, 0), Qt::UTC); };

    // Read before the first take, because a successful acquireLock writes this window's lock over
    // the bytes. The catch below needs the former owner.
    const std::optional<LockInfo> found = readLock(fs, lockFile);
    if (found)
        (void)parseInstant(found->at);

    bool taken = false;
    try {
        acquireLock(fs, competition, me, clock);
        taken = true;
    } catch (const FileLockedError&) {
        // Only a live lock of someone else refuses.
        require(found && found->owner != me, "a lock is refused only for another owner");
    }
    if (!taken) {
        // Compared before the forced take, which replaces the content.
        require(files.files[lockFile] == QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                "a refused lock is left as it was");
        // This call stands outside the try: with the last argument true a refusal is not expected,
        // and a FileLockedError here would escape and end the run.
        acquireLock(fs, competition, me, clock, true);
    }
    // Both ways, the plain take and the forced one, meet here. Renewal must come before removal,
    // since it needs the lock still in place.
    const std::optional<LockInfo> mine = readLock(fs, lockFile);
    require(mine && mine->owner == me, "the lock taken reads back as ours");
    require(refreshLock(fs, competition, me, clock), "our own lock renews");
    removeOwnLock(fs, competition, me);
    require(!files.exists(lockFile), "our own lock is removed");
    return 0;
}
