#!/usr/bin/env python3
"""Merges the Unicode-range files of one font weight into a single TrueType font.

The interface font ships as separate WOFF2 files per Unicode range. Qt picks
one file per family and style and falls back to a *different* family for the
characters that file lacks, so the ranges must become one font before Qt sees
them. Usage: merge_fonts.py OUTPUT.ttf INPUT.woff2...
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    output, inputs = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as tmp:
        plain = []
        for index, path in enumerate(inputs):
            font = TTFont(path)
            font.flavor = None
            target = os.path.join(tmp, f"{index}.ttf")
            font.save(target)
            plain.append(target)
        merged = Merger().merge(plain)
        os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
        partial = output + ".part"
        merged.save(partial)
        os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
