#pragma once

// Where the disk part of a save runs: writing the temporary file, syncing
// it, renaming it over the stored file and syncing the folder; the lock's
// renewals run here too, in order with the saves. The window's thread only
// takes the image of the database (a memory copy) and hands it over, so a
// slow or cloud-synced Documents folder never stalls typing.
//
// Jobs run one after another in the order they were posted, whichever file
// posted them. The inline worker runs a job at once inside post(), on the
// caller's thread (tools and tests that want saves to have happened when the
// call returns); the thread worker runs them on one thread of its own.

#include <functional>
#include <future>
#include <memory>

namespace plyx {

class SaveWorker {
public:
    using Job = std::function<void()>;
    virtual ~SaveWorker() = default;

    // Queues `job`. `posted` runs on the worker right after the job and
    // before the returned future becomes ready (so that whoever waits on the
    // future knows that `posted` has run). The future carries what the job
    // threw.
    virtual std::shared_future<void> post(Job job, std::function<void()> posted) = 0;

protected:
    SaveWorker() = default;
};

std::shared_ptr<SaveWorker> inlineSaveWorker();
// One thread; destroying the last owner finishes the queued jobs first.
std::shared_ptr<SaveWorker> threadSaveWorker();

} // namespace plyx
