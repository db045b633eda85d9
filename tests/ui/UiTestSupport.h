#pragma once

// Shared pieces of the widget tests: a shown, active host window to put
// controls in, and finders that fail the test instead of returning null.

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace plyx::test {

// A top-level window of a given size holding the widgets under test in a
// vertical layout. Shown and active, so focus and key events behave as on a
// desktop.
class HostWindow {
public:
    explicit HostWindow(QSize size = QSize(1000, 700))
        : m_window(std::make_unique<QWidget>())
    {
        m_window->setObjectName(QStringLiteral("hostWindow"));
        m_layout = new QVBoxLayout(m_window.get());
        m_window->resize(size);
    }

    QWidget* get() const { return m_window.get(); }
    QVBoxLayout* layout() const { return m_layout; }

    template <typename W>
    W* add(W* widget)
    {
        m_layout->addWidget(widget);
        return widget;
    }

    // Shows and activates the window; false when it never became active.
    [[nodiscard]] bool show()
    {
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

private:
    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* m_layout = nullptr;
};

// Deletes what deleteLater() scheduled.
inline void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives keyboard focus the way Tab would and waits until it arrived. A
// widget that already has it (the first one of a freshly activated window)
// gets it anew, so it sees the focus-in a Tab brings.
[[nodiscard]] inline bool focusByTab(QWidget* widget)
{
    if (widget->hasFocus())
        widget->clearFocus();
    widget->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 1000);
}

// Types text key by key into the widget. QTest::keyClicks only knows
// Latin-1; Cyrillic letters go as key events carrying their text.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs the event loop until queued calls (refresh requests) have been
// delivered.
inline void runQueued()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace plyx::test
