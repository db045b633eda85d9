/*
 * Loads Qt's Russian texts into the application and makes Russian the default locale.
 */
#include "ui/app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace plyx::ui {

QTranslator* installRussianQtTranslations(QCoreApplication& app)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Set before the load is tried, so the locale stays Russian even when the translation file is
    // not found and null is returned.
    QLocale::setDefault(russian);
    // Owned by the application: translations stay for its whole life.
    auto* translator = new QTranslator(&app);
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace plyx::ui
