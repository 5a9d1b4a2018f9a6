#!/usr/bin/env python3
# An Ogg Vorbis stream slow to read: the pages of a real stream with <pages> pages of 255 empty
# packets each (282 bytes a page) between its headers and its audio, which the Ogg library walks
# through whenever it reads near the start of the stream. The audio pages keep their place in the
# page count, every page its checksum.
#   empty_packet_ogg.py <source.ogg> <target.ogg> <pages>
import struct, sys
source, target, pages = sys.argv[1], sys.argv[2], int(sys.argv[3])
table = []
for i in range(256):
    r = i << 24
    for _ in range(8):
        r = ((r << 1) ^ 0x04C11DB7 if r & 0x80000000 else r << 1) & 0xFFFFFFFF
    table.append(r)
def crc(data):
    c = 0
    for b in data:
        c = ((c << 8) & 0xFFFFFFFF) ^ table[(c >> 24) ^ b]
    return c
def page_size(data, pos):
    n = data[pos + 26]
    return 27 + n + sum(data[pos + 27:pos + 27 + n])
def numbered(page, number):
    page[18:22] = struct.pack("<I", number)
    page[22:26] = bytes(4)
    page[22:26] = struct.pack("<I", crc(page))
data = open(source, "rb").read()
end = 0  # the headers' pages: a granule position of 0
while end + 27 <= len(data) and struct.unpack_from("<q", data, end + 6)[0] == 0:
    end += page_size(data, end)
first = struct.unpack_from("<I", data, end + 18)[0]
empty = bytearray(27 + 255)
empty[0:4] = b"OggS"
empty[14:18] = data[14:18]  # the stream's serial number
empty[26] = 255
# The checksum has no start value and no final step, so it is linear: the empty page's checksum with
# its number n is that of the page numbered 0 changed by that of n's four bytes alone (the bytes
# before them count for nothing, the 260 after them do).
base = crc(empty)
byte_crcs = [[crc(bytes([0] * k + [v] + [0] * (3 - k)) + bytes(260)) for v in range(256)] for k in range(4)]
rest = bytearray(data[end:])
pos = 0
while pos + 27 <= len(rest):
    size = page_size(rest, pos)
    page = rest[pos:pos + size]
    numbered(page, struct.unpack_from("<I", page, 18)[0] + pages)
    rest[pos:pos + size] = page
    pos += size
# Written as it is made, a batch of pages at a time: a million pages are 282 MB.
with open(target, "wb") as f:
    f.write(data[:end])
    batch = []
    for n in range(pages):
        number = first + n
        empty[18:22] = struct.pack("<I", number)
        empty[22:26] = struct.pack("<I", base ^ byte_crcs[0][number & 255] ^ byte_crcs[1][(number >> 8) & 255]
                                   ^ byte_crcs[2][(number >> 16) & 255] ^ byte_crcs[3][number >> 24])
        batch.append(bytes(empty))
        if len(batch) == 10000:
            f.write(b"".join(batch))
            batch = []
    f.write(b"".join(batch))
    f.write(bytes(rest))
