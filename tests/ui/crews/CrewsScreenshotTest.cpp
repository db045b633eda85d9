// A tour of the crews tab in both themes, for a person to look at: run with
// PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there. Without
// the variable the test is skipped.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/publication.h"
#include "data/CompetitionSchema.h"
#include "data/Registry.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/controls/SuggestionPopup.h"
#include "ui/screens/crews/AthletePicker.h"
#include "ui/screens/crews/CrewCard.h"
#include "ui/screens/crews/CrewsEditor.h"
#include "ui/screens/crews/RegistryChangedNotice.h"
#include "ui/screens/crews/TeamPicker.h"
#include "ui/screens/setup/CompetitionDashboard.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Holds the data for the tour. openDemo comes first, because the crew and publication helpers
// write to the competition it opens, and changeRegistryAfterPublication looks up two rowers that
// troubledCrew has put there.
class CrewsScreenshotTest : public SetupScreenFixture {
protected:
    // The demo championship with 60 crews in each of its four categories,
    // written to the competitions folder and opened as the secretary would.
    void openDemo()
    {
        // The competition is filled in a database of its own, with the schema brought up to date
        // before any rows go in. Its exported image is then written under the competition's uid
        // and opened through storage, which sets file for the rest of the test.
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{4, 60, 7, false});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
    }

    // The country is the same for everyone and the club stays unset here; fillRegistry adds clubs
    // to its own people afterwards.
    Athlete athlete(const QString& id, const QString& last, const QString& first, const QString& middle,
                    const QString& sex, const QString& birthDate, const QString& region, const QString& rank)
    {
        Athlete a;
        a.id = id;
        a.lastName = last;
        a.firstName = first;
        a.middleName = middle;
        a.sex = sex;
        a.birthDate = birthDate;
        a.country = u"Россия"_s;
        a.region = region;
        a.sportRank = rank;
        return a;
    }

    // A crew of the men's category that breaks every rule a card reports:
    // five main rowers with a woman among them, two reserves, a rower of
    // another crew, one too young and one without a birth date; out of
    // competition, from a team with a long name.
    CrewId troubledCrew(CategoryId men, const Crew& other)
    {
        Team team;
        team.id = u"team-yugra"_s;
        team.name = u"Сборная Ханты-Мансийского автономного округа — Югры"_s;
        team.country = u"Россия"_s;
        team.region = u"Ханты-Мансийский автономный округ — Югра"_s;
        upsertTeam(db(), team);
        const CrewId id = addCrew(db(), men, team.id, 61, u"Преображенская-Оболенская Е. А."_s);
        const QString yugra = u"Ханты-Мансийский автономный округ — Югра"_s;
        // The flag beside each athlete means reserve: five false entries, then two true. The fifth
        // is borrowed from the other crew, which therefore must have at least one member, as
        // front() on an empty list is undefined.
        const std::pair<Athlete, bool> members[] = {
            {athlete(u"p-long"_s, u"Константинопольский-Малиновский"_s, u"Александр"_s, u"Вячеславович"_s, u"M"_s,
                     u"1994-08-17"_s, yugra, u"МСМК"_s),
             false},
            {athlete(u"p-woman"_s, u"Преображенская"_s, u"Екатерина"_s, u"Александровна"_s, u"F"_s, u"1998-02-03"_s,
                     yugra, u"КМС"_s),
             false},
            {athlete(u"p-young"_s, u"Ёлкин"_s, u"Фёдор"_s, u"Ильич"_s, u"M"_s, u"2013-05-30"_s, yugra, u"б/р"_s), false},
            {athlete(u"p-nodate"_s, u"Щербаков"_s, u"Святослав"_s, {}, u"M"_s, {}, {}, u"1"_s), false},
            {other.members.front().athlete, false},
            {athlete(u"p-res1"_s, u"Ахмедов"_s, u"Руслан"_s, u"Тимурович"_s, u"M"_s, u"1990-11-11"_s, u"Москва"_s,
                     u"МС"_s),
             true},
            {athlete(u"p-res2"_s, u"Белов"_s, u"Игорь"_s, u"Петрович"_s, u"M"_s, u"1991-01-21"_s, u"Москва"_s, u"КМС"_s),
             true},
        };
        // The athlete is stored before the membership, which refers to him by id alone.
        for (const auto& [a, reserve] : members) {
            upsertAthlete(db(), a);
            addCrewMember(db(), id, a.id, reserve);
        }
        setOutOfCompetition(db(), id, true);
        return id;
    }

    // People the registry knows, for the athlete picker's suggestions.
    void fillRegistry()
    {
        // All four surnames begin with "Ковал", the text typed into the athlete picker later, so
        // each is a candidate for the list. Two differ only in ё and е, and r-3 has no middle
        // name, birth date or region, which gives a sparse row beside the long ones.
        const Athlete people[] = {
            athlete(u"r-1"_s, u"Ковалёв"_s, u"Дмитрий"_s, u"Сергеевич"_s, u"M"_s, u"1996-04-12"_s,
                    u"Республика Карелия"_s, u"МС"_s),
            athlete(u"r-2"_s, u"Ковалев"_s, u"Артём"_s, u"Игоревич"_s, u"M"_s, u"2001-09-03"_s,
                    u"Ханты-Мансийский автономный округ — Югра"_s, u"КМС"_s),
            athlete(u"r-3"_s, u"Коваленко"_s, u"Михаил"_s, {}, u"M"_s, {}, {}, u"б/р"_s),
            athlete(u"r-4"_s, u"Ковальчук-Ростовцев"_s, u"Владислав"_s, u"Константинович"_s, u"M"_s, u"1988-12-30"_s,
                    u"Кабардино-Балкарская Республика"_s, u"МСМК"_s),
        };
        // Each person is taken by value because the club is set on the copy: r-4 gets the long
        // name, the other three the short one.
        for (Athlete a : people) {
            a.club = a.id == u"r-4"_s ? u"Спортивный клуб «Горная река» имени В. В. Иванова"_s : u"СШОР № 2"_s;
            saveRegistryAthlete(registry->db(), a, instantText(fixedNow()));
        }
    }

    // Records a publication for the men's category, then saves registry entries that differ from
    // the competition's own athletes: p-long gets another club and region, p-woman another
    // surname. The competition's rows are not touched, and that difference is what the notice
    // reports.
    void changeRegistryAfterPublication(CategoryId men)
    {
        upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
        std::optional<Athlete> longName;
        std::optional<Athlete> woman;
        // The matches are copied out, so they can be edited and outlive the list the loop runs
        // over.
        for (const Athlete& a : listAthletes(db())) {
            if (a.id == u"p-long"_s)
                longName = a;
            if (a.id == u"p-woman"_s)
                woman = a;
        }
        // A failed ASSERT returns from this helper only, and the macro needs a function returning
        // void; it also guards the dereferences below.
        ASSERT_TRUE(longName && woman);
        longName->club = u"Спортивный клуб «Горная река» имени В. В. Иванова"_s;
        longName->region = u"Москва"_s;
        woman->lastName = u"Преображенская-Оболенская"_s;
        saveRegistryAthlete(registry->db(), *longName, instantText(fixedNow()));
        saveRegistryAthlete(registry->db(), *woman, instantText(fixedNow()));
        runQueued();
    }

    QString dir;
};

