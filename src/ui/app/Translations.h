#pragma once

// Qt's own texts (standard buttons, file dialogs, the context menu of text
// fields, calendar names) in Russian, like the rest of the program.

class QCoreApplication;
class QTranslator;

namespace plyx::ui {

// Installs Qt's Russian translations from the system's Qt translations
// folder and makes Russian the default locale. Gives the installed
// translator (owned by the application), or null when the translation file
// could not be loaded: the texts then stay English, nothing else changes.
QTranslator* installRussianQtTranslations(QCoreApplication& app);

} // namespace plyx::ui
