#pragma once

// Which widget shows which screen. The one place that knows the screen
// classes; the root only asks for "the widget of this screen".

#include "ui/app/AppContext.h"
#include "ui/app/Screen.h"

class QWidget;

namespace plyx::ui {

// The widget of `screen` (any but `closing`, which the root draws itself).
// May throw when the screen cannot read what it shows.
QWidget* buildScreen(const Screen& screen, AppContext& ctx, const Navigation& nav, QWidget* parent);

} // namespace plyx::ui
