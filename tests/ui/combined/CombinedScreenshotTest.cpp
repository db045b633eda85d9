// A tour of the combined standing screen in both themes, for a person to
// look at: run with PLYXORA_SCREENSHOTS=<folder> and open the PNG files
// written there. Without the variable the test is skipped.
//
// The demo championship with every result, 60 crews in its first category;
// one crew there has only Н/ФИН, one is disqualified from the event, a few
// earned ranks and the combined protocol is preliminary.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/combined.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/publication.h"
#include "core/runs.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/combined/CombinedScreen.h"
#include "ui/screens/combined/CombinedStandingPanel.h"

#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Fills a demo competition, adds the rare results by hand, then photographs the combined screen in
// each theme. The data must be complete before the screen is built, since the ranks go to the
// leading rows of the standing calculated from those results. Each theme gives eight pictures:
// three at the wide size, four at the narrow one and one of the rule dialog. A picture that cannot
// be written fails the test but does not stop the tour.
class CombinedScreenshotTest : public SetupScreenFixture {
protected:
    // The demo is built in a separate database, exported as a file image and opened through the
    // storage, so the screen works on a competition opened from storage. Assigning file comes
    // last; later database calls are meant for this competition.
    void openDemo()
    {
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{4, 60, 7, true});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
    }

    // Sets no time, so it suits only results that have none, such as "dnf" and "dsq_event".
    void run(CrewId crewId, const QString& discipline, int attempt, const QString& status)
    {
        RunWrite write;
        write.crewId = crewId;
        write.discipline = discipline;
        write.attempt = attempt;
        write.status = status;
        saveRun(db(), write);
    }
};

// The second pass of the event loop handles what the first one posted, such as layout and repaint
// requests, so the picture shows the settled window.
void save(QWidget* window, const QString& dir, const QString& name, const QString& theme)
{
    runQueued();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(window, name + u'-' + theme);
}

// The dialog is a window of its own, so grabbing the main window leaves it out; it is grabbed
// separately and painted on top.
void saveWithDialog(QWidget* window, QWidget* dialog, const QString& dir, const QString& name, const QString& theme)
{
    runQueued();
    QCoreApplication::processEvents();
    QImage composed = window->grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&composed);
        // The dialog's geometry is in screen coordinates: with the window's content at (100, 50)
        // and the dialog at (400, 250), it is painted at (300, 200).
        painter.drawPixmap(window->mapFromGlobal(dialog->geometry().topLeft()), dialog->grab());
    }
    EXPECT_TRUE(composed.save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(dialog, name + u'-' + theme);
}

TEST_F(CombinedScreenshotTest, CombinedStandingInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo();
    const Category men = listCategories(db()).front();
    ASSERT_TRUE(men.disciplines.contains(u"combined"_s));
    const std::vector<Crew> crews = listCrews(db(), men.id);
    ASSERT_EQ(crews.size(), 60u);

    // A crew outside the parallel sprint gets only Н/ФИН everywhere; another
    // is disqualified from the event in the slalom.
    CrewId onlyDnf = 0;
    // No break, so the last matching crew is taken; 0 means none was found.
    for (const Crew& c : crews)
        if (!c.outOfCompetition && !participates(db(), c.id, u"parallel"_s))
            onlyDnf = c.id;
    ASSERT_NE(onlyDnf, 0);
    run(onlyDnf, u"sprint"_s, 1, u"dnf"_s);
    run(onlyDnf, u"slalom"_s, 1, u"dnf"_s);
    run(onlyDnf, u"slalom"_s, 2, u"dnf"_s);
    run(onlyDnf, u"long"_s, 1, u"dnf"_s);
    run(crews[7].id, u"slalom"_s, 1, u"dsq_event"_s);
    // Read only after the runs above are saved, as they can change the order. The first four rows
    // then get the ranks.
    const std::vector<CombinedRow> standing = combinedStanding(db(), men.id);
    const QString ranks[] = {u"МС"_s, u"КМС"_s, u"КМС"_s, u"I"_s};
    for (int i = 0; i < 4; ++i)
        setRankEarned(db(), standing[static_cast<std::size_t>(i)].crewId, u"combined"_s, ranks[i]);
    upsertPublication(db(), u"combined"_s, men.id, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());

    host->layout()->setContentsMargins(0, 0, 0, 0);
    auto* screen = host->add(new ui::CombinedScreen(*ctx, *file, {}));
    host->get()->resize(1360, 760);
    ASSERT_TRUE(host->show());
    runQueued();
    screen->showCategory(men.id);
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"combinedPage"_s);
    ASSERT_NE(page, nullptr);

    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        for (const QSize size : {QSize(1360, 760), QSize(1024, 640)}) {
            const QString suffix = size.width() == 1360 ? QString() : u"-narrow"_s;
            host->get()->resize(size);
            runQueued();
            page->verticalScrollBar()->setValue(0);
            page->horizontalScrollBar()->setValue(0);
            save(host->get(), dir, u"combined-standing"_s + suffix, name);
            // The end of the table: the crews without a place.
            auto* note = host->get()->findChild<QWidget*>(u"combinedNote"_s);
            // Lets pending layout finish, because the note's position is measured next.
            QCoreApplication::processEvents();
            // Puts the note at half height: at y = 900 in a window 760 high the scroll value is
            // 520, so the note appears 380 below the top. The scroll bar limits values outside its
            // range.
            page->verticalScrollBar()->setValue(note->mapTo(page->widget(), QPoint(0, 0)).y() - size.height() / 2);
            save(host->get(), dir, u"combined-standing-end"_s + suffix, name);
            // Only the narrow size needs a further picture, with the table scrolled to its last
            // columns.
            if (!suffix.isEmpty()) {
                auto* table = host->get()->findChild<QAbstractScrollArea*>(u"combinedTable"_s);
                table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
                save(host->get(), dir, u"combined-standing-end-right"_s + suffix, name);
                table->horizontalScrollBar()->setValue(0);
                page->horizontalScrollBar()->setValue(0);
            }
            auto* publication = host->get()->findChild<QWidget*>(u"publicationPanel"_s);
            page->verticalScrollBar()->setValue(publication->mapTo(page->widget(), QPoint(0, 0)).y() - 12);
            save(host->get(), dir, u"combined-publication"_s + suffix, name);
        }
        host->get()->resize(1360, 760);
        runQueued();
        screen->standingPanel()->openNoFinishRule();
        ui::ModalDialog* dialog = screen->standingPanel()->noFinishRuleDialog();
        // The dialog must be on screen before its position and contents are taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        saveWithDialog(host->get(), dialog, dir, u"combined-rule-dialog"_s, name);
        dialog->setOpen(false);
        flushDeferredDeletes();
    }
    // The theme is application-wide, so the tour ends on the light one.
    ui::applyTheme(*qApp, ui::Theme::Light);
}

} // namespace
} // namespace plyx::test
