// Screens re-read the open file when it changes. These tests protect the
// three promises of the refresh: a burst of statements costs one re-read,
// the field being typed in survives it untouched, and the current row of a
// table is found again by its record id.

#include "ui/Refresh.h"

#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/Timer.h"
#include "db/Database.h"
#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/QtFileService.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace plyx::ui {
namespace {

using test::HostWindow;
using test::runQueued;

// Writes to a small crew table and counts how often a RefreshScheduler calls back. A statement on
// a watched database leaves a request pending, and runQueued stands for the next turn of the event
// loop, where the refresh runs. The first tests look at that count alone; CrewsScreen then puts a
// scheduler behind a real screen, where focus, typed text and the current row must come through
// the re-read. The last tests use SelectionKeeper and syncText without a scheduler.
std::unique_ptr<Database> makeDatabase()
{
    auto db = std::make_unique<Database>();
    db->exec(QStringLiteral("CREATE TABLE crew (id INTEGER PRIMARY KEY, name TEXT NOT NULL, place INTEGER)"));
    return db;
}

// Runs one statement per crew, so a count of 50 means 50 changes. Names count from 0 and ids from
// 1: «Экипаж 0» has id 1. The place stays null until a test sets it.
void insertCrews(Database& db, int count)
{
    for (int i = 0; i < count; ++i)
        db.run(QStringLiteral("INSERT INTO crew (name) VALUES (?)"), {Value(QStringLiteral("Экипаж %1").arg(i))});
}

// Never fires: the file's autosave must not touch the disk in these tests.
class IdleTimer final : public Timer {
public:
    // Only sets the flag, so that isActive gives a consistent answer to whoever started the timer.
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

TEST(RefreshSchedulerTest, FiftyStatementsInOneTurnRefreshOnce)
{
    // Declared before the scheduler and so destroyed after it; the watched database outlives its
    // watcher.
    const auto owned = makeDatabase();
    Database& db = *owned;
    QObject owner;
    int refreshes = 0;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the other order, the owner would delete an object that lives on the stack.
    RefreshScheduler scheduler(&owner, [&] { ++refreshes; });
    scheduler.watch(db);

    insertCrews(db, 50);
    EXPECT_EQ(refreshes, 0); // nothing runs inside the statements
    // Fifty changes have left a single request, which the next turn takes.
    EXPECT_TRUE(scheduler.isPending());
    runQueued();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(scheduler.isPending());

    // A transaction is one burst too; the next turn's change is a new refresh.
    db.transaction([&] { insertCrews(db, 50); });
    runQueued();
    EXPECT_EQ(refreshes, 2);
    insertCrews(db, 1);
    runQueued();
    EXPECT_EQ(refreshes, 3);
    runQueued();
    EXPECT_EQ(refreshes, 3); // no change, no refresh
}

TEST(RefreshSchedulerTest, WatchesTheOpenFileToo)
{
    QtFileService files(std::make_shared<AccessRule>());
    // The file takes over the database. The timer factory drops the callback it is given, so a
    // started autosave cannot run and the path need not exist.
    DatabaseFile file(FileSystemBridge(files), QStringLiteral("/nonexistent/test.plyx"),
                      makeDatabase(), systemClock,
                      [](TimerMode, std::function<void()>) { return std::make_unique<IdleTimer>(); });
    QObject owner;
    int refreshes = 0;
    RefreshScheduler scheduler(&owner, [&] { ++refreshes; });
    scheduler.watch(file);
    insertCrews(file.db(), 50);
    runQueued();
    EXPECT_EQ(refreshes, 1);

    // The insert that follows reaches no watcher, so the count stays at 1.
    scheduler.unwatchAll();
    insertCrews(file.db(), 1);
    runQueued();
    EXPECT_EQ(refreshes, 1);
}

TEST(RefreshSchedulerTest, RefreshNowTakesThePendingRequest)
{
    const auto owned = makeDatabase();
    Database& db = *owned;
    QObject owner;
    int refreshes = 0;
    RefreshScheduler scheduler(&owner, [&] { ++refreshes; });
    QSignalSpy refreshed(&scheduler, &RefreshScheduler::refreshed);
    scheduler.watch(db);
    insertCrews(db, 3);
    // Runs the callback before returning and uses up the request left by the three inserts, so the
    // turn after it finds nothing to do.
    scheduler.refreshNow();
    EXPECT_EQ(refreshes, 1);
    runQueued();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(refreshed.count(), 1);
}

TEST(RefreshSchedulerTest, ARequestDuringTheRefreshRunsOnTheNextTurn)
{
    QObject owner;
    int refreshes = 0;
    // The callback needs the scheduler it is being passed to, which does not exist yet. It goes
    // through this pointer, which must be set before the first refresh runs.
    RefreshScheduler* scheduler = nullptr;
    RefreshScheduler s(&owner, [&] {
        // Only the first run asks again; asking every time would never end.
        if (++refreshes == 1)
            scheduler->requestRefresh();
    });
    scheduler = &s;
    s.requestRefresh();
    runQueued();
    // At least 1, because one call of runQueued may also get to the second request. After the next
    // call the count must be exactly 2.
    EXPECT_GE(refreshes, 1);
    runQueued();
    EXPECT_EQ(refreshes, 2);
}

TEST(RefreshSchedulerTest, NothingRunsAfterTheOwnerIsGone)
{
    const auto owned = makeDatabase();
    Database& db = *owned;
    int refreshes = 0;
    {
        auto owner = std::make_unique<QObject>();
        // A child of owner, so it is deleted at the end of this block with its request still
        // pending. Neither that request nor a later insert may call the lambda.
        auto* scheduler = new RefreshScheduler(owner.get(), [&] { ++refreshes; });
        scheduler->watch(db);
        insertCrews(db, 2);
        EXPECT_TRUE(scheduler->isPending());
    }
    runQueued();
    insertCrews(db, 2); // the subscription went with the scheduler
    runQueued();
    EXPECT_EQ(refreshes, 0);
}

TEST(RefreshSchedulerTest, AScreenInABackgroundTabRefreshesOnceWhenShownAgain)
{
    const auto owned = makeDatabase();
    Database& db = *owned;
    HostWindow host;
    auto* background = host.add(new QLabel);
    int refreshes = 0;
    // The label plays the screen: as the scheduler's parent, it is the widget whose visibility
    // counts.
    auto* scheduler = new RefreshScheduler(background, [&] { ++refreshes; });
    scheduler->setDeferWhileHidden(true);
    scheduler->watch(db);

    // Not shown at all (a screen built before its window): refreshes as usual.
    insertCrews(db, 1);
    runQueued();
    EXPECT_EQ(refreshes, 1);

    ASSERT_TRUE(host.show());
    background->hide();
    insertCrews(db, 3);
    // Two bursts in separate turns: each would have refreshed a visible screen, but while hidden
    // they add up to a single refresh.
    runQueued();
    insertCrews(db, 3);
    runQueued();
    EXPECT_EQ(refreshes, 1) << "a hidden tab in a shown window waits";

    background->show();
    // Read before runQueued, so the refresh has to happen inside show itself.
    EXPECT_EQ(refreshes, 2) << "shown again: one refresh before it paints";
    runQueued();
    EXPECT_EQ(refreshes, 2);

    insertCrews(db, 1);
    runQueued();
    EXPECT_EQ(refreshes, 3) << "visible: refreshes as usual";
    background->hide();
    background->show();
    EXPECT_EQ(refreshes, 3) << "nothing changed while hidden";
}

TEST(RefreshSchedulerTest, AFailingRefreshGoesToTheErrorHandler)
{
    QObject owner;
    QStringList errors;
    RefreshScheduler scheduler(&owner, [] { throw Error(QStringLiteral("нет такой таблицы")); });
    // The exception arrives as a pointer and has to be thrown again to get at its message. An
    // exception that is not an Error would pass through this handler.
    scheduler.setErrorHandler([&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const Error& error) {
            errors.append(error.message());
        }
    });
    QSignalSpy refreshed(&scheduler, &RefreshScheduler::refreshed);
    scheduler.requestRefresh();
    runQueued();
    EXPECT_EQ(errors, QStringList{QStringLiteral("нет такой таблицы")});
    // The signal comes after a failed refresh too, so a listener cannot take it as a sign of
    // success.
    EXPECT_EQ(refreshed.count(), 1);
}

// A small screen in the way every later screen is built: a title edit bound
// to the data, a count label and a table of crews by id, all updated in
// place by one refresh.
class CrewsScreen : public QWidget {
public:
    explicit CrewsScreen(Database& db)
        : m_db(db)
    {
        setObjectName(QStringLiteral("crewsScreen"));
        auto* layout = new QVBoxLayout(this);
        m_title = new QLineEdit(this);
        m_title->setObjectName(QStringLiteral("titleEdit"));
        m_count = new QLabel(this);
        m_count->setObjectName(QStringLiteral("countLabel"));
        m_table = new QTableWidget(0, 2, this);
        m_table->setObjectName(QStringLiteral("crewsTable"));
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(m_title);
        layout->addWidget(m_count);
        layout->addWidget(m_table);
        // Watching starts once the widgets exist, since the callback writes to them. The direct
        // refresh then fills the screen without waiting for a first change.
        m_refresh.watch(db);
        refresh();
    }

