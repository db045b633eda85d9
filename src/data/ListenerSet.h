#pragma once

#include "db/Database.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace plyx {

// Callbacks called in the order they were added. The Subscription handle may
// outlive the set; a listener may unsubscribe itself or others while called.
template <typename... Args>
class ListenerSet {
public:
    using Listener = std::function<void(Args...)>;

    Subscription add(Listener listener)
    {
        const std::uint64_t id = m_state->nextId++;
        m_state->byId.emplace(id, std::move(listener));
        return Subscription([weak = std::weak_ptr<State>(m_state), id] {
            if (const auto state = weak.lock())
                state->byId.erase(id);
        });
    }

    void notify(const Args&... args) const
    {
        // A snapshot of the ids: listeners may change the set while called.
        std::vector<std::uint64_t> ids;
        ids.reserve(m_state->byId.size());
        for (const auto& entry : m_state->byId)
            ids.push_back(entry.first);
        const std::shared_ptr<State> state = m_state;
        for (const std::uint64_t id : ids) {
            const auto it = state->byId.find(id);
            if (it == state->byId.end())
                continue;
            const Listener listener = it->second; // may unsubscribe itself
            listener(args...);
        }
    }

    bool empty() const { return m_state->byId.empty(); }

private:
    struct State {
        std::map<std::uint64_t, Listener> byId;
        std::uint64_t nextId = 1;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace plyx
