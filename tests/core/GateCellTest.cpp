#include "core/gate_cell.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace plyx {

static void PrintTo(const GateCellState& state, std::ostream* os)
{
    *os << "{value " << state.value << (state.fiveTyped ? ", 5 pending}" : "}");
}

namespace {

using Kind = GateKey::Kind;

const GateKey k0 = GateKey::ofDigit(0);
const GateKey k3 = GateKey::ofDigit(3);
const GateKey k5 = GateKey::ofDigit(5);
const GateKey ctrl0 = GateKey::ofDigit(0, true);
const GateKey ctrl5 = GateKey::ofDigit(5, true);
const GateKey backspace = GateKey::of(Kind::Backspace);
const GateKey del = GateKey::of(Kind::Delete);
const GateKey left = GateKey::of(Kind::ArrowLeft);
const GateKey right = GateKey::of(Kind::ArrowRight);
const GateKey other = GateKey::of(Kind::Other);
const GateKey altRight = GateKey::of(Kind::ArrowRight, true);

// A row of gate cells with one focused cell, driven the way the editor will:
// the key goes to the focused cell, its value is kept, and a move takes the
// focus away (flag cleared) to the neighbour (flag cleared on focus-in).
struct GateRow {
    std::vector<int> cells;
    int focus = 0;
    GateCellState focused;

    GateRow(std::vector<int> initial, int focusIndex) : cells(std::move(initial)), focus(focusIndex)
    {
        focused = gateCellFocusChanged({cells[focus], false});
    }

    void press(const GateKey& key)
    {
        const GateKeyOutcome outcome = gateCellKey(focused, key, focus, static_cast<int>(cells.size()));
        focused = outcome.state;
        cells[focus] = focused.value;
        if (outcome.move == GateMove::None)
            return;
        focus += outcome.move == GateMove::Next ? 1 : -1;
        focused = gateCellFocusChanged({cells[focus], false});
    }

