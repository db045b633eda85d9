#pragma once

// The chief judge's report as a printed document: A4 portrait with the
// approval block, the competition's particulars as underlined fields, the
// participants, the podiums, the free-text sections, the judges' panel and the
// signature rows.

#include "core/chief_report.h"
#include "documents/pdf/Document.h"

namespace plyx {

// Block ids of the description, for whoever inspects its layout.
namespace ChiefReportBlock {
inline const QString approval = QStringLiteral("approval");
inline const QString title = QStringLiteral("title");
inline const QString field = QStringLiteral("field");
inline const QString heading = QStringLiteral("heading");
inline const QString territory = QStringLiteral("territory");
inline const QString participants = QStringLiteral("participants");
inline const QString noResults = QStringLiteral("no-results");
inline const QString podium = QStringLiteral("podium");
inline const QString section = QStringLiteral("section");
inline const QString panel = QStringLiteral("panel");
inline const QString signature = QStringLiteral("signature");
} // namespace ChiefReportBlock

pdf::Document chiefReportDocument(const ChiefReportData& data);

} // namespace plyx
