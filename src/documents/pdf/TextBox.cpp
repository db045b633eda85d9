#include "documents/pdf/LayoutBox.h"

#include "documents/pdf/LineBreaking.h"

#include "assets/fonts.h"
#include "host/Error.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextCharFormat>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

namespace plyx::pdf::detail {

int PointDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return static_cast<int>(72 * kTextScale);
    case PdmWidth:
    case PdmHeight:
        return 100000;
    case PdmWidthMM:
    case PdmHeightMM:
        return 35278; // 100000 pt
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

FontContext::FontContext(double defaultSize)
    : m_family(assets::loadDocumentFont())
    , m_defaultSize(defaultSize > 0 ? defaultSize : 10)
    , m_textCache(std::make_unique<TextCache>())
{
    if (m_family.isEmpty())
        throw Error(QStringLiteral("Не удалось загрузить шрифт документа Roboto"));
}

ResolvedStyle FontContext::resolve(const TextStyle& outer, const TextStyle& inner) const
{
    ResolvedStyle r;
    r.size = inner.size > 0 ? inner.size : outer.size > 0 ? outer.size : m_defaultSize;
    r.bold = inner.bold.value_or(outer.bold.value_or(false));
    r.italic = inner.italic.value_or(outer.italic.value_or(false));
    r.underline = inner.underline.value_or(outer.underline.value_or(false));
    r.color = inner.color.isValid() ? inner.color : outer.color.isValid() ? outer.color : QColor(0, 0, 0);
    return r;
}

namespace {
constexpr double kShapedFromSize = 10.0;
}

const QFont& FontContext::font(const ResolvedStyle& style)
{
    const auto key = std::make_tuple(style.size, style.bold, style.italic);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QFont f(m_family);
        f.setPointSizeF(style.size);
        // The family has a medium face; asking for exactly that weight keeps
        // Qt from synthesising a bold.
        f.setWeight(style.bold ? QFont::Medium : QFont::Normal);
        f.setItalic(style.italic);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(true);
        // Kerning pairs are invisible in print at table sizes, and shaping
        // Latin and Cyrillic text with them took a third of a protocol's
        // time; scripts that need shaping still get it.
        if (style.size < kShapedFromSize)
            f.setStyleStrategy(QFont::PreferNoShaping);
        it = m_fonts.emplace(key, QFont(f, &m_device)).first;
    }
    return it->second;
}

const FontContext::FaceMetrics& FontContext::face(bool bold, bool italic)
{
    const auto key = std::make_pair(bold, italic);
    auto it = m_faces.find(key);
    if (it != m_faces.end())
        return it->second;

    ResolvedStyle probe;
    probe.size = 100;
    probe.bold = bold;
    probe.italic = italic;
    const QFont& f = font(probe);
    FaceMetrics m;
    // The horizontal header's ascender and descender give the line height the
    // type designer intended (1.17 em for Roboto); Qt's own metrics use the
    // taller Windows clipping box.
    const QRawFont raw = QRawFont::fromFont(f);
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray head = raw.fontTable("head");
    if (hhea.size() >= 10 && head.size() >= 20) {
        const double unitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
        const double ascender = qFromBigEndian<qint16>(hhea.constData() + 4);
        const double descender = qFromBigEndian<qint16>(hhea.constData() + 6);
        if (unitsPerEm > 0 && ascender > 0) {
            m.ascent = ascender / unitsPerEm;
            m.descent = -descender / unitsPerEm;
        }
    }
    if (m.ascent <= 0) {
        const QFontMetricsF metrics(f);
        m.ascent = metrics.ascent() / (100 * kTextScale);
        m.descent = metrics.descent() / (100 * kTextScale);
    }
    return m_faces.emplace(key, m).first->second;
}

double FontContext::ascent(const ResolvedStyle& style)
{
    return face(style.bold, style.italic).ascent * style.size;
}

double FontContext::descent(const ResolvedStyle& style)
{
    return face(style.bold, style.italic).descent * style.size;
}

