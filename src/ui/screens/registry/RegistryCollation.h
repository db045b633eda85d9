#pragma once

// The order of the registry's tables: Russian collation (QCollator over the
// ru_RU locale, ICU underneath). Letter case and "ё" against "е" only decide
// between texts that are otherwise equal; a blank sorts before a hyphen and
// both before digits; Cyrillic comes before Latin.
//
// Sorting 100,000 names through ICU costs a quarter of a second even with
// ICU's sort keys (computing them, then chasing a pointer per comparison).
// But texts made only of Russian letters, blanks, hyphens and digits -
// nearly every name, date and territory - need no ICU to tell their order:
// lower-cased, with "ё" read as "е", their code points already run in the
// collator's order, and only texts that fold to the same letters are left
// to ICU (which then decides by "ё" and case). So a sort takes each
// distinct text once, keys it by its first twenty folded letters (two
// integers), sorts the distinct texts mostly by integer comparisons, and
// places the rows by the rank of their text. Anything else goes to ICU.

#include <QCollator>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace plyx::ui {

class Collation {
public:
    Collation();

    // Negative, zero or positive as `a` sorts before, with or after `b`;
    // the sign the ru_RU collator gives.
    int compare(const QString& a, const QString& b) const;

    // Positions into `texts` in collated order, ascending or descending;
    // equal texts keep their order. With `emptyLast`, empty texts follow all
    // others in either direction, in their own order.
    std::vector<int> order(const QStringList& texts, bool descending, bool emptyLast) const;

    // The distinct non-empty texts in ascending collated order.
    QStringList distinct(const QStringList& texts) const;

private:
    struct Item {
        // The folded first twenty characters; zero when not simple.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        int index = 0;
        bool simple = false;
    };
    static Item itemFor(const QString& text, int index);
    int compareTexts(const QString& a, bool simpleA, const QString& b, bool simpleB) const;
    int compareItems(const Item& a, const Item& b, const QStringList& texts) const;
    // The distinct texts as items in ascending order, each text's item and
    // each item's rank (texts the collator finds equal share one).
    void rank(const QStringList& texts, std::vector<Item>& sorted, std::vector<int>& itemOf,
              std::vector<int>& rankOf) const;

    QCollator m_collator;
};

} // namespace plyx::ui
