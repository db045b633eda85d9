/*
 * Gives tests a fixture that runs the screen against real storage while recording what it does to
 * the outside world. File calls pass through three layers: the fault injector, the recycle-bin
 * recorder and the real file service. A test usually stores competitions first, then calls
 * makeScreen and waits for the list before it looks up widgets and clicks them. Results come back
 * through toasts, trashed, opened and registryRequests, which the tests read directly. The screen
 * must go before its window, and makeScreen and TearDown both keep that order.
 */
#pragma once

// A competitions list screen over real files in a throw-away Documents
// folder: real storage and registry, scripted dialogs and shell, a file
// service whose recycle bin only records, and a toast function that keeps
// every notification.

#include "UiTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/StorageService.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/FaultyFileService.h"
#include "support/TempHome.h"
#include "ui/app/AppContext.h"
#include "ui/screens/CompetitionCard.h"
#include "ui/screens/CompetitionsListScreen.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace plyx::test {

// Defaulted equality compares message and kind, so a whole vector of toasts can be checked at
// once. GoogleTest finds PrintTo by itself and uses it in failure messages.
struct Toast {
    QString message;
    ui::ToastKind kind = ui::ToastKind::Info;

    bool operator==(const Toast&) const = default;
    friend void PrintTo(const Toast& t, std::ostream* os)
    {
        *os << (t.kind == ui::ToastKind::Error ? "error: " : "info: ") << t.message.toStdString();
    }
};

// Passes everything on; the recycle bin only records the path and removes
// the file, so no test depends on the desktop's trash.
class RecordingTrash final : public FileService {
public:
    RecordingTrash(FileService& inner, QStringList& trashed)
        : m_inner(inner)
        , m_trashed(trashed)
    {
    }

