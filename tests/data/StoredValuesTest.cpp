// A competition file holding a number no screen could have written is
// refused, named by what the number is, before anything reads it: when
// listed, opened, imported or duplicated.

#include "StorageTestSupport.h"

#include "CompetitionFill.h"
#include "data/Locks.h"
#include "data/StoredValues.h"

namespace plyx {
namespace {

using namespace test;

// A finished event, then one cell changed the way a hand or another tool
// would, the schema's own checks switched off as they can be.
QByteArray filledWith(const QString& sql)
{
    // Each call builds a new event, so the damage of one case can't leak into the next.
    Database db(competitionImage(testUuid(70), QStringLiteral("Кубок")));
    fillCompetition(db);
    // Makes SQLite let through values that a CHECK would reject; without it the UPDATE in sql
    // could throw here and no damaged image would exist. It comes after fillCompetition, so the
    // filling itself is still checked.
    db.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    // An empty sql leaves the filled event as it is; the first case uses this to show that an
    // undamaged file passes.
    if (!sql.isEmpty())
        db.exec(sql);
    return db.exportImage();
}

// Turns the outcome of the check into one string: the error's message, or an empty string when the
// values pass. Other exceptions aren't caught here and fail the calling test.
QString refusal(const QByteArray& image)
{
    // A new connection on the bytes, so the check sees what a reader of the file would see.
    Database db(image);
    try {
        checkCompetitionValues(db);
    } catch (const DamagedValueError& e) {
        return e.message();
    }
    return QString();
}

// SQL text that picks a single row, the one with the lowest rowid. The table must have been
// filled: on an empty one min() gives NULL, "rowid = NULL" matches nothing and the UPDATE changes
// no row. The name goes into the SQL unescaped, so pass plain table names.
QString first(const char* table)
{
    return QStringLiteral("(SELECT min(rowid) FROM %1)").arg(QLatin1String(table));
}

// Messages are compared whole: what the number is, the value as found, then the range. Text shows
// in quotes and 2.5 as it stands. A long text is cut after 40 characters, quote included, so
// 100000 letters give the quote, 39 letters and an ellipsis. Values must be checked before
// narrowing to int: 4294967296 would become 0 there and look like a valid position.
TEST(StoredValuesTest, ANumberOutsideWhatTheProgramWritesRefusesTheFile)
{
    // Shared ending for the clock and time columns. A day has 24 * 60 * 60 * 100 = 8640000
    // hundredths, so 8639999 is the last value accepted and 8640000 the first one refused.
    const QString day = QStringLiteral("(бывает от 0 до 8639999 сотых секунды, меньше суток)");
    const struct {
        // One UPDATE, applied by filledWith() after the event is filled.
        QString sql;
        QString message; // empty: accepted
    } cases[] = {
        {QString(), QString()},
        // Gates: the count chosen from 0 to 15, penalties on gates 1 to 15 of 5 or 50 s.
        {QStringLiteral("UPDATE gate_penalty SET gate = 8640000 WHERE rowid = ") + first("gate_penalty"),
         QStringLiteral("Файл повреждён: номер ворот в штрафе слалома — 8640000 (бывает от 1 до 15)")},
        {QStringLiteral("UPDATE gate_penalty SET gate = 0 WHERE rowid = ") + first("gate_penalty"),
         QStringLiteral("Файл повреждён: номер ворот в штрафе слалома — 0 (бывает от 1 до 15)")},
        {QStringLiteral("UPDATE gate_penalty SET gate = 15 WHERE rowid = ") + first("gate_penalty"), QString()},
        {QStringLiteral("UPDATE gate_penalty SET gate = 'седьмые' WHERE rowid = ") + first("gate_penalty"),
         QStringLiteral("Файл повреждён: номер ворот в штрафе слалома — 'седьмые' (бывает от 1 до 15)")},
        {QStringLiteral("UPDATE gate_penalty SET gate = 2.5 WHERE rowid = ") + first("gate_penalty"),
         QStringLiteral("Файл повреждён: номер ворот в штрафе слалома — 2.5 (бывает от 1 до 15)")},
        {QStringLiteral("UPDATE gate_penalty SET seconds = 7 WHERE rowid = ") + first("gate_penalty"),
         QStringLiteral("Файл повреждён: штраф на воротах, секунд — 7 (бывает 5 или 50)")},
        {QStringLiteral("UPDATE competition SET slalom_gates = 15"), QString()},
        {QStringLiteral("UPDATE competition SET slalom_gates = 16"),
         QStringLiteral("Файл повреждён: число ворот слалома — 16 (бывает от 0 до 15)")},
        // Runs: attempts 1 and 2, heats up to 32; times and clock readings within a day.
        {QStringLiteral("UPDATE run SET attempt = 33 WHERE rowid = ") + first("run"),
         QStringLiteral("Файл повреждён: номер попытки или заезда — 33 (бывает от 1 до 32)")},
        {QStringLiteral("UPDATE run SET time_cs = 8639999, start_cs = NULL WHERE rowid = ") + first("run"), QString()},
        {QStringLiteral("UPDATE run SET time_cs = 8640000 WHERE rowid = ") + first("run"),
         QStringLiteral("Файл повреждён: время заезда — 8640000 ") + day},
        {QStringLiteral("UPDATE run SET start_cs = -1 WHERE rowid = ") + first("run"),
         QStringLiteral("Файл повреждён: время старта по часам — -1 ") + day},
        {QStringLiteral("UPDATE run SET finish_cs = 9223372036854775807 WHERE rowid = ") + first("run"),
         QStringLiteral("Файл повреждён: время финиша по часам — 9223372036854775807 ") + day},
        {QStringLiteral("UPDATE run SET time_cs = printf('%.100000c', 'a') WHERE rowid = ") + first("run"),
         QStringLiteral("Файл повреждён: время заезда — '") + QString(39, u'a') + QStringLiteral("… ") + day},
        // Penalties: four-digit fields.
        {QStringLiteral("UPDATE run_penalty SET count = 9999, seconds = NULL WHERE rowid = ") + first("run_penalty"),
         QString()},
        {QStringLiteral("UPDATE run_penalty SET count = 10000 WHERE rowid = ") + first("run_penalty"),
         QStringLiteral("Файл повреждён: число штрафов — 10000 (бывает от 0 до 9999)")},
        {QStringLiteral("UPDATE run_penalty SET seconds = -5 WHERE rowid = ") + first("run_penalty"),
         QStringLiteral("Файл повреждён: секунды штрафа — -5 (бывает от 0 до 9999)")},
        // Parallel heats: a bracket of at most 32 crews has at most 32 heats.
        {QStringLiteral("UPDATE parallel_heat SET heat = 33 WHERE rowid = ") + first("parallel_heat"),
         QStringLiteral("Файл повреждён: номер заезда параллельного спринта — 33 (бывает от 1 до 32)")},
        {QStringLiteral("UPDATE parallel_heat SET start_cs = 8640000 WHERE rowid = ") + first("parallel_heat"),
         QStringLiteral("Файл повреждён: старт заезда по часам — 8640000 ") + day},
        // Numbers typed into digit fields and read as an int.
        {QStringLiteral("UPDATE crew SET start_number = 2147483647 WHERE rowid = ") + first("crew"), QString()},
        {QStringLiteral("UPDATE crew SET start_number = 2147483648 WHERE rowid = ") + first("crew"),
         QStringLiteral("Файл повреждён: стартовый номер — 2147483648 (бывает от 1 до 2147483647)")},
        {QStringLiteral("UPDATE crew SET start_number = 0 WHERE rowid = ") + first("crew"),
         QStringLiteral("Файл повреждён: стартовый номер — 0 (бывает от 1 до 2147483647)")},
        {QStringLiteral("UPDATE crew_member SET position = -1 WHERE rowid = ") + first("crew_member"),
         QStringLiteral("Файл повреждён: место в составе экипажа — -1 (бывает от 0 до 2147483647)")},
        {QStringLiteral("UPDATE start_list SET position = 4294967296 WHERE rowid = ") + first("start_list"),
         QStringLiteral("Файл повреждён: место в стартовом протоколе — 4294967296 (бывает от 0 до 2147483647)")},
        {QStringLiteral("UPDATE start_order SET interval_minutes = -2 WHERE rowid = ") + first("start_order"),
         QStringLiteral("Файл повреждён: интервал старта, минут — -2 (бывает от 0 до 2147483647)")},
        {QStringLiteral("UPDATE publication SET protest_minutes = -20 WHERE rowid = ") + first("publication"),
         QStringLiteral("Файл повреждён: срок приёма протестов, минут — -20 (бывает от 0 до 2147483647)")},
        {QStringLiteral("UPDATE chief_report SET spectators = NULL"), QString()},
        {QStringLiteral("UPDATE chief_report SET spectators = -1"),
         QStringLiteral("Файл повреждён: число зрителей — -1 (бывает от 0 до 2147483647)")},
    };
    for (const auto& c : cases) {
        // The start of the SQL names the failing case; the baseline case, which has no SQL, shows
        // an empty trace.
        SCOPED_TRACE(c.sql.left(120).toStdString());
        EXPECT_EQ(refusal(filledWith(c.sql)), c.message);
    }
}

// GoogleTest doesn't allow TEST and TEST_F under one suite name, so the tests that need a storage
// on disk have a fixture class apart from StoredValuesTest.
class StoredValuesStorageTest : public StorageFixture {};

// Takes one damaged file through the four ways in, and after the refusals looks at the disk, which
// must be as it was before. The folder comparisons are exact, so no other file may be placed in
// this test.
TEST_F(StoredValuesStorageTest, AFileWithADamagedNumberIsListedAsBrokenAndNeverOpened)
{
    const QString message = QStringLiteral("Файл повреждён: номер ворот в штрафе слалома — 8640000 (бывает от 1 до 15)");
    // The bytes are kept to compare with the file later and to write a second copy outside the
    // folder.
    const QByteArray hostile =
        filledWith(QStringLiteral("UPDATE gate_penalty SET gate = 8640000 WHERE rowid = ") + first("gate_penalty"));
    const QString name = place(QStringLiteral("hostile.plyx"), hostile);

    const CompetitionList list = storage->listCompetitions();
    EXPECT_TRUE(list.items.empty());
    // Comparing the whole list shows both that the reason reaches the user's list unchanged and
    // that the file appears there once.
    EXPECT_EQ(list.broken, (std::vector<BrokenFileItem>{{name, message}}));

    try {
        storage->openCompetition(name);
        // A non-fatal failure, so the checks of the disk below still run if the file does open.
        ADD_FAILURE() << "opened";
    } catch (const DamagedValueError& e) {
        EXPECT_EQ(e.message(), message);
    }
    // Byte for byte: a refused open may not upgrade or save the file.
    EXPECT_EQ(readFile(pathOf(name)), hostile);
    // A lock left behind would make the file look in use after the refusal.
    EXPECT_FALSE(QFile::exists(lockOf(name)));
    // Not even the backup folder may appear for a file that was refused.
    EXPECT_FALSE(QFileInfo::exists(backups(QStringLiteral("hostile"))));

    const QString outside = home.path() + QStringLiteral("/принесённый.plyx");
    writeFile(outside, hostile);
    // Access to the outside path is granted first, so that the refusal expected next comes from
    // the file's content.
    rule->grantPath(outside);
    auto registry = storage->openRegistry();
    EXPECT_THROW(storage->importCompetition(outside, *registry), DamagedValueError);
    // The refused import left no copy under any name among the listed files.
    EXPECT_EQ(filesIn(competitions()), QStringList{name});
    // Duplicating starts from a file already in the folder, so it needs a refusal of its own; the
    // check at import doesn't cover it.
    EXPECT_THROW(storage->duplicateCompetition(name), DamagedValueError);
    EXPECT_EQ(filesIn(competitions()), QStringList{name});
}

} // namespace
} // namespace plyx
