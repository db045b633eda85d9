#pragma once

// The rows of a table model keyed by crew, replaced on every refresh.

#include <cstddef>
#include <utility>
#include <vector>

namespace plyx::ui {

// Puts `next` in place of `current`. Another set of crews (by crewId, in
// order) goes through `reset(assign)`, which wraps assign() in the model's
// reset; the same crews are updated row by row with `changed(row)` for each
// row that differs, so the view keeps its selection, current cell, editor
// and scroll.
template <typename Row, typename Reset, typename Changed>
void replaceCrewRows(std::vector<Row>& current, std::vector<Row> next, Reset reset, Changed changed)
{
    bool sameCrews = next.size() == current.size();
    for (std::size_t i = 0; sameCrews && i < next.size(); ++i)
        sameCrews = next[i].crewId == current[i].crewId;
    if (!sameCrews) {
        reset([&] { current = std::move(next); });
        return;
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i] == current[i])
            continue;
        current[i] = std::move(next[i]);
        changed(static_cast<int>(i));
    }
}

} // namespace plyx::ui