    void refresh()
    {
        ++refreshes;
        // Has to be created before the table is emptied, while the current row and selection can
        // still be read. It puts them back when it is destroyed at the end of this method.
        const SelectionKeeper keep(m_table);
        // Without a crew 1, an empty Row takes the place of the result. While the edit has focus,
        // syncText leaves its text as it is.
        syncText(m_title, m_db.get(QStringLiteral("SELECT name FROM crew WHERE id = 1")).value_or(Row{}).text(u"name"));
        // Crews that share a place, or have none yet, are ordered by id, which makes the row of
        // each crew predictable in the tests.
        const Rows rows = m_db.all(QStringLiteral("SELECT id, name FROM crew ORDER BY place, id"));
        m_count->setText(QStringLiteral("Экипажей: %1").arg(rows.size()));
        // Rebuilt on purpose, the clumsiest way: the keeper must still find
        // the current crew again by its id.
        m_table->setRowCount(0);
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const int crewId = static_cast<int>(rows[static_cast<std::size_t>(r)].integer(u"id"));
            auto* id = new QTableWidgetItem(QString::number(crewId));
            // The id is stored in the first column under UserRole; it is what links a crew's row
            // before the rebuild to its row after it.
            id->setData(Qt::UserRole, crewId);
            m_table->setItem(r, 0, id);
            m_table->setItem(r, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].text(u"name")));
        }
        if (disturbFocus) {
            // What an unguarded refresh does: focus elsewhere, cursor moved.
            m_table->setFocus();
            // Setting even the same text sends the cursor to the end and drops the selection.
            m_title->setText(m_title->text());
        }
    }

    QLineEdit* m_title;
    QLabel* m_count;
    QTableWidget* m_table;
    // Includes the run made by the constructor, so a test compares with a count taken earlier and
    // not with zero.
    int refreshes = 0;
    bool disturbFocus = false;

