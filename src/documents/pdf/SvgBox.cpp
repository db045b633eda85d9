/*
 * Turns an SVG picture into a box of fixed size whose texts are real text. parseSvg walks the XML
 * once, copying the shapes to a new SVG and collecting each visible text with the style and
 * transform inherited from its ancestors. layoutSvg loads the shapes, settles the size and the
 * alignment, and hands both halves to SvgBox. The texts stay in the picture's own coordinates
 * until SvgBox::place, which paints the shapes and then maps the texts through the view box onto
 * the same rectangle.
 */
#include "documents/pdf/LayoutBox.h"

#include "host/Error.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTransform>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

// QtSvg draws <text> as outlines in a synthesised bold: not extractable and
// not the document's medium face. The texts are therefore taken out of the
// picture and set by the document's own text engine on top of it.

namespace plyx::pdf::detail {

namespace {

// The state an element passes on to its children: a child starts from a copy of its parent's style
// and overrides what it sets itself.
struct SvgStyle {
    double size = 16; // SVG's initial font size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor fill = QColor(0, 0, 0);
    bool painted = true; // fill is not "none"
    double opacity = 1;  // opacity × fill-opacity of the element and its ancestors
    // The share of the text's width that lies to the left of its position.
    double anchor = 0;   // 0 start, 0.5 middle, 1 end
    // From the element's own coordinates to those of the view box, ancestors included.
    QTransform transform;
};

struct SvgText {
    QString text;
    SvgStyle style;
    // In the text's own coordinates, before style.transform is applied.
    QPointF baseline;
    LineText line;
};

// Reads a list separated by spaces or commas: "12pt, 5" gives 16 and 5. An entry that is not a
// number, or has a unit other than pt or px, is dropped without a placeholder, so later values
// move up.
std::vector<double> numbers(QStringView text)
{
    static const QRegularExpression separator(QStringLiteral("[\\s,]+"));
    std::vector<double> out;
    for (QString value : text.toString().split(separator, Qt::SkipEmptyParts)) {
        double factor = 1;
        if (value.endsWith(QLatin1String("pt"))) {
            factor = 4.0 / 3.0; // CSS points in user units (px)
            value.chop(2);
        } else if (value.endsWith(QLatin1String("px"))) {
            value.chop(2);
        }
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok)
            out.push_back(v * factor);
    }
    return out;
}

// Of a list, such as one x per character, the first readable value counts.
double firstNumber(QStringView text, double fallback)
{
    const std::vector<double> values = numbers(text);
    return values.empty() ? fallback : values.front();
}

// For example, "translate(10,0) scale(2)" takes the point (1,1) to (2,2) and then to (12,2). An
// unknown function, or one with too few values, counts as no change.
QTransform parseTransform(QStringView text)
{
    static const QRegularExpression item(QStringLiteral("([A-Za-z]+)\\s*\\(([^)]*)\\)"));
    QTransform total;
    // "a(…) b(…)" applies b first, then a; in Qt's order that is b * a.
    std::vector<QTransform> parts;
    auto it = item.globalMatch(text.toString());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        const std::vector<double> v = numbers(m.captured(2));
        QTransform t;
        if (name == QLatin1String("translate") && !v.empty()) {
            t.translate(v[0], v.size() > 1 ? v[1] : 0);
        } else if (name == QLatin1String("scale") && !v.empty()) {
            t.scale(v[0], v.size() > 1 ? v[1] : v[0]);
        } else if (name == QLatin1String("rotate") && !v.empty()) {
            // A centre given after the angle is moved to the origin, turned about and moved back.
            // QTransform applies the latest call first, so the calls stand in reverse.
            if (v.size() >= 3)
                t.translate(v[1], v[2]);
            t.rotate(v[0]);
            if (v.size() >= 3)
                t.translate(-v[1], -v[2]);
        } else if (name == QLatin1String("matrix") && v.size() >= 6) {
            // SVG's a b c d e f is the order this constructor expects, with the shift last.
            t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (name == QLatin1String("skewX") && !v.empty()) {
            // SVG gives an angle, while shear() takes the sideways shift per unit of height, which
            // is its tangent.
            t.shear(std::tan(qDegreesToRadians(v[0])), 0);
        } else if (name == QLatin1String("skewY") && !v.empty()) {
            t.shear(0, std::tan(qDegreesToRadians(v[0])));
        }
        parts.push_back(t);
    }
    for (auto p = parts.rbegin(); p != parts.rend(); ++p)
        total = total * *p;
    return total;
}

// Serves both presentation attributes and declarations of the style attribute. Names not listed
// are ignored, and an empty or "inherit" value leaves what was copied from the parent. Opacity
// goes to ownOpacity instead, since it multiplies with the parent's rather than replacing it.
void applyProperty(SvgStyle& style, QStringView name, QStringView rawValue, double& ownOpacity)
{
    const QString value = rawValue.trimmed().toString();
    if (value.isEmpty() || value == QLatin1String("inherit"))
        return;
    if (name == u"font-size") {
        const double size = firstNumber(value, 0);
        // A size that cannot be read, such as "1.2em", gives 0 here and the inherited size stays.
        if (size > 0)
            style.size = size;
    } else if (name == u"font-weight") {
        bool numeric = false;
        const int weight = value.toInt(&numeric);
        // The document family's bold is its medium face, so bold starts at 500, the weight of a
        // medium face.
        style.bold = numeric ? weight >= 500 : (value == QLatin1String("bold") || value == QLatin1String("bolder"));
    } else if (name == u"font-style") {
        style.italic = value == QLatin1String("italic") || value == QLatin1String("oblique");
    } else if (name == u"text-decoration") {
        style.underline = value.contains(QLatin1String("underline"));
    } else if (name == u"fill") {
        if (value == QLatin1String("none")) {
            style.painted = false;
        } else {
            const QColor color = QColor::fromString(value);
            // A readable colour also undoes a "none" inherited from the parent. Anything else,
            // such as a reference to a gradient, leaves the inherited fill in place.
            if (color.isValid()) {
                style.fill = color;
                style.painted = true;
            }
        }
    } else if (name == u"fill-opacity" || name == u"opacity") {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // The two opacities end up in one factor: 0.5 and 0.4 give 0.2.
        if (ok)
            ownOpacity *= std::clamp(v, 0.0, 1.0);
    } else if (name == u"text-anchor") {
        style.anchor = value == QLatin1String("middle") ? 0.5 : value == QLatin1String("end") ? 1.0 : 0.0;
    }
}

// Builds an element's style from its parent's. Attributes are applied first and the style
// declarations after them, so for a property that is replaced the later one stands.
SvgStyle styleOf(const QXmlStreamAttributes& attributes, const SvgStyle& parent)
{
    SvgStyle style = parent;
    double ownOpacity = 1;
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() != u"style" && a.name() != u"transform")
            applyProperty(style, a.name(), a.value(), ownOpacity);
    }
    // The style attribute wins over presentation attributes.
    const QStringView css = attributes.value(QLatin1String("style"));
    for (const QString& declaration : css.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon > 0)
            applyProperty(style, QStringView(declaration).left(colon).trimmed(),
                          QStringView(declaration).mid(colon + 1), ownOpacity);
    }
    // Nested opacities multiply: a text at 0.5 inside a group at 0.5 is drawn at 0.25.
    style.opacity = parent.opacity * ownOpacity;
    const QStringView transform = attributes.value(QLatin1String("transform"));
    // In Qt the left factor applies first: the element's own transform, then its ancestors'.
    // Without the attribute, the copy of the parent's transform stands.
    if (!transform.isEmpty())
        style.transform = parseTransform(transform) * parent.transform;
    return style;
}

