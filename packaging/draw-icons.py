#!/usr/bin/env python3
"""Draws the desktop icons of the clock and of the delete tool as XPM files
in icons/, each size drawn for itself: the lettering, the arc of dots and
the delete mark are laid out on whole pixels at 16, 22, 24 and 48 pixels,
where the 32-pixel picture scaled would blur. The 32-pixel clock icon is the
program's own (assets/images/icon.xpm); larger sizes are whole multiples of
32 and are scaled in the build.

Run it again after changing a picture here; the XPM files are committed.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The XPM writer of the program's own pictures.
_images_file = os.path.join(HERE, "..", "assets", "draw-images.py")
_loader = importlib.util.spec_from_file_location("draw_images", _images_file)
images = importlib.util.module_from_spec(_loader)
_loader.loader.exec_module(images)
OUT = os.path.join(HERE, "icons")
ICON32 = os.path.join(HERE, "..", "assets", "images", "icon.xpm")

BLACK, RED, YELLOW, WHITE = ".", "r", "y", "w"
COLOURS = {BLACK: "#000000", RED: "#FF0000", YELLOW: "#FFFF00", WHITE: "#FFFFFF"}

# Letters on a coarse grid: "#" cells are strokes. Even columns and rows are
# strokes, odd ones the room between them; each is given its width when drawn.
GLYPHS = {
    "E": ["###", "#..", "##.", "#..", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "A": ["###", "#.#", "###", "#.#", "#.#"],
}


def blank(size):
    return [[BLACK] * size for _ in range(size)]


def spans(count, stroke, gap):
    """Start and width of each coarse cell."""
    out, pos = [], 0
    for i in range(count):
        width = stroke if i % 2 == 0 else gap
        out.append((pos, width))
        pos += width
    return out, pos


def glyph_size(ch, stroke, gap_x, gap_y):
    if ch == "V":
        return 3 * stroke + 2 * gap_x - stroke, 3 * stroke + 2 * gap_y
    g = GLYPHS[ch]
    return spans(len(g[0]), stroke, gap_x)[1], spans(len(g), stroke, gap_y)[1]


def draw_glyph(img, ch, left, top, colour, stroke, gap_x, gap_y):
    width, height = glyph_size(ch, stroke, gap_x, gap_y)
    if ch == "V":
        # Two strokes that meet at the bottom, one pixel row at a time.
        for y in range(height):
            inset = round(y * (width - stroke) / 2 / (height - 1))
            for x in list(range(inset, inset + stroke)) + list(
                    range(width - inset - stroke, width - inset)):
                img[top + y][left + x] = colour
        return width
    g = GLYPHS[ch]
    cols, _ = spans(len(g[0]), stroke, gap_x)
    rows, _ = spans(len(g), stroke, gap_y)
    for r, row in enumerate(g):
        for c, cell in enumerate(row):
            if cell != "#":
                continue
            # A cell between strokes is filled only where it joins two strokes.
            y0, h = rows[r]
            x0, w = cols[c]
            for y in range(y0, y0 + h):
                for x in range(x0, x0 + w):
                    img[top + y][left + x] = colour
    return width


def text_width(text, stroke, gap_x, gap_y, spacing):
    return sum(glyph_size(ch, stroke, gap_x, gap_y)[0] for ch in text) + spacing * (len(text) - 1)


def draw_text(img, text, top, colour, stroke, gap_x, gap_y, spacing):
    size = len(img)
    x = (size - text_width(text, stroke, gap_x, gap_y, spacing)) // 2
    for ch in text:
        x += draw_glyph(img, ch, x, top, colour, stroke, gap_x, gap_y) + spacing


def arc(count, dot, size, top, bottom):
    """Top-left pixels of |count| dots from the upper left along a curve
    through the bottom middle to the upper right."""
    dots = []
    for k in range(count):
        t = k / (count - 1)
        x = round(t * (size - dot))
        depth = 1 - (2 * t - 1) ** 2
        y = round(top + (bottom - top) * depth ** 0.7)
        dots.append((x, y))
    return dots


# Each size: the red line (stroke, gaps, spacing, top), the yellow line or
# None, and the arc (dots, dot size, top, bottom).
LAYOUTS = {
    16: (("VEL", 1, 2, 2, 1, 0), None, (5, 2, 8, 14)),
    22: (("VEL", 2, 1, 2, 2, 0), ("MORA", 1, 1, 1, 1, 11), (7, 2, 11, 20)),
    24: (("VEL", 2, 2, 2, 2, 0), ("MORA", 1, 1, 1, 1, 12), (9, 2, 12, 22)),
    48: (("VEL", 4, 5, 5, 2, 1), ("MORA", 2, 1, 2, 2, 25), (11, 3, 25, 45)),
}


def clock_icon(size):
    red, yellow, (count, dot, top, bottom) = LAYOUTS[size]
    img = blank(size)
    text, stroke, gx, gy, spacing, ttop = red
    draw_text(img, text, ttop, RED, stroke, gx, gy, spacing)
    if yellow:
        text, stroke, gx, gy, spacing, ttop = yellow
        draw_text(img, text, ttop, YELLOW, stroke, gx, gy, spacing)
    for x, y in arc(count, dot, size, top, bottom):
        for dy in range(dot):
            for dx in range(dot):
                if img[y + dy][x + dx] != BLACK:
                    raise SystemExit(f"{size}: a dot at {x},{y} covers the lettering")
                img[y + dy][x + dx] = RED
    return img


def delete_mark(img):
    """A red disc with a white cross, ringed in black, in the lower right
    corner: the picture of the clock, crossed out. The disc is an odd number
    of pixels wide, so that both strokes of the cross are whole diagonals
    through its middle pixel."""
    size = len(img)
    badge = {16: 9, 22: 11, 24: 11, 32: 15, 48: 21}[size]
    stroke = 0 if size < 32 else 1
    left = top = size - badge
    middle = (badge - 1) / 2
    inner = middle - 0.3  # the red disc
    arm = middle - 2  # how far the cross reaches
    for i in range(badge):
        for j in range(badge):
            dx, dy = j - middle, i - middle
            d = (dx * dx + dy * dy) ** 0.5
            if d > middle + 0.7:
                continue
            colour = BLACK
            if d <= inner:
                colour = RED
                on_cross = min(abs(dx - dy), abs(dx + dy)) <= stroke
                if on_cross and max(abs(dx), abs(dy)) <= arm:
                    colour = WHITE
            img[top + i][left + j] = colour
    return img


def read_xpm(path):
    rows = [line.strip().rstrip(",").strip('"') for line in open(path) if line.startswith('"')]
    width, height, ncolours, _ = (int(v) for v in rows[0].split())
    return [list(row) for row in rows[1 + ncolours:1 + ncolours + height]]


def write(name, img):
    images.write_xpm(OUT, name, img, COLOURS)


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in LAYOUTS:
        write(f"clock-{size}", clock_icon(size))
        write(f"delete-{size}", delete_mark(clock_icon(size)))
    write("delete-32", delete_mark(read_xpm(ICON32)))


if __name__ == "__main__":
    main()
