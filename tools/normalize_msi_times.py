#!/usr/bin/env python3
"""Sets the two times of an MSI's summary information (created, last saved) to
SOURCE_DATE_EPOCH, in place, so that the same sources give the same package.

wixl writes the time of the build there and msitools offers no way to set it.
The summary information is an OLE property set (Microsoft Learn, "Summary
Information Stream Property Set"): after its header and the section's FMTID
come the section's offset, then the section with its size, its count of
properties and a (property id, offset) pair for each. PID 12 is the creation
time, PID 13 the last save time, both VT_FILETIME. The stream is small and
wixl writes it in one piece, so its bytes are found whole in the file; a file
where they are not is left as it is (and the script says so)."""
import struct
import sys

FMTID_SUMMARY = bytes.fromhex("e0859ff2f94f6810ab9108002b27b3d9")
VT_FILETIME = 0x40
TIME_PROPERTIES = (12, 13)


def filetime(epoch_seconds):
    return (epoch_seconds + 11644473600) * 10_000_000


def normalize(data, epoch_seconds):
    at = data.find(FMTID_SUMMARY)
    if at < 28 or data[at - 28 : at - 24] != b"\xfe\xff\x00\x00":
        return 0
    stream = at - 28
    section = stream + struct.unpack_from("<I", data, at + 16)[0]
    count = struct.unpack_from("<I", data, section + 4)[0]
    changed = 0
    for index in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * index)
        if pid not in TIME_PROPERTIES:
            continue
        value = section + offset
        if struct.unpack_from("<I", data, value)[0] != VT_FILETIME:
            return 0
        struct.pack_into("<Q", data, value + 4, filetime(epoch_seconds))
        changed += 1
    return changed


def main():
    path, epoch = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as file:
        data = bytearray(file.read())
    changed = normalize(data, epoch)
    if changed != len(TIME_PROPERTIES):
        print(f"{path}: the summary information's times were not found; left as built")
        return 0
    with open(path, "wb") as file:
        file.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
