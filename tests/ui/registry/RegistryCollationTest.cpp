// The order the registry's tables sort names and territories in: Russian
// collation, with case and "ё" deciding only between otherwise equal names,
// whether the shortcut for plain Russian texts or ICU itself decides.

#include "ui/screens/registry/RegistryCollation.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Collation::order returns positions in the input, not texts, so they are mapped back here to let
// the cases below read as names. Two equal texts look the same after that, which is why the order
// of ties is checked separately, on the positions themselves.
QStringList ordered(const QStringList& texts, bool descending = false, bool emptyLast = false)
{
    const Collation collation;
    QStringList result;
    for (const int i : collation.order(texts, descending, emptyLast))
        result.append(texts[i]);
    return result;
}

TEST(RegistryCollationTest, RussianNamesInAlphabeticalOrder)
{
    struct Case {
        const char* what;
        QStringList input;
        QStringList expected;
    };
    const Case cases[] = {
        {"ё sorts with е, not after я",
         {u"Яковлев"_s, u"Ёлкин"_s, u"Егоров"_s, u"Ершов"_s, u"Жуков"_s},
         {u"Егоров"_s, u"Ёлкин"_s, u"Ершов"_s, u"Жуков"_s, u"Яковлев"_s}},
        {"е and ё decide only between otherwise equal names, е first",
         {u"Семёнов"_s, u"Семенов"_s, u"Семенова"_s},
         {u"Семенов"_s, u"Семёнов"_s, u"Семенова"_s}},
        {"case decides only between otherwise equal names, lower case first",
         {u"ИВАНОВ"_s, u"иванова"_s, u"Иванов"_s, u"иванов"_s},
         {u"иванов"_s, u"Иванов"_s, u"ИВАНОВ"_s, u"иванова"_s}},
        {"й is a letter of its own, after и",
         {u"Йорин"_s, u"Июнин"_s, u"Ивин"_s},
         {u"Ивин"_s, u"Июнин"_s, u"Йорин"_s}},
        {"a hyphen sorts before letters, a blank before a hyphen",
         {u"Петрова Анна"_s, u"Петров-Водкин Кузьма"_s, u"Петров Иван"_s, u"Петровский Олег"_s},
         {u"Петров Иван"_s, u"Петров-Водкин Кузьма"_s, u"Петрова Анна"_s, u"Петровский Олег"_s}},
        {"names longer than the shortcut's key are told apart by their ends",
         {u"Александрова-Петровская Анна Б"_s, u"Александрова-Петровская Анна А"_s},
         {u"Александрова-Петровская Анна А"_s, u"Александрова-Петровская Анна Б"_s}},
        {"digits, then Cyrillic, then Latin: Russian puts its own script first",
         {u"КМС"_s, u"I"_s, u"б/р"_s, u"1ю"_s, u"МС"_s, u"III"_s, u"2ю"_s},
         {u"1ю"_s, u"2ю"_s, u"б/р"_s, u"КМС"_s, u"МС"_s, u"I"_s, u"III"_s}},
        {"Latin names among Russian ones",
         {u"Smith John"_s, u"Абрамов Ян"_s, u"Юдин Лев"_s, u"Adams Kate"_s},
         {u"Абрамов Ян"_s, u"Юдин Лев"_s, u"Adams Kate"_s, u"Smith John"_s}},
        {"ISO dates in calendar order",
         {u"2006-03-01"_s, u"1990-12-31"_s, u"2006-02-28"_s, u"1990-05-05"_s},
         {u"1990-05-05"_s, u"1990-12-31"_s, u"2006-02-28"_s, u"2006-03-01"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ordered(c.input), c.expected) << c.what;
        // Already in order, the rows are taken as they are.
        EXPECT_EQ(ordered(c.expected), c.expected) << c.what;
    }
}

TEST(RegistryCollationTest, DirectionEqualTextsAndEmptyTexts)
{
    // Positions 0 and 3 hold the same name and 1 and 4 are empty, so the expected positions show
    // how ties and empty texts are placed.
    const QStringList clubs = {u"Вымпел"_s, {}, u"Алтай"_s, u"Вымпел"_s, {}, u"Бурлак"_s};
    // Already sorted: the shortcut that takes the order as it is.
    const QStringList listed = {u"Алтай"_s, u"Бурлак"_s, u"Вымпел"_s, u"Вымпел"_s, {}};
    struct Case {
        QStringList texts;
        bool descending;
        bool emptyLast;
        std::vector<int> expected;
    };
    // Ties keep their input order in both directions: descending gives 0, 3 for the two "Вымпел",
    // not 3, 0, so the result is not simply the ascending order reversed. Empty texts count as the
    // smallest. Ascending, they therefore lead (1, 4, 2, 5, 0, 3) unless emptyLast moves them to
    // the end; descending, they end up last with or without the flag.
    const Case cases[] = {
        {clubs, false, true, {2, 5, 0, 3, 1, 4}},
        {clubs, true, true, {0, 3, 5, 2, 1, 4}},
        {clubs, false, false, {1, 4, 2, 5, 0, 3}},
        {clubs, true, false, {0, 3, 5, 2, 1, 4}},
        {listed, false, true, {0, 1, 2, 3, 4}},
        {listed, true, true, {2, 3, 1, 0, 4}},
        {listed, true, false, {2, 3, 1, 0, 4}},
    };
    const Collation collation;
    for (const Case& c : cases) {
        EXPECT_EQ(collation.order(c.texts, c.descending, c.emptyLast), c.expected)
            << c.texts.join(u',').toStdString() << " descending " << c.descending << ", empty last " << c.emptyLast;
    }
}

TEST(RegistryCollationTest, DistinctValuesOncePerTextInOrder)
{
    const Collation collation;
    // The empty text is dropped and each repeated city appears once. "горно-Алтайск" stands
    // between "Бийск" and "Томск" despite its small letter; comparing by character code would put
    // it last.
    EXPECT_EQ(collation.distinct({u"Томск"_s, {}, u"Бийск"_s, u"Томск"_s, u"горно-Алтайск"_s, u"Бийск"_s}),
              (QStringList{u"Бийск"_s, u"горно-Алтайск"_s, u"Томск"_s}));
    EXPECT_EQ(collation.distinct({}), QStringList());
}

// The shortcut for plain Russian texts must give the collator's answer for
// every pair, down to case, "ё", "й", blanks, hyphens and digits.
TEST(RegistryCollationTest, ShortcutAgreesWithTheCollator)
{
    // The reference keeps QCollator's default options and sets only the locale, so it stands for
    // plain Russian collation.
    QCollator reference{QLocale(QLocale::Russian, QLocale::Russia)};
    const Collation collation;
    const QString alphabet = u"абвеёийклопшъьэюяАВЕЁИЙКОШЬЯ -09"_s;
    // The fixed seed produces the same pairs on each run, so a reported disagreement can be
    // reproduced.
    std::mt19937 rng(20260501);
    // Only the sign of a comparison carries meaning; the two sides may return different
    // magnitudes. 7 becomes 1, -3 becomes -1 and 0 stays 0.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    int disagreements = 0;
    for (int i = 0; i < 20000; ++i) {
        QString a;
        // The first text has 1 to 24 characters. The second takes 0 to all of them and adds up to
        // 5 more, so it can be empty, a prefix of the first, or equal to it.
        const int length = 1 + static_cast<int>(rng() % 24);
        for (int k = 0; k < length; ++k)
            a += alphabet[static_cast<qsizetype>(rng() % alphabet.size())];
        // Often the same beginning, so that the later characters decide.
        QString b = a.left(static_cast<qsizetype>(rng() % (a.size() + 1)));
        const int more = static_cast<int>(rng() % 6);
        for (int k = 0; k < more; ++k)
            b += alphabet[static_cast<qsizetype>(rng() % alphabet.size())];
        // The counter is raised only when the signs differ, because && stops before it otherwise.
        // The first five pairs are printed and the rest only counted, which keeps a broad failure
        // readable.
        if (sign(collation.compare(a, b)) != sign(reference.compare(a, b)) && ++disagreements <= 5)
            ADD_FAILURE() << a.toStdString() << " | " << b.toStdString();
    }
    EXPECT_EQ(disagreements, 0);
}

} // namespace
} // namespace plyx::ui
