#pragma once

#include <QString>

// Path helpers shared by the host services. All functions are pure apart from
// reading the file system and the environment, and are safe to call from any
// thread.

namespace plyx {

// Name of the application folder inside the Documents folder.
QString appFolderName();
// Names of the competitions and the backups folder inside the application folder.
QString competitionsFolderName();
QString backupsFolderName();

// The user's Documents folder: $PLYXORA_HOME when it is set and not empty
// (tests and portable installs), otherwise the system's Documents location.
// Never fails; the folder may not exist.
QString documentsFolder();

// <documentsFolder()>/<appFolderName()>, not resolved.
QString appFolder();

// Whether the final component of a path is resolved when it is a symbolic
// link: operations that act on the link itself (remove, rename) must not.
enum class LastLink { Follow, Keep };

// The absolute form of `path` with every symbolic link, "." and ".." resolved
// the way the operating system would resolve them. Only the existing part of
// the path is resolved through the file system; a missing tail is appended as
// written (its ".." components applied lexically) so that paths about to be
// created can be judged too. Dangling links are followed to their target.
// Throws Error with the system's reason when a component cannot be examined
// (no permission, a link loop).
QString resolvePath(const QString& path, LastLink last = LastLink::Follow);

// True when `path` equals `folder` or lies beneath it, compared by whole
// components ("/x/ab" is not inside "/x/a"). Both must already be resolved.
bool isSameOrInside(const QString& path, const QString& folder);

// "{what} «{path}»: {reason}" — the one shape of file-system error texts.
QString fileErrorText(const QString& what, const QString& path, const QString& reason);

} // namespace plyx