private:
    Database& m_db;
    // A member that also has this widget as its parent: members are destroyed before the QWidget
    // base deletes its children, so the scheduler is off that list by then.
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

TEST(RefreshInPlaceTest, TheFieldBeingTypedInKeepsIdentityTextAndCursor)
{
    const auto owned = makeDatabase();
    Database& db = *owned;
    insertCrews(db, 3);
    HostWindow host;
    auto* screen = host.add(new CrewsScreen(db));
    ASSERT_TRUE(host.show());
    // Would turn null if a refresh replaced the edit with a new one.
    QPointer<QLineEdit> title = screen->findChild<QLineEdit*>(QStringLiteral("titleEdit"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Экипаж 0"));

    ASSERT_TRUE(test::focusByTab(title));
    title->setCursorPosition(title->text().size());
    test::typeText(title, QStringLiteral(" Ладога"));
    // Puts the cursor right after «Экипаж», away from the end, so that a stray setText would show
    // up as a changed position.
    title->setCursorPosition(6);
    const int before = screen->refreshes;

    // Another part of the screen writes, renaming the very crew too.
    db.run(QStringLiteral("UPDATE crew SET name = 'Другое' WHERE id = 1"));
    insertCrews(db, 1);
    runQueued();
    // The rename and the insert fall into one turn and cost one refresh.
    EXPECT_EQ(screen->refreshes, before + 1);
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("titleEdit")), title.data());
    EXPECT_EQ(title->text(), QStringLiteral("Экипаж 0 Ладога"));
    EXPECT_EQ(title->cursorPosition(), 6);
    EXPECT_TRUE(title->hasFocus());
    // The rest of the screen did follow the data: three crews and the new one.
    EXPECT_EQ(screen->m_count->text(), QStringLiteral("Экипажей: 4"));

    // Not focused: the field follows the data.
    ASSERT_TRUE(test::focusByTab(screen->m_table));
    db.run(QStringLiteral("UPDATE crew SET name = 'Третье' WHERE id = 1"));
    runQueued();
    EXPECT_EQ(title->text(), QStringLiteral("Третье"));
}