struct ParsedSvg {
    QByteArray shapes; // the picture without its texts
    std::vector<SvgText> texts;
};

// Copies the XML token by token, leaving out the text elements. The style stack holds a default at
// the bottom and one entry for each open element, so its top is the parent of the next element.
// Throws when the XML is malformed.
ParsedSvg parseSvg(const QByteArray& svg, FontContext& fonts, const QString& id)
{
    ParsedSvg parsed;
    QXmlStreamReader reader(svg);
    QXmlStreamWriter writer(&parsed.shapes);
    std::vector<SvgStyle> styles{SvgStyle{}};
    // A count rather than a flag, because definitions can be nested.
    int hidden = 0; // depth inside definitions, which are not drawn where they stand
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            // Taken before the text is read, as reading moves the reader past the start tag that
            // carries the attributes.
            SvgStyle style = styleOf(reader.attributes(), styles.back());
            if (name == u"text") {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QPointF at(firstNumber(attributes.value(QLatin1String("x")), 0)
                                     + firstNumber(attributes.value(QLatin1String("dx")), 0),
                                 firstNumber(attributes.value(QLatin1String("y")), 0)
                                     + firstNumber(attributes.value(QLatin1String("dy")), 0));
                // Nested elements such as tspan are joined into one line, set in the style and at
                // the position of the text element itself. Runs of white space shrink to one
                // space.
                const QString text =
                    reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                if (hidden == 0 && style.painted && !text.isEmpty()) {
                    ResolvedStyle resolved;
                    resolved.size = style.size;
                    resolved.bold = style.bold;
                    resolved.italic = style.italic;
                    resolved.underline = style.underline;
                    resolved.color = style.fill;
                    parsed.texts.push_back({text, style, at, layoutLineText(text, resolved, fonts)});
                }
                // The reader now stands on the text's end tag. Writing it would unbalance the
                // copy, and no style was pushed that would need removing.
                continue;
            }
            if (name == u"defs" || name == u"symbol" || name == u"clipPath" || name == u"mask"
                || name == u"pattern" || name == u"marker")
                ++hidden;
            styles.push_back(std::move(style));
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = reader.name();
            if (name == u"defs" || name == u"symbol" || name == u"clipPath" || name == u"mask"
                || name == u"pattern" || name == u"marker")
                --hidden;
            // The default at the bottom stays, so styles.back() is valid throughout.
            if (styles.size() > 1)
                styles.pop_back();
        }
        writer.writeCurrentToken(reader);
    }
    // Malformed XML ends the loop like a finished document does, so the difference is found here,
    // before the partial copy is used.
    if (reader.hasError()) {
        const QString where = id.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(id);
        throw Error(QStringLiteral("Рисунок SVG%1 не читается: %2").arg(where, reader.errorString()));
    }
    return parsed;
}

