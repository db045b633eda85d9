#pragma once

#include "data/Timer.h"

#include <chrono>

namespace plyx::bench {

// A never-firing timer: no autosave runs in the middle of a measurement.
class IdleTimer final : public Timer {
public:
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

} // namespace plyx::bench
