#pragma once

// Result protocols as PDF document descriptions: the tables of each kind of
// ResultDocumentData, the page frames of one category's protocol, and the
// documents of one protocol, of one discipline's protocols over several
// categories, and of the combined protocols of several categories.

#include "documents/pdf/Document.h"
#include "documents/results/ResultDocumentData.h"

#include <QString>

#include <optional>
#include <vector>

namespace plyx {

class Database;

// ---- Tables --------------------------------------------------------------------------------

// Sprint, long race and the parallel sprint without a bracket.
pdf::Table standardResultTable(const ProtocolHeader& meta, const std::vector<ProtocolResultRow>& rows);
// The parallel sprint's final places; with a caption as a titled table.
pdf::Table parallelPlacesTable(const ProtocolHeader& meta, const std::vector<ProtocolResultRow>& rows,
                               const std::optional<QString>& caption = std::nullopt);
// The heats with their lane results, captioned "Заезды".
pdf::Table resultHeatsTable(const std::vector<HeatRow>& rows);
// The slalom before approval: each crew's two attempts with their gate
// penalties in an inner table spanning the attempt, gate and time columns.
pdf::Table slalomDetailTable(const ProtocolHeader& meta, const SlalomResultData& data);
// The approved slalom: the two time triples side by side.
pdf::Table slalomCompactTable(const ProtocolHeader& meta, const SlalomResultData& data);
// The combined standing's table, followed by the no-finish rule when a row needs it.
std::vector<pdf::Block> combinedTableBlocks(const ProtocolHeader& meta, const CombinedResultData& data);

// ---- Protocols -------------------------------------------------------------------------------

// The page frames of a built protocol (a parallel sprint before approval
// takes several); the first begins on a new page when `newPage`. The bracket
// drawing reads the crews of `category` from the database.
std::vector<pdf::Block> resultProtocolBlocks(const Database& db, const Category& category,
                                             const ResultDocumentData& data, const PrintOptions& options,
                                             bool newPage = false);
// The blocks of one category's result protocol of the discipline (or
// "combined"), for documents that put several categories one after another.
std::vector<pdf::Block> resultProtocolContent(const Database& db, const QString& discipline, const Category& category,
                                              const PrintOptions& options = {});

// One protocol; a draft carries the watermark as well.
pdf::Document resultProtocolDocument(const Database& db, const QString& discipline, const Category& category,
                                     const PrintOptions& options = {});
// What disciplineDocument needs to print the discipline's result protocols
// of these categories: their frames and the summary of their statuses.
ResultProtocolSource resultProtocolSource(const Database& db, const QString& discipline,
                                          const std::vector<Category>& categories, const PrintOptions& options = {});
// The combined protocols of the categories, each on a new page, after the
// summary of their statuses; no watermark.
pdf::Document combinedAllDocument(const Database& db, const std::vector<Category>& categories);

} // namespace plyx