namespace {

QTextCharFormat charFormat(const ResolvedStyle& style, FontContext& fonts)
{
    QTextCharFormat format;
    format.setFont(fonts.font(style), QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color);
    format.setFontUnderline(style.underline);
    return format;
}

// Text of a paragraph prepared for QTextLayout, with the vertical metrics of
// each run for the line heights.
struct PreparedText {
    struct Span {
        int start = 0;
        int end = 0;
        double ascent = 0;
        double descent = 0;
        ResolvedStyle style;
    };
    QString text;
    QList<QTextLayout::FormatRange> formats;
    std::vector<Span> spans;
    ResolvedStyle base;
    double baseAscent = 0;
    double baseDescent = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

QString flowText(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.replace(QLatin1Char('\r'), QChar::LineSeparator);
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

Qt::Alignment alignmentOf(HAlign align)
{
    switch (align) {
    case HAlign::Left:
        return Qt::AlignLeft;
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Justify:
        return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

// Sizes are honoured to 1/kTextScale pt; a reduced size rounds down so the
// text surely fits the width it was reduced for.
double scaledSize(double size, double scale)
{
    return scale >= 1 ? size : std::floor(size * scale * kTextScale + 1e-6) / kTextScale;
}

PreparedText prepare(const Paragraph& paragraph, FontContext& fonts, double scale = 1)
{
    PreparedText prepared;
    prepared.base = fonts.resolve(paragraph.style);
    prepared.base.size = scaledSize(prepared.base.size, scale);
    prepared.baseAscent = fonts.ascent(prepared.base);
    prepared.baseDescent = fonts.descent(prepared.base);
    prepared.alignment = alignmentOf(paragraph.align);

    for (const Run& run : paragraph.runs) {
        const QString piece = flowText(run.text);
        if (piece.isEmpty())
            continue;
        ResolvedStyle style = fonts.resolve(paragraph.style, run.style);
        style.size = scaledSize(style.size, scale);
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(prepared.text.size());
        range.length = static_cast<int>(piece.size());
        range.format = charFormat(style, fonts);
        prepared.formats.push_back(range);
        prepared.spans.push_back(
            {range.start, range.start + range.length, fonts.ascent(style), fonts.descent(style), style});
        prepared.text += piece;
    }
    return prepared;
}

// Lines end only where the text says: the breaks are chosen by breakLines()
// and written into the text, so Qt's own rules (which break "Н/ФИН" at its
// slash and cut words without a mark) never apply.
std::unique_ptr<QTextLayout> makeLayout(const PreparedText& prepared, FontContext& fonts)
{
    auto layout = std::make_unique<QTextLayout>(prepared.text, fonts.font(prepared.base), fonts.device());
    QTextOption option(prepared.alignment);
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    layout->setFormats(prepared.formats);
    layout->setCacheEnabled(true);
    return layout;
}

// One line per forced line, as wide as its text: the layout that measures.
void layOutUnbounded(QTextLayout& layout)
{
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e9);
    layout.endLayout();
}

// Widths of parts of a text laid out by layOutUnbounded(), in points.
//
// QTextLine::cursorToX adds up the glyphs from the start of its line, so each
// call costs as much as the text before the position, and cutting a long word
// (thousands of letters in a hostile file) took time growing with the square
// of its length. A short line is measured on itself. A long one is measured on
// a copy of the text laid out in short pieces: the x of each piece's start is
// the running sum of the pieces' widths, the very advances cursorToX adds up
// on the whole line, so the widths are the same to the last bit. A call then
// costs at most a run of letters (Qt shapes at most a few thousand at once).
class TextMeasure {
public:
    TextMeasure(const QTextLayout& layout, const PreparedText& prepared, FontContext& fonts)
        : m_layout(layout)
        , m_prepared(prepared)
        , m_fonts(fonts)
    {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            m_lineEnds.push_back(line.textStart() + line.textLength());
        }
    }

    double range(int from, int to) const
    {
        const int index = lineIndex(from);
        if (index < 0)
            return 0;
        const QTextLine line = m_layout.lineAt(index);
        if (line.textLength() <= kShortLine)
            return (shortLineX(index, line, to) - shortLineX(index, line, from)) / kTextScale;
        to = std::clamp(to, line.textStart(), line.textStart() + line.textLength());
        // Cutting a word measures from the same line start over and over.
        if (from != m_lastFrom) {
            m_lastFrom = from;
            m_lastFromX = pieceX(from);
        }
        return (pieceX(to) - m_lastFromX) / kTextScale;
    }

    double hyphen(int at)
    {
        // The spans follow one another: the first one ending at or after `at`.
        const auto& spans = m_prepared.spans;
        const auto it = std::lower_bound(spans.begin(), spans.end(), at,
                                         [](const PreparedText::Span& span, int position) { return span.end < position; });
        if (it != spans.end() && it->start < at) {
            const auto i = static_cast<std::size_t>(it - spans.begin());
            auto [cached, fresh] = m_hyphens.try_emplace(i, 0.0);
            if (fresh)
                cached->second = QFontMetricsF(m_fonts.font(it->style)).horizontalAdvance(u'-') / kTextScale;
            return cached->second;
        }
        return QFontMetricsF(m_fonts.font(m_prepared.base)).horizontalAdvance(u'-') / kTextScale;
    }

    double widestPiece() const
    {
        double widest = 0;
        for (const auto& [start, end] : unbreakablePieces(m_prepared.text))
            widest = std::max(widest, range(start, end));
        return widest;
    }

private:
    // Lines up to this many characters are measured directly: a line of a
    // table cell or of a usual paragraph costs no second shaping.
    static constexpr int kShortLine = 1024;
    // Glyphs on a piece of a long line.
    static constexpr int kPieceGlyphs = 64;

    // The line holding a position, as QTextLayout::lineForTextPosition finds
    // it, without walking every line before it.
    int lineIndex(int pos) const
    {
        if (m_lineEnds.empty())
            return -1;
        if (pos == m_prepared.text.size())
            return static_cast<int>(m_lineEnds.size()) - 1;
        const auto it = std::upper_bound(m_lineEnds.begin(), m_lineEnds.end(), pos);
        return it == m_lineEnds.end() ? -1 : static_cast<int>(it - m_lineEnds.begin());
    }

    // cursorToX on a short line, each position asked once: the widest piece
    // and then the line breaking measure to the same word ends.
    double shortLineX(int index, const QTextLine& line, int pos) const
    {
        if (index != m_xLine) {
            m_xLine = index;
            m_x.assign(static_cast<std::size_t>(line.textLength()) + 1, std::numeric_limits<double>::quiet_NaN());
        }
        const int offset = pos - line.textStart();
        if (offset < 0 || offset > line.textLength())
            return line.cursorToX(pos);
        double& x = m_x[static_cast<std::size_t>(offset)];
        if (std::isnan(x))
            x = line.cursorToX(pos);
        return x;
    }

    // x of a position from the start of the text, in layout units.
    double pieceX(int pos) const
    {
        if (!m_pieces)
            layOutPieces();
        const Pieces& p = *m_pieces;
        const auto it = std::upper_bound(p.starts.begin(), p.starts.end(), pos);
        const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - p.starts.begin() - 1, 0));
        if (pos == p.starts[i])
            return p.offsets[i];
        const QTextLine line = p.layout->lineAt(static_cast<int>(i));
        return p.offsets[i] + (line.cursorToX(pos) - p.origins[i]);
    }

