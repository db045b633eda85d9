#pragma once

// Start protocols as PDF document descriptions: the ordinary start list of a
// discipline and category, the parallel sprint's bracket page with its
// optional seeding and heats tables, and documents covering several
// categories.

#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "documents/pdf/Document.h"
#include "documents/protocols/ProtocolFileName.h"
#include "documents/protocols/ProtocolHeader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace plyx {

class Database;

struct PrintOptions {
    bool tables = false; // the parallel sprint's seeding and heats tables on pages of their own
};

struct StartRow {
    int position = 0;
    QString team;
    std::optional<int> number;
    QString roster;
    QString territory;
    QString startTime;
    std::optional<QString> startTime2;
    bool outOfCompetition = false;
};

struct SeedRow {
    int seed = 0;
    QString team;
    std::optional<int> number;
    QString roster;
    QString territory;
    std::optional<int> sprintPlace;
};

struct HeatLane {
    QString label;
    QString result;
    bool winner = false;
};

struct HeatRow {
    int heat = 0;
    QString round;
    QString plannedTime;
    HeatLane top;
    HeatLane bottom;
    QString advances;
};

// Participating crews in start order, those out of competition moved after
// all others; positions count from 1 after the move.
std::vector<StartRow> startRows(const Database& db, const QString& discipline, const Category& category);
std::vector<SeedRow> seedRows(const Database& db, const Category& category, const ParallelView& view);
// Heat rows of the view; with `withResults` the lanes carry their results and
// winners.
std::vector<HeatRow> heatRows(const Database& db, const Category& category, const ParallelView& view,
                              bool withResults);

// A bold 8 pt header cell on #eeeeee, centred.
pdf::TableCell protocolHeaderCell(const QString& text);
pdf::TableRow protocolHeaderRow(const QStringList& texts);
// `rows` begins with the column header row. Without a caption that row
// repeats on every page; with one, a caption row spanning all columns comes
// first and both repeat.
pdf::Table titledTable(std::vector<pdf::ColumnWidth> widths, std::vector<pdf::TableRow> rows,
                       const std::optional<QString>& caption = std::nullopt);

pdf::Table startTable(const std::vector<StartRow>& rows, const QString& territoryHeader);
pdf::Table seedingTable(const std::vector<SeedRow>& rows, const QString& territoryHeader);
pdf::Table heatsTable(const std::vector<HeatRow>& rows);

// The page frames of one category's start protocol; the first begins on a
// new page when `newPage`.
std::vector<pdf::Block> startProtocolBlocks(const Database& db, const QString& discipline, const Category& category,
                                            const PrintOptions& options, bool newPage = false);
pdf::Document startProtocolDocument(const Database& db, const QString& discipline, const Category& category,
                                    const PrintOptions& options = {});

// What a result document of several categories needs from the result
// protocols: the page frames of one category's protocol, and the line
// summing up the categories' statuses printed first.
struct ResultProtocolSource {
    std::function<std::vector<pdf::Block>(const Category& category)> frames;
    QString statusSummary;
};

// Every category's protocol in the given order, each beginning on a new
// page, without a watermark. Result protocols come from `results`; kind
// result without its `frames` throws Error.
pdf::Document disciplineDocument(const Database& db, const QString& discipline, const std::vector<Category>& categories,
                                 ProtocolKind kind, const PrintOptions& options = {},
                                 const ResultProtocolSource& results = {});

} // namespace plyx
