/*
 * Pins down the penalty rules: which penalties exist, which disciplines offer them, how a run's
 * list turns into a time, and how lists, gate changes and run statuses are worded in Russian. Most
 * tests loop over a local table of cases under a SCOPED_TRACE, so a mismatch names its case and
 * the later cases still run. The tests share no mutable state, only the small builders at the top.
 * Penalties are given in whole seconds and totals expected in centiseconds, so a total is a sum
 * multiplied by 100.
 */
#include "core/penalties.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace plyx {
namespace {

// Reads up to the terminating zero, so the argument has to be a zero-terminated UTF-16 literal.
// The u"" form keeps the Cyrillic texts independent of the narrow execution charset.
QString sq(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QStringList ids(std::initializer_list<const char16_t*> list)
{
    QStringList result;
    for (const char16_t* id : list)
        result.append(sq(id));
    return result;
}

// Leaving out seconds stores nullopt, which is not the same as storing 0: it means the run carries
// no value of its own and the catalogue has to supply one, if it can.
RunPenalty given(const char16_t* code, int count, std::optional<int> seconds = std::nullopt)
{
    return RunPenalty{sq(code), count, seconds};
}

// The order matters as well as the content, because entries are compared index by index. Adding,
// removing or moving a catalogue entry needs the same change here.
TEST(PenaltiesTest, CatalogueHoldsTheRulesTableInOrder)
{
    // The combined event is not in this list, and that is why a later test expects no penalties to
    // be offered for it.
    const QStringList all = ids({u"sprint", u"parallel", u"slalom", u"long"});
    // Two entries stand out: "buoy" alone has the automatic loss flag set, and "other" has neither
    // fixed seconds nor a rule reference, so its seconds must come from the run.
    const std::vector<PenaltyType> expected{
        {sq(u"false_start"), sq(u"Фальстарт"), 50, sq(u"V.9.2.3"), all, false},
        {sq(u"water_touch"), sq(u"Касание воды веслом после команды «5 секунд»"), 10, sq(u"V.9.1.3"), all, false},
        {sq(u"corridor"), sq(u"Выход за линию стартового коридора"), 10, sq(u"V.9.3.2"),
         ids({u"sprint", u"parallel", u"long"}), false},
        {sq(u"incomplete_finish"), sq(u"Финиш неполным составом при контакте с рафтом"), 50, sq(u"V.10.6.1"), all,
         false},
        {sq(u"photo_finish"), sq(u"Обман системы фотофиниша"), 50, sq(u"V.10.5"), all, false},
        {sq(u"buoy"), sq(u"Необъезд буя"), 50, sq(u"V.15.14"), ids({u"parallel"}), true},
        {sq(u"holding"), sq(u"Умышленное удержание соперника"), 50, sq(u"V.15.17, V.17.9"),
         ids({u"parallel", u"long"}), false},
        {sq(u"blocking"), sq(u"Преднамеренная блокировка соперника"), 50, sq(u"V.17.10"), ids({u"long"}), false},
        {sq(u"strike"), sq(u"Умышленный удар соперника"), 50, sq(u"V.15.18, V.17.11"), ids({u"parallel", u"long"}),
         false},
        {sq(u"other"), sq(u"Прочее"), std::nullopt, QString(), all, false},
    };
    const std::vector<PenaltyType>& catalogue = penaltyCatalogue();
    // A fatal assertion, since the loop below indexes the catalogue by the expected size and would
    // read past its end if the catalogue were shorter.
    ASSERT_EQ(catalogue.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].code.toStdString());
        // Fields are compared one at a time so that a failure tells which field differs, not just
        // that two entries do.
        EXPECT_EQ(catalogue[i].code, expected[i].code);
        EXPECT_EQ(catalogue[i].label, expected[i].label);
        EXPECT_EQ(catalogue[i].seconds, expected[i].seconds);
        EXPECT_EQ(catalogue[i].rule, expected[i].rule);
        EXPECT_EQ(catalogue[i].disciplines, expected[i].disciplines);
        EXPECT_EQ(catalogue[i].autoLoss, expected[i].autoLoss);
    }
}

