/*
 * Runs the command-line tool's read-only queries on competition files and compares its exit code,
 * output and error text with literal expectations. A test fills an in-memory database through the
 * core functions, exports it to a temporary file, runs the tool on that file and reads the JSON it
 * printed. The tool sees only what was in the database at the moment of export, so data must be
 * added before saving, and a later change needs another save. Crew and category ids appear as
 * literal numbers in the expectations, so the order in which a test creates them matters. The last
 * tests need no fixture: they cover malformed command lines and check that no query alters the
 * file it reads.
 */
#include "CliTestSupport.h"
#include "cli/Cli.h"
#include "cli/CliCommon.h"

#include "core/CompetitionFixture.h"
#include "core/lineups.h"
#include "core/publication.h"
#include "core/runs.h"
#include "core/startlists.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

using clitest::Outcome;
using clitest::runTool;

const QString kSprint = u"sprint"_s;
const QString kSlalom = u"slalom"_s;
const QString kLong = u"long"_s;

// Uses EXPECT because ASSERT can return only from a void function. If the file cannot be opened,
// the failure is recorded and an empty array comes back, so the caller's comparison still runs.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Replaces whatever the file held, since opening with WriteOnly alone truncates it. A failed
// ASSERT leaves only this helper; the calling test goes on. The file is closed on return, so the
// tool can read the complete bytes straight afterwards.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The answer of a command that must succeed; null when it did not.
Json answer(const QStringList& args)
{
    const Outcome outcome = runTool(args);
    EXPECT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
    // The output is parsed only after a success, so a refused command shows up as its own error
    // text and not as a JSON parse failure on top of it.
    if (outcome.code != kCliOk)
        return nullptr;
    return outcome.json();
}

// Compared as printed, so the order of the keys counts too.
void expectJson(const Json& actual, const char* expected)
{
    // Parsing the expected text first makes its layout irrelevant, so literals can be wrapped
    // freely. The ordered JSON type keeps the keys as written, and the indented dump lets a
    // mismatch be read line by line.
    EXPECT_EQ(actual.dump(1), Json::parse(expected).dump(1));
}

// Adds to the competition fixture the short helpers the query tests share. They all write to the
// fixture's database, and nothing reaches the tool until saved() exports it.
class CliQueryTest : public test::CompetitionFixture {
protected:
    // An athlete whose details raise no finding of their own.
    QString person(const QString& lastName, const QString& sex = u"M"_s)
    {
        Athlete a = test::makeAthlete(lastName, sex, u"1995-03-10"_s);
        a.region = u"Алтайский край"_s;
        a.district = u"Бийск"_s;
        upsertAthlete(db, a);
        return a.id;
    }

    // Times are whole hundredths of a second: 9100 is 91 seconds and prints as 1:31,00. Calling it
    // again for the same crew and discipline changes the recorded time, which the snapshot diff
    // test uses.
    void timed(CrewId crewId, const QString& discipline, Cs timeCs)
    {
        RunWrite run;
        run.crewId = crewId;
        run.discipline = discipline;
        run.timeCs = timeCs;
        saveRun(db, run);
    }

    // Saves a start list in the order of the given crews, with positions counted from 1. The list
    // of times may be shorter than the list of crews or left out; crews past its end get an empty
    // time. With crews {3, 1} and two times, crew 3 takes position 1 and the first time.
    void listed(const QString& discipline, CategoryId categoryId, const std::vector<CrewId>& crews,
                const QStringList& times = {})
    {
        std::vector<StartListEntry> entries;
        for (std::size_t i = 0; i < crews.size(); ++i)
            entries.push_back({crews[i], int(i) + 1, i < std::size_t(times.size()) ? times[qsizetype(i)] : QString(),
                               std::nullopt});
        saveStartList(db, discipline, categoryId, entries);
    }

    // The competition as a file on disk.
    QString saved(const QString& name = u"competition.plyx"_s)
    {
        // The file is a picture of the database at this moment. A test that changes the data
        // afterwards must call this again, and with another name if the earlier file is to be
        // kept, because the same name overwrites it.
        const QString file = m_dir.filePath(name);
        writeBytes(file, db.exportImage());
        return file;
    }

    // GoogleTest builds a new fixture object for each test, so each test has its own directory,
    // which is deleted with its contents when the object goes.
    QTemporaryDir m_dir;
};

// ---- startorder --------------------------------------------------------------------------------

TEST(CliSeededRandom, GivesTheSplitMix64Sequence)
{
    // Worked out apart from the program: the top 53 bits of 0x910a2dec89025cc1,
    // 0xbeeb8da1658eec67, 0xf893a2eefb32555e, 0x71c18690ee42c90b, 0x71bb54d8d101b5b9.
    const UniformRandom random = cli::splitMix64Random(1);
    // The 53 bits fit a double exactly, so the values are compared for equality, without a
    // tolerance. The five calls draw from one generator in turn, so their order is part of the
    // check: the first value is 0x910a2dec89025cc1 without its low 11 bits, divided by 2 to the
    // power 64.
    EXPECT_EQ(random(), 0.5665615751722809);
    EXPECT_EQ(random(), 0.7457817572627011);
    EXPECT_EQ(random(), 0.9710027535867962);
    EXPECT_EQ(random(), 0.4443592170557721);
    EXPECT_EQ(random(), 0.44426470082635805);
}