    // The same text, formats and font as the measured layout, shaped alike
    // (left-aligned: justifying would change the advances), broken after
    // every kPieceGlyphs glyphs at the edge of a character.
    void layOutPieces() const
    {
        auto pieces = std::make_unique<Pieces>();
        pieces->layout =
            std::make_unique<QTextLayout>(m_prepared.text, m_fonts.font(m_prepared.base), m_fonts.device());
        QTextOption option(Qt::AlignLeft);
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::WrapAnywhere);
        QTextLayout& layout = *pieces->layout;
        layout.setTextOption(option);
        layout.setFormats(m_prepared.formats);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setNumColumns(kPieceGlyphs);
        layout.endLayout();
        double offset = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double origin = line.cursorToX(line.textStart());
            pieces->starts.push_back(line.textStart());
            pieces->offsets.push_back(offset);
            pieces->origins.push_back(origin);
            // Not naturalTextWidth(): it leaves out the kerning of a piece's
            // last glyph with the next one.
            offset += line.cursorToX(line.textStart() + line.textLength()) - origin;
        }
        pieces->starts.push_back(static_cast<int>(m_prepared.text.size()));
        pieces->offsets.push_back(offset);
        pieces->origins.push_back(0);
        m_pieces = std::move(pieces);
    }

    struct Pieces {
        std::unique_ptr<QTextLayout> layout;
        std::vector<int> starts;     // first character of each piece, then the text's end
        std::vector<double> offsets; // x of that character from the start of the text
        std::vector<double> origins; // its x on the piece's own line
    };

    const QTextLayout& m_layout;
    const PreparedText& m_prepared;
    FontContext& m_fonts;
    std::vector<int> m_lineEnds; // after the last character of each line
    std::map<std::size_t, double> m_hyphens;
    mutable std::unique_ptr<Pieces> m_pieces;
    mutable int m_lastFrom = -1;
    mutable double m_lastFromX = 0;
    mutable int m_xLine = -1;
    mutable std::vector<double> m_x; // per character of line m_xLine; NaN: not asked yet
};

