/*
 * Lays a document out once into a plan of pages, then replays that plan: one pass records the
 * boxes for the layout result and, when a PDF is wanted, a second pass paints. Both passes go
 * through placePage, which acts on whichever half of its Output is set, so the recorded boxes and
 * the painted pages come from the same page breaks. Inside makePlan the order matters: headers and
 * footers are built after the page flow, because their texts and positions may depend on the final
 * page count.
 */
#include "documents/pdf/PdfRenderer.h"

#include "documents/pdf/LayoutBox.h"
#include "host/Error.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace plyx::pdf {

namespace {

using namespace detail;

// The closing brace keeps the two marks apart, so neither replacement can hit the other's text: on
// page 2 of 5, "{page} / {pages}" becomes "2 / 5".
QString withPageNumbers(QString text, int page, int pages)
{
    text.replace(QStringLiteral("{pages}"), QString::number(pages));
    text.replace(QStringLiteral("{page}"), QString::number(page));
    return text;
}

// Rewrites the blocks in place, so the caller passes a copy made for one page. Tables and groups
// hold blocks of their own and are followed to any depth; block types without a branch here stay
// as they are.
void numberBlocks(std::vector<Block>& blocks, int page, int pages)
{
    for (Block& block : blocks) {
        std::visit(
            [&](auto& content) {
                using T = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<T, Paragraph>) {
                    for (Run& run : content.runs)
                        run.text = withPageNumbers(run.text, page, pages);
                } else if constexpr (std::is_same_v<T, Table>) {
                    for (TableRow& row : content.rows)
                        for (TableCell& cell : row.cells)
                            numberBlocks(cell.content, page, pages);
                } else if constexpr (std::is_same_v<T, Group>) {
                    numberBlocks(content.blocks, page, pages);
                } else if constexpr (std::is_same_v<T, PageText>) {
                    content.text.text = withPageNumbers(content.text.text, page, pages);
                }
            },
            block.content);
    }
}

struct Decoration {
    BoxPtr box;
    QPointF at;
};

// Shaped once and reused on the pages that show it. A negative page means every page; otherwise it
// is a zero-based index, and one past the last page is never drawn.
struct PreparedOverlay {
    PositionedText text;
    LineText line;
    int page = -1;
};

struct PreparedWatermark {
    LineText line;
    // Degrees, clockwise when positive, as QPainter::rotate takes them on a y axis that points
    // down.
    double angle = 0;
    double opacity = 0;
    QString text;
};

// The whole document laid out: what goes on each page.
struct Plan {
    QSizeF pageSize;
    QRectF content;
    // Its size is the page count for the whole plan.
    std::vector<BoxPtr> flow; // the piece of the page flow on each page (null: blank)
    // Headers and footers are either empty or hold one entry per page, in page order.
    std::vector<Decoration> headers;
    std::vector<Decoration> footers;
    std::vector<PreparedOverlay> overlays;
    std::optional<PreparedWatermark> watermark;
};

// Needs plan.flow complete, since its size is the page count given to the blocks. Each page gets
// its own layout because the numbers change the texts, and with them possibly the height.
std::vector<Decoration> decorate(const PageDecoration& decoration, bool footer, const Plan& plan, FontContext& fonts)
{
    std::vector<Decoration> out;
    if (decoration.empty())
        return out;
    const int pages = static_cast<int>(plan.flow.size());
    for (int i = 0; i < pages; ++i) {
        std::vector<Block> blocks;
        if (decoration.make) {
            // Blocks from make get the page numbers as arguments and are used as returned; the
            // {page} marks are replaced only in fixed blocks.
            blocks = decoration.make(i + 1, pages);
        } else {
            blocks = decoration.blocks;
            numberBlocks(blocks, i + 1, pages);
        }
        BoxPtr box = layoutStack(blocks, plan.content.width(), fonts, false);
        // The offset of a footer is measured from the page's bottom edge to the box's bottom, so a
        // taller footer grows upwards: page height 842, offset 20 and box height 30 give y = 792.
        const double y = footer ? plan.pageSize.height() - decoration.offset - box->height() : decoration.offset;
        out.push_back({std::move(box), QPointF(plan.content.left(), y)});
    }
    return out;
}

