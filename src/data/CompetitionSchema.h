#pragma once

// The competition file's format: its migration history from an empty database
// to the current version. Every step is part of the stored format, because a
// file written at any earlier version must still open; never edit a released
// step, add a new one.

#include "db/FileIdentity.h"

namespace plyx {

class Database;

inline constexpr int kCompetitionFormatVersion = 17;

// Versions 1 to 17, for ensureCurrent(db, kKindCompetition, …).
const MigrationList& competitionMigrations();

// Code step of version 10: fills the second-attempt start times of slalom
// start lists that older files kept only as a setting.
void migrateStartListsV10(Database& db);

// Code step of version 17: renumbers the first-stage parallel-sprint heats,
// which older files numbered by seed, into bracket order.
void migrateParallelHeatsV17(Database& db);

} // namespace plyx