TEST_F(CliQueryTest, SeededDrawIsReproducibleFromOutside)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint});
    // Numbers run against the ids, so the crew order is 5, 4, 3, 2, 1.
    std::vector<CrewId> crews;
    // Crew i gets start number 6 - i, so crew 1 wears 5 and crew 5 wears 1. With ids and numbers
    // running opposite ways, a draw that began from id order would give a different result.
    for (int i = 1; i <= 5; ++i)
        crews.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), 6 - i));
    // The expected output names crews by literal id, so the test stops here if the database
    // numbered them in another way.
    ASSERT_EQ(crews, (std::vector<CrewId>{1, 2, 3, 4, 5}));
    const QString file = saved();

    // Swaps with seed 1 over [5 4 3 2 1]: i=4, ⌊0.5666×5⌋=2 → [5 4 1 2 3];
    // i=3, ⌊0.7458×4⌋=2 → [5 4 2 1 3]; i=2, ⌊0.9710×3⌋=2 stays; i=1,
    // ⌊0.4444×2⌋=0 → [4 5 2 1 3].
    const char* expected = R"([
        {"crewId": 4, "startNumber": 2, "position": 1, "startTime": "10:00:00"},
        {"crewId": 5, "startNumber": 1, "position": 2, "startTime": "10:03:00"},
        {"crewId": 2, "startNumber": 4, "position": 3, "startTime": "10:06:00"},
        {"crewId": 1, "startNumber": 5, "position": 4, "startTime": "10:09:00"},
        {"crewId": 3, "startNumber": 3, "position": 5, "startTime": "10:12:00"}])";
    // The category is given by its printed label here; other tests pass its id. With an interval
    // of 3 minutes, position p starts 3 × (p - 1) minutes after 10:00, so the fifth crew goes at
    // 10:12.
    const QStringList args{u"startorder"_s, file,         u"--discipline"_s, kSprint,       u"--category"_s,
                           u"R4 мужчины"_s, u"--mode"_s,  u"draw"_s,         u"--seed"_s,   u"1"_s,
                           u"--first"_s,    u"10:00"_s,   u"--interval"_s,   u"3"_s};
    expectJson(answer(args), expected);
    // Nothing was stored, so a second run starts from the same crews again.
    expectJson(answer(args), expected);
}

TEST_F(CliQueryTest, RatingInBothDirectionsBreaksTheTieByTheLastPlace)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, kSlalom, kLong});
    std::vector<CrewId> c; // A B C D E
    for (int i = 1; i <= 5; ++i)
        c.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), i));
    // Sprint A–E: 100, 95, 90, 85, 80 points. Long race E, A, B, C, D: 400,
    // 380, 360, 340, 320. Totals A 480, B 455, C 430, D 405, E 480: A and E
    // tie, E took the better place in the long race, the last source.
    for (int i = 0; i < 5; ++i)
        timed(c[std::size_t(i)], kSprint, 9000 + 100 * i);
    // Crew E moves from last in the sprint to first here, while the other four keep their order.
    // That is what brings two crews level: A has 100 + 380 and E has 80 + 400.
    timed(c[4], kLong, 30000);
    timed(c[0], kLong, 30100);
    timed(c[1], kLong, 30200);
    timed(c[2], kLong, 30300);
    timed(c[3], kLong, 30400);
    // The settings are stored before the file is saved, so the command can find them there. Mode
    // and direction stay at the slalom's defaults, and the second start time is what fills
    // startTime2 in the answer.
    StartOrderSettings stored = startOrderDefaults(kSlalom);
    stored.firstStart = u"09:30"_s;
    stored.intervalMinutes = 1;
    stored.secondStart = u"12:00"_s;
    saveStartOrderSettings(db, kSlalom, cat, stored);
    const QString file = saved();

    // Only the discipline and the category are named, so everything else in the first answer has
    // to come from the stored settings.
    const QStringList args{u"startorder"_s, file, u"--discipline"_s, kSlalom, u"--category"_s, QString::number(cat)};
    // The stored settings: rating, reverse by default, times from 09:30 and 12:00.
    expectJson(answer(args), R"([
        {"crewId": 4, "startNumber": 4, "position": 1, "startTime": "09:30:00", "startTime2": "12:00:00"},
        {"crewId": 3, "startNumber": 3, "position": 2, "startTime": "09:31:00", "startTime2": "12:01:00"},
        {"crewId": 2, "startNumber": 2, "position": 3, "startTime": "09:32:00", "startTime2": "12:02:00"},
        {"crewId": 1, "startNumber": 1, "position": 4, "startTime": "09:33:00", "startTime2": "12:03:00"},
        {"crewId": 5, "startNumber": 5, "position": 5, "startTime": "09:34:00", "startTime2": "12:04:00"}])");
    // One option overrides one setting: the order turns round, while the rating mode, the interval
    // and both first starts still come from the file. Crew 5 now leads crew 1, which shows the tie
    // going to the better long race. In the reverse order the same pair closes the list as 1, 5.
    expectJson(answer(args + QStringList{u"--direction"_s, u"direct"_s}), R"([
        {"crewId": 5, "startNumber": 5, "position": 1, "startTime": "09:30:00", "startTime2": "12:00:00"},
        {"crewId": 1, "startNumber": 1, "position": 2, "startTime": "09:31:00", "startTime2": "12:01:00"},
        {"crewId": 2, "startNumber": 2, "position": 3, "startTime": "09:32:00", "startTime2": "12:02:00"},
        {"crewId": 3, "startNumber": 3, "position": 4, "startTime": "09:33:00", "startTime2": "12:03:00"},
        {"crewId": 4, "startNumber": 4, "position": 5, "startTime": "09:34:00", "startTime2": "12:04:00"}])");
}

