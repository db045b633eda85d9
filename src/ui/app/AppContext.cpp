/*
 * Turns a successful save into a notification that offers to open the file, and supplies the
 * exception for a missing context.
 */
#include "ui/app/AppContext.h"

#include "host/HostServices.h"
#include "host/ShellService.h"

#include <stdexcept>

namespace plyx::ui {

void missingAppContext()
{
    throw std::logic_error("AppContext не подключён");
}

void AppContext::saved(const QString& message, const QString& path)
{
    // The action runs after this call has returned: path is captured by value, shell and ctx as
    // pointers that must still be valid then.
    ShellService* shell = host.shell;
    AppContext* ctx = this;
    toast(message, ToastKind::Info, ToastAction{QStringLiteral("Открыть"), [shell, ctx, path] {
                                                    try {
                                                        shell->openPath(path);
                                                    } catch (...) {
                                                        ctx->error(QStringLiteral("Не удалось открыть файл"));
                                                    }
                                                }});
}

} // namespace plyx::ui
