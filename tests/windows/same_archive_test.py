#!/usr/bin/env python3
"""jkp-pack.exe under Wine and jkp-pack on Linux make the same submission
file of the demo kit: the same name, the same entries in the same order
(names, MS-DOS times, attributes, CRCs, sizes), and the same Deflate stream
of every entry once decrypted. The kit's own log is left out: it holds the
build's time-stamped lines. The Windows kit lies in a folder whose name the
ANSI code page cannot hold, given as a Windows path (Z:\\...).

Then the same with seeded-pack (a test program: jkp-pack's build with a fixed
clock and a seeded source of the encryption headers' random bytes): every
entry but the log is then the same byte for byte as it stands in the file,
local header, encrypted data and central record, and so is the end record.

Every archive is also read by Python's zipfile with the password, which
checks every CRC.

usage: same_archive_test.py LINUX_BUILD WINDOWS_BUILD SOURCE_DIR WORK_DIR -- EMULATOR...
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

SKIP = 77
LOG = "log.txt"


def crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


CRC_TABLE = crc_table()


def decrypt(data, password):
    """The traditional ZIP decryption (APPNOTE 6.1)."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def update(byte):
        keys[0] = CRC_TABLE[(keys[0] ^ byte) & 0xFF] ^ (keys[0] >> 8)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = CRC_TABLE[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8)

    for byte in password:
        update(byte)
    out = bytearray()
    for byte in data:
        temp = (keys[2] | 2) & 0xFFFF
        plain = byte ^ (((temp * (temp ^ 1)) >> 8) & 0xFF)
        out.append(plain)
        update(plain)
    return bytes(out)


class Entry:
    def __init__(self, blob, info):
        self.info = info
        offset = info.header_offset
        name_length, extra_length = struct.unpack_from("<HH", blob, offset + 26)
        data_start = offset + 30 + name_length + extra_length
        self.local_header = blob[offset:data_start]
        self.data = blob[data_start:data_start + info.compress_size]
        end = data_start + info.compress_size
        # A data descriptor (bit 3), with or without its signature.
        if info.flag_bits & 0x08:
            length = 16 if blob[end:end + 4] == b"PK\x07\x08" else 12
            self.descriptor = blob[end:end + length]
        else:
            self.descriptor = b""


def central_records(blob):
    end = blob.rfind(b"PK\x05\x06")
    count, size, start = struct.unpack_from("<HII", blob, end + 10)
    records, at = [], start
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", blob, at + 28)
        length = 46 + name_length + extra_length + comment_length
        records.append(blob[at:at + length])
        at += length
    return records, blob[end:]


def read_archive(path, password):
    blob = open(path, "rb").read()
    archive = zipfile.ZipFile(path)
    infos = archive.infolist()
    for info in infos:
        archive.read(info, pwd=password)  # zipfile checks the CRC
    return blob, infos, [Entry(blob, info) for info in infos]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(command, what, retry):
    for attempt in range(2 if retry else 1):
        result = subprocess.run(command, capture_output=True, timeout=300)
        # Wine has once started a program that printed nothing at all.
        if result.stdout or result.stderr or not retry:
            break
        print(f"{what}: no output, started again (attempt {attempt + 1})")
    if result.returncode != 0:
        raise SystemExit(f"{what} failed ({result.returncode}): "
                         f"{result.stderr.decode('utf-8', 'replace')}")
    return result.stdout.decode("utf-8").strip()


