#include "ui/app/MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace plyx::ui {

MainWindow::MainWindow(HostServices host, AppRoot::Options options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Плайксора"));
    resize(kInitialWidth, kInitialHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_root = new AppRoot(host, std::move(options), this);
    column->addWidget(m_root);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Everything here is synchronous: when this returns, both files are
    // written (or failed to be) and the lock is gone.
    m_root->prepareWindowClose();
    event->accept();
}

} // namespace plyx::ui
