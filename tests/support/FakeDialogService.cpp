/*
 * Plays back queued answers in place of real dialogs. A dialog call first records its question,
 * then takes the oldest answer from the queue of its kind; with none left, it reports a gtest
 * failure and returns the cancelled result. Unsuitable answers are reported as well but still
 * returned, so the code under test carries on. Open and save answers are granted through the rule
 * before they are returned.
 */
#include "support/FakeDialogService.h"

#include "host/AccessRule.h"

#include <gtest/gtest.h>

#include <utility>

namespace plyx::test {

// A null rule is allowed: the dialogs then answer without granting anything.
FakeDialogService::FakeDialogService(std::shared_ptr<AccessRule> rule)
    : m_rule(std::move(rule))
{
}

void FakeDialogService::queueOpenAnswer(QStringList paths)
{
    m_openAnswers.push_back(std::move(paths));
}

void FakeDialogService::queueSaveAnswer(std::optional<QString> path)
{
    m_saveAnswers.push_back(std::move(path));
}

void FakeDialogService::queueMessageAnswer(QString label)
{
    m_messageAnswers.push_back(std::move(label));
}

bool FakeDialogService::hasPendingAnswers() const
{
    return !m_openAnswers.empty() || !m_saveAnswers.empty() || !m_messageAnswers.empty();
}

QStringList FakeDialogService::openDialog(const QString& title, const std::vector<FileFilter>& filters,
                                          const QString& defaultPath, bool allowSeveral, bool pickDirectory)
{
    // Recorded before the queue is checked, so an unexpected question appears in the list too.
    m_openQuestions.push_back({title, filters, defaultPath, allowSeveral, pickDirectory});
    if (m_openAnswers.empty()) {
        ADD_FAILURE() << "unexpected open dialog: " << title.toStdString();
        return {};
    }
    // The answer is moved out before pop_front, which destroys the element that front refers to.
    QStringList paths = std::move(m_openAnswers.front());
    m_openAnswers.pop_front();
    if (paths.size() > 1 && !allowSeveral)
        ADD_FAILURE() << "several paths queued for a single-choice open dialog: " << title.toStdString();
    // Grants follow the kind of picker: a chosen directory is granted as a folder, anything else
    // as a single path. A cancelled dialog has an empty list and grants nothing.
    if (m_rule) {
        for (const QString& path : std::as_const(paths)) {
            if (pickDirectory)
                m_rule->grantFolder(path);
            else
                m_rule->grantPath(path);
        }
    }
    return paths;
}

std::optional<QString> FakeDialogService::saveDialog(const QString& title, const std::vector<FileFilter>& filters,
                                                     const QString& defaultPath)
{
    m_saveQuestions.push_back({title, filters, defaultPath});
    if (m_saveAnswers.empty()) {
        ADD_FAILURE() << "unexpected save dialog: " << title.toStdString();
        return std::nullopt;
    }
    std::optional<QString> path = std::move(m_saveAnswers.front());
    m_saveAnswers.pop_front();
    // nullopt means cancelled, so there is no path to grant.
    if (path && m_rule)
        m_rule->grantPath(*path);
    return path;
}

QString FakeDialogService::messageDialog(const QString& message, const QString& title, MessageKind kind,
                                         const MessageButtons& buttons)
{
    m_messageQuestions.push_back({message, title, kind, buttons});
    if (m_messageAnswers.empty()) {
        ADD_FAILURE() << "unexpected message dialog: " << message.toStdString();
        // Callers compare the result with button labels, so cancelling is expressed as the dismiss
        // label.
        return buttons.dismissLabel();
    }
    QString label = std::move(m_messageAnswers.front());
    m_messageAnswers.pop_front();
    // The label must match exactly, including case.
    if (!buttons.labels.contains(label)) {
        ADD_FAILURE() << "queued answer \"" << label.toStdString() << "\" is not a button of: "
                      << buttons.labels.join(QStringLiteral(", ")).toStdString();
    }
    return label;
}

} // namespace plyx::test
