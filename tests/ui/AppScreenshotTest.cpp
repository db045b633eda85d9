// A tour of the whole window in both themes, for a person to look at: run
// with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there.
// Without the variable the test is skipped.

#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ToastStack.h"
#include "ui/screens/CompetitionsListScreen.h"

#include "UiTestSupport.h"
#include "data/DatabaseFile.h"
#include "data/StorageService.h"
#include "host/AccessRule.h"
#include "host/QtFileService.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/FaultyFileService.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>

namespace plyx::ui {
namespace {

struct Sample {
    const char16_t* title;
    const char* status;
    const char* start;
    const char* end;
    const char16_t* river;
    const char16_t* locality;
};

// Competitions as the secretary would keep them.
void fillFolder(HostServices host)
{
    StorageService storage{FileSystemBridge(*host.files)};
    storage.init();
    const Sample samples[] = {
        {u"Чемпионат России по рафтингу", "ЧР", "2024-07-10", "2024-07-14", u"Белая", u"Каменномостский"},
        {u"Кубок Карелии", "other", "2024-06-01", "2024-06-02", u"Шуя", u"Петрозаводск"},
        {u"Первенство Свердловской области среди юниоров", "other", "2024-05-18", "", u"Чусовая", u""},
        {u"", "other", "", "", u"", u""},
    };
    for (const Sample& s : samples) {
        auto file = storage.createCompetition();
        file->db().run(QStringLiteral("UPDATE competition SET title = ?, status = ?, date_start = ?, date_end = ?, "
                                      "river = ?, locality = ? WHERE id = 1"),
                       {QString::fromUtf16(s.title), QString::fromLatin1(s.status),
                        *s.start ? Value(QString::fromLatin1(s.start)) : Value(),
                        *s.end ? Value(QString::fromLatin1(s.end)) : Value(), QString::fromUtf16(s.river),
                        QString::fromUtf16(s.locality)});
        file->close();
    }
}

void save(QWidget* window, const QString& dir, const QString& name, const QString& theme, bool settle = true)
{
    if (settle)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(dir + u'/' + name + u'-' + theme + QStringLiteral(".png"))) << name.toStdString();
}

bool clickNamed(QWidget* root, const QString& name)
{
    auto* button = root->findChild<QAbstractButton*>(name);
    if (!button || !button->isVisible())
        return false;
    button->click();
    test::flushDeferredDeletes();
    return true;
}

TEST(AppScreenshotTest, WindowTourInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    ASSERT_TRUE(QDir().mkpath(dir));

    test::TempHome home;
    QTemporaryDir settings;
    auto rule = std::make_shared<AccessRule>();
    QtFileService files(rule);
    test::FaultyFileService faulty(files);
    test::FakeDialogService dialogs;
    test::FakeShellService shell;
    const HostServices host{&faulty, &dialogs, &shell};
    fillFolder(host);

    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        const QString name = themeSettingValue(theme);
        AppRoot::Options options;
        options.settingsFile = settings.filePath(QStringLiteral("settings.ini"));
        MainWindow window(host, options);
        AppRoot* root = window.root();
        root->setTheme(theme);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        auto* list = qobject_cast<CompetitionsListScreen*>(root->screenWidget());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->list().has_value(); }, 3000));
        save(&window, dir, QStringLiteral("app-list"), name);

        list->openCompetition(list->list()->items.front().fileName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::Dashboard; }, 3000));
        root->toast(QStringLiteral("Протокол сохранён"));
        root->toast(QStringLiteral("Экипаж №3 заявлен дважды (II.2.6)\nИсправьте состав"), ToastKind::Error);
        root->toast(QStringLiteral("Соревнование удалено в корзину"), ToastKind::Info,
                    ToastAction{QStringLiteral("Открыть папку"), [] {}});
        save(&window, dir, QStringLiteral("app-dashboard"), name);

        // A failing save: the indicator turns red and offers a retry.
        faulty.inject(test::FaultyFileService::Op::Write, [] {
            test::FaultyFileService::Fault fault;
            fault.pathSuffix = QStringLiteral(".plyx.tmp");
            return fault;
        }());
        root->openCompetition()->db().run(QStringLiteral("UPDATE competition SET organizer = 'x' WHERE id = 1"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return root->openCompetition()->getSaveState().status == SaveStatus::Error; }, 3000));
        save(&window, dir, QStringLiteral("app-save-error"), name);
        faulty.clearFaults();

        for (const char* button : {"openReportsButton", "openChiefReportButton"}) {
            ASSERT_TRUE(clickNamed(root, QString::fromLatin1(button))) << button;
        }
        save(&window, dir, QStringLiteral("app-chief-report"), name);
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backButton")));
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backButton")));
        ASSERT_TRUE(clickNamed(root, QStringLiteral("openDiscipline_parallelButton")));
        save(&window, dir, QStringLiteral("app-discipline"), name);

        ASSERT_TRUE(clickNamed(root, QStringLiteral("backToListButton")));
        ASSERT_EQ(root->screen().name, ScreenName::Closing);
        save(&window, dir, QStringLiteral("app-closing"), name, false); // before the file is closed
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 3000));

        auto* again = qobject_cast<CompetitionsListScreen*>(root->screenWidget());
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return again->list().has_value(); }, 3000));
        again->createCompetition(QStringLiteral("standard"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::Wizard; }, 3000));
        save(&window, dir, QStringLiteral("app-wizard"), name);
        ASSERT_TRUE(clickNamed(root, QStringLiteral("backToListButton")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->screen().name == ScreenName::List; }, 3000));

        window.close();
    }

    // The fatal screen: the Documents folder is a file.
    const QString blocker = home.path() + QStringLiteral("/blocked");
    test::writeFile(blocker, "x");
    qputenv("PLYXORA_HOME", QFile::encodeName(blocker));
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        QTemporaryDir settings;
        AppRoot::Options options;
        options.settingsFile = settings.filePath(QStringLiteral("settings.ini"));
        MainWindow window(host, options);
        window.root()->setTheme(theme);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        save(&window, dir, QStringLiteral("app-fatal"), themeSettingValue(theme));
    }
    qputenv("PLYXORA_HOME", QFile::encodeName(home.path()));
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

} // namespace
} // namespace plyx::ui
