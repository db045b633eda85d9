// Findings of the rule checks as the secretary reads them: marked, in
// order, with rule references spelled out, updated without new labels.

#include "ui/controls/IssueList.h"

#include "UiTestSupport.h"

#include <QLabel>
#include <QPointer>

namespace plyx::ui {
namespace {

// Feeds hand-made issues to an IssueList and reads back the labels it displays, which this helper
// collects by object name. The other two helpers build an issue of either level with both optional
// members left empty. The tests settle the mark and wording of a line, the reuse of labels from
// one setIssues call to the next, and when the list hides. Each list sits in a shown window,
// because isVisible is false for a widget whose window is not.
QList<QLabel*> lines(const IssueList* list)
{
    return list->findChildren<QLabel*>(QStringLiteral("issueLabel"));
}

Issue error(const QString& message)
{
    return Issue{IssueLevel::Error, message, std::nullopt, std::nullopt};
}

Issue warning(const QString& message)
{
    return Issue{IssueLevel::Warning, message, std::nullopt, std::nullopt};
}

TEST(IssueListTest, EmptyListShowsNothing)
{
    test::HostWindow host;
    auto* list = host.add(new IssueList);
    ASSERT_TRUE(host.show());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(lines(list).isEmpty());
}

TEST(IssueListTest, OneMarkedLinePerIssueInOrderWithReferencesSpelledOut)
{
    test::HostWindow host;
    auto* list = host.add(new IssueList);
    ASSERT_TRUE(host.show());
    // The warning goes in first and must stay first; errors are not sorted to the top.
    list->setIssues({warning(QStringLiteral("В категории меньше 3 экипажей (II.2.4)")),
                     error(QStringLiteral("Спортсмен заявлен в двух экипажах (V.16.18)"))});
    EXPECT_TRUE(list->isVisible());
    const QList<QLabel*> shown = lines(list);
    ASSERT_EQ(shown.size(), 2);
    // The reference is split at its first dot: II.2.4 becomes section II, item 2.4, and V.16.18
    // below becomes section V, item 16.18.
    EXPECT_EQ(shown[0]->text(), QStringLiteral("⚠ В категории меньше 3 экипажей (правила, раздел II, п. 2.4)"));
    EXPECT_EQ(shown[0]->property("issueLevel").toString(), QStringLiteral("warning"));
    EXPECT_EQ(shown[1]->text(), QStringLiteral("⛔ Спортсмен заявлен в двух экипажах (правила, раздел V, п. 16.18)"));
    EXPECT_EQ(shown[1]->property("issueLevel").toString(), QStringLiteral("error"));
    // Messages are text, never markup.
    EXPECT_EQ(shown[0]->textFormat(), Qt::PlainText);
}

TEST(IssueListTest, UpdatesInPlaceAndHidesWhenEmptied)
{
    test::HostWindow host;
    auto* list = host.add(new IssueList);
    ASSERT_TRUE(host.show());
    list->setIssues({error(QStringLiteral("Первое")), warning(QStringLiteral("Второе"))});
    // A QPointer turns null when its label is deleted, so a new label at the same address could
    // not pass for the old one.
    QPointer<QLabel> first = lines(list).value(0);
    list->setIssues({warning(QStringLiteral("Первое")), error(QStringLiteral("Третье")), error(QStringLiteral("Четвёртое"))});
    ASSERT_EQ(lines(list).size(), 3);
    EXPECT_EQ(lines(list).value(0), first.data()); // same label, new level
    EXPECT_EQ(first->text(), QStringLiteral("⚠ Первое"));
    EXPECT_EQ(first->property("issueLevel").toString(), QStringLiteral("warning"));

    list->setIssues({});
    // Checked without running the event loop: the old labels must be out of reach as soon as the
    // call returns.
    EXPECT_TRUE(lines(list).isEmpty());
    EXPECT_FALSE(list->isVisible());
}

TEST(IssueListTest, FindingsCardShowsItsEmptyText)
{
    test::HostWindow host;
    auto* list = host.add(new IssueList);
    list->setEmptyText(kNoIssuesText);
    ASSERT_TRUE(host.show());
    // With an empty text set, a list without issues stays visible, unlike in the first test.
    EXPECT_TRUE(list->isVisible());
    auto* empty = list->findChild<QLabel*>(QStringLiteral("issueEmptyLabel"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Замечаний нет ✓"));
    list->setIssues({error(QStringLiteral("Нет главного судьи"))});
    // The pointer is used again here, so the label has to be hidden and not deleted.
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(lines(list).size(), 1);
}

} // namespace
} // namespace plyx::ui