Plan makePlan(const Document& document, FontContext& fonts)
{
    Plan plan;
    plan.pageSize = pageSizePoints(document.page);
    const Margins& m = document.page.margins;
    plan.content = QRectF(m.left, m.top, plan.pageSize.width() - m.left - m.right,
                          plan.pageSize.height() - m.top - m.bottom);
    if (plan.content.width() < 1 || plan.content.height() < 1)
        throw Error(QStringLiteral("Поля страницы не оставляют места для содержимого"));

    BoxPtr rest = layoutStack(document.blocks, plan.content.width(), fonts, true);
    // Each round fills one fresh page, hence the full content height and forced = true. The loop
    // ends because the remainder either gets shorter or, when it does not, is placed whole by the
    // check below.
    while (rest && rest->height() > 0) {
        Split part = rest->split({plan.content.height(), true});
        // A fresh page always takes something; should a box ever fail to, it goes whole.
        if (!part.first || (part.rest && part.first->height() <= 0 && part.rest->height() >= rest->height())) {
            part.first = rest;
            part.rest = nullptr;
        }
        plan.flow.push_back(part.first);
        rest = part.rest;
    }
    if (rest) // nothing with height: marks and empty blocks still make one page
        plan.flow.push_back(rest);
    // An entry without a box still counts as a page, so headers, footers, overlays and the
    // watermark have somewhere to go.
    if (plan.flow.empty())
        plan.flow.push_back(nullptr);

    plan.headers = decorate(document.header, false, plan, fonts);
    plan.footers = decorate(document.footer, true, plan, fonts);

    for (const Overlay& overlay : document.overlays) {
        const ResolvedStyle style = fonts.resolve(overlay.text.style);
        plan.overlays.push_back({overlay.text, layoutLineText(overlay.text.text, style, fonts), overlay.page});
    }

    if (document.watermark && !document.watermark->text.isEmpty()) {
        const Watermark& w = *document.watermark;
        ResolvedStyle style = fonts.resolve(w.style);
        const double diagonal = std::hypot(plan.pageSize.width(), plan.pageSize.height());
        // Without a size of its own the watermark is fitted to 70 % of the page diagonal. On a 595
        // × 842 page the target is about 722 points; a text 400 wide at size 100 gets size 180 in
        // the first pass, and the later passes correct the remainder. A text without width keeps
        // its size, which avoids a division by zero.
        if (w.style.size <= 0) {
            // Widths do not scale exactly with the size (rounded advances, size
            // dependent glyph metrics): measure again at the size found.
            const double target = 0.7 * diagonal;
            style.size = 100;
            for (int pass = 0; pass < 3; ++pass) {
                const double width = layoutLineText(w.text, style, fonts).width;
                if (width <= 0)
                    break;
                style.size *= target / width;
            }
        }
        PreparedWatermark prepared;
        prepared.line = layoutLineText(w.text, style, fonts);
        // The default follows the diagonal from bottom left to top right: about -55 degrees on a
        // 595 × 842 page, negative being counter-clockwise.
        prepared.angle = w.angle ? *w.angle
                                 : -qRadiansToDegrees(std::atan2(plan.pageSize.height(), plan.pageSize.width()));
        prepared.opacity = std::clamp(w.opacity, 0.0, 1.0);
        prepared.text = w.text;
        plan.watermark = std::move(prepared);
    }
    return plan;
}

// Records the decoration's own box before its blocks, which follow at depth 1. The rectangle spans
// the given width, however little of it the blocks fill.
void placeDecoration(const Output& out, const Decoration& decoration, PlacedBox::Kind kind, double width)
{
    if (out.boxes) {
        PlacedBox box;
        box.kind = kind;
        box.rect = QRectF(decoration.at, QSizeF(width, decoration.box->height()));
        out.record(std::move(box));
    }
    decoration.box->place(out, decoration.at, 1);
}

