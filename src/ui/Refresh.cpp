/*
 * Turns change notifications into queued refreshes and keeps the user's place while widgets are
 * updated. A notification reaches requestRefresh, which queues run; run marks the screen stale or
 * goes on to refreshNow, which calls the refresh function and emits refreshed. FocusKeeper and
 * SelectionKeeper read the state when built and put it back when destroyed, so the update must
 * happen within their lifetime.
 */
#include "ui/Refresh.h"

#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <QtDebug>

#include <algorithm>

namespace plyx::ui {

// When the owner is not a widget the cast gives null: focus is then guarded application-wide and
// deferral has no effect.
RefreshScheduler::RefreshScheduler(QObject* owner, RefreshFunction refresh)
    : QObject(owner)
    , m_refresh(std::move(refresh))
    , m_scope(qobject_cast<QWidget*>(owner))
{
}

RefreshScheduler::~RefreshScheduler() = default;

void RefreshScheduler::setRefresh(RefreshFunction refresh)
{
    m_refresh = std::move(refresh);
}

void RefreshScheduler::setErrorHandler(ErrorHandler handler)
{
    m_onError = std::move(handler);
}

void RefreshScheduler::watch(Database& db)
{
    m_subscriptions.push_back(db.onChange([this] { requestRefresh(); }));
}

void RefreshScheduler::watch(DatabaseFile& file)
{
    m_subscriptions.push_back(file.subscribe([this] { requestRefresh(); }));
}

void RefreshScheduler::keep(Subscription subscription)
{
    m_subscriptions.push_back(std::move(subscription));
}

// Leaves m_pending alone, so a refresh requested before this call still runs.
void RefreshScheduler::unwatchAll()
{
    m_subscriptions.clear();
}

void RefreshScheduler::requestRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    // Queued with this object as context: dropped if the screen goes first.
    QMetaObject::invokeMethod(this, &RefreshScheduler::run, Qt::QueuedConnection);
}

void RefreshScheduler::refreshNow()
{
    // Lowered before the refresh function runs, so a change it causes can queue another round. An
    // already queued run() then finds nothing to do.
    m_pending = false;
    m_stale = false;
    if (m_running) {
        requestRefresh();
        return;
    }
    m_running = true;
    {
        // The block ends the keeper while m_running is still true, so a refresh triggered by
        // returning focus is queued, not nested.
        const FocusKeeper keepFocus(m_scope);
        try {
            if (m_refresh)
                m_refresh();
        } catch (...) {
            if (m_onError)
                m_onError(std::current_exception());
            else
                qWarning().noquote() << QStringLiteral("Обновление экрана не удалось:")
                                     << errorText(std::current_exception());
        }
    }
    m_running = false;
    emit refreshed();
}

void RefreshScheduler::setDeferWhileHidden(bool defer)
{
    m_deferWhileHidden = defer;
    if (defer && m_scope)
        m_scope->installEventFilter(this);
    else if (m_scope)
        m_scope->removeEventFilter(this);
}

bool RefreshScheduler::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees Show before the owner does, so the owner handles it with fresh data.
    if (watched == m_scope && event->type() == QEvent::Show && m_stale) {
        m_stale = false;
        refreshNow();
    }
    return QObject::eventFilter(watched, event);
}

void RefreshScheduler::run()
{
    if (!m_pending)
        return; // refreshNow() ran in between
    if (m_deferWhileHidden && m_scope && !m_scope->isVisible() && m_scope->window()->isVisible()) {
        // Lowering m_pending lets later requests queue again; while the tab stays hidden they too
        // end in this one stale mark.
        m_pending = false;
        m_stale = true;
        return;
    }
    refreshNow();
}

FocusKeeper::FocusKeeper(QWidget* scope)
{
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, hence the separate test. A null m_focus makes
    // the destructor do nothing.
    if (!focus || (scope && focus != scope && !scope->isAncestorOf(focus)))
        return;
    m_focus = focus;
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        m_edit = edit;
        m_text = edit->text();
        m_cursor = edit->cursorPosition();
        m_selectionStart = edit->selectionStart();
        m_selectionLength = static_cast<int>(edit->selectedText().size());
    }
}

