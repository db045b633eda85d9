// A tour of the parallel sprint screen in both themes, for a person to look
// at: run with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written
// there. Without the variable the test is skipped. A 32-crew bracket raced to
// the end with its final A decided by the secretary, and a 40-crew category
// whose bracket of 24 has a first stage.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/parallel/parallel.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/parallel/BracketFigures.h"
#include "ui/screens/parallel/HeatsPanel.h"
#include "ui/screens/parallel/ParallelScreen.h"

#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Builds a demo competition file, opens the parallel sprint screen on it and takes pictures of the
// window at one scroll position after another, once per theme. openDemo() makes the file first;
// tie() and raceFirstStage() then write heat results straight into its database, and the screen
// shows them after queued work has run. scrollTo() brings a widget into view and save() grabs the
// window, so the two mostly go in pairs. Both tests use one window size and end in the light
// theme, because the theme belongs to the whole application.
const QString kParallel = u"parallel"_s;

class ParallelScreenshotTest : public SetupScreenFixture {
protected:
    // The demo is filled in a database of its own and then exported as an image, because the file
    // name needs the uid, which is read once the demo is filled. The schema goes in before the
    // fill, which needs its tables. The opened result lands in file, which the other helpers use,
    // so this must run before them.
    void openDemo(int crews)
    {
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{2, crews, 7, true});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
    }

    // Both crews of a heat finish with the same result.
    void tie(CategoryId category, const HeatView& heat)
    {
        // A recorded start wins. A heat without one counts from its planned time, or from 0 if
        // that text does not parse.
        const Cs start = heat.startCs ? *heat.startCs : parseClockCs(heat.plannedTime).value_or(0);
        for (const std::optional<LaneView>& lane : heat.lanes) {
            HeatEdit edit;
            // The penalty comes off the finish so that run plus penalty is 7000 hundredths for
            // either lane: without a penalty the finish is start + 7000, with a penalty of 200 it
            // is start + 6800. Both lanes must hold a crew.
            edit.finishCs = OptCs(start + 7000 - lane->penaltyCs);
            recordHeatEdit(file->db(), heat.heat, *lane, edit);
        }
        // No crew is passed, so the tie stays undecided and the heat card can offer the decision.
        setHeatDecision(file->db(), category, heat.heat, std::nullopt, QString());
    }

    // Every heat of the first stage whose crews are known, the better seed a second faster.
    void raceFirstStage(CategoryId category, int heats)
    {
        const std::optional<ParallelView> view = parallelView(file->db(), category);
        ASSERT_TRUE(view.has_value());
        int raced = 0;
        for (const HeatView& heat : view->heats) {
            // The count goes up only for a ready heat of the first stage, since the earlier
            // conditions stop the test before raced++. With heats = 5 the sixth ready heat finds
            // raced at 5 and is passed over.
            if (heat.round != u"stage1"_s || heat.state != HeatState::Ready || raced++ >= heats)
                continue;
            const Cs start = parseClockCs(heat.plannedTime).value_or(0);
            for (std::size_t side = 0; side < 2; ++side) {
                HeatEdit edit;
                // The time follows from the seed alone: seed 9 runs 6500 + 360 = 6860 hundredths
                // and seed 24 runs 6500 + 960 = 7460, so the smaller seed number wins whatever the
                // pairing.
                edit.finishCs = OptCs(start + 6500 + heat.lanes[side]->seed * 40);
                recordHeatEdit(file->db(), heat.heat, *heat.lanes[side], edit);
            }
        }
    }
};

void save(QWidget* window, const QString& dir, const QString& name, const QString& theme)
{
    // Queued updates and pending events run first, or the picture could show the state before the
    // last change.
    runQueued();
    QCoreApplication::processEvents();
    // The parts join into names such as parallel-stale-heats-light.png. A failed write is reported
    // without ending the test, so the remaining pictures are still taken.
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(window, name + u'-' + theme);
}

void scrollTo(QScrollArea* scroll, QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QCoreApplication::processEvents();
    // The position is measured inside the scrolled content, so it does not depend on where the
    // page stands now. A widget at y = 500 puts the bar at 488, leaving 12 px above it; a result
    // below 0 or past the end is held to the bar's range.
    scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
    runQueued();
}

