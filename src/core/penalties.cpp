/*
 * Serves one fixed table of penalty types and one of run statuses, and computes totals and texts
 * from lists passed in by the caller. Both tables are built once and handed out by reference, so
 * the lookup helpers can return pointers into them. A penalty entry carries just a code and a
 * count, and its price, label and heat-loss flag are looked up by code whenever a total or text is
 * needed. Unknown codes and statuses are tolerated rather than refused: they fall back to stored
 * seconds, an empty text or the raw id.
 */
#include "core/penalties.h"

#include <algorithm>

namespace plyx {

namespace {

QStringList runDisciplines(std::initializer_list<const char16_t*> ids)
{
    QStringList list;
    for (const char16_t* id : ids)
        list.append(QString::fromUtf16(id));
    return list;
}

std::vector<PenaltyType> buildCatalogue()
{
    // Shared by the entries that apply to every run discipline. The others name their disciplines
    // explicitly, and penaltiesFor filters on exactly these lists.
    const QStringList all = disciplineRunOrder();
    return {
        {QStringLiteral("false_start"), QStringLiteral("Фальстарт"), 50, QStringLiteral("V.9.2.3"), all,
         false},
        {QStringLiteral("water_touch"), QStringLiteral("Касание воды веслом после команды «5 секунд»"), 10,
         QStringLiteral("V.9.1.3"), all, false},
        {QStringLiteral("corridor"), QStringLiteral("Выход за линию стартового коридора"), 10,
         QStringLiteral("V.9.3.2"), runDisciplines({u"sprint", u"parallel", u"long"}), false},
        {QStringLiteral("incomplete_finish"), QStringLiteral("Финиш неполным составом при контакте с рафтом"),
         50, QStringLiteral("V.10.6.1"), all, false},
        {QStringLiteral("photo_finish"), QStringLiteral("Обман системы фотофиниша"), 50,
         QStringLiteral("V.10.5"), all, false},
        {QStringLiteral("buoy"), QStringLiteral("Необъезд буя"), 50, QStringLiteral("V.15.14"),
         runDisciplines({u"parallel"}), true},
        {QStringLiteral("holding"), QStringLiteral("Умышленное удержание соперника"), 50,
         QStringLiteral("V.15.17, V.17.9"), runDisciplines({u"parallel", u"long"}), false},
        {QStringLiteral("blocking"), QStringLiteral("Преднамеренная блокировка соперника"), 50,
         QStringLiteral("V.17.10"), runDisciplines({u"long"}), false},
        {QStringLiteral("strike"), QStringLiteral("Умышленный удар соперника"), 50,
         QStringLiteral("V.15.18, V.17.11"), runDisciplines({u"parallel", u"long"}), false},
        {QStringLiteral("other"), QStringLiteral("Прочее"), std::nullopt, QString(), all, false},
    };
}

} // namespace

const std::vector<PenaltyType>& penaltyCatalogue()
{
    // Built on the first call and never changed afterwards, so references and pointers into it
    // stay valid between calls.
    static const std::vector<PenaltyType> catalogue = buildCatalogue();
    return catalogue;
}

const PenaltyType* findPenaltyType(const QString& code)
{
    const std::vector<PenaltyType>& catalogue = penaltyCatalogue();
    const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                 [&](const PenaltyType& type) { return type.code == code; });
    // Points into the static catalogue, so the caller must not delete it and may keep it.
    return it == catalogue.end() ? nullptr : &*it;
}

std::vector<PenaltyType> penaltiesFor(const QString& discipline)
{
    std::vector<PenaltyType> types;
    for (const PenaltyType& type : penaltyCatalogue()) {
        if (type.disciplines.contains(discipline))
            types.push_back(type);
    }
    return types;
}

std::optional<int> penaltySeconds(const QString& code)
{
    const PenaltyType* type = findPenaltyType(code);
    // Two different cases give nullopt here: a code that is not in the catalogue and a known entry
    // without a fixed price.
    return type ? type->seconds : std::nullopt;
}

Cs penaltyTotalCs(const std::vector<RunPenalty>& penalties)
{
    Cs total = 0;
    for (const RunPenalty& penalty : penalties) {
        // A stored value only counts where the catalogue has none ("other",
        // or a code this version does not know).
        const int seconds = penaltySeconds(penalty.code).value_or(penalty.seconds.value_or(0));
        // The conversion to Cs comes before the multiplications, so they are done in that type and
        // not in int. Two "buoy" entries of 50 seconds give 50 × 2 × 100 = 10000. A count of 0
        // adds nothing.
        total += Cs{seconds} * penalty.count * kCsPerSecond;
    }
    return total;
}

bool hasAutoLoss(const std::vector<RunPenalty>& penalties)
{
    return std::any_of(penalties.begin(), penalties.end(), [](const RunPenalty& penalty) {
        const PenaltyType* type = findPenaltyType(penalty.code);
        // The null check on the type must come before autoLoss is read, because an unknown code
        // has no catalogue entry.
        return penalty.count > 0 && type && type->autoLoss;
    });
}

