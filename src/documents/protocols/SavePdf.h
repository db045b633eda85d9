#pragma once

// Saving a protocol: the host's save dialog, then the rendered bytes written
// to the chosen path.

#include "documents/pdf/Document.h"
#include "host/HostServices.h"

#include <QString>

#include <optional>

namespace plyx {

// Asks where to save "{baseName}.pdf"; returns the path written, or nothing
// when the user cancels (then nothing is rendered or written). Rendering and
// write failures throw Error. Needs a QGuiApplication (fonts).
std::optional<QString> savePdfDocument(const pdf::Document& document, const QString& baseName,
                                       const HostServices& host);

} // namespace plyx