TEST_F(CliQueryTest, CopyAppendsTheMissingCrewsAndTheLongRaceTimesFollowTheMassStart)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, kSlalom, kLong});
    std::vector<CrewId> c;
    for (int i = 1; i <= 5; ++i)
        c.push_back(crew(cat, team(u"Команда %1"_s.arg(i)), i));
    // Lists crew 3 before crew 1 and leaves out the other three, so both the copied order and the
    // appended tail can be seen in the answers below.
    listed(kSprint, cat, {c[2], c[0]}, {u"10:00:00"_s, u"10:02:00"_s});
    // Takes crew 4 out of the slalom only. It is missing from the first answer but returns in the
    // long race, where the copied order is 3, 1, 2, 4, 5.
    setParticipation(db, c[3], kSlalom, false);
    // The interval and the second start are left at their defaults. The expected answer therefore
    // steps by 2 minutes from 11:00, and startTime2 is present but null.
    StartOrderSettings copy = startOrderDefaults(kSlalom);
    copy.mode = u"copy"_s;
    copy.sourceDiscipline = kSprint;
    copy.firstStart = u"11:00"_s;
    saveStartOrderSettings(db, kSlalom, cat, copy);
    const QString file = saved();
    const QStringList base{u"--category"_s, u"R4 мужчины"_s};

    // The sprint order 3, 1, then 2 and 5 that it lacks; 4 does not race the slalom.
    expectJson(answer(QStringList{u"startorder"_s, file, u"--discipline"_s, kSlalom} + base), R"([
        {"crewId": 3, "startNumber": 3, "position": 1, "startTime": "11:00:00", "startTime2": null},
        {"crewId": 1, "startNumber": 1, "position": 2, "startTime": "11:02:00", "startTime2": null},
        {"crewId": 2, "startNumber": 2, "position": 3, "startTime": "11:04:00", "startTime2": null},
        {"crewId": 5, "startNumber": 5, "position": 4, "startTime": "11:06:00", "startTime2": null}])");

    // No settings were stored for the long race, so the options on the command line carry the
    // whole request. With the mass start every crew gets 12:30:00, whatever its position.
    expectJson(answer(QStringList{u"startorder"_s, file, u"--discipline"_s, kLong, u"--mode"_s, u"copy"_s,
                                  u"--source"_s, kSprint, u"--mass-start"_s, u"--first"_s, u"12:30"_s} +
                      base),
               R"([
        {"crewId": 3, "startNumber": 3, "position": 1, "startTime": "12:30:00"},
        {"crewId": 1, "startNumber": 1, "position": 2, "startTime": "12:30:00"},
        {"crewId": 2, "startNumber": 2, "position": 3, "startTime": "12:30:00"},
        {"crewId": 4, "startNumber": 4, "position": 4, "startTime": "12:30:00"},
        {"crewId": 5, "startNumber": 5, "position": 5, "startTime": "12:30:00"}])");

    // Without a mass start each crew's start in the long race is typed by hand.
    expectJson(answer(QStringList{u"startorder"_s, file, u"--discipline"_s, kLong, u"--mode"_s, u"manual"_s} +
                      base),
               R"([
        {"crewId": 1, "startNumber": 1, "position": 1, "startTime": null},
        {"crewId": 2, "startNumber": 2, "position": 2, "startTime": null},
        {"crewId": 3, "startNumber": 3, "position": 3, "startTime": null},
        {"crewId": 4, "startNumber": 4, "position": 4, "startTime": null},
        {"crewId": 5, "startNumber": 5, "position": 5, "startTime": null}])");
}

