/*
 * Keeps one print flag in a process-wide object: the first read loads it from QSettings, later
 * reads answer from memory, and a write updates both.
 */
#include "documents/protocols/PrintSettings.h"

#include <QSettings>

namespace plyx {

using namespace Qt::StringLiterals;

PrintSettings& PrintSettings::instance()
{
    static PrintSettings settings;
    return settings;
}

const QString& PrintSettings::parallelTablesKey()
{
    static const QString key = u"plyx.print.parallelTables"_s;
    return key;
}

bool PrintSettings::parallelTables()
{
    if (!m_loaded) {
        const QSettings store;
        m_parallelTables = store.value(parallelTablesKey()).toString() == u"1"_s;
        m_loaded = true;
    }
    return m_parallelTables;
}

void PrintSettings::setParallelTables(bool on)
{
    // Read through the getter before the assignment, so a first call loads the stored value and
    // the signal is emitted for a real change only.
    const bool changed = parallelTables() != on;
    m_parallelTables = on;
    QSettings store;
    store.setValue(parallelTablesKey(), on ? u"1"_s : u"0"_s);
    store.sync(); // a failure leaves the value in memory only
    if (changed)
        emit parallelTablesChanged(on);
}

} // namespace plyx
