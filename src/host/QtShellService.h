#pragma once

#include "host/ShellService.h"

namespace plyx {

// ShellService over QDesktopServices. No state; user-interface thread only.
class QtShellService final : public ShellService {
public:
    void openPath(const QString& path) override;
    void openUrl(const QString& url) override;
};

} // namespace plyx
