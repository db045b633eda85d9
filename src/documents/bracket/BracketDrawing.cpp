/*
 * Draws the bracket of a category as SVG and arranges the drawings as PDF blocks for the protocol.
 * bracketHeatData joins heats with crew numbers and team names; bracketDrawings turns the result
 * into a grid for the first stage and a diagram with a column per round for the second.
 * drawHeatBox is shared by both. Drawings are made in their natural size, and bracketPageItems
 * alone decides how far they shrink and whether the second stage moves to another page.
 */
#include "documents/bracket/BracketDrawing.h"

#include "core/times.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// Height of one lane. A heat box is two lanes, and its height of 30 is written out in the drawing
// code, so the two have to change together.
constexpr double kLane = 15;
constexpr double kColumnGap = 56;
constexpr double kStage1Box = 180;
constexpr double kStage1Gap = 16;
constexpr int kStage1PerRow = 4;
// Distance from one row of boxes to the next. A box takes 30 of it, and the remaining 27 hold the
// caption of the row below.
constexpr double kStage1Pitch = 57;
// Captions stand 3 above their box, so the first row needs this space to stay inside the picture.
constexpr double kStage1Top = 11;

const QString kRoboto = u"font-family=\"Roboto\""_s;

// Values next to zero become a plain 0, so neither "-0" nor something like "1e-17" gets into the
// markup.
QString num(double v)
{
    // Coordinates are sums of halves and fifths; ten digits keep them exact
    // without printing binary noise.
    if (std::abs(v) < 1e-9)
        v = 0;
    return QString::number(v, 'g', 10);
}

// Team names and captions are free text, and a raw & or < would make the SVG invalid. The
// apostrophe can stay, as attributes here are written in double quotes.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A text element; `attributes` come first after the position.
QString text(double x, double y, const QString& attributes, const QString& content)
{
    // With all arguments being strings, arg replaces the markers in one pass, so a team name
    // containing "%1" is printed as it is. Passing the arguments in separate arg calls would lose
    // that.
    return u"<text x=\"%1\" y=\"%2\" %3 %4>%5</text>"_s.arg(num(x), num(y), kRoboto, attributes, escaped(content));
}

QString svgDocument(double width, double height, const QStringList& elements)
{
    // The viewBox repeats the size, which lets the PDF image be scaled through its outer width and
    // height alone.
    return u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"_s.arg(
               num(width), num(height)) +
           elements.join(QString()) + u"</svg>"_s;
}

QString clockCaption(const QString& plannedTime)
{
    // Five characters cut a time such as 10:30:00 down to 10:30. Without a planned time the
    // separator goes as well.
    return plannedTime.isEmpty() ? QString() : u" · "_s + plannedTime.left(5);
}

QString placeRange(const QString& round)
{
    // Half of the round drops out: of 32 crews the 16 losers share places 17 to 32. Other rounds
    // give an empty string, and drawSecondStage then leaves the line out.
    if (round == RoundId::r32)
        return u"17–32"_s;
    if (round == RoundId::r16)
        return u"9–16"_s;
    if (round == RoundId::r8)
        return u"5–8"_s;
    return {};
}

QString columnTitle(double x, const QString& title)
{
    return text(x, 12, u"font-size=\"10\" font-weight=\"bold\" text-anchor=\"middle\""_s, title);
}

} // namespace

