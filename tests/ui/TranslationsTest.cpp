// Qt's own texts read in Russian once the program has started.

#include "ui/app/Translations.h"

#include <QPushButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace plyx::ui {
namespace {

// Installs the Russian translator, builds a dialog button box and compares its captions and a
// month name with the expected words. The translator must come first, because the buttons take
// their texts when created. The texts are copied before the translator and the default locale are
// undone, and checked last.
TEST(TranslationsTest, StandardButtonsReadInRussian)
{
    QTranslator* translator = installRussianQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's Russian translations are missing: install the Debian package "
                                      "qt6-translations-l10n (scripts/setup.sh does)";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    QString close = box.button(QDialogButtonBox::Close)->text();
    const QString monthName = QLocale().standaloneMonthName(3);

    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(QLocale::c());

    // Captions may carry "&" marking the shortcut letter.
    EXPECT_EQ(cancel.remove(u'&'), QStringLiteral("Отмена"));
    EXPECT_EQ(close.remove(u'&'), QStringLiteral("Закрыть"));
    EXPECT_EQ(monthName, QStringLiteral("март"));
}

} // namespace
} // namespace plyx::ui