// True when no unbreakable piece can be wider than `width`, told without
// measuring: the longest piece's characters at the widest advance of the
// paragraph's fonts, with room for kerning. Measuring every word of a long
// roster cell costs a second shaping of the whole cell.
bool piecesSurelyFit(const PreparedText& prepared, double width, FontContext& fonts)
{
    qsizetype longest = 0;
    for (const auto& [start, end] : unbreakablePieces(prepared.text))
        longest = std::max<qsizetype>(longest, end - start);
    double widestAdvance = QFontMetricsF(fonts.font(prepared.base)).maxWidth();
    for (const PreparedText::Span& span : prepared.spans)
        widestAdvance = std::max(widestAdvance, QFontMetricsF(fonts.font(span.style)).maxWidth());
    constexpr double kKerningRoom = 1.25;
    return static_cast<double>(longest) * widestAdvance * kKerningRoom / kTextScale <= width;
}

// Qt justifies no line that ends at a line separator, and every wrapped line
// does once the breaks are written into the text: a wrapped line's spaces
// widen it to the full width instead. The last line of each forced line and
// a line ending in a cut stay as they are.
void justify(PreparedText& prepared, const std::vector<BrokenLine>& lines, double width, const TextMeasure& measure)
{
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const BrokenLine& line = lines[i];
        const BrokenLine& next = lines[i + 1];
        if (line.cut || next.start < line.end)
            continue;
        const QStringView between = QStringView(prepared.text).sliced(line.end, next.start - line.end);
        if (between.contains(QChar::LineSeparator) || between.contains(QChar::ParagraphSeparator))
            continue;
        const QStringView text = QStringView(prepared.text).sliced(line.start, line.end - line.start);
        const auto spaces = static_cast<double>(text.count(u' '));
        const double room = width - measure.range(line.start, line.end);
        if (spaces <= 0 || room <= 0)
            continue;
        QTextLayout::FormatRange range;
        range.start = line.start;
        range.length = line.end - line.start;
        range.format.setFontWordSpacing(room / spaces * kTextScale);
        prepared.formats.push_back(range);
    }
}

// Writes the chosen breaks into the text: the spaces at a break give way to a
// line separator, a cut gets its hyphen. Runs keep their characters; an
// inserted mark takes the style of the text before it.
bool writeBreaks(PreparedText& prepared, const std::vector<BrokenLine>& lines)
{
    struct Edit {
        int from = 0;
        int to = 0;
        QString with;
    };
    const QString separator(QChar::LineSeparator);
    std::vector<Edit> edits;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const BrokenLine& line = lines[i];
        const BrokenLine& next = lines[i + 1];
        if (line.cut) {
            edits.push_back({line.end, line.end, QStringLiteral("-") + separator});
            continue;
        }
        const QStringView between = QStringView(prepared.text).sliced(line.end, next.start - line.end);
        if (!between.contains(QChar::LineSeparator) && !between.contains(QChar::ParagraphSeparator))
            edits.push_back({line.end, next.start, separator});
    }
    if (edits.empty())
        return false;

    QString text;
    int pos = 0;
    for (const Edit& edit : edits) {
        text += QStringView(prepared.text).sliced(pos, edit.from - pos);
        text += edit.with;
        pos = edit.to;
    }
    text += QStringView(prepared.text).sliced(pos);
    auto map = [&](int p) {
        int delta = 0;
        for (const Edit& edit : edits) {
            if (p < edit.from)
                return p + delta;
            if (p <= edit.to)
                return edit.from + delta + static_cast<int>(edit.with.size());
            delta += static_cast<int>(edit.with.size()) - (edit.to - edit.from);
        }
        return p + delta;
    };
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange range : prepared.formats) {
        const int start = map(range.start);
        range.length = map(range.start + range.length) - start;
        range.start = start;
        if (range.length > 0)
            formats.push_back(range);
    }
    for (PreparedText::Span& span : prepared.spans) {
        span.start = map(span.start);
        span.end = map(span.end);
    }
    prepared.text = std::move(text);
    prepared.formats = std::move(formats);
    return true;
}

