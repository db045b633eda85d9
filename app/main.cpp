#include "assets/fonts.h"
#include "host/HostServices.h"
#include "data/SaveWorker.h"
#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "ui/app/SessionEnd.h"
#include "ui/app/Translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plyxora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Плайксора"));
    QApplication::setApplicationVersion(QStringLiteral("0.4.0"));
    QApplication::setOrganizationName(QStringLiteral("plyx"));
    plyx::assets::loadInterfaceFont();
    plyx::ui::installRussianQtTranslations(app);

    plyx::QtHostServices host;
    plyx::ui::AppRoot::Options options;
    // Saves write on a thread of their own: a slow drive never stalls typing.
    options.storage.saveWorker = plyx::threadSaveWorker();
    plyx::ui::MainWindow window(host.services(), std::move(options));
    host.setDialogParent(&window);
    // Logout or shutdown closes the window as its close button does.
    plyx::ui::SessionEnd sessionEnd(&window);
    window.show();
    return QApplication::exec();
}