TEST(RefreshInPlaceTest, FocusKeeperUndoesAStrayFocusChangeAndCursorJump)
{
    const auto owned = makeDatabase();
    Database& db = *owned;
    insertCrews(db, 2);
    HostWindow host;
    auto* screen = host.add(new CrewsScreen(db));
    ASSERT_TRUE(host.show());
    screen->disturbFocus = true;
    ASSERT_TRUE(test::focusByTab(screen->m_title));
    // Selects three characters starting at position 2, which a plain setText would lose.
    screen->m_title->setSelection(2, 3);

    insertCrews(db, 1);
    runQueued();
    // The last thing refresh did was to give focus to the table and reset the text, and no line of
    // it undoes that. The repair has to come from what surrounds the call.
    EXPECT_TRUE(screen->m_title->hasFocus());
    EXPECT_EQ(screen->m_title->selectionStart(), 2);
    EXPECT_EQ(screen->m_title->selectedText().size(), 3);
}

TEST(RefreshInPlaceTest, CurrentRowIsFoundAgainByIdAfterReordering)
{
    const auto owned = makeDatabase();
    Database& db = *owned;
    insertCrews(db, 5); // ids 1..5
    HostWindow host;
    auto* screen = host.add(new CrewsScreen(db));
    ASSERT_TRUE(host.show());
    QTableWidget* table = screen->m_table;
    // No crew has a place yet, so rows follow the ids and row 3 holds crew 4.
    table->setCurrentCell(3, 1); // crew 4, second column
    ASSERT_EQ(table->item(table->currentRow(), 0)->data(Qt::UserRole).toInt(), 4);

    // Crew 4 is placed first: its row moves to the top.
    db.run(QStringLiteral("UPDATE crew SET place = CASE id WHEN 4 THEN 1 ELSE 2 END"));
    runQueued();
    EXPECT_EQ(table->currentRow(), 0);
    // The column is kept as well, not just the row.
    EXPECT_EQ(table->currentColumn(), 1);
    EXPECT_EQ(table->item(table->currentRow(), 0)->data(Qt::UserRole).toInt(), 4);
    // Exactly one row: the selection has moved with the crew and left nothing behind on row 3.
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 0);

    // The current crew is deleted: the row at its place becomes current.
    table->setCurrentCell(2, 0);
    // The order is now 4, 1, 2, 3, 5, so row 2 holds crew 2.
    const int gone = table->item(2, 0)->data(Qt::UserRole).toInt();
    db.run(QStringLiteral("DELETE FROM crew WHERE id = ?"), {Value(gone)});
    runQueued();
    EXPECT_EQ(table->rowCount(), 4);
    // With crew 2 gone the order is 4, 1, 3, 5, and row 2 now shows crew 3.
    EXPECT_EQ(table->currentRow(), 2);

    // Deleting the last row keeps the keyboard in the table on the new last.
    table->setCurrentCell(3, 0);
    db.run(QStringLiteral("DELETE FROM crew WHERE id = ?"), {Value(table->item(3, 0)->data(Qt::UserRole).toInt())});
    runQueued();
    // Crew 5 was on row 3. Three rows are left, so row 3 no longer exists and the current row
    // falls back to 2.
    EXPECT_EQ(table->currentRow(), 2);
}