Cs gateCellsTotalCs(const std::vector<int>& cells)
{
    Cs total = 0;
    for (const int seconds : cells)
        total += Cs{seconds} * kCsPerSecond;
    return total;
}

Cs gatePenaltiesTotalCs(const std::vector<GatePenalty>& penalties)
{
    Cs total = 0;
    for (const GatePenalty& penalty : penalties)
        total += Cs{penalty.seconds} * kCsPerSecond;
    return total;
}

std::vector<int> gateCountOptions()
{
    std::vector<int> options;
    // The upper bound is included, so with kMaxSlalomGates at 15 the list runs from 1 to 15.
    for (int count = 1; count <= kMaxSlalomGates; ++count)
        options.push_back(count);
    return options;
}

QString gateCountAdvice(int gateCount)
{
    // The value 0 is let through before the range check, since it would otherwise count as below
    // 8. Counts of 7 and 15 get the hint, 8 and 14 do not.
    if (gateCount == 0 || (gateCount >= 8 && gateCount <= 14))
        return {};
    return QStringLiteral("По правилам ФРР на дистанции 8–14 ворот (V.16.9). "
                          "Для местных соревнований можно оставить.");
}

QString describePenalties(const std::vector<RunPenalty>& penalties)
{
    if (penalties.empty())
        return QStringLiteral("нет");
    QStringList pieces;
    for (const RunPenalty& penalty : penalties) {
        const PenaltyType* type = findPenaltyType(penalty.code);
        // An unknown code is shown as it is, so the entry still appears in the history.
        QString piece = (type ? type->label : penalty.code) + QStringLiteral(" ×") + QString::number(penalty.count);
        if (penalty.seconds)
            piece += QStringLiteral(" (%1 с)").arg(*penalty.seconds);
        pieces.append(piece);
    }
    return pieces.join(QStringLiteral(", "));
}

QString describeGateChanges(const std::vector<int>& before, const std::vector<int>& after)
{
    // Reads past the end as 0, so rows of different length can be compared. With {5} before and
    // {5, 50} after, gate 2 goes from 0 to 50 and is the one change listed.
    const auto cell = [](const std::vector<int>& cells, std::size_t i) { return i < cells.size() ? cells[i] : 0; };
    QStringList pieces;
    const std::size_t gates = std::max(before.size(), after.size());
    for (std::size_t i = 0; i < gates; ++i) {
        const int was = cell(before, i);
        const int now = cell(after, i);
        if (was != now)
            pieces.append(QStringLiteral("ворота %1: %2 → %3").arg(i + 1).arg(was).arg(now));
    }
    return pieces.join(QStringLiteral(", "));
}

QString penaltyButtonText(const std::vector<RunPenalty>& penalties, Cs penaltyCs)
{
    if (penalties.empty())
        return formatDuration(0);
    // Adds up the counts, not the entries: two entries with counts 1 and 2 show as 3.
    qint64 count = 0;
    for (const RunPenalty& penalty : penalties)
        count += penalty.count;
    // The total comes from the caller and is not recomputed from the list, so both arguments must
    // describe the same run.
    return QStringLiteral("%1 шт.: %2").arg(count).arg(formatDuration(penaltyCs));
}

const std::vector<RunStatus>& runStatuses()
{
    // The ids come from the RunStatusId constants, which keeps lookups by those constants in step
    // with the table. The first entry has an empty short form because a finished run shows its
    // result instead.
    static const std::vector<RunStatus> statuses{
        {RunStatusId::ok.toString(), QString(), QStringLiteral("Финишировал")},
        {RunStatusId::dns.toString(), QStringLiteral("Н/СТ"), QStringLiteral("Не стартовал")},
        {RunStatusId::dnf.toString(), QStringLiteral("Н/ФИН"), QStringLiteral("Не финишировал")},
        {RunStatusId::dsqRun.toString(), QStringLiteral("ДИСКВ/П"), QStringLiteral("Дисквалификация на попытку")},
        {RunStatusId::dsqDiscipline.toString(), QStringLiteral("ДИСКВ/ДИС"),
         QStringLiteral("Дисквалификация на дисциплину")},
        {RunStatusId::dsqEvent.toString(), QStringLiteral("ДИСКВ/С"),
         QStringLiteral("Дисквалификация на соревнования")},
    };
    return statuses;
}

namespace {

const RunStatus* findRunStatus(QStringView id)
{
    const std::vector<RunStatus>& statuses = runStatuses();
    const auto it = std::find_if(statuses.begin(), statuses.end(),
                                 [&](const RunStatus& status) { return status.id == id; });
    return it == statuses.end() ? nullptr : &*it;
}

} // namespace

QString runStatusShort(QStringView status)
{
    const RunStatus* found = findRunStatus(status);
    // An unknown id and "ok" look the same to the caller: both give an empty string.
    return found ? found->shortForm : QString();
}

QString runStatusLabel(QStringView status)
{
    const RunStatus* found = findRunStatus(status);
    return found ? found->label : status.toString();
}

} // namespace plyx
