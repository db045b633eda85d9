#pragma once

// Keyboard helpers for forms: secretaries move through a form with Enter and
// start typing without reaching for the mouse.

class QWidget;

namespace plyx::ui {

// Makes Enter move to the next field of the container when no control has
// handled the key itself. The fields are, in focus-chain (Tab) order, the
// container's single-line text inputs and spin boxes that are enabled and
// shown, and its drop-downs that are enabled. When the focused field is one
// of them and not the last, Enter is consumed and focus moves on as Tab
// would (selecting the next input's text). On the last field and on a
// multi-line text box Enter keeps its ordinary effect; on a push or tool
// button it presses the button, as on a web page (Qt buttons outside
// dialogs would ignore it).
// Attaching twice to the same container has no further effect.
void advanceOnEnter(QWidget* container);

// Gives the widget keyboard focus the first time it is shown (at once when
// it already is).
void autoFocusOnShow(QWidget* widget);

} // namespace plyx::ui
