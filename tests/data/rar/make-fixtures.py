#!/usr/bin/env python3
"""Writes the small RAR fixtures of the archive-library tests (no tool on the build
machines writes RAR). Everything is stored (no compression); run it in this folder:

  rar5-plain.rar              folder "docs", "docs/readme.txt", "notes.txt"
  rar5-vol.part1.rar .. part3 one file, "big.bin", split over three volumes
  rar4-vol.part1.rar, part2   the same with the older block layout
  rar5-encrypted.rar          an entry whose data is marked as encrypted
  rar4-encrypted.rar          the same with the older block layout
  rar5-header-encrypted.rar   an archive whose headers are encrypted
"""
import struct
import zlib

MTIME = 1700000000
DOS_TIME = 0x57A1_6000  # some fixed DOS date and time


def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def rar5_block(kind, flags, fields, extra=b"", data=None):
    header_flags = flags
    body = vint(kind)
    tail = b""
    if extra:
        header_flags |= 0x0001
        tail += vint(len(extra))
    if data is not None:
        header_flags |= 0x0002
        tail += vint(len(data))
    body += vint(header_flags) + tail + fields + extra
    sized = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(sized)) + sized + (data or b"")


RAR5_SIGNATURE = b"Rar!\x1a\x07\x01\x00"


def rar5_main(volume=False, number=None):
    flags = 0
    fields = b""
    if volume:
        flags |= 0x0001
    if number:
        flags |= 0x0002
        fields = vint(number)
    return rar5_block(1, 0, vint(flags) + fields)


def rar5_file(name, data, is_dir=False, split_before=False, split_after=False, size=None,
              crc=None, extra=b""):
    file_flags = 0x0002 | (0x0001 if is_dir else 0x0004)
    size = len(data) if size is None else size
    fields = vint(file_flags) + vint(size) + vint(0o40755 if is_dir else 0o100644)
    fields += struct.pack("<I", MTIME)
    if not is_dir:
        fields += struct.pack("<I", zlib.crc32(data) if crc is None else crc)
    fields += vint(0) + vint(1)  # stored, made on Unix
    encoded = name.encode()
    fields += vint(len(encoded)) + encoded
    flags = (0x0008 if split_before else 0) | (0x0010 if split_after else 0)
    return rar5_block(2, flags, fields, extra=extra, data=data)


def rar5_end(last=True):
    return rar5_block(5, 0, vint(0 if last else 0x0001))


def rar5_encryption_record():
    record = vint(0x01) + vint(0) + vint(0x0001) + bytes([15]) + bytes(range(16))
    record += bytes(range(16, 32)) + bytes(12)
    return vint(len(record)) + record


def rar4_block(kind, flags, fields, data=b""):
    size = 7 + len(fields)
    header = struct.pack("<BHH", kind, flags, size) + fields
    return struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header + data


RAR4_SIGNATURE = b"Rar!\x1a\x07\x00"


def rar4_main(volume=False, first=False):
    flags = (0x0001 | 0x0010 if volume else 0) | (0x0100 if first else 0)
    return rar4_block(0x73, flags, struct.pack("<HI", 0, 0))


def rar4_file(name, data, split_before=False, split_after=False, size=None, crc=None,
              encrypted=False):
    flags = 0x8000 | (0x01 if split_before else 0) | (0x02 if split_after else 0)
    if encrypted:
        flags |= 0x04
    encoded = name.encode()
    size = len(data) if size is None else size
    fields = struct.pack("<IIBIIBBHI", len(data), size, 3, zlib.crc32(data) if crc is None else crc,
                         DOS_TIME, 29, 0x30, len(encoded), 0o100644) + encoded
    return rar4_block(0x74, flags, fields, data)


def rar4_end(last=True):
    return rar4_block(0x7B, 0 if last else 0x0001, b"")


def write(name, blob):
    with open(name, "wb") as f:
        f.write(blob)


def pattern(size):
    return bytes((i * 7 + i // 251) & 0xFF for i in range(size))


def main():
    write("rar5-plain.rar", RAR5_SIGNATURE + rar5_main()
          + rar5_file("docs", b"", is_dir=True)
          + rar5_file("docs/readme.txt", b"read me first\n")
          + rar5_file("notes.txt", b"some notes\n" * 20)
          + rar5_end())

    big = pattern(3000)
    parts = [big[:1000], big[1000:2000], big[2000:]]
    full_crc = zlib.crc32(big)
    for index, part in enumerate(parts):
        blob = RAR5_SIGNATURE + rar5_main(volume=True, number=index or None)
        blob += rar5_file("big.bin", part, split_before=index > 0, split_after=index < 2,
                          size=len(big), crc=full_crc if index == 2 else zlib.crc32(part))
        blob += rar5_end(last=index == 2)
        write("rar5-vol.part%d.rar" % (index + 1), blob)

    for index, part in enumerate([big[:1500], big[1500:]]):
        blob = RAR4_SIGNATURE + rar4_main(volume=True, first=index == 0)
        blob += rar4_file("big.bin", part, split_before=index > 0, split_after=index == 0,
                          size=len(big), crc=full_crc if index == 1 else zlib.crc32(part))
        blob += rar4_end(last=index == 1)
        write("rar4-vol.part%d.rar" % (index + 1), blob)

    write("rar5-encrypted.rar", RAR5_SIGNATURE + rar5_main()
          + rar5_file("secret.txt", pattern(64), extra=rar5_encryption_record())
          + rar5_end())
    write("rar4-encrypted.rar", RAR4_SIGNATURE + rar4_main()
          + rar4_file("secret.txt", pattern(64), encrypted=True) + rar4_end())

    header = vint(0) + vint(0x0001) + bytes([15]) + bytes(range(16)) + bytes(12)
    write("rar5-header-encrypted.rar", RAR5_SIGNATURE + rar5_block(4, 0, header) + pattern(96))


if __name__ == "__main__":
    main()
