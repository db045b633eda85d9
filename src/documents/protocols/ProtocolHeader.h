#pragma once

// What every protocol page shares: the header with the competition's data and
// the publication status, the signatures footer, the draft marks and the page
// frame. The header and footer are plain values first (headerLines,
// footerTexts) so the PDF pages and the spreadsheet sheets print the same
// texts; the frame functions turn them into PDF blocks.

#include "core/entities.h"
#include "documents/pdf/Document.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plyx {

class Database;

// Protocol titles.
inline const QString kStartProtocolKind = QStringLiteral("СТАРТОВЫЙ ПРОТОКОЛ");
inline const QString kResultProtocolKind = QStringLiteral("Протокол результатов");
inline const QString kCombinedProtocolKind = QStringLiteral("ПРОТОКОЛ РЕЗУЛЬТАТОВ");

// Publication status ids of a result protocol.
namespace ProtocolStatusId {
inline const QString draft = QStringLiteral("draft");
inline const QString preliminary = QStringLiteral("preliminary");
inline const QString official = QStringLiteral("official");
} // namespace ProtocolStatusId

// The publication state a result protocol prints, as the publication record
// holds it. Instants are ISO 8601 UTC text; empty when not known.
struct ProtocolStatusInfo {
    QString status = ProtocolStatusId::draft;
    QString publishedAt;
    QString protestUntil; // the end of the protest period (preliminary only)
};

struct ProtocolHeader {
    QStringList organizations;
    QString organizer;
    QStringList websites;
    QString kind;
    QString competitionTitle;
    QString ekp;        // the four codes only for sport events
    QString ekpStatus;
    QString sportCode;
    QString vrvsCode;
    QString dates;
    QString place;
    QString discipline; // "Спринт-R4"
    QString categoryTitle;
    std::optional<QString> status; // absent in start protocols
    QString publishedAt;           // local HH:MM
    QString protestUntil;          // local HH:MM
    QString territoryHeader;
    std::optional<QString> startDate;
    QString note;
};

struct ProtocolSignatures {
    QString chiefJudge;
    QString chiefSecretary;
    std::optional<QString> publishedAt; // dd.mm.yyyy HH:MM, official protocols only
    QString rules;
};

// ---- Texts -------------------------------------------------------------------

// Region, locality, river ("р. {река}" unless it already says so) and rapid,
// trimmed, empty ones dropped, joined by ", ".
QString competitionPlaceText(const CompetitionInfo& competition);
// "{команда}, {клуб}" when the club is set and differs from the team name.
QString teamLabel(const Crew& crew);
// "Фамилия И.О. ({категория})"; no category for "б/к" or none; empty without a judge.
QString judgeSignatureName(const std::optional<Judge>& judge);
// The rules edition's label, with the template's rules note after ", ".
QString rulesText(const CompetitionInfo& competition);
// ISO UTC instant as local "HH:MM" / "dd.MM.yyyy HH:MM"; empty when unreadable.
QString localClockText(const QString& isoInstant);
QString localDateTimeText(const QString& isoInstant);

// ---- Header and footer ---------------------------------------------------------

// `status` is for result protocols: absent or a draft record prints the draft
// status line. The start date comes from the discipline's start-order settings
// (not for the combined standing).
ProtocolHeader buildProtocolHeader(const Database& db, const CompetitionInfo& competition, const QString& discipline,
                                   const Category& category, const QString& kind,
                                   const std::optional<ProtocolStatusInfo>& status = std::nullopt);
// Signatures of the panel's chief judge and chief secretary; `publishedAt`
// is printed as given.
ProtocolSignatures buildSignatures(const Database& db, const std::optional<QString>& publishedAt = std::nullopt);

struct LineMargin {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const LineMargin&) const = default;
};

struct HeaderLine {
    enum class Role {
        Organizer,
        Organization,
        Website,
        Title,
        Ekp,
        EkpStatus,
        SportCode,
        Kind,
        Status,
        Note,
        Discipline,
        VrvsCode,
        Dates, // left half of the dates-and-place row
        Place, // its right half
        Category,
        StartDate,
    };

    QString text;
    pdf::HAlign align = pdf::HAlign::Center;
    bool bold = false;
    double fontSize = 0;    // 0: the document's default size
    QColor color = QColor(); // invalid: default colour
    LineMargin margin;
    Role role = Role::Title;
    QString caption;        // Dates and Place: the small caption under the text
};

std::vector<HeaderLine> headerLines(const ProtocolHeader& header);

struct FooterTexts {
    QString chiefJudge;
    QString chiefSecretary;
    std::optional<QString> published;
    std::optional<QString> rules;
    QString program;
};

FooterTexts footerTexts(const ProtocolSignatures& signatures);

// ---- PDF frame ---------------------------------------------------------------------

inline constexpr double kProtocolFontSize = 8;
inline constexpr double kProtocolContentWidth = 794;  // A4 landscape less 24 pt margins
inline constexpr double kProtocolContentHeight = 547;
inline const QColor kDraftColor = QColor(0xc6, 0x28, 0x28);
inline const QColor kMutedColor = QColor(0x66, 0x66, 0x66);

bool isDraft(const ProtocolHeader& header);

// An empty protocol document: A4 landscape, 24 pt margins, 8 pt Roboto.
pdf::Document protocolDocument(const QString& title);
std::vector<pdf::Block> headerBlocks(const ProtocolHeader& header);
std::vector<pdf::Block> footerBlocks(const ProtocolSignatures& signatures);
// The "ЧЕРНОВИК" placed at the start of a draft protocol's page frame.
pdf::Block draftMark();
// Header (after the draft mark of a draft), content, footer. With
// `newPage` the frame begins on a new page.
std::vector<pdf::Block> protocolFrame(const ProtocolHeader& header, std::vector<pdf::Block> content,
                                      const ProtocolSignatures& signatures, bool newPage = false);
// The watermark of a document holding one draft protocol only.
pdf::Watermark draftWatermark();

} // namespace plyx
