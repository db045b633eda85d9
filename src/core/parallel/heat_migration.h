#pragma once

// Older competition files numbered the first-stage heats of the parallel
// sprint by seed; the bracket numbers them in the order their winners meet
// the second stage. The renumbering runs inside the caller's migration
// transaction against the file's shape at that version, in plain SQL.

#include <utility>
#include <vector>

namespace plyx {

class Database;

// old heat number → new heat number of the first stage of a bracket of
// `crews` crews; empty when nothing moves (fewer than 3 or more than 32
// crews, fewer than two first-stage heats, or already in bracket order).
std::vector<std::pair<int, int>> firstStageRenumbering(int crews);

// Moves the runs and the start, decision and reason of each renumbered heat of
// every category to the new number; planned times stay with the number.
void renumberFirstStageHeats(Database& db);

} // namespace plyx
