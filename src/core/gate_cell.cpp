/*
 * Computes what one key does to a gate cell and keeps nothing between calls. The caller has to
 * store the returned state and hand it to the next call, since a typed 50 depends on the flag left
 * by the key before. The move is only a request: the caller shifts the focus and then reports it
 * through gateCellFocusChanged.
 */
#include "core/gate_cell.h"

namespace plyx {

GateKey gateKeyFromQt(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift and the keypad flag do not make a combination; Ctrl, Alt and Meta do.
    const bool modified = modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return GateKey::ofDigit(key - Qt::Key_0, modified);
    switch (key) {
    case Qt::Key_Backspace:
        return GateKey::of(GateKey::Kind::Backspace, modified);
    case Qt::Key_Delete:
        return GateKey::of(GateKey::Kind::Delete, modified);
    case Qt::Key_Left:
        return GateKey::of(GateKey::Kind::ArrowLeft, modified);
    case Qt::Key_Right:
        return GateKey::of(GateKey::Kind::ArrowRight, modified);
    default:
        return GateKey::of(GateKey::Kind::Other, modified);
    }
}

GateKeyOutcome gateCellKey(const GateCellState& state, const GateKey& key, int gateIndex, int gateCount)
{
    // The flag survives an ignored key: 5, Ctrl+C, 0 still gives 50.
    if (key.modified)
        return {state, GateMove::None, false};

    using Kind = GateKey::Kind;
    switch (key.kind) {
    case Kind::Digit:
        if (key.digit == 5)
            return {{5, true}, GateMove::None, true};
        // From a clean cell, 5 gives {5, true}, the next 0 gives {50, false}, and one more 0 gives
        // {0, false}.
        if (key.digit == 0)
            return {{state.fiveTyped ? 50 : 0, false}, GateMove::None, true};
        // Other digits are swallowed without changing the value, but they break the sequence: 5,
        // 3, 0 ends at 0.
        return {{state.value, false}, GateMove::None, true};
    case Kind::Backspace:
    case Kind::Delete:
        return {{0, false}, GateMove::None, true};
    case Kind::ArrowRight:
        // At the edge the arrow is still consumed: with two cells and index 1, 1 + 1 < 2 fails and
        // no move is asked for.
        return {{state.value, false}, gateIndex + 1 < gateCount ? GateMove::Next : GateMove::None, true};
    case Kind::ArrowLeft:
        return {{state.value, false}, gateIndex > 0 ? GateMove::Previous : GateMove::None, true};
    case Kind::Other:
        break;
    }
    return {state, GateMove::None, false};
}

GateCellState gateCellFocusChanged(const GateCellState& state)
{
    // A cell left at 5 and entered again keeps its 5, but a 0 typed then gives 0, not 50.
    return {state.value, false};
}

QString gateCellText(int value)
{
    return QString::number(value);
}

} // namespace plyx
