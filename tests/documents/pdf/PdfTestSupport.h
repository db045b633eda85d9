#pragma once

// Helpers for the PDF engine tests: finding placed boxes in a layout result,
// documents with round page sizes, and the poppler command-line tools.

#include "documents/pdf/PdfRenderer.h"
#include "support/Readers.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace plyx::pdf::testing {

struct Found {
    int page = 0;
    PlacedBox box;
};

// Boxes of a kind (and id, when given) in page and drawing order.
inline std::vector<Found> boxesOf(const LayoutResult& layout, PlacedBox::Kind kind, const QString& id = QString())
{
    std::vector<Found> out;
    for (int p = 0; p < layout.pageCount(); ++p) {
        for (const PlacedBox& box : layout.pages[static_cast<std::size_t>(p)].boxes) {
            if (box.kind == kind && (id.isEmpty() || box.id == id))
                out.push_back({p, box});
        }
    }
    return out;
}

inline std::vector<Found> rowsOf(const LayoutResult& layout, const QString& table)
{
    return boxesOf(layout, PlacedBox::Kind::Row, table);
}

// A4 portrait with margins leaving a content area of 515 × 760 pt.
inline Document portraitDocument()
{
    Document doc;
    doc.page.margins = Margins{40, 41, 40, 41};
    return doc;
}

inline constexpr double kContentWidth = 515;
inline constexpr double kContentHeight = 760;
inline constexpr double kContentTop = 41;
inline constexpr double kContentBottom = 801;
// Natural line height of Roboto: (ascender 1900 + descender 500) / 2048 em.
inline constexpr double kLineFactor = 2400.0 / 2048.0;

// A table row exactly `height` points high (short text, default padding).
inline TableRow fixedRow(const QString& text, int columns, double height)
{
    TableRow row;
    for (int c = 0; c < columns; ++c)
        row.cells.push_back(TableCell::text(c == 0 ? text : QString()));
    row.minHeight = height;
    return row;
}

inline Table simpleTable(int columns, int headerRows, int bodyRows, double rowHeight)
{
    Table table;
    for (int c = 0; c < columns; ++c)
        table.columns.push_back(ColumnWidth::star());
    table.headerRows = headerRows;
    for (int r = 0; r < headerRows + bodyRows; ++r)
        table.rows.push_back(fixedRow(QStringLiteral("Строка %1").arg(r), columns, rowHeight));
    return table;
}

// Runs a poppler tool on the PDF (see support/Readers.h).
inline std::optional<QString> poppler(const QString& tool, const QByteArray& pdf, QStringList arguments = {},
                                      const QStringList& after = {})
{
    return test::popplerOutput(tool, pdf, std::move(arguments), after);
}

// Text of the PDF, or of one page (1-based); raw keeps content stream order,
// which keeps rotated words whole.
inline std::optional<QString> extractedText(const QByteArray& pdf, int page = 0, bool raw = false)
{
    return test::pdfText(pdf, page, raw ? test::PdfTextMode::Raw : test::PdfTextMode::Plain);
}

// One page as an image at 72 dpi, so a pixel is a point (null on failure).
inline QImage rasterPage(const QByteArray& pdf, int page = 1)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QStringList arguments = {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                   QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                   QStringLiteral("-l"), QString::number(page)};
    if (!poppler(QStringLiteral("pdftoppm"), pdf, arguments, {prefix}))
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace plyx::pdf::testing
