#pragma once

// A standard competition starting 2026-06-10 with the categories R4 мужчины
// and R4 женщины, a registry to pick people from, and helpers to put crews
// straight into the file and to drive the crews editor as a secretary does.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "core/text.h"
#include "data/Registry.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/crews/AthletePicker.h"
#include "ui/screens/crews/CrewCard.h"
#include "ui/screens/crews/CrewsEditor.h"

#include <QLabel>

#include <utility>
#include <vector>

namespace plyx::test {

class CrewsFixture : public SetupScreenFixture {
protected:
    void SetUp() override
    {
        SetupScreenFixture::SetUp();
        createCompetition();
        CompetitionChanges changes;
        changes.dateStart = QStringLiteral("2026-06-10");
        updateCompetition(db(), changes, ctx->now());
        men = createCategory(db(), {QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M")});
        women = createCategory(db(), {QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("F")});
    }

    void TearDown() override
    {
        closeEditor();
        SetupScreenFixture::TearDown();
    }

    void makeEditor()
    {
        editor = host->add(new ui::CrewsEditor(*ctx, *file));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    // The editor goes before the file is reopened.
    void closeEditor()
    {
        delete editor;
        editor = nullptr;
        flushDeferredDeletes();
    }

    static Athlete person(const QString& id, const QString& last, const QString& first, const QString& middle,
                          const QString& sex, const QString& birthDate, const QString& region = {},
                          const QString& rank = QStringLiteral("б/р"))
    {
        Athlete a;
        a.id = id;
        a.lastName = last;
        a.firstName = first;
        a.middleName = middle;
        a.sex = sex;
        a.birthDate = birthDate;
        a.region = region;
        a.sportRank = rank;
        return a;
    }

    Athlete inRegistry(const Athlete& athlete)
    {
        saveRegistryAthlete(registry->db(), athlete, instantText(fixedNow()));
        return athlete;
    }

    Team team(const QString& id, const QString& name, const QString& region = {})
    {
        Team t;
        t.id = id;
        t.name = name;
        t.region = region;
        upsertTeam(db(), t);
        return t;
    }

    // A crew written straight into the file, as another window or an older
    // file may leave it; the second of each pair is the reserve flag.
    CrewId crew(CategoryId category, const Team& t, std::optional<int> number,
                const std::vector<std::pair<Athlete, bool>>& members = {})
    {
        const CrewId id = addCrew(db(), category, t.id, number);
        for (const auto& [athlete, reserve] : members) {
            upsertAthlete(db(), athlete);
            addCrewMember(db(), id, athlete.id, reserve);
        }
        return id;
    }

    ui::CrewCard* card(CrewId id)
    {
        ui::CrewCard* found = editor->card(id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    template <typename W>
    W* in(ui::CrewCard* card, const QString& name)
    {
        auto* found = card->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Types the query into the picker and takes the first entry with Enter.
    void pick(ui::AthletePicker* picker, const QString& query)
    {
        ASSERT_TRUE(focusByTab(picker));
        typeText(picker, query);
        ASSERT_TRUE(picker->isListShown());
        QTest::keyClick(picker, Qt::Key_Return);
        runQueued();
    }

    // Types the query and chooses the create entry (the last one).
    void create(ui::EntityPicker* picker, const QString& query)
    {
        ASSERT_TRUE(focusByTab(picker));
        typeText(picker, query);
        ASSERT_TRUE(picker->isListShown());
        QTest::keyClick(picker, Qt::Key_Up);
        QTest::keyClick(picker, Qt::Key_Return);
    }

    // The lines of a card's findings as shown.
    static QStringList issueLines(ui::CrewCard* card)
    {
        QStringList lines;
        auto* list = card->findChild<ui::IssueList*>(QStringLiteral("crewIssues"));
        for (const QLabel* line : list->findChildren<QLabel*>(QStringLiteral("issueLabel"))) {
            if (line->isVisibleTo(list))
                lines.append(line->text());
        }
        return lines;
    }

    // (athlete id, reserve) of the crew as the file holds it.
    std::vector<std::pair<QString, bool>> membersInFile(CrewId id)
    {
        std::vector<std::pair<QString, bool>> members;
        if (const std::optional<Crew> c = crewInFile(id)) {
            for (const CrewMember& m : c->members)
                members.emplace_back(m.athlete.id, m.isReserve);
        }
        return members;
    }

    std::optional<Crew> crewInFile(CrewId id)
    {
        for (const Category& category : listCategories(db())) {
            for (const Crew& c : listCrews(db(), category.id)) {
                if (c.id == id)
                    return c;
            }
        }
        return std::nullopt;
    }

    CategoryId men = 0;
    CategoryId women = 0;
    ui::CrewsEditor* editor = nullptr;
};

} // namespace plyx::test
