#pragma once

// Timers of the storage layer (autosave quiet time, lock heartbeat) behind a
// small interface, so that tests can run them on a virtual clock instead of
// waiting for real time to pass.

#include <chrono>
#include <functional>
#include <memory>

namespace plyx {

class Timer {
public:
    virtual ~Timer() = default;
    // Starts counting down `interval`; a countdown already running is
    // cancelled first.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

protected:
    Timer() = default;
};

enum class TimerMode { SingleShot, Repeating };

// Makes a stopped timer that calls `timeout` on the thread that made it.
using TimerFactory = std::function<std::unique_ptr<Timer>(TimerMode mode, std::function<void()> timeout)>;

// Timers of the Qt event loop (QTimer).
TimerFactory qtTimers();

} // namespace plyx