TEST_F(CliQueryTest, RefusedGenerationsPrintTheProgramsMessage)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, kSlalom});
    crew(cat, team(u"Вега"_s), 1);
    crew(cat, team(u"Бия"_s), 2);
    const QString file = saved();
    // A valid request which the cases below extend with one more option each. The id 1 belongs to
    // the first category created in this test's database.
    const QStringList sprint{u"startorder"_s, file, u"--discipline"_s, kSprint, u"--category"_s, u"1"_s};

    struct Case {
        QStringList args;
        QString message;
    };
    // Each request is well formed but cannot be carried out. No times were recorded, so there is
    // no rating; copying names no source; 25:00 is past the end of the day; 9:00 lacks the leading
    // zero that the format needs; and the category was created without the long race.
    const std::vector<Case> cases{
        {{u"startorder"_s, file, u"--discipline"_s, kSlalom, u"--category"_s, u"1"_s, u"--mode"_s, u"rating"_s},
         u"Рейтинга ещё нет: сначала проведите хотя бы одну дисциплину"_s},
        {sprint + QStringList{u"--mode"_s, u"copy"_s}, u"Выберите дисциплину, порядок которой нужно повторить"_s},
        {sprint + QStringList{u"--first"_s, u"25:00"_s}, u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {sprint + QStringList{u"--first"_s, u"9:00"_s}, u"Время первого старта нужно указать как ЧЧ:ММ"_s},
        {{u"startorder"_s, file, u"--discipline"_s, kLong, u"--category"_s, u"1"_s},
         u"В зачёте «R4 мужчины» нет дисциплины «Длинная гонка»"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome outcome = runTool(c.args);
        EXPECT_EQ(outcome.code, kCliFailed);
        // The error output is compared whole: the message and one line break, with no usage text.
        // Malformed command lines, tested near the end, return another exit code and do print the
        // usage.
        EXPECT_EQ(outcome.err, c.message + u'\n');
        EXPECT_TRUE(outcome.out.isEmpty());
    }
}

// ---- warnings ----------------------------------------------------------------------------------

TEST_F(CliQueryTest, WarningsGiveTheWindowsAnOverlapAndACloseStart)
{
    const CategoryId r4 = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint});
    const CategoryId r6 = category(u"R6"_s, u"open"_s, u"M"_s, {kSprint});
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s, {kSprint}); // no times: no window
    // This athlete is entered in crew a of the R4 and crew c of the R6. The two start at 10:00 and
    // 10:07, hence the 7 minutes in the expected message.
    const QString both = person(u"Лебедев"_s);
    const CrewId a = crew(r4, team(u"Вега"_s), 1, {both, person(u"Агеев"_s)});
    const CrewId b = crew(r4, team(u"Бия"_s), 2, {person(u"Белов"_s), person(u"Быков"_s)});
    const CrewId c = crew(r6, team(u"Катунь"_s), 1, {both, person(u"Ведров"_s), person(u"Гусев"_s)});
    const CrewId d = crew(r6, team(u"Чуя"_s), 2, {person(u"Ершов"_s), person(u"Жуков"_s)});
    const CrewId f = crew(women, team(u"Башкаус"_s), 1);
    listed(kSprint, r4, {a, b}, {u"10:00:00"_s, u"10:02:00"_s});
    // Crew d goes first and crew c last. The R6 window thus opens at 10:01, a minute before the R4
    // window closes, while the shared athlete starts only at its end.
    listed(kSprint, r6, {d, c}, {u"10:01:00"_s, u"10:07:00"_s});
    listed(kSprint, women, {f});
    // Both categories get the same date, so their windows can clash. The women's category gets
    // neither a date nor times.
    for (const CategoryId cat : {r4, r6}) {
        StartOrderSettings day = startOrderDefaults(kSprint);
        day.startDate = u"2025-06-01"_s;
        saveStartOrderSettings(db, kSprint, cat, day);
    }
    const QString file = saved();

    expectJson(answer({u"warnings"_s, file, u"--discipline"_s, kSprint}), R"({
        "windows": [
            {"categoryId": 1, "label": "R4 мужчины", "from": "10:00:00", "to": "10:02:00", "date": "2025-06-01"},
            {"categoryId": 2, "label": "R6 мужчины", "from": "10:01:00", "to": "10:07:00", "date": "2025-06-01"}],
        "overlaps": ["Старты пересекаются: «R4 мужчины» идут 10:00–10:02, «R6 мужчины» — 10:01–10:07"],
        "closeStarts": ["Лебедев И.П. стартует в двух зачётах с разницей 7 минут"]})");

    // On different days neither clashes.
    StartOrderSettings later = startOrderDefaults(kSprint);
    later.startDate = u"2025-06-02"_s;
    // Moves only the R6 to the next day. The start list is untouched, so both windows are still
    // reported below and only the two lists of clashes become empty.
    saveStartOrderSettings(db, kSprint, r6, later);
    const Json apart = answer({u"warnings"_s, saved(u"apart.plyx"_s), u"--discipline"_s, kSprint});
    EXPECT_EQ(apart["windows"].size(), 2u);
    EXPECT_EQ(apart["overlaps"], Json::array());
    EXPECT_EQ(apart["closeStarts"], Json::array());
}

// ---- lineups -----------------------------------------------------------------------------------

