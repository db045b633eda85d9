#pragma once

#include "support/ScopedEnv.h"

#include <QString>
#include <QTemporaryDir>

namespace plyx::test {

// A fresh folder that stands in for the user's Documents folder: sets
// PLYXORA_HOME for the lifetime of the object and restores it afterwards.
class TempHome {
public:
    TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString appFolder() const; // <home>/Плайксора (not created)

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// Writes bytes to a file, creating parent folders. Fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace plyx::test
