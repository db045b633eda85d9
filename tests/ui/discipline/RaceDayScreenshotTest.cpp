// A tour of the race-day dialogs and the slalom results for a person to look
// at: the penalty dialog, the gate editor, the line-up dialog, the preview of
// a pasted column of times, the substitutions history and the slalom results
// with their attempt tabs, in both themes at 1360 × 720 and 1024 × 640. Run
// with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there.
// Without the variable the test is skipped.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/lineups.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/LineupDialog.h"
#include "ui/screens/discipline/PasteTimes.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

using Column = ui::ResultsModel::Column;

// Opens race-day dialogs and results tables on a demo competition and saves a picture of each for
// every mix of theme and window size. SetUp() prepares the file or skips; a test then builds its
// screen once and hands tour() a function that scrolls, opens a dialog, saves and closes it again.
// Since the same screen serves all four passes, that function must leave it as it found it. The
// suffix it receives keeps the pictures of different passes from overwriting one another.
class RaceDayScreenshotTest : public SetupScreenFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, because the storage and the host used below come from it.
        SetupScreenFixture::SetUp();
        dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
        // Skipping inside SetUp() also keeps the test body from running, so the tests need no
        // check of their own.
        if (dir.isEmpty())
            GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
        ASSERT_TRUE(QDir().mkpath(dir));
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{4, 60, 7, true});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
        men = listCategories(db()).front().id;
    }

    ui::DisciplineScreen* makeScreen(const QString& discipline)
    {
        host->layout()->setContentsMargins(0, 0, 0, 0);
        // The screen is sized and shown before the category is chosen, so the pictures start from
        // a window that is already laid out.
        auto* screen = host->add(new ui::DisciplineScreen(*ctx, *file, discipline, {}));
        host->get()->resize(1360, 720);
        EXPECT_TRUE(host->show());
        runQueued();
        screen->showCategory(men);
        runQueued();
        return screen;
    }

    // The window with the open dialog drawn over it where it stands.
    void save(const QString& name, ui::ModalDialog* dialog = nullptr)
    {
        runQueued();
        QCoreApplication::processEvents();
        QWidget* window = host->get();
        // Grabbing the window leaves out a dialog that is a window of its own. The dialog is
        // therefore grabbed separately and painted at its screen position, converted to the
        // window's coordinates.
        QPixmap shot = window->grab();
        if (dialog && dialog->isVisible()) {
            QPainter painter(&shot);
            painter.drawPixmap(window->mapFromGlobal(dialog->geometry().topLeft()), dialog->grab());
        }
        EXPECT_TRUE(shot.save(dir + u'/' + name + u".png"_s)) << name.toStdString();
        expectInterfaceFont(window, name);
        if (dialog && dialog->isVisible())
            expectInterfaceFont(dialog, name);
    }

    void scrollTo(QWidget* widget)
    {
        auto* page = host->get()->findChild<QScrollArea*>(u"disciplinePage"_s);
        ASSERT_NE(page, nullptr);
        // Layout must settle first, or the position read would be out of date. A widget at y = 500
        // scrolls the page to 488; a negative result is held at the scroll bar's minimum.
        QCoreApplication::processEvents();
        page->verticalScrollBar()->setValue(widget->mapTo(page->widget(), QPoint(0, 0)).y() - 12);
        runQueued();
    }

    // Presses Enter on the crew's button cell ("Штрафы", "Состав") of row `row`.
    void pressCell(ui::ResultsPanel* results, int row, Column column)
    {
        QTableView* table = results->table();
        // The key goes to the table and acts on its current cell, so focus and current index are
        // set before Return is sent.
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(table->model()->index(row, ui::ResultsModel::sectionOf(column)));
        QTest::keyClick(table, Qt::Key_Return);
        runQueued();
    }

    // Every picture in both themes and both sizes.
    template <typename Shoot>
    void tour(Shoot shoot)
    {
        // Two themes by two sizes make four calls. The suffix is "-" and the theme name at 1360
        // pixels, with "-narrow" in front of it at 1024.
        for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
            const QString themeName = ui::themeSettingValue(theme);
            SCOPED_TRACE(themeName.toStdString());
            ui::applyTheme(*qApp, theme);
            for (const QSize size : {QSize(1360, 720), QSize(1024, 640)}) {
                host->get()->resize(size);
                runQueued();
                shoot((size.width() == 1360 ? QString() : u"-narrow"_s) + u'-' + themeName);
            }
        }
        // Puts the light theme back for later tests, as the application object outlives this one.
        ui::applyTheme(*qApp, ui::Theme::Light);
    }

    QString dir;
    // Filled in SetUp() with the first category listed; makeScreen() shows this category.
    CategoryId men = 0;
};

