#pragma once

#include "data/Clock.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace plyx {
class StorageService;
class RegistryFile;
class CompetitionFile;
struct HostServices;
} // namespace plyx

namespace plyx::ui {

enum class ToastKind { Info, Error };

struct ToastAction {
    QString label;
    std::function<void()> run;
};

// What every screen can reach. Screens keep a reference; the root owns it and
// outlives them.
struct AppContext {
    StorageService& storage;
    RegistryFile& registry;
    HostServices& host;
    std::function<void(const QString& message, ToastKind kind, std::optional<ToastAction> action)> toast;
    // The instant edits are stamped with; tests put in their own.
    Clock clock = systemClock;

    // instantText of the clock's current instant.
    QString now() const { return instantText(clock ? clock() : systemClock()); }

    void info(const QString& message) const { toast(message, ToastKind::Info, std::nullopt); }
    void error(const QString& message) const { toast(message, ToastKind::Error, std::nullopt); }
    // "{message}" with the action "Открыть" that opens the saved file.
    void saved(const QString& message, const QString& path);
};

// A screen built without a context is a programming error.
[[noreturn]] void missingAppContext();

} // namespace plyx::ui
