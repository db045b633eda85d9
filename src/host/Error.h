#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace plyx {

// The one exception type of the program: it carries the Russian text shown to
// the user. Named kinds (FileKindError, FileLockedError, …) derive from it so
// callers can tell them apart by type.
class Error : public std::exception {
public:
    explicit Error(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Something already has the name an exclusive create or rename was to take;
// nothing was changed.
class FileExistsError : public Error {
public:
    explicit FileExistsError(const QString& path);
};

} // namespace plyx
