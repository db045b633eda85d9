/*
 * Checks the SVG of bracket drawings and how they are fitted onto a page. Heats come from
 * emptyBracket or are filled by hand, go through drawHeatBox, drawFirstStage or drawSecondStage,
 * and the resulting text is parsed into a flat list of elements whose positions, texts and order
 * are compared with exact numbers. The page tests pass drawings to bracketPageItems and look at
 * the title and image size of the returned blocks. The expected numbers follow from shared
 * measures such as lane height, column gap and text offsets, so changing one of these in the
 * drawing code moves many expectations at once.
 */
#include "documents/bracket/BracketDrawing.h"

#include "core/parallel/bracket.h"
#include "core/times.h"
#include "documents/pdf/PdfRenderer.h"
#include "documents/pdf/PdfTestSupport.h"
#include "support/QtPrinters.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

// One start tag with its attributes and text. Nesting is not kept, so tests rely on document order
// instead.
struct SvgElement {
    QString name;
    QString ns;
    std::map<QString, QString> attributes;
    QString text;

    QString attr(const QString& key) const
    {
        const auto it = attributes.find(key);
        return it == attributes.end() ? QString() : it->second;
    }
    // A missing attribute gives an empty string and so reads as 0, the same as a real zero. Tests
    // that care about absence check attr for emptiness instead.
    double num(const QString& key) const { return attr(key).toDouble(); }
};

