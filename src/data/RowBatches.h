#pragma once

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plyx {

class RowCursor;

// One row's cells as copied out of the query.
class CopiedRow {
public:
    // bounds[c] and bounds[c + 1] are where the bytes of column c begin and end.
    CopiedRow(const char* bytes, const std::size_t* bounds) : m_bytes(bytes), m_bounds(bounds) {}
    std::string_view utf8(int column) const
    {
        return {m_bytes + m_bounds[column], m_bounds[column + 1] - m_bounds[column]};
    }
    QString text(int column) const
    {
        const std::string_view bytes = utf8(column);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

private:
    const char* m_bytes;
    const std::size_t* m_bounds;
};

// Decodes a long query's rows on a second thread while the reading thread
// steps SQLite: the two halves of reading 100,000 registry records take
// about as long each. The rows are copied in batches and decoded in their
// order, one at a time; a result shorter than one batch is decoded on the
// calling thread, with no thread started.
class RowBatches {
public:
    using Decode = std::function<void(const CopiedRow&)>;

    RowBatches(int columns, Decode decode);
    ~RowBatches(); // stops the decoding thread without waiting for the rest
    RowBatches(const RowBatches&) = delete;
    RowBatches& operator=(const RowBatches&) = delete;

    // Copies the first `columns` cells of the current row.
    void add(const RowCursor& row);
    // Decodes what is left and waits for it; rethrows what decoding threw.
    void finish();

    static constexpr int kRowsPerBatch = 1024;

private:
    struct Batch {
        std::string bytes;
        std::vector<std::size_t> bounds; // per row: where it begins, then where each cell ends
        int rows = 0;
    };

    void decode(const Batch& batch) const;
    void send();
    void work();

    const int m_columns;
    const Decode m_decode;
    Batch m_filling;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;
    std::vector<Batch> m_spare; // decoded, kept for their memory
    bool m_closed = false;
    bool m_failed = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace plyx
