/*
 * Registers the bundled font files from the Qt resources, one set per loader. Each loader keeps
 * the family name in a function-local static, so later calls repeat the first call's answer, an
 * empty one included.
 */
#include "assets/fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace plyx::assets {
namespace {

// One file that fails to register makes the whole set answer empty, though the files before it
// stay registered. Otherwise the last family reported wins.
QString registerAll(const QStringList& files)
{
    QString family;
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file);
        if (id < 0)
            return {};
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    return family;
}

} // namespace

QString loadInterfaceFont()
{
    static const QString family = [] {
        const QStringList files = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("GolosText-*.ttf")});
        return files.isEmpty() ? QString() : registerAll(files);
    }();
    return family;
}

QString loadDocumentFont()
{
    static const QString family = registerAll({
        QStringLiteral("Roboto-Regular.ttf"),
        QStringLiteral("Roboto-Medium.ttf"),
        QStringLiteral("Roboto-Italic.ttf"),
        QStringLiteral("Roboto-MediumItalic.ttf"),
    });
    return family;
}

QString loadSymbolFont()
{
    static const QString family = registerAll({QStringLiteral("PlyxoraSymbols.ttf")});
    return family;
}

} // namespace plyx::assets
