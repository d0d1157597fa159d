#!/usr/bin/env python3
"""Draws the built-in skin (every bitmap, the idle picture and the six cursors) and, with a
second palette, a second complete skin packed as a .vsz archive.

usage: make_skin.py OUTDIR [VSZ]
  OUTDIR/builtin/  the built-in bitmaps and cursors (embedded by Velmor.rc) and key-pixels.txt
  OUTDIR/dusk/     the second skin's files
  VSZ              the second skin packed (default OUTDIR/Velmor Dusk.vsz)

Geometry follows the player's element tables: every rectangle an element copies holds its
picture in each state, and every pixel the player reads (the text colours, the minus bar, the
letter row of gen.bmp, the equalizer curve colours, the plug-in colours) is where it reads it.
One light source (top left) and one palette per skin. Output is byte-for-byte deterministic."""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fonts import (DIGIT_SEGMENTS, SEGMENT_PIXELS, SMALL, TEXT_CELLS, draw_text, text_width,
                   width)
from palettes import DUSK, SLATE
from raster import Raster, cursor_file, mix, shade


# ---- shared pieces ------------------------------------------------------------------------------

def body(r, p, x, y, w, h):
    """The metal body: a soft vertical gradient."""
    r.vgradient(x, y, w, h, p["body_top"], p["body_bottom"])


def button(r, p, x, y, w, h, pressed=False):
    """A bevelled button face; pressed sinks it (dark top left, face darker)."""
    r.frame(x, y, w, h, p["edge"])
    if pressed:
        r.rect(x + 1, y + 1, w - 2, h - 2, p["face_pressed"])
        r.hline(x + 1, y + 1, w - 2, p["shadow"])
        r.vline(x + 1, y + 1, h - 2, p["shadow"])
    else:
        r.vgradient(x + 1, y + 1, w - 2, h - 2, p["face_top"], p["face_bottom"])
        r.bevel(x + 1, y + 1, w - 2, h - 2, p["highlight"], p["shadow"])


def sunken(r, p, x, y, w, h, fill):
    """A recessed panel (an LCD window, a slider groove): dark top left, light bottom right."""
    r.rect(x, y, w, h, fill)
    r.hline(x, y, w, p["shadow"])
    r.vline(x, y, h, p["shadow"])
    r.hline(x, y + h - 1, w, p["highlight"])
    r.vline(x + w - 1, y, h, p["highlight"])


def lcd(r, p, x, y, w, h):
    sunken(r, p, x, y, w, h, p["lcd_bg"])
    r.frame(x + 1, y + 1, w - 2, h - 2, p["lcd_frame"])


def label(r, p, x, y, text):
    """Engraved text on the body: a dark line under light letters."""
    draw_text(r, x + 1, y + 1, text, p["engrave"])
    draw_text(r, x, y, text, p["label"])


