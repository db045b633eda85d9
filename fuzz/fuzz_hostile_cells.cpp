// A valid competition with a few cells set to values no screen writes:
// NULL, negative, huge, a value of another type, long text. The input
// chooses the cells and the values; the file then goes through the
// program's open path, every read of the screens and every document export.
// Foreign keys and CHECK constraints may be switched off for the edit, as
// another tool writing the file would not honour them.
//
// PLYX_FUZZ_DOCUMENTS as for fuzz_competition_image, but "layout" is the
// default here: long and odd texts are laid out. PLYX_FUZZ_LONG_TEXT caps
// the long texts (letters, 65280 at most and by default); the layout of a
// long unbreakable word still takes time growing with its square.

#include "FuzzSupport.h"

#include "core/demo.h"
#include "data/CompetitionSchema.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/Error.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace plyx;
using namespace Qt::StringLiterals;

namespace {

struct Column {
    QString table;
    QString name;
    int rows = 0;
};

QByteArray g_image;
std::vector<Column> g_columns;
fuzz::Documents g_documents = fuzz::Documents::Layout;
int g_longText = 65280;

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

Value hostileValue(fuzz::InputReader& in)
{
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    switch (in.byte() % 20) {
    case 0: return Value();
    case 1: return Value(-1);
    case 2: return Value(kMin);
    case 3: return Value(kMax);
    case 4: return Value(std::int64_t(1) << 31);
    case 5: return Value(-(std::int64_t(1) << 31) - 1);
    case 6: return Value(std::int64_t(in.u64()));
    case 7: return Value(8640000);
    case 8: return Value(1e300);
    case 9: return Value(-2.5);
    case 10: return Value(u"abc"_s);
    case 11: return Value(QString(std::min(1 + int(in.byte()) * 256, g_longText), QChar(0x0416)));  // letters "Ж"
    case 12: return Value(u"12"_s);
    case 13: return Value(QString());
    case 14: return Value(u"9999-12-31"_s);
    case 15: return Value(u"0001-01-01"_s);
    case 16: return Value(u"24:00:00"_s);
    case 17: return Value(u"слово\nслово\u202Eслово"_s);
    case 18: return Value(QString(std::min(1 + int(in.byte()) * 64, g_longText), u'9'));  // a number too long for any type
    default: return Value(in.text(in.byte()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_documents = fuzz::documentsFromEnvironment(g_documents);
    if (const char* letters = std::getenv("PLYX_FUZZ_LONG_TEXT"))
        g_longText = std::clamp(std::atoi(letters), 1, g_longText);
    fuzz::ensureGuiApplication();
    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(db, DemoOptions{.categories = 1, .crews = 6, .seed = 11, .withResults = true});
    g_image = db.exportImage();
    for (const Row& table : db.all(u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                    "AND name NOT LIKE 'sqlite_%' ORDER BY name"_s)) {
        const QString name = table.text(u"name"_s);
        const int rows = int(db.get(u"SELECT count(*) AS n FROM %1"_s.arg(quoted(name)))->integer(u"n"_s));
        for (const Row& column : db.all(u"SELECT name FROM pragma_table_info(?)"_s, {name}))
            g_columns.push_back(Column{name, column.text(u"name"_s), rows});
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader in(data, size);
    QByteArray image;
    {
        Database db(g_image);
        const std::uint8_t flags = in.byte();
        if (flags & 1)
            db.exec(u"PRAGMA foreign_keys = OFF"_s);
        if (flags & 2)
            db.exec(u"PRAGMA ignore_check_constraints = ON"_s);
        for (int cells = 1 + in.byte() % 4; cells > 0; --cells) {
            const Column& column = g_columns[in.u32() % g_columns.size()];
            const std::uint8_t rowPick = in.byte();
            const Value value = hostileValue(in);
            if (column.rows == 0)
                continue;
            const QString update = u"UPDATE %1 SET %2 = ?"_s.arg(quoted(column.table), quoted(column.name));
            try {
                if (rowPick == 0xff)
                    db.run(update, {value});
                else
                    db.run(update + u" WHERE rowid = (SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?)"_s.arg(
                                        quoted(column.table)),
                           {value, int(rowPick) % column.rows});
            } catch (const SqliteError&) {
                // A NOT NULL, a type or a key the edit could not pass.
            }
        }
        image = db.exportImage();
    }
    const std::unique_ptr<Database> opened = fuzz::openCompetitionImage(image);
    if (opened)
        fuzz::readCompetitionEverything(*opened, g_documents);
    return 0;
}
