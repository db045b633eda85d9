// Helper process of the crash test: opens the competition named on the
// command line (in $PLYXORA_HOME) and, until it is killed, keeps changing it
// and saving it, printing every value once its save has completed.

#include "data/Clock.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/StorageService.h"
#include "host/Error.h"
#include "host/QtFileService.h"

#include <QCoreApplication>

#include <cstdio>

using namespace plyx;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file name>\n", argv[0]);
        return 2;
    }
    try {
        QtFileService files(nullptr);
        StorageService storage{FileSystemBridge(files)};
        storage.init();
        // The previous child was killed holding a fresh lock.
        auto file = storage.openCompetition(QString::fromLocal8Bit(argv[1]), true);
        Database& db = file->db();
        qint64 value = db.get(QStringLiteral("SELECT title FROM competition WHERE id = 1"))->text("title").toLongLong();
        const QString padding(300, u'ж');
        for (;;) {
            ++value;
            const QString text = QString::number(value);
            db.transaction([&] {
                db.run(QStringLiteral("UPDATE competition SET title = ? WHERE id = 1"), {text});
                db.run(QStringLiteral("INSERT INTO change_log (at, description) VALUES (?, ?)"),
                       {instantText(systemClock()), text + padding});
                db.run(QStringLiteral("DELETE FROM change_log WHERE id <= (SELECT MAX(id) FROM change_log) - 100"));
            });
            file->flush();
            std::printf("%lld\n", static_cast<long long>(value));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