TEST_F(CliQueryTest, LineupsShowTheSubstitutionOfTheDiscipline)
{
    const CategoryId cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, kSlalom});
    const QString a = person(u"Алексеев"_s);
    const QString b = person(u"Борисов"_s);
    const QString c = person(u"Васильев"_s);
    const QString d = person(u"Григорьев"_s);
    const QString r = person(u"Резервов"_s);
    const CrewId first = crew(cat, team(u"Вега"_s), 1, {a, b, c, d});
    // Adds a fifth member with the last argument set. The expected lineups still hold four people,
    // and this one races only where a substitution below brings him in.
    addCrewMember(db, first, r, true);
    const QString e = person(u"Егоров"_s);
    const QString f = person(u"Жаров"_s);
    const QString g = person(u"Зимин"_s);
    const QString h = person(u"Ильин"_s);
    const CrewId second = crew(cat, team(u"Бия"_s), 2, {e, f, g, h});
    // The same athlete replaces b in the sprint and c in the slalom, so an answer that mixed up
    // the disciplines would name the wrong person. The first change carries an approval, the
    // second an empty one.
    substitute(db, {first, kSprint, b, r, u"2025-06-01T09:30:00.000Z"_s, u"травма"_s, kBoardApproval});
    substitute(db, {first, kSlalom, c, r, u"2025-06-01T12:00:00.000Z"_s, u"болезнь"_s, QString()});
    const QString file = saved();

    const Json json = answer({u"lineups"_s, file, u"--discipline"_s, kSprint, u"--category"_s, u"R4 мужчины"_s});
    // The incoming athlete stands at the end of the roster and does not take the place of the one
    // he replaced. The lineup ids below follow the same order.
    const std::string roster1 = "Алексеев Иван Петрович (10.03.95, м, б/р), Васильев Иван Петрович (10.03.95, м, б/р), "
                                "Григорьев Иван Петрович (10.03.95, м, б/р), Резервов Иван Петрович (10.03.95, м, б/р)";
    const std::string roster2 = "Егоров Иван Петрович (10.03.95, м, б/р), Жаров Иван Петрович (10.03.95, м, б/р), "
                                "Зимин Иван Петрович (10.03.95, м, б/р), Ильин Иван Петрович (10.03.95, м, б/р)";
    // Built in code because the athlete ids come from person() and are not written out here. The
    // one change is wrapped in Json::array so that it stays a list holding one object. A crew
    // without a substitution has a null note but an empty list of changes.
    Json expected = Json::array();
    expected.push_back({{"crewId", first},
                        {"startNumber", 1},
                        {"lineup", {a.toStdString(), c.toStdString(), d.toStdString(), r.toStdString()}},
                        {"roster", roster1},
                        {"note", "замена: Борисов И.П. → Резервов И.П."},
                        {"changes",
                         Json::array({{{"outId", b.toStdString()},
                                       {"inId", r.toStdString()},
                                       {"at", "2025-06-01T09:30:00.000Z"},
                                       {"reason", "травма"},
                                       {"approvedBy", "ГСК"}}})}});
    expected.push_back({{"crewId", second},
                        {"startNumber", 2},
                        {"lineup", {e.toStdString(), f.toStdString(), g.toStdString(), h.toStdString()}},
                        {"roster", roster2},
                        {"note", nullptr},
                        {"changes", Json::array()}});
    EXPECT_EQ(json.dump(1), expected.dump(1));

    // The slalom has its own change, without an approval.
    const Json slalom = answer({u"lineups"_s, file, u"--discipline"_s, kSlalom, u"--category"_s, u"1"_s});
    // The size is asserted first because indexing a constant JSON array past its end is undefined
    // behaviour. The same holds for the list of changes below.
    ASSERT_EQ(slalom.size(), 2u);
    EXPECT_EQ(slalom[0]["lineup"], Json({a.toStdString(), b.toStdString(), d.toStdString(), r.toStdString()}));
    EXPECT_EQ(slalom[0]["note"], "замена: Васильев И.П. → Резервов И.П.");
    ASSERT_EQ(slalom[0]["changes"].size(), 1u);
    EXPECT_EQ(slalom[0]["changes"][0]["reason"], "болезнь");
    // The empty approval given to substitute() is printed as null, not as an empty string.
    EXPECT_EQ(slalom[0]["changes"][0]["approvedBy"], nullptr);
}

// ---- checks ------------------------------------------------------------------------------------

TEST_F(CliQueryTest, ChecksListTheFindingsWithTheirCategoryAndCrew)
{
    CompetitionChanges dates;
    dates.dateStart = u"2025-06-01"_s;
    dates.dateEnd = u"2025-06-02"_s;
    // Sets the period of the competition, 1 to 2 June, against which the start date stored further
    // down is checked.
    updateCompetition(db, dates, test::kCreatedAt);
    const CategoryId men = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint});
    const CategoryId women = category(u"R4"_s, u"open"_s, u"F"_s, {kSprint});
    // Entered in both the men's and the women's R4, which share a boat class and an age group. The
    // clash is reported twice, once from the side of each crew.
    const QString both = person(u"Смирнова"_s, u"F"_s);
    // A woman beside men is fine in a men's crew; women alone are not.
    crew(men, team(u"Вега"_s), 1, {person(u"Петров"_s), person(u"Сидоров"_s), person(u"Фёдоров"_s), both});
    crew(men, team(u"Бия"_s), 2,
         {person(u"Иванова"_s, u"F"_s), person(u"Козлова"_s, u"F"_s), person(u"Лаптева"_s, u"F"_s),
          person(u"Морозова"_s, u"F"_s)});
    crew(women, team(u"Катунь"_s), 1,
         {both, person(u"Орлова"_s, u"F"_s), person(u"Павлова"_s, u"F"_s), person(u"Рябова"_s, u"F"_s)});
    // 5 June lies outside the two competition days. It is stored for the men's sprint alone, so
    // the warning carries a category but no crew.
    StartOrderSettings outside = startOrderDefaults(kSprint);
    outside.startDate = u"2025-06-05"_s;
    saveStartOrderSettings(db, kSprint, men, outside);
    const QString file = saved();

    // The raw string needs its own delimiter because messages such as "(II.1.3)" end in a bracket
    // followed by a quote, which would close a plain raw string. Errors are expected before
    // warnings, and a finding not tied to a category or crew leaves those keys out. The team
    // counts of 2 and 1 are both below the required 3.
    expectJson(answer({u"checks"_s, file}), R"json([
        {"severity": "error",
         "message": "R4 мужчины, №1 Вега: Смирнова И.П. уже заявлен(а) в экипаже «№1 Катунь» (R4 женщины): в одном классе судов и возрастной группе участник выступает только в одном экипаже (II.1.3)",
         "categoryId": 1, "crewId": 1},
        {"severity": "error",
         "message": "R4 мужчины, №2 Бия: Женщины допускаются в мужской экипаж только при наличии хотя бы одного мужчины (II.4.5)",
         "categoryId": 1, "crewId": 2},
        {"severity": "error",
         "message": "R4 женщины, №1 Катунь: Смирнова И.П. уже заявлен(а) в экипаже «№1 Вега» (R4 мужчины): в одном классе судов и возрастной группе участник выступает только в одном экипаже (II.1.3)",
         "categoryId": 2, "crewId": 3},
        {"severity": "warning",
         "message": "Спринт, R4 мужчины: Дата старта 05.06.2025 вне дат соревнования (01.06.2025 – 02.06.2025)",
         "categoryId": 1},
        {"severity": "warning", "message": "«R4 мужчины»: заявлено команд — 2, по правилам нужно не менее 3 (II.3.1)"},
        {"severity": "warning", "message": "«R4 женщины»: заявлено команд — 1, по правилам нужно не менее 3 (II.3.1)"},
        {"severity": "warning", "message": "Не назначен главный судья"},
        {"severity": "warning", "message": "Не назначен главный секретарь"}])json");

    // Dates in the wrong order come first of all.
    CompetitionChanges reversed;
    // Only the end date is set. The start stays at 1 June, as the expected message shows, so the
    // competition now ends a day before it begins.
    reversed.dateEnd = u"2025-05-31"_s;
    updateCompetition(db, reversed, test::kCreatedAt);
    const Json json = answer({u"checks"_s, saved(u"reversed.plyx"_s)});
    ASSERT_FALSE(json.empty());
    expectJson(json[0],
               R"json({"severity": "error", "message": "Дата окончания (31.05.2025) раньше даты начала (01.06.2025)"})json");
}

