// The modal window: its caller decides when it closes, its form starts
// afresh on every opening, and its size follows the window it covers.

#include "ui/controls/ModalDialog.h"

#include "core/vocabulary.h"
#include "ui/controls/AutocompleteField.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <cstdlib>

namespace plyx::ui {
namespace {

using test::HostWindow;

// Opens one ModalDialog over a shown window of 1280 by 800 and checks who closes it, how long its
// contents live and what size it takes. The fixture gives it a close handler, which counts
// requests and obeys them only when closeOnRequest is set, and a content factory, which builds a
// new form and counts its runs in builds. Tests open it with openAndWait and look widgets up by
// name after each opening, since a pointer from an earlier one may refer to a form that is gone.
class ModalDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.show());
        dialog = new ModalDialog(host.get());
        dialog->setTitle(QStringLiteral("Новый спортсмен"));
        dialog->setOnClose([this] {
            ++closeRequests;
            if (closeOnRequest)
                dialog->setOpen(false);
        });
        dialog->setContentFactory([this] {
            ++builds;
            auto* body = new QWidget;
            auto* layout = new QVBoxLayout(body);
            auto* name = new QLineEdit(body);
            name->setObjectName(QStringLiteral("lastNameEdit"));
            // Read when the factory runs, so a test has to set initialName before it opens the
            // dialog or calls rebuild.
            name->setText(initialName);
            layout->addWidget(name);
            auto* region = new AutocompleteField(body);
            region->setObjectName(QStringLiteral("regionEdit"));
            region->setOptions(federalSubjects());
            layout->addWidget(region);
            // Neither button gets a parent here; both are handed over in the Content, whose last
            // member names the one that Enter presses by default.
            auto* cancel = new QPushButton(QStringLiteral("Отмена"));
            cancel->setObjectName(QStringLiteral("cancelButton"));
            // Cancel closes the dialog directly and does not pass through the close handler, so it
            // leaves closeRequests unchanged.
            QObject::connect(cancel, &QPushButton::clicked, dialog, [this] { dialog->setOpen(false); });
            auto* save = new QPushButton(QStringLiteral("Сохранить"));
            save->setObjectName(QStringLiteral("saveButton"));
            QObject::connect(save, &QPushButton::clicked, dialog, [this] { ++saves; });
            return ModalDialog::Content{body, {cancel, save}, save};
        });
    }

    void TearDown() override
    {
        // Deleted while the host still stands: a deleted child leaves its parent's list, so the
        // host does not delete it again. The flush then carries out deletions that closing may
        // have put off.
        delete dialog;
        test::flushDeferredDeletes();
    }

    bool openAndWait()
    {
        dialog->setOpen(true);
        // The tests send keys and check focus, which needs an active window and not just a visible
        // one. Gives false if the activation does not come in time.
        return QTest::qWaitForWindowActive(dialog);
    }

    template <typename W>
    W* find(const char* name)
    {
        // Null when there is no such child, which a later test uses to show that the footer is
        // absent.
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }

    HostWindow host{QSize(1280, 800)};
    ModalDialog* dialog = nullptr;
    int closeRequests = 0;
    bool closeOnRequest = false;
    int builds = 0;
    int saves = 0;
    QString initialName;
};

TEST_F(ModalDialogTest, EscapeAndCloseButtonOnlyAskTheCaller)
{
    ASSERT_TRUE(openAndWait());
    auto* closeButton = find<QToolButton>("modalCloseButton");
    ASSERT_NE(closeButton, nullptr);
    EXPECT_EQ(closeButton->text(), QStringLiteral("✕"));
    EXPECT_EQ(closeButton->accessibleName(), QStringLiteral("Закрыть"));
    EXPECT_EQ(find<QLabel>("modalTitleLabel")->text(), QStringLiteral("Новый спортсмен"));

    auto* name = find<QLineEdit>("lastNameEdit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 1000)); // the first field takes the keyboard
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 1);
    // closeOnRequest is still false, so the handler only counted and the dialog has to stay.
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(closeButton, Qt::LeftButton);
    EXPECT_EQ(closeRequests, 2);
    EXPECT_TRUE(dialog->isVisible());

    // A close from the window manager is a request too.
    dialog->close();
    EXPECT_EQ(closeRequests, 3);
    EXPECT_TRUE(dialog->isVisible());

    // The same Escape as before, but now the handler answers with setOpen(false), and only that
    // closes the window.
    closeOnRequest = true;
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 4);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ModalDialogTest, EscapeWithASuggestionListOpenOnlyHidesTheList)
{
    ASSERT_TRUE(openAndWait());
    auto* region = find<AutocompleteField>("regionEdit");
    ASSERT_TRUE(test::focusByTab(region));
    test::typeText(region, QStringLiteral("мос"));
    ASSERT_TRUE(region->isListShown());
    // The list belongs to the modal window, so it is usable over it.
    EXPECT_EQ(region->popup()->parentWidget(), dialog);
    // The list uses up the first Escape, so the dialog hears nothing; the second finds no list and
    // becomes a close request.
    QTest::keyClick(region, Qt::Key_Escape);
    EXPECT_FALSE(region->isListShown());
    EXPECT_EQ(closeRequests, 0);
    QTest::keyClick(region, Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 1);
}

