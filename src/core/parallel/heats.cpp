/*
 * Works out who races whom and who has won, from the bracket, the seeded crews and the entered
 * results. resolveHeats walks the heats once in order, filling later slots from heats already
 * done, and asks heatOutcome for the winning side. Sides are indexes 0 and 1 throughout. Nothing
 * is stored, so a corrected early result carries through to later rounds on the next call.
 */
#include "core/parallel/heats.h"

namespace plyx {

// The checks run in order of weight. A missing result loses to any result, even one marked
// autoLoss; then a lone autoLoss loses whatever the times, so 5000 with it loses to 5200 without.
// Times decide last, the smaller winning. Empty means undecided: an entry is missing, neither side
// has a result, or the times are equal.
std::optional<int> heatOutcome(const HeatEntry& a, const HeatEntry& b)
{
    if (!a.entered || !b.entered)
        return std::nullopt;
    if (!a.resultCs && !b.resultCs)
        return std::nullopt;
    if (!a.resultCs)
        return 1;
    if (!b.resultCs)
        return 0;
    if (a.autoLoss != b.autoLoss)
        return a.autoLoss ? 1 : 0;
    if (*a.resultCs == *b.resultCs)
        return std::nullopt;
    return *a.resultCs < *b.resultCs ? 0 : 1;
}

const std::vector<HeatStateLabel>& heatStateLabels()
{
    // Done has an empty label on purpose of the table, so an empty text from heatStateLabel
    // doesn't mean an unknown state. A state added to the enum needs a row here, or its id comes
    // back empty.
    static const std::vector<HeatStateLabel> labels{
        {HeatState::Waiting, QStringLiteral("waiting"), QStringLiteral("Ожидает участников")},
        {HeatState::Ready, QStringLiteral("ready"), QStringLiteral("Можно вводить")},
        {HeatState::Partial, QStringLiteral("partial"), QStringLiteral("Внесён один экипаж")},
        {HeatState::Decision, QStringLiteral("decision"),
         QStringLiteral("Нужно решение: равный результат или нет результата у обоих")},
        {HeatState::Done, QStringLiteral("done"), QString()},
    };
    return labels;
}

QString heatStateId(HeatState state)
{
    for (const HeatStateLabel& entry : heatStateLabels())
        if (entry.state == state)
            return entry.id;
    return {};
}

QString heatStateLabel(HeatState state)
{
    for (const HeatStateLabel& entry : heatStateLabels())
        if (entry.state == state)
            return entry.label;
    return {};
}

std::vector<ResolvedHeat> resolveHeats(const std::vector<BracketHeat>& heats, const std::vector<CrewId>& seeds,
                                       const HeatInputs& inputs)
{
    std::vector<ResolvedHeat> resolved;
    resolved.reserve(heats.size());
    std::map<int, std::size_t> indexOf; // heat number → index in `resolved`

    auto crewOf = [&](const HeatSlot& slot) -> std::optional<CrewId> {
        if (slot.kind == HeatSlot::Kind::Seed) {
            // Seeds count from 1, so seed 1 is seeds[0]. A list shorter than the bracket leaves
            // the slot empty instead of reading past the end.
            if (slot.value < 1 || slot.value > static_cast<int>(seeds.size()))
                return std::nullopt;
            return seeds[static_cast<std::size_t>(slot.value - 1)];
        }
        const auto it = indexOf.find(slot.value);
        if (it == indexOf.end())
            return std::nullopt; // only earlier heats can feed a heat
        const ResolvedHeat& source = resolved[it->second];
        // A crew moves on only from a finished heat, so one undecided heat keeps all heats that
        // depend on it waiting.
        if (source.state != HeatState::Done)
            return std::nullopt;
        return slot.kind == HeatSlot::Kind::WinnerOf ? source.winner : source.loser;
    };

    for (const BracketHeat& heat : heats) {
        ResolvedHeat r;
        static_cast<BracketHeat&>(r) = heat;
        r.crews = {crewOf(heat.sides[0]), crewOf(heat.sides[1])};

        // Until both crews are known and differ, the heat keeps its default state and its inputs
        // are not looked at.
        if (r.crews[0] && r.crews[1] && *r.crews[0] != *r.crews[1]) {
            const HeatInput* input = nullptr;
            if (const auto it = inputs.find(heat.heat); it != inputs.end())
                input = &it->second;
            auto entryOf = [&](CrewId crew) {
                if (input)
                    if (const auto e = input->entries.find(crew); e != input->entries.end())
                        return e->second;
                return HeatEntry{};
            };
            const std::array<HeatEntry, 2> entries{entryOf(*r.crews[0]), entryOf(*r.crews[1])};
            std::optional<int> side = heatOutcome(entries[0], entries[1]);
            const bool bothEntered = entries[0].entered && entries[1].entered;
            // The decision counts only when both crews are entered and the results name no winner.
            // One that names neither crew is ignored, and the heat stays in Decision.
            if (!side && bothEntered && input && input->decision) {
                if (*input->decision == *r.crews[0])
                    side = 0;
                else if (*input->decision == *r.crews[1])
                    side = 1;
                r.decided = side.has_value();
            }
            if (side) {
                r.winner = r.crews[static_cast<std::size_t>(*side)];
                r.loser = r.crews[static_cast<std::size_t>(1 - *side)];
                r.state = HeatState::Done;
            } else if (bothEntered) {
                r.state = HeatState::Decision;
            } else if (entries[0].entered || entries[1].entered) {
                r.state = HeatState::Partial;
            } else {
                r.state = HeatState::Ready;
            }
        }
        // Taken before the push, the size is the index this heat is about to get.
        indexOf[heat.heat] = resolved.size();
        resolved.push_back(std::move(r));
    }
    return resolved;
}

std::vector<ResolvedHeat> openHeats(const std::vector<ResolvedHeat>& heats)
{
    std::vector<ResolvedHeat> open;
    // Waiting heats have no known pair yet and Done ones need nothing more; the rest keep their
    // bracket order.
    for (const ResolvedHeat& heat : heats)
        if (heat.state == HeatState::Ready || heat.state == HeatState::Partial || heat.state == HeatState::Decision)
            open.push_back(heat);
    return open;
}

int laneChoice(int seedA, int seedB, OptCs previousA, OptCs previousB)
{
    // Previous times count only if both exist and differ; otherwise the lower seed number is
    // chosen. Seeds 5 and 3 with one time missing give side 1.
    if (previousA && previousB && *previousA != *previousB)
        return *previousA < *previousB ? 0 : 1;
    return seedB < seedA ? 1 : 0;
}

} // namespace plyx
