#pragma once

#include "core/checks.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace plyx::ui {

// "Замечаний нет ✓": what a findings card shows instead of an empty list.
inline const QString kNoIssuesText = QStringLiteral("Замечаний нет ✓");

// The findings of the rule checks, one line each in the given order: "⛔ "
// for an error, "⚠ " for a warning, then the message with its rule
// references spelled out. Errors and warnings carry the property
// issueLevel ("error" / "warning") that the theme tints red and amber.
// An empty list shows nothing (the widget hides itself once it has a
// parent), or the empty text when one is set.
// setIssues updates the lines in place (labels are reused), so a refresh
// does not flicker. Line labels are named "issueLabel".
class IssueList : public QWidget {
    Q_OBJECT
public:
    explicit IssueList(QWidget* parent = nullptr);

    void setIssues(const std::vector<Issue>& issues);
    const std::vector<Issue>& issues() const { return m_issues; }
    // Shown muted when the list is empty; empty (the default) shows nothing.
    void setEmptyText(const QString& text);

    // The line as shown for an issue.
    static QString lineText(const Issue& issue);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildLines();
    void applyVisibility();

    std::vector<Issue> m_issues;
    QString m_emptyText;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QList<QLabel*> m_lines;
};

} // namespace plyx::ui
