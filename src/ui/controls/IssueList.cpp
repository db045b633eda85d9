/*
 * Shows findings as a column of labels, or a muted text when there are none. setIssues and
 * setEmptyText store their input and go through rebuildLines, which matches the labels to the
 * stored issues by position and then decides whether the widget shows at all.
 */
#include "ui/controls/IssueList.h"

#include "core/text.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace plyx::ui {

IssueList::IssueList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("issueList"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_emptyLabel = new QLabel(this);
    m_emptyLabel->setObjectName(QStringLiteral("issueEmptyLabel"));
    m_emptyLabel->setProperty("plyxRole", QStringLiteral("muted"));
    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->hide();
    m_layout->addWidget(m_emptyLabel);
    applyVisibility();
}

QString IssueList::lineText(const Issue& issue)
{
    // Any level other than Error gets the warning mark, the same split rebuildLines uses for the
    // issueLevel property.
    const QString mark = issue.level == IssueLevel::Error ? QStringLiteral("⛔ ") : QStringLiteral("⚠ ");
    return mark + formatRuleReferences(issue.message);
}

void IssueList::setIssues(const std::vector<Issue>& issues)
{
    // An equal list leaves the labels untouched, which also keeps text the user has selected in
    // them.
    if (issues == m_issues)
        return;
    m_issues = issues;
    rebuildLines();
}

void IssueList::setEmptyText(const QString& text)
{
    m_emptyText = text;
    rebuildLines();
}

void IssueList::rebuildLines()
{
    // Surplus labels go from the end, so going from 3 issues to 2 deletes the third label and
    // rewrites the first two where needed. Deleting a label also takes it out of the layout.
    while (m_lines.size() > static_cast<qsizetype>(m_issues.size()))
        delete m_lines.takeLast();
    for (std::size_t i = 0; i < m_issues.size(); ++i) {
        const Issue& issue = m_issues[i];
        QLabel* line = nullptr;
        if (static_cast<qsizetype>(i) < m_lines.size()) {
            line = m_lines[static_cast<qsizetype>(i)];
        } else {
            line = new QLabel(this);
            line->setObjectName(QStringLiteral("issueLabel"));
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_layout->addWidget(line);
            m_lines.append(line);
        }
        const QString text = lineText(issue);
        if (line->text() != text)
            line->setText(text);
        const QString level = issue.level == IssueLevel::Error ? QStringLiteral("error") : QStringLiteral("warning");
        // A style sheet rule that depends on a property is not applied again when the property
        // changes, hence the repolish; it is limited to real changes of level because restyling
        // costs time.
        if (line->property("issueLevel").toString() != level) {
            line->setProperty("issueLevel", level);
            repolish(line);
        }
    }
    const bool empty = m_issues.empty();
    m_emptyLabel->setText(m_emptyText);
    m_emptyLabel->setVisible(empty && !m_emptyText.isEmpty());
    applyVisibility();
}

void IssueList::applyVisibility()
{
    // A parentless list would pop up as a window of its own.
    if (isWindow())
        return;
    setVisible(!m_issues.empty() || !m_emptyText.isEmpty());
}

void IssueList::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Visibility is left alone while the list has no parent, so it is settled here once one is
    // given.
    if (event->type() == QEvent::ParentChange)
        applyVisibility();
}

} // namespace plyx::ui
