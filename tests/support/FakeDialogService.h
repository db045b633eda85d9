#pragma once

#include "host/DialogService.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace plyx {
class AccessRule;
}

namespace plyx::test {

// Scripted dialogs. A test queues the answers before the code under test asks;
// each question takes the next answer of its kind and is recorded. A question
// with no answer queued fails the current test and is treated as cancelled,
// so a forgotten answer never passes silently. With an AccessRule, picked
// paths are granted as the real dialogs do.
class FakeDialogService final : public DialogService {
public:
    struct OpenQuestion {
        QString title;
        std::vector<FileFilter> filters;
        QString defaultPath;
        bool allowSeveral = false;
        bool pickDirectory = false;
    };
    struct SaveQuestion {
        QString title;
        std::vector<FileFilter> filters;
        QString defaultPath;
    };
    struct MessageQuestion {
        QString message;
        QString title;
        MessageKind kind = MessageKind::Info;
        MessageButtons buttons;
    };

    explicit FakeDialogService(std::shared_ptr<AccessRule> rule = nullptr);

    // TEST hooks: an empty list / nullopt answers "cancelled". A message
    // answer must be one of the labels of the buttons it meets.
    void queueOpenAnswer(QStringList paths);
    void queueSaveAnswer(std::optional<QString> path);
    void queueMessageAnswer(QString label);
    // Whether answers remain unused (a test can assert the code asked).
    bool hasPendingAnswers() const;

    const std::vector<OpenQuestion>& openQuestions() const { return m_openQuestions; }
    const std::vector<SaveQuestion>& saveQuestions() const { return m_saveQuestions; }
    const std::vector<MessageQuestion>& messageQuestions() const { return m_messageQuestions; }

    QStringList openDialog(const QString& title, const std::vector<FileFilter>& filters,
                           const QString& defaultPath, bool allowSeveral, bool pickDirectory) override;
    std::optional<QString> saveDialog(const QString& title, const std::vector<FileFilter>& filters,
                                      const QString& defaultPath) override;
    QString messageDialog(const QString& message, const QString& title, MessageKind kind,
                          const MessageButtons& buttons) override;

private:
    std::shared_ptr<AccessRule> m_rule;
    std::deque<QStringList> m_openAnswers;
    std::deque<std::optional<QString>> m_saveAnswers;
    std::deque<QString> m_messageAnswers;
    std::vector<OpenQuestion> m_openQuestions;
    std::vector<SaveQuestion> m_saveQuestions;
    std::vector<MessageQuestion> m_messageQuestions;
};

} // namespace plyx::test
