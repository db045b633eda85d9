#include "ui/app/ScreenFactory.h"

#include "ui/app/Placeholders.h"
#include "ui/screens/CompetitionsListScreen.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/registry/RegistryScreen.h"
#include "ui/screens/setup/CompetitionDashboard.h"
#include "ui/screens/setup/NewCompetitionWizard.h"

namespace plyx::ui {

QWidget* buildScreen(const Screen& screen, AppContext& ctx, const Navigation& nav, QWidget* parent)
{
    switch (screen.name) {
    case ScreenName::List:
        return new CompetitionsListScreen(ctx, CompetitionsListScreen::Callbacks{nav.competitionOpened, nav.registryRequested},
                                          parent);
    case ScreenName::Registry:
        return new RegistryScreen(ctx, parent);
    case ScreenName::Wizard:
        return new NewCompetitionWizard(ctx, *screen.file, nav.wizardFinished, parent);
    case ScreenName::Dashboard:
        return new CompetitionDashboard(ctx, *screen.file,
                                        CompetitionDashboard::Callbacks{nav.disciplineOpened, nav.reportsOpened}, parent);
    case ScreenName::Discipline:
        // The parallel sprint and the combined standing have screens of their own, still to come.
        if (screen.disciplineId == QStringLiteral("parallel") || screen.disciplineId == QStringLiteral("combined"))
            return placeholderScreen(screen, nav, parent);
        return new DisciplineScreen(ctx, *screen.file, screen.disciplineId, nav.back, parent);
    default:
        return placeholderScreen(screen, nav, parent);
    }
}

} // namespace plyx::ui
