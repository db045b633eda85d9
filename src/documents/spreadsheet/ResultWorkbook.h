#pragma once

// Result protocols as an XLSX workbook, one sheet per category: the same
// header lines, tables and footer texts as the PDF protocols, laid out on a
// grid, each sheet printing one page wide. Building only reads the database.

#include "documents/protocols/StartProtocol.h"
#include "documents/results/ResultDocumentData.h"
#include "host/HostServices.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace plyx {

class Database;

// A valid sheet name not yet in `used` (lower-case forms), recorded there:
// the characters [ ] : * ? / \ as spaces, white space collapsed and
// trimmed, apostrophes at either end removed, "Протокол" when nothing is
// left, at most 31 characters; a taken name gets " (2)", " (3)", … with the
// name cut to keep 31.
QString uniqueSheetName(const QString& name, QSet<QString>& used);

// Points for a row showing `text` at font `size` in the columns
// [firstColumn, firstColumn + span) of `widths` (character units by
// 0-based column; a column past the end or set to 0 counts as 9 wide).
int estimateRowHeight(const QString& text, const std::vector<double>& widths, int firstColumn, int span = 1,
                      double size = 9);

// A row as printed: its height in points and whether it must print on the
// same page as the row after it.
struct PrintRow {
    double height = 15;
    bool keepWithNext = false;
};

// The rows (0-based) that must start a printed page so that rows kept
// together stay on one page: a run that would cross a page end moves whole
// to the next page, below the title rows repeated there (`titleHeight`
// points); a run taller than a page is left where it is for the printer to
// split. The first row never starts a page. `pageHeight` is the printable
// height of the paper in points, `scale` the print scale (1 = full size).
std::vector<int> pageBreakRows(const std::vector<PrintRow>& rows, double titleHeight, double pageHeight,
                               double scale);

// The print scale fitting the columns (character units) one page wide into
// `printWidth` points: never above 1.
double fitToWidthScale(const std::vector<double>& widths, double printWidth);

// One sheet of the workbook: the label it is named after and its protocol.
struct ResultSheetSource {
    QString label;
    ResultDocumentData data;
};

struct WorkbookOptions {
    PrintOptions print;
    QDateTime created; // invalid: now
};

inline const QString kWorkbookCreator = QStringLiteral("Плайксора");

// The workbook's bytes, one sheet per source in the given order. Throws
// Error when the workbook cannot be written.
QByteArray resultWorkbook(const std::vector<ResultSheetSource>& sheets, const WorkbookOptions& options = {});
// The discipline's (or "combined") result protocols of the categories, each
// sheet named after the category's label.
QByteArray resultWorkbook(const Database& db, const QString& discipline, const std::vector<Category>& categories,
                          const PrintOptions& options = {});

// Asks where to save "{baseName}.xlsx" and writes the bytes there; returns
// the path written, or nothing when the user cancels (then nothing is
// written). A write failure throws Error.
std::optional<QString> saveWorkbookFile(const QByteArray& bytes, const QString& baseName, const HostServices& host);

} // namespace plyx