TEST_F(RaceDayScreenshotTest, SprintDialogsAndThePastePreview)
{
    // A substitution in the sprint: the history section has a row.
    std::optional<Crew> withReserve;
    // The check on withReserve keeps the first crew found with a reserve, although the loops run
    // on to the end.
    for (const Crew& crew : listCrews(db(), men))
        for (const CrewMember& m : crew.members)
            if (m.isReserve && !withReserve)
                withReserve = crew;
    ASSERT_TRUE(withReserve);
    // The search cannot come back empty, because the crew was picked for having a reserve.
    const QString reserve = std::find_if(withReserve->members.begin(), withReserve->members.end(),
                                         [](const CrewMember& m) { return m.isReserve; })
                                ->athlete.id;
    substitute(db(), SubstitutionRequest{withReserve->id, u"sprint"_s, withReserve->members.front().athlete.id, reserve,
                                         ctx->now(), u"Травма плеча"_s, kBoardApproval});

    ui::DisciplineScreen* screen = makeScreen(u"sprint"_s);
    ui::ResultsPanel* results = screen->resultsPanel();
    ASSERT_NE(results, nullptr);
    auto* toggle = host->get()->findChild<QAbstractButton*>(u"resultsSubstitutionsToggle"_s);
    ASSERT_NE(toggle, nullptr);
    // Clicked once, outside the tour: a click in each pass would fold the section up again every
    // second time.
    toggle->click();

    tour([&](const QString& suffix) {
        scrollTo(toggle);
        save(u"discipline-substitutions"_s + suffix);

        scrollTo(results);
        pressCell(results, 2, Column::Penalties);
        // A failed assertion here ends this pass of the lambda only; tour() goes on to the next
        // size or theme.
        ASSERT_TRUE(results->penaltyDialog()->isOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
        save(u"discipline-penalty-dialog"_s + suffix, results->penaltyDialog());
        // Closed before the next step, so that the following key press reaches the table and the
        // next picture shows one dialog.
        results->penaltyDialog()->setOpen(false);

        pressCell(results, 3, Column::Lineup);
        ASSERT_TRUE(results->lineupDialog()->isOpen());
        save(u"discipline-lineup-dialog"_s + suffix, results->lineupDialog());
        results->lineupDialog()->setOpen(false);

        // Five pasted lines start at row 4 and so run to row 8. They mix a decimal comma, a
        // decimal point, a time without a fraction and the word "сход", which gives the preview
        // different kinds of line to show.
        const QModelIndex finish =
            results->table()->model()->index(4, ui::ResultsModel::sectionOf(Column::Finish));
        results->pasteTimes(finish, u"14:21:05,37\r\n14:23:11,02\r\nсход\r\n14:27:40.5\r\n14:29:02\r\n"_s);
        ASSERT_TRUE(results->pastePreviewDialog()->isOpen());
        save(u"discipline-paste-preview"_s + suffix, results->pastePreviewDialog());
        // The preview is closed without confirming it, so the next pass can paste the same text
        // again.
        results->pastePreviewDialog()->setOpen(false);
    });
}

TEST_F(RaceDayScreenshotTest, SlalomResultsWithAttemptTabsAndTheGateEditor)
{
    ui::DisciplineScreen* screen = makeScreen(u"slalom"_s);
    ui::ResultsPanel* results = screen->resultsPanel();
    ASSERT_NE(results, nullptr);
    auto* summary = host->get()->findChild<QWidget*>(u"slalomSummary"_s);
    ASSERT_NE(summary, nullptr);

    tour([&](const QString& suffix) {
        for (const int attempt : {1, 2}) {
            // Both attempts are drawn in one table, so the attempt is chosen before scrolling and
            // saving.
            results->showAttempt(attempt);
            scrollTo(results);
            save(u"discipline-slalom-attempt%1"_s.arg(attempt) + suffix);
        }
        scrollTo(summary);
        save(u"discipline-slalom-summary"_s + suffix);

        // The loop above ended on attempt 2; going back to attempt 1 fixes which run the gate
        // editor opens for.
        results->showAttempt(1);
        scrollTo(results);
        pressCell(results, 1, Column::Penalties);
        ASSERT_TRUE(results->penaltyDialog()->isOpen());
        save(u"discipline-gate-editor"_s + suffix, results->penaltyDialog());
        results->penaltyDialog()->setOpen(false);
    });
}

} // namespace
} // namespace plyx::test
