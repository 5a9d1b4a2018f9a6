"""Reads a window picture taken with xwd (TrueColor, 24 or 32 bits per pixel).

  xwd_picture.py png  <in.xwd> <out.png>          the picture as a PNG
  xwd_picture.py find <in.xwd> <RRGGBB> [<least>] "x y": the centre of the area painted in exactly
                                                  that colour (at least <least> pixels, 200 if not
                                                  given); exit 1 if there is none
  xwd_picture.py mean <in.xwd> <x0> <y0> <x1> <y1>  the mean brightness (0-255) of that area
  xwd_picture.py pixel <in.xwd> <x> <y>           "RRGGBB": the colour of that pixel
  xwd_picture.py differ <a.xwd> <b.xwd> <x0> <y0> <x1> <y1>  the number of pixels of that area that
                                                  differ between two pictures of the same size
  xwd_picture.py listtext <in.xwd>                "pixels background": a file chooser's list (the
                                                  commonest colour of the picture's middle) and the
                                                  number of its pixels, right of the file icons,
                                                  whose brightness differs from it by more than 80
"""
import struct
import sys
import zlib


def read_xwd(path):
    """Width, height and the rows as RGB bytes (three per pixel)."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if bits_per_pixel not in (24, 32) or masks != (0xFF0000, 0xFF00, 0xFF):
        sys.exit("unsupported picture: %d bits per pixel, masks %s" % (bits_per_pixel, masks))
    start = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    # Byte positions of red, green and blue inside one pixel.
    places = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line : start + y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        for channel, place in enumerate(places):
            row[channel::3] = line[place::step]
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def find(rows, colour, least):
    """The centre of the pixels painted exactly in that colour (a pad's flat fill), or None."""
    want = bytes.fromhex(colour)
    xs, ys = [], []
    for y, row in enumerate(rows):
        at = row.find(want)
        while at >= 0:
            if at % 3 == 0:
                xs.append(at // 3)
                ys.append(y)
            at = row.find(want, at + 1)
    # A real area, not a stray line or a few pixels of text.
    if len(xs) < least:
        return None
    xs.sort()
    ys.sort()
    return xs[len(xs) // 2], ys[len(ys) // 2]


def list_text(width, height, rows):
    """How much of a chooser's list stands out from its background, right of the icon column."""
    counts = {}
    for row in rows[height // 3 : 2 * height // 3]:
        for x in range(width // 4, 3 * width // 4):
            pixel = row[x * 3 : x * 3 + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    xs, ys = [], []
    for y, row in enumerate(rows):
        at = row.find(background)
        while at >= 0:
            if at % 3 == 0:
                xs.append(at // 3)
                ys.append(y)
            at = row.find(background, at + 1)
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)

    def brightness(p):
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]

    base = brightness(background)
    strong = 0
    for row in rows[top : bottom + 1]:
        for x in range(left + 34, right + 1):
            if abs(brightness(row[x * 3 : x * 3 + 3]) - base) > 80:
                strong += 1
    return strong, background.hex()


def main():
    mode, path = sys.argv[1], sys.argv[2]
    width, height, rows = read_xwd(path)
    if mode == "png":
        write_png(sys.argv[3], width, height, rows)
    elif mode == "find":
        at = find(rows, sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 200)
        if at is None:
            sys.exit(1)
        print("%d %d" % at)
    elif mode == "mean":
        x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
        area = b"".join(row[x0 * 3 : x1 * 3] for row in rows[y0:y1])
        print("%.1f" % (sum(area) / max(1, len(area))))
    elif mode == "pixel":
        x, y = int(sys.argv[3]), int(sys.argv[4])
        if not (0 <= x < width and 0 <= y < height):
            sys.exit("no pixel at %d, %d on a %d x %d picture" % (x, y, width, height))
        print(rows[y][x * 3 : x * 3 + 3].hex().upper())
    elif mode == "differ":
        other_width, other_height, other_rows = read_xwd(sys.argv[3])
        if (other_width, other_height) != (width, height):
            sys.exit("the pictures differ in size: %d x %d and %d x %d" % (width, height, other_width, other_height))
        x0, y0, x1, y1 = (int(v) for v in sys.argv[4:8])
        print(sum(1 for a, b in zip(rows[y0:y1], other_rows[y0:y1]) for x in range(x0, x1)
                  if a[x * 3 : x * 3 + 3] != b[x * 3 : x * 3 + 3]))
    elif mode == "listtext":
        print("%d %s" % list_text(width, height, rows))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