class ParagraphBox final : public Box {
public:
    struct Line {
        double top = 0;
        double height = 0;
    };
    struct Shared {
        std::unique_ptr<QTextLayout> layout;
        std::vector<Line> lines;
        double width = 0;
    };

    ParagraphBox(std::shared_ptr<const Shared> shared, QString id, int first, int last, bool continued)
        : m_shared(std::move(shared))
        , m_id(std::move(id))
        , m_first(first)
        , m_last(last)
        , m_continued(continued)
    {
        const auto& lines = m_shared->lines;
        m_height = last > first ? lines[last - 1].top + lines[last - 1].height - lines[first].top : 0;
    }

    double firstPieceHeight() const override
    {
        return m_last > m_first ? m_shared->lines[m_first].height : 0;
    }

    Split split(const SplitRequest& request) const override
    {
        if (m_height <= request.available + kFitTolerance)
            return {self(), nullptr};
        const auto& lines = m_shared->lines;
        const double top = lines[m_first].top;
        int end = m_first;
        while (end < m_last && lines[end].top + lines[end].height - top <= request.available + kFitTolerance)
            ++end;
        if (end == m_first) {
            if (!request.forced)
                return {nullptr, self()};
            end = m_first + 1;
        }
        if (end == m_last)
            return {self(), nullptr};
        return {std::make_shared<ParagraphBox>(m_shared, m_id, m_first, end, m_continued),
                std::make_shared<ParagraphBox>(m_shared, m_id, end, m_last, true)};
    }

    void place(const Output& out, QPointF topLeft, int depth) const override
    {
        const QTextLayout& layout = *m_shared->layout;
        const double top = m_last > m_first ? m_shared->lines[m_first].top : 0;
        if (out.boxes) {
            PlacedBox box;
            box.kind = PlacedBox::Kind::Paragraph;
            box.id = m_id;
            box.continued = m_continued;
            box.depth = depth;
            box.rect = QRectF(topLeft, QSizeF(m_shared->width, m_height));
            const QString& text = layout.text();
            for (int i = m_first; i < m_last; ++i) {
                const QTextLine line = layout.lineAt(i);
                QString piece = text.mid(line.textStart(), line.textLength());
                while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
                    piece.chop(1);
                box.lines.push_back(piece);
            }
            out.record(std::move(box));
        }
        if (out.painter) {
            QPainter& p = *out.painter;
            if (out.space) {
                out.space->text();
                const QPointF origin = (topLeft - QPointF(0, top)) * kTextScale;
                for (int i = m_first; i < m_last; ++i)
                    layout.lineAt(i).draw(&p, origin);
            } else {
                p.save();
                p.translate(topLeft - QPointF(0, top));
                p.scale(1 / kTextScale, 1 / kTextScale);
                for (int i = m_first; i < m_last; ++i)
                    layout.lineAt(i).draw(&p, QPointF(0, 0));
                p.restore();
            }
        }
    }

private:
    std::shared_ptr<const Shared> m_shared;
    QString m_id;
    int m_first;
    int m_last;
    bool m_continued;
};

// Keys hold numbers as their bits: formatting them would cost more than the lookup saves.
void appendBits(QString& key, quint64 bits)
{
    for (int i = 0; i < 4; ++i, bits >>= 16)
        key += QChar(static_cast<char16_t>(bits & 0xFFFF));
}

