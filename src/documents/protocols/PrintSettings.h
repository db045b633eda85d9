#pragma once

// The one print option shared by every screen that prints the parallel
// sprint: whether the seeding and heats tables get pages of their own. Kept
// in the user's settings store; read once, then held in memory.
// Thread safety: user-interface thread only.

#include <QObject>

namespace plyx {

class PrintSettings final : public QObject {
    Q_OBJECT

public:
    static PrintSettings& instance();

    // Missing or unreadable in the store: off.
    bool parallelTables();
    // Stores "1" or "0" (a failing write is ignored) and tells every listener.
    void setParallelTables(bool on);

    // TEST hook: forget the value held in memory so the next read goes to the store.
    void TEST_forget() { m_loaded = false; }

    static const QString& parallelTablesKey(); // "plyx.print.parallelTables"

signals:
    void parallelTablesChanged(bool on);

private:
    PrintSettings() = default;

    bool m_loaded = false;
    bool m_parallelTables = false;
};

inline bool printParallelTables()
{
    return PrintSettings::instance().parallelTables();
}

inline void setPrintParallelTables(bool on)
{
    PrintSettings::instance().setParallelTables(on);
}

} // namespace plyx
