/*
 * Builds the file and dialog services on one shared rule object, plus a shell service without it,
 * and lends all three as raw pointers valid while the owner lives.
 */
#include "host/HostServices.h"

#include "host/AccessRule.h"
#include "host/QtDialogService.h"
#include "host/QtFileService.h"
#include "host/QtShellService.h"

namespace plyx {

QtHostServices::QtHostServices(QWidget* dialogParent)
    : m_rule(std::make_shared<AccessRule>())
    , m_files(std::make_unique<QtFileService>(m_rule))
    , m_dialogs(std::make_unique<QtDialogService>(m_rule, dialogParent))
    , m_shell(std::make_unique<QtShellService>())
{
}

// Defined where the service types are complete, since unique_ptr must delete them.
QtHostServices::~QtHostServices() = default;

HostServices QtHostServices::services() const
{
    return {m_files.get(), m_dialogs.get(), m_shell.get()};
}

void QtHostServices::setDialogParent(QWidget* parent)
{
    m_dialogs->setParentWindow(parent);
}

} // namespace plyx
