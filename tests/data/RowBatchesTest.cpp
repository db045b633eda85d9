/*
 * Sends rows of a generated query through RowBatches and checks what the decoding callback gets.
 * Rows go from forEachRow() into add() and on to the callback, and finish() has to return before
 * the collected results are compared. The row counts are built from kRowsPerBatch, so that no
 * rows, one row, full batches and a partly filled last batch all occur. Two further tests throw,
 * once from the callback and once from the reading itself.
 */
#include "data/RowBatches.h"

#include "db/Database.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace plyx {
namespace {

// n rows of (number, its text, a Cyrillic word, an empty or null cell).
QString numbers(int n)
{
    // For i = 3 the last cell is an empty string, for 4 NULL, for 5 'ё'. The recursion yields its
    // first row, 1, even when n is 0, so the outer WHERE i <= n is what makes numbers(0) empty.
    return u"WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
           u"SELECT i, 'строка ' || i AS s, CASE i % 3 WHEN 0 THEN '' WHEN 1 THEN NULL ELSE 'ё' END AS c FROM k WHERE i <= %1"_s.arg(n);
}

TEST(RowBatches, EveryRowArrivesWholeAndInOrder)
{
    Database db;
    for (const int n : {0, 1, RowBatches::kRowsPerBatch, 3 * RowBatches::kRowsPerBatch + 17,
                        20 * RowBatches::kRowsPerBatch}) {
        SCOPED_TRACE(n);
        QStringList decoded;
        RowBatches batches(3, [&](const CopiedRow& row) {
            decoded << u"%1|%2|%3"_s.arg(row.text(0), row.text(1), QString::fromUtf8(row.utf8(2)));
        });
        db.forEachRow(numbers(n), {}, [&](const RowCursor& row) { batches.add(row); });
        batches.finish();

        QStringList expected;
        for (const Row& row : db.all(numbers(n)))
            expected << u"%1|строка %1|%2"_s.arg(row.integer(u"i"_s)).arg(row.text(u"c"_s));
        ASSERT_EQ(decoded.size(), n);
        EXPECT_EQ(decoded, expected);
    }
}

TEST(RowBatches, WhatDecodingThrowsComesBackFromFinish)
{
    Database db;
    // Row 5 fails inside the first batch, the other row inside the third. Rows count from 1, so
    // the callback has run exactly failAt times when it throws.
    for (const int failAt : {5, 2 * RowBatches::kRowsPerBatch + 3}) {
        SCOPED_TRACE(failAt);
        int seen = 0;
        RowBatches batches(1, [&](const CopiedRow& row) {
            ++seen;
            if (row.text(0).toInt() == failAt)
                throw std::runtime_error("bad cell");
        });
        db.forEachRow(numbers(10 * RowBatches::kRowsPerBatch), {}, [&](const RowCursor& row) { batches.add(row); });
        try {
            batches.finish();
            ADD_FAILURE() << "finish() did not report the failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "bad cell");
        }
        EXPECT_EQ(seen, failAt); // nothing decoded after the failure
    }
}

TEST(RowBatches, AReadingThatFailsHalfWayStopsTheDecoder)
{
    Database db;
    int decoded = 0;
    try {
        RowBatches batches(1, [&](const CopiedRow&) { ++decoded; });
        int read = 0;
        db.forEachRow(numbers(10 * RowBatches::kRowsPerBatch), {}, [&](const RowCursor& row) {
            batches.add(row);
            if (++read == 6 * RowBatches::kRowsPerBatch + 1)
                throw std::runtime_error("disk gone");
        });
        ADD_FAILURE() << "the reading did not fail";
    } catch (const std::runtime_error&) {
    }
    // The decoder is gone by now (a leak or a use after free shows under
    // the sanitizers); it had at most the six full batches.
    EXPECT_LE(decoded, 6 * RowBatches::kRowsPerBatch);
}

} // namespace
} // namespace plyx
