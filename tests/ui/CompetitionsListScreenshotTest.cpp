// Pictures of the competitions list in both themes, for a person to look at:
// run with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there.
// Without the variable the test is skipped.

#include "CompetitionsListTestSupport.h"
#include "ScreenshotSupport.h"

#include "ui/Theme.h"
#include "ui/screens/TemplateDialog.h"

#include <QPainter>

namespace plyx::ui {
namespace {

using test::Competition;

// Draws the list with the fixture's real files and saves the pictures. The theme and the
// application version belong to the whole process, so TearDown() puts them back for the tests that
// follow.
class CompetitionsListScreenshotTest : public test::CompetitionsListFixture {
protected:
    void SetUp() override
    {
        dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
        // GTEST_SKIP() returns from here, before the base fixture is set up.
        if (dir.isEmpty())
            GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
        ASSERT_TRUE(QDir().mkpath(dir));
        m_version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(u"0.4.0"_s); // as the application sets it
        CompetitionsListFixture::SetUp();
    }

    void TearDown() override
    {
        // TearDown() runs after a skip too. Without a folder the base SetUp() never ran, so there
        // is nothing to take down.
        if (dir.isEmpty())
            return;
        CompetitionsListFixture::TearDown();
        QCoreApplication::setApplicationVersion(m_version);
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    // Makes a new screen for each picture, so files added since the last one are shown.
    void shoot(const QString& name, QSize size)
    {
        makeScreen();
        host->get()->resize(size);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        host->get()->setAutoFillBackground(true);
        waitForList();
        ASSERT_TRUE(host->show());
        test::runQueued();
        EXPECT_TRUE(host->get()->grab().save(dir + u'/' + name + u".png"_s));
        test::expectInterfaceFont(host->get(), name);
    }

    QString dir;
    QString m_version;
};

TEST_F(CompetitionsListScreenshotTest, ListInBothThemes)
{
    // The empty list has to be drawn before the competitions are added, because nothing removes
    // them again.
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        applyTheme(*qApp, theme);
        shoot(u"list-empty-"_s + themeSettingValue(theme), QSize(1200, 640));
    }

    // The four competitions cover a fully filled card, an overlong title with a template, a single
    // date and a card without data. The unreadable file adds the broken card.
    addCompetition(Competition(u"Чемпионат России по рафтингу"_s, u"2024-07-05"_s, u"2024-07-09"_s, u"ЧР"_s,
                               u"р. Мста"_s, u"Опеченский Посад"_s));
    addCompetition(Competition(u"Фестиваль «Горная вода» — открытое первенство Республики Алтай среди юношей и девушек"_s,
                               u"2024-06-14"_s, u"2024-06-16"_s, {}, u"р. Катунь"_s, u"Чемал"_s, u"gornaya-voda"_s));
    addCompetition(Competition(u"Кубок города"_s, u"2024-05-18"_s, {}, u"other"_s, {}, u"Пермь"_s));
    addCompetition(Competition());
    test::writeFile(competitions() + u"/старый-файл.plyx"_s, QByteArray("not a database at all"));

    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        applyTheme(*qApp, theme);
        const QString name = themeSettingValue(theme);
        shoot(u"list-"_s + name, QSize(1280, 960));
        // The keyboard on a card button, to judge the focus frame.
        screen->cards()[1]->duplicateButton()->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(host->get()->grab().save(dir + u"/list-focus-"_s + name + u".png"_s));

        shoot(u"list-narrow-"_s + name, QSize(820, 960));

        screen->showTemplateDialog();
        TemplateDialog* dialog = screen->templateDialog();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        test::expectInterfaceFont(dialog, u"template-dialog"_s);
        // grab() draws the window without the dialog, which is a window of its own, so the dialog
        // is painted over it at its place on the screen.
        QImage composed = host->get()->grab().toImage();
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&composed);
            painter.drawPixmap(host->get()->mapFromGlobal(dialog->geometry().topLeft()), dialog->grab());
        }
        EXPECT_TRUE(composed.save(dir + u"/template-dialog-"_s + name + u".png"_s));
        // The dialog is closed and its deferred deletion run before the next shoot() replaces the
        // screen.
        dialog->setOpen(false);
        test::flushDeferredDeletes();
    }
}

} // namespace
} // namespace plyx::ui
