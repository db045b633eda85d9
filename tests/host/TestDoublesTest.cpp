// The test doubles other layers rely on must behave as documented, or the
// storage and screen tests built on them prove nothing.

#include "host/AccessRule.h"
#include "host/Error.h"
#include "host/QtFileService.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/FaultyFileService.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

namespace plyx {
namespace {

using test::FakeDialogService;
using test::FakeShellService;
using test::FaultyFileService;
using test::TempHome;

using Op = FaultyFileService::Op;

// Exercises the fake dialogs, the fake shell and the fault-injecting file service on their own.
// Dialog answers and faults are set up before the call they affect, and the tests then look at
// both the outcome and what the double recorded. The file tests wrap a real QtFileService over a
// temporary application folder, so results can be checked on disk, past the wrapper.
TEST(FakeDialogServiceTest, AnswersInOrderAndRecordsTheQuestions)
{
    FakeDialogService dialogs;
    dialogs.queueSaveAnswer(QStringLiteral("/docs/a.pdf"));
    dialogs.queueSaveAnswer(std::nullopt);
    dialogs.queueOpenAnswer({QStringLiteral("/docs/x.plyx")});
    dialogs.queueMessageAnswer(QStringLiteral("Удалить"));
    dialogs.queueMessageAnswer(QStringLiteral("Отмена"));

    const std::vector<FileFilter> pdf = {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}};
    EXPECT_EQ(dialogs.saveDialog(QStringLiteral("Сохранить протокол"), pdf, QStringLiteral("a.pdf")),
              QStringLiteral("/docs/a.pdf"));
    EXPECT_EQ(dialogs.saveDialog(QStringLiteral("Сохранить протокол"), pdf, QStringLiteral("b.pdf")), std::nullopt);
    EXPECT_EQ(dialogs.openDialog(QStringLiteral("Открыть"), {}, QString(), false, false),
              QStringList{QStringLiteral("/docs/x.plyx")});
    const MessageButtons confirm = MessageButtons::okCancel(QStringLiteral("Удалить"), QStringLiteral("Отмена"));
    EXPECT_EQ(dialogs.messageDialog(QStringLiteral("Удалить?"), QStringLiteral("Плайксора"), MessageKind::Warning,
                                    confirm),
              QStringLiteral("Удалить"));
    EXPECT_EQ(dialogs.messageDialog(QStringLiteral("Точно?"), QStringLiteral("Плайксора"), MessageKind::Warning,
                                    confirm),
              QStringLiteral("Отмена"));
    // The five dialogs above used up the five queued answers. Answers are kept by kind, so open,
    // save and message questions may interleave in another order than they were queued.
    EXPECT_FALSE(dialogs.hasPendingAnswers());

