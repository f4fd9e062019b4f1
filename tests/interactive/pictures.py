#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Small picture tools for the interactive checks, with nothing but the standard library.

  pictures.py info FILE            width, height and number of distinct colours of an xwd
                                   window dump or an 8-bit RGB/RGBA/indexed PNG
  pictures.py png FILE.xwd OUT.png  an xwd window dump as a PNG (to look at it)
  pictures.py differ A B [Y0 Y1]   exit 0 when the two pictures differ in some pixel (of
                                   rows Y0 to Y1-1 only, when given)
  pictures.py layout W H           "X Y W H": where the window host puts the picture in a
                                   window (or screen) of W x H pixels
  pictures.py corners SHOT DUMP    exit 0 when the four corner cells of the frame of an
                                   80 x 25 text screen (640 x 400 pixels, shown at 4:3 in
                                   both) (rows 1 and 25, columns 2 and 79) of
                                   the host's screenshot SHOT appear in the window or screen
                                   dump DUMP where the layout puts them
  pictures.py cell SHOT DUMP R C   exit 0 when the text cell (R, C) of an 80 x 25 screen looks
                                   different in the window dump DUMP from the host's
                                   screenshot SHOT (which leaves out the mouse's cursor)
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    header_size = struct.unpack(">I", data[0:4])[0]
    f = struct.unpack(">25I", data[0:100])
    width, height = f[4], f[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = f[7], f[11], f[12], f[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit("xwd: %d bits per pixel not handled" % bits_per_pixel)
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        row = []
        for x in range(width):
            px = line[x * step: x * step + step]
            if byte_order == 0:  # LSB first: B G R (x)
                row.append((px[2], px[1], px[0]))
            else:
                row.append((px[-3], px[-2], px[-1]))
        rows.append(row)
    return width, height, rows


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG" % path)
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8:
        raise SystemExit("%s: bit depth %d not handled" % (path, depth))
    channels = {2: 3, 6: 4, 3: 1, 0: 1}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, p = [], bytearray(stride), 0
    for _ in range(height):
        filt = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        previous = line
        if colour_type == 3:
            rows.append([palette[v] for v in line])
        elif colour_type == 0:
            rows.append([(v, v, v) for v in line])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
    return width, height, rows


def read(path):
    with open(path, "rb") as f:
        magic = f.read(8)
    return read_png(path) if magic == b"\x89PNG\r\n\x1a\n" else read_xwd(path)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def layout(width, height):
    """The window host's layout: the largest whole-number scale k of 320 x 240 whose picture
    with its border (330k x 247.5k, rounded up) fits, centred; any scale below that."""
    k = 0
    while k < 16 and 330 * (k + 1) <= width and (495 * (k + 1) + 1) // 2 <= height:
        k += 1
    if k == 0:
        ow, oh = width, width * 3 // 4
        if oh > height:
            oh, ow = height, height * 4 // 3
        w, h = max(1, ow * 64 // 66), max(1, oh * 64 // 66)
    else:
        w, h = 320 * k, 240 * k
    return (width - w) // 2, (height - h) // 2, w, h


def corners(shot_path, dump_path):
    sw, sh, shot = read(shot_path)
    dw, dh, dump = read(dump_path)
    x0, y0, w, h = layout(dw, dh)
    ok = True
    for row, column in ((1, 2), (1, 79), (25, 2), (25, 79)):
        same = total = 0
        colours = set()
        # The centre of each of the cell's 8 x 16 pixels of the PC's screen, in the
        # screenshot (at 4:3) and in the dump, each at its own scale.
        for py in range((row - 1) * 16, row * 16):
            for px in range((column - 1) * 8, column * 8):
                sx, sy = int((px + 0.5) * sw / 640), int((py + 0.5) * sh / 400)
                dx = x0 + int((px + 0.5) * w / 640)
                dy = y0 + int((py + 0.5) * h / 400)
                colours.add(shot[sy][sx])
                total += 1
                if 0 <= dx < dw and 0 <= dy < dh and dump[dy][dx] == shot[sy][sx]:
                    same += 1
        good = same >= 0.95 * total and len(colours) >= 2
        print("corner row %d column %d: %d of %d pixels as in the screenshot%s"
              % (row, column, same, total, "" if len(colours) >= 2 else " (a blank cell)"))
        ok = ok and good
    return 0 if ok else 1


def cell_differs(shot_path, dump_path, row, column):
    sw, sh, shot = read(shot_path)
    dw, dh, dump = read(dump_path)
    x0, y0, w, h = layout(dw, dh)
    differ = total = 0
    for py in range((row - 1) * 16, row * 16):
        for px in range((column - 1) * 8, column * 8):
            sx, sy = int((px + 0.5) * sw / 640), int((py + 0.5) * sh / 400)
            dx = x0 + int((px + 0.5) * w / 640)
            dy = y0 + int((py + 0.5) * h / 400)
            total += 1
            if not (0 <= dx < dw and 0 <= dy < dh) or dump[dy][dx] != shot[sy][sx]:
                differ += 1
    print("cell row %d column %d: %d of %d pixels differ from the screenshot" % (row, column, differ, total))
    return 0 if differ >= total // 2 else 1


def main(argv):
    if len(argv) >= 2 and argv[0] == "info":
        w, h, rows = read(argv[1])
        colours = {px for row in rows for px in row}
        print("%d %d %d" % (w, h, len(colours)))
        return 0
    if len(argv) == 3 and argv[0] == "png":
        w, h, rows = read(argv[1])
        write_png(argv[2], w, h, rows)
        return 0
    if len(argv) in (3, 5) and argv[0] == "differ":
        a, b = read(argv[1]), read(argv[2])
        if len(argv) == 5:
            y0, y1 = int(argv[3]), int(argv[4])
            a, b = a[2][y0:y1], b[2][y0:y1]
        return 0 if a != b else 1
    if len(argv) == 3 and argv[0] == "layout":
        print("%d %d %d %d" % layout(int(argv[1]), int(argv[2])))
        return 0
    if len(argv) == 3 and argv[0] == "corners":
        return corners(argv[1], argv[2])
    if len(argv) == 5 and argv[0] == "cell":
        return cell_differs(argv[1], argv[2], int(argv[3]), int(argv[4]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