TEST(SelectionKeeperTest, FindsNestedItemsOfATreeByIdAndKeepsSeveralSelected)
{
    QTreeWidget tree;
    // Needed to have two items selected at once.
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Destroys all items and makes new ones, so only the ids link the tree before and after. The
    // groups are 100 and 200, and their children 101 to 103 and 201 to 203.
    auto fill = [&](const QList<int>& order) {
        tree.clear();
        for (int group : {100, 200}) {
            auto* parent = new QTreeWidgetItem(&tree, {QString::number(group)});
            parent->setData(0, Qt::UserRole, group);
            for (int id : order) {
                auto* child = new QTreeWidgetItem(parent, {QString::number(group + id)});
                child->setData(0, Qt::UserRole, group + id);
            }
        }
    };
    auto itemById = [&](int id) {
        // Starts at the first top-level row, goes down into the children and stops at the first
        // hit; an id that is not there gives null.
        const QModelIndexList found = tree.model()->match(tree.model()->index(0, 0), Qt::UserRole, id, 1,
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : tree.itemFromIndex(found.first());
    };
    fill({1, 2, 3});
    // Making an item current also selects it and clears the rest of the selection, so this must
    // come before 101 is selected.
    tree.setCurrentItem(itemById(202));
    itemById(101)->setSelected(true);
    ASSERT_EQ(tree.selectedItems().size(), 2);
    {
        // The inner block ends the keeper's life right after the refill, and that is when it
        // restores. The new order is reversed, so positions alone would lead to the wrong items.
        const SelectionKeeper keep(&tree);
        fill({3, 2, 1});
    }
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.currentItem()->data(0, Qt::UserRole).toInt(), 202);
    QList<int> selected;
    for (QTreeWidgetItem* item : tree.selectedItems())
        selected.append(item->data(0, Qt::UserRole).toInt());
    // Sorted so that the comparison does not depend on the order in which the tree lists its
    // selection.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{101, 202}));
}

TEST(SyncTextTest, LeavesAFocusedOrEqualFieldAlone)
{
    HostWindow host;
    auto* edit = host.add(new QLineEdit);
    auto* other = host.add(new QLineEdit);
    ASSERT_TRUE(host.show());
    ASSERT_TRUE(test::focusByTab(other));
    // The result tells whether the text was written: true for this change, false for the equal
    // text that follows.
    EXPECT_TRUE(syncText(edit, QStringLiteral("А")));
    EXPECT_FALSE(syncText(edit, QStringLiteral("А")));
    ASSERT_TRUE(test::focusByTab(edit));
    // The edit has focus now, so the new text is refused.
    EXPECT_FALSE(syncText(edit, QStringLiteral("Б")));
    EXPECT_EQ(edit->text(), QStringLiteral("А"));
    ASSERT_TRUE(test::focusByTab(other));
    // The refused text was not kept for later; it takes another call, made once focus has left, to
    // write it.
    EXPECT_TRUE(syncText(edit, QStringLiteral("Б")));
    EXPECT_EQ(edit->text(), QStringLiteral("Б"));
}

} // namespace
} // namespace plyx::ui
