#pragma once

// Stand-ins for the screens not built yet: each shows its title and the ways
// on that the navigation allows, so the whole flow can be walked.
//
// Object names: "placeholderScreen" (with the property screenName),
// "placeholderTitleLabel", "placeholderSubtitleLabel", and per button
// "finishWizardButton", "openDiscipline_<id>Button", "openReportsButton",
// "openChiefReportButton", "openJudgeCertificatesButton", "backButton".

#include "ui/app/Screen.h"

class QWidget;

namespace plyx::ui {

QWidget* placeholderScreen(const Screen& screen, const Navigation& nav, QWidget* parent = nullptr);

} // namespace plyx::ui
