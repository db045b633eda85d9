/*
 * Shows modal file and message dialogs and turns the outcome into plain values. Both file dialogs
 * follow the same path: set up the dialog, run it, clean the chosen path, grant it in the shared
 * rule, then return that same string. Cancelling returns an empty result before any grant is made.
 * Message dialogs do not touch the rule; they pair caller-supplied labels with button roles by
 * position and answer with the label that was pressed.
 */
#include "host/QtDialogService.h"

#include "host/AccessRule.h"
#include "host/Paths.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace plyx {

namespace {

// Builds one Qt filter string per entry: the name "Table" with extensions csv and txt gives "Table
// (*.csv *.txt)". An entry without extensions matches everything through "*".
QStringList nameFilters(const std::vector<FileFilter>& filters)
{
    QStringList result;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions)
            patterns.append(QStringLiteral("*.") + extension);
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        result.append(QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(QLatin1Char(' '))));
    }
    return result;
}

void applyFilters(QFileDialog& dialog, const std::vector<FileFilter>& filters)
{
    const QStringList list = nameFilters(filters);
    // With no filters given, the dialog keeps its own default.
    if (!list.isEmpty())
        dialog.setNameFilters(list);
}

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QMessageBox::Icon iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Info:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    }
    // Reached only if kind holds a value outside the enumerators handled above.
    return QMessageBox::NoIcon;
}

// Roles decide the platform's button order and which button Enter and Escape
// press, so the labels keep their meaning whatever text they carry.
QList<QMessageBox::ButtonRole> rolesFor(MessageButtons::Set set)
{
    switch (set) {
    case MessageButtons::Set::YesNo:
        return {QMessageBox::YesRole, QMessageBox::NoRole};
    case MessageButtons::Set::Ok:
        return {QMessageBox::AcceptRole};
    case MessageButtons::Set::OkCancel:
        return {QMessageBox::AcceptRole, QMessageBox::RejectRole};
    case MessageButtons::Set::YesNoCancel:
        return {QMessageBox::YesRole, QMessageBox::NoRole, QMessageBox::RejectRole};
    }
    return {};
}

} // namespace

QtDialogService::QtDialogService(std::shared_ptr<AccessRule> rule, QWidget* parent)
    : m_rule(std::move(rule))
    , m_parent(parent)
{
}

QStringList QtDialogService::openDialog(const QString& title, const std::vector<FileFilter>& filters,
                                        const QString& defaultPath, bool allowSeveral, bool pickDirectory)
{
    QFileDialog dialog(m_parent, title, defaultPath);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (pickDirectory) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Both modes accept only files that already exist; filters are applied here and not when
        // picking folders.
        dialog.setFileMode(allowSeveral ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        applyFilters(dialog, filters);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};

    QStringList paths;
    for (const QString& picked : dialog.selectedFiles()) {
        const QString path = absoluteClean(picked);
        // The grant uses the cleaned absolute path, the same text the caller receives. Folders and
        // files are granted through different calls, and without a rule the paths are returned
        // ungranted.
        if (m_rule) {
            if (pickDirectory)
                m_rule->grantFolder(path);
            else
                m_rule->grantPath(path);
        }
        paths.append(path);
    }
    return paths;
}

std::optional<QString> QtDialogService::saveDialog(const QString& title, const std::vector<FileFilter>& filters,
                                                   const QString& defaultPath)
{
    QString start = defaultPath;
    // A bare name such as "report.csv" would otherwise be looked up from the working directory. An
    // empty default is left empty so that no folder is forced on the dialog.
    if (!start.isEmpty() && QDir::isRelativePath(start))
        start = documentsFolder() + QLatin1Char('/') + start;

    QFileDialog dialog(m_parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    applyFilters(dialog, filters);
    // A name typed without an extension still gets the expected one.
    if (!filters.empty() && !filters.front().extensions.isEmpty())
        dialog.setDefaultSuffix(filters.front().extensions.front());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;

    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty())
        return std::nullopt;
    const QString path = absoluteClean(selected.front());
    if (m_rule)
        m_rule->grantPath(path);
    return path;
}

QString QtDialogService::messageDialog(const QString& message, const QString& title, MessageKind kind,
                                       const MessageButtons& buttons)
{
    QMessageBox box(iconFor(kind), title, message, QMessageBox::NoButton, m_parent);
    const QList<QMessageBox::ButtonRole> roles = rolesFor(buttons.set);
    QList<QAbstractButton*> added;
    // Labels and roles are matched by index and the shorter list sets the limit, so surplus labels
    // get no button. Buttons are stored in label order, which the lookup after exec() relies on.
    for (qsizetype i = 0; i < buttons.labels.size() && i < roles.size(); ++i)
        added.append(box.addButton(buttons.labels.at(i), roles.at(i)));
    // Escape and closing the window count as pressing the last button: "No" in a Yes/No pair, the
    // third one in Yes/No/Cancel.
    if (!added.isEmpty())
        box.setEscapeButton(added.constLast());
    box.exec();

    // The index is -1 when the pressed button is not one added here, for example the OK button Qt
    // supplies when there are no labels; the dismiss label is returned then.
    const qsizetype index = added.indexOf(box.clickedButton());
    return index >= 0 ? buttons.labels.at(index) : buttons.dismissLabel();
}

} // namespace plyx
