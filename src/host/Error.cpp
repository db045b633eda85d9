/*
 * Builds the texts that errors carry.
 */
#include "host/Error.h"

#include "host/Paths.h"

#include <QDir>

#include <utility>

namespace plyx {

// m_utf8 reads m_message, not the moved-from parameter, so m_message must stay declared first.
Error::Error(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

FileExistsError::FileExistsError(const QString& path)
    : Error(fileErrorText(QStringLiteral("Не удалось создать файл"), QDir::toNativeSeparators(path),
                          QStringLiteral("File exists")))
{
}

} // namespace plyx
