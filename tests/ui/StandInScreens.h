#pragma once

// Bare pages standing in for the real screens in the tests of the root and
// the window: each offers, as buttons, exactly the requests its screen may
// make, so the navigation can be walked without building the real screens.
//
// Object names: "standInScreen" (with the property screenName), and per
// button "finishWizardButton", "openDiscipline_<id>Button",
// "openReportsButton", "openChiefReportButton",
// "openJudgeCertificatesButton", "backButton".

#include "core/vocabulary.h"
#include "ui/app/Screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace plyx::test {

inline QWidget* standInScreen(const ui::Screen& screen, const ui::Navigation& nav, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("standInScreen"));
    page->setProperty("screenName", ui::screenNameText(screen.name));
    auto* row = new QHBoxLayout(page);
    const auto add = [&](const QString& name, std::function<void()> request) {
        auto* button = new QPushButton(name, page);
        button->setObjectName(name);
        QObject::connect(button, &QPushButton::clicked, page, [request] {
            if (request)
                request();
        });
        row->addWidget(button);
    };
    switch (screen.name) {
    case ui::ScreenName::Wizard:
        add(QStringLiteral("finishWizardButton"), nav.wizardFinished);
        break;
    case ui::ScreenName::Dashboard:
        for (const Discipline& d : disciplines())
            add(QStringLiteral("openDiscipline_%1Button").arg(d.id), [open = nav.disciplineOpened, id = d.id] {
                if (open)
                    open(id);
            });
        add(QStringLiteral("openReportsButton"), nav.reportsOpened);
        break;
    case ui::ScreenName::Reports:
        add(QStringLiteral("backButton"), nav.back);
        add(QStringLiteral("openChiefReportButton"), nav.chiefReportOpened);
        add(QStringLiteral("openJudgeCertificatesButton"), nav.judgeCertificatesOpened);
        break;
    case ui::ScreenName::ChiefReport:
    case ui::ScreenName::JudgeCertificates:
    case ui::ScreenName::Discipline:
        add(QStringLiteral("backButton"), nav.back);
        break;
    default:
        break;
    }
    return page;
}

} // namespace plyx::test
