/*
 * Ranks the seeded crews of a resolved bracket. It first notes each crew's last heat, then goes
 * through placeRounds() in order, with `next` marking the first place still free. A final round
 * gives its places to the winner and then the loser; any other round ranks its losers by result.
 * Each round reserves its block of places even while undecided, so places from later rounds in
 * that order can be given out early.
 */
#include "core/parallel/heats.h"

#include "core/results.h"

#include <algorithm>

namespace plyx {

namespace {

const QString kParallel = QStringLiteral("parallel");

} // namespace

std::vector<ParallelPlace> parallelPlaces(const std::vector<ResolvedHeat>& heats, const std::vector<CrewId>& seeds,
                                          const HeatResultLookup& resultIn, const std::set<CrewId>& unplaceable)
{
    std::map<CrewId, int> seedOf;
    std::vector<ParallelPlace> places;
    places.reserve(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // The first position of a repeated crew counts, and later crews keep their own positions:
        // seeds 7, 7, 9 give crew 7 seed 1 and crew 9 seed 3.
        if (seedOf.contains(seeds[i]))
            continue; // a crew holds one seed
        seedOf.emplace(seeds[i], static_cast<int>(i) + 1);
        places.push_back({seeds[i], std::nullopt, 0, std::nullopt, std::nullopt});
    }
    // Indexes into `places`, valid only until the final sort reorders it; placeOf must not be
    // called after that.
    std::map<CrewId, std::size_t> indexOf;
    for (std::size_t i = 0; i < places.size(); ++i)
        indexOf.emplace(places[i].crewId, i);
    auto placeOf = [&](CrewId crew) -> ParallelPlace* {
        const auto it = indexOf.find(crew);
        return it == indexOf.end() ? nullptr : &places[it->second];
    };

    for (const ResolvedHeat& heat : heats)
        for (const std::optional<CrewId>& crew : heat.crews)
            if (crew)
                if (ParallelPlace* p = placeOf(*crew); p && (!p->heat || *p->heat < heat.heat))
                    p->heat = heat.heat;

    int next = 1;
    // Hands out places from `next` in the given order; a crew that may not be
    // placed leaves no gap behind it.
    auto award = [&](const std::vector<CrewId>& ordered) {
        for (const CrewId crew : ordered) {
            ParallelPlace* p = placeOf(crew);
            if (!p || unplaceable.contains(crew))
                continue;
            p->place = next++;
            p->points = pointsForPlace(*p->place, kParallel);
        }
    };
    auto excludedAmong = [&](const std::vector<CrewId>& crews) {
        return static_cast<int>(std::count_if(crews.begin(), crews.end(),
                                              [&](CrewId c) { return unplaceable.contains(c); }));
    };

    for (const QString& round : placeRounds()) {
        std::vector<const ResolvedHeat*> inRound;
        for (const ResolvedHeat& heat : heats)
            if (heat.round == round)
                inRound.push_back(&heat);
        if (inRound.empty())
            continue;
        // `next` is recomputed from this value at the end of the round, so it does not depend on
        // whether places were awarded.
        const int start = next;

        if (isFinalRound(round)) {
            std::vector<CrewId> known;
            for (const ResolvedHeat* heat : inRound)
                for (const std::optional<CrewId>& crew : heat->crews)
                    if (crew) {
                        known.push_back(*crew);
                        if (ParallelPlace* p = placeOf(*crew))
                            p->round = round;
                    }
            const ResolvedHeat& final = *inRound.front();
            // Relies on a heat in state Done having both a winner and a loser. A final round of
            // several heats reserves its places but awards none.
            if (inRound.size() == 1 && final.state == HeatState::Done)
                award({*final.winner, *final.loser});
            // Two places per heat, less the known crews that cannot be placed: from 1, a single
            // final moves `next` to 3, or to 2 with one such crew.
            next = start + 2 * static_cast<int>(inRound.size()) - excludedAmong(known);
            continue;
        }

        struct Loser {
            CrewId crew;
            OptCs result;
            int seed;
        };
        std::vector<Loser> losers;
        bool allDone = true;
        for (const ResolvedHeat* heat : inRound) {
            if (heat->state != HeatState::Done) {
                allDone = false;
                continue;
            }
            const CrewId crew = *heat->loser;
            // The round is set as soon as the heat is done, even though the place may have to wait
            // for the other heats.
            if (ParallelPlace* p = placeOf(crew))
                p->round = round;
            const auto seed = seedOf.find(crew);
            losers.push_back({crew, resultIn ? resultIn(crew, heat->heat) : OptCs(),
                              seed == seedOf.end() ? 0 : seed->second});
        }
        std::vector<CrewId> loserIds;
        for (const Loser& l : losers)
            loserIds.push_back(l.crew);
        // A loser still to come could have a better result than those known, so no place is given
        // until the whole round is done.
        if (allDone) {
            // Crews with a result come first, the lower result ahead, and ties go to the better
            // seed. Results of 9500 for seeds 5 and 3 and none for seed 1 give the order 3, 5, 1.
            std::stable_sort(losers.begin(), losers.end(), [](const Loser& a, const Loser& b) {
                if (a.result.has_value() != b.result.has_value())
                    return a.result.has_value();
                if (a.result && *a.result != *b.result)
                    return *a.result < *b.result;
                return a.seed < b.seed;
            });
            std::vector<CrewId> ordered;
            for (const Loser& l : losers)
                ordered.push_back(l.crew);
            award(ordered);
        }
        // One place per heat, as each sends out one loser: four heats from place 5 lead to 9, or
        // to 8 if one known loser cannot be placed.
        next = start + static_cast<int>(inRound.size()) - excludedAmong(loserIds);
    }

    std::stable_sort(places.begin(), places.end(), [&](const ParallelPlace& a, const ParallelPlace& b) {
        if (a.place.has_value() != b.place.has_value())
            return a.place.has_value();
        if (a.place && *a.place != *b.place)
            return *a.place < *b.place;
        return seedOf.at(a.crewId) < seedOf.at(b.crewId);
    });
    return places;
}

} // namespace plyx
