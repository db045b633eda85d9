"""Writes a small font with the marks the interface uses and many systems'
fonts lack: U+26D4 (no entry, before an error), U+26A0 (warning sign) and
U+2713 (check mark). The interface font lists it as its fallback, so the
marks never show as empty boxes. Usage: make_symbol_font.py OUTPUT.ttf"""

import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Plyxora Symbols"
ADVANCE = 900


def circle(pen, cx, cy, r, clockwise):
    # Eight quadratic arcs; the off-curve point of each lies on the bisector.
    sign = -1 if clockwise else 1
    step = sign * math.pi / 4
    control = r / math.cos(math.pi / 8)

    def at(radius, angle):
        return (round(cx + radius * math.cos(angle)), round(cy + radius * math.sin(angle)))

    pen.moveTo(at(r, 0))
    for k in range(8):
        pen.qCurveTo(at(control, (k + 0.5) * step), at(r, ((k + 1) % 8) * step))
    pen.closePath()


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def no_entry():
    pen = TTGlyphPen(None)
    circle(pen, 450, 300, 390, clockwise=True)
    # The white bar: a counter-clockwise hole.
    polygon(pen, [(215, 225), (685, 225), (685, 375), (215, 375)])
    return pen.glyph()


def warning():
    pen = TTGlyphPen(None)
    polygon(pen, [(20, -40), (450, 700), (880, -40)])
    polygon(pen, [(395, 200), (505, 200), (520, 520), (380, 520)])
    polygon(pen, [(395, 40), (505, 40), (505, 140), (395, 140)])
    return pen.glyph()


def check():
    pen = TTGlyphPen(None)
    polygon(pen, [(60, 330), (330, 40), (840, 610), (740, 700), (330, 240), (160, 430)])
    return pen.glyph()


def main(output):
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "uni26D4": no_entry(), "uni26A0": warning(), "uni2713": check()}
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(list(glyphs))
    fb.setupCharacterMap({0x26D4: "uni26D4", 0x26A0: "uni26A0", 0x2713: "uni2713"})
    fb.setupGlyf(glyphs)
    metrics = {}
    for name, glyph in glyphs.items():
        glyph.recalcBounds(fb.font["glyf"])
        metrics[name] = (ADVANCE if name != ".notdef" else 500, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=900, descent=-250)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=900, sTypoDescender=-250, usWinAscent=900, usWinDescent=250)
    fb.setupPost()
    fb.save(output)


if __name__ == "__main__":
    main(sys.argv[1])
