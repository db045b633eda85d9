#pragma once

// The program's one window: "Плайксора", 1360 × 720 at first, with the
// system's own frame. It holds the AppRoot; a close request first lets the
// root write both files and give the competition's lock back, and only then
// lets the window go.

#include "ui/app/AppRoot.h"

#include <QWidget>

namespace plyx::ui {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 1360;
    static constexpr int kInitialHeight = 720;

    explicit MainWindow(HostServices host, AppRoot::Options options = {}, QWidget* parent = nullptr);

    AppRoot* root() const { return m_root; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppRoot* m_root = nullptr;
};

} // namespace plyx::ui