    // The size checks are fatal because indexing a vector past its end is undefined behaviour.
    ASSERT_EQ(dialogs.saveQuestions().size(), 2u);
    EXPECT_EQ(dialogs.saveQuestions()[1].defaultPath, QStringLiteral("b.pdf"));
    EXPECT_EQ(dialogs.saveQuestions()[0].filters, pdf);
    ASSERT_EQ(dialogs.messageQuestions().size(), 2u);
    EXPECT_EQ(dialogs.messageQuestions()[0].message, QStringLiteral("Удалить?"));
    EXPECT_EQ(dialogs.messageQuestions()[1].buttons, confirm);
    EXPECT_EQ(dialogs.messageQuestions()[1].kind, MessageKind::Warning);
    ASSERT_EQ(dialogs.openQuestions().size(), 1u);
    EXPECT_EQ(dialogs.openQuestions()[0].title, QStringLiteral("Открыть"));
}

TEST(FakeDialogServiceTest, AnUnexpectedQuestionFailsTheTestAndCancels)
{
    FakeDialogService dialogs;
    // Starts with a value so that the nullopt below can come only from the dialog call.
    std::optional<QString> saved = QStringLiteral("unchanged");
    // The macro passes when the statement raises exactly one non-fatal failure containing this
    // text, so the failure the fake reports does not fail this test.
    EXPECT_NONFATAL_FAILURE(saved = dialogs.saveDialog(QStringLiteral("Сохранить"), {}, QString()),
                            "unexpected save dialog");
    EXPECT_EQ(saved, std::nullopt);

    QString answer;
    EXPECT_NONFATAL_FAILURE(answer = dialogs.messageDialog(QStringLiteral("Удалить?"), QString(), MessageKind::Info,
                                                           MessageButtons::yesNo()),
                            "unexpected message dialog");
    // With no answer queued, the fake returns the dismiss label of the buttons, which is "Нет" for
    // yesNo, rather than an empty string.
    EXPECT_EQ(answer, QStringLiteral("Нет"));

    // "Да" is queued, but the box it meets offers just "Хорошо", so the mismatch has to be
    // reported.
    dialogs.queueMessageAnswer(QStringLiteral("Да"));
    EXPECT_NONFATAL_FAILURE(dialogs.messageDialog(QStringLiteral("?"), QString(), MessageKind::Info,
                                                  MessageButtons::ok(QStringLiteral("Хорошо"))),
                            "is not a button");
}

TEST(FakeDialogServiceTest, PickedPathsBecomeWritableLikeTheRealDialogs)
{
    TempHome home;
    // The file service and the dialogs must share one rule: the grant made by the dialog is what
    // lets the service write.
    auto rule = std::make_shared<AccessRule>();
    QtFileService files(rule);
    FakeDialogService dialogs(rule);
    const QString target = home.path() + QStringLiteral("/Протокол.pdf");

    // Shows that the target is refused before it is picked; without this, the later write would
    // prove nothing about the grant.
    EXPECT_THROW(files.writeFile(target, "x"), Error);
    dialogs.queueSaveAnswer(target);
    const auto picked = dialogs.saveDialog(QStringLiteral("Сохранить"), {}, QStringLiteral("Протокол.pdf"));
    ASSERT_TRUE(picked);
    files.writeFile(*picked, "%PDF");
    EXPECT_EQ(test::readFile(target), QByteArray("%PDF"));
}

TEST(FakeShellServiceTest, RecordsAndFailsOnRequest)
{
    FakeShellService shell;
    shell.openPath(QStringLiteral("/docs/a.pdf"));
    // The fault covers one open: b.pdf throws and stays out of openedPaths, and the openUrl after
    // it succeeds.
    shell.failNextOpen(QStringLiteral("Не удалось открыть файл"));
    EXPECT_THROW(shell.openPath(QStringLiteral("/docs/b.pdf")), Error);
    shell.openUrl(QStringLiteral("https://example.org"));

    EXPECT_EQ(shell.openedPaths(), QStringList{QStringLiteral("/docs/a.pdf")});
    EXPECT_EQ(shell.openedUrls(), QStringList{QStringLiteral("https://example.org")});
}

class FaultyFileServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home.appFolder())); }
    QString at(const QString& name) const { return home.appFolder() + QLatin1Char('/') + name; }

    TempHome home;
    // Declared before files, which is built from it, and so also destroyed after it.
    QtFileService real{std::make_shared<AccessRule>()};
    FaultyFileService files{real};
};

TEST_F(FaultyFileServiceTest, PassesEverythingThroughUntilToldToFail)
{
    files.createDirectory(at(QStringLiteral("Соревнования")), true);
    files.writeFile(at(QStringLiteral("a.tmp")), "data");
    files.rename(at(QStringLiteral("a.tmp")), at(QStringLiteral("a.plyx")));
    EXPECT_EQ(files.readFile(at(QStringLiteral("a.plyx"))), QByteArray("data"));
    EXPECT_TRUE(files.exists(at(QStringLiteral("a.plyx"))));
    // The two entries are the new folder and a.plyx; a.tmp is gone after the rename.
    EXPECT_EQ(files.readDirectory(home.appFolder()).size(), 2u);
    files.remove(at(QStringLiteral("a.plyx")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("a.plyx"))));
    EXPECT_EQ(files.documentsFolder(), real.documentsFolder());

    EXPECT_EQ(files.count(Op::Write), 1);
    EXPECT_EQ(files.count(Op::Rename), 1);
    const auto calls = files.calls();
    ASSERT_EQ(calls.size(), 7u);
    // Calls are listed in the order made: index 0 is the folder creation, 1 the write and 2 the
    // rename.
    EXPECT_EQ(calls[2].op, Op::Rename);
    EXPECT_EQ(calls[2].path, at(QStringLiteral("a.tmp")));
    EXPECT_EQ(calls[2].target, at(QStringLiteral("a.plyx")));
    for (const auto& call : calls)
        EXPECT_FALSE(call.failed);
}

