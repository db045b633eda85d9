#pragma once

// The shape of a parallel-sprint bracket: how many crews race the first stage,
// the seeding order of a knockout round and the numbered heats. Heat numbers
// are stored keys (run attempts and heat rows), so the numbering produced here
// is part of the file format. All functions are pure.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace plyx {

inline constexpr int kBracketMinCrews = 2;
inline constexpr int kBracketMaxCrews = 32;

struct BracketSizes {
    int direct = 0; // seeds that go straight into the second stage
    int stage1 = 0; // crews racing the first stage (always even)
    int stage2 = 0; // size of the second stage (a power of two)

    bool operator==(const BracketSizes&) const = default;
};

// Throws Error for fewer than 2 or more than 32 crews.
BracketSizes bracketSizes(int crews);

// The fixed seeding order of a 32-crew round.
const std::vector<int>& seedTable32();
// The order of seeds in the first round of a knockout of `size` (2, 4, 8, 16
// or 32) crews; consecutive pairs are its heats. Throws Error for other sizes.
std::vector<int> seedOrder(int size);

// Round ids.
namespace RoundId {
inline constexpr QStringView stage1 = u"stage1";
inline constexpr QStringView r32 = u"r32";
inline constexpr QStringView r16 = u"r16";
inline constexpr QStringView r8 = u"r8";
inline constexpr QStringView r4 = u"r4";
inline constexpr QStringView finalB = u"finalB";
inline constexpr QStringView finalA = u"finalA";
} // namespace RoundId

struct RoundLabel {
    QString id;
    QString label;
};

// Every round in bracket order (first stage first, final A last).
const std::vector<RoundLabel>& roundLabels();
// The label of a round; the id itself when unknown.
QString roundLabel(QStringView round);
// The rounds in the order they hand out places: finalA, finalB, r8, r16, r32, stage1.
const QStringList& placeRounds();
bool isFinalRound(QStringView round);

// Where the crew of one side of a heat comes from.
struct HeatSlot {
    enum class Kind { Seed, WinnerOf, LoserOf };
    Kind kind = Kind::Seed;
    int value = 0; // the seed, or the number of the earlier heat

    static HeatSlot seed(int n) { return {Kind::Seed, n}; }
    static HeatSlot winnerOf(int heat) { return {Kind::WinnerOf, heat}; }
    static HeatSlot loserOf(int heat) { return {Kind::LoserOf, heat}; }

    bool operator==(const HeatSlot&) const = default;
};

struct BracketHeat {
    int heat = 0; // numbered from 1
    QString round;
    std::array<HeatSlot, 2> sides; // the two slots ("slots" is a Qt keyword)
    std::optional<int> forSeed; // first stage: the second-stage seed its winner takes

    bool operator==(const BracketHeat&) const = default;
};

// The heats of a bracket for `crews` seeded crews, in heat-number order; every
// heat refers only to earlier heats. Throws as bracketSizes.
std::vector<BracketHeat> buildBracket(int crews);

// "Победитель заезда {N}", "Проигравший заезда {N}", or empty for a seed.
QString heatSourceText(const HeatSlot& slot);

} // namespace plyx
