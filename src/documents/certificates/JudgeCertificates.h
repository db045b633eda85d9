#pragma once

// Certificates of judging: one short document for every judge of the panel
// stating the positions held at the competition and its dates, signed by the
// chief judge. The texts are plain values here; CertificatesDocx lays them out.

#include "core/entities.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace plyx {

class Database;

struct CertificateHeaderLine {
    QString text;
    bool bold = false;
    int fontSize = 10; // points

    bool operator==(const CertificateHeaderLine&) const = default;
};

struct JudgeCertificate {
    int number = 0;         // 1, 2, 3 … in panel order
    QStringList paragraphs; // the statement, then the organizer and the place when known
};

struct CertificateSet {
    // Printed at the top of every certificate: the organizer (bold, 11 pt),
    // then each line of the competition's organizations (10 pt).
    std::vector<CertificateHeaderLine> header;
    std::vector<JudgeCertificate> certificates;
    QString signature; // the chief judge's signature name; empty without one
    QString issueDate; // dd.mm.yyyy; empty without competition dates
    QStringList issues; // warnings for the screen
};

// "работал" for a middle name ending in "ич", "работала" for one ending in
// "на", "работал(а)" for anything else (an empty one included).
QString workedVerb(const QString& middleName);

// "в должности «…»" for one position label, "в должностях «…», «…»" for
// several, empty for none.
QString positionsPhrase(const QStringList& labels);

// "12 мая 2024 г.", "с 5 по 7 мая 2024 г.", "с 30 апреля по 2 мая 2024 г.",
// "с 30 декабря 2023 г. по 2 января 2024 г."; empty without a (readable)
// start date. An unreadable end date counts as none.
QString certificateDates(const QString& start, const QString& end);

// The statement, "Организатор: …" and "Место проведения: …" (the last two
// only when known). `positions` are position ids in position-table order.
QStringList certificateParagraphs(const Judge& judge, const QStringList& positions,
                                  const CompetitionInfo& competition);

// Every judge of the panel with a certificate number, in panel order, with
// the header, the chief judge's signature, the issue date and the warnings.
CertificateSet buildJudgeCertificates(const Database& db);

} // namespace plyx
