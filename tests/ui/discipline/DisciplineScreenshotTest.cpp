// A tour of the discipline screen's start order and results cards in both themes, for a
// person to look at: run with PLYXORA_SCREENSHOTS=<folder> and open the PNG
// files written there. Without the variable the test is skipped.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/publication.h"
#include "core/startlists.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/screens/discipline/DisciplineScreen.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Grabs the window of a discipline screen built on a generated competition and writes the pictures
// as PNG files for the eye. A test reads the output folder from the environment, calls openDemo to
// get a competition file, changes its data where a scene needs it and builds the screen after
// that, so the first picture already shows those changes. It then walks both themes and two window
// sizes; scrollTo brings a part of the page into view and save writes it. The theme belongs to the
// whole application, so both tests end by setting the light one again.
class DisciplineScreenshotTest : public SetupScreenFixture {
protected:
    // The demo championship with 60 crews in each of its four categories.
    void openDemo(bool withResults = false)
    {
        // The demo is filled in a database of its own, then its exported image becomes a file that
        // storage opens, so the screen gets a competition file opened the ordinary way. The tables
        // must be in place before the fill.
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{4, 60, 7, withResults});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
    }
};

void save(QWidget* window, const QString& dir, const QString& name, const QString& theme)
{
    // Queued work and pending events run before the grab, so the picture shows the finished layout
    // and not a half-updated one.
    runQueued();
    QCoreApplication::processEvents();
    // A picture that cannot be written fails the test but does not stop it: the remaining pictures
    // are still made.
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(window, name + u'-' + theme);
}

void scrollTo(QScrollArea* scroll, QWidget* widget)
{
    // Pending layout changes are applied first, or the position read below would be a stale one.
    QCoreApplication::processEvents();
    // The target's top is measured in the scrolled content and 12 pixels are left above it: a top
    // at 500 gives the value 488. The scroll bar clamps values outside its range, so a target near
    // the end of the page lands lower in the view.
    scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
    runQueued();
}

TEST_F(DisciplineScreenshotTest, StartOrderCardInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    // An unset and an empty variable are treated alike, and the skip comes before any folder or
    // file is created.
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo();
    const std::vector<Category> categories = listCategories(db());
    ASSERT_GE(categories.size(), 2u);
    const Category& men = categories[0];
    const Category& women = categories[1];
    ASSERT_EQ(listCrews(db(), men.id).size(), 60u);

    // Two crews given one start time, one crew out of the sprint.
    std::vector<StartListEntry> list = loadStartList(db(), u"sprint"_s, men.id);
    // The edits below reach up to index 9. The list is read once, so both indexes refer to the
    // order before the edits.
    ASSERT_GE(list.size(), 10u);
    // The fifth crew takes the fourth one's start time, which gives the warnings block
    // photographed below something to report.
    ASSERT_TRUE(setStartTime(db(), u"sprint"_s, men.id, list[4].crewId, list[3].startTime, StartAttempt::First));
    setParticipation(db(), list[9].crewId, u"sprint"_s, false);
    // The women's sprint is approved: its card is locked.
    upsertPublication(db(), u"sprint"_s, women.id, kResultProtocol, ProtocolStatus::Official, ctx->now());

    host->layout()->setContentsMargins(0, 0, 0, 0);
    auto* screen = host->add(new ui::DisciplineScreen(*ctx, *file, u"sprint"_s, {}));
    host->get()->resize(1360, 720);
    ASSERT_TRUE(host->show());
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"disciplinePage"_s);
    ASSERT_NE(page, nullptr);

    // Two themes, two sizes and four scenes make 16 files.
    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        for (const QSize size : {QSize(1360, 720), QSize(1024, 640)}) {
            // The wide window adds nothing to the name; the 1024 pixel one gives names such as
            // discipline-locked-narrow followed by the theme.
            const QString suffix = size.width() == 1360 ? QString() : u"-narrow"_s;
            host->get()->resize(size);
            // The previous pass ended on the women's card, so the men's is chosen again before the
            // first picture.
            screen->showCategory(men.id);
            runQueued();
            page->verticalScrollBar()->setValue(0);
            save(host->get(), dir, u"discipline-start-order"_s + suffix, name);
            // The widget is looked up again after the switch of category, so the pointer belongs
            // to the card shown now.
            scrollTo(page, host->get()->findChild<QWidget*>(u"startOrderWarnings"_s));
            save(host->get(), dir, u"discipline-start-table"_s + suffix, name);
            scrollTo(page, host->get()->findChild<QWidget*>(u"nonParticipatingHeading"_s));
            save(host->get(), dir, u"discipline-not-taking-part"_s + suffix, name);
            screen->showCategory(women.id);
            runQueued();
            ASSERT_TRUE(screen->isLocked());
            save(host->get(), dir, u"discipline-locked"_s + suffix, name);
        }
    }
    ui::applyTheme(*qApp, ui::Theme::Light);
}

TEST_F(DisciplineScreenshotTest, ResultsCardInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo(true);
    // A copy, since the vector returned by listCategories is gone after this statement.
    const Category men = listCategories(db()).front();
    ASSERT_EQ(listCrews(db(), men.id).size(), 60u);

    host->layout()->setContentsMargins(0, 0, 0, 0);
    auto* screen = host->add(new ui::DisciplineScreen(*ctx, *file, u"sprint"_s, {}));
    host->get()->resize(1360, 720);
    ASSERT_TRUE(host->show());
    runQueued();
    screen->showCategory(men.id);
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"disciplinePage"_s);
    auto* results = host->get()->findChild<QWidget*>(u"resultsPanel"_s);
    auto* note = host->get()->findChild<QWidget*>(u"resultsNote"_s);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(results, nullptr);

    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        for (const QSize size : {QSize(1360, 720), QSize(1024, 640)}) {
            const QString suffix = size.width() == 1360 ? QString() : u"-narrow"_s;
            host->get()->resize(size);
            runQueued();
            scrollTo(page, results);
            save(host->get(), dir, u"discipline-results"_s + suffix, name);
            scrollTo(page, note);
            // Scrolling to the note puts it near the top edge; a quarter of the window height is
            // then given back (180 pixels of 720, 160 of 640) so that the end of the table above
            // it is in the picture too.
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() - size.height() / 4);
            save(host->get(), dir, u"discipline-results-end"_s + suffix, name);
        }
    }
    ui::applyTheme(*qApp, ui::Theme::Light);
}

} // namespace
} // namespace plyx::test
