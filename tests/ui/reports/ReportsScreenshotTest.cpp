// A tour of the reports menu, the chief judge's report and the judges'
// certificates in both themes, for a person to look at: run with
// PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there. Without
// the variable the test is skipped.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/chief_report.h"
#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/screens/reports/ChiefReportScreen.h"
#include "ui/screens/reports/JudgeCertificatesScreen.h"
#include "ui/screens/reports/ReportsMenu.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Adds one step to the shared setup fixture: the demo competition has to be opened before a screen
// built over *file can be added to the host.
class ReportsScreenshotTest : public SetupScreenFixture {
protected:
    // Fills a database of its own, writes its exported image to the path the storage gives for
    // that name, and opens it through the storage. The member file is set last, so nothing may use
    // it before this returns.
    void openDemo()
    {
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{4, 60, 7, true});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
    }
};

// Queued work and pending events run first, so the grab shows the theme, size and scroll position
// set just before. Name and theme are joined with a hyphen. A picture that can't be written is
// recorded by EXPECT and the tour goes on.
void save(QWidget* window, const QString& dir, const QString& name, const QString& theme)
{
    runQueued();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + u".png"_s)) << name.toStdString();
    expectInterfaceFont(window, name + u'-' + theme);
}

// Leaves 12 pixels of space above the card: one at y 400 in the scrolled content sets the bar to
// 388. QScrollBar clamps the value, so a card near either end may sit elsewhere. The ASSERT leaves
// only this helper, not the test that called it.
void scrollTo(QScrollArea* scroll, const QString& card)
{
    // Pending layout work after a resize has to be done before the card's position is read.
    QCoreApplication::processEvents();
    auto* widget = scroll->widget()->findChild<QWidget*>(card);
    ASSERT_NE(widget, nullptr) << card.toStdString();
    scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
    runQueued();
}

TEST_F(ReportsScreenshotTest, ReportScreensInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo();
    // Written before the report screen is created, so its first picture already has these values.
    ChiefReportChanges changes;
    changes.spectators = 250;
    changes.doctorName = u"Лекарев А. Б."_s;
    changes.sportBase = u"Трасса подготовлена, акт готовности подписан 9 июня."_s;
    updateChiefReport(db(), changes);

    host->layout()->setContentsMargins(0, 0, 0, 0);
    host->get()->resize(1360, 760);
    auto* menu = host->add(new ui::ReportsMenu({}));
    ASSERT_TRUE(host->show());
    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        ui::applyTheme(*qApp, theme);
        save(host->get(), dir, u"reports-menu"_s, ui::themeSettingValue(theme));
    }
    // The menu leaves the host before the report is added, so the two never share a picture.
    delete menu;

    auto* report = host->add(new ui::ChiefReportScreen(*ctx, *file, {}));
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"chiefReportPage"_s);
    ASSERT_NE(page, nullptr);
    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString name = ui::themeSettingValue(theme);
        SCOPED_TRACE(name.toStdString());
        ui::applyTheme(*qApp, theme);
        for (const QSize size : {QSize(1360, 760), QSize(1024, 640)}) {
            const QString suffix = size.width() == 1360 ? QString() : u"-narrow"_s;
            host->get()->resize(size);
            runQueued();
            // The previous size or theme ended scrolled to the judges' card; without this the
            // first picture would start there.
            page->verticalScrollBar()->setValue(0);
            save(host->get(), dir, u"chief-report"_s + suffix, name);
            scrollTo(page, u"reportFieldsCard"_s);
            save(host->get(), dir, u"chief-report-fields"_s + suffix, name);
            scrollTo(page, u"reportParticipantsCard"_s);
            save(host->get(), dir, u"chief-report-results"_s + suffix, name);
            scrollTo(page, u"reportJudgesCard"_s);
            save(host->get(), dir, u"chief-report-judges"_s + suffix, name);
        }
    }
    delete report;
    flushDeferredDeletes();

    host->get()->resize(1360, 760);
    auto* certificates = host->add(new ui::JudgeCertificatesScreen(*ctx, *file, {}));
    runQueued();
    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        ui::applyTheme(*qApp, theme);
        save(host->get(), dir, u"judge-certificates"_s, ui::themeSettingValue(theme));
    }
    delete certificates;
    // The theme belongs to the application, not to this test, so it is put back for whatever runs
    // next in the process.
    ui::applyTheme(*qApp, ui::Theme::Light);
}

} // namespace
} // namespace plyx::test