// Parses the SVG (or bare elements, wrapped first); fails the test when the
// XML is not well-formed.
std::vector<SvgElement> parseSvg(const QString& svg)
{
    // A heat box is a run of sibling elements, and XML needs a single root. With the wrapper,
    // element 0 is the svg tag in both cases and the drawn elements start at index 1.
    const QString document =
        svg.startsWith(u"<svg"_s) ? svg : u"<svg xmlns=\"http://www.w3.org/2000/svg\">"_s + svg + u"</svg>"_s;
    QXmlStreamReader xml(document);
    std::vector<SvgElement> out;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            SvgElement e;
            e.name = xml.name().toString();
            e.ns = xml.namespaceUri().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                e.attributes[a.qualifiedName().toString()] = a.value().toString();
            out.push_back(std::move(e));
        } else if (xml.isCharacters() && !out.empty()) {
            // Text goes to the element opened last, which is correct for text elements without
            // children. The reader has already decoded entities, so comparisons use the plain
            // characters.
            out.back().text += xml.text().toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

std::vector<SvgElement> elementsNamed(const std::vector<SvgElement>& all, const QString& name)
{
    std::vector<SvgElement> out;
    for (const SvgElement& e : all)
        if (e.name == name)
            out.push_back(e);
    return out;
}

// Matches the full text exactly and returns the first hit in document order. The pointer refers
// into the given vector, so it must not be kept when the vector is a temporary.
const SvgElement* textElement(const std::vector<SvgElement>& all, const QString& text)
{
    for (const SvgElement& e : all)
        if (e.name == u"text"_s && e.text == text)
            return &e;
    return nullptr;
}

// The heats of a bracket for n crews as the drawing reads them, without crews.
std::vector<BracketHeatData> emptyBracket(int crews)
{
    std::vector<BracketHeatData> out;
    for (const BracketHeat& heat : buildBracket(crews)) {
        BracketHeatData d;
        d.heat = heat.heat;
        d.round = heat.round;
        d.sides = heat.sides;
        d.forSeed = heat.forSeed;
        // With no crews in the lanes, the drawing falls back to these source texts, such as the
        // winner of an earlier heat.
        for (std::size_t k = 0; k < 2; ++k)
            d.sources[k] = heatSourceText(heat.sides[k]);
        out.push_back(d);
    }
    return out;
}

const BracketHeatData& heatOfRound(const std::vector<BracketHeatData>& heats, QStringView round, int index = 0)
{
    // The index is counted down only on heats of the wanted round, because && skips the decrement
    // for the others. Index 1 therefore gives the second heat of that round. The reference points
    // into the given vector.
    for (const BracketHeatData& heat : heats)
        if (heat.round == round && index-- == 0)
            return heat;
    // Throws instead of returning a dummy, so a wrong round or index fails the test at once.
    throw std::runtime_error("no such heat");
}

// The result is in hundredths of a second: 9345 is 93.45 s and is shown as 01:33,45.
BracketLane lane(CrewId crew, std::optional<int> number, const QString& team, OptCs result = std::nullopt,
                 bool choosesLane = false)
{
    return BracketLane{crew, number, team, result, choosesLane};
}

TEST(BracketHeatBoxTest, DrawsBothLanesWithWinnerResultAndLaneChoice)
{
    BracketHeatData heat;
    heat.heat = 5;
    heat.lanes[0] = lane(11, 7, u"Алтай"_s, 9345, true);
    // The winner is matched by crew id, here 11, and not by the start number 7.
    heat.winner = 11;
    heat.sources[1] = u"Победитель заезда 3"_s;

    const std::vector<SvgElement> e = parseSvg(drawHeatBox(heat, 10, 20, 170, 24, u"Заезд 5"_s).join(QString()));
    // The exact count makes the fixed indexes below valid. A new element in the box shifts them
    // all.
    ASSERT_EQ(e.size(), 9u); // svg, caption, fill, label, time, circle, empty lane, frame, divider

    EXPECT_EQ(e[1].text, u"Заезд 5"_s);
    EXPECT_EQ(e[1].num(u"x"_s), 10);
    // The box is at (10, 20), and the caption baseline lies 3 above its top edge.
    EXPECT_EQ(e[1].num(u"y"_s), 17);
    EXPECT_EQ(e[1].attr(u"font-size"_s), u"7"_s);
    EXPECT_EQ(e[1].attr(u"fill"_s), u"#555"_s);
    EXPECT_EQ(e[1].attr(u"font-family"_s), u"Roboto"_s);

    EXPECT_EQ(e[2].name, u"rect"_s);
    EXPECT_EQ(e[2].attr(u"fill"_s), u"#e3efe6"_s);
    // The winner's fill covers one lane, 15 high, which is half of the 30 high frame.
    EXPECT_EQ((std::array{e[2].num(u"x"_s), e[2].num(u"y"_s), e[2].num(u"width"_s), e[2].num(u"height"_s)}),
              (std::array{10.0, 20.0, 170.0, 15.0}));

    EXPECT_EQ(e[3].text, u"7 · Алтай"_s);
    EXPECT_EQ(e[3].num(u"x"_s), 14);
    // The label baseline is 10.5 below the top of its lane: 20 + 10.5 = 30.5. The second lane
    // starts at 35, which gives the 45.5 checked further down.
    EXPECT_EQ(e[3].num(u"y"_s), 30.5);
    EXPECT_EQ(e[3].attr(u"font-weight"_s), u"bold"_s);

    EXPECT_EQ(e[4].text, formatDurationPadded(9345));
    EXPECT_EQ(e[4].text, u"01:33,45"_s);
    // The time is anchored at its end, 4 inside the right edge: 10 + 170 - 4 = 176.
    EXPECT_EQ(e[4].num(u"x"_s), 176);
    EXPECT_EQ(e[4].attr(u"text-anchor"_s), u"end"_s);
    EXPECT_EQ(e[4].attr(u"font-weight"_s), u"bold"_s);

    EXPECT_EQ(e[5].name, u"circle"_s);
    EXPECT_EQ(e[5].attr(u"class"_s), u"lane-priority"_s);
    EXPECT_EQ(e[5].num(u"cx"_s), 10 + 170 - 46);
    // The middle of the first lane: 20 + 15 / 2 = 27.5.
    EXPECT_EQ(e[5].num(u"cy"_s), 27.5);
    EXPECT_EQ(e[5].attr(u"r"_s), u"2.6"_s);
    EXPECT_EQ(e[5].attr(u"fill"_s), u"#1f5fbf"_s);

    EXPECT_EQ(e[6].text, u"Победитель заезда 3"_s);
    EXPECT_EQ(e[6].num(u"y"_s), 45.5);
    EXPECT_EQ(e[6].attr(u"fill"_s), u"#777"_s);
    EXPECT_TRUE(e[6].attr(u"font-weight"_s).isEmpty());

    EXPECT_EQ(e[7].name, u"rect"_s);
    EXPECT_EQ(e[7].attr(u"fill"_s), u"none"_s);
    EXPECT_EQ(e[7].attr(u"stroke"_s), u"#000"_s);
    EXPECT_EQ(e[7].num(u"height"_s), 30);
    EXPECT_EQ(e[8].name, u"line"_s);
    // The divider sits on the border between the lanes, 20 + 15 = 35, and runs to the right edge
    // at 10 + 170 = 180.
    EXPECT_EQ(e[8].num(u"y1"_s), 35);
    EXPECT_EQ(e[8].num(u"x2"_s), 180);
    EXPECT_EQ(e[8].attr(u"stroke-width"_s), u"0.5"_s);
}

TEST(BracketHeatBoxTest, LaneDetailsDependOnWhatTheCrewHas)
{
    struct Case {
        const char* name;
        BracketLane lane;
        QString label;
        std::optional<double> circleX; // none: no circle
    };
    // The limit of 10 characters passed to drawHeatBox applies to the team name without the
    // number. The name of 11 is cut to 9 plus the ellipsis, which makes 10 again. The lane choice
    // circle sits 8 from the right edge, or 46 when a result needs the space to its right.
    const Case cases[] = {
        {"name at the limit", lane(1, 3, u"Абвгдежзий"_s), u"3 · Абвгдежзий"_s, std::nullopt},
        {"name one longer", lane(1, 3, u"Абвгдежзийк"_s), u"3 · Абвгдежзи…"_s, std::nullopt},
        {"no start number", lane(1, std::nullopt, u"Катунь"_s), u" · Катунь"_s, std::nullopt},
        {"lane choice without result", lane(1, 12, u"Катунь"_s, std::nullopt, true), u"12 · Катунь"_s, 100 - 8},
        {"lane choice with result", lane(1, 12, u"Катунь"_s, 6000, true), u"12 · Катунь"_s, 100 - 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BracketHeatData heat;
        // Only the second lane is filled. The caption and the first lane each produce a text
        // before it, so the label is text 2, with its baseline at 15 + 10.5 = 25.5.
        heat.lanes[1] = c.lane;
        const std::vector<SvgElement> e = parseSvg(drawHeatBox(heat, 0, 0, 100, 10, u"Заезд 1"_s).join(QString()));
        const std::vector<SvgElement> texts = elementsNamed(e, u"text"_s);
        // At least three and not exactly three, because a result adds a fourth text.
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[2].text, c.label);
        EXPECT_EQ(texts[2].num(u"y"_s), 25.5);
        EXPECT_TRUE(texts[2].attr(u"font-weight"_s).isEmpty()); // no winner yet
        const std::vector<SvgElement> circles = elementsNamed(e, u"circle"_s);
        ASSERT_EQ(circles.size(), c.circleX ? 1u : 0u);
        if (c.circleX) {
            EXPECT_EQ(circles[0].num(u"cx"_s), *c.circleX);
        }
        EXPECT_EQ(elementsNamed(e, u"rect"_s).size(), 1u); // the frame alone
    }
}

TEST(BracketDrawingTest, FirstStageIsAGridOfFourBoxesPerRow)
{
    struct Case {
        int crews;
        std::size_t heats;
        double width;
        double height;
    };
    // 3 crews: one first-stage heat; 6: two; 31: fifteen in four rows.
    const Case cases[] = {{3, 1, 180, 54}, {6, 2, 376, 54}, {31, 15, 768, 225}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crews);
        std::vector<BracketHeatData> heats = emptyBracket(c.crews);
        // Only the first heat gets a planned time, so both caption forms are covered: with the
        // time cut to hours and minutes, and without it.
        heats.front().plannedTime = u"10:05:00"_s;
        const std::optional<BracketDrawing> d = drawFirstStage(heats);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->width, c.width);
        EXPECT_EQ(d->height, c.height);
        const std::vector<SvgElement> e = parseSvg(d->svg);
        EXPECT_EQ(e[0].ns, u"http://www.w3.org/2000/svg"_s);
        EXPECT_EQ(e[0].num(u"width"_s), c.width);
        EXPECT_EQ(e[0].attr(u"viewBox"_s), u"0 0 %1 %2"_s.arg(c.width).arg(c.height));

        // Collected in the order of the heats, which is also the order expected of the boxes in
        // the grid.
        std::vector<const BracketHeatData*> stage;
        for (const BracketHeatData& heat : heats)
            if (heat.round == RoundId::stage1)
                stage.push_back(&heat);
        ASSERT_EQ(stage.size(), c.heats);
        const std::vector<SvgElement> frames = [&] {
            std::vector<SvgElement> out;
            for (const SvgElement& r : elementsNamed(e, u"rect"_s))
                if (r.num(u"height"_s) == 30)
                    out.push_back(r);
            return out;
        }();
        ASSERT_EQ(frames.size(), c.heats);
        for (std::size_t i = 0; i < c.heats; ++i) {
            // Integer division gives the row and the remainder the column. Box 5, for example, is
            // in column 1 and row 1, at x = 196 and y = 11 + 57 = 68. The 11 leaves room for the
            // caption above the first row.
            EXPECT_EQ(frames[i].num(u"x"_s), static_cast<double>(i % 4) * 196);
            EXPECT_EQ(frames[i].num(u"y"_s), 11 + static_cast<double>(i / 4) * 57);
            EXPECT_EQ(frames[i].num(u"width"_s), 180);
        }
        const QString first = u"Заезд %1 · 10:05 · за посев %2"_s.arg(stage[0]->heat).arg(*stage[0]->forSeed);
        EXPECT_NE(textElement(e, first), nullptr) << first.toStdString();
        if (c.heats > 1) {
            const QString second = u"Заезд %1 · за посев %2"_s.arg(stage[1]->heat).arg(*stage[1]->forSeed);
            EXPECT_NE(textElement(e, second), nullptr) << second.toStdString();
        }
    }
    // Four crews fill the semifinals directly, so there is no first stage, and the result is empty
    // rather than a blank drawing.
    EXPECT_FALSE(drawFirstStage(emptyBracket(4)));
    EXPECT_FALSE(drawFirstStage({}));
}