// Keeps Box's default split, so a picture is never cut: one that does not fit waits for a fresh
// page.
class SvgBox final : public Box {
public:
    SvgBox(std::shared_ptr<QSvgRenderer> renderer, std::vector<SvgText> texts, QRectF viewBox, QSizeF size,
           double offset, QString id)
        : m_renderer(std::move(renderer))
        , m_texts(std::move(texts))
        , m_viewBox(viewBox)
        , m_size(size)
        , m_offset(offset)
        , m_id(std::move(id))
    {
        m_height = size.height();
    }

    void place(const Output& out, QPointF topLeft, int depth) const override
    {
        // The slot starts at topLeft; the offset moves the picture sideways within it for its
        // alignment.
        const QRectF rect(topLeft + QPointF(m_offset, 0), m_size);
        PlacedBox box;
        box.kind = PlacedBox::Kind::Svg;
        box.id = m_id;
        box.depth = depth;
        box.rect = rect;
        for (const SvgText& t : m_texts)
            box.lines.push_back(t.text);
        out.record(std::move(box));
        if (!out.painter)
            return;
        QPainter& p = *out.inPoints();
        p.save();
        // The renderer fits the view box into the rectangle by itself, so it runs before the
        // mapping set up for the texts below.
        m_renderer->render(&p, rect);
        p.translate(rect.topLeft());
        // A view box 200 wide drawn 100 wide scales by 0.5: a text at x = 40 lands 20 points from
        // the picture's left edge. The two axes scale separately, so a stretched picture stretches
        // its texts as well.
        p.scale(rect.width() / m_viewBox.width(), rect.height() / m_viewBox.height());
        p.translate(-m_viewBox.topLeft());
        const double opacity = p.opacity();
        for (const SvgText& t : m_texts) {
            p.save();
            p.setTransform(t.style.transform, true);
            // setOpacity() replaces the current value, so the painter's own opacity is multiplied
            // in.
            p.setOpacity(opacity * t.style.opacity);
            // From the baseline to the top-left corner that drawLineText expects. A centred text
            // 40 wide at x = 100 starts at 80.
            const QPointF origin(t.baseline.x() - t.style.anchor * t.line.width, t.baseline.y() - t.line.ascent);
            drawLineText(p, t.line, origin);
            p.restore();
        }
        p.restore();
    }

private:
    std::shared_ptr<QSvgRenderer> m_renderer;
    std::vector<SvgText> m_texts;
    QRectF m_viewBox;
    QSizeF m_size;
    double m_offset;
    QString m_id;
};

} // namespace

