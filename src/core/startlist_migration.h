#pragma once

// Rewrites of stored start lists that older competition files need when they
// are brought up to date. Each runs inside the caller's migration transaction
// against the file's shape at that version, so it uses plain SQL only.

namespace plyx {

class Database;

// Fills the second-attempt start times of every slalom start list whose start
// order has a second start: the k-th crew in position order gets the k-th time
// of the series from the second start at the order's interval, or an empty
// time when the series cannot be computed. The mass start is not consulted.
void fillSlalomSecondStartTimes(Database& db);

} // namespace plyx
