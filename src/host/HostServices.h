#pragma once

#include <memory>

class QWidget;

namespace plyx {

class AccessRule;
class DialogService;
class FileService;
class ShellService;
class QtDialogService;
class QtFileService;
class QtShellService;

// What the rest of the program receives of the host: the three services,
// borrowed. Whoever builds it keeps the services alive for as long as it is
// used (QtHostServices for the real ones, a test fixture for fakes).
struct HostServices {
    FileService* files = nullptr;
    DialogService* dialogs = nullptr;
    ShellService* shell = nullptr;
};

// Owns the real services, wired to one AccessRule so that paths picked in a
// dialog become writable by the file service. One per application run.
class QtHostServices {
public:
    explicit QtHostServices(QWidget* dialogParent = nullptr);
    ~QtHostServices();
    QtHostServices(const QtHostServices&) = delete;
    QtHostServices& operator=(const QtHostServices&) = delete;

    HostServices services() const;
    const std::shared_ptr<AccessRule>& accessRule() const { return m_rule; }
    // Dialogs are modal to this window from now on.
    void setDialogParent(QWidget* parent);

private:
    std::shared_ptr<AccessRule> m_rule;
    std::unique_ptr<QtFileService> m_files;
    std::unique_ptr<QtDialogService> m_dialogs;
    std::unique_ptr<QtShellService> m_shell;
};

} // namespace plyx
