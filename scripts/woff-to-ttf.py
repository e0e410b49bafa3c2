#!/usr/bin/env python3
"""Unpacks a WOFF 1.0 font into a plain TrueType file (used once to make assets/fonts)."""
import struct
import sys
import zlib


def woff_to_ttf(data: bytes) -> bytes:
    signature, flavor, _length, num_tables = struct.unpack(">4sIIH", data[:14])
    if signature != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    entries = []
    for i in range(num_tables):
        tag, offset, comp_len, orig_len, checksum = struct.unpack(
            ">4sIIII", data[44 + 20 * i: 64 + 20 * i])
        chunk = data[offset:offset + comp_len]
        table = zlib.decompress(chunk) if comp_len < orig_len else chunk
        if len(table) != orig_len:
            raise ValueError("bad table length")
        entries.append((tag, checksum, table))
    entry_selector = max(i for i in range(16) if (1 << i) <= num_tables)
    search_range = (1 << entry_selector) * 16
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search_range, entry_selector,
                                num_tables * 16 - search_range))
    offset = 12 + 16 * num_tables
    body = bytearray()
    for tag, checksum, table in entries:
        out += struct.pack(">4sIII", tag, checksum, offset + len(body), len(table))
        body += table
        body += b"\0" * ((4 - len(table) % 4) % 4)
    return bytes(out + body)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        ttf = woff_to_ttf(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(ttf)
