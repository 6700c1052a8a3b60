#!/usr/bin/python3
"""Builds the terminal font "QV_FONT" from the outlines of DejaVu Sans Mono.

    make_qv_font.py <DejaVuSansMono.ttf> <QV_FONT.ttf>

Code points (2048 units to the em):
  U+0000..U+00FF  the Latin-1 characters, 1146 units wide
  U+E000 + b      b as two hexadecimal digits, 2292 units wide
  U+E100 + b      b as decimal digits (up to three), 2292 units wide
  U+E200 + b      the character b centred in 2292 units
  U+E300 + b      the character b in 1146 units
Characters without a printable form (controls, the blank of 0xA0 aside) show their value in
small hexadecimal digits, so nothing received is ever invisible.
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UPM = 2048
WIDE = 2292
NARROW = 1146


def main(src_path, out_path):
    src = TTFont(src_path)
    scale_em = UPM / src["head"].unitsPerEm
    cmap = src.getBestCmap()
    glyphs = src.getGlyphSet()
    src_adv = src["hmtx"]["zero"][0] * scale_em  # the monospaced advance

    def draw(pen, char, x, width, sx=1.0, sy=1.0, dy=0.0):
        """Draws char's outline scaled into a cell of width starting at x."""
        name = cmap.get(ord(char))
        if name is None:
            return
        hs = width / src_adv * sx  # horizontal scale to fill the cell
        vs = scale_em * sy
        outline = DecomposingRecordingPen(glyphs)
        glyphs[name].draw(outline)
        outline.replay(TransformPen(pen, (hs * scale_em, 0, 0, vs, x, dy)))

    def printable(b):
        return (0x20 <= b < 0x7F) or b >= 0xA0

    def compose(cells, advance, small=False):
        """A glyph of several characters side by side, each in an equal cell."""
        pen = TTGlyphPen(None)
        if cells:
            width = advance / len(cells)
            for i, c in enumerate(cells):
                if small:
                    draw(pen, c, i * width, width, 1.0, 0.55, 250)
                else:
                    draw(pen, c, i * width, width)
        return pen.glyph()

    def char_glyph(b, advance):
        if printable(b):
            if b == 0x20 or b == 0xA0:
                return compose("", advance)
            # The character at its own proportions, centred in the cell.
            pen = TTGlyphPen(None)
            width = min(advance, NARROW)
            draw(pen, chr(b), (advance - width) / 2, width)
            return pen.glyph()
        return compose("%02X" % b, advance, small=True)

    order = [".notdef"]
    glyf = {".notdef": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (NARROW, 0)}
    cmap_out = {}

    def add(code, glyph, advance):
        name = "uni%04X" % code
        order.append(name)
        glyf[name] = glyph
        metrics[name] = (advance, 0)
        cmap_out[code] = name

    for b in range(256):
        add(b, char_glyph(b, NARROW), NARROW)
        add(0xE000 + b, compose("%02X" % b, WIDE), WIDE)
        add(0xE100 + b, compose(str(b), WIDE), WIDE)
        add(0xE200 + b, char_glyph(b, WIDE), WIDE)
        add(0xE300 + b, char_glyph(b, NARROW), NARROW)

    ascent = int(src["hhea"].ascent * scale_em)
    descent = int(src["hhea"].descent * scale_em)
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap_out)
    fb.setupGlyf(glyf)
    table = fb.font["glyf"]
    for name in order:
        g = table[name]
        metrics[name] = (metrics[name][0], g.xMin if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ascent, descent=descent)
    fb.setupNameTable({"familyName": "QV_FONT", "styleName": "Regular",
                       "copyright": "Outlines from DejaVu Sans Mono (Bitstream Vera licence)"})
    fb.setupOS2(sTypoAscender=ascent, sTypoDescender=descent, usWinAscent=ascent,
                usWinDescent=-descent)
    fb.setupPost(isFixedPitch=0)
    # The same input makes the same bytes: the dates are the source font's, not today's, so
    # the compiled-in font data (and every object built from it) is alike in every build.
    fb.font["head"].created = src["head"].created
    fb.font["head"].modified = src["head"].modified
    fb.font.recalcTimestamp = False
    fb.save(out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_qv_font.py <DejaVuSansMono.ttf> <out.ttf>")
    main(sys.argv[1], sys.argv[2])