TEST(BracketDrawingTest, TwoCrewsRaceFinalAOnly)
{
    std::vector<BracketHeatData> heats = emptyBracket(2);
    ASSERT_EQ(heats.size(), 1u);
    heats[0].lanes = {lane(1, 1, u"Алтай"_s, std::nullopt, true), lane(2, 2, u"Катунь"_s)};
    const BracketDrawing d = drawSecondStage(heats);
    EXPECT_EQ(d.width, 170 + 130);
    // Box top 47, box height 30, then 18 down to the legend baseline and 6 below it. This gives
    // the baseline of 95 checked further down.
    EXPECT_EQ(d.height, 47 + 30 + 18 + 6);
    const std::vector<SvgElement> e = parseSvg(d.svg);

    const SvgElement* title = textElement(e, u"Финал А"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->num(u"x"_s), 85);
    EXPECT_EQ(title->num(u"y"_s), 12);
    EXPECT_EQ(title->attr(u"text-anchor"_s), u"middle"_s);
    // The plural title belongs to a column with both finals. With two crews there is no final B,
    // no earlier round and therefore no connector.
    EXPECT_EQ(textElement(e, u"Финалы"_s), nullptr);
    EXPECT_TRUE(elementsNamed(e, u"polyline"_s).empty());

    const SvgElement* first = textElement(e, u"победитель — 1 место"_s);
    const SvgElement* second = textElement(e, u"проигравший — 2 место"_s);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->num(u"x"_s), 176);
    // The place labels share the baselines of the lanes: 47 + 10.5 = 57.5, and 15 more for the
    // loser. They start 6 to the right of the box.
    EXPECT_EQ(first->num(u"y"_s), 57.5);
    EXPECT_EQ(second->num(u"y"_s), 72.5);

    // Legend: no dashed line, the lane-priority entry at 130.
    const std::vector<SvgElement> lines = elementsNamed(e, u"line"_s);
    for (const SvgElement& line : lines)
        EXPECT_TRUE(line.attr(u"stroke-dasharray"_s).isEmpty());
    EXPECT_EQ(textElement(e, u"проигравший полуфинала — в финал Б"_s), nullptr);
    const SvgElement* priority = textElement(e, u"приоритет — выбор стартовой дорожки"_s);
    ASSERT_NE(priority, nullptr);
    EXPECT_EQ(priority->num(u"x"_s), 150);
    EXPECT_EQ(priority->num(u"y"_s), 95);
    const std::vector<SvgElement> circles = elementsNamed(e, u"circle"_s);
    ASSERT_EQ(circles.size(), 2u); // the lane choice and the legend's
    EXPECT_EQ(circles[1].num(u"cx"_s), 142);
    EXPECT_EQ(circles[1].num(u"cy"_s), 92);
    // Only circles in lanes carry the lane-priority class, so the legend's symbol is not mistaken
    // for a lane choice.
    EXPECT_TRUE(circles[1].attr(u"class"_s).isEmpty());
}

