/*
 * Turns the judges' panel and the competition's details into the texts of numbered certificates.
 * buildJudgeCertificates reads both from the database, has certificateParagraphs compose the
 * wording for each panel entry, and adds the shared header, signature and issue date. Gaps in the
 * data do not stop it: missing pieces are left out of the text and most are reported as messages
 * in issues.
 */
#include "documents/certificates/JudgeCertificates.h"

#include "core/dates.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "documents/protocols/ProtocolHeader.h"

#include <QDate>

namespace plyx {

using namespace Qt::StringLiterals;

namespace {

// Also serves as a marker: buildJudgeCertificates compares against it to count the judges whose
// verb form could not be determined.
const QString kUnknownVerb = QStringLiteral("работал(а)");

// Avoids a double stop, for example when the statement ends with a date, whose year text already
// closes with "г.".
QString withFullStop(const QString& text)
{
    return text.endsWith(u'.') ? text : text + u'.';
}

// Needs a valid date: QDate counts months from 1 and the list from 0, and an invalid date has
// month 0, which would index −1.
QString dayMonth(const QDate& date)
{
    return QString::number(date.day()) + u' ' + monthNamesGenitive().at(date.month() - 1);
}

QString yearText(const QDate& date)
{
    return QString::number(date.year()) + u" г."_s;
}

// Text that is not an ISO date gives an invalid QDate, so callers must test isValid before using
// it.
QDate readDate(const QString& date)
{
    return QDate::fromString(date.trimmed(), Qt::ISODate);
}

} // namespace

// Tells the gender from the ending of the patronymic: "Иванович" gives the masculine form,
// "Ивановна" the feminine. An empty name or another ending gives the form that covers both.
QString workedVerb(const QString& middleName)
{
    const QString name = middleName.trimmed().toLower();
    if (name.endsWith(u"ич"_s))
        return u"работал"_s;
    if (name.endsWith(u"на"_s))
        return u"работала"_s;
    return kUnknownVerb;
}

QString positionsPhrase(const QStringList& labels)
{
    if (labels.isEmpty())
        return {};
    QStringList quoted;
    quoted.reserve(labels.size());
    for (const QString& label : labels)
        quoted.push_back(u'«' + label + u'»');
    return (labels.size() == 1 ? u"в должности "_s : u"в должностях "_s) + quoted.join(u", "_s);
}

// Parts common to both dates are printed once: 3 to 5 May names month and year at the end, 30
// April to 2 May names both months, and a range over New Year names both years. Without a readable
// start the result is empty, even if the end is known; a missing or equal end gives a single day.
QString certificateDates(const QString& start, const QString& end)
{
    const QDate first = readDate(start);
    if (!first.isValid())
        return {};
    const QDate last = readDate(end);
    if (!last.isValid() || last == first)
        return dayMonth(first) + u' ' + yearText(first);
    if (first.year() == last.year() && first.month() == last.month())
        return u"с "_s + QString::number(first.day()) + u" по "_s + dayMonth(last) + u' ' + yearText(last);
    if (first.year() == last.year())
        return u"с "_s + dayMonth(first) + u" по "_s + dayMonth(last) + u' ' + yearText(last);
    return u"с "_s + dayMonth(first) + u' ' + yearText(first) + u" по "_s + dayMonth(last) + u' ' + yearText(last);
}

QStringList certificateParagraphs(const Judge& judge, const QStringList& positions,
                                  const CompetitionInfo& competition)
{
    const QString category = judge.judgeCategory.trimmed();
    const QString categoryPhrase = category.isEmpty() || category == noJudgeCategory()
                                       ? QString()
                                       : u" (судейская категория "_s + category + u')';

    QStringList labels;
    labels.reserve(positions.size());
    for (const QString& position : positions)
        labels.push_back(positionLabel(position));

    // A blank title would print as empty guillemets; such a part is left out
    // like the other empty ones.
    const QString title = competition.title.trimmed();
    const QStringList parts = {
        u"Настоящая справка подтверждает, что "_s + fullName(judge) + categoryPhrase + u' ' +
            workedVerb(judge.middleName) + u" в составе судейской коллегии"_s,
        positionsPhrase(labels),
        title.isEmpty() ? QString() : u"на соревнованиях «"_s + title + u'»',
        certificateDates(competition.dateStart, competition.dateEnd),
    };
    // Dropping empty parts before joining keeps double blanks out of the sentence. The first part
    // always has text, so the statement is never empty.
    QStringList statement;
    for (const QString& part : parts)
        if (!part.isEmpty())
            statement.push_back(part);

    QStringList paragraphs{withFullStop(statement.join(u' '))};
    if (const QString organizer = competition.organizer.trimmed(); !organizer.isEmpty())
        paragraphs.push_back(withFullStop(u"Организатор: "_s + organizer));
    if (const QString place = competitionPlaceText(competition).trimmed(); !place.isEmpty())
        paragraphs.push_back(withFullStop(u"Место проведения: "_s + place));
    return paragraphs;
}

CertificateSet buildJudgeCertificates(const Database& db)
{
    const CompetitionInfo competition = readCompetition(db);
    const std::vector<PanelEntry> panel = listPanel(db);

    CertificateSet set;
    if (const QString organizer = competition.organizer.trimmed(); !organizer.isEmpty())
        set.header.push_back({organizer, true, 11});
    for (const QString& line : competition.organizations.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            set.header.push_back({trimmed, false, 10});
    }

    std::optional<Judge> chief;
    int withoutMiddleName = 0;
    for (const PanelEntry& entry : panel) {
        // The first panel entry holding the position wins. The test uses the stored position code,
        // not the label printed in the certificate.
        if (!chief && entry.positions.contains(u"chief_judge"_s))
            chief = entry.judge;
        if (workedVerb(entry.judge.middleName) == kUnknownVerb)
            ++withoutMiddleName;
        // The number is taken from the size before the push, so certificates count from 1 in panel
        // order.
        set.certificates.push_back({static_cast<int>(set.certificates.size()) + 1,
                                    certificateParagraphs(entry.judge, entry.positions, competition)});
    }
    set.signature = judgeSignatureName(chief);

    // The issue date is the last day of the competition, or its first day when no end is given. An
    // end without a start is ignored, and the document then prints underscores.
    const bool hasStart = !competition.dateStart.trimmed().isEmpty();
    if (hasStart) {
        const QString end = competition.dateEnd.trimmed();
        set.issueDate = formatDate(end.isEmpty() ? competition.dateStart.trimmed() : end);
    }

    if (panel.empty())
        set.issues.push_back(u"В судейской коллегии нет судей с должностями"_s);
    // An empty panel has no chief judge either, so it reports both this message and the one above.
    if (!chief)
        set.issues.push_back(u"Нет главного судьи — подпись в справках будет пустой"_s);
    if (!hasStart)
        set.issues.push_back(u"Не указаны даты соревнований"_s);
    if (withoutMiddleName > 0)
        set.issues.push_back(u"Судей без отчества: "_s + QString::number(withoutMiddleName) +
                             u" — в справке будет «работал(а)»"_s);
    return set;
}

} // namespace plyx
