#pragma once

// The setup screens over a real competition file in a throw-away Documents
// folder: real storage and registry, scripted dialogs, a fixed clock and a
// toast function that keeps every notification. A test makes its screen
// with the context and the open file, adds it to the host window and shows
// the window; reopen() writes the file and reads it back from disk as a
// secretary's next session would.

#include "UiTestSupport.h"

#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/StorageService.h"
#include "db/Database.h"
#include "host/AccessRule.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/TempHome.h"
#include "ui/app/AppContext.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <ostream>
#include <vector>

namespace plyx::test {

struct SetupToast {
    QString message;
    ui::ToastKind kind = ui::ToastKind::Info;

    bool operator==(const SetupToast&) const = default;
    friend void PrintTo(const SetupToast& t, std::ostream* os)
    {
        *os << (t.kind == ui::ToastKind::Error ? "error: " : "info: ") << t.message.toStdString();
    }
};

class SetupScreenFixture : public ::testing::Test {
protected:
    // 2026-05-01 09:00 UTC, the instant every edit is stamped with.
    static QDateTime fixedNow() { return QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()); }

    void SetUp() override
    {
        StorageService::Options options;
        options.clock = fixedNow;
        storage = std::make_unique<StorageService>(FileSystemBridge(files), std::move(options));
        storage->init();
        registry = storage->openRegistry();
        ctx = std::make_unique<ui::AppContext>(ui::AppContext{
            *storage, *registry, hostServices,
            [this](const QString& message, ui::ToastKind kind, std::optional<ui::ToastAction>) {
                toasts.push_back({message, kind});
            },
            fixedNow});
        host = std::make_unique<HostWindow>(QSize(1200, 800));
    }

    void TearDown() override
    {
        host.reset();
        flushDeferredDeletes();
        if (file && !file->isClosed())
            file->close();
        EXPECT_FALSE(dialogs.hasPendingAnswers()) << "a scripted answer was never asked for";
    }

    // A new competition of the template, open in this window.
    void createCompetition(const QString& templateId = QStringLiteral("standard"))
    {
        file = storage->createCompetition(templateId);
    }

    Database& db() { return file->db(); }

    // Writes the open file, closes it and opens it again from disk. Screens
    // holding the old file must be gone first.
    void reopen()
    {
        const QString name = file->path().section(u'/', -1);
        file->close();
        file = storage->openCompetition(name);
    }

    template <typename W>
    W* find(const QString& name) const
    {
        W* found = host->get()->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    std::vector<SetupToast> errorToasts() const
    {
        std::vector<SetupToast> errors;
        for (const SetupToast& t : toasts)
            if (t.kind == ui::ToastKind::Error)
                errors.push_back(t);
        return errors;
    }

    TempHome home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService files{rule};
    FakeDialogService dialogs{rule};
    FakeShellService shell;
    HostServices hostServices{&files, &dialogs, &shell};
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<RegistryFile> registry;
    std::unique_ptr<ui::AppContext> ctx;
    std::unique_ptr<CompetitionFile> file;
    std::vector<SetupToast> toasts;
    std::unique_ptr<HostWindow> host;
};

} // namespace plyx::test