// Queued work and pending events run before the grab, so the picture shows the settled state. The
// name and theme are joined with a hyphen to form the file name, which keeps the two passes from
// overwriting each other. A failed write is recorded and the tour goes on.
void save(QWidget* window, const QString& dir, const QString& name, const QString& theme)
{
    runQueued();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(window, name + u'-' + theme);
}

// The suggestion list, like a dialog, is a window of its own: drawn over the window's
// picture where it stands.
void saveWithPopup(QWidget* window, QWidget* popup, const QString& dir, const QString& name, const QString& theme)
{
    runQueued();
    QCoreApplication::processEvents();
    ASSERT_TRUE(popup->isVisible()) << name.toStdString();
    QImage composed = window->grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&composed);
        // The popup's geometry is in screen coordinates and has to be turned into the window's
        // own: with the window at (100, 50) and the popup at (300, 250), it is drawn at (200,
        // 200).
        painter.drawPixmap(window->mapFromGlobal(popup->geometry().topLeft()), popup->grab());
    }
    EXPECT_TRUE(composed.save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(window, name + u'-' + theme);
    expectInterfaceFont(popup, name + u"-list-"_s + theme);
}

// Scrolls the page so the widget stands near its top.
void scrollTo(QScrollArea* scroll, QWidget* widget)
{
    QCoreApplication::processEvents();
    // The position is measured within the scrolled content, less 12 pixels of space above: a
    // widget at 500 scrolls to 488, and one at 5 gives -7, which the scroll bar limits to its
    // minimum. Pending events run first so that positions and the scroll range are up to date.
    scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
    runQueued();
}

