#pragma once

// The end of the desktop session (logout, shutdown) treated like closing the
// window: the window is asked to close, which writes both files and gives the
// competition's lock back, and then the application quits.
//
// On Unix the session ends with SIGTERM (SIGHUP when the terminal goes); the
// handler only writes a byte to a pipe, and the window is closed later from
// the event loop. Elsewhere the session manager's commit request does the
// same.
//
// One instance at a time: it owns the process's handlers for those signals
// and puts the previous ones back when destroyed. Single-threaded.

#include "ui/app/MainWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QSocketNotifier;

namespace plyx::ui {

class SessionEnd : public QObject {
    Q_OBJECT
public:
    using QuitHook = std::function<void()>;

    // `quit` runs once the window is closed; empty: QCoreApplication::quit.
    explicit SessionEnd(MainWindow* window, QuitHook quit = {}, QObject* parent = nullptr);
    ~SessionEnd() override;

    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // False when the signal handlers could not be set up (the window still
    // closes on the session manager's request).
    bool isListening() const { return m_notifier != nullptr; }

private:
    void endSession();
    void readSignal();

    QPointer<MainWindow> m_window;
    QuitHook m_quit;
    QSocketNotifier* m_notifier = nullptr;
    bool m_ended = false;
};

} // namespace plyx::ui