TEST_F(ParallelScreenshotTest, BracketOf32InBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    // mkpath also succeeds for a folder that is already there, so a second run writes into the
    // same place.
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo(60);
    const CategoryId men = listCategories(db()).front().id;
    std::optional<ParallelView> view = parallelView(db(), men);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->seeds.size(), 32u);
    // The final A and the final B tie; the final A is decided on screen below.
    tie(men, view->heats.back());
    tie(men, view->heats[view->heats.size() - 2]);
    // Heat numbers are part of the card names, so they are kept for finding both finals on screen.
    // The last heat is final A and the one before it final B.
    const int finalA = view->heats.back().heat;
    const int finalB = view->heats[view->heats.size() - 2].heat;

    host->layout()->setContentsMargins(0, 0, 0, 0);
    auto* screen = host->add(new ui::ParallelScreen(*ctx, *file, {}));
    host->get()->resize(1360, 800);
    ASSERT_TRUE(host->show());
    runQueued();
    screen->showCategory(men);
    runQueued();
    // The button is looked up inside the card of final A because the name heatDecide_0 carries the
    // side but not the heat.
    auto* decide = host->get()->findChild<QWidget*>(u"heatCard_%1"_s.arg(finalA))->findChild<QPushButton*>(u"heatDecide_0"_s);
    ASSERT_NE(decide, nullptr);
    decide->click();
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"disciplinePage"_s);
    ASSERT_NE(page, nullptr);
    ui::BracketFigures* figures = screen->heatsPanel()->figures();

    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        runQueued();
        // The previous theme left the page scrolled to the finals, so each pass starts again from
        // the top.
        page->verticalScrollBar()->setValue(0);
        save(host->get(), dir, u"parallel-seeding"_s, name);
        scrollTo(page, host->get()->findChild<QWidget*>(u"seedingTable"_s));
        save(host->get(), dir, u"parallel-seeding-table"_s, name);
        scrollTo(page, host->get()->findChild<QWidget*>(u"heatsPanel"_s));
        save(host->get(), dir, u"parallel-bracket"_s, name);
        scrollTo(page, host->get()->findChild<QWidget*>(u"heatCard_1"_s));
        save(host->get(), dir, u"parallel-heats"_s, name);
        // Final B was tied but not decided, so it still waits for the secretary while final A
        // already has its decision.
        scrollTo(page, host->get()->findChild<QWidget*>(u"heatCard_%1"_s.arg(finalB)));
        save(host->get(), dir, u"parallel-finals-decision"_s, name);
        figures->zoom(2);
        runQueued();
        ASSERT_NE(figures->zoomWindow(), nullptr);
        // The zoomed figure has a window of its own, so that window is grabbed instead of the
        // host. It is closed before the next theme, which opens it afresh.
        save(figures->zoomWindow(), dir, u"parallel-zoom"_s, name);
        figures->closeZoom();
    }
    ui::applyTheme(*qApp, ui::Theme::Light);
}

TEST_F(ParallelScreenshotTest, FirstStageOf40CrewCategoryInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo(40);
    const CategoryId men = listCategories(db()).front().id;
    ASSERT_EQ(listCrews(db(), men).size(), 40u);
    // Only the best 24 of the sprint race the parallel sprint: 8 straight into
    // a second stage of 16, 16 in the first stage.
    const std::vector<CrewId> seeds = bracketSeeds(db(), men);
    // The loop below starts at index 24, so at least 24 seeds must exist. The list was read before
    // participation changes, so its order holds while crews are taken out.
    ASSERT_GE(seeds.size(), 24u);
    for (std::size_t i = 24; i < seeds.size(); ++i)
        setParticipation(db(), seeds[i], kParallel, false);
    const StartOrderSettings settings = loadStartOrderSettings(db(), kParallel, men).value_or(parallelStartDefaults());
    buildBracketFromSprint(db(), men, settings.firstStart, settings.intervalMinutes, settings.startDate);
    const std::vector<StaleHeat> stale = staleHeats(db(), men);
    // The demo's bracket already had results, so rebuilding it must leave stale heats; without
    // them the first picture would have nothing to show.
    ASSERT_FALSE(stale.empty());

    host->layout()->setContentsMargins(0, 0, 0, 0);
    auto* screen = host->add(new ui::ParallelScreen(*ctx, *file, {}));
    host->get()->resize(1360, 800);
    ASSERT_TRUE(host->show());
    runQueued();
    screen->showCategory(men);
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"disciplinePage"_s);
    ASSERT_NE(page, nullptr);
    ui::BracketFigures* figures = screen->heatsPanel()->figures();

    // The stale heats as the rebuild left them, then reset and the first stage half raced.
    ui::applyTheme(*qApp, ui::Theme::Light);
    scrollTo(page, host->get()->findChild<QWidget*>(u"heatsPanel"_s));
    // Taken in one theme only: the reset that follows removes this state, so the theme loop could
    // not show it again.
    save(host->get(), dir, u"parallel-stale-heats"_s, u"light"_s);
    resetStaleHeats(db(), men);
    // Runs after the reset because it looks for ready heats in a freshly read view. Sixteen crews
    // make eight heats, so racing five leaves three still to race.
    raceFirstStage(men, 5);
    runQueued();
    ASSERT_NE(figures->stage1(), nullptr);
    ASSERT_TRUE(figures->stage1()->isVisible());

    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        runQueued();
        page->verticalScrollBar()->setValue(0);
        save(host->get(), dir, u"parallel-first-stage-seeding"_s, name);
        scrollTo(page, host->get()->findChild<QWidget*>(u"leftOutHeading"_s));
        save(host->get(), dir, u"parallel-left-out"_s, name);
        scrollTo(page, host->get()->findChild<QWidget*>(u"heatsPanel"_s));
        save(host->get(), dir, u"parallel-first-stage-bracket"_s, name);
        scrollTo(page, host->get()->findChild<QWidget*>(u"roundHeading_stage1"_s));
        save(host->get(), dir, u"parallel-first-stage-heats"_s, name);
        figures->zoom(1);
        runQueued();
        ASSERT_NE(figures->zoomWindow(), nullptr);
        save(figures->zoomWindow(), dir, u"parallel-first-stage-zoom"_s, name);
        figures->closeZoom();
    }
    ui::applyTheme(*qApp, ui::Theme::Light);
}

} // namespace
} // namespace plyx::test
