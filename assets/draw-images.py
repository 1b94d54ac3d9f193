#!/usr/bin/env python3
"""Draws the clock's pixel-art pictures as XPM files in images/.

Run it again after changing a picture here; the XPM files are committed.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

BLACK, RED, YELLOW = ".", "r", "y"
COLOURS = {BLACK: "#000000", RED: "#FF0000", YELLOW: "#FFFF00"}

# Block letters, "#" for a lit pixel.
BIG = {  # 9 wide, 16 high
    "V": ["##.....##"] * 6 + [".##...##."] * 4 + ["..##.##.."] * 3 + ["...###..."] * 2 + ["....#...."],
    "E": ["#########"] * 2 + ["##......."] * 5 + ["#######.."] * 2 + ["##......."] * 5 + ["#########"] * 2,
    "L": ["##......."] * 14 + ["#########"] * 2,
}
SMALL = {  # 9 high
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", "#...#", "#...#"],
    "O": ["###", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "###"],
    "R": ["###", "#.#", "#.#", "#.#", "##.", "#.#", "#.#", "#.#", "#.#"],
    "A": [".#.", "#.#", "#.#", "#.#", "###", "#.#", "#.#", "#.#", "#.#"],
}

# Top-left pixel of the 2 x 2 dot of frame n, left end of the arc first.
DOTS = [(0, 17), (1, 20), (3, 23), (6, 26), (10, 28), (15, 29),
        (20, 28), (24, 26), (27, 23), (29, 20), (30, 17)]


def blank():
    return [[BLACK] * 32 for _ in range(32)]


def letters(img, font, text, left, top, colour, gap):
    x = left
    for ch in text:
        glyph = font[ch]
        for dy, row in enumerate(glyph):
            for dx, c in enumerate(row):
                if c == "#":
                    img[top + dy][x + dx] = colour
        x += len(glyph[0]) + gap


def emblem(dots):
    img = blank()
    letters(img, BIG, "VEL", 1, 0, RED, 2)       # rows 0-15, columns 1-30
    letters(img, SMALL, "MORA", 6, 17, YELLOW, 1)  # rows 17-25, columns 6-22
    for n in dots:
        x, y = DOTS[n]
        for dy in (0, 1):
            for dx in (0, 1):
                img[y + dy][x + dx] = RED
    return img


def lamp():
    img = blank()
    for y in range(32):
        for x in range(32):
            if (x + 0.5 - 16) ** 2 + (y + 0.5 - 16) ** 2 <= 16 * 16:
                img[y][x] = RED
    return img


def write_xpm(folder, name, img, colours):
    """Writes |img| (rows of palette characters) as folder/name.xpm."""
    used = sorted({c for row in img for c in row})
    ident = name.replace("-", "_").replace(".", "_")
    lines = [f'"{len(img[0])} {len(img)} {len(used)} 1",']
    lines += [f'"{c} c {colours[c]}",' for c in used]
    lines += ['"' + "".join(row) + '",' for row in img]
    lines[-1] = lines[-1].rstrip(",")
    with open(os.path.join(folder, name + ".xpm"), "w") as f:
        f.write("/* XPM */\nstatic const char *" + ident + "[] = {\n")
        f.write("\n".join(lines) + "\n};\n")


def write(name, img):
    write_xpm(OUT, name, img, COLOURS)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("lamp", lamp())
    write("icon", emblem(range(11)))
    for n in range(11):
        write(f"frame-{n:02d}", emblem([n]))


if __name__ == "__main__":
    main()
