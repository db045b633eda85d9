#pragma once

#include "host/FileService.h"

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace plyx::test {

// A FileService that passes every call to a real one until told to fail.
// Storage tests use it to prove that a failed save leaves the stored file as
// it was: fail the write of the temporary file (optionally after part of the
// bytes reached it, like a full disk), the rename that publishes it, a remove
// or a read.
//
// A failing call throws Error with the usual file-error shape
// ("Не удалось записать файл «…»: No space left on device"). Except for a
// partial write, a failing call does not reach the inner service.
// Thread safety: all members may be called from any thread.
class FaultyFileService final : public FileService {
public:
    enum class Op { Exists, CreateDirectory, Read, Write, Rename, Remove, ReadDirectory, MoveToTrash };

    struct Fault {
        QString reason = QStringLiteral("No space left on device");
        // Write only: this many leading bytes are written before the failure.
        std::optional<qsizetype> bytesWritten;
        // Only calls whose path (either path of a rename) ends with this.
        QString pathSuffix;
        // How many matching calls fail; a negative count fails all of them.
        int times = 1;
    };

    struct Call {
        Op op;
        QString path;
        QString target; // rename only
        bool failed = false;
    };

    explicit FaultyFileService(FileService& inner);

    // TEST hooks.
    void inject(Op op, Fault fault);
    void failNextWrite(std::optional<qsizetype> bytesWritten = std::nullopt);
    void failNextRename();
    void failNextRemove();
    void failNextRead();
    void clearFaults();

    std::vector<Call> calls() const;
    int count(Op op) const;

    QString documentsFolder() override;
    QString separator() override;
    bool exists(const QString& path) override;
    void createDirectory(const QString& path, bool recursive) override;
    QByteArray readFile(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    void rename(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    // Passed on, not recorded: no test fails it yet.
    void syncFolder(const QString& path) override;
    std::vector<DirEntry> readDirectory(const QString& path) override;
    void moveToTrash(const QString& path) override;

private:
    struct Armed {
        Op op;
        Fault fault;
    };

    // Records the call and, when a fault matches, consumes it and returns it.
    std::optional<Fault> record(Op op, const QString& path, const QString& target = {});

    FileService& m_inner;
    mutable std::mutex m_mutex;
    std::vector<Armed> m_faults;  // guarded by m_mutex
    std::vector<Call> m_calls;    // guarded by m_mutex
};

} // namespace plyx::test
