/*
 * Copies rows into batches on the calling thread and passes each full one through a bounded queue
 * to a single decoding thread, which takes them in order and gives the emptied ones back for
 * reuse. The thread is started by the first full batch, so a short result is decoded inside
 * finish(). The queue, the spare batches and both flags are shared under one mutex, and one
 * condition variable announces changes in either direction. A decoding failure is kept and reaches
 * the caller through finish(), which must follow the last add().
 */
#include "data/RowBatches.h"

#include "db/Database.h"

namespace plyx {

namespace {

// Batches waiting at most: enough to keep both threads busy, few enough
// that a slow decoder does not hold a copy of the whole table.
constexpr std::size_t kMaxWaiting = 4;

} // namespace

RowBatches::RowBatches(int columns, Decode decode) : m_columns(columns), m_decode(std::move(decode)) {}

RowBatches::~RowBatches()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_failed = true; // what is left is not wanted
    }
    m_changed.notify_all();
    m_thread.join();
}

void RowBatches::add(const RowCursor& row)
{
    // One extra bound per row marks where it begins, so a row of 3 columns takes 4 entries and row
    // 2 starts at index 8.
    m_filling.bounds.push_back(m_filling.bytes.size());
    for (int column = 0; column < m_columns; ++column) {
        m_filling.bytes.append(row.utf8(column));
        m_filling.bounds.push_back(m_filling.bytes.size());
    }
    if (++m_filling.rows == kRowsPerBatch)
        send();
}

void RowBatches::finish()
{
    if (!m_thread.joinable()) {
        decode(m_filling);
        m_filling = {};
        return;
    }
    if (m_filling.rows > 0)
        send();
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    m_thread.join();
    // Read without the lock: join() has returned, so the thread that wrote m_error has ended.
    if (m_error)
        std::rethrow_exception(m_error);
}

void RowBatches::decode(const Batch& batch) const
{
    const std::size_t stride = static_cast<std::size_t>(m_columns) + 1;
    for (std::size_t row = 0; row < static_cast<std::size_t>(batch.rows); ++row)
        m_decode(CopiedRow(batch.bytes.data(), batch.bounds.data() + row * stride));
}

// Hands the filled batch over and starts the next one, in a spare batch's
// memory when there is one.
void RowBatches::send()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { work(); });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxWaiting || m_failed; });
    if (m_failed) {
        m_filling = {};
        return; // finish() reports why
    }
    m_queue.push_back(std::move(m_filling));
    if (m_spare.empty()) {
        m_filling = {};
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void RowBatches::work()
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty() || m_failed)
                return;
            batch = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        try {
            decode(batch);
            batch.bytes.clear();
            batch.bounds.clear();
            batch.rows = 0;
            const std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(batch));
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            // Releases a send() that waits for room and makes later ones drop their rows.
            m_failed = true;
            m_queue.clear();
            m_changed.notify_all();
            return;
        }
    }
}

} // namespace plyx