    QString documentsFolder() override { return m_inner.documentsFolder(); }
    QString separator() override { return m_inner.separator(); }
    bool exists(const QString& path) override { return m_inner.exists(path); }
    void createDirectory(const QString& path, bool recursive) override { m_inner.createDirectory(path, recursive); }
    QByteArray readFile(const QString& path) override { return m_inner.readFile(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override { m_inner.writeFile(path, bytes); }
    void rename(const QString& from, const QString& to) override { m_inner.rename(from, to); }
    void remove(const QString& path) override { m_inner.remove(path); }
    std::vector<DirEntry> readDirectory(const QString& path) override { return m_inner.readDirectory(path); }
    void moveToTrash(const QString& path) override
    {
        // The path is recorded before the removal, so it stays in the list even if the removal
        // throws.
        m_trashed << path;
        m_inner.remove(path);
    }

private:
    // Neither reference is owned. Both targets must outlive this object, which is why the fixture
    // declares them before it.
    FileService& m_inner;
    QStringList& m_trashed;
};

// What a stored competition shows on its card.
struct Competition {
    // Every argument has a default and the constructor is not explicit, so a test can pass just a
    // title where a Competition is expected.
    Competition(QString title = {}, QString dateStart = {}, QString dateEnd = {}, QString status = {},
                QString river = {}, QString locality = {}, QString templateId = u"standard"_s)
        : title(std::move(title))
        , dateStart(std::move(dateStart))
        , dateEnd(std::move(dateEnd))
        , status(std::move(status))
        , river(std::move(river))
        , locality(std::move(locality))
        , templateId(std::move(templateId))
    {
    }

    QString title;
    QString dateStart;
    QString dateEnd;
    QString status; // empty: the template's default
    QString river;
    QString locality;
    QString templateId;
};

class CompetitionsListFixture : public ::testing::Test {
protected:
    // Keeps a file the screen has handed over, so a test can inspect it while it is still open.
    struct Opened {
        std::unique_ptr<CompetitionFile> file;
        bool isNew = false;
    };

    void SetUp() override
    {
        // The order matters: storage is initialised before the registry is opened from it, and the
        // context is built from both.
        storage = makeStorage({});
        storage->init();
        registry = storage->openRegistry();
        ctx = std::make_unique<ui::AppContext>(ui::AppContext{
            *storage, *registry, hostServices,
            [this](const QString& message, ui::ToastKind kind, std::optional<ui::ToastAction>) {
                // The optional action of a toast is dropped here; only message and kind can be
                // asserted.
                toasts.push_back({message, kind});
            }});
    }

    void TearDown() override
    {
        // The screen was built with the window's widget as its parent. Deleting the window first
        // would delete the screen as its child and leave this pointer to delete it again.
        screen.reset();
        host.reset();
        for (Opened& o : opened)
            o.file->close();
        opened.clear();
        // Objects queued for later deletion are destroyed now, while storage, registry and context
        // still exist.
        flushDeferredDeletes();
        // A leftover answer means that a dialog the test expected never appeared, so it counts as
        // a failure.
        EXPECT_FALSE(dialogs.hasPendingAnswers()) << "a scripted answer was never asked for";
    }

    std::unique_ptr<StorageService> makeStorage(const QString& ownerId)
    {
        // Works on the same fault-injecting file service as the fixture's own storage, so a test
        // can make a second storage with another owner id over the same files.
        StorageService::Options options;
        options.ownerId = ownerId;
        return std::make_unique<StorageService>(FileSystemBridge(faulty), std::move(options));
    }

    QString competitions() const { return home.appFolder() + u"/Соревнования"_s; }

    // A stored competition, written and unlocked; gives its file name.
    QString addCompetition(const Competition& c, const std::function<void(Database&)>& fill = {})
    {
        auto file = storage->createCompetition(c.templateId);
        Database& db = file->db();
        // An empty date is bound as a default Value() instead of an empty string; title, river and
        // locality are bound as given.
        db.run(u"UPDATE competition SET title = ?, date_start = ?, date_end = ?, river = ?, locality = ? WHERE id = 1"_s,
               {c.title, c.dateStart.isEmpty() ? Value() : Value(c.dateStart),
                c.dateEnd.isEmpty() ? Value() : Value(c.dateEnd), c.river, c.locality});
        if (!c.status.isEmpty())
            db.run(u"UPDATE competition SET status = ? WHERE id = 1"_s, {c.status});
        // Runs after the updates above and before the file is closed, so it can add rows or
        // override what was just written.
        if (fill)
            fill(db);
        // Takes the part after the last slash: "/a/b/c" gives "c".
        const QString fileName = file->path().section(u'/', -1);
        file->close();
        return fileName;
    }

    // A fresh screen in a fresh window (not shown until a test shows it).
    void makeScreen()
    {
        // Lets go of an earlier screen before its window is replaced in the next line, for the
        // same reason as in TearDown.
        screen.reset();
        host = std::make_unique<HostWindow>(QSize(1100, 800));
        // The file moves into opened and stays there until TearDown closes it, unless a test takes
        // it out.
        ui::CompetitionsListScreen::Callbacks callbacks{
            [this](std::unique_ptr<CompetitionFile> file, bool isNew) { opened.push_back({std::move(file), isNew}); },
            [this] { ++registryRequests; },
        };
        screen.reset(new ui::CompetitionsListScreen(*ctx, std::move(callbacks), host->get()));
        host->add(screen.get());
    }

    void waitForList()
    {
        // Events are processed while waiting, for at most two seconds. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return screen->list().has_value(); }, 2000));
    }

    // A failure of every matching call (times < 0) or of the next `times`.
    static FaultyFileService::Fault fault(const QString& reason, int times = 1)
    {
        FaultyFileService::Fault f;
        f.reason = reason;
        f.times = times;
        return f;
    }

    void waitForLoadAttempt()
    {
        // Ends as soon as loading stops, whether or not a list arrived, so it also suits tests in
        // which the load fails.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isLoading(); }, 2000));
    }

    template <typename W>
    W* widget(const QString& name) const
    {
        // Searches all descendants by object name. A miss is reported and null is returned, which
        // click() then catches with its own check.
        W* found = screen->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    static void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        // Qt ignores click() on a disabled button, so a test that expects an effect also needs the
        // button enabled.
        button->click();
    }

    // Declaration order is part of the design: each service is built from members above it, and
    // destruction runs in reverse, from the screen back to the folder.
    TempHome home;
    QTemporaryDir outside; // a folder outside the application's
    // One rule object is shared by the file service and the dialogs, so both work with the same
    // access state.
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService real{rule};
    QStringList trashed;
    RecordingTrash trash{real, trashed};
    FaultyFileService faulty{trash};
    FakeDialogService dialogs{rule};
    FakeShellService shell;
    HostServices hostServices{&faulty, &dialogs, &shell};
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<RegistryFile> registry;
    std::unique_ptr<ui::AppContext> ctx;
    std::vector<Toast> toasts;
    std::vector<Opened> opened;
    int registryRequests = 0;
    std::unique_ptr<HostWindow> host;
    std::unique_ptr<ui::CompetitionsListScreen> screen;
};

} // namespace plyx::test
