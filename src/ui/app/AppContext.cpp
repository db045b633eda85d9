#include "ui/app/AppContext.h"

#include <stdexcept>

namespace plyx::ui {

void missingAppContext()
{
    throw std::logic_error("AppContext не подключён");
}

} // namespace plyx::ui