def compare(tool, linux_file, windows_file, password, whole_entries):
    failures = []
    linux_blob, linux_infos, linux_entries = read_archive(linux_file, password)
    windows_blob, windows_infos, windows_entries = read_archive(windows_file, password)
    linux_names = [i.filename for i in linux_infos]
    windows_names = [i.filename for i in windows_infos]
    if linux_names != windows_names:
        return [f"{tool}: entries differ: Linux {linux_names}, Windows {windows_names}"]
    if LOG not in linux_names:
        failures.append(f"{tool}: no {LOG} in the archive")
    fields = ("date_time", "external_attr", "internal_attr", "create_system", "flag_bits",
              "compress_type", "CRC", "file_size", "compress_size")
    linux_central, linux_end = central_records(linux_blob)
    windows_central, windows_end = central_records(windows_blob)
    for index, (ours, theirs) in enumerate(zip(linux_entries, windows_entries)):
        name = ours.info.filename
        if name == LOG:
            continue
        for field in fields:
            if getattr(ours.info, field) != getattr(theirs.info, field):
                failures.append(f"{tool}: {name}: {field} {getattr(ours.info, field)} on Linux, "
                                f"{getattr(theirs.info, field)} on Windows")
        # The Deflate streams, without the twelve bytes of the encryption header.
        linux_stream = decrypt(ours.data, password)[12:]
        windows_stream = decrypt(theirs.data, password)[12:]
        if linux_stream != windows_stream:
            failures.append(f"{tool}: {name}: the Deflate streams differ")
        elif ours.info.compress_type == zipfile.ZIP_DEFLATED:
            if zlib.crc32(zlib.decompress(linux_stream, -15)) != ours.info.CRC:
                failures.append(f"{tool}: {name}: zlib inflates another content")
        if whole_entries:
            for part in ("local_header", "data", "descriptor"):
                if getattr(ours, part) != getattr(theirs, part):
                    failures.append(f"{tool}: {name}: the {part} bytes differ")
            if linux_central[index] != windows_central[index]:
                failures.append(f"{tool}: {name}: the central record differs")
    if whole_entries and linux_end != windows_end:
        failures.append(f"{tool}: the end records differ")
    return failures


def main(argv):
    if len(argv) < 6 or argv[5] != "--":
        print(__doc__)
        return 2
    linux_build, windows_build, source_dir, work_dir, emulator = (
        argv[1], argv[2], argv[3], argv[4], argv[6:])
    tools = {
        "jkp-pack": (os.path.join(linux_build, "tools", "jkp-pack"),
                     os.path.join(windows_build, "tools", "jkp-pack.exe"), False),
        "seeded-pack": (os.path.join(linux_build, "tests", "seeded-pack"),
                        os.path.join(windows_build, "tests", "seeded-pack.exe"), True),
    }
    for linux_tool, _, _ in tools.values():
        if not os.access(linux_tool, os.X_OK):
            print(f"the Linux build is not built: {linux_tool} (scripts/build.sh dev)")
            return SKIP
    os.makedirs(work_dir, exist_ok=True)
    root = tempfile.mkdtemp(prefix="same-archive-", dir=work_dir)
    base = os.path.join(root, "base")
    subprocess.run(["bash", os.path.join(source_dir, "scripts", "stage-kit.sh"), base],
                   check=True, capture_output=True)
    settings = open(os.path.join(base, "teishutsu.ini"), "rb").read()
    password = next(line[len(b"Password="):].strip()
                    for line in settings.splitlines() if line.startswith(b"Password="))

    failures = []
    for tool, (linux_tool, windows_tool, whole_entries) in tools.items():
        linux_kit = os.path.join(root, tool + "-linux")
        windows_kit = os.path.join(root, tool + "-提出キット")
        # Copies keep the staged times, which the entries carry.
        shutil.copytree(base, linux_kit)
        shutil.copytree(base, windows_kit)
        linux_name = run([linux_tool, linux_kit, "12345", "101"], f"{tool} on Linux", False)
        windows_name = run(emulator + [windows_tool, windows_path(windows_kit), "12345", "101"],
                           f"{tool} under Wine", True)
        if linux_name != windows_name:
            failures.append(f"{tool}: named {linux_name!r} on Linux, {windows_name!r} on Windows")
            continue
        failures += compare(tool, os.path.join(linux_kit, linux_name),
                            os.path.join(windows_kit, windows_name), password, whole_entries)
    for failure in failures:
        print(failure)
    if not failures:
        shutil.rmtree(root)
        print("the same archives")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
