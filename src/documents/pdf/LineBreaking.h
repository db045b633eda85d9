#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

// Where the lines of a text end at a given width. Lines break at spaces and
// after a hyphen joining two words ("Ханты-" / "Мансийский"), never at a
// slash ("Н/ФИН" stays whole). A word is cut inside only when it alone is
// wider than the line; such a cut is marked with a hyphen. Line separators
// (U+2028) and "\n" force a break.

namespace plyx::pdf {

struct BrokenLine {
    int start = 0; // first character of the line
    int end = 0;   // after its last printed character (spaces at a break are dropped)
    bool cut = false; // ends inside a word: a hyphen is drawn after it
};

// measure(from, to): width of text[from, to) set on one line;
// hyphen(at): width of a hyphen set in the style of text[at - 1].
// While a word is cut, both are asked about once per character of it, and
// measure once a line for the rest of the word: neither should cost more
// than a few characters, however long the text.
using MeasureRange = std::function<double(int from, int to)>;
using MeasureHyphen = std::function<double(int at)>;

std::vector<BrokenLine> breakLines(QStringView text, double width, const MeasureRange& measure,
                                   const MeasureHyphen& hyphen);

// The pieces no line break may fall inside: [start, end) of each word, a word
// joined by a hyphen counting as two ("Кабардино-" and "Балкарская").
std::vector<std::pair<int, int>> unbreakablePieces(QStringView text);

// The lines as printed, with the hyphen at each cut; one style throughout.
QStringList wrappedLines(const QString& text, double width, const std::function<double(QStringView)>& measure);

} // namespace plyx::pdf