// ---- snapshot ----------------------------------------------------------------------------------

class CliSnapshotTest : public CliQueryTest {
protected:
    // Extends the base set-up, which has to run before anything is added to the database. It
    // leaves one category with two timed crews; the second to start, at 9100, is faster than the
    // first, at 9500.
    void SetUp() override
    {
        CliQueryTest::SetUp();
        cat = category(u"R4"_s, u"open"_s, u"M"_s, {kSprint, u"combined"_s});
        vega = crew(cat, team(u"Вега"_s), 1, {person(u"Алексеев"_s), person(u"Борисов"_s)});
        biya = crew(cat, team(u"Бия"_s), 2, {person(u"Васильев"_s), person(u"Григорьев"_s)});
        listed(kSprint, cat, {vega, biya}, {u"10:00:00"_s, u"10:02:00"_s});
        timed(vega, kSprint, 9500);
        timed(biya, kSprint, 9100);
    }

    // The payload publishing the protocol now stores, published in a copy.
    QString publishedPayload(const QString& discipline)
    {
        // Publishing writes to the database it is given, so it is done in a second database made
        // from an exported image. The fixture's own data stays unpublished, and each call begins
        // from the same state.
        Database copy(db.exportImage());
        PublishRequest request;
        request.discipline = discipline;
        request.categoryId = cat;
        request.at = u"2025-06-01T10:30:00.000Z"_s;
        request.description = u"Опубликован предварительный протокол"_s;
        publishProtocol(copy, request);
        // The query needs no condition, since the copy holds just the one snapshot stored a line
        // above. Without a row the result is an empty string, which the caller's check of the
        // first characters then rejects.
        const std::optional<Row> row = copy.get(u"SELECT payload FROM publication_snapshot"_s);
        return row ? row->text("payload") : QString();
    }

    // The ids are 0 until SetUp() fills them; the tests and publishedPayload() read them
    // afterwards.
    CategoryId cat = 0;
    CrewId vega = 0;
    CrewId biya = 0;
};

TEST_F(CliSnapshotTest, SnapshotIsWhatPublishingStores)
{
    const QString file = saved();
    // Covers a raced discipline and the combined result, which has no times of its own in this
    // set-up.
    for (const QString& discipline : {kSprint, u"combined"_s}) {
        SCOPED_TRACE(discipline.toStdString());
        const QString stored = publishedPayload(discipline);
        // Makes sure there is a real list of rows to compare with, so that the test cannot pass on
        // two empty texts.
        ASSERT_TRUE(stored.startsWith(u"[{\"crewId\":"_s)) << stored.toStdString();
        const Outcome outcome =
            runTool({u"snapshot"_s, file, u"--discipline"_s, discipline, u"--category"_s, u"R4 мужчины"_s});
        ASSERT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
        // Compares the bytes without parsing, so key order, spacing and number format must match
        // what publishing stores. The tool adds only the final line break.
        EXPECT_EQ(outcome.out.toUtf8(), stored.toUtf8() + '\n');
    }
}

