#pragma once

#include "documents/pdf/Document.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// Lays a Document out into pages and writes it as PDF. Texts are set in the
// bundled Roboto family (bold = its medium face, never synthesised), embedded
// as font subsets, so the text stays selectable and extractable.
//
// Both functions need a QGuiApplication (for the fonts) and run on its thread.
// They throw plyx::Error (Russian message) when the description is malformed
// (a span past the last column or row, an unreadable SVG, a table without
// columns) or the fonts cannot be loaded.

namespace plyx::pdf {

// Something placed on a page. Rectangles are in points, page coordinates
// (origin at the page's top-left corner).
struct PlacedBox {
    enum class Kind {
        Paragraph,
        Table,     // the part of a table on this page
        Row,       // one table row (or the part of a split row on this page)
        Cell,
        Group,
        Spacer,
        Rule,
        Svg,
        PageText,  // a positioned text: Overlay or PageText block
        Watermark,
        Header,    // the page header as a whole; its blocks follow at depth + 1
        Footer,
    };

    Kind kind = Kind::Paragraph;
    QString id;      // the block's id; rows and cells carry their table's id
    int row = -1;    // Row, Cell: index of the row in the table's rows
    int column = -1; // Cell: first grid column
    int rowSpan = 1;
    int columnSpan = 1;
    bool repeatedHeader = false; // Row, Cell: a header row repeated on a later page
    bool continued = false;      // the rest of a block or row split at an earlier page's end
    int depth = 0;               // 0 on the page; +1 inside a group, a table cell, a header or footer
    QRectF rect;                 // for rotated texts, the rectangle before turning
    QStringList lines;           // Paragraph, PageText, Watermark: the text of each line as laid out
};

struct PageLayout {
    std::vector<PlacedBox> boxes; // in drawing order
};

struct LayoutResult {
    QSizeF pageSize;
    QRectF contentRect; // the page inside the margins
    std::vector<PageLayout> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
};

struct RenderedPdf {
    QByteArray bytes; // a complete PDF file
    LayoutResult layout;
};

// The pagination alone, as renderPdf would place it.
LayoutResult layoutDocument(const Document& document);

// Lays out and writes the PDF (1 unit = 1 point).
RenderedPdf renderPdf(const Document& document);

} // namespace plyx::pdf