    std::vector<QString> shown() const
    {
        std::vector<QString> texts;
        for (const int value : cells)
            texts.push_back(gateCellText(value));
        return texts;
    }
};

TEST(GateCellTest, SingleKeysOnTheFocusedCell)
{
    struct Case {
        const char* name;
        GateCellState before;
        GateKey key;
        GateCellState after;
        bool consumed;
    };
    const std::vector<Case> cases{
        {"5 sets the flag", {0, false}, k5, {5, true}, true},
        {"5 over a 50", {50, false}, k5, {5, true}, true},
        {"0 after 5 makes 50", {5, true}, k0, {50, false}, true},
        {"0 without flag clears", {5, false}, k0, {0, false}, true},
        {"0 without flag clears a 50", {50, false}, k0, {0, false}, true},
        {"backspace clears and drops flag", {5, true}, backspace, {0, false}, true},
        {"delete clears a 50", {50, false}, del, {0, false}, true},
        {"other digit keeps value, drops flag", {5, true}, k3, {5, false}, true},
        {"other key keeps value and flag", {5, true}, other, {5, true}, false},
        {"ctrl+5 ignored", {0, false}, ctrl5, {0, false}, false},
        {"ctrl+0 keeps the flag", {5, true}, ctrl0, {5, true}, false},
        {"alt+arrow ignored", {5, true}, altRight, {5, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GateKeyOutcome outcome = gateCellKey(c.before, c.key, 1, 3);
        EXPECT_EQ(outcome.state, c.after);
        EXPECT_EQ(outcome.move, GateMove::None);
        EXPECT_EQ(outcome.consumed, c.consumed);
    }
}

TEST(GateCellTest, ArrowsMoveWithoutWrapping)
{
    struct Case {
        const char* name;
        GateKey key;
        int index;
        int count;
        GateMove move;
    };
    const std::vector<Case> cases{
        {"right in the middle", right, 1, 3, GateMove::Next},
        {"right from the first", right, 0, 3, GateMove::Next},
        {"right at the last", right, 2, 3, GateMove::None},
        {"right on a single gate", right, 0, 1, GateMove::None},
        {"left in the middle", left, 1, 3, GateMove::Previous},
        {"left from the last", left, 2, 3, GateMove::Previous},
        {"left at the first", left, 0, 3, GateMove::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GateKeyOutcome outcome = gateCellKey({5, true}, c.key, c.index, c.count);
        EXPECT_EQ(outcome.move, c.move);
        // Even a refused move keeps the key and forgets the pending 5.
        EXPECT_TRUE(outcome.consumed);
        EXPECT_EQ(outcome.state, (GateCellState{5, false}));
    }
}

TEST(GateCellTest, KeySequencesAcrossTheRow)
{
    struct Case {
        const char* name;
        std::vector<int> initial;
        int focus;
        std::vector<GateKey> keys;
        std::vector<int> cells;
        int finalFocus;
    };
    const std::vector<Case> cases{
        {"5 then 0 types 50", {0, 0, 0}, 0, {k5, k0}, {50, 0, 0}, 0},
        {"0 alone clears", {5, 0, 0}, 0, {k0}, {0, 0, 0}, 0},
        {"5, right, 0 leaves 5 and clears the next", {0, 50, 0}, 0, {k5, right, k0}, {5, 0, 0}, 1},
        {"ctrl+5 ignored", {0, 0, 0}, 1, {ctrl5}, {0, 0, 0}, 1},
        {"other key keeps the flag", {0, 0, 0}, 0, {k5, other, k0}, {50, 0, 0}, 0},
        {"ctrl+0 keeps the flag", {0, 0, 0}, 0, {k5, ctrl0, k0}, {50, 0, 0}, 0},
        {"other digit drops the flag", {0, 0, 0}, 0, {k5, k3, k0}, {0, 0, 0}, 0},
        {"5, 5, 0 still types 50", {0, 0, 0}, 0, {k5, k5, k0}, {50, 0, 0}, 0},
        {"50 then 5 goes back to 5", {0, 0, 0}, 0, {k5, k0, k5}, {5, 0, 0}, 0},
        {"backspace between 5 and 0", {0, 0, 0}, 0, {k5, backspace, k0}, {0, 0, 0}, 0},
        {"no wrap past the last gate", {0, 0, 0}, 1, {right, right, right, k5}, {0, 0, 5}, 2},
        {"no wrap before gate 1", {0, 0, 0}, 1, {left, left, k5, k0}, {50, 0, 0}, 0},
        {"refused move still drops the flag", {0, 0, 0}, 2, {k5, right, k0}, {0, 0, 0}, 2},
        {"there and back again", {0, 0, 0}, 0, {k5, right, left, k0}, {0, 0, 0}, 0},
        {"whole row", {0, 0, 0, 0}, 0, {k5, right, k5, k0, right, right, k5, k0}, {5, 50, 0, 50}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GateRow row(c.initial, c.focus);
        for (const GateKey& key : c.keys)
            row.press(key);
        EXPECT_EQ(row.cells, c.cells);
        EXPECT_EQ(row.focus, c.finalFocus);
    }
}

TEST(GateCellTest, FocusChangeForgetsPendingFive)
{
    GateCellState state = gateCellKey({0, false}, k5, 0, 3).state;
    ASSERT_TRUE(state.fiveTyped);
    state = gateCellFocusChanged(state); // focus out
    state = gateCellFocusChanged(state); // focus back in
    EXPECT_EQ(state, (GateCellState{5, false}));
    EXPECT_EQ(gateCellKey(state, k0, 0, 3).state, (GateCellState{0, false}));
}

TEST(GateCellTest, CleanCellShowsZero)
{
    GateRow row({0, 5, 50}, 0);
    const std::vector<QString> expected{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("50")};
    EXPECT_EQ(row.shown(), expected);
}

TEST(GateCellTest, MapsQtKeys)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Kind kind;
        int digit;
        bool modified;
    };
    const std::vector<Case> cases{
        {"5", Qt::Key_5, Qt::NoModifier, Kind::Digit, 5, false},
        {"0", Qt::Key_0, Qt::NoModifier, Kind::Digit, 0, false},
        {"9", Qt::Key_9, Qt::NoModifier, Kind::Digit, 9, false},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, Kind::Digit, 5, false},
        {"shift is not a combination", Qt::Key_Right, Qt::ShiftModifier, Kind::ArrowRight, 0, false},
        {"ctrl+5", Qt::Key_5, Qt::ControlModifier, Kind::Digit, 5, true},
        {"alt+0", Qt::Key_0, Qt::AltModifier, Kind::Digit, 0, true},
        {"meta+left", Qt::Key_Left, Qt::MetaModifier, Kind::ArrowLeft, 0, true},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, Kind::Backspace, 0, false},
        {"delete", Qt::Key_Delete, Qt::NoModifier, Kind::Delete, 0, false},
        {"left", Qt::Key_Left, Qt::NoModifier, Kind::ArrowLeft, 0, false},
        {"right", Qt::Key_Right, Qt::NoModifier, Kind::ArrowRight, 0, false},
        {"tab", Qt::Key_Tab, Qt::NoModifier, Kind::Other, 0, false},
        {"letter", Qt::Key_A, Qt::NoModifier, Kind::Other, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GateKey key = gateKeyFromQt(c.key, c.modifiers);
        EXPECT_EQ(key.kind, c.kind);
        if (c.kind == Kind::Digit) {
            EXPECT_EQ(key.digit, c.digit);
        }
        EXPECT_EQ(key.modified, c.modified);
    }
}

} // namespace
} // namespace plyx
