#include "documents/pdf/LineBreaking.h"

namespace plyx::pdf {

namespace {

// Lengths closer than this count as equal when deciding what fits.
constexpr double kTolerance = 0.01;

bool isForcedBreak(QChar c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\n' || c == u'\r';
}

// Breaking spaces only: the no-break spaces keep their neighbours together.
bool isBreakingSpace(QChar c)
{
    if (c == QChar::Nbsp || c == QChar(0x2007) || c == QChar(0x202F))
        return false;
    return !isForcedBreak(c) && c.isSpace();
}

bool isHyphen(QChar c)
{
    return c == u'-' || c == QChar(0x2010);
}

// A hyphen between two letters joins two words and may end a line; one
// between digits ("1-я", "10-15") or at a word's edge may not.
bool breaksAfter(QStringView text, qsizetype i)
{
    return isHyphen(text[i]) && i > 0 && i + 1 < text.size() && text[i - 1].isLetter() && text[i + 1].isLetter();
}

// A cut may not separate a surrogate pair or a combining mark from its base.
bool mayCutBefore(QStringView text, qsizetype i)
{
    return i > 0 && i < text.size() && !text[i].isLowSurrogate() && !text[i].isMark();
}

bool endsPiece(QChar c)
{
    return isBreakingSpace(c) || isForcedBreak(c);
}

void piecesOf(QStringView text, qsizetype from, qsizetype to, std::vector<std::pair<int, int>>& out)
{
    qsizetype i = from;
    while (i < to) {
        while (i < to && endsPiece(text[i]))
            ++i;
        if (i >= to)
            break;
        const qsizetype start = i;
        while (i < to && !endsPiece(text[i])) {
            ++i;
            if (breaksAfter(text, i - 1))
                break;
        }
        out.emplace_back(static_cast<int>(start), static_cast<int>(i));
    }
}

void breakSegment(QStringView text, int from, int to, double width, const MeasureRange& measure,
                  const MeasureHyphen& hyphen, std::vector<BrokenLine>& lines)
{
    std::vector<std::pair<int, int>> pieces;
    piecesOf(text, from, to, pieces);
    int lineStart = from;
    int lineEnd = -1; // no piece on the line yet
    for (const auto& [start, end] : pieces) {
        if (measure(lineStart, end) <= width + kTolerance) {
            lineEnd = end;
            continue;
        }
        if (lineEnd >= 0) {
            lines.push_back({lineStart, lineEnd, false});
            lineStart = start;
            lineEnd = -1;
            if (measure(lineStart, end) <= width + kTolerance) {
                lineEnd = end;
                continue;
            }
        }
        // The word alone is wider than the line: cut it, at least one
        // character a line, each cut marked with a hyphen.
        int cutFrom = std::max(start, lineStart);
        while (measure(lineStart, end) > width + kTolerance) {
            int cut = -1;
            for (int k = cutFrom + 1; k < end; ++k) {
                if (!mayCutBefore(text, k))
                    continue;
                if (cut >= 0 && measure(lineStart, k) + hyphen(k) > width + kTolerance)
                    break;
                cut = k;
            }
            if (cut < 0)
                break; // a single character wider than the line stays whole
            lines.push_back({lineStart, cut, true});
            lineStart = cut;
            cutFrom = cut;
        }
        lineEnd = end;
    }
    lines.push_back({lineStart, lineEnd >= 0 ? lineEnd : lineStart, false});
}

} // namespace

std::vector<std::pair<int, int>> unbreakablePieces(QStringView text)
{
    std::vector<std::pair<int, int>> out;
    piecesOf(text, 0, text.size(), out);
    return out;
}

std::vector<BrokenLine> breakLines(QStringView text, double width, const MeasureRange& measure,
                                   const MeasureHyphen& hyphen)
{
    std::vector<BrokenLine> lines;
    const int size = static_cast<int>(text.size());
    int from = 0;
    for (;;) {
        int to = from;
        while (to < size && !isForcedBreak(text[to]))
            ++to;
        breakSegment(text, from, to, width, measure, hyphen, lines);
        if (to >= size)
            break;
        // "\r\n" is one break.
        from = to + 1 < size && text[to] == u'\r' && text[to + 1] == u'\n' ? to + 2 : to + 1;
    }
    return lines;
}

QStringList wrappedLines(const QString& text, double width, const std::function<double(QStringView)>& measure)
{
    const QStringView view(text);
    const auto lines = breakLines(
        view, width, [&](int from, int to) { return measure(view.sliced(from, to - from)); },
        [&](int) { return measure(u"-"); });
    QStringList out;
    for (const BrokenLine& line : lines)
        out.push_back(text.mid(line.start, line.end - line.start) + (line.cut ? QStringLiteral("-") : QString()));
    return out;
}

} // namespace plyx::pdf