TEST(BracketDrawingTest, FourCrewsGetSemifinalsAndBothFinalsJoinedByConnectors)
{
    const std::vector<BracketHeatData> heats = emptyBracket(4);
    const BracketHeatData& semi1 = heatOfRound(heats, RoundId::r4, 0);
    const BracketHeatData& semi2 = heatOfRound(heats, RoundId::r4, 1);
    const BracketHeatData& finalA = heatOfRound(heats, RoundId::finalA);
    const BracketHeatData& finalB = heatOfRound(heats, RoundId::finalB);
    const BracketDrawing d = drawSecondStage(heats);
    // The second column starts at 226, which is the box width of 170 plus a gap of 56. The last
    // 130 leave room for the place labels.
    EXPECT_EQ(d.width, 226 + 170 + 130);
    const std::vector<SvgElement> e = parseSvg(d.svg);

    // Semifinals at 47 and 100; finals 40 above and below their mean 73.5.
    std::map<int, std::pair<double, double>> boxAt; // heat → (x, y) by caption
    for (const BracketHeatData* heat : {&semi1, &semi2, &finalA, &finalB}) {
        const SvgElement* caption = textElement(e, u"Заезд %1"_s.arg(heat->heat));
        ASSERT_NE(caption, nullptr);
        // The caption shares its x with the box and lies 3 above it, so adding 3 recovers the top
        // edge of the box.
        boxAt[heat->heat] = {caption->num(u"x"_s), caption->num(u"y"_s) + 3};
    }
    EXPECT_EQ(boxAt[semi1.heat], std::pair(0.0, 47.0));
    EXPECT_EQ(boxAt[semi2.heat], std::pair(0.0, 100.0));
    EXPECT_EQ(boxAt[finalA.heat], std::pair(226.0, 33.5));
    EXPECT_EQ(boxAt[finalB.heat], std::pair(226.0, 113.5));
    EXPECT_NE(textElement(e, u"Финалы"_s), nullptr);
    EXPECT_NE(textElement(e, u"1/2 финала"_s), nullptr);
    EXPECT_EQ(textElement(e, u"проигравшие занимают 5–8 места"_s), nullptr); // semifinals hand out no range
    EXPECT_NE(textElement(e, u"победитель — 3 место"_s), nullptr);
    EXPECT_NE(textElement(e, u"проигравший — 4 место"_s), nullptr);

    // Four connectors: winners solid into final A, losers dashed into final B.
    const std::vector<SvgElement> polylines = elementsNamed(e, u"polyline"_s);
    ASSERT_EQ(polylines.size(), 4u);
    std::map<QString, int> dashed;
    for (const SvgElement& p : polylines) {
        const bool loser = p.attr(u"stroke-dasharray"_s) == u"3,2"_s;
        ++dashed[loser ? u"loser"_s : u"winner"_s];
        EXPECT_EQ(p.attr(u"fill"_s), u"none"_s);
        EXPECT_EQ(p.attr(u"stroke"_s), u"#333"_s);
        EXPECT_EQ(p.attr(u"stroke-width"_s), u"0.8"_s);
        const QStringList points = p.attr(u"points"_s).split(u' ');
        ASSERT_EQ(points.size(), 4);
        EXPECT_EQ(points[0].section(u',', 0, 0).toDouble(), 170);
        // Winners turn at 38% of the 56 wide gap and losers at 62%, that is at 191.28 and 204.72.
        // The different positions keep their vertical parts from lying on top of each other.
        EXPECT_NEAR(points[1].section(u',', 0, 0).toDouble(), loser ? 170 + 56 * 0.62 : 170 + 56 * 0.38, 1e-9);
        // The line stops 1 short of the box at 226, and the arrow head covers the rest: its tip is
        // at 226 and its base at 221.
        EXPECT_EQ(points[3].section(u',', 0, 0).toDouble(), 225);
    }
    EXPECT_EQ(dashed[u"loser"_s], 2);
    EXPECT_EQ(dashed[u"winner"_s], 2);
    // The first semifinal sends its winner to the middle of final A's first
    // lane and its loser to final B's first lane.
    auto hasPoints = [](const std::vector<SvgElement>& elements, const QString& points) {
        return std::any_of(elements.begin(), elements.end(),
                           [&](const SvgElement& el) { return el.attr(u"points"_s) == points; });
    };
    // Starts at the middle of the first semifinal, 47 + 15 = 62, and ends at the middle of final
    // A's first lane, 33.5 + 7.5 = 41.
    EXPECT_TRUE(hasPoints(polylines, u"170,62 191.28,62 191.28,41 225,41"_s));
    EXPECT_TRUE(hasPoints(polylines, u"170,62 204.72,62 204.72,121 225,121"_s));
    // The second semifinal feeds the second lane: from 100 + 15 = 115 to 33.5 + 15 + 7.5 = 56.
    EXPECT_TRUE(hasPoints(polylines, u"170,115 191.28,115 191.28,56 225,56"_s));
    const std::vector<SvgElement> arrows = elementsNamed(e, u"polygon"_s);
    ASSERT_EQ(arrows.size(), 4u);
    EXPECT_TRUE(hasPoints(arrows, u"226,41 221,38.5 221,43.5"_s));
    EXPECT_TRUE(hasPoints(arrows, u"226,136 221,133.5 221,138.5"_s));

    // Legend under the lowest box (final B at 113.5): baseline 161.5.
    EXPECT_EQ(d.height, 161.5 + 6);
    const SvgElement* dashedLegend = textElement(e, u"проигравший полуфинала — в финал Б"_s);
    ASSERT_NE(dashedLegend, nullptr);
    EXPECT_EQ(dashedLegend->num(u"x"_s), 158);
    // The entry for dashed lines comes first in the legend, so the lane choice entry moves right
    // by 200, from the 150 of the two-crew drawing to 350.
    EXPECT_EQ(textElement(e, u"приоритет — выбор стартовой дорожки"_s)->num(u"x"_s), 350);

    // Titles, connectors, boxes, place labels, legend: boxes cover the connector ends.
    std::vector<QString> order;
    for (const SvgElement& el : e)
        if (order.empty() || order.back() != el.name)
            order.push_back(el.name);
    const auto firstBox = std::find(order.begin(), order.end(), u"rect"_s);
    const auto lastConnector = std::find(order.rbegin(), order.rend(), u"polygon"_s);
    ASSERT_NE(firstBox, order.end());
    // The base of a reverse iterator points one past the element found, hence the + 1 on the other
    // side. In plain terms, the last arrow head must come before the first box.
    EXPECT_LT(std::distance(order.begin(), lastConnector.base()), std::distance(order.begin(), firstBox) + 1);
}

