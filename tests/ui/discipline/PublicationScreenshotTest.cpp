// A tour of the discipline screen's publication and export cards in each
// state of the protocol, both themes: run with PLYXORA_SCREENSHOTS=<folder>
// and open the PNG files written there. Without the variable it is skipped.

#include "ui/SetupTestSupport.h"

#include "ui/ScreenshotSupport.h"
#include "core/demo.h"
#include "core/entities.h"
#include "core/publication.h"
#include "data/CompetitionSchema.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/screens/discipline/DisciplineScreen.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Photographs the publication card in three protocol states under two themes, six pictures in all.
// The test publishes and approves categories of a demo competition through the core functions,
// opens one discipline screen, and switches category and theme on it. Nothing is compared with a
// reference picture: the checks are that the widgets exist, the files are saved and the interface
// font is in use. openDemo() must run first, since the rest works on the file it opens.
class PublicationScreenshotTest : public SetupScreenFixture {
protected:
    void openDemo()
    {
        // The schema has to exist before the demo data is filled in. The finished database is then
        // exported, written under its uid where the storage looks for it, and opened like a stored
        // competition.
        Database demo;
        ensureCurrent(demo, kKindCompetition, competitionMigrations());
        fillDemoCompetition(demo, DemoOptions{4, 60, 7, true});
        const QString name = readCompetition(demo).uid + u".plyx"_s;
        writeFile(storage->competitionPath(name), demo.exportImage());
        file = storage->openCompetition(name);
    }
};

TEST_F(PublicationScreenshotTest, PublicationAndExportCardsInEveryState)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    // An unset variable and an empty one both give an empty string, so both skip the test.
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));
    openDemo();
    const std::vector<Category> categories = listCategories(db());
    ASSERT_GE(categories.size(), 3u);
    // Draft, preliminary with automatic approval, official after an approval.
    const QString at = ctx->now();
    publishProtocol(db(), PublishRequest{u"sprint"_s, categories[1].id, ProtocolStatus::Preliminary, at, 30, true, u"Опубликован предварительный протокол"_s});
    publishProtocol(db(), PublishRequest{u"sprint"_s, categories[2].id, ProtocolStatus::Preliminary, at, 20, false, u"Опубликован предварительный протокол"_s});
    // Category 2 is published first and approved afterwards, which gives its journal and versions
    // something to show. Category 0 is left without a publication and serves as the draft.
    approveProtocol(db(), u"sprint"_s, categories[2].id, ctx->clock());

    host->layout()->setContentsMargins(0, 0, 0, 0);
    auto* screen = host->add(new ui::DisciplineScreen(*ctx, *file, u"sprint"_s, {}));
    host->get()->resize(1360, 720);
    ASSERT_TRUE(host->show());
    runQueued();
    auto* page = host->get()->findChild<QScrollArea*>(u"disciplinePage"_s);
    ASSERT_NE(page, nullptr);

    const std::pair<CategoryId, QString> states[] = {
        {categories[0].id, u"draft"_s}, {categories[1].id, u"preliminary"_s}, {categories[2].id, u"official"_s}};
    for (const ui::Theme theme : {ui::Theme::Light, ui::Theme::Dark}) {
        const QString themeName = ui::themeSettingValue(theme);
        SCOPED_TRACE(themeName.toStdString());
        ui::applyTheme(*qApp, theme);
        for (const auto& [category, state] : states) {
            screen->showCategory(category);
            runQueued();
            // Looked up again after each switch, so no pointer to the card is kept across
            // showCategory().
            auto* panel = host->get()->findChild<QWidget*>(u"publicationPanel"_s);
            ASSERT_NE(panel, nullptr);
            for (const char* toggle : {"publicationVersionsToggle", "publicationJournalToggle"}) {
                // The isChecked() test matters in the second theme: a section still open from the
                // first would be closed by another click.
                auto* button = panel->findChild<QAbstractButton*>(QString::fromLatin1(toggle));
                if (button && button->isVisible() && !button->isChecked() && state == u"official"_s)
                    button->click();
            }
            runQueued();
            QCoreApplication::processEvents();
            // Pending layout has to be done before the position is read. The card lands 12 pixels
            // below the top edge, or lower if the page cannot scroll that far.
            page->verticalScrollBar()->setValue(panel->mapTo(page->widget(), QPoint(0, 0)).y() - 12);
            runQueued();
            QCoreApplication::processEvents();
            const QString name = u"discipline-publication-"_s + state + u'-' + themeName;
            EXPECT_TRUE(host->get()->grab().save(dir + u'/' + name + u".png"_s)) << name.toStdString();
            expectInterfaceFont(host->get(), name);
        }
    }
    // The theme belongs to the application object, which later tests in the same process share.
    ui::applyTheme(*qApp, ui::Theme::Light);
}

} // namespace
} // namespace plyx::test
