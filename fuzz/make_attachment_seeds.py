#!/usr/bin/env python3
"""Writes seeds for attachment_fuzz into the folder given: stored FileData values as Access
writes them (kind, stated length, then the content: a header naming the extension, then the
file), compressed and as they are, for a small and a highly compressible file."""

import os
import struct
import sys
import zlib


def content(ext: bytes, data: bytes) -> bytes:
    header = struct.pack("<I", 4 + len(ext) + 1) + ext + b"\0"
    return header + data


def main() -> None:
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "hello": content(b"txt", b"hello, attachment\n"),
        "zeros": content(b"bin", bytes(65536)),
    }
    for name, c in files.items():
        for kind, body in ((0, c), (1, zlib.compress(c))):
            with open(os.path.join(out, f"{name}-{kind}"), "wb") as f:
                f.write(struct.pack("<II", kind, len(c)) + body)


if __name__ == "__main__":
    main()
