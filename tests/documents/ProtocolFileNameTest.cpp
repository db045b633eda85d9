/*
 * Checks how a protocol's file name is put together, from cleaning single characters up to the
 * full name. The first tests cover the helpers that replace forbidden characters, make a whole
 * name acceptable and shorten text at a word. The later ones cover protocolFileName, which joins
 * the competition title to a tail of discipline, category and protocol kind and gives up the title
 * first when 90 characters are not enough.
 */
#include "documents/protocols/ProtocolFileName.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace plyx {
namespace {

using namespace Qt::StringLiterals;

struct TextCase {
    QString input;
    QString expected;
};

// Forbidden characters turn into dashes one for one, a colon gets a space before its dash, runs of
// whitespace shrink to one space, and control characters vanish without leaving a gap.
TEST(ProtocolFileNameTest, CleanFileNamePartReplacesWhatFileSystemsRefuse)
{
    const TextCase cases[] = {
        {u"Кубок: финал"_s, u"Кубок - финал"_s},
        {u"a\\b/c*d?e\"f<g>h|i"_s, u"a-b-c-d-e-f-g-h-i"_s},
        {u"  много \t\n  пробелов  "_s, u"много пробелов"_s},
        {u"без\u0001управляющих\u001fсимволов"_s, u"безуправляющихсимволов"_s},
        {u"***"_s, u"---"_s},
        {u""_s, u""_s},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(cleanFileNamePart(c.input), c.expected);
    }
}

TEST(ProtocolFileNameTest, SafeFileNameTrimsCutsAndAvoidsDeviceNames)
{
    // Device names match in any letter case and by the part before the dot, yet the underscore
    // goes at the very end, as in "LPT9.protocol_". Longer words such as "com10" are left alone.
    // Names are capped at 90 characters, and one with nothing left after trimming falls back to
    // "Протокол".
    const TextCase cases[] = {
        {u"Протокол спринта..."_s, u"Протокол спринта"_s},
        {u"  ведущие пробелы"_s, u"ведущие пробелы"_s},
        {u""_s, u"Протокол"_s},
        {u" . . "_s, u"Протокол"_s},
        {u"com1"_s, u"com1_"_s},
        {u"LPT9.protocol"_s, u"LPT9.protocol_"_s},
        {u"Nul"_s, u"Nul_"_s},
        {u"com10"_s, u"com10"_s},
        {u"console"_s, u"console"_s},
        {QString(89, u'я') + u" ."_s, QString(89, u'я')},
        {QString(120, u'ж'), QString(90, u'ж')},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(safeFileName(c.input), c.expected);
    }
}

TEST(ProtocolFileNameTest, ShortenAtWordCutsAtTheLastSpaceThatFits)
{
    struct Case {
        QString text;
        int n;
        QString expected;
    };
    // In "один два три" the spaces are at indexes 4 and 8, so a limit of 8 keeps two words and 7
    // keeps one. With no usable space the text is cut mid-word.
    const Case cases[] = {
        {u"короткий"_s, 8, u"короткий"_s},
        {u"один два три"_s, 8, u"один два"_s}, // the space right after n counts
        {u"один два три"_s, 7, u"один"_s},
        {u"одинокоеслово и всё"_s, 6, u"одинок"_s},
        {u" пробел в начале"_s, 5, u"проб"_s}, // a space first does not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(shortenAtWord(c.text, c.n), c.expected);
    }
}

TEST(ProtocolFileNameTest, ProtocolFileNameJoinsTitleAndTail)
{
    EXPECT_EQ(protocolFileName(u"Кубок России: этап 1"_s, u"Спринт"_s, u"R4 мужчины"_s, ProtocolKind::Start),
              u"Кубок России - этап 1 — Спринт R4 мужчины — стартовый протокол"_s);
    EXPECT_EQ(protocolFileName(u"Кубок"_s, u"Слалом"_s, u"все зачёты"_s, ProtocolKind::Result, u"draft"_s),
              u"Кубок — Слалом все зачёты — результаты (черновик)"_s);
    EXPECT_EQ(protocolFileName(u"Кубок"_s, u"Слалом"_s, u"R6 женщины"_s, ProtocolKind::Result, u"preliminary"_s),
              u"Кубок — Слалом R6 женщины — результаты (предварительный)"_s);
    EXPECT_EQ(protocolFileName(u"Кубок"_s, u"Слалом"_s, u"R6 женщины"_s, ProtocolKind::Result, u"official"_s),
              u"Кубок — Слалом R6 женщины — результаты (официальный)"_s);
    // Without a usable title the tail stands alone.
    EXPECT_EQ(protocolFileName(u"   "_s, u"Спринт"_s, u"R4 мужчины"_s, ProtocolKind::Start),
              u"Спринт R4 мужчины — стартовый протокол"_s);
}

TEST(ProtocolFileNameTest, LongTitlesAreShortenedOrDropped)
{
    const QString tail = u"Параллельный спринт R6 юниорки до 26 лет — результаты (предварительный)"_s;
    // The 3 is the " — " between title and tail. The tail has 71 characters, leaving 90 - 71 - 3 =
    // 16, and the last space within 16 follows "Открытое".
    const int room = 90 - static_cast<int>(tail.size()) - 3;
    ASSERT_GE(room, 8);
    const QString words = u"Открытое первенство области по рафтингу среди юниоров"_s;
    const QString name = protocolFileName(words, u"Параллельный спринт"_s, u"R6 юниорки до 26 лет"_s,
                                          ProtocolKind::Result, u"preliminary"_s);
    ASSERT_EQ(room, 16);
    EXPECT_EQ(name, u"Открытое — "_s + tail);
    EXPECT_LE(name.size(), 90);

    // A tail leaving fewer than 8 characters for the title: the tail alone.
    const QString category = QString(70, u'к');
    // This tail alone has 7 + 70 + 21 = 98 characters, so the title is dropped and the tail itself
    // is still cut to 90, which is why the expected value goes through safeFileName.
    const QString alone = protocolFileName(words, u"Спринт"_s, category, ProtocolKind::Start);
    EXPECT_EQ(alone, safeFileName(u"Спринт "_s + category + u" — стартовый протокол"_s));
    EXPECT_FALSE(alone.contains(u"Открытое"_s));
}

// A title made up of forbidden characters still counts as a title once it is dashes, unlike the
// blank one above, which is left out.
TEST(ProtocolFileNameTest, ForbiddenCharactersInAllPartsBecomeDashes)
{
    EXPECT_EQ(protocolFileName(u"<<>>"_s, u"Спринт"_s, u"R4/R6"_s, ProtocolKind::Start),
              u"---- — Спринт R4-R6 — стартовый протокол"_s);
}

} // namespace
} // namespace plyx