TEST(BracketDrawingTest, LargeSecondStageUsesNarrowBoxesAndRoundRanges)
{
    std::vector<BracketHeatData> heats = emptyBracket(20); // 4 first-stage heats, then 1/8 finals of 16
    // The vector itself is not const, so writing through the cast is allowed. It saves a second,
    // non-const version of heatOfRound.
    BracketHeatData& r16 = const_cast<BracketHeatData&>(heatOfRound(heats, RoundId::r16));
    // A heat in this round can pair a seeded crew with the winner of a first-stage heat. The crew
    // goes into the seeded lane, so the lanes waiting for a winner stay empty for the count below.
    const std::size_t seeded = r16.sides[0].kind == HeatSlot::Kind::Seed ? 0 : 1;
    ASSERT_EQ(r16.sides[seeded].kind, HeatSlot::Kind::Seed);
    r16.lanes[seeded] = lane(1, 101, u"Сборная Республики Алтай-2"_s); // 26 characters
    const BracketDrawing d = drawSecondStage(heats);
    const std::vector<SvgElement> e = parseSvg(d.svg);
    // Narrow boxes allow 20 characters for the name: 19 are kept, including the space after the
    // second word, and the ellipsis is the last.
    EXPECT_NE(textElement(e, u"101 · Сборная Республики …"_s), nullptr);
    for (const SvgElement& rect : elementsNamed(e, u"rect"_s))
        EXPECT_EQ(rect.num(u"width"_s), 150);

    // The eight losers of the 1/8 finals share places 9–16 and the four of the quarterfinals
    // places 5–8. Semifinal losers go on to final B, so that column shows no range.
    const std::pair<QString, QString> columns[] = {
        {u"1/8 финала"_s, u"проигравшие занимают 9–16 места"_s},
        {u"1/4 финала"_s, u"проигравшие занимают 5–8 места"_s},
        {u"1/2 финала"_s, QString()},
        {u"Финалы"_s, QString()},
    };
    for (std::size_t c = 0; c < std::size(columns); ++c) {
        SCOPED_TRACE(c);
        const SvgElement* title = textElement(e, columns[c].first);
        ASSERT_NE(title, nullptr);
        // Columns are 150 + 56 = 206 apart, and the title is centred over its box, 75 from the
        // left edge.
        EXPECT_EQ(title->num(u"x"_s), static_cast<double>(c) * 206 + 75);
        if (!columns[c].second.isEmpty()) {
            const SvgElement* range = textElement(e, columns[c].second);
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(range->num(u"y"_s), 25);
            EXPECT_EQ(range->attr(u"font-size"_s), u"7.5"_s);
        }
    }
    EXPECT_EQ(d.width, 3 * 206 + 150 + 130);
    // First-stage heats are not drawn here: lanes they fill show their source, with no connector.
    int fromFirstStage = 0;
    for (const BracketHeatData& heat : heats) {
        if (heat.round != RoundId::r16)
            continue;
        for (std::size_t k = 0; k < 2; ++k) {
            // Skips seeded sides and filled lanes, which do not show a source text.
            if (heat.sides[k].kind != HeatSlot::Kind::WinnerOf || heat.lanes[k])
                continue;
            ++fromFirstStage;
            const SvgElement* source = textElement(e, heatSourceText(heat.sides[k]));
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->attr(u"fill"_s), u"#777"_s);
        }
    }
    EXPECT_EQ(fromFirstStage, 4);
    // Two connectors enter each heat fed by a drawn round: 4 quarterfinals, 2 semifinals and both
    // finals, which makes 16.
    EXPECT_EQ(elementsNamed(e, u"polyline"_s).size(), 2u * (4 + 2 + 1 + 1));
}

