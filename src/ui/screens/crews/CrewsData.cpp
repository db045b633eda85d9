/*
 * Gathers the crews that one crew is checked against and derives small values from them: the men's
 * key, the number of women and the warning put before questions.
 */
#include "ui/screens/crews/CrewsData.h"

#include "core/vocabulary.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {

ClassAndAgeCrews readClassAndAgeCrews(const Database& db, const std::vector<Category>& categories,
                                      const CategoryKey& key)
{
    ClassAndAgeCrews out;
    auto comparison = std::make_shared<std::vector<CrewEntry>>();
    for (const Category& category : categories) {
        if (!sameClassAndAge(category.key(), key))
            continue;
        // operator[] makes the entry even when the category has no crews, so a caller finds an
        // empty list rather than none.
        std::vector<Crew>& crews = out.crews[category.id];
        crews = listCrews(db, category.id);
        const QString label = categoryLabel(category.key());
        for (const Crew& crew : crews)
            comparison->push_back(crewEntry(crew, label));
    }
    // Filled while mutable, then handed over as a pointer to const, so the cards sharing the list
    // cannot change it.
    out.comparison = std::move(comparison);
    return out;
}

CategoryKey mensKey(const CategoryKey& key)
{
    return {key.boatClass, key.ageGroup, u"M"_s};
}

int womenCount(const CrewEntry& entry)
{
    return static_cast<int>(std::count_if(entry.members.begin(), entry.members.end(),
                                          [](const CrewEntryMember& m) { return m.sex == u"F"_s; }));
}

QString startedPrefix(bool started)
{
    if (!started)
        return {};
    return u"Соревнование уже началось: в дисциплинах сохранены результаты или решения. Изменение состава может "
           u"повлиять на уже проведённые заезды.\n\n"_s;
}

} // namespace plyx::ui
