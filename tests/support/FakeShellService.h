#pragma once

#include "host/ShellService.h"

#include <QStringList>

#include <optional>

namespace plyx::test {

// Records what the code asked the desktop to open; can be told to refuse the
// next request the way the real desktop does (an Error with the given text).
class FakeShellService final : public ShellService {
public:
    // TEST hook: the next openPath or openUrl throws Error(message) and is
    // not recorded as opened.
    void failNextOpen(QString message);

    const QStringList& openedPaths() const { return m_paths; }
    const QStringList& openedUrls() const { return m_urls; }

    void openPath(const QString& path) override;
    void openUrl(const QString& url) override;

private:
    void throwIfFailing();

    QStringList m_paths;
    QStringList m_urls;
    std::optional<QString> m_failure;
};

} // namespace plyx::test
