#pragma once

#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "support/FakeDialogService.h"

#include <memory>

namespace plyx::test {

// Host services for a save action: the save dialog answers as the test
// queued, and the file service writes real files, granted the paths the
// dialog picked.
struct ScriptedSaveHost {
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    FakeDialogService dialogs{rule};
    QtFileService files{rule};
    HostServices host{&files, &dialogs, nullptr};
};

} // namespace plyx::test
