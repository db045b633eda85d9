#include "assets/fonts.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plyxora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Плайксора"));
    QApplication::setApplicationVersion(QStringLiteral("0.4.0"));
    QApplication::setOrganizationName(QStringLiteral("plyx"));

    const QString family = plyx::assets::loadInterfaceFont();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(15);
        QApplication::setFont(font);
    }

    // Placeholder until the application shell lands.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Плайксора"));
    window.resize(1360, 720);
    auto* label = new QLabel(QStringLiteral("Плайксора"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return QApplication::exec();
}
