/*
 * Refused requests throw before anything is appended, so the path and URL lists hold accepted
 * requests only.
 */
#include "support/FakeShellService.h"

#include "host/Error.h"

#include <utility>

namespace plyx::test {

void FakeShellService::failNextOpen(QString message)
{
    m_failure = std::move(message);
}

void FakeShellService::throwIfFailing()
{
    if (!m_failure)
        return;
    const QString message = std::move(*m_failure);
    // A moved-from optional still holds a value, so without this reset the next request would
    // throw too.
    m_failure.reset();
    throw Error(message);
}

void FakeShellService::openPath(const QString& path)
{
    throwIfFailing();
    m_paths.append(path);
}

void FakeShellService::openUrl(const QString& url)
{
    throwIfFailing();
    m_urls.append(url);
}

} // namespace plyx::test
