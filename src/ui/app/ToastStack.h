#pragma once

// Notifications in the bottom-right corner of the window. Each lives for a
// fixed time and then goes by itself; a click does not close it. The message
// is shown with its rule references spelled out and its line breaks kept.
//
// Object names: "toastStack" (this), "toast" (each notification, with the
// properties toastId and toastKind), "toastMessageLabel", "toastActionButton".

#include "data/Timer.h"
#include "ui/app/AppContext.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace plyx::ui {

inline constexpr std::chrono::milliseconds kToastInfoLifetime{4000};
inline constexpr std::chrono::milliseconds kToastErrorLifetime{8000};
inline constexpr std::chrono::milliseconds kToastActionLifetime{12000};

// An action button makes a toast last longest, whatever its kind.
std::chrono::milliseconds toastLifetime(ToastKind kind, bool hasAction);

struct Toast {
    int id = 0;
    QString message; // as given; shown through formatRuleReferences
    ToastKind kind = ToastKind::Info;
    std::optional<ToastAction> action;
};

class ToastStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 20;   // from the window's right and bottom edges
    static constexpr int kSpacing = 8;   // between toasts
    static constexpr int kMaxWidth = 440;

    // Floats over `parent` (which it follows when resized); the lifetimes
    // run on `timers`.
    explicit ToastStack(QWidget* parent, TimerFactory timers = qtTimers());
    ~ToastStack() override;

    // Appends a toast (newest at the bottom) and gives its id, counted up
    // from 1.
    int show(const QString& message, ToastKind kind = ToastKind::Info, std::optional<ToastAction> action = std::nullopt);
    // Oldest first.
    std::vector<Toast> toasts() const;
    QWidget* widgetOf(int id) const;

    // Back to the bottom-right corner of the parent, sized to the toasts.
    void reposition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry;
    void remove(int id);
    QWidget* buildToast(const Toast& toast);

    TimerFactory m_timers;
    int m_nextId = 1;
    std::vector<std::unique_ptr<Entry>> m_entries;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace plyx::ui
