#pragma once

#include "support/ScopedEnv.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

namespace plyx::test {

// Everything under a folder, links not followed: relative path → content for
// files, "<dir>" for folders, "<link>target" for links. Two equal snapshots
// mean nothing was created, changed or deleted in between.
inline QMap<QString, QByteArray> snapshotTree(const QString& root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString key = base.relativeFilePath(path);
        if (info.isSymLink()) {
            tree.insert(key, "<link>" + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            tree.insert(key, "<dir>");
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            tree.insert(key, file.readAll());
        }
    }
    return tree;
}

// Creates a symbolic link at `link` pointing to `target` (which may not exist).
inline void makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString() << " -> " << target.toStdString();
}

} // namespace plyx::test
