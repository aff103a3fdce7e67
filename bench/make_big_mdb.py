#!/usr/bin/env python3
"""Makes a large copy of an Access file for the read benchmark: the data pages of one table are
appended COPIES times and the table's owned-pages map is rewritten as a reference map (type 1)
over bitmap pages appended at the end, so every reader sees COPIES+1 times the rows. The
definition's row count is multiplied to match, as readers refuse a table whose pages hold another
number of rows than its definition counts.

  make_big_mdb.py SRC.mdb TABLE_DEFINITION_PAGE COPIES OUT.mdb

The indexes are left as they were; this file is for reading speed, not for `check`.
"""
import struct
import sys

src, tdef, copies, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
data = bytearray(open(src, "rb").read())
jet4 = data[0x14] == 1
ps = 4096 if jet4 else 2048
owned_at = 55 if jet4 else 35
rows_at = 16 if jet4 else 12
row_count_at, first_row_at = (12, 14) if jet4 else (8, 10)

page = lambda n: data[n * ps:(n + 1) * ps]
raw = struct.unpack_from("<I", data, tdef * ps + owned_at)[0]
map_page, map_row = raw >> 8, raw & 0xFF

mine = [n for n in range(len(data) // ps)
        if data[n * ps] == 1 and struct.unpack_from("<I", data, n * ps + 4)[0] == tdef]
pages = list(mine)
for _ in range(copies):
    for n in mine:
        pages.append(len(data) // ps)
        data += page(n)

per_bitmap = (ps - 4) * 8
slots = (pages[-1] // per_bitmap) + 1
bitmaps = []
for k in range(slots):
    bm = bytearray(ps)
    bm[0], bm[1] = 5, 1
    for p in pages:
        if k * per_bitmap <= p < (k + 1) * per_bitmap:
            i = p - k * per_bitmap
            bm[4 + i // 8] |= 1 << (i % 8)
    bitmaps.append(len(data) // ps)
    data += bm

base = map_page * ps
offsets = [struct.unpack_from("<H", data, base + first_row_at + 2 * i)[0] & 0x1FFF
           for i in range(struct.unpack_from("<H", data, base + row_count_at)[0])]
start = offsets[map_row]
end = ps if map_row == 0 else offsets[map_row - 1]
if 1 + 4 * slots > end - start:
    sys.exit(f"the map row has {end - start} bytes, {1 + 4 * slots} needed")
row = bytearray(end - start)
row[0] = 1
for k, b in enumerate(bitmaps):
    struct.pack_into("<I", row, 1 + 4 * k, b)
data[base + start:base + end] = row
rows = struct.unpack_from("<I", data, tdef * ps + rows_at)[0]
struct.pack_into("<I", data, tdef * ps + rows_at, rows * (copies + 1))
open(out, "wb").write(data)
print(f"{out}: {len(pages)} data pages, {len(data) // ps} pages in all")