// Settles the size in a fixed order: missing sides first, then the aspect ratio, then the
// available width. Throws when the picture cannot be read or has no area.
BoxPtr layoutSvg(const SvgImage& image, double width, FontContext& fonts, const QString& id)
{
    ParsedSvg parsed = parseSvg(image.svg, fonts, id);
    auto renderer = std::make_shared<QSvgRenderer>(parsed.shapes);
    QRectF viewBox = renderer->viewBoxF();
    // A picture without a view box is measured by its default size, so the divisions below have
    // sides above zero.
    if (viewBox.isEmpty())
        viewBox = QRectF(QPointF(0, 0), QSizeF(renderer->defaultSize()));
    if (!renderer->isValid() || viewBox.isEmpty()) {
        const QString where = id.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(id);
        throw Error(QStringLiteral("Рисунок SVG%1 не читается").arg(where));
    }
    double w = image.width;
    double h = image.height;
    // A side of zero or less counts as not given. With neither, one SVG unit becomes one point;
    // with one, the other follows the view box: 200 × 100 at width 50 gets height 25.
    if (w <= 0 && h <= 0) {
        w = viewBox.width();
        h = viewBox.height();
    } else if (w <= 0) {
        w = h * viewBox.width() / viewBox.height();
    } else if (h <= 0) {
        h = w * viewBox.height() / viewBox.width();
    }
    if (image.keepAspect) {
        // The given size acts as a frame: a 200 × 100 view box in a 100 × 100 frame becomes 100 ×
        // 50, and the box takes up that smaller height.
        const double scale = std::min(w / viewBox.width(), h / viewBox.height());
        w = viewBox.width() * scale;
        h = viewBox.height() * scale;
    }
    // A picture too wide for its column shrinks in both directions: 400 × 200 in a width of 300
    // becomes 300 × 150. A narrower one is not enlarged.
    if (w > width && width > 0) {
        const double shrink = width / w;
        w *= shrink;
        h *= shrink;
    }
    // The width left beside the picture, all of it put to the left for right alignment and half of
    // it for centring.
    const double free = std::max(0.0, width - w);
    const double offset = image.align == HAlign::Center ? free / 2 : image.align == HAlign::Right ? free : 0;
    return std::make_shared<SvgBox>(std::move(renderer), std::move(parsed.texts), viewBox, QSizeF(w, h), offset, id);
}

} // namespace plyx::pdf::detail