TEST(BracketDrawingTest, SpecialCharactersAreEscapedAndSurvive)
{
    const QString name = u"Щука & Co <\"Лидер\">"_s;
    std::vector<BracketHeatData> heats = emptyBracket(3);
    for (BracketHeatData& heat : heats)
        heat.lanes[0] = lane(1, 1, name);
    // Three crews give both a first-stage heat and a final, so both drawing functions have to
    // escape the name. The raw text is checked first, then the parsed one, which must equal the
    // original again.
    for (const QString& svg : {drawFirstStage(heats)->svg, drawSecondStage(heats).svg}) {
        EXPECT_TRUE(svg.contains(u"Щука &amp; Co &lt;&quot;Лидер&quot;&gt;"_s));
        EXPECT_NE(textElement(parseSvg(svg), u"1 · "_s + name), nullptr);
    }
}

// ---- Page ------------------------------------------------------------------------

const pdf::SvgImage& imageOf(const pdf::Block& block)
{
    // Each item is a group with the title at index 0 and the image at index 1. A different
    // structure makes get or at throw, which fails the test. The reference points into the given
    // block.
    return std::get<pdf::SvgImage>(std::get<pdf::Group>(block.content).blocks.at(1).content);
}

QString titleOf(const pdf::Block& block)
{
    return std::get<pdf::Paragraph>(std::get<pdf::Group>(block.content).blocks.at(0).content).plainText();
}

