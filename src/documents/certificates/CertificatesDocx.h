#pragma once

// The certificates as a Word document: two per A4 sheet in a one-column table
// whose two rows have a fixed height and never split, with a dashed cut line
// between them, so the secretary can still edit or delete one in Word.

#include "documents/certificates/JudgeCertificates.h"
#include "host/HostServices.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace plyx {

// Geometry in twips (1/1440 inch).
namespace certificate_docx {
inline constexpr int kPageWidth = 11906; // A4 portrait
inline constexpr int kPageHeight = 16838;
inline constexpr int kMarginTop = 1000;
inline constexpr int kMarginBottom = 700;
inline constexpr int kMarginSide = 850;
inline constexpr int kHeaderFooter = 300;
inline constexpr int kContentWidth = kPageWidth - 2 * kMarginSide; // 10206
inline constexpr int kRowHeight = 7400;
inline constexpr int kDateTab = kContentWidth - 240;
} // namespace certificate_docx

// The DOCX file's bytes. Every text is escaped; characters XML cannot carry
// (control characters other than tab and line break) are dropped. Throws
// Error when the package cannot be assembled.
QByteArray judgeCertificatesDocx(const CertificateSet& set);

// Asks where to save "{baseName}.docx" and writes the bytes there; returns the
// path written, or nothing when the user cancels. Write failures throw Error.
std::optional<QString> saveWordDocument(const QByteArray& bytes, const QString& baseName,
                                        const HostServices& host);

} // namespace plyx