TEST_F(ModalDialogTest, ContentsExistOnlyWhileOpenAndStartAfresh)
{
    initialName = QStringLiteral("Иванов");
    ASSERT_TRUE(openAndWait());
    // Turns null when the edit is deleted, which later tells whether the old form is really gone.
    QPointer<QLineEdit> name = find<QLineEdit>("lastNameEdit");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Иванов"));
    // An edit that is never saved; it must not come back at the next opening.
    name->setText(QStringLiteral("Петров"));

    find<QPushButton>("cancelButton")->click(); // closes from inside its own signal
    EXPECT_FALSE(dialog->isOpen());
    // The body is dropped at once, but the button is still in the middle of its signal, so the
    // widgets themselves may live until deferred deletes run. That is why name is checked after
    // the flush.
    EXPECT_EQ(dialog->body(), nullptr);
    test::flushDeferredDeletes();
    EXPECT_FALSE(name);

    initialName = QStringLiteral("Сидоров");
    ASSERT_TRUE(openAndWait());
    // One run of the factory for each opening.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(find<QLineEdit>("lastNameEdit")->text(), QStringLiteral("Сидоров"));

    // A different record while open: rebuilt with its values.
    initialName = QStringLiteral("Козлов");
    dialog->rebuild();
    test::flushDeferredDeletes();
    EXPECT_EQ(builds, 3);
    // With two edits of this name, the lookup below could return the old one.
    ASSERT_EQ(dialog->findChildren<QLineEdit*>(QStringLiteral("lastNameEdit")).size(), 1);
    EXPECT_EQ(find<QLineEdit>("lastNameEdit")->text(), QStringLiteral("Козлов"));
}

TEST_F(ModalDialogTest, DimsTheWindowWhileOpen)
{
    // Samples one pixel near the corner of a fresh picture of the host. The dialog is a window of
    // its own and does not appear in that picture, so only the dimming can change it.
    auto brightness = [&] { return host.get()->grab().toImage().pixelColor(5, 5).lightness(); };
    const int before = brightness();
    ASSERT_TRUE(openAndWait());
    // Lightness runs from 0 to 255, so a drop of more than 40 is plainly visible and no rounding
    // effect.
    EXPECT_LT(brightness(), before - 40);
    QWidget* overlay = host.get()->findChild<QWidget*>(QStringLiteral("modalDimOverlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), host.get()->rect());
    EXPECT_TRUE(dialog->isModal());
    dialog->setOpen(false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(brightness(), before);
}

TEST_F(ModalDialogTest, EnterPressesTheFocusedButtonOrTheDefaultOne)
{
    ASSERT_TRUE(openAndWait());
    auto* name = find<QLineEdit>("lastNameEdit");
    ASSERT_TRUE(test::focusByTab(name));
    // The line edit has no use for Return, so it ends at the default button, which is save.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(saves, 1);

    auto* save = find<QPushButton>("saveButton");
    save->setEnabled(false);
    // A disabled default button is not pressed, and the count stays at 1.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(saves, 1);

    auto* cancel = find<QPushButton>("cancelButton");
    ASSERT_TRUE(test::focusByTab(cancel));
    // The focused button is pressed in place of the default one.
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(ModalDialogTest, WidthFollowsTheWindow)
{
    // A window of 1280 gives 760, or 1100 for a wide dialog. Narrower windows bring the width
    // down, to 736 for 800 and to 960 for a wide one in 1000, so the dialog stays inside the
    // window.
    EXPECT_EQ(ModalDialog::widthFor(1280, false), 760);
    EXPECT_EQ(ModalDialog::widthFor(800, false), 736);
    EXPECT_EQ(ModalDialog::widthFor(1280, true), 1100);
    EXPECT_EQ(ModalDialog::widthFor(1000, true), 960);
    // Seventy percent of the window height: 0.7 × 800 = 560.
    EXPECT_EQ(ModalDialog::maxBodyHeightFor(800), 560);

    ASSERT_TRUE(openAndWait());
    EXPECT_EQ(dialog->width(), 760);
    // An open dialog takes its new width at once, without being opened again.
    dialog->setWide(true);
    EXPECT_EQ(dialog->width(), 1100);
    host.get()->resize(1000, 700);
    // The dialog follows through an event, so its width may lag behind the resize call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->width() == 960; }, 1000));
    // Centred over the window.
    const QPoint windowCentre = host.get()->mapToGlobal(host.get()->rect().center());
    // Two pixels of play, since centres are rounded to whole pixels when widths are odd or even.
    EXPECT_LE(std::abs(dialog->geometry().center().x() - windowCentre.x()), 2);
    EXPECT_LE(std::abs(dialog->geometry().center().y() - windowCentre.y()), 2);
}

TEST_F(ModalDialogTest, TallBodyScrollsWithinSeventyPercentOfTheWindow)
{
    int bodyHeight = 100;
    // Replaces the fixture's factory. It reads bodyHeight by reference, so the second opening
    // builds a taller body.
    dialog->setContentFactory([&] {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("tallBody"));
        body->setMinimumHeight(bodyHeight);
        return ModalDialog::Content{body, {}, nullptr};
    });
    ASSERT_TRUE(openAndWait());
    auto* scroll = find<QScrollArea>("modalBodyScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_LT(scroll->height(), 560);
    // A body of 100 fits, so the scroll area stays between 100 and 560 and does not claim the full
    // allowance.
    EXPECT_GE(scroll->height(), 100);
    EXPECT_EQ(find<QWidget>("modalFooter"), nullptr); // no footer without buttons

    dialog->setOpen(false);
    bodyHeight = 3000;
    ASSERT_TRUE(openAndWait());
    // Looked up again because the earlier pointer belongs to the previous opening.
    scroll = find<QScrollArea>("modalBodyScroll");
    EXPECT_EQ(scroll->height(), 560);
    EXPECT_LT(dialog->height(), 800);
    // The body of 3000 is cut to 560, and a scroll range above 0 makes the rest reachable.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace plyx::ui