TEST_F(FaultyFileServiceTest, EachOperationFailsOnceWithoutTouchingTheDisk)
{
    test::writeFile(at(QStringLiteral("a.plyx")), "stored");
    test::writeFile(at(QStringLiteral("a.plyx.tmp")), "new");

    // Arming is a lambda so that a fault is set just before its own call, and one case cannot
    // disturb another.
    const struct {
        const char* name;
        std::function<void()> arm;
        std::function<void()> call;
        QString reason;
    } cases[] = {
        {"write", [&] { files.failNextWrite(); }, [&] { files.writeFile(at(QStringLiteral("a.plyx")), "x"); },
         QStringLiteral("No space left on device")},
        {"rename", [&] { files.failNextRename(); },
         [&] { files.rename(at(QStringLiteral("a.plyx.tmp")), at(QStringLiteral("a.plyx"))); },
         QStringLiteral("Input/output error")},
        {"remove", [&] { files.failNextRemove(); }, [&] { files.remove(at(QStringLiteral("a.plyx"))); },
         QStringLiteral("Permission denied")},
        {"read", [&] { files.failNextRead(); }, [&] { files.readFile(at(QStringLiteral("a.plyx"))); },
         QStringLiteral("Input/output error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arm();
        try {
            c.call();
            ADD_FAILURE() << "did not fail";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
            // For the rename this matches either path, since "a.plyx.tmp" also contains "a.plyx".
            EXPECT_TRUE(e.message().contains(QStringLiteral("a.plyx"))) << e.message().toStdString();
        }
        // A call that fails by injection is still recorded, with its failed flag set.
        EXPECT_TRUE(files.calls().back().failed);
        // Both files are compared after each case, which also guarantees that the next case starts
        // from the same contents.
        EXPECT_EQ(test::readFile(at(QStringLiteral("a.plyx"))), QByteArray("stored"));
        EXPECT_EQ(test::readFile(at(QStringLiteral("a.plyx.tmp"))), QByteArray("new"));
    }
    // Each fault was used up: the same calls now succeed.
    EXPECT_EQ(files.readFile(at(QStringLiteral("a.plyx"))), QByteArray("stored"));
    files.writeFile(at(QStringLiteral("a.plyx")), "x");
    EXPECT_EQ(test::readFile(at(QStringLiteral("a.plyx"))), QByteArray("x"));
}

TEST_F(FaultyFileServiceTest, AFullDiskLeavesATruncatedFile)
{
    // With a byte count, the failing write stores that many bytes first: 3 of "abcdef" leaves
    // "abc". Without one, as in the test above, the old content stays intact.
    files.failNextWrite(3);
    EXPECT_THROW(files.writeFile(at(QStringLiteral("a.plyx.tmp")), "abcdef"), Error);
    EXPECT_EQ(test::readFile(at(QStringLiteral("a.plyx.tmp"))), QByteArray("abc"));
}

TEST_F(FaultyFileServiceTest, FaultsCanTargetPathsAndRepeat)
{
    // The suffix selects the paths and times the number of failures. A write that does not match
    // uses up nothing: a.plyx passes, two .lock writes throw, and the third succeeds.
    FaultyFileService::Fault fault;
    fault.pathSuffix = QStringLiteral(".lock");
    fault.times = 2;
    files.inject(Op::Write, fault);

    files.writeFile(at(QStringLiteral("a.plyx")), "data"); // not a lock: passes
    EXPECT_THROW(files.writeFile(at(QStringLiteral("a.plyx.lock")), "{}"), Error);
    EXPECT_THROW(files.writeFile(at(QStringLiteral("a.plyx.lock")), "{}"), Error);
    files.writeFile(at(QStringLiteral("a.plyx.lock")), "{}");
    EXPECT_EQ(test::readFile(at(QStringLiteral("a.plyx.lock"))), QByteArray("{}"));

    // A count of -1 never runs out, and the cleared suffix lets the fault hit a.plyx. Five
    // removals fail in a row, and the file written earlier is still there to remove once
    // clearFaults is called.
    fault.times = -1;
    fault.pathSuffix.clear();
    files.inject(Op::Remove, fault);
    for (int i = 0; i < 5; ++i)
        EXPECT_THROW(files.remove(at(QStringLiteral("a.plyx"))), Error);
    files.clearFaults();
    files.remove(at(QStringLiteral("a.plyx")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("a.plyx"))));
}

TEST_F(FaultyFileServiceTest, RealFailuresStillComeThrough)
{
    EXPECT_THROW(files.readFile(at(QStringLiteral("нет.plyx"))), Error);
    // This path is outside the application folder and no dialog has granted it, so the real
    // service refuses it.
    EXPECT_THROW(files.writeFile(home.path() + QStringLiteral("/outside.plyx"), "x"), Error);
    // The failed flag marks injected faults, not every call that throws.
    EXPECT_FALSE(files.calls().back().failed); // the failure was the real service's
}

} // namespace
} // namespace plyx
