#pragma once

#include "host/DialogService.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace plyx {

class AccessRule;

// The real dialogs: QFileDialog and QMessageBox, modal to the parent window.
// Every path the user picks is granted in the shared AccessRule before it is
// returned, so the file services will accept it.
//
// User-interface thread only.
class QtDialogService final : public DialogService {
public:
    explicit QtDialogService(std::shared_ptr<AccessRule> rule, QWidget* parent = nullptr);

    // The window the dialogs are modal to; may be null or destroyed later.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    QStringList openDialog(const QString& title, const std::vector<FileFilter>& filters,
                           const QString& defaultPath, bool allowSeveral, bool pickDirectory) override;
    std::optional<QString> saveDialog(const QString& title, const std::vector<FileFilter>& filters,
                                      const QString& defaultPath) override;
    QString messageDialog(const QString& message, const QString& title, MessageKind kind,
                          const MessageButtons& buttons) override;

private:
    std::shared_ptr<AccessRule> m_rule;
    QPointer<QWidget> m_parent;
};

} // namespace plyx