TEST_F(CliSnapshotTest, DiffNamesTheChangedTime)
{
    const QString old = m_dir.filePath(u"published.json"_s);
    // The earlier version is taken before the time changes below; taken afterwards, it would
    // already hold the new time and the diff would be empty.
    writeBytes(old, publishedPayload(kSprint).toUtf8());
    // The list has no file name yet. Each run puts its own file after the command word: args[0],
    // the file, then args.mid(1).
    const QStringList args{u"snapshot"_s,    u"--discipline"_s, kSprint,  u"--category"_s,
                           u"R4 мужчины"_s, u"--diff"_s,       old};

    expectJson(answer(QStringList{args[0], saved(u"same.plyx"_s)} + args.mid(1)), "[]");

    // 9250 is 1:32,50, still under the other crew's 9500. The places therefore do not change, and
    // the diff holds only the time and the result of this crew.
    timed(biya, kSprint, 9250); // still the faster crew
    expectJson(answer(QStringList{args[0], saved(u"changed.plyx"_s)} + args.mid(1)), R"([
        "№2 Бия: время 1:31,00 → 1:32,50",
        "№2 Бия: результат 1:31,00 → 1:32,50"])");
}

TEST_F(CliSnapshotTest, UnreadableEarlierSnapshotIsRefused)
{
    const QString file = saved();
    const QString broken = m_dir.filePath(u"broken.json"_s);
    // Valid JSON, but an object where a list of rows is expected, so it gets past the parser and
    // has to be refused for its shape.
    writeBytes(broken, "{\"not\": \"rows\"}");
    struct Case {
        QString other;
        QString message;
    };
    // A missing file and a damaged one get different messages, and only the first names the path.
    const std::vector<Case> cases{
        {m_dir.filePath(u"missing.json"_s), u"Файл не найден: "_s + m_dir.filePath(u"missing.json"_s)},
        {broken, u"Версия протокола повреждена: её строки не читаются"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other.toStdString());
        const Outcome outcome = runTool({u"snapshot"_s, file, u"--discipline"_s, kSprint, u"--category"_s, u"1"_s,
                                         u"--diff"_s, c.other});
        EXPECT_EQ(outcome.code, kCliFailed);
        EXPECT_EQ(outcome.err, c.message + u'\n');
        EXPECT_TRUE(outcome.out.isEmpty());
    }
}

// ---- every query -------------------------------------------------------------------------------