// The order of the steps is the stacking order: the flow lies at the bottom and the watermark on
// top of everything else. The index must be below plan.flow.size().
void placePage(const Plan& plan, std::size_t index, const Output& out)
{
    if (plan.flow[index])
        plan.flow[index]->place(out, plan.content.topLeft(), 0);
    if (index < plan.headers.size())
        placeDecoration(out, plan.headers[index], PlacedBox::Kind::Header, plan.content.width());
    if (index < plan.footers.size())
        placeDecoration(out, plan.footers[index], PlacedBox::Kind::Footer, plan.content.width());
    for (const PreparedOverlay& overlay : plan.overlays) {
        if (overlay.page < 0 || static_cast<std::size_t>(overlay.page) == index)
            placePositionedText(out, overlay.line, overlay.text, PlacedBox::Kind::PageText, 0);
    }
    if (plan.watermark) {
        const PreparedWatermark& w = *plan.watermark;
        const QPointF centre(plan.pageSize.width() / 2, plan.pageSize.height() / 2);
        const QSizeF size(w.line.width, w.line.ascent + w.line.descent);
        // Relative to the centre: with the text's middle at the origin, the rotation below turns
        // it about the page centre. The recorded rectangle is the one before turning.
        const QPointF corner(-size.width() / 2, -size.height() / 2);
        if (out.boxes) {
            PlacedBox box;
            box.kind = PlacedBox::Kind::Watermark;
            box.rect = QRectF(centre + corner, size);
            box.lines = {w.text};
            out.record(std::move(box));
        }
        if (out.painter) {
            // The switch to points comes before save(), so that restore() goes back to a painter
            // already in points.
            QPainter& p = *out.inPoints();
            p.save();
            p.translate(centre);
            p.rotate(w.angle);
            p.setOpacity(w.opacity);
            drawLineText(p, w.line, corner);
            p.restore();
        }
    }
}

LayoutResult resultOf(const Plan& plan)
{
    LayoutResult result;
    result.pageSize = plan.pageSize;
    result.contentRect = plan.content;
    result.pages.resize(plan.flow.size());
    for (std::size_t i = 0; i < plan.flow.size(); ++i)
        placePage(plan, i, Output{&result.pages[i].boxes, nullptr});
    return result;
}

} // namespace

LayoutResult layoutDocument(const Document& document)
{
    FontContext fonts(document.fontSize);
    return resultOf(makePlan(document, fonts));
}

// The bytes are written straight into rendered.bytes through the buffer. The inner scope destroys
// the painter and the writer before the buffer is closed, also when an exception leaves it.
RenderedPdf renderPdf(const Document& document)
{
    FontContext fonts(document.fontSize);
    const Plan plan = makePlan(document, fonts);
    RenderedPdf rendered;
    rendered.layout = resultOf(plan);

    QBuffer buffer(&rendered.bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72); // one device unit is one point
        const QSizeF size = pageSizePoints(document.page);
        const bool landscape = document.page.orientation == Orientation::Landscape;
        // QPageSize is given the upright size and the orientation turns it: a landscape page of
        // 842 × 595 is passed as 595 × 842.
        const QSize portrait = (landscape ? size.transposed() : size).toSize();
        // No margins here, because the plan's coordinates start at the page corner and already
        // include them.
        writer.setPageLayout(QPageLayout(QPageSize(portrait), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        if (!document.title.isEmpty())
            writer.setTitle(document.title);
        if (!document.creator.isEmpty())
            writer.setCreator(document.creator);
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("Не удалось начать запись PDF"));
        for (std::size_t i = 0; i < plan.flow.size(); ++i) {
            // The writer opens the first page itself when painting begins, so a new one is
            // requested from the second page on.
            if (i > 0 && !writer.newPage())
                throw Error(QStringLiteral("Не удалось добавить страницу PDF"));
            PainterSpace space(painter);
            placePage(plan, i, Output{nullptr, &painter, &space});
            // Leaves the painter in points, so the next page's PainterSpace does not start from
            // the scaled text units.
            space.points();
        }
        painter.end();
    }
    buffer.close();
    // Catches output that never reached the buffer: empty or foreign bytes raise an error instead
    // of being returned as a file.
    if (!rendered.bytes.startsWith("%PDF"))
        throw Error(QStringLiteral("Не удалось сформировать PDF"));
    return rendered;
}

} // namespace plyx::pdf
