/*
 * Runs posted jobs and reports each outcome through a shared future, either at once on the
 * caller's thread or in posting order on a thread the worker owns. Both kinds wrap the job in a
 * Task and pass it to the same run(), so failures and the callback are handled alike. The threaded
 * kind shares its queue and stop flag under a mutex.
 */
#include "data/SaveWorker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace plyx {
namespace {

struct Task {
    SaveWorker::Job job;
    std::function<void()> posted;
    std::promise<void> done;
};

void run(Task& task)
{
    // The exception is held back until posted() has run, since setting it on the promise would
    // already release whoever waits on the future.
    std::exception_ptr failure;
    try {
        task.job();
    } catch (...) {
        failure = std::current_exception();
    }
    if (task.posted)
        task.posted();
    if (failure)
        task.done.set_exception(failure);
    else
        task.done.set_value();
}

class InlineSaveWorker final : public SaveWorker {
public:
    std::shared_future<void> post(Job job, std::function<void()> posted) override
    {
        Task task{std::move(job), std::move(posted), {}};
        std::shared_future<void> future = task.done.get_future().share();
        run(task);
        return future;
    }
};

class ThreadSaveWorker final : public SaveWorker {
public:
    ThreadSaveWorker()
        : m_thread([this] { loop(); })
    {
    }

    ~ThreadSaveWorker() override
    {
        {
            const std::lock_guard lock(m_mutex);
            // Set under the mutex, or the change could fall between the loop's test and its sleep
            // and leave join() waiting.
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    std::shared_future<void> post(Job job, std::function<void()> posted) override
    {
        Task task{std::move(job), std::move(posted), {}};
        // Taken before the task moves into the queue; from then on the promise belongs to the
        // worker thread.
        std::shared_future<void> future = task.done.get_future().share();
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return future;
    }

private:
    void loop()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                // Queued saves are finished before the thread ends.
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // Runs outside the lock, so that post() can queue more meanwhile.
            run(task);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks; // guarded by m_mutex
    bool m_stopping = false;  // guarded by m_mutex
    std::thread m_thread;     // last: starts once everything else exists
};

} // namespace

std::shared_ptr<SaveWorker> inlineSaveWorker()
{
    return std::make_shared<InlineSaveWorker>();
}

std::shared_ptr<SaveWorker> threadSaveWorker()
{
    return std::make_shared<ThreadSaveWorker>();
}

} // namespace plyx
