// The real dialogs, driven the way a user would: a timer finds the modal
// dialog once it is up and presses a button or picks a file. The tests check
// what comes back, what the dialog showed, and that a picked path becomes
// writable through the file service of the same host.

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/FileService.h"
#include "host/HostServices.h"
#include "host/QtDialogService.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace plyx {
namespace {

using test::TempHome;

// Calls `act` with the modal dialog of type T once it shows. Gives up (and
// rejects whatever is modal, so the test cannot hang) after five seconds.
template <typename T>
void whenModal(std::function<void(T*)> act)
{
    // On the heap because whenModal() returns before the dialog opens. Whichever branch ends the
    // wait, success or timeout, releases both objects.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    // The dialog call blocks the test in its own event loop, and the ticks arrive inside that
    // loop. whenModal() therefore has to be called before the call that opens the dialog.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act)] {
        // Null while nothing is modal; qobject_cast then gives null too, and the tick just waits
        // for the next one.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(modal)) {
            // Stopped before `act` runs, so a tick during the action cannot handle the same dialog
            // twice. The timer is still emitting its signal here, hence deleteLater() rather than
            // delete.
            timer->stop();
            timer->deleteLater();
            delete clock;
            act(dialog);
        } else if (clock->elapsed() > 5000) {
            ADD_FAILURE() << "the expected dialog never showed";
            timer->stop();
            timer->deleteLater();
            delete clock;
            // Cast to QDialog and not to T: the modal widget may be a dialog of an unexpected
            // kind, and rejecting it lets the blocked service call return.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    timer->start(10);
}

// Compares the full text, so a label carrying a mnemonic ampersand would not match. Returns null
// when no button fits, and the caller must then close the box itself.
QAbstractButton* buttonLabelled(QMessageBox* box, const QString& label)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

// Dialogs and files are taken from one host, which is what lets a path picked in a dialog become
// writable through `services.files`. `services` is initialised from `host`, so it has to stay
// declared after it.
class QtDialogServiceTest : public ::testing::Test {
protected:
    TempHome home;
    QtHostServices host;
    HostServices services = host.services();
};

TEST_F(QtDialogServiceTest, MessageDialogAnswersWithThePressedLabel)
{
    const struct {
        const char* name;
        MessageButtons buttons;
        QStringList shown; // as the user sees them
    } cases[] = {
        {"preset yes/no", MessageButtons::yesNo(), {QStringLiteral("Да"), QStringLiteral("Нет")}},
        {"single OK", MessageButtons::ok(QStringLiteral("Понятно")), {QStringLiteral("Понятно")}},
        {"OK/Cancel", MessageButtons::okCancel(QStringLiteral("Удалить"), QStringLiteral("Отмена")),
         {QStringLiteral("Удалить"), QStringLiteral("Отмена")}},
        {"Yes/No/Cancel",
         MessageButtons::yesNoCancel(QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"),
                                     QStringLiteral("Отмена")),
         {QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}},
    };
    // Each label gets a dialog of its own, because a press closes the box: 2 + 1 + 2 + 3 = 8
    // dialogs over the four cases.
    for (const auto& c : cases) {
        for (const QString& press : c.shown) {
            SCOPED_TRACE(std::string(c.name) + " pressing " + press.toStdString());
            QStringList seen;
            // Capturing by reference works because messageDialog() returns only after the box is
            // closed, while `seen` and `press` are still in scope.
            whenModal<QMessageBox>([&](QMessageBox* box) {
                for (QAbstractButton* button : box->buttons())
                    seen.append(button->text());
                if (QAbstractButton* button = buttonLabelled(box, press)) {
                    button->click();
                } else {
                    ADD_FAILURE() << "no button labelled " << press.toStdString();
                    // The watcher has already stopped by now, so without this the box would stay
                    // open and messageDialog() would never return.
                    box->reject();
                }
            });
            EXPECT_EQ(services.dialogs->messageDialog(QStringLiteral("Удалить соревнование?"),
                                                      QStringLiteral("Плайксора"), MessageKind::Warning, c.buttons),
                      press);
            // QMessageBox arranges its buttons by the platform's layout, not by the order in which
            // they were given. Sorting both lists checks which labels are shown and leaves their
            // order open.
            seen.sort();
            QStringList expected = c.shown;
            expected.sort();
            EXPECT_EQ(seen, expected);
        }
    }
}

TEST_F(QtDialogServiceTest, ClosingAMessageDialogAnswersWithTheLastButton)
{
    // `answer` is the last label of each set. A single OK has no other choice, so closing it
    // answers the same as pressing it.
    const struct {
        MessageButtons buttons;
        QString answer;
    } cases[] = {
        {MessageButtons::yesNo(), QStringLiteral("Нет")},
        {MessageButtons::ok(QStringLiteral("Хорошо")), QStringLiteral("Хорошо")},
        {MessageButtons::okCancel(QStringLiteral("Удалить"), QStringLiteral("Отмена")), QStringLiteral("Отмена")},
        {MessageButtons::yesNoCancel(QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")),
         QStringLiteral("Отмена")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Closes the window without pressing a button. QMessageBox ignores a close request when it
        // has no escape button, so the service's box must have one in every case of this table.
        whenModal<QMessageBox>([](QMessageBox* box) { box->close(); });
        EXPECT_EQ(services.dialogs->messageDialog(QStringLiteral("?"), QStringLiteral("Плайксора"),
                                                  MessageKind::Info, c.buttons),
                  c.answer);
    }
}

TEST_F(QtDialogServiceTest, MessageDialogShowsTitleTextAndKind)
{
    const struct {
        MessageKind kind;
        QMessageBox::Icon icon;
    } cases[] = {
        {MessageKind::Info, QMessageBox::Information},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        QString title;
        QString text;
        // Starts with a value that no case expects, so a handler that did not run cannot pass for
        // a correct icon.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // The box is opened with a single OK, so the first button is the only one and pressing
            // it ends the dialog.
            box->buttons().front()->click();
        });
        // The line break must reach the box unchanged. The returned label is ignored here; the
        // tests above cover it.
        services.dialogs->messageDialog(QStringLiteral("Строка 1\nСтрока 2"), QStringLiteral("Плайксора"), c.kind,
                                        MessageButtons::ok(QStringLiteral("OK")));
        EXPECT_EQ(title, QStringLiteral("Плайксора"));
        EXPECT_EQ(text, QStringLiteral("Строка 1\nСтрока 2"));
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(QtDialogServiceTest, SaveDialogSuggestsABareNameInDocumentsAndGrantsThePick)
{
    // Two things are derived here: the folder comes from the bare suggested name, and ".pdf" is
    // added to the name typed without it.
    const QString expected = QDir::cleanPath(home.path()) + QStringLiteral("/Протокол спринт.pdf");
    QStringList filters;
    QString startFolder;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Filters and start folder are read before selectFile() replaces the suggested name.
        filters = dialog->nameFilters();
        startFolder = dialog->directory().absolutePath();
        dialog->selectFile(QStringLiteral("Протокол спринт")); // typed without the extension
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });
    const std::optional<QString> picked = services.dialogs->saveDialog(
        QStringLiteral("Сохранить протокол"), {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}},
        QStringLiteral("Протокол.pdf"));

