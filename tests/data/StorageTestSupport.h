#pragma once

// Shared pieces of the storage tests: a virtual clock that drives the
// autosave and heartbeat timers, a file service that lets a test act in the
// middle of a write, and a fixture with a storage service in a throw-away
// Documents folder.

#include "core/entities.h"
#include "data/Clock.h"
#include "data/CompetitionSchema.h"
#include "data/FileSystemBridge.h"
#include "data/Registry.h"
#include "data/StorageService.h"
#include "data/Timer.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/AccessRule.h"
#include "host/QtFileService.h"
#include "support/FaultyFileService.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace plyx::test {

using namespace std::chrono_literals;

// Timers on a virtual clock: nothing fires until advance() moves the clock
// past a deadline, and then the timers fire in deadline order with the clock
// standing at each deadline. The clock() it hands out reads the same time.
class ManualTimers {
public:
    explicit ManualTimers(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()))
        : m_state(std::make_shared<State>())
    {
        m_state->start = std::move(start);
    }

    TimerFactory factory() const
    {
        return [state = m_state](TimerMode mode, std::function<void()> timeout) -> std::unique_ptr<Timer> {
            return std::make_unique<FakeTimer>(state, mode, std::move(timeout));
        };
    }

    Clock clock() const
    {
        return [state = m_state] { return state->start.addMSecs(state->nowMs); };
    }

    QDateTime now() const { return m_state->start.addMSecs(m_state->nowMs); }
    qint64 elapsedMs() const { return m_state->nowMs; }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = m_state->nowMs + by.count();
        for (;;) {
            FakeTimer* next = nullptr;
            for (FakeTimer* timer : m_state->timers) {
                if (timer->active && timer->deadline <= target && (!next || timer->deadline < next->deadline))
                    next = timer;
            }
            if (!next)
                break;
            m_state->nowMs = next->deadline;
            if (next->mode == TimerMode::Repeating)
                next->deadline += next->interval;
            else
                next->active = false;
            const auto timeout = next->timeout; // the timer may be restarted inside
            timeout();
        }
        m_state->nowMs = target;
    }

    int activeTimers() const
    {
        return static_cast<int>(std::count_if(m_state->timers.begin(), m_state->timers.end(),
                                              [](const FakeTimer* t) { return t->active; }));
    }

private:
    struct FakeTimer;
    struct State {
        QDateTime start;
        qint64 nowMs = 0;
        std::vector<FakeTimer*> timers;
    };

    struct FakeTimer final : Timer {
        FakeTimer(std::shared_ptr<State> state, TimerMode mode, std::function<void()> timeout)
            : state(std::move(state))
            , mode(mode)
            , timeout(std::move(timeout))
        {
            this->state->timers.push_back(this);
        }
        ~FakeTimer() override { std::erase(state->timers, this); }

        void start(std::chrono::milliseconds by) override
        {
            interval = by.count();
            deadline = state->nowMs + interval;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        std::shared_ptr<State> state;
        TimerMode mode;
        std::function<void()> timeout;
        qint64 interval = 0;
        qint64 deadline = 0;
        bool active = false;
    };

    std::shared_ptr<State> m_state;
};

// Passes everything on, but runs `beforeWrite` just before a write reaches
// the inner service: the moment at which, in the running program, other
// events of the user interface may interleave with a save.
class HookedFileService final : public FileService {
public:
    explicit HookedFileService(FileService& inner) : m_inner(inner) {}

    std::function<void(const QString& path)> beforeWrite;

