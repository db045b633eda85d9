/*
 * Exposes one throw-away folder as the home through an environment variable and moves raw bytes in
 * and out of files for tests.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace plyx::test {

TempHome::TempHome()
    : m_env("PLYXORA_HOME", QFile::encodeName(m_dir.path()))
{
}

QString TempHome::appFolder() const
{
    return m_dir.path() + QStringLiteral("/Плайксора");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT leaves only this helper, so the calling test carries on after a failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace plyx::test
