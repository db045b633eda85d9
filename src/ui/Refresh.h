#pragma once

// How screens follow the open file. A screen re-reads what it shows whenever
// the file reports a change, but a burst of statements (a transaction of 50
// inserts) must cost one re-read, and the re-read must update the widgets in
// place: the widget the user is typing in is never recreated or reset, and
// the current row of a table is found again by its record id.
//
//   class StartOrderScreen : public QWidget {
//       RefreshScheduler m_refresh{this, [this] { refresh(); }};
//   public:
//       StartOrderScreen(CompetitionFile& file) { m_refresh.watch(file); refresh(); }
//       void refresh() {
//           SelectionKeeper keep(m_table);          // current row by id
//           ... update cells in place; syncText(m_titleEdit, title) ...
//       }
//   };
//
// Single-threaded: everything runs on the user-interface thread.

#include "db/Database.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <exception>
#include <functional>
#include <vector>

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace plyx {
class DatabaseFile;
}

namespace plyx::ui {

// Coalesces change notifications into one refresh per event-loop turn.
// requestRefresh() only raises a flag and queues one call; however many
// requests arrive before the event loop runs again, the refresh runs once.
// The refresh runs inside a FocusKeeper over the owner (when the owner is a
// widget). A request made during the refresh queues one more. The scheduler
// stops with its owner: pending refreshes and subscriptions die with it.
class RefreshScheduler : public QObject {
    Q_OBJECT
public:
    using RefreshFunction = std::function<void()>;
    using ErrorHandler = std::function<void(const std::exception_ptr&)>;

    explicit RefreshScheduler(QObject* owner, RefreshFunction refresh = {});
    ~RefreshScheduler() override;

    void setRefresh(RefreshFunction refresh);
    // Receives what a refresh throws; without one it is reported with
    // qWarning and dropped (the event loop must not see it).
    void setErrorHandler(ErrorHandler handler);

    // Requests a refresh on every change of the database or file, until
    // unwatchAll() or the scheduler's end.
    void watch(Database& db);
    void watch(DatabaseFile& file);
    // Keeps any other subscription alive as long as the watches.
    void keep(Subscription subscription);
    void unwatchAll();

    void requestRefresh();
    // Runs the refresh at once; a pending request is dropped.
    void refreshNow();
    bool isPending() const { return m_pending; }

    // For a costly screen that sits in a background tab: while its window is
    // shown but the owner is not, a requested refresh waits and runs once
    // when the owner is shown again. A screen whose window is not shown at
    // all still refreshes as usual.
    void setDeferWhileHidden(bool defer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After each refresh, successful or not.
    void refreshed();

private:
    void run();

    RefreshFunction m_refresh;
    ErrorHandler m_onError;
    std::vector<Subscription> m_subscriptions;
    QPointer<QWidget> m_scope;
    bool m_pending = false;
    bool m_running = false;
    bool m_deferWhileHidden = false;
    bool m_stale = false; // a refresh waits for the owner to be shown
};

// Guards the keyboard across an update: remembers the focused widget inside
// `scope` (anywhere when scope is null) and, for a line edit, its text,
// cursor and selection. On destruction, if that widget still exists and is
// shown but lost focus, it gets it back; if its text is unchanged but the
// update moved its cursor or selection, they are put back.
class FocusKeeper {
public:
    explicit FocusKeeper(QWidget* scope = nullptr);
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    QPointer<QWidget> m_focus;
    QPointer<QLineEdit> m_edit;
    QString m_text;
    int m_cursor = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

// Sets a line edit's text from the data unless the user is in it (it has
// focus) or it already shows that text; a refresh never overwrites typing.
// Returns whether the text was set.
bool syncText(QLineEdit* edit, const QString& text);

// The rows of an item view by record id: the id is the data under `idRole`
// in column 0 (QTableWidgetItem/QTreeWidgetItem::setData(0, idRole, id) or
// the model's own). Works for flat and tree models.
struct ViewSelection {
    QVariant currentId;
    int currentRow = -1;    // fallback when the id is gone (flat models)
    int currentColumn = 0;
    QList<QVariant> selectedIds;
    int verticalScroll = 0;
    int horizontalScroll = 0;
};

ViewSelection saveSelection(const QAbstractItemView* view, int idRole = Qt::UserRole);
// Makes the row with the remembered id current again (in the same column)
// and reselects the remembered ids still present. When the current id is
// gone from a flat model, the row at the same position (or the last) becomes
// current, so the keyboard stays in the table. Scroll positions are put back.
void restoreSelection(QAbstractItemView* view, const ViewSelection& selection, int idRole = Qt::UserRole);

// saveSelection on construction, restoreSelection on destruction.
class SelectionKeeper {
public:
    explicit SelectionKeeper(QAbstractItemView* view, int idRole = Qt::UserRole);
    ~SelectionKeeper();
    SelectionKeeper(const SelectionKeeper&) = delete;
    SelectionKeeper& operator=(const SelectionKeeper&) = delete;

private:
    QPointer<QAbstractItemView> m_view;
    int m_role;
    ViewSelection m_selection;
};

} // namespace plyx::ui
