#include "host/AccessRule.h"

#include "host/Error.h"
#include "host/Paths.h"

#include <QDir>

namespace plyx {

QStringList AccessRule::resolvedForms(const QString& path)
{
    QStringList forms;
    for (const LastLink last : {LastLink::Follow, LastLink::Keep}) {
        try {
            forms.append(resolvePath(path, last));
        } catch (const Error&) {
            // The path cannot be examined now (no permission, a link loop);
            // grant its plain absolute form, which the access check will
            // resolve the same way if the obstacle persists.
            forms.append(QDir::cleanPath(QDir(path).absolutePath()));
        }
    }
    forms.removeDuplicates();
    return forms;
}

void AccessRule::grantPath(const QString& path)
{
    const QStringList forms = resolvedForms(path);
    const std::lock_guard lock(m_mutex);
    for (const QString& form : forms)
        m_paths.insert(form);
}

void AccessRule::grantFolder(const QString& path)
{
    const QStringList forms = resolvedForms(path);
    const std::lock_guard lock(m_mutex);
    for (const QString& form : forms) {
        if (!m_folders.contains(form))
            m_folders.append(form);
    }
}

bool AccessRule::isGranted(const QString& resolvedPath) const
{
    const std::lock_guard lock(m_mutex);
    if (m_paths.contains(resolvedPath))
        return true;
    for (const QString& folder : m_folders) {
        if (isSameOrInside(resolvedPath, folder))
            return true;
    }
    return false;
}

} // namespace plyx
