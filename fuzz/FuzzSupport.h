#pragma once

// What the fuzz targets share: reading the input bytes, opening an image the
// way the program opens a stored file, and walking everything the screens
// and the documents read from an open competition.

#include "host/FileService.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace plyx {
class Database;
}

namespace plyx::fuzz {

// Takes values off the front of the input; past its end everything reads 0.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte();
    std::uint32_t u32();
    std::uint64_t u64();
    // Up to `maxBytes` bytes, decoded as UTF-8 (broken bytes become U+FFFD).
    QString text(std::size_t maxBytes);
    // Whatever is left.
    QByteArray rest();
    bool empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The competition in `bytes` as the program opens a stored file: identity,
// schema of its own, migrations in memory and the stored ranges. Null when
// the program refuses the file with one of its own errors; any other failure
// escapes as a finding.
std::unique_ptr<Database> openCompetitionImage(const QByteArray& bytes);
// The same for the registry.
std::unique_ptr<Database> openRegistryImage(const QByteArray& bytes);

enum class Documents {
    None,   // only the reads of the screens
    Model,  // also build every document in memory
    Layout, // also lay every PDF out and write every workbook and DOCX
};

// The depth chosen by PLYX_FUZZ_DOCUMENTS ("none", "model" or "layout"),
// else `fallback`.
Documents documentsFromEnvironment(Documents fallback);

// Everything a screen or a document reads from the open competition.
// Errors of the program's own (plyx::Error) stop nothing: a screen shows them.
void readCompetitionEverything(const Database& db, Documents documents);

// A PDF layout needs the fonts of a GUI application; made once, offscreen.
void ensureGuiApplication();

// Files in memory, for the lock reader and writer.
class MemoryFileService final : public FileService {
public:
    std::map<QString, QByteArray> files;

    QString documentsFolder() override;
    QString separator() override;
    bool exists(const QString& path) override;
    void createDirectory(const QString& path, bool recursive) override;
    QByteArray readFile(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    void rename(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    std::vector<DirEntry> readDirectory(const QString& path) override;
    void moveToTrash(const QString& path) override;
};

} // namespace plyx::fuzz
