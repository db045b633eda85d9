#pragma once

#include <QString>
#include <Qt>

// Key handling of a slalom gate cell, kept free of widgets so the editor only
// forwards key and focus events and applies the outcome.
//
// A cell holds 0 (clean), 5 (pole touched) or 50 (gate missed). A 50 is typed
// as "5" then "0": the cell remembers that a 5 was just typed (the flag) until
// the next key of the kind that resets it, or until it gains or loses focus.

namespace plyx {

struct GateKey {
    enum class Kind { Digit, Backspace, Delete, ArrowLeft, ArrowRight, Other };

    Kind kind = Kind::Other;
    int digit = 0;          // 0–9, for Kind::Digit
    bool modified = false;  // Ctrl, Alt or Meta held: the cell ignores the key

    static GateKey ofDigit(int digit, bool modified = false) { return {Kind::Digit, digit, modified}; }
    static GateKey of(Kind kind, bool modified = false) { return {kind, 0, modified}; }
};

// Maps a Qt key code and its modifiers; keypad digits count as digits.
GateKey gateKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

struct GateCellState {
    int value = 0;          // 0, 5 or 50
    bool fiveTyped = false; // the flag: the last key in this cell was "5"

    bool operator==(const GateCellState&) const = default;
};

enum class GateMove { None, Next, Previous };

struct GateKeyOutcome {
    GateCellState state;
    GateMove move = GateMove::None;
    bool consumed = false; // false: the key is not the cell's (pass it on, e.g. Tab)
};

// Applies a key to the focused cell. gateIndex is the 0-based position of the
// cell among the gateCount shown cells; the arrows never wrap around the row.
GateKeyOutcome gateCellKey(const GateCellState& state, const GateKey& key, int gateIndex, int gateCount);
// Gaining or losing focus forgets a pending "5".
GateCellState gateCellFocusChanged(const GateCellState& state);
// Display text of a cell: a clean gate shows "0".
QString gateCellText(int value);

} // namespace plyx
