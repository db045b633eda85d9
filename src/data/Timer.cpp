/*
 * Implements Timer over a QTimer member and hands out a factory for it. A timer comes back stopped
 * and fires only while its thread runs a Qt event loop.
 */
#include "data/Timer.h"

#include <QObject>
#include <QTimer>

#include <utility>

namespace plyx {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer(TimerMode mode, std::function<void()> timeout)
    {
        m_timer.setSingleShot(mode == TimerMode::SingleShot);
        // The timer is the context: the connection dies with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(timeout));
    }

    // QTimer restarts when started while active, which gives the cancel-first behaviour that Timer
    // promises.
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

TimerFactory qtTimers()
{
    return [](TimerMode mode, std::function<void()> timeout) -> std::unique_ptr<Timer> {
        return std::make_unique<QtTimer>(mode, std::move(timeout));
    };
}

} // namespace plyx