TEST(PenaltiesTest, FindsCatalogueEntryByCode)
{
    const PenaltyType* buoy = findPenaltyType(sq(u"buoy"));
    ASSERT_NE(buoy, nullptr);
    EXPECT_EQ(buoy->label, sq(u"Необъезд буя"));
    // The lookup is case-sensitive and reports an unknown or empty code with a null pointer, so
    // callers have to check before dereferencing.
    EXPECT_EQ(findPenaltyType(sq(u"Buoy")), nullptr);
    EXPECT_EQ(findPenaltyType(QString()), nullptr);
}

// The offered penalties keep catalogue order with the unsuitable ones left out. Slalom, for
// example, loses "corridor" and the four contact or buoy penalties, which leaves five codes. A
// discipline no entry names gives an empty list, not an error.
TEST(PenaltiesTest, OffersThePenaltiesOfEachDiscipline)
{
    struct Case {
        QString discipline;
        QStringList codes;
    };
    const std::vector<Case> cases{
        {sq(u"sprint"),
         ids({u"false_start", u"water_touch", u"corridor", u"incomplete_finish", u"photo_finish", u"other"})},
        {sq(u"parallel"), ids({u"false_start", u"water_touch", u"corridor", u"incomplete_finish", u"photo_finish",
                               u"buoy", u"holding", u"strike", u"other"})},
        {sq(u"slalom"), ids({u"false_start", u"water_touch", u"incomplete_finish", u"photo_finish", u"other"})},
        {sq(u"long"), ids({u"false_start", u"water_touch", u"corridor", u"incomplete_finish", u"photo_finish",
                           u"holding", u"blocking", u"strike", u"other"})},
        {sq(u"combined"), {}},
        {sq(u"unknown"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discipline.toStdString());
        QStringList codes;
        for (const PenaltyType& type : penaltiesFor(c.discipline))
            codes.append(type.code);
        EXPECT_EQ(codes, c.codes);
    }
}

// The optional separates "no fixed seconds" from "zero seconds". A known code without a fixed
// value and a code missing from the catalogue both give nullopt.
TEST(PenaltiesTest, SecondsComeFromTheCatalogue)
{
    struct Case {
        QString code;
        std::optional<int> seconds;
    };
    const std::vector<Case> cases{
        {sq(u"false_start"), 50}, {sq(u"water_touch"), 10},     {sq(u"corridor"), 10},
        {sq(u"strike"), 50},      {sq(u"other"), std::nullopt}, {sq(u"legacy_code"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(penaltySeconds(c.code), c.seconds);
    }
}

// For each penalty the catalogue seconds win, the stored seconds are the fallback, and with
// neither the penalty adds nothing. The mixed list gives 2 × 15 + 50 + 50 = 130 s, which is 13000
// cs.
TEST(PenaltiesTest, TotalsPreferCatalogueSecondsOverStoredOnes)
{
    struct Case {
        const char* name;
        std::vector<RunPenalty> penalties;
        Cs expected;
    };
    // The stored 99 s on "false_start" must not leak into the total: the expected 5000 cs comes
    // from the catalogue's 50 s. The retired-looking "legacy_code" keeps its stored value, 3 × 4 s
    // = 1200 cs.
    const std::vector<Case> cases{
        {"no penalties", {}, 0},
        {"catalogue seconds times count", {given(u"strike", 2)}, 10000},
        {"other uses its stored seconds", {given(u"water_touch", 2), given(u"other", 1, 7)}, 2700},
        {"stored seconds on a known code are ignored", {given(u"false_start", 1, 99)}, 5000},
        {"other without seconds counts nothing", {given(u"other", 3)}, 0},
        {"unknown code uses its stored seconds", {given(u"legacy_code", 3, 4)}, 1200},
        {"unknown code without seconds counts nothing", {given(u"legacy_code", 2)}, 0},
        {"count zero adds nothing", {given(u"buoy", 0), given(u"corridor", 1)}, 1000},
        {"mixed list", {given(u"other", 2, 15), given(u"false_start", 1), given(u"photo_finish", 1)}, 13000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(penaltyTotalCs(c.penalties), c.expected);
    }
}

// Being in the list is not enough: an entry with count zero does not lose the heat. Other
// penalties never do here, however high their count.
TEST(PenaltiesTest, AutoLossNeedsAGivenBuoy)
{
    struct Case {
        const char* name;
        std::vector<RunPenalty> penalties;
        bool expected;
    };
    const std::vector<Case> cases{
        {"no penalties", {}, false},
        {"buoy once", {given(u"buoy", 1)}, true},
        {"buoy among others", {given(u"false_start", 1), given(u"buoy", 2)}, true},
        {"buoy with count zero", {given(u"buoy", 0)}, false},
        {"other contact penalties", {given(u"holding", 3), given(u"strike", 1)}, false},
        {"unknown code", {given(u"legacy_code", 1, 50)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasAutoLoss(c.penalties), c.expected);
    }
}

// Covers two shapes of the same data: a plain list with one cell per gate, and stored pairs of
// gate number and seconds. Both must add up the seconds only.
TEST(PenaltiesTest, GateTotals)
{
    struct CellsCase {
        std::vector<int> cells;
        Cs expected;
    };
    const std::vector<CellsCase> cellCases{
        {{}, 0}, {{0, 0, 0}, 0}, {{5}, 500}, {{5, 0, 50}, 5500}, {{50, 50, 5, 5}, 11000},
    };
    for (const CellsCase& c : cellCases) {
        SCOPED_TRACE(testing::PrintToString(c.cells));
        EXPECT_EQ(gateCellsTotalCs(c.cells), c.expected);
    }

    struct StoredCase {
        std::vector<GatePenalty> stored;
        Cs expected;
    };
    // The first number of a pair is the gate and stays out of the sum: 5 + 50 + 50 = 105 s gives
    // 10500 cs, whichever gates they were on.
    const std::vector<StoredCase> storedCases{
        {{}, 0},
        {{{3, 5}}, 500},
        {{{1, 5}, {4, 50}, {12, 50}}, 10500},
    };
    for (const StoredCase& c : storedCases) {
        SCOPED_TRACE(c.stored.size());
        EXPECT_EQ(gatePenaltiesTotalCs(c.stored), c.expected);
    }
}

// The choices run from 1 to 15, wider than the recommended 8 to 14, so the text is advice and not
// a refusal.
TEST(PenaltiesTest, GateCountOptionsAndAdvice)
{
    std::vector<int> oneToFifteen;
    for (int i = 1; i <= 15; ++i)
        oneToFifteen.push_back(i);
    EXPECT_EQ(gateCountOptions(), oneToFifteen);

    const QString advice =
        sq(u"По правилам ФРР на дистанции 8–14 ворот (V.16.9). Для местных соревнований можно оставить.");
    struct Case {
        int count;
        QString expected;
    };
    // Both edges of the range are tested: 8 and 14 get no advice, 7 and 15 do. Zero also gets
    // none, although it lies outside the range.
    const std::vector<Case> cases{
        {0, QString()}, {1, advice}, {7, advice}, {8, QString()}, {11, QString()}, {14, QString()}, {15, advice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(gateCountAdvice(c.count), c.expected);
    }
}

// The seconds in brackets are those stored with the run, so a fixed-price penalty given without
// them shows only its count. A code missing from the catalogue is printed as it stands in place of
// a label.
TEST(PenaltiesTest, DescribesPenaltyListsForTheHistory)
{
    struct Case {
        std::vector<RunPenalty> penalties;
        QString expected;
    };
    const std::vector<Case> cases{
        {{}, sq(u"нет")},
        {{given(u"false_start", 1), given(u"other", 2, 15)}, sq(u"Фальстарт ×1, Прочее ×2 (15 с)")},
        {{given(u"other", 1, 7), given(u"buoy", 3)}, sq(u"Прочее ×1 (7 с), Необъезд буя ×3")},
        {{given(u"legacy_code", 3)}, sq(u"legacy_code ×3")},
        {{given(u"legacy_code", 1, 4)}, sq(u"legacy_code ×1 (4 с)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(describePenalties(c.penalties), c.expected);
    }
}

// The shorter list is read as if padded with zeros, and gates are numbered from 1. From {5} to {0,
// 0, 50}, gate 1 goes 5 → 0, gate 2 stays at zero and is left out, and gate 3 goes 0 → 50.
TEST(PenaltiesTest, DescribesGateChangesReadingEmptyAsZero)
{
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
        QString expected;
    };
    const std::vector<Case> cases{
        {{}, {}, QString()},
        {{5, 0, 50}, {5, 0, 50}, QString()},
        {{0, 0}, {}, QString()},
        {{0, 5}, {50, 5}, sq(u"ворота 1: 0 → 50")},
        {{5}, {0, 0, 50}, sq(u"ворота 1: 5 → 0, ворота 3: 0 → 50")},
        {{5, 50, 5}, {5}, sq(u"ворота 2: 50 → 0, ворота 3: 5 → 0")},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, sq(u"ворота 11: 50 → 5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before) + " -> " + testing::PrintToString(c.after));
        EXPECT_EQ(describeGateChanges(c.before, c.after), c.expected);
    }
}

// The number shown is the sum of the counts, not the length of the list: 1 + 2 gives 3. The time
// comes from the second argument and is not recomputed from the penalties.
TEST(PenaltiesTest, PenaltyButtonCountsEntriesAndShowsTotal)
{
    struct Case {
        std::vector<RunPenalty> penalties;
        Cs penaltyCs;
        QString expected;
    };
    const std::vector<Case> cases{
        {{}, 0, sq(u"0:00,00")},
        {{given(u"false_start", 1)}, 5000, sq(u"1 шт.: 0:50,00")},
        {{given(u"false_start", 1), given(u"other", 2, 15)}, 8000, sq(u"3 шт.: 1:20,00")},
        // The row's total may include gate penalties; the button shows it as given.
        {{given(u"water_touch", 1)}, 6500, sq(u"1 шт.: 1:05,00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(penaltyButtonText(c.penalties, c.penaltyCs), c.expected);
    }
}

// An id outside the table gets an empty short form and itself as the label, so an unfamiliar
// stored status still shows something. A finished run also has an empty short form.
TEST(PenaltiesTest, RunStatusVocabulary)
{
    struct Case {
        QString id;
        QString shortForm;
        QString label;
    };
    const std::vector<Case> cases{
        {RunStatusId::ok.toString(), QString(), sq(u"Финишировал")},
        {RunStatusId::dns.toString(), sq(u"Н/СТ"), sq(u"Не стартовал")},
        {RunStatusId::dnf.toString(), sq(u"Н/ФИН"), sq(u"Не финишировал")},
        {RunStatusId::dsqRun.toString(), sq(u"ДИСКВ/П"), sq(u"Дисквалификация на попытку")},
        {RunStatusId::dsqDiscipline.toString(), sq(u"ДИСКВ/ДИС"), sq(u"Дисквалификация на дисциплину")},
        {RunStatusId::dsqEvent.toString(), sq(u"ДИСКВ/С"), sq(u"Дисквалификация на соревнования")},
        {sq(u"retired"), QString(), sq(u"retired")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(runStatusShort(c.id), c.shortForm);
        EXPECT_EQ(runStatusLabel(c.id), c.label);
    }

    // These are the literal id strings, spelled out separately from the RunStatusId constants
    // above, so renaming a constant's text fails here.
    const QStringList expectedIds =
        ids({u"ok", u"dns", u"dnf", u"dsq_run", u"dsq_discipline", u"dsq_event"});
    QStringList tableIds;
    for (const RunStatus& status : runStatuses())
        tableIds.append(status.id);
    EXPECT_EQ(tableIds, expectedIds);
}

} // namespace
} // namespace plyx