FocusKeeper::~FocusKeeper()
{
    if (!m_focus)
        return;
    // Focus first, since gaining it can change the selection that is compared below.
    if (QApplication::focusWidget() != m_focus && m_focus->isVisible() && m_focus->isEnabled())
        m_focus->setFocus(Qt::OtherFocusReason);
    if (m_edit && m_edit->text() == m_text) {
        const bool cursorMoved = m_edit->cursorPosition() != m_cursor;
        const bool selectionMoved = m_edit->selectionStart() != m_selectionStart
            || static_cast<int>(m_edit->selectedText().size()) != m_selectionLength;
        if (cursorMoved || selectionMoved) {
            // With the selection at 2, length 3 and the cursor at 2, setSelection(5, -3) marks the
            // same characters and leaves the cursor at 2.
            if (m_selectionStart >= 0 && m_selectionLength > 0) {
                // The cursor sits at one end of the selection; keep that end.
                if (m_cursor == m_selectionStart)
                    m_edit->setSelection(m_selectionStart + m_selectionLength, -m_selectionLength);
                else
                    m_edit->setSelection(m_selectionStart, m_selectionLength);
            } else {
                m_edit->deselect();
                m_edit->setCursorPosition(m_cursor);
            }
        }
    }
}

bool syncText(QLineEdit* edit, const QString& text)
{
    // setText would move the cursor and clear the undo history, so an equal text is left alone.
    if (!edit || edit->hasFocus() || edit->text() == text)
        return false;
    edit->setText(text);
    return true;
}

namespace {

QModelIndex findId(const QAbstractItemModel* model, const QVariant& id, int role)
{
    if (!model || !id.isValid() || model->rowCount() == 0)
        return {};
    // Descends into child rows and stops at the first hit, so a duplicated id resolves to its
    // first row.
    const QModelIndexList found =
        model->match(model->index(0, 0), role, id, 1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    return found.isEmpty() ? QModelIndex() : found.first();
}

} // namespace

ViewSelection saveSelection(const QAbstractItemView* view, int idRole)
{
    ViewSelection saved;
    if (!view || !view->model())
        return saved;
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) {
        saved.currentId = current.siblingAtColumn(0).data(idRole);
        // A child's row number counts within its parent, so -1 switches the positional fallback
        // off.
        saved.currentRow = current.parent().isValid() ? -1 : current.row();
        saved.currentColumn = current.column();
    }
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        // selectedIndexes lists cells: a selected row of four columns yields its id four times.
        for (const QModelIndex& index : selection->selectedIndexes()) {
            const QVariant id = index.siblingAtColumn(0).data(idRole);
            if (id.isValid() && !saved.selectedIds.contains(id))
                saved.selectedIds.append(id);
        }
    }
    saved.verticalScroll = view->verticalScrollBar()->value();
    saved.horizontalScroll = view->horizontalScrollBar()->value();
    return saved;
}

void restoreSelection(QAbstractItemView* view, const ViewSelection& saved, int idRole)
{
    if (!view || !view->model() || !view->selectionModel())
        return;
    QAbstractItemModel* model = view->model();
    QItemSelectionModel* selectionModel = view->selectionModel();

    QModelIndex current = findId(model, saved.currentId, idRole);
    // If the last of ten rows was current (row 9) and got deleted, min(9, 8) picks the new last
    // row.
    if (!current.isValid() && saved.currentRow >= 0 && model->rowCount() > 0)
        current = model->index(std::min(saved.currentRow, model->rowCount() - 1), 0);
    if (current.isValid()) {
        const int column = std::clamp(saved.currentColumn, 0, std::max(0, model->columnCount(current.parent()) - 1));
        current = current.siblingAtColumn(column);
    }

    const auto rowFlag = view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                                     : QItemSelectionModel::NoUpdate;
    QItemSelection selection;
    for (const QVariant& id : saved.selectedIds) {
        const QModelIndex found = findId(model, id, idRole);
        if (found.isValid())
            selection.select(found, found);
    }
    // Every selected record is gone: select the fallback row, but not when nothing was selected
    // before.
    if (selection.isEmpty() && current.isValid() && !saved.selectedIds.isEmpty())
        selection.select(current, current);

    // NoUpdate keeps this call from touching the selection, which the next step replaces whole.
    if (current.isValid())
        selectionModel->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (view->selectionMode() != QAbstractItemView::NoSelection)
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | rowFlag);

    // Last, because changing the current cell can scroll the view.
    view->verticalScrollBar()->setValue(saved.verticalScroll);
    view->horizontalScrollBar()->setValue(saved.horizontalScroll);
}

SelectionKeeper::SelectionKeeper(QAbstractItemView* view, int idRole)
    : m_view(view)
    , m_role(idRole)
    , m_selection(saveSelection(view, idRole))
{
}

SelectionKeeper::~SelectionKeeper()
{
    restoreSelection(m_view, m_selection, m_role);
}

} // namespace plyx::ui
