#pragma once

// Saving a start protocol as PDF from a start-order screen: one category or
// the whole discipline, through the save dialog, then the "saved" toast.

#include "core/entities.h"
#include "documents/protocols/StartProtocol.h"

#include <QString>

namespace plyx {
class Database;
}

namespace plyx::ui {

struct AppContext;

struct StartProtocolSave {
    QString discipline;
    CategoryId categoryId = 0;
    bool wholeDiscipline = false;
    PrintOptions options;
    // The toast after saving the whole discipline's protocol.
    QString wholeSavedMessage;
};

void saveStartProtocol(AppContext& ctx, const Database& db, const StartProtocolSave& what);

} // namespace plyx::ui