def centred_text(r, x, y, w, text, colour, h=5):
    draw_text(r, x + (w - text_width(text)) // 2, y + (h - 5) // 2, text, colour)


def icon(r, x, y, rows, colour):
    r.pattern(x, y, rows, colour)


ICONS = {
    "prev": ["#...#", "#..##", "#.###", "#..##", "#...#"],
    "play": ["#...", "##..", "###.", "##..", "#..."],
    "pause": ["##.##", "##.##", "##.##", "##.##", "##.##"],
    "stop": ["#####", "#####", "#####", "#####", "#####"],
    "next": ["#...#", "##..#", "###.#", "##..#", "#...#"],
    "eject": ["..#..", ".###.", "#####", ".....", "#####"],
    "menu": ["#####", ".....", "#####", ".....", "#####"],
    "min": [".....", ".....", ".....", ".....", "#####"],
    "shade": ["#####", "#####", ".....", ".....", "....."],
    "unshade": ["#####", "#...#", "#...#", "#...#", "#####"],
    "close": ["#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "repeat": [".####..", "#....#.", "#...###", "#....#.", ".####.."],
    "up": ["..#..", ".###.", "#####"],
    "down": ["#####", ".###.", "..#.."],
}


def small_button(r, p, x, y, glyph, pressed=False):
    """A 9x9 title button."""
    button(r, p, x, y, 9, 9, pressed)
    icon(r, x + 2 + pressed, y + 2 + pressed, ICONS[glyph], p["glyph_pressed"] if pressed else p["glyph"])


EMBLEM = ["###..........###", ".###........###.", "..###......###..", "...###....###...",
          "....###..###....", ".....######.....", "......####......", ".......##......."]
EMBLEM_BIG = ["..############..", ".#............#.", "#..###....###..#", "#...###..###...#",
              "#....######....#", "#.....####.....#", "#......##......#", ".#............#.",
              "..############.."]


def emblem(r, p, x, y, big=False):
    """The Velmor mark: a V in a rounded badge, engraved (light from the top left)."""
    rows = EMBLEM_BIG if big else EMBLEM
    r.pattern(x + 1, y + 1, rows, p["engrave"])
    r.pattern(x, y, rows, p["accent"])


# ---- main window ------------------------------------------------------------------------------

def title_bar(r, p, x, y, active, windowshade=False, alternative=False):
    """A 275x14 title bar; buttons drawn in place (the player draws them over it too)."""
    top = p["title_active_top"] if active else p["title_inactive_top"]
    bottom = p["title_active_bottom"] if active else p["title_inactive_bottom"]
    if alternative:
        top, bottom = bottom, top
    r.vgradient(x, y, 275, 14, top, bottom)
    r.hline(x, y, 275, shade(top, 0.25))
    r.hline(x, y + 13, 275, p["edge"])
    text_colour = p["title_text"] if active else p["title_text_inactive"]
    groove = p["accent"] if active else p["glyph_dim"]
    if alternative:
        for i in range(0, 275, 4):
            r.vline(x + i, y + 1, 12, shade(top, -0.15))
    if not windowshade:
        name = "VELMOR"
        tw = text_width(name, gap=2)
        tx = x + (275 - tw) // 2
        draw_text(r, tx + 1, y + 5, name, p["edge"], gap=2)
        draw_text(r, tx, y + 4, name, text_colour, gap=2)
        for gx0, gx1 in ((x + 20, tx - 6), (tx + tw + 6, x + 238)):
            for gy in (y + 4, y + 7, y + 10):
                r.hline(gx0, gy, gx1 - gx0, shade(groove, -0.35))
                r.hline(gx0, gy + 1, gx1 - gx0, shade(top, 0.2))
    else:
        # Time window, visualization window, mini transport, position groove.
        lcd(r, p, x + 124, y + 2, 35, 10)
        r.set(x + 145, y + 5, p["lcd_fg"])
        r.set(x + 145, y + 8, p["lcd_fg"])
        lcd(r, p, x + 77, y + 3, 42, 8)
        for i, g in enumerate(["prev", "play", "pause", "stop", "next", "eject"]):
            gx = x + 168 + 10 * i - (1 if i == 5 else 0)
            rows = [row[:5] for row in ICONS[g]]
            r.pattern(gx + 2, y + 4, rows, text_colour)
        sunken(r, p, x + 225, y + 3, 19, 9, p["shadow"])
        r.pattern(x + 20, y + 4, ["#.#.#.#.#", ".#.#.#.#."], shade(groove, -0.2))
    small_button(r, p, x + 6, y + 3, "menu")
    small_button(r, p, x + 244, y + 3, "min")
    small_button(r, p, x + 254, y + 3, "unshade" if windowshade else "shade")
    small_button(r, p, x + 264, y + 3, "close")


CLUTTER = ["O", "A", "I", "D", "V"]
CLUTTER_GLYPHS = {
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
}
CLUTTER_GLYPH_Y = [3, 12, 20, 28, 35]
CLUTTER_SPANS = [(2, 8), (10, 8), (18, 8), (26, 8), (34, 7)]


def clutter_bar(r, p, x, y, pressed=0, hidden=False):
    """The 8x43 clutter bar with its five small buttons."""
    body(r, p, x, y, 8, 43)
    r.vline(x, y, 43, p["shadow"])
    r.vline(x + 7, y, 43, p["highlight"])
    if hidden:
        for yy in range(y + 3, y + 40, 3):
            r.hline(x + 2, yy, 4, p["engrave"])
        return
    for k, letter in enumerate(CLUTTER):
        sy, sh = CLUTTER_SPANS[k]
        down = pressed == k + 1
        if down:
            r.rect(x + 1, y + sy, 6, sh, p["face_pressed"])
            r.hline(x + 1, y + sy, 6, p["shadow"])
        colour = p["glyph_pressed"] if down else p["glyph_dim"]
        r.pattern(x + 2 + (1 if down else 0), y + CLUTTER_GLYPH_Y[k], CLUTTER_GLYPHS[letter],
                  colour)


def titlebar_bmp(p):
    r = Raster(344, 87, p["body"])
    for i, (g, y) in enumerate([("menu", 0), ("min", 0), ("close", 0)]):
        small_button(r, p, 9 * i, 0, g)
        small_button(r, p, 9 * i, 9, g, pressed=True)
    small_button(r, p, 0, 18, "shade")
    small_button(r, p, 9, 18, "shade", pressed=True)
    small_button(r, p, 0, 27, "unshade")
    small_button(r, p, 9, 27, "unshade", pressed=True)
    # Windowshade position bar and its three knob looks (warmer towards the end).
    sunken(r, p, 0, 36, 17, 7, p["shadow"])
    r.hline(1, 39, 15, p["engrave"])
    for i, c in enumerate([p["accent"], mix(p["accent"], p["accent_hot"], 0.5), p["accent_hot"]]):
        r.rect(17 + 3 * i, 36, 3, 7, c)
        r.vline(17 + 3 * i, 36, 7, shade(c, 0.3))
        r.vline(19 + 3 * i, 36, 7, shade(c, -0.4))
    title_bar(r, p, 27, 0, True)
    title_bar(r, p, 27, 15, False)
    title_bar(r, p, 27, 29, True, windowshade=True)
    title_bar(r, p, 27, 42, False, windowshade=True)
    title_bar(r, p, 27, 57, True, alternative=True)
    title_bar(r, p, 27, 72, False, alternative=True)
    clutter_bar(r, p, 304, 0)
    clutter_bar(r, p, 312, 0, hidden=True)
    for k in range(1, 6):
        clutter_bar(r, p, 304 + 8 * (k - 1), 44, pressed=k)
    return r


def main_bmp(p):
    r = Raster(275, 116, p["body"])
    body(r, p, 0, 0, 275, 116)
    r.frame(0, 0, 275, 116, p["edge"])
    r.hline(1, 14, 273, p["highlight"])
    r.vline(1, 14, 101, p["highlight"])
    title_bar(r, p, 0, 0, True)
    # The display: time, play status and visualization.
    lcd(r, p, 20, 21, 85, 42)
    # Ghost segments where the time digits go, so a stopped display still reads as one.
    for x in (48, 60, 78, 90):
        digit(r, p, x, 26)
    for cy in (30, 34):
        r.rect(72, cy, 2, 2, p["lcd_dim"])
    # Song title, bit rate and sample rate windows, with engraved labels.
    lcd(r, p, 108, 22, 160, 16)
    lcd(r, p, 108, 40, 20, 11)
    label(r, p, 131, 43, "KBPS")
    lcd(r, p, 153, 40, 15, 11)
    label(r, p, 171, 43, "KHZ")
    # Slider and toggle grooves under the real elements, so nothing shows through.
    sunken(r, p, 106, 56, 70, 15, p["shadow"])
    sunken(r, p, 176, 56, 40, 15, p["shadow"])
    sunken(r, p, 218, 57, 48, 14, p["shadow"])
    # Position groove: the bar looks the same without its knob while nothing plays.
    posbar_groove(r, p, 16, 72)
    # Transport well and the badge.
    sunken(r, p, 14, 86, 146, 22, p["body_bottom"])
    sunken(r, p, 162, 87, 78, 19, p["body_bottom"])
    emblem(r, p, 246, 93)
    return r


def cbuttons_bmp(p):
    r = Raster(136, 36, p["body"])
    spans = [(0, 23, "prev"), (23, 23, "play"), (46, 23, "pause"), (69, 23, "stop"),
             (92, 22, "next")]
    for pressed in (False, True):
        y = 18 if pressed else 0
        for x, w, g in spans:
            button(r, p, x, y, w, 18, pressed)
            rows = ICONS[g]
            gx = x + (w - len(rows[0])) // 2 + (1 if pressed else 0)
            icon(r, gx, y + 6 + (1 if pressed else 0), rows,
                 p["glyph_pressed"] if pressed else p["glyph"])
    for pressed, y in ((False, 0), (True, 16)):
        button(r, p, 114, y, 22, 16, pressed)
        icon(r, 122 + pressed, y + 5 + pressed, ICONS["eject"],
             p["glyph_pressed"] if pressed else p["glyph"])
    return r


def led(r, p, x, y, on):
    c = p["led_on"] if on else p["led_off"]
    r.rect(x, y, 3, 3, c)
    r.set(x, y, shade(c, 0.5))


def toggle_button(r, p, x, y, w, h, text, on, pressed):
    button(r, p, x, y, w, h, pressed)
    led(r, p, x + 3 + pressed, y + (h - 3) // 2 + pressed, on)
    colour = p["glyph_pressed"] if pressed else (p["glyph"] if on else p["glyph_dim"])
    draw_text(r, x + 8 + pressed, y + (h - 5) // 2 + pressed, text, colour)


def shufrep_bmp(p):
    r = Raster(92, 85, p["body"])
    states = [(False, False), (False, True), (True, False), (True, True)]  # on, pressed
    for i, (on, pressed) in enumerate(states):
        y = 15 * i
        toggle_button(r, p, 0, y, 28, 15, "REP", on, pressed)
        toggle_button(r, p, 28, y, 47, 15, "SHUFFLE", on, pressed)
    for x, text in ((0, "EQ"), (23, "PL")):
        for pressed in (False, True):
            for on, y in ((False, 61), (True, 73)):
                toggle_button(r, p, x + (46 if pressed else 0), y, 23, 12, text, on, pressed)
    return r


def playpaus_bmp(p):
    r = Raster(42, 9, p["lcd_bg"])
    r.pattern(2, 0, ["#....", "##...", "###..", "####.", "#####", "####.", "###..", "##...",
                     "#...."], p["lcd_fg"])
    r.pattern(11, 1, ["##.##"] * 7, p["lcd_fg"])
    r.rect(20, 1, 6, 7, p["lcd_dim"])
    r.rect(27, 0, 2, 9, p["lcd_bg"])
    r.rect(36, 0, 3, 9, p["lcd_bg"])
    r.rect(37, 1, 2, 7, p["led_on"])
    r.rect(39, 0, 3, 9, p["lcd_bg"])
    r.rect(40, 1, 2, 7, p["warn"])
    return r


# Three columns wide, so "STEREO" fits its 29-pixel mark with room to spare.
CONDENSED = {
    "S": ["###", "#..", "###", "..#", "###"], "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "E": ["###", "#..", "##.", "#..", "###"], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "O": ["###", "#.#", "#.#", "#.#", "###"], "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["#.#", "###", "###", "###", "#.#"],
}


def monoster_bmp(p):
    r = Raster(58, 24, p["body"])
    for lit, y in ((True, 0), (False, 12)):
        for x, w, text in ((0, 29, "STEREO"), (29, 28, "MONO")):
            lcd(r, p, x, y, w, 12)
            colour = p["lcd_fg"] if lit else p["lcd_ghost"]
            tx = x + (w - (4 * len(text) - 1)) // 2
            for i, ch in enumerate(text):
                r.pattern(tx + 4 * i, y + 4, CONDENSED[ch], colour)
    return r


def digit(r, p, x, y, d=None, minus=False):
    """One 9x13 cell: ghost segments, then the lit ones."""
    r.rect(x, y, 9, 13, p["lcd_bg"])
    for seg in SEGMENT_PIXELS.values():
        for (sx, sy) in seg:
            r.set(x + sx, y + sy, p["lcd_ghost"])
    lit = DIGIT_SEGMENTS[d] if d is not None else ("g" if minus else "")
    for s in lit:
        for (sx, sy) in SEGMENT_PIXELS[s]:
            r.set(x + sx, y + sy, p["lcd_fg"])


def numbers_bmp(p, with_minus=False):
    r = Raster(108 if with_minus else 99, 13, p["lcd_bg"])
    for d in range(10):
        digit(r, p, 9 * d, 0, d)
    digit(r, p, 90, 0)
    if with_minus:
        digit(r, p, 99, 0, minus=True)
    return r


def text_bmp(p):
    r = Raster(155, 74, p["lcd_bg"])
    for name, (cell, row) in TEXT_CELLS.items():
        r.pattern(5 * cell, row, SMALL[name], p["lcd_fg"])
    return r


def slider_frames(r, p, x0, width, k, centre=False):
    """One 68x13 volume / balance background frame k (0-27)."""
    y = 15 * k
    r.rect(x0, y, width, 13, p["body"])
    body(r, p, x0, y, width, 13)
    sunken(r, p, x0 + 2, y + 4, width - 4, 5, p["shadow"])
    t = k / 27
    colour = mix(p["slider_low"], p["slider_high"], t)
    if centre:
        mid = x0 + width // 2
        r.vline(mid, y + 1, 2, p["label"])
        r.vline(mid, y + 10, 2, p["label"])
        reach = int(round((width - 8) / 2 * t))
        if reach:
            r.rect(mid - reach, y + 5, 2 * reach, 3, colour)
    else:
        fill = 7 + int(round(51 * t))
        r.rect(x0 + 3, y + 5, fill, 3, colour)
        r.hline(x0 + 3, y + 5, fill, shade(colour, 0.3))


def knob(r, p, x, y, pressed):
    button(r, p, x, y, 14, 11, pressed)
    c = p["glyph_pressed"] if pressed else p["glyph_dim"]
    for gx in (x + 5, x + 7, x + 9):
        r.vline(gx + pressed, y + 3 + pressed, 5, c)


def volume_bmp(p, balance=False):
    r = Raster(68, 433, p["body"])
    for k in range(28):
        if balance:
            slider_frames(r, p, 9, 38, k, centre=True)
        else:
            slider_frames(r, p, 0, 68, k)
    knob(r, p, 15, 422, False)
    knob(r, p, 0, 422, True)
    return r


def posbar_groove(r, p, x, y):
    sunken(r, p, x, y, 248, 10, p["shadow"])
    r.hline(x + 2, y + 4, 244, p["engrave"])
    r.hline(x + 2, y + 5, 244, p["accent_dim"])


def posbar_bmp(p):
    r = Raster(307, 10, p["body"])
    posbar_groove(r, p, 0, 0)
    for x, pressed in ((248, False), (278, True)):
        button(r, p, x, 0, 29, 10, pressed)
        c = p["accent_hot"] if pressed else p["accent"]
        r.rect(x + 11 + pressed, 3 + pressed, 7, 3, c)
    return r


# ---- equalizer ---------------------------------------------------------------------------------

BANDS = ["60", "170", "310", "600", "1K", "3K", "6K", "12K", "14K", "16K"]


def eq_slider_frame(r, p, x, y, k):
    """A 14x63 slider background for frame k (0 at the top value, 27 at the bottom)."""
    body(r, p, x, y, 14, 63)
    sunken(r, p, x + 5, y + 1, 4, 61, p["shadow"])
    t = 1 - k / 27
    colour = mix(p["slider_low"], p["slider_high"], t)
    top = y + 2 + int(round(k * 58 / 27))
    r.rect(x + 6, top, 2, y + 61 - top, colour)


def eq_button(r, p, x, y, w, text, on, pressed):
    toggle_button(r, p, x, y, w, 12, text, on, pressed)


def eq_title(r, p, x, y, active, windowshade=False):
    top = p["title_active_top"] if active else p["title_inactive_top"]
    bottom = p["title_active_bottom"] if active else p["title_inactive_bottom"]
    r.vgradient(x, y, 275, 14, top, bottom)
    r.hline(x, y, 275, shade(top, 0.25))
    r.hline(x, y + 13, 275, p["edge"])
    text_colour = p["title_text"] if active else p["title_text_inactive"]
    if windowshade:
        draw_text(r, x + 8, y + 5, "EQ", text_colour)
        sunken(r, p, x + 60, y + 4, 98, 7, p["shadow"])
        r.hline(x + 61, y + 7, 96, p["engrave"])
        sunken(r, p, x + 163, y + 4, 44, 7, p["shadow"])
        r.vline(x + 185, y + 4, 7, p["label"])
    else:
        name = "EQUALIZER"
        tw = text_width(name, gap=2)
        tx = x + (275 - tw) // 2
        draw_text(r, tx + 1, y + 5, name, p["edge"], gap=2)
        draw_text(r, tx, y + 4, name, text_colour, gap=2)
        for gx0, gx1 in ((x + 8, tx - 6), (tx + tw + 6, x + 248)):
            for gy in (y + 4, y + 7, y + 10):
                r.hline(gx0, gy, gx1 - gx0, shade(p["accent"] if active else p["glyph_dim"], -0.35))
    small_button(r, p, x + 254, y + 3, "unshade" if windowshade else "shade")
    small_button(r, p, x + 264, y + 3, "close")


def eqmain_bmp(p):
    r = Raster(275, 315, p["body"])
    # The window.
    body(r, p, 0, 0, 275, 116)
    r.frame(0, 0, 275, 116, p["edge"])
    r.hline(1, 14, 273, p["highlight"])
    eq_title(r, p, 0, 0, True)
    eq_button(r, p, 14, 18, 25, "ON", False, False)
    eq_button(r, p, 39, 18, 33, "AUTO", False, False)
    lcd(r, p, 84, 15, 117, 23)
    button(r, p, 217, 18, 44, 12)
    for s in range(11):
        x = 21 if s == 0 else 60 + 18 * s
        sunken(r, p, x - 1, 37, 16, 65, p["shadow"])
        eq_slider_frame(r, p, x, 38, 14)
        label(r, p, x + 7 - text_width("PRE" if s == 0 else BANDS[s - 1]) // 2, 104,
              "PRE" if s == 0 else BANDS[s - 1])
    label(r, p, 44, 40, "+12")
    label(r, p, 48, 67, "0")
    label(r, p, 44, 94, "-12")
    # Title bars and buttons.
    eq_title(r, p, 0, 134, True)
    eq_title(r, p, 0, 149, False)
    small_button(r, p, 0, 116, "close")
    small_button(r, p, 0, 125, "close", pressed=True)
    for i, (on, pressed) in enumerate([(False, False), (True, False), (False, True), (True, True)]):
        eq_button(r, p, 10 + 59 * i, 119, 25, "ON", on, pressed)
        eq_button(r, p, 35 + 59 * i, 119, 33, "AUTO", on, pressed)
    for y, pressed in ((164, False), (176, True)):
        button(r, p, 224, y, 44, 12, pressed)
        centred_text(r, 224 + pressed, y + 3 + pressed, 44, "PRESETS",
                     p["glyph_pressed"] if pressed else p["glyph"])
    # Slider knobs and the 28 background frames (row 164: k 27..14, row 229: k 13..0).
    for y, pressed in ((164, False), (176, True)):
        button(r, p, 0, y, 11, 11, pressed)
        c = p["glyph_pressed"] if pressed else p["glyph_dim"]
        r.hline(2 + pressed, y + 5 + pressed, 7, c)
    for k in range(28):
        if k <= 13:
            eq_slider_frame(r, p, 13 + 15 * (13 - k), 229, k)
        else:
            eq_slider_frame(r, p, 13 + 15 * (27 - k), 164, k)
    # Response graph: background with a grid, the preamplifier line, the curve colours.
    r.rect(0, 294, 113, 19, p["lcd_bg"])
    for gy in (294, 303, 312):
        for gx in range(0, 113, 2):
            r.set(gx, gy, p["lcd_ghost"])
    r.hline(0, 314, 113, p["lcd_dim"])
    for h in range(19):
        r.set(115, 294 + h, mix(p["eq_curve_top"], p["eq_curve_bottom"], h / 18))
    return r


def eq_ex_bmp(p):
    r = Raster(275, 82, p["body"])
    eq_title(r, p, 0, 0, True, windowshade=True)
    eq_title(r, p, 0, 15, False, windowshade=True)
    for i in range(3):
        c = mix(p["accent"], p["accent_hot"], i / 2)
        for x in (1 + 3 * i, 11 + 3 * i):
            r.rect(x, 30, 3, 7, c)
            r.vline(x, 30, 7, shade(c, 0.3))
            r.vline(x + 2, 30, 7, shade(c, -0.4))
    small_button(r, p, 1, 38, "shade", pressed=True)
    small_button(r, p, 11, 38, "close")
    small_button(r, p, 1, 47, "unshade", pressed=True)
    small_button(r, p, 11, 47, "close", pressed=True)
    return r


# ---- frames: playlist editor, video window, generic frame -----------------------------------------

def frame_title_piece(r, p, x, y, w, active, text=None, left_cap=False, right_cap=False):
    """A 20-high strip of a frame's title bar; text is engraved in the middle."""
    top = p["title_active_top"] if active else p["title_inactive_top"]
    bottom = p["title_active_bottom"] if active else p["title_inactive_bottom"]
    r.vgradient(x, y, w, 20, top, bottom)
    r.hline(x, y, w, shade(top, 0.25))
    r.hline(x, y + 19, w, p["edge"])
    if left_cap:
        r.vline(x, y, 20, p["edge"])
        r.vline(x + 1, y + 1, 18, shade(top, 0.25))
    if right_cap:
        r.vline(x + w - 1, y, 20, p["edge"])
    groove = shade(p["accent"] if active else p["glyph_dim"], -0.35)
    if text is None:
        for gy in (y + 6, y + 9, y + 12):
            r.hline(x, gy, w, groove)
            r.hline(x, gy + 1, w, shade(top, 0.15))
    else:
        colour = p["title_text"] if active else p["title_text_inactive"]
        tw = text_width(text, gap=2)
        tx = x + (w - tw) // 2
        draw_text(r, tx + 1, y + 8, text, p["edge"], gap=2)
        draw_text(r, tx, y + 7, text, colour, gap=2)


def border_strip(r, p, x, y, w, h, outer_left):
    body(r, p, x, y, w, h)
    if outer_left:
        r.vline(x, y, h, p["edge"])
        r.vline(x + 1, y, h, p["highlight"])
        r.vline(x + w - 1, y, h, p["shadow"])
    else:
        r.vline(x, y, h, p["highlight"])
        r.vline(x + w - 2, y, h, p["shadow"])
        r.vline(x + w - 1, y, h, p["edge"])


def item_button(r, p, x, y, text, lit):
    button(r, p, x, y, 22, 18, lit)
    centred_text(r, x + lit, y + 6 + lit, 22, text, p["glyph_pressed"] if lit else p["glyph"])


PL_GROUPS = [  # (bar x, item x, lit x, items top to bottom with their source rows)
    (48, 0, 23, [("URL", 111), ("DIR", 130), ("FILE", 149)]),
    (100, 54, 77, [("MISC", 168), ("ALL", 111), ("CROP", 130), ("SEL", 149)]),
    (150, 104, 127, [("INV", 111), ("NONE", 130), ("ALL", 149)]),
    (200, 154, 177, [("SORT", 111), ("INFO", 130), ("OPTS", 149)]),
    (250, 204, 227, [("NEW", 111), ("SAVE", 130), ("LOAD", 149)]),
]
PL_BOTTOM_LABELS = ["ADD", "REM", "SEL", "MISC"]


def pledit_bmp(p):
    r = Raster(280, 186, p["body"])
    for active, y in ((True, 0), (False, 21)):
        frame_title_piece(r, p, 0, y, 25, active, left_cap=True)
        frame_title_piece(r, p, 26, y, 100, active, text="PLAYLIST")
        frame_title_piece(r, p, 127, y, 25, active)
        frame_title_piece(r, p, 153, y, 25, active, right_cap=True)
        small_button(r, p, 158, y + 3, "shade")
        small_button(r, p, 167, y + 3, "close")
    border_strip(r, p, 0, 42, 12, 29, True)
    border_strip(r, p, 31, 42, 5, 29, False)
    sunken(r, p, 36, 42, 8, 29, p["shadow"])
    r.vline(39, 43, 27, p["engrave"])
    border_strip(r, p, 44, 42, 7, 29, False)
    small_button(r, p, 52, 42, "close", pressed=True)
    small_button(r, p, 62, 42, "shade", pressed=True)
    for x, pressed in ((52, False), (61, True)):
        button(r, p, x, 53, 8, 18, pressed)
        for gy in (59, 62, 65):
            r.hline(x + 2, gy + pressed, 4, p["glyph_pressed"] if pressed else p["glyph_dim"])
    # Windowshade bar pieces.
    for y, active in ((42, True), (57, False)):
        top = p["title_active_top"] if active else p["title_inactive_top"]
        bottom = p["title_active_bottom"] if active else p["title_inactive_bottom"]
        r.vgradient(99, y, 50, 14, top, bottom)
        r.hline(99, y + 13, 50, p["edge"])
        r.vline(148, y, 14, p["edge"])
        r.pattern(102, y + 4, ["#.#.#.#.#.#.#.#.#.#.#.#", ".#.#.#.#.#.#.#.#.#.#.#."], p["glyph_dim"])
        small_button(r, p, 128, y + 3, "unshade")
        small_button(r, p, 137, y + 3, "close")
    # The left piece and the tiles are the same in both states; the right end tells.
    for y in (42, 57):
        body(r, p, 72, y, 25, 14)
        r.hline(72, y, 25, p["highlight"])
        r.hline(72, y + 13, 25, p["edge"])
    r.vline(72, 42, 14, p["edge"])
    r.vline(73, 43, 12, p["highlight"])
    r.pattern(76, 46, ["#.#.#.#.#.#.#.#.#", ".#.#.#.#.#.#.#.#."], p["engrave"])
    small_button(r, p, 150, 42, "unshade", pressed=True)
    # The bottom bar: left part with the four group buttons, right part with the list time,
    # the mini transport, the clock, the LIST button, the scroll arrows and the resize grip.
    body(r, p, 0, 72, 125, 38)
    r.vline(0, 72, 38, p["edge"])
    r.hline(0, 109, 125, p["edge"])
    r.hline(0, 72, 125, p["highlight"])
    for i, name in enumerate(PL_BOTTOM_LABELS):
        item_button(r, p, [14, 43, 72, 101][i], 80, name, False)
    body(r, p, 126, 72, 150, 38)
    r.hline(126, 72, 150, p["highlight"])
    r.hline(126, 109, 150, p["edge"])
    r.vline(275, 72, 38, p["edge"])
    lcd(r, p, 131, 79, 96, 10)
    lcd(r, p, 130, 92, 56, 11)
    for i, g in enumerate(["prev", "play", "pause", "stop", "next", "eject"]):
        rows = [row[:5] for row in ICONS[g]]
        r.pattern(133 + 9 * i, 95, [row[:5] for row in rows], p["lcd_fg"])
    lcd(r, p, 188, 92, 37, 11)
    r.set(210, 96, p["lcd_fg"])
    r.set(210, 98, p["lcd_fg"])
    item_button(r, p, 232, 80, "LIST", False)
    for i, g in enumerate(["up", "down"]):
        r.pattern(262, 75 + 5 * i, ICONS[g], p["glyph_dim"])
    for d in range(4):
        for j in range(d + 1):
            r.set(273 - 3 * j, 106 - 3 * (d - j), p["highlight"])
            r.set(274 - 3 * j, 107 - 3 * (d - j), p["shadow"])
    # Bottom filler and the visualization piece.
    body(r, p, 179, 0, 25, 38)
    r.hline(179, 0, 25, p["highlight"])
    r.hline(179, 37, 25, p["edge"])
    body(r, p, 205, 0, 75, 38)
    r.hline(205, 0, 75, p["highlight"])
    r.hline(205, 37, 75, p["edge"])
    lcd(r, p, 206, 10, 74, 20)
    # The expanded group items and their bars.
    for bar_x, item_x, lit_x, items in PL_GROUPS:
        body(r, p, bar_x, 111, 3, 18 * len(items))
        r.vline(bar_x, 111, 18 * len(items), p["highlight"])
        r.vline(bar_x + 2, 111, 18 * len(items), p["shadow"])
        for text, y in items:
            item_button(r, p, item_x, y, text, False)
            item_button(r, p, lit_x, y, text, True)
    return r


def video_bmp(p):
    r = Raster(234, 119, p["body"])
    for active, y in ((True, 0), (False, 21)):
        frame_title_piece(r, p, 0, y, 25, active, left_cap=True)
        frame_title_piece(r, p, 26, y, 100, active, text="VIDEO")
        frame_title_piece(r, p, 127, y, 25, active)
        frame_title_piece(r, p, 153, y, 25, active, right_cap=True)
        small_button(r, p, 167, y + 3, "close")
    small_button(r, p, 148, 42, "close", pressed=True)
    border_strip(r, p, 127, 42, 11, 29, True)
    border_strip(r, p, 139, 42, 8, 29, False)
    icons = [["#####", "#...#", "#.#.#", "#...#", "#####"],
             ["..#..", ".##..", "..#..", "..#..", ".###."],
             ["###..", "..#..", "###..", "#....", "###.."],
             ["#####", "#...#", "#...#", ".###.", "..#.."],
             ["#.#.#", ".....", "#.#.#", ".....", "#.#.#"]]
    for y in (42, 81):
        body(r, p, 0, y, 125, 38)
        r.hline(0, y + 37, 125, p["edge"])
    r.vline(0, 42, 38, p["edge"])
    r.vline(124, 81, 38, p["edge"])
    for i in range(5):
        button(r, p, 9 + 15 * i, 51, 15, 18)
        icon(r, 9 + 15 * i + 5, 51 + 7, icons[i], p["glyph"])
        button(r, p, 158 + 15 * i, 42, 15, 18, True)
        icon(r, 158 + 15 * i + 6, 42 + 8, icons[i], p["glyph_pressed"])
    lcd(r, p, 90, 52, 34, 16)
    body(r, p, 127, 81, 25, 38)
    r.hline(127, 118, 25, p["edge"])
    lcd(r, p, 0, 92, 100, 16)
    for d in range(4):
        for j in range(d + 1):
            r.set(122 - 3 * j, 115 - 3 * (d - j), p["highlight"])
    return r


GEN_LETTER_GAP = 1  # blank columns on the right of each letter


def gen_bmp(p):
    r = Raster(194, 109, p["body"])
    for active, y in ((True, 0), (False, 21)):
        frame_title_piece(r, p, 0, y, 25, active, left_cap=True)
        frame_title_piece(r, p, 26, y, 25, active, text="")
        frame_title_piece(r, p, 52, y, 25, active, text="")
        frame_title_piece(r, p, 78, y, 25, active, text="")
        frame_title_piece(r, p, 104, y, 25, active)
        frame_title_piece(r, p, 130, y, 25, active, right_cap=True)
        # The title plate behind the letters: rounded ends on the end pieces.
        plate = gen_plate_colour(p, active)
        r.rect(26, y + 3, 77, 9, plate)
        r.rect(26, y + 3, 2, 9, shade(plate, -0.3))
        r.rect(101, y + 3, 2, 9, shade(plate, -0.3))
        r.hline(26, y + 12, 77, p["highlight"])
        small_button(r, p, 144, y + 3, "close")
    small_button(r, p, 148, 42, "close", pressed=True)
    border_strip(r, p, 127, 42, 11, 29, True)
    border_strip(r, p, 139, 42, 8, 29, False)
    border_strip(r, p, 158, 42, 11, 24, True)
    r.hline(158, 65, 11, p["edge"])
    border_strip(r, p, 170, 42, 8, 24, False)
    r.hline(170, 65, 8, p["edge"])
    for y in (42, 57):
        body(r, p, 0, y, 125, 14)
        r.hline(0, y + 13, 125, p["edge"])
    r.vline(0, 42, 14, p["edge"])
    r.vline(124, 57, 14, p["edge"])
    body(r, p, 127, 72, 25, 14)
    r.hline(127, 85, 25, p["edge"])
    r.rect(118, 72, 7, 7, p["shadow"])
    r.frame(118, 72, 7, 7, p["engrave"])
    r.pattern(120, 74, ["###", "#.#", "###"], p["label"])
    # The letters "A" to "Z": active at row 88, inactive at 96, separated by the separator
    # colour; the scan on row 90 measures each letter's cell.
    sep = p["separator"]
    r.rect(0, 87, 194, 17, sep)
    x = 1
    for ch in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
        w = width(ch) + GEN_LETTER_GAP
        for active, y in ((True, 88), (False, 96)):
            r.rect(x, y, w, 7, gen_plate_colour(p, active))
            r.pattern(x, y + 1, SMALL[ch], p["title_text"] if active else p["title_text_inactive"])
        x += w + 1
    return r


def gen_plate_colour(p, active):
    return mix(p["title_active_top"] if active else p["title_inactive_top"], p["lcd_bg"], 0.45)


def gen_letter_table():
    table = []
    x = 1
    for ch in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
        w = width(ch) + GEN_LETTER_GAP
        table.append((x, w))
        x += w + 1
    return table


# The 22 plug-in colours (genex.bmp row 0, x = 48 + 2i) in the skin's palette.
def plugin_colours(p):
    return [
        p["lcd_bg"], p["lcd_fg"], p["body"], p["glyph"], p["title_text"], p["label"],
        p["title_active_bottom"], p["face"], p["glyph"], p["highlight"], p["shadow"], p["edge"],
        p["body_bottom"], p["face_top"], p["shadow"], p["accent"], p["accent_dim"],
        p["body_bottom"], p["lcd_fg"], p["title_active_top"], p["glyph_pressed"],
        mix(p["body"], p["title_active_bottom"], 0.5),
    ]


def genex_bmp(p):
    r = Raster(130, 75, p["body"])
    for y, pressed in ((0, False), (15, True)):
        button(r, p, 0, y, 47, 15, pressed)
    r.rect(47, 0, 83, 3, p["body"])
    for i, c in enumerate(plugin_colours(p)):
        r.set(48 + 2 * i, 0, c)
        r.set(48 + 2 * i, 1, c)
    r.set(111, 0, p["genex_marker"])
    lcd(r, p, 50, 20, 78, 30)
    draw_text(r, 56, 32, "PLUG-IN", p["lcd_fg"])
    return r


def idle_bmp(p):
    r = Raster(100, 64, p["lcd_bg"])
    r.vgradient(0, 0, 100, 64, mix(p["lcd_bg"], p["body"], 0.35), p["lcd_bg"])
    emblem(r, p, 42, 14, big=True)
    tw = text_width("VELMOR", gap=2)
    draw_text(r, (100 - tw) // 2, 40, "VELMOR", p["title_text"], gap=2)
    return r


# ---- cursors -----------------------------------------------------------------------------------

CURSOR_SHAPES = {
    # name: (hotspot, rows); '#' outline-filled white with a black edge.
    208: ((0, 0), ["#", "##", "###", "####", "#####", "######", "#######", "########",
                   "#########", "##########", "######", "##.###", "#..###", "....###",
                   ".....###", ".....###"]),
    207: ((0, 0), ["#", "##", "###", "####", "#####", "######", "#######", "########",
                   "#########", "##########", "######...#.#", "##.###...#.", "#..###..#.#",
                   "....###", ".....###", ".....###"]),
    205: ((7, 7), ["......#", ".....###", "....#####", "......#", "..#...#...#", ".##...#...##",
                   "#############", ".##...#...##", "..#...#...#", "......#", "....#####",
                   ".....###", "......#"]),
    206: ((7, 3), ["..#.........#", ".##.........##", "#############", ".##.........##",
                   "..#.........#"]),
    209: ((3, 7), ["..#", ".###", "#####", "..#", "..#", "..#", "..#", "..#", "..#", "..#",
                   "..#", "#####", ".###", "..#"]),
    210: ((6, 6), ["#####", "####", "###", "##.#", "#...#", ".....#", "......#", ".......#",
                   "........#.##", ".........###", "........####", ".......#####"]),
}


def cursor_image(p, number):
    hotspot, rows = CURSOR_SHAPES[number]
    ink = set()
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#":
                ink.add((x + 1, y + 1))
    edge = set()
    for (x, y) in ink:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if (x + dx, y + dy) not in ink:
                    edge.add((x + dx, y + dy))
    fill = p["glyph"] if number != 207 else p["glyph"]
    image = [[(0, 0, 0, 0)] * 32 for _ in range(32)]
    for (x, y) in edge:
        if 0 <= x < 32 and 0 <= y < 32:
            image[y][x] = (0, 0, 0, 255)
    for (x, y) in ink:
        c = fill
        if number == 207 and x >= 9 and y >= 11:
            c = p["warn"]
        image[y][x] = c + (255,)
    return image, (hotspot[0] + 1, hotspot[1] + 1)


# ---- the skins ---------------------------------------------------------------------------------

BITMAPS = [
    ("main.bmp", 126, main_bmp),
    ("titlebar.bmp", 150, titlebar_bmp),
    ("cbuttons.bmp", 127, cbuttons_bmp),
    ("shufrep.bmp", 130, shufrep_bmp),
    ("playpaus.bmp", 129, playpaus_bmp),
    ("monoster.bmp", 128, monoster_bmp),
    ("numbers.bmp", 132, numbers_bmp),
    ("text.bmp", 134, text_bmp),
    ("volume.bmp", 133, volume_bmp),
    ("balance.bmp", 197, lambda p: volume_bmp(p, balance=True)),
    ("posbar.bmp", 135, posbar_bmp),
    ("gen.bmp", 250, gen_bmp),
    ("eqmain.bmp", 194, eqmain_bmp),
    ("eq_ex.bmp", 231, eq_ex_bmp),
    ("pledit.bmp", 199, pledit_bmp),
    ("video.bmp", 249, video_bmp),
    ("genex.bmp", 252, genex_bmp),
]
CURSOR_FILES = {205: "move.cur", 206: "horizontal.cur", 207: "close.cur", 208: "normal.cur",
                209: "vertical.cur", 210: "resize.cur"}
# The cursor slots' files, with the built-in cursor each falls back to.
SLOT_FILES = {
    "volbal.cur": 206, "Posbar.cur": 206, "WinBut.cur": 208, "Min.cur": 208, "Close.cur": 207,
    "MainMenu.cur": 208, "TitleBar.cur": 205, "songname.cur": 206, "Normal.cur": 208,
    "WSPosbar.cur": 206, "MMenu.cur": 208, "WSNormal.cur": 208, "PWinBut.cur": 208,
    "PClose.cur": 207, "PTBar.cur": 205, "PVScroll.cur": 209, "PSize.cur": 210,
    "PNormal.cur": 208, "PWSSize.cur": 206, "PWSNorm.cur": 208, "EQSlid.cur": 209,
    "EQClose.cur": 207, "EQTitle.cur": 205, "EQNormal.cur": 208,
}


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def rgb(c):
    return "%d,%d,%d" % c


def key_pixels(p, images):
    """What the player's pixel reads must find, for the resource test."""
    lines = []
    lines.append("text.background=" + rgb(images["text.bmp"].get(150, 4)))
    lines.append("text.foreground=" + rgb(p["lcd_fg"]))
    lines.append("digits.minus=" + rgb(images["numbers.bmp"].get(20, 6)))
    lines.append("digits.blank=" + rgb(images["numbers.bmp"].get(92, 6)))
    lines.append("gen.separator=" + rgb(images["gen.bmp"].get(0, 90)))
    lines.append("gen.letters=" + ";".join("%d:%d" % xw for xw in gen_letter_table()))
    lines.append("eq.curve=" + ";".join(rgb(images["eqmain.bmp"].get(115, 294 + h))
                                         for h in range(19)))
    lines.append("genex.colours=" + ";".join(rgb(c) for c in plugin_colours(p)))
    lines.append("genex.marker=" + rgb(images["genex.bmp"].get(111, 0)))
    return "\n".join(lines) + "\n"


def draw_skin(p):
    images = {name: draw(p) for name, _, draw in BITMAPS}
    return images


def check_skin(p, images):
    """The generator's own guard: every pixel the player reads holds what it must."""
    colours = plugin_colours(p)
    marker = images["genex.bmp"].get(111, 0)
    for i, c in enumerate(colours):
        assert images["genex.bmp"].get(48 + 2 * i, 0) == c
        assert c != (0, 198, 255) and c != marker, "plug-in colour %d would be replaced" % i
    assert images["text.bmp"].get(150, 4) == p["lcd_bg"]
    assert images["numbers.bmp"].get(20, 6) == p["lcd_fg"], "the minus bar must be lit"
    sep = images["gen.bmp"].get(0, 90)
    for x, w in gen_letter_table():
        for i in range(w):
            assert images["gen.bmp"].get(x + i, 90) != sep
        assert images["gen.bmp"].get(x + w, 90) == sep


def main():
    out = sys.argv[1]
    vsz = sys.argv[2] if len(sys.argv) > 2 else os.path.join(out, DUSK["name"] + ".vsz")
    builtin = os.path.join(out, "builtin")
    dusk = os.path.join(out, "dusk")
    os.makedirs(builtin, exist_ok=True)
    os.makedirs(dusk, exist_ok=True)

    images = draw_skin(SLATE)
    check_skin(SLATE, images)
    for name, _, _ in BITMAPS:
        write(os.path.join(builtin, name), images[name].bmp24())
    write(os.path.join(builtin, "idle.bmp"), idle_bmp(SLATE).bmp24())
    for number, name in CURSOR_FILES.items():
        image, hotspot = cursor_image(SLATE, number)
        write(os.path.join(builtin, name), cursor_file(image, hotspot))
    write(os.path.join(builtin, "key-pixels.txt"), key_pixels(SLATE, images).encode())

    # The second skin: the same drawing with the second palette, plus what only a package
    # carries (nums_ex.bmp, viscolor.txt, pledit.txt, region.txt, every cursor slot's file).
    images = draw_skin(DUSK)
    check_skin(DUSK, images)
    images["nums_ex.bmp"] = numbers_bmp(DUSK, with_minus=True)
    files = {}
    for name, image in images.items():
        # Indexed where the colours fit, as many skins are: both decoders get exercised.
        files[name] = image.bmp8() or image.bmp24()
    cursors = {number: cursor_image(DUSK, number) for number in CURSOR_FILES}
    for name, number in SLOT_FILES.items():
        image, hotspot = cursors[number]
        files[name] = cursor_file(image, hotspot)
    files["viscolor.txt"] = ("".join("%d,%d,%d, // colour %d\r\n" % (c + (i,))
                                     for i, c in enumerate(DUSK["vis"]))).encode()
    pl = DUSK["playlist"]
    files["pledit.txt"] = ("[Text]\r\n" + "".join(
        "%s=#%02X%02X%02X\r\n" % ((k,) + pl[k])
        for k in ("Normal", "Current", "NormalBG", "SelectedBG", "mbFG", "mbBG")) +
        "Font=%s\r\n" % pl["Font"]).encode()
    # Corners cut by one pixel on the main window and the equalizer.
    cut = "1,0 274,0 275,1 275,115 274,116 1,116 0,115 0,1"
    files["region.txt"] = ("[Normal]\r\nNumPoints=8\r\nPointList=%s\r\n\r\n"
                           "[Equalizer]\r\nNumPoints=8\r\nPointList=%s\r\n" % (cut, cut)).encode()
    files["readme.txt"] = (
        "Velmor Dusk - a complete classic skin drawn by the same generator as the built-in\r\n"
        "skin, with another palette. Every bitmap holds every state the player draws; use it\r\n"
        "as a template: keep each picture's position and size, change the pictures.\r\n").encode()
    for name, data in files.items():
        write(os.path.join(dusk, name), data)
    # A fixed date and order: the archive is the same bytes on every build.
    with zipfile.ZipFile(vsz, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, files[name])


if __name__ == "__main__":
    main()
