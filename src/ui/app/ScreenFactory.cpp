#include "ui/app/ScreenFactory.h"

#include "ui/app/Placeholders.h"
#include "ui/screens/CompetitionsListScreen.h"

namespace plyx::ui {

QWidget* buildScreen(const Screen& screen, AppContext& ctx, const Navigation& nav, QWidget* parent)
{
    switch (screen.name) {
    case ScreenName::List:
        return new CompetitionsListScreen(ctx, CompetitionsListScreen::Callbacks{nav.competitionOpened, nav.registryRequested},
                                          parent);
    default:
        return placeholderScreen(screen, nav, parent);
    }
}

} // namespace plyx::ui
