#!/usr/bin/env python3
"""Writes a zip archive that is the same byte for byte whenever it is made from the same files.

    make_zip.py OUT.zip EPOCH FILE[=NAME_IN_ZIP]...

Members come in the order given, all dated EPOCH (seconds, as in SOURCE_DATE_EPOCH; in UTC), with fixed
attributes (an ordinary archived file), deflated at level 9. No time stamps of the build machine, no
owner or permissions, no extra fields but one: names outside ASCII (说明.txt) are stored in the GBK code
page, which the zip folders of Chinese Windows 7 and later read, and again in UTF-8 in an Info-ZIP
Unicode Path field, which 7-Zip, WinRAR, unzip and newer Windows read. (Python's zipfile can only store
UTF-8 names with the UTF-8 flag, which Windows 7's zip folders ignore: they would show mojibake.)
"""
import os
import struct
import sys
import time
import zlib


def dos_date_time(epoch):
    t = time.gmtime(max(epoch, 315532800))  # a zip cannot be dated before 1980
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def member_name(name):
    """The name as stored in the headers, and the extra field that carries it in UTF-8 when needed."""
    try:
        return name.encode("ascii"), b""
    except UnicodeEncodeError:
        stored = name.encode("gbk")
        utf8 = name.encode("utf-8")
        data = struct.pack("<BI", 1, zlib.crc32(stored)) + utf8
        return stored, struct.pack("<HH", 0x7075, len(data)) + data


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, epoch = sys.argv[1], int(sys.argv[2])
    dos_time, dos_date = dos_date_time(epoch)
    archive, central = bytearray(), bytearray()
    for entry in sys.argv[3:]:
        path, _, name = entry.partition("=")
        name = name or os.path.basename(path)
        with open(path, "rb") as f:
            data = f.read()
        packer = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
        packed = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        stored_name, extra = member_name(name)
        offset = len(archive)
        # version needed 2.0, no flags, deflate
        common = struct.pack("<HHHHHIIIHH", 20, 0, 8, dos_time, dos_date, crc, len(packed), len(data),
                             len(stored_name), len(extra))
        archive += b"PK\x03\x04" + common + stored_name + extra + packed
        # made by MS-DOS 2.0; no comment, disk 0, internal attributes 0, external: FILE_ATTRIBUTE_ARCHIVE
        central += (b"PK\x01\x02" + struct.pack("<H", 20) + common +
                    struct.pack("<HHHII", 0, 0, 0, 0x20, offset) + stored_name + extra)
    count = len(sys.argv) - 3
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(central), len(archive), 0)
    with open(out + ".tmp", "wb") as f:
        f.write(archive + central + end)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
