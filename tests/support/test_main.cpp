#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ctime>

// Every test binary runs headless, in the C locale, with settings kept in a
// throw-away location so no test reads or writes the developer's own, and
// seven hours east of UTC, so a local time that slips to UTC (or a date
// taken on the wrong side of midnight) shows in the expected values.
int main(int argc, char** argv)
{
    qputenv("TZ", "Asia/Novosibirsk");
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("plyx-tests"));
    QApplication::setApplicationName(QStringLiteral("plyxora-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
