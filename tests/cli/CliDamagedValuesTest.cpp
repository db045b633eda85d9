// A competition file holding numbers no screen could have written: every
// command ends at once with the damage named, instead of sizing its tables
// by the hostile number (a penalty on gate 8 640 000 used to take over a
// minute to turn into a slalom protocol).

#include "CliTestSupport.h"
#include "cli/Cli.h"

#include "db/Database.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

using clitest::Outcome;
using clitest::runTool;

// Makes one demo file, then for each case damages a single value in a copy through SQL, writes the
// copy out and runs a command on it.
TEST(CliDamagedValuesTest, ACommandOnAFileWithAnImpossibleNumberStopsAtOnceNamingIt)
{
    QTemporaryDir dir;
    const QString demo = dir.filePath(u"demo.plyx"_s);
    // Results are asked for because three of the four cases damage data of runs and penalties.
    const Outcome made = runTool({u"demo"_s, demo, u"--categories"_s, u"1"_s, u"--crews"_s, u"6"_s, u"--seed"_s,
                                  u"5"_s, u"--results"_s});
    ASSERT_EQ(made.code, kCliOk) << made.err.toStdString();
    QFile demoFile(demo);
    ASSERT_TRUE(demoFile.open(QIODevice::ReadOnly));
    // Each case starts from these bytes, so the damage of one does not carry over to the next.
    const QByteArray demoBytes = demoFile.readAll();

    const QString out = dir.filePath(u"protocol.pdf"_s);
    const QStringList slalomProtocol{u"--discipline"_s, u"slalom"_s, u"--all"_s, u"--kind"_s, u"result"_s,
                                     u"--format"_s, u"pdf"_s, u"--out"_s, out};
    const struct {
        const char* label;
        QString sql;
        QString command;
        QStringList options; // after the file
        QString message;
    } cases[] = {
        {"a slalom penalty on gate 8 640 000",
         u"INSERT OR REPLACE INTO gate_penalty (run_id, gate, seconds) "
         "SELECT min(id), 8640000, 50 FROM run WHERE discipline = 'slalom'"_s,
         u"protocol"_s, slalomProtocol, u"Файл повреждён: номер ворот в штрафе слалома — 8640000 (бывает от 1 до 15)"_s},
        {"a course of 8 640 000 gates", u"UPDATE competition SET slalom_gates = 8640000"_s, u"protocol"_s, slalomProtocol,
         u"Файл повреждён: число ворот слалома — 8640000 (бывает от 0 до 15)"_s},
        {"a time of text", u"UPDATE run SET time_cs = 'быстро' WHERE id = (SELECT min(id) FROM run)"_s,
         u"report"_s, {u"--out"_s, out},
         u"Файл повреждён: время заезда — 'быстро' (бывает от 0 до 8639999 сотых секунды, меньше суток)"_s},
        {"a penalty given a billion times",
         u"UPDATE run_penalty SET count = 1000000000 WHERE rowid = (SELECT min(rowid) FROM run_penalty)"_s,
         u"info"_s, {}, u"Файл повреждён: число штрафов — 1000000000 (бывает от 0 до 9999)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Database db(demoBytes);
        db.exec(c.sql);
        // changes() counts the rows the last statement touched. An UPDATE that matched nothing
        // would give 0 and leave the file undamaged, and the checks below would then be testing a
        // healthy file.
        ASSERT_EQ(db.get(u"SELECT changes() AS n"_s)->integer("n"), 1) << "the demo has no such row";
        const QString file = dir.filePath(u"hostile.plyx"_s);
        QFile hostile(file);
        // The cases share one file name, so Truncate drops the image of the case before.
        ASSERT_TRUE(hostile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hostile.write(db.exportImage());
        // Closing flushes the image to disk before the tool opens the file by its path.
        hostile.close();

        const QStringList args = QStringList{c.command, file} + c.options;
        QElapsedTimer timer;
        // Started after the file is prepared, so the limit of 5000 milliseconds covers the command
        // alone.
        timer.start();
        const Outcome outcome = runTool(args);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(outcome.code, kCliFailed);
        EXPECT_TRUE(outcome.err.contains(c.message)) << outcome.err.toStdString();
        // The protocol and report cases share this output path. As none of them may create it, a
        // file found here comes from the current case or from one that has already failed.
        EXPECT_FALSE(QFile::exists(out));
    }
}

} // namespace
} // namespace plyx