std::vector<BracketHeatData> bracketHeatData(const Database& db, CategoryId categoryId, const ParallelView& view)
{
    // Crews are loaded once and indexed by id, which spares a query for each lane.
    std::map<CrewId, Crew> crews;
    for (Crew& crew : listCrews(db, categoryId))
        crews.emplace(crew.id, std::move(crew));
    std::vector<BracketHeatData> out;
    out.reserve(view.heats.size());
    for (const HeatView& heat : view.heats) {
        BracketHeatData d;
        d.heat = heat.heat;
        d.round = heat.round;
        d.sides = heat.sides;
        d.winner = heat.winner;
        d.sources = heat.sources;
        d.plannedTime = heat.plannedTime;
        d.forSeed = heat.forSeed;
        for (std::size_t k = 0; k < 2; ++k) {
            // An empty lane stays nullopt, and drawHeatBox then prints the text of where its crew
            // will come from.
            if (!heat.lanes[k])
                continue;
            const LaneView& lane = *heat.lanes[k];
            BracketLane l;
            l.crew = lane.crew;
            // A crew missing from the list keeps its id but has no number or name; the winner is
            // still recognised, since that test compares ids.
            if (const auto it = crews.find(lane.crew); it != crews.end()) {
                l.startNumber = it->second.startNumber;
                l.teamName = it->second.team.name;
            }
            l.resultCs = lane.resultCs;
            l.choosesLane = lane.choosesLane;
            d.lanes[k] = l;
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Draws one heat with y as the top edge of the frame. The caption lies above y, so the caller has
// to leave room there. Names longer than maxName are cut: with 20, the first 19 characters and an
// ellipsis remain.
QStringList drawHeatBox(const BracketHeatData& heat, double x, double y, double w, int maxName,
                        const QString& caption)
{
    QStringList e;
    e.push_back(text(x, y - 3, u"font-size=\"7\" fill=\"#555\""_s, caption));
    for (std::size_t k = 0; k < 2; ++k) {
        const double t = y + kLane * static_cast<double>(k);
        const std::optional<BracketLane>& lane = heat.lanes[k];
        const bool winner = lane && heat.winner && *heat.winner == lane->crew;
        // SVG paints in document order, so the winner's background has to be added before the
        // texts of that lane.
        if (winner)
            e.push_back(u"<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"15\" fill=\"#e3efe6\"/>"_s.arg(num(x), num(t),
                                                                                                     num(w)));
        const QString weight = winner ? u" font-weight=\"bold\""_s : QString();
        if (lane) {
            QString name = lane->teamName;
            if (name.size() > maxName)
                name = name.left(maxName - 1) + u'…';
            const QString number = lane->startNumber ? QString::number(*lane->startNumber) : QString();
            e.push_back(text(x + 4, t + 10.5, u"font-size=\"8\""_s + weight, number + u" · "_s + name));
            if (lane->resultCs)
                e.push_back(text(x + w - 4, t + 10.5, u"font-size=\"8\" text-anchor=\"end\""_s + weight,
                                 formatDurationPadded(lane->resultCs)));
            // The mark moves left when a result occupies the right edge: its centre is 46 from the
            // edge beside a time, 8 otherwise.
            if (lane->choosesLane)
                e.push_back(u"<circle class=\"lane-priority\" cx=\"%1\" cy=\"%2\" r=\"2.6\" fill=\"#1f5fbf\"/>"_s.arg(
                    num(x + w - (lane->resultCs ? 46 : 8)), num(t + 7.5)));
        } else {
            e.push_back(text(x + 4, t + 10.5, u"font-size=\"8\" fill=\"#777\""_s, heat.sources[k]));
        }
    }
    // Frame and divider come last so that the winner's background cannot cover half of their
    // stroke.
    e.push_back(u"<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"30\" fill=\"none\" stroke=\"#000\" "
                "stroke-width=\"1\"/>"_s.arg(num(x), num(y), num(w)));
    e.push_back(u"<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#000\" stroke-width=\"0.5\"/>"_s.arg(
        num(x), num(y + kLane), num(x + w)));
    return e;
}

std::optional<BracketDrawing> drawFirstStage(const std::vector<BracketHeatData>& heats)
{
    // Only pointers are collected, which is enough because heats outlives the call.
    std::vector<const BracketHeatData*> stage;
    for (const BracketHeatData& heat : heats)
        if (heat.round == RoundId::stage1)
            stage.push_back(&heat);
    if (stage.empty())
        return std::nullopt;

    QStringList elements;
    for (std::size_t i = 0; i < stage.size(); ++i) {
        const BracketHeatData& heat = *stage[i];
        // Boxes fill rows of four from the left. Heat index 5 is in column 1 of row 1: x = 196, y
        // = 11 + 57 = 68. The row relies on integer division, so the cast comes after it.
        const double x = static_cast<double>(i % kStage1PerRow) * (kStage1Box + kStage1Gap);
        const double y = kStage1Top + static_cast<double>(i / kStage1PerRow) * kStage1Pitch;
        QString caption = u"Заезд %1"_s.arg(heat.heat) + clockCaption(heat.plannedTime);
        if (heat.forSeed)
            caption += u" · за посев %1"_s.arg(*heat.forSeed);
        elements += drawHeatBox(heat, x, y, kStage1Box, 26, caption);
    }
    const auto count = static_cast<double>(stage.size());
    const double rows = std::ceil(count / kStage1PerRow);
    BracketDrawing d;
    // The gap after the last box is taken off. Six heats give a width of 4 * 196 - 16 = 768 and
    // two rows, hence a height of 11 + 114 - 16 + 2 = 111.
    d.width = std::min(count, static_cast<double>(kStage1PerRow)) * (kStage1Box + kStage1Gap) - kStage1Gap;
    d.height = kStage1Top + rows * kStage1Pitch - kStage1Gap + 2;
    d.svg = svgDocument(d.width, d.height, elements);
    return d;
}

BracketDrawing drawSecondStage(const std::vector<BracketHeatData>& heats)
{
    // The order of heats matters from here on: the first one names the opening round, and columns
    // and rows follow the order of appearance.
    std::vector<const BracketHeatData*> stage;
    for (const BracketHeatData& heat : heats)
        if (heat.round != RoundId::stage1)
            stage.push_back(&heat);

    int firstRoundHeats = 0;
    if (!stage.empty())
        for (const BracketHeatData* heat : stage)
            if (heat->round == stage.front()->round)
                ++firstRoundHeats;
    // Two crews per heat, so the narrower layout starts at 8 heats in the opening round. Box width
    // and name length shrink together, 170 with 24 characters against 150 with 20.
    const bool wide = 2 * firstRoundHeats >= 16;
    const double w = wide ? 150 : 170;
    const int maxName = wide ? 20 : 24;
    auto columnX = [w](int c) { return c * (w + kColumnGap); };

    struct Placed {
        double x = 0;
        double y = 0;
        int column = 0;
    };
    // Slots that take a winner or a loser name the source heat by number, so this map answers both
    // where a heat stands and where its lines begin. It must be filled from left to right, since
    // later columns are centred on earlier ones.
    std::map<int, Placed> placed; // by heat number
    QStringList titles;

    // Round columns in order of appearance.
    QStringList rounds;
    for (const BracketHeatData* heat : stage)
        if (!isFinalRound(heat->round) && !rounds.contains(heat->round))
            rounds.push_back(heat->round);
    for (int c = 0; c < rounds.size(); ++c) {
        const double x = columnX(c);
        int j = 0;
        for (const BracketHeatData* heat : stage) {
            if (heat->round != rounds[c])
                continue;
            // Starting position when the heat cannot be centred: rows at 47, 100, 153 and so on,
            // which leaves space above for two title lines.
            double y = 47 + 53.0 * j;
            // The lookup alone proves nothing, because the value of a seed slot may happen to
            // equal a heat number. The test of kind below is what makes the result usable.
            const auto a = placed.find(heat->sides[0].value);
            const auto b = placed.find(heat->sides[1].value);
            // A heat fed by two winners from earlier columns sits halfway between them: sources at
            // 47 and 100 put it at 73.5.
            if (heat->sides[0].kind == HeatSlot::Kind::WinnerOf && heat->sides[1].kind == HeatSlot::Kind::WinnerOf &&
                a != placed.end() && b != placed.end() && a->second.column < c && b->second.column < c)
                y = (a->second.y + b->second.y) / 2;
            placed[heat->heat] = {x, y, c};
            ++j;
        }
        titles.push_back(columnTitle(x + w / 2, roundLabel(rounds[c])));
        if (const QString range = placeRange(rounds[c]); !range.isEmpty())
            titles.push_back(text(x + w / 2, 25, u"font-size=\"7.5\" fill=\"#555\" text-anchor=\"middle\""_s,
                                  u"проигравшие занимают %1 места"_s.arg(range)));
    }

    // The finals' column.
    const int u = static_cast<int>(rounds.size());
    const double xf = columnX(u);
    const BracketHeatData* finalA = nullptr;
    const BracketHeatData* finalB = nullptr;
    for (const BracketHeatData* heat : stage) {
        if (heat->round == RoundId::finalA)
            finalA = heat;
        else if (heat->round == RoundId::finalB)
            finalB = heat;
    }
    // Middle of the finals' column: halfway between the two heats whose winners meet in final A,
    // or the top row when those are not both placed.
    double m = 47;
    if (finalA) {
        const auto a = placed.find(finalA->sides[0].value);
        const auto b = placed.find(finalA->sides[1].value);
        if (finalA->sides[0].kind == HeatSlot::Kind::WinnerOf && finalA->sides[1].kind == HeatSlot::Kind::WinnerOf &&
            a != placed.end() && b != placed.end())
            m = (a->second.y + b->second.y) / 2;
    }
    // With two finals, A goes 40 above the middle and B 40 below. For a middle of 73.5 that is
    // 33.5 and 113.5, leaving 50 between the boxes.
    if (finalB) {
        if (finalA)
            placed[finalA->heat] = {xf, m - 40, u};
        placed[finalB->heat] = {xf, m + 40, u};
        titles.push_back(columnTitle(xf + w / 2, u"Финалы"_s));
    } else {
        if (finalA)
            placed[finalA->heat] = {xf, m, u};
        titles.push_back(columnTitle(xf + w / 2, roundLabel(RoundId::finalA)));
    }

    QStringList connectors;
    for (const BracketHeatData* heat : stage) {
        // at() throws for a heat without a position, so every round that can occur here must have
        // been placed by the code above.
        const Placed& target = placed.at(heat->heat);
        for (std::size_t k = 0; k < 2; ++k) {
            const HeatSlot& slot = heat->sides[k];
            if (slot.kind == HeatSlot::Kind::Seed)
                continue;
            // A source that is not drawn in this stage has no position, so the slot gets no line.
            const auto source = placed.find(slot.value);
            if (source == placed.end())
                continue;
            const bool loser = slot.kind == HeatSlot::Kind::LoserOf;
            // The line starts on the right edge of the source box at the divider between its
            // lanes, and ends at the middle of lane k, 7.5 or 22.5 below the top of the target.
            const double xs = source->second.x + w;
            const double ys = source->second.y + kLane;
            // Winners turn 21.28 after the box and losers 34.72, so the vertical parts of the two
            // do not run on top of each other in the same gap.
            const double elbow = xs + kColumnGap * (loser ? 0.62 : 0.38);
            const double yt = target.y + 7.5 + kLane * static_cast<double>(k);
            const double xt = target.x;
            // The line stops 1 short of the box so that its end stays hidden under the arrowhead,
            // whose tip touches the edge.
            connectors.push_back(u"<polyline points=\"%1,%2 %3,%2 %3,%4 %5,%4\" fill=\"none\" stroke=\"#333\" "
                                 "stroke-width=\"0.8\"%6/>"_s.arg(num(xs), num(ys), num(elbow), num(yt), num(xt - 1),
                                                                  loser ? u" stroke-dasharray=\"3,2\""_s : QString()));
            connectors.push_back(u"<polygon points=\"%1,%2 %3,%4 %3,%5\" fill=\"#333\"/>"_s.arg(
                num(xt), num(yt), num(xt - 5), num(yt - 2.5), num(yt + 2.5)));
        }
    }

    QStringList boxes;
    double lowest = 0;
    for (const BracketHeatData* heat : stage) {
        const Placed& at = placed.at(heat->heat);
        boxes += drawHeatBox(*heat, at.x, at.y, w, maxName,
                             u"Заезд %1"_s.arg(heat->heat) + clockCaption(heat->plannedTime));
        // This is the top edge of the lowest box; the legend adds the box height of 30 itself.
        lowest = std::max(lowest, at.y);
    }

    QStringList places;
    // The number is the place of the winner, and the loser gets the next: 1 and 2 for final A, 3
    // and 4 for final B. A final that is not in the list is skipped.
    for (const auto& [heat, p] : {std::pair{finalA, 1}, std::pair{finalB, 3}}) {
        if (!heat)
            continue;
        const Placed& at = placed.at(heat->heat);
        // The two lines are level with the upper and lower lane only for looks; they do not follow
        // which lane won.
        places.push_back(text(at.x + w + 6, at.y + 10.5, u"font-size=\"8\""_s, u"победитель — %1 место"_s.arg(p)));
        places.push_back(
            text(at.x + w + 6, at.y + 25.5, u"font-size=\"8\""_s, u"проигравший — %1 место"_s.arg(p + 1)));
    }

    const double legend = lowest + 30 + 18;
    const QString legendStyle = u"font-size=\"7.5\" fill=\"#555\""_s;
    QStringList legendItems;
    legendItems.push_back(u"<line x1=\"0\" y1=\"%1\" x2=\"24\" y2=\"%1\" stroke=\"#333\" stroke-width=\"0.8\"/>"_s.arg(
        num(legend - 3)));
    legendItems.push_back(text(28, legend, legendStyle, u"победитель заезда"_s));
    // Dashed lines are explained only when there is a final B. Without it the priority entry moves
    // left into the free space, from 330 to 130.
    if (finalB) {
        legendItems.push_back(u"<line x1=\"130\" y1=\"%1\" x2=\"154\" y2=\"%1\" stroke=\"#333\" stroke-width=\"0.8\" "
                              "stroke-dasharray=\"3,2\"/>"_s.arg(num(legend - 3)));
        legendItems.push_back(text(158, legend, legendStyle, u"проигравший полуфинала — в финал Б"_s));
    }
    const double v = finalB ? 330 : 130;
    legendItems.push_back(
        u"<circle cx=\"%1\" cy=\"%2\" r=\"2.6\" fill=\"#1f5fbf\"/>"_s.arg(num(v + 12), num(legend - 3)));
    legendItems.push_back(text(v + 20, legend, legendStyle, u"приоритет — выбор стартовой дорожки"_s));

    BracketDrawing d;
    // The 130 on the right holds the place texts printed beside the finals.
    d.width = xf + w + 130;
    d.height = legend + 6;
    // The order of the lists is the painting order: boxes come after the connectors and so lie on
    // top of them.
    d.svg = svgDocument(d.width, d.height, titles + connectors + boxes + places + legendItems);
    return d;
}

BracketDrawings bracketDrawings(const std::vector<BracketHeatData>& heats)
{
    return {drawFirstStage(heats), drawSecondStage(heats)};
}

// ---- Page ------------------------------------------------------------------------

namespace {

// Estimates the header height without laying it out. A character counts as 0.55 of the font size:
// 100 characters at size 10 make 550, which is two lines if the content is 500 wide. Even an empty
// text counts as one line, the dates always count as two, and the place line is left out.
double headerHeightEstimate(const ProtocolHeader& header)
{
    double height = 0;
    for (const HeaderLine& line : headerLines(header)) {
        if (line.role == HeaderLine::Role::Place)
            continue;
        // A line without a font size of its own is counted at 8.
        const double size = line.fontSize > 0 ? line.fontSize : 8;
        const double lines =
            line.role == HeaderLine::Role::Dates
                ? 2
                : std::max(1.0, std::ceil(static_cast<double>(line.text.size()) * size * 0.55 / kProtocolContentWidth));
        height += lines * size * 1.17 + line.margin.top + line.margin.bottom;
    }
    return height;
}

// Adds a fixed amount for each optional text to a constant base. With both texts present the sum
// is 23.36 + 16.53 + 12.19 + 10 + 7.02 = 69.1. These numbers have to be kept in step with the real
// footer by hand.
double footerHeightEstimate(const ProtocolSignatures& signatures)
{
    const FooterTexts texts = footerTexts(signatures);
    double height = 23.36;
    if (texts.published)
        height += 16.53;
    if (texts.rules)
        height += 12.19;
    return height + 10 + 6 * 1.17;
}

// Scale at which the drawing fits the content width. It never enlarges, and a width of 0 gives 1
// instead of a division by zero.
double fitFactor(const BracketDrawing& d)
{
    return d.width > 0 ? std::min(1.0, kProtocolContentWidth / d.width) : 1.0;
}

pdf::Block titledDrawing(const QString& title, double titleSize, double titleAbove, const BracketDrawing& d,
                         double scale)
{
    pdf::Group group;
    const pdf::TextStyle style{.size = titleSize, .bold = true};
    group.blocks.push_back(pdf::Block(pdf::Paragraph::text(title, style)).spacing(titleAbove, 4));
    // Both sides take the same scale, so proportions hold. The title is outside the image and
    // keeps its size however small the drawing gets.
    pdf::SvgImage image;
    image.svg = d.svg.toUtf8();
    image.width = d.width * scale;
    image.height = d.height * scale;
    group.blocks.push_back(pdf::Block(std::move(image)));
    return pdf::Block(std::move(group));
}

} // namespace

std::vector<pdf::Block> bracketPageItems(const ProtocolHeader& header, const BracketDrawings& drawings,
                                         const ProtocolSignatures& signatures)
{
    std::vector<const BracketDrawing*> all;
    if (drawings.stage1)
        all.push_back(&*drawings.stage1);
    all.push_back(&drawings.stage2);

    // Total height after each drawing has been fitted to the width; the rest of the shrinking has
    // to come from the height.
    double fitted = 0;
    for (const BracketDrawing* d : all)
        fitted += fitFactor(*d) * d->height;
    // Each drawing has a title that takes 23.7: 8 above, 10 * 1.17 for the line and 4 below. These
    // are the values passed to titledDrawing further down, so a change there belongs here too.
    const double available = kProtocolContentHeight - headerHeightEstimate(header) -
                             footerHeightEstimate(signatures) - 23.7 * static_cast<double>(all.size()) - 12;
    // One factor for both drawings: 400 available for 500 gives 0.8. If header and footer leave
    // nothing, it turns negative and the test below chooses the layout with separate pages.
    const double s = fitted > 0 ? std::min(1.0, available / fitted) : 1.0;

    std::vector<pdf::Block> items;
    const double fit2 = fitFactor(drawings.stage2);
    // The scale that counts is the product of the width fit and the common factor, as this is what
    // the second stage would be printed at.
    if (fit2 * s >= 0.35) {
        if (drawings.stage1)
            items.push_back(titledDrawing(u"Первый этап"_s, 10, 8, *drawings.stage1, fitFactor(*drawings.stage1) * s));
        items.push_back(titledDrawing(u"Второй этап"_s, 10, 8, drawings.stage2, fit2 * s));
        return items;
    }

    // Too small beside the first stage: the second stage gets a page of its own.
    auto fittedTo = [](const BracketDrawing& d, double maxHeight) {
        // Fits the width first, then caps the height. A drawing 500 high with a width fit of 0.8
        // would be 400 high; a cap of 300 multiplies by 0.75 and gives 0.6.
        const double fit = fitFactor(d);
        return fit * std::min(1.0, maxHeight / (fit * d.height));
    };
    if (drawings.stage1)
        items.push_back(titledDrawing(u"Первый этап"_s, 10, 8, *drawings.stage1, fittedTo(*drawings.stage1, 300)));
    // At most 480 pt, and never so tall that the footer after it spills onto
    // a page of its own; a point of slack covers the rounding of line heights.
    const double titleHeight = 12 * 1.17 + 4;
    const double stage2Height =
        std::min(480.0, kProtocolContentHeight - titleHeight - footerHeightEstimate(signatures) - 1);
    // The height limit above allows for no header on this page, so the title itself names the
    // category.
    items.push_back(titledDrawing(header.categoryTitle + u" — второй этап"_s, 12, 0, drawings.stage2,
                                  fittedTo(drawings.stage2, stage2Height))
                        .breakBefore());
    return items;
}

} // namespace plyx
