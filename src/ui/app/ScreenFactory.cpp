/*
 * Turns a Screen value into a new widget, one case per screen name, and passes on just the
 * callbacks that widget takes. Nothing is kept here: the widget is handed to the caller, and an
 * exception from its constructor passes straight through.
 */
#include "ui/app/ScreenFactory.h"

#include "ui/screens/CompetitionsListScreen.h"
#include "ui/screens/combined/CombinedScreen.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/parallel/ParallelScreen.h"
#include "ui/screens/registry/RegistryScreen.h"
#include "ui/screens/reports/ChiefReportScreen.h"
#include "ui/screens/reports/JudgeCertificatesScreen.h"
#include "ui/screens/reports/ReportsMenu.h"
#include "ui/screens/setup/CompetitionDashboard.h"
#include "ui/screens/setup/NewCompetitionWizard.h"

#include <stdexcept>

namespace plyx::ui {

// The cases that use `screen.file` dereference it untested, so it must be set for every screen
// where holdsFile() is true; only Reports would do without it.
QWidget* buildScreen(const Screen& screen, AppContext& ctx, const Navigation& nav, QWidget* parent)
{
    switch (screen.name) {
    case ScreenName::List:
        return new CompetitionsListScreen(ctx, CompetitionsListScreen::Callbacks{nav.competitionOpened, nav.registryRequested},
                                          parent);
    case ScreenName::Registry:
        // No callback is passed: the way out of the registry is the top bar's BackToList.
        return new RegistryScreen(ctx, parent);
    case ScreenName::Wizard:
        return new NewCompetitionWizard(ctx, *screen.file, nav.wizardFinished, parent);
    case ScreenName::Dashboard:
        return new CompetitionDashboard(ctx, *screen.file,
                                        CompetitionDashboard::Callbacks{nav.disciplineOpened, nav.reportsOpened}, parent);
    case ScreenName::Discipline:
        // Two disciplines have their own screen class. Any other id, such as "sprint", reaches the
        // shared class below, which is told the id.
        if (screen.disciplineId == QStringLiteral("parallel"))
            return new ParallelScreen(ctx, *screen.file, nav.back, parent);
        if (screen.disciplineId == QStringLiteral("combined"))
            return new CombinedScreen(ctx, *screen.file, nav.back, parent);
        return new DisciplineScreen(ctx, *screen.file, screen.disciplineId, nav.back, parent);
    case ScreenName::Reports:
        return new ReportsMenu(ReportsMenu::Callbacks{nav.back, nav.chiefReportOpened, nav.judgeCertificatesOpened},
                               parent);
    case ScreenName::ChiefReport:
        return new ChiefReportScreen(ctx, *screen.file, nav.back, parent);
    case ScreenName::JudgeCertificates:
        return new JudgeCertificatesScreen(ctx, *screen.file, nav.back, parent);
    case ScreenName::Closing:
        break; // the root shows its own
    }
    // Closing arrives here through its break. Throwing means the caller never receives a null
    // widget.
    throw std::logic_error("no screen is built for " + screenNameText(screen.name).toStdString());
}

} // namespace plyx::ui
