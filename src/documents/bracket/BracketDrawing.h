#pragma once

// The parallel-sprint bracket as two SVG pictures built as text: the first
// stage as a grid of heat boxes, the second stage as columns of rounds joined
// by connector lines, with the finals, the places they decide and a legend.
// Protocol pages and the parallel sprint screen show the same pictures.
// Lengths are SVG user units, equal to points when printed unscaled.

#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "documents/pdf/Document.h"
#include "documents/protocols/ProtocolHeader.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace plyx {

class Database;

// One side of a heat holding a crew.
struct BracketLane {
    CrewId crew = 0;
    std::optional<int> startNumber;
    QString teamName;
    OptCs resultCs;
    bool choosesLane = false;
};

// What the drawing reads of a heat of the bracket view.
struct BracketHeatData {
    int heat = 0;
    QString round;
    std::array<HeatSlot, 2> sides;
    std::array<std::optional<BracketLane>, 2> lanes;
    std::optional<CrewId> winner;
    std::array<QString, 2> sources; // shown for an empty lane
    QString plannedTime;            // HH:MM:SS or empty
    std::optional<int> forSeed;
};

struct BracketDrawing {
    QString svg;
    double width = 0;
    double height = 0;
};

struct BracketDrawings {
    std::optional<BracketDrawing> stage1;
    BracketDrawing stage2;
};

// The heats of the view with their crews' start numbers and team names, in
// heat-number order.
std::vector<BracketHeatData> bracketHeatData(const Database& db, CategoryId categoryId, const ParallelView& view);

// The elements of one heat box: caption at (x, y − 3), two lanes of 15 below
// y, w wide. Team names longer than maxName are cut with "…".
QStringList drawHeatBox(const BracketHeatData& heat, double x, double y, double w, int maxName,
                        const QString& caption);
// None when the bracket has no first-stage heat.
std::optional<BracketDrawing> drawFirstStage(const std::vector<BracketHeatData>& heats);
BracketDrawing drawSecondStage(const std::vector<BracketHeatData>& heats);
BracketDrawings bracketDrawings(const std::vector<BracketHeatData>& heats);

// The titled drawings scaled onto a protocol page under the header and above
// the footer; a second stage that would get too small moves to a page of its
// own.
std::vector<pdf::Block> bracketPageItems(const ProtocolHeader& header, const BracketDrawings& drawings,
                                         const ProtocolSignatures& signatures);

} // namespace plyx
