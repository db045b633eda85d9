#pragma once

// Internal to the PDF renderer: blocks laid out at a fixed width ("boxes")
// that the page flow splits at page ends and then places. All lengths are
// points.

#include "documents/pdf/Document.h"
#include "documents/pdf/PdfRenderer.h"

#include <QFont>
#include <QPaintDevice>
#include <QPointF>
#include <QTextLayout>
#include <QTransform>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

class QPainter;

namespace plyx::pdf::detail {

// Lengths closer than this count as equal when deciding what fits.
inline constexpr double kFitTolerance = 0.01;

// Qt rounds font sizes to whole device pixels. Text is therefore laid out on
// a device of 72 × kTextScale dpi (sizes exact to 1/20 pt) and its geometry
// divided by kTextScale: text layouts work in points × kTextScale.
inline constexpr double kTextScale = 20;

// A paint device that only answers metrics, at 72 × kTextScale dpi.
class PointDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override;
};

struct ResolvedStyle {
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color;
};

// Fonts of the document family by size and face, and the faces' natural
// ascent and descent (from the font's own tables, as fractions of the size).
class FontContext {
public:
    // Throws plyx::Error when the bundled family cannot be loaded.
    explicit FontContext(double defaultSize);
    ~FontContext();
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;

    ResolvedStyle resolve(const TextStyle& outer, const TextStyle& inner = {}) const;
    const QFont& font(const ResolvedStyle& style);
    double ascent(const ResolvedStyle& style);
    double descent(const ResolvedStyle& style);
    const QPaintDevice* device() const { return &m_device; }
    double defaultSize() const { return m_defaultSize; }

    // Paragraphs already shaped in this document, by their text, styles and
    // width: tables repeat the same short texts (places, statuses, regions,
    // teams) hundreds of times, and shaping is most of a table's cost.
    struct TextCache;
    TextCache& textCache() { return *m_textCache; }

private:
    struct FaceMetrics {
        double ascent = 0; // per point of size
        double descent = 0;
    };
    const FaceMetrics& face(bool bold, bool italic);

    PointDevice m_device;
    QString m_family;
    double m_defaultSize;
    std::map<std::tuple<double, bool, bool>, QFont> m_fonts;
    std::map<std::pair<bool, bool>, FaceMetrics> m_faces;
    std::unique_ptr<TextCache> m_textCache;
};

// Where a placed box goes: the layout result (boxes), the PDF page (painter),
// or both.
// Paragraphs are drawn in text units (1/kTextScale pt), everything else in
// points. Every switch of the painter's transform starts a new graphics state
// in the PDF, written out and compressed, so consecutive paragraphs share one
// switch: a box drawing in points asks for points() first.
class PainterSpace {
public:
    explicit PainterSpace(QPainter& painter);
    void text();
    void points();

private:
    QPainter& m_painter;
    QTransform m_base;
    bool m_text = false;
};

struct Output {
    std::vector<PlacedBox>* boxes = nullptr;
    QPainter* painter = nullptr;
    PainterSpace* space = nullptr;

    void record(PlacedBox box) const
    {
        if (boxes)
            boxes->push_back(std::move(box));
    }
    // The painter in points, or null when nothing is painted.
    QPainter* inPoints() const
    {
        if (space)
            space->points();
        return painter;
    }
};

class Box;
using BoxPtr = std::shared_ptr<const Box>;

struct SplitRequest {
    double available = 0; // height left on the page
    bool forced = false;  // at the top of a fresh page: something must be placed
};

// first: the part placed now (null when nothing may go here); rest: what
// continues on the next page (null when nothing is left).
struct Split {
    BoxPtr first;
    BoxPtr rest;
};

// Content laid out at a fixed width. Immutable; splitting makes new boxes
// that share the laid-out parts.
class Box : public std::enable_shared_from_this<Box> {
public:
    virtual ~Box() = default;

    double height() const { return m_height; }
    // Height of the smallest part that could open a page (for keep-with-next).
    virtual double firstPieceHeight() const { return m_height; }
    // Default: a box that fits is placed whole; one that does not waits for a
    // fresh page, where it is placed whole and may run past the page's end.
    virtual Split split(const SplitRequest& request) const;
    // Places the box with its slot's top-left corner at topLeft (page coordinates).
    virtual void place(const Output& out, QPointF topLeft, int depth) const = 0;

protected:
    BoxPtr self() const { return shared_from_this(); }
    double m_height = 0;
};

struct Extent {
    double min = 0; // narrowest width without breaking words
    double max = 0; // width without any wrapping
};

// A text on one line, ready to draw with its line box's top-left at a point.
struct LineText {
    std::shared_ptr<QTextLayout> layout;
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

LineText layoutLineText(const QString& text, const ResolvedStyle& style, FontContext& fonts);
void drawLineText(QPainter& painter, const LineText& text, QPointF topLeft);
// A positioned text (rotation about its position, opacity).
void placePositionedText(const Output& out, const LineText& line, const PositionedText& text,
                        PlacedBox::Kind kind, int depth);

// smallestScale below 1: a word wider than the width first shrinks the whole
// paragraph, down to that share of its sizes, and is cut only beyond it.
BoxPtr layoutParagraph(const Paragraph& paragraph, double width, FontContext& fonts, const QString& id,
                       double smallestScale = 1);
Extent measureParagraph(const Paragraph& paragraph, FontContext& fonts);

BoxPtr layoutTable(const Table& table, double width, FontContext& fonts, const QString& id);
Extent measureTable(const Table& table, FontContext& fonts);

BoxPtr layoutSvg(const SvgImage& image, double width, FontContext& fonts, const QString& id);

// Text in a table cell shrinks to fit its longest word down to 70 % of its
// size: a status or a region name stays whole in a narrow fixed column.
inline constexpr double kCellTextSmallestScale = 0.7;

// Blocks one below the other. inFlow: part of the page flow (page breaks
// honoured), not inside a table cell. smallestScale: as for layoutParagraph.
BoxPtr layoutStack(const std::vector<Block>& blocks, double width, FontContext& fonts, bool inFlow,
                   double smallestScale = 1);
Extent measureBlocks(const std::vector<Block>& blocks, FontContext& fonts);

} // namespace plyx::pdf::detail
