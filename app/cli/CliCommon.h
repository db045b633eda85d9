#pragma once

// What the commands of plyxora-cli share: the parsed command line, the error
// of a wrong command line, reading and writing the files it names, and the
// seeded random source of the draw.

#include "core/entities.h"
#include "core/startorder.h"
#include "host/Error.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace plyx {

class Database;

namespace cli {

// A wrong command line; reported together with the usage text.
class UsageError : public Error {
public:
    using Error::Error;
};

struct CommandLine {
    QString command;
    QString file;
    std::map<QString, QString> values; // option → value
    QSet<QString> flags;               // options given that take no value

    bool flag(const QString& name) const { return flags.contains(name); }
    bool has(const QString& option) const { return values.contains(option); }
};

// The value of the option; UsageError when it was not given.
const QString& required(const CommandLine& line, const QString& option);

// The whole file; Error naming the path when it is missing or unreadable.
QByteArray readFile(const QString& path);

// The file brought to the current format in memory; the file itself is only read.
struct OpenedFile {
    std::unique_ptr<Database> db;
    int storedVersion = 0;
};

// Throws Error (FileKindError, NewerFormatError, …) for a missing, unreadable,
// foreign, damaged or newer file.
OpenedFile openCompetition(const QString& path);

// All or nothing: the target keeps its old contents when any step fails.
// Throws Error naming the path and the system's reason.
void writeFile(const QString& path, const QByteArray& bytes);

// By row id or by label (compared as search keys); Error when none matches.
Category findCategoryByText(const Database& db, const QString& text);

// Uniform numbers in [0, 1) from splitmix64 seeded with `seed`, so that a
// script can replay a draw: each number advances the state by
// 0x9E3779B97F4A7C15, mixes it, and keeps its top 53 bits as the fraction.
// The program itself draws from systemRandom().
UniformRandom splitMix64Random(std::uint64_t seed);

} // namespace cli
} // namespace plyx