// Only the size matters to the page tests, so a single frame is enough. The first arg replaces
// each %1 and the second each %2, which keeps the size in the SVG equal to the size in the struct.
BracketDrawing blankDrawing(double width, double height)
{
    return {u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
            "<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"none\" stroke=\"#000\"/></svg>"_s
                .arg(width)
                .arg(height),
            width, height};
}

TEST(BracketPageTest, SmallBracketKeepsItsSizeUnderTitles)
{
    ProtocolHeader header;
    header.kind = kStartProtocolKind;
    header.categoryTitle = u"Мужчины"_s;
    const BracketDrawings drawings = bracketDrawings(emptyBracket(6));
    const std::vector<pdf::Block> items = bracketPageItems(header, drawings, ProtocolSignatures{});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(titleOf(items[0]), u"Первый этап"_s);
    EXPECT_EQ(titleOf(items[1]), u"Второй этап"_s);
    // Both drawings fit on the page together, so they keep their size and are not enlarged to fill
    // it.
    EXPECT_EQ(imageOf(items[0]).width, drawings.stage1->width);
    EXPECT_EQ(imageOf(items[1]).height, drawings.stage2.height);
    const auto& title = std::get<pdf::Group>(items[1].content).blocks[0];
    EXPECT_EQ(title.spaceBefore, 8);
    EXPECT_EQ(title.spaceAfter, 4);
    EXPECT_EQ(std::get<pdf::Paragraph>(title.content).style.size, 10);
    // Keeps a title from being left at the bottom of a page while its drawing moves to the next.
    EXPECT_TRUE(std::get<pdf::Group>(items[1].content).keepTogether);

    // Without a first stage: no title for it.
    const std::vector<pdf::Block> alone = bracketPageItems(header, bracketDrawings(emptyBracket(4)), {});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(titleOf(alone[0]), u"Второй этап"_s);
}

