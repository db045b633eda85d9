#pragma once

// The two looks of the program. One style sheet per theme carries every
// colour, so widgets never hard-code one: they name what they are through
// dynamic properties and object names, and the sheet colours them. Switching
// the theme restyles every open widget in place.
//
// Hooks the sheet understands (set them with QObject::setProperty or
// setObjectName; change a property after the widget is shown only through
// repolish()):
//   plyxRole = "muted"        muted text (captions of secondary information)
//   plyxRole = "hint"         smaller muted text below a form caption
//   plyxRole = "caption"      form field caption
//   plyxRole = "heading"      screen or card heading
//   plyxRole = "card"         a surface (white / dark card) with a border
//   plyxRole = "danger"       text in the danger colour
//   plyxRole = "success"      text in the success colour
//   plyxRole = "warning"      a warning box (warning background and text)
//   plyxRole = "preformatted" monospace block, e.g. an error text
//   kind = "primary"|"danger" on a QPushButton: filled primary / danger button
//   invalid = true            red border on an input
//   issueLevel = "error"|"warning"   an issue line (red / amber tint)
//   QWidget#topBar with QLabel/QPushButton/QToolButton inside it: the top bar
//   plyxRole = "saveDot"      the small green dot of the top bar
//   plyxRole = "toast", toastKind = "info"|"error": a notification

#include <QColor>
#include <QString>

class QLabel;

class QApplication;
class QWidget;

namespace plyx::ui {

enum class Theme { Light, Dark };

// The main colour roles of a theme.
struct ThemePalette {
    QColor page;
    QColor surface;
    QColor text;
    QColor muted;
    QColor border;
    QColor primary;
    QColor danger;
    QColor success;
    QColor warningBackground;
    QColor warningText;
    QColor topBarBackground;
    QColor topBarText;
};

const ThemePalette& themePalette(Theme theme);

// The settings value "dark" selects the dark theme; anything else, including
// an empty (missing) value, the light one.
Theme themeFromSetting(const QString& stored);
// "light" or "dark", as written to the settings store.
QString themeSettingValue(Theme theme);

// The whole style sheet of a theme.
QString themeStyleSheet(Theme theme);

// Switches the whole application to the theme: the Fusion style, a matching
// QPalette, the theme's style sheet and the interface font (Golos Text,
// 15 px, falling back to the system sans-serif). Safe to call again.
void applyTheme(QApplication& app, Theme theme);
// The theme last applied (Light before any).
Theme currentTheme();
// Colours of the theme last applied, for the few things drawn in code.
const ThemePalette& currentPalette();

// Re-applies the style sheet to a widget after one of its dynamic
// properties changed.
void repolish(QWidget* widget);

// A widget drawn as a card of the style sheet, named for tests.
void makeCard(QWidget* card, const QString& objectName);
// The bold title line of a card.
QLabel* cardTitle(const QString& text, const QString& objectName, QWidget* card);

} // namespace plyx::ui