void appendNumber(QString& key, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendBits(key, bits);
}

void appendStyle(QString& key, const TextStyle& style)
{
    auto flag = [](const std::optional<bool>& value) { return value ? (*value ? 1 : 2) : 0; };
    appendNumber(key, style.size);
    key += QChar(static_cast<char16_t>(flag(style.bold) | flag(style.italic) << 2 | flag(style.underline) << 4 |
                                       (style.color.isValid() ? 1 << 6 : 0)));
    if (style.color.isValid()) {
        const QRgba64 color = style.color.rgba64();
        appendBits(key, static_cast<quint64>(color));
    }
}

// Everything that decides how a paragraph is shaped and broken, as one text.
QString paragraphKey(const Paragraph& paragraph)
{
    QString key;
    key.reserve(32);
    appendStyle(key, paragraph.style);
    key += QChar(static_cast<char16_t>(paragraph.align));
    appendNumber(key, paragraph.lineHeight);
    for (const Run& run : paragraph.runs) {
        // The text's length first, so that no text can pass for a style.
        appendBits(key, static_cast<quint64>(run.text.size()));
        appendStyle(key, run.style);
        key += run.text;
    }
    return key;
}

} // namespace

struct FontContext::TextCache {
    // A paragraph shaped on one unbounded line to measure it, kept for the
    // layout that usually follows the measuring (auto-width table columns).
    struct Measured {
        PreparedText prepared;
        std::unique_ptr<QTextLayout> layout;
    };
    std::unordered_map<QString, std::shared_ptr<const ParagraphBox::Shared>> layouts;
    std::unordered_map<QString, Extent> extents;
    std::unordered_map<QString, Measured> measured;
};

PainterSpace::PainterSpace(QPainter& painter)
    : m_painter(painter)
{
}

void PainterSpace::text()
{
    if (m_text)
        return;
    m_base = m_painter.worldTransform();
    m_painter.setWorldTransform(QTransform::fromScale(1 / kTextScale, 1 / kTextScale) * m_base);
    m_painter.setPen(QPen(QBrush(Qt::black), 0));
    m_text = true;
}

void PainterSpace::points()
{
    if (!m_text)
        return;
    m_painter.setWorldTransform(m_base);
    m_text = false;
}

FontContext::~FontContext() = default;

BoxPtr layoutParagraph(const Paragraph& paragraph, double width, FontContext& fonts, const QString& id,
                       double smallestScale)
{
    const QString textKey = paragraphKey(paragraph);
    QString key = textKey;
    appendNumber(key, width);
    appendNumber(key, smallestScale);
    FontContext::TextCache& cache = fonts.textCache();
    if (const auto it = cache.layouts.find(key); it != cache.layouts.end()) {
        const int count = static_cast<int>(it->second->lines.size());
        return std::make_shared<ParagraphBox>(it->second, id, 0, count, false);
    }

    PreparedText prepared;
    std::unique_ptr<QTextLayout> layout;
    if (auto node = cache.measured.extract(textKey)) {
        prepared = std::move(node.mapped().prepared);
        layout = std::move(node.mapped().layout);
    } else {
        prepared = prepare(paragraph, fonts);
        layout = makeLayout(prepared, fonts);
        layOutUnbounded(*layout);
    }
    if (smallestScale < 1 && !piecesSurelyFit(prepared, width, fonts)) {
        const double widest = TextMeasure(*layout, prepared, fonts).widestPiece();
        if (widest > width + kFitTolerance) {
            prepared = prepare(paragraph, fonts, std::max(smallestScale, width / widest));
            layout = makeLayout(prepared, fonts);
            layOutUnbounded(*layout);
        }
    }
    TextMeasure measure(*layout, prepared, fonts);
    const std::vector<BrokenLine> breaks = breakLines(
        prepared.text, width, [&](int from, int to) { return measure.range(from, to); },
        [&](int at) { return measure.hyphen(at); });
    if (prepared.alignment == Qt::AlignJustify)
        justify(prepared, breaks, width, measure);
    if (writeBreaks(prepared, breaks))
        layout = makeLayout(prepared, fonts);

    auto shared = std::make_shared<ParagraphBox::Shared>();
    shared->width = width;
    const double factor = paragraph.lineHeight > 0 ? paragraph.lineHeight : 1.0;

    layout->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1.0) * kTextScale);
        const int start = line.textStart();
        const int end = start + line.textLength();
        double ascent = 0;
        double descent = 0;
        for (const PreparedText::Span& span : prepared.spans) {
            const bool overlaps = span.start < end && span.end > start;
            const bool holdsEmptyLine = start == end && span.start <= start && start <= span.end;
            if (overlaps || holdsEmptyLine) {
                ascent = std::max(ascent, span.ascent);
                descent = std::max(descent, span.descent);
            }
        }
        if (ascent <= 0 && descent <= 0) {
            ascent = prepared.baseAscent;
            descent = prepared.baseDescent;
        }
        const double natural = ascent + descent;
        const double height = natural * factor;
        const double baseline = y + (height - natural) / 2 + ascent;
        line.setPosition(QPointF(0, baseline * kTextScale - line.ascent()));
        shared->lines.push_back({y, height});
        y += height;
    }
    layout->endLayout();
    shared->layout = std::move(layout);
    const int count = static_cast<int>(shared->lines.size());
    cache.layouts.emplace(std::move(key), shared);
    return std::make_shared<ParagraphBox>(std::move(shared), id, 0, count, false);
}