    QString documentsFolder() override { return m_inner.documentsFolder(); }
    QString separator() override { return m_inner.separator(); }
    bool exists(const QString& path) override { return m_inner.exists(path); }
    void createDirectory(const QString& path, bool recursive) override { m_inner.createDirectory(path, recursive); }
    QByteArray readFile(const QString& path) override { return m_inner.readFile(path); }
    void writeFile(const QString& path, const QByteArray& bytes) override
    {
        if (beforeWrite) {
            const auto hook = std::exchange(beforeWrite, {}); // once
            hook(path);
        }
        m_inner.writeFile(path, bytes);
    }
    void rename(const QString& from, const QString& to) override { m_inner.rename(from, to); }
    void remove(const QString& path) override { m_inner.remove(path); }
    void syncFolder(const QString& path) override { m_inner.syncFolder(path); }
    std::vector<DirEntry> readDirectory(const QString& path) override { return m_inner.readDirectory(path); }
    void moveToTrash(const QString& path) override { m_inner.moveToTrash(path); }

private:
    FileService& m_inner;
};

inline QString testUuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'));
}

// The competition history cut at `version`: what an older program shipped.
inline MigrationList competitionMigrationsUpTo(int version)
{
    MigrationList list;
    for (const Migration& m : competitionMigrations())
        if (m.version <= version)
            list.push_back(m);
    return list;
}

inline MigrationList registryMigrationsUpTo(int version)
{
    MigrationList list;
    for (const Migration& m : registryMigrations())
        if (m.version <= version)
            list.push_back(m);
    return list;
}

// A current competition image with the given fields.
inline QByteArray competitionImage(const QString& uid, const QString& title, const QString& dateStart = {},
                                   const QString& createdAt = QStringLiteral("2024-05-01T08:00:00.000Z"))
{
    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    initCompetition(db, uid, createdAt);
    db.run(QStringLiteral("UPDATE competition SET title = ?, date_start = ? WHERE id = 1"),
           {title, dateStart.isEmpty() ? Value() : Value(dateStart)});
    return db.exportImage();
}

// A competition image as a version-14 program wrote it.
inline QByteArray oldCompetitionImage(const QString& uid, const QString& title)
{
    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrationsUpTo(14));
    db.run(QStringLiteral("INSERT INTO competition (id, uid, title, created_at, updated_at) VALUES (1, ?, ?, ?, ?)"),
           {uid, title, QStringLiteral("2023-04-01T08:00:00.000Z"), QStringLiteral("2023-04-01T08:00:00.000Z")});
    return db.exportImage();
}

inline QString integrityCheck(const QByteArray& image)
{
    Database db(image);
    const auto row = db.get(QStringLiteral("PRAGMA integrity_check"));
    return row ? row->text("integrity_check") : QString();
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A storage service over the real file services in a throw-away Documents
// folder, with fault injection, a virtual clock and predictable new ids.
class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = makeService(QStringLiteral("owner-this-window"));
        storage->init();
    }

    std::unique_ptr<StorageService> makeService(const QString& ownerId)
    {
        StorageService::Options options;
        options.clock = timers.clock();
        options.timers = timers.factory();
        options.newId = [this] { return testUuid(++idCounter); };
        options.ownerId = ownerId;
        return std::make_unique<StorageService>(FileSystemBridge(hooked), std::move(options));
    }

    QString competitions() const { return home.appFolder() + QStringLiteral("/Соревнования"); }
    QString backups(const QString& name) const
    {
        return home.appFolder() + QStringLiteral("/Резервные копии/") + name;
    }
    QString pathOf(const QString& fileName) const { return competitions() + u'/' + fileName; }
    QString lockOf(const QString& fileName) const { return pathOf(fileName) + QStringLiteral(".lock"); }

    // Puts a file into the competitions folder as if another program wrote it.
    QString place(const QString& fileName, const QByteArray& bytes)
    {
        writeFile(pathOf(fileName), bytes);
        return fileName;
    }

    TempHome home;
    std::shared_ptr<AccessRule> rule = std::make_shared<AccessRule>();
    QtFileService real{rule};
    FaultyFileService faulty{real};
    HookedFileService hooked{faulty};
    ManualTimers timers;
    int idCounter = 0;
    std::unique_ptr<StorageService> storage;
};

} // namespace plyx::test
