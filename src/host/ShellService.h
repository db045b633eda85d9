#pragma once

#include <QString>

namespace plyx {

// Hands a file or a link to the desktop: the file opens in the application
// the system associates with its type, a link in the default browser.
//
// Both return once the request is handed over (not when the other program
// has finished) and throw Error when the desktop refuses it.
// Thread safety: call from the user-interface thread only.
class ShellService {
public:
    virtual ~ShellService() = default;

    virtual void openPath(const QString& path) = 0;
    virtual void openUrl(const QString& url) = 0;

protected:
    ShellService() = default;
    ShellService(const ShellService&) = default;
    ShellService& operator=(const ShellService&) = default;
};

} // namespace plyx