Extent measureParagraph(const Paragraph& paragraph, FontContext& fonts)
{
    QString key = paragraphKey(paragraph);
    FontContext::TextCache& cache = fonts.textCache();
    if (const auto it = cache.extents.find(key); it != cache.extents.end())
        return it->second;
    PreparedText prepared = prepare(paragraph, fonts);
    std::unique_ptr<QTextLayout> layout = makeLayout(prepared, fonts);
    layOutUnbounded(*layout);
    Extent extent;
    for (int i = 0; i < layout->lineCount(); ++i)
        extent.max = std::max(extent.max, layout->lineAt(i).naturalTextWidth() / kTextScale);
    // Narrowest without cutting a word: the widest piece no break falls in.
    extent.min = std::min(TextMeasure(*layout, prepared, fonts).widestPiece(), extent.max);
    cache.extents.emplace(key, extent);
    cache.measured.emplace(std::move(key), FontContext::TextCache::Measured{std::move(prepared), std::move(layout)});
    return extent;
}

LineText layoutLineText(const QString& text, const ResolvedStyle& style, FontContext& fonts)
{
    LineText out;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.layout = std::make_shared<QTextLayout>(flat, fonts.font(style), fonts.device());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    out.layout->setTextOption(option);
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = static_cast<int>(flat.size());
    range.format = charFormat(style, fonts);
    out.layout->setFormats({range});
    out.ascent = fonts.ascent(style);
    out.descent = fonts.descent(style);
    out.layout->beginLayout();
    QTextLine line = out.layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1e9);
        line.setPosition(QPointF(0, out.ascent * kTextScale - line.ascent()));
        out.width = line.naturalTextWidth() / kTextScale;
    }
    out.layout->endLayout();
    return out;
}

void drawLineText(QPainter& painter, const LineText& text, QPointF topLeft)
{
    if (!text.layout || text.layout->lineCount() == 0)
        return;
    painter.save();
    painter.translate(topLeft);
    painter.scale(1 / kTextScale, 1 / kTextScale);
    text.layout->lineAt(0).draw(&painter, QPointF(0, 0));
    painter.restore();
}

void placePositionedText(const Output& out, const LineText& line, const PositionedText& text,
                        PlacedBox::Kind kind, int depth)
{
    if (out.boxes) {
        PlacedBox box;
        box.kind = kind;
        box.depth = depth;
        box.rect = QRectF(text.position, QSizeF(line.width, line.ascent + line.descent));
        box.lines = {text.text};
        out.record(std::move(box));
    }
    if (out.painter) {
        QPainter& p = *out.inPoints();
        p.save();
        p.translate(text.position);
        p.rotate(text.rotation);
        p.setOpacity(std::clamp(text.opacity, 0.0, 1.0));
        drawLineText(p, line, QPointF(0, 0));
        p.restore();
    }
}

} // namespace plyx::pdf::detail
