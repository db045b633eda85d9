#include "host/QtShellService.h"

#include "host/Error.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace plyx {

void QtShellService::openPath(const QString& path)
{
    if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Error(QStringLiteral("Не удалось открыть файл «%1»").arg(QDir::toNativeSeparators(path)));
}

void QtShellService::openUrl(const QString& url)
{
    // Strict parsing: a malformed link is refused here rather than guessed at.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || !QDesktopServices::openUrl(parsed))
        throw Error(QStringLiteral("Не удалось открыть ссылку %1").arg(url));
}

} // namespace plyx
