#pragma once

// A crew's row in the row lists of results, standings, brackets and
// protocols, whether the row names its crew as `crewId` or as `crew.id`.

#include <ranges>
#include <stdexcept>
#include <string>

namespace plyx::test {

// The crew's row, or nullptr when the list has none.
template <std::ranges::range Rows, typename Id>
const std::ranges::range_value_t<Rows>* findRowOfCrew(const Rows& rows, Id crew)
{
    for (const auto& row : rows) {
        if constexpr (requires { row.crewId; }) {
            if (row.crewId == crew)
                return &row;
        } else {
            if (row.crew.id == crew)
                return &row;
        }
    }
    return nullptr;
}

// The crew's row; a missing row ends the test with a failure (gtest reports
// the exception).
template <std::ranges::range Rows, typename Id>
const std::ranges::range_value_t<Rows>& rowOfCrew(const Rows& rows, Id crew)
{
    if (const auto* row = findRowOfCrew(rows, crew))
        return *row;
    throw std::runtime_error("no row of crew " + std::to_string(crew));
}

} // namespace plyx::test
