#pragma once

// "Справки": the way to the chief judge's report and to the judges'
// certificates, each a card that is a button.
//
// Object names: "reportsMenu", "backButton", "reportsTitleLabel",
// "openChiefReportButton", "openJudgeCertificatesButton".

#include <QWidget>

#include <functional>

namespace plyx::ui {

class ReportsMenu : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> back;
        std::function<void()> openChiefReport;
        std::function<void()> openCertificates;
    };

    explicit ReportsMenu(Callbacks callbacks, QWidget* parent = nullptr);

private:
    Callbacks m_callbacks;
};

} // namespace plyx::ui
