/*
 * Keeps a column of notifications in the bottom right corner of the parent and takes each away
 * when its timer runs out. show() builds the widget, starts the timer and stores both as an entry;
 * the timer calls remove(), which hides the toast at once but frees the entry a turn later. In
 * between the entry is marked expired, and code that reads m_entries must skip it.
 */
#include "ui/app/ToastStack.h"

#include "core/text.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace plyx::ui {

std::chrono::milliseconds toastLifetime(ToastKind kind, bool hasAction)
{
    // An action outranks the kind: an error with an action gets the action lifetime.
    if (hasAction)
        return kToastActionLifetime;
    return kind == ToastKind::Error ? kToastErrorLifetime : kToastInfoLifetime;
}

// The entry owns its timer, while the widget belongs to the stack as its Qt parent; `widget` is
// null once remove() has run.
struct ToastStack::Entry {
    Toast toast;
    QWidget* widget = nullptr;
    std::unique_ptr<Timer> timer;
    bool expired = false;
};

ToastStack::ToastStack(QWidget* parent, TimerFactory timers)
    : QWidget(parent)
    , m_timers(std::move(timers))
{
    setObjectName(QStringLiteral("toastStack"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    // The filter lets the stack follow the parent's size; see eventFilter().
    if (parent)
        parent->installEventFilter(this);
    hide();
}

// Defined below Entry because destroying the entries needs the complete type.
ToastStack::~ToastStack() = default;

int ToastStack::show(const QString& message, ToastKind kind, std::optional<ToastAction> action)
{
    auto entry = std::make_unique<Entry>();
    entry->toast = Toast{m_nextId++, message, kind, std::move(action)};
    const int id = entry->toast.id;
    entry->widget = buildToast(entry->toast);
    m_layout->addWidget(entry->widget);
    entry->widget->show(); // children added to a shown widget start hidden
    // The timer holds the id, not a pointer; remove() looks it up and ignores one already expired.
    entry->timer = m_timers(TimerMode::SingleShot, [this, id] { remove(id); });
    entry->timer->start(toastLifetime(kind, entry->toast.action.has_value()));
    m_entries.push_back(std::move(entry));
    // Qualified because the show() of this class hides the inherited one.
    QWidget::show();
    raise();
    reposition();
    return id;
}

QWidget* ToastStack::buildToast(const Toast& toast)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("toast"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setProperty("plyxRole", QStringLiteral("toast"));
    frame->setProperty("toastKind", toast.kind == ToastKind::Error ? QStringLiteral("error") : QStringLiteral("info"));
    frame->setProperty("toastId", toast.id);
    frame->setMaximumWidth(kMaxWidth);

    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* label = new QLabel(formatRuleReferences(toast.message), frame);
    label->setObjectName(QStringLiteral("toastMessageLabel"));
    // Plain text keeps angle brackets in a message from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(label, 1);
    QPushButton* button = nullptr;
    if (toast.action) {
        button = new QPushButton(toast.action->label, frame);
        button->setObjectName(QStringLiteral("toastActionButton"));
        button->setCursor(Qt::PointingHandCursor);
        // The toast stays; its action may be used again until it expires.
        connect(button, &QPushButton::clicked, this, [run = toast.action->run] {
            if (run)
                run();
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // A long unbroken message must wrap inside the limit, not widen the toast.
    const int textRoom = kMaxWidth - 32 - (button ? row->spacing() + button->sizeHint().width() : 0);
    // A wrapping label asks for a narrow column; give it the width of its
    // longest line instead, up to the limit, so short messages stay on one line.
    int natural = 0;
    for (const QString& line : label->text().split(u'\n'))
        natural = std::max(natural, label->fontMetrics().horizontalAdvance(line) + 2);
    label->setMaximumWidth(textRoom);
    // If textRoom were 400, a line measured at 150 would get a minimum of 150 and stay whole; one
    // of 900 would get 400 and wrap.
    label->setMinimumWidth(std::min(natural, textRoom));
    return frame;
}

void ToastStack::remove(int id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const auto& e) { return e->toast.id == id && !e->expired; });
    if (it == m_entries.end())
        return;
    Entry& entry = **it;
    entry.expired = true;
    m_layout->removeWidget(entry.widget);
    entry.widget->hide();
    // Deferred, so an event the toast is still handling can finish.
    entry.widget->deleteLater();
    entry.widget = nullptr;
    // The timer is inside its own timeout here; it goes on the next turn.
    QTimer::singleShot(0, this, [this] {
        // One sweep clears all entries expired by then; a second finds nothing. With `this` as
        // context, the call is dropped if the stack is destroyed first.
        std::erase_if(m_entries, [](const auto& e) { return e->expired; });
    });
    if (std::none_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return !e->expired; }))
        hide();
    else
        reposition();
}

std::vector<Toast> ToastStack::toasts() const
{
    std::vector<Toast> result;
    for (const auto& entry : m_entries) {
        if (!entry->expired)
            result.push_back(entry->toast);
    }
    return result;
}

QWidget* ToastStack::widgetOf(int id) const
{
    for (const auto& entry : m_entries) {
        if (entry->toast.id == id && !entry->expired)
            return entry->widget;
    }
    return nullptr;
}

void ToastStack::reposition()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // Applies pending layout changes now, so that sizeHint() already counts the toast just added
    // or removed.
    m_layout->activate();
    const QSize size = sizeHint();
    resize(size);
    // For a host 1000 wide and a stack 300 wide, x is 700 less kMargin.
    move(host->width() - kMargin - size.width(), host->height() - kMargin - size.height());
    raise();
}

bool ToastStack::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        reposition();
    // The event is passed on, since returning true would keep the parent from handling its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace plyx::ui
