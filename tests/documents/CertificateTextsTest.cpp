// The texts of the judges' certificates: the verb by the middle name, the
// positions and dates phrases, the paragraphs of one certificate and the set
// built from a competition file (order, numbers, header, signature, issue
// date and warnings).

#include "documents/certificates/JudgeCertificates.h"

#include "core/CompetitionFixture.h"

#include <gtest/gtest.h>

namespace plyx::test {
namespace {

// The ending decides the form: «ич» gives the masculine verb and «на» the feminine, whatever the
// letter case or surrounding spaces. A middle name with neither ending, such as «Оглы», leaves the
// gender open and gets «работал(а)».
TEST(CertificateTextTest, WorkedVerbFollowsTheMiddleName)
{
    const struct {
        QString middleName;
        QString verb;
    } cases[] = {
        {u"Петрович"_s, u"работал"_s},
        {u"  ПЕТРОВИЧ "_s, u"работал"_s},
        {u"Сергеевна"_s, u"работала"_s},
        {u"Ильинична"_s, u"работала"_s},
        {u""_s, u"работал(а)"_s},
        {u"   "_s, u"работал(а)"_s},
        {u"Оглы"_s, u"работал(а)"_s},
        {u"Кызы"_s, u"работал(а)"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workedVerb(c.middleName), c.verb) << qPrintable(c.middleName);
}

// The number of labels picks «в должности» or «в должностях», and the labels keep the order they
// are given in, so sorting is up to the caller. No labels give no phrase at all, which lets the
// sentence close up without a gap.
TEST(CertificateTextTest, PositionsPhraseQuotesEveryLabel)
{
    const struct {
        QStringList labels;
        QString phrase;
    } cases[] = {
        {{}, u""_s},
        {{u"Судья финиша"_s}, u"в должности «Судья финиша»"_s},
        {{u"Начальник дистанции"_s, u"Судья-постановщик"_s},
         u"в должностях «Начальник дистанции», «Судья-постановщик»"_s},
        {{u"А"_s, u"Б"_s, u"В"_s}, u"в должностях «А», «Б», «В»"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positionsPhrase(c.labels), c.phrase) << qPrintable(c.labels.join(u'|'));
}

// The start date carries the phrase: without a valid one the result is empty even if the end is
// good, while a missing, invalid or equal end leaves a single day. In a range, month and year are
// written once when both dates share them, so 5 to 7 May names «мая 2024 г.» once, but a range
// over New Year spells out both years.
TEST(CertificateTextTest, CertificateDatesCoverEveryRange)
{
    const struct {
        QString start;
        QString end;
        QString text;
    } cases[] = {
        {u""_s, u""_s, u""_s},
        {u""_s, u"2024-05-12"_s, u""_s},
        {u"не дата"_s, u"2024-05-12"_s, u""_s},
        {u"2024-05-12"_s, u""_s, u"12 мая 2024 г."_s},
        {u"2024-05-12"_s, u"2024-05-12"_s, u"12 мая 2024 г."_s},
        {u"2024-05-12"_s, u"не дата"_s, u"12 мая 2024 г."_s},
        {u"2024-05-05"_s, u"2024-05-07"_s, u"с 5 по 7 мая 2024 г."_s},
        {u"2024-04-30"_s, u"2024-05-02"_s, u"с 30 апреля по 2 мая 2024 г."_s},
        {u"2023-12-30"_s, u"2024-01-02"_s, u"с 30 декабря 2023 г. по 2 января 2024 г."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(certificateDates(c.start, c.end), c.text) << qPrintable(c.start + u" / "_s + c.end);
}

// These judges never reach a database and carry no positions, as certificateParagraphs takes the
// position keys as a separate argument.
Judge judgeNamed(const QString& last, const QString& first, const QString& middle, const QString& category)
{
    Judge j;
    j.lastName = last;
    j.firstName = first;
    j.middleName = middle;
    j.judgeCategory = category;
    return j;
}

TEST(CertificateTextTest, ParagraphsOfOneCertificate)
{
    // The spaces around the organizer are deliberate input: the expected paragraph has them
    // trimmed.
    CompetitionInfo full;
    full.title = u"Кубок Алтая"_s;
    full.dateStart = u"2024-05-12"_s;
    full.organizer = u"  Федерация рафтинга  "_s;
    full.region = u"Республика Алтай"_s;
    full.river = u"Катунь"_s;

    // An organizer made of spaces counts as absent, so this competition yields the statement
    // alone, with no organizer or place paragraph.
    CompetitionInfo bare;
    bare.title = u"Первенство клуба"_s;
    bare.organizer = u"  "_s;

    // Starting from a copy of `full` keeps the title, and the fields cleared here leave the rapid
    // as the sole part of the place. Organizer and rapid both end in a full stop to show that the
    // paragraph does not add another.
    CompetitionInfo dotted = full;
    dotted.dateStart.clear();
    dotted.organizer = u"Клуб «Порог» и Ко."_s;
    dotted.region.clear();
    dotted.river.clear();
    dotted.rapid = u"Шивера."_s;

    // With neither title nor positions, the dates follow «судейской коллегии» directly, which
    // shows that skipped phrases leave no double space or dangling «на соревнованиях».
    CompetitionInfo untitled;
    untitled.dateStart = u"2024-05-05"_s;
    untitled.dateEnd = u"2024-05-07"_s;

    const struct {
        const char* name;
        Judge judge;
        QStringList positions;
        CompetitionInfo competition;
        QStringList paragraphs;
    } cases[] = {
        {"category, one position, every particular",
         judgeNamed(u"Иванов"_s, u"Пётр"_s, u"Петрович"_s, u"ВК"_s),
         {u"finish_judge"_s},
         full,
         {u"Настоящая справка подтверждает, что Иванов Пётр Петрович (судейская категория ВК) работал в составе "
          u"судейской коллегии в должности «Судья финиша» на соревнованиях «Кубок Алтая» 12 мая 2024 г."_s,
          u"Организатор: Федерация рафтинга."_s, u"Место проведения: Республика Алтай, р. Катунь."_s}},
        {"no category, two positions in table order, no dates, no organizer, no place",
         judgeNamed(u"Смирнова"_s, u"Ольга"_s, u"Сергеевна"_s, u"б/к"_s),
         {u"course_chief"_s, u"course_setter"_s},
         bare,
         {u"Настоящая справка подтверждает, что Смирнова Ольга Сергеевна работала в составе судейской коллегии "
          u"в должностях «Начальник дистанции», «Судья-постановщик» на соревнованиях «Первенство клуба»."_s}},
        {"texts already ending with a full stop get no second one",
         judgeNamed(u"Ким"_s, u"Олег"_s, u""_s, u""_s),
         {u"timekeeper"_s},
         dotted,
         {u"Настоящая справка подтверждает, что Ким Олег работал(а) в составе судейской коллегии "
          u"в должности «Судья-хронометрист» на соревнованиях «Кубок Алтая»."_s,
          u"Организатор: Клуб «Порог» и Ко."_s, u"Место проведения: Шивера."_s}},
        {"no title, no positions",
         judgeNamed(u"Ли"_s, u"Анна"_s, u"Ильинична"_s, u"1К"_s),
         {},
         untitled,
         {u"Настоящая справка подтверждает, что Ли Анна Ильинична (судейская категория 1К) работала в составе "
          u"судейской коллегии с 5 по 7 мая 2024 г."_s}},
    };
    // The positions go in as keys such as "finish_judge" and come out as Russian labels. A
    // category of «б/к» is treated like no category, so the second case has no brackets after the
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(certificateParagraphs(c.judge, c.positions, c.competition), c.paragraphs) << c.name;
}

// ---- The set built from a competition file ------------------------------------------

class CertificateSetTest : public CompetitionFixture {
protected:
    QString addJudge(const QString& last, const QString& first, const QString& middle, const QStringList& positions,
                     const QString& category = u"1К"_s)
    {
        // The judge is stored before the positions because they are attached by its id. An empty
        // position list is a valid input, used for a panel member who must get no certificate, and
        // the returned id lets a test recognise the judge later.
        Judge j = makeJudge(last, first);
        j.middleName = middle;
        j.judgeCategory = category;
        upsertJudge(db, j);
        setJudgePositions(db, j.id, positions);
        return j.id;
    }

    void setDates(const QString& start, const QString& end)
    {
        CompetitionChanges changes;
        changes.dateStart = start;
        changes.dateEnd = end;
        updateCompetition(db, changes, kCreatedAt);
    }
};

TEST_F(CertificateSetTest, JudgesByPositionRankThenRussianCollation)
{
    // Written in an order unlike the panel's; "Ё" must sort with "Е", not
    // before "А" as its code point would put it.
    addJudge(u"Жуков"_s, u"Иван"_s, u"Ильич"_s, {u"finish_judge"_s});
    addJudge(u"Ёлкин"_s, u"Пётр"_s, u"Ильич"_s, {u"finish_judge"_s});
    addJudge(u"Борисова"_s, u"Анна"_s, u"Петровна"_s, {u"finish_judge"_s});
    addJudge(u"Яковлев"_s, u"Олег"_s, u"Ильич"_s, {u"chief_secretary"_s});
    addJudge(u"Абрамов"_s, u"Олег"_s, u"Ильич"_s, {});            // no position: no certificate
    addJudge(u"Юдин"_s, u"Глеб"_s, u"Ильич"_s, {u"chief_judge"_s});
    addJudge(u"Васильев"_s, u"Глеб"_s, u"Ильич"_s, {u"finish_judge"_s, u"course_chief"_s});

    const CertificateSet set = buildJudgeCertificates(db);
    const QStringList expected = {u"Юдин"_s, u"Яковлев"_s, u"Васильев"_s, u"Борисова"_s, u"Ёлкин"_s, u"Жуков"_s};
    // The size is asserted before the loop because `expected` is indexed by the position of each
    // certificate. Seven judges were added and six are expected, as Абрамов has no position.
    ASSERT_EQ(set.certificates.size(), static_cast<std::size_t>(expected.size()));
    for (std::size_t i = 0; i < set.certificates.size(); ++i) {
        const JudgeCertificate& certificate = set.certificates[i];
        EXPECT_EQ(certificate.number, static_cast<int>(i) + 1);
        ASSERT_FALSE(certificate.paragraphs.isEmpty());
        // The surrounding «что » and the trailing space tie the match to the whole surname at its
        // place in the sentence, and numbering from 1 must follow the sorted order, not the order
        // of insertion.
        EXPECT_TRUE(certificate.paragraphs.front().contains(u"что "_s + expected[static_cast<qsizetype>(i)] + u' '))
            << qPrintable(certificate.paragraphs.front());
    }
    // The two positions come in table order although written the other way.
    EXPECT_TRUE(set.certificates[2].paragraphs.front().contains(
        u"в должностях «Начальник дистанции», «Судья финиша»"_s));
}

TEST_F(CertificateSetTest, HeaderTakesTheOrganizerAndEachOrganizationLine)
{
    // The first organizations text splits at its newlines into five pieces, of which two still
    // have text after trimming; trimming also removes the "\r" left by the Windows line ending.
    // The organizer goes first, in bold and one point larger, and a blank one leaves no empty line
    // behind.
    const struct {
        QString organizer;
        QString organizations;
        std::vector<CertificateHeaderLine> header;
    } cases[] = {
        {u"  Федерация рафтинга "_s,
         u"  Министерство спорта \n\n   \nКлуб «Катунь»\r\n"_s,
         {{u"Федерация рафтинга"_s, true, 11}, {u"Министерство спорта"_s, false, 10},
          {u"Клуб «Катунь»"_s, false, 10}}},
        {u"   "_s, u"Министерство спорта"_s, {{u"Министерство спорта"_s, false, 10}}},
        {u""_s, u""_s, {}},
    };
    // The cases share one database, so each sets both fields; otherwise a value from the previous
    // case would show up in the header.
    for (const auto& c : cases) {
        CompetitionChanges changes;
        changes.organizer = c.organizer;
        changes.organizations = c.organizations;
        updateCompetition(db, changes, kCreatedAt);
        EXPECT_EQ(buildJudgeCertificates(db).header, c.header) << qPrintable(c.organizer + u" / "_s + c.organizations);
    }
}

TEST_F(CertificateSetTest, IssueDateIsTheEndDateOrTheStartDate)
{
    const struct {
        QString start;
        QString end;
        QString issueDate;
    } cases[] = {
        {u"2024-05-05"_s, u"2024-05-07"_s, u"07.05.2024"_s},
        {u"2024-05-12"_s, u""_s, u"12.05.2024"_s},
        {u""_s, u""_s, u""_s},
    };
    // Both dates are overwritten on each pass, so the last case really runs without dates after
    // two that had them. The stored form is year first, while the certificate prints day, month,
    // year.
    for (const auto& c : cases) {
        setDates(c.start, c.end);
        EXPECT_EQ(buildJudgeCertificates(db).issueDate, c.issueDate) << qPrintable(c.start + u" / "_s + c.end);
    }
}

TEST_F(CertificateSetTest, SignatureIsTheChiefJudgesShortName)
{
    addJudge(u"Орлов"_s, u"Пётр"_s, u"Ильич"_s, {u"chief_secretary"_s});
    // A chief secretary does not stand in for the chief judge: the signature stays empty until
    // someone holds that exact position.
    EXPECT_EQ(buildJudgeCertificates(db).signature, QString());

    const QString chief = addJudge(u"Соколова"_s, u"Анна"_s, u"Игоревна"_s, {u"chief_judge"_s}, u"ВК"_s);
    EXPECT_EQ(buildJudgeCertificates(db).signature, u"Соколова А.И. (ВК)"_s);

    // The stored judge is read back and changed so that the upsert updates the same record by id
    // instead of adding another. back() relies on the chief being last in the list, and the
    // assertion below stops the test if that order ever changes.
    Judge uncategorised = listJudges(db).back();
    ASSERT_EQ(uncategorised.id, chief);
    uncategorised.judgeCategory = u"б/к"_s;
    upsertJudge(db, uncategorised);
    // With «б/к» the brackets go as well, not just the text inside them.
    EXPECT_EQ(buildJudgeCertificates(db).signature, u"Соколова А.И."_s);
}

TEST_F(CertificateSetTest, IssuesInTheirOrder)
{
    const QString noJudges = u"В судейской коллегии нет судей с должностями"_s;
    const QString noChief = u"Нет главного судьи — подпись в справках будет пустой"_s;
    const QString noDates = u"Не указаны даты соревнований"_s;
    struct Person {
        QString last;
        QString middle;
        QStringList positions;
    };
    // The lists are compared in full, so order matters: no judges, no chief judge, no dates, then
    // the count of unclear middle names. That count follows the verb, not mere absence: Ким has no
    // middle name and Мамедов has «Оглы», giving 2, while Юдина's «Олеговна» settles the form and
    // is left out.
    const struct {
        const char* name;
        std::vector<Person> panel;
        QString start;
        QStringList issues;
    } cases[] = {
        {"empty panel, no dates", {}, u""_s, {noJudges, noChief, noDates}},
        {"empty panel with dates", {}, u"2024-05-12"_s, {noJudges, noChief}},
        {"complete", {{u"Юдин"_s, u"Ильич"_s, {u"chief_judge"_s}}}, u"2024-05-12"_s, {}},
        {"no chief, two without a middle name",
         {{u"Ким"_s, u""_s, {u"finish_judge"_s}},
          {u"Мамедов"_s, u"Оглы"_s, {u"timekeeper"_s}},
          {u"Юдина"_s, u"Олеговна"_s, {u"finish_judge"_s}}},
         u""_s,
         {noChief, noDates, u"Судей без отчества: 2 — в справке будет «работал(а)»"_s}},
        {"the chief judge without a middle name counts too",
         {{u"Юдин"_s, u""_s, {u"chief_judge"_s}}},
         u"2024-05-12"_s,
         {u"Судей без отчества: 1 — в справке будет «работал(а)»"_s}},
    };
    for (const auto& c : cases) {
        // A new database per case keeps judges from piling up between cases, which would change
        // the count and hide the missing chief. The schema has to be created first, then the
        // competition itself, before its dates can be updated and judges added.
        Database fresh;
        ensureCurrent(fresh, kKindCompetition, competitionMigrations());
        initCompetition(fresh, newId(), kCreatedAt);
        CompetitionChanges changes;
        changes.dateStart = c.start;
        updateCompetition(fresh, changes, kCreatedAt);
        for (const Person& p : c.panel) {
            Judge j = makeJudge(p.last);
            j.middleName = p.middle;
            upsertJudge(fresh, j);
            setJudgePositions(fresh, j.id, p.positions);
        }
        EXPECT_EQ(buildJudgeCertificates(fresh).issues, c.issues) << c.name;
    }
}

} // namespace
} // namespace plyx::test
