/*
 * Sorts Russian text mostly by integer comparison and turns to QCollator only where the integers
 * cannot decide. itemFor packs a text into two keys, compareItems compares two such items, and
 * rank sorts the distinct texts and numbers them. order places rows by those numbers, unless one
 * pass finds them sorted already, and distinct returns the sorted texts themselves. An Item holds
 * only a position, so it must be compared against the same list it was made from.
 */
#include "ui/screens/registry/RegistryCollation.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace plyx::ui {
namespace {

// Ten codes fill 60 of the 64 bits of a key, and the highest code, 44, fits in 6 bits.
constexpr int kCharsPerKey = 10; // 6 bits each

// The folded character (Russian lower case, "ё" as "е") and its code in the
// keys, in the same order as their code points: end 0, blank 1, hyphen 2,
// digits 3-12, а-я 13-44. Zero for a character outside the set.
struct Folded {
    char16_t ch = 0;
    std::uint64_t code = 0;
};

// Upper case is moved to lower case first, so the range check below sees one alphabet. "Б"
// (0x0411) becomes 0x0431 and gets code 14; "Ё" and "ё" lie outside the а-я block and are mapped
// to "е", code 18.
Folded fold(char16_t u)
{
    if (u >= 0x0410 && u <= 0x042F)
        u = static_cast<char16_t>(u + 0x20);
    else if (u == 0x0401 || u == 0x0451)
        u = 0x0435;
    if (u >= 0x0430 && u <= 0x044F)
        return {u, static_cast<std::uint64_t>(13 + (u - 0x0430))};
    if (u >= u'0' && u <= u'9')
        return {u, static_cast<std::uint64_t>(3 + (u - u'0'))};
    if (u == u' ')
        return {u, 1};
    if (u == u'-')
        return {u, 2};
    return {};
}

// Both texts simple and equal before `from`: their order by folded code
// points.
int compareFolded(const QString& a, const QString& b, qsizetype from = 0)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = from; i < n; ++i) {
        const char16_t x = fold(a[i].unicode()).ch;
        const char16_t y = fold(b[i].unicode()).ch;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is the beginning of the other, the shorter sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

Collation::Collation()
    : m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{
    // Case must count here: the collator is asked about texts that fold alike, and it has to tell
    // "Анна" from "анна".
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

Collation::Item Collation::itemFor(const QString& text, int index)
{
    // An empty text stays simple with both keys zero, so it sorts before any other simple text.
    Item item{0, 0, index, true};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Folded f = fold(text[i].unicode());
        // A single character outside the set, such as a Latin letter, makes the whole text
        // non-simple; its keys are dropped and the collator decides.
        if (f.code == 0)
            return {0, 0, index, false};
        // The first character takes the highest bits, so comparing integers compares from the
        // left: "аб" gives 13 << 54 | 14 << 48. Unused places stay 0, the end code, which puts
        // "аб" before "абв". Characters from the twenty-first on are only checked for being
        // simple.
        if (i < kCharsPerKey)
            item.head |= f.code << (6 * (kCharsPerKey - 1 - i));
        else if (i < 2 * kCharsPerKey)
            item.tail |= f.code << (6 * (2 * kCharsPerKey - 1 - i));
    }
    return item;
}

int Collation::compareTexts(const QString& a, bool simpleA, const QString& b, bool simpleB) const
{
    if (simpleA && simpleB) {
        if (const int c = compareFolded(a, b))
            return c;
    }
    // Identical texts are settled without the collator; it is reached by texts that differ only in
    // case or "ё", or that are not simple.
    if (a == b)
        return 0;
    return m_collator.compare(a, b);
}

int Collation::compareItems(const Item& a, const Item& b, const QStringList& texts) const
{
    const QString& x = texts[a.index];
    const QString& y = texts[b.index];
    // The keys are meaningful only when both items are simple; a zero key of a non-simple text
    // says nothing about its place.
    if (a.simple && b.simple) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.tail != b.tail)
            return a.tail < b.tail ? -1 : 1;
        // The keys cover the first characters; the rest decides.
        if (const int c = compareFolded(x, y, 2 * kCharsPerKey))
            return c;
        return x == y ? 0 : m_collator.compare(x, y);
    }
    return compareTexts(x, a.simple, y, b.simple);
}

int Collation::compare(const QString& a, const QString& b) const
{
    // Only the simple flag is used here; for a single comparison the keys would save nothing.
    return compareTexts(a, itemFor(a, 0).simple, b, itemFor(b, 0).simple);
}