TEST_F(CrewsScreenshotTest, CrewsTabInBothThemes)
{
    dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));

    openDemo();
    fillRegistry();
    const std::vector<Category> categories = listCategories(db());
    ASSERT_GE(categories.size(), 2u);
    const Category& men = categories[0];
    const Category& women = categories[1];
    // The categories are taken by index, so their labels are checked before anything is built on
    // that order.
    ASSERT_EQ(categoryLabel(men.key()), u"R4 мужчины"_s);
    ASSERT_EQ(categoryLabel(women.key()), u"R4 женщины"_s);
    // Read before the troubled crew is added, so the count is the demo's 60 and back() is a demo
    // crew, used further down when no crew has a free place.
    const std::vector<Crew> mensCrews = listCrews(db(), men.id);
    ASSERT_EQ(mensCrews.size(), 60u);
    const CrewId troubled = troubledCrew(men.id, listCrews(db(), women.id).front());

    host->layout()->setContentsMargins(0, 0, 0, 0);
    host->get()->resize(1360, 860);
    auto* dashboard = host->add(new ui::CompetitionDashboard(*ctx, *file, ui::CompetitionDashboard::Callbacks{}));
    ASSERT_TRUE(host->show());
    dashboard->showTab(ui::CompetitionDashboard::Tab::Crews);
    runQueued();
    auto* editor = host->get()->findChild<ui::CrewsEditor*>();
    ASSERT_NE(editor, nullptr);
    auto* scroll = host->get()->findChild<QScrollArea*>(u"dashboardPage_crews"_s);
    ASSERT_NE(scroll, nullptr);

    // Both passes share one competition and one registry, so a change made in the light pass is
    // still there in the dark one.
    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        host->get()->resize(1360, 860);
        editor->selectCategory(men.id);
        scroll->verticalScrollBar()->setValue(0);
        save(host->get(), dir, u"crews-top"_s, name);

        // The crew with every finding, its long names and the ВК mark.
        ui::CrewCard* card = editor->card(troubled);
        ASSERT_NE(card, nullptr);
        scrollTo(scroll, card);
        save(host->get(), dir, u"crews-findings"_s, name);

        // The same on a smaller screen.
        host->get()->resize(1024, 700);
        scrollTo(scroll, card);
        save(host->get(), dir, u"crews-findings-narrow"_s, name);
        host->get()->resize(1360, 860);

        // The women's category: the notice of the mixed crew racing with the men.
        editor->selectCategory(women.id);
        scroll->verticalScrollBar()->setValue(0);
        save(host->get(), dir, u"crews-women"_s, name);

        // A new crew: the team picker open over the competition's teams.
        editor->selectCategory(men.id);
        editor->openNewCrew();
        runQueued();
        ui::TeamPicker* teams = editor->newCrewPicker();
        // Scrolls to the picker's parent, so what surrounds the field is in the picture too.
        scrollTo(scroll, teams->parentWidget());
        typeText(teams, u"Сбор"_s);
        ASSERT_TRUE(teams->isListShown());
        saveWithPopup(host->get(), teams->popup(), dir, u"crews-team-picker"_s, name);
        QTest::keyClick(teams, Qt::Key_Escape);
        editor->closeNewCrew();

        // The athlete picker of a crew with a free place, with suggestions.
        ui::CrewCard* open = nullptr;
        for (const CrewId id : editor->crewIds()) {
            ui::CrewCard* c = editor->card(id);
            // Asks whether the picker would show within its card, whatever the state of the card's
            // own ancestors; a full main crew hides it.
            if (c->mainPicker()->isVisibleTo(c)) {
                open = c;
                break;
            }
        }
        // With every crew full, one place is freed by removing the first main rower of the last
        // demo crew. The queued work then lets the card bring its picker back. The dark pass finds
        // that place in the loop above and removes nobody.
        if (!open) {
            ui::CrewCard* last = editor->card(mensCrews.back().id);
            const Crew& crew = last->data().crew;
            const auto main = std::find_if(crew.members.begin(), crew.members.end(),
                                           [](const CrewMember& m) { return !m.isReserve; });
            ASSERT_NE(main, crew.members.end());
            removeCrewMember(db(), crew.id, main->athlete.id);
            runQueued();
            open = last;
        }
        scrollTo(scroll, open);
        ui::AthletePicker* picker = open->mainPicker();
        picker->setFocus(Qt::OtherFocusReason);
        typeText(picker, u"Ковал"_s);
        ASSERT_TRUE(picker->isListShown());
        saveWithPopup(host->get(), picker->popup(), dir, u"crews-athlete-picker"_s, name);
        QTest::keyClick(picker, Qt::Key_Escape);
        // Escape closes the list; the typed text is cleared separately, so the dark pass starts
        // from an empty field.
        picker->clear();

        // After a publication: the registry has changed two of the people.
        if (theme == ui::Theme::Light)
            changeRegistryAfterPublication(men.id);
        // The men's category is already selected, so the tour goes to the women's and back to have
        // it shown afresh with the registry's changes.
        editor->selectCategory(women.id);
        editor->selectCategory(men.id);
        scroll->verticalScrollBar()->setValue(0);
        ASSERT_TRUE(editor->registryNotice()->isVisible());
        save(host->get(), dir, u"crews-registry-notice"_s, name);
        editor->registryNotice()->findChild<QPushButton*>(u"registryRefreshButton"_s)->click();
        ui::RegistryRefreshDialog* dialog = editor->registryNotice()->dialog();
        ASSERT_TRUE(dialog->isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        saveWithPopup(host->get(), dialog, dir, u"crews-registry-dialog"_s, name);
        // Cancelling leaves the differences in place, so the dark pass can show the same notice
        // without changing the registry again.
        dialog->findChild<QPushButton*>(u"registryRefreshCancelButton"_s)->click();
        // Deletions put off until later are carried out now, before the next pass looks for
        // widgets.
        flushDeferredDeletes();
    }
    // The theme belongs to the whole application, so it is put back to light for tests that run
    // after this one.
    ui::applyTheme(*qApp, ui::Theme::Light);
}

} // namespace
} // namespace plyx::test
