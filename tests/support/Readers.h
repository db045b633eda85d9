#pragma once

// The outside programs that read our documents back as their users' programs
// would: poppler for PDF, python3 with openpyxl for XLSX and with python-docx
// for DOCX.
//
// A test that needs a reader starts with PLYX_REQUIRE_READER. A developer
// without the reader sees the test skipped; under scripts/test.sh (and so in
// CI), which sets PLYX_REQUIRE_READERS=1, a missing reader fails the test and
// names the package to install, so a broken document never passes unread.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace plyx::test {

// PLYX_REQUIRE_READERS is set to anything but "" or "0".
bool readersRequired();

// Empty when the reader is there; otherwise what is missing, naming the
// Debian package.
QString popplerMissing();
QString pythonModuleMissing(const QString& module, const QString& package);
inline QString openpyxlMissing() { return pythonModuleMissing(QStringLiteral("openpyxl"), QStringLiteral("python3-openpyxl")); }
inline QString pythonDocxMissing() { return pythonModuleMissing(QStringLiteral("docx"), QStringLiteral("python3-docx")); }

// Runs a poppler tool on the PDF (written to a temporary file, whose path
// ends the arguments, followed by `after`) and returns what it printed;
// nullopt when the tool fails or is missing.
std::optional<QString> popplerOutput(const QString& tool, const QByteArray& pdf, QStringList arguments = {},
                                     const QStringList& after = {});

// pdftotext of the whole PDF or of one page (1-based). Layout keeps the
// columns of a page side by side; raw keeps content stream order, which keeps
// rotated words whole.
enum class PdfTextMode { Plain, Layout, Raw };
std::optional<QString> pdfText(const QByteArray& pdf, int page = 0, PdfTextMode mode = PdfTextMode::Plain);

// Page count from pdfinfo; -1 when it cannot be read.
int pdfPageCount(const QByteArray& pdf);

// Writes the document as `fileName` next to the script, runs the script
// with /usr/bin/python3 on it and returns the JSON object it printed. A
// script that fails fails the test.
QJsonObject pythonReadBack(const char* script, const QByteArray& document, const QString& fileName);

} // namespace plyx::test

// Skips the test when the reader is missing, or fails it when readers are
// required; `missing` is one of the *Missing() calls above. Usable in a test
// body and in SetUp.
#define PLYX_REQUIRE_READER(missing)                                                          \
    do {                                                                                      \
        const QString plyxMissingReader = (missing);                                          \
        if (!plyxMissingReader.isEmpty()) {                                                   \
            if (::plyx::test::readersRequired())                                              \
                FAIL() << plyxMissingReader.toStdString() << " (PLYX_REQUIRE_READERS is set)"; \
            else                                                                              \
                GTEST_SKIP() << plyxMissingReader.toStdString();                              \
        }                                                                                     \
    } while (false)