void Collation::rank(const QStringList& texts, std::vector<Item>& sorted, std::vector<int>& itemOf,
                     std::vector<int>& rankOf) const
{
    QHash<QString, int> indexOf;
    // The initial reservation is capped at 65536 entries, as the number of distinct texts is not
    // known yet; the hash still grows beyond it when needed.
    indexOf.reserve(std::min<qsizetype>(texts.size(), 1 << 16));
    std::vector<Item> items;
    itemOf.resize(static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto found = indexOf.constFind(texts[i]);
        if (found == indexOf.cend()) {
            found = indexOf.insert(texts[i], static_cast<int>(items.size()));
            // An item remembers where its text first occurs. For {"Б", "А", "Б"} the items are "Б"
            // (index 0) and "А" (index 1), itemOf becomes {0, 1, 0}, and rankOf ends as {1, 0}.
            items.push_back(itemFor(texts[i], static_cast<int>(i)));
        }
        itemOf[static_cast<std::size_t>(i)] = *found;
    }
    std::vector<int> byOrder(items.size());
    std::iota(byOrder.begin(), byOrder.end(), 0);
    // std::sort may leave items that compare equal in either order. That does no harm in order(),
    // because such items get the same rank below.
    std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) {
        return compareItems(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)], texts) < 0;
    });
    sorted.clear();
    sorted.reserve(items.size());
    rankOf.assign(items.size(), 0);
    int rank = 0;
    for (std::size_t k = 0; k < byOrder.size(); ++k) {
        const Item& item = items[static_cast<std::size_t>(byOrder[k])];
        // The rank grows only when an item differs from the one before, so ranks run from 0
        // without gaps.
        if (k > 0 && compareItems(sorted.back(), item, texts) != 0)
            ++rank;
        rankOf[static_cast<std::size_t>(byOrder[k])] = rank;
        sorted.push_back(item);
    }
}

std::vector<int> Collation::order(const QStringList& texts, bool descending, bool emptyLast) const
{
    std::vector<int> empty;
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (emptyLast && texts[i].isEmpty())
            empty.push_back(static_cast<int>(i));
        else
            items.push_back(itemFor(texts[i], static_cast<int>(i)));
    }
    std::vector<int> result;
    result.reserve(static_cast<std::size_t>(texts.size()));

    // Rows usually arrive in order already: the registry lists by search
    // key, which for simple names is this order. One pass tells.
    bool ordered = true;
    // Equal neighbours count as ordered; the scan stops at the first pair that is out of order.
    for (std::size_t k = 1; k < items.size() && ordered; ++k)
        ordered = compareItems(items[k - 1], items[k], texts) <= 0;
    if (ordered) {
        if (!descending) {
            for (const Item& item : items)
                result.push_back(item.index);
        } else {
            // Runs of equal texts, last run first, each in its own order.
            std::size_t end = items.size();
            // For "А", "Б", "Б" at positions 0, 1, 2 this yields 1, 2, 0: the runs are reversed,
            // but not the rows inside them.
            while (end > 0) {
                std::size_t begin = end - 1;
                while (begin > 0 && compareItems(items[begin - 1], items[begin], texts) == 0)
                    --begin;
                for (std::size_t k = begin; k < end; ++k)
                    result.push_back(items[k].index);
                end = begin;
            }
        }
        result.insert(result.end(), empty.begin(), empty.end());
        return result;
    }

    // rest holds the text of items[k] at position k, so itemOf[k] below belongs to items[k] even
    // when empty texts were set aside.
    QStringList rest;
    rest.reserve(static_cast<qsizetype>(items.size()));
    for (const Item& item : items)
        rest.append(texts[item.index]);
    std::vector<Item> sorted;
    std::vector<int> itemOf;
    std::vector<int> rankOf;
    rank(rest, sorted, itemOf, rankOf);
    const int ranks = rankOf.empty() ? 0 : *std::max_element(rankOf.begin(), rankOf.end()) + 1;

    // Counting sort by rank: linear, and stable, so equal texts keep their
    // order in either direction.
    std::vector<int> rowRank(items.size());
    // Counts are stored one slot higher, so that after the running sum next[r] is the first
    // position of rank r. Row ranks {1, 0, 1} give {0, 1, 2}, then {0, 1, 3}: the rows go to
    // positions 1, 0 and 2.
    std::vector<int> next(static_cast<std::size_t>(ranks) + 1, 0);
    for (std::size_t k = 0; k < items.size(); ++k) {
        int r = rankOf[static_cast<std::size_t>(itemOf[k])];
        // Mirroring the rank, rather than reversing the result, keeps rows of equal rank in their
        // original order.
        if (descending)
            r = ranks - 1 - r;
        rowRank[k] = r;
        ++next[static_cast<std::size_t>(r) + 1];
    }
    std::partial_sum(next.begin(), next.end(), next.begin());
    result.resize(items.size());
    for (std::size_t k = 0; k < items.size(); ++k)
        result[static_cast<std::size_t>(next[static_cast<std::size_t>(rowRank[k])]++)] = items[k].index;
    result.insert(result.end(), empty.begin(), empty.end());
    return result;
}

QStringList Collation::distinct(const QStringList& texts) const
{
    std::vector<Item> sorted;
    std::vector<int> itemOf;
    std::vector<int> rankOf;
    rank(texts, sorted, itemOf, rankOf);
    QStringList result;
    result.reserve(static_cast<qsizetype>(sorted.size()));
    for (const Item& item : sorted) {
        // rank has merged only identical strings, so "Елкин" and "Ёлкин" both stay in the list.
        if (!texts[item.index].isEmpty())
            result.append(texts[item.index]);
    }
    return result;
}

} // namespace plyx::ui