TEST(CliQueries, BadArgumentsAreUsageErrors)
{
    QTemporaryDir dir;
    // The file is never created. Each case must therefore be refused on its arguments alone, since
    // otherwise the error would be about the missing file.
    const QString file = dir.filePath(u"some.plyx"_s);
    const QStringList sprint{u"startorder"_s, file, u"--discipline"_s, u"sprint"_s, u"--category"_s, u"1"_s};
    struct Case {
        QStringList args;
        QString message;
    };
    // The allowed values depend on the command and the discipline. A draw is accepted for the
    // sprint but not for the long race; parallel can be the source of a copy but cannot be given a
    // start order; and combined is refused as a source and by warnings.
    const std::vector<Case> cases{
        {{u"startorder"_s, file, u"--discipline"_s, u"parallel"_s, u"--category"_s, u"1"_s},
         u"Неизвестная дисциплина «parallel»: нужна одна из sprint, slalom, long"_s},
        {{u"startorder"_s, file, u"--discipline"_s, u"sprint"_s}, u"Не указан параметр --category"_s},
        {sprint + QStringList{u"--mode"_s, u"lottery"_s},
         u"Параметру --mode нужно одно из значений draw, rating, copy, manual, указано «lottery»"_s},
        {{u"startorder"_s, file, u"--discipline"_s, u"long"_s, u"--category"_s, u"1"_s, u"--mode"_s, u"draw"_s},
         u"Параметру --mode нужно одно из значений rating, copy, manual, указано «draw»"_s},
        {sprint + QStringList{u"--direction"_s, u"up"_s},
         u"Параметру --direction нужно одно из значений direct, reverse, указано «up»"_s},
        {sprint + QStringList{u"--source"_s, u"combined"_s},
         u"Параметру --source нужно одно из значений sprint, parallel, slalom, long, указано «combined»"_s},
        {sprint + QStringList{u"--seed"_s, u"-1"_s}, u"Параметру --seed нужно целое число"_s},
        {sprint + QStringList{u"--interval"_s, u"two"_s}, u"Параметру --interval нужно целое число"_s},
        {sprint + QStringList{u"--mass-start"_s, u"--mass-start"_s}, u"Параметр --mass-start указан дважды"_s},
        {sprint + QStringList{u"--mass-start"_s}, u"Параметр --mass-start есть только у длинной гонки (long)"_s},
        {{u"warnings"_s, file, u"--discipline"_s, u"combined"_s}, u"Неизвестная дисциплина «combined»"_s},
        {{u"warnings"_s, file, u"--discipline"_s, u"sprint"_s, u"--category"_s, u"1"_s},
         u"Команда warnings не знает параметра «--category»"_s},
        {{u"lineups"_s, file, u"--discipline"_s, u"sprint"_s}, u"Не указан параметр --category"_s},
        {{u"checks"_s, file, u"--discipline"_s, u"sprint"_s}, u"Команда checks не знает параметра «--discipline»"_s},
        {{u"snapshot"_s, file, u"--discipline"_s, u"relay"_s, u"--category"_s, u"1"_s},
         u"Неизвестная дисциплина «relay»"_s},
        {{u"snapshot"_s, file, u"--discipline"_s, u"sprint"_s, u"--category"_s, u"1"_s, u"--diff"_s},
         u"После --diff нужно значение"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome outcome = runTool(c.args);
        EXPECT_EQ(outcome.code, kCliBadUsage);
        // Looks for the message inside the error output because the usage text is printed along
        // with it.
        EXPECT_TRUE(outcome.err.contains(c.message)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(u"Использование:"_s));
        EXPECT_TRUE(outcome.out.isEmpty());
    }
    // Refused commands must not leave a new file behind at the path they were given.
    EXPECT_FALSE(QFile::exists(file));
}

// Every query leaves the file exactly as it was, also while a window holds
// it and when it is of an older version, and creates no file beside it.
TEST(CliQueries, EveryQueryLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString demo = dir.filePath(u"demo.plyx"_s);
    const Outcome made = runTool({u"demo"_s, demo, u"--categories"_s, u"1"_s, u"--crews"_s, u"5"_s, u"--seed"_s,
                                  u"7"_s, u"--results"_s});
    // Stops the test here on failure, because every later step on this path needs the generated
    // file.
    ASSERT_EQ(made.code, kCliOk) << made.err.toStdString();

    // Keeps only the steps up to version 9, so the database built from them has the tables of an
    // older file. The queries must then answer without bringing the file itself up to date.
    MigrationList upToNine;
    for (const Migration& m : competitionMigrations())
        if (m.version <= 9)
            upToNine.push_back(m);
    Database old;
    ensureCurrent(old, kKindCompetition, upToNine);
    // Plain SQL that names its columns fills the version 9 tables directly. Rows come before those
    // that refer to them: category and team, then crew, then the start list and the runs.
    old.exec(uR"(
INSERT INTO competition (id, uid, title, date_start, created_at, updated_at)
    VALUES (1, 'c-9', 'Старый кубок', '2019-06-01', 'x', 'x');
INSERT INTO category (id, boat_class, age_group, sex) VALUES (1, 'R4', 'open', 'M');
INSERT INTO category_discipline (category_id, discipline) VALUES (1, 'sprint');
INSERT INTO team (id, name) VALUES ('t1', 'Вега'), ('t2', 'Бия');
INSERT INTO crew (id, category_id, team_id, start_number) VALUES (1, 1, 't1', 1), (2, 1, 't2', 2);
INSERT INTO start_list (discipline, crew_id, position, start_time) VALUES ('sprint', 1, 1, '10:00:00'),
                                                                         ('sprint', 2, 2, '10:02:00');
INSERT INTO run (crew_id, discipline, attempt, time_cs, status) VALUES (1, 'sprint', 1, 9500, 'ok'),
                                                                       (2, 'sprint', 1, 9100, 'ok');
)"_s);
    const QString older = dir.filePath(u"old.plyx"_s);
    writeBytes(older, old.exportImage());

    const QString previous = dir.filePath(u"previous.json"_s);
    // An empty list is a readable earlier snapshot, so the diff command succeeds on both files.
    writeBytes(previous, "[]");
    // Names another owner and a time far ahead. Its bytes are compared after each command, so
    // taking over, refreshing or removing the lock would show.
    const QByteArray lock = R"({"owner":"another-window","at":"2099-01-01T00:00:00.000Z"})";

    for (const QString& file : {demo, older}) {
        SCOPED_TRACE(file.toStdString());
        writeBytes(file + u".lock"_s, lock);
        // Read once, before the first command. Each later comparison is with this original state,
        // so even a change that one command made and the next kept would be caught.
        const QByteArray before = readBytes(file);
        const QStringList category{u"--category"_s, u"1"_s};
        // Both files have a category 1 that races the sprint, so the same commands fit either of
        // them.
        const std::vector<QStringList> commands{
            QStringList{u"startorder"_s, file, u"--discipline"_s, kSprint, u"--seed"_s, u"1"_s} + category,
            QStringList{u"startorder"_s, file, u"--discipline"_s, kSprint, u"--mode"_s, u"manual"_s} + category,
            QStringList{u"warnings"_s, file, u"--discipline"_s, kSprint},
            QStringList{u"lineups"_s, file, u"--discipline"_s, kSprint} + category,
            QStringList{u"checks"_s, file},
            QStringList{u"snapshot"_s, file, u"--discipline"_s, kSprint} + category,
            QStringList{u"snapshot"_s, file, u"--discipline"_s, kSprint, u"--diff"_s, previous} + category,
        };
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(u' ').toStdString());
            const Outcome outcome = runTool(args);
            EXPECT_EQ(outcome.code, kCliOk) << outcome.err.toStdString();
            // Even a query with nothing to report has to print something, such as an empty list.
            EXPECT_FALSE(outcome.out.isEmpty());
            EXPECT_EQ(readBytes(file), before);
            EXPECT_EQ(readBytes(file + u".lock"_s), lock);
        }
    }
    // The directory listing is sorted by name by default, so the expected names stand in that
    // order. Any further visible file, such as a journal or a temporary copy left by a query,
    // would make the lists differ.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{u"demo.plyx"_s, u"demo.plyx.lock"_s, u"old.plyx"_s, u"old.plyx.lock"_s,
                           u"previous.json"_s}));
}

} // namespace
} // namespace plyx
