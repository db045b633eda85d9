#pragma once

// Checks the screenshot tours make on every picture they take: the
// interface font reaches every widget, whatever the platform's theme sets
// for particular widget classes (the tours also run under a real X server).

#include "UiTestSupport.h"

#include <QFontInfo>
#include <QWidget>

#include <gtest/gtest.h>

namespace plyx::test {

inline const QString kInterfaceFamily = QStringLiteral("Golos Text");

// Every shown widget inside `root` (and root) draws with the interface font;
// the monospace error blocks are the one exception.
inline void expectInterfaceFont(const QWidget* root, const QString& where)
{
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets << child;
    int wrong = 0;
    for (const QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->property("plyxRole").toString() == QStringLiteral("preformatted"))
            continue;
        const QString family = QFontInfo(widget->font()).family();
        if (family != kInterfaceFamily && ++wrong <= 5)
            ADD_FAILURE() << where.toStdString() << ": " << widget->metaObject()->className() << " \""
                          << widget->objectName().toStdString() << "\" draws in " << family.toStdString();
    }
    EXPECT_EQ(wrong, 0) << where.toStdString();
}

} // namespace plyx::test
