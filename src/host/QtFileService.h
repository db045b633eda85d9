#pragma once

#include "host/FileService.h"
#include "host/Paths.h"

#include <memory>

namespace plyx {

class AccessRule;

// The real file services.
//
// Access rule: a path is served when, resolved through links, "." and "..",
// it is the application folder (<documents>/Плайксора) or lies beneath it, or
// when the shared AccessRule holds it because the user picked it in a dialog.
// Anything else throws Error("Доступ к файлу запрещён: …") before the file
// system is touched. The resolved path is the one operated on, so what was
// judged is what is changed.
//
// Stateless apart from the shared rule: safe to call from several threads.
class QtFileService final : public FileService {
public:
    explicit QtFileService(std::shared_ptr<const AccessRule> rule);

    QString documentsFolder() override;
    QString separator() override;
    bool exists(const QString& path) override;
    void createDirectory(const QString& path, bool recursive) override;
    QByteArray readFile(const QString& path) override;
    std::optional<qint64> fileSize(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    void createFile(const QString& path, const QByteArray& bytes) override;
    void rename(const QString& from, const QString& to) override;
    void renameNew(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    void syncFolder(const QString& path) override;
    std::vector<DirEntry> readDirectory(const QString& path) override;
    void moveToTrash(const QString& path) override;

private:
    // The resolved path when the access rule allows it; throws otherwise.
    QString allowed(const QString& path, LastLink last) const;

    std::shared_ptr<const AccessRule> m_rule;
};

} // namespace plyx