TEST(BracketPageTest, TallDrawingsShrinkToThePage)
{
    ProtocolHeader header;
    header.kind = kStartProtocolKind;
    header.competitionTitle = u"Кубок"_s;
    header.categoryTitle = u"Мужчины"_s;
    // Header: title 12×1.17+6, kind 14×1.17, discipline 11×1.17, dates 2×8×1.17+6, category 12×1.17+14.
    const double headerHeight = (12 + 14 + 11 + 16 + 12) * 1.17 + 6 + 6 + 14;
    // The footer without a rules line, 40.38 high, because the signatures passed below are empty.
    const double footerHeight = 23.36 + 10 + 6 * 1.17;
    const BracketDrawings drawings{blankDrawing(1588, 200), blankDrawing(700, 600)};
    // Each stage title takes 8 + 10 × 1.17 + 4 = 23.7, so two of them are subtracted. With a
    // header of 102.05 and the footer of 40.38, about 345.17 remain for both drawings.
    const double available = 547 - headerHeight - footerHeight - 2 * 23.7 - 12;
    // The wide first drawing is halved before the common scale, so it counts with a height of 100.
    // That gives 345.17 / 700, or about 0.493, applied to both drawings.
    const double s = available / (0.5 * 200 + 600);
    const std::vector<pdf::Block> items = bracketPageItems(header, drawings, ProtocolSignatures{});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NEAR(imageOf(items[0]).width, 1588 * 0.5 * s, 1e-6);
    EXPECT_NEAR(imageOf(items[1]).height, 600 * s, 1e-6);
    EXPECT_FALSE(items[1].pageBreakBefore);
}

TEST(BracketPageTest, SecondStageTooSmallBesideTheFirstGetsItsOwnPage)
{
    ProtocolHeader header;
    header.kind = kStartProtocolKind;
    header.categoryTitle = u"Юниоры до 24 лет"_s;
    // The drawings are far too tall to share a page, which forces the split. The signatures below
    // include a rules line, which makes the footer higher.
    const BracketDrawings drawings{blankDrawing(700, 900), blankDrawing(1000, 2000)};
    const ProtocolSignatures signatures{u"Соколова А.И."_s, u"Орлов П."_s, std::nullopt, u"Правила"_s};
    const std::vector<pdf::Block> items = bracketPageItems(header, drawings, signatures);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(titleOf(items[0]), u"Первый этап"_s);
    // On a page of its own the first stage is limited to a height of 300, and the width follows in
    // proportion: 700 × 300 / 900, about 233.3.
    EXPECT_NEAR(imageOf(items[0]).height, 300, 1e-6);
    EXPECT_NEAR(imageOf(items[0]).width, 700 * 300.0 / 900, 1e-6);
    // The second page has no protocol header above it, so its title also names the category and
    // uses the larger size 12.
    EXPECT_EQ(titleOf(items[1]), u"Юниоры до 24 лет — второй этап"_s);
    EXPECT_TRUE(items[1].pageBreakBefore);
    const auto& title = std::get<pdf::Group>(items[1].content).blocks[0];
    EXPECT_EQ(std::get<pdf::Paragraph>(title.content).style.size, 12);
    EXPECT_EQ(title.spaceAfter, 4);
    // 480 pt at most, less when the footer would not fit under it.
    const double footer = 23.36 + 12.19 + 10 + 6 * 1.17;
    const double room = 547 - (12 * 1.17 + 4) - footer - 1;
    // Makes sure that the footer and not the fixed limit decides the height here. Otherwise the
    // next checks would test the wrong branch.
    ASSERT_LT(room, 480);
    EXPECT_NEAR(imageOf(items[1]).height, room, 1e-6);
    EXPECT_NEAR(imageOf(items[1]).width, 1000 * room / 2000, 1e-6);

    // Lays out the returned items with the real footer, so the heights calculated above are
    // checked against the layout itself. The signatures must be the same ones that were passed to
    // bracketPageItems.
    pdf::Document doc = protocolDocument(u"Сетка"_s);
    doc.blocks = items;
    for (pdf::Block& block : footerBlocks(signatures))
        doc.blocks.push_back(std::move(block));
    const pdf::LayoutResult layout = pdf::layoutDocument(doc);
    EXPECT_EQ(layout.pageCount(), 2); // the footer fits under the second stage
    const auto svgs = pdf::testing::boxesOf(layout, pdf::PlacedBox::Kind::Svg);
    ASSERT_EQ(svgs.size(), 2u);
    EXPECT_EQ(svgs[0].page, 0);
    EXPECT_EQ(svgs[1].page, 1);

    // Without a rules line the footer is shorter and the 480 pt limit holds.
    const std::vector<pdf::Block> shorter = bracketPageItems(header, drawings, ProtocolSignatures{});
    EXPECT_NEAR(imageOf(shorter[1]).height, 480, 1e-6);
}

} // namespace
} // namespace plyx