    // The filter name and its extension are joined into Qt's form: "PDF" with "pdf" becomes "PDF
    // (*.pdf)".
    EXPECT_EQ(filters, QStringList{QStringLiteral("PDF (*.pdf)")});
    EXPECT_EQ(startFolder, QDir::cleanPath(home.path()));
    // Fatal on purpose: the next lines dereference `picked`, which is undefined for an empty
    // optional.
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, expected);
    // Outside the application folder, yet writable now that the user chose it.
    services.files->writeFile(*picked, "%PDF");
    EXPECT_EQ(test::readFile(expected), QByteArray("%PDF"));
    // The grant covers the picked file alone. A neighbour in the same folder is still refused.
    EXPECT_THROW(services.files->writeFile(home.path() + QStringLiteral("/другой.pdf"), "x"), Error);
}

TEST_F(QtDialogServiceTest, CancelledDialogsReturnNothingAndGrantNothing)
{
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(services.dialogs->saveDialog(QStringLiteral("Сохранить"), {}, home.path() + QStringLiteral("/a.pdf")));

    // A watcher serves one dialog and then deletes itself, so the second dialog needs a new one.
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(services.dialogs->openDialog(QStringLiteral("Открыть"), {}, home.path(), false, false).isEmpty());

    // Asks the rule directly. Neither the suggested file nor the start folder may become writable
    // just because a dialog mentioned it.
    EXPECT_FALSE(host.accessRule()->isGranted(home.path() + QStringLiteral("/a.pdf")));
    EXPECT_FALSE(host.accessRule()->isGranted(QDir::cleanPath(home.path())));
}

TEST_F(QtDialogServiceTest, OpenDialogReturnsThePickedFileWithItsFilters)
{
    const QString file = QDir::cleanPath(home.path()) + QStringLiteral("/чужое.plyx");
    // The dialog is expected in ExistingFile mode, which accepts only a file that is really there.
    test::writeFile(file, "bytes");
    QStringList filters;
    // AnyFile differs from the expected mode, so the check below also fails if the handler never
    // ran.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });
    const QStringList picked = services.dialogs->openDialog(
        QStringLiteral("Открыть файл соревнования"),
        {{QStringLiteral("Соревнование"), {QStringLiteral("plyx")}}, {QStringLiteral("Все файлы"), {}}},
        home.path(), false, false);

    EXPECT_EQ(picked, QStringList{file});
    // A filter without extensions stands for all files and is shown as "(*)".
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Соревнование (*.plyx)"), QStringLiteral("Все файлы (*)")}));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(services.files->readFile(file), QByteArray("bytes"));
}

TEST_F(QtDialogServiceTest, APickedFolderGrantsWhatIsInside)
{
    const QString folder = QDir::cleanPath(home.path()) + QStringLiteral("/Грамоты");
    // Must exist before the dialog opens, since a folder dialog can only pick one that is there.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        mode = dialog->fileMode();
        dialog->selectFile(folder);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });
    // The last flag asks for a folder instead of a file, which the recorded mode confirms.
    const QStringList picked = services.dialogs->openDialog(QStringLiteral("Папка"), {}, home.path(), false, true);

    EXPECT_EQ(mode, QFileDialog::Directory);
    ASSERT_EQ(picked, QStringList{folder});
    // This file did not exist when the folder was picked, so the grant has to apply to the
    // folder's later contents as well.
    services.files->writeFile(folder + QStringLiteral("/Иванов.docx"), "docx");
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/Иванов.docx")), QByteArray("docx"));
    // The same file name one level up: a folder grant reaches down, not to the parent.
    EXPECT_THROW(services.files->writeFile(home.path() + QStringLiteral("/Иванов.docx"), "x"), Error);
}

} // namespace
} // namespace plyx
