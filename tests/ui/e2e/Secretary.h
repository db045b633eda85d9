#pragma once

// A secretary at the real main window: finds widgets by their object names,
// types with the keyboard, answers the host's dialogs through the scripted
// dialog service and lets virtual time pass. Each method is one step a
// secretary takes on a screen; the scenario reads as a list of them.

#include "ui/UiTestSupport.h"

#include "support/FakeDialogService.h"
#include "ui/app/AppRoot.h"
#include "ui/app/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace plyx::test {

class Secretary {
public:
    Secretary(std::function<ui::AppRoot*()> root, FakeDialogService& dialogs)
        : m_root(std::move(root)), m_dialogs(dialogs)
    {
    }

    ui::AppRoot& root() const { return *m_root(); }
    FakeDialogService& dialogs() const { return m_dialogs; }

    // The one visible widget of that name in the window (screens left behind
    // are deleted first); null, with a failure, when there is none.
    template <typename W = QWidget>
    W* find(const QString& name, QWidget* within = nullptr) const
    {
        flushDeferredDeletes();
        QWidget* scope = within ? within : static_cast<QWidget*>(m_root());
        W* visible = nullptr;
        for (W* w : scope->findChildren<W*>(name)) {
            if (w->isVisible())
                visible = w;
        }
        EXPECT_NE(visible, nullptr) << "no visible " << name.toStdString();
        return visible;
    }

    void click(const QString& name, QWidget* within = nullptr) const
    {
        auto* button = find<QAbstractButton>(name, within);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        runQueued();
        flushDeferredDeletes();
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QTest::keyClick(target, key, modifiers);
        runQueued();
    }

    // Key by key into whatever has the keyboard (Latin and Cyrillic alike).
    static void type(const QString& text)
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        typeText(target, text);
        runQueued();
    }

    // The field gets the keyboard, loses what it held and receives the keys.
    static void retype(QWidget* field, const QString& text);

    QString shownScreen() const { return ui::screenNameText(root().screen().name); }

private:
    std::function<ui::AppRoot*()> m_root;
    FakeDialogService& m_dialogs;
};

inline void Secretary::retype(QWidget* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(focusByTab(field));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    typeText(field, text);
    runQueued();
}

} // namespace plyx::test
