#include "cli/Cli.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // PDF documents take their fonts from a GUI application; offscreen lets
    // the tool run without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return plyx::runCli(QCoreApplication::arguments().mid(1), out, err);
}
